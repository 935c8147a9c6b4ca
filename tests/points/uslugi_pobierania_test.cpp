// The county download services and the control-point download, against a WFS on 127.0.0.1 run
// by the test with recorded capabilities and GetFeature answers.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <set>

#include "common/konwersje.h"
#include "common/mem_json.h"
#include "kit/gis/layer.h"
#include "kit/gis/sources.h"
#include "kit/net/local_server.h"
#include "points/punkty_fixture.h"
#include "points/uslugi_pobierania.h"
#include "support/test_support.h"

namespace {

using namespace dira;
namespace fs = std::filesystem;

// Reads a recorded answer from the source tree, independent of the current directory. The tab's
// tests use the same folder, so a changed recording affects both.
std::string fixture(const std::string& name) {
  return test::read_file(fs::path(DIRA_SOURCE_DIR) / "tests/data/points/wfs" / name);
}

// The control-point types the recorded capabilities offer.
constexpr const char* poz = "ms:osnowa_pozioma";
constexpr const char* wys = "ms:osnowa_wysokosciowa";

// ---- recognition ----

TEST(OsnowaRozpoznanie, control_types_by_their_names) {
  // One case: the type names a service offers and the name expected for each kind, with "" when
  // that kind is not found.
  struct przypadek {
    const char* nazwa;
    std::vector<QString> typy;
    const char* pozioma;
    const char* wysokosciowa;
  };
  // Names vary from county to county, so they are recognised by their parts and in either letter
  // case. In the second case ms:osnowa_p is reported although ms:osn_poz_1 stands earlier in the
  // list.
  const przypadek przypadki[] = {
      {"labels and portal types are no control points",
       {"ms:osnowa_pozioma_etykiety", "ms:portal_osnowa_pozioma", "ms:osnowa_pozioma", "ms:osnowa_wys_etyk"},
       "ms:osnowa_pozioma", ""},
      {"the last one listed of each kind", {"ms:osn_poz_1", "ms:osnowa_w", "ms:osnowa_p", "ms:osn_wys"},
       "ms:osnowa_p", "ms:osn_wys"},
      {"upper-case names", {"ms:OSNOWA_POZIOMA", "ms:OSNOWA_WYSOKOSCIOWA"}, "ms:OSNOWA_POZIOMA",
       "ms:OSNOWA_WYSOKOSCIOWA"},
      {"a type with z_ is left out", {"ms:osnowa_poz_z_opisem"}, "", ""},
      {"no control types", {"ms:dzialki", "ms:budynki"}, "", ""},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    // The names are compared as std::string against the literals, which compares the characters
    // and not the pointers.
    const auto t = rozpoznaj_typy_osnowy(p.typy);
    EXPECT_EQ(t.pozioma.toStdString(), p.pozioma);
    EXPECT_EQ(t.wysokosciowa.toStdString(), p.wysokosciowa);
  }
}

TEST(OsnowaRozpoznanie, kind_of_a_feature) {
  // A null pointer means the layer has no such field at all, while "" means the field exists and
  // is empty. Both must be handled without a kind being invented.
  struct przypadek {
    const char* rodzaj;  // nullptr: no such field
    const char* kod_d;
    const char* kod;
  };
  // rodzaj_osnowy has to be the exact word, all lower or all upper case, so "Pozioma" gives
  // nothing. kod_d is searched for the word within a longer description. The result is OSSP for
  // horizontal, OSSH for height and an empty code when neither field tells.
  const przypadek przypadki[] = {
      {"pozioma", nullptr, "OSSP"},
      {"POZIOMA", nullptr, "OSSP"},
      {"wysokościowa", nullptr, "OSSH"},
      {"WYSOKOŚCIOWA", nullptr, "OSSH"},
      {"Pozioma", nullptr, ""},  // the kind's field is compared whole
      {nullptr, "osnowa pozioma III klasy", "OSSP"},
      {nullptr, "osnowa wysokościowa", "OSSH"},
      {"wysokościowa", "punkt osnowy pozioma", "OSSP"},  // kod_d is tried last and wins
      {"pozioma", "WYSOKOŚCIOWA osnowa", "OSSH"},
      {"", "punkt", ""},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(std::string(p.rodzaj ? p.rodzaj : "-") + " / " + (p.kod_d ? p.kod_d : "-"));
    // A new layer for each case, so that a field added for one case cannot be present in the next.
    kit::gis::vector_layer l;
    if (p.rodzaj) l.add_field("rodzaj_osnowy", kit::gis::field_type::text, 50);
    if (p.kod_d) l.add_field("kod_d", kit::gis::field_type::text, 50);
    auto* s = l.create_shape(kit::gis::shape_type::point);
    if (p.rodzaj) s->set_field("rodzaj_osnowy", kit::value(std::string(p.rodzaj)));
    if (p.kod_d) s->set_field("kod_d", kit::value(std::string(p.kod_d)));
    EXPECT_EQ(rodzaj_osnowy(*s), p.kod);
  }
}

// Tags above 10 give the same kinds as their last digit: 3 and 13 both, 1 and 11 horizontal, 2 and
// 12 height.
TEST(OsnowaRozpoznanie, menu_tags_and_rectangle_edges) {
  const std::pair<int, tryb_osnowy> tagi[] = {{3, tryb_osnowy::obie},  {1, tryb_osnowy::pozioma},
                                              {2, tryb_osnowy::wysokosciowa}, {13, tryb_osnowy::obie},
                                              {11, tryb_osnowy::pozioma},     {12, tryb_osnowy::wysokosciowa}};
  for (auto [tag, tryb] : tagi) EXPECT_EQ(tryb_z_tagu(tag), tryb) << tag;
  // The values are the lower x, lower y, upper x and upper y, and the edges belong to the
  // rectangle. A point at 10, 20 is inside, one at x = 9.999 or y = 40.001 is outside; no
  // tolerance is added.
  const prostokat_osnowy p{10, 20, 30, 40};
  EXPECT_TRUE(p.zawiera({10, 20}));
  EXPECT_TRUE(p.zawiera({30, 40}));
  EXPECT_TRUE(p.zawiera({10, 40}));
  EXPECT_FALSE(p.zawiera({9.999, 30}));
  EXPECT_FALSE(p.zawiera({20, 40.001}));
}

// ---- the service list ----

class ListaUslug : public ::testing::Test {
 protected:
  // Reads the list from text in the same form and with the same columns as the tab's list, so no
  // account server is needed.
  void wczytaj(const std::string& json) { json_tab_do_mem(tt, json, kolumny_uslug_pobierania); }
  kit::mem::table tt;
};

// The lookup goes by the county's four digits at the start of the name and prefers the
// control-point theme, even when another theme of the county comes first, as the buildings do here
// for 0201.
TEST_F(ListaUslug, the_countys_control_point_service_whatever_the_order) {
  wczytaj(R"([{"id":1,"nazwa":"0201;Powiat bolesławiecki;Budynki","nazwapliku":"2.1;b","link":"https://a/bud"},
              {"id":2,"nazwa":"0201;Powiat bolesławiecki;Osnowa","nazwapliku":"1.1;o","link":"https://a/osn"},
              {"id":3,"nazwa":"0202;Powiat dzierżoniowski;Budynki","nazwapliku":"2.1;b","link":"https://b/bud"},
              {"id":4,"nazwa":"0202;Powiat dzierżoniowski;Działki","nazwapliku":"2.2;d","link":"https://b/dz"},
              {"id":5,"nazwa":"PL;Polska;adresy","nazwapliku":"1.1;pl","link":"https://pl/adr"}])");
  ASSERT_EQ(tt.record_count(), 5);
  // Makes a row in the middle current. The lookup walks through the table the grid is showing, so
  // it has to put the current row back; this is checked after all cases.
  tt.set_rec_no(4);
  struct przypadek {
    const char* teryt;
    std::optional<std::string> adres;
  };
  // The empty code must find nothing. Taken as a plain prefix it would match every entry and
  // return the first service of the list.
  const przypadek przypadki[] = {
      {"0201", "https://a/osn"},
      {"020101_1", "https://a/osn"},   // a commune's code names its county
      {"0202", "https://b/bud"},       // no control-point theme: the county's first entry
      {"0299", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.teryt);
    EXPECT_EQ(usluga_powiatu(tt, p.teryt), p.adres);
  }
  EXPECT_EQ(tt.rec_no(), 4);  // the grid's row stays
  // A table that was never filled has no columns either; the lookup has to cope with that and find
  // nothing.
  kit::mem::table pusta;
  EXPECT_FALSE(usluga_powiatu(pusta, "0201"));
}

