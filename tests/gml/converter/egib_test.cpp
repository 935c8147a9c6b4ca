// The land register in the conversion: the shipped value dictionary against the official code
// lists of both schema versions, and the steps that move what the 2015 model kept elsewhere
// (land-use classes, the class of an address, the register group of a unit).

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "gml/konwerter_egib.h"
#include "gml/konwerter_odczyt.h"
#include "gml/konwerter_zmiany.h"
#include "kit/memtable/table.h"
#include "model/xsd_schema.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using dira::lista_czlonow;

// Loaded on the first call and kept for the whole run, so the returned reference, and pointers to
// rules taken from it, stay valid between tests.
const dira::tabele_konwersji& tabele() {
  static const auto t = dira::tabele_konwersji::zaladuj(fs::path(DIRA_SOURCE_DIR) / "data");
  EXPECT_TRUE(t.has_value());
  return *t;
}

// Code lists of a schema table: list name → codes; element name → the lists its classes give it.
struct listy_kodow {
  // Kept apart by list, because the same code can occur in several lists with different meanings.
  std::map<std::string, std::set<std::string>> listy;
  // An element name may occur in several classes with different types, so all of them are gathered
  // under it.
  std::map<std::string, std::set<std::string>> typy;

  explicit listy_kodow(const kit::mem::table& t) {
    const int f_obiekt = t.find_field("obiekt"), f_name = t.find_field("name"), f_type = t.find_field("type");
    for (int i = 0; i < t.record_count(); ++i) {
      const std::string obiekt = kit::to_text(t.cell(i, f_obiekt)), name = kit::to_text(t.cell(i, f_name));
      // For a class row the type may carry a namespace prefix, which is cut off so that it matches
      // the list's name: "egb:EGB_RodzajBlokuType" becomes "EGB_RodzajBlokuType". Without a colon,
      // npos + 1 wraps to 0 and the whole text stays.
      std::string typ = kit::to_text(t.cell(i, f_type));
      // One table holds two sorts of rows. Where the object's name ends in Type, the row's name is
      // a code of that list; otherwise it is an element of a class.
      if (obiekt.ends_with("Type")) listy[obiekt].insert(name);
      else typy[name].insert(typ.substr(typ.find(':') + 1));
    }
  }
  // True if at least one list the element can have contains the code. An unknown element, or one
  // whose type is not a code list, gives false.
  bool kod_elementu(const std::string& element, const std::string& kod) const {
    const auto it = typy.find(element);
    if (it == typy.end()) return false;
    for (const auto& typ : it->second)
      if (listy.contains(typ) && listy.at(typ).contains(kod)) return true;
    return false;
  }
  bool jakikolwiek_kod(const std::string& kod) const {
    for (const auto& [nazwa, kody] : listy)
      if (kody.contains(kod)) return true;
    return false;
  }
};

// The table needs its layout and has to be open before schemas are read into it. The code lists
// are copied out as texts, so the table may go when the lambda ends.
const listy_kodow& listy_2015() {
  static const listy_kodow l = [] {
    kit::mem::table t;
    dira::uklad_txsd(t);
    t.open();
    for (const char* folder : {"EGiB", "GESUT", "BDOT"})
      for (const auto& e : fs::directory_iterator(dira::test::shared_data(std::string("xsd/2015/") + folder)))
        if (e.path().extension() == ".xsd") dira::wczytaj_xsd(t, e.path());
    return listy_kodow(t);
  }();
  return l;
}

// The first path does not exist, so the lists can come only from the shared data folder.
const listy_kodow& listy_2021() {
  static const listy_kodow l = [] {
    kit::mem::table t;
    dira::wczytaj_all_xsd(t, "/nonexistent", dira::test::shared_data("datafolder"));
    return listy_kodow(t);
  }();
  return l;
}

