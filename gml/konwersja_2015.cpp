#include "gml/konwersja_2015.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "common/kontekst.h"
#include "kit/utf8.h"
#include "model/klasouzytki.h"
#include "model/nazwy_gml2021.h"
#include "model/obj_geometry.h"
#include "model/rekordy.h"
#include "model/udzialy.h"

namespace dira {

namespace {

std::string tekst(const kit::value& v) { return kit::to_text(v); }

std::vector<std::string_view> podziel(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  for (size_t a = 0; a <= s.size();) {
    const auto b = s.find(sep, a);
    out.push_back(s.substr(a, b == std::string_view::npos ? std::string_view::npos : b - a));
    if (b == std::string_view::npos) break;
    a = b + 1;
  }
  return out;
}

std::optional<std::string> wartosc(const std::optional<kit::json::doc>& d, std::string_view nazwa) {
  if (!d) return std::nullopt;
  auto n = const_cast<kit::json::doc&>(*d).root().find(nazwa);
  if (!n || n->is_null()) return std::nullopt;
  return kit::json::text_of(*n);
}

/// The targets of one reference member.
std::vector<std::string> cele(const std::optional<kit::json::doc>& links, std::string_view nazwa) {
  std::vector<std::string> out;
  if (!links) return out;
  auto root = const_cast<kit::json::doc&>(*links).root();
  for (size_t i = 0; i < root.size(); ++i) {
    if (root.name(i) != nazwa) continue;
    auto a = root.value(i);
    for (size_t k = 0; k < a.size(); ++k)
      if (auto s = a.at(k).str()) out.push_back(*s);
  }
  return out;
}

/// The geometry kind letter of the code table: "P" point, "A" area, "E" line with arcs, "L" line.
std::string rodzaj_geometrii(const std::vector<double>& X) {
  if (X.size() < 2) return "L";
  const long k = std::lround(X[1]);
  if (k == 0) return "P";
  if (k == 1 || k == 5) return "A";
  for (size_t i = 2; i + 1 < X.size(); ++i)
    if (is_geom_marker(X[i]) && X[i + 1] == 3) return "E";
  return "L";
}

bool podmiot(std::string_view typ) {
  return typ == "EGB_OsobaFizyczna" || typ == "EGB_Instytucja" || typ == "EGB_PodmiotGrupowy" ||
         typ == "EGB_Malzenstwo";
}

bool jednostka_rejestrowa(std::string_view typ) {
  return typ == "EGB_JednostkaRejestrowaGruntow" || typ == "EGB_JednostkaRejestrowaBudynkow" ||
         typ == "EGB_JednostkaRejestrowaLokali";
}

/// A copy of the document with every member renamed by f (an "element#attribute" member goes
/// with its element); f gives "" to drop a member. Of two members of one new name the first stays.
kit::json::doc przemianuj(kit::json::doc& d, const std::function<std::string(std::string_view)>& f) {
  auto out = kit::json::doc::object();
  auto root = d.root();
  for (size_t i = 0; i < root.size(); ++i) {
    const std::string_view n = root.name(i);
    const auto hash = n.find('#');
    const std::string baza = f(n.substr(0, hash));
    if (baza.empty()) continue;
    const std::string nowa = hash == std::string_view::npos ? baza : baza + std::string(n.substr(hash));
    if (!out.root().present(nowa)) out.root().set(nowa, root.value(i));
  }
  return out;
}

}  // namespace

std::vector<std::string> wzorce_klas_2015(std::string_view prefiks_bazy) {
  if (prefiks_bazy == "EGB_") return {"BT_Dokument"};
  if (prefiks_bazy == "OT_") return {"BDZ_%"};
  return {};
}

kit::result<konwersja_2015> konwersja_2015::dla_projektu(kit::db::store& db, const tabele_konwersji& tabele) {
  konwersja_2015 k(db, tabele);
  auto blad = [&] { return std::unexpected(kit::error{db.db().last_error()}); };

  // Addresses: EGB_Adres serves both kinds in 2015; one that only parties name is a party's.
  std::set<std::string> adresy;
  {
    auto r = db.execute_list("select GML_Id from Obj where Typ='EGB_Adres'");
    if (!r) return blad();
    for (const auto& w : r->rows) adresy.insert(tekst(w[0]));
  }
  std::unordered_map<std::string, int> kto;
  std::unordered_map<std::string, std::set<std::string>> grupy;
  {
    auto c = db.fill_prepare("Obj", "(typ like 'EGB\\_%' escape '\\') and (links is not null)", {}, "id,typ,attr,links");
    if (!c.valid()) return blad();
    for (kit::db::record r; c.fill_one(r);) {
      const std::string typ = tekst(r["typ"]);
      const auto links = kit::json::doc::parse(tekst(r["links"]));
      if (!links) continue;
      auto root = const_cast<kit::json::doc&>(*links).root();
      const int strona = podmiot(typ) ? 1 : 2;
      for (size_t i = 0; i < root.size(); ++i) {
        auto a = root.value(i);
        for (size_t j = 0; j < a.size(); ++j)
          if (auto s = a.at(j).str(); s && adresy.contains(*s)) kto[*s] |= strona;
      }
      if (typ == "EGB_DzialkaEwidencyjna")
        for (auto& t : cele(links, kodek_obj::schemat_2015().nazwa(czlon_rej::klasouzytki_2015))) k.m_klasouzytki_w_dzialkach.insert(std::move(t));
      // The register group of a unit is carried by its shares in 2015: a group without
      // subgroups as the group, the others by their subgroup.
      if (typ.starts_with("EGB_Udzial")) {
        const auto attr = kit::json::doc::parse(tekst(r["attr"]));
        std::string g = wartosc(attr, kodek_obj::schemat_2015().nazwa(czlon_rej::grupa_rejestrowa)).value_or("");
        if (g.empty()) g = wartosc(attr, "podgrupaRej").value_or("");
        const wiersz_ts* w = g.empty() ? nullptr : tabele.ts_znajdz(kodek_obj::schemat_2015().nazwa(czlon_rej::grupa_rejestrowa), g);
        if (w == nullptr || w->v21.empty()) continue;
        for (const char* jr : {"JRG", "JRB", "JRL"})
          for (auto& t : cele(links, jr)) grupy[std::move(t)].insert(w->v21);
      }
    }
  }
  for (const auto& [id, strona] : kto)
    if (strona == 1) k.m_adresy_podmiotow.insert(id);
  k.m_klasouzytek = db.db().prepare("select Attr from Obj where GML_Id=? and Typ='EGB_Klasouzytek' limit 1");
  if (!k.m_klasouzytek.valid()) return blad();
  // Shares that give different groups leave the choice to the surveyor.
  for (auto& [jr, g] : grupy)
    if (g.size() == 1) k.m_grupy.emplace(jr, *g.begin());
  return k;
}

const wiersz_tt* konwersja_2015::regula(const obiekt_projektu& o, std::string& kod) const {
  const std::string geo = rodzaj_geometrii(o.X);
  const auto& tk = m_t->tk();
  // As the converter goes: first the codes whose conditions and geometry fit, then those whose
  // conditions fit a class that also has a class row, then any code of the class.
  for (int przebieg = 1; przebieg <= 3; ++przebieg) {
    for (auto it = tk.rbegin(); it != tk.rend(); ++it) {
      if (it->war != o.typ) continue;
      if (przebieg < 3) {
        bool pasuje = true;
        for (const auto w : podziel(it->atr, '|')) {
          if (w.empty()) continue;
          const auto r = w.find('=');
          const auto v = wartosc(o.attr, w.substr(0, r));
          pasuje = pasuje && v && *v == (r == std::string_view::npos ? std::string_view() : w.substr(r + 1));
        }
        if (!pasuje) continue;
      }
      if (geo != it->geo && (przebieg == 1 || !m_t->tt_ma_war15(it->war))) continue;
      if (const wiersz_tt* m = m_t->tt_kod15(it->kod)) {
        kod = it->kod;
        return m;
      }
    }
  }
  for (const wiersz_tt* m : m_t->tt_klas())
    if (m->war15 == o.typ) return m;
  return nullptr;
}

void konwersja_2015::klasouzytki(obiekt_projektu& o) {
  const auto cele_dzialki = cele(o.links, kodek_obj::schemat_2015().nazwa(czlon_rej::klasouzytki_2015));
  if (cele_dzialki.empty() || !o.attr) return;
  auto root = o.attr->root();
  // The classes join those the parcel holds already, numbered after them.
  const kodek_obj& kod = kodek_obj::schemat_2021();
  const int stare = static_cast<int>(kod.klasy(&*o.attr).size());
  const std::string pole(kodek_obj::nazwa_2015(czlon_rej::pole_klasy_2015));
  const auto txt = [&](const std::optional<kit::json::doc>& k, czlon_rej c) {
    return wartosc(k, kodek_obj::schemat_2015().nazwa(c)).value_or("");
  };
  std::vector<klasa_uzytku> klasy;
  for (const auto& cel : cele_dzialki) {
    m_klasouzytek.reset();
    m_klasouzytek.bind(1, cel);
    if (m_klasouzytek.step() != kit::db::step_result::row) continue;
    const auto k = kit::json::doc::parse(tekst(m_klasouzytek.column(0)));
    if (!k) continue;
    klasy.push_back({.ofu = txt(k, czlon_rej::ofu),
                     .ozu = txt(k, czlon_rej::ozu),
                     .ozk = txt(k, czlon_rej::ozk),
                     .pole_txt = wartosc(k, pole).value_or(""),
                     .jednostka = wartosc(k, pole + "#uom").value_or("")});
  }
  for (const auto& c : czlony_klasouzytkow(
           klasy, {.pole = zapis_pola_klasy::jak_podano, .puste_kody = false, .pierwszy = stare + 1}))
    root.set_text(c.nazwa, c.wartosc.value_or(""));
}

std::string konwersja_2015::grupa_wlascicieli(const std::string& gml_id) const {
  kontekst k;
  k.Database = m_db;
  k.schemat = &kodek_obj::schemat_2015();
  const std::string& grupa = kodek_obj::schemat_2015().nazwa(czlon_rej::grupa_rejestrowa);
  std::set<std::string> v21;
  for (const auto& g : grupy_rejestrowe_jednostki(k, gml_id)) {
    if (const wiersz_ts* w = m_t->ts_znajdz(grupa, g); w && !w->v21.empty()) {
      v21.insert(w->v21);
      continue;
    }
    // A whole group the 2015 list only knows by its subgroups ("4" of 4.1 to 4.3): the 2021
    // group its subgroups all become; none when they part (15.1 and 15.2).
    std::set<std::string> podgrup;
    for (int p = 1; p <= 9; ++p)
      if (const wiersz_ts* w = m_t->ts_znajdz(grupa, g + "." + std::to_string(p)); w && !w->v21.empty())
        podgrup.insert(w->v21);
    if (podgrup.size() == 1) v21.insert(*podgrup.begin());
    else return {};
  }
  return v21.size() == 1 ? *v21.begin() : std::string();
}

bool konwersja_2015::przenies(obiekt_projektu& o) {
  if (o.typ == "EGB_Klasouzytek" && m_klasouzytki_w_dzialkach.contains(o.gml_id)) return false;
  if (!o.attr) return true;
  if (o.typ == "EGB_Adres" && m_adresy_podmiotow.contains(o.gml_id)) o.typ = "EGB_AdresPodmiotu";
  if (o.typ == "EGB_DzialkaEwidencyjna") klasouzytki(o);
  const std::string& grupa = kodek_obj::schemat_2015().nazwa(czlon_rej::grupa_rejestrowa);
  if (jednostka_rejestrowa(o.typ) && !wartosc(o.attr, grupa)) {
    if (auto it = m_grupy.find(o.gml_id); it != m_grupy.end()) o.attr->root().set_text(grupa, it->second);
    else if (o.typ == "EGB_JednostkaRejestrowaGruntow")
      if (const std::string g = grupa_wlascicieli(o.gml_id); !g.empty()) o.attr->root().set_text(grupa, g);
  }

  std::string kod;
  if (const wiersz_tt* m = regula(o, kod)) {
    o.typ = m->war21;
    auto root = o.attr->root();
    for (const auto pozycja : podziel(m->atr, '|')) {
      const auto r = pozycja.find('=');
      const std::string nazwa(pozycja.substr(0, r));
      if (nazwa.empty()) continue;
      const std::string_view w = r == std::string_view::npos ? std::string_view() : podziel(pozycja.substr(r + 1), '=').front();
      const std::string zrodlo(w.empty() ? std::string_view() : w.substr(1));
      if (w.starts_with('?')) {
        // A 2015 value through the dictionary; one it does not know stays as it was.
        const auto v = wartosc(o.attr, zrodlo);
        const wiersz_ts* t = v ? m_t->ts_znajdz(nazwa, *v) : nullptr;
        if (t && !t->v21.empty()) root.set_text(nazwa, t->v21);
        else if (v && zrodlo != nazwa && !root.present(nazwa)) root.set_text(nazwa, *v);
      } else if (w.starts_with('!')) {
        if (zrodlo == nazwa) continue;
        // The element under its 2021 name, with its XML attributes and its references.
        std::vector<std::pair<std::string, std::string>> kopie;
        for (size_t i = 0; i < root.size(); ++i) {
          const std::string_view n = root.name(i);
          if (kit::same_name(n, zrodlo)) kopie.emplace_back(nazwa, kit::json::text_of(root.value(i)));
          else if (n.size() > zrodlo.size() && n[zrodlo.size()] == '#' && kit::same_name(n.substr(0, zrodlo.size()), zrodlo))
            kopie.emplace_back(nazwa + std::string(n.substr(zrodlo.size())), kit::json::text_of(root.value(i)));
        }
        for (const auto& [n, v] : kopie) root.set_text(n, v);
        if (o.links) {
          auto l = o.links->root();
          if (auto c = l.find(zrodlo); c && !l.present(nazwa)) l.set(nazwa, *c);
        }
      } else {
        root.set_text(nazwa, w);
      }
    }
    // Both heights of a 2015 point make its single 2021 height ambiguous.
    if (o.typ == "GES_Rzedna" && wartosc(o.attr, "rzednaDolu") && wartosc(o.attr, "rzednaGory")) root.remove("rzedna");
    // A gate's two points come in the opposite order in 2015.
    if ((kod == "KTOK02" || kod == "KTOK04") && o.X.size() >= 4 && !is_geom_marker(o.X[2]) && !is_geom_marker(o.X[3])) {
      std::swap(o.X[2], o.X[3]);
      std::swap(o.Y[2], o.Y[3]);
    }
  }

  // The members and references under their 2021 names. A 2015 feature's life-cycle start is
  // the 2021 start of its version; its source materials are the 2021 survey record numbers.
  if (const std::string klasa = nazwa_gml2021(o.typ, true); klasa.substr(0, klasa.find('_')) == o.typ.substr(0, o.typ.find('_')))
    o.typ = klasa;
  const bool ma_start = o.attr->root().present("startWersjaObiekt");
  auto numery = o.attr->root().find("idMaterialu");
  std::string numer_operatu;
  if (numery && numery->type() == kit::json::kind::array)
    for (size_t i = 0; i < numery->size(); ++i)
      numer_operatu += (numer_operatu.empty() ? "" : ", ") + kit::json::text_of(numery->at(i));
  else if (numery)
    numer_operatu = kit::json::text_of(*numery);
  o.attr = przemianuj(*o.attr, [&](std::string_view n) -> std::string {
    if (n == "poczatekWersjiObiektu") return ma_start ? std::string() : std::string("startWersjaObiekt");
    if (n == "idMaterialu") return {};
    return nazwa_gml2021(n, true);
  });
  if (!numer_operatu.empty() && !o.attr->root().present("numerOperatu")) o.attr->root().set_text("numerOperatu", numer_operatu);
  if (o.links) o.links = przemianuj(*o.links, [](std::string_view n) { return nazwa_gml2021(n, true); });
  return true;
}

}  // namespace dira