// A filled table counts as already read and is returned at once, which is why a null server is
// accepted there. With an empty table the server is needed, and its absence comes back as an error
// with the code dok_list, not as a crash.
TEST_F(ListaUslug, the_list_is_read_once) {
  wczytaj(R"([{"id":2,"nazwa":"0201;Powiat;Osnowa","nazwapliku":"1.1;o","link":"https://a/osn"}])");
  // A list already read needs no server.
  EXPECT_TRUE(zaladuj_uslugi_pobierania(nullptr, tt));
  EXPECT_EQ(tt.record_count(), 1);
  kit::mem::table pusta;
  const auto w = zaladuj_uslugi_pobierania(nullptr, pusta);
  ASSERT_FALSE(w);
  EXPECT_EQ(w.error().kod, "dok_list");
}

// ---- the download ----

class PobieranieOsnowy : public ::testing::Test {
 protected:
  // Starts a service whose behaviour is chosen by the first part of the path. Names without a rule
  // of their own, such as "powiat", get the standard answers, so a case needs just a name to pick
  // its server.
  void SetUp() override {
    srv.server().Get(R"(/(\w+)/wfs)", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string usluga = req.matches[1];
      {
        // The handler runs on the server's threads while the test reads the same list, so access
        // is locked. The block ends before the answer is prepared, which keeps the lock short.
        std::lock_guard g(m);
        zapytania.push_back(req.params);
      }
      if (req.get_param_value("REQUEST") == "GetCapabilities") {
        // Fails before any type is known, unlike "awaria", which fails after the capabilities were
        // read and a first type could be downloaded.
        if (usluga == "awaria_cap") {
          res.status = 503;
          res.set_content("Service Unavailable", "text/plain");
          return;
        }
        // Services with capabilities of their own: one offers horizontal control alone, the other
        // no control points. Any other name falls back to the standard file below.
        const std::map<std::string, std::string> pliki{{"pozioma", "capabilities_pozioma.xml"},
                                                       {"bez", "capabilities_bez_osnowy.xml"}};
        const auto it = pliki.find(usluga);
        res.set_content(fixture(it == pliki.end() ? "capabilities.xml" : it->second), "text/xml");
        return;
      }
      const std::string typ = req.get_param_value("TYPENAMES");
      if (typ == wys && usluga == "awaria") {
        res.status = 500;
        res.set_content("Internal Server Error", "text/plain");
      } else if (typ == wys) {
        // "bledna" answers the height type with features that describe themselves as horizontal,
        // to test which of the two the download believes.
        res.set_content(fixture(usluga == "bledna" ? "osnowa_wys_pozioma.xml" : "osnowa_wysokosciowa.xml"), "text/xml");
      } else if (typ == poz) {
        res.set_content(fixture("osnowa_pozioma.xml"), "text/xml");
      } else {
        // A request for a type that is not a control type becomes an error, so asking for too much
        // would show in the result's error text.
        res.status = 400;
        res.set_content("unknown type", "text/plain");
      }
    });
    srv.start();
  }

  /// The list holds one county's control-point service at `usluga`, after another county's.
  void lista(const std::string& usluga) {
    // The first entry belongs to county 0202, so taking simply the first row of the list would
    // lead to the address /zla and not to the service under test.
    const std::string json = R"([{"id":1,"nazwa":"0202;Inny;Osnowa","nazwapliku":"1.1;x","link":")" +
                             srv.url("/zla/wfs") + R"("},{"id":2,"nazwa":"0201;Powiat;Osnowa","nazwapliku":"1.1;o","link":")" +
                             srv.url("/" + usluga + "/wfs") + R"("}])";
    json_tab_do_mem(tt, json, kolumny_uslug_pobierania);
  }
  // A request for commune 020105_2, whose county is 0201. The default rectangle stands for no
  // limit: its negative lower x marks that every point is wanted.
  zadanie_osnowy zadanie(tryb_osnowy tryb, prostokat_osnowy p = {}) const {
    zadanie_osnowy z;
    z.tryb = tryb;
    z.teryt = "020105_2";
    z.prostokat = p;
    z.uklad = kit::gis::coord_system::by_epsg(2180);
    return z;
  }
  /// The stored survey points: number -> code and height.
  std::map<std::string, std::pair<std::string, std::string>> punkty() {
    // The map is keyed by the point's number, so a point stored twice would appear once. The tests
    // therefore compare the reported count of stored points as well.
    std::map<std::string, std::pair<std::string, std::string>> out;
    auto r = p.db().execute_list("select id, kod from obj where typ='Punkty' order by id");
    for (const auto& w : r->rows) {
      const int64_t id = var_int(w[0]);
      out[test::atrybut(p.db(), id, "Numer")] = {var_txt(w[1]), test::atrybut(p.db(), id, "H")};
    }
    return out;
  }
  // Counts every object, whatever its type, so nothing stored under a wrong type can slip through.
  int obiekty() { return static_cast<int>(var_int(p.db().execute_list("select count(*) from obj")->rows[0][0])); }
  // Capabilities requests carry no TYPENAMES and are left out. As a set, the result tells which
  // types were asked for but not how often.
  std::set<std::string> pobrane_typy() {
    std::lock_guard g(m);
    std::set<std::string> out;
    for (const auto& z : zapytania)
      if (const auto it = z.find("TYPENAMES"); it != z.end()) out.insert(it->second);
    return out;
  }
  // True when any recorded request limited the area. The download is expected to ask for whole
  // types and to apply the rectangle itself.
  bool z_ramka() {
    std::lock_guard g(m);
    for (const auto& z : zapytania)
      if (z.count("BBOX")) return true;
    return false;
  }

  test::local_server srv;
  // Guards zapytania, which the server's threads fill and the helpers above read.
  std::mutex m;
  std::vector<httplib::Params> zapytania;
  kit::mem::table tt;
  test::projekt_gml p{{}};
};

