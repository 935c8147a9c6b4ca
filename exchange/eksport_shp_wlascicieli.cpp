/*
 * Builds the attributed polygon layers of parcels and of buildings, with one record per party, so
 * an object with three owners appears three times with the same shape. Each entry function makes a
 * short-lived exporter that checks the folder and the layer, reads the objects from the store into
 * a map by id, then walks the source layer and joins each shape to that map through its id_obj
 * field. The chosen variant decides both the output layer's fields and which of them are filled.
 * Records gather in memory and the file is written last, so a stopped run writes nothing.
 */
#include "exchange/eksport_shp_wlascicieli.h"

#include <algorithm>
#include <span>
#include <map>
#include <unordered_map>

#include "common/identyfikatory.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "common/sql_mem.h"
#include "exchange/eksport_rejestru.h"
#include "kit/db/store.h"
#include "kit/gis/sources.h"
#include "kit/json/doc.h"
#include "kit/memtable/table.h"
#include "model/budynki.h"
#include "model/dzialki.h"
#include "model/nazwy_gml2021.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/slowniki.h"
#include "model/teryt.h"
#include "model/udzialy.h"

namespace dira {

namespace gis = kit::gis;
namespace fs = std::filesystem;

// A text's position here is the variant number, which the field tables hold as a bit and the
// parcel exporter compares as a bare number. Inserting or reordering an item changes the meaning
// of all of those, so a new variant belongs at the end, with its own bit and an upper bound raised
// in the clamp of uruchom.
const std::vector<std::string> warianty_shp_dzialek = {
    "idd, obręb, nazwisko/nazwa, udział, typ osoby, rodzaj prawa",
    "idd, obręb, nazwisko/nazwa, udział, typ osoby, rodzaj prawa (bez nazwisk osób fizycznych)",
    "idd, obręb, nazwisko/nazwa, udział, typ osoby, rodzaj prawa, adres, pesel, KW",
    "idd, obręb, nazwisko/nazwa, udział, typ osoby, rodzaj prawa, nr dz., gmina, grupa rej.",
    "idd, obręb, nazwisko/nazwa, udział, typ osoby, rodzaj prawa, adres, pesel, KW, nr dz., gmina, grupa rej.",
    "idd, obręb, nazwisko/nazwa, imię, imię2, imię matki, imię ojca, udział, typ osoby, rodzaj prawa, pesel, nip, "
    "regon, KW, nr dz., kod, miejc., ulica, nr adr, nr lok."};

// Buildings number their variants separately, 0 to 2. Variant 1 blanks the names of natural
// persons and variant 2 adds address, PESEL and KW, as the first three parcel variants do.
const std::vector<std::string> warianty_shp_budynkow = {
    "idb, obręb, nazwisko/nazwa, udział, typ osoby, rodzaj prawa",
    "idb, obręb, nazwisko/nazwa, udział, typ osoby, rodzaj prawa (bez nazwisk osób fizycznych)",
    "idb, obręb, nazwisko/nazwa, udział, typ osoby, rodzaj prawa, adres, pesel, KW"};

fs::path plik_shp_wsadu(const fs::path& katalog) { return katalog / "dzialki_shp.shp"; }

// Gives both spouses of one marriage the same number, so their separate rows can be matched. An id
// of zero or below means no marriage and yields 0, which the caller leaves out of the record.
int numery_malzenstw::numer(int64_t malzenstwo) {
  if (malzenstwo <= 0) return 0;
  // The second spouse of a marriage whose first one is already numbered in this table.
  for (auto& [m, n] : m_tabela)
    if (m == malzenstwo) return n;
  // The counter moves by two and the number is one below it, so new marriages get numbers two
  // apart: from a counter of 0 the first gets 1, the next 3, then 5.
  m_licznik += 2;
  m_tabela.emplace_back(malzenstwo, m_licznik - 1);
  return m_licznik - 1;
}

// Spouses' values share one text, parted by CR LF. With przecinek set, "A\r\nB" becomes "A, B";
// otherwise the text keeps its line breaks.
std::string separator_malzenstw(std::string tekst, bool przecinek) {
  if (!przecinek) return tekst;
  // The replacement holds no CR LF, so every pass removes one and the search comes to an end.
  for (size_t p; (p = tekst.find("\r\n")) != std::string::npos;) tekst.replace(p, 2, ", ");
  return tekst;
}

// Keeps the first two dot-separated parts of a parcel identifier: "020304_5.0001.12/3" gives
// "020304_5.0001", and so does "020304_5.0001.AR_1.12/3". With one dot or none the whole text
// comes back.
std::string kod_obrebu(std::string_view idd) {
  const size_t k1 = idd.find('.');
  if (k1 == std::string_view::npos) return std::string(idd);
  const size_t k2 = idd.find('.', k1 + 1);
  return std::string(idd.substr(0, k1)) + "." +
         std::string(idd.substr(k1 + 1, k2 == std::string_view::npos ? std::string_view::npos : k2 - k1 - 1));
}

namespace {

struct pole {
  // The width counts for text and number fields; floating ones carry 0 here because
  // warstwa_wyjscia gives them 15 places with 4 decimals.
  const char* nazwa;
  gis::field_type typ;
  int szerokosc;
};

constexpr gis::field_type T = gis::field_type::text;

// Fields in the file's order, with the variants that have them (bit per variant).
struct pole_wariantu {
  pole p;
  // Bit n set means that variant n has the field; warstwa_wyjscia tests it with 1u << wariant.
  unsigned warianty;
};

// Bits 0 to 5, one for each of the six parcel variants. The building table uses the same mask,
// though only its lowest three bits are tested there.
constexpr unsigned wszystkie = 0x3F;
// Turns variant numbers into a mask at compile time: w({2, 4}) is 4 + 16 = 20.
constexpr unsigned w(std::initializer_list<int> l) {
  unsigned r = 0;
  for (int i : l) r |= 1u << i;
  return r;
}

// The variant tests in strony mirror these masks, so a field moved to other variants needs its
// test there changed too. KW and PESEL stand twice with variants that do not overlap: PESEL is 15
// wide in variants 2 and 4 but 20 in variant 5, and each file gets one of them.
const pole_wariantu pola_dzialek[] = {
    {{"OBREB", T, 30}, wszystkie},
    {{"IDD", T, 30}, wszystkie},
    {{"PEW", gis::field_type::floating, 0}, wszystkie},
    {{"NAZWA", T, 250}, w({0, 1, 2, 3, 4})},
    {{"TYP", T, 15}, wszystkie},
    {{"UDZIAL", T, 30}, wszystkie},
    {{"RODZ_PR", T, 60}, wszystkie},
    {{"ADRES", T, 250}, w({2, 4})},
    {{"PESEL", T, 15}, w({2, 4})},
    {{"KW", T, 60}, w({2, 4})},
    {{"NR_DZ", T, 20}, w({3, 4, 5})},
    {{"GMINA", T, 20}, w({3, 4})},
    {{"GR_REJ", T, 10}, w({3, 4})},
    {{"KW", T, 60}, w({5})},
    {{"KOD_OBR", T, 15}, w({5})},
    {{"KOD_GMI", T, 2}, w({5})},
    {{"KOD_POW", T, 2}, w({5})},
    {{"KOD_WOJ", T, 2}, w({5})},
    {{"ADR_DZ", T, 250}, w({5})},
    {{"IOS", T, 250}, w({5})},
    {{"NZW", T, 50}, w({5})},
    {{"IMIE", T, 30}, w({5})},
    {{"IMIE2", T, 30}, w({5})},
    {{"IMIE_MAT", T, 30}, w({5})},
    {{"IMIE_OJC", T, 30}, w({5})},
    {{"TYP_OS", T, 1}, w({5})},
    {{"STI", T, 2}, w({5})},
    {{"PESEL", T, 20}, w({5})},
    {{"NIP", T, 20}, w({5})},
    {{"REGON", T, 20}, w({5})},
    {{"KOD_PCZ", T, 10}, w({5})},
    {{"MIEJSC", T, 50}, w({5})},
    {{"ULICA", T, 50}, w({5})},
    {{"NR_ADR", T, 20}, w({5})},
    {{"NR_LOK", T, 20}, w({5})},
    {{"KRAJ", T, 20}, w({5})},
    {{"MALZ", gis::field_type::number, 10}, w({5})},
};

// The building's own data goes into every variant, and only the last three fields depend on the
// choice. The wariant == 2 test in the building exporter's rekordy matches their mask.
const pole_wariantu pola_budynkow[] = {
    {{"OBREB", T, 30}, wszystkie},
    {{"IDB", T, 30}, wszystkie},
    {{"POW_ZAB", gis::field_type::floating, 0}, wszystkie},
    {{"RODZAJ", T, 30}, wszystkie},
    {{"LKN", T, 10}, wszystkie},
    {{"LKP", T, 10}, wszystkie},
    {{"ADRESBUD", T, 100}, wszystkie},
    {{"STATUS", T, 20}, wszystkie},
    {{"NAZWA", T, 250}, wszystkie},
    {{"TYP", T, 15}, wszystkie},
    {{"UDZIAL", T, 30}, wszystkie},
    {{"RODZ_PR", T, 60}, wszystkie},
    {{"ADRES", T, 250}, w({2})},
    {{"PESEL", T, 15}, w({2})},
    {{"KW", T, 60}, w({2})},
};

// The output layer with the variant's fields; areas with four decimals, as the register gives them.
std::unique_ptr<gis::vector_layer> warstwa_wyjscia(const gis::vector_layer& zrodlo, std::span<const pole_wariantu> pola,
                                                   int wariant, bool grupa_rej, int epsg) {
  auto l = std::make_unique<gis::vector_layer>();
  l->name = zrodlo.name;
  l->cs = zrodlo.cs;
  // An EPSG code of zero or below, or one by_epsg does not know, leaves the source layer's
  // coordinate system in place.
  if (epsg > 0)
    if (auto cs = gis::coord_system::by_epsg(epsg)) l->cs = *cs;
  // The Windows code page of the counties' programs; the .cpg says so.
  l->code_page = "CP1250";
  for (const auto& p : pola) {
    if (!(p.warianty & (1u << wariant))) continue;
    // The first entry of a name wins, so two entries whose variants came to overlap would not give
    // the file two columns of one name.
    if (l->find_field(p.p.nazwa) >= 0) continue;
    if (p.p.typ == gis::field_type::floating)
      l->add_field(p.p.nazwa, p.p.typ, 15, 4);
    else
      l->add_field(p.p.nazwa, p.p.typ, p.p.szerokosc);
  }
  // Comes after the variant's fields and is separate from GR_REJ, which is filled from the party
  // table; this one is copied from the source shape in wspolne.
  if (grupa_rej) l->add_field("grupa_rej", T, 30);
  return l;
}

// One record: a copy of the object's shape with its fields set by the caller.
class zapis_rekordow {
 public:
  zapis_rekordow(gis::vector_layer& l, const gis::shape& s) : m_l(l), m_s(s) {}
  // Each call adds a further record to the layer and returns the stored shape, not the local copy,
  // so fields set through the reference reach the output. The object refers to the layer and the
  // source shape, and both must outlive it.
  gis::shape& nowy() {
    gis::shape kopia(m_s.type());
    kopia.copy_geometry(m_s);
    return *m_l.add_shape(kopia, false);
  }

