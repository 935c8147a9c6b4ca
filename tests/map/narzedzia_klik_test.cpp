// The label tool's labels of the objects under a click, and the undo groups of new drawings and
// texts.

#include "map/narzedzia_klik.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>

#include "common/konwersje.h"
#include "map/rysowanie.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"

namespace {

using V = std::vector<double>;
using kit::gis::point;
// The expected X and Y arrays open with this value and a zero; the coordinate itself is the third
// element.
constexpr double M = 1e20;
constexpr double pi = std::numbers::pi;

class NarzedziaKlik : public dira::test::maly_projekt {};

/// The main map's layers as a test gives them.
struct mapa_testowa : dira::mapa_warstwy {
  std::map<std::string, std::vector<dira::ksztalt_warstwy>> warstwy;
  // Hands back every shape of the layer whatever the range asked for, so the code under test must
  // itself decide what lies under the click. A layer absent from warstwy gives nullopt, which
  // differs from a layer with no shapes.
  std::optional<std::vector<dira::ksztalt_warstwy>> w_zasiegu(std::string_view layer,
                                                              const dira::zasieg_mapy&) override {
    const auto it = warstwy.find(std::string(layer));
    if (it == warstwy.end()) return std::nullopt;
    return it->second;
  }
};

// Makes a shape of a single part; a point object is simply a part with one point and linia false.
dira::ksztalt_warstwy ksztalt(int64_t id, bool linia, std::vector<dira::punkt_mapy> pts) {
  dira::ksztalt_warstwy k;
  k.id_obj = id;
  k.ksztalt.linia = linia;
  k.ksztalt.czesci.push_back(std::move(pts));
  return k;
}

TEST_F(NarzedziaKlik, TheObjectsUnderAClickGetTheirRegisterLabelsInAColumn) {
  const int64_t dz = obiekt("EGB_DzialkaEwidencyjna", R"({"IdDzialki":"141201_1.0001.12/3"})", "", "PL.DZ.1");
  const int64_t rura = obiekt("GES_PrzewodWodociagowy", R"({"typPrzewodu":"r","srednica":"100"})", "", "PL.W.1");
  const int64_t obok = obiekt("EGB_DzialkaEwidencyjna", R"({"IdDzialki":"141201_1.0001.14"})", "", "PL.DZ.2");
  const int64_t pkt = obiekt("EGB_PunktGraniczny", "{}", "", "PL.P.1");
  mapa_testowa mapa;
  mapa.warstwy["EGB_DzialkaEwidencyjna"] = {
      ksztalt(dz, false, {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}}),
      // Only touched by the 10 cm square: not under the click.
      ksztalt(obok, false, {{5.05, 0}, {30, 0}, {30, 20}, {5.05, 20}, {5.05, 0}})};
  // A pipe running to the south-west through the click.
  mapa.warstwy["GES_PrzewodWodociagowy"] = {ksztalt(rura, true, {{10, 15}, {0, 5}})};
  // This point lies 0.2 from the click, beyond the square's half side of 0.05, so it gets no
  // label.
  mapa.warstwy["EGB_PunktGraniczny"] = {ksztalt(pkt, false, {{5.2, 10}})};
  const point p{5, 10};

