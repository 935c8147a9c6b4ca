/*
 * Checks the lists that set old parcels beside the new ones. A list is one header row in trap and
 * its lines in trap2, joined by the same id. The first tests hand ready-made parcels to
 * wypelnij_wykaz and compare the lines flattened to text by wiersz and wiersze. The next ones
 * store objects in a temporary project and have dodaj_zmiane or czytaj_dzialke_wykazu read them
 * back. The last ones run szukaj_powiazan, which forms the groups itself, builds both tables and
 * stores transitional parcels in the project, so a repeated run there has to clear them first.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/kontekst.h"
#include "kit/db/array_codec.h"
#include "kit/db/store.h"
#include "kit/gis/shape.h"
#include "kit/json/doc.h"
#include "model/geometria_obj.h"
#include "model/project_model.h"
#include "model/rekordy.h"
#include "model/teryt.h"
#include "reports/wzde_dane.h"
#include "reports/wzde_grupy.h"
#include "support/test_support.h"

namespace {

using namespace dira;

// Precinct number and a dot, put before parcel and register unit numbers. It has to agree with the
// idObrebu stored by projekt, or the precinct's name could not be found from a parcel's number.
const std::string P = "146501_1.0001.";

/// One line of trap2 as "old side > new side = sums", empty cells left empty.
std::string wiersz(const kit::mem::table& t) {
  auto c = [&](const char* f) { return t.as_text(f); };
  std::string s = c("kw") + "|" + c("idd") + "|" + c("pew") + "|" + c("ofu") + "/" + c("ozu") + "/" + c("ozk") + "|" +
                  c("kl_pew") + "|" + c("kw_all") + "|" + c("idd_all") + " > " + c("nr_dz") + "|" + c("pew2") + "|" +
                  c("ofu2") + "/" + c("ozu2") + "/" + c("ozk2") + "|" + c("kl_pew2");
  const std::string sumy = c("suma_pew") + " " + c("suma_kl_pew") + " " + c("suma_pew2") + " " + c("suma_kl_pew2");
  // Four empty cells joined by three spaces leave exactly three spaces, so a line without sums
  // gets no tail. A sum of zero is text such as 0.0000 and is still shown.
  if (sumy != "   ") s += " = " + sumy;
  return s;
}

// Lines of one list in the table's order, which is part of what the tests compare. The walk leaves
// trap2 at its end, so a caller that reads cells afterwards must position it again.
std::vector<std::string> wiersze(kit::mem::table& trap2, int64_t id) {
  std::vector<std::string> w;
  for (trap2.first(); !trap2.eof(); trap2.next()) {
    if (trap2.as_int("id") != id) continue;
    w.push_back(wiersz(trap2));
  }
  return w;
}

// The values go in by position, so their order must follow the members of dzialka_wykazu. A parcel
// given no kw gets no register unit either; area unit and precinct name are the same for all.
dzialka_wykazu dz(const std::string& nr, const std::string& pew, const std::string& drp, const std::string& kw,
                  std::vector<klasa_wykazu> klasy) {
  return {P + nr, pew, drp, "ha", kw, kw.empty() ? "" : P + "G1", "Tros", std::move(klasy)};
}

TEST(WzdeWykaz, LinesOfOneList) {
  struct przypadek {
    const char* nazwa;
    std::vector<dzialka_wykazu> dot, nowe;
    bool idd2, metry;
    std::vector<std::string> linie;
    // In these cases the header ends with the kw of the last old parcel: in the merger it is
    // empty, because 8 has none although 7 has one. A list without lines leaves the header as it
    // was, hence the x.
    const char* kw_naglowka;
  };
  const std::string KW = "OL1O/00000001/1";
  // The two sides are filled independently and the shorter one is padded. In the first case three
  // old classes stand against 2 + 2 new ones, so the fourth line has an empty old side that keeps
  // only idd_all. Number and area stand on the first line of a parcel, kw_all and idd_all on each
  // of its lines, and the sums on the last line of the list: register 0.5001, classes 0.2000 +
  // 0.1500 + 0.1500 = 0.5000.
  const std::vector<przypadek> przypadki = {
      {"one parcel of three classes divided into two of two classes each",
       {dz("5", "0.5001", "1", KW, {{"R", "R", "IIIa", "0.2000"}, {"R", "R", "IVa", "0.1500"}, {"Ps", "Ps", "III", "0.1500"}})},
       {dz("5/1", "0.3001", "1", "", {{"R", "R", "IIIa", "0.2000"}, {"R", "R", "IVa", "0.1000"}}),
        dz("5/2", "0.2000", "1", "", {{"R", "R", "IVa", "0.0500"}, {"Ps", "Ps", "III", "0.1500"}})},
       false,
       false,
       {KW + "|" + P + "5|0.5001|R/R/IIIa|0.2000|" + KW + "|" + P + "5 > 5/1|0.3001|R/R/IIIa|0.2000",
        "|||R/R/IVa|0.1500|" + KW + "|" + P + "5 > ||R/R/IVa|0.1000",
        "|||Ps/Ps/III|0.1500|" + KW + "|" + P + "5 > 5/2|0.2000|R/R/IVa|0.0500",
        "|||//|||" + P + "5 > ||Ps/Ps/III|0.1500 = 0.5001 0.5000 0.5001 0.5000"},
       "OL1O/00000001/1"},
      {"a merger with more old lines than new; the state's precision stays at square metres",
       {dz("7", "0.3000", "1", KW, {{"R", "R", "IIIa", "0.1000"}, {"B", "", "", "0.2000"}}),
        dz("8", "0.21", "2", "", {{"R", "R", "IVa", "0.21"}})},
       {dz("9", "0.51", "2", "", {{"R", "R", "IIIa", "0.51"}})},
       false,
       false,
       {KW + "|" + P + "7|0.3000|R/R/IIIa|0.1000|" + KW + "|" + P + "7 > 9|0.51|R/R/IIIa|0.51",
        "|||B//|0.2000|" + KW + "|" + P + "7 > ||//|",
        "|" + P + "8|0.21|R/R/IVa|0.21||" + P + "8 > ||//| = 0.5100 0.5100 0.51 0.51"},
       ""},
      {"full identifiers of the new parcels; areas to the are",
       {dz("12", "0.52", "2", KW, {{"R", "R", "IIIa", "0.52"}})},
       {dz("12/1", "0.30", "2", "", {{"R", "R", "IIIa", "0.30"}}), dz("12/2", "0.22", "2", "", {{"R", "R", "IIIa", "0.22"}})},
       true,
       false,
       {KW + "|" + P + "12|0.52|R/R/IIIa|0.52|" + KW + "|" + P + "12 > " + P + "12/1|0.30|R/R/IIIa|0.30",
        "|||//|||" + P + "12 > " + P + "12/2|0.22|R/R/IIIa|0.22 = 0.52 0.52 0.52 0.52"},
       "OL1O/00000001/1"},
      {"square metres: class texts are square metres and so are their sums",
       {dz("12", "0.5212", "1", KW, {{"R", "R", "IIIa", "3000"}, {"Ps", "Ps", "IV", "2212"}})},
       {dz("12", "0.5212", "1", KW, {{"R", "R", "IIIa", "3012"}, {"Ps", "Ps", "IV", "2200"}})},
       false,
       true,
       {KW + "|" + P + "12|0.5212|R/R/IIIa|3000|" + KW + "|" + P + "12 > 12|0.5212|R/R/IIIa|3012",
        "|||Ps/Ps/IV|2212|" + KW + "|" + P + "12 > ||Ps/Ps/IV|2200 = 5212 5212 5212 5212"},
       "OL1O/00000001/1"},
      {"no class on either side: no line", {dz("3", "0.1000", "1", KW, {})}, {dz("3", "0.1000", "1", "", {})}, false,
       false, {}, "x"},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    kontekst k;
    k.opcje_usera.metry = p.metry;
    kit::mem::table trap, trap2;
    // Gives both tables their fields; it has to come before the first append.
    utworz_tabele_wykazu(trap, trap2);
    // The header row must be posted and current before the call: wypelnij_wykaz is given no id,
    // yet its lines are expected under 77. The x in kw shows whether the header was written to.
    trap.append();
    trap.set("id", 77);
    trap.set("kw", std::string("x"));
    trap.post();
    // Another list's lines already there must be left alone.
    trap2.append();
    trap2.set("id", 76);
    trap2.set("idd", std::string("inny"));
    trap2.post();
    wypelnij_wykaz(k, trap, trap2, p.dot, p.nowe, {false, p.idd2});
    EXPECT_EQ(wiersze(trap2, 77), p.linie);
    // The header must still be the current row after the call, since it is read here without being
    // located again.
    EXPECT_EQ(trap.as_int("id"), 77);
    EXPECT_EQ(trap.as_text("kw"), p.kw_naglowka);
    EXPECT_EQ(wiersze(trap2, 76).size(), 1u);
  }
}

TEST(WzdeWykaz, SumsToTheSquareMetre) {
  // Sums of the register areas (as stored, each in its unit) and of the class texts, printed as
  // the state's precision asks: to the square metre (4 decimals, or whole square metres) or to
  // the are (2 decimals).
  struct przypadek {
    const char* nazwa;
    std::vector<dzialka_wykazu> dot;
    bool metry;
    const char *suma_pew, *suma_kl;
  };
  // The parcels share one number and their classes have only the first name, as nothing but areas,
  // units and precision matters to the sums.
  auto d = [](const char* pew, const char* drp, const char* uom, std::vector<const char*> kl) {
    dzialka_wykazu w{P + "1", pew, drp, uom, "", "", "", {}};
    for (auto* a : kl) w.klasy.push_back({"R", "", "", a});
    return w;
  };
  // Stored areas are brought to one unit before adding: 12 a and 345 m2 are 0.1200 + 0.0345 =
  // 0.1545 ha, and in square metres 0.1234 ha and 5 a are 1234 + 500 = 1734. Class texts carry no
  // unit and are read as hectares, or as square metres when metry is set. A single parcel with
  // precision 1 gives its whole state four decimals: 0.1234 + 0.31 = 0.4334.
  const przypadek przypadki[] = {
      {"binary fractions add up exactly",
       {d("0.1", "1", "ha", {"0.1000"}), d("0.2", "1", "ha", {"0.2000"})},
       false, "0.3000", "0.3000"},
      {"thirds", {d("1.0000", "1", "ha", {"0.3333", "0.3333", "0.3334"})}, false, "1.0000", "1.0000"},
      {"a comma in a stored area", {d("0,1234", "1", "ha", {"0.1234"})}, false, "0.1234", "0.1234"},
      {"areas stored in ares and square metres",
       {d("12", "1", "a", {"0.1200"}), d("345", "1", "m2", {"0.0345"})},
       false, "0.1545", "0.1545"},
      {"to the are", {d("0.12", "2", "ha", {"0.07", "0.05"}), d("0.31", "2", "ha", {"0.31"})}, false, "0.43", "0.43"},
      {"one parcel to the square metre decides the state",
       {d("0.1234", "1", "ha", {"0.1234"}), d("0.31", "2", "ha", {"0.31"})},
       false, "0.4334", "0.4334"},
      {"whole square metres", {d("0.1234", "1", "ha", {"1000", "234"}), d("5", "1", "a", {"500"})}, true, "1734", "1734"},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    kontekst k;
    k.opcje_usera.metry = p.metry;
    kit::mem::table trap, trap2;
    utworz_tabele_wykazu(trap, trap2);
    trap.append();
    trap.set("id", 1);
    trap.post();
    wypelnij_wykaz(k, trap, trap2, p.dot, {}, {});
    // The sums stand on the last line, and with one list in the table that is the last row.
    trap2.last();
    EXPECT_EQ(trap2.as_text("suma_pew"), p.suma_pew);
    EXPECT_EQ(trap2.as_text("suma_kl_pew"), p.suma_kl);
    // The new state has no parcel here, so its sum is a zero at the finest precision, even in the
    // case where the old state is summed to the are. Each state's precision is its own.
    EXPECT_EQ(trap2.as_text("suma_pew2"), p.metry ? "0" : "0.0000");
  }
}

// --- lists read from a project ---

std::shared_ptr<kit::gis::shape> prostokat(double x0, double y0, double x1, double y1) {
  auto s = std::make_shared<kit::gis::shape>(kit::gis::shape_type::polygon);
  s->add_part();
  // The first point is repeated at the end to close the ring. With coordinates in metres, 0,0 to
  // 100,50 makes 5000 m2, that is 0.5000 ha, the figure the later tests rely on.
  for (auto p : std::vector<kit::gis::point>{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}}) s->add_point(p);
  return s;
}

// A project in a temporary directory, holding one precinct and one register unit, with the context
// that the report functions take. Tests add their parcels with obiekt and use the ids it returns.
class projekt {
 public:
  explicit projekt(bool gml2021 = true) {
    auto s = kit::db::store::open(m_dir / "p.kk5", model_projektu());
    // Throws because the fatal assertions of gtest return from the function and cannot be used in
    // a constructor.
    if (!s) throw std::runtime_error("project");
    m_db = std::move(*s);
    // The context only borrows the store; m_db keeps ownership for the life of the object.
    m_k.Database = m_db.get();
    m_k.schemat = &dira::kodek_obj::dla(gml2021);
    // The cache of names is cleared without naming a project, so it is not bound to this one.
    // Clearing it here and in the destructor keeps the names of one test's project out of the
    // next.
    czysc_cache_nazw();
    // Parcels reach the precinct's name by their number alone, while the register unit is reached
    // through a link to its GML_Id, JRG7.
    obiekt("EGB_ObrebEwidencyjny", R"({"idObrebu":"146501_1.0001","nazwaWlasna":"Tros"})", "", "OBR1");
    obiekt("EGB_JednostkaRejestrowaGruntow", R"({"idJednostkiRejestrowej":"146501_1.0001.G7"})", "", "JRG7");
  }
  ~projekt() { czysc_cache_nazw(); }
  kontekst& k() { return m_k; }
  kit::db::store& db() { return *m_db; }

  // Adds one object and returns its id. Empty texts, a null shape and a zero dira leave their
  // fields unset instead of storing an empty value. The shape is read during the call and not
  // kept.
  int64_t obiekt(const std::string& typ, const std::string& attr, const std::string& links, const std::string& gml = "",
                 const kit::gis::shape* ksztalt = nullptr, bool widoczny = true, int dira = 0) {
    auto r = m_db->new_record("Obj");
    r["Typ"] = typ;
    if (!attr.empty()) r["Attr"] = attr;
    if (!links.empty()) r["Links"] = links;
    if (!gml.empty()) r["GML_Id"] = gml;
    r["Visible"] = widoczny;
    if (dira) r["Dira"] = int64_t{dira};
    if (ksztalt) {
      std::vector<double> x, y;
      shp_to_tablice(*ksztalt, x, y);
      r["X"] = kit::db::encode(x);
      r["Y"] = kit::db::encode(y);
    }
    return m_db->add("Obj", r);
  }

 private:
  // Declared before the store so that it is destroyed after it: the file is closed before its
  // directory is removed.
  dira::test::temp_dir m_dir;
  std::unique_ptr<kit::db::store> m_db;
  kontekst m_k;
};

/// 2021 attributes of a parcel: number, area in ha, then OFU/OZU/OZK/area per class.
std::string attr21(const std::string& nr, const std::string& pew, const std::string& extra,
                   const std::vector<std::vector<std::string>>& klasy) {
  // The texts go into the JSON unescaped. A non-empty extra must begin with its own comma, and
  // each class needs all four texts, in the order OFU, OZU, OZK, area.
  std::string a = R"({"idDzialki":")" + P + nr + R"(","poleEwidencyjne":")" + pew +
                  R"(","dokladnoscReprezentacjiPola":"1","poleEwidencyjne#uom":"ha")" + extra;
  for (size_t i = 0; i < klasy.size(); ++i) {
    // The numbers in the attribute names start from 1, so the first class is read from OFU_1,
    // OZU_1, OZK_1 and powierzchnia_1.
    const std::string n = std::to_string(i + 1);
    a += R"(,"OFU_)" + n + R"(":")" + klasy[i][0] + R"(","OZU_)" + n + R"(":")" + klasy[i][1] + R"(","OZK_)" + n +
         R"(":")" + klasy[i][2] + R"(","powierzchnia_)" + n + R"(":")" + klasy[i][3] + R"(","powierzchnia#uom_)" + n +
         R"(":"ha")";
  }
  return a + "}";
}

TEST(WzdeWykaz, ListReadFromTheProject) {
  projekt p;
  // The register area has a decimal comma and one class area a single decimal. The list shows the
  // first as stored, 0,5001, and the second filled up to 0.2000; the sum still reads the comma:
  // 0.5001 + 0.1000 = 0.6001.
  const int64_t a = p.obiekt(typ_stan_dot,
                             attr21("5", "0,5001", R"(,"numerKW":"OL1O/00000001/1")",
                                    {{"R", "R", "IIIa", "0.3001"}, {"Ps", "Ps", "IV", "0.2"}}),
                             R"({"JRG2":["JRG7"]})");
  const int64_t b = p.obiekt(
      typ_stan_dot, attr21("6", "0.1000", R"(,"dokumentWlasnosci":"AN 12/2001, AN 7/2003")", {{"B", "", "", "0.1000"}}),
      "");
  const int64_t x = p.obiekt(typ_stan_nowy,
                             attr21("7", "0.6001", R"(,"numerKW":"OL1O/00000001/1")",
                                    {{"R", "R", "IIIa", "0.4001"}, {"Ps", "Ps", "IV", "0.2000"}}),
                             "");
  struct przypadek {
    const char* nazwa;
    bool kw_dok_wl;
    std::vector<std::string> linie;
    const char* kw_naglowka;
  };
  // The documents are stored with a comma between them and listed with a semicolon.
  const std::string KW = "OL1O/00000001/1", DOK = "AN 12/2001; AN 7/2003";
  // Classes come in the land-use order (Ps before R), whatever order the parcel lists them in.
  const auto pierwsze = KW + "|" + P + "5|0,5001|Ps/Ps/IV|0.2000|" + KW + "|" + P + "5 > 7|0.6001|Ps/Ps/IV|0.2000";
  const auto drugie = "|||R/R/IIIa|0.3001|" + KW + "|" + P + "5 > ||R/R/IIIa|0.4001";
  const przypadek przypadki[] = {
      {"ownership documents in place of a missing KW",
       true,
       {pierwsze, drugie, DOK + "|" + P + "6|0.1000|B//|0.1000|" + DOK + "|" + P + "6 > ||//| = 0.6001 0.6001 0.6001 0.6001"},
       "AN 12/2001; AN 7/2003"},
      {"without them",
       false,
       {pierwsze, drugie, "|" + P + "6|0.1000|B//|0.1000||" + P + "6 > ||//| = 0.6001 0.6001 0.6001 0.6001"},
       ""},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    kit::mem::table trap, trap2;
    utworz_tabele_wykazu(trap, trap2);
    // An id without a row is passed over.
    dodaj_zmiane(p.k(), trap, trap2, {c.kw_dok_wl, false}, std::to_string(a) + ",999," + std::to_string(b) + ",",
                 std::to_string(x), false, 3, "Scalenie działek");
    // Several old parcels still make one header. Its id and idd are those of the first old parcel,
    // and its lines in trap2 carry the same id. The comma at the end of the id text adds nothing.
    ASSERT_EQ(trap.record_count(), 1);
    trap.first();
    EXPECT_EQ(trap.as_int("id"), a);
    EXPECT_EQ(trap.as_text("idd"), P + "5");
    EXPECT_EQ(trap.as_int("id_grupy"), 3);
    EXPECT_EQ(trap.as_text("typ_zmiany"), "Scalenie działek");
    EXPECT_EQ(trap.as_text("idd_sort"), "#B" + P + "5");
    EXPECT_EQ(trap.as_text("kw"), c.kw_naglowka);
    EXPECT_EQ(wiersze(trap2, a), c.linie);
    trap2.first();
    EXPECT_EQ(trap2.as_text("obreb"), "Tros");
    EXPECT_EQ(trap2.as_text("jr"), P + "G7");
    EXPECT_EQ(trap2.as_int("bylo_odjecie_uz"), 0);
  }
  // A transitional list is marked "#A"; an unreadable first id leaves the header's idd empty.
  kit::mem::table trap, trap2;
  utworz_tabele_wykazu(trap, trap2);
  dodaj_zmiane(p.k(), trap, trap2, {}, std::to_string(b), std::to_string(x), true, 0, "Podział działki");
  dodaj_zmiane(p.k(), trap, trap2, {}, "999", std::to_string(x), false, 1, "Podział działki");
  trap.first();
  EXPECT_EQ(trap.as_text("idd_sort"), "#A" + P + "6");
  trap.next();
  EXPECT_EQ(trap.as_text("idd_sort"), "#B");
  // The list keeps the id 999 it was asked for, though no object has it. Its old side is blank and
  // sums to 0.0000, while the new side is listed in full.
  EXPECT_EQ(wiersze(trap2, 999), (std::vector<std::string>{"|||//||| > 7|0.6001|Ps/Ps/IV|0.2000",
                                                           "|||//||| > ||R/R/IIIa|0.4001 = 0.0000 0.0000 0.6001 0.6001"}));
  EXPECT_EQ(idd_obiektu(p.k(), x), P + "7");
  EXPECT_EQ(idd_obiektu(p.k(), 999), "");
}

TEST(WzdeWykaz, AreaOfAnOlderSchemaProject) {
  projekt p(false);
  // In this schema a class is an object of its own, reached from the parcel by a link to its
  // GML_Id, and the area attributes have other names. The reader must return the same members as
  // for numbered attributes.
  p.obiekt("EGB_Klasouzytek",
           R"({"OFU":"R","OZU":"R","OZK":"V","powierzchniaEwidencyjnaKlasouzytku":"0.1234",)"
           R"("powierzchniaEwidencyjnaKlasouzytku#uom":"ha"})",
           "", "KL1");
  const int64_t a = p.obiekt(typ_stan_dot,
                             R"({"idDzialki":")" + P + R"(9","powierzchniaEwidencyjna":"0.1234",)"
                             R"("informacjaODokladnReprezentacjiPola":"1","powierzchniaEwidencyjna#uom":"ha"})",
                             R"({"klasouzytekWGranicachDzialki":["KL1"]})");
  const auto d = czytaj_dzialke_wykazu(p.k(), a, {});
  ASSERT_TRUE(d);
  EXPECT_EQ(d->pew, "0.1234");
  EXPECT_EQ(d->drp, "1");
  EXPECT_EQ(d->uom, "ha");
  ASSERT_EQ(d->klasy.size(), 1u);
  EXPECT_EQ(d->klasy[0].pew, "0.1234");
  // An id without a row gives an empty result, not a parcel with blank members.
  EXPECT_FALSE(czytaj_dzialke_wykazu(p.k(), 999, {}));
}

// --- the whole step over the two states of a project ---

/// Sets the area from the polygon (hectares to the square metre), as the recomputation does.
void pole_z_ksztaltu(const kontekst&, kit::db::record& r) {
  // Needs a record with an outline and with Attr held as text; std::get throws on anything else.
  // Only the parcel's area is replaced and the class areas stay, which is why parcel 15 later
  // shows 0.5000 beside a class of 0.5012.
  const auto s = obj_to_shp(r);
  auto attr = kit::json::doc::parse(std::get<std::string>(r["Attr"]));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", s->area() / 10000.0);
  attr->root().set_text("poleEwidencyjne", buf);
  r["Attr"] = attr->write();
}

TEST(WzdePowiazania, ListsOfAnArchiveRun) {
  projekt p;
  const auto kl = [](const char* pew) { return std::vector<std::vector<std::string>>{{"R", "R", "IIIa", pew}}; };
  // Parcel 15 (register 0.5012 ha, drawn 0.5000 ha) divided into 15/1 and 15/2; parcel 7 as it
  // was (its register area differs from its drawing too, but a one-to-one group gets no
  // transitional list); parcel 8 marked by the one-third rule, divided too; objects hidden or on
  // an atlas sheet count for nothing.
  const auto a = prostokat(0, 0, 100, 50), b = prostokat(0, 100, 100, 150), c = prostokat(0, 200, 100, 250);
  const int64_t d15 = p.obiekt(typ_stan_dot, attr21("15", "0.5012", "", kl("0.5012")), "", "G15", a.get());
  const int64_t d7 = p.obiekt(typ_stan_dot, attr21("7", "0.5003", "", kl("0.5003")), "", "G7", b.get());
  const int64_t d8 = p.obiekt(typ_stan_dot, attr21("8", "0.5010", R"(,"podzial":"1/3")", kl("0.5010")), "", "G8", c.get());
  const auto n1 = prostokat(0, 0, 60, 50), n2 = prostokat(60, 0, 100, 50);
  // 15/2 is added before 15/1 on purpose: the list must order the new parcels by number, not by
  // id.
  p.obiekt(typ_stan_nowy, attr21("15/2", "0.2000", "", kl("0.2000")), "", "N2", n2.get());
  p.obiekt(typ_stan_nowy, attr21("15/1", "0.3012", "", kl("0.3012")), "", "N1", n1.get());
  p.obiekt(typ_stan_nowy, attr21("7", "0.5003", "", kl("0.5003")), "", "G7", b.get());
  const auto n81 = prostokat(0, 200, 20, 250), n82 = prostokat(20, 200, 100, 250);
  p.obiekt(typ_stan_nowy, attr21("8/1", "0.1000", "", kl("0.1000")), "", "N81", n81.get());
  p.obiekt(typ_stan_nowy, attr21("8/2", "0.4010", "", kl("0.4010")), "", "N82", n82.get());
  // Both have the whole outline of parcel 15, so if either were counted it would join that group
  // and add a line to its list.
  p.obiekt(typ_stan_nowy, attr21("15/3", "0.5000", "", kl("0.5")), "", "H", a.get(), false);
  p.obiekt(typ_stan_nowy, attr21("15/4", "0.5000", "", kl("0.5")), "", "S", a.get(), true, 4);

  struct przypadek {
    const char* nazwa;
    bool przejsc, przejsc1m;
    std::vector<std::string> listy;  // idd_sort | typ | id of the list
    int przejsciowe;
  };
  const std::string PODZ = "Podział działki", ATR = "Zmiana atrybutów / Brak zmian";
  // Groups are numbered in the numeric order of their parcels, 7, 8, 15, where plain text order
  // would put 15 first. The number is padded to five digits so that idd_sort sorts as text, and
  // #A00003 comes before #B00003. Parcel 8 is divided and its area differs from its drawing as
  // well, 0.5010 against 0.5000, but its one-third mark keeps it from a transitional list.
  const std::vector<przypadek> przypadki = {
      {"with transitional lists",
       true,
       false,
       {"#B00001" + P + "7|" + ATR, "#B00002" + P + "8|" + PODZ, "#A00003" + P + "15|" + PODZ, "#B00003" + P + "15|" + PODZ},
       1},
      {"without", false, false, {"#B00001" + P + "7|" + ATR, "#B00002" + P + "8|" + PODZ, "#B00003" + P + "15|" + PODZ}, 0},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    // A run stores its transitional parcels in the project. Left from the case before, they would
    // upset the count of two per transitional list checked below.
    p.db().execute("delete from obj where typ=?", {kit::value(std::string(typ_stan_przejsc))});
    opcje_powiazan o;
    o.przejsc = c.przejsc;
    o.przejsc1m = c.przejsc1m;
    // Stands in for the real recomputation, so the expected areas follow from the rectangles
    // alone.
    o.przelicz = pole_z_ksztaltu;
    // No fields are prepared here, since szukaj_powiazan builds both tables itself.
    kit::mem::table trap, trap2;
    const auto w = szukaj_powiazan(p.k(), trap, trap2, o);
    EXPECT_EQ(w.grupy, 3);
    EXPECT_EQ(w.przejsciowe, c.przejsciowe);
    std::vector<std::string> listy;
    std::vector<int64_t> ids;
    for (trap.first(); !trap.eof(); trap.next()) {
      listy.push_back(trap.as_text("idd_sort") + "|" + trap.as_text("typ_zmiany"));
      ids.push_back(trap.as_int("id"));
    }
    EXPECT_EQ(listy, c.listy);
    // Ordering by id gives the order in which the copies were added, which the indexes below
    // depend on.
    const auto przejsc = p.db().execute_list("select id, jsonget(attr,'poleEwidencyjne') from obj where typ=? order by id",
                                             {kit::value(std::string(typ_stan_przejsc))});
    ASSERT_TRUE(przejsc);
    ASSERT_EQ(przejsc->rows.size(), static_cast<size_t>(2 * c.przejsciowe));
    if (c.przejsciowe) {
      // The recomputed copy (B) is added first, then the copy as registered (A); the
      // transitional list shows A beside B and the group's list shows B.
      const int64_t b_id = std::get<int64_t>(przejsc->rows[0][0]), a_id = std::get<int64_t>(przejsc->rows[1][0]);
      EXPECT_EQ(std::get<std::string>(przejsc->rows[0][1]), "0.5000");
      EXPECT_EQ(ids[2], a_id);
      EXPECT_EQ(ids[3], b_id);
      EXPECT_EQ(wiersze(trap2, a_id), std::vector<std::string>{"|" + P + "15|0.5012|R/R/IIIa|0.5012||" + P +
                                                               "15 > 15|0.5000|R/R/IIIa|0.5012 = 0.5012 0.5012 0.5000 0.5012"});
      // The old side has the recomputed area but the registered class, 0.5000 against 0.5012. The
      // new parcels sum to 0.3012 + 0.2000 = 0.5012 on both counts.
      EXPECT_EQ(wiersze(trap2, b_id),
                (std::vector<std::string>{"|" + P + "15|0.5000|R/R/IIIa|0.5012||" + P + "15 > 15/1|0.3012|R/R/IIIa|0.3012",
                                          "|||//|||" + P + "15 > 15/2|0.2000|R/R/IIIa|0.2000 = 0.5000 0.5012 0.5012 0.5012"}));
    } else {
      // Without a transitional list no copy is made, and the group's list goes under the id of the
      // old parcel itself.
      EXPECT_EQ(ids[2], d15);
    }
    EXPECT_EQ(ids[0], d7);
    EXPECT_EQ(ids[1], d8);
  }
  // The area within 1 m2 is no reason for a transitional list when so asked: 0.5012 against 0.5000 is 12 m2.
  p.db().execute("delete from obj where typ=?", {kit::value(std::string(typ_stan_przejsc))});
  // przejsc stays at its default; the last check of this test, which expects one list, relies on
  // that default being on.
  opcje_powiazan o;
  o.przejsc1m = true;
  o.przelicz = [](const kontekst& k, kit::db::record& r) {
    pole_z_ksztaltu(k, r);
    auto attr = kit::json::doc::parse(std::get<std::string>(r["Attr"]));
    // Must follow pole_z_ksztaltu, which writes the area anew. The ending .15 fits parcel 15 but
    // not 15/1. 0.5012 less 0.5011 is 0.0001 ha, exactly 1 m2: within the limit while przejsc1m is
    // set, and a reason for a transitional list once it is off.
    if (kit::json::text_of(attr->root().find("idDzialki")).ends_with(".15")) attr->root().set_text("poleEwidencyjne", "0.5011");
    r["Attr"] = attr->write();
  };
  kit::mem::table trap, trap2;
  EXPECT_EQ(szukaj_powiazan(p.k(), trap, trap2, o).przejsciowe, 0);
  o.przejsc1m = false;
  EXPECT_EQ(szukaj_powiazan(p.k(), trap, trap2, o).przejsciowe, 1);
}

TEST(WzdePowiazania, NoPairNoList) {
  projekt p;
  // The rectangles lie 10 m apart, so the two parcels share no ground and form no group. The
  // temporary shape lives until the end of the full statement, long enough for obiekt to read it.
  p.obiekt(typ_stan_dot, attr21("1", "0.5000", "", {}), "", "A", prostokat(0, 0, 10, 10).get());
  p.obiekt(typ_stan_nowy, attr21("2", "0.5000", "", {}), "", "B", prostokat(20, 0, 30, 10).get());
  kit::mem::table trap, trap2;
  const auto w = szukaj_powiazan(p.k(), trap, trap2, {});
  EXPECT_EQ(w.grupy, 0);
  EXPECT_EQ(trap.record_count(), 0);
  EXPECT_EQ(trap2.record_count(), 0);
  // Even a run that finds nothing must leave tables with their fields, so that they can be read by
  // field name.
  EXPECT_GE(trap.find_field("sort3"), 0);
}

}  // namespace
