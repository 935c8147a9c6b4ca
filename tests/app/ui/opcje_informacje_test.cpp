// The shell's dialogs offscreen: "Opcje" (a palette only tried goes back on "Anuluj", "OK"
// stores), "Informacje" (nothing stored before "OK", the user's fields with a renamed one),
// the TERYT picker over a small base, "Zapisz jako ...", the window's place and who is
// offered "Zmiana hasła".
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QTabWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTableWidget>

#include "../konto_testowe.h"
#include "app/teryt_baza.h"
#include "app/ui/def_user_dlg.h"
#include "app/ui/info_stan_dlg.h"
#include "app/ui/informacje_dlg.h"
#include "app/ui/mapa_glowna.h"
#include "app/ui/opcje_dlg.h"
#include "app/ui/polecenia_powloki.h"
#include "app/ui/teryt_dlg.h"
#include "app/ui/tmainfrm.h"
#include "kit/db/store.h"
#include "kit/io/ini.h"
#include "kit/json/iso8601.h"
#include "kit/ui/property_grid.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "model/project_model.h"

namespace dira {
namespace {

namespace fs = std::filesystem;

// Drives the window's dialogs by calling their methods and setting their widgets, then compares
// what "OK" and "Anuluj" leave in the options, the ini files and the project. The fixture owns the
// project's store and lends it to the session, and it records palette changes. Options are held in
// one object shared through opcje_sesji(), so the tests call wczytaj before checking, to see what
// was stored and not what is left in memory. Tests of the whole window open their project through
// Tmainfrm instead of the fixture.
class Dialogi : public KontoTestowe {
 protected:
  // The order matters: the session must know the project before the project's options can be
  // loaded from it. The session gets a bare pointer, while m_db keeps the ownership.
  void otworz_projekt() {
    auto db = kit::db::store::open(dir / "p.kk5", model_projektu());
    ASSERT_TRUE(db);
    m_db = std::move(*db);
    ustaw_projekt_sesji(m_db.get());
    opcje_sesji().wczytaj(miejsce_opcji::projekt);
  }
  void TearDown() override {
    // The session lets go of the project while the store is still alive; m_db is destroyed only
    // after TearDown, and a pointer left behind would dangle.
    ustaw_projekt_sesji(nullptr);
    KontoTestowe::TearDown();
  }
  kontekst_opcji kontekst() {
    kontekst_opcji k;
    k.dir_user = dir.path();
    k.user_id = session().akt_user_id;
    k.teryt_dat = dir / "teryt.dat";
    // Palette names are recorded in the order they are applied, so a trial and its taking back can
    // both be seen. The callback holds this, so a dialog given the context must not outlive the
    // fixture.
    k.zastosuj_palete = [this](const std::string& p) { palety.push_back(p); };
    return k;
  }
  std::unique_ptr<kit::db::store> m_db;
  std::vector<std::string> palety;
};

TEST_F(Dialogi, OptionsCancelTakesBackATriedPaletteAndStoresNothingOkStores) {
  {
    Topcje_dlg d(kontekst());
    EXPECT_EQ(d.pg->tabText(0), "Drukowanie danych");
    EXPECT_EQ(d.pg->currentIndex(), 0);
    d.cx_skin_col->setCurrentText("Jasna");
    d.wybierz_palete("Jasna");
    d.findChild<QCheckBox*>("cx_sort_os")->setChecked(true);
    d.anuluj();
    EXPECT_FALSE(d.ok);
  }
  // The first entry is the trial, the second is the cancel putting back the palette from before
  // it.
  EXPECT_EQ(palety, (std::vector<std::string>{"Jasna", "Gloom Gloom"}));
  // The palette goes to opcje.ini and the sorting to the server's options, so a cancel has to be
  // checked in both places.
  EXPECT_FALSE(fs::exists(dir / "opcje.ini"));
  EXPECT_FALSE(opcje_sesji().czytaj_bool(miejsce_opcji::serwer, "sort_os" + id(), false));

  palety.clear();
  Topcje_dlg d(kontekst());
  d.findChild<QCheckBox*>("cx_sort_os")->setChecked(true);
  d.rb_zakladki[0]->setChecked(true);
  d.cx_wsp_etykieta->setValue(1.9);
  d.zatwierdz();
  EXPECT_TRUE(d.ok);
  // No palette was tried here, so "OK" has none to apply.
  EXPECT_TRUE(palety.empty());
  opcje_sesji().wczytaj(miejsce_opcji::serwer);
  EXPECT_TRUE(opcje_sesji().czytaj_bool(miejsce_opcji::serwer, "sort_os" + id(), false));
  // The fallback of -1 tells a stored 0, the index of the first button, from a missing entry. This
  // key has no id() suffix, unlike the sorting and the label factor.
  EXPECT_EQ(opcje_sesji().czytaj_int(miejsce_opcji::serwer, "zakladki", -1), 0);
  // The factor is stored as text with two decimals: 1.9 becomes "1.90".
  EXPECT_EQ(opcje_sesji().czytaj_str(miejsce_opcji::serwer, "wsp_etykiet" + id(), ""), "1.90");
  EXPECT_EQ(kit::io::ini_file::load(dir / "opcje.ini").read("Skin", "color"), "Gloom Gloom");
  // przed() still gives the options as they were before the edit, although sort_os is now stored
  // as true.
  EXPECT_FALSE(d.przed().sort_os);
}

TEST_F(Dialogi, ProjectInformationStoresNothingBeforeOk) {
  otworz_projekt();
  kontekst_informacji k;
  k.db = m_db.get();
  k.srv = session().db_srv;
  k.main_user_id = session().main_user_id;
  k.dir_user = dir.path();
  // Stands in for the map: the dialog asks this callback for the precinct and needs no map frame.
  k.obreb_mapy = [] { return std::string("146501_1.0001"); };
  {
    Tinformacje_dlg d(k);
    // The precinct under the map fills the row, but the project keeps nothing on "Anuluj".
    EXPECT_EQ(d.vdane->value(d.wiersze["v_teryt"]), "146501_1.0001");
    d.vdane->set_value(d.wiersze["v_kierownik"], "Jan Kowalski");
    d.reject();
  }
  opcje_sesji().wczytaj(miejsce_opcji::projekt);
  // The fallback "<brak>" differs from an empty text, so an empty value stored by mistake would
  // fail here too.
  EXPECT_EQ(opcje_sesji().czytaj_str(miejsce_opcji::projekt, "teryt", "<brak>"), "<brak>");
  EXPECT_EQ(opcje_sesji().czytaj_str(miejsce_opcji::projekt, "kierownik", "<brak>"), "<brak>");

  Tinformacje_dlg d(k);
  d.vdane->set_value(d.wiersze["v_skala"], "");
  d.vdane->set_value(d.wiersze["v_epsg"], "2180");
  // A choice from the picker replaces the precinct taken from the map, 0001 by 0002, but must
  // leave the EPSG code typed just before it alone.
  d.wstaw_teryt("146501_1.0002", "mazowieckie", "", "", "Obręb 2");
  EXPECT_EQ(d.vdane->value(d.wiersze["v_epsg"]), "2180");
  d.zatwierdz();
  opcje_sesji().wczytaj(miejsce_opcji::projekt);
  EXPECT_EQ(opcje_sesji().czytaj_str(miejsce_opcji::projekt, "teryt", ""), "146501_1.0002");
  EXPECT_EQ(opcje_sesji().czytaj_str(miejsce_opcji::projekt, "woj", ""), "mazowieckie");
  EXPECT_EQ(opcje_sesji().czytaj_str(miejsce_opcji::projekt, "obr", ""), "Obręb 2");
  // An emptied scale is stored as -1. The fallback is 0, so the check also shows that the entry
  // was written.
  EXPECT_EQ(opcje_sesji().czytaj_int(miejsce_opcji::projekt, "skala", 0), -1);
}

TEST_F(Dialogi, AUserFieldRenamedInTheDefinitionsKeepsItsValue) {
  otworz_projekt();
  {
    Tdef_user_dlg def(*session().db_srv, session().main_user_id);
    ASSERT_TRUE(def.dodaj({"Termin", "Data", ""}, true));
    // The list's items are separated by "|" and "#" marks the default one: "a|#b" offers a and b
    // and starts with b.
    ASSERT_TRUE(def.dodaj({"Rodzaj", "Lista", "a|#b"}, true));
    EXPECT_FALSE(def.dodaj({"TERMIN", "Tekst", ""}, true));  // the same name in another case
    ASSERT_TRUE(def.zatwierdz());
  }
  kontekst_informacji k;
  k.db = m_db.get();
  k.srv = session().db_srv;
  k.main_user_id = session().main_user_id;
  k.dir_user = dir.path();
  Tinformacje_dlg d(k);
  ASSERT_EQ(d.cxv->row_count(), 2);
  EXPECT_EQ(d.cxv->caption(0), "Termin");
  EXPECT_EQ(d.cxv->value(1), "b");  // the list's default in a project without values
  // The value is only in the grid so far, not in the project, so the rename below has to carry it
  // over inside the open dialog.
  d.cxv->set_value(0, "2024-03-05");

  Tdef_user_dlg def(*session().db_srv, session().main_user_id);
  ASSERT_TRUE(def.edytuj(0, {"Termin oddania", "Data", ""}, true));
  ASSERT_TRUE(def.zatwierdz());
  // The definitions dialog reports which name became which. Without that, "Termin oddania" would
  // look like a new field, and the date entered under "Termin" would have no row to go to.
  d.po_zmianie_definicji(def.nowe_nazwy());
  ASSERT_EQ(d.cxv->row_count(), 2);
  EXPECT_EQ(d.cxv->caption(0), "Termin oddania");
  EXPECT_EQ(d.cxv->value(0), "2024-03-05");
  d.zatwierdz();
  const auto r = m_db->retrieve("Opcje", "nazwa=?", {std::string("infouser")}, "id,nazwa,opc");
  ASSERT_TRUE(r);
  // All the user's values share one row as a JSON object keyed by the field's name, which is why a
  // rename has to reach the values as well.
  EXPECT_EQ(std::get<std::string>((*r)["Opc"]), R"({"Termin oddania":"2024-03-05","Rodzaj":"b"})");
}

/// A server whose reads fail and whose writes are counted (and refused).
class bez_odczytu final : public kit::db::rest_client {
 public:
  // A default call_result counts as a failed call, so the definitions dialog takes this as an
  // unsuccessful read.
  kit::db::call_result get(std::string_view, const kit::db::query_list&, std::string_view, int64_t) override {
    return {};
  }
  kit::db::call_result put(std::string_view, std::string_view, std::string_view, int64_t) override {
    ++zapisy;
    return {};
  }
  kit::db::call_result del(std::string_view, std::string_view, int64_t) override {
    ++zapisy;
    return {};
  }
  bool time_sync() override { return false; }
  bool sign_in(std::string_view, std::string_view) override { return false; }
  const kit::db::session_user& user() const override { return m_user; }
  // Counts attempts of put and del together, before they are refused. Zero therefore means that no
  // write was tried, not just that none succeeded.
  int zapisy = 0;