using punkty_t = std::map<std::string, std::pair<std::string, std::string>>;

// Runs each combination of mode, rectangle and service on one fixture and checks three things: the
// stored points with code and height, the reported count, and the types asked of the server.
TEST_F(PobieranieOsnowy, stores_the_points_the_mode_and_the_rectangle_ask_for) {
  // The rectangle's lower-left corner is point 1001, its upper-right one 1002.
  const prostokat_osnowy krawedzie{636640.47, 483432.20, 636700.00, 483450.00};
  struct przypadek {
    const char* nazwa;
    const char* usluga;
    tryb_osnowy tryb;
    prostokat_osnowy prostokat;
    punkty_t punkty;
    std::set<std::string> typy;  // the feature types downloaded
  };
  // Horizontal points have no height. Heights are stored as text with a decimal comma and three
  // decimals, as in 98,700.
  const punkty_t poziome{{"6523-1001", {"OSSP", ""}}, {"6523-1002", {"OSSP", ""}}, {"6523-1003", {"OSSP", ""}}};
  const punkty_t wysokosciowe{{"6523-2001", {"OSSH", "123,456"}}, {"6523-2002", {"OSSH", "98,700"}}};
  punkty_t obie = poziome;
  obie.insert(wysokosciowe.begin(), wysokosciowe.end());
  // The expected result of the mislabelled service: its height features are stored too, with their
  // heights, but under the horizontal code because that is what they say of themselves.
  punkty_t bledna = poziome;
  bledna.insert({{"6523-3001", {"OSSP", "101,500"}}, {"6523-3002", {"OSSP", "102,500"}}});
  // In the edge case 1001 and 1002 sit on two corners of the rectangle and are taken, 2001 lies
  // inside, and 1003 and 2002 fall away. Both types are still downloaded whole.
  const przypadek przypadki[] = {
      {"both kinds, every point (negative xmin)", "powiat", tryb_osnowy::obie, {}, obie, {poz, wys}},
      {"horizontal only", "powiat", tryb_osnowy::pozioma, {}, poziome, {poz}},
      {"height only", "powiat", tryb_osnowy::wysokosciowa, {}, wysokosciowe, {wys}},
      {"points on the rectangle's edges are taken",
       "powiat",
       tryb_osnowy::obie,
       krawedzie,
       {{"6523-1001", {"OSSP", ""}}, {"6523-1002", {"OSSP", ""}}, {"6523-2001", {"OSSH", "123,456"}}},
       {poz, wys}},
      {"height asked of a service with horizontal control only", "pozioma", tryb_osnowy::wysokosciowa, {}, {}, {}},
      {"a height layer whose first feature is horizontal stores nothing as height", "bledna",
       tryb_osnowy::wysokosciowa, {}, {}, {wys}},
      {"... and all its features as horizontal in mode 3", "bledna", tryb_osnowy::obie, {}, bledna, {poz, wys}},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    // The cases share one database and one request log, and a download adds to what is there. Both
    // have to be emptied, or each case would see the results of the one before.
    p.db().execute("delete from obj");
    {
      std::lock_guard g(m);
      zapytania.clear();
    }
    lista(c.usluga);
    const auto w = pobierz_osnowe(p.db(), tt, zadanie(c.tryb, c.prostokat));
    EXPECT_TRUE(w.blad.isEmpty()) << w.blad.toStdString();
    // A missing kind is not an error. Height asked of a service with horizontal control alone ends
    // with nothing stored and neither flag set, because the service does have control points.
    EXPECT_FALSE(w.brak_uslugi);
    EXPECT_FALSE(w.brak_typow);
    EXPECT_EQ(punkty(), c.punkty);
    EXPECT_EQ(w.zapisane, static_cast<int>(c.punkty.size()));
    // With the mislabelled service in height mode the type is fetched although nothing is stored:
    // the kind is known only once the first feature has been read.
    EXPECT_EQ(pobrane_typy(), c.typy);
    EXPECT_FALSE(z_ramka());  // every feature of a type at once
  }
}

