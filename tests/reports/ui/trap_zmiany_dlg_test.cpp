// "Raport zmian": the switch's caption by the template's code, the choices the dialog opens
// with, and OK with another project chosen but no file named doing nothing.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "../../model/helpers/maly_projekt.h"
#include "common/session.h"
#include "kit/json/iso8601.h"
#include "model/opcje.h"
#include "reports/ui/trap_frame.h"
#include "reports/ui/trap_zmiany_dlg.h"
#include "support/sesja_testowa.h"

namespace {

using namespace dira;

class raport_zmian_dlg : public test::maly_projekt {
 protected:
  void SetUp() override {
    maly_projekt::SetUp();
    opc_wczytaj(opc_projekt);
    session().Database = m_db.get();
    session().db_srv = nullptr;
  }
  test::sesja_testowa sesja;
};

TEST_F(raport_zmian_dlg, the_switch_is_named_by_the_code) {
  Trap_frame f;
  f.init2(m_db.get());
  const struct {
    const char* ui;
    const char* podpis;
  } przypadki[] = {
      {"22", "WZDE dla budynku generuj tylko wtedy, jeśli zmieniły się atrybuty budynku"},
      {"24", "tylko punkty ze zmienionymi współrzędnymi lub atrybutami"},
      {"25", "WZDE dla lokalu generuj tylko wtedy, jeśli zmieniły się atrybuty lokalu"},
  };
  for (const auto& p : przypadki) {
    Trap_zmiany_dlg d(nullptr, p.ui, f, m_db.get());
    EXPECT_EQ(d.cx_wzde_bud_tylko_zmiany->text().toStdString(), p.podpis) << p.ui;
    EXPECT_TRUE(d.cx_wzde_bud_tylko_zmiany->isEnabled());
    // Without stored choices: the archive against the open project, changes only, all precincts.
    EXPECT_TRUE(d.rb_proj_old_arch->isChecked());
    EXPECT_TRUE(d.rb_proj_new_akt->isChecked());
    EXPECT_TRUE(d.cx_wzde_bud_tylko_zmiany->isChecked());
    EXPECT_EQ(d.cx_obr->currentText().toStdString(), "-wszystkie-");
    EXPECT_TRUE(d.cx_proj_old->isReadOnly() && d.cx_proj_new->isReadOnly());
  }
}

TEST_F(raport_zmian_dlg, another_project_without_a_file_leaves_the_dialog_as_it_is) {
  Trap_frame f;
  f.init2(m_db.get());
  ASSERT_TRUE(opc_set_str(opc_projekt, "rap_zmn_data_od", "20240309T140500"));
  Trap_zmiany_dlg d(nullptr, "22", f, m_db.get());
  EXPECT_EQ(d.opcje().data, *kit::json::parse_iso8601("2024-03-09T14:05:00"));
  QString powiedziane;
  d.ostrzezenie = [&](const QString& t) { powiedziane = t; };
  d.rb_proj_old_inny->setChecked(true);
  d.show();
  d.BitBtn1->click();
  EXPECT_TRUE(d.isVisible());
  EXPECT_FALSE(d.ok);
  EXPECT_TRUE(powiedziane.isEmpty());
  EXPECT_EQ(opc_get_str(opc_projekt, "rap_zmn_data_od", ""), "20240309T140500");
  EXPECT_EQ(d.opcje().stary, zrodlo_starego::inny);
}

}  // namespace
