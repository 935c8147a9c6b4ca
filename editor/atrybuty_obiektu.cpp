#include "editor/atrybuty_obiektu.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <set>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/json/doc.h"
#include "model/klasouzytki.h"
#include "model/rekordy.h"

namespace dira {

namespace {

bool zawiera(std::string_view s, std::string_view czesc) { return s.find(czesc) != std::string_view::npos; }

kit::json::doc dokument(const kit::db::record& o, std::string_view kolumna) {
  if (o.index_of(kolumna) >= 0)
    if (auto d = kit::json::doc::parse(var_txt(o[kolumna])); d && d->root().type() == kit::json::kind::object)
      return std::move(*d);
  return kit::json::doc::object();
}

/// k when `nazwa` is `prefiks` followed by a positive whole number only.
std::optional<int> numer_po(std::string_view nazwa, std::string_view prefiks) {
  if (!nazwa.starts_with(prefiks) || nazwa.size() == prefiks.size()) return std::nullopt;
  const auto reszta = nazwa.substr(prefiks.size());
  int k = 0;
  const auto [p, ec] = std::from_chars(reszta.data(), reszta.data() + reszta.size(), k);
  if (ec != std::errc() || p != reszta.data() + reszta.size() || k < 1 || reszta.front() == '+') return std::nullopt;
  return k;
}

/// The numbered values "N_k" of the document, by k.
std::map<int, std::string> wartosci_numerowane(kit::json::doc& d, std::string_view n) {
  std::map<int, std::string> out;
  const std::string prefiks = std::string(n) + "_";
  auto root = d.root();
  for (size_t i = 0; i < root.size(); ++i)
    if (const auto k = numer_po(root.name(i), prefiks); k && !out.contains(*k))
      out[*k] = kit::json::text_of(root.value(i));
  return out;
}

/// The land-use class numbers the flat attributes hold, all of them, in order.
std::set<int> numery_klasouzytkow(kit::json::doc& d) {
  std::set<int> out;
  auto root = d.root();
  for (size_t i = 0; i < root.size(); ++i)
    for (const czesc_klasy c : {czesc_klasy::ofu, czesc_klasy::ozu, czesc_klasy::ozk, czesc_klasy::pole})
      if (const auto k = numer_po(root.name(i), prefiks_klasy(c)); k && !kit::json::text_of(root.value(i)).empty())
        out.insert(*k);
  return out;
}

std::vector<std::string> cele_linku(kit::json::doc& links, std::string_view n) {
  std::vector<std::string> out;
  const auto m = links.root().find(n);
  if (!m || m->is_null()) return out;
  if (m->type() != kit::json::kind::array) {
    out.push_back(kit::json::text_of(*m));
    return out;
  }
  for (size_t i = 0; i < m->size(); ++i) out.push_back(kit::json::text_of(m->at(i)));
  return out;
}

bool liczba_z_kropka(std::string_view s, double& v) {
  if (s.empty() || s.front() == '+') return false;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size();
}

// --- the attribute document as an ordered list of members ---

struct czlon {
  std::string nazwa;
  std::optional<std::string> tekst;  ///< nullopt: JSON null
  std::optional<kit::json::node> stary;  ///< a member kept from the stored document, copied as it is
  int grupa = -1;  ///< the class member whose rows wrote it; -1 for the identity and kept members
};

/// Who owns a stored member name: true when one of the class's members (or the identity)
/// writes it, so that the stored value goes and only what the rows say is written.
bool nalezy_do(std::string_view nazwa, const czlonek_klasy& c) {
  const std::string n = c.name;
  if (nazwa == n || nazwa.starts_with(n + "#") || numer_po(nazwa, n + "_")) return true;
  if (n == "klasouzytek")
    for (const czesc_klasy k : {czesc_klasy::znacznik, czesc_klasy::ofu, czesc_klasy::ozu, czesc_klasy::ozk,
                                czesc_klasy::pole, czesc_klasy::jednostka})
      if (numer_po(nazwa, prefiks_klasy(k))) return true;
  if (n == "poliliniaKierunkowa") return nazwa == "posList";
  const char* nr = n == "poczatekGorySkarpy" ? "_1" : n == "koniecGorySkarpy" ? "_2" : nullptr;
  if (nr)
    for (std::string_view p : {"pos", "Point#gml:id", "Point#srsName", "Point#srsDimension"})
      if (nazwa == std::string(p) + nr) return true;
  return false;
}

/// Puts the stored members nobody writes back between the new ones: each right after the stored
/// member that preceded it and is still there (at the front when none is).
void wstaw_zachowane(std::vector<czlon>& nowe, kit::json::doc& stary,
                     const std::function<bool(std::string_view)>& znany) {
  auto root = stary.root();
  const auto w_nowych = [&](std::string_view n) {
    return std::find_if(nowe.begin(), nowe.end(), [&](const czlon& c) { return c.nazwa == n; });
  };
  std::string kotwica;  // the last stored member that the new document also has
  for (size_t i = 0; i < root.size(); ++i) {
    const std::string nazwa(root.name(i));
    if (w_nowych(nazwa) != nowe.end()) {
      kotwica = nazwa;
      continue;
    }
    if (znany(nazwa)) continue;  // its member's rows no longer write it: gone
    auto at = nowe.begin();
    if (!kotwica.empty()) {
      // After the anchor and the rest of what its member writes, so as not to split them.
      at = w_nowych(kotwica);
      while (at + 1 != nowe.end() && at->grupa >= 0 && (at + 1)->grupa == at->grupa) ++at;
      ++at;
    }
    nowe.insert(at, czlon{nazwa, std::nullopt, root.value(i), -1});
    kotwica = nazwa;
  }
}

std::string zapisz(const std::vector<czlon>& czlony) {
  auto d = kit::json::doc::object();
  auto root = d.root();
  for (const auto& c : czlony) {
    if (c.stary)
      root.set(c.nazwa, *c.stary);
    else if (c.tekst)
      root.set_text(c.nazwa, *c.tekst);
    else
      root.set_null(c.nazwa);
  }
  return d.write();
}

/// Sets a member of the list (replacing an earlier one of the same name) for class member `grupa`.
void ustaw(std::vector<czlon>& lista, const std::string& nazwa, std::optional<std::string> tekst, int grupa = -1) {
  for (auto& c : lista)
    if (c.nazwa == nazwa) {
      c.tekst = std::move(tekst);
      c.stary.reset();
      c.grupa = grupa;
      return;
    }
  lista.push_back({nazwa, std::move(tekst), std::nullopt, grupa});
}

}  // namespace

std::vector<wiersz_atrybutu> wiersze_obiektu(const klasa_edytora& k, const kit::db::record& o) {
  auto attr = dokument(o, "Attr");
  auto links = dokument(o, "Links");
  std::vector<wiersz_atrybutu> out;
  const auto dodaj = [&](const czlonek_klasy& c, std::string v, bool pierwszy) {
    const bool wym = pierwszy && czlonek_wymagany(c);
    out.push_back({c.name, v, v, c.link, wym});
  };
  for (const auto& c : k.czlonki) {
    if (c.name == "poliliniaKierunkowa") {
      dodaj(c, json_txt(kodek_obj::wspolna(czlon_rej::pos_list), &attr), true);
    } else if (c.name == "poczatekGorySkarpy" || c.name == "koniecGorySkarpy") {
      dodaj(c, json_txt(c.name == "poczatekGorySkarpy" ? "pos_1" : "pos_2", &attr), true);
    } else if (c.link) {
      const auto cele = cele_linku(links, c.name);
      if (cele.empty()) dodaj(c, {}, true);
      for (size_t i = 0; i < cele.size(); ++i) dodaj(c, cele[i], i == 0);
    } else if (c.name == "klasouzytek") {
      const auto numery = numery_klasouzytkow(attr);
      if (numery.empty()) dodaj(c, {}, true);
      bool pierwszy = true;
      for (int n : numery) {
        const auto v = [&](czesc_klasy k) { return json_txt(nazwa_klasy(k, n), &attr); };
        dodaj(c,
              v(czesc_klasy::ofu) + ";" + v(czesc_klasy::ozu) + ";" + v(czesc_klasy::ozk) + ";" +
                  v(czesc_klasy::pole),
              pierwszy);
        pierwszy = false;
      }
    } else {
      const auto numerowane = wartosci_numerowane(attr, c.name);
      const bool powtorzony = std::any_of(numerowane.begin(), numerowane.end(),
                                          [](const auto& p) { return !p.second.empty(); });
      if (!powtorzony) {
        dodaj(c, json_txt(c.name, &attr), true);
        continue;
      }
      bool pierwszy = true;
      for (const auto& [nr, v] : numerowane) {
        dodaj(c, v, pierwszy);
        pierwszy = false;
      }
    }
  }
  return out;
}

wiersz_atrybutu nowy_wiersz(const klasa_edytora& k, std::string_view nazwa) {
  wiersz_atrybutu w;
  w.nazwa = std::string(nazwa);
  if (const auto* c = k.czlonek(nazwa)) {
    w.link = c->link;
    w.wymagany = czlonek_wymagany(*c);
  }
  return w;
}

size_t miejsce_nowego_wiersza(const std::vector<wiersz_atrybutu>& wiersze, std::string_view nazwa) {
  for (size_t i = wiersze.size(); i-- > 0;)
    if (wiersze[i].nazwa == nazwa) return i + 1;
  return wiersze.size();
}

std::string wartosc_wiersza(const std::vector<wiersz_atrybutu>& wiersze, std::string_view nazwa) {
  for (size_t i = wiersze.size(); i-- > 0;)
    if (wiersze[i].nazwa == nazwa) return wiersze[i].wartosc;
  return {};
}

tozsamosc_obiektu tozsamosc(const kit::db::record& o) {
  auto attr = dokument(o, "Attr");
  return {var_txt(o["GML_Id"]),          json_txt(kodek_obj::wspolna(czlon_rej::lokalny_id), &attr),   json_txt(kodek_obj::wspolna(czlon_rej::przestrzen_nazw), &attr),
          json_txt(kodek_obj::wspolna(czlon_rej::wersja_id), &attr),   json_txt(kodek_obj::wspolna(czlon_rej::start_obiekt), &attr), json_txt(kodek_obj::wspolna(czlon_rej::start_wersji), &attr)};
}

namespace {

/// The members of the documents as the editor's rows give them, over the stored documents of
/// the same class (their units, nil reasons and unknown members kept).
class budowa_dokumentow {
 public:
  budowa_dokumentow(const klasa_edytora& k, const std::vector<wiersz_atrybutu>& wiersze, const kit::db::record& poprzedni)
      : k(k),
        wiersze(wiersze),
        stary_attr(stary_dokument(k, poprzedni, "Attr")),
        stare_links(stary_dokument(k, poprzedni, "Links")),
        dwa_miejsca(wartosc_wiersza(wiersze, kodek_obj::schemat_2021().nazwa(czlon_rej::dokladnosc_pola)) == "2") {}

