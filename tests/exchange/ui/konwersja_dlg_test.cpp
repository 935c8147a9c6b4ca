// "Konwersja bazy danych do nowego formatu (operacja jednorazowa)": the window converts the
// project on its worker, shows the writing step last and closes itself; a failed run is its
// outcome, with the rows left as they were.

#include <gtest/gtest.h>

#include <QLabel>

#include "exchange/ui/konwersja_dlg.h"
#include "kit/db/store.h"
#include "model/project_model.h"
#include "support/test_support.h"

namespace {

using namespace dira;

TEST(Tbaza_konw_dlg, ConvertsOnItsWorkerAndClosesItselfWithTheOutcome) {
  test::temp_dir dir;
  auto s = kit::db::store::open(dir / "p.kk5", model_projektu());
  ASSERT_TRUE(s.has_value());
  kit::db::store& db = **s;
  for (int i = 0; i < 1200; ++i)
    ASSERT_TRUE(db.execute("insert into Obj(Typ, GML_Id, Links) values('X', ?, ?)",
                           {"PL.A_o" + std::to_string(i) + "_v1", R"({"a":["PL.A_o1_v1"]})"}));
  {
    Tbaza_konw_dlg d(db, true);
    EXPECT_EQ(d.windowTitle(), "Konwersja bazy danych do nowego formatu (operacja jednorazowa)");
    d.exec();
    EXPECT_TRUE(d.wynik.ok) << d.wynik.blad;
    EXPECT_EQ(d.wynik.obiekty, 1200);
    EXPECT_EQ(d.lbl->text(), "Zapis do bazy ...");
  }
  EXPECT_EQ(kit::to_text(db.execute_list("select count(*) from Obj where GML_Id like '%_v1'")->rows[0][0]), "0");
  EXPECT_EQ(kit::to_text(db.execute_list("select Links from Obj where ID=1")->rows[0][0]), R"({"a":["PL.A_o1"]})");

  ASSERT_TRUE(db.execute("update Obj set GML_Id=GML_Id||'_v2'"));
  ASSERT_TRUE(db.execute("create trigger odmowa before update on Obj when old.ID=1100 begin select raise(abort, 'x'); end"));
  const auto w = konwertuj_projekt(nullptr, db, true);
  EXPECT_FALSE(w.ok);
  EXPECT_EQ(kit::to_text(db.execute_list("select count(*) from Obj where GML_Id like '%_v2'")->rows[0][0]), "1200");
}

}  // namespace
