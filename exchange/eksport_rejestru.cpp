/*
 * Exports the land register as a set of linked tables, dbf or xlsx. A run prepares the tables,
 * writes the premises once, then walks the parcels in id order and adds the rows of each to the
 * tables of parcels, documents, buildings, land uses and parties. Rows are plain lists of values
 * matched to columns by position, so each list must follow the layout of its table. The first
 * error is kept and ends the walk. Once the tables have been prepared, every way out goes through
 * the same closing step, which completes the export or removes its files.
 */
#include "exchange/eksport_rejestru.h"

#include <algorithm>
#include <map>
#include <optional>

#include "common/identyfikatory.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "common/sql_mem.h"
#include "kit/db/store.h"
#include "kit/io/files.h"
#include "kit/io/ini.h"
#include "kit/json/doc.h"
#include "kit/memtable/table.h"
#include "model/budynki.h"
#include "model/dokumenty.h"
#include "model/dzialki.h"
#include "model/kw.h"
#include "model/nazwy_gml2021.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/slowniki.h"
#include "model/teryt.h"
#include "model/udzialy.h"
#include "model/uzytki.h"

namespace dira {

namespace {

using kit::value;
using wiersz = std::vector<value>;

value txt(std::string s) { return value(std::move(s)); }
value num(int64_t i) { return value(i); }

// The first fifteen columns stand in the same order as in uklad_wlascicieli, so rodz_wl has index
// 13 in both and the code that fills it is the same. Only the holders' table needs the wider
// rodz_wl.
std::vector<kolumna_eksportu> uklad_stron(bool wladajacy) {
  return {{"id", 'I'},        {"id_dz", 'I'},       {"ident_dz", 'C', 50}, {"nazw", 'C', 250},
          {"imie", 'C', 30},  {"imie2", 'C', 30},   {"imie_o", 'C', 30},   {"imie_m", 'C', 30},
          {"adres", 'C', 250}, {"udzial", 'C', 90}, {"typ_os", 'C', 1},    {"pesel", 'C', 15},
          {"nip", 'C', 15},   {"rodz_wl", 'C', wladajacy ? 120 : 30},      {"sti", 'C', 5},
          {"ulc", 'C', 35},   {"nra", 'C', 15},     {"nrl", 'C', 15},      {"kod", 'C', 10},
          {"msc", 'C', 35}};
}

// For the owners of buildings and premises: the object's two key columns vary, and the address is
// not split into parts.
std::vector<kolumna_eksportu> uklad_wlascicieli(const char* id_ob, const char* ident, int szer_ident) {
  return {{"id", 'I'},         {id_ob, 'I'},         {ident, 'C', szer_ident}, {"nazw", 'C', 250},
          {"imie", 'C', 30},   {"imie2", 'C', 30},   {"imie_o", 'C', 30},      {"imie_m", 'C', 30},
          {"adres", 'C', 250}, {"udzial", 'C', 90},  {"typ_os", 'C', 1},       {"pesel", 'C', 15},
          {"nip", 'C', 15},    {"rodz_wl", 'C', 30}, {"sti", 'C', 5}};
}


std::string bez_myslnikow(std::string s) {
  std::erase(s, '-');
  return s;
}

// The party columns "nazw" ... "sti" of the current row of a party table.
wiersz opis_strony(const kit::mem::table& t, const std::string& rodz_wl) {
  std::string nazw = t.as_text("nzw");
  if (nazw.empty()) nazw = t.as_text("nazwa");  // lessees are described as share texts only
  // Twelve values in the order of the layout columns nazw to sti; the caller puts its three key
  // columns in front.
  return {txt(linie_na_srednik(nazw)),
          txt(linie_na_srednik(t.as_text("pim"))),
          txt(linie_na_srednik(t.as_text("dim"))),
          txt(linie_na_srednik(t.as_text("oim"))),
          txt(linie_na_srednik(t.as_text("mim"))),
          txt(linie_na_srednik(t.as_text("adres"))),
          txt(t.as_text("ud")),
          txt(kod_rodzaju_osoby(t.as_int("typ"))),
          txt(t.as_text("psl")),
          txt(bez_myslnikow(t.as_text("nip"))),
          txt(rodz_wl),
          txt(t.as_text("sti"))};
}

// A party table's rows copied out, so that the rows of several units can be put together.
struct strona {
  int64_t id = 0;
  wiersz opis;  // nazw ... sti, rodz_wl empty until the table knows its kind
  // rp is kept as a code, since owners and holders have it described by different functions.
  std::string rp, ulc, nra, nrl, kod, msc;
};

// Once the rows are copied the caller may refill the same table, as happens between the owners and
// the holders of one unit.
std::vector<strona> strony_tabeli(kit::mem::table& t) {
  std::vector<strona> out;
  for (t.first(); !t.eof(); t.next()) {
    strona s;
    s.id = t.as_int("id");
    s.opis = opis_strony(t, "");
    s.rp = t.as_text("rp");
    s.ulc = t.as_text("ulc");
    s.nra = t.as_text("nra");
    s.nrl = t.as_text("nrl");
    s.kod = t.as_text("kod");
    s.msc = t.as_text("msc");
    out.push_back(std::move(s));
  }
  return out;
}

std::string data1(const kit::mem::table& t, const char* kol) {
  // A value that is not a date, null included, gives an empty text.
  const auto v = t.get(kol);
  const auto* d = std::get_if<kit::date_time>(&v);
  return d ? data_txt(*d, 1) : std::string();
}

// Reads the number a text starts with: "12,5 m2" gives 12.5, while an empty text or one starting
// with letters gives none.
std::optional<double> liczba(std::string_view s) {
  const std::string t(kit::trim(s));
  if (t.empty()) return std::nullopt;
  char* end = nullptr;
  std::string c = t;
  // Only the first comma is changed, and reading stops at the next one: "1,2,3" gives 1.2.
  if (auto p = c.find(','); p != std::string::npos) c[p] = '.';
  const double d = std::strtod(c.c_str(), &end);
  if (end == c.c_str()) return std::nullopt;
  return d;
}

// No number gives null and not 0, so that the table can tell unknown from zero.
value liczba_lub_null(std::string_view s) {
  if (auto d = liczba(s)) return *d;
  return {};
}

value calkowita_lub_null(std::string_view s) {
  // The cast drops the fraction: "2,9" gives 2.
  if (auto d = liczba(s)) return static_cast<int64_t>(*d);
  return {};
}

std::string sciany(const kit::mem::table& t) {
  if (t.is_null("scn")) return {};
  const std::string k = t.as_text("scn");
  if (k.empty()) return {};
  // Any code other than 1 and 2 is described as "inne"; only null and empty stay empty.
  return k == "1" ? "mur" : k == "2" ? "drewno" : "inne";
}

std::string crlf_na_przecinek(std::string s) {
  // Searching from the start each time still ends, because the text put in holds no CR LF.
  for (size_t p; (p = s.find("\r\n")) != std::string::npos;) s.replace(p, 2, ", ");
  return s;
}

// Keeps null as null, where as_float alone would have to give some number.
value float_lub_null(const kit::mem::table& t, const char* kol) {
  if (t.is_null(kol)) return {};
  return t.as_float(kol);
}

std::string int_txt(const kit::mem::table& t, const char* kol) { return t.is_null(kol) ? std::string() : t.as_text(kol); }

// The raw texts of one query row. They are filled by position in uruchom, so the order of the
// fields must match the select list there.
struct wiersz_dzialki {
  int64_t id = 0;
  std::string gml_id, idd, ekw, nkw, uwagi, pew, drp, uom;
};

// One object serves one run: the tables, the result and the name caches are never reset. The task,
// the stop flag and the progress function are held by reference and must outlive it.
class eksport {
 public:
  eksport(kit::db::store& db, const zadanie_eksportu_rejestru& z, const std::atomic<bool>& stop,
          const raport_eksportu& postep)
      : m_db(db), m_z(z), m_stop(stop), m_postep(postep) {
    m_k = z.ustawienia.w_polaczeniu(db);
    // The run only reads: the shares, leases and buildings of each parcel come from one pass,
    // and the objects they name are sought by id.
    if (z.indeks_linkow) {
      m_k.linki = indeks_linkow_rejestru(db);
      m_k.gml_ids = indeks_gml_id(db);
    }
  }

