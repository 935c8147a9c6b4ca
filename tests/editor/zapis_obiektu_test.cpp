// Saving edited objects of a generated 2021 county project: versions and archive copies, one
// transaction, the redaction of the object as written, labels and shared points, and an undo
// that gives back the object tables byte for byte.
#include "editor/zapis_obiektu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <numbers>
#include <optional>
#include <set>
#include <unistd.h>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "editor/nowy_obiekt.h"
#include "editor_fixture.h"
#include "gml/redakcja_mapy.h"
#include "kit/json/doc.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_obj.h"
#include "model/projekt_serwera.h"
#include "kit/db/db_test_util.h"

namespace dira {
namespace {

constexpr const char* stamp = "2024-05-06T07:08:09";

class Zapis : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!p.gotowy()) GTEST_SKIP() << "gen_gml.py or python3 not available";
  }
  std::string attr(int64_t id, const char* nazwa, const char* tabela = "Obj") {
    const auto r = p.db().retrieve(tabela, "id=?", {id}, "id,attr");
    if (!r) return "<brak>";
    auto d = kit::json::doc::parse(var_txt((*r)["Attr"]));
    return json_txt(nazwa, d ? &*d : nullptr);
  }
  static void ustaw(stan_edytora& s, const std::string& nazwa, const std::string& v) {
    for (auto& w : s.wiersze)
      if (w.nazwa == nazwa) {
        w.wartosc = v;
        return;
      }
    FAIL() << "no row " << nazwa;
  }
  test::projekt_edycji p;
};

kontekst_edycji z_redakcja(kontekst_edycji k) {
  k.redakcja = [](kit::db::store& db, int64_t id, const std::string& kod) {
    ustawienia_redakcji u;
    u.ob_id = id;
    u.kod_do_redakcji = kod;
    u.schemat = &kodek_obj::schemat_2021();
    return redakcja_mapy(db, u).ok;
  };
  return k;
}

std::string attr_po_stary(const kit::db::record& r) {
  auto d = kit::json::doc::parse(var_txt(r["Attr"]));
  return json_txt("dodatkoweInformacje", d ? &*d : nullptr);
}
std::string attr_wersji(const kit::db::record& r) {
  auto d = kit::json::doc::parse(var_txt(r["Attr"]));
  return json_txt("wersjaId", d ? &*d : nullptr);
}

TEST_F(Zapis, NewVersionArchivesTheOldOneAndAnInPlaceSaveDoesNot) {
  const auto k = p.kontekst();
  const int64_t id = p.pierwszy("EGB_DzialkaEwidencyjna");
  const auto stary = p.db().retrieve("Obj", "id=?", {id});
  ASSERT_TRUE(stary);
  auto s = otworz_obiekt(k, id);
  ustaw(s, "dodatkoweInformacje", "po zmianie");
  const auto w = zapisz_ob(k, s, {.nowa_wersja = true});
  ASSERT_TRUE(w.ok) << w.szczegoly;
  EXPECT_EQ(w.id, id);

  const std::string gml_id = var_txt((*stary)["GML_Id"]);
  EXPECT_EQ(p.ile("select count(*) from ArchObj where GML_Id='" + gml_id + "'"), 1);
  ASSERT_GT(w.id_archiwum, 0);
  // The copy is the version as it was, closed by the save's time stamp.
  EXPECT_EQ(attr(w.id_archiwum, "dodatkoweInformacje", "ArchObj"), attr_po_stary(*stary));
  EXPECT_EQ(attr(w.id_archiwum, "koniecWersjaObiekt", "ArchObj"), stamp);
  EXPECT_EQ(attr(w.id_archiwum, "wersjaId", "ArchObj"), attr_wersji(*stary));
  // The live row is the new version.
  EXPECT_EQ(attr(id, "wersjaId"), stamp);
  EXPECT_EQ(attr(id, "startWersjaObiekt"), stamp);
  EXPECT_EQ(attr(id, "dodatkoweInformacje"), "po zmianie");
  EXPECT_EQ(p.ile("select zGML from Obj where id=" + std::to_string(id)), 3);

  const int64_t drugi = p.pierwszy("EGB_DzialkaEwidencyjna", "id>" + std::to_string(id));
  const std::string wersja = attr(drugi, "wersjaId");
  auto s2 = otworz_obiekt(k, drugi);
  ustaw(s2, "dodatkoweInformacje", "w miejscu");
  ASSERT_TRUE(zapisz_ob(k, s2, {.nowa_wersja = false}).ok);
  EXPECT_EQ(attr(drugi, "wersjaId"), wersja);
  EXPECT_EQ(p.ile("select count(*) from ArchObj"), 1);
}