// The rectangle is one metre square, from 636640 to 636641 and 483432 to 483433, and holds just
// point 6523-1001. The single row can then be compared field by field.
TEST_F(PobieranieOsnowy, the_stored_row_is_a_survey_point) {
  lista("powiat");
  const auto w = pobierz_osnowe(p.db(), tt, zadanie(tryb_osnowy::obie, {636640, 483432, 636641, 483433}));
  // The ids of the added objects are returned, so a caller can find them again; the size must be
  // checked before the first one is used.
  ASSERT_EQ(w.dodane.size(), 1u);
  const int64_t id = w.dodane[0];
  const auto r = p.db().execute_list("select typ, kod, visible from obj where id=?", {id});
  EXPECT_EQ(var_txt(r->rows[0][0]), "Punkty");
  EXPECT_EQ(var_txt(r->rows[0][1]), "OSSP");
  EXPECT_TRUE(var_int(r->rows[0][2]));
  // X is the northing, as the points tab reads it.
  ASSERT_TRUE(test::wsp_x(p.db(), id));
  EXPECT_NEAR(*test::wsp_x(p.db(), id), 483432.20, 1e-6);
  EXPECT_NEAR(*test::wsp_y(p.db(), id), 636640.47, 1e-6);
  EXPECT_EQ(test::atrybut(p.db(), id, "Numer"), "6523-1001");
  EXPECT_EQ(test::atrybut(p.db(), id, "rodzaj_osnowy"), "pozioma");
  EXPECT_EQ(test::atrybut(p.db(), id, "kod_d"), "osnowa pozioma III klasy");
  // The number was moved to "Numer" and not copied, so the service's own field must be gone.
  // Fields without a rename, such as kod_d, keep their names.
  EXPECT_EQ(test::atrybut(p.db(), id, "nr_punktu"), "");
  // A second download adds the points again.
  EXPECT_EQ(pobierz_osnowe(p.db(), tt, zadanie(tryb_osnowy::obie, {636640, 483432, 636641, 483433})).zapisane, 1);
  EXPECT_EQ(obiekty(), 2);
}

