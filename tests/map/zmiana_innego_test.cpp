// The map's editing tools and another surveyor's change: a vertex edit, a move, a rotation, a
// deletion, a topology repair, a change of layer, a label's edit and the join of descriptive
// and graphic parcels over an object someone else stored (or deleted) since the map read it
// are refused, nothing written; the map then reads the object again and the same edit goes
// through. An object nobody else touched is stored, and again after the tool's own save. A
// change of layer skips what someone else deleted and moves the rest. On the project file and,
// as "Serwer/", on a served copy, the other surveyor on a connection of their own.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "common/konwersje.h"
#include "map/edycja_etykiet.h"
#include "map/laczenie_dzialek.h"
#include "map/mapa_projektu.h"
#include "map_service/naprawa.h"
#include "map/przeksztalcenia.h"
#include "map/usuwanie.h"
#include "map/wierzcholki.h"
#include "map/zmiana_warstwy.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"
#include "support/czekanie.h"

namespace {

namespace gis = kit::gis;
using V = std::vector<double>;
constexpr double M = 1e20;
const QString dzialki = QStringLiteral("EGB_DzialkaEwidencyjna");

enum class narzedzie {
  wierzcholek,
  wierzcholek_sasiada,
  przesuniecie,
  obrot,
  usuniecie,
  naprawa,
  zmiana_warstwy,
  etykieta,
  laczenie
};
enum class inny { nic, zmienil, usunal };

struct przypadek {
  const char* nazwa;
  narzedzie n;
  inny i;
  bool czyj_sasiad;  ///< the other surveyor works on the neighbour B (a label's leader line), not on A
};

const przypadek przypadki[] = {
    {"wierzchołek, nikt inny", narzedzie::wierzcholek, inny::nic, false},
    {"wierzchołek, inny zmienił", narzedzie::wierzcholek, inny::zmienil, false},
    {"wierzchołek, inny usunął", narzedzie::wierzcholek, inny::usunal, false},
    {"wierzchołek wspólny, inny zmienił sąsiada", narzedzie::wierzcholek_sasiada, inny::zmienil, true},
    {"wierzchołek wspólny, nikt inny", narzedzie::wierzcholek_sasiada, inny::nic, true},
    {"przesunięcie, nikt inny", narzedzie::przesuniecie, inny::nic, false},
    {"przesunięcie, inny zmienił", narzedzie::przesuniecie, inny::zmienil, false},
    {"przesunięcie, inny usunął", narzedzie::przesuniecie, inny::usunal, false},
    {"obrót, nikt inny", narzedzie::obrot, inny::nic, false},
    {"obrót, inny zmienił", narzedzie::obrot, inny::zmienil, false},
    {"usunięcie, nikt inny", narzedzie::usuniecie, inny::nic, false},
    {"usunięcie, inny zmienił", narzedzie::usuniecie, inny::zmienil, false},
    {"usunięcie, inny usunął", narzedzie::usuniecie, inny::usunal, false},
    {"naprawa topologii, nikt inny", narzedzie::naprawa, inny::nic, false},
    {"naprawa topologii, inny zmienił", narzedzie::naprawa, inny::zmienil, false},
    {"zmiana warstwy, nikt inny", narzedzie::zmiana_warstwy, inny::nic, false},
    {"zmiana warstwy, inny zmienił", narzedzie::zmiana_warstwy, inny::zmienil, false},
    {"etykieta, nikt inny", narzedzie::etykieta, inny::nic, false},
    {"etykieta, inny zmienił", narzedzie::etykieta, inny::zmienil, false},
    {"etykieta, inny usunął", narzedzie::etykieta, inny::usunal, false},
    {"etykieta, inny zmienił jej odnośnik", narzedzie::etykieta, inny::zmienil, true},
    {"połączenie działek, nikt inny", narzedzie::laczenie, inny::nic, false},
    {"połączenie działek, inny zmienił działkę graficzną", narzedzie::laczenie, inny::zmienil, false},
};

class ZmianaInnego : public dira::test::maly_projekt {
 protected:
  int64_t dzialka(const V& x, const V& y, const std::string& attr = "{}") {
    auto r = m_db->new_record("Obj");
    r["Typ"] = "EGB_DzialkaEwidencyjna";
    r["Visible"] = true;
    r["Attr"] = attr;
    dira::ustaw_tablice_obj(r, "X", x);
    dira::ustaw_tablice_obj(r, "Y", y);
    return m_db->add("Obj", r);
  }
  /// Every stored row, the undo list and the archive, as they are.
  std::string wszystko() {
    std::string out;
    for (const char* sql : {"select id, typ, quote(x), quote(y), time from Obj order by id",
                            "select count(*) from Undo", "select count(*) from ArchObj"}) {
      auto t = m_db->execute_list(sql);
      EXPECT_TRUE(t.has_value()) << sql;
      if (!t) continue;
      for (const auto& r : t->rows) {
        for (const auto& c : r) out += dira::var_txt(c) + "|";
        out += "\n";
      }
    }
    return out;
  }
  /// The shape of object `id` on whichever layer shows it.
  gis::shape* shp(int64_t id) {
    for (auto* l : m_map.layers())
      if (l->is_vector() && static_cast<gis::vector_layer*>(l)->find_field("id_obj") >= 0)
        if (auto* s = static_cast<gis::vector_layer*>(l)->find_first({.where = "id_obj=" + std::to_string(id)})) return s;
    return nullptr;
  }
  /// A label "12/3" at (5 N, 5 E) and its leader line.
  std::pair<int64_t, int64_t> etykieta_z_odnosnikiem() {
    auto e = m_db->new_record("Obj");
    e["Typ"] = "Etykieta";
    e["Visible"] = true;
    e["Etykieta"] = "12/3";
    e["Align"] = int64_t{1};
    e["Size"] = int64_t{18};
    dira::ustaw_tablice_obj(e, "X", {M, 0, 5});
    dira::ustaw_tablice_obj(e, "Y", {M, 0, 5});
    const int64_t id = m_db->add("Obj", e);
    auto o = m_db->new_record("Obj");
    o["Typ"] = "Odnosnik";
    o["Visible"] = true;
    o["Redakcja"] = id;
    dira::ustaw_tablice_obj(o, "X", {M, 2, 4, 5});
    dira::ustaw_tablice_obj(o, "Y", {M, 2, 4, 5});
    return {id, m_db->add("Obj", o)};
  }

