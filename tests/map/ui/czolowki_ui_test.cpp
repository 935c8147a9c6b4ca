// Parcel heads on the county's parcels: the objects they are written for, their lengths against
// shapely's and their reduction by the projection's scale factor at each side's middle as
// `proj -S` gives it (tests/data/map/boki_dzialek_powiatu.txt, tools/boki_dzialek.py); and the
// settings dialog over the project's options.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <cmath>
#include <fstream>
#include <sstream>

#include "common/konwersje.h"
#include "gml/import_gml.h"
#include "map/czolowki.h"
#include "map/opcje_wpisy.h"
#include "map/ui/czolowki_dlg.h"
#include "map/ui/czolowki_ui.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"
#include "model/opcje.h"
#include "support/test_support.h"

namespace {

namespace gis = kit::gis;

// One row of the reference file: a side of the parcel `idd`, with its middle at (x, y), its length
// and the scale factor `k` that the length is divided by to get the reduced one.
struct bok {
  std::string idd;
  double x, y, dlugosc, k;
};

// Fields are split on semicolons in the order idd;x;y;length;k, while empty lines and lines
// starting with '#' are skipped. A file that cannot be opened gives an empty vector, which the
// count check in SetUp() then catches; a field that is not a number makes std::stod throw.
std::vector<bok> boki_wzorcowe() {
  std::ifstream f(std::filesystem::path(DIRA_SOURCE_DIR) / "tests/data/map/boki_dzialek_powiatu.txt");
  std::vector<bok> r;
  std::string l;
  while (std::getline(f, l)) {
    if (l.empty() || l[0] == '#') continue;
    std::istringstream s(l);
    bok b;
    std::string pole;
    std::getline(s, b.idd, ';');
    std::getline(s, pole, ';');
    b.x = std::stod(pole);
    std::getline(s, pole, ';');
    b.y = std::stod(pole);
    std::getline(s, pole, ';');
    b.dlugosc = std::stod(pole);
    std::getline(s, pole, ';');
    b.k = std::stod(pole);
    r.push_back(b);
  }
  return r;
}

// A parcel list without a window: it reports itself open and hands back `ids` in the order the
// test put them there.
class lista_testowa : public dira::lista_dzialek_klik {
 public:
  bool otwarta() const override { return true; }
  void przejdz_do(int64_t) override {}
  std::vector<int64_t> zaznaczone() const override { return ids; }
  std::vector<int64_t> ids;
};

class CzolowkiPowiatu : public dira::test::maly_projekt {
 protected:
  void SetUp() override {
    maly_projekt::SetUp();
    dira::ustawienia_importu u;
    u.katalog_tmp = m_dir.path();
    u.katalog_tabel = std::filesystem::path(DIRA_SOURCE_DIR) / "data";
    const auto w = dira::czytaj_gml(*m_db, dira::test::shared_data("gml/county-2015/poprawiony.gml"), u);
    ASSERT_TRUE(w.ok) << w.komunikat;
    dira::opcje_sesji().wczytaj(dira::miejsce_opcji::projekt);
    m_boki = boki_wzorcowe();
    ASSERT_EQ(m_boki.size(), 122u);
    // Only the last parcel added is compared, so the rows of one parcel must stand together in the
    // reference: A, A, B gives A, B, but A, B, A would give A twice and break the count of 5
    // below.
    for (const auto& b : m_boki)
      if (m_dzialki.empty() || m_dzialki.back().first != b.idd) m_dzialki.emplace_back(b.idd, id_dzialki(b.idd));
    ASSERT_EQ(m_dzialki.size(), 5u);
  }
  void TearDown() override {
    dira::opcje_sesji().wyczysc();
    maly_projekt::TearDown();
  }
  // The parcel must be found exactly once. Otherwise the test is marked failed but goes on, with 0
  // when there is no such parcel and the first row when there are several.
  int64_t id_dzialki(const std::string& idd) {
    const auto r = m_db->execute_list(
        "select ID from Obj where Typ='EGB_DzialkaEwidencyjna' and jsonget(Attr,'idDzialki')=?", {idd});
    EXPECT_TRUE(r && r->rows.size() == 1) << idd;
    return r && !r->rows.empty() ? dira::var_int(r->rows[0][0]) : 0;
  }
  std::vector<int64_t> ids() const {
    std::vector<int64_t> v;
    for (const auto& d : m_dzialki) v.push_back(d.second);
    return v;
  }
  // Each head stands at the middle of a side of the reference and writes its length, reduced
  // by `k` when asked, to the last of its `miejsca` decimals (and k's six digits).
  void porownaj(const std::string& warstwa, bool redukcja, int miejsca) {
    const auto r = m_db->execute_list("select Etykieta, ID from Obj where Typ=? order by ID", {warstwa});
    ASSERT_TRUE(r);
    ASSERT_EQ(r->rows.size(), m_boki.size()) << "one head per side";
    // Each reference side may be taken by one head only. With the counts equal, this makes the
    // match one to one, also where two parcels share a side and so the same middle.
    std::vector<bool> uzyte(m_boki.size());
    for (const auto& w : r->rows) {
      const auto o = wiersz("Obj", dira::var_int(w[1]));
      const auto x = dira::tablica_obj(o, "X"), y = dira::tablica_obj(o, "Y");
      // The third point is the one compared with the side's middle, within 1 mm on each axis.
      ASSERT_EQ(x.size(), 3u);
      size_t i = 0;
      while (i < m_boki.size() && (uzyte[i] || std::fabs(m_boki[i].x - x[2]) > 0.001 || std::fabs(m_boki[i].y - y[2]) > 0.001))
        ++i;
      ASSERT_LT(i, m_boki.size()) << "no side has its middle at " << x[2] << " " << y[2];
      uzyte[i] = true;
      const std::string t = dira::var_txt(w[0]);
      ASSERT_TRUE(t.size() > 2 && t.front() == '-' && t.back() == '-') << t;
      // For "-12.34-" with 2 decimals the size is 7 and the point must be at 7 - 2 - 2 = 3.
      ASSERT_EQ(t.find('.'), t.size() - 2 - miejsca) << t;
      const double wzor = redukcja ? m_boki[i].dlugosc / m_boki[i].k : m_boki[i].dlugosc;
      // Half a unit of the last decimal, plus, when reduced, a millionth of the length for the
      // rounding of `k`, plus a little for floating point. A 100 m side with 4 decimals may differ
      // by 0.00005 + 0.0001 = 0.00015 m.
      const double tolerancja = 0.5 * std::pow(10.0, -miejsca) + (redukcja ? m_boki[i].dlugosc * 1e-6 : 0) + 1e-9;
      EXPECT_LE(std::fabs(std::stod(t.substr(1, t.size() - 2)) - wzor), tolerancja) << t << " " << wzor;
      // The reduction shows: the grid shortens the sides here by 71 mm a kilometre.
      if (redukcja && m_boki[i].dlugosc > 5)
        EXPECT_GT(std::stod(t.substr(1, t.size() - 2)) - m_boki[i].dlugosc, 0.0002) << t;
    }
  }
  std::vector<bok> m_boki;
  // The parcels in the order of the reference, each with its number and its ID in Obj.
  std::vector<std::pair<std::string, int64_t>> m_dzialki;
};

TEST_F(CzolowkiPowiatu, TheLengthsOfTheSidesAsShapelyMeasuresThemAndReduced) {
  dira::ustawienia_czolowek u;
  u.redukcja_odwz = false;
  u.warstwa = "Boki";
  ASSERT_TRUE(dira::wstaw_czolowki(m_k, ids(), u));
  porownaj("Boki", false, 2);
  u.redukcja_odwz = true;
  u.epsg = "2178";
  // A layer of its own, since porownaj() counts every head of the layer and expects one per side.
  u.warstwa = "Boki_zredukowane";
  // Two decimals would hide the reduction: at 71 mm a kilometre a 5 m side changes by about 0.36
  // mm.
  u.miejsca = 4;
  ASSERT_TRUE(dira::wstaw_czolowki(m_k, ids(), u));
  porownaj("Boki_zredukowane", true, 4);
}

// The map's selection and the parcel list's marks choose the objects.
TEST_F(CzolowkiPowiatu, TheObjectsOfTheMapsSelectionAndOfTheParcelList) {
  dira::Tgis_frame f;
  f.resize(1000, 700);
  f.init(m_db.get(), dira::tryb_mapy::glowna);
  f.wczytaj_mape(m_db.get(), 0);
  auto* dz = static_cast<gis::vector_layer*>(f.widgety().GIS->scene().get(u"EGB_DzialkaEwidencyjna"));
  ASSERT_TRUE(dz);
  for (const int64_t id : {m_dzialki[3].second, m_dzialki[1].second})
    dz->find_first({.where = "id_obj=" + std::to_string(id)})->set_selected(true);
  // A selected point gets no heads.
  auto* pkt = static_cast<gis::vector_layer*>(f.widgety().GIS->scene().get(u"EGB_PunktGraniczny"));
  ASSERT_TRUE(pkt);
  pkt->find_first({})->set_selected(true);
  auto z = obiekty_czolowek(f, 1);
  // Both sides are sorted because the order of the map's selection is not part of what is checked
  // here.
  std::sort(z.begin(), z.end());
  std::vector<int64_t> oczekiwane{m_dzialki[3].second, m_dzialki[1].second};
  std::sort(oczekiwane.begin(), oczekiwane.end());
  EXPECT_EQ(z, oczekiwane);
  // A layer switched off keeps its selection out.
  dz->active = false;
  // The parcels are still selected, only their layer is off; the point selected above is still
  // there too and must not count.
  EXPECT_TRUE(obiekty_czolowek(f, 1).empty());

  lista_testowa lista;
  EXPECT_TRUE(obiekty_czolowek(f, 2).empty()) << "no parcel list";
  f.panele().dzialki = &lista;
  // Added after the map was loaded, so the map has no shape for it. Marked between two parcels
  // that are on the map, it must drop out and leave their order as it was.
  const int64_t bez_mapy = obiekt("EGB_DzialkaEwidencyjna");
  lista.ids = {m_dzialki[4].second, bez_mapy, m_dzialki[0].second};
  EXPECT_EQ(obiekty_czolowek(f, 2), (std::vector<int64_t>{m_dzialki[4].second, m_dzialki[0].second}))
      << "in the order marked, those on the map";
  // `lista` is declared after `f` and so is destroyed first; the frame must not be left with a
  // pointer to it.
  f.panele().dzialki = nullptr;
}

TEST_F(CzolowkiPowiatu, TheSettingsDialogKeepsItsValuesInTheProject) {
  auto& o = dira::opcje_sesji();
  ASSERT_TRUE(o.ustaw(dira::opc::ety_txt_h, "0"));
  {
    dira::Tetykieta_font_dlg d(o);
    EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Wstaw czołówki"));
    EXPECT_EQ(d.cx_size->currentText(), QStringLiteral("1.8")) << "a stored 0 opens as 1.8";
    EXPECT_EQ(d.cx_dok->value(), 2);
    EXPECT_EQ(d.cx_dok->maximum(), 6);
    EXPECT_TRUE(d.cx_red_odzw->isChecked());
    EXPECT_TRUE(d.cx_red_npm->isHidden());
    EXPECT_EQ(d.ed_w->text(), QStringLiteral("Etykieta_czolowki"));
    d.cx_size->setEditText(QStringLiteral("2.5"));
    d.cx_dok->setValue(3);
    d.cx_red_h->setValue(181.456);
    d.cx_red_odzw->setChecked(false);
    // Cancelled, nothing is kept.
    d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(o.czytaj(dira::opc::ety_dok), 2);
    // The same dialog still holds the values typed before Cancel, so OK now stores them.
    d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(d.ok);
  }
  EXPECT_EQ(o.czytaj(dira::opc::ety_txt_h), "2.5");
  EXPECT_EQ(o.czytaj(dira::opc::ety_dok), 3);
  // The 181.456 entered is kept as text with two decimals.
  EXPECT_EQ(o.czytaj(dira::opc::ety_txt_pm), "181.46");
  EXPECT_FALSE(o.czytaj(dira::opc::ety_txt_red));
  // A new dialog over the same options shows what was stored, and a height other than 0 is not
  // replaced by 1.8.
  dira::Tetykieta_font_dlg d2(o);
  EXPECT_EQ(d2.cx_size->currentText(), QStringLiteral("2.5"));
  EXPECT_FALSE(d2.cx_red_odzw->isChecked());
}

}  // namespace