// Each reason for storing nothing has its own sign in the result: no service, no control types, or
// an error text. The caller can thus give the right message.
TEST_F(PobieranieOsnowy, nothing_is_stored_without_a_service_or_after_an_error) {
  struct przypadek {
    const char* nazwa;
    const char* usluga;
    std::string teryt;
    bool brak_uslugi, brak_typow, blad;
  };
  // An empty code is the odd one: neither flag is set and there is no error, just an empty result.
  const przypadek przypadki[] = {
      {"no service of the county", "powiat", "0299", true, false, false},
      {"no TERYT code", "powiat", "", false, false, false},
      {"no control types", "bez", "0201", false, true, false},
      {"capabilities answered with 503", "awaria_cap", "0201", false, false, true},
      {"the height features answered with 500 after the horizontal ones came", "awaria", "0201", false, false, true},
  };
  // One point is there beforehand. A count of 1 after each case shows that nothing was added and
  // also that nothing existing was removed.
  test::dodaj_punkt(p.db(), R"({"Numer":"1"})", 1, 2);
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    lista(c.usluga);
    auto z = zadanie(tryb_osnowy::obie);
    z.teryt = c.teryt;
    const auto w = pobierz_osnowe(p.db(), tt, z);
    EXPECT_EQ(w.brak_uslugi, c.brak_uslugi);
    EXPECT_EQ(w.brak_typow, c.brak_typow);
    // Only the presence of an error text is compared, as its wording depends on the failure; the
    // text itself is printed when the check fails.
    EXPECT_EQ(!w.blad.isEmpty(), c.blad) << w.blad.toStdString();
    EXPECT_EQ(w.zapisane, 0);
    EXPECT_EQ(obiekty(), 1);
  }
  // Without any list nothing is found either.
  kit::mem::table pusta;
  EXPECT_TRUE(pobierz_osnowe(p.db(), pusta, zadanie(tryb_osnowy::obie)).brak_uslugi);
}


// ---- opening a service in the tab ----

TEST(UslugaWfs, layer_options_names_and_addresses) {
  // One case: whether paging is ticked, the key of the service, the option text expected from
  // them, and what a layer must read back out of that text.
  struct przypadek {
    bool stronicowanie;
    const char* klucz;
    const char* opcje;
    bool paging, bbox_ignored;
  };
  // PRG is the one key here whose features may be limited to the visible area. Every other key,
  // the empty one included, gets BBoxIgnored. When both options apply, paging comes first.
  const przypadek przypadki[] = {
      {false, "PRG", "", false, false},
      {true, "PRG", "&PagingEnabled=true&PageSize=500", true, false},
      {false, "2.1;b", "&BBoxIgnored=true", false, true},
      {true, "1.1;o", "&PagingEnabled=true&PageSize=500&BBoxIgnored=true", true, true},
      {false, "", "&BBoxIgnored=true", false, true},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(std::string(p.klucz) + (p.stronicowanie ? " paged" : ""));
    const std::string o = opcje_warstw_wfs(p.stronicowanie, p.klucz);
    EXPECT_EQ(o, p.opcje);
    // The map kit's layer reads the options off the address.
    auto l = kit::gis::wfs_layer(adres_warstwy_wfs("https://mapy.powiat.pl/wfs", "ms:dzialki", o), {});
    EXPECT_EQ(l->options().paging, p.paging);
    // Holds in each case, because 500 is also what the layer uses when the address does not
    // mention a page size.
    EXPECT_EQ(l->options().page_size, 500);
    EXPECT_EQ(l->options().bbox_ignored, p.bbox_ignored);
    EXPECT_EQ(l->type_names(), QStringList{"ms:dzialki"});
  }
  // The layer's name is the part of the service's name before the first semicolon, an underscore
  // and the type. A name without a semicolon, such as PRG, is used whole.
  EXPECT_EQ(nazwa_warstwy_wfs("0201;Powiat bolesławiecki;Działki", "ms:dzialki").toStdString(), "0201_ms:dzialki");
  EXPECT_EQ(nazwa_warstwy_wfs("PRG", "A03").toStdString(), "PRG_A03");
  EXPECT_EQ(zapytanie_typow({"ms:dzialki", "ms:budynki"}), "SERVICE=WFS&TYPENAME=ms:dzialki,ms:budynki");
}