  // The list names a layer the map does not have and ends with a separator; neither may stop the
  // call. The order of the names is the order of the labels, so the parcel's comes first and the
  // pipe's second.
  const auto w = dira::wstaw_etykiety_obiektow(m_k, mapa, "Brak|EGB_DzialkaEwidencyjna|GES_PrzewodWodociagowy|EGB_PunktGraniczny|", p);
  ASSERT_TRUE(w.ok);
  ASSERT_EQ(w.nowe.size(), 2u);
  auto a = wiersz("Obj", w.nowe[0]), b = wiersz("Obj", w.nowe[1]);
  EXPECT_EQ(dira::var_txt(a["Etykieta"]), "12/3");
  EXPECT_EQ(dira::var_txt(a["Ref"]), "PL.DZ.1");
  EXPECT_EQ(dira::var_int(a["Align"]), 5);
  EXPECT_EQ(dira::var_float(a["Angle"]), 0);
  // X holds the map's y and Y the map's x: the click at (5, 10) is stored as X 10 and Y 5.
  EXPECT_EQ(dira::tablica_obj(a, "X"), (V{M, 0, 10}));
  EXPECT_EQ(dira::tablica_obj(a, "Y"), (V{M, 0, 5}));
  // The text joins wr with the srednica of 100. Its place follows from the size: 20 tenths of a
  // millimetre at 1:500 is 1 m on the ground, and one and a half of that puts X at 8.5.
  EXPECT_EQ(dira::var_txt(b["Etykieta"]), "wr100");
  EXPECT_EQ(dira::var_txt(b["Ref"]), "PL.W.1");
  // One and a half heights (20 tenths of a millimetre at 1:500) below the first.
  EXPECT_EQ(dira::tablica_obj(b, "X"), (V{M, 0, 10 - 1.5}));
  // Along the pipe under the click although the label stands lower: azimuth 250 grads less 100
  // is 150, turned upright to -50 grads.
  EXPECT_NEAR(dira::var_float(b["Angle"]), -50 * pi / 200, 1e-9);

  // On an atlas sheet of 1:1000 the heights double, and so do the steps.
  const auto at = dira::wstaw_etykiety_obiektow(m_k, mapa, "EGB_DzialkaEwidencyjna|GES_PrzewodWodociagowy|", p, 7, 1000);
  ASSERT_EQ(at.nowe.size(), 2u);
  auto c = wiersz("Obj", at.nowe[1]);
  EXPECT_EQ(dira::var_txt(c["Typ"]), "Etykieta_ATLAS");
  EXPECT_EQ(dira::var_int(c["Dira"]), 7);
  // The size doubles from 20 to 40, so a height is 4 mm at 1:1000, or 4 m on the ground. The step
  // is then 6 m and the second label's X is 4.
  EXPECT_EQ(dira::var_int(wiersz("Obj", at.nowe[0])["Size"]), 40);
  EXPECT_EQ(dira::tablica_obj(c, "X"), (V{M, 0, 10 - 6}));

  // Nothing under the click: nothing stored, no undo group.
  EXPECT_FALSE(dira::wstaw_etykiety_obiektow(m_k, mapa, "EGB_DzialkaEwidencyjna|", {50, 50}).ok);
  // Undoing an insert deletes the row. Only the first call's group is restored, so the atlas
  // labels play no part in this check.
  ASSERT_TRUE(dira::przywroc_wiersze(*m_db, w.grupa));
  EXPECT_FALSE(m_db->retrieve("Obj", w.nowe[0]).has_value());
}

TEST_F(NarzedziaKlik, DrawingsAndClickToolsAreUndoneLikeEveryOtherChange) {
  // The drawing opens its own named undo group, while the text below gets its group and name from
  // the jako_operacja around it.
  const auto r = dira::zapisz_rysunek(m_k, dira::Tgis_tool::gtRect, dira::prostokat({0, 0}, {4, 3}), {});
  dira::napis_t n;
  n.txt = "Rów";
  const int64_t t = dira::jako_operacja(m_k, "Wstawienie tekstu", [&] { return dira::wstaw_tekst(m_k, n, {1, 1}); });
  ASSERT_GT(r.id, 0);
  ASSERT_GT(t, 0);
  // Grouping folds the undo rows of one operation into one line, and the smallest ID puts the
  // operations in the order they were made, which the two name checks rely on.
  auto grupy = m_db->execute_list("select UndoGrupa, UndoNazwa from Undo group by UndoGrupa, UndoNazwa order by min(ID)");
  ASSERT_TRUE(grupy.has_value());
  ASSERT_EQ(grupy->rows.size(), 2u);
  EXPECT_EQ(std::get<std::string>(grupy->rows[0][1]), "Narysowanie obiektu");
  EXPECT_EQ(std::get<std::string>(grupy->rows[1][1]), "Wstawienie tekstu");
  for (const auto& g : grupy->rows) ASSERT_TRUE(dira::przywroc_wiersze(*m_db, std::get<std::string>(g[0])));
  EXPECT_FALSE(m_db->retrieve("Obj", r.id).has_value());
  EXPECT_FALSE(m_db->retrieve("Obj", t).has_value());
  // A write that failed leaves nothing, not even its first rows.
  const auto n0 = m_db->execute_list("select count(*) from Obj")->rows[0][0];
  // The function does write a text and then returns 0, which jako_operacja takes as failure: it
  // passes the 0 on and takes the written row back, so the count of Obj rows must equal n0.
  EXPECT_EQ(dira::jako_operacja(m_k, "Domiar", [&] {
              dira::wstaw_tekst(m_k, n, {2, 2});
              return int64_t{0};
            }),
            0);
  EXPECT_TRUE(m_db->execute_list("select count(*) from Obj")->rows[0][0] == n0);
}

