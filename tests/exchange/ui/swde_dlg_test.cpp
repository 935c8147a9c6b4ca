// "Importuj SWD" as a user meets it: the item of the file menu, the checks before the window,
// the window that runs the import by itself, "OK" pressed during the run, "Przerwij", and what
// the main window is told afterwards.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include "exchange/ui/eksport_menu.h"
#include "exchange/ui/swde_dlg.h"
#include "model/project_model.h"
#include "support/test_support.h"

namespace {

using namespace dira;
namespace fs = std::filesystem;

fs::path fixture(const std::string& nazwa) { return fs::path(DIRA_SOURCE_DIR) / "tests/data/swde" / nazwa; }

struct stanowisko {
  test::temp_dir dir;
  std::unique_ptr<kit::db::store> db;
  std::vector<QString> komunikaty;
  std::vector<wynik_swd> wyniki;
  fs::path plik;

  stanowisko() {
    if (auto s = kit::db::store::open(dir / "p.kk5", model_projektu())) db = std::move(*s);
  }
  kontekst_swd kontekst() {
    kontekst_swd k;
    k.projekt = [this] { return db.get(); };
    k.tytul = "DIRA.k5";
    k.komunikat = [this](const QString& t) { komunikaty.push_back(t); };
    k.wybierz_plik = [this] { return plik; };
    k.po_imporcie = [this](const wynik_swd& w) { wyniki.push_back(w); };
    return k;
  }
  int64_t obiekty() {
    const auto r = db->execute_list("select count(*) from Obj");
    return std::get<int64_t>(r->rows.at(0).at(0));
  }
};

// Presses a button of the import window as soon as it is up.
void nacisnij(const char* przycisk) {
  QTimer::singleShot(0, [przycisk] {
    auto* okno = dynamic_cast<Timp_swd_dlg*>(QApplication::activeModalWidget());
    if (!okno) return nacisnij(przycisk);
    okno->findChild<QPushButton*>(przycisk)->click();
  });
}

TEST(swde_dlg, the_file_menu_item_runs_the_import_and_ok_closes_the_window_after_it) {
  stanowisko s;
  ASSERT_TRUE(s.db);
  QMenu plik;
  plik.addAction("Otwórz");
  plik.addSeparator();
  plik.addAction("Zakończ");
  dodaj_import_swd(&plik, s.kontekst());
  auto* a = plik.findChild<QAction*>("mnu_imp_swd");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->text(), "Importuj SWD");
  EXPECT_TRUE(plik.actions().at(1) == a) << "before the separator";

  s.plik = fixture("dze_mazovia.swd");
  nacisnij("BitBtn1");  // "OK" while the import runs: the window waits for its end
  a->trigger();
  ASSERT_EQ(s.wyniki.size(), 1u);
  EXPECT_TRUE(s.wyniki[0].ok) << s.wyniki[0].komunikat;
  EXPECT_EQ(s.wyniki[0].tekst_konca, "Import zakończony.");
  EXPECT_EQ(s.obiekty(), 6);
  EXPECT_TRUE(s.komunikaty.empty());
  EXPECT_EQ(opis_wyniku_swd(s.wyniki[0]),
            "Dodano obiektów: 6 (działki: 1, punkty graniczne: 2, budynki: 0). Nowe wersje: 0, bez zmian: 0, zmienione "
            "w programie (pozostawione): 0.\nStrona kodowa pliku: Mazovia. Układ współrzędnych: EPSG:2178.");
}

TEST(swde_dlg, what_is_said_before_and_after_a_run) {
  stanowisko s;
  auto k = s.kontekst();
  auto bez = k;
  bez.projekt = [] { return static_cast<kit::db::store*>(nullptr); };
  importuj_swd_z_menu(bez);
  ASSERT_EQ(s.komunikaty.size(), 1u);
  EXPECT_EQ(s.komunikaty[0], msg_brak_projektu);

  s.plik.clear();  // no file chosen: nothing
  importuj_swd_z_menu(k);
  s.plik = s.dir / "brak.swd";
  importuj_swd_z_menu(k);
  ASSERT_EQ(s.komunikaty.size(), 2u);
  EXPECT_TRUE(s.komunikaty[1].startsWith("Brak dostępu do pliku")) << s.komunikaty[1].toStdString();
  EXPECT_TRUE(s.wyniki.empty()) << "no window, nothing to reload";

  // A failed run is said, and the main window still reloads what the project holds.
  ASSERT_TRUE(s.db->execute("insert into Opcje (Nazwa, Opc) values ('opc', '{\"gml2021\":0}')"));
  ASSERT_TRUE(s.db->execute("insert into Obj (Typ) values ('EGB_DzialkaEwidencyjna')"));
  s.plik = fixture("rp_cp1250.swd");
  nacisnij("BitBtn1");
  importuj_swd_z_menu(k);
  ASSERT_EQ(s.komunikaty.size(), 3u);
  EXPECT_EQ(s.komunikaty[2], msg_model_2015);
  ASSERT_EQ(s.wyniki.size(), 1u);
  EXPECT_EQ(s.wyniki[0].blad, blad_swd::model_2015);
}

TEST(swde_dlg, przerwij_stops_the_run_and_keeps_nothing) {
  stanowisko s;
  s.plik = fixture("dze_iso8859_2.swd");
  Timp_swd_dlg dlg(s.db->db().file());
  dlg.nazwa_pliku = s.plik;
  // Stopped before its first record; "OK" closes the window once the run has ended.
  dlg.btn_przerwij->click();
  QTimer::singleShot(0, [&] {
    dlg.BitBtn1->click();
  });
  dlg.exec();
  EXPECT_FALSE(dlg.wynik().ok);
  EXPECT_EQ(dlg.wynik().blad, blad_swd::przerwano);
  EXPECT_EQ(dlg.label2->text().toStdString(), dlg.wynik().tekst_konca);
  EXPECT_TRUE(dlg.BitBtn2->isEnabled());
  EXPECT_FALSE(dlg.btn_przerwij->isEnabled());
  EXPECT_EQ(s.obiekty(), 0);
}

}  // namespace