/// The schema member a stored member name belongs to ("numerKW_2" -> "numerKW").
std::string czlonek_nazwy(std::string n) {
  for (const char* p : {"OFU_", "OZU_", "OZK_", "powierzchnia_", "powierzchnia#uom_", "EGB_Klasouzytek_"})
    if (n.starts_with(p)) return "klasouzytek";
  if (const auto h = n.find('#'); h != std::string::npos) n.resize(h);
  if (const auto u = n.rfind('_'); u != std::string::npos && u + 1 < n.size() &&
                                   n.find_first_not_of("0123456789", u + 1) == std::string::npos)
    n.resize(u);
  return n;
}

/// The members of a document, each once, that the schema's order lists.
std::vector<std::string> kolejnosc_dokumentu(const std::string& json, const std::vector<std::string>& schemat) {
  std::vector<std::string> out;
  auto d = kit::json::doc::parse(json);
  if (!d) return out;
  auto root = d->root();
  for (size_t i = 0; i < root.size(); ++i) {
    const auto n = czlonek_nazwy(std::string(root.name(i)));
    if (std::find(schemat.begin(), schemat.end(), n) != schemat.end() && std::find(out.begin(), out.end(), n) == out.end())
      out.push_back(n);
  }
  return out;
}

bool w_kolejnosci(const std::vector<std::string>& czesc, const std::vector<std::string>& calosc) {
  size_t i = 0;
  for (const auto& c : calosc)
    if (i < czesc.size() && czesc[i] == c) ++i;
  return i == czesc.size();
}

TEST_F(Zapis, EditSaveUndoRedoOfParcelBuildingAndUtilityLine) {
  const auto k = z_redakcja(p.kontekst());
  const auto xsd = test::shared_data("datafolder/xsd");
  const struct {
    const char* klasa;
    const char* plik;
    const char* atrybut;
  } obiekty[] = {
      {"EGB_DzialkaEwidencyjna", "egib.xsd", "dodatkoweInformacje"},
      {"EGB_Budynek", "egib.xsd", "dodatkoweInformacje"},
      {"GES_PrzewodElektroenergetyczny", "gesut.xsd", "informacjaDodatkowa"},
      {"OT_Skarpa", "bdot.xsd", "informacjaDodatkowa"},  // its hatching is redaction drawn anew
  };
  for (const auto& o : obiekty) {
    SCOPED_TRACE(o.klasa);
    const int64_t id = p.pierwszy(o.klasa);
    ASSERT_GT(id, 0);
    {
      // A first save draws the object's redaction, so that the save under test replaces it.
      auto s0 = otworz_obiekt(k, id);
      ASSERT_TRUE(zapisz_ob(k, s0, {}).ok);
    }
    const std::string red = "select count(*) from Obj where typ like 'RED_%' and redakcja=" + std::to_string(id);
    const int red_przed = p.ile(red);
    const std::string przed = test::zrzut_tabel(p.plik());
    if (przed.empty()) GTEST_SKIP() << "sqlite3 not available";

    auto s = otworz_obiekt(k, id);
    const auto schemat = test::kolejnosc_ze_schematu(xsd / o.plik, o.klasa);
    std::vector<std::string> wiersze;
    for (const auto& w : s.wiersze)
      if (wiersze.empty() || wiersze.back() != w.nazwa) wiersze.push_back(w.nazwa);
    EXPECT_EQ(wiersze, schemat);

    ustaw(s, o.atrybut, "zmiana");
    auto& v = s.geometria.elementy.at(0).wierzcholki.at(1);
    *v.x += 0.25;
    s.etykiety.clear();
    ASSERT_TRUE(dodaj_domyslna_etykiete(k, s) || s.etykiety.empty());
    for (auto& e : s.etykiety) e.odn = true;
    s.zmiana_ety = true;

    const auto w = zapisz_ob(k, s, {.nowa_wersja = true});
    ASSERT_TRUE(w.ok) << w.szczegoly;
    const std::string po = test::zrzut_tabel(p.plik());
    EXPECT_NE(po, przed);
    EXPECT_EQ(p.ile(red), red_przed);
    EXPECT_EQ(p.ile("select count(*) from ArchObj where id=" + std::to_string(w.id_archiwum)), 1);

    // What was written follows the schema's order.
    const auto zapisany = p.db().retrieve("Obj", "id=?", {id});
    EXPECT_TRUE(w_kolejnosci(kolejnosc_dokumentu(var_txt((*zapisany)["Attr"]), schemat), schemat));
    EXPECT_TRUE(w_kolejnosci(kolejnosc_dokumentu(var_txt((*zapisany)["Links"]), schemat), schemat));

    ASSERT_TRUE(przywroc_wiersze(p.db(), w.grupa_cofania));
    EXPECT_EQ(test::zrzut_tabel(p.plik()), przed);
    ASSERT_TRUE(przywroc_wiersze(p.db(), w.grupa_cofania));
    EXPECT_EQ(test::zrzut_tabel(p.plik()), po);
    ASSERT_TRUE(przywroc_wiersze(p.db(), w.grupa_cofania));
    EXPECT_EQ(test::zrzut_tabel(p.plik()), przed);
  }
}