 private:
  kit::db::session_user m_user;
};

// Definitions that could not be read are not the empty list the dialog would show: it says
// so, nothing can be changed, and "OK" stores nothing (it would wipe them on the server).
TEST_F(Dialogi, DefinitionsThatCouldNotBeReadAreNeverOverwritten) {
  bez_odczytu srv;
  Tdef_user_dlg def(srv, session().main_user_id);
  EXPECT_FALSE(def.blad_odczytu().empty());
  auto* l = def.findChild<QLabel*>("lb_blad");
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->text().toStdString(), def.blad_odczytu());
  EXPECT_FALSE(def.findChild<QPushButton*>("sb_dod")->isEnabled());
  EXPECT_FALSE(def.zatwierdz());
  EXPECT_FALSE(def.ok);
  EXPECT_EQ(srv.zapisy, 0);

  // Read from the server that holds them, the same dialog stores.
  Tdef_user_dlg dobry(*session().db_srv, session().main_user_id);
  EXPECT_TRUE(dobry.blad_odczytu().empty());
  // The label is created only when the read failed, so its absence is part of the good case.
  EXPECT_EQ(dobry.findChild<QLabel*>("lb_blad"), nullptr);
  EXPECT_TRUE(dobry.zatwierdz());
}

TEST_F(Dialogi, TheDataStateDateIsSetPerFileAndTheIdRangesStay) {
  otworz_projekt();
  // Records end with "|" and their fields are split by ";": the time, the file, the date of the
  // data's state, then the first and last id. The first record has an empty state date and the ids
  // 5 to 90; the second has both.
  const std::string zakres = "2024-01-02T10:00:00;a.gml;;5;90|2024-02-01;b.gml;2024-01-15;91;200|";
  ASSERT_TRUE(opcje_sesji().ustaw_str(miejsce_opcji::projekt, "zakres_id", zakres));
  {
    Tinfo_stan_dlg d;
    ASSERT_EQ(d.grid->rowCount(), 2);
    EXPECT_EQ(d.grid->item(1, 1)->text(), "b.gml");
    // The date is passed as a count of days, held in a double. Row 0 is the first record, a.gml.
    d.ustaw_stan(0, {static_cast<double>(kit::json::days_from_civil(2023, 12, 31))});
    d.reject();
  }
  opcje_sesji().wczytaj(miejsce_opcji::projekt);
  EXPECT_EQ(opcje_sesji().czytaj_str(miejsce_opcji::projekt, "zakres_id", ""), zakres);
  Tinfo_stan_dlg d;
  d.ustaw_stan(0, {static_cast<double>(kit::json::days_from_civil(2023, 12, 31))});
  d.zatwierdz();
  opcje_sesji().wczytaj(miejsce_opcji::projekt);
  // Only the third field of the first record has changed; its time, file and ids, and the whole
  // second record, come back exactly as they were.
  EXPECT_EQ(opcje_sesji().czytaj_str(miejsce_opcji::projekt, "zakres_id", ""),
            "2024-01-02T10:00:00;a.gml;2023-12-31;5;90|2024-02-01;b.gml;2024-01-15;91;200|");
}

TEST_F(Dialogi, ThePickerBuildsTheCodeFindsAPrecinctAndOffersTheLastChoiceAgain) {
  // Each code holds all its levels: in 280608_5.0017, 28 is the voivodeship, 2806 the county,
  // 280608 the commune, 280608_5 the unit and 0017 the precinct. The picker below walks them in
  // that order.
  const std::string lista = "280608_5.0017;TROS\n280608_5.0018;TROSTY\n280502_2.0012;CZAPLE\n146501_1.0001;Śródmieście\n";
  ASSERT_TRUE(zbuduj_teryt(std::as_bytes(std::span(lista)), dir / "teryt.dat").ok());
  {
    Tteryt_dlg d(dir / "teryt.dat", dir.path());
    ASSERT_EQ(d.cb_woj->count(), 2);
    // Code 14 comes first although its line is the last in the list. The voivodeship's name is not
    // in the list either; the dialog supplies it.
    EXPECT_EQ(d.cb_woj->itemText(0).toStdString(), "mazowieckie (14)");
    d.wybierz_woj(1);
    EXPECT_EQ(d.kod(), "28");
    d.wybierz_pow(d.cb_pow->findText("2806"));
    EXPECT_EQ(d.kod(), "2806");
    d.wybierz_gmi(d.cb_gmi->findText("280608"));
    EXPECT_EQ(d.kod(), "280608");
    // The commune's one unit is chosen by itself and its precincts are listed.
    EXPECT_EQ(d.cb_jew->currentText(), "280608_5");
    ASSERT_EQ(d.cb_obr->count(), 2);
    d.wybierz_obr(1);
    EXPECT_EQ(d.kod(), "280608_5.0018");
    EXPECT_EQ(d.obr(), "TROSTY");
    EXPECT_EQ(d.woj(), "warmińsko-mazurskie");
    EXPECT_EQ(d.pow(), "");  // the open list names no county

    // Lower-case "śród" has to find "Śródmieście", so the search ignores case for Polish letters
    // too and accepts part of a name.
    d.szukaj("śród");
    ASSERT_EQ(d.lb_znalezione->count(), 1);
    d.szukaj("280608_5.0017");
    ASSERT_EQ(d.lb_znalezione->count(), 1);
    // Taking a found precinct replaces the one chosen through the lists, 0018 by 0017.
    d.wybierz_znaleziony(0);
    EXPECT_EQ(d.kod(), "280608_5.0017");
    EXPECT_EQ(d.obr(), "TROS");
    d.zatwierdz();
  }
  EXPECT_EQ(kit::io::ini_file::load(dir / "opcje.ini").read("TERYT", "obr"), "TROS");
  Tteryt_dlg znowu(dir / "teryt.dat", dir.path());
  EXPECT_EQ(znowu.obr(), "TROS");
  EXPECT_EQ(znowu.kod(), "280608");  // the code of the levels above until the precinct is chosen again
}

TEST_F(Dialogi, SaveAsOpensACheckedCopyAndAsksBeforeReplacingAFile) {
  konfiguracja_okna kf;
  kf.dir_user = dir.path();
  Tmainfrm okno(kf);
  std::vector<std::string> ostrzezenia;
  bool odpowiedz = false;
  // These two callbacks take the place of message boxes. odpowiedz is captured by reference, so
  // the answer can be switched later without building ui again.
  interfejs_zapisu ui{[&](const std::string&) { return odpowiedz; },
                      [&](const std::string& t) { ostrzezenia.push_back(t); }};
  EXPECT_FALSE(zapisz_jako(okno, dir / "b.kk5", ui));
  ASSERT_EQ(ostrzezenia.size(), 1u);
  EXPECT_EQ(ostrzezenia[0], msg_brak_projektu);

  ASSERT_TRUE(okno.db_open(dir / "a.kk5", false));
  ASSERT_TRUE(opcje_sesji().ustaw_str(miejsce_opcji::projekt, "nr_pracy", "1/2024"));
  EXPECT_FALSE(zapisz_jako(okno, dir / "a.kk5", ui));  // the open project is in use
  EXPECT_EQ(ostrzezenia.size(), 2u);

  dira::test::write_file(dir / "b.kk5", "inny plik");
  EXPECT_FALSE(zapisz_jako(okno, dir / "b.kk5", ui));  // "No" keeps the file
  EXPECT_EQ(dira::test::read_file(dir / "b.kk5"), "inny plik");
  // After the refusals the window still works on the first project.
  EXPECT_EQ(okno.proj().plik(), dir / "a.kk5");

  odpowiedz = true;
  ASSERT_TRUE(zapisz_jako(okno, dir / "b.kk5", ui));
  EXPECT_EQ(okno.proj().plik(), dir / "b.kk5");
  // A successful save moves the window to the copy, and the last used name follows it.
  EXPECT_EQ(okno.last_db_name, (dir / "b.kk5").string());
  EXPECT_EQ(opcje_sesji().czytaj_str(miejsce_opcji::projekt, "nr_pracy", ""), "1/2024");
  // Written after the save, so it must land in b.kk5 only; opening a.kk5 again shows the old
  // number.
  ASSERT_TRUE(opcje_sesji().ustaw_str(miejsce_opcji::projekt, "nr_pracy", "2/2024"));
  okno.new_ui();
  ASSERT_TRUE(okno.db_open(dir / "a.kk5", false));
  EXPECT_EQ(opcje_sesji().czytaj_str(miejsce_opcji::projekt, "nr_pracy", ""), "1/2024");  // later changes went into the copy
}

TEST_F(Dialogi, TheWindowsPlaceComesBackInTheUnitsItWasSavedIn) {
  konfiguracja_okna kf;
  kf.dir_user = dir.path();
  {
    Tmainfrm okno(kf);
    okno.show();
    // Lets the window system's events for the showing be handled before the geometry is set, so
    // they cannot override it afterwards.
    QApplication::processEvents();
    okno.setGeometry(40, 50, 1010, 720);
    QApplication::processEvents();
    ASSERT_TRUE(zapisz_pozycje(okno));
  }
  const auto ini = kit::io::ini_file::load(dir / "okno.ini");
  // The stored size equals the one given to setGeometry, which leaves out the window's frame.
  // Saving the outer size and restoring it as the inner one would make the window grow at each
  // start.
  EXPECT_EQ(ini.read_int("Pos", "w", 0), 1010);
  EXPECT_EQ(ini.read_int("Pos", "h", 0), 720);
  Tmainfrm znowu(kf);
  znowu.show();
  QApplication::processEvents();
  EXPECT_EQ(znowu.geometry().width(), 1010);
  EXPECT_EQ(znowu.geometry().height(), 720);
}

TEST_F(Dialogi, ChangingThePasswordIsOfferedToAMainAccountOnly) {
  konfiguracja_okna kf;
  kf.dir_user = dir.path();
  Tmainfrm okno(kf);
  auto* konto = okno.menuBar()->findChild<QMenu*>("mnu_konto2");
  ASSERT_TRUE(konto);
  QAction* zmiana = nullptr;
  for (auto* a : konto->actions())
    if (a->text() == "Zmiana hasła") zmiana = a;
  ASSERT_TRUE(zmiana);
  const struct {
    int main_user_id, akt_user_id;
    // User 5 under main account 5 is the main account itself and sees the item; user 7 under the
    // same account does not.
    bool widoczna;
  } przypadki[] = {{5, 5, true}, {5, 7, false}};
  for (const auto& p : przypadki) {
    session().main_user_id = p.main_user_id;
    session().akt_user_id = p.akt_user_id;
    // Visibility is worked out when the menu is about to open. Emitting the signal does that for
    // the accounts just set, without showing a menu.
    Q_EMIT konto->aboutToShow();
    EXPECT_EQ(zmiana->isVisible(), p.widoczna) << p.akt_user_id;
  }
}

}  // namespace
}  // namespace dira

