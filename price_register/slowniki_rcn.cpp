/*
 * Turns the short codes of price-register records into Polish words and converts areas between
 * units for display. One constant table maps each slownik_rcn to an ordered list of codes and
 * words; kody hands that list out by reference and opis_kodu searches the same list, so an offered
 * choice and a shown cell use the same words. The property kind is the exception to text matching:
 * it is parsed as a number and used as a position. pow_jednostka uses none of the lists; it parses
 * strictly and gives back unchanged what it cannot convert.
 */
#include "price_register/slowniki_rcn.h"

#include <cerrno>
#include <cstdlib>
#include <map>

#include "common/konwersje.h"

namespace dira {

namespace {

using lista = std::vector<std::pair<std::string, std::string>>;

// The map sits inside a function, so it is built at the first call, whatever order the program's
// other statics are set up in. After that it is constant, and references into it hold until the
// program ends.
const std::map<slownik_rcn, lista>& listy() {
  // A value added to slownik_rcn needs an entry here, because kody looks lists up with at(), which
  // throws std::out_of_range for a missing key. Codes may have gaps (cel_wyceny goes from "3" to
  // "5") as they are compared as texts; rodzaj_nieruchomosci is taken by position, so its entries
  // must stay in the order 1 to 4.
  static const std::map<slownik_rcn, lista> l = {
      {slownik_rcn::rodzaj_rynku, {{"1", "pierwotny"}, {"2", "wtórny"}}},
      {slownik_rcn::rodzaj_prawa,
       {{"1", "własność nieruchomości gruntowej"},
        {"2", "użytkowanie wieczyste"},
        {"3", "własność lokalu wraz z prawem związanym"},
        {"4", "własność budynku wraz z prawem związanym"}}},
      {slownik_rcn::strona,
       {{"1", "Skarb Państwa"}, {"2", "jednostka Samorządu Terytorialnego"}, {"3", "osoba fizyczna"}, {"4", "osoba prawna"}}},
      {slownik_rcn::rodzaj_transakcji,
       {{"1", "wolny rynek"},
        {"2", "sprzedaż bezprzetargowa"},
        {"3", "sprzedaż przetargowa"},
        {"4", "sprzedaż w postępowaniu egzekucyjnym"},
        {"5", "sprzedaż na cel publiczny"},
        {"6", "sprzedaż z bonifikatą"}}},
      {slownik_rcn::rodzaj_uzytku,
       {{"1", "grunt orny"},
        {"2", "sad"},
        {"3", "łąka trwała"},
        {"4", "pastwisko trwałe"},
        {"5", "grunt rolny zabudowany"},
        {"6", "grunt pod stawem"},
        {"7", "grunt pod rowem"},
        {"8", "rolny grunt zadrzewiony i zakrzewiony"}}},
      {slownik_rcn::sposob_uzytkowania,
       {{"1", "grunty rolne"},
        {"2", "grunty leśne"},
        {"3", "grunty zabudowane i zurbanizowane"},
        {"4", "tereny komunikacyjne"},
        {"5", "inne"}}},
      {slownik_rcn::rodzaj_nieruchomosci,
       {{"1", "nieruchomość gruntowa niezabudowana"},
        {"2", "nieruchomość gruntowa zabudowana"},
        {"3", "nieruchomość budynkowa"},
        {"4", "nieruchomość lokalowa"}}},
      {slownik_rcn::przeznaczenie_mpzp,
       {{"BP", "brak MPZP lub WZ"},
        {"BD", "brak danych"},
        {"MN", "budownictwo mieszkaniowe jednorodzinne"},
        {"MW", "budownictwo mieszkaniowe wielorodzinne"},
        {"U", "teren zabudowy usługowej"},
        {"US", "teren sportu, rekreacji"},
        {"UC", "teren rozmieszczenia dużych obiektów handlowych"},
        {"R", "teren rolniczy"},
        {"RU", "teren obsługi produkcji w gospodarstwach rolnych, hodowlanych, ogrodniczych, leśnych"},
        {"RM", "teren zabudowy zagrodowej w gospodarstwach rolnych, hodowlanych i ogrodniczych"},
        {"P", "teren obiektów produkcyjnych, składów i magazynów"},
        {"PG", "obszar i teren górniczy"},
        {"ZN", "teren zieleni objęty formą ochrony przyrody"},
        {"ZL", "las"},
        {"ZP", "teren zieleni urządzonej"},
        {"ZD", "teren ogrodów działkowych"},
        {"ZC", "cmentarz"},
        {"WM", "teren wód powierzchniowych morskich"},
        {"WS", "teren wód powierzchniowych śródlądowych"},
        {"KD", "teren dróg publicznych"},
        {"KDW", "teren dróg wewnętrznych"},
        {"KW", "teren komunikacji wodnej, szlak wodny"},
        {"TIT", "teren infrastruktury technicznej"},
        {"INN", "inny niewymieniony"},
        {"WZ", "decyzja Warunki Zabudowy"}}},
      {slownik_rcn::uzbrojenie_dzialki,
       {{"1", "siec wodociągowa"},
        {"2", "lokalne ujęcie wody"},
        {"3", "sieć elektroenergetyczna niskiego napięcia"},
        {"4", "sieć elektroenergetyczna średniego napięcia"},
        {"5", "sieć ciepłownicza"},
        {"6", "sieć gazowa"},
        {"7", "kanalizacja sanitarna ogólna"},
        {"8", "kanalizacja sanitarna lokalna"},
        {"9", "sieć telefoniczna"},
        {"10", "tv kablowa"},
        {"11", "kanalizacja deszczowa"},
        {"12", "sieć szerokopasmowa"},
        {"13", "brak uzbrojenia"}}},
      {slownik_rcn::uzbrojenie_budynku,
       {{"1", "woda sieciowa"},
        {"2", "woda ujęcie lokalne, studnia"},
        {"3", "energia elektryczna niskiego napięcia"},
        {"4", "energia elektryczna średniego napięcia"},
        {"5", "co sieciowe"},
        {"6", "co lokalne"},
        {"7", "gaz sieciowy"},
        {"8", "kanalizacja sanitarna ogólna"},
        {"9", "kanalizacja sanitarna lokalna"},
        {"10", "telefon"},
        {"11", "kanalizacja deszczowa"},
        {"12", "tv kablowa"},
        {"13", "sieć szerokopasmowa"},
        {"14", "brak uzbrojenia"}}},
      {slownik_rcn::rodzaj_obciazenia,
       {{"1", "dożywocie"},
        {"2", "hipoteka"},
        {"3", "zastaw"},
        {"4", "służebność osobista"},
        {"5", "służebność gruntowa"},
        {"6", "służebność przesyłu"},
        {"7", "inne"},
        {"8", "brak obciążenia"}}},
      {slownik_rcn::funkcja_lokalu,
       {{"1", "mieszkalna"},
        {"2", "handlowo usługowa"},
        {"3", "biurowa"},
        {"4", "produkcyjna"},
        {"5", "garaż"},
        {"6", "inna"}}},
      {slownik_rcn::cel_wyceny,
       {{"1", "sprzedaż nieruchomości"},
        {"2", "opłata z tytułu użytkowania wieczystego lub trwałego zarządu"},
        {"3", "zabezpieczenie wierzytelności"},
        {"5", "inny"}}},
      {slownik_rcn::rodzaj_budynku,
       {{"110", "budynek mieszkalny"},
        {"101", "budynek przemysłowy"},
        {"102", "budynek transportu i łączności"},
        {"103", "budynek handlowo- usługowy"},
        {"104", "zbiorniki, silosy, budynek magazynowy"},
        {"105", "budynek biurowy"},
        {"106", "szpital, inny budynek opieki zdrowotnej"},
        {"107", "budynek oświaty, nauki i kultury oraz sportu"},
        {"108", "budynek produkcyjny, usługowy, gospodarczy"},
        {"109", "pozostały budynek niemieszkalny"}}},
      {slownik_rcn::rodzaj_wartosci, {{"1", "rynkowa"}, {"2", "odtworzeniowa"}, {"3", "inna"}}},
      {slownik_rcn::podejscie, {{"1", "porównawcze"}, {"2", "dochodowe"}, {"3", "kosztowe"}, {"4", "mieszane"}}},
  };
  return l;
}

// The property kind is read as a number: leading blanks, a sign, "$" or "0x" for hexadecimal,
// the reading stopping at the first character that is not part of it; 0 when none starts it.
long liczba_kodu(std::string_view kod) {
  // strtol needs a terminated text, which a string_view does not promise, hence the copy.
  std::string s(kod);
  size_t i = s.find_first_not_of(" \t");
  if (i == std::string::npos) return 0;
  bool minus = false;
  // The sign is taken off here and put back at the end, since it may stand before a "$" that
  // strtol does not know: "-$2" is read as 2 in base 16 and returned as -2.
  if (s[i] == '+' || s[i] == '-') minus = s[i++] == '-';
  int podstawa = 10;
  if (i < s.size() && s[i] == '$') {
    podstawa = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    podstawa = 16;
    i += 2;
  }
  errno = 0;
  // No end pointer is asked for, so trailing text does not matter: "3a" gives 3, "0x3a" gives 58
  // and "abc" gives 0.
  const long n = std::strtol(s.c_str() + i, nullptr, podstawa);
  return minus ? -n : n;
}

// The number of an area text with its first comma read as a point; false unless the whole
// text is one.
bool liczba_pola(std::string_view wartosc, double& n) {
  std::string s(wartosc);
  // One comma is replaced, so "1,5" is read as 1.5, while "1,234,5" keeps its second comma, stops
  // strtod early and is refused.
  if (const auto p = s.find(','); p != std::string::npos) s[p] = '.';
  // Both cases would slip through the end check below: strtod skips a leading space, and on an
  // empty text its end pointer equals the end.
  if (s.empty() || s.front() == ' ') return false;
  char* koniec = nullptr;
  n = std::strtod(s.c_str(), &koniec);
  // "12 m2" stops after the 12 and is refused. n has been written by then, so a caller may use it
  // only after true.
  return koniec == s.c_str() + s.size();
}

}  // namespace

const std::vector<std::pair<std::string, std::string>>& kody(slownik_rcn s) { return listy().at(s); }

std::string opis_kodu(slownik_rcn s, std::string_view kod) {
  const auto& l = kody(s);
  if (s == slownik_rcn::rodzaj_nieruchomosci) {
    const long n = liczba_kodu(kod);
    // The position is the number less one, so "2", " 2" and "0x2" all give the second entry, while
    // 0, 5 or unreadable text gives "". The bound 4 is the length of this list and has to change
    // with it.
    return n >= 1 && n <= 4 ? l[static_cast<size_t>(n - 1)].second : std::string();
  }
  // Case counts in the comparison: "mn" does not find "MN" and, being a plan purpose, comes back
  // as "mn".
  for (const auto& [k, opis] : l)
    if (k == kod) return opis;
  return s == slownik_rcn::przeznaczenie_mpzp ? std::string(kod) : std::string();
}

std::string pow_jednostka(std::string_view wartosc, std::string_view jednostka_in, bool metry) {
  // The default is put in before the comparisons, so an empty unit with `metry` false counts as
  // already right and the value returns untouched.
  const std::string_view jednostka = jednostka_in.empty() ? std::string_view("ha") : jednostka_in;
  double n = 0;
  // A value already in the wanted unit leaves before any parsing and keeps its own spelling:
  // "0,50" in hectares stays "0,50".
  const bool juz = metry ? jednostka == "m2" : jednostka == "ha";
  if (juz || !liczba_pola(wartosc, n)) return std::string(wartosc);
  if (metry) {
    // One are is 100 square metres and one hectare 10000, so "1,5" in ha becomes 15000. Rounding
    // to whole metres comes after the multiplication.
    if (jednostka == "a") n *= 100;
    if (jednostka == "ha") n *= 10000;
    return liczba_txt(n, 0);
  }
  // The other direction divides: "250" in m2 is 0.025 ha and "12" in a is 0.12 ha. Four decimals
  // keep single square metres, as 1 m2 is 0.0001 ha.
  if (jednostka == "a") n /= 100;
  if (jednostka == "m2") n /= 10000;
  return liczba_txt(n, 4);
}

}  // namespace dira