// The symbol code an object has stays through a save unless what it is made of changes: a
// 2015 project's parcel code, an unknown building code; an attribute the code is read from
// ("EGBU" a building with no storey above ground and two below: "EGBUP") or a new class (a
// survey point with stabilisation 3 becoming a boundary point: "EGPGS") give the table's code.
TEST_F(Zapis, ASaveKeepsTheSymbolCodeUnlessItsClassOrItsAttributesChangeIt) {
  const auto k = p.kontekst();
  auto pkt = p.db().new_record("Obj");
  pkt["Typ"] = std::string("Punkty");
  pkt["Kod"] = std::string("PKT1");
  pkt["Attr"] = std::string(R"({"Numer":"1207","STB":"3"})");
  ustaw_tablice_obj(pkt, "X", {1e20, 0, 5781300.12});
  ustaw_tablice_obj(pkt, "Y", {1e20, 0, 7523100.34});
  const int64_t punkt = p.db().add("Obj", pkt);
  ASSERT_GT(punkt, 0);
  const struct {
    const char* opis;
    int64_t id;
    const char* kod;
    std::vector<std::pair<const char*, const char*>> zmiany;
    const char* klasa;  // a class the object takes, or nullptr
    const char* kod_po;
  } przypadki[] = {
      {"parcel of a 2015 project", p.pierwszy("EGB_DzialkaEwidencyjna"), "EGBD03", {{"dodatkoweInformacje", "zmiana"}},
       nullptr, "EGBD03"},
      {"building, a remark", p.pierwszy("EGB_Budynek"), "BUD_STARY", {{"dodatkoweInformacje", "zmiana"}}, nullptr,
       "BUD_STARY"},
      {"building, its storeys", p.pierwszy("EGB_Budynek", "id>" + std::to_string(p.pierwszy("EGB_Budynek"))),
       "BUD_STARY", {{"liczbaKondygnacjiNadziemnych", "0"}, {"liczbaKondygnacjiPodziemnych", "2"}}, nullptr, "EGBUP"},
      {"survey point made a boundary point", punkt, "PKT1", {}, "EGB_PunktGraniczny", "EGPGS"},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.opis);
    ASSERT_GT(c.id, 0);
    ASSERT_TRUE(p.db().execute("update Obj set Kod=? where id=?", {std::string(c.kod), c.id}));
    auto s = otworz_obiekt(k, c.id);
    if (c.klasa) zmien_klase(k, s, c.klasa);
    for (const auto& [nazwa, v] : c.zmiany) ustaw(s, nazwa, v);
    const auto w = zapisz_ob(k, s, {.nowa_wersja = true});
    ASSERT_TRUE(w.ok) << w.szczegoly;
    EXPECT_EQ(var_txt(p.db().one_field_value("Obj", "Kod", "id=?", {c.id}).value_or(kit::value{})), c.kod_po);
  }
}