namespace dira {
namespace {

TEST(PomocMenu, TheNewsPageIsOnTheMakersSiteOnly) {
  // Only a web address yields a page. A closing slash and space are dropped before "/nowosci" is
  // added, so there is no double slash; a file address or one without a scheme gives an empty
  // text.
  const struct {
    const char *strona, *adres;
  } przypadki[] = {{"", ""},
                   {"https://example.pl", "https://example.pl/nowosci"},
                   {"https://example.pl/ ", "https://example.pl/nowosci"},
                   {"file:///etc/passwd", ""},
                   {"example.pl", ""}};
  for (const auto& p : przypadki) EXPECT_EQ(adres_nowosci(p.strona), p.adres) << p.strona;
}

}  // namespace
}  // namespace dira

namespace dira {
namespace {

TEST_F(Dialogi, AChangedCoordinateSystemOfTheProjectIsTakenByTheMapAndAnUnknownOneClearsIt) {
  konfiguracja_okna kf;
  kf.dir_user = dir.path();
  Tmainfrm okno(kf);
  ASSERT_TRUE(okno.db_open(dir / "a.kk5", false));
  auto* mapa = static_cast<Tgis_frame*>(okno.fgis());
  ASSERT_TRUE(mapa);
  mapa_uklad_projektu(okno.fgis(), 2177);
  EXPECT_EQ(mapa->widgety().GIS->coord_system_epsg(), 2177);
  // The map must be left unlocked whether the system was found or not, hence the same check after
  // both calls.
  EXPECT_FALSE(mapa->widgety().GIS->locked());
  // An unknown code sets the map's system to 0, so the earlier 2177 does not stay on as if it were
  // the project's.
  mapa_uklad_projektu(okno.fgis(), 999999);
  EXPECT_EQ(mapa->widgety().GIS->coord_system_epsg(), 0);
  EXPECT_FALSE(mapa->widgety().GIS->locked());
  // A project opened loads the user's own fields for the templates (none defined: no rows).
  EXPECT_TRUE(okno.tuser_info.active());
  EXPECT_EQ(okno.tuser_info.record_count(), 0);
}

}  // namespace
}  // namespace dira
