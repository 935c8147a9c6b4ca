/*
 * Opens the dialogs that colour a parcel layer by registration unit or by register group over a
 * small project, and checks what they leave behind. The fixture stores two units with one share
 * each; a test adds its squares and then loads them into the frame, so the squares have to be
 * stored before mapa() runs. A parcel's link leads to a unit and the share leads from that unit to
 * a group, which is how one parcel gets a value in both dialogs. Results are read from the
 * dialog's rules, the project options, the layer's style sections and TagStr in the database.
 */
#include "map/ui/mapa_rej_dlg.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QTableWidget>

#include "common/konwersje.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"
#include "model/opcje.h"

namespace {

constexpr double M = 1e20;

/// Parcels of two registration units (shares of groups 7.2 and 1.1) on the main map.
class MapaRejDlg : public dira::test::maly_projekt {
 protected:
  void SetUp() override {
    maly_projekt::SetUp();
    dira::opcje_sesji().wczytaj(dira::miejsce_opcji::projekt);
    obiekt("EGB_JednostkaRejestrowaGruntow", R"({"idJednostkiRejestrowej":"1.1.G1"})", "", "J1");
    obiekt("EGB_JednostkaRejestrowaGruntow", R"({"idJednostkiRejestrowej":"1.1.G2"})", "", "J2");
    // The share ties group 7.2 to unit J1 through its own JRG link, so a parcel linked to J1 gives
    // 1.1.G1 in the units' dialog and 7.2 in the groups' dialog.
    obiekt("EGB_UdzialWlasnosci", R"({"grupaRejestrowa":"7.2"})", R"({"JRG":["J1"]})");
    obiekt("EGB_UdzialWlasnosci", R"({"grupaRejestrowa":"1.1"})", R"({"JRG":["J2"]})");
  }
  void TearDown() override {
    dira::opcje_sesji().wyczysc();
    maly_projekt::TearDown();
  }
  // Stores a closed 10 by 10 square: after the leading pair M, 1 come five points, the last
  // repeating the first. X and Y are matched by position, so both lists must keep the same length.
  int64_t kwadrat(const std::string& typ, double x0, const std::string& links = "") {
    auto r = m_db->new_record("Obj");
    r["Typ"] = typ;
    r["Visible"] = true;
    if (!links.empty()) r["Links"] = links;
    dira::ustaw_tablice_obj(r, "X", {M, 1, x0, x0, x0 + 10, x0 + 10, x0});
    dira::ustaw_tablice_obj(r, "Y", {M, 1, 0, 10, 10, 0, 0});
    return m_db->add("Obj", r);
  }
  void mapa() {
    f.resize(800, 600);
    f.init(m_db.get(), dira::tryb_mapy::glowna);
    f.wczytaj_mape(m_db.get(), 0);
  }
  // Looks the layer up in the scene at each call and gives null when it is absent or not a vector
  // layer.
  kit::gis::vector_layer* dzialki() {
    auto* l = f.widgety().GIS->scene().get(u"EGB_DzialkaEwidencyjna");
    return l && l->is_vector() ? static_cast<kit::gis::vector_layer*>(l) : nullptr;
  }
  std::vector<std::string> pola(const dira::Tmapa_rej_dlg& d) {
    std::vector<std::string> out;
    for (const auto& r : d.reguly()) out.push_back(r.pole);
    return out;
  }
  dira::Tgis_frame f;
};

TEST_F(MapaRejDlg, NoParcelLayerNoDialogAndNothingWritten) {
  kwadrat("EGB_Budynek", 0);
  mapa();
  for (auto rodzaj : {dira::mapa_rej::jednostki, dira::mapa_rej::grupy})
    EXPECT_FALSE(dira::otworz_mape_rejestrowa(&f, rodzaj, nullptr));
  EXPECT_FALSE(dira::otworz_mape_rejestrowa(nullptr, dira::mapa_rej::grupy, nullptr));
  // Reading with "brak" as the default tells an option that was not written from one written
  // empty.
  EXPECT_EQ(dira::opcje_sesji().czytaj_str(dira::miejsce_opcji::projekt, "jedn_rej", "brak"), "brak");
  EXPECT_EQ(dira::opcje_sesji().czytaj_str(dira::miejsce_opcji::projekt, "grupy_rej", "brak"), "brak");
}

TEST_F(MapaRejDlg, UnitsColouredWrittenAndReadBack) {
  const int64_t a = kwadrat("EGB_DzialkaEwidencyjna", 0, R"({"JRG2":["J1"]})");
  kwadrat("EGB_DzialkaEwidencyjna", 20, R"({"JRG2":["J2"]})");
  mapa();
  ASSERT_TRUE(dzialki());
  {
    dira::Tmapa_jedn_dlg d(f, "EGB_DzialkaEwidencyjna");
    // The timer's handler is called directly, so the rows are there without an event loop running.
    d.Timer1Timer();
    EXPECT_EQ(pola(d), (std::vector<std::string>{"1.1.G1", "1.1.G2"}));
    EXPECT_EQ(d.reguly()[0].kolor_w, dira::kolor_startowy(0));
    EXPECT_EQ(d.reguly()[1].kolor_w, dira::kolor_startowy(1));
    // Each unit is enclosed by spaces, the first and last included.
    EXPECT_EQ(dira::opcje_sesji().czytaj_str(dira::miejsce_opcji::projekt, "jedn_rej", ""), " 1.1.G1 1.1.G2 ");
    std::string na_mapie;
    dzialki()->for_each([&](const kit::gis::shape& s) {
      if (dira::var_int(s.get_field("id_obj")) == a) na_mapie = dira::var_txt(s.get_field("grupa_rej"));
    });
    EXPECT_EQ(na_mapie, "1.1.G1");

    // "Dodaj wszystkie" answered No appends the known units below the rows.
    d.pytanie = [](const QString&) { return false; };
    // Two rows are present and two units are known, so No gives 2 + 2 = 4 rows, duplicates
    // included; the Yes below brings the grid back to 2.
    d.cxButton4Click();
    EXPECT_EQ(d.reguly().size(), 4u);
    d.pytanie = [](const QString&) { return true; };
    d.cxButton4Click();
    ASSERT_EQ(d.reguly().size(), 2u);
    d.cb_wyp->setCurrentIndex(3);
    d.BitBtn1Click();
    EXPECT_TRUE(d.ok);
  }
  auto* l = dzialki();
  // Section 0 comes before the rules' own, so two rules make three sections and rule 0 is found at
  // index 1.
  ASSERT_EQ(l->params().count(), 3u);
  EXPECT_EQ(l->params().at(1).query, "grupa_rej = '1.1.G1'");
  EXPECT_EQ(l->params().at(2).area.pattern.stock(), "FDIAGONAL");
  EXPECT_EQ(l->opacity, 80);
  EXPECT_TRUE(f.mapa().czy_styl_wybrany(l->name)) << "kept with the project's styles";

  // Opened again, the grid holds what the layer's sections say.
  dira::Tmapa_jedn_dlg d2(f, "EGB_DzialkaEwidencyjna");
  d2.Timer1Timer();
  EXPECT_EQ(pola(d2), (std::vector<std::string>{"1.1.G1", "1.1.G2"}));
  EXPECT_EQ(dira::var_txt(wiersz("Obj", a)["TagStr"]), "1.1.G1");
  // The groups' map takes the field and TagStr over and does not read the units' sections.
  dira::Tmapa_grup_dlg g(f, "EGB_DzialkaEwidencyjna");
  g.Timer1Timer();
  EXPECT_EQ(pola(g), (std::vector<std::string>{"7.2", "1.1"}));
  EXPECT_EQ(dira::var_txt(wiersz("Obj", a)["TagStr"]), "7.2");
  g.pytanie = [](const QString&) { return false; };
  g.cxButton4Click();
  EXPECT_EQ(g.reguly().size(), 2u) << "the groups' No keeps the table";
}

}  // namespace