// The input is one flat text of pairs, type name and title, each ended by a semicolon. Ten parts
// thus give five rows, in the order of the text.
TEST(UslugaWfs, mapping_proposals) {
  const auto w = wiersze_mapowania(
      "ms:osnowa_pozioma;Osnowa pozioma;ms:dzialki;Działki;ms:budynki;Budynki;ms:adresy;Punkty adresowe;"
      "ms:Dzialki_Budynki;Mieszane;");
  struct oczekiwany {
    const char *naz, *wfs, *k5;
  };
  // The proposed target follows from the type's name, not from the title. A type that fits no
  // known kind gets its own title as the target, as the addresses do.
  const oczekiwany o[] = {
      {"ms:osnowa_pozioma", "Osnowa pozioma", "Punkty"},
      {"ms:dzialki", "Działki", "EGB_DzialkaEwidencyjna"},
      {"ms:budynki", "Budynki", "EGB_Budynek"},
      {"ms:adresy", "Punkty adresowe", "Punkty adresowe"},
      {"ms:Dzialki_Budynki", "Mieszane", "EGB_DzialkaEwidencyjna"},  // parcels are tried first
  };
  // The sizes must agree before the loop, which indexes both lists with the same number.
  ASSERT_EQ(w.size(), std::size(o));
  for (size_t i = 0; i < w.size(); ++i) {
    SCOPED_TRACE(o[i].naz);
    EXPECT_EQ(w[i].naz, o[i].naz);
    EXPECT_EQ(w[i].wfs, o[i].wfs);
    EXPECT_EQ(w[i].k5, o[i].k5);
  }
  EXPECT_TRUE(wiersze_mapowania("").empty());
}

TEST(UslugaWfs, the_first_parcel_of_iddzialki_by_the_first_feature) {
  // One case: the values of iddzialki in the order of the features, before and after the call.
  struct przypadek {
    const char* nazwa;
    std::vector<const char*> przed, po;
  };
  // The first feature decides for the whole layer. "A.1 | A.2" has a separator, so every value is
  // cut at its first "|" and trimmed. In the second case "A.1" has none, so the later "B.1|B.2"
  // stays whole.
  const przypadek przypadki[] = {
      {"the first feature lists two", {"A.1 | A.2", "B.1|B.2", "C.1"}, {"A.1", "B.1", "C.1"}},
      {"the first feature lists one: nothing changes", {"A.1", "B.1|B.2"}, {"A.1", "B.1|B.2"}},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    kit::gis::vector_layer l;
    l.add_field("iddzialki", kit::gis::field_type::text, 100);
    for (const char* v : p.przed)
      l.create_shape(kit::gis::shape_type::point)->set_field("iddzialki", kit::value(std::string(v)));
    pierwsza_dzialka(l);
    std::vector<std::string> po;
    l.for_each([&](const kit::gis::shape& s) { po.push_back(kit::to_text(s.get_field("iddzialki"))); });
    EXPECT_EQ(po, std::vector<std::string>(p.po.begin(), p.po.end()));
  }
}

// ---- importing the features of a service ----

class ImportWfs : public ::testing::Test {
 protected:
  /// A sub-layer as the service gives it: points with the fields and values of each feature.
  kit::gis::vector_layer& warstwa(const char* nazwa, const std::vector<std::map<std::string, std::string>>& obiekty) {
    // Each layer is owned through a pointer in warstwy, so the returned reference stays valid when
    // more layers are added and the vector moves its elements.
    auto& l = *warstwy.emplace_back(std::make_unique<kit::gis::vector_layer>());
    l.name = l.caption = nazwa;
    // The first feature lies at 636610 and each further one 10 m to the east, all at the same
    // northing. The range test counts on these places.
    double x = 636600;
    for (const auto& o : obiekty) {
      auto* s = l.create_shape(kit::gis::shape_type::point);
      s->add_point({x += 10, 483400});
      for (const auto& [k, v] : o) {
        l.add_field(k, kit::gis::field_type::text, 50);
        s->set_field(k, kit::value(v));
      }
    }
    return l;
  }
  /// The stored objects: Typ, Kod, number (Numer or idDzialki).
  std::vector<std::tuple<std::string, std::string, std::string>> obiekty() {
    std::vector<std::tuple<std::string, std::string, std::string>> out;
    auto r = p.db().execute_list("select id, typ, kod from obj order by id");
    for (const auto& w : r->rows) {
      const int64_t id = var_int(w[0]);
      // Points carry "Numer" and parcels "idDzialki"; the first that is not empty identifies the
      // object in the comparisons.
      std::string n = test::atrybut(p.db(), id, "Numer");
      if (n.empty()) n = test::atrybut(p.db(), id, "idDzialki");
      out.emplace_back(var_txt(w[1]), var_txt(w[2]), n);
    }
    return out;
  }
  std::vector<std::unique_ptr<kit::gis::vector_layer>> warstwy;
  test::projekt_gml p{{}};
};