TEST_F(Zapis, ASaveRedrawsTheRedactionOfAnObjectAlreadyMarkedAsRedacted) {
  // After an import's redaction every object drawn for carries its mark; a save must still draw it anew.
  const auto k = z_redakcja(p.kontekst());
  const int64_t id = p.pierwszy("OT_Skarpa");
  ASSERT_GT(id, 0);
  {
    auto s0 = otworz_obiekt(k, id);
    ASSERT_TRUE(zapisz_ob(k, s0, {}).ok);
  }
  const std::string red = "select count(*) from Obj where typ like 'RED_%' and redakcja=" + std::to_string(id);
  const int narysowane = p.ile(red);
  ASSERT_GT(narysowane, 0) << "an embankment's hatching is redaction";
  ASSERT_TRUE(p.db().execute("update Obj set Redakcja=0 where id=?", {id}));
  auto s = otworz_obiekt(k, id);
  ASSERT_TRUE(zapisz_ob(k, s, {}).ok);
  EXPECT_EQ(p.ile(red), narysowane);
}

TEST_F(Zapis, AnAddedObjectIsRedactedUnderItsOwnNewId) {
  auto k = p.kontekst();
  std::vector<int64_t> redagowane;
  k.redakcja = [&](kit::db::store&, int64_t id, const std::string&) {
    redagowane.push_back(id);
    return true;
  };
  auto s = otworz_obiekt(k, 0, false);
  auto o = p.db().new_record("Obj");
  o["Typ"] = std::string("GES_PrzewodElektroenergetyczny");
  init_obiekt(k, s, o);
  s.typ_ob_start = "GES_PrzewodElektroenergetyczny";
  s.geometria = nowa_geometria(element_linia);
  ASSERT_TRUE(dodaj_wierzcholki(s.geometria, 0, {{5800000.0, 7500000.0}, {5800010.0, 7500010.0}}));
  ustaw(s, "status", "i");
  ustaw(s, "zrodlo", "O");
  const auto w = zapisz_ob(k, s, {});
  ASSERT_TRUE(w.ok) << w.szczegoly;
  EXPECT_GT(w.id, 0);
  EXPECT_EQ(redagowane, std::vector<int64_t>{w.id});
  EXPECT_EQ(attr(w.id, "status"), "i");
  EXPECT_EQ(tablica_obj(*p.db().retrieve("Obj", "id=?", {w.id}), "X"),
            (std::vector<double>{1e20, 2, 5800000, 5800010}));
}

TEST_F(Zapis, AFailedStepLeavesTheProjectAsItWas) {
  auto k = p.kontekst();
  k.redakcja = [](kit::db::store&, int64_t, const std::string&) { return false; };
  const int64_t id = p.pierwszy("EGB_Budynek");
  const std::string przed = test::zrzut_tabel(p.plik());
  const int undo = p.ile("select count(*) from Undo");
  const std::string stara = attr(id, "dodatkoweInformacje");
  auto s = otworz_obiekt(k, id);
  ustaw(s, "dodatkoweInformacje", "nie zostanie");
  const auto w = zapisz_ob(k, s, {.nowa_wersja = true});
  EXPECT_FALSE(w.ok);
  EXPECT_EQ(w.blad, blad_zapisu::baza);
  EXPECT_EQ(p.ile("select count(*) from Undo"), undo);
  EXPECT_EQ(attr(id, "dodatkoweInformacje"), stara);
  if (!przed.empty()) EXPECT_EQ(test::zrzut_tabel(p.plik()), przed);
  EXPECT_EQ(p.ile("select count(*) from ArchObj"), 0);
}

// Two surveyors edit the project at once, each through a connection of their own: changes of
// different objects are both stored; of one object, the second save is refused with its
// message, the first kept, and the second edit stays in its editor. On the project file and on
// a served copy of it (the test cluster of DIRA_PG_TEST).
/// Two surveyors' connections to the test's project: to its file, or to a served copy of it
/// made on the test cluster (DIRA_PG_TEST), dropped with the object; each with its editor's
/// context.
struct dwa_polaczenia {
  std::unique_ptr<kit::db::store> a, b;
  std::string schemat;
  std::optional<kontekst_edycji> ka, kb;

