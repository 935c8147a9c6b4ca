// The tab "Punkty" with the real map frame over the county file: the list as the grid shows it,
// an edit in the form written back (and the layers question of a moved boundary point), a new
// point, the bulk change of the chosen rows, the selection file, the filter of chosen rows and
// the reload after an undo on the map.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QTableView>

#include "common/konwersje.h"
#include "common/session.h"
#include "common/ui/rejestr_ramek.h"
#include "kit/ui/grid_view.h"
#include "map/ui/tgis_frame.h"
#include "model/geometria_obj.h"
#include "model/opcje.h"
#include "points/punkty_import.h"
#include "points/ui/punkty_dialogi.h"
#include "points/ui/punkty_frame.h"
#include "points/ui/punkty_ramki.h"
#include "registers/projekt_gml.h"
#include "registers/ui/dzialki_kontekst.h"

namespace {

using namespace dira;

void czekaj(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

class Zakladka : public ::testing::Test {
 protected:
  void SetUp() override {
    opc_ustaw_projekt(&p.db());
    opc_wczytaj(opc_projekt);
    kontekst k;
    k.Database = &p.db();
    ASSERT_TRUE(importuj_punkty(k, "EGB_PunktGraniczny", "", "2024-01-01T00:00:00").zapisano);
    p.db().execute("delete from undo");
    mapa.resize(900, 700);
    mapa.init(&p.db(), tryb_mapy::glowna);
    mapa.wczytaj_mape(&p.db(), 0);
    ASSERT_TRUE(ramki.dodaj({.nazwa = "fgis", .widget = &mapa}));
    f = dodaj_ramke_punktow(ramki, {.dir_user = p.folder().path()});
    ASSERT_NE(f, nullptr);
    auto& kr = f->kontekst_ramki();
    kr.pytanie = [this](const QString& t) {
      pytania.push_back(t);
      return true;
    };
    kr.informacja = [this](const QString& t) { informacje.push_back(t); };
    kr.toast = [this](const QString& t) { toasty.push_back(t); };
    kr.plik_zapisu = kr.plik_odczytu = [this](const QString&, const QString&) { return plik; };
    kr.wykonaj = [this](QDialog& d) {
      const auto it = odpowiedzi.find(d.objectName().toStdString());
      ASSERT_NE(it, odpowiedzi.end()) << d.objectName().toStdString();
      it->second(d);
    };
    ramki.init("fpkt", p.db());
  }
  void TearDown() override {
    ramki.zamykanie();
    opc_wyczysc();
  }
  kit::ui::grid_view& grid() { return *f->view; }
  int64_t id_punktu(const std::string& nr) {
    const auto r = p.db().retrieve("Obj", "(typ='Punkty') and (jsonget(attr,'Numer')=?)", {nr}, "id");
    return r ? r->id : 0;
  }
  QString tekst(int64_t id, const char* pole) { return grid().display_text(grid().row_of(id), pole); }

  test::projekt_gml p{{test::powiat()}};
  Tgis_frame mapa;
  QWidget miejsce;
  rejestr_ramek ramki{uslugi_okna{.umiesc = [this](const std::string&, QWidget* w) {
    w->setParent(&miejsce);
    return true;
  }}};
  Tpunkty_frame* f = nullptr;
  std::vector<QString> pytania, informacje, toasty;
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
  int stb = -1;
  for (int c = 0; c < model->columnCount(); ++c)
    if (model->headerData(c, Qt::Horizontal).toString() == "STB") stb = c;
  ASSERT_GE(stb, 0);
  EXPECT_EQ(static_cast<QStyledItemDelegate*>(grid().view()->itemDelegateForColumn(stb))->displayText(QString("2"), QLocale()),
            "2-niestabilizowany");
  std::vector<std::string> numery;
  for (const int row : grid().display_order_rows()) numery.push_back(grid().display_text(row, "nr").toStdString());
  // …0033.641 before …0033.1098: numbers sort as numbers.
  const auto poz = [&](const std::string& n) { return std::find(numery.begin(), numery.end(), n) - numery.begin(); };
  EXPECT_LT(poz("D.143204_2.0033.641"), poz("D.143204_2.0033.1098"));
}

TEST_F(Zakladka, an_edit_in_the_form_is_written_back_with_the_layers_question) {
  const int64_t id = id_punktu("D.143204_2.0033.1128");
  ASSERT_TRUE(grid().locate_key(id));
  std::vector<QStringList> warstwy;
  odpowiedzi["Tpunkt_edycja_dlg"] = [](QDialog& d) {
    auto& e = dynamic_cast<Tpunkt_edycja_dlg&>(d);
    EXPECT_EQ(e.ed_x->text(), "5792277.36");
    e.ed_x->setText("5792277,86");  // half a metre north, typed with a decimal comma
    e.ed_uwagi->setPlainText("przesunięty");
    e.ok = true;
  };
  odpowiedzi["Tgis_war_move_pkt_dlg"] = [&](QDialog& d) {
    auto& w = dynamic_cast<Tgis_war_move_pkt_dlg&>(d);
    warstwy.push_back(w.zaznaczone());
    w.ok = true;
  };
  f->edytuj_wiersz();
  czekaj(50);
  ASSERT_EQ(warstwy.size(), 1u) << "the boundary point is a vertex of parcels";
  EXPECT_TRUE(warstwy[0].contains("EGB_DzialkaEwidencyjna"));
  EXPECT_FALSE(warstwy[0].contains("Punkty"));
  const auto r = p.db().retrieve("Obj", id, "id,TagStr,Attr");
  EXPECT_EQ(var_txt((*r)["TagStr"]), "przesunięty");
  EXPECT_EQ(tekst(id, "x"), "5792277.86");
  EXPECT_FALSE(tekst(id, "data_mod").isEmpty()) << "the row takes the modification time";
  const auto g = p.db().retrieve("Obj", "(typ='EGB_PunktGraniczny') and (jsonget(attr,'idPunktu')=?)",
                                 {std::string("D.143204_2.0033.1128")}, "id,X");
  ASSERT_TRUE(g);
  EXPECT_DOUBLE_EQ(tablica_obj(*g, "X")[2], 5792277.86) << "the boundary point moved with it";
  EXPECT_TRUE(toasty.empty());

  // Undo on the map puts the point back, and the list follows.
  ASSERT_FALSE(mapa.pop_undo == nullptr);
  mapa.pop_undoPopup(mapa.pop_undo, 0);
  ASSERT_FALSE(mapa.pop_undo->actions().isEmpty());
  mapa.pop_undo->actions().front()->trigger();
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
  czekaj(50);
  const int64_t nowy = id_punktu("N1");
  ASSERT_GT(nowy, 0);
  EXPECT_EQ(grid().shown_count(), 167);
  EXPECT_EQ(tekst(nowy, "z"), "101.5");
  EXPECT_NE(var_txt(*p.db().one_field_value("Obj", "Attr", "id=?", {nowy})).find("\"H\":\"101,500\""),
            std::string::npos);
  EXPECT_FALSE(tekst(nowy, "data").isEmpty());

  const int64_t a = id_punktu("D.143204_2.0033.1098"), b = id_punktu("D.143204_2.0033.1100");
  grid().set_marked(a, true);
  grid().set_marked(b, true);
  odpowiedzi["Tpunkty_zaz_dlg"] = [](QDialog& d) {
    auto& z = dynamic_cast<Tpunkty_zaz_dlg&>(d);
    z.wyczysc();
    z.ed_kat->setCurrentText("Punkty zmodyfikowane w ramach realizacji prac geodezyjnych");
    z.zatwierdz();
  };
  f->mnu_zaz_atrClick();
  ASSERT_EQ(pytania.size(), 1u);
  EXPECT_EQ(pytania[0], "Zmienić wartości dla zaznaczonych punktów (2 szt.)?");
  EXPECT_EQ(tekst(a, "kat"), "Punkty zmodyfikowane w ramach realizacji prac geodezyjnych");
  EXPECT_EQ(tekst(nowy, "kat"), "");
  EXPECT_EQ(opc_get_str(opc_projekt, "pkt_o_kat", ""), "Punkty zmodyfikowane w ramach realizacji prac geodezyjnych")
      << "the dialog offers it again";
  EXPECT_EQ(grid().marked_count(), 2) << "the choice survives the reload";

  // Only the chosen rows; with none chosen, nothing.
  f->mnu_zaz_view1Click(true);
  EXPECT_EQ(grid().shown_count(), 2);
  grid().clear_marks();
  f->view->refresh_filter();
  EXPECT_EQ(grid().shown_count(), 0);
  f->mnu_zaz_view1Click(false);
  EXPECT_EQ(grid().shown_count(), 167);
}

TEST_F(Zakladka, a_saved_selection_loads_back_and_names_whole_numbers) {
  const int64_t a = id_punktu("D.143204_2.0033.1098"), b = id_punktu("D.143204_2.0033.641");
  grid().set_marked(a, true);
  grid().set_marked(b, true);
  plik = QString::fromStdString((p.folder() / "wybor.zazpkt").string());
  f->mnu_save_zazClick();
  EXPECT_EQ(test::read_file(p.folder() / "wybor.zazpkt"), "D.143204_2.0033.641\r\nD.143204_2.0033.1098\r\n")
      << "in the grid's order";
  grid().clear_marks();
  f->mnu_zaz_txtClick(true);
  EXPECT_EQ(grid().selected_keys(kit::ui::selection_order::display), (std::vector<int64_t>{b, a}));

  // A line ending with a number names no other point.
  grid().clear_marks();
  test::write_file(p.folder() / "n.txt", "X.143204_2.0033.641\r\n");
  plik = QString::fromStdString((p.folder() / "n.txt").string());
  f->mnu_zaz_txtClick(false);
  EXPECT_EQ(grid().marked_count(), 0);

  // Deleting with nothing chosen asks about 0 points and deletes nothing.
  pytania.clear();
  f->mnu_pkt_delClick();
  ASSERT_EQ(pytania.size(), 1u);
  EXPECT_EQ(pytania[0], "Usunąć punkty (0 szt.)");
  EXPECT_EQ(grid().shown_count(), 166);
}

}  // namespace
