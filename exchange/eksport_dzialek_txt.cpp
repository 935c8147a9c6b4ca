/*
 * Gathers the project's parcels into one TAB-separated text and writes it in a single step at the
 * end. One query reads the parcel rows in id order; for each parcel the run then looks up its
 * register units, their owners and holders, and its land uses, and adds one line or several. The
 * three work tables are reused from parcel to parcel, so each query has to replace the rows its
 * table held before. A failed read or a stop returns before the write. The two option functions
 * keep the dialog's choices in an ini file.
 */
#include "exchange/eksport_dzialek_txt.h"

#include "common/identyfikatory.h"
#include "common/konwersje.h"
#include "common/sql_mem.h"
#include "exchange/eksport_rejestru.h"
#include "kit/db/store.h"
#include "kit/io/codepage.h"
#include "kit/io/files.h"
#include "kit/io/ini.h"
#include "kit/json/doc.h"
#include "kit/memtable/table.h"
#include "model/dzialki.h"
#include "model/nazwy_gml2021.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/slowniki.h"
#include "model/teryt.h"
#include "model/udzialy.h"
#include "model/uzytki.h"

namespace dira {

namespace {

// A share "1/2" with status "5" and name "A B" gives "1/2 (status: 5) A B; ". The closing "; "
// stays after the last party, so that the lists of several units can be joined as they are.
std::string lista_stron(kit::mem::table& t, bool status) {
  std::string out;
  for (t.first(); !t.eof(); t.next()) {
    out += t.as_text("ud") + " ";
    if (status) out += "(status: " + t.as_text("sti") + ") ";
    out += bez_nowych_linii(obetnij_spacje(t.as_text("nzw") + " " + t.as_text("pim"))) + "; ";
  }
  return out;
}

}  // namespace

std::string bez_nowych_linii(std::string_view tekst) { return linie_na_srednik(tekst); }

opcje_dzialek_txt czytaj_opcje_dzialek_txt(const std::filesystem::path& opcje_ini) {
  // A key missing from the file counts as true, the same default as in the struct.
  const auto ini = kit::io::ini_file::load(opcje_ini);
  return {ini.read_bool("EXP_TXT", "uz_row", true), ini.read_bool("EXP_TXT", "tyt", true),
          ini.read_bool("EXP_TXT", "sti", true)};
}

bool zapisz_opcje_dzialek_txt(const std::filesystem::path& opcje_ini, const opcje_dzialek_txt& o) {
  // The stored file is loaded before the three keys are set, so that its other sections are saved
  // back with them.
  auto ini = kit::io::ini_file::load(opcje_ini);
  ini.write("EXP_TXT", "uz_row", o.uz_row ? "1" : "0");
  ini.write("EXP_TXT", "tyt", o.tyt ? "1" : "0");
  ini.write("EXP_TXT", "sti", o.sti ? "1" : "0");
  return ini.save(opcje_ini);
}

wynik_txt eksportuj_dzialki_txt(kit::db::store& db, const zadanie_dzialek_txt& z, const std::atomic<bool>& stop,
                                const postep_txt& postep) {
  wynik_txt w;
  w.plik = z.plik;
  kontekst kon = z.ustawienia.w_polaczeniu(db);
  if (z.indeks_linkow) kon.linki = indeks_linkow_rejestru(db);  // the run only reads
  // Collected and written at the end, so that a stopped run keeps the old file.
  std::string tekst;
  struct {
    std::string& t;
    void line(const std::string& l) { t += l + "\r\n"; }
  } out{tekst};
  const std::string tab = "\t";
  // The header has 11 columns with a line per land use and 10 without; both kinds of line below
  // must keep to these counts.
  if (z.tytuly)
    out.line(std::string("obreb\tam\tnumer\tiddzialki\tKW\tJR\tpow_ew\t") +
             (z.wiersz_na_uzytek ? "uzytek\tpow_uz" : "uzytki") + "\twlasciciel\twladajacy");
  const kodek_obj& kod = kodek(kon);
  // The columns are read by position below, 0 for id up to 8 for links, so the order of this list
  // is fixed.
  const auto q = db.execute_list(
      "select id, gml_id, jsonget(attr,'" + kod.nazwa(czlon_rej::id_dzialki) + "') idd, jsonget(attr,'" +
          kod.nazwa(czlon_rej::numer_ekw) + "') ekw, jsonget(attr,'" + kod.nazwa(czlon_rej::numer_kw) +
          "') nkw, jsonget(attr,'" + kod.nazwa(czlon_rej::pole_ewidencyjne) + "') pew, jsonget(attr,'" +
          kod.nazwa(czlon_rej::dokladnosc_pola) + "') drp, jsonget(attr,'" +
          kod.nazwa(czlon_rej::pole_ewidencyjne_uom) + "') uom, links from obj where (typ=?) order by id",
      {kit::value(std::string("EGB_DzialkaEwidencyjna"))});
  if (!q) {
    w.blad = blad_txt::odczyt;
    return w;
  }
  const int ile = static_cast<int>(q->rows.size());
  // Whole hundreds only: 250 parcels give a maximum of 2, reached in steps at parcels 100 and 200.
  if (postep) postep(0, ile / 100);
  kit::mem::table t_wl, t_wd, t_kl;
  def_tab_wlasc(t_wl);
  def_tab_wlasc(t_wd);
  int licznik = 0;
  for (const auto& r : q->rows) {
    if (stop) {
      // The count of parcels gathered so far stays in the result, although no file was written.
      w.blad = blad_txt::przerwany;
      return w;
    }
    auto k = [&](size_t i) { return var_txt(r[i]); };
    const int64_t id = var_int(r[0]);
    const std::string idd = k(2);
    // Every unit the parcel names (the old text cut named none when there were two).
    std::vector<std::string> jedn;
    // Links that do not parse leave no units; the parcel is still written, with empty unit and
    // party columns.
    if (auto l = kit::json::doc::parse(k(8))) jedn = kod.cele(&*l, czlon_rej::jrg_dzialki);
    std::string jr, wl, wd;
    for (const auto& u : jedn) {
      const std::string nr = jrg_nr(kon, u);
      // A unit without a number is left out of this list, but its parties are still added below.
      if (!nr.empty()) jr += (jr.empty() ? "" : ", ") + nr;
      jr_wl_wd_eksport(kon, u, {.z_adresami = true}, t_wl);
      jr_wl_wd_eksport(kon, u, {.wlasciciele = false, .z_adresami = true}, t_wd);
      wl += lista_stron(t_wl, z.status);
      wd += lista_stron(t_wd, z.status);
    }
    // The seven columns every line of the parcel starts with, built once and repeated for each
    // land use.
    const std::string poczatek = obr_nazwa(idd, &db) + tab + idd_czesc(idd, 3) + tab + id_dz_czesc(idd, czesc_id::numer, kon.ar_map) + tab +
                                 idd + tab + obetnij_spacje(k(3) + " " + k(4)) + tab + jr + tab +
                                 pow_txt(kon, k(5), k(6), k(7), true);
    dz_klu(kon, static_cast<int>(id), t_kl);
    std::string uzytki;
    for (t_kl.first(); !t_kl.eof(); t_kl.next()) {
      const std::string symbol = klu_symbol(t_kl.as_text("ofu"), t_kl.as_text("ozu"), t_kl.as_text("ozk"));
      const std::string pow = t_kl.as_text("pew_str");
      uzytki += symbol + " " + pow + ", ";
      if (z.wiersz_na_uzytek) out.line(poczatek + tab + symbol + tab + pow + tab + wl + tab + wd);
    }
    // A parcel without land uses keeps every column of the header: an empty area as well.
    if (!z.wiersz_na_uzytek) out.line(poczatek + tab + uzytki + tab + wl + tab + wd);
    else if (t_kl.record_count() == 0) out.line(poczatek + tab + tab + tab + wl + tab + wd);
    // Counts parcels, not lines: a parcel with three land uses adds three lines but one here.
    ++w.wiersze;
    if (++licznik % 100 == 0 && postep) postep(licznik / 100, ile / 100);
  }
  // The text stays UTF-8 until here and is converted once as a whole.
  if (!kit::io::write_file_atomic(z.plik, kit::io::from_utf8(tekst, kit::io::codepage::cp1250))) w.blad = blad_txt::zapis;
  return w;
}

}  // namespace dira