  /// False (told why) when the served copy cannot be made: no cluster.
  bool otworz(test::projekt_edycji& p, bool serwer) {
    if (!serwer) {
      a = std::make_unique<kit::db::store>(std::move(*kit::db::connection::open(p.plik())), p.db().schema());
      b = std::make_unique<kit::db::store>(std::move(*kit::db::connection::open(p.plik())), p.db().schema());
    } else {
      const std::string info = kit::db::test::test_server();
      if (info.empty()) {
        std::cout << kit::db::test::no_server_message << "\n";
        return false;
      }
      static int kolejny = 0;
      schemat = "edycja_" + std::to_string(::getpid()) + "_" + std::to_string(++kolejny);
      const auto w = utworz_projekt_serwera({info, schemat, p.plik(), {}});
      EXPECT_TRUE(w.ok) << w.tekst;
      if (!w.ok) return false;
      for (auto* s : {&a, &b}) {
        auto c = kit::db::connection::open_server(info, {.schema = schemat, .create = false});
        EXPECT_TRUE(c.has_value()) << c.error().text;
        if (!c) return false;
        *s = std::make_unique<kit::db::store>(std::move(*c), p.db().schema());
      }
    }
    const auto k = p.kontekst();
    ka.emplace(kontekst_edycji{*a, k.txsd});
    kb.emplace(kontekst_edycji{*b, k.txsd});
    for (auto* x : {&*ka, &*kb}) {
      x->opcje = k.opcje;
      x->schemat = &kodek_obj::schemat_2021();
      x->epsg = "2178";
      x->znacznik = k.znacznik;
    }
    return true;
  }
  ~dwa_polaczenia() {
    ka.reset();
    kb.reset();
    a.reset();
    b.reset();
    if (!schemat.empty())
      if (auto c = kit::db::connection::open_server(kit::db::test::test_server(), {.schema = "public", .create = false}))
        (*c)->exec("DROP SCHEMA " + schemat + " CASCADE");
  }
};

TEST_F(Zapis, TheSecondSaveOfAnObjectChangedMeanwhileIsRefusedAndKeepsTheEdit) {
  for (const bool serwer : {false, true}) {
    SCOPED_TRACE(serwer ? "served project" : "project file");
    dwa_polaczenia d;
    if (!d.otworz(p, serwer)) continue;
    auto& a = d.a;
    auto& ka2 = *d.ka;
    auto& kb2 = *d.kb;
    const int64_t dzialka = p.pierwszy("EGB_DzialkaEwidencyjna"), budynek = p.pierwszy("EGB_Budynek");
    auto sa = otworz_obiekt(ka2, dzialka), sb = otworz_obiekt(kb2, dzialka), sb2 = otworz_obiekt(kb2, budynek);
    ustaw(sa, "dodatkoweInformacje", "od geodety A");
    ustaw(sb, "dodatkoweInformacje", "od geodety B");
    ustaw(sb2, "dodatkoweInformacje", "budynek od B");
    ASSERT_TRUE(zapisz_ob(ka2, sa, {}).ok);
    ASSERT_TRUE(zapisz_ob(kb2, sb2, {}).ok) << "another object: stored beside A's change";
    const auto w = zapisz_ob(kb2, sb, {});
    EXPECT_FALSE(w.ok);
    EXPECT_EQ(w.blad, blad_zapisu::zmieniony);
    const auto wartosc = [](kit::db::store& db, int64_t id) {
      const auto r = db.retrieve("Obj", "id=?", {id}, "id,attr");
      auto d = kit::json::doc::parse(var_txt((*r)["Attr"]));
      return json_txt("dodatkoweInformacje", d ? &*d : nullptr);
    };
    EXPECT_EQ(wartosc(*a, dzialka), "od geodety A") << "the first save is kept";
    EXPECT_EQ(wartosc(*a, budynek), "budynek od B");
    const auto wiersz = std::find_if(sb.wiersze.begin(), sb.wiersze.end(), [](const auto& r) { return r.nazwa == "dodatkoweInformacje"; });
    ASSERT_NE(wiersz, sb.wiersze.end());
    EXPECT_EQ(wiersz->wartosc, "od geodety B") << "the refused edit stays in the editor";
    // Read again, B's editor saves over A's change knowingly.
    auto sb3 = otworz_obiekt(kb2, dzialka);
    ustaw(sb3, "dodatkoweInformacje", "od geodety B");
    ASSERT_TRUE(zapisz_ob(kb2, sb3, {}).ok);
    EXPECT_TRUE(zapisz_ob(kb2, sb3, {}).ok) << "a second save of one's own edit is no conflict";
    EXPECT_EQ(wartosc(*a, dzialka), "od geodety B");
  }
}

