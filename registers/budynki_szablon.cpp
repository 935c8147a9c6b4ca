/*
 * Runs a report template over a list of building row ids, reading a building when the engine moves
 * onto its record. One dane_raportu_budynku is shared: the record set's callback refills it on a
 * move, and the value callback answers the template's variables from it, so the move has to come
 * before the questions. Variables are resolved by name, first from the options' callbacks, then
 * from values worked out here, and last from wartosc_karty. The remaining functions format single
 * values and suggest file names.
 */
#include "registers/budynki_szablon.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "common/katalogi.h"
#include "common/konwersje.h"
#include "kit/db/store.h"
#include "kit/report/dataset.h"
#include "model/geometria_obj.h"
#include "model/opcje_wpisy.h"
#include "model/rekordy.h"
#include "model/slowniki.h"
#include "model/teryt.h"

namespace dira {

namespace {

std::string poczatek(const std::string& s, size_t n) { return s.substr(0, std::min(n, s.size())); }

// Accepts digits after obetnij_spacje has trimmed the text; a sign, a decimal point or an empty
// text makes it false.
bool liczba_calkowita(std::string_view s) {
  const std::string t = obetnij_spacje(s);
  return !t.empty() && std::ranges::all_of(t, [](unsigned char c) { return std::isdigit(c) != 0; });
}

// Reads a column as text, giving an empty text when the table has no current row or no such
// column, so callers need no checks of their own.
std::string pole(const kit::mem::table& t, std::string_view n) {
  return t.active() && !t.eof() && t.find_field(n) >= 0 ? t.as_text(n) : std::string();
}

// Turns a stored flag into the Polish yes or no; a value in none of the listed spellings prints as
// blank, not as NIE.
std::string tak_nie(const std::string& v) {
  if (v == "true" || v == "1" || v == "True") return "TAK";
  if (v == "false" || v == "0" || v == "False") return "NIE";
  return "";
}

/// The rows of the report: moving costs nothing, the building of a row is read when the engine
/// moves onto it.
class budynki_raportu : public kit::report::dataset {
 public:
  // The id list is held by reference, so the caller's vector must outlive the record set and keep
  // its contents while the report runs.
  budynki_raportu(const std::vector<int64_t>& ids, std::function<void(int64_t)> wczytaj)
      : m_ids(ids), m_wczytaj(std::move(wczytaj)) {}
  bool first() override { return ustaw(0); }
  bool next() override { return ustaw(m_i + 1); }
  // On the first record it stays there instead of going below zero; from the end it steps back to
  // the last record.
  bool prior() override { return ustaw(m_i > 0 ? m_i - 1 : 0); }
  bool eof() const override { return m_i >= m_ids.size(); }
  // The record itself offers its id alone; the building's data reach the template through the
  // engine's value callback.
  QString field(QStringView name) const override {
    return !eof() && name.compare(u"id", Qt::CaseInsensitive) == 0 ? QString::number(m_ids[m_i]) : QString();
  }

