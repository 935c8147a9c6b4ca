/*
 * Checks which objects get a mark, and which number, when parcels, other areas or list rows are
 * chosen. Selections reach the marking code in two ways: the services' lambdas hand over lists,
 * and the test map hands over ids per layer. Boundary points come from an object's links, or from
 * its outline when it has no link list. The tests then read the marks back from the project, where
 * 0 means none.
 */
#include "model/zaznaczenia.h"

#include <map>

#include "common/mapa_uslugi.h"
#include "maly_projekt.h"
#include "model/znaczniki.h"

namespace {

/// A map that draws objects straight from their arrays (a part per marker) and keeps its
/// selection per layer.
class mapa_testowa final : public dira::mapa_uslugi {
 public:
  std::optional<dira::ksztalt_mapy> obj_to_shp(const kit::db::record& obj) override {
    const auto* bx = std::get_if<kit::blob>(&obj["X"]);
    const auto* by = std::get_if<kit::blob>(&obj["Y"]);
    if (!bx || !by) return std::nullopt;
    const auto x = kit::db::decode_doubles(*bx);
    const auto y = kit::db::decode_doubles(*by);
    if (!x || !y || x->size() <= 2) return std::nullopt;
    dira::ksztalt_mapy k;
    // The first entry must be a marker, since it opens the part that later vertices join. X holds
    // the northing but the shape takes the easting first: X of 1e20, 0, 100 with Y of 1e20, 0, 200
    // gives one part with the vertex (200, 100).
    for (size_t i = 0; i < x->size(); ++i) {
      if ((*x)[i] > 1e19) {
        k.czesci.emplace_back();
        ++i;  // the code
        continue;
      }
      k.czesci.back().push_back({(*y)[i], (*x)[i]});
    }
    return k;
  }
  void refresh_layer(std::string_view, int) override {}
  void refresh_one_obj(int64_t) override {}
  std::vector<int64_t> zaznaczone(std::string_view layer) override {
    const auto it = wybrane.find(std::string(layer));
    return it == wybrane.end() ? std::vector<int64_t>{} : it->second;
  }
  std::map<std::string, std::vector<int64_t>> wybrane;
};

class zaznaczenia : public dira::test::maly_projekt {
 protected:
  void SetUp() override {
    maly_projekt::SetUp();
    m_k.mapa = &m_mapa;
    // The lambdas copy the member lists when called, so a test may fill or change them after
    // SetUp.
    m_uslugi.zaznaczenia.dzialki = [this] { return m_dzialki; };
    m_uslugi.zaznaczenia.punkty = [this] { return m_punkty; };
    // Boundary points on a 10 m square and one beside it.
    p1 = punkt("EGB_PunktGraniczny", 100, 200, "P1");
    p2 = punkt("EGB_PunktGraniczny", 100, 210, "P2");
    p3 = punkt("EGB_PunktGraniczny", 110, 210, "P3");
    p4 = punkt("EGB_PunktGraniczny", 110, 200, "P4");
    p5 = punkt("EGB_PunktGraniczny", 120, 210, "P5");
    obok = punkt("EGB_PunktGraniczny", 110.02, 200, "P6");
  }
  /// A parcel drawn as one ring through the given (northing, easting) vertices, closed.
  int64_t dzialka_z_obrysem(std::vector<std::pair<double, double>> ring, const std::string& links = "") {
    auto r = m_db->new_record("Obj");
    r["Typ"] = std::string("EGB_DzialkaEwidencyjna");
    std::vector<double> xs{1e20, 1}, ys{1e20, 1};
    // The ring needs at least one vertex, as its first is repeated to close it.
    ring.push_back(ring.front());
    for (auto [x, y] : ring) {
      xs.push_back(x);
      ys.push_back(y);
    }
    r["X"] = kit::db::encode(xs);
    r["Y"] = kit::db::encode(ys);
    if (!links.empty()) r["Links"] = links;
    return m_db->add("Obj", r);
  }
  /// The surveyor's mark; none as 0.
  int64_t tag(int64_t id) { return dira::znacznik(*m_db, id); }
  std::vector<int64_t> tagi(std::initializer_list<int64_t> ids) {
    std::vector<int64_t> out;
    for (auto id : ids) out.push_back(tag(id));
    return out;
  }

