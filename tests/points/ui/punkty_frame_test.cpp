// The tab "Punkty" with the real map frame over the county file: the list as the grid shows it,
// an edit in the form written back (and the layers question of a moved boundary point), a new
// point, the bulk change of the chosen rows, the selection file, the filter of chosen rows and
// the reload after an undo on the map.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWheelEvent>
#include <fstream>

#include "support/czekanie.h"
#include "common/konwersje.h"
#include "common/ui/import_tabeli_dlg.h"
#include "common/ui/tgis_war_move_pkt_dlg.h"
#include "kit/io/codepage.h"
#include "common/session.h"
#include "common/ui/rejestr_ramek.h"
#include "common/katalogi.h"
#include "kit/report/ui/preview.h"
#include "kit/ui/grid_view.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "model/geometria_obj.h"
#include "model/opcje.h"
#include "points/punkty_import.h"
#include "points/ui/punkty_dialogi.h"
#include "points/opcje_wpisy.h"
#include "points/ui/punkty_frame.h"
#include "points/ui/punkty_rap_dlg.h"
#include "kit/report/template.h"
#include <QRadioButton>
#include <QToolBar>
#include "points/ui/punkty_ramki.h"
#include "registers/projekt_gml.h"

namespace {

using namespace dira;

// Each test gets its own project, map window and points tab. Dialogs, questions, messages and file
// choosers go through functions held in the frame's context, which SetUp replaces with recorders
// and scripted answers. A test fills odpowiedzi and plik first, then calls the tab's menu method,
// then checks the grid and the database.
class Zakladka : public ::testing::Test {
 protected:
  // The order matters: the session options are tied to the project before the import, the points
  // are in the database before the map and the tab are built over it, and the replacement
  // callbacks are in place before ramki.init() starts the tab.
  void SetUp() override {
    opcje_sesji().ustaw_projekt(&p.db());
    opcje_sesji().wczytaj(miejsce_opcji::projekt);
    kontekst k;
    k.Database = &p.db();
    ASSERT_TRUE(importuj_punkty(k, "EGB_PunktGraniczny", "", "2024-01-01T00:00:00").zapisano);
    // Undo is emptied after the import, so whatever a test later finds there was written by its
    // own steps. The last update test relies on this when it expects a single distinct group name.
    p.db().execute("delete from undo");
    mapa.resize(900, 700);
    mapa.init(&p.db(), tryb_mapy::glowna);
    mapa.wczytaj_mape(&p.db(), 0);
    ASSERT_TRUE(ramki.dodaj({.nazwa = "fgis", .widget = &mapa}));
    f = dodaj_ramke_punktow(ramki, {.dir_user = p.folder().path()});
    ASSERT_NE(f, nullptr);
    auto& kr = f->kontekst_ramki();
    // Every question is answered yes and its text kept, so a test checks the wording afterwards
    // and the action always goes on to its work.
    kr.pytanie = [this](const QString& t) {
      pytania.push_back(t);
      return true;
    };
    kr.informacja = [this](const QString& t) { informacje.push_back(t); };
    kr.toast = [this](const QString& t) { toasty.push_back(t); };
    // Saving and opening share one answer. The lambda reads plik at the moment of the call, so a
    // test can change the path between two actions.
    kr.plik_zapisu = kr.plik_odczytu = [this](const QString&, const QString&) { return plik; };
    // The dialog is handed to the handler stored under its objectName, which fills the fields and
    // sets the result itself. A dialog without a handler fails the test, but the assertion leaves
    // only this lambda, so the calling code goes on as after a dialog nobody confirmed.
    kr.wykonaj = [this](QDialog& d) {
      const auto it = odpowiedzi.find(d.objectName().toStdString());
      ASSERT_NE(it, odpowiedzi.end()) << d.objectName().toStdString();
      it->second(d);
    };
    ramki.init("fpkt", p.db());
  }
  // The session options hold a pointer to this fixture's database, so they are cleared before the
  // members are destroyed. The frames are closed first, while the map and the project still exist.
  void TearDown() override {
    ramki.zamykanie();
    opcje_sesji().wyczysc();
  }
  kit::ui::grid_view& grid() { return *f->view; }
  // The number lives in the JSON of Attr, not in a column of its own. 0 means no such point, which
  // is why the tests compare the result with 0. When two points share the number, the id of just
  // one of them comes back.
  int64_t id_punktu(const std::string& nr) {
    const auto r = p.db().retrieve("Obj", "(typ='Punkty') and (jsonget(attr,'Numer')=?)", {nr}, "id");
    return r ? r->id : 0;
  }
  int ile(const std::string& where, const kit::db::params& par = {}) {
    int n = 0;
    auto c = p.db().fill_prepare("Obj", where, par, "id");
    kit::db::record r;
    while (c.fill_one(r)) ++n;
    return n;
  }
  // The row is looked up by record id on every call, so the helper stays right after a reload or a
  // new sort has moved the rows.
  QString tekst(int64_t id, const char* pole) { return grid().display_text(grid().row_of(id), pole); }

