#include "gml/konwerter_egib.h"

#include <set>
#include <unordered_map>
#include <vector>

#include "gml/import_atrybuty.h"
#include "gml/konwerter_czlony.h"
#include "gml/konwerter_odczyt.h"
#include "model/rekordy.h"

namespace dira {

namespace {

std::string tekst(const kit::value& v) { return kit::to_text(v); }

lista_czlonow czlony(const kit::db::record& r) {
  return lista_czlonow::z_json(tekst(r["Attr"])).value_or(lista_czlonow{});
}

bool w_2021(const kit::db::record& r) { return tekst(r["War"]).find("2021") != std::string::npos; }

// Attribute texts are stored escaped (the writer copies them into tags as they are).
std::string odkoduj(std::string_view s) {
  static constexpr std::pair<std::string_view, char> encje[] = {
      {"&quot;", '"'}, {"&#39;", '\''}, {"&apos;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}};
  std::string out;
  for (size_t i = 0; i < s.size();) {
    bool zamieniony = false;
    if (s[i] == '&') {
      for (const auto& [e, c] : encje) {
        if (s.substr(i, e.size()) == e) {
          out += c;
          i += e.size();
          zamieniony = true;
          break;
        }
      }
    }
    if (!zamieniony) out += s[i++];
  }
  return out;
}

// The value of one attribute in a member's attribute text; "" when it is not there.
std::string atrybut(std::string_view tekst_atr, std::string_view nazwa) {
  for (size_t p = tekst_atr.find(nazwa); p != std::string_view::npos; p = tekst_atr.find(nazwa, p + 1)) {
    const size_t k = p + nazwa.size();
    if ((p == 0 || tekst_atr[p - 1] == ' ') && tekst_atr.substr(k, 2) == "=\"") {
      const size_t e = tekst_atr.find('"', k + 2);
      if (e != std::string_view::npos) return odkoduj(tekst_atr.substr(k + 2, e - k - 2));
    }
  }
  return {};
}

// The target of a reference member ("s_" + element with xlink:href), in the form the import
// gives references; "" when the member holds none.
std::string cel(const czlon& c) {
  if (!c.nazwa.starts_with("s_")) return {};
  const std::string h = atrybut(c.wartosc, "xlink:href");
  return h.empty() ? std::string() : normalizuj_link(h);
}

// The forms under which references may name a feature: its national identity and its gml:id.
std::vector<std::string> klucze(const lista_czlonow& a) {
  std::vector<std::string> out;
  const std::string lid = a.wartosc("v_lokalnyId");
  if (!lid.empty()) out.push_back(a.wartosc("v_przestrzenNazw") + "_" + lid);
  if (!a.empty()) {
    const std::string id = atrybut(a.czlony().front().wartosc, "gml:id");
    if (!id.empty()) out.push_back(normalizuj_link("#" + id));
  }
  return out;
}

bool zapisz(kit::db::store& db, kit::db::record& r, const lista_czlonow& attr) {
  r["Attr"] = attr.json();
  r["Tag"] = int64_t{1};
  return db.update(k_tabela_1521, r);
}

bool podmiot(std::string_view typ) {
  return typ == "EGB_OsobaFizyczna" || typ == "EGB_Instytucja" || typ == "EGB_PodmiotGrupowy" ||
         typ == "EGB_Malzenstwo";
}

}  // namespace

bool adresy_podmiotow(kit::db::store& db) {
  std::unordered_map<std::string, int64_t> adresy;
  bool ok = kazdy_wiersz(db, "typ='EGB_Adres'", {}, [&](kit::db::record& r) {
    if (!w_2021(r))
      for (auto& k : klucze(czlony(r))) adresy.emplace(std::move(k), r.id);
    return true;
  });
  if (!ok || adresy.empty()) return ok;
  // Per address: named by a party (1), named by anything else (2).
  std::unordered_map<int64_t, int> kto;
  ok = kazdy_wiersz(db, "typ like 'EGB\\_%' escape '\\'", {}, [&](kit::db::record& r) {
    if (w_2021(r)) return true;
    const int strona = podmiot(tekst(r["Typ"])) ? 1 : 2;
    const auto a = czlony(r);
    for (const auto& c : a.czlony()) {
      const auto it = adresy.find(cel(c));
      if (it != adresy.end()) kto[it->second] |= strona;
    }
    return true;
  });
  for (const auto& [id, strona] : kto) {
    if (ok && strona == 1) ok = db.execute("update obj1521 set Typ='EGB_AdresPodmiotu', Tag=1 where id=?", {id});
  }
  return ok;
}

bool klasouzytki_w_dzialkach(kit::db::store& db) {
  struct klasouzytek {
    int64_t id = 0;
    lista_czlonow blok;
    bool wziety = false;
  };
  std::vector<klasouzytek> klasy;
  std::unordered_map<std::string, size_t> po_kluczu;
  bool ok = kazdy_wiersz(db, "typ='EGB_Klasouzytek'", {}, [&](kit::db::record& r) {
    if (w_2021(r)) return true;
    const auto a = czlony(r);
    const std::string p = tekst(r["War"]);
    klasouzytek k{r.id, {}, false};
    k.blok.dodaj("s_klasouzytek", "");
    k.blok.dodaj("p_klasouzytek", p);
    k.blok.dodaj("s_EGB_Klasouzytek", "");
    k.blok.dodaj("p_EGB_Klasouzytek", p);
    const auto element = [&](const std::string& nazwa, std::string_view atrybuty, const std::string& v) {
      k.blok.dodaj("s_" + nazwa, atrybuty);
      k.blok.dodaj("p_" + nazwa, p);
      if (!v.empty()) k.blok.dodaj("v_" + nazwa, v);
      k.blok.dodaj("e_" + nazwa, "");
    };
    for (const czlon_rej c : {czlon_rej::ofu, czlon_rej::ozu, czlon_rej::ozk}) {
      const std::string& n = kodek_obj::schemat_2021().nazwa(c);
      if (const std::string v = a.wartosc("v_" + n); !v.empty()) element(n, "", v);
    }
    const std::string pole_2015(kodek_obj::nazwa_2015(czlon_rej::pole_klasy_2015));
    element("powierzchnia", a.wartosc("s_" + pole_2015), a.wartosc("v_" + pole_2015));
    k.blok.dodaj("e_EGB_Klasouzytek", "");
    k.blok.dodaj("e_klasouzytek", "");
    for (auto& klucz : klucze(a)) po_kluczu.emplace(std::move(klucz), klasy.size());
    klasy.push_back(std::move(k));
    return true;
  });
  if (!ok || klasy.empty()) return ok;
  ok = kazdy_wiersz(db, "typ='EGB_DzialkaEwidencyjna'", {}, [&](kit::db::record& r) {
    if (w_2021(r)) return true;
    const auto a = czlony(r);
    const auto& cz = a.czlony();
    lista_czlonow nowa;
    bool zmiana = false;
    for (size_t i = 0; i < cz.size(); ++i) {
      if (cz[i].nazwa == "s_klasouzytekWGranicachDzialki") {
        if (const auto it = po_kluczu.find(cel(cz[i])); it != po_kluczu.end()) {
          while (i < cz.size() && cz[i].nazwa != "e_klasouzytekWGranicachDzialki") ++i;
          auto& k = klasy[it->second];
          for (const auto& c : k.blok.czlony()) nowa.dodaj(c.nazwa, c.wartosc);
          k.wziety = zmiana = true;
          continue;
        }
      }
      nowa.dodaj(cz[i].nazwa, cz[i].wartosc);
    }
    return !zmiana || zapisz(db, r, nowa);
  });
  for (const auto& k : klasy) {
    if (ok && k.wziety) ok = db.execute("delete from obj1521 where id=?", {k.id});
  }
  return ok;
}

bool grupy_rejestrowe(kit::db::store& db, const tabele_konwersji& tabele) {
  const std::string& grupa = kodek_obj::schemat_2015().nazwa(czlon_rej::grupa_rejestrowa);
  std::unordered_map<std::string, std::set<std::string>> grupy;
  bool ok = kazdy_wiersz(db, "typ like 'EGB\\_Udzial%' escape '\\'", {}, [&](kit::db::record& r) {
    if (w_2021(r)) return true;
    const auto a = czlony(r);
    // Groups without subgroups are given as the group, the others by their subgroup.
    std::string g = a.wartosc("v_" + grupa);
    if (g.empty()) g = a.wartosc("v_podgrupaRej");
    const wiersz_ts* w = g.empty() ? nullptr : tabele.ts_znajdz(grupa, g);
    if (w == nullptr || w->v21.empty()) return true;
    for (const auto& c : a.czlony()) {
      if (c.nazwa == "s_JRG" || c.nazwa == "s_JRB" || c.nazwa == "s_JRL") {
        if (auto k = cel(c); !k.empty()) grupy[std::move(k)].insert(w->v21);
      }
    }
    return true;
  });
  if (!ok || grupy.empty()) return ok;
  return kazdy_wiersz(
      db,
      "typ in ('EGB_JednostkaRejestrowaGruntow','EGB_JednostkaRejestrowaBudynkow','EGB_JednostkaRejestrowaLokali')", {},
      [&](kit::db::record& r) {
        if (w_2021(r)) return true;
        auto a = czlony(r);
        if (!a.wartosc("v_" + grupa).empty()) return true;
        for (const auto& k : klucze(a)) {
          const auto it = grupy.find(k);
          if (it == grupy.end()) continue;
          // Shares that name different groups leave the choice to the surveyor.
          if (it->second.size() != 1) return true;
          a.ustaw_element(grupa, *it->second.begin(), "", false);
          return zapisz(db, r, a);
        }
        return true;
      });
}

}  // namespace dira
