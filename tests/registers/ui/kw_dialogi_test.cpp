// The KW choosers, the KW replacement and the new parcel numbers as a user works them: what the
// lists show, what "OK", "Zamień", "Zapisz" and the export leave behind, and the menu items.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include "kit/io/files.h"
#include "kit/ui/grid_view.h"
#include "kit/ui/lookup_combo.h"
#include "registers/numery_kw.h"
#include "registers/projekty_kw.h"
#include "registers/ui/podzial_nr_dlg.h"
#include "registers/ui/polecenia_kw.h"
#include "registers/ui/wybierz_kw_dlg.h"
#include "registers/ui/zmien_kw_dlg.h"
#include "support/sesja_testowa.h"

namespace {

using namespace dira;

// Gives one column as shown, top to bottom. The values w are model rows, so display_text() gets
// the right row however the grid is sorted.
QStringList kolumna(kit::ui::grid_view& g, const QString& pole) {
  QStringList out;
  for (const int w : g.display_order_rows()) out << g.display_text(w, pole);
  return out;
}

// Returns the stored attribute text unparsed, so that tests can compare it whole or look for a
// fragment. The object must exist, and its attribute must be a string, since std::get throws
// otherwise.
std::string attr(kit::db::store& db, int64_t id) {
  return std::get<std::string>((*db.retrieve("Obj", id, "id,attr"))["Attr"]);
}

TEST(wybierz_kw, ok_gives_the_parcel_number_and_both_forms) {
  test::projekt_kw p;
  Twybierz_kw_dlg d(p.db());
  EXPECT_EQ(d.windowTitle(), "Wybierz KW");
  EXPECT_EQ(kolumna(*d.grid, "kw"), (QStringList{"12345", "555", "KR1P/00000077/9", "WA1M/00000001/7; WA1M/00000002/4",
                                                 "WA1M/00001111/2", "WA1M/1111/9"}));
  EXPECT_EQ(d.grid->model()->headerData(1, Qt::Horizontal).toString(), QString::fromUtf8("Działki"));
  EXPECT_EQ(d.grid->model()->headerData(2, Qt::Horizontal).toString(), "Pobrane");
  ASSERT_TRUE(d.btn_1);
  // focused_row() is a model row, so it is compared with the first entry of the display order and
  // not with 0.
  EXPECT_EQ(d.grid->focused_row(), d.grid->display_order_rows().front()) << "the first row is current";

  // The row is found by the parcel's id. Its stored number "12345" stays in kw, while kw1 carries
  // the full form, with the number padded to eight digits: "WA1M/00012345/1".
  ASSERT_TRUE(d.grid->locate_key(p.d2));
  d.BitBtn1->click();
  EXPECT_TRUE(d.ok);
  EXPECT_EQ(d.kw, "12345");
  EXPECT_EQ(d.kw1, "WA1M/00012345/1");
  EXPECT_EQ(d.dz, "2");
  EXPECT_EQ(tytul_strony_kw(obiekty_kw::dzialki, d.dz, d.kw1), "dz. 2 [WA1M/00012345/1]");
}

TEST(wybierz_kw, buildings_and_premises_choosers) {
  test::projekt_kw p;
  Twybierz_kw_bud_dlg b(p.db());
  EXPECT_FALSE(b.btn_1) << "the export is the parcels' only";
  EXPECT_EQ(b.grid->model()->headerData(1, Qt::Horizontal).toString(), "Budynki");
  // Two columns only: the "Pobrane" column of the parcel chooser has no counterpart here.
  EXPECT_EQ(b.grid->model()->columnCount(), 2);
  ASSERT_TRUE(b.grid->locate_key(p.b1));
  b.BitBtn1->click();
  EXPECT_EQ(b.dz, "1_BUD");
  EXPECT_EQ(b.kw1, "WA1M/00000777/1");
  // The page title of a building is its number and the full KW, without the "dz." that precedes a
  // parcel.
  EXPECT_EQ(tytul_strony_kw(obiekty_kw::budynki, b.dz, b.kw1), "1_BUD [WA1M/00000777/1]");

  Twybierz_kw_lok_dlg l(p.db());
  EXPECT_EQ(l.grid->model()->headerData(1, Qt::Horizontal).toString(), "Lokal");
  EXPECT_EQ(kolumna(*l.grid, "idd"), QStringList{"141201_1.0001.1.1_BUD.1_LOK"});
}

TEST(wybierz_kw, empty_list_ok_does_nothing_and_export_writes_an_empty_file) {
  test::projekt_kw p;
  // The objects are deleted before the dialog is built, so it opens with nothing to focus.
  ASSERT_TRUE(p.db().execute("delete from obj"));
  Twybierz_kw_dlg d(p.db());
  d.show();
  d.BitBtn1->click();
  EXPECT_FALSE(d.ok);
  EXPECT_TRUE(d.isVisible());
  test::temp_dir dir;
  // plik_eksportu replaces the choice of a file, so no file window opens during the test.
  d.plik_eksportu = [&] { return dir / "kw.txt"; };
  d.btn_1->click();
  // The file must exist and have no content; a file that was never written would not compare equal
  // to an empty string.
  EXPECT_EQ(kit::io::read_file_bytes(dir / "kw.txt"), std::string());
}

TEST(wybierz_kw, export_writes_the_list_in_windows_1250_and_asks_before_overwriting) {
  test::projekt_kw p;
  // This gives one parcel a number with Polish letters, the only row whose bytes depend on the
  // encoding. It is stored before the dialog loads its list.
  ASSERT_TRUE(p.db().update_field("Obj", p.d7, "Attr",
                                  std::string(R"({"idDzialki":"141203_3.0003.7","numerKW":"ŁÓDŹ 555"})")));
  Twybierz_kw_dlg d(p.db());
  test::temp_dir dir;
  const auto plik = dir / "kw.txt";
  d.plik_eksportu = [&] { return plik; };
  QStringList pytania;
  bool odpowiedz = false;
  // Both variables are captured by reference, so changing odpowiedz later changes the answer to
  // the next question without installing a new handler.
  d.pytanie = [&](const QString& t) {
    pytania << t;
    return odpowiedz;
  };
  d.btn_1->click();
  EXPECT_TRUE(pytania.isEmpty());
  // The literal is split before "D" because a hex escape takes every hex digit that follows, and
  // "\xD3D" would be read as one character. Each row ends with CR LF.
  const std::string oczekiwany = std::string("12345\r\nKR1P/00000077/9\r\nWA1M/00000001/7; WA1M/00000002/4\r\n") +
                                 "WA1M/00001111/2\r\nWA1M/1111/9\r\n\xA3\xD3" + "D\x8F 555\r\n";
  // The grid orders the rows as the list does; "Ł" sorts after the capitals of the other rows.
  const auto zapisany = kit::io::read_file_bytes(plik);
  ASSERT_TRUE(zapisany);
  // The size alone already depends on the encoding: the six rows make 98 bytes in Windows-1250,
  // where each Polish letter takes one byte, but would make 101 in UTF-8, where "ŁÓDŹ" takes seven
  // bytes instead of four.
  EXPECT_EQ(zapisany->size(), oczekiwany.size());
  EXPECT_NE(zapisany->find("\xA3\xD3" "D\x8F 555\r\n"), std::string::npos) << "Windows-1250";
  EXPECT_EQ(zapisany->find("12345\r\n"), 0u);

  // The exported file is replaced with other text first. Without this, a refused export and a
  // repeated one would leave the same bytes and the check for "No" would prove nothing.
  ASSERT_TRUE(kit::io::write_file_atomic(plik, std::string_view("stary")));
  d.btn_1->click();
  EXPECT_EQ(pytania, QStringList{QString::fromUtf8("Plik istnieje. Nadpisać?")});
  EXPECT_EQ(kit::io::read_file_bytes(plik), std::string("stary")) << "No keeps the file";
  odpowiedz = true;
  d.btn_1->click();
  EXPECT_EQ(kit::io::read_file_bytes(plik)->size(), oczekiwany.size());
}

TEST(zmien_kw, preset_from_a_viewer_page_shows_the_stored_number_and_its_row) {
  test::projekt_kw p;
  Tzmien_kw_dlg d(p.db(), true);
  EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Zmień numer KW w bazie EGiB"));
  EXPECT_EQ(kolumna(*d.grid, "kw").front(), "") << "the parcels without a number share a row";
  // The first argument is the number as stored, the second the one to replace it with. The stored
  // number also selects the row, here the one of parcel d2.
  d.ustaw_kw("12345", "WA1M/00012345/1");
  EXPECT_EQ(d.ed_kw->text(), "12345");
  EXPECT_EQ(d.ed_1->text(), "WA1M/00012345/1");
  EXPECT_EQ(d.grid->focused_key(), p.d2);

  // The field is emptied first, so the number seen afterwards can only come from the button, which
  // derives it from the stored "12345".
  d.ed_1->clear();
  d.btn_obl->click();
  EXPECT_EQ(d.ed_1->text(), "WA1M/00012345/1") << "Oblicz numer KW";
}

TEST(zmien_kw, replace_asks_then_changes_the_parcels_and_closes) {
  test::projekt_kw p;
  Tzmien_kw_dlg d(p.db(), true);
  QStringList pytania;
  std::vector<bool> odpowiedzi;
  d.pytanie = [&](const QString& t) {
    pytania << t;
    // The answers are used up in order, and a question beyond the prepared ones gets No. With an
    // empty list every question is refused, so an unexpected one cannot change the data.
    const bool o = odpowiedzi.empty() ? false : odpowiedzi.front();
    if (!odpowiedzi.empty()) odpowiedzi.erase(odpowiedzi.begin());
    return o;
  };
  d.show();
  // The attributes are kept as they were, so that each refused attempt can be compared with the
  // whole text and not just with the KW number.
  const std::string przed = attr(p.db(), p.d2);

  // An empty new number: nothing asked, nothing changed.
  d.ustaw_kw("12345", "");
  d.BitBtn1->click();
  EXPECT_TRUE(pytania.isEmpty());

  // A malformed new number is pointed out first; No there leaves everything.
  d.ed_1->setText("WA1M/00012345/7");
  d.BitBtn1->click();
  // One question means that No to the warning ends the attempt: the question about the replacement
  // itself is not reached. The typed number ends in 7 where the check digit should be 1.
  ASSERT_EQ(pytania.size(), 1);
  EXPECT_TRUE(pytania[0].contains(QString::fromUtf8("błędną cyfrę kontrolną (powinna być 1)"))) << pytania[0].toStdString();
  EXPECT_EQ(attr(p.db(), p.d2), przed);
  EXPECT_TRUE(d.isVisible());

  // A good number: one question naming the parcels; No keeps the dialog open.
  pytania.clear();
  d.ed_1->setText("WA1M/00012345/1");
  d.BitBtn1->click();
  ASSERT_EQ(pytania.size(), 1);
  // The question carries the stored number, the new one and the full identifier of the parcel
  // affected, not just its short number "2".
  EXPECT_EQ(pytania[0].toStdString(), pytanie_zamiany_kw("12345", "WA1M/00012345/1", "141201_1.0001.2"));
  EXPECT_EQ(attr(p.db(), p.d2), przed);
  EXPECT_FALSE(d.ok);

  // One prepared Yes is enough, because a well-formed number raises no warning before the question
  // about the replacement.
  odpowiedzi = {true};
  d.BitBtn1->click();
  EXPECT_TRUE(d.ok);
  EXPECT_FALSE(d.isVisible());
  EXPECT_NE(attr(p.db(), p.d2).find(R"("numerKW":"WA1M/00012345/1")"), std::string::npos);
}

TEST(podzial_nr, typed_numbers_saved_into_the_layer) {
  // The layer and the session are declared before the dialog and so outlive it; the dialog works
  // on the layer's database until it is destroyed.
  test::warstwa_podzialu w;
  test::sesja_testowa s;
  Tpodzial_nr_dlg d(w.db(), "Nowe", true, w.folder());
  EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Numery nowych działek"));
  EXPECT_EQ(kolumna(*d.grid, "id_new"),
            (QStringList{"X4", "141201_1.0001.X1", "141201_1.0001.X2", "141201_1.0001.X3"}));
  EXPECT_EQ(d.cxm1->toPlainText(), QString::fromUtf8("Działka nr 15 dzieli się na działki nr: X4, X3\n"
                                                      "Działka nr 12 dzieli się na działki nr: X1, X2"));
  // Only "Nowy numer" can be edited; typing there rebuilds the identifier.
  auto* m = d.grid->model();
  EXPECT_TRUE(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);
  EXPECT_FALSE(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);
  EXPECT_NE(d.grid->view()->editTriggers(), QAbstractItemView::NoEditTriggers) << "the grid lets the user type";
  // The model row is remembered before the edit, because the new identifier may sort to another
  // place. The checks below stay on the same parcel wherever it is shown.
  const int x1 = d.grid->display_order_rows()[1];
  // Only the part after the last dot is typed: "12/1" in the row of "141201_1.0001.X1" gives
  // "141201_1.0001.12/1", with the prefix kept.
  ASSERT_TRUE(m->setData(m->index(x1, 0), QStringLiteral("12/1")));
  EXPECT_EQ(d.grid->display_text(x1, "id_new"), "141201_1.0001.12/1");
  // The description of the division is read only after this button has rebuilt it from the edited
  // rows.
  d.btn_ref->click();
  EXPECT_TRUE(d.cxm1->toPlainText().endsWith("nr: 12/1, X2"));

  int odswiezen = 0;
  // The handler must be in place before the save. The counter shows that it is called exactly
  // once, not once for each parcel.
  d.po_zapisie = [&] { ++odswiezen; };
  d.show();
  d.mnu_3->trigger();
  EXPECT_TRUE(d.ok);
  EXPECT_EQ(odswiezen, 1) << "the parcel list reloads";
  EXPECT_EQ(w.idd(w.x1), "141201_1.0001.12/1");
  // A parcel without a typed number keeps its temporary identifier; saving does not require all of
  // them to be numbered.
  EXPECT_EQ(w.idd(w.x2), "141201_1.0001.X2");
}

TEST(podzial_nr, import_and_prefix_through_the_window) {
  test::warstwa_podzialu w;
  test::sesja_testowa s;
  Tpodzial_nr_dlg d(w.db(), "Nowe", true, w.folder());
  // A table in memory takes the place of the imported file. The first column holds the full
  // temporary identifier and finds the row, the second holds the bare new number:
  // "141201_1.0001.X3" with "15/1" turns X3 into 15/1 in the description.
  d.import_pliku = [] {
    kit::mem::table t;
    t.define({{"Id_dz_tymczasowy", kit::mem::ftype::text, 50}, {"Nowy_nr_dzialki", kit::mem::ftype::text, 20}});
    t.create();
    t.append();
    t.set("Id_dz_tymczasowy", kit::value(std::string("141201_1.0001.X3")));
    t.set("Nowy_nr_dzialki", kit::value(std::string("15/1")));
    t.post();
    return std::optional<kit::mem::table>(std::move(t));
  };
  d.mnu_1->trigger();
  EXPECT_TRUE(d.cxm1->toPlainText().startsWith(QString::fromUtf8("Działka nr 15 dzieli się na działki nr: X4, 15/1")));
  d.zapytaj_przedrostek = [] { return std::optional<QString>("PL_"); };
  d.mnu_dodaj_id->trigger();
  EXPECT_EQ(kolumna(*d.grid, "id_new").front(), "PL_X4");
  // An empty optional means that the user gave up, which differs from entering an empty prefix. If
  // the earlier prefix were applied again, the first row would read "PL_PL_X4".
  d.zapytaj_przedrostek = [] { return std::optional<QString>(); };
  d.mnu_dodaj_id->trigger();
  EXPECT_EQ(kolumna(*d.grid, "id_new").front(), "PL_X4") << "cancelled";
}

TEST(polecenia_kw, items_in_their_submenus_which_others_share) {
  QMenu narzedzia;
  // The submenu is made here first, as another module would make it. The command must then find it
  // by its object name and join it, giving one submenu with two entries.
  auto* dane = podmenu(&narzedzia, "mnu_op_dane", "Operacje na danych");
  dane->addAction("inna pozycja");
  dodaj_polecenia_kw(&narzedzia, {});
  EXPECT_EQ(narzedzia.findChildren<QMenu*>("mnu_op_dane").size(), 1);
  EXPECT_EQ(dane->actions().size(), 2);
  auto* a = narzedzia.findChild<QAction*>("mnu_op_dane_zamien_kw");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->text(), QString::fromUtf8("Zmień numer KW w bazie danych EGiB"));
  auto* podzialy = narzedzia.findChild<QMenu*>("mnu_tools_podzialy");
  ASSERT_TRUE(podzialy);
  EXPECT_EQ(podzialy->title(), QString::fromUtf8("Podziały/łączenie działek"));
  EXPECT_EQ(podzialy->actions().front()->text(), QString::fromUtf8("Zmiana numerów tymczasowych podzielonych działek"));
  {
    // Without a project the replacement does nothing.
    test::sesja_testowa s;
    // There is no expectation after this: the check is that triggering the command returns without
    // a database to work on.
    session().Database = nullptr;
    a->trigger();
  }

  QMenu ekw;
  // The database is null because only names and texts are read; none of these actions is
  // triggered.
  dodaj_wybor_kw(&ekw, nullptr, "Dira", [](const wybrany_numer_kw&) {});
  QStringList teksty;
  for (auto* x : ekw.actions()) teksty << x->objectName() + ":" + x->text();
  EXPECT_EQ(teksty, (QStringList{"mnu_ekw_wybor:Sprawdź KW - wybierz numer z listy",
                                 "mnu_ekw_wybor_bud:Sprawdź KW dla budynku - wybierz numer z listy",
                                 "mnu_ekw_wybor_lok:Sprawdź KW dla lokalu - wybierz numer z listy"}));
}

}  // namespace