  // The project is declared first and so destroyed last, after the map and the frames that were
  // given its database.
  test::projekt_gml p{{test::powiat()}};
  Tgis_frame mapa;
  QWidget miejsce;
  rejestr_ramek ramki{uslugi_okna{.umiesc = [this](const std::string&, QWidget* w) {
    w->setParent(&miejsce);
    return true;
  }}};
  // Set in SetUp from dodaj_ramke_punktow; the fixture only borrows the pointer and does not
  // delete it.
  Tpunkty_frame* f = nullptr;
  std::vector<QString> pytania, informacje, toasty;
  // Keyed by the dialog's objectName. An entry stays until it is replaced or cleared, so one
  // handler can serve several openings of the same dialog.
  std::map<std::string, std::function<void(QDialog&)>> odpowiedzi;
  QString plik;
};

TEST_F(Zakladka, the_grid_shows_the_county_points_sorted_by_number_with_their_codes) {
  EXPECT_EQ(grid().shown_count(), 166);
  const int64_t id = id_punktu("D.143204_2.0033.1128");
  ASSERT_GT(id, 0);
  EXPECT_EQ(tekst(id, "x"), "5792277.36");
  EXPECT_EQ(tekst(id, "y"), "7478614.73");
  EXPECT_EQ(tekst(id, "ozr"), "331128");
  // The codes show their descriptions in the grid itself.
  auto* model = grid().view()->model();
  // The column is found by its header, so the test does not depend on column order. -1 is left
  // when no header matches, and the assertion below stops the test before that value is used as an
  // index.
  int stb = -1;
  for (int c = 0; c < model->columnCount(); ++c)
    if (model->headerData(c, Qt::Horizontal).toString() == "STB") stb = c;
  ASSERT_GE(stb, 0);
  // The delegate is asked directly to turn the raw code 2 into text, because the description is
  // added at display time.
  EXPECT_EQ(static_cast<QStyledItemDelegate*>(grid().view()->itemDelegateForColumn(stb))->displayText(QString("2"), QLocale()),
            "2-niestabilizowany");
  std::vector<std::string> numery;
  for (const int row : grid().display_order_rows()) numery.push_back(grid().display_text(row, "nr").toStdString());
  // …0033.641 before …0033.1098: numbers sort as numbers.
  const auto poz = [&](const std::string& n) { return std::find(numery.begin(), numery.end(), n) - numery.begin(); };
  // Compared as text the order would be the other way round, since the "6" of 641 comes after the
  // "1" of 1098.
  EXPECT_LT(poz("D.143204_2.0033.641"), poz("D.143204_2.0033.1098"));
}

TEST_F(Zakladka, an_edit_in_the_form_is_written_back_with_the_layers_question) {
  const int64_t id = id_punktu("D.143204_2.0033.1128");
  // edytuj_wiersz() is given no id and works on the focused row, so the point has to be located
  // first.
  ASSERT_TRUE(grid().locate_key(id));
  std::vector<QStringList> warstwy;
  odpowiedzi["Tpunkt_edycja_dlg"] = [](QDialog& d) {
    auto& e = dynamic_cast<Tpunkt_edycja_dlg&>(d);
    EXPECT_EQ(e.ed_x->text(), "5792277.36");
    e.ed_x->setText("5792277,86");  // half a metre north, typed with a decimal comma
    e.ed_uwagi->setPlainText("przesunięty");
    // The form reports confirmation through its ok flag; without it the changes typed above would
    // count as cancelled.
    e.ok = true;
  };
  odpowiedzi["Tgis_war_move_pkt_dlg"] = [&](QDialog& d) {
    auto& w = dynamic_cast<Tgis_war_move_pkt_dlg&>(d);
    warstwy.push_back(w.zaznaczone());
    w.ok = true;
  };
  f->edytuj_wiersz();
  // The layers question may come only after edytuj_wiersz() has returned, so the test waits for
  // the handler to run instead of checking at once.
  ASSERT_TRUE(test::czekaj_az([&] { return !warstwy.empty(); }));
  ASSERT_EQ(warstwy.size(), 1u) << "the boundary point is a vertex of parcels";
  EXPECT_TRUE(warstwy[0].contains("EGB_DzialkaEwidencyjna"));
  EXPECT_FALSE(warstwy[0].contains("Punkty"));
  const auto r = p.db().retrieve("Obj", id, "id,TagStr,Attr");
  EXPECT_EQ(var_txt((*r)["TagStr"]), "przesunięty");
  EXPECT_EQ(tekst(id, "x"), "5792277.86");
  EXPECT_FALSE(tekst(id, "data_mod").isEmpty()) << "the row takes the modification time";
  // The boundary point is a separate record of another type. The two are matched here by number:
  // Numer on the survey point, idPunktu on the boundary point.
  const auto g = p.db().retrieve("Obj", "(typ='EGB_PunktGraniczny') and (jsonget(attr,'idPunktu')=?)",
                                 {std::string("D.143204_2.0033.1128")}, "id,X");
  ASSERT_TRUE(g);
  // X holds an array and the coordinate of a single point is its third element, hence index 2. A
  // later test writes such an array by hand as {1e20, 0, value}.
  EXPECT_DOUBLE_EQ(tablica_obj(*g, "X")[2], 5792277.86) << "the boundary point moved with it";
  EXPECT_TRUE(toasty.empty());

  // Undo on the map puts the point back, and the list follows.
  ASSERT_FALSE(mapa.widgety().pop_undo == nullptr);
  // The undo menu is filled when it is about to open, so the popup handler is called by hand
  // before its actions are read. The first action is this edit, because SetUp left the undo table
  // empty.
  mapa.pop_undoPopup(mapa.widgety().pop_undo, 0);
  ASSERT_FALSE(mapa.widgety().pop_undo->actions().isEmpty());
  mapa.widgety().pop_undo->actions().front()->trigger();
  // One undo step brings back both the coordinate and the remark, so the two changes of the form
  // were written as one group.
  EXPECT_EQ(tekst(id, "x"), "5792277.36");
  EXPECT_EQ(tekst(id, "uwagi"), "");
}

TEST_F(Zakladka, a_new_point_and_the_bulk_change_of_the_chosen_rows) {
  odpowiedzi["Tpunkt_edycja_dlg"] = [](QDialog& d) {
    auto& e = dynamic_cast<Tpunkt_edycja_dlg&>(d);
    e.ed_nr->setText("N1");
    e.ed_x->setText("5792000.5");
    e.ed_y->setText("7478000.25");
    e.ed_z->setText("101,5");
    e.ok = true;
  };
  f->mnu_dod_pktClick();
  // The new point is written after the menu method may already have returned, so the test polls
  // the database until the number turns up.
  ASSERT_TRUE(test::czekaj_az([&] { return id_punktu("N1") > 0; }));
  const int64_t nowy = id_punktu("N1");
  ASSERT_GT(nowy, 0);
  EXPECT_EQ(grid().shown_count(), 167);
  EXPECT_EQ(tekst(nowy, "z"), "101.5");
  // The height typed as "101,5" has two forms: the grid shows 101.5, while the attribute keeps
  // text with a decimal comma and three places, "101,500".
  EXPECT_NE(var_txt(*p.db().one_field_value("Obj", "Attr", "id=?", {nowy})).find("\"H\":\"101,500\""),
            std::string::npos);
  EXPECT_FALSE(tekst(nowy, "data").isEmpty());

  const int64_t a = id_punktu("D.143204_2.0033.1098"), b = id_punktu("D.143204_2.0033.1100");
  // Marks are set by record id, not by row. Only these two of the 167 points are marked; the new
  // point is left out so that it can show the change does not spread.
  grid().set_marked(a, true);
  grid().set_marked(b, true);
  odpowiedzi["Tpunkty_zaz_dlg"] = [](QDialog& d) {
    auto& z = dynamic_cast<Tpunkty_zaz_dlg&>(d);
    // The fields are cleared first, so the category is the only value this change carries.
    z.wyczysc();
    z.ed_kat->setCurrentText("Punkty zmodyfikowane w ramach realizacji prac geodezyjnych");
    z.zatwierdz();
  };
  f->mnu_zaz_atrClick();
  ASSERT_EQ(pytania.size(), 1u);
  EXPECT_EQ(pytania[0], "Zmienić wartości dla zaznaczonych punktów (2 szt.)?");
  EXPECT_EQ(tekst(a, "kat"), "Punkty zmodyfikowane w ramach realizacji prac geodezyjnych");
  // The new point was not marked and keeps its category as it was.
  EXPECT_EQ(tekst(nowy, "kat"), "");
  EXPECT_EQ(opcje_sesji().czytaj_str(miejsce_opcji::projekt, "pkt_o_kat", ""), "Punkty zmodyfikowane w ramach realizacji prac geodezyjnych")
      << "the dialog offers it again";
  EXPECT_EQ(grid().marked_count(), 2) << "the choice survives the reload";

  // Only the chosen rows; with none chosen, nothing.
  f->mnu_zaz_view1Click(true);
  EXPECT_EQ(grid().shown_count(), 2);
  grid().clear_marks();
  // The marks changed while the filter was on, so the filter is run again before counting. With no
  // marked rows left it lets nothing through, rather than falling back to the whole list.
  f->view->refresh_filter();
  EXPECT_EQ(grid().shown_count(), 0);
  f->mnu_zaz_view1Click(false);
  EXPECT_EQ(grid().shown_count(), 167);
}

TEST_F(Zakladka, a_saved_selection_loads_back_and_names_whole_numbers) {
  const int64_t a = id_punktu("D.143204_2.0033.1098"), b = id_punktu("D.143204_2.0033.641");
  // The points are marked with 1098 first and 641 second, the reverse of the grid's order, so the
  // file checked below shows which of the two orders is written.
  grid().set_marked(a, true);
  grid().set_marked(b, true);
  plik = QString::fromStdString((p.folder() / "wybor.zazpkt").string());
  f->mnu_save_zazClick();
  // The file holds one full number per line, each line ended with CR LF, the last one too.
  EXPECT_EQ(test::read_file(p.folder() / "wybor.zazpkt"), "D.143204_2.0033.641\r\nD.143204_2.0033.1098\r\n")
      << "in the grid's order";
  grid().clear_marks();
  f->mnu_zaz_txtClick(true);
  EXPECT_EQ(grid().selected_keys(kit::ui::selection_order::display), (std::vector<int64_t>{b, a}));

  // A line ending with a number names no other point.
  grid().clear_marks();
  // This line differs from an existing number only in its first letter, so a comparison by ending,
  // or by the last part alone, would wrongly mark a point.
  test::write_file(p.folder() / "n.txt", "X.143204_2.0033.641\r\n");
  plik = QString::fromStdString((p.folder() / "n.txt").string());
  f->mnu_zaz_txtClick(false);
  EXPECT_EQ(grid().marked_count(), 0);

  // Deleting with nothing chosen asks about 0 points and deletes nothing.
  pytania.clear();
  // The fixture answers yes to this question, so the unchanged count of 166 shows that an empty
  // choice deletes nothing even when the user agrees.
  f->mnu_pkt_delClick();
  ASSERT_EQ(pytania.size(), 1u);
  EXPECT_EQ(pytania[0], "Usunąć punkty (0 szt.)");
  EXPECT_EQ(grid().shown_count(), 166);
}

// A point list read through "Importuj z pliku tekstowego lub XLS": the same list written in
// Windows-1250 and in UTF-8 with a BOM gives the same points; a number the list holds already
// is overwritten or added again as the user answers; a row without a number is a new point; a
// row without coordinates is passed over; a stabilised point becomes a boundary point too.
TEST_F(Zakladka, a_point_list_from_a_text_file_in_either_encoding) {
  // Four rows for four cases: a full new point with height, codes and survey reference, a number
  // already in the list, a row with "-" and no number, and a row whose first coordinate is not a
  // number. The importer's window counts all four; three become points.
  const std::string lista =
      "Ł1 ZZZ 5792100,50 7478100,25 101,5 1 1 4 P.1432.2024.Żółć\n"
      "D.143204_2.0033.1128 X 5792277,40 7478614,70\n"
      " - 5792200 7478200\n"
      "Ś2 - abc 7478000\n";
  const auto zapisz = [&](const char* nazwa, kit::io::codepage cp) {
    const auto b = kit::io::from_utf8(lista, cp);
    test::write_file(p.folder() / nazwa, std::string(reinterpret_cast<const char*>(b.data()), b.size()));
    return QString::fromStdString((p.folder() / nazwa).string());
  };
  const QString cp1250 = zapisz("lista1250.txt", kit::io::codepage::cp1250);
  const QString bom = zapisz("lista_bom.txt", kit::io::codepage::utf8_bom);
  // If both files had the same bytes, the second import would say nothing about encodings. The
  // Polish letters take one byte each in Windows-1250 and two in UTF-8.
  ASSERT_NE(test::read_file(p.folder() / "lista1250.txt"), test::read_file(p.folder() / "lista_bom.txt"));
  const int64_t stary = id_punktu("D.143204_2.0033.1128");
  // Kept to prove later that adding a second point of the same number leaves the first record
  // untouched.
  const auto stary_attr = var_txt(*p.db().one_field_value("Obj", "Attr", "id=?", {stary}));
  odpowiedzi["Tpkt_txt_import_dlg"] = [](QDialog& d) {
    EXPECT_EQ(dynamic_cast<Tpkt_txt_import_dlg&>(d).tt.record_count(), 4);
    d.accept();
  };
  std::vector<std::string> pytane;
  // The answers are used up in order, one per import: the first import adds the repeated number
  // again, the second overwrites everything from its first question on.
  std::vector<odpowiedz_numeru> kolejne{odpowiedz_numeru::dolacz, odpowiedz_numeru::nadpisz_wszystkie};
  f->pytanie_numeru = [&](const std::string& nr) {
    pytane.push_back(nr);
    const auto o = kolejne.front();
    kolejne.erase(kolejne.begin());
    return o;
  };
  const auto numer = [&](const std::string& nr) {
    return ile("(typ='Punkty') and (jsonget(attr,'Numer')=?)", {nr});
  };

  plik = cp1250;
  f->mnu_imp_txtClick();
  EXPECT_EQ(pytane, std::vector<std::string>{"D.143204_2.0033.1128"});
  // The three new points are Ł1, the second 1128 and the row without a number; Ś2 is dropped.
  EXPECT_EQ(grid().shown_count(), 166 + 3) << "\"Dołącz\" adds a second point of the number";
  EXPECT_EQ(numer("D.143204_2.0033.1128"), 2);
  EXPECT_EQ(var_txt(*p.db().one_field_value("Obj", "Attr", "id=?", {stary})), stary_attr);
  const int64_t l1 = id_punktu("Ł1");
  ASSERT_GT(l1, 0);
  EXPECT_DOUBLE_EQ(tablica_obj(*p.db().retrieve("Obj", l1, "id,X"), "X")[2], 5792100.5);
  EXPECT_EQ(tekst(l1, "y"), "7478100.25");
  EXPECT_EQ(tekst(l1, "operat"), "P.1432.2024.Żółć");
  const auto attr1250 = var_txt(*p.db().one_field_value("Obj", "Attr", "id=?", {l1}));
  EXPECT_NE(attr1250.find("\"H\":\"101,500\""), std::string::npos);
  EXPECT_EQ(ile("(typ='Punkty') and (ifnull(jsonget(attr,'Numer'),'')='')"), 1)
      << "the row without a number";
  EXPECT_EQ(numer("Ś2"), 0) << "no coordinates, no point";
  // Stabilised: a boundary point of the register with the same number and symbol.
  const auto g = p.db().retrieve("Obj", "(typ='EGB_PunktGraniczny') and (jsonget(attr,'idPunktu')=?)",
                                 {std::string("Ł1")}, "id,Kod,Attr,GML_Id");
  ASSERT_TRUE(g);
  EXPECT_FALSE(var_txt((*g)["Kod"]).empty());
  EXPECT_EQ(var_txt((*g)["Kod"]), var_txt(*p.db().one_field_value("Obj", "Kod", "id=?", {l1})));
  // The 4 comes from the first row of the list, the last of its three codes, and is carried over
  // to the boundary point as its kind of stabilisation.
  EXPECT_NE(var_txt((*g)["Attr"]).find("\"rodzajStabilizacji\":\"4\""), std::string::npos);

  // The same list in UTF-8 with a BOM: every numbered point is overwritten with the same values.
  pytane.clear();
  plik = bom;
  f->mnu_imp_txtClick();
  // Ł1 now exists, so the first row asks. The answer also covers the 1128 of the second row, which
  // is overwritten without a question.
  EXPECT_EQ(pytane, std::vector<std::string>{"Ł1"}) << "\"Nadpisz wszystkie\" asks no more";
  EXPECT_EQ(numer("Ł1"), 1);
  // Two points already carry this number. Overwriting adds no third one.
  EXPECT_EQ(numer("D.143204_2.0033.1128"), 2);
  // The three points of the first import plus one more row without a number, which has nothing to
  // be matched by and so is added each time.
  EXPECT_EQ(grid().shown_count(), 166 + 4) << "only the row without a number is new";
  // Overwriting may stamp new times, so both dates are taken out before the comparison; every
  // other attribute has to be the same after the second import.
  auto bez_dat = [](std::string a) {
    auto doc = kit::json::doc::parse(a);
    auto r = doc->root();
    r.remove("Data");
    r.remove("Data_mod");
    return doc->write();
  };
  EXPECT_EQ(bez_dat(var_txt(*p.db().one_field_value("Obj", "Attr", "id=?", {l1}))), bez_dat(attr1250));
  EXPECT_EQ(tekst(l1, "operat"), "P.1432.2024.Żółć");
  EXPECT_EQ(ile("(typ='EGB_PunktGraniczny') and (jsonget(attr,'idPunktu')=?)", {std::string("Ł1")}), 1)
      << "an overwritten point makes no second boundary point";
  EXPECT_TRUE(toasty.empty());
}

TEST_F(Zakladka, cancelling_the_point_list_window_adds_nothing) {
  test::write_file(p.folder() / "lista.txt", "N1 5792100 7478100\nD.143204_2.0033.1128 5792277 7478614\n");
  plik = QString::fromStdString((p.folder() / "lista.txt").string());
  // All objects are counted, not only survey points, so a boundary point written by mistake would
  // be noticed too.
  const int przed = ile("");
  odpowiedzi["Tpkt_txt_import_dlg"] = [](QDialog& d) { d.reject(); };
  bool pytano = false;
  f->pytanie_numeru = [&](const std::string&) {
    pytano = true;
    return odpowiedz_numeru::nadpisz;
  };
  f->mnu_imp_txtClick();
  EXPECT_EQ(ile(""), przed);
  EXPECT_EQ(grid().shown_count(), 166);
  // The file repeats an existing number, yet nothing is asked: questions about numbers come only
  // after the window is accepted.
  EXPECT_FALSE(pytano);
  // No file chosen: no window at all.
  plik.clear();
  // With no handlers left, any dialog opened now would fail the test in the fixture's wykonaj.
  odpowiedzi.clear();
  f->mnu_imp_txtClick();
  EXPECT_EQ(ile(""), przed);
}

TEST_F(Zakladka, the_vertices_of_a_parcel_chosen_on_the_map_become_numbered_points) {
  const auto dz = p.db().retrieve("Obj", "(typ=?)", {std::string("EGB_DzialkaEwidencyjna")}, "id,X,Y");
  ASSERT_TRUE(dz);
  const auto ksztalt = obj_to_shp(*dz);
  ASSERT_NE(ksztalt, nullptr);
  int narozniki = 0;
  // The closing vertex repeats the first and gets no point of its own: a ring stored with 5
  // vertices has 4 corners.
  for (int c = 0; c < ksztalt->part_count(); ++c) narozniki += ksztalt->part_size(c) - 1;  // rings stored closed
  auto* l = dynamic_cast<kit::gis::vector_layer*>(mapa.mapa().scena().get(u"EGB_DzialkaEwidencyjna"));
  ASSERT_NE(l, nullptr);
  // The shape on the map is found through its id_obj field, which links it to the record in Obj.
  auto* s = l->find_first({.where = "id_obj=" + std::to_string(dz->id)});
  ASSERT_NE(s, nullptr);
  s->set_selected(true);
  mapa.pokaz_zasieg(s->bounds());
  const int przed = ile("");

  // Cancelled: nothing.
  odpowiedzi["Tpyt_nr_przed_przyr_dlg"] = [](QDialog& d) { d.reject(); };
  f->mnu_imp_pkt_zalClick();
  EXPECT_EQ(ile(""), przed);

  odpowiedzi["Tpyt_nr_przed_przyr_dlg"] = [](QDialog& d) {
    auto& n = dynamic_cast<Tpyt_nr_przed_przyr_dlg&>(d);
    EXPECT_EQ(n.cx_od->value(), 1);
    // The prefix is joined with a running number that starts at the 1 checked above, so the points
    // are called Z1, Z2 and so on.
    n.ed_przed->setText("Z");
    // This asks for the ordinal of the corner to be written to DOD, which is checked further down.
    n.cx_dod->setChecked(true);
    n.ok = true;
    n.accept();
  };
  f->mnu_imp_pkt_zalClick();
  ASSERT_GT(narozniki, 2);
  // Each new point keeps the id of its parcel in TagStr2, so the count takes in this parcel's
  // points alone.
  EXPECT_EQ(ile("(typ='Punkty') and (TagStr2=?)", {std::to_string(dz->id)}), narozniki);
  const int64_t z1 = id_punktu("Z1"), zn = id_punktu("Z" + std::to_string(narozniki));
  ASSERT_NE(z1, 0);
  ASSERT_NE(zn, 0);
  // One number past the last corner must not exist; for 4 corners Z4 is there and Z5 is not.
  EXPECT_EQ(id_punktu("Z" + std::to_string(narozniki + 1)), 0);
  // The ordinal starts at 1 in each ring.
  EXPECT_EQ(ile("(typ='Punkty') and (TagStr2=?) and (jsonget(attr,'DOD')='1')", {std::to_string(dz->id)}),
            ksztalt->part_count());
  // The list shows them at once.
  EXPECT_NE(grid().row_of(z1), -1);
  EXPECT_NE(grid().row_of(zn), -1);
}

}  // namespace