  /// Runs the tool on parcel `a` as the map frame does (the vertex at the corner (10 N, 10 E)
  /// dragged to (11 E, 12 N), and the shared one of `b` with it; a drag by 5 m east; a turn of
  /// 90 px; the deletion); the object it refused, 0 when none; `zapisane` whether it stored.
  int64_t wykonaj(narzedzie n, int64_t a, bool& zapisane) {
    const auto* odczyty = &m_mapa.odczyty();
    switch (n) {
      case narzedzie::wierzcholek:
      case narzedzie::wierzcholek_sasiada: {
        auto* s = shp(a);
        if (!s) {
          ADD_FAILURE() << "no shape of " << a;
          return 0;
        }
        std::vector<gis::point> pts;
        for (int i = 0; i < s->part_size(0) - 1; ++i) pts.push_back(s->get_point(0, i));
        dira::zmiany_punktow z;
        z.zapamietaj(0, 2, {11, 12}, pts, s->uid(), dzialki);
        s->set_point(0, 2, {11, 12});
        const auto w = dira::zapisz_edycje_wierzcholkow(
            m_k, m_map, dzialki, s->uid(), z.lista(),
            [&](const std::vector<QString>& o) { return n == narzedzie::wierzcholek_sasiada ? o : std::vector<QString>{}; },
            0, odczyty);
        zapisane = w.zapisane;
        // The frame shows what the project holds: the objects written, or the layer again.
        for (const int64_t id : w.zmienione) m_mapa.refresh_one_obj(id);
        if (!w.zapisane) m_mapa.refresh_layer(dzialki, 0);
        if (w.zmieniony > 0) m_mapa.refresh_one_obj(w.zmieniony);
        return w.zmieniony;
      }
      case narzedzie::przesuniecie:
      case narzedzie::obrot: {
        const auto r = n == narzedzie::obrot ? dira::rodzaj_przeksztalcenia::obrot : dira::rodzaj_przeksztalcenia::przesuniecie;
        const auto w = dira::przeksztalc_obiekty(m_k, {a}, r, {{0, 0}, {5, 0}, 200, 290}, 0, odczyty);
        zapisane = w.zapisane;
        for (const int64_t id : w.przeksztalcone) m_mapa.refresh_one_obj(id);
        if (w.zmieniony > 0) m_mapa.refresh_one_obj(w.zmieniony);
        return w.zmieniony;
      }
      case narzedzie::usuniecie: {
        const auto w = dira::usun_zaznaczone(m_k, {{dzialki, a}}, 0, odczyty);
        zapisane = w.zapisane;
        if (w.zmieniony > 0) m_mapa.refresh_one_obj(w.zmieniony);
        for (const int64_t id : w.usuniete) m_mapa.refresh_one_obj(id);
        return w.zmieniony;
      }
      case narzedzie::naprawa: {
        auto* s = shp(a);
        if (!s) {
          ADD_FAILURE() << "no shape of " << a;
          return 0;
        }
        const auto w = dira::napraw_ksztalt(m_k, *static_cast<gis::vector_layer*>(m_map.get(dzialki)), *s, odczyty);
        zapisane = w.ok && !w.naprawione.empty();
        for (const auto& n : w.naprawione) m_mapa.refresh_one_obj(n.id);
        if (w.zmieniony > 0) m_mapa.refresh_one_obj(w.zmieniony);
        return w.zmieniony;
      }
      case narzedzie::zmiana_warstwy: {
        // To "Moje notatki", and from there on to "Grafika".
        const auto typ = m_db->one_field_value("Obj", "Typ", "id=?", {a});
        const QString cel = typ && dira::var_txt(*typ) == "Moje notatki" ? QStringLiteral("Grafika") : QStringLiteral("Moje notatki");
        const auto w = dira::zmien_warstwe(m_k, {a}, cel, false, 0, odczyty);
        zapisane = w.zapisane;
        for (const int64_t id : w.obiekty) m_mapa.refresh_one_obj(id);
        if (w.zmieniony > 0) m_mapa.refresh_one_obj(w.zmieniony);
        return w.zmieniony;
      }
      case narzedzie::etykieta: {
        // The dialog's text with "a" added; a label gone from the project is saved as the map had it.
        auto e = dira::czytaj_etykiete_mapy(m_k, a).value_or(dira::etykieta_edycji{.id = a});
        e.etykieta += "a";
        const auto w = dira::zapisz_etykiete_mapy(m_k, e, 500, 0, odczyty);
        zapisane = w.ok;
        for (const int64_t id : {a, w.id_odnosnika})
          if (w.ok && id > 0) m_mapa.refresh_one_obj(id);
        if (w.zmieniony > 0) m_mapa.refresh_one_obj(w.zmieniony);
        return w.zmieniony;
      }
      case narzedzie::laczenie: {
        const auto w = dira::polacz_dzialki_opis_graf(m_k, odczyty);
        zapisane = w.ok && w.polaczone > 0;
        if (w.ok) m_mapa.wczytaj_mape(m_k, 0);  // as the window opens the project again
        if (w.zmieniony > 0) m_mapa.refresh_one_obj(w.zmieniony);
        return w.zmieniony;
      }
    }
    return 0;
  }