/// An account server answering "prawa" with a fixed body.
class serwer_praw final : public kit::db::rest_client {
 public:
  explicit serwer_praw(kit::db::call_result odp) : m_odp(std::move(odp)) {}
  kit::db::call_result get(std::string_view metoda, const kit::db::query_list&, std::string_view, int64_t) override {
    // Any other method name gets 404, so asking the server for the wrong thing reads as a refusal
    // and fails the rows that expect yes.
    return metoda == "prawa" ? m_odp : kit::db::call_result{404, {}};
  }
  kit::db::call_result put(std::string_view, std::string_view, std::string_view, int64_t) override { return {}; }
  kit::db::call_result del(std::string_view, std::string_view, int64_t) override { return {}; }
  bool time_sync() override { return true; }
  bool sign_in(std::string_view, std::string_view) override { return true; }
  const kit::db::session_user& user() const override { return m_user; }

 private:
  kit::db::call_result m_odp;
  kit::db::session_user m_user;
};

TEST(UslugiSieciowe, OnlyTheServersClearYesShowsTheTools) {
  // A yes needs both status 200 and a JSON true. The text "true", a missing key, a true in a 403
  // answer and an empty answer with status 0 all count as no.
  const struct {
    kit::db::call_result odp;
    bool tak;
  } przypadki[] = {
      {{200, R"({"uslugi_sieciowe":true})"}, true},
      {{200, R"({"uslugi_sieciowe":false})"}, false},
      {{200, R"({"uslugi_sieciowe":"true"})"}, false},
      {{200, R"({})"}, false},
      {{403, R"({"uslugi_sieciowe":true})"}, false},
      {{0, ""}, false},
  };
  for (const auto& c : przypadki) {
    serwer_praw s(c.odp);
    EXPECT_EQ(dira::uslugi_sieciowe_dozwolone(&s), c.tak) << c.odp.status << " " << c.odp.body;
  }
  // Without a client there is nobody to ask, and the answer is no.
  EXPECT_FALSE(dira::uslugi_sieciowe_dozwolone(nullptr));
}

TEST(UslugiSieciowe, TheServiceAccountsAreTheServersToo) {
  // The main service account counts as a service account even when the server says serwis is
  // false, as the second row shows. A 1 or a text "true" is not accepted for either flag.
  const struct {
    kit::db::call_result odp;
    bool serwis, glowny;
  } przypadki[] = {
      {{200, R"({"uslugi_sieciowe":false,"serwis":true,"serwis_glowny":false})"}, true, false},
      {{200, R"({"serwis":false,"serwis_glowny":true})"}, true, true},
      {{200, R"({"serwis":1,"serwis_glowny":"true"})"}, false, false},
      {{403, R"({"serwis":true,"serwis_glowny":true})"}, false, false},
  };
  for (const auto& c : przypadki) {
    serwer_praw s(c.odp);
    const auto p = dira::czytaj_prawa_konta(&s);
    EXPECT_EQ(p.serwis, c.serwis) << c.odp.status << " " << c.odp.body;
    EXPECT_EQ(p.serwis_glowny, c.glowny) << c.odp.status << " " << c.odp.body;
    // Holds for all rows: the first says false outright, the others do not send the key, and the
    // last is refused as well.
    EXPECT_FALSE(p.uslugi_sieciowe) << c.odp.body;
  }
}

}  // namespace
