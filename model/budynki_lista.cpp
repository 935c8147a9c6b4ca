/*
 * Reads buildings, premises, addresses, registration units and subjects from the project's object
 * rows into plain structs for lists. The list readers fetch the rows of a class and copy out
 * texts, while relations stay as GML ids, so a caller joins a building to its address or unit by
 * looking that id up in the maps from adresy_listy and jednostki_listy. Names that differ between
 * the two schemas are picked by the codec's gml2021 flag. jednostki_podmiotu goes the other way,
 * from a subject through its shares to the units.
 */
#include "model/budynki_lista.h"

#include <algorithm>
#include <utility>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "common/sql_mem.h"
#include "kit/memtable/table.h"
#include "model/nazwy_gml2021.h"
#include "model/podmioty.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "kit/collate.h"

namespace dira {

namespace {

kit::value v(std::string_view s) { return kit::value(std::string(s)); }

// An id of 1 or more must still match the class, so the row id of a parcel asked for as a building
// gives no rows. Any smaller id, such as the default 0, means the whole class in row-id order.
std::vector<kit::db::record> obiekty(const kontekst& k, std::string_view typ, int64_t id = 0) {
  if (!k.Database) return {};
  if (id >= 1) return obj_lista(k.Database, "(typ=?) and (id=?)", {v(typ), kit::value(id)}, "id,gml_id,attr,links");
  return obj_lista(k.Database, "(typ=?) order by id", {v(typ)}, "id,gml_id,attr,links");
}

int64_t id_wiersza(const kit::db::record& r) { return r.id; }

}  // namespace

std::optional<std::vector<budynek_listy>> budynki_listy(const kontekst& k, int64_t id) {
  if (!k.Database) return std::nullopt;
  const kodek_obj& kod = kodek(k);
  std::vector<budynek_listy> out;
  for (const auto& r : obiekty(k, "EGB_Budynek", id)) {
    const auto a = kol_json(r, "Attr");
    const auto rek = czytaj_rekord<budynek_rek>(kod, r);
    budynek_listy b;
    b.id = id_wiersza(r);
    b.gml_id = rek.gml_id;
    b.idb = rek.id_budynku;
    b.numer_kw = kod.txt(wsk(a), czlon_rej::numer_kw);
    b.numer_ekw = kod.txt(wsk(a), czlon_rej::numer_ekw);
    b.funkcja = json_txt("glownaFunkcjaBudynku", wsk(a));
    b.kst = json_txt("rodzajWgKST", wsk(a));
    b.status = json_txt("statusBudynku", wsk(a));
    b.pow_z = json_txt("powZabudowy", wsk(a));
    b.pow_uz = json_txt("powierzchniaUzytkowaBudynkuZObmiarow", wsk(a));
    b.dzialki = rek.dzialki;
    b.adresy = rek.adresy;
    b.jr = rek.jr;
    out.push_back(std::move(b));
  }
  return out;
}

std::optional<std::vector<lokal_listy>> lokale_listy(const kontekst& k) {
  if (!k.Database) return std::nullopt;
  const kodek_obj& kod = kodek(k);
  std::vector<lokal_listy> out;
  for (const auto& r : obiekty(k, "EGB_LokalSamodzielny")) {
    const auto a = kol_json(r, "Attr");
    const auto l = kol_json(r, "Links");
    const auto rek = czytaj_rekord<lokal_rek>(kod, r);
    lokal_listy p;
    p.id = id_wiersza(r);
    p.gml_id = rek.gml_id;
    p.idl = rek.id_lokalu;
    p.numer_kw = kod.txt(wsk(a), czlon_rej::numer_kw);
    p.numer_ekw = kod.txt(wsk(a), czlon_rej::numer_ekw);
    p.rodzaj = json_txt("rodzajLokalu", wsk(a));
    p.pow_uz = json_txt("powUzytkowaLokalu", wsk(a));
    p.nr_kond = json_txt("nrKondygnacji", wsk(a));
    p.l_pom = json_txt("liczbaPomieszczenPrzynaleznych", wsk(a));
    p.pow_pom = json_txt("powPomieszczenPrzynaleznychDoLokalu", wsk(a));
    p.dod_inf = json_txt("dodatkoweInformacje", wsk(a));
    // This link's name depends on the schema, so it is translated before the lookup.
    p.adresy = link_cele(wsk(l), nazwa_gml2021("adresLokalu", kodek(k).gml2021()));
    p.jr = rek.jr;
    p.budynek = rek.budynek;
    out.push_back(std::move(p));
  }
  return out;
}

std::unordered_map<std::string, adres_listy> adresy_listy(const kontekst& k) {
  std::unordered_map<std::string, adres_listy> out;
  const bool g21 = kodek(k).gml2021();
  for (const auto& r : obiekty(k, g21 ? "EGB_AdresNieruchomosci" : "EGB_Adres")) {
    const auto a = kol_json(r, "Attr");
    // emplace keeps the first entry for a key and the rows come in row-id order, so of two rows
    // sharing a GML_Id the one with the lower row id wins.
    out.emplace(kol_txt(r, "GML_Id"),
                adres_listy{json_txt(g21 ? "nazwaMiejscowosci" : "miejscowosc", wsk(a)),
                            json_txt(g21 ? "nazwaUlicy" : "ulica", wsk(a)), json_txt("numerPorzadkowy", wsk(a)),
                            json_txt(g21 ? "numerLokalu" : "nrLokalu", wsk(a))});
  }
  return out;
}

std::unordered_map<std::string, std::string> jednostki_listy(const kontekst& k, bool lokali) {
  std::unordered_map<std::string, std::string> out;
  const kodek_obj& kod = kodek(k);
  for (const auto& r :
       obiekty(k, lokali ? "EGB_JednostkaRejestrowaLokali" : "EGB_JednostkaRejestrowaBudynkow")) {
    const auto a = kol_json(r, "Attr");
    out.emplace(kol_txt(r, "GML_Id"), kod.txt(wsk(a), czlon_rej::id_jednostki));
  }
  return out;
}

std::optional<dzialka_budynku_listy> dzialka_listy_po_gml_id(const kontekst& k, std::string_view gml_id) {
  const auto r = obj_klasy_po_gml_id(k, "EGB_DzialkaEwidencyjna", gml_id, "id,gml_id,attr,links");
  if (!r) return std::nullopt;
  const auto d = czytaj_rekord<dzialka_rek>(kodek(k), *r);
  return dzialka_budynku_listy{d.numer_kw, d.numer_ekw, d.jrg};
}

// Works in two stages: it first widens the subject into the list podmioty (a person's marriages,
// then group subjects), then looks up the shares naming each entry and gathers their units. The
// kinds are 1 person, 2 institution, 3 marriage and 4 group. The set merges units reached by more
// than one route.
std::set<std::string> jednostki_podmiotu(const kontekst& k, std::string_view gml_id) {
  std::set<std::string> out;
  if (!k.Database || gml_id.empty()) return out;
  const auto o = obj_po_gml_id(k, gml_id, "id,gml_id,typ");
  if (!o) return out;
  const int rodzaj = podmiot_rodzaj(kol_txt(*o, "Typ"));
  if (rodzaj < 1 || rodzaj > 4) return out;

  // The subjects whose shares count, each with its kind.
  std::vector<std::pair<std::string, int>> podmioty{{std::string(gml_id), rodzaj}};
  if (rodzaj == 1)
    for (const auto& m : obj_po_linku(k, {"EGB_Malzenstwo"}, {"osobaFizyczna2", "osobaFizyczna3"}, gml_id, "id,gml_id"))
      podmioty.emplace_back(kol_txt(m, "GML_Id"), 3);
  // The bound is taken before the loop appends groups, so a group found here is not searched for
  // groups containing it. For a person in one marriage bez_grup is 2: entries 0 and 1 are visited,
  // groups added from index 2 on are not.
  const size_t bez_grup = podmioty.size();
  for (size_t i = 0; i < bez_grup; ++i) {
    // The pair is copied, not bound by reference, because emplace_back below may reallocate
    // podmioty and leave a reference dangling.
    const auto [g, r] = podmioty[i];
    const char* link = r == 1 ? "osobaFizyczna4" : r == 3 ? "malzenstwo3" : r == 2 ? "instytucja" : nullptr;
    if (!link) continue;
    for (const auto& gr : obj_po_linku(k, {"EGB_PodmiotGrupowy"}, {link}, g, "id,gml_id"))
      podmioty.emplace_back(kol_txt(gr, "GML_Id"), 4);
  }

  auto link_podmiotu = [&](int r) {
    switch (r) {
      case 1: return kodek(k).nazwa(czlon_rej::osoba_udzialu);
      case 2: return kodek(k).nazwa(czlon_rej::instytucja_udzialu);
      case 3: return kodek(k).nazwa(czlon_rej::malzenstwo_udzialu);
      default: return kodek(k).nazwa(czlon_rej::grupa_udzialu);
    }
  };
  const std::string wlasnosc = nazwa_gml2021("EGB_UdzialWlasnosci", kodek(k).gml2021());
  const std::vector<std::vector<std::string_view>> klasy = {
      {wlasnosc},
      kodek(k).gml2021() ? std::vector<std::string_view>{"EGB_UdzialWeWladaniu"}
                : std::vector<std::string_view>{"EGB_UdzialWeWladaniuNieruchomosciaSPLubJST",
                                                "EGB_UdzialGospodarowaniaNieruchomosciaSPLubJST"}};
  // The index ties three things together: klasy[0] is the ownership class and klasy[1] the holding
  // classes, and both link names below must belong to the same index.
  for (size_t w = 0; w < klasy.size(); ++w) {
    const char* przedmiot = w == 0 ? "przedmiotUdzialuWlasnosci" : "przedmiotUdzialuWladania";
    const char* podmiot = w == 0 ? "podmiotUdzialuWlasnosci" : "podmiotUdzialuWeWladaniu";
    for (const auto& [g, r] : podmioty) {
      const std::string link = link_podmiotu(r);
      for (const auto& u : obj_po_linku(k, klasy[w], {link, podmiot}, g, "id,gml_id,links")) {
        const auto l = kol_json(u, "Links");
        for (const char* jr : {"JRG", "JRB", "JRL"})
          for (auto& j : link_cele(wsk(l), jr)) out.insert(std::move(j));
        for (auto& j : link_cele(wsk(l), przedmiot)) out.insert(std::move(j));
      }
    }
  }
  return out;
}

// podmiot_opis writes its description into a table row, so each subject gets a fresh row in the
// scratch table t, and the texts have to be read before cancel drops it.
std::vector<podmiot_filtra_budynkow> podmioty_listy(const kontekst& k) {
  std::vector<podmiot_filtra_budynkow> out;
  if (!k.Database) return out;
  kit::mem::table t;
  def_tab_wlasc(t);
  for (const char* typ : {"EGB_OsobaFizyczna", "EGB_Instytucja", "EGB_Malzenstwo", "EGB_PodmiotGrupowy"})
    for (const auto& r : obj_lista(k.Database, "(typ=?) order by id", {v(typ)}, "id,gml_id")) {
      const std::string g = kol_txt(r, "GML_Id");
      t.empty();
      t.append();
      udzialy_stan u{.k = &k, .table = &t, .z_adresami = true};
      podmiot_opis(u, g, 0);
      podmiot_filtra_budynkow p{id_wiersza(r), g, t.as_text("nazwa"), {}, t.as_text("adres")};
      const std::string oj = t.as_text("oim"), ma = t.as_text("mim");
      // One non-empty text is enough: "Jan" with an empty mim gives "Jan, ", while two empty texts
      // leave rodzice empty.
      if (!oj.empty() || !ma.empty()) p.rodzice = oj + ", " + ma;
      t.cancel();
      out.push_back(std::move(p));
    }
  // Stable sorting leaves subjects with equal names in the order they were read: by class as
  // listed above, then by row id.
  std::stable_sort(out.begin(), out.end(), [](const podmiot_filtra_budynkow& a, const podmiot_filtra_budynkow& b) {
    return kit::compare_pl(a.nazwa, b.nazwa) < 0;
  });
  return out;
}

}  // namespace dira