// The elements a rule text ("name=value|...") translates through the dictionary ("name=?source").
void tlumaczone(std::string_view atr, std::set<std::string>& out) {
  // Takes one rule at a time up to the next bar. For "a=1|b=?c" the first rule has no "=?" and is
  // passed over, and the second adds b. The last rule has no bar after it, which empties the text
  // and ends the loop.
  while (!atr.empty()) {
    const auto k = atr.find('|');
    const std::string_view regula = atr.substr(0, k);
    if (const auto p = regula.find("=?"); p != std::string_view::npos) out.emplace(regula.substr(0, p));
    atr = k == std::string_view::npos ? std::string_view() : atr.substr(k + 1);
  }
}

TEST(slownik_konwersji, every_value_is_a_code_of_the_official_lists) {
  // If the schemas failed to load, the loops below would have nothing to compare, so both sets are
  // checked first.
  ASSERT_FALSE(listy_2015().listy.empty());
  ASSERT_FALSE(listy_2021().listy.empty());
  std::set<std::string> elementy{"grupaRejestrowa"};  // the register groups' step translates it
  // The rules come from two tables, by code and by class, and both may refer to the dictionary, so
  // the elements are gathered from both.
  for (const auto& k : tabele().tk()) tlumaczone(tabele().tt_kod15(k.kod)->atr, elementy);
  for (const auto* m : tabele().tt_klas()) tlumaczone(m->atr, elementy);
  // Every pair the rules can look up: a 2015 code of any list and what it becomes.
  int sprawdzone = 0;
  for (const auto& a21 : elementy) {
    SCOPED_TRACE(a21);
    ASSERT_TRUE(listy_2021().typy.contains(a21)) << "no 2021 element of that name";
    // The rules do not say which 2015 list a value comes from, so each 2015 code is tried with
    // each element. This covers more pairs than real files contain.
    for (const auto& [lista, kody] : listy_2015().listy) {
      for (const auto& v15 : kody) {
        const auto* w = tabele().ts_znajdz(a21, v15);
        // A missing or empty translation is not an error here; whether a list is covered
        // completely is the next test's concern.
        if (w == nullptr || w->v21.empty()) continue;
        EXPECT_TRUE(listy_2021().kod_elementu(a21, w->v21)) << v15 << " -> " << w->v21;
        ++sprawdzone;
      }
    }
  }
  // Guards against passing with hardly any pairs, for example when the names in the dictionary no
  // longer match the elements.
  EXPECT_GT(sprawdzone, 100);
}

TEST(slownik_konwersji, the_land_register_and_source_lists_are_mapped_whole) {
  // Each 2015 list the rules translate, the 2021 element its values go to, and the codes the
  // 2021 lists have no counterpart for.
  struct lista {
    const char* typ15;
    const char* a21;
    // Codes that are expected to have no translation. The comparison is exact in both directions,
    // so giving one of them a translation fails the test until it is removed from here.
    std::set<std::string> bez_odpowiednika;
  };
  const lista listy[] = {
      {"EGB_RodzajWgKSTType", "rodzajWgKST", {}},
      {"EGB_RodzajObiektuZwiazanegoZBudynkiemType", "rodzajObiektuZwiazanegoZBudynkiem", {"9"}},
      {"EGB_RodzajBlokuType", "rodzajBloku", {}},
      {"EGB_ZrodloDanychZRDType", "sposobPozyskania", {}},
      {"EGB_BladPolozeniaWzgledemOsnowyType", "spelnienieWarunkowDokl", {}},
      {"EGB_GrupaRejType", "grupaRejestrowa", {}},
      {"EGB_PodgrupaRejType", "grupaRejestrowa", {}},
      {"BDZ_ZrodloType", "zrodlo", {"niepoprawne"}},
      {"GES_ZrodloType", "zrodlo", {"niepoprawne", "pozwolenieNaBudowe", "zgloszenieBudowy", "dokumentacjaZWytyczenia"}},
  };
  for (const auto& l : listy) {
    SCOPED_TRACE(l.typ15);
    // Must stop the test, since at() below would throw for a list that is not there.
    ASSERT_TRUE(listy_2015().listy.contains(l.typ15));
    for (const auto& v15 : listy_2015().listy.at(l.typ15)) {
      SCOPED_TRACE(v15);
      const auto* w = tabele().ts_znajdz(l.a21, v15);
      // A dictionary entry with an empty 2021 value counts as no translation, just like a missing
      // entry.
      EXPECT_EQ(w != nullptr && !w->v21.empty(), !l.bez_odpowiednika.contains(v15));
    }
  }
  // The 2015 stabilisation codes are the 2021 ones: only the element's name changes.
  for (const auto& kod : listy_2015().listy.at("EGB_KodStabilizacjiType"))
    EXPECT_TRUE(listy_2021().kod_elementu("rodzajStabilizacji", kod)) << kod;
}