  mapa_testowa m_mapa;
  std::vector<kit::value> m_dzialki, m_punkty;
  int64_t p1 = 0, p2 = 0, p3 = 0, p4 = 0, p5 = 0, obok = 0;
};

TEST_F(zaznaczenia, numbered_points_of_two_parcels_sharing_a_point) {
  const int64_t a = obiekt("EGB_DzialkaEwidencyjna", "", R"({"punktGranicyDzialki":["P1","P2","P3"]})");
  const int64_t b = obiekt("EGB_DzialkaEwidencyjna", "", R"({"punktGranicyDzialki":["P3","P5","BRAK"]})");
  m_dzialki = {kit::value(a), kit::value(std::to_string(b))};
  dira::taguj_pkt_zaz_dz(m_k, true);
  // The first parcel numbers P1, P2, P3 as 1, 2, 3; the second goes on with P3 as 4, replacing its
  // 3, and P5 as 5. P4 belongs to neither.
  EXPECT_EQ(tagi({p1, p2, p3, p4, p5}), (std::vector<int64_t>{1, 2, 4, 0, 5}));

  dira::taguj_pkt_zaz_dz(m_k, false);
  EXPECT_EQ(tagi({p1, p2, p3, p4, p5}), (std::vector<int64_t>{1, 1, 1, 0, 1}));
}

TEST_F(zaznaczenia, an_empty_link_list_marks_nothing_and_does_not_fall_back) {
  // The outline runs through P1 and P2, so a search by position would mark them; the present but
  // empty list must prevent it.
  const int64_t dz = dzialka_z_obrysem({{100, 200}, {100, 210}}, R"({"punktGranicyDzialki":[]})");
  dira::taguj_pkt_gran_obj(m_k, dz);
  EXPECT_EQ(tagi({p1, p2}), (std::vector<int64_t>{0, 0}));
}

TEST_F(zaznaczenia, without_links_the_outline_finds_the_points) {
  // The ring passes P1 twice; P6 lies 0.02 from the vertex at P4; the closing vertex is
  // not a vertex of its own.
  const int64_t dz = dzialka_z_obrysem({{100, 200}, {100, 210}, {110, 210}, {100.005, 200.005}, {110, 200}});
  int licznik = 1;
  dira::taguj_pkt_gran_licz(m_k, dz, licznik);
  // The fourth vertex is about 0.007 from P1 and so renumbers it from 1 to 4. P4 takes 5, the
  // closing vertex takes no number, and the counter ends at the next free one, 6.
  EXPECT_EQ(tagi({p1, p2, p3, p4, obok}), (std::vector<int64_t>{4, 2, 3, 5, 0}));
  EXPECT_EQ(licznik, 6);

  m_k.lokalnie = false;  // a served project marks the same way
  // Starting at 0 turns numbering off: the points found get 1 and the counter stays 0.
  int bez_numerow = 0;
  ASSERT_TRUE(dira::wyczysc_znaczniki(*m_db));
  dira::taguj_pkt_gran_licz(m_k, dz, bez_numerow);
  EXPECT_EQ(tagi({p1, p2, p3, p4, obok}), (std::vector<int64_t>{1, 1, 1, 1, 0}));
  EXPECT_EQ(bez_numerow, 0);
}

TEST_F(zaznaczenia, map_selection_is_marked_layer_by_layer) {
  const int64_t obreb = obiekt("EGB_ObrebEwidencyjny", "", R"({"punktGranicyObrebu":["P5"]})");
  const int64_t jedn = obiekt("EGB_JednostkaEwidencyjna", "", R"({"punktGranicyJednEwid":["P4"]})");
  const int64_t dz = obiekt("EGB_DzialkaEwidencyjna", "", R"({"punktGranicyDzialki":["P1"]})");
  m_mapa.wybrane = {{"EGB_ObrebEwidencyjny", {obreb}}, {"EGB_JednostkaEwidencyjna", {jedn}},
                    {"EGB_DzialkaEwidencyjna", {dz}}};
  ASSERT_TRUE(dira::ustaw_znacznik(*m_db, p2, 9));
  dira::taguj_pkt_zaz_dodi(m_k, true);
  // One count runs across the layers: P1 of the parcel, P4 of jedn, then P5 of obreb, though obreb
  // was stored first. The 9 set on P2 beforehand is cleared.
  EXPECT_EQ(tagi({p1, p2, p4, p5}), (std::vector<int64_t>{1, 0, 2, 3}));

  m_mapa.wybrane.clear();  // nothing selected: all marks cleared
  dira::taguj_pkt_zaz_dodi(m_k, true);
  EXPECT_EQ(tagi({p1, p4, p5}), (std::vector<int64_t>{0, 0, 0}));
}

TEST_F(zaznaczenia, list_selections_mark_their_rows) {
  const int64_t dz = obiekt("EGB_DzialkaEwidencyjna");
  ASSERT_TRUE(dira::ustaw_znacznik(*m_db, p5, 3));
  // Text that is no number and a null value are passed over; p1 is marked although it is no
  // parcel, as rows are taken by id.
  m_dzialki = {kit::value(std::to_string(dz)), kit::value(std::string("abc")), kit::value{}, kit::value(p1)};
  dira::taguj_zaz_dz(m_k);
  EXPECT_EQ(tagi({dz, p1, p2, p5}), (std::vector<int64_t>{1, 1, 0, 0}));
  EXPECT_TRUE(dira::dz_zaznaczona(m_k, dz));
  EXPECT_TRUE(dira::dz_zaznaczona(m_k, p1));
  EXPECT_FALSE(dira::dz_zaznaczona(m_k, p2));

  m_punkty = {kit::value(p2)};
  dira::taguj_zaz_pkt(m_k);
  // Marking the points also clears the marks of dz and p1, although the parcel list still holds
  // them.
  EXPECT_EQ(tagi({dz, p1, p2}), (std::vector<int64_t>{0, 0, 1}));
}

}  // namespace