namespace {

// The administrator's T-Vex entry: hidden from other accounts; without pkt.ini beside the
// project it says so; with it, the modified point comes into the list with its category.
TEST_F(Zakladka, the_tvex_entry_reads_pkt_ini_beside_the_project_or_says_it_is_missing) {
  auto* a = f->findChild<QAction*>("mnu_import_tvex_admin");
  ASSERT_NE(a, nullptr);
  // The entry's visibility is worked out each time the menu is about to open, so the signal is
  // sent by hand before each check, and again after the account changes.
  Q_EMIT f->pop_menu->aboutToShow();
  EXPECT_FALSE(a->isVisible());
  f->uslugi().administrator = [] { return true; };
  Q_EMIT f->pop_menu->aboutToShow();
  EXPECT_TRUE(a->isVisible());
  EXPECT_TRUE(a->isEnabled());

  const auto ini = p.folder().path() / "pkt.ini";
  a->trigger();
  ASSERT_EQ(informacje.size(), 1u);
  EXPECT_TRUE(informacje[0].startsWith("Brak pliku wymiany punktów programu T-Vex:")) << informacje[0].toStdString();
  EXPECT_TRUE(informacje[0].endsWith(QString::fromStdString(ini.string())));
  // Cleared so that the single message expected at the end can only come from the second run.
  informacje.clear();

  const std::string nr = "D.143204_2.0033.1128";
  const int64_t byl = id_punktu(nr);
  // The exchange file numbers its keys per point: id1, x1 and STB1 belong together. The second
  // point has a number the boundary layer does not know, to bring out the message about skipped
  // points. The text is encoded in Windows-1250 because DOD1 has a Polish letter.
  const auto b = kit::io::from_utf8("[M]\r\nid1=" + nr + "\r\nx1=5792277.86\r\ny1=7478614.73\r\nSTB1=3\r\n"
                                    "DOD1=przesunięty\r\nid2=D.143204_2.0099.1\r\nx2=1\r\ny2=1\r\n",
                                    kit::io::codepage::cp1250);
  std::ofstream(ini, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  a->trigger();
  const int64_t id = id_punktu(nr);
  ASSERT_GT(id, 0);
  // The point comes back under a new id while the count stays at 166, so the old record is
  // replaced rather than changed in place.
  EXPECT_NE(id, byl);
  EXPECT_EQ(tekst(id, "x"), "5792277.86");
  EXPECT_EQ(tekst(id, "kat"), "Punkty zmodyfikowane w ramach realizacji prac geodezyjnych");
  EXPECT_EQ(tekst(id, "dod"), "przesunięty");
  EXPECT_EQ(grid().shown_count(), 166);
  ASSERT_EQ(informacje.size(), 1u);
  // The part before the colon is the section name from the file, [M].
  EXPECT_EQ(informacje[0], "Pominięto punkty, których nie ma na warstwie \"EGB_PunktGraniczny\": M:D.143204_2.0099.1");
}

}  // namespace

#include "points/ui/punkty_gra_dlg.h"
#include "kit/ui/table_model.h"
#include "kit/gis/layer.h"
#include "kit/gis/ui/viewer.h"

namespace {

// "Aktualizacja punktów granicznych" from the tab: the survey read through the point-list
// importer, old and new side by side with the moved cells coloured, and a new threshold
// requalifying the rows once the surveyor agrees.
TEST_F(Zakladka, the_boundary_point_update_window_reads_a_survey_and_requalifies_on_a_new_threshold) {
  auto* a = f->findChild<QAction*>("mnu_nowe_pkt_gra");
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->isVisible()) << "a restricted entry";
  f->uslugi().konto_rozszerzone = [] { return true; };
  // Unlike the administrator's entry above, this one gets its visibility in init(), so init() is
  // called again after the account type changes.
  f->init();
  EXPECT_TRUE(a->isVisible());