// --- the steps on the work table ---

class egib : public ::testing::Test {
 protected:
  // Each test gets a new work table in its own directory. A failed assertion here keeps the test
  // body from running with a null store.
  void SetUp() override {
    auto s = kit::db::store::open(m_dir / "tmp1.con", dira::model_obj1521());
    ASSERT_TRUE(s.has_value());
    m_db = std::move(*s);
  }

  using czlony_t = std::vector<std::pair<std::string, std::string>>;
  /// A 2015 land-register feature: its identity, then the given members.
  int64_t dodaj(const std::string& typ, const std::string& lid, const czlony_t& reszta = {},
                const std::string& war = "egb") {
    lista_czlonow l;
    // An element is kept as flat members in document order: s_ holds the attributes of its opening
    // tag, p_ its prefix, v_ its value, and e_ marks its end. The gml:id carries the version after
    // the local id, which the references with # below repeat in full.
    l.dodaj("s_" + typ, "gml:id=\"PL.PZGiK.1.EGiB_" + lid + "_2015-01-01T00-00-00\"");
    l.dodaj("p_" + typ, war);
    // Two members for the feature and four for each of these two make ten, so the members given by
    // a test start at index 10.
    for (const auto& [n, v] : czlony_t{{"lokalnyId", lid}, {"przestrzenNazw", "PL.PZGiK.1.EGiB"}}) {
      l.dodaj("s_" + n, "");
      l.dodaj("p_" + n, "bt");
      l.dodaj("v_" + n, v);
      l.dodaj("e_" + n, "");
    }
    for (const auto& [n, v] : reszta) l.dodaj(n, v);
    auto r = m_db->new_record(dira::k_tabela_1521);
    r["Typ"] = typ;
    r["War"] = war;
    r["Attr"] = l.json();
    r["Tag"] = int64_t{0};
    return m_db->add(dira::k_tabela_1521, r);
  }
  /// A reference element's members.
  static czlony_t ref(const std::string& element, const std::string& href, czlony_t przed = {}) {
    // A reference has no v_ member, because its target stands in the attribute. The members are
    // appended to those passed in, so in nested calls the inner reference comes first.
    for (auto c : czlony_t{{"s_" + element, "xlink:href=\"" + href + "\""}, {"p_" + element, "egb"}, {"e_" + element, ""}})
      przed.push_back(std::move(c));
    return przed;
  }
  // Read from the store each time, so the result shows what a conversion step has written. The row
  // has to exist; jest() is the one to ask about a row that may have been deleted.
  std::string typ(int64_t id) { return kit::to_text((*m_db->retrieve(dira::k_tabela_1521, id))["Typ"]); }
  bool jest(int64_t id) { return m_db->retrieve(dira::k_tabela_1521, id).has_value(); }
  lista_czlonow czlony(int64_t id) {
    return *lista_czlonow::z_json(kit::to_text((*m_db->retrieve(dira::k_tabela_1521, id))["Attr"]));
  }

  // Declared before the store so that it is destroyed after it, while the store's file is no
  // longer in use.
  dira::test::temp_dir m_dir;
  std::unique_ptr<kit::db::store> m_db;
};

// Joins the members from the given index on, so one comparison covers names, values and order
// together.
std::string tekst(const lista_czlonow& l, size_t od = 0) {
  std::string out;
  for (size_t i = od; i < l.size(); ++i) out += l.czlony()[i].nazwa + "=" + l.czlony()[i].wartosc + ";";
  return out;
}

