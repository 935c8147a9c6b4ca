// The parcels of the 2015 parcel files read twice - each file split into its descriptive data
// without geometry and its graphics under identities of their own - joined again: each parcel
// once, with the area the original geometry has by ogrinfo's ST_Area, the labels following it,
// and the undo bringing both halves back; the window's two menu items that do it, and their
// refusal over a graphic parcel another surveyor changed after the map read it.

#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>
#include <chrono>
#include <cstdio>
#include <map>
#include <regex>
#include <thread>

#include "common/konwersje.h"
#include "common/session.h"
#include "common/ui/rejestr_ramek.h"
#include "gml/import_gml.h"
#include "map/laczenie_dzialek.h"
#include "map/ui/polecenia_mapy.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"
#include "model/odczyty_obiektow.h"
#include "model/opcje.h"
#include "support/test_support.h"
#include "support/czekanie.h"

namespace {

// idDzialki -> ST_Area of each original file, as ogrinfo gives it.
std::map<std::string, double> pola_ogrinfo(const std::filesystem::path& plik) {
  std::map<std::string, double> r;
  const std::string cmd = "ogrinfo -ro -q -dialect SQLite -sql \"select idDzialki, ST_Area(geometry) a from "
                          "EGB_DzialkaEwidencyjna\" '" + plik.string() + "' 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::string t;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p)) t.append(buf, n);
  pclose(p);
  static const std::regex re(R"(idDzialki \(String\) = (\S+)\s+a \(Real\) = (\S+))");
  for (std::sregex_iterator it(t.begin(), t.end(), re), e; it != e; ++it) r[(*it)[1]] = std::stod((*it)[2]);
  return r;
}

class LaczenieDzialekPlikow : public dira::test::maly_projekt {
 protected:
  void SetUp() override {
    maly_projekt::SetUp();
    std::vector<std::filesystem::path> pliki;
    for (const auto& e : std::filesystem::directory_iterator(dira::test::shared_data("gml/egib2015-parcels")))
      if (e.path().extension() == ".gml") pliki.push_back(e.path());
    std::sort(pliki.begin(), pliki.end());
    ASSERT_EQ(pliki.size(), 15u);
    static const std::regex geometria(R"(<egb:geometria>[\s\S]*?</egb:geometria>)");
    static const std::regex lokalny(R"(<egb:EGB_DzialkaEwidencyjna gml:id="[^"]*?_([0-9a-f-]{36})_)");
    std::vector<std::filesystem::path> opisowe, graficzne;
    for (const auto& p : pliki) {
      for (const auto& [idd, pole] : pola_ogrinfo(p)) m_pola[idd] = pole;
      const std::string t = dira::test::read_file(p);
      std::smatch m;
      ASSERT_TRUE(std::regex_search(t, m, lokalny)) << p;
      // The graphics under another identity: the parcel's lokalnyId turned round.
      const std::string id = m[1], inny(id.rbegin(), id.rend());
      std::string g = t;
      for (size_t i = 0; (i = g.find(id, i)) != std::string::npos; i += inny.size()) g.replace(i, id.size(), inny);
      opisowe.push_back(m_dir / ("o_" + p.filename().string()));
      graficzne.push_back(m_dir / ("g_" + p.filename().string()));
      dira::test::write_file(opisowe.back(), std::regex_replace(t, geometria, ""));
      dira::test::write_file(graficzne.back(), g);
      m_graficzne_gml.push_back(inny);
    }
    ASSERT_EQ(m_pola.size(), 15u) << "ogrinfo gave the areas";
    dira::ustawienia_importu u;
    u.katalog_tmp = m_dir.path();
    u.katalog_tabel = std::filesystem::path(DIRA_SOURCE_DIR) / "data";
    for (const auto* lista : {&opisowe, &graficzne})
      for (const auto& p : *lista) {
        const auto w = dira::czytaj_gml(*m_db, p, u);
        ASSERT_TRUE(w.ok) << p << ": " << w.komunikat;
      }
    dira::opcje_sesji().wczytaj(dira::miejsce_opcji::projekt);
  }
  void TearDown() override {
    dira::opcje_sesji().wyczysc();
    maly_projekt::TearDown();
  }
  int64_t liczba(const std::string& where) {
    return dira::var_int(m_db->execute_list("select count(*) from Obj where " + where)->rows[0][0]);
  }
  // Rows whose Ref names one of the graphic parcels.
  int64_t refy_graficznych() {
    int64_t n = 0;
    for (const auto& id : m_graficzne_gml) n += liczba("Ref like '%" + id + "%'");
    return n;
  }
  std::map<std::string, double> m_pola;
  std::vector<std::string> m_graficzne_gml;
};

TEST_F(LaczenieDzialekPlikow, EachParcelIsJoinedOnceWithItsAreaAndItsLabels) {
  const std::string dz = "Typ='EGB_DzialkaEwidencyjna'";
  // The import stores a parcel without geometry with an empty coordinate list.
  const std::string bez_wsp = " and (X is null or length(X) <= 4)";
  ASSERT_EQ(liczba(dz), 30);
  ASSERT_EQ(liczba(dz + bez_wsp), 15);
  const int64_t refy = refy_graficznych();
  ASSERT_GT(refy, 0) << "the graphic parcels have labels";

  const auto w = dira::polacz_dzialki_opis_graf(m_k);
  ASSERT_TRUE(w);
  EXPECT_EQ(w.polaczone, 15);
  EXPECT_EQ(w.usuniete.size(), 15u);
  EXPECT_EQ(w.przepiete, refy);
  EXPECT_EQ(liczba(dz), 15);
  EXPECT_EQ(liczba(dz + bez_wsp), 0);
  EXPECT_EQ(refy_graficznych(), 0);
  const auto r = m_db->execute_list("select ID, jsonget(Attr,'idDzialki'), GML_Id from Obj where " + dz);
  ASSERT_TRUE(r);
  for (const auto& w0 : r->rows) {
    const auto o = wiersz("Obj", dira::var_int(w0[0]));
    const std::string idd = dira::var_txt(w0[1]);
    SCOPED_TRACE(idd);
    EXPECT_EQ(dira::var_txt(w0[2]).find(m_graficzne_gml.front()), std::string::npos);
    const auto s = dira::obj_to_shp(o);
    ASSERT_TRUE(s);
    ASSERT_TRUE(m_pola.contains(idd));
    EXPECT_NEAR(s->area(), m_pola[idd], 1e-6);
    EXPECT_GT(liczba("Ref='" + dira::var_txt(w0[2]) + "'"), 0) << "its labels";
  }

  const auto g = m_db->execute_list("select distinct UndoGrupa from Undo where UndoNazwa=?",
                                    {std::string("Połączenie działek opisowych i graficznych")});
  ASSERT_TRUE(g);
  ASSERT_EQ(g->rows.size(), 1u);
  ASSERT_TRUE(dira::przywroc_wiersze(*m_db, dira::var_txt(g->rows[0][0])));
  EXPECT_EQ(liczba(dz), 30);
  EXPECT_EQ(liczba(dz + bez_wsp), 15);
  EXPECT_EQ(refy_graficznych(), refy);
}

// The topology's submenu holds the item; its twin stays in the hidden second tools' submenu.
TEST_F(LaczenieDzialekPlikow, TheWindowsTwoMenuItemsJoinTheParcels) {
  QMainWindow okno;
  dira::rejestr_ramek ramki({.menu = okno.menuBar()});
  int ponownie = 0, brak = 0;
  dira::dodaj_polecenia_mapy(ramki, {.okno = &okno,
                                     .jest_projekt = [] { return true; },
                                     .brak_projektu = [&] { ++brak; },
                                     .otworz_ponownie = [&] { ++ponownie; }});
  auto* a = okno.findChild<QAction*>("mnu_topo_polacz_graf_dz");
  auto* b = okno.findChild<QAction*>("mnu_tool_2gml");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->text(),
            QString::fromUtf8("Połącz działki (jeśli wczytane zostały 2 pliki GML - jeden z grafiką drugi z bazą opisową)"));
  EXPECT_EQ(b->text(), a->text());
  auto* ukryte = okno.findChild<QMenu*>("mnu_tools_tvex");
  ASSERT_TRUE(ukryte);
  EXPECT_FALSE(ukryte->menuAction()->isVisible());
  // No map frame: the no-project message.
  a->trigger();
  EXPECT_EQ(brak, 1);
  EXPECT_EQ(ponownie, 0);
  EXPECT_EQ(liczba("Typ='EGB_DzialkaEwidencyjna'"), 30);
}

using V = std::vector<double>;
constexpr double M = 1e20;

// A parcel read twice on the main map, as the window has it: its graphic half on the map, its
// descriptive half without geometry; another surveyor (another connection, on the project file
// or a served copy) moves the graphic half after the map read it.
class LaczenieDzialekZmianaInnego : public dira::test::maly_projekt {
 protected:
  void SetUp() override {
    maly_projekt::SetUp();
    dira::opcje_sesji().wczytaj(dira::miejsce_opcji::projekt);
    dira::session().toast = [this](std::string_view t) { komunikaty.emplace_back(t); };
  }
  void TearDown() override {
    dira::session().toast = nullptr;
    dira::opcje_sesji().wyczysc();
    maly_projekt::TearDown();
  }
  int64_t dzialka(const V& x, const V& y, bool widoczna) {
    auto r = m_db->new_record("Obj");
    r["Typ"] = "EGB_DzialkaEwidencyjna";
    r["Visible"] = widoczna;
    r["Attr"] = R"({"idDzialki":"1.0001.12/3"})";
    dira::ustaw_tablice_obj(r, "X", x);
    dira::ustaw_tablice_obj(r, "Y", y);
    return m_db->add("Obj", r);
  }
  /// Every parcel row with its arrays and stamp, and the undo list.
  std::string stan() {
    std::string out;
    for (const char* sql : {"select id, visible, quote(x), quote(y), time from Obj order by id", "select count(*) from Undo"}) {
      auto t = m_db->execute_list(sql);
      EXPECT_TRUE(t.has_value()) << sql << ": " << m_db->db().last_error();
      if (t)
        for (const auto& r : t->rows) {
          for (const auto& c : r) out += dira::var_txt(c) + "|";
          out += "\n";
        }
    }
    return out;
  }
  std::vector<std::string> komunikaty;
};

TEST_F(LaczenieDzialekZmianaInnego, TheMenuItemRefusesAParcelAnotherChangedAndJoinsItOnceTheMapShowsIt) {
  const int64_t graficzna = dzialka({M, 1, 0, 10, 10, 0, 0}, {M, 1, 0, 0, 10, 10, 0}, true);
  const int64_t opisowa = dzialka({}, {}, false);
  QMainWindow okno;
  dira::Tgis_frame f;
  f.resize(800, 600);
  f.init(m_db.get(), dira::tryb_mapy::glowna);
  f.wczytaj_mape(m_db.get(), 0);
  dira::rejestr_ramek ramki({.menu = okno.menuBar()});
  ASSERT_TRUE(ramki.dodaj({.nazwa = "fgis", .widget = &f}));
  int ponownie = 0, brak = 0;
  dira::dodaj_polecenia_mapy(ramki, {.okno = &okno,
                                     .jest_projekt = [] { return true; },
                                     .brak_projektu = [&] { ++brak; },
                                     .otworz_ponownie = [&] { ++ponownie; }});
  auto* polacz = okno.findChild<QAction*>("mnu_topo_polacz_graf_dz");
  ASSERT_TRUE(polacz);
  const auto ksztalt = [&]() -> kit::gis::shape* {
    auto* l = static_cast<kit::gis::vector_layer*>(f.widgety().GIS->scene().get(u"EGB_DzialkaEwidencyjna"));
    return l ? l->find_first({.where = "id_obj=" + std::to_string(graficzna)}) : nullptr;
  };
  ASSERT_TRUE(ksztalt());

  // The stamps count milliseconds: the other's save comes clearly after the map's reading.
  dira::test::po_milisekundach();
  {
    auto db2 = drugie_polaczenie();
    ASSERT_TRUE(db2);
    ASSERT_TRUE(db2->update_field("Obj", graficzna, "Y", kit::db::encode(std::span<const double>(V{M, 1, 30, 30, 40, 40, 30}))));
  }
  const std::string przed = stan();
  polacz->trigger();
  EXPECT_EQ(komunikaty, std::vector<std::string>{dira::msg_obiekt_zmieniony_mapa});
  EXPECT_EQ(stan(), przed) << "nothing joined, nothing in the undo list";
  EXPECT_EQ(ponownie, 0) << "the project is not opened again";
  EXPECT_EQ(brak, 0);
  ASSERT_TRUE(ksztalt());
  EXPECT_NEAR(ksztalt()->bounds().xmin, 30, 1e-9) << "the map shows the other's parcel";

  // The map shows what the project holds: the join goes through, onto the other's geometry.
  komunikaty.clear();
  polacz->trigger();
  EXPECT_EQ(komunikaty, std::vector<std::string>{});
  EXPECT_EQ(ponownie, 1);
  const auto dzialki = m_db->execute_list("select id, quote(y) from Obj where Typ='EGB_DzialkaEwidencyjna'");
  ASSERT_TRUE(dzialki);
  ASSERT_EQ(dzialki->rows.size(), 1u);
  EXPECT_EQ(dira::var_int(dzialki->rows[0][0]), opisowa) << "the descriptive half keeps its row and takes the geometry";
  EXPECT_EQ(dira::tablica_obj(wiersz("Obj", opisowa), "Y"), (V{M, 1, 30, 30, 40, 40, 30}));
}

}  // namespace
