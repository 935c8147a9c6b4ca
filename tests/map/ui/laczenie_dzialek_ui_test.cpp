// The parcels of the 2015 parcel files read twice - each file split into its descriptive data
// without geometry and its graphics under identities of their own - joined again: each parcel
// once, with the area the original geometry has by ogrinfo's ST_Area, the labels following it,
// and the undo bringing both halves back; the window's two menu items that do it.

#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>
#include <cstdio>
#include <map>
#include <regex>

#include "common/konwersje.h"
#include "common/ui/rejestr_ramek.h"
#include "gml/import_gml.h"
#include "map/laczenie_dzialek.h"
#include "map/ui/polecenia_mapy.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"
#include "model/opcje.h"
#include "support/test_support.h"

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
    dira::opc_wczytaj(dira::opc_projekt);
  }
  void TearDown() override {
    dira::opc_wyczysc();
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

}  // namespace