  wynik_eksportu_rejestru uruchom();

 private:
  void raport(etap_eksportu e, int numer, int maks) {
    if (m_postep) m_postep({e, numer, maks});
  }
  // Throws for a table that was not prepared. That can happen with "dzierz", so its writer must
  // first check that the schema has leases.
  tabela_eksportu& tab(std::string_view n) { return *m_tab.at(std::string(n)); }
  // On false the error is already recorded, so callers only have to return.
  bool dodaj(std::string_view n, wiersz w) {
    auto& t = tab(n);
    if (t.dodaj(std::move(w))) return true;
    blad(blad_eksportu::zapis, t);
    return false;
  }
  void blad(blad_eksportu b, const tabela_eksportu& t) {
    // The first error wins: a table that then fails to close does not hide the cause.
    if (m_w.blad != blad_eksportu::brak) return;
    m_w.blad = b;
    m_w.plik = plik(t.nazwa());
    m_w.szczegoly = t.blad();
  }
  std::filesystem::path plik(const std::string& n) const { return m_z.katalog / (n + "." + rozszerzenie(m_z.format)); }
  bool przygotuj();
  bool lokale();
  bool dzialka(const wiersz_dzialki& r);
  bool budynki(int64_t id_dz, const std::string& idd, const std::string& gml_id, const std::string& pierwsza_jr);
  void zakoncz();
  // Names asked for every parcel but the same for many: the administrative units by level and
  // the identifier's first 8 characters (all their name depends on), the units' numbers.
  const std::string& jednostka_adm(const std::string& idd, poziom_teryt p) {
    // The level goes into the key because one prefix has a different name at each level.
    // try_emplace also keeps an empty answer, so it is not asked for again.
    auto [it, nowa] = m_jednostki_adm.try_emplace(std::to_string(static_cast<int>(p)) + idd.substr(0, 8));
    if (nowa) it->second = jednostka_adm_nazwa(idd, p, &m_db);
    return it->second;
  }
  // The reference stays good while more numbers are added, since a std::map does not move its
  // entries.
  const std::string& numer_jr(const std::string& gml_id) {
    auto [it, nowa] = m_numery_jr.try_emplace(gml_id);
    if (nowa) it->second = jrg_nr(m_k, gml_id);
    return it->second;
  }

