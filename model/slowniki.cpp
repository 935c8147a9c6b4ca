/*
 * Turns the register's codes for land use, buildings, owners, documents and rights into Polish
 * words or symbols, and takes parcel identifiers apart. The data sits in constant tables: those
 * with text keys are scanned by one shared lookup, and two lists are indexed directly by number.
 * An unknown code mostly gives an empty text, but a few functions hand the code back instead, and
 * callers rely on that difference. Nothing here changes after start, so the functions can be
 * called in any order. Only the building kind and the older building function depend on the
 * schema.
 */
#include "model/slowniki.h"

#include <algorithm>
#include <array>
#include <utility>

#include "common/konwersje.h"
#include "model/rekordy.h"

namespace dira {

namespace {

using pair = std::pair<std::string_view, std::string_view>;

// Compares the whole key, case included, and the first match wins. An empty result stands for "not
// found", and callers test for it, so a row must not have an empty second column.
template <size_t N>
std::string szukaj(const std::array<pair, N>& table, std::string_view key) {
  // A plain scan, so the rows need no sorting; the largest table searched this way has 21 of them.
  for (const auto& [k, v] : table)
    if (k == key) return std::string(v);
  return {};
}

// Land-use names, searched in this order.
constexpr std::string_view uzytki_txt =
    "grunt orny = R;sad = S;łąka trwała = Ł;pastwisko trwałe = Ps;grunt rolny zabudowany = Br;"
    "grunt pod stawem = Wsr;grunt pod rowem = W;rolny grunt zadrzewiony i zakrzewiony = Lzr;las = Ls;"
    "grunt zadrzewiony i zakrzewiony = Lz;teren mieszkaniowy = B;teren przemysłowy = Ba;"
    "inny teren zabudowany = Bi;zurbanizowany teren niezabudowany lub w trakcie zabudowy = Bp;"
    "teren rekreacyjno wypoczynkowy = Bz;użytek kopalny = K;droga = dr;teren kolejowy = Tk;"
    "inny teren komunikacyjny = Ti;"
    "grunt przeznaczony pod budowę dróg publicznych lub linii kolejowej = Tp;"
    "użytek ekologiczny na gruncie ornym = E-R;użytek ekologiczny na pastwisku trwałym = E-Ps;"
    "użytek ekologiczny na łące trwałej = E-L;"
    "użytek ekologiczny na gruncie zadrzewionym i zakrzewionym = E-Lz;"
    "użytek ekologiczny na rolnym gruncie zadrzewionym i zakrzewionym = E-Lzr;"
    "użytek ekologiczny na lesie = E-Ls;"
    "użytek ekologiczny na gruncie pod wodą powierzchniową płynącą = E-Wp;"
    "użytek ekologiczny na gruncie pod wodą powierzchniową stojącą = E-Ws;"
    "użytek ekologiczny na gruncie pod rowem = E-W;użytek ekologiczny na nieużytku = E-N;nieużytek = N;"
    "grunt pod morskimi wodami wewnętrznymi = Wm;grunt pod wodami powierzchniowymi płynącymi = Wp;"
    "grunt pod wodami powierzchniowymi stojącymi = Ws;teren różny = Tr;";

// The names in the form that Polish grammar needs after "na", as klu_opis uses them. They cannot
// be derived from the base names, so a new symbol needs its own row here.
constexpr std::array<pair, 5> miejscownik = {
    {{"R", "gruncie ornym"}, {"Ł", "łące trwałej"}, {"Ps", "pastwisku trwałym"}, {"Ls", "lesie"},
     {"Lz", "gruncie zadrzewionym i zakrzewionym"}}};

// Keyed by the bare four digits. bud_funkcja_podpis also falls back on this table with the first
// four characters of a longer code.
constexpr std::array<pair, 21> kst = {{
    {"1110", "mieszkalny jednorodzinny"}, {"1121", "budynek o dwóch mieszkaniach"},
    {"1122", "budynek o trzech i więcej mieszkaniach"}, {"1130", "budynek zbiorowego zamieszkania"},
    {"1211", "hotel"}, {"1212", "budynek zakwaterowania turystycznego, pozostałe"}, {"1220", "budynek biurowy"},
    {"1230", "budynek handlowo-usługowy"}, {"1241", "budynek łączności, dworców i terminali"}, {"1242", "garaż"},
    {"1251", "budynek przemysłowy"}, {"1252", "zbiornik, silosy, budynek magazynowy"},
    {"1261", "ogólnodostępny obiekty kulturalny"}, {"1262", "budynek muzeum, biblioteki"},
    {"1263", "budynek szkoły, instytucji badawczej"}, {"1264", "budynek szpitala, zakładu opieki medycznej"},
    {"1265", "budynek kultury fizycznej"}, {"1271", "budynek gospodarstwa rolnego"},
    {"1272", "budynek kultu religijnego"}, {"1273", "budynek zabytkowy"}, {"1274", "pozostałe budynki niemieszkalne"},
}};

// Detailed building functions of the 2021 register schema.
constexpr std::array<pair, 14> funkcje = {{
    {"1110.Dj", "budynek jednorodzinny"},
    {"1110.In", "inny budynek mieszkalny jednorodzinny"},
    {"1130.Zk", "budynki mieszkalne na terenie zakładów karnych i aresztów śledczych"},
    {"1211.In", "inny budynek pełniący funkcję hotelu"},
    {"1220.Umg", "urząd miasta i gminy"},
    {"1220.Up", "placówka operatora pocztowego"},
    {"1220.Ap", "inny urząd administracji publicznej"},
    {"1230.Ap", "apteka"},
    {"1230.Ph", "pawilon handlowo–usługowy"},
    {"1252.El", "elewator (spichlerz)"},
    {"1261.Kl", "klub, dyskoteka"},
    {"1272.Ir", "inny budynek kultu religijnego"},
    {"1273.Zb", "zabytek bez funkcji użytkowej"},
    {"1274.In", "budynek nie określony innym atrybutem FSB"},
}};

constexpr std::array<pair, 10> litery = {{{"110", "m"}, {"101", "p"}, {"102", "t"}, {"103", "u"}, {"104", "s"},
                                          {"105", "b"}, {"106", "z"}, {"107", "e"}, {"108", "g"}, {"109", "i"}}};
// The keys are single letters, so a longer text matches only after it has been cut to its first
// character.
constexpr std::array<pair, 10> litery_odwr = {{{"m", "110"}, {"p", "101"}, {"t", "102"}, {"h", "103"}, {"s", "104"},
                                               {"b", "105"}, {"z", "106"}, {"k", "107"}, {"g", "108"}, {"i", "109"}}};

// Reached by two paths: from a 2015 number directly, and from a 2021 letter by way of litery_odwr.
// Each code on the right of litery_odwr has its row here, so the second path always ends in words.
constexpr std::array<pair, 10> funkcje15 = {{
    {"101", "budynek przemysłowy"}, {"102", "budynek transportu i łączności"}, {"103", "budynek handlowo- usługowy"},
    {"104", "zbiorniki, silosy, budynek magazynowy"}, {"105", "budynek biurowy"},
    {"106", "szpital, inny budynek opieki zdrowotnej"}, {"107", "budynek oświaty, nauki i kultury oraz sportu"},
    {"108", "budynek produkcyjny, usługowy, gospodarczy"}, {"109", "pozostały budynek niemieszkalny"},
    {"110", "budynek mieszkalny"},
}};

// The position is the code: the empty texts at 0 and 39 hold their places so that "40-" stays at
// index 40. Removing a line would shift all that follow, and the fixed size of 48 would then
// quietly leave an empty last entry.
constexpr std::array<std::string_view, 48> statusy = {
    "",
    "1-osoba fizyczna",
    "2-osoba fizyczna - cudzoziemiec",
    "3-Skarb Państwa",
    "4-gmina lub związek międzygminny",
    "5-sołectwo",
    "6-państwowa osoba prawna lub jednoosobowa spółka Skarbu Państwa",
    "7-państwowe gospodarstwo leśne - Lasy Państwowe",
    "8-Krajowy Ośrodek Wsparcia Rolnictwa",
    "9-Agencja Mienia Wojskowego",
    "10-Wojskowa Agencja Mieszkaniowa",
    "11-państwowa jednostka organizacyjna bez osobowości prawnej",
    "12-gminna jednostka organizacyjna bez osobowości prawnej",
    "13-powiatowa jednostka organizacyjna bez osobowości prawnej",
    "14-wojewódzka jednostka organizacyjna bez osobowości prawnej",
    "15-gminna osoba prawna lub jednoosobowa spółka gminy",
    "16-powiatowa osoba prawna lub jednoosobowa spółka powiatu",
    "17-wojewódzka osoba prawna lub jednoosobowa spółka województwa",
    "18-minister skarbu państwa",
    "19-starosta",
    "20-wójt, burmistrz, prezydent miasta",
    "21-organy powiatu",
    "22-organy województwa",
    "23-spółdzielnia mieszkaniowa",
    "24-spółdzielnia lub związek spółdzielni (z wyłączeniem mieszkaniowych)",
    "25-Kościoły lub związki wyznaniowe",
    "26-spółka handlowa nie będąca cudzoziemcem",
    "27-spółka handlowa będąca cudzoziemcem",
    "28-osoba prawna, inna niż spółka handlowa, będąca cudzoziemcem",
    "29-partia polityczna",
    "30-stowarzyszenie",
    "31-jedn. org. nie będąca osobą prawną ze zdolnością prawną",
    "32-podmioty pozostające we współwłasności łącznej",
    "33-spółka cywilna",
    "34-małżeństwo obywateli polskich",
    "35-małżeństwo - jeden cudzoziemiec",
    "36-województwo",
    "37-powiat",
    "38-spółdzielnia rolnicza",
    "",
    "40-właściciel nieustalony",
    "41-wspólnota gruntowa",
    "42-minister gospodarki morskiej",
    "43-państwowe gospodarstwo wodne Wody Polskie",
    "44-Generalna Dyrekcja Dróg Krajowych i Autostrad",
    "45-Park Narodowy",
    "46-marszałek województwa",
    "47-inne",
};

// Also indexed by code, here without numbers in the texts: "Umowa, akt notarialny" is 1 and the
// last line is 24. New kinds go at the end, with the size raised to match.
constexpr std::array<std::string_view, 25> dokumenty = {
    "",
    "Umowa, akt notarialny",
    "Akt własności ziemi",
    "Decyzja administracyjna inna niż akt własności ziemi",
    "Orzeczenie sądu, postanowienie, wyrok",
    "Wyciąg lub odpis z księgi wieczystej",
    "Wyciąg lub odpis z księgi hipotecznej",
    "Odpis z akt KW lub zbioru dokumentów",
    "Zawiadomienie z wydziału KW sądu rejonowego",
    "Wniosek (zawiadomienie) w sprawie zmiany",
    "Wyciąg (wypis) z dokumentacji budowy budynku",
    "Protokół",
    "Ustawa",
    "Rozporządzenie",
    "Uchwała",
    "Zarządzenie",
    "Odpis lub wyciąg z innego rejestru publicznego",
    "Pełnomocnictwo (upoważnienie)",
    "Wyciąg z operatu szacunkowego",
    "Inny dokument",
    "Dokumentacja architektoniczno-budowlana.",
    "Dokumentacja planistyczna",
    "Akt poświadczenia dziedziczenia",
    "Zawiadomienie z PESEL",
    "Zgłoszenie zmiany sposobu użytkowania",
};

constexpr std::array<pair, 5> prawa = {{{"1", "własność"}, {"2", "władanie samoistne"},
                                        {"3", "udział we wpólnocie gruntowej"}, {"4", "nieustalona własność"},
                                        {"5", "wspólnota gruntowa"}}};
// The keys are text, so "991" can stand beside the single digits without a gap to fill; it shares
// its words with "7".
constexpr std::array<pair, 10> wladania = {{
    {"1", "użytkowanie wieczyste"}, {"2", "trwały zarząd"}, {"3", "zarząd"}, {"4", "użytkowanie"},
    {"5", "inny rodzaj władania"}, {"6", "wykonywanie prawa własności SP i innych praw rzeczowych"},
    {"7", "gospodarowanie zasobem nieruchomości SP lub JST"},
    {"8", "gospodarowanie gruntem SP pokrytym wodami powierzchniowymi"},
    {"9", "wykonywanie zadań zarządcy dróg publicznych"},
    {"991", "gospodarowanie zasobem nieruchomości SP lub JST"},
}};

}  // namespace

// Joins use, soil contour and class into one symbol. With "Lzr", "R" and "IVa" the result is
// "Lzr-RIVa"; with "R", "R" and "IVa" the repeated symbol is dropped, giving "RIVa". The dash
// appears only when there is a use to stand before it.
std::string klu_symbol(std::string_view ofu, std::string_view ozu, std::string_view ozk) {
  if (!ozu.empty() && ozu != ofu)
    return std::string(ofu) + (ofu.empty() ? "" : "-") + std::string(ozu) + std::string(ozk);
  return std::string(ofu) + std::string(ozk);
}

// Reads the text list pair by pair: the name up to '=', then the symbol up to ';', in that order
// because each cut consumes the front. The symbol is compared whole, so "W" does not stop at
// "Wsr".
std::string uzytek_nazwa(std::string_view symbol) {
  // A working copy, because the cutting shortens it until nothing is left and the loop ends.
  std::string rest(uzytki_txt);
  while (!rest.empty()) {
    const std::string name = obetnij_spacje(wytnij_token(rest, '='));
    const std::string sym = wytnij_token(rest, ';');
    if (sym == symbol) return name;
  }
  return {};
}

std::string uzytek_miejscownik(std::string_view symbol) { return szukaj(miejscownik, symbol); }

// For "Lzr", "R" and "IVa" it gives "rolny grunt zadrzewiony i zakrzewiony na gruncie ornym klasy
// IVa (Lzr-RIVa)". The symbol in brackets is added in every case, so a use that has no name in the
// list can still be recognised.
std::string klu_opis(std::string_view ofu, std::string_view ozu, std::string_view ozk) {
  std::string out = uzytek_nazwa(ofu);
  if (!ozu.empty() && ozu != ofu) out += " na " + uzytek_miejscownik(ozu);
  if (!ozk.empty()) out += " klasy " + std::string(ozk);
  return out + " (" + klu_symbol(ofu, ozu, ozk) + ")";
}

// Splits at the last dot, since the parts before it contain dots of their own. From
// "123456_1.0001.AR_2.35/4", part 1 is "35/4", part 2 is "123456_1.0001.AR_2" and part 3 is
// "AR_2". Without a dot, parts 1 and 2 are both the whole text.
std::string idd_czesc(std::string_view id, int part) {
  const auto dot = id.rfind('.');
  const std::string head(dot == std::string_view::npos ? id : id.substr(0, dot));
  const std::string number(dot == std::string_view::npos ? id : id.substr(dot + 1));
  switch (part) {
    case 1: return number;
    case 2: return head;
    case 3: {
      // The search covers the head alone, so a parcel number that begins with "A" is not taken for
      // a sheet. The dot is skipped and at most eight characters are kept; a shorter rest is
      // returned as it is.
      const auto p = head.find(".A");
      return p == std::string::npos ? std::string() : head.substr(p + 1, 8);
    }
    default: return {};
  }
}

// Only the texts "3" to "6" select EGPGS. Every other text that is not empty gives EGPGN, even one
// that is not a number, so bad values are not reported here.
std::string pkt_gr_znak(std::string_view s) {
  if (s.empty()) return {};
  return (s == "3" || s == "4" || s == "5" || s == "6") ? "EGPGS" : "EGPGN";
}

// "1211" gives "hotel (1211)". An unknown code gives an empty text without the brackets, so
// callers can still test for emptiness.
std::string bud_kst_opis(std::string_view code) {
  const std::string t = szukaj(kst, code);
  return t.empty() ? t : t + " (" + std::string(code) + ")";
}

// Matches the full code with its letters and does not fall back on the class; bud_funkcja_podpis
// is the one that does.
std::string bud_funkcja_opis(std::string_view code) { return szukaj(funkcje, code); }

// "110" gives "m". A code without a letter comes back unchanged, so a value that is already a
// letter passes through.
std::string bud_funkcja_litera(std::string_view code) {
  const std::string l = szukaj(litery, code);
  return l.empty() ? std::string(code) : l;
}

// Only the first character counts, so a whole word beginning with "m" also gives "110". When that
// letter is unknown the complete text is returned, not just its first character.
std::string bud_litera_funkcja(std::string_view letter) {
  if (letter.empty()) return {};
  const std::string f = szukaj(litery_odwr, letter.substr(0, 1));
  return f.empty() ? std::string(letter) : f;
}

// Codes outside 1 to 3, with 0 among them, give an empty text; for 3 the answer is the word
// "inne".
std::string bud_material_opis(int code) {
  switch (code) {
    case 1: return "mur";
    case 2: return "drewno";
    case 3: return "inne";
    default: return {};
  }
}

std::string bud_status_opis(int code) {
  switch (code) {
    case 1: return "wybudowany";
    case 2: return "w budowie";
    case 3: return "objęty nakazem rozbiórki";
    case 4: return "projektowany";
    default: return {};
  }
}

// The code is compared as text, so "01" is not the same as "1".
std::string pom_rodzaj_opis(std::string_view code) {
  static constexpr std::array<pair, 6> t = {{{"1", "piwnica"}, {"2", "garaż"}, {"3", "miejsce postojowe w garażu"},
                                             {"4", "strych"}, {"5", "komórka"}, {"6", "inne"}}};
  return szukaj(t, code);
}

// There are two kinds of failure: a code that is not a number, or any code in a 2021 project,
// comes back unchanged, while a number missing from the table gives an empty text. The building
// reader depends on the echo to see that no words were found.
std::string bud_funkcja15_opis(std::string_view code, const kodek_obj& schemat) {
  if (schemat.gml2021() || !txt_jest_int(code)) return std::string(code);
  // Printing the parsed number again gives it one spelling, without leading zeros, before it is
  // compared as text.
  return szukaj(funkcje15, std::to_string(txt_int(code)));
}

std::string bud_rodzaj_opis(std::string_view code, const kodek_obj& schemat) {
  // The 2021 schema writes the kind as the letter of the KŚT class the 2015 code stood for.
  if (schemat.gml2021()) {
    // Two steps for 2021: "m" gives "110", which then gives "budynek mieszkalny". The whole code
    // must be the letter, and one that is not in the table is shown as it stands.
    const std::string kod = szukaj(litery_odwr, code);
    return kod.empty() ? std::string(code) : szukaj(funkcje15, kod);
  }
  return bud_funkcja15_opis(code, schemat);
}

std::string bud_pewnosc_daty_opis(std::string_view code) {
  static constexpr std::array<pair, 3> t = {{{"1", "data wynikająca z dokumentu"},
                                             {"2", "data ze źródeł niepotwierdzonych"},
                                             {"3", "data szacowana"}}};
  return szukaj(t, code);
}

std::string bud_przyczyna_rozbiorki_opis(std::string_view code) {
  static constexpr std::array<pair, 3> t = {
      {{"1", "zły stan budynku"}, {"2", "kolizja z nową inwestycją budowlaną"}, {"3", "inna przyczyna"}}};
  return szukaj(t, code);
}

std::string bud_stan_uzytkowania_opis(std::string_view code) {
  static constexpr std::array<pair, 2> t = {{{"1", "budynek oddany do użytkowania w całości"},
                                             {"2", "budynek oddany do użytkowania w części"}}};
  return szukaj(t, code);
}

// The lower bound rejects 0 and negative codes before the cast, which would turn a negative one
// into a huge index. The text keeps its number, as in "1-osoba fizyczna"; 39 is within range but
// has an empty text.
std::string podm_status_opis(int code) {
  return code > 0 && code < static_cast<int>(statusy.size()) ? std::string(statusy[static_cast<size_t>(code)])
                                                             : std::string();
}

std::string dok_rodzaj_opis(int code) {
  // Handled apart because 99 lies far beyond the list, which ends at 24; the range test below
  // would return an empty text for it.
  if (code == 99) return "Operat techniczny";
  return code > 0 && code < static_cast<int>(dokumenty.size()) ? std::string(dokumenty[static_cast<size_t>(code)])
                                                               : std::string();
}

std::string rodzaj_prawa_opis(std::string_view code) { return szukaj(prawa, code); }
std::string rodzaj_wladania_opis(std::string_view code) { return szukaj(wladania, code); }

// Prefers the exact description and otherwise settles for that of the class: "1220.Up" gives
// "placówka operatora pocztowego", while "1220.Xy", absent from the detailed table, gives "budynek
// biurowy".
std::string bud_funkcja_podpis(std::string_view code) {
  if (std::string t = szukaj(funkcje, code); !t.empty()) return t;
  // The register's form: the class's four digits, a point, a capital and small letters.
  auto cyfra = [](char c) { return c >= '0' && c <= '9'; };
  auto mala = [](char c) { return c >= 'a' && c <= 'z'; };
  // The length test comes first because the reads at positions 4 and 5 and the step to position 6
  // need at least six characters. A bare "1220" is therefore refused, while "1220.A" passes, as no
  // small letters have to follow the capital.
  if (code.size() < 6 || code[4] != '.' || !std::all_of(code.begin(), code.begin() + 4, cyfra) || code[5] < 'A' ||
      code[5] > 'Z' || !std::all_of(code.begin() + 6, code.end(), mala))
    return {};
  // A well-formed code can still name a class that is not in the table, and the result is then
  // empty too.
  return szukaj(kst, code.substr(0, 4));
}

}  // namespace dira