  const auto pomiar = p.folder() / "pomiar.txt";
  // The first point lies 0.16 m from its registered x, with y unchanged. The second row has a
  // number and no coordinates, which the window takes as a point to be deleted.
  test::write_file(pomiar, "D.143204_2.0033.1128 5792277.52 7478614.73\nD.143204_2.0033.641\n");
  plik = QString::fromStdString(pomiar.string());
  bool otwarte = false;
  odpowiedzi["Tpkt_txt_import_dlg"] = [](QDialog& d) { d.accept(); };
  // The handler runs while the window is open, and everything inside happens in that one call.
  // Reading the survey opens the importer's dialog within it, answered by the handler set above.
  odpowiedzi["Tpunkty_gra_dlg"] = [&](QDialog& d) {
    otwarte = true;
    auto& g = dynamic_cast<Tpunkty_gra_dlg&>(d);
    EXPECT_EQ(g.windowTitle(), "Aktualizacja punktów granicznych");
    EXPECT_EQ(g.cx_odch->value(), 15);
    EXPECT_TRUE(g.mnu_operat->isChecked());
    EXPECT_TRUE(g.mnu_kolory->isChecked());
    for (auto* b : {g.btn_analiza, g.btn_zastosuj, g.btn_raport}) EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    // "Stan dotychczasowy": the main map's parcels, contours with their vertices and boundary
    // points, shape for shape; "Stan nowy" waits for the analysis; the two keep one extent.
    EXPECT_TRUE(g.strony->isTabEnabled(1));
    // -1 stands for a layer that is absent or not a vector one, which keeps it apart from a layer
    // that is there with no shapes.
    const auto ile_w = [](kit::gis::viewer& v, const char* n) {
      auto* l = v.scene().get(QString::fromUtf8(n));
      return l && l->is_vector() ? static_cast<kit::gis::vector_layer*>(l)->count() : -1;
    };
    for (const char* n : {"EGB_DzialkaEwidencyjna", "EGB_PunktGraniczny", "EGB_KonturUzytkuGruntowego"}) {
      SCOPED_TRACE(n);
      ASSERT_NE(mapa.wektorowa(n), nullptr);
      EXPECT_EQ(ile_w(*g.gis_stary, n), mapa.wektorowa(n)->count());
    }
    EXPECT_EQ(ile_w(*g.gis_stary, "EGB_DzialkaEwidencyjna_old"), -1) << "the old copies are the new state's";
    EXPECT_GT(ile_w(*g.gis_stary, "EGB_KonturUzytkuGruntowego_p"), ile_w(*g.gis_stary, "EGB_KonturUzytkuGruntowego"));
    EXPECT_TRUE(g.gis_nowy->scene().is_empty());
    g.resize(1200, 800);
    const auto e = g.gis_stary->full_extent();
    // The old state's view is moved to the lower left quarter of its extent, and the new state's
    // view has to follow without being touched itself.
    g.gis_stary->set_visible_extent({e.xmin, e.ymin, (e.xmin + e.xmax) / 2, (e.ymin + e.ymax) / 2});
    EXPECT_EQ(g.gis_nowy->visible_extent().xmin, g.gis_stary->visible_extent().xmin);
    EXPECT_EQ(g.gis_nowy->visible_extent().ymax, g.gis_stary->visible_extent().ymax);
    // The wheel zooms about the mouse, up by 2.5 and down by 0.4; the empty view ignores it.
    const QPointF kursor(g.gis_stary->width() / 3.0, g.gis_stary->height() / 3.0);
    for (auto* v : {g.gis_stary, g.gis_nowy})
      for (const auto& [obrot, razy] : {std::pair{120, 2.5}, std::pair{-120, 0.4}}) {
        // The zoom is read before each turn, so each factor is checked on its own. 2.5 times 0.4
        // is 1, so the pair leaves the view at the zoom it had. The tolerance is relative to the
        // zoom because its size depends on the map.
        const double przed = v->zoom();
        QWheelEvent e(kursor, v->mapToGlobal(kursor), {}, {0, obrot}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
        QApplication::sendEvent(v, &e);
        EXPECT_NEAR(v->zoom(), v == g.gis_nowy ? przed : przed * razy, 1e-9 * przed) << obrot;
      }
    g.btn_wczytaj->trigger();
    ASSERT_EQ(g.tt.record_count(), 2);
    auto& s = *g.grid;
    // The survey rows get ids from 1 in the order of the file.
    const int r1 = s.row_of(1), r2 = s.row_of(2);
    EXPECT_EQ(s.display_text(r1, "x1"), "5792277.36");
    // The difference is old minus new: 5792277.36 - 5792277.52 = -0.16.
    EXPECT_EQ(s.display_text(r1, "dx"), "-0.16");
    EXPECT_EQ(s.display_text(r2, "uwagi"), "Punkt do usunięcia");
    // Both the old and the new x are coloured, each with its own colour, because the coordinate
    // moved; y is the same on both sides and stays plain.
    EXPECT_EQ(s.cell_background(r1, "x1"), QColor(252, 190, 190));
    EXPECT_EQ(s.cell_background(r1, "x2"), QColor(176, 247, 199));
    EXPECT_FALSE(s.cell_background(r1, "y1").isValid());
    EXPECT_FALSE(s.cell_background(r1, "spd1").isValid()) << "the survey gives no SPD";
    // Values are read from the table's current record, so the row is located before each reading,
    // and again after the requalification.
    ASSERT_TRUE(g.tt.locate("id", {int64_t{1}}));
    EXPECT_TRUE(g.tt.as_int("jest"));
    // Changing the value asks at once whether to qualify the points again. The fixture agrees, and
    // the move of 16 cm, over the limit of 15, falls under the new limit of 20.
    g.cx_odch->setValue(20);
    ASSERT_EQ(pytania.size(), 1u);
    EXPECT_EQ(pytania[0], "Wykonać kwalifikację punktów do zmiany na podstawie nowej wartości odchyłki?");
    ASSERT_TRUE(g.tt.locate("id", {int64_t{1}}));
    EXPECT_FALSE(g.tt.as_int("jest")) << "0.16 m is within 20 cm";
    ASSERT_TRUE(g.tt.locate("id", {int64_t{2}}));
    EXPECT_TRUE(g.tt.as_int("jest")) << "no coordinates: to be deleted";
    g.mnu_kolory->setChecked(false);
    EXPECT_FALSE(s.cell_background(r1, "x1").isValid());
  };
  a->trigger();
  // Without this flag the test would pass with none of the checks above having run, had the window
  // never opened.
  EXPECT_TRUE(otwarte);
  EXPECT_EQ(grid().shown_count(), 166) << "the survey points are as they were";
}

}  // namespace

namespace {

// Another window that writes survey points (a division's new corners) reloads the tab through
// the window's frames as a register list: the new point is listed and the focus stays put.
TEST_F(Zakladka, a_reload_asked_through_the_frames_lists_points_written_behind_the_tab) {
  const int64_t byl = id_punktu("D.143204_2.0033.1128");
  ASSERT_TRUE(grid().locate_key(byl));
  // The record goes straight into Obj, past the tab and its methods, so the grid cannot know of it
  // until it is told to reload.
  auto o = p.db().new_record("Obj");
  o["Typ"] = std::string("Punkty");
  o["Attr"] = std::string(R"({"Numer":"PROJ1","KAT":"Punkty projektowane i nowo utworzone w ramach realizacji prac geodezyjnych"})");
  ustaw_tablice_obj(o, "X", {1e20, 0, 5792280.25});
  ustaw_tablice_obj(o, "Y", {1e20, 0, 7478620.0});
  const int64_t nowy = p.db().add("Obj", o);
  ASSERT_GT(nowy, 0);
  EXPECT_EQ(grid().shown_count(), 166) << "nothing told the tab yet";

  // The frame is looked up by the general register panel type, as a window that knows nothing of
  // survey points would do, and it is the very same object as the tab.
  auto* lista = ramki.znajdz<panel_rejestru>("fpkt");
  ASSERT_EQ(lista, f);
  lista->zaladuj_liste();
  EXPECT_EQ(grid().shown_count(), 167);
  EXPECT_EQ(tekst(nowy, "nr"), "PROJ1");
  EXPECT_EQ(tekst(nowy, "x"), "5792280.25");
  // The focus is kept by record id, so it stays on the same point even though a new row has joined
  // the list.
  EXPECT_EQ(grid().focused_key(), byl);
}

}  // namespace

namespace {

// The update window's analysis and update from the tab: the moved point's effects listed and
// drawn in "Stan nowy", a refused effect run again, the report previewed, and the update
// written with one undo group, the tab showing the new position.
TEST_F(Zakladka, the_update_window_analyses_reports_and_applies_a_moved_point) {
  f->uslugi().konto_rozszerzone = [] { return true; };
  f->init();
  auto* a = f->findChild<QAction*>("mnu_nowe_pkt_gra");
  ASSERT_NE(a, nullptr);
  // The report's template is the program's own.
  const std::string dane = dir_dane;
  dir_dane = std::string(DIRA_SOURCE_DIR) + "/data/";
  const auto pomiar = p.folder() / "pomiar.txt";
  test::write_file(pomiar, "D.143204_2.0033.1128 5792277.52 7478614.73\n");
  plik = QString::fromStdString(pomiar.string());
  const int64_t bp = p.db().retrieve("Obj", "(typ='EGB_PunktGraniczny') and (jsonget(attr,'idPunktu')=?)",
                                     {std::string("D.143204_2.0033.1128")}, "id")->id;
  // -1 means the preview never opened and 0 that it opened without a document; the check after the
  // report needs more than either.
  int stron = -1;
  odpowiedzi["Tpkt_txt_import_dlg"] = [](QDialog& d) { d.accept(); };
  odpowiedzi["frxPreview"] = [&stron](QDialog& d) {
    auto* pv = d.findChild<kit::report::preview*>();
    ASSERT_NE(pv, nullptr);
    stron = pv->document() ? pv->document()->page_count() : 0;
  };
  bool zamkniete = false;
  odpowiedzi["Tpunkty_gra_dlg"] = [&](QDialog& d) {
    auto& g = dynamic_cast<Tpunkty_gra_dlg&>(d);
    EXPECT_FALSE(g.btn_analiza->isEnabled());
    g.btn_wczytaj->trigger();
    ASSERT_EQ(g.tt.record_count(), 1);
    ASSERT_TRUE(g.btn_analiza->isEnabled());
    g.btn_analiza->trigger();
    EXPECT_EQ(g.strony->currentIndex(), 1);
    EXPECT_TRUE(g.btn_zastosuj->isEnabled());
    EXPECT_TRUE(g.btn_raport->isEnabled());
    // The number of effects is kept to compare with after the analysis is run again.
    const int efekty = g.stan.tz.record_count();
    ASSERT_GE(efekty, 1);
    ASSERT_TRUE(g.stan.tz.first());
    EXPECT_EQ(g.stan.tz.as_text("typ"), "pkt_move");
    EXPECT_EQ(g.stan.tz.as_text("opis"), "Zmiana współrzędnych punktu granicznego");
    auto* znaczniki = static_cast<kit::gis::vector_layer*>(g.gis_nowy->scene().get(u"Nowe_pkt"));
    ASSERT_NE(znaczniki, nullptr);
    EXPECT_GE(znaczniki->count(), static_cast<size_t>(efekty));
    // "Tak/Nie" of the move cleared and set again: the run is repeated with the same rows.
    for (const bool ok : {false, true}) {
      g.przelacz_decyzje(g.grid_tz->row_of(g.stan.tz.as_int("id")));
      // Each switch repeats the analysis, so the row is found again by its type before it is read.
      ASSERT_TRUE(g.stan.tz.locate("typ", {std::string("pkt_move")}));
      EXPECT_EQ(g.stan.tz.as_int("ok") != 0, ok);
      EXPECT_EQ(g.stan.tz.record_count(), efekty);
    }
    g.btn_raport->trigger();
    EXPECT_GT(stron, 0);
    g.btn_zastosuj->trigger();
    // The update closes the window itself, and Accepted is the sign that it went through.
    zamkniete = g.result() == QDialog::Accepted;
  };
  a->trigger();
  dir_dane = dane;
  // The text after << is evaluated only when the check fails, that is when there is a message to
  // read, so front() is not called on an empty list.
  EXPECT_TRUE(informacje.empty()) << informacje.front().toStdString();
  EXPECT_TRUE(zamkniete);
  // The id was taken before the update, so this also shows that the boundary point was changed in
  // place and not replaced.
  EXPECT_NEAR(tablica_obj(*p.db().retrieve("Obj", bp, "id,x"), "X").at(2), 5792277.52, 1e-9);
  const auto grupy = p.db().execute_list("select distinct undonazwa from undo");
  // One group name means the whole update can be found under a single entry in the undo table,
  // whatever number of records it changed.
  ASSERT_TRUE(grupy);
  ASSERT_EQ(grupy->rows.size(), 1u);
  EXPECT_EQ(var_txt(grupy->rows[0][0]), "Automatyczna aktualizacja punktów granicznych");
  EXPECT_EQ(tekst(id_punktu("D.143204_2.0033.1128"), "x"), "5792277.52");
}

}  // namespace

namespace {

// A point report from the tab: the options dialog lists the project's categories sorted, all
// ticked, with the stored range; "OK" previews the points of the range chosen.
TEST_F(Zakladka, a_point_report_asks_its_range_and_categories_and_previews_the_points) {
  // A small template written in the test keeps it independent of the program's report files. Its
  // one band prints a line of 5 mm for each point of the raport_pkt data set.
  auto szablon = kit::report::report_template::parse(R"(<?xml version="1.0" encoding="UTF-8"?>
<report format="report" version="1" name="Wykaz" units="mm">
  <page paper="A4" orientation="portrait"/>
  <dataset name="raport_pkt"/>
  <band kind="master-data" name="P" dataset="raport_pkt" height="5">
    <text left="0" width="190" height="5" size="8">[lp] [raport_pkt."nr"] [raport_pkt."x_dot"]</text>
  </band>
</report>)");
  ASSERT_TRUE(szablon);
  std::vector<QString> kategorie;
  // It starts as false and is set to true only inside the handler, so a dialog that never opens
  // fails the check at the end.
  bool wszystkie_zaznaczone = false;
  odpowiedzi["Tpunkty_rap_dlg"] = [&](QDialog& d) {
    auto& r = dynamic_cast<Tpunkty_rap_dlg&>(d);
    EXPECT_EQ(r.windowTitle(), "Raport");
    EXPECT_TRUE(r.rb_zaznaczone->isChecked()) << "the default range";
    wszystkie_zaznaczone = true;
    for (int i = 0; i < r.lista_kat->count(); ++i) {
      kategorie.push_back(r.lista_kat->item(i)->text());
      wszystkie_zaznaczone = wszystkie_zaznaczone && r.lista_kat->item(i)->checkState() == Qt::Checked;
    }
    // The range is switched from the default, because no rows are marked in this test.
    r.rb_wszystkie->setChecked(true);
    r.accept();
  };
  int stron = 0;
  odpowiedzi["frxPreview"] = [&stron](QDialog& d) {
    auto* pv = d.findChild<kit::report::preview*>();
    ASSERT_NE(pv, nullptr);
    stron = pv->document()->page_count();
    EXPECT_NE(pv->toolbar()->findChild<QWidget*>(), nullptr);
  };
  f->raport_pkt(*szablon);
  EXPECT_TRUE(wszystkie_zaznaczone);
  EXPECT_FALSE(kategorie.empty());
  // No point is selected in the grid: the pages are those of "wszystkie punkty".
  EXPECT_GT(stron, 1) << "166 points";
}

}  // namespace