// The stale-edit check compared Obj.Time, which writers that change a row by plain SQL left as
// it was (the atlas renumbering, the link conversion, any other tool): another surveyor's
// editor then saved over their change unrefused. The database moves the stamp itself now; the
// check's own lock and a change of the redaction's Tag do not, so they refuse nothing.
TEST_F(Zapis, AChangeByPlainSqlRefusesAnotherSurveyorsSaveOfTheObject) {
  struct przypadek {
    const char* co;
    const char* sql;
    bool odmowa;
  };
  const przypadek przypadki[] = {
      {"the atlas renumbering", "update obj set Attr=?, Etykieta='12' where id=?", true},
      {"the link conversion", "update obj set Links=? where id=?", true},
      {"another tool's update of one column", "update \"Obj\" set \"Kolor\" = coalesce(\"Kolor\", 0) + 1 where \"ID\" = ?", true},
      {"the stale-edit check's lock", "update Obj set Time=Time where ID=?", false},
      {"the redaction's link", "update obj set Tag=7 where id=?", false},
  };
  for (const bool serwer : {false, true}) {
    SCOPED_TRACE(serwer ? "served project" : "project file");
    dwa_polaczenia d;
    if (!d.otworz(p, serwer)) continue;
    for (const auto& c : przypadki) {
      SCOPED_TRACE(c.co);
      const int64_t id = p.pierwszy("EGB_DzialkaEwidencyjna");
      auto s = otworz_obiekt(*d.ka, id);
      ustaw(s, "dodatkoweInformacje", std::string("z edytora po: ") + c.co);
      // The other connection changes the row without a word to the stamp: a member more.
      const auto stary = d.b->retrieve("Obj", "id=?", {id}, "id,attr,links");
      ASSERT_TRUE(stary);
      const auto z_czlonem = [](std::string json) { return "{\"__Nr\":[\"7\"]," + json.substr(1); };
      kit::db::params par;
      if (std::string_view(c.sql).find("Attr=?") != std::string_view::npos)
        par.push_back(z_czlonem(var_txt((*stary)["Attr"])));
      if (std::string_view(c.sql).find("Links=?") != std::string_view::npos)
        par.push_back(z_czlonem(var_txt((*stary)["Links"])));
      par.push_back(id);
      ASSERT_TRUE(d.b->execute(c.sql, par)) << d.b->db().last_error();
      ASSERT_EQ(d.b->db().changes(), 1);
      const auto w = zapisz_ob(*d.ka, s, {});
      EXPECT_EQ(!w.ok, c.odmowa) << w.szczegoly;
      if (c.odmowa) EXPECT_EQ(w.blad, blad_zapisu::zmieniony);
    }
  }
}

TEST_F(Zapis, SharedBoundaryPointMovesWithTheSaveAndComesBackWithItsUndo) {
  const auto k = p.kontekst();
  const int64_t pkt = p.pierwszy("EGB_PunktGraniczny");
  const auto r = p.db().retrieve("Obj", "id=?", {pkt});
  const double x = tablica_obj(*r, "X").at(2), y = tablica_obj(*r, "Y").at(2);
  // The parcels whose outline passes through the point (the generator shares vertices exactly).
  std::vector<int64_t> dzialki;
  auto c = p.db().fill_prepare("Obj", "typ=?", {std::string("EGB_DzialkaEwidencyjna")}, "id,x,y");
  kit::db::record d;
  while (c.fill_one(d)) {
    const auto dx = tablica_obj(d, "X"), dy = tablica_obj(d, "Y");
    for (size_t i = 2; i < dx.size(); ++i)
      if (dx[i] == x && dy[i] == y) {
        dzialki.push_back(d.id);
        break;
      }
  }
  ASSERT_FALSE(dzialki.empty());
  const std::string przed = test::zrzut_tabel(p.plik());

  auto s = otworz_obiekt(k, pkt);
  *s.geometria.elementy[0].wierzcholki[0].x += 0.5;
  const auto ruch = przesuniecie_punktu_granicznego(s.o, zbuduj_tablice(s.geometria));
  ASSERT_TRUE(ruch);
  const auto w = zapisz_ob(k, s, {.nowa_wersja = true, .przesuniecie = ruch, .obiekty_wspolne = dzialki});
  ASSERT_TRUE(w.ok) << w.szczegoly;
  for (const int64_t dz : dzialki) {
    const auto dx = tablica_obj(*p.db().retrieve("Obj", "id=?", {dz}), "X");
    EXPECT_NE(std::find(dx.begin(), dx.end(), x + 0.5), dx.end());
    EXPECT_EQ(std::find(dx.begin(), dx.end(), x), dx.end());
  }
  EXPECT_EQ(p.ile("select count(*) from ArchObj"), static_cast<int>(dzialki.size()) + 1);
  ASSERT_TRUE(przywroc_wiersze(p.db(), w.grupa_cofania));
  if (!przed.empty()) EXPECT_EQ(test::zrzut_tabel(p.plik()), przed);
}