  gis::map m_map;
  dira::mapa_projektu m_mapa{m_map};
};

TEST_F(ZmianaInnego, TheToolsRefuseAnObjectStoredByAnotherSinceTheMapReadItAndStoreTheRest) {
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    ASSERT_TRUE(m_db->execute("delete from Obj"));
    // Parcel A west of easting 10, B east of it: their common vertex (10 N, 10 E).
    // For the repair A crosses itself: its corners in the order of a bow tie. For the join A is
    // the graphic half of a parcel whose descriptive half has no geometry (not on the map). For
    // a label A is the label, B its leader line.
    const std::string idd = R"({"idDzialki":"1.0001.12/3"})";
    int64_t a = 0, b = 0;
    if (p.n == narzedzie::etykieta) {
      std::tie(a, b) = etykieta_z_odnosnikiem();
    } else {
      a = p.n == narzedzie::naprawa ? dzialka({M, 1, 0, 10, 0, 10, 0}, {M, 1, 0, 0, 10, 10, 0})
                                    : dzialka({M, 1, 0, 10, 10, 0, 0}, {M, 1, 0, 0, 10, 10, 0}, idd);
      b = dzialka({M, 1, 0, 10, 10, 0, 0}, {M, 1, 10, 10, 20, 20, 10});
    }
    if (p.n == narzedzie::laczenie) {
      const int64_t opisowa = dzialka({}, {}, idd);
      ASSERT_TRUE(m_db->update_field("Obj", opisowa, "Visible", false));
    }
    m_mapa.wczytaj_mape(m_k, 0);
    const int64_t cel = p.czyj_sasiad ? b : a;
    if (p.i != inny::nic) {
      // The stamps count milliseconds: the other's save comes clearly after the map's reading.
      dira::test::po_milisekundach();
      auto db2 = drugie_polaczenie();
      ASSERT_TRUE(db2);
      if (p.i == inny::usunal) {
        ASSERT_TRUE(db2->remove("Obj", cel));
      } else {
        auto r = db2->retrieve("Obj", cel);
        ASSERT_TRUE(r);
        // Moved east so that it starts at easting 30.
        auto y = dira::tablica_obj(*r, "Y");
        ASSERT_GE(y.size(), 3u);
        const double od = *std::min_element(y.begin() + 2, y.end());
        for (size_t i = 2; i < y.size(); ++i) y[i] += 30 - od;
        dira::ustaw_tablice_obj(*r, "Y", y);
        ASSERT_TRUE(db2->update("Obj", *r));
      }
    }
    const std::string przed = wszystko();
    bool zapisane = false;
    const int64_t zmieniony = wykonaj(p.n, a, zapisane);
    if (p.i == inny::nic) {
      EXPECT_TRUE(zapisane);
      EXPECT_EQ(zmieniony, 0);
      EXPECT_NE(wszystko(), przed);
      if (p.n == narzedzie::usuniecie || p.n == narzedzie::naprawa || p.n == narzedzie::laczenie)
        continue;  // nothing left to do
      // The map took its own save's stamps: the next edit of the object is no conflict.
      const int64_t znowu = wykonaj(p.n, a, zapisane);
      EXPECT_TRUE(zapisane) << "a second edit of one's own change";
      EXPECT_EQ(znowu, 0);
      continue;
    }
    EXPECT_FALSE(zapisane);
    EXPECT_EQ(zmieniony, cel);
    EXPECT_EQ(wszystko(), przed) << "nothing written: no row, no undo entry, no archive copy";
    // The map shows the other's change: the object where they put it, or gone.
    if (p.i == inny::usunal) {
      EXPECT_EQ(shp(cel), nullptr);
      continue;
    }
    auto* s = shp(cel);
    ASSERT_TRUE(s);
    EXPECT_NEAR(s->bounds().xmin, 30, 1e-9);
    if (!p.czyj_sasiad && s->type() == gis::shape_type::polygon)
      EXPECT_NEAR(s->get_point(0, 2).x, 40, 1e-9) << "the refused edit is not on the map";
    // Read again, the same edit over the other's change is stored.
    const int64_t znowu = wykonaj(p.n, a, zapisane);
    EXPECT_TRUE(zapisane) << "after the map read the object again";
    EXPECT_EQ(znowu, 0);
  }
}

