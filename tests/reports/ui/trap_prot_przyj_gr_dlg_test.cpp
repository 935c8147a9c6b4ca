// The options dialog of the boundary acceptance protocol: the stored options shown and given
// back whole, the current parcel's number in the captions of scopes 1 and 3, OK storing what
// the controls show and a refused store keeping the dialog open.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "reports/ui/trap_prot_przyj_gr_dlg.h"
#include "support/test_support.h"

namespace {

using namespace dira;

// Gives a value to the scope, the file, the descriptions and the heading alike, so that a field
// the dialog fails to show or give back turns up when the options are compared as a whole.
opcje_prot_przyj inne_niz_domyslne(const std::string& plik) {
  opcje_prot_przyj o;
  o.zakres = 4;
  o.plik = plik;
  o.add_gl = false;
  o.pkt_glowne_zaz = true;
  o.zbiorczy = true;
  o.adr = true;
  o.opis_granic = 2;
  o.opis_granic_nr = 3;
  o.opis_granic_styl = 2;
  o.druk_dok_wla = false;
  o.all_dok = true;
  o.naglowek = {kit::date_time{45000}, "Jan Kowalski", "12345", "Opolu"};
  return o;
}

TEST(TrapProtPrzyjGrDlg, ShowsTheOptionsAndGivesThemBack) {
  test::temp_dir dir;
  const std::string plik = (dir.path() / "dzialki.txt").string();
  // The file has to exist, because the dialog drops a path that leads nowhere and the options
  // would then not come back equal.
  test::write_file(plik, "A.1\n");
  // Each scope from 1 to 5 has its own radio button, so each gets a new dialog and a full
  // comparison.
  for (int zakres = 1; zakres <= 5; ++zakres) {
    opcje_prot_przyj o = inne_niz_domyslne(plik);
    o.zakres = zakres;
    Trap_prot_przyj_gr_dlg d(o, "12/3", {"Jan Kowalski", "Anna Nowak"});
    EXPECT_EQ(d.opcje(), o) << "scope " << zakres;
  }
  Trap_prot_przyj_gr_dlg d(inne_niz_domyslne(plik), "12/3", {"Jan Kowalski", "Anna Nowak"});
  EXPECT_TRUE(d.rb_1->text().startsWith("protokół dla działki \"12/3\" - jako"));
  EXPECT_TRUE(d.rb_3->text().startsWith("protokół dla działki \"12/3\" - działki"));
  EXPECT_EQ(d.ed_geodeta->count(), 2);
  EXPECT_FALSE(d.btn_pkt->isEnabled()) << "no list to open";
  // A refused store is said and the dialog stays; a store that works closes it.
  QString powiedziane;
  d.ostrzezenie = [&](const QString& t) { powiedziane = t; };
  // `zapisz` answers with the text of the error, and an empty string means that the options were
  // stored. The first version refuses, and its text has to reach `ostrzezenie` unchanged.
  d.zapisz = [](const opcje_prot_przyj&) { return std::string("Opcje nie zostały zapisane"); };
  d.BitBtn1->click();
  EXPECT_FALSE(d.ok);
  EXPECT_EQ(powiedziane, "Opcje nie zostały zapisane");
  opcje_prot_przyj zapisane;
  // The same dialog goes on with a store that works and keeps what it was given, to be compared
  // with the controls changed below.
  d.zapisz = [&](const opcje_prot_przyj& x) {
    zapisane = x;
    return std::string();
  };
  d.rb_5->setChecked(true);
  d.ed_osr->setText("Nysie");
  d.BitBtn1->click();
  EXPECT_TRUE(d.ok);
  EXPECT_EQ(zapisane.zakres, 5);
  EXPECT_EQ(zapisane.naglowek.osr, "Nysie");
}

TEST(TrapProtPrzyjGrDlg, AFileGoneSinceIsLeftOutAndNoScopeIsNoneChecked) {
  opcje_prot_przyj o = inne_niz_domyslne("/nie/ma/dzialki.txt");
  // Scope 0 stands for no choice: none of the five buttons is checked, and 0 has to come back
  // instead of some default scope.
  o.zakres = 0;
  Trap_prot_przyj_gr_dlg d(o, "", {});
  EXPECT_EQ(d.cx_plik->text(), "");
  for (QRadioButton* r : {d.rb_1, d.rb_2, d.rb_3, d.rb_4, d.rb_5}) EXPECT_FALSE(r->isChecked());
  EXPECT_EQ(d.opcje().zakres, 0);
  // Without a parcel number the caption has no empty quotation marks, just "działki" followed by
  // the rest.
  EXPECT_TRUE(d.rb_1->text().startsWith("protokół dla działki - jako"));
}

TEST(TrapProtPrzyjGrDlg, TheRangeOfTheDescriptionsIsOfferedBesideTheLabelsAndTheStyle) {
  opcje_prot_przyj o = inne_niz_domyslne("");
  Trap_prot_przyj_gr_dlg d(o, "", {});
  EXPECT_FALSE(d.cx_opis_granic->isHidden());
  // The option is 2 here and shows as "tylko sąsiednie"; choosing index 1 has to give back 1, so
  // the order of the entries carries the stored meaning and must not change.
  EXPECT_EQ(d.cx_opis_granic->currentText(), "tylko sąsiednie");
  d.cx_opis_granic->setCurrentIndex(1);
  EXPECT_EQ(d.opcje().opis_granic, 1);
}

}  // namespace