  dokumenty_obiektu zbuduj(const tozsamosc_obiektu& id) {
    ustaw(attr, klucz_id(), id.gml_id);
    ustaw(attr, "lokalnyId", id.lokalny_id);
    ustaw(attr, "przestrzenNazw", id.przestrzen_nazw);
    ustaw(attr, "wersjaId", id.wersja_id);
    ustaw(attr, "startObiekt", id.start_obiekt);
    ustaw(attr, "startWersjaObiekt", id.start_wersja_obiekt);
    for (size_t ic = 0; ic < k.czlonki.size(); ++ic) wpisz(k.czlonki[ic], static_cast<int>(ic));
    wstaw_zachowane(attr, stary_attr, [&](std::string_view nazwa) { return znany_attr(nazwa); });
    wstaw_zachowane(links, stare_links, [&](std::string_view nazwa) {
      return std::any_of(k.czlonki.begin(), k.czlonki.end(),
                         [&](const czlonek_klasy& c) { return c.link && c.name == nazwa; });
    });
    return {.attr = zapisz(attr), .links = dokument_linkow()};
  }

 private:
  /// The stored document of an object of the same class; an empty one for another class.
  static kit::json::doc stary_dokument(const klasa_edytora& k, const kit::db::record& poprzedni, std::string_view kolumna) {
    return var_txt(poprzedni["Typ"]) == k.klasa ? dokument(poprzedni, kolumna) : kit::json::doc::object();
  }
  std::string klucz_id() const { return k.klasa + "#gml:id"; }
  std::string stary(const std::string& n) const { return json_txt(n, &stary_attr); }

