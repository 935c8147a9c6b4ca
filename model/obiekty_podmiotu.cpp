/*
 * Lists the subjects of the register and finds the parcels, buildings and premises in which a
 * given subject has a share. The search follows links in steps: from the subject to the marriages
 * and groups it belongs to, from these to their shares, from a share to its register unit, and
 * from the unit to the objects that point to it. podmioty_udzialow does the first step and the
 * class spacer the others, appending to the caller's list. indeks_podmiotow prepares a reference
 * index over the classes and links that these steps search by target.
 */
#include "model/obiekty_podmiotu.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <utility>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/utf8.h"
#include "model/adresy.h"
#include "model/nazwy_gml2021.h"
#include "model/podmioty.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/teryt.h"
#include "kit/collate.h"

namespace dira {

std::string_view rola_txt(rola_udzialu r) { return r == rola_udzialu::wlasciciel ? "właściciel" : "władający"; }

std::string_view rodzaj_txt(rodzaj_przedmiotu r) {
  switch (r) {
    case rodzaj_przedmiotu::dzialka: return "działka";
    case rodzaj_przedmiotu::budynek: return "budynek";
    case rodzaj_przedmiotu::lokal: return "lokal";
  }
  return {};
}

namespace {

// Empty parts are skipped together with their separator: "A", "" and "B" joined by " " give "A B".
std::string zlacz(const std::vector<std::string>& czesci, std::string_view sep) {
  std::string out;
  for (const auto& c : czesci)
    if (!c.empty()) out += (out.empty() ? "" : std::string(sep)) + c;
  return out;
}

}  // namespace

std::vector<podmiot_rejestru> podmioty_rejestru(const kontekst& k) {
  std::vector<podmiot_rejestru> out;
  if (!k.Database) return out;
  const kodek_obj& kod = kodek(k);
  // Every address a link names counts: a subject with two addresses of one kind shows both.
  const char* adresy[] = {"adresInstytucji", "adresOsobyFizycznej", "adresSiedziby", "adresZameldowania",
                          "adresPodmiotu"};
  for (const auto& r : obj_lista(k.Database, "(typ=?) or (typ=?) or (typ=?) order by id",
                                 {kit::value(std::string("EGB_OsobaFizyczna")), kit::value(std::string("EGB_PodmiotGrupowy")),
                                  kit::value(std::string("EGB_Instytucja"))},
                                 "id,typ,gml_id,attr,links")) {
    const auto a = kol_json(r, "Attr");
    const auto l = kol_json(r, "Links");
    // `t` reads a member under the name given, while `c` lets the codec choose the spelling of the
    // project's schema. Both trim the text.
    auto t = [&](std::string_view n) { return obetnij_spacje(json_txt(n, wsk(a))); };
    auto c = [&](czlon_rej n) { return obetnij_spacje(kod.txt(wsk(a), n)); };
    podmiot_rejestru p;
    p.id = r.id;
    p.typ = kol_txt(r, "Typ");
    p.gml_id = kol_txt(r, "GML_Id");
    // One expression serves persons, groups and institutions, since the parts a subject does not
    // have are empty and drop out.
    p.nazwa = zlacz({t("nazwaPelna"), c(czlon_rej::nazwisko_1), c(czlon_rej::nazwisko_2), c(czlon_rej::pierwsze_imie)}, " ");
    p.ojma = zlacz({t("imieOjca"), t("imieMatki")}, " ");
    p.pesel = json_txt("pesel", wsk(a));
    p.nip = json_txt("nip", wsk(a));
    std::vector<std::string> teksty;
    for (const char* n : adresy)
      for (const auto& cel : link_cele(wsk(l), n)) {
        std::string s = adres_podmiotu(k, cel, "", nullptr);
        // Compared as finished text, so two address objects that read the same are shown once.
        if (!s.empty() && std::ranges::find(teksty, s) == teksty.end()) teksty.push_back(std::move(s));
      }
    p.adres = zlacz(teksty, "; ");
    out.push_back(std::move(p));
  }
  // The rows arrive ordered by id and the sort is stable, so subjects with equal names stay in id
  // order. The comparison follows Polish collation rather than byte values.
  std::ranges::stable_sort(out, [](const podmiot_rejestru& x, const podmiot_rejestru& y) {
    return kit::compare_pl(x.nazwa, y.nazwa) < 0;
  });
  return out;
}

// Returns the subject itself first, then those through which it holds shares indirectly. The kinds
// are 1 person, 2 institution, 3 marriage and 4 group; an object of another kind gives an empty
// list. For a person married in M, with M a member of group G, the result is the person, M and G.
std::vector<podmiot_udzialow> podmioty_udzialow(const kontekst& k, std::string_view gml_id) {
  std::vector<podmiot_udzialow> out;
  if (!k.Database || gml_id.empty()) return out;
  const auto o = obj_po_gml_id(k, gml_id, "id,gml_id,typ");
  if (!o) return out;
  const int rodzaj = podmiot_rodzaj(kol_txt(*o, "Typ"));
  if (rodzaj < 1 || rodzaj > 4) return out;
  out.push_back({std::string(gml_id), rodzaj});
  if (rodzaj == 1)
    for (const auto& m : obj_po_linku(k, {"EGB_Malzenstwo"}, {"osobaFizyczna2", "osobaFizyczna3"}, gml_id, "id,gml_id"))
      out.push_back({kol_txt(m, "GML_Id"), 3});
  // A group's members are persons, marriages and institutions; a group is no member of another.
  const size_t bez_grup = out.size();
  for (size_t i = 0; i < bez_grup; ++i) {
    const int r = out[i].rodzaj;
    // A subject that is itself a group has no link to follow here, so its list holds just that
    // group.
    const char* link = r == 1 ? "osobaFizyczna4" : r == 3 ? "malzenstwo3" : r == 2 ? "instytucja" : nullptr;
    if (!link) continue;
    for (const auto& gr : obj_po_linku(k, {"EGB_PodmiotGrupowy"}, {link}, out[i].gml_id, "id,gml_id")) {
      std::string g = kol_txt(gr, "GML_Id");
      bool jest = false;
      // A person and their marriage may both belong to one group, which must be entered once.
      for (const auto& p : out) jest = jest || p.gml_id == g;
      if (!jest) out.push_back({std::move(g), 4});
    }
  }
  return out;
}

namespace {

// Kind 4 takes the default branch; podmioty_udzialow yields no kind outside 1 to 4.
czlon_rej link_udzialu(int rodzaj) {
  switch (rodzaj) {
    case 1: return czlon_rej::osoba_udzialu;
    case 2: return czlon_rej::instytucja_udzialu;
    case 3: return czlon_rej::malzenstwo_udzialu;
    default: return czlon_rej::grupa_udzialu;
  }
}

struct rodzaj_jednostki {
  rodzaj_przedmiotu rodzaj;
  const char* link_udzialu;  ///< the share's link to units of this kind
  const char* klasa;
  czlon_rej link_obiektu;    ///< the object's link to its unit
  czlon_rej id_obiektu;
};
// Each row describes one path from a share to objects: the share's link to the unit, then the
// class whose objects link back to that unit. The walk tries the rows in this order for each
// share.
constexpr rodzaj_jednostki rodzaje[] = {
    {rodzaj_przedmiotu::dzialka, "JRG", "EGB_DzialkaEwidencyjna", czlon_rej::jrg_dzialki, czlon_rej::id_dzialki},
    {rodzaj_przedmiotu::budynek, "JRB", "EGB_Budynek", czlon_rej::jr_budynku, czlon_rej::id_budynku},
    {rodzaj_przedmiotu::lokal, "JRL", "EGB_LokalSamodzielny", czlon_rej::jr_lokalu, czlon_rej::id_lokalu},
};

// The walk over one subject's shares; the unit identifiers and precinct names it met are kept.
class spacer {
 public:
  // The context and the output list are held by reference and must outlive the object. The codec
  // is its own copy, set to the project's schema.
  spacer(const kontekst& k, std::vector<obiekt_podmiotu>& out) : m_k(k), m_kod(kodek(k).gml2021()), m_out(out) {}

