#include "correspondence/adresowanie.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "common/konwersje.h"
#include "correspondence/lista_adresowa.h"
#include "correspondence/opcje_wpisy.h"
#include "model/dzialki.h"
#include "model/kw.h"
#include "model/opcje_wpisy.h"
#include "model/podmioty.h"
#include "model/teryt.h"

namespace dira {

namespace fs = std::filesystem;

namespace {

QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

std::string kol(const kit::mem::table& t, std::string_view f) {
  return t.find_field(f) >= 0 && !t.is_null(f) ? t.as_text(f) : std::string();
}

int64_t kol_int(const kit::mem::table& t, std::string_view f) {
  return t.find_field(f) >= 0 && !t.is_null(f) ? t.as_int(f) : 0;
}

// Street, house number and " m." flat, trimmed as the envelope and the report write them.
std::string ulica_nr(const kit::mem::table& t, std::string_view flat_sep) {
  std::string nr = kol(t, "nra");
  if (!kol(t, "nrl").empty()) nr += std::string(flat_sep) + kol(t, "nrl");
  return obetnij_spacje(kol(t, "ulica") + " " + obetnij_spacje(nr));
}

std::string pierwsza_dzialka(const kit::mem::table& t) {
  std::string l = kol(t, "id_dz");
  return obetnij_spacje(wytnij_token(l, ','));
}

std::vector<std::string> dzialki(const kit::mem::table& t) {
  std::vector<std::string> r;
  std::string l = kol(t, "id_dz");
  while (!obetnij_spacje(l).empty()) r.push_back(obetnij_spacje(wytnij_token(l, ',')));
  return r;
}

double liczba(std::string_view s, double def) {
  std::string t(s);
  std::replace(t.begin(), t.end(), ',', '.');
  try {
    size_t n = 0;
    const double v = std::stod(t, &n);
    return n ? v : def;
  } catch (...) {
    return def;
  }
}

std::optional<kit::date_time> data_kol(const kit::value& v) {
  if (const auto* d = std::get_if<kit::date_time>(&v)) return *d;
  if (const auto* f = std::get_if<double>(&v)) return kit::date_time{*f};
  return std::nullopt;
}

// The Polish short date of a date column; "" for none.
std::string data_pola(const kit::mem::table& t, std::string_view c) {
  if (t.find_field(c) < 0) return {};
  const auto d = data_kol(t.get(c));
  return d ? data_txt(*d, 9) : std::string();
}


// The whole number nearest, halves to the even neighbour.
int zaokraglij(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

// ---------------------------------------------------------------- settings

std::string przyrostek_adresowania(const magazyn_opcji& m, int akt_user_id) {
  const std::string id = std::to_string(akt_user_id);
  return m.czytaj(opc::adr_ust_user, id) != 0 ? "_" + id : std::string();
}

ustawienia_adresowania czytaj_adresowanie(const magazyn_opcji& m, int akt_user_id) {
  const std::string s = przyrostek_adresowania(m, akt_user_id);
  ustawienia_adresowania u;
  u.nad1 = m.czytaj(opc::adr_nad1, s);
  u.nad2 = m.czytaj(opc::adr_nad2, s);
  u.nad3 = m.czytaj(opc::adr_nad3, s);
  u.kod = m.czytaj(opc::adr_kod, s);
  u.nad4 = m.czytaj(opc::adr_nad4, s);
  u.nad5 = m.czytaj(opc::adr_nad5, s);
  u.nad = m.czytaj(opc::adr_nad, s);
  u.data = m.czytaj(opc::adr_data, s);
  u.sygn = m.czytaj(opc::adr_sygn, s);
  u.syg_akt = m.czytaj(opc::adr_syg_akt, s);
  u.pol = m.czytaj(opc::adr_pol, s);
  u.pol2 = m.czytaj(opc::adr_pol2, s);
  u.zna = m.czytaj(opc::adr_zna, s);
  for (int i = 0; i < 10; ++i) u.znaczek[i] = m.czytaj(opc::adr_mem_zna, std::to_string(i + 1) + s);
  u.szer = liczba_txt(liczba(m.czytaj(opc::adr_szer, s), 16.2), 1);
  u.wys = liczba_txt(liczba(m.czytaj(opc::adr_wys, s), 10.4), 1);
  u.pion = m.czytaj(opc::adr_pion, s);
  u.czcionka = {m.czytaj(opc::adr_czcionka, "1" + s), m.czytaj(opc::adr_czcionka, "2" + s, 4),
                m.czytaj(opc::adr_czcionka, "3" + s, 4)};
  u.pogrubienie = {m.czytaj(opc::adr_bold, "1" + s), m.czytaj(opc::adr_bold, "2" + s),
                   m.czytaj(opc::adr_bold, "3" + s, true)};
  u.koperta = m.czytaj(opc::adr_koperta, s);
  u.zwr_szablon = m.czytaj(opc::zwr_szablon, s);
  u.zwr_data = m.czytaj(opc::zwr_data, s);
  return u;
}

wynik_opcji zapisz_adresowanie(magazyn_opcji& m, int akt_user_id, const ustawienia_adresowania& u) {
  const std::string id = std::to_string(akt_user_id);
  const std::string s = "_" + id;
  return m.razem(miejsce_opcji::serwer, [&] {
    for (int i = 0; i < 10; ++i) m.ustaw(opc::adr_mem_zna, u.znaczek[i], std::to_string(i + 1) + s);
    m.ustaw(opc::adr_nad1, u.nad1, s);
    m.ustaw(opc::adr_nad2, u.nad2, s);
    m.ustaw(opc::adr_nad3, u.nad3, s);
    m.ustaw(opc::adr_nad4, u.nad4, s);
    m.ustaw(opc::adr_kod, u.kod, s);
    m.ustaw(opc::adr_nad5, u.nad5, s);
    auto z_kropka = [](std::string v) {
      if (const auto p = v.find(','); p != std::string::npos) v[p] = '.';
      return v;
    };
    m.ustaw(opc::adr_szer, z_kropka(u.szer), s);
    m.ustaw(opc::adr_wys, z_kropka(u.wys), s);
    for (int i = 0; i < 3; ++i) {
      m.ustaw(opc::adr_bold, u.pogrubienie[i], std::to_string(i + 1) + s);
      m.ustaw(opc::adr_czcionka, u.czcionka[i], std::to_string(i + 1) + s);
    }
    m.ustaw(opc::adr_pion, u.pion, s);
    m.ustaw(opc::adr_zna, u.zna, s);
    m.ustaw(opc::adr_nad, u.nad, s);
    m.ustaw(opc::adr_data, u.data, s);
    m.ustaw(opc::adr_sygn, u.sygn, s);
    m.ustaw(opc::adr_pol, u.pol, s);
    m.ustaw(opc::adr_pol2, u.pol2, s);
    m.ustaw(opc::adr_syg_akt, u.syg_akt, s);
    m.ustaw(opc::zwr_szablon, u.zwr_szablon, s);
    m.ustaw(opc::adr_koperta, u.koperta, s);
    m.ustaw(opc::zwr_data, txt_data_iso(u.zwr_data).days > 100 ? u.zwr_data.substr(0, 10) : std::string(), s);
    m.ustaw(opc::adr_ust_user, 1, id);
  });
}

// ---------------------------------------------------------------- templates

std::string_view folder_szablonow(rodzaj_szablonu_adr r) {
  return r == rodzaj_szablonu_adr::koperta ? "koperty" : "zwrotki";
}

namespace {

std::vector<std::string> nazwy_w(const fs::path& folder) {
  std::vector<std::string> r;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    if (n.size() > rozszerzenie_szablonu_adr.size() && n.ends_with(rozszerzenie_szablonu_adr))
      r.push_back(n.substr(0, n.size() - rozszerzenie_szablonu_adr.size()));
  }
  std::sort(r.begin(), r.end());
  return r;
}

std::string duze(std::string_view s) { return q(s).toUpper().toStdString(); }

}  // namespace

std::filesystem::path plik_wlasny_szablonu_adr(const fs::path& dir_docs, rodzaj_szablonu_adr r, std::string_view nazwa) {
  return dir_docs / folder_szablonow(r) / (std::string(nazwa) + std::string(rozszerzenie_szablonu_adr));
}

std::vector<std::string> szablony_adresowania(const fs::path& dir_docs, const fs::path& dir_dane, rodzaj_szablonu_adr r) {
  auto w = nazwy_w(dir_docs / folder_szablonow(r));
  for (const auto& n : nazwy_w(dir_dane / "raporty" / folder_szablonow(r)))
    if (std::none_of(w.begin(), w.end(), [&](const std::string& x) { return duze(x) == duze(n); })) w.push_back(n);
  return w;
}

std::optional<fs::path> plik_szablonu_adr(const fs::path& dir_docs, const fs::path& dir_dane, rodzaj_szablonu_adr r,
                                          std::string_view nazwa) {
  if (nazwa.empty()) return std::nullopt;
  const std::string plik = std::string(nazwa) + std::string(rozszerzenie_szablonu_adr);
  for (const fs::path& p : {dir_docs / folder_szablonow(r) / plik, dir_dane / "raporty" / folder_szablonow(r) / plik}) {
    std::error_code ec;
    if (fs::is_regular_file(p, ec)) return p;
  }
  return std::nullopt;
}

kit::report::report_template uklad_koperty(const ustawienia_adresowania& u) {
  using kit::report::band_kind;
  double W = liczba(u.szer, 16.2), H = liczba(u.wys, 10.4);
  if (u.pion) std::swap(W, H);
  kit::report::report_template t;
  t.name = "Koperta";
  t.datasets.push_back(q(dane_kopert));
  t.page.width_mm = W * 10;
  t.page.height_mm = H * 10;
  t.page.landscape = false;
  t.page.margin_left = t.page.margin_top = t.page.margin_right = t.page.margin_bottom = 5;
  auto& b = t.add_band(band_kind::master_data, q(pasmo_danych), H * 10 - 10);
  b.dataset = q(dane_kopert);
  b.start_new_page = true;
  const bool pionowo = H > W;
  const int L = pionowo ? 0 : zaokraglij(W - (W - 7.5) / 5 - 7.5);
  const int h = zaokraglij(pionowo ? (W - 1) / 3 * 2 : (H - 1) / 3 * 2);
  struct obiekt {
    const char* tekst;
    double rozmiar;
    bool gruby;
    kit::report::h_align poziom;
    kit::report::v_align pion;
    std::array<double, 4> poziomo, pionowo;  // left, top, width, height in cm
  };
  using kit::report::h_align;
  using kit::report::v_align;
  const obiekt obiekty[] = {
      {"[nad1]", 8, false, h_align::left, v_align::top, {0, 0, (W - 1) / 2, 5}, {0, H - 1.5 - (H - 1) / 2, 5, (H - 1) / 2}},
      {"[znaczek]", 8, false, h_align::right, v_align::top, {(W - 1) / 2 + 0.5, 0, (W - 1) / 2 - 0.5, 3},
       {0, 0, 3, (H - 1) / 2 - 0.5}},
      {"[nazwa]", u.czcionka[0] + 8.0, u.pogrubienie[0], h_align::left, v_align::bottom, {double(L), h - 2.7, 7.5, 2.5},
       {h - 2.7, 1, 2.5, 7}},
      {"[ulica]", u.czcionka[1] + 8.0, u.pogrubienie[1], h_align::left, v_align::top, {double(L), double(h), 7.5, 0.5},
       {double(h), 1, 0.5, 7}},
      {"[miasto]", u.czcionka[2] + 8.0, u.pogrubienie[2], h_align::left, v_align::top, {double(L), h + 0.5, 7.5, 1},
       {h + 0.5, 1, 1, 7}},
      {"[polecony]", 12, true, h_align::center, v_align::top, {1, double(h), 4, 0.6}, {double(h), H - 6, 0.6, 4}},
      {"[potw]", 8, false, h_align::center, v_align::top, {0, h + 0.6, 6, 0.9}, {h + 0.6, H - 7, 0.9, 6}},
  };
  for (const auto& o : obiekty) {
    const auto& r = pionowo ? o.pionowo : o.poziomo;
    auto& x = t.add_text(b, QRectF(r[0] * 10, r[1] * 10, r[2] * 10, r[3] * 10), QString::fromLatin1(o.tekst));
    x.size_pt = o.rozmiar;
    x.bold = o.gruby;
    x.halign = o.poziom;
    x.valign = o.pion;
    x.rotation = pionowo ? 90 : 0;
  }
  return t;
}

bool przypisz_pasmo(kit::report::report_template& t, std::string_view zbior) {
  t.datasets.assign(1, q(zbior));
  auto* b = t.find_band(q(pasmo_danych));
  if (!b || b->kind != kit::report::band_kind::master_data) return false;
  b->dataset = q(zbior);
  return true;
}

// ---------------------------------------------------------------- the parties of a run

adresaci_raportu::adresaci_raportu(kit::mem::table& tadr, std::vector<int64_t> ids) : m_t(tadr), m_ids(std::move(ids)) {}

void adresaci_raportu::ustaw() {
  if (m_i < m_ids.size()) m_t.locate("id", {m_ids[m_i]});
}

bool adresaci_raportu::first() {
  m_i = 0;
  m_lp = 1;
  ustaw();
  return !m_ids.empty();
}

bool adresaci_raportu::next() {
  if (m_i < m_ids.size()) ++m_i;
  ++m_lp;
  ustaw();
  return m_i < m_ids.size();
}

bool adresaci_raportu::prior() {
  if (m_i == 0) return false;
  --m_i;
  --m_lp;
  ustaw();
  return true;
}

bool adresaci_raportu::eof() const { return m_i >= m_ids.size(); }

QString adresaci_raportu::field(QStringView name) const {
  if (eof()) return {};
  return q(kol(m_t, name.toString().toStdString()));
}

zakres_adresatow zakres_kopert(bool zaznaczone) { return {.typ = zaznaczone ? 1 : 0, .koresp = true}; }

zakres_adresatow zakres_raportu(std::string_view opcja_ui, bool zaznaczone) {
  if (opcja_ui == "tylko_glowne") return {.typ = 2, .koresp = false};
  return zaznaczone ? zakres_adresatow{.typ = 1, .koresp = false} : zakres_adresatow{.typ = 0, .koresp = true};
}

std::string opcja_ui_raportu(std::string_view opis) {
  std::string w;
  std::string reszta(opis);
  while (!reszta.empty()) {
    std::string linia = wytnij_token(reszta, '\n');
    if (!linia.empty() && linia.back() == '\r') linia.pop_back();
    const auto p = linia.find('=');
    if (p != std::string::npos && linia.substr(0, p) == "ui") w = obetnij_spacje(linia.substr(p + 1));
  }
  return w;
}

bool przygotuj_adresatow(const kit::report::report_template& t, std::string_view zbior, kit::mem::table& tadr,
                         const std::vector<int64_t>& ids,
                         const std::function<std::optional<QString>(QStringView, const adresaci_raportu&)>& wartosci,
                         kit::report::prepared_document& doc, bool wroc) {
  const int64_t biezacy = tadr.active() && !tadr.eof() ? kol_int(tadr, "id") : 0;
  adresaci_raportu a(tadr, ids);
  kit::report::engine e;
  e.set_dataset(q(zbior), &a);
  e.set_values([&](QStringView n) { return wartosci(n, a); });
  bool ok = false;
  {
    kit::mem::controls_off wyl(tadr);
    ok = e.prepare(t, doc, false);
  }
  if (wroc && biezacy) tadr.locate("id", {biezacy});
  return ok;
}

// ---------------------------------------------------------------- variables

std::string blok_nadawcy(const ustawienia_adresowania& u, std::string_view dzis_iso) {
  std::string s;
  if (u.nad) {
    for (const std::string* v : {&u.nad1, &u.nad2, &u.nad3, &u.nad4})
      if (!v->empty()) s += (v == &u.nad4 ? obetnij_spacje(u.kod + " " + u.nad4) : *v) + "\r\n";
    if (!u.nad5.empty()) s += u.nad5 + "\r\n";
  }
  if (u.data) s += "Data: " + std::string(dzis_iso) + "\r\n";
  if (u.sygn) s += "Sygn. akt: " + u.syg_akt;
  if (s.ends_with("\r\n")) s.resize(s.size() - 2);
  return s;
}

std::string zmienna_koperty(std::string_view n, const ustawienia_adresowania& u, kit::mem::table& t,
                            std::string_view id_pracy, std::string_view dzis_iso) {
  if (n == "id_pracy") return std::string(id_pracy);
  if (n == "nad1") return blok_nadawcy(u, dzis_iso);
  const std::pair<std::string_view, const std::string*> nadawca[] = {{"nad_nazwa1", &u.nad1}, {"nad_nazwa2", &u.nad2},
                                                                     {"nad_ulica", &u.nad3},  {"nad_kod", &u.kod},
                                                                     {"nad_miasto", &u.nad4}};
  for (const auto& [nazwa, v] : nadawca)
    if (n == nazwa) return u.nad ? *v : std::string();
  if (n.size() == 5 && n.starts_with("kod_") && n[4] >= '0' && n[4] <= '9') {
    const size_t i = static_cast<size_t>(n[4] - '0');
    return u.nad && i >= 1 && i <= u.kod.size() ? u.kod.substr(i - 1, 1) : std::string();
  }
  if (n == "sygnatura_akt") return u.sygn ? "Sygn. akt: " + u.syg_akt : std::string();
  if (n == "z_dnia") return u.zwr_data;
  if (n == "polecony") return u.pol ? "POLECONY" : std::string();
  if (n == "potw") return u.pol2 ? "ZA ZWROTNYM\r\nPOTWIERDZENIEM ODBIORU" : std::string();
  if (n == "znaczek") {
    if (!u.zna) return {};
    std::string s;
    for (const auto& l : u.znaczek) s += l + "\r\n";
    return s;
  }
  if (t.eof()) return {};
  if (n == "zpo") return kol(t, "rez1");
  if (n == "ulica") return ulica_nr(t, " m.");
  if (n == "miejscowosc") return obetnij_spacje(kol(t, "miasto"));
  if (n == "miasto") return obetnij_spacje(kol(t, "kod") + " " + kol(t, "miasto"));
  if (n == "lp") return std::to_string(kol_int(t, "lp"));
  for (std::string_view c : {"nazwa", "kod", "kraj", "nr_nadania", "uwagi", "opis"})
    if (n == c) return kol(t, c);
  return {};
}

namespace {

std::string z_rodzicami(const kontekst& k, std::string czesc, int64_t id) {
  if (const auto r = rodzice_osoby(k.Database, id)) czesc += " (" + r->ojca + ", " + r->matki + ")";
  return czesc;
}

std::string nazwa_imiona_r(const kontekst& k, const kit::mem::table& t) {
  const std::string nazwa = kol(t, "nazwa");
  const int64_t typ = kol_int(t, "typ_osoby");
  if (typ != 1 && typ != 3) return nazwa;
  std::string reszta = nazwa;
  std::string pierwsza = obetnij_spacje(wytnij_token(reszta, ','));
  if (nazwa.find(',') == std::string::npos) reszta.clear();
  const std::string w = z_rodzicami(k, pierwsza, kol_int(t, "id_os"));
  const std::string druga = obetnij_spacje(wytnij_token(reszta, ','));
  if (druga.empty()) return w;
  return w + ", " + z_rodzicami(k, druga, kol_int(t, "id_os2"));
}

// The parcels of the rows of neighbours of the row's main parcel, each once, by comparison of
// values (no statement is built from the row's text).
std::string dzialki_sasiednie(kit::mem::table& t) {
  const int64_t id = kol_int(t, "id");
  const std::string iddg = kol(t, "iddg");
  std::string s;
  for (bool ok = t.first(); ok && !t.eof(); ok = t.next()) {
    if (t.is_null("iddg") || kol(t, "iddg") != iddg || t.is_null("typ_adr") || t.as_int("typ_adr") != 0) continue;
    const std::string dz = kol(t, "id_dz") + ", ";
    if (s.find(dz) == std::string::npos) s += dz;
  }
  t.locate("id", {id});
  if (s.size() >= 2) s.resize(s.size() - 2);
  return s;
}

std::string linie_kw(const kontekst& k, const kit::mem::table& t, bool z_jednostka) {
  std::string s;
  for (const auto& idd : dzialki(t)) {
    const int id = dz_id_z_idd(k, idd);
    std::string w = id ? kw_txt_id(k, id, opcje_kw{}) : std::string();
    if (w.empty() && z_jednostka) w = jrg_z_idd(k, idd, false);
    s += w + "\r\n";
  }
  if (s.size() >= 2) s.resize(s.size() - 2);
  return s;
}

}  // namespace

std::optional<std::string> zmienna_raportu_adr(const kontekst& k, kit::mem::table& t, std::string_view nazwa,
                                               const zrodla_raportu_adr& z) {
  const std::string n(nazwa);
  // "zpo" in any ASCII letter case: the receipt's number.
  std::string male = n;
  for (auto& c : male)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (male == "zpo") return kol(t, "rez1");
  if (n == "data_odbioru") {
    std::string s = data_pola(t, "data_odbioru");
    if (kol(t, "status").find("[P_NDZ]") != std::string::npos) s += "\r\nNieudane doręczenie - decyzja o zwrocie.";
    return s;
  }
  if (n == "data") return data_pola(t, "data");
  if (n == "godz") return godzina_spotkania(t.find_field("godz") >= 0 ? t.get("godz") : kit::value{});
  if (n == "nazwa_imiona_r") return nazwa_imiona_r(k, t);
  const std::string dz = pierwsza_dzialka(t);
  const std::pair<std::string_view, size_t> teryt[] = {{"woj", 2}, {"pow", 4}, {"gmi", 6}};
  for (const auto& [v, dl] : teryt)
    if (n == v) return nazwa_jednostki(dz, dl, k.Database);
  if (n == "nr_jed_ew") return dz.substr(0, std::min<size_t>(8, dz.size()));
  if (n == "jedn_ew" || n == "jed_ew") {
    const std::string jew = dz.substr(0, std::min<size_t>(8, dz.size()));
    const std::string w = jew_nazwa(jew, k.Database);
    return w.empty() ? jew : w;
  }
  if (n == "nr_obr") return dz.size() > 9 ? dz.substr(9, 4) : std::string();
  if (n == "obreb" || n == "obr") return dz.empty() ? std::string() : obr_nazwa(dz, k.Database);
  if (n == "uli") return kol(t, "ulica");
  if (n == "mia") return kol(t, "miasto");
  if (n == "lp") return std::to_string(z.lp);
  if (n == "nadawca") return z.nadawca;
  if (n == "nr_nad") return kol(t, "nr_nadania");
  if (n == "adres") return ulica_nr(t, " m.") + "\r\n" + obetnij_spacje(kol(t, "kod") + " " + kol(t, "miasto"));
  if (n == "uli_nr") {
    std::string nr = kol(t, "nra");
    if (!kol(t, "nrl").empty()) nr += "/" + kol(t, "nrl");
    const std::string u = obetnij_spacje(kol(t, "ulica")).empty() ? kol(t, "miasto") : kol(t, "ulica");
    return obetnij_spacje(u + " " + obetnij_spacje(nr));
  }
  if (n == "id_pracy" || n == "nr_pracy") return opcje_albo_brak(k.opcje).czytaj(n == "id_pracy" ? opc::id_pracy : opc::nr_pracy);
  if (n == "lista_lp") return std::string();
  if (n == "osoba_lp") return std::to_string(kol_int(t, "lp"));
  if (n == "nrdz2") {
    std::string s = kol(t, "nr_dz"), w;
    for (size_t p = 0;;) {
      const auto e = s.find(", ", p);
      w += s.substr(p, e == std::string::npos ? std::string::npos : e - p);
      if (e == std::string::npos) break;
      w += "\r\n";
      p = e + 2;
    }
    return w;
  }
  if (n == "id_dz_wszystkie") return kol(t, "id_dz");
  if (n == "dz_sas") return dzialki_sasiednie(t);
  if (n == "KW/JR") return linie_kw(k, t, true);
  if (n == "KW") return linie_kw(k, t, false);
  for (std::string_view c : {"miejsce", "kraj", "nra", "nrl", "kod", "nazwa", "uwagi", "opis", "typ_os", "nr_dz"})
    if (n == c) return kol(t, c);
  return std::nullopt;
}

}  // namespace dira
