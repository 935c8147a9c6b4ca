// The county table from the account server's shared record.
#include "app/powiaty.h"

#include <gtest/gtest.h>

#include "app/sesja.h"
#include "common/session.h"
#include "common/uslugi_programu.h"
#include "konto_testowe.h"
#include "model/archiwum.h"

namespace dira {
namespace {

using Powiaty = KontoTestowe;

// One record holds the whole table as numbered keys: pow1, ter1, egb1 and uk1 make the first row.
// The second county has no egb2 and still counts as a row.
TEST_F(Powiaty, TheSharedRecordBecomesTheCountyTable) {
  rekord_dane r;
  r.set_typ("teryt_csv");
  auto opc = r.opc_obiekt();
  opc.set_text("pow1", "krakowski");
  opc.set_text("ter1", "1206");
  opc.set_text("egb1", "PL.PZGIK.206");
  opc.set_text("uk1", "21");
  opc.set_text("pow2", "tatrzański");
  opc.set_text("ter2", "1217");
  opc.set_text("uk2", "21");
  ASSERT_GT(opc_srv_zapisz(*session().db_srv, r).value_or(0), 0);

  kit::mem::table t;
  ASSERT_TRUE(zaladuj_teryt_csv(t));
  ASSERT_EQ(t.record_count(), 2);
  ASSERT_TRUE(t.locate("ter", {kit::value(std::string("1206"))}));
  EXPECT_EQ(t.as_text("pow"), "krakowski");
  EXPECT_EQ(t.as_text("egb"), "PL.PZGIK.206");
  // The helpers read the zone through the table the shell lends them.
  uslugi_sesji().archiwum.teryt_csv = &t;
  // The county is the first four digits: 120601_1 finds ter 1206, whose uk 21 is the 21° meridian,
  // EPSG 2178.
  EXPECT_EQ(epsg_z_teryt(session(), "120601_1"), 2178);
  // The session holds a plain pointer to a local table, so it must be cleared before t is
  // destroyed.
  uslugi_sesji().archiwum.teryt_csv = nullptr;
}

// A missing record is a success with no rows; only a missing server makes the load fail.
TEST_F(Powiaty, WithoutTheRecordTheTableIsEmpty) {
  kit::mem::table t;
  EXPECT_TRUE(zaladuj_teryt_csv(t));
  EXPECT_EQ(t.record_count(), 0);
  ustaw_serwer_sesji(nullptr);
  EXPECT_FALSE(zaladuj_teryt_csv(t));
}

}  // namespace
}  // namespace dira