TEST_F(egib, land_use_classes_move_into_the_parcels_that_name_them) {
  // K1 is written out almost in full, with only some prefixes absent, and K2 has nothing but
  // values. In the parcel both must come out with opening, prefix and end members, so the step has
  // to supply what is lacking.
  const auto k1 = dodaj("EGB_Klasouzytek", "K1",
                        {{"s_OFU", ""}, {"p_OFU", "egb"}, {"v_OFU", "R"}, {"e_OFU", ""}, {"s_OZK", ""}, {"v_OZK", "IVa"}, {"e_OZK", ""},
                         {"s_powierzchniaEwidencyjnaKlasouzytku", "uom=\"ha\""}, {"v_powierzchniaEwidencyjnaKlasouzytku", "0.0900"},
                         {"e_powierzchniaEwidencyjnaKlasouzytku", ""}});
  const auto k2 = dodaj("EGB_Klasouzytek", "K2", {{"v_OFU", "B"}, {"v_powierzchniaEwidencyjnaKlasouzytku", "0.01"}});
  const auto obca = dodaj("EGB_Klasouzytek", "K3", {{"v_OFU", "Ls"}});
  // The two ways of naming a feature: a urn with the local id and no version, and below it a #
  // with the whole gml:id. Both have to be resolved.
  auto czlony_dzialki = ref("klasouzytekWGranicachDzialki", "urn:pzgik:id:PL.PZGiK.1.EGiB:K1");
  czlony_dzialki = ref("klasouzytekWGranicachDzialki", "#PL.PZGiK.1.EGiB_K2_2015-01-01T00-00-00", czlony_dzialki);
  // No feature has this id, so the reference has to survive the step.
  czlony_dzialki = ref("klasouzytekWGranicachDzialki", "urn:pzgik:id:PL.PZGiK.1.EGiB:BRAK", czlony_dzialki);
  czlony_dzialki = ref("punktGranicyDzialki", "urn:pzgik:id:PL.PZGiK.1.EGiB:P1", czlony_dzialki);
  const auto dz = dodaj("EGB_DzialkaEwidencyjna", "D1", czlony_dzialki);

  ASSERT_TRUE(dira::klasouzytki_w_dzialkach(*m_db));
  // The classes now live inside the parcel, so their own rows are removed.
  EXPECT_FALSE(jest(k1));
  EXPECT_FALSE(jest(k2));
  EXPECT_TRUE(jest(obca)) << "a class no parcel names stays";
  // Starts at index 10 to pass over the identity members. The classes keep the order of the
  // references, and the area gets its shorter name while its unit and value stay.
  EXPECT_EQ(tekst(czlony(dz), 10),
            "s_klasouzytek=;p_klasouzytek=egb;s_EGB_Klasouzytek=;p_EGB_Klasouzytek=egb;"
            "s_OFU=;p_OFU=egb;v_OFU=R;e_OFU=;s_OZK=;p_OZK=egb;v_OZK=IVa;e_OZK=;"
            "s_powierzchnia=uom=\"ha\";p_powierzchnia=egb;v_powierzchnia=0.0900;e_powierzchnia=;"
            "e_EGB_Klasouzytek=;e_klasouzytek=;"
            "s_klasouzytek=;p_klasouzytek=egb;s_EGB_Klasouzytek=;p_EGB_Klasouzytek=egb;"
            "s_OFU=;p_OFU=egb;v_OFU=B;e_OFU=;s_powierzchnia=;p_powierzchnia=egb;v_powierzchnia=0.01;e_powierzchnia=;"
            "e_EGB_Klasouzytek=;e_klasouzytek=;"
            // a reference the file cannot resolve stays, and so does everything else
            "s_klasouzytekWGranicachDzialki=xlink:href=\"urn:pzgik:id:PL.PZGiK.1.EGiB:BRAK\";"
            "p_klasouzytekWGranicachDzialki=egb;e_klasouzytekWGranicachDzialki=;"
            "s_punktGranicyDzialki=xlink:href=\"urn:pzgik:id:PL.PZGiK.1.EGiB:P1\";p_punktGranicyDzialki=egb;"
            "e_punktGranicyDzialki=;");
}