 private:
  gis::vector_layer& m_l;
  const gis::shape& m_s;
};

// A null column becomes an empty text, so callers can pass optional columns straight to set_field.
std::string kolumna(const kit::mem::table& t, const char* k) { return t.is_null(k) ? std::string() : t.as_text(k); }



// Puts the outcome into w, which is why the callers can ignore the return value. The path is set
// on success as well as on failure; the error kind and the writer's words only on failure.
bool zapisz(gis::vector_layer& l, const fs::path& plik, wynik_shp_wlascicieli& w) {
  gis::save_options o;
  o.cs = l.cs;
  o.empty_type = gis::shape_type::polygon;
  QString blad;
  if (!gis::save_layer(l, plik, o, &blad)) {
    w.blad = blad_shp_wlascicieli::zapis;
    w.plik = plik;
    w.szczegoly = blad.toStdString();
    return false;
  }
  w.plik = plik;
  return true;
}

// Runs before anything is read, so a wrong path fails at once and not after a long export. On
// failure w.plik names the folder, not the file.
bool katalog_jest(const fs::path& plik, wynik_shp_wlascicieli& w) {
  std::error_code ec;
  // A bare file name has an empty parent path, which stands for the current folder. The error_code
  // overload keeps is_directory from throwing, so a folder that cannot be examined is reported as
  // absent.
  const fs::path k = plik.parent_path().empty() ? fs::path(".") : plik.parent_path();
  if (fs::is_directory(k, ec)) return true;
  w.blad = blad_shp_wlascicieli::brak_katalogu;
  w.plik = k;
  return false;
}

// Progress in steps of 100 objects.
struct licznik_postepu {
  // A reference: the callback must live as long as the exporter. An empty one is allowed and
  // simply gets no reports.
  const postep_shp_wlascicieli& postep;
  int maks = 0, n = 0;
  void start(int obiekty) {
    // Whole hundreds only: for 250 objects start reports 0 of 2, krok reports 1 at the 100th and 2
    // at the 200th, and the last 50 pass silently. The maximum comes from the objects read while
    // krok counts shapes joined, so the last report can differ from it.
    maks = obiekty / 100;
    if (postep) postep(0, maks);
  }
  void krok() {
    if (++n % 100 == 0 && postep) postep(n / 100, maks);
  }
};

// ---------------------------------------------------------------- parcels

struct dzialka {
  // The store's row id, matched with the id_obj field of the layer's shapes. Leases are looked up
  // by gml_id instead, and jrg holds the register units the parcel links to.
  int64_t id = 0;
  std::string gml_id, idd, ekw, nkw, pew, drp, uom;
  std::vector<std::string> jrg;
};

// Holds the state of a single run: the maps, the output layer and the result are filled as it goes
// and never reset, so each export needs a new object. It keeps references to the task, the stop
// flag and the callback.
class eksport_dzialek {
 public:
  eksport_dzialek(kit::db::store& db, const zadanie_shp_wlascicieli& z, const std::atomic<bool>& stop,
                  const postep_shp_wlascicieli& postep)
      : m_db(db), m_z(z), m_stop(stop), m_postep{postep} {
    m_k = z.ustawienia.w_polaczeniu(db);
    if (z.indeks_linkow) m_k.linki = indeks_linkow_rejestru(db);  // the run only reads
    // A person's death note does not belong in the surname column.
    if (z.wariant == 5) m_k.rap_prot_ust_ios = false;
    // Gives m_t the same columns as the per-unit tables in strony, which copies rows between them
    // by column index.
    def_tab_wlasc(m_t);
  }