  /// One member of the class, from its rows.
  void wpisz(const czlonek_klasy& c, int gr) {
    std::vector<const wiersz_atrybutu*> rows;
    for (const auto& w : wiersze)
      if (w.nazwa == c.name) rows.push_back(&w);
    const auto ustaw_c = [&](const std::string& nazwa, std::optional<std::string> tekst) {
      ustaw(attr, nazwa, std::move(tekst), gr);
    };
    const auto& n = c.name;
    const std::string pierwszy = rows.empty() ? std::string() : rows.front()->wartosc;
    if (c.link) {
      link(n, rows, gr);
    } else if (n == "poliliniaKierunkowa") {
      ustaw_c(n, std::nullopt);
      ustaw_c("posList", pierwszy);
    } else if (n == "poczatekGorySkarpy" || n == "koniecGorySkarpy") {
      const std::string nr = n == "poczatekGorySkarpy" ? "_1" : "_2";
      ustaw_c(n, std::nullopt);
      for (std::string_view p : {"Point#gml:id", "Point#srsName", "Point#srsDimension"})
        if (const auto v = stary(std::string(p) + nr); !v.empty()) ustaw_c(std::string(p) + nr, v);
      ustaw_c("pos" + nr, pierwszy);
    } else if (n == "klasouzytek") {
      klasouzytki(rows, gr);
    } else if (rows.size() == 1) {
      wartosc(c, *rows.front(), gr);
    } else {
      const bool pole = zawiera(c.type, "AreaType");
      for (size_t j = 0; j < rows.size(); ++j) {
        const std::string s = std::to_string(j + 1);
        if (pole) {
          const std::string u = stary(n + "#uom_" + s);
          ustaw_c(n + "#uom_" + s, u.empty() ? jednostka_domyslna() : u);
        }
        ustaw_c(n + "_" + s, rows[j]->wartosc);
      }
    }
  }