TEST_F(egib, an_address_named_only_by_parties_is_a_partys_address) {
  // A1 is named by a person and an institution, A2 by a person and a parcel, A3 by a parcel and A4
  // by nobody. Only the first may change its class.
  const auto a_osoby = dodaj("EGB_Adres", "A1", {});
  const auto a_wspolny = dodaj("EGB_Adres", "A2", {});
  const auto a_dzialki = dodaj("EGB_Adres", "A3", {});
  const auto a_niczyj = dodaj("EGB_Adres", "A4", {});
  dodaj("EGB_OsobaFizyczna", "O1",
        ref("adresDoKoresOsobyFiz", "urn:pzgik:id:PL.PZGiK.1.EGiB:A2",
            ref("adresOsobyFizycznej", "urn:pzgik:id:PL.PZGiK.1.EGiB:A1")));
  // Uses the # form, so this step has to understand both kinds of reference as well.
  dodaj("EGB_Instytucja", "I1", ref("adresInstytucji", "#PL.PZGiK.1.EGiB_A1_2015-01-01T00-00-00"));
  dodaj("EGB_DzialkaEwidencyjna", "D1",
        ref("adresDzialki", "urn:pzgik:id:PL.PZGiK.1.EGiB:A3", ref("adresDzialki", "urn:pzgik:id:PL.PZGiK.1.EGiB:A2")));

  ASSERT_TRUE(dira::adresy_podmiotow(*m_db));
  EXPECT_EQ(typ(a_osoby), "EGB_AdresPodmiotu");
  // One reference from a parcel outweighs those from parties.
  EXPECT_EQ(typ(a_wspolny), "EGB_Adres") << "a property's address keeps its point";
  EXPECT_EQ(typ(a_dzialki), "EGB_Adres");
  // Without any reference there is nothing to show that it belongs to a party, so the class stays.
  EXPECT_EQ(typ(a_niczyj), "EGB_Adres");
}

TEST_F(egib, a_unit_takes_the_group_its_shares_agree_on) {
  const auto zgodna = dodaj("EGB_JednostkaRejestrowaGruntow", "J1", {});
  const auto sprzeczna = dodaj("EGB_JednostkaRejestrowaGruntow", "J2", {});
  const auto bez_grup = dodaj("EGB_JednostkaRejestrowaGruntow", "J3", {});
  const auto budynkow = dodaj("EGB_JednostkaRejestrowaBudynkow", "J4", {});
  // Adds a share that points at a unit through the given role. An empty element name makes a share
  // without a group, and the group's members come before the reference.
  const auto udzial = [&](const char* lid, const char* element, const char* wartosc, const char* jr, const char* rola) {
    czlony_t grupa;
    if (*element) grupa = {{"s_" + std::string(element), ""}, {"v_" + std::string(element), wartosc}, {"e_" + std::string(element), ""}};
    dodaj("EGB_UdzialWlasnosci", lid, ref(rola, std::string("urn:pzgik:id:PL.PZGiK.1.EGiB:") + jr, grupa));
  };
  // Subgroups 7.1 and 7.2 both belong to group 7, so the two shares of J1 agree although their
  // codes differ.
  udzial("U1", "podgrupaRej", "7.1", "J1", "JRG");
  udzial("U2", "podgrupaRej", "7.2", "J1", "JRG");
  udzial("U3", "", "", "J1", "JRG");  // a share without a group does not decide
  // Subgroups 7.2 and 15.1 lead to different groups, so J2 must get none instead of the first one
  // found.
  udzial("U4", "podgrupaRej", "7.2", "J2", "JRG");
  udzial("U5", "podgrupaRej", "15.1", "J2", "JRG");
  udzial("U6", "", "", "J3", "JRG");
  // A unit of buildings is reached through another role, and this share gives the group directly,
  // without a subgroup.
  udzial("U7", "grupaRejestrowa", "9", "J4", "JRB");

  ASSERT_TRUE(dira::grupy_rejestrowe(*m_db, tabele()));
  EXPECT_EQ(czlony(zgodna).wartosc("v_grupaRejestrowa"), "7");
  // An empty value means the unit was given no group; the disagreement is not settled by choosing
  // one side.
  EXPECT_EQ(czlony(sprzeczna).wartosc("v_grupaRejestrowa"), "");
  EXPECT_EQ(czlony(bez_grup).wartosc("v_grupaRejestrowa"), "");
  EXPECT_EQ(czlony(budynkow).wartosc("v_grupaRejestrowa"), "9");
}

