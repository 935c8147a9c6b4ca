// The options dialog of the boundary-point restoration protocol: each option shown and given
// back on its own, OK storing what the controls show and a refused store keeping the dialog
// open, the protocol's number, "Pomoc" on the site of the settings and the point list's button.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

#include "reports/ui/trap_prot_wzn_pkt_dlg.h"

namespace {

using namespace dira;

// Each case turns on a single flag over otherwise default options, so a box wired to a neighbour's
// field fails either the comparison of the whole struct or the check of the named box.
TEST(TrapProtWznPktDlg, EachOptionIsShownAndGivenBackOnItsOwn) {
  // The header carries a date because the dialog shows today when none is stored, and what it
  // gives back could then differ from o.
  const naglowek_protokolu n{kit::date_time{45000}, "Jan Kowalski", "12345", ""};
  struct przypadek {
    const char* nazwa;
    bool opcje_prot_wzn::*pole;
  };
  const przypadek przypadki[] = {{"cx_operat", &opcje_prot_wzn::operat}, {"cx_operat2", &opcje_prot_wzn::operat2},
                                 {"cx_ozr", &opcje_prot_wzn::ozr},       {"cx_ozr2", &opcje_prot_wzn::ozr2},
                                 {"cx_ozr_id", &opcje_prot_wzn::ozr_id}, {"cx_malz", &opcje_prot_wzn::malz},
                                 {"cx_ud", &opcje_prot_wzn::ud},         {"cx_dz_obr", &opcje_prot_wzn::dz_obr}};
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    opcje_prot_wzn o{.naglowek = n};
    o.*c.pole = true;
    Trap_prot_wzn_pkt_dlg d(o, {"Jan Kowalski", "Anna Nowak"});
    EXPECT_EQ(d.opcje(), o);
    // The lookup by object name ties each box to its field; the ASSERT stops before a missing box
    // is dereferenced.
    const auto* cx = d.findChild<QCheckBox*>(c.nazwa);
    ASSERT_TRUE(cx);
    EXPECT_TRUE(cx->isChecked());
  }
}

// One dialog goes through a refused and then an accepted store, so ok turning true can only come
// from the second click.
TEST(TrapProtWznPktDlg, OkStoresTheControlsARefusalKeepsItOpen) {
  Trap_prot_wzn_pkt_dlg d({}, {"Jan Kowalski", "Anna Nowak"});
  EXPECT_EQ(d.ed_geodeta->count(), 2);
  EXPECT_EQ(d.cx_data_1->date(), QDate::currentDate()) << "no stored date: today";
  EXPECT_FALSE(d.btn_pkt->isEnabled()) << "no list to open";
  QString powiedziane;
  d.ostrzezenie = [&](const QString& t) { powiedziane = t; };
  // The callback's text is the error to show; an empty string, as in the second callback, means
  // stored.
  d.zapisz = [](const opcje_prot_wzn&) { return std::string("Opcje nie zostały zapisane"); };
  d.btn_ok->click();
  EXPECT_FALSE(d.ok);
  EXPECT_EQ(powiedziane, "Opcje nie zostały zapisane");
  opcje_prot_wzn zapisane;
  d.zapisz = [&](const opcje_prot_wzn& x) {
    zapisane = x;
    return std::string();
  };
  d.cx_ud->setChecked(true);
  d.ed_geodeta->setCurrentText("Anna Nowak");
  d.ed_nr1->setText("15/2024");
  d.btn_ok->click();
  EXPECT_TRUE(d.ok);
  EXPECT_TRUE(zapisane.ud);
  EXPECT_EQ(zapisane.naglowek.geodeta, "Anna Nowak");
  EXPECT_EQ(d.numer(), "15/2024");
}

TEST(TrapProtWznPktDlg, HelpOpensTheProtocolsPageOfTheSettingsSite) {
  // The page address is static, shared by all dialogs of the class, so it is kept here and put
  // back after the click.
  const std::string dawna = Trap_prot_wzn_pkt_dlg::strona_pomocy;
  Trap_prot_wzn_pkt_dlg::strona_pomocy = "https://pomoc.example/";
  Trap_prot_wzn_pkt_dlg d({}, {});
  QString otwarte;
  d.otworz = [&](const QString& a) { otwarte = a; };
  d.btn_pomoc->click();
  EXPECT_EQ(otwarte, "https://pomoc.example/porady/jak-wykonac-protokol-wznowienia-wyznaczenia-punktow-granicznych");
  Trap_prot_wzn_pkt_dlg::strona_pomocy = dawna;
  // The point list's button opens the protocol's own list.
  bool lista = false;
  d.lista_punktow = [&](QWidget*) { lista = true; };
  // Built without a list the button is disabled, and Qt ignores click() on a disabled button, so
  // the test enables it first.
  d.btn_pkt->setEnabled(true);
  d.btn_pkt->click();
  EXPECT_TRUE(lista);
}

}  // namespace