  void udzialy(const std::vector<podmiot_udzialow>& podmioty, const std::vector<std::string>& klasy, rola_udzialu rola) {
    const bool wl = rola == rola_udzialu::wlasciciel;
    const char* podmiot = wl ? "podmiotUdzialuWlasnosci" : "podmiotUdzialuWeWladaniu";
    const char* przedmiot = wl ? "przedmiotUdzialuWlasnosci" : "przedmiotUdzialuWladania";
    for (const auto& klasa : klasy) {
      // Keyed by row id, so a share reached through several subjects is taken once, and the shares
      // are processed in id order.
      std::map<int64_t, kit::db::record> znalezione;
      for (const auto& p : podmioty) {
        const std::string link = m_kod.nazwa(link_udzialu(p.rodzaj));
        // The share may name its subject by the link for that kind of subject or by the general
        // one, so both are searched.
        for (auto& u : obj_po_linku(m_k, {klasa}, {link, podmiot}, p.gml_id, "id,gml_id,links"))
          znalezione.try_emplace(u.id, std::move(u));
      }
      for (const auto& [id, u] : znalezione) {
        const auto l = kol_json(u, "Links");
        if (!l) continue;
        for (const auto& r : rodzaje) {
          auto jednostki = link_cele(wsk(l), r.link_udzialu);
          // The general link does not tell the kind of unit, so the same unit is then tried for
          // each row of `rodzaje`; the class in that row decides which objects come out.
          if (jednostki.empty()) jednostki = link_cele(wsk(l), przedmiot);
          for (const auto& j : jednostki) obiekty_jednostki(r, j, kol_txt(u, "GML_Id"), rola);
        }
      }
    }
  }