TEST_F(egib, class_rows_convert_the_land_register_without_codes) {
  // Rules of the shipped tables, applied by the whole conversion.
  const auto punkt = dodaj("EGB_PunktGraniczny", "P1",
                           {{"s_zrodloDanychZRD", ""}, {"v_zrodloDanychZRD", "7"}, {"e_zrodloDanychZRD", ""},
                            {"s_bladPolozeniaWzgledemOsnowy", ""}, {"v_bladPolozeniaWzgledemOsnowy", "2"},
                            {"e_bladPolozeniaWzgledemOsnowy", ""}, {"s_kodStabilizacji", ""}, {"v_kodStabilizacji", "3"},
                            {"e_kodStabilizacji", ""}});
  // Has the same value as the 2021 building below, so the pair shows that the source model, and
  // not the code, decides about the translation.
  const auto budynek = dodaj("EGB_Budynek", "B1", {{"s_rodzajWgKST", ""}, {"v_rodzajWgKST", "110"}, {"e_rodzajWgKST", ""}});
  const auto taras = dodaj("EGB_ObiektTrwaleZwiazanyZBudynkiem", "T1",
                           {{"s_rodzajObiektuZwiazanegoZBudynkiem", ""}, {"v_rodzajObiektuZwiazanegoZBudynkiem", "1"},
                            {"e_rodzajObiektuZwiazanegoZBudynkiem", ""}, {"s_budynekZElementamiTrwaleZwiazanymi", "xlink:href=\"#B1\""},
                            {"e_budynekZElementamiTrwaleZwiazanymi", ""}});
  const auto adres = dodaj("EGB_Adres", "A1", {{"s_miejscowosc", ""}, {"p_miejscowosc", "egb"}, {"v_miejscowosc", "Ożarów"}, {"e_miejscowosc", ""}});
  // The last argument sets both the row's War and the feature's prefix, which mark it as already
  // being in the 2021 model.
  const auto juz_2021 = dodaj("EGB_Budynek", "B2", {{"s_rodzajWgKST", ""}, {"v_rodzajWgKST", "110"}, {"e_rodzajWgKST", ""}}, "egb2021");
  ASSERT_TRUE(dira::zmiany2(*m_db, tabele(), false).has_value());

  const auto p = czlony(punkt);
  // Here an element is renamed and its code translated at once: zrodloDanychZRD 7 becomes
  // sposobPozyskania 2, and in the next line bladPolozeniaWzgledemOsnowy 2 becomes
  // spelnienieWarunkowDokl 1.
  EXPECT_EQ(p.wartosc("v_sposobPozyskania"), "2");
  EXPECT_EQ(p.wartosc("v_spelnienieWarunkowDokl"), "1");
  EXPECT_EQ(p.wartosc("v_kodStabilizacji"), "3") << "the writer renames it; the codes are the same";
  EXPECT_EQ(czlony(budynek).wartosc("v_rodzajWgKST"), "m");
  EXPECT_EQ(czlony(taras).wartosc("v_rodzajObiektuZwiazanegoZBudynkiem"), "t");
  // Only the element's name changes; the reference it carries must stay as it was, or the link to
  // the building would be lost.
  EXPECT_EQ(czlony(taras).wartosc("s_budynekZElementamiZwiazanymi"), "xlink:href=\"#B1\"");
  // No party names this address, so it ends up as the address of a property.
  EXPECT_EQ(typ(adres), "EGB_AdresNieruchomosci");
  EXPECT_EQ(czlony(adres).wartosc("v_nazwaMiejscowosci"), "Ożarów");
  EXPECT_EQ(czlony(juz_2021).wartosc("v_rodzajWgKST"), "110") << "a 2021 feature is left as it is";
}

}  // namespace