  wynik_shp_wlascicieli uruchom(const gis::vector_layer* warstwa);

 private:
  bool wczytaj_dzialki();
  void rekordy(const gis::shape& s, const dzialka& d);
  void strony(zapis_rekordow& zr, const gis::shape& s, const dzialka& d, bool wlasciciele, double pew);
  void wspolne(gis::shape& r, const gis::shape& s, const dzialka& d, double pew, const char* typ) const;

  kit::db::store& m_db;
  const zadanie_shp_wlascicieli& m_z;
  const std::atomic<bool>& m_stop;
  licznik_postepu m_postep;
  kontekst m_k;
  kit::mem::table m_t, m_tdz;
  std::unordered_map<int64_t, dzialka> m_dzialki;
  std::unique_ptr<gis::vector_layer> m_wy;
  numery_malzenstw m_malz;
  wynik_shp_wlascicieli m_w;
};

// Loads the parcels in scope with one query, so the walk over the layer needs no lookup per shape.
// Returns false with the database's error in m_w when the query fails.
bool eksport_dzialek::wczytaj_dzialki() {
  const kodek_obj& kod = kodek(m_k);
  // The order of the columns is fixed by the row indexes below: 0 and 1 are the ids, 2 to 7 the
  // six attributes in the loop's order, 8 the links. A new attribute shifts the links column.
  std::string sql = "select id, gml_id";
  for (const czlon_rej c : {czlon_rej::id_dzialki, czlon_rej::numer_ekw, czlon_rej::numer_kw,
                            czlon_rej::pole_ewidencyjne, czlon_rej::dokladnosc_pola, czlon_rej::pole_ewidencyjne_uom})
    sql += ", jsonget(attr,'" + kod.nazwa(c) + "')";
  sql += ", links from obj where (typ=?)";
  kit::db::params p{kit::value(std::string("EGB_DzialkaEwidencyjna"))};
  if (!m_z.obreb.empty()) {
    // The district is matched as a prefix of the parcel identifier; the pattern is bound as a
    // parameter, and only the attribute name is built into the statement.
    sql += " and (jsonget(attr,'" + kod.nazwa(czlon_rej::id_dzialki) + "') like ?)";
    p.push_back(kit::value(m_z.obreb + "%"));
  }
  const auto r = m_db.execute_list(sql, p);
  if (!r) {
    m_w.blad = blad_shp_wlascicieli::odczyt;
    m_w.szczegoly = m_db.db().last_error();
    return false;
  }
  for (const auto& row : r->rows) {
    dzialka d;
    d.id = var_int(row[0]);
    d.gml_id = var_txt(row[1]);
    d.idd = var_txt(row[2]);
    // The selection holds parcel identifiers, not row ids. No selection keeps every parcel read,
    // whereas an empty one drops them all.
    if (m_z.zaznaczone_dzialki && !m_z.zaznaczone_dzialki->count(d.idd)) continue;
    d.ekw = var_txt(row[3]);
    d.nkw = var_txt(row[4]);
    d.pew = var_txt(row[5]);
    d.drp = var_txt(row[6]);
    d.uom = var_txt(row[7]);
    auto links = kit::json::doc::parse(var_txt(row[8]));
    d.jrg = link_cele(links ? &*links : nullptr, kodek(m_k).nazwa(czlon_rej::jrg_dzialki));
    m_dzialki.emplace(d.id, std::move(d));
  }
  return true;
}

// Fills the fields shared by owner, holder and lease records. It looks into m_wy for grupa_rej, so
// the output layer must already exist.
void eksport_dzialek::wspolne(gis::shape& r, const gis::shape& s, const dzialka& d, double pew, const char* typ) const {
  r.set_field("OBREB", obr_nazwa(d.idd, &m_db));
  r.set_field("IDD", d.idd);
  r.set_field("PEW", pew);
  r.set_field("TYP", std::string(typ));
  if (m_wy->find_field("grupa_rej") >= 0) r.set_field("grupa_rej", var_txt(s.get_field("grupa_rej")));
}

// Writes the records of one side of a parcel, owners or holders. Parties of all its units are
// first gathered in m_t, because only the full count shows whether the unknown-owner record is
// needed. A parcel without holders gets no such record.
void eksport_dzialek::strony(zapis_rekordow& zr, const gis::shape& s, const dzialka& d, bool wlasciciele, double pew) {
  const int wariant = m_z.wariant;
  const bool sep = m_z.przecinek;
  // The table is shared by all calls, so rows of the former parcel or side must be gone before the
  // count below is taken.
  m_t.empty();
  for (const auto& jr : d.jrg) {
    kit::mem::table t;
    def_tab_wlasc(t);
    // Addresses are requested only for the variants with an ADRES field. Variant 5 goes through
    // jr_wl_wd_eksport instead, whose rows are read below as separate name and address columns.
    const opcje_udzialow o{.wlasciciele = wlasciciele, .z_adresami = wariant == 2 || wariant == 4, .sufiks_linku = "G"};
    if (wariant == 5)
      jr_wl_wd_eksport(m_k, jr, {.wlasciciele = wlasciciele, .z_adresami = true, .sufiks_linku = "G"}, t);
    else
      jr_wl_wd(m_k, jr, o, t);
    for (t.first(); !t.eof(); t.next()) {
      m_t.append();
      // Copying by index relies on both tables coming from def_tab_wlasc.
      for (int i = 0; i < t.field_count(); ++i) m_t.set(i, t.get(i));
      m_t.post();
    }
  }
  // A parcel without owners still shows as one record of an unknown owner.
  if (wlasciciele && m_t.record_count() == 0) {
    m_t.append();
    m_t.post();
  }
  // A new table starts for each side of each parcel, before the first call of numer, as spouses
  // are matched among the rows of one m_t.
  m_malz.nowa_tabela();
  const std::string kw = dolacz_srednik(d.ekw, d.nkw);
  for (m_t.first(); !m_t.eof(); m_t.next()) {
    auto& r = zr.nowy();
    wspolne(r, s, d, pew, wlasciciele ? "właściciel" : "władający");
    if (wariant <= 4) {
      // A null osfiz counts as not a natural person, so in variant 1 such a row keeps its name.
      const bool osoba = !m_t.is_null("osfiz") && m_t.as_int("osfiz") != 0;
      r.set_field("NAZWA", wariant == 1 && osoba ? std::string() : separator_malzenstw(kolumna(m_t, "nazwa"), sep));
    }
    r.set_field("UDZIAL", kolumna(m_t, "ud"));
    const std::string rp = kolumna(m_t, "rp");
    r.set_field("RODZ_PR", wlasciciele ? rodzaj_prawa_opis(rp) : rodzaj_wladania_opis(rp));
    if (wariant == 2 || wariant == 4) {
      r.set_field("ADRES", separator_malzenstw(kolumna(m_t, "adres"), sep));
      r.set_field("PESEL", separator_malzenstw(kolumna(m_t, "psl"), sep));
      r.set_field("KW", kw);
    }
    if (wariant >= 3) r.set_field("NR_DZ", id_dz_czesc(d.idd, czesc_id::numer, m_k.ar_map));
    if (wariant == 3 || wariant == 4) {
      // The first six characters of the identifier are the commune's TERYT code; min keeps a
      // shorter identifier from being read past its end.
      r.set_field("GMINA", teryt_nazwa(d.idd.substr(0, std::min<size_t>(6, d.idd.size()))));
      const std::string pgr = kolumna(m_t, "pgr");
      // The pgr column takes precedence, and grr is used only when pgr is empty.
      r.set_field("GR_REJ", pgr.empty() ? kolumna(m_t, "grr") : pgr);
    }
    if (wariant == 5) {
      auto tekst = [&](const char* k) { return separator_malzenstw(kolumna(m_t, k), sep); };
      r.set_field("KW", kw);
      r.set_field("KOD_OBR", kod_obrebu(d.idd));
      // In "020304_5.0001.12" the commune is "04", the county "03" and the voivodeship "02". The
      // length tests matter: substr throws when its start lies beyond the end of a short
      // identifier.
      r.set_field("KOD_GMI", d.idd.size() >= 6 ? d.idd.substr(4, 2) : std::string());
      r.set_field("KOD_POW", d.idd.size() >= 4 ? d.idd.substr(2, 2) : std::string());
      r.set_field("KOD_WOJ", d.idd.substr(0, std::min<size_t>(2, d.idd.size())));
      std::string adr;
      // The links are read again because dzialka keeps only the unit links. If the object cannot
      // be retrieved, ADR_DZ stays empty and the record is still written.
      if (auto o = m_db.retrieve("Obj", d.id, "id,links")) {
        auto links = kol_json(*o, "Links");
        for (const auto& a : link_cele(wsk(links), kodek(m_k).nazwa(czlon_rej::adres_dzialki)))
          adr += adres_nier_txt(m_k, a) + "; ";
        // Cuts the separator left after the last address, so "A; B; " becomes "A; B".
        if (adr.size() >= 2) adr.resize(adr.size() - 2);
      }
      r.set_field("ADR_DZ", adr);
      r.set_field("IOS", tekst("ios"));
      r.set_field("NZW", tekst("nzw"));
      r.set_field("IMIE", tekst("pim"));
      r.set_field("IMIE2", tekst("dim"));
      r.set_field("IMIE_MAT", tekst("mim"));
      r.set_field("IMIE_OJC", tekst("oim"));
      // A null type becomes 0, for which kod_rodzaju_osoby gives an empty letter. Type 3, tested
      // below, is a marriage.
      const int64_t typ = m_t.is_null("typ") ? 0 : m_t.as_int("typ");
      r.set_field("TYP_OS", kod_rodzaju_osoby(typ));
      r.set_field("STI", tekst("sti"));
      r.set_field("PESEL", tekst("psl"));
      r.set_field("NIP", tekst("nip"));
      r.set_field("REGON", tekst("rgn"));
      r.set_field("KOD_PCZ", tekst("kod"));
      r.set_field("MIEJSC", tekst("msc"));
      r.set_field("ULICA", tekst("ulc"));
      r.set_field("NR_ADR", tekst("nra"));
      r.set_field("NR_LOK", tekst("nrl"));
      r.set_field("KRAJ", tekst("kraj"));
      if (typ == 3) {
        // Spouses are paired by their marriage, not by where their rows fall.
        const int n = m_malz.numer(m_t.is_null("id2") ? -1 : m_t.as_int("id2"));
        // A row without a marriage id passes -1, gets 0 back and leaves MALZ unset.
        if (n > 0) r.set_field("MALZ", int64_t{n});
      }
    }
    ++m_w.rekordy;
  }
}

// Owners come first, then holders, then leases, each only when the task asks for it. The area is
// worked out once and repeated in every record of the parcel.
void eksport_dzialek::rekordy(const gis::shape& s, const dzialka& d) {
  const double pew = pow_liczba(m_k, d.pew, d.drp, d.uom);
  zapis_rekordow zr(*m_wy, s);
  if (m_z.wlasciciele) strony(zr, s, d, true, pew);
  if (m_z.wladajacy) strony(zr, s, d, false, pew);
  if (m_z.dzierzawcy) {
    std::string opis;
    kit::mem::table t;
    def_tab_wlasc(t);
    dz_dzierzawy(m_k, opis, d.gml_id, t);
    // Lease rows are written only when dz_dzierzawy also gave a description; the text itself is
    // not exported.
    if (!opis.empty())
      for (t.first(); !t.eof(); t.next()) {
        auto& r = zr.nowy();
        wspolne(r, s, d, pew, "dzierżawa");
        if (m_z.wariant <= 4) {
          const bool osoba = !t.is_null("osfiz") && t.as_int("osfiz") != 0;
          r.set_field("NAZWA",
                      m_z.wariant == 1 && osoba ? std::string() : separator_malzenstw(kolumna(t, "nazwa"), m_z.przecinek));
        }
        r.set_field("UDZIAL", kolumna(t, "ud"));
        // The lease's rp goes out as it stands, while owners' and holders' codes pass through a
        // description function first.
        r.set_field("RODZ_PR", kolumna(t, "rp"));
        if (m_z.wariant == 2 || m_z.wariant == 4) {
          r.set_field("ADRES", separator_malzenstw(kolumna(t, "adres"), m_z.przecinek));
          r.set_field("PESEL", separator_malzenstw(kolumna(t, "psl"), m_z.przecinek));
          r.set_field("KW", dolacz_srednik(d.ekw, d.nkw));
        }
        ++m_w.rekordy;
      }
  }
}

// The order matters: cheap checks first, then the parcels, then the output layer that rekordy and
// wspolne write to. The stop flag is first read in the walk over shapes, so a stop during loading
// takes effect once loading ends.
wynik_shp_wlascicieli eksport_dzialek::uruchom(const gis::vector_layer* warstwa) {
  if (!katalog_jest(m_z.plik, m_w)) return m_w;
  if (!warstwa) {
    m_w.blad = blad_shp_wlascicieli::brak_warstwy;
    return m_w;
  }
  if (!wczytaj_dzialki()) return m_w;
  m_wy = warstwa_wyjscia(*warstwa, pola_dzialek, std::clamp(m_z.wariant, 0, 5), m_z.grupa_rej, m_z.epsg);
  m_postep.start(static_cast<int>(m_dzialki.size()));
  bool przerwano = false;
  warstwa->for_each([&](const gis::shape& s) {
    // The callback returns no value that could end the walk, so after a stop the remaining shapes
    // are passed over one by one. The local flag keeps the run stopped even if m_stop is cleared
    // meanwhile.
    if (przerwano || m_stop) {
      przerwano = true;
      return;
    }
    // The layer drives the export: a parcel with no shape gives no record, and one drawn as two
    // shapes gives its records twice.
    const auto it = m_dzialki.find(var_int(s.get_field("id_obj")));
    if (it == m_dzialki.end()) return;  // not in the scope, or no parcel of the project
    m_postep.krok();
    ++m_w.obiekty;
    rekordy(s, it->second);
  });
  if (przerwano || m_stop) {
    m_w.blad = blad_shp_wlascicieli::przerwany;
    return m_w;
  }
  // Reached only by a run that was not stopped. A failed write is recorded in m_w, so the counts
  // come back together with the error.
  zapisz(*m_wy, m_z.plik, m_w);
  return m_w;
}

// ---------------------------------------------------------------- buildings

struct budynek {
  int64_t id = 0;
  // The status, storeys, construction kind and area stay texts as read; only the area is turned
  // into a number, in rekordy. In dzzab are the GML ids of the parcels under the building, in jrb
  // its own register units.
  std::string gml_id, idb, kw, fuz, status, pow_z, lkn, lkp, adrt;
  std::vector<std::string> dzzab, jrb;
};

// Follows the same path as the parcel exporter and likewise serves one run. It differs in where
// the units come from and in writing nothing for a building without parties.
class eksport_budynkow {
 public:
  eksport_budynkow(kit::db::store& db, const zadanie_shp_wlascicieli& z, const std::atomic<bool>& stop,
                   const postep_shp_wlascicieli& postep)
      : m_db(db), m_z(z), m_stop(stop), m_postep{postep} {
    m_k = z.ustawienia.w_polaczeniu(db);
    if (z.indeks_linkow) m_k.linki = indeks_linkow_rejestru(db);  // the run only reads
  }
  wynik_shp_wlascicieli uruchom(const gis::vector_layer* warstwa);

