/*
 * Turns the options written in a report template into the kind of report to prepare. linie_opcji
 * gathers key and value pairs from the template's description and its option list,
 * czytaj_opcje_raportu picks out the known keys, and rozdziel_raport maps the ui code to a kind
 * with its variant. rap_opcja looks up a single key in the same pairs. Keys and codes are compared
 * as exact text.
 */
#include "reports/opcje_raportu.h"

#include "common/konwersje.h"
#include "kit/report/template.h"

namespace dira {

namespace {
// Cuts spaces, tabs and carriage returns at both ends; a text of nothing else becomes "".
std::string obetnij_blanki(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return std::string(s.substr(a, b - a));
}
}  // namespace

linia_opcji podziel_linie_opcji(std::string_view linia) {
  if (!linia.empty() && linia.back() == '\r') linia.remove_suffix(1);
  // The first '=' divides, so "a=b=c" gives the key "a" and the value "b=c". Only the value is
  // trimmed: "ui= 5" gives "5", but a space before the '=' stays in the key. A line without '=' is
  // a key with an empty value.
  const size_t r = linia.find('=');
  if (r == std::string_view::npos) return {std::string(linia), {}};
  return {std::string(linia.substr(0, r)), obetnij_blanki(linia.substr(r + 1))};
}

std::vector<linia_opcji> linie_opcji(const kit::report::report_template& t) {
  std::vector<linia_opcji> out;
  const std::string opis = t.description.toStdString();
  size_t a = 0;
  while (a < opis.size()) {
    size_t b = opis.find('\n', a);
    // The last line may lack its newline; it then runs to the end of the text.
    if (b == std::string::npos) b = opis.size();
    if (b > a) out.push_back(podziel_linie_opcji(std::string_view(opis).substr(a, b - a)));
    a = b + 1;
  }
  // Added after the description's lines, so for a key present in both places the option list has
  // the last word in rap_opcja.
  for (const auto& [k, v] : t.option_list()) out.push_back({k, obetnij_blanki(v)});
  return out;
}

std::string rap_opcja(const std::vector<linia_opcji>& linie, std::string_view klucz) {
  std::string w;
  for (const auto& l : linie)
    if (l.klucz == klucz) w = l.wartosc;
  return w;
}

opcje_raportu czytaj_opcje_raportu(const std::vector<linia_opcji>& linie) {
  opcje_raportu o;
  // The three flags can only be switched on: "oso=1" followed by "oso=0" leaves oso set. For ui,
  // ana and arch the last line counts, and unknown keys are passed over.
  for (const auto& l : linie) {
    if (l.klucz == "oso_imiona_r") {
      if (l.wartosc == "1") o.oso_imiona_r = true;
    } else if (l.klucz == "oso") {
      if (l.wartosc == "1") o.oso = true;
    } else if (l.klucz == "klu") {
      if (l.wartosc == "1") o.klu = true;
    } else if (l.klucz == "ui") {
      o.ui = l.wartosc;
    } else if (l.klucz == "ana") {
      o.ana = l.wartosc;
    } else if (l.klucz == "arch") {
      o.arch = l.wartosc;
    }
  }
  return o;
}

std::optional<wywolanie_raportu> rozdziel_raport(const opcje_raportu& o) {
  using r = rodzaj_raportu;
  const std::string& ui = o.ui;
  // Carries the ui code along with the kind, which keeps codes sharing a kind apart, such as 17
  // and 18 or 22, 24 and 25.
  auto w = [&](r rodzaj) { return wywolanie_raportu{.rodzaj = rodzaj, .ui = ui}; };
  if (ui == "1") return w(r::skorowidz_dz);
  if (ui == "2") return w(r::przeciecie);
  if (ui == "3") return w(r::zest_osob);
  if (ui == "4") return w(r::protokol_przyj_granic);
  if (ui == "5" || ui == "6" || ui == "7" || ui == "8") {
    auto x = w(r::protokol_ust_granic);
    // Two choices packed in four codes: 5 is mode 1, 6 is mode 1 with zest, 7 is mode 3, 8 is mode
    // 3 with zest.
    x.prot_ust = ui == "5" || ui == "6" ? 1 : 3;
    x.zest = ui == "6" || ui == "8";
    return x;
  }
  if (ui == "9" || ui == "16" || ui == "20") {
    // The archive changes only the kind; the version still follows the code: 9 gives 0, 16 gives 1
    // and 20 gives 2.
    auto x = w(o.arch == "1" ? r::wzde_archiwum : r::wzde);
    x.wersja = ui == "9" ? 0 : ui == "16" ? 1 : 2;
    return x;
  }
  if (ui == "10") return w(r::zest_klasouzytkow);
  if (ui == "11") return w(r::protokol_wznowienia_pkt);
  if (ui == "12") return w(r::analiza_klasouzytkow);
  if (ui == "13") return w(r::zest_klasouzytkow_szczegolowe);
  if (ui == "14") {
    auto x = w(r::analiza_dzialek);
    x.ana = o.ana;
    return x;
  }
  if (ui == "15" || ui == "21") {
    auto x = w(r::wzde_laczenie);
    x.wersja = ui == "15" ? 0 : 1;
    return x;
  }
  if (ui == "17" || ui == "18") return w(r::kw);
  if (ui == "19") return w(r::laczenie);
  if (ui == "22" || ui == "24" || ui == "25") return w(r::zmiany2);
  // An empty or unknown code, "23" for instance, names no report, and the caller must handle that.
  return std::nullopt;
}

const char* nazwa_rodzaju(rodzaj_raportu r) {
  // Without a default branch a compiler can warn about a kind that has no name; a value outside
  // the enum falls through to "".
  switch (r) {
    case rodzaj_raportu::skorowidz_dz: return "Skorowidz działek";
    case rodzaj_raportu::przeciecie: return "Raport przecięć";
    case rodzaj_raportu::zest_osob: return "Zestawienie osób";
    case rodzaj_raportu::protokol_przyj_granic: return "Protokół przyjęcia granic";
    case rodzaj_raportu::protokol_ust_granic: return "Protokół ustalenia granic";
    case rodzaj_raportu::wzde: return "Wykaz zmian danych ewidencyjnych";
    case rodzaj_raportu::wzde_archiwum: return "Wykaz zmian danych ewidencyjnych z archiwum";
    case rodzaj_raportu::zest_klasouzytkow: return "Zestawienie klasoużytków";
    case rodzaj_raportu::protokol_wznowienia_pkt: return "Protokół wznowienia znaków granicznych";
    case rodzaj_raportu::analiza_klasouzytkow: return "Analiza klasoużytków";
    case rodzaj_raportu::zest_klasouzytkow_szczegolowe: return "Szczegółowe zestawienie klasoużytków";
    case rodzaj_raportu::analiza_dzialek: return "Analiza powierzchni działek";
    case rodzaj_raportu::wzde_laczenie: return "Wykaz zmian dla połączenia działek";
    case rodzaj_raportu::kw: return "Badanie księgi wieczystej";
    case rodzaj_raportu::laczenie: return "Propozycje łączenia działek";
    case rodzaj_raportu::zmiany2: return "Raport zmian";
  }
  return "";
}

std::string nazwa_z_podpisu(std::string_view podpis) {
  const size_t p = podpis.find("wersja");
  // The cut is made right before the word, so "Protokół wersja 2" gives "Protokół " with its
  // trailing space.
  return std::string(p == std::string_view::npos ? podpis : podpis.substr(0, p));
}

}  // namespace dira