TEST_F(Zapis, LabelsAndTheirLeaderLinesFollowTheLabelsPage) {
  const auto k = p.kontekst();
  const int64_t id = p.pierwszy("EGB_Budynek");
  auto s = otworz_obiekt(k, id);
  s.etykiety.clear();
  ASSERT_TRUE(dodaj_domyslna_etykiete(k, s));
  s.etykiety[0].odn = true;
  s.etykiety[0].etykieta = "B1";
  ASSERT_TRUE(zapisz_ob(k, s, {}).ok);
  const int64_t et = s.etykiety[0].id;
  ASSERT_GT(et, 0);  // the new row's id is written back
  const auto row = p.db().retrieve("Obj", "id=?", {et});
  EXPECT_EQ(var_txt((*row)["Ref"]), var_txt(s.o["GML_Id"]));
  EXPECT_EQ(var_txt((*row)["Etykieta"]), "B1");
  EXPECT_EQ(p.ile("select count(*) from Obj where typ='Odnosnik' and redakcja=" + std::to_string(et)), 1);

  s.usuniete_etykiety.push_back(et);
  s.etykiety.clear();
  s.zmiana_ety = true;
  ASSERT_TRUE(zapisz_ob(k, s, {}).ok);
  EXPECT_FALSE(p.db().retrieve("Obj", "id=?", {et}));
  EXPECT_EQ(p.ile("select count(*) from Obj where typ='Odnosnik' and redakcja=" + std::to_string(et)), 0);
}

// A leader's underline lies under its label as the map draws it: turned with a label at 90
// degrees (northward), and under a label at 180 degrees, which the map draws half round hanging
// below its point, one line height lower and running west (B = 2*0.6*20/10000*500*1.15 = 1.38 m,
// H = 20*0.8/10000*500*1.15 + (1.6 - 80*0.01333333)*1.15 = 1.53333364 m; align 1: the underline
// starts at the point).
TEST_F(Zapis, ALeaderUnderlinesItsTurnedLabelWhereTheMapDrawsIt) {
  const auto k = p.kontekst();
  ASSERT_DOUBLE_EQ(k.wsp_etykiet, 1.15);
  const int64_t id = p.pierwszy("EGB_Budynek");
  const double H = 1.53333364;
  const struct {
    double kat, n2, e2, n3, e3;
  } przypadki[] = {
      {std::numbers::pi / 2, 0, 0, 1.38, 0},
      {std::numbers::pi, -H, 0, -H, -1.38},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.kat);
    auto s = otworz_obiekt(k, id);
    s.etykiety.clear();
    ASSERT_TRUE(dodaj_domyslna_etykiete(k, s));
    auto& e = s.etykiety[0];
    e.odn = true;
    e.etykieta = "B1";
    e.angle = c.kat;
    e.align = 1;
    e.size = 20;
    ASSERT_TRUE(e.x && e.y);
    const double x0 = *e.x, y0 = *e.y;
    ASSERT_TRUE(zapisz_ob(k, s, {}).ok);
    const auto odn = p.db().retrieve("Obj", "typ='Odnosnik' and redakcja=?", {s.etykiety[0].id});
    ASSERT_TRUE(odn);
    const auto x = tablica_obj(*odn, "X"), y = tablica_obj(*odn, "Y");
    ASSERT_EQ(x.size(), 5u);
    ASSERT_EQ(y.size(), 5u);
    EXPECT_NEAR(x[3] - x0, c.n2, 1e-6);
    EXPECT_NEAR(y[3] - y0, c.e2, 1e-6);
    EXPECT_NEAR(x[4] - x0, c.n3, 1e-6);
    EXPECT_NEAR(y[4] - y0, c.e3, 1e-6);
  }
}

}  // namespace
}  // namespace dira