// What the other surveyor deleted after the map read it is skipped by a change of layer, not
// refused: the rest is moved (or copied), the deleted ones named for the message and gone from
// the map; with nothing left, nothing is written.
TEST_F(ZmianaInnego, AChangeOfLayerSkipsWhatAnotherDeletedAndChangesTheRest) {
  const struct {
    const char* nazwa;
    bool kopia;
    bool usun_a, usun_b;
    size_t przeniesione;  // objects of "Moje notatki" afterwards
  } przypadki[] = {
      {"przeniesienie, nikt inny", false, false, false, 2},
      {"przeniesienie, inny usunął jeden", false, true, false, 1},
      {"kopia, inny usunął jeden", true, true, false, 1},
      {"przeniesienie, inny usunął oba", false, true, true, 0},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    ASSERT_TRUE(m_db->execute("delete from Obj"));
    const int64_t a = dzialka({M, 1, 0, 10, 10, 0, 0}, {M, 1, 0, 0, 10, 10, 0});
    const int64_t b = dzialka({M, 1, 0, 10, 10, 0, 0}, {M, 1, 10, 10, 20, 20, 10});
    m_mapa.wczytaj_mape(m_k, 0);
    std::vector<int64_t> usuniete;
    {
      auto db2 = drugie_polaczenie();
      ASSERT_TRUE(db2);
      for (const auto& [id, usun] : {std::pair{a, p.usun_a}, std::pair{b, p.usun_b}})
        if (usun) {
          ASSERT_TRUE(db2->remove("Obj", id));
          usuniete.push_back(id);
        }
    }
    const std::string przed = wszystko();
    const auto w = dira::zmien_warstwe(m_k, {a, b, a}, QStringLiteral("Moje notatki"), p.kopia, 0, &m_mapa.odczyty());
    EXPECT_EQ(w.zmieniony, 0) << "skipped, not refused";
    EXPECT_EQ(w.pominiete, usuniete);
    EXPECT_EQ(w.obiekty.size(), p.przeniesione);
    EXPECT_EQ(w.zapisane, p.przeniesione > 0);
    if (p.przeniesione == 0) EXPECT_EQ(wszystko(), przed) << "nothing to change, nothing written";
    const auto t = m_db->execute_list("select count(*) from Obj where typ='Moje notatki'");
    ASSERT_TRUE(t);
    EXPECT_EQ(dira::var_int(t->rows[0][0]), static_cast<int64_t>(p.przeniesione));
    if (!p.kopia)
      for (const int64_t id : {a, b})
        if (!std::count(usuniete.begin(), usuniete.end(), id)) EXPECT_EQ(dira::var_txt(wiersz("Obj", id)["Typ"]), "Moje notatki");
    for (const int64_t id : w.pominiete) m_mapa.refresh_one_obj(id);
    for (const int64_t id : usuniete) EXPECT_EQ(shp(id), nullptr) << id << " is gone from the map";
  }
}

}  // namespace
