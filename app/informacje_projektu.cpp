#include "app/informacje_projektu.h"

#include <algorithm>
#include <charconv>

#include "app/opcje_wpisy.h"
#include "common/konwersje.h"
#include "common/session.h"
#include "kit/civil.h"
#include "kit/db/rest.h"
#include "kit/db/store.h"
#include "kit/json/iso8601.h"
#include "kit/memtable/table.h"
#include "kit/utf8.h"
#include "model/archiwum.h"
#include "model/import_metadane.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"

namespace dira {

const std::vector<std::string> typy_pol = {"Tekst",           "Opis",           "Data",
                                           "Lista",           "Lista edytowalna", "Liczba całkowita",
                                           "Liczba rzeczywista", "Kwota w zł",  "Uwagi"};

namespace {

/// The text options of the project with their members of informacje_projektu.
constexpr std::pair<const wpis_opcji<std::string_view>*, std::string informacje_projektu::*> teksty[] = {
    {&opc::id_pracy, &informacje_projektu::id_pracy},
    {&opc::nr_pracy, &informacje_projektu::nr_pracy},
    {&opc::epsg, &informacje_projektu::epsg},
    {&opc::teryt, &informacje_projektu::teryt},
    {&opc::wojewodztwo, &informacje_projektu::woj},
    {&opc::powiat, &informacje_projektu::pow},
    {&opc::gmina, &informacje_projektu::gmi},
    {&opc::obreb, &informacje_projektu::obr},
    {&opc::cel_pracy, &informacje_projektu::celpracy},
    {&opc::kierownik, &informacje_projektu::kierownik},
    {&opc::wykonawca, &informacje_projektu::wykonawca},
    {&opc::sporzadzajacy, &informacje_projektu::sporzadzajacy},
    {&opc::zleceniodawca, &informacje_projektu::zleceniodawca},
    {&opc::dzialka, &informacje_projektu::dzialka},
    {&opc::opis_prac, &informacje_projektu::opis_prac},
};

constexpr int max_pol = 999;

std::string wielkie(std::string_view s) { return kit::fold_case(s); }

std::string przytnij(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

/// The value column's type for a field type.
kit::mem::ftype typ_kolumny(std::string_view typ) {
  if (typ == "Data") return kit::mem::ftype::date_time;
  if (typ == "Opis") return kit::mem::ftype::memo;
  if (typ == "Liczba całkowita") return kit::mem::ftype::int32;
  if (typ == "Liczba rzeczywista" || typ == "Kwota w zł") return kit::mem::ftype::float64;
  return kit::mem::ftype::text;
}

/// A stored "yyyy-mm-dd": characters 1-4, 6-7 and 9-10 as year, month and day; a part that is
/// no number gives a day far before any real date (never saved back).
kit::date_time data_z_tekstu(std::string_view s) {
  auto liczba = [&](size_t od, size_t ile) -> std::optional<int> {
    if (s.size() < od + ile) return std::nullopt;
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data() + od, s.data() + od + ile, v);
    if (ec != std::errc{} || end != s.data() + od + ile) return std::nullopt;
    return v;
  };
  const auto r = liczba(0, 4), m = liczba(5, 2), d = liczba(8, 2);
  if (!r || !m || !d || !kit::valid_date(*r, *m, *d)) return kit::date_time{-700000.0};
  return kit::date_time{static_cast<double>(kit::days_from_civil(*r, *m, *d))};
}

std::string txt(int i) { return std::to_string(i); }

}  // namespace

// --- the project's descriptive data ---

informacje_projektu czytaj_informacje_projektu() {
  informacje_projektu info;
  info.skala = opcje_sesji().czytaj(opc::skala);
  for (const auto& [wpis, pole] : teksty) info.*pole = opcje_sesji().czytaj(*wpis);
  info.data_roz = opcje_sesji().czytaj(opc::data_roz);
  info.data_zak = opcje_sesji().czytaj(opc::data_zak);
  info.plik_gml = opcje_sesji().czytaj(opc::plik_gml);
  info.data_imp = opcje_sesji().czytaj(opc::data_imp);
  return info;
}

wynik_opcji zapisz_informacje_projektu(const informacje_projektu& info) {
  auto& m = opcje_sesji();
  return m.razem(miejsce_opcji::projekt, [&] {
    m.ustaw(opc::skala, info.skala);
    for (const auto& [wpis, pole] : teksty) m.ustaw(*wpis, info.*pole);
    m.ustaw(opc::data_zak, info.data_zak);
    m.ustaw(opc::data_roz, info.data_roz);
  });
}

void wstaw_teryt(informacje_projektu& info, const std::string& kod, const std::string& woj, const std::string& pow,
                 const std::string& gmi, const std::string& obr) {
  if (!kod.empty()) info.teryt = kod;
  if (!woj.empty()) info.woj = woj;
  if (!pow.empty()) info.pow = pow;
  if (!gmi.empty()) info.gmi = gmi;
  if (!obr.empty()) info.obr = obr;
  if (info.epsg.empty())
    if (const int epsg = epsg_z_teryt(session(), info.teryt); epsg > 0) info.epsg = std::to_string(epsg);
}

void wstaw_z_pracy(informacje_projektu& info, const praca_zrodlowa& praca) {
  const std::pair<std::string informacje_projektu::*, const std::string*> pary[] = {
      {&informacje_projektu::nr_pracy, &praca.numerroboty}, {&informacje_projektu::id_pracy, &praca.nrzgloszenia},
      {&informacje_projektu::opis_prac, &praca.opisroboty}, {&informacje_projektu::woj, &praca.wojewodztwo},
      {&informacje_projektu::pow, &praca.powiat},           {&informacje_projektu::gmi, &praca.gmina},
      {&informacje_projektu::obr, &praca.obreb},            {&informacje_projektu::celpracy, &praca.rodzaj},
      {&informacje_projektu::kierownik, &praca.kierownik},  {&informacje_projektu::wykonawca, &praca.wykonawca},
      {&informacje_projektu::zleceniodawca, &praca.zleceniodawca}, {&informacje_projektu::teryt, &praca.teryt},
      {&informacje_projektu::dzialka, &praca.dzialki}};
  for (const auto& [pole, wartosc] : pary)
    if ((info.*pole).empty()) info.*pole = *wartosc;
  if (info.data_roz.days <= 100 && praca.datarozpoczecia.days > 100) info.data_roz = praca.datarozpoczecia;
  if (info.data_zak.days <= 100 && praca.datazakonczenia.days > 100) info.data_zak = praca.datazakonczenia;
}

// --- the user's own project fields ---

bool typ_listy(std::string_view typ) { return typ.starts_with("Lista"); }
bool typ_edytowalny(std::string_view typ) { return typ_listy(typ) && typ.find("edyt") != std::string_view::npos; }

pozycje_listy czytaj_liste(std::string_view lista) {
  pozycje_listy p;
  if (lista.empty()) return p;
  size_t start = 0;
  while (true) {
    const size_t end = lista.find('|', start);
    std::string_view poz = lista.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (poz.starts_with('#')) {
      poz.remove_prefix(1);
      p.domyslna = std::string(poz);
    }
    p.pozycje.emplace_back(poz);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return p;
}

std::string zapisz_liste(const pozycje_listy& p) {
  std::string s;
  for (size_t i = 0; i < p.pozycje.size(); ++i) {
    if (i) s += '|';
    if (!p.domyslna.empty() && p.pozycje[i] == p.domyslna) s += '#';
    s += p.pozycje[i];
  }
  return s;
}

std::vector<pole_uzytkownika> definicje_z_json(const std::optional<kit::json::node>& opc) {
  std::vector<pole_uzytkownika> pola;
  if (!opc) return pola;
  for (int i = 1; i <= max_pol; ++i) {
    const auto naz = opc->find("naz" + txt(i));
    if (!naz) break;
    pole_uzytkownika p;
    p.nazwa = naz->str().value_or("");
    if (const auto typ = opc->find("typ" + txt(i))) p.typ = typ->str().value_or("");
    if (typ_listy(p.typ))
      if (const auto l = opc->find("l_" + p.nazwa)) p.lista = l->str().value_or("");
    pola.push_back(std::move(p));
  }
  return pola;
}

kit::json::doc definicje_do_json(const std::vector<pole_uzytkownika>& pola) {
  auto d = kit::json::doc::object();
  auto r = d.root();
  for (size_t i = 0; i < pola.size(); ++i) {
    r.set_text("naz" + txt(static_cast<int>(i + 1)), pola[i].nazwa);
    r.set_text("typ" + txt(static_cast<int>(i + 1)), pola[i].typ);
    if (typ_listy(pola[i].typ)) r.set_text("l_" + pola[i].nazwa, pola[i].lista);
  }
  return d;
}

nazwa_pola sprawdz_nazwe(const std::vector<pole_uzytkownika>& pola, std::string_view nazwa, int pomin) {
  const std::string n = przytnij(nazwa);
  if (n.empty()) return nazwa_pola::pusta;
  const std::string w = wielkie(n);
  for (size_t i = 0; i < pola.size(); ++i)
    if (static_cast<int>(i) != pomin && wielkie(przytnij(pola[i].nazwa)) == w) return nazwa_pola::powtorzona;
  return nazwa_pola::dobra;
}

std::optional<std::vector<pole_uzytkownika>> pobierz_definicje(kit::db::rest_client& srv,
                                                               std::optional<blad_serwera>* blad) {
  const auto r = opc_srv_pobierz(srv, "infodef", false);
  if (!r) {
    if (blad) *blad = r.error();
    return std::nullopt;
  }
  if (r->id() == 0) return std::nullopt;
  return definicje_z_json(r->opc());
}

std::string msg_definicje_nieodczytane(const std::string& powod) {
  return "Nie udało się pobrać definicji pól użytkownika z serwera (" + powod +
         "). Nie można ich teraz zmienić: zapis pustej listy usunąłby je z serwera. Zamknij okno i spróbuj ponownie "
         "po przywróceniu połączenia.";
}

wynik_serwera<int64_t> zapisz_definicje(kit::db::rest_client& srv, const std::vector<pole_uzytkownika>& pola,
                                        int main_user_id) {
  auto r = opc_srv_pobierz(srv, "infodef", false);
  if (!r) return std::unexpected(r.error());
  rekord_dane rek = r->id() != 0 ? std::move(*r) : rekord_dane{};
  rek.set_typ("infodef");
  rek.set_user(main_user_id);
  auto opc = rek.opc_obiekt();
  opc.clear();
  auto nowe = definicje_do_json(pola);
  const auto korzen = nowe.root();
  for (size_t i = 0; i < korzen.size(); ++i) opc.set(korzen.name(i), korzen.value(i));
  return opc_srv_zapisz(srv, rek);
}

void uloz_tabele_wartosci(kit::mem::table& t, const std::vector<pole_uzytkownika>& pola) {
  t.close();
  std::vector<kit::mem::field_def> f{{"id", kit::mem::ftype::autoinc}};
  for (size_t i = 0; i < pola.size() && i < max_pol; ++i) {
    const std::string n = txt(static_cast<int>(i + 1));
    f.push_back({"n" + n, kit::mem::ftype::text, 50});
    const auto typ = typ_kolumny(pola[i].typ);
    f.push_back({"v" + n, typ, typ == kit::mem::ftype::text ? 250 : 0});
    f.push_back({"t" + n, kit::mem::ftype::text, 20});
  }
  t.define(std::move(f), {{"pk", "id", true, true}});
  t.create();
}

namespace {
std::optional<kit::db::record> wiersz_infouser(kit::db::store& db) {
  return db.retrieve("Opcje", "nazwa=?", {std::string("infouser")}, "id,nazwa,opc");
}
}  // namespace

bool wczytaj_wartosci(kit::mem::table& t, const std::vector<pole_uzytkownika>& pola, kit::db::store& db,
                      bool domyslne) {
  const auto wiersz = wiersz_infouser(db);
  std::optional<kit::json::doc> wartosci;
  if (wiersz) wartosci = kit::json::doc::parse(var_txt((*wiersz)["Opc"]));
  t.append();
  for (size_t i = 0; i < pola.size() && i < max_pol; ++i) {
    const std::string n = txt(static_cast<int>(i + 1));
    const auto& p = pola[i];
    t.set("n" + n, p.nazwa);
    t.set("t" + n, p.typ);
    std::optional<kit::json::node> v;
    if (wartosci && wartosci->root().type() == kit::json::kind::object) v = wartosci->root().find(p.nazwa);
    if (v && !v->is_null()) {
      switch (typ_kolumny(p.typ)) {
        case kit::mem::ftype::int32:
          if (const auto x = v->as_int()) t.set("v" + n, *x);
          break;
        case kit::mem::ftype::float64:
          if (const auto x = v->as_double()) t.set("v" + n, *x);
          break;
        case kit::mem::ftype::date_time: t.set("v" + n, data_z_tekstu(v->str().value_or(""))); break;
        default:
          if (const auto s = v->str()) t.set("v" + n, *s);
          else if (const auto x = v->as_double()) t.set("v" + n, var_txt(*x));
      }
    } else if (domyslne && !wiersz && typ_listy(p.typ)) {
      const auto l = czytaj_liste(p.lista);
      if (!l.domyslna.empty()) t.set("v" + n, l.domyslna);
    }
  }
  t.post();
  return wiersz.has_value();
}

std::optional<kit::json::doc> zapisz_wartosci(kit::mem::table& t, kit::db::store& db,
                                              const std::map<std::string, std::string>& nowe_nazwy) {
  if (!t.active() || t.record_count() == 0) return std::nullopt;
  if (t.editing()) t.post();
  t.first();
  auto d = kit::json::doc::object();
  auto r = d.root();
  for (int i = 1; i <= max_pol && t.find_field("n" + txt(i)) >= 0; ++i) {
    const std::string n = txt(i);
    std::string nazwa = t.as_text("n" + n);
    if (const auto it = nowe_nazwy.find(nazwa); it != nowe_nazwy.end()) nazwa = it->second;
    const kit::value v = t.get("v" + n);
    if (std::holds_alternative<std::monostate>(v)) continue;
    if (const auto* x = std::get_if<int64_t>(&v)) r.set_int(nazwa, *x);
    else if (const auto* x = std::get_if<double>(&v)) r.set_double(nazwa, *x);
    else if (const auto* x = std::get_if<kit::date_time>(&v)) {
      if (x->days > 100) r.set_text(nazwa, kit::json::format_iso8601(*x, kit::json::iso_form::date));
    } else r.set_text(nazwa, var_txt(v));
  }
  const std::string json = d.write();
  if (auto w = wiersz_infouser(db)) {
    (*w)["Opc"] = json;
    if (!db.update("Opcje", *w, "opc")) return std::nullopt;
  } else {
    auto nowy = db.new_record("Opcje");
    nowy["Nazwa"] = std::string("infouser");
    nowy["Opc"] = json;
    if (db.add("Opcje", nowy) <= 0) return std::nullopt;
  }
  return d;
}

void zaladuj_informacje_usera(kit::mem::table& t, const std::optional<std::vector<pole_uzytkownika>>& pola,
                              kit::db::store* db) {
  if (pola && db) {
    uloz_tabele_wartosci(t, *pola);
    wczytaj_wartosci(t, *pola, *db, false);
    return;
  }
  t.close();
  t.define({{"id", kit::mem::ftype::autoinc}});
  t.create();
}

std::string wartosc_pola_usera(const kit::mem::table& t, std::string_view nazwa) {
  if (!t.active() || t.record_count() == 0) return {};
  for (int i = 1; i <= max_pol; ++i) {
    const int n = t.find_field("n" + txt(i));
    if (n < 0) break;
    if (var_txt(t.cell(0, n)) == nazwa) return var_txt(t.cell(0, t.find_field("v" + txt(i))));
  }
  return {};
}

// --- the GML files read into the project ---

std::vector<wpis_importu_gml> czytaj_zakres_id(std::string_view tekst) {
  std::vector<wpis_importu_gml> wpisy;
  auto data = [](std::string_view s) {
    const auto d = kit::json::parse_iso8601(s);
    return d ? *d : kit::date_time{};
  };
  size_t start = 0;
  while (start < tekst.size()) {
    size_t end = tekst.find('|', start);
    if (end == std::string_view::npos) end = tekst.size();
    const std::string_view rekord = tekst.substr(start, end - start);
    start = end + 1;
    if (rekord.empty()) continue;
    std::vector<std::string_view> pola;
    for (size_t a = 0;;) {
      const size_t b = rekord.find(';', a);
      pola.push_back(rekord.substr(a, b == std::string_view::npos ? std::string_view::npos : b - a));
      if (b == std::string_view::npos) break;
      a = b + 1;
    }
    pola.resize(std::max<size_t>(pola.size(), 5));
    wpis_importu_gml w;
    w.data_imp = data(pola[0]);
    w.plik = std::string(pola[1]);
    w.data_waz = data(pola[2]);
    w.id_od = txt_int(pola[3]);
    w.id_do = txt_int(pola[4]);
    wpisy.push_back(std::move(w));
  }
  return wpisy;
}

std::string zapisz_zakres_id(const std::vector<wpis_importu_gml>& wpisy) {
  std::string s;
  for (const auto& w : wpisy)
    s += iso_opcji(w.data_imp) + ";" + w.plik + ";" + iso_opcji(w.data_waz) + ";" + std::to_string(w.id_od) + ";" +
         std::to_string(w.id_do) + "|";
  return s;
}

}  // namespace dira