// Four sub-layers in one call: height control, horizontal control, parcels, and buildings without
// a target. The local names wys and poz hide the constants of the same name.
TEST_F(ImportWfs, control_kind_renames_and_cleared_targets) {
  // The height layer's first feature decides for all of them; kod_d is tried after rodzaj_osnowy.
  auto& wys = warstwa("ms:osnowa_wysokosciowa", {{{"rodzaj_osnowy", "wysokościowa"}, {"nr_punktu", "2001"},
                                                  {"H_PLEVRF2007NH", "123.4567"}},
                                                 {{"rodzaj_osnowy", "pozioma"}, {"nr_punktu", "2002"}}});
  // In the first feature the two fields contradict each other and kod_d wins, giving OSSP. The
  // second feature has neither field and takes the same code.
  auto& poz = warstwa("ms:osnowa_pozioma", {{{"rodzaj_osnowy", "wysokościowa"}, {"kod_d", "osnowa pozioma"},
                                             {"nr_punktu", "1001"}},
                                            {{"nr_punktu", "1002"}}});
  auto& dz = warstwa("ms:dzialki", {{{"id_dzialki", "D.1"}}});
  auto& bud = warstwa("ms:budynki", {{{"id_budynku", "B.1"}}});
  std::vector<int> postep;
  // The buildings have an empty target and are skipped. The null pointer is the range shape, which
  // is not needed when everything is imported.
  const auto w = importuj_obiekty_wfs(p.db(), {{&wys, "Punkty"}, {&poz, "Punkty"}, {&dz, "EGB_DzialkaEwidencyjna"}, {&bud, ""}},
                                      tryb_importu::wszystko, nullptr, true, [&](int n) { postep.push_back(n); });
  ASSERT_TRUE(w.blad.isEmpty()) << w.blad.toStdString();
  // Two height points, two horizontal points and one parcel make 5.
  EXPECT_EQ(w.zaimportowane, 5);
  // Each target is listed once, in the order of first use, although two sub-layers went to
  // "Punkty".
  EXPECT_EQ(w.cele, (std::vector<std::string>{"Punkty", "EGB_DzialkaEwidencyjna"}));
  using o = std::tuple<std::string, std::string, std::string>;
  EXPECT_EQ(obiekty(), (std::vector<o>{{"Punkty", "OSSH", "2001"},
                                       {"Punkty", "OSSH", "2002"},
                                       {"Punkty", "OSSP", "1001"},
                                       {"Punkty", "OSSP", "1002"},
                                       {"EGB_DzialkaEwidencyjna", "", "D.1"}}));
  const int64_t pierwszy = w.dodane.front();
  // The height comes from the service's field H_PLEVRF2007NH and is rounded: 123.4567 becomes
  // 123,457 with a decimal comma.
  EXPECT_EQ(test::atrybut(p.db(), pierwszy, "H"), "123,457");
  EXPECT_EQ(test::atrybut(p.db(), pierwszy, "nr_punktu"), "");
  // The progress after each sub-layer (the skipped one counts nothing).
  EXPECT_EQ(postep, (std::vector<int>{2, 4, 5}));
}

// One layer of 450 equal features serves three imports: in range mode without a shape, in range
// mode with one, and complete with the progress recorded.
TEST_F(ImportWfs, progress_every_200_features_and_the_range_mode) {
  std::vector<std::map<std::string, std::string>> duzo(450, {{"nr_punktu", "1"}});
  auto& l = warstwa("ms:osnowa_pozioma", duzo);
  std::vector<int> postep;
  // Without a range shape the range mode finds nothing.
  EXPECT_EQ(importuj_obiekty_wfs(p.db(), {{&l, "Punkty"}}, tryb_importu::w_zakresie, nullptr, true).zaimportowane, 0);
  EXPECT_TRUE(obiekty().empty());
  // The range runs from 636605 to 636635, so of the points 10 m apart those at 636610, 636620 and
  // 636630 lie inside; the next at 636640 does not.
  auto zakres = kit::gis::shape::from_wkt("POLYGON((636605 483390,636635 483390,636635 483410,636605 483410,636605 483390))");
  EXPECT_EQ(importuj_obiekty_wfs(p.db(), {{&l, "Punkty"}}, tryb_importu::w_zakresie, zakres.get(), true).zaimportowane, 3);
  // Removes the three points of the range import before the full one.
  p.db().execute("delete from obj");
  const auto w = importuj_obiekty_wfs(p.db(), {{&l, "Punkty"}}, tryb_importu::wszystko, nullptr, true,
                                      [&](int n) { postep.push_back(n); });
  EXPECT_EQ(w.zaimportowane, 450);
  // A report after every 200 features and one more at the end of the sub-layer for the remaining
  // 50.
  EXPECT_EQ(postep, (std::vector<int>{200, 400, 450}));
}