  /// Every target is kept, also those after a row left empty.
  void link(const std::string& n, const std::vector<const wiersz_atrybutu*>& rows, int gr) {
    std::vector<std::string> cele;
    for (const auto* w : rows)
      if (!w->wartosc.empty()) cele.push_back(w->wartosc);
    if (cele.empty()) return;
    auto tablica = kit::json::doc::array();
    for (const auto& t : cele) tablica.root().push_back_text(t);
    links.push_back({n, tablica.write(), std::nullopt, gr});
  }

  void klasouzytki(const std::vector<const wiersz_atrybutu*>& rows, int gr) {
    std::vector<klasa_uzytku> klasy;
    for (const auto* row : rows) {
      std::string t = row->wartosc;
      const std::string ofu = wytnij_token(t, ';'), ozu = wytnij_token(t, ';'), ozk = wytnij_token(t, ';');
      // A row left empty is no land-use class.
      if (ofu.empty() && ozu.empty() && ozk.empty() && t.empty()) continue;
      // The unit the class of this number had before.
      const std::string uom = stary(nazwa_klasy(czesc_klasy::jednostka, static_cast<int>(klasy.size()) + 1));
      klasy.push_back({.ofu = ofu, .ozu = ozu, .ozk = ozk, .pole_txt = t, .jednostka = uom});
    }
    for (auto& m :
         czlony_klasouzytkow(klasy, {.pole = zapis_pola_klasy::jak_podano, .puste_kody = false, .znacznik_null = true}))
      ustaw(attr, m.nazwa, std::move(m.wartosc), gr);
  }