 private:
  // The index is clamped to the list's size, which is the end position. Nothing is loaded there,
  // so after the last record the shared data still hold the last building.
  bool ustaw(size_t i) {
    m_i = std::min(i, m_ids.size());
    // Going to the record already loaded, as a repeated first() does, does not read the database
    // again.
    if (!eof() && m_wczytany != m_i) {
      m_wczytaj(m_ids[m_i]);
      m_wczytany = m_i;
    }
    return !eof();
  }
  const std::vector<int64_t>& m_ids;
  std::function<void(int64_t)> m_wczytaj;
  // The largest size_t stands for "nothing loaded yet"; it differs from the index of a real
  // record, so the first move loads.
  size_t m_i = 0, m_wczytany = static_cast<size_t>(-1);
};

}  // namespace

void wczytaj_raport_budynku(const kontekst& k, int64_t id, dane_raportu_budynku& d) {
  // The unit's owners are not the report's: the building's own unit is in its row.
  dane_karty_budynku(k, id, "", d.karta);
  // The structure is reused from building to building, so the arrays are emptied first; a building
  // whose object is not found then prints no vertices instead of the previous one's.
  d.x.clear();
  d.y.clear();
  if (!k.Database) return;
  if (const auto o = k.Database->retrieve("Obj", id, "id,X,Y")) {
    d.x = tablica_obj(*o, "X");
    d.y = tablica_obj(*o, "Y");
  }
}

std::string geometria_budynku(std::span<const double> x, std::span<const double> y) {
  std::string out;
  const size_t n = std::min(x.size(), y.size());
  // With x = {a, b, 10, 20, 1e20, c, 30} the lines come from 10, 20 and 30: the first two elements
  // are skipped, and at the marker the index passes over c as well. The shorter array sets the
  // limit when the lengths differ.
  for (size_t i = 2; i < n; ++i) {
    if (x[i] > 1e19) {
      ++i;
      continue;
    }
    if (!out.empty()) out += "\r\n";
    out += liczba_txt(x[i], 2) + " " + liczba_txt(y[i], 2);
  }
  return out;
}

std::string fuz_id(std::string_view fuz) {
  const std::string t = obetnij_spacje(fuz);
  // Going through a number drops leading zeros, so "0110" gives "110".
  if (liczba_calkowita(t)) return std::to_string(std::stoll(t));
  // A kind stored as its map letter counts by the letter's code, as "cyfrowej" prints it.
  if (t.size() == 1) {
    const std::string kod = bud_litera_funkcja(t);
    // The dictionary's answer is taken when it is a whole number; otherwise the letter ends in the
    // empty result below.
    if (liczba_calkowita(kod)) return kod;
  }
  return "";
}

// Builds one text with inline italic labels and bold values, lines parted by CR LF. Coded columns
// go through the dictionaries' description functions, while identifiers, years and dates print as
// stored.
std::string opis_poszerzony(const kit::mem::table& tt) {
  const auto p = [&](const char* n) { return pole(tt, n); };
  const std::string nl = "\r\n";
  std::string s;
  s += "<i>Jednostka rej.:</i> <b>" + p("jrb") + ";</b><i> Id. bud.:</i> <b>" + p("idb") + "</b>" + nl;
  s += "<i>Status:</i><b> " + bud_status_opis(static_cast<int>(var_int(tt.get("sts")))) + "</b>; ";
  s += "<i>Klasa wg PKOB:</i><b> " + bud_kst_opis(p("kob")) + "</b>" + nl;
  s += "<i>Funkcja główna:</i><b> " + bud_funkcja_opis(p("fsb")) + "</b>; <i>Inne funkcje:</i><b> " +
       bud_funkcja_opis(p("ifs")) + "</b>" + nl;
  s += "<i>Pow. użytkowa z obmiaru:</i><b> " + liczba_pola(tt, "peb") + "</b>; <i>Pow. użytkowa z projektu:</i><b> " +
       liczba_pola(tt, "pebp") + "</b>" + "; ";
  s += "<i>Rejestr zabytków:</i><b> " + p("rzn") + "</b>; ";
  // The value is printed when it is above zero, rounded to a whole number: 1234.5 becomes 1235.
  if (tt.active() && !tt.eof() && tt.as_float("wrt") > 0)
    s += "<i>Wartość:</i><b> " + liczba_txt(std::round(tt.as_float("wrt")), 0) + "</b>" + nl;
  s += nl;
  s += "<i>Rok zakończenia budowy:</i><b> " + p("rbb") +
       "</b>; <i>Stopień pewności ustalenia daty zakończenia budowy:</i><b> " + bud_pewnosc_daty_opis(p("pzb")) + "</b>" + nl;
  s += "<i>Rok zakończenia przebudowy:</i><b> " + p("rpb") +
       "</b>; <i>Stopień pewności ustalenia daty zakończenia przebudowy:</i><b> " + bud_pewnosc_daty_opis(p("pzr")) +
       "</b>" + nl;
  s += "<i>Materiał:</i><b> " + bud_material_opis(static_cast<int>(var_int(tt.get("scn")))) +
       "</b>; <i>Stan użytkowania budynku:</i><b> " + bud_stan_uzytkowania_opis(p("sub")) + "</b>" + nl;
  s += "<i>Data oddania do użytkowania budynku w całości:</i><b> " + p("dop") +
       "</b>; <i>Data rozbiórki całego budynku:</i><b> " + p("drp") + "</b>" + nl;
  s += "<i>Przyczyna rozbiórki całego budynku:</i><b> " + bud_przyczyna_rozbiorki_opis(p("prb")) + "</b>" + nl;
  s += "<i>Czy budynek jest wiatą:</i><b> " + tak_nie(p("czywiata")) + "</b>; ";
  s += "<i>Budynek gotowy na szybki internet:</i><b> " + tak_nie(p("bgi")) + "</b>";
  return s;
}

// An empty text and nullopt differ here: a known name without an option reader gives an empty text
// and ends the caller's search, while nullopt lets the caller try its other names.
std::optional<std::string> dane_pracy_budynku(const opcje_raportu_budynku& o, std::string_view nazwa) {
  static constexpr std::pair<std::string_view, const wpis_opcji<std::string_view>*> dane[] = {
      {"id_pracy", &opc::id_pracy},   {"nr_pracy", &opc::nr_pracy},        {"wykonawca", &opc::wykonawca},
      {"kierownik", &opc::kierownik}, {"sporzadzil", &opc::sporzadzajacy}};
  for (const auto& [zmienna, wpis] : dane)
    if (nazwa == zmienna) return o.opcja ? o.opcja(wpis->nazwa) : std::string();
  return std::nullopt;
}

std::optional<std::string> wartosc_raportu_budynku(const kontekst& k, const dane_raportu_budynku& d,
                                                   const opcje_raportu_budynku& o, std::string_view n) {
  const auto opcja = [&](std::string_view nazwa) { return o.opcja ? o.opcja(nazwa) : std::string(); };
  // The prefix is cut off and the rest is the option's name, at most 100 characters of it:
  // "info_skala" asks for "skala".
  if (n.starts_with("info_")) return opcja(n.substr(5, 100));
  if (n.starts_with("inf_u_")) return o.pole_uzytkownika ? o.pole_uzytkownika(n.substr(6, 256)) : std::string();
  if (auto v = dane_pracy_budynku(o, n)) return v;
  if (n == "data") return o.data;
  const auto& tt = d.karta.trap;
  if (n == "idd2_nowa_dz") return o.nowe_dzialki && tt.active() && !tt.eof() ? o.nowe_dzialki(tt.as_int("id")) : "";
  if (n == "geometria") return geometria_budynku(d.x, d.y);
  const std::string idb = pole(tt, "idb");
  // The kind is answered here, before wartosc_karty gets the name: as the code of its first letter
  // with kst_cyfra, else as its description.
  if (n == "fuz") {
    const std::string f = pole(tt, "fuz");
    if (o.kst_cyfra) return f.empty() ? std::string() : bud_litera_funkcja(f.substr(0, 1));
    return bud_funkcja15_opis(f, kodek(k));
  }
  if (n == "fuz_id") return fuz_id(pole(tt, "fuz"));
  if (n == "bud_opis_poszerzony") return opis_poszerzony(tt);
  // The first six characters of the building id are the commune's TERYT code:
  // "142301_2.0005.7_BUD" gives "142301".
  if (n == "gmina") return teryt_nazwa(poczatek(idb, 6));
  // Names not handled above are left to the sheet's own resolver, whose nullopt passes on to the
  // engine as an unknown variable.
  return wartosc_karty(k, d.karta, n);
}

std::filesystem::path szablon_wykazu_budynku(const std::filesystem::path& dir_dane) {
  return dir_dane / "raporty" / "wykaz_zmian_budynku.rpt.xml";
}

bool przygotuj_raport_budynkow(const kontekst& k, const std::vector<int64_t>& ids,
                               const kit::report::report_template& t, const opcje_raportu_budynku& o,
                               kit::report::prepared_document& doc) {
  dane_raportu_budynku d;
  // Both callbacks capture d by reference: this one fills it for the current record, the value
  // callback below reads it.
  budynki_raportu rekordy(ids, [&](int64_t id) { wczytaj_raport_budynku(k, id, d); });
  kit::report::engine e;
  e.set_dataset("frx_db", &rekordy);
  e.set_values([&](QStringView v) -> std::optional<QString> {
    auto w = wartosc_raportu_budynku(k, d, o, v.toString().toStdString());
    if (!w) return std::nullopt;
    return QString::fromStdString(*w);
  });
  // Loads the first building before the engine starts, so that variables asked for ahead of the
  // first record already have data. With an empty list d stays as constructed.
  rekordy.first();
  return e.prepare(t, doc, false);
}

// The id is cleaned first and then tested, so an id of which nothing remains gives the bare name
// without a trailing underscore.
std::string nazwa_pliku_karty(std::string_view id) {
  const std::string czysta = plik_nazwa_czysta(id, true);
  return czysta.empty() ? std::string("Informacja_z_EGiB") : "Informacja_z_EGiB_" + czysta;
}

std::string nazwa_raportu_budynkow(const std::vector<std::string>& idb) {
  if (idb.size() == 1) return "raport_bud_" + plik_nazwa_czysta(idb.front(), true);
  return "raport_bud";
}

}  // namespace dira