  kit::db::store& m_db;
  kontekst m_k;  ///< the run's connection with the user's settings
  const zadanie_eksportu_rejestru& m_z;
  const std::atomic<bool>& m_stop;
  const raport_eksportu& m_postep;
  std::map<std::string, std::unique_ptr<tabela_eksportu>> m_tab;
  // The tables in the order they were prepared, with the one that failed to open, if any, at the
  // end.
  std::vector<std::string> m_kolejnosc;
  // Shared by the methods, so a loop over one of them must not call anything that refills it. The
  // premises loop walks m_t1 and therefore uses m_t2 and m_ts inside.
  kit::mem::table m_t1, m_t2;  // work tables of the register queries
  kit::mem::table m_ts;        // parties, laid out once as the party queries expect
  wynik_eksportu_rejestru m_w;
  std::map<std::string, std::string> m_jednostki_adm, m_numery_jr;
};

// A dbf is opened on disk at once, while an xlsx stays in memory until zakoncz; so only a dbf can
// fail here.
bool eksport::przygotuj() {
  def_tab_wlasc(m_ts);
  const kodowanie_dbf k = kodowanie(m_z.strona);
  for (const char* n : {"dzialki", "uzytki", "dokumenty", "budynki", "budynki_wlasc", "lokale", "lokale_wlasc", "wlasc",
                        "wlad", "dzierz"}) {
    // Without leases in the schema there is no "dzierz" table at all, not an empty one.
    if (!kodek(m_k).cechy().dzierzawy && std::string_view(n) == "dzierz") continue;
    auto t = std::make_unique<tabela_eksportu>(n, uklad_tabeli(n), m_z.format);
    if (m_z.format == format_eksportu::dbf && !t->otworz_dbf(plik(n), k)) {
      blad(blad_eksportu::tworzenie, *t);
      // The failed table is registered too, so that zakoncz closes it and removes what it may have
      // left on disk.
      m_tab.emplace(n, std::move(t));
      m_kolejnosc.push_back(n);
      return false;
    }
    m_tab.emplace(n, std::move(t));
    m_kolejnosc.push_back(n);
  }
  return true;
}

// False means either a stop or a failed write; only the second leaves an error in the result, and
// uruchom tells them apart by it. No premises at all counts as success.
bool eksport::lokale() {
  bud_lokale(m_k, m_t1, "");
  const int n = m_t1.record_count();
  if (n == 0) return true;
  raport(etap_eksportu::start_lokali, 0, n / 50);
  int nr = 0;
  for (m_t1.first(); !m_t1.eof(); m_t1.next()) {
    if (m_stop) return false;
    // The first number is the running count and the second the number of steps: 120 premises
    // report 50 and 100 against a maximum of 2.
    if (++nr % 50 == 0) raport(etap_eksportu::lokal, nr, n / 50);
    const int64_t id = m_t1.as_int("id");
    const std::string idl = m_t1.as_text("idl");
    std::string pom;
    lok_pom_przynalezne(m_k, static_cast<int>(id), m_t2);
    for (m_t2.first(); !m_t2.eof(); m_t2.next())
      pom += m_t2.as_text("rodzaj_opis") + "/" + m_t2.as_text("pew_str") + "/" + m_t2.as_text("dod") + ", ";
    // Cuts the ", " after the last room; with no rooms the text is empty and must not be
    // shortened.
    if (pom.size() >= 2) pom.resize(pom.size() - 2);
    // Thirteen values in the order of the "lokale" layout; dok_wl is left empty.
    if (!dodaj("lokale", {num(id), txt(idl), txt(m_t1.as_text("jr")), txt(m_t1.as_text("adres")),
                          txt(m_t1.as_text("rodzaj")), txt(""), txt(m_t1.as_text("kw")),
                          liczba_lub_null(m_t1.as_text("pow_uz")), calkowita_lub_null(m_t1.as_text("l_pom")),
                          liczba_lub_null(m_t1.as_text("pow_pom")), calkowita_lub_null(m_t1.as_text("kond")),
                          txt(m_t1.as_text("dod_inf")), txt(pom)}))
      return false;
    ++m_w.lokale;
    const std::string jr = m_t1.as_text("gml_id_jr");
    // Premises without a unit of their own keep their row but get no owner rows.
    if (jr.empty()) continue;
    jr_wl_wd_eksport(m_k, jr, {.z_adresami = true, .sufiks_linku = "L"}, m_ts);
    for (const auto& s : strony_tabeli(m_ts)) {
      // A party without a positive id is skipped here; the building and parcel tables take such
      // rows too.
      if (s.id <= 0) continue;
      wiersz w{num(s.id), num(id), txt(idl)};
      w.insert(w.end(), s.opis.begin(), s.opis.end());
      // Index 13 is rodz_wl: three key columns, then the eleventh value of the description, which
      // was left empty until now.
      w[13] = txt(rodzaj_prawa_opis(s.rp));
      if (!dodaj("lokale_wlasc", std::move(w))) return false;
    }
  }
  raport(etap_eksportu::koniec_lokali, 1, 0);
  return true;
}

// Called for each parcel with no memory of the ones before, so a building found under two parcels
// is written for both, its owners included.
bool eksport::budynki(int64_t id_dz, const std::string& idd, const std::string& gml_id, const std::string& pierwsza_jr) {
  kit::mem::table bud;
  dz_budynki(m_k, gml_id, bud, "");
  // Only the number of the parcel's first unit goes into jrgr, even when the parcel names several.
  const std::string jrgr = pierwsza_jr.empty() ? std::string() : numer_jr(pierwsza_jr);
  for (bud.first(); !bud.eof(); bud.next()) {
    const int64_t id = bud.as_int("id");
    const std::string idb = bud.as_text("idb");
    // Twenty values in the order of the "budynki" layout. A missing pez is written as 0, while the
    // three other areas stay null when missing.
    if (!dodaj("budynki", {num(id), num(id_dz), txt(idd), txt(idb), txt(bud_funkcja15_opis(bud.as_text("fuz"), kodek(m_k))),
                           txt(int_txt(bud, "rbb")), txt(int_txt(bud, "lkn")), txt(int_txt(bud, "lkp")),
                           bud.is_null("pez") ? value(0.0) : value(bud.as_float("pez")), float_lub_null(bud, "puw"),
                           float_lub_null(bud, "pun"), float_lub_null(bud, "ppb"), txt(bud.as_text("rzn")),
                           txt(sciany(bud)), txt(crlf_na_przecinek(bud.as_text("adr"))), txt(bud.as_text("kw_bud")),
                           txt(bud_status_opis(static_cast<int>(bud.as_int("sts")))), txt(bud.as_text("jrb")),
                           txt(bud.as_text("kw_dz")), txt(jrgr)}))
      return false;
    const std::string jr = bud.as_text("gml_id_jr");
    if (jr.empty()) continue;
    jr_wl_wd_eksport(m_k, jr, {.z_adresami = true, .sufiks_linku = "B"}, m_ts);
    for (const auto& s : strony_tabeli(m_ts)) {
      wiersz w{num(s.id), num(id), txt(idb)};
      w.insert(w.end(), s.opis.begin(), s.opis.end());
      w[13] = txt(rodzaj_prawa_opis(s.rp));
      if (!dodaj("budynki_wlasc", std::move(w))) return false;
    }
  }
  return true;
}

// Gathers what the parcel row needs from the object and its units, writes that row, then the rows
// that refer to it by id. The parcel is counted only at the end, so one that fails halfway is not
// in the total.
bool eksport::dzialka(const wiersz_dzialki& r) {
  const int64_t id = r.id;
  const std::string& idd = r.idd;
  const std::string& gml_id = r.gml_id;
  // The text and the number come from the same three fields, so the columns pow and pow_tekst
  // describe one area.
  const std::string p_txt = pow_txt(m_k, r.pew, r.drp, r.uom, true);
  const double pow = pow_liczba(m_k, r.pew, r.drp, r.uom);
  const std::string& drp = r.drp;

  std::string adres, grupa, kw;
  std::vector<std::string> jr;
  // If the object cannot be read, its address, group, land register and units stay empty and the
  // row is still written.
  if (auto l = m_db.retrieve("Obj", id, "id,attr,links")) {
    auto links = kol_json(*l, "Links");
    auto attr = kol_json(*l, "Attr");
    auto dz = czytaj_rekord<dzialka_rek>(kodek(m_k), *l);
    for (const auto& a : dz.adresy) adres += adres_nier_txt(m_k, a) + "; ";
    if (adres.size() >= 2) adres.resize(adres.size() - 2);
    jr = std::move(dz.jrg);
    grupa = grupa_rejestrowa_dzialki(m_k, wsk(attr), wsk(links));
    // Every number, however the import stored several of one member.
    const auto numery = kw_numery(wsk(attr));
    // Electronic numbers come first, then the older ones: "; " stands within a list and a blank
    // between the two. A and B with an older C give "A; B C".
    for (const auto* lista : {&numery.elektroniczne, &numery.starsze}) {
      std::string t;
      for (const auto& n : *lista) t += (t.empty() ? "" : "; ") + n;
      kw = obetnij_spacje(kw + " " + t);
    }
  }
  std::vector<strona> wl, wd;
  std::string jr_nr;
  // The parties of all units go into one list, unit by unit; a party named in two units appears
  // twice, with the share it has in each.
  for (const auto& u : jr) {
    jr_wl_wd_eksport(m_k, u, {.z_adresami = true, .sufiks_linku = "G"}, m_ts);
    for (auto& s : strony_tabeli(m_ts)) wl.push_back(std::move(s));
    // Refills m_ts, which is why the owners were copied out before this call.
    jr_wl_wd_eksport(m_k, u, {.wlasciciele = false, .z_adresami = true, .sufiks_linku = "G"}, m_ts);
    for (auto& s : strony_tabeli(m_ts)) wd.push_back(std::move(s));
    const std::string& nr = numer_jr(u);
    if (!nr.empty()) jr_nr += (jr_nr.empty() ? "" : ", ") + nr;
  }
  auto teryt = [&](poziom_teryt p) { return jednostka_adm(idd, p); };
  // Two characters each for id_woj, id_pwj and id_gmi: "123456_7.0008.9" gives "12", "34" and
  // "56". The length check keeps substr from throwing on a short identifier.
  auto czesc = [&](size_t od) { return idd.size() > od ? idd.substr(od, 2) : std::string(); };
  // Nineteen values in the order of the "dzialki" layout; grp_r_wl is left empty.
  if (!dodaj("dzialki", {num(id), txt(id_dz_czesc(idd, czesc_id::numer, m_k.ar_map)), txt(obr_nazwa(idd, &m_db)), txt(idd), txt(jr_nr),
                         value(pow), txt(p_txt), txt(adres),
                         txt(kw), txt(grupa), txt(""),
                         txt(teryt(poziom_teryt::wojewodztwo)), txt(teryt(poziom_teryt::powiat)), txt(teryt(poziom_teryt::gmina)), txt(drp), txt(r.uwagi),
                         txt(czesc(0)), txt(czesc(2)), txt(czesc(4))}))
    return false;

  // Documents of the parcel and of each of its units, each once.
  std::vector<int64_t> dok_ids;
  // The first pass asks for the parcel together with its first unit, later ones for a single unit
  // with id 0. Three units make three queries, and a parcel without units still gets its one.
  for (size_t i = 0; i < std::max<size_t>(1, jr.size()); ++i) {
    ob_dokumenty(m_k, i == 0 ? static_cast<int>(id) : 0, i < jr.size() ? jr[i] : std::string(), m_t1);
    for (m_t1.first(); !m_t1.eof(); m_t1.next()) {
      const int64_t d = m_t1.as_int("id");
      // The list of seen ids starts anew for each parcel, so a document shared by two parcels is
      // written under both.
      if (std::find(dok_ids.begin(), dok_ids.end(), d) != dok_ids.end()) continue;
      dok_ids.push_back(d);
      if (!dodaj("dokumenty",
                 {num(d), num(id), txt(idd), txt(obetnij_spacje(m_t1.as_text("syg") + " " + m_t1.as_text("ido"))),
                  txt(dok_rodzaj_opis(static_cast<int>(m_t1.as_int("kdk")))), txt(m_t1.as_text("opd")),
                  txt(m_t1.as_text("nsr")), txt(obetnij_spacje(data1(m_t1, "dso") + " " + data1(m_t1, "dtd"))),
                  txt(data1(m_t1, "dpo")), txt(m_t1.as_text("idm")), txt(m_t1.as_text("data_akc")),
                  txt(m_t1.as_text("opis_zm"))}))
        return false;
    }
  }

  if (!budynki(id, idd, gml_id, jr.empty() ? std::string() : jr[0])) return false;

  dz_klu(m_k, static_cast<int>(id), m_t1);
  // Numbers the land uses of one parcel from 1. ident_uz is made of the parcel and the three codes
  // only, so lp tells apart two uses with the same codes.
  int lp = 0;
  for (m_t1.first(); !m_t1.eof(); m_t1.next()) {
    const std::string ofu = m_t1.as_text("ofu"), ozu = m_t1.as_text("ozu"), ozk = m_t1.as_text("ozk");
    if (!dodaj("uzytki", {num(m_t1.as_int("id")), num(id), txt(idd), txt(ofu), txt(ozu), txt(ozk),
                          value(m_t1.as_float("pew")), txt(idd + ofu + ozu + ozk), txt(""), txt(""), num(++lp)}))
      return false;
  }

  // Writes one list of parties to the named table. The tables differ only in how rp is turned into
  // rodz_wl, so that step is passed in as a function.
  auto strony = [&](const char* tabela, const std::vector<strona>& lista, auto rodzaj) {
    for (const auto& s : lista) {
      wiersz w{num(s.id), num(id), txt(idd)};
      w.insert(w.end(), s.opis.begin(), s.opis.end());
      w[13] = txt(rodzaj(s.rp));
      // Fills the last five columns, ulc to msc, which complete the twenty of uklad_stron.
      for (const auto* a : {&s.ulc, &s.nra, &s.nrl, &s.kod, &s.msc}) w.push_back(txt(linie_na_srednik(*a)));
      if (!dodaj(tabela, std::move(w))) return false;
    }
    return true;
  };
  if (!strony("wlasc", wl, [](const std::string& rp) { return rodzaj_prawa_opis(rp); })) return false;
  if (!strony("wlad", wd, [](const std::string& rp) { return rodzaj_wladania_opis(rp); })) return false;

  // The same condition as in przygotuj; without it the lookup of the table would throw.
  if (kodek(m_k).cechy().dzierzawy) {
    std::string opis;
    dz_dzierzawy(m_k, opis, gml_id, m_ts);
    // An empty description is taken as no leases. Every row gets the same kind, whatever its rp.
    if (!opis.empty() && !strony("dzierz", strony_tabeli(m_ts), [](const std::string&) { return std::string("dzierżawa"); }))
      return false;
  }
  ++m_w.dzialki;
  return true;
}

// Closes the tables, saves the workbooks if there are any, then either collects the shortened
// fields or removes the files. The closing comes first, so that no file is still held open when it
// is removed.
void eksport::zakoncz() {
  bool ok = m_w.blad == blad_eksportu::brak;
  for (const auto& n : m_kolejnosc) {
    auto& t = *m_tab.at(n);
    // zamknij stands first in the condition so that each table is closed even after an error; the
    // other way round, && would skip it.
    if (!t.zamknij() && ok) {
      blad(blad_eksportu::zapis, t);
      ok = false;
    }
  }
  if (ok && m_z.format == format_eksportu::xlsx) {
    int nr = 0;
    for (const char* n : tabele_rejestru) {
      // Counted before the checks, so a skipped table still takes its place in the numbering shown
      // to the user.
      ++nr;
      auto it = m_tab.find(n);
      if (it == m_tab.end()) continue;
      const auto f = plik(n);
      // A workbook another program holds is left out; the others are still written.
      if (kit::io::file_in_use(f)) {
        // A workbook in use is reported in its own list and is not an error, so the run can still
        // succeed.
        m_w.zajete.push_back(f);
        continue;
      }
      const int rekordy = it->second->wiersze();
      raport(etap_eksportu::start_zapisu, nr, rekordy / 100);
      auto w = it->second->skoroszyt().save(f, [&](int64_t done, int64_t) {
        // The counts 1, 101 and 201 are reported as 0, 100 and 200. The stop flag is not read
        // while a workbook is being saved.
        if (done > 0 && (done - 1) % 100 == 0) raport(etap_eksportu::zapis, static_cast<int>(done - 1), rekordy / 100);
        return true;
      });
      // Only the first failed save is recorded; it also sends the run to the removal below.
      if (!w && ok) {
        m_w.blad = blad_eksportu::zapis;
        m_w.plik = f;
        m_w.szczegoly = w.error().text;
        ok = false;
      }
    }
  }
  if (ok) {
    // Gathers how many values were cut to their field's width, by file and field, for the message
    // to the user.
    for (const auto& n : m_kolejnosc)
      for (auto& [pole, ile] : m_tab.at(n)->przyciete()) m_w.przyciete.push_back({plik(n), pole, ile});
    return;
  }
  // A stopped or failed run leaves nothing that could pass for a complete export.
  std::error_code ec;
  // The error code form does not throw, so a table whose file was never made does not break the
  // loop.
  for (const auto& n : m_kolejnosc) std::filesystem::remove(plik(n), ec);
  if (m_z.format == format_eksportu::dbf)
    for (const auto& n : m_kolejnosc) {
      // A fresh path for each table, since replace_extension changes it in place: "dzialki.dbf"
      // becomes "dzialki.cpg".
      auto cpg = plik(n);
      std::filesystem::remove(cpg.replace_extension(".cpg"), ec);
    }
}

wynik_eksportu_rejestru eksport::uruchom() {
  std::error_code ec;
  // Returns without zakoncz: no table has been prepared yet, so there is nothing to close or
  // remove.
  if (!std::filesystem::is_directory(m_z.katalog, ec)) {
    m_w.blad = blad_eksportu::brak_katalogu;
    m_w.plik = m_z.katalog;
    return m_w;
  }
  if (!przygotuj()) {
    zakoncz();
    return m_w;
  }
  const kodek_obj& kod = kodek(m_k);
  // The columns come in the order of the fields of wiersz_dzialki, which is filled from them by
  // position.
  std::string sql = "select id, gml_id, jsonget(attr,'" + kod.nazwa(czlon_rej::id_dzialki) + "') idd, jsonget(attr,'" +
                    kod.nazwa(czlon_rej::numer_ekw) + "') ekw, jsonget(attr,'" + kod.nazwa(czlon_rej::numer_kw) +
                    "') nkw, " + kod.sql(czlon_rej::dodatkowe_informacje) + " uwagi, jsonget(attr,'" +
                    kod.nazwa(czlon_rej::pole_ewidencyjne) + "') pew, jsonget(attr,'" +
                    kod.nazwa(czlon_rej::dokladnosc_pola) + "') drp, jsonget(attr,'" +
                    kod.nazwa(czlon_rej::pole_ewidencyjne_uom) + "') uom from obj where (typ=?)";
  kit::db::params p{value(std::string("EGB_DzialkaEwidencyjna"))};
  // The prefix "12" becomes the pattern "12%". It is added after the type, so the parameters keep
  // the order of the question marks.
  if (!m_z.prefiks.empty()) {
    sql += " and (jsonget(attr,'" + kod.nazwa(czlon_rej::id_dzialki) + "') like ?)";
    p.push_back(value(m_z.prefiks + "%"));
  }
  sql += " order by id";
  const auto wynik = m_db.execute_list(sql, p);
  if (!wynik) {
    m_w.blad = blad_eksportu::zapytanie;
    m_w.szczegoly = m_db.db().last_error();
    zakoncz();
    return m_w;
  }
  // The premises are not tied to parcels: they go out once, whatever the parcels.
  if (!lokale()) {
    // Only a stop leaves the result without an error, so a failed write is not reported as a stop.
    if (m_stop && m_w.blad == blad_eksportu::brak) m_w.blad = blad_eksportu::przerwany;
    zakoncz();
    return m_w;
  }
  const int ile = static_cast<int>(wynik->rows.size());
  raport(etap_eksportu::start_dzialek, 0, ile / 5);
  int nr = 0;
  for (const auto& row : wynik->rows) {
    if (m_stop) {
      m_w.blad = blad_eksportu::przerwany;
      break;
    }
    ++nr;
    if (nr % 5 == 0) raport(etap_eksportu::dzialka, nr, ile / 5);
    // A column missing from the row is read as an empty text.
    auto k = [&](size_t i) { return i < row.size() ? var_txt(row[i]) : std::string(); };
    wiersz_dzialki d{row.empty() ? 0 : var_int(row[0]), k(1), k(2), k(3), k(4), k(5), k(6), k(7), k(8)};
    // The failed write has already set the error, so leaving the loop is enough.
    if (!dzialka(d)) break;
  }
  // Reached after a full walk, a stop and a failure alike; the error field decides what it does.
  zakoncz();
  return m_w;
}

}  // namespace

// Fills the one-character column typ_os; a type outside 1 to 4 leaves it empty.
std::string kod_rodzaju_osoby(int64_t typ) {
  switch (typ) {
    case 1: return "F";
    case 2: return "P";
    case 3: return "M";
    case 4: return "G";
    default: return {};
  }
}

// Pairs the language mark of the dbf header with the encoding of its texts. The two must change
// together, or a reader would decode the texts with the wrong table. plk852 and utf_v1 both end in
// the CP852 pair, and utf_v2 writes UTF-8 with a mark of 0.
kodowanie_dbf kodowanie(strona_kodowa_dbf s) {
  using kit::io::codepage;
  switch (s) {
    case strona_kodowa_dbf::ee1250: return {kit::io::ldid_cp1250, codepage::cp1250};
    case strona_kodowa_dbf::ee10029: return {kit::io::ldid_mac_ce, codepage::mac_ce};
    case strona_kodowa_dbf::pol620: return {kit::io::ldid_mazovia, codepage::mazovia};
    case strona_kodowa_dbf::utf_v2: return {0, codepage::utf8};
    case strona_kodowa_dbf::plk852:
    case strona_kodowa_dbf::utf_v1: break;
  }
  return {kit::io::ldid_cp852, codepage::cp852};
}

// The enum values are taken as positions in nazwy_stron_kodowych, so both must keep one order. A
// negative or too large index gives plk852.
strona_kodowa_dbf strona_z_indeksu(int i) {
  return i >= 0 && i < static_cast<int>(nazwy_stron_kodowych.size()) ? static_cast<strona_kodowa_dbf>(i)
                                                                      : strona_kodowa_dbf::plk852;
}

std::string rozszerzenie(format_eksportu f) { return f == format_eksportu::xlsx ? "xlsx" : "dbf"; }

// The order of columns here is a contract with the code that builds the rows: a new column needs
// its value at the same place there. Names stay within ten characters, the limit of a dbf field
// name. An unknown table name gives an empty layout.
std::vector<kolumna_eksportu> uklad_tabeli(std::string_view n) {
  // "jr" holds the numbers of every unit a parcel names, so it is as wide as in "lokale".
  if (n == "dzialki")
    return {{"id", 'I'},          {"numer", 'C', 20, 40}, {"obreb", 'C', 40},     {"ident", 'C', 50},
            {"jr", 'C', 60},      {"pow", 'F'},           {"pow_tekst", 'C', 50, 0, false, true},
            {"adres", 'C', 250},  {"kw", 'C', 150},       {"grupa_r", 'C', 30},   {"grp_r_wl", 'C', 30},
            {"woj", 'C', 20},     {"pwj", 'C', 20},       {"gmi", 'C', 20},       {"dzp", 'C', 1},
            {"uwagi", 'C', 250},  {"id_woj", 'C', 2},     {"id_pwj", 'C', 2},     {"id_gmi", 'C', 2}};
  if (n == "uzytki")
    return {{"id", 'I'},         {"id_dz", 'I'},       {"ident_dz", 'C', 50}, {"zagosp", 'C', 5},
            {"uzytek", 'C', 5},  {"klasa", 'C', 5},    {"pow", 'F'},          {"ident_uz", 'C', 55},
            {"data_utw", 'C', 11}, {"data_wer", 'C', 11}, {"lp", 'I'}};
  if (n == "dokumenty")
    return {{"id", 'I'},          {"id_dz", 'I'},         {"ident_dz", 'C', 50}, {"syg", 'C', 50},
            {"rodzaj", 'C', 100}, {"opis", 'C', 200},     {"tworca", 'C', 200},  {"data_sp", 'C', 20},
            {"data_p", 'C', 20},  {"ozn", 'C', 50},       {"data_akc", 'C', 30}, {"opis_zm", 'C', 200}};
  if (n == "wlasc" || n == "dzierz") return uklad_stron(false);
  if (n == "wlad") return uklad_stron(true);
  if (n == "budynki")
    return {{"id", 'I'},           {"id_dz", 'I'},          {"ident_dz", 'C', 250, 50}, {"ident_bu", 'C', 50},
            {"funkcja", 'C', 100}, {"rok_bud", 'C', 10},    {"l_kon_n", 'C', 6},        {"l_kon_p", 'C', 6},
            {"pow_zab", 'F'},      {"pow_u_l_w", 'F'},      {"pow_u_l_nw", 'F'},        {"pow_u_pp", 'F'},
            {"rej_zab", 'C', 30},  {"sciany", 'C', 10},     {"adres", 'C', 250},        {"nr_kw", 'C', 100},
            {"status", 'C', 50},   {"jr", 'C', 50},         {"nr_kwgr", 'C', 100},      {"jrgr", 'C', 50}};
  if (n == "budynki_wlasc") return uklad_wlascicieli("id_bud", "ident_bu", 50);
  if (n == "lokale")
    return {{"id", 'I'},          {"ident_lo", 'C', 60}, {"jr", 'C', 60},       {"adres", 'C', 200},
            {"rodzaj", 'C', 100}, {"dok_wl", 'C', 200},  {"kw", 'C', 60},       {"pow_uzy", 'F'},
            {"l_pom", 'I'},       {"pow_pom", 'F'},      {"kond", 'I'},         {"dod_inf", 'C', 200},
            {"pom_prz", 'C', 200}};
  if (n == "lokale_wlasc") return uklad_wlascicieli("id_lok", "ident_lo", 60);
  return {};
}

bool pliki_rejestru_istnieja(const std::filesystem::path& katalog, format_eksportu f) {
  std::error_code ec;
  // Only the parcel table is looked for; it stands for the whole set.
  return std::filesystem::exists(katalog / ("dzialki." + rozszerzenie(f)), ec);
}

usuwanie_plikow usun_pliki_rejestru(const std::filesystem::path& katalog, format_eksportu f) {
  // One file that cannot be deleted does not end the loop: the others still go, and the result
  // tells that something was left.
  bool otwarte = false;
  for (const char* n : tabele_rejestru) {
    const auto p = katalog / (std::string(n) + "." + rozszerzenie(f));
    std::error_code ec;
    if (!std::filesystem::exists(p, ec)) continue;
    // Another program's hold on a file is not seen by the deletion itself here, so it is asked.
    if (kit::io::file_in_use(p) || !std::filesystem::remove(p, ec)) otwarte = true;
  }
  return otwarte ? usuwanie_plikow::otwarte : usuwanie_plikow::usuniete;
}

// The settings are copied here, as they are when the task is made; fields not named below keep
// their defaults.
zadanie_eksportu_rejestru zadanie_rejestru(const kontekst& k, std::filesystem::path katalog, format_eksportu format,
                                           strona_kodowa_dbf strona, std::string prefiks) {
  return {.katalog = std::move(katalog),
          .format = format,
          .strona = strona,
          .prefiks = std::move(prefiks),
          .ustawienia = kontekst_watku(k)};
}

wynik_eksportu_rejestru eksportuj_rejestr(kit::db::store& db, const zadanie_eksportu_rejestru& z,
                                          const std::atomic<bool>& stop, const raport_eksportu& postep) {
  // The exporter lives only within this call, so its references to the arguments stay valid for
  // the whole run.
  return eksport(db, z, stop, postep).uruchom();
}

opcje_dbf czytaj_opcje_dbf(const std::filesystem::path& opcje_ini) {
  const auto ini = kit::io::ini_file::load(opcje_ini);
  // A missing number reads as 0.
  return {ini.read("DBF", "Path"), ini.read_int("DBF", "Pol_dbf", 0), ini.read_int("DBF", "Pol_xls", 0)};
}

bool zapisz_opcje_dbf(const std::filesystem::path& opcje_ini, const opcje_dbf& o) {
  // Loaded before writing, so that the file's other sections are saved back with the new values.
  auto ini = kit::io::ini_file::load(opcje_ini);
  ini.write("DBF", "Path", o.path);
  ini.write("DBF", "Pol_dbf", std::to_string(o.pol_dbf));
  ini.write("DBF", "Pol_xls", std::to_string(o.pol_xls));
  return ini.save(opcje_ini);
}

// One line per file and field, such as "dzialki.dbf, pole adres: 1 wartość", or "3 wartości" for
// three. With nothing shortened the text is empty, the heading included.
std::string opis_przycietych(const std::vector<przyciete_pole>& p) {
  if (p.empty()) return {};
  std::string t = "Teksty dłuższe niż ich pola przycięto do długości pola:";
  for (const auto& x : p)
    t += "\n" + x.plik.filename().string() + ", pole " + x.pole + ": " + std::to_string(x.ile) +
         (x.ile == 1 ? " wartość" : " wartości");
  return t;
}

// Both "a\r\nb" and "a\nb" give "a; b". A CR without an LF after it is kept, and two breaks in a
// row give "; ; ".
std::string linie_na_srednik(std::string_view x) {
  std::string out;
  out.reserve(x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    if (x[i] == '\r' && i + 1 < x.size() && x[i + 1] == '\n') {
      out += "; ";
      // Steps over the LF of the pair, which would otherwise add a second "; ".
      ++i;
    } else if (x[i] == '\n') {
      out += "; ";
    } else {
      out += x[i];
    }
  }
  return out;
}

}  // namespace dira