  /// A member of one row: a number with its unit, an area in hectares to the parcel's
  /// precision, a nil element's reason kept.
  void wartosc(const czlonek_klasy& c, const wiersz_atrybutu& w, int gr) {
    const auto& n = c.name;
    std::string v = w.wartosc;
    if (v.empty()) {
      // An element stored as nil, its row left empty, stays nil with its reason.
      for (const char* nil : {"#xsi:nil", "#nilReason"})
        if (const auto s = stary(n + nil); !s.empty()) ustaw(attr, n + nil, s, gr);
      return;
    }
    const bool pole = zawiera(c.type, "AreaType");
    const std::string u = stary(n + "#uom").empty() ? jednostka_domyslna() : stary(n + "#uom");
    if (pole || c.type == "double") {
      // A value left as it was stored stays as it was, also when it is no number.
      if (w.zmieniony()) std::replace(v.begin(), v.end(), ',', '.');
      double liczba = 0;
      if (u == "ha" && liczba_z_kropka(v, liczba)) v = liczba_txt(liczba, dwa_miejsca ? 2 : 4);
    }
    if (pole) ustaw(attr, n + "#uom", u, gr);
    ustaw(attr, n, v, gr);
  }

  std::string jednostka_domyslna() const { return k.klasa == "EGB_DzialkaEwidencyjna" ? "ha" : "m2"; }

  bool znany_attr(std::string_view nazwa) const {
    if (nazwa == klucz_id()) return true;
    for (std::string_view p : {"lokalnyId", "przestrzenNazw", "wersjaId", "startObiekt", "startWersjaObiekt"})
      if (nazwa == p) return true;
    return std::any_of(k.czlonki.begin(), k.czlonki.end(), [&](const czlonek_klasy& c) { return nalezy_do(nazwa, c); });
  }

  /// A link array goes in as JSON, not as the text of its JSON.
  std::string dokument_linkow() const {
    if (links.empty()) return "null";
    auto ld = kit::json::doc::object();
    for (const auto& c : links) {
      if (c.stary) {
        ld.root().set(c.nazwa, *c.stary);
      } else if (auto t = kit::json::doc::parse(c.tekst.value_or(""))) {
        ld.root().set(c.nazwa, t->root());
      }
    }
    return ld.write();
  }

  const klasa_edytora& k;
  const std::vector<wiersz_atrybutu>& wiersze;
  kit::json::doc stary_attr, stare_links;
  const bool dwa_miejsca;  ///< a parcel's area of 2 decimals
  std::vector<czlon> attr, links;
};

}  // namespace

dokumenty_obiektu zbuduj_dokumenty(const klasa_edytora& k, const std::vector<wiersz_atrybutu>& wiersze,
                                   const kit::db::record& poprzedni, const tozsamosc_obiektu& id) {
  return budowa_dokumentow(k, wiersze, poprzedni).zbuduj(id);
}

std::vector<std::string> wartosci_wladajacego(kit::db::store& db, std::string_view klasa) {
  std::vector<std::string> out;
  const auto t = db.execute_list(
      "select jsonget(attr,'wladajacy') as w from Obj where (typ=?) and (attr is not null) "
      "and (ifnull(jsonget(attr,'wladajacy'),'')<>'') group by w order by w",
      {std::string(klasa)});
  if (!t) return out;
  for (const auto& r : t->rows) out.push_back(var_txt(r.at(0)));
  return out;
}

}  // namespace dira