 private:
  void obiekty_jednostki(const rodzaj_jednostki& r, const std::string& jednostka, const std::string& udzial,
                         rola_udzialu rola) {
    const std::string& jr = id_jednostki(jednostka);
    for (const auto& o : obj_po_linku(m_k, {r.klasa}, {m_kod.nazwa(r.link_obiektu)}, jednostka, "id,gml_id,attr")) {
      const auto a = kol_json(o, "Attr");
      obiekt_podmiotu w;
      w.id = o.id;
      w.gml_id = kol_txt(o, "GML_Id");
      w.rodzaj = r.rodzaj;
      w.rola = rola;
      w.nr = m_kod.txt(wsk(a), r.id_obiektu);
      w.obreb = obreb(w.nr);
      w.jr = jr;
      w.jr_gml_id = jednostka;
      w.udzial_gml_id = udzial;
      // Objects are not merged: a parcel whose unit is reached by two shares appears twice, each
      // time with its own udzial_gml_id.
      m_out.push_back(std::move(w));
    }
  }

  const std::string& id_jednostki(const std::string& gml_id) {
    // The new entry is made first and filled only when it was not there, so a unit's identifier is
    // fetched once, even if it turns out empty. References to unordered_map values stay valid when
    // more entries are added, so returning one is sound.
    auto [it, nowa] = m_jednostki.try_emplace(gml_id);
    if (nowa) it->second = attr_po_gml_id(m_k.Database, gml_id, m_kod.nazwa(czlon_rej::id_jednostki));
    return it->second;
  }

  const std::string& obreb(const std::string& nr) {
    // The first 13 characters carry the precinct: "100101_1.0001.12" gives "100101_1.0001". A
    // shorter or empty number is used whole.
    const std::string id = nr.substr(0, 13);
    auto [it, nowy] = m_obreby.try_emplace(id);
    if (nowy) it->second = obr_nazwa(id, m_k.Database);
    return it->second;
  }

  const kontekst& m_k;
  const kodek_obj m_kod;
  std::vector<obiekt_podmiotu>& m_out;
  std::unordered_map<std::string, std::string> m_jednostki;
  std::unordered_map<std::string, std::string> m_obreby;
};

}  // namespace

// The lists must cover each class and link that podmioty_udzialow and spacer look up by target, so
// a change there belongs here too. Links such as "JRG" are absent because they are read from the
// share itself. The names of both schemas are entered, so the index does not depend on the
// project's schema.
std::shared_ptr<const kit::db::ref_index> indeks_podmiotow(kit::db::store& db) {
  std::vector<std::string> klasy = {"EGB_UdzialWlasnosci", "EGB_UdzialWeWlasnosci", "EGB_UdzialWeWladaniu",
                                    "EGB_UdzialWeWladaniuNieruchomosciaSPLubJST",
                                    "EGB_UdzialGospodarowaniaNieruchomosciaSPLubJST", "EGB_Malzenstwo",
                                    "EGB_PodmiotGrupowy"};
  std::vector<std::string> linki = {"podmiotUdzialuWlasnosci", "podmiotUdzialuWeWladaniu", "osobaFizyczna2",
                                    "osobaFizyczna3", "osobaFizyczna4", "malzenstwo3", "instytucja"};
  for (const auto& r : rodzaje) klasy.emplace_back(r.klasa);
  for (const bool g21 : {false, true}) {
    for (const auto c : {czlon_rej::osoba_udzialu, czlon_rej::instytucja_udzialu, czlon_rej::malzenstwo_udzialu,
                         czlon_rej::grupa_udzialu, czlon_rej::jrg_dzialki, czlon_rej::jr_budynku, czlon_rej::jr_lokalu})
      linki.push_back(nazwa_rej(c, g21));
  }
  // std::unique removes only neighbours, hence the sort; a link spelled alike in both schemas
  // would otherwise stay in the list twice.
  std::ranges::sort(linki);
  linki.erase(std::unique(linki.begin(), linki.end()), linki.end());
  return kit::db::ref_index::build(db, "Obj", "Typ", "Links", klasy, linki);
}

std::vector<obiekt_podmiotu> obiekty_podmiotu(const kontekst& k, std::string_view gml_id) {
  std::vector<obiekt_podmiotu> out;
  // An empty list covers a missing database, an empty or unknown id and an object that is no
  // subject.
  const auto podmioty = podmioty_udzialow(k, gml_id);
  if (podmioty.empty()) return out;
  spacer s(k, out);
  s.udzialy(podmioty, {nazwa_gml2021("EGB_UdzialWlasnosci", kodek(k).gml2021())}, rola_udzialu::wlasciciel);
  // Ownership shares come first in the result, holdings after them. The 2015 schema splits
  // holdings into two classes where the 2021 one has a single class.
  s.udzialy(podmioty,
            kodek(k).gml2021() ? std::vector<std::string>{"EGB_UdzialWeWladaniu"}
                      : std::vector<std::string>{"EGB_UdzialWeWladaniuNieruchomosciaSPLubJST",
                                                 "EGB_UdzialGospodarowaniaNieruchomosciaSPLubJST"},
            rola_udzialu::wladajacy);
  return out;
}

}  // namespace dira