TEST_F(ImportWfs, a_failure_of_a_later_layer_stores_nothing) {
  auto& dz = warstwa("ms:dzialki", {{{"id_dzialki", "D.1"}}});
  auto& bud = warstwa("ms:budynki", {{{"id_budynku", "B.1"}}});
  // Makes the database refuse buildings, while parcels are accepted. The first sub-layer is thus
  // written without trouble before the second one fails.
  ASSERT_TRUE(p.db().execute("create temp trigger bez_budynkow before insert on obj when new.typ='EGB_Budynek' "
                             "begin select raise(abort, 'odmowa'); end"));
  const auto w = importuj_obiekty_wfs(p.db(), {{&dz, "EGB_DzialkaEwidencyjna"}, {&bud, "EGB_Budynek"}},
                                      tryb_importu::wszystko, nullptr, true);
  EXPECT_FALSE(w.blad.isEmpty());
  // The whole import is one unit: the parcel already written is taken back, and the count and the
  // targets are reported as empty too, not as they stood when the error came.
  EXPECT_EQ(w.zaimportowane, 0);
  EXPECT_TRUE(w.cele.empty());
  EXPECT_TRUE(obiekty().empty());
}


TEST(WyborNaMapie, click_priorities_and_going_round) {
  auto punkt = kit::gis::shape::from_wkt("POINT(5 5)");
  auto linia = kit::gis::shape::from_wkt("LINESTRING(0 0,10 10)");
  auto maly = kit::gis::shape::from_wkt("POLYGON((0 0,0 10,10 10,10 0,0 0))");
  auto duzy = kit::gis::shape::from_wkt("POLYGON((0 0,0 20,20 20,20 0,0 0))");
  // One case: a shape, the name of its layer, whether that is a sub-layer of a service, and the
  // priority expected for a click on it.
  struct przypadek {
    const kit::gis::shape* s;
    const char* warstwa;
    bool podwarstwa;
    double priorytet;
  };
  // Points come before lines and lines before areas. An area loses its size, so the 10 by 10
  // polygon (1e12 - 100) beats the 20 by 20 one (1e12 - 400). In a service's sub-layers parcels
  // get 1e13 and buildings one more, whatever the shape. A name with both words counts as a
  // building.
  const przypadek przypadki[] = {
      {punkt.get(), "", false, 1e15},
      {linia.get(), "", false, 1e14},
      {maly.get(), "", false, 1e12 - 100},
      {duzy.get(), "", false, 1e12 - 400},
      {maly.get(), "dzialki", false, 1e12 - 100},  // names count only in a service's sub-layers
      {punkt.get(), "ms:Dzialki", true, 1e13},
      {maly.get(), "ms:budynki", true, 1e13 + 1},
      {maly.get(), "dzialki_budynki", true, 1e13 + 1},
      {punkt.get(), "ms:osnowa", true, 1e15},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(std::string(p.warstwa) + " " + p.s->to_wkt());
    // At 1e13 neighbouring doubles are about 0.002 apart, so the difference of 1 between a
    // building and a parcel is still told exactly.
    EXPECT_DOUBLE_EQ(priorytet_klikniecia(*p.s, p.warstwa, p.podwarstwa), p.priorytet);
  }
  // A point in a building on a parcel: point, building, parcel, point again.
  auto pkt = kit::gis::shape::from_wkt("POINT(5 5)");
  auto bud = kit::gis::shape::from_wkt("POLYGON((0 0,0 10,10 10,10 0,0 0))");
  auto dz = kit::gis::shape::from_wkt("POLYGON((0 0,0 20,20 20,20 0,0 0))");
  std::vector<std::string> wybrane;
  for (int i = 0; i < 4; ++i) {
    // The candidates are listed out of their priority order on purpose, since the choice has to
    // rank them itself. The list is rebuilt each round; the state between clicks is the selected
    // flag on the shapes.
    std::vector<kandydat_klikniecia> k{{dz.get(), "ms:dzialki", priorytet_klikniecia(*dz, "ms:dzialki", true)},
                                       {pkt.get(), "ms:punkty", priorytet_klikniecia(*pkt, "ms:punkty", true)},
                                       {bud.get(), "ms:budynki", priorytet_klikniecia(*bud, "ms:budynki", true)}};
    // The function does not change the shapes. It returns the index to deselect and the index to
    // select, negative when there is none, and the caller applies both.
    const auto w = wybierz_kandydata(k);
    if (w.odznacz >= 0) k[w.odznacz].ksztalt->set_selected(false);
    ASSERT_GE(w.zaznacz, 0);
    k[w.zaznacz].ksztalt->set_selected(true);
    wybrane.push_back(k[w.zaznacz].warstwa.toStdString());
  }
  // Each click passes the selection to the next lower priority: 1e15, 1e13 + 1, 1e13. After the
  // lowest one it starts again at the top.
  EXPECT_EQ(wybrane, (std::vector<std::string>{"ms:punkty", "ms:budynki", "ms:dzialki", "ms:punkty"}));
  // One feature under the click: selected, then deselected.
  std::vector<kandydat_klikniecia> jeden{{pkt.get(), "x", 1e15}};
  EXPECT_EQ(wybierz_kandydata(jeden).odznacz, 0);
  pkt->set_selected(false);
  EXPECT_EQ(wybierz_kandydata(jeden).zaznacz, 0);
}

}  // namespace