 private:
  bool wczytaj_budynki();
  std::unordered_map<std::string, std::string> adresy();
  std::string kw_dzialek(const budynek& b);
  void rekordy(const gis::shape& s, const budynek& b);

  kit::db::store& m_db;
  const zadanie_shp_wlascicieli& m_z;
  const std::atomic<bool>& m_stop;
  licznik_postepu m_postep;
  kontekst m_k;
  std::unordered_map<int64_t, budynek> m_budynki;
  std::unique_ptr<gis::vector_layer> m_wy;
  wynik_shp_wlascicieli m_w;
};

// Reads all property addresses at once into a map by GML id, which spares a query per building. If
// the query fails the map is empty, and the buildings are exported without addresses instead of
// failing the run.
std::unordered_map<std::string, std::string> eksport_budynkow::adresy() {
  std::unordered_map<std::string, std::string> r;
  const kodek_obj& kod = kodek(m_k);
  const std::string sql = "select gml_id, " + kod.sql(czlon_rej::miejscowosc) + ", " + kod.sql(czlon_rej::ulica) + ", " +
                          kod.sql(czlon_rej::numer_porzadkowy) + ", " + kod.sql(czlon_rej::nr_lokalu) +
                          " from obj where typ=?";
  const auto rows = m_db.execute_list(sql, {kit::value(kod.klasa(klasa_rej::adres_nieruchomosci))});
  if (!rows) return r;
  for (const auto& row : rows->rows) {
    std::string t = var_txt(row[1]) + " " + var_txt(row[2]) + " " + var_txt(row[3]);
    // A premises number follows the house number after a backslash: house 5, premises 3 reads
    // "5\3".
    if (const std::string nrl = var_txt(row[4]); !nrl.empty()) t += "\\" + nrl;
    r.emplace(var_txt(row[0]), std::move(t));
  }
  return r;
}

// Loads the buildings in scope; the row indexes below depend on the order of the selected columns,
// with the links last at 10. The district is matched as a prefix of the building identifier, and
// its parameter is added under the same condition as its clause.
bool eksport_budynkow::wczytaj_budynki() {
  const auto rows = m_db.execute_list(
      "select id, gml_id, jsonget(attr,'" + kodek(m_k).nazwa(czlon_rej::id_budynku) + "'), jsonget(attr,'" +
          kodek(m_k).nazwa(czlon_rej::numer_kw) + "'), jsonget(attr,'" +
          kodek(m_k).nazwa(czlon_rej::numer_ekw) + "'), " +
      kodek(m_k).sql(czlon_rej::rodzaj_kst) + ", " + kodek(m_k).sql(czlon_rej::status_budynku) + ", " +
      kodek(m_k).sql(czlon_rej::pow_zabudowy) + ", " + kodek(m_k).sql(czlon_rej::kondygnacje_nadziemne) + ", " +
      kodek(m_k).sql(czlon_rej::kondygnacje_podziemne) + ", links "
      "from obj where typ=?" +
          std::string(m_z.obreb.empty()
                          ? ""
                          : " and (jsonget(attr,'" + kodek(m_k).nazwa(czlon_rej::id_budynku) + "') like ?)"),
      m_z.obreb.empty() ? kit::db::params{kit::value(std::string("EGB_Budynek"))}
                        : kit::db::params{kit::value(std::string("EGB_Budynek")), kit::value(m_z.obreb + "%")});
  if (!rows) {
    m_w.blad = blad_shp_wlascicieli::odczyt;
    m_w.szczegoly = m_db.db().last_error();
    return false;
  }
  // The buildings standing on the chosen parcels, by the parcels' GML ids.
  std::set<std::string> dzialki;
  // Buildings link to parcels by GML id while the selection holds row ids, hence this translation.
  // A parcel that cannot be retrieved is left out.
  if (m_z.zaznaczone_id_dzialek)
    for (const int64_t id : *m_z.zaznaczone_id_dzialek)
      if (auto o = m_db.retrieve("Obj", id, "id,gml_id")) dzialki.insert(var_txt((*o)["GML_Id"]));
  const auto adr = adresy();
  for (const auto& row : rows->rows) {
    budynek b;
    b.id = var_int(row[0]);
    b.gml_id = var_txt(row[1]);
    b.idb = var_txt(row[2]);
    // Trimming removes the joining space when either number is missing, so a building with neither
    // has an empty kw, which is what makes rekordy turn to the parcels.
    b.kw = obetnij_spacje(var_txt(row[3]) + " " + var_txt(row[4]));
    b.fuz = var_txt(row[5]);
    b.status = var_txt(row[6]);
    b.pow_z = var_txt(row[7]);
    b.lkn = var_txt(row[8]);
    b.lkp = var_txt(row[9]);
    auto links = kit::json::doc::parse(var_txt(row[10]));
    const auto* l = links ? &*links : nullptr;
    b.dzzab = link_cele(l, kodek(m_k).nazwa(czlon_rej::dzialki_budynku));
    b.jrb = link_cele(l, kodek(m_k).nazwa(czlon_rej::jr_budynku));
    // An address only when the building names exactly one.
    if (const auto a = link_cele(l, kodek(m_k).nazwa(czlon_rej::adres_budynku)); a.size() == 1)
      if (const auto it = adr.find(a.front()); it != adr.end()) b.adrt = it->second;
    // One selected parcel among those under the building is enough to keep it. With a selection
    // given, a building that links to no parcel is dropped, since none_of is true for an empty
    // list.
    if (m_z.zaznaczone_id_dzialek &&
        std::none_of(b.dzzab.begin(), b.dzzab.end(), [&](const std::string& g) { return dzialki.count(g) > 0; }))
      continue;
    m_budynki.emplace(b.id, std::move(b));
  }
  return true;
}

// Stands in for a building's missing register number with those of the parcels under it, in link
// order and without repeats: parcels with books A, B and A give "A, B".
std::string eksport_budynkow::kw_dzialek(const budynek& b) {
  std::vector<std::string> lista;
  for (const auto& g : b.dzzab) {
    auto o = obj_po_gml_id(&m_db, g, "id,attr");
    if (!o) continue;
    auto a = kol_json(*o, "Attr");
    const kodek_obj& kod = kodek(m_k);
    const std::string kw =
        obetnij_spacje(kod.txt(wsk(a), czlon_rej::numer_kw) + " " + kod.txt(wsk(a), czlon_rej::numer_ekw));
    if (!kw.empty() && std::find(lista.begin(), lista.end(), kw) == lista.end()) lista.push_back(kw);
  }
  std::string r;
  for (const auto& k : lista) r += (r.empty() ? "" : ", ") + k;
  return r;
}

void eksport_budynkow::rekordy(const gis::shape& s, const budynek& b) {
  // The building's own units; without one, the unit of the first parcel under it that has one.
  std::vector<std::string> jednostki = b.jrb;
  // The suffix has to match the kind of unit: "B" for the building's own, "G" for one taken from a
  // parcel, as in the parcel export.
  std::string sufiks = "B";
  if (jednostki.empty()) {
    sufiks = "G";
    for (const auto& g : b.dzzab) {
      auto o = obj_po_gml_id(&m_db, g, "id,links");
      if (!o) continue;
      auto l = kol_json(*o, "Links");
      if (const std::string jr = link_pierwszy(wsk(l), kodek(m_k).nazwa(czlon_rej::jrg_dzialki)); !jr.empty()) {
        jednostki.push_back(jr);
        // One unit is enough; the parcels after it are not looked at.
        break;
      }
    }
  }
  // Without a unit there are no parties to list, so the building adds no record and uruchom does
  // not count it.
  if (jednostki.empty()) return;
  const int wariant = m_z.wariant;
  const bool sep = m_z.przecinek;
  const double pow = txt_float_wiodacy(b.pow_z);
  const std::string kw = b.kw.empty() ? kw_dzialek(b) : b.kw;
  zapis_rekordow zr(*m_wy, s);
  // Owners' records precede holders' in the file. Rows are written unit by unit with no gathering
  // table, so no record of an unknown owner is added here.
  for (const bool wl : {true, false}) {
    if (wl ? !m_z.wlasciciele : !m_z.wladajacy) continue;
    for (const auto& jr : jednostki) {
      kit::mem::table t;
      def_tab_wlasc(t);
      jr_wl_wd(m_k, jr, {.wlasciciele = wl, .z_adresami = wariant == 2, .sufiks_linku = sufiks}, t);
      for (t.first(); !t.eof(); t.next()) {
        auto& r = zr.nowy();
        r.set_field("OBREB", obr_nazwa(b.idb, &m_db));
        r.set_field("IDB", b.idb);
        r.set_field("POW_ZAB", pow);
        r.set_field("RODZAJ", b.fuz);
        r.set_field("LKN", b.lkn);
        r.set_field("LKP", b.lkp);
        r.set_field("ADRESBUD", b.adrt);
        r.set_field("STATUS", b.status);
        const bool osoba = !t.is_null("osfiz") && t.as_int("osfiz") != 0;
        r.set_field("NAZWA", wariant == 1 && osoba ? std::string() : separator_malzenstw(kolumna(t, "nazwa"), sep));
        r.set_field("TYP", std::string(wl ? "właściciel" : "władający"));
        r.set_field("UDZIAL", kolumna(t, "ud"));
        const std::string rp = kolumna(t, "rp");
        r.set_field("RODZ_PR", wl ? rodzaj_prawa_opis(rp) : rodzaj_wladania_opis(rp));
        if (wariant == 2) {
          r.set_field("ADRES", separator_malzenstw(kolumna(t, "adres"), sep));
          r.set_field("PESEL", separator_malzenstw(kolumna(t, "psl"), sep));
          r.set_field("KW", kw);
        }
        ++m_w.rekordy;
      }
    }
  }
}

// Takes the same steps in the same order as the parcel run, but never adds the grupa_rej field.
wynik_shp_wlascicieli eksport_budynkow::uruchom(const gis::vector_layer* warstwa) {
  if (!katalog_jest(m_z.plik, m_w)) return m_w;
  if (!warstwa) {
    m_w.blad = blad_shp_wlascicieli::brak_warstwy;
    return m_w;
  }
  if (!wczytaj_budynki()) return m_w;
  m_wy = warstwa_wyjscia(*warstwa, pola_budynkow, std::clamp(m_z.wariant, 0, 2), false, m_z.epsg);
  m_postep.start(static_cast<int>(m_budynki.size()));
  bool przerwano = false;
  warstwa->for_each([&](const gis::shape& s) {
    if (przerwano || m_stop) {
      przerwano = true;
      return;
    }
    const auto it = m_budynki.find(var_int(s.get_field("id_obj")));
    if (it == m_budynki.end()) return;
    m_postep.krok();
    const int przed = m_w.rekordy;
    rekordy(s, it->second);
    // Only buildings that gained a record count as exported, whereas the parcel run counts every
    // parcel it joins.
    if (m_w.rekordy > przed) ++m_w.obiekty;
  });
  if (przerwano || m_stop) {
    m_w.blad = blad_shp_wlascicieli::przerwany;
    return m_w;
  }
  zapisz(*m_wy, m_z.plik, m_w);
  return m_w;
}

}  // namespace

// The exporter is a temporary that lives until uruchom returns, so the store, task, stop flag and
// callback need to stay valid only for this call. A null layer is allowed and comes back as
// brak_warstwy.
wynik_shp_wlascicieli eksportuj_dzialki_shp(kit::db::store& db, const gis::vector_layer* warstwa,
                                            const zadanie_shp_wlascicieli& z, const std::atomic<bool>& stop,
                                            const postep_shp_wlascicieli& postep) {
  return eksport_dzialek(db, z, stop, postep).uruchom(warstwa);
}

// The building counterpart, with the same rules for lifetimes and a null layer. Here z.wariant is
// an index into warianty_shp_budynkow, not into the parcel list.
wynik_shp_wlascicieli eksportuj_budynki_shp(kit::db::store& db, const gis::vector_layer* warstwa,
                                            const zadanie_shp_wlascicieli& z, const std::atomic<bool>& stop,
                                            const postep_shp_wlascicieli& postep) {
  return eksport_budynkow(db, z, stop, postep).uruchom(warstwa);
}

}  // namespace dira
