// The object-data and links panels' logic: the object a label or redaction row stands for, the
// rows of an attribute document, the clicked shape standing in only for its own object, the
// search, and the links cut per association.
#include <gtest/gtest.h>

#include "model/registers/projekt_testowy.h"
#include "registers/grop_dane.h"
#include "registers/powiazania.h"

namespace {

using namespace dira;

// Flattens each row to name=value, or to name=<reason> when it has no value, so one comparison
// covers names, order and the difference between an empty value and a missing one. A missing value
// without a reason reads "E=<>".
std::vector<std::string> podpisy(const std::vector<wiersz_danych>& w) {
  std::vector<std::string> out;
  for (const auto& r : w) out.push_back(r.nazwa + "=" + (r.z_wartoscia ? r.wartosc : "<" + r.brak + ">"));
  return out;
}

TEST(dane_obiektu, a_label_shows_its_object_and_a_redaction_row_its_source) {
  test::projekt_testowy p;
  const auto d12 = p.id("PL.D.280608_5.0017.12");
  auto etykieta = p.db().new_record("Obj");
  etykieta["Typ"] = std::string("Etykieta");
  etykieta["Ref"] = std::string("PL.D.280608_5.0017.12");
  // The label points at a parcel through Ref and at a building through Redakcja, so the result
  // shows which of the two is followed.
  etykieta["Redakcja"] = int64_t{p.id("B1")};
  const auto e = p.db().add("Obj", etykieta);
  auto red = p.db().new_record("Obj");
  red["Typ"] = std::string("RED_Linia");
  red["Redakcja"] = int64_t{p.id("B1")};
  const auto r = p.db().add("Obj", red);
  auto sama = p.db().new_record("Obj");
  sama["Typ"] = std::string("RED_Linia");
  // Zero means no source: the row is shown as itself, and its own Kod is checked further down.
  sama["Redakcja"] = int64_t{0};
  sama["Kod"] = std::string("X1");
  const auto s = p.db().add("Obj", sama);

  struct {
    const char* nazwa;
    int64_t pytany, pokazany;
    const char* typ;
  } przypadki[] = {
      {"the Ref wins over the Redakcja", e, d12, "EGB_DzialkaEwidencyjna"},
      {"a redaction row leads to its source", r, p.id("B1"), "EGB_Budynek"},
      {"a redaction row with Redakcja 0 is itself", s, s, "RED_Linia"},
      {"an object is itself", d12, d12, "EGB_DzialkaEwidencyjna"},
      {"no such row", 999999, 999999, ""},
  };
  for (const auto& k : przypadki) {
    const auto o = obiekt_do_pokazania(p.db(), k.pytany);
    EXPECT_EQ(o.id, k.pokazany) << k.nazwa;
    EXPECT_EQ(o.typ, k.typ) << k.nazwa;
  }
  EXPECT_EQ(obiekt_do_pokazania(p.db(), s).kod, "X1");
  // An unknown id comes back unchanged with an empty type, so jest is what tells a missing row
  // from a found one.
  EXPECT_FALSE(obiekt_do_pokazania(p.db(), 999999).jest);
}

// Members ending in #xsi:nil and #nilReason fold into one row named after the element, while
// another suffix, as in "b#c", stays part of the name. When the two stand apart, the row comes at
// the later one: E follows a although its reason was first. A reason alone is enough for such a
// row, a repeated reason leaves the last one (y, not x), and a reason with no Polish wording is
// shown as it is.
TEST(dane_obiektu, rows_follow_the_document_with_nil_elements_on_one_row) {
  struct {
    const char* nazwa;
    const char* attr;
    std::vector<std::string> wiersze;
  } przypadki[] = {
      {"plain and flattened names", R"({"a":"1","b#c":"2","d":3})", {"KOD=K", "a=1", "b#c=2", "d=3"}},
      // A nil reason is said as such, never shown as the element's value.
      {"nil with its reason", R"({"a":"1","E#xsi:nil":"true","E#nilReason":"unknown","d":"4"})",
       {"KOD=K", "a=1", "E=<brak wartości (nieznana)>", "d=4"}},
      {"nil without a reason", R"({"E#xsi:nil":"true"})", {"KOD=K", "E=<>"}},
      {"the reason first", R"({"E#nilReason":"template","a":"1","E#xsi:nil":"true"})",
       {"KOD=K", "a=1", "E=<brak wartości (do uzupełnienia)>"}},
      {"every reason in Polish",
       R"({"m#nilReason":"missing","i#nilReason":"inapplicable","w#nilReason":"withheld","o#nilReason":"other:x"})",
       {"KOD=K", "m=<brak wartości (brakująca)>", "i=<brak wartości (nie dotyczy)>",
        "w=<brak wartości (zastrzeżona)>", "o=<brak wartości (other:x)>"}},
      {"repeated names keep their rows", R"({"p#nilReason":"x","p#nilReason":"y","q":"1"})",
       {"KOD=K", "p=<brak wartości (y)>", "q=1"}},
  };
  for (const auto& k : przypadki) {
    const auto d = kit::json::doc::parse(k.attr);
    ASSERT_TRUE(d) << k.nazwa;
    EXPECT_EQ(podpisy(wiersze_danych("K", &*d)), k.wiersze) << k.nazwa;
  }
  EXPECT_TRUE(wiersze_danych("K", nullptr).empty()) << "no document: not even KOD";
}

TEST(dane_obiektu, the_clicked_shape_stands_in_only_for_its_own_object) {
  // Of these fields id_obj, etykieta and kolor are dropped, whereas nazwa and szer are kept as
  // data.
  ksztalt_kliku k{7, true, {{"id_obj", "7"}, {"etykieta", "x"}, {"nazwa", "Droga"}, {"kolor", "255"}, {"szer", "5"}}};
  obiekt_danych wlasny{7, true, "BDZ_Droga", ""};
  const auto d = dokument_z_ksztaltu(k, wlasny);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->write(), R"({"nazwa":"Droga","szer":"5"})") << "the program's presentation fields left out";
  EXPECT_FALSE(dokument_z_ksztaltu(k, {8, true, "EGB_Budynek", ""})) << "another object's shape shows nothing";

  // With no object id the shape can stand in only where there is no stored object either, and then
  // even kolor counts as the file's own data.
  ksztalt_kliku obcy{std::nullopt, false, {{"NAZWA", "Rów"}, {"kolor", "1"}}};
  const auto z_pliku = dokument_z_ksztaltu(obcy, {-1, false, "", ""});
  ASSERT_TRUE(z_pliku);
  EXPECT_EQ(z_pliku->write(), R"({"NAZWA":"Rów","kolor":"1"})") << "an outside file's shape keeps every field";
  EXPECT_FALSE(dokument_z_ksztaltu(obcy, {5, true, "EGB_Budynek", ""})) << "not for a stored object";
}

TEST(dane_obiektu, search_finds_the_main_maps_objects_only) {
  test::projekt_testowy p;
  EXPECT_EQ(szukaj_obiektu(p.db(), "WA4M/00123456"), p.id("PL.D.280608_5.0017.12"));
  // The query is in lower case and the stored identifier in upper case, so letter case is ignored.
  EXPECT_EQ(szukaj_obiektu(p.db(), "pl.d.280608_5.0017.123"), p.id("PL.D.280608_5.0017.123"));
  auto atlas = p.db().new_record("Obj");
  atlas["Typ"] = std::string("ATLAS_A");
  atlas["Attr"] = std::string(R"({"Skala":"tylko_w_atlasie"})");
  // The searched text occurs only in this row, so a result of 0 shows that a non-zero Dira keeps a
  // row out of the search.
  atlas["Dira"] = int64_t{3};
  p.db().add("Obj", atlas);
  EXPECT_EQ(szukaj_obiektu(p.db(), "tylko_w_atlasie"), 0);
  // Empty text finds nothing instead of matching the first object.
  EXPECT_EQ(szukaj_obiektu(p.db(), ""), 0);
  EXPECT_EQ(atrybut_nieedytowalny("__obrot"), "Atrybut \"__obrot\" nie jest edytowalny!");
  // An empty message means that the attribute may be edited.
  EXPECT_EQ(atrybut_nieedytowalny("Skala"), "");
}

// Builds a JSON array of numbered strings: lista(3, "t") gives ["t0","t1","t2"], and 0 gives [].
// The prefix is inserted unescaped, so it must hold no quotes or backslashes.
std::string lista(int n, const char* prefiks) {
  std::string s = "[";
  for (int i = 0; i < n; ++i) s += std::string(i ? "," : "") + "\"" + prefiks + std::to_string(i) + "\"";
  return s + "]";
}

// The limit applies to each association, not to the total. A has 150 targets in one and 1 in
// another, giving 100 + 1 = 101 rows when cut and 150 + 1 = 151 in full; its empty array and null
// add no row.
TEST(powiazania, each_association_is_cut_at_100_unless_all_are_asked_for) {
  test::projekt_testowy p;
  const auto a = p.dodaj("X", "A", "", R"({"duzo":)" + lista(150, "t") + R"(,"puste":[],"nic":null,"jeden":"OS1"})");
  // Two associations of exactly 100 give 200 rows with nothing cut, which pins the boundary: only
  // the 101st target of an association is too many.
  const auto b = p.dodaj("X", "B", "", R"({"a":)" + lista(100, "a") + R"(,"b":)" + lista(100, "b") + "}");
  const auto c = p.dodaj("X", "C", "", "nie json");
  const auto d = p.dodaj("X", "D", "", "");
  struct {
    const char* nazwa;
    int64_t id;
    bool wszystkie;
    // No value stands for no list at all, as for an empty link text or an unknown id; text that is
    // not JSON still gives a list, with zero rows.
    std::optional<size_t> wierszy;
    bool obciete;
  } przypadki[] = {
      {"150 targets cut to 100", a, false, 101, true},
      {"all of them", a, true, 151, false},
      {"100 and 100 are not cut", b, false, 200, false},
      {"not JSON: no rows", c, false, 0, false},
      {"no links", d, false, std::nullopt, false},
      {"no object", 999999, false, std::nullopt, false},
  };
  for (const auto& k : przypadki) {
    const auto l = linki(p.db(), k.id, k.wszystkie);
    // Must stop the test on a mismatch, since the lines below read both optionals.
    ASSERT_EQ(l.has_value(), k.wierszy.has_value()) << k.nazwa;
    if (!l) continue;
    EXPECT_EQ(l->wiersze.size(), *k.wierszy) << k.nazwa;
    EXPECT_EQ(l->obciete, k.obciete) << k.nazwa;
  }
  // The cut keeps the first targets in document order and does not stop the walk: "jeden", which
  // comes after the shortened association, is still the last row.
  const auto l = linki(p.db(), a, false);
  EXPECT_EQ(l->wiersze.front().nazwa, "duzo");
  EXPECT_EQ(l->wiersze.front().cel, "t0");
  EXPECT_EQ(l->wiersze.back().nazwa, "jeden");
  EXPECT_EQ(obiekt_linku(p.db(), "OS1"), p.id("OS1"));
  // A leading # is ignored when the target is looked up.
  EXPECT_EQ(obiekt_linku(p.db(), "#OS1"), p.id("OS1"));
  EXPECT_EQ(obiekt_linku(p.db(), "OS"), 0) << "exact ids only";
}

TEST(powiazania, a_target_is_named_by_its_class_and_description) {
  test::projekt_testowy p;
  // Covers a target list and a single string, a target written with #, and an identifier that no
  // object has; that last one is shown as the bare identifier with a note instead of being
  // dropped.
  const auto x = p.dodaj("X", "X1", "", R"({"wlasciciel":["OS1","#B1"],"brak":"NIE_MA"})");
  const auto l = linki(p.db(), x, false);
  ASSERT_TRUE(l);
  std::vector<std::string> opisy;
  for (const auto& w : l->wiersze) opisy.push_back(w.nazwa + "=" + w.opis);
  EXPECT_EQ(opisy, (std::vector<std::string>{"wlasciciel=EGB_OsobaFizyczna: Anna Maria Nowak Kowalska",
                                             "wlasciciel=EGB_Budynek: 280608_5.0017.12.1",
                                             "brak=NIE_MA (brak obiektu w projekcie)"}));
  EXPECT_EQ(l->wiersze[1].cel, "#B1") << "the identifier followed stays as stored";
}

}  // namespace
