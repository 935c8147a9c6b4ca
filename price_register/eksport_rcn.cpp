/*
 * Turns price register transactions into a CSV or a plain text file, in a column layout chosen by
 * the form variant. eksportuj_rcn reads the transactions one by one by id and hands each to
 * wiersz_csv_rcn for a row or to linie_txt_rcn for a block of lines. Both walk the same tree,
 * properties first and then the parcels, buildings and premises of the current one, through the
 * tables of a shared szczegoly_rcn. These tables are reloaded for each transaction and their
 * cursors are moved, so one szczegoly_rcn serves one export at a time. Headers and rows must keep
 * the same order: the CSV takes both from one column list, while the text form spells them out
 * twice.
 */
#include "price_register/eksport_rcn.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>

#include "common/konwersje.h"
#include "kit/io/csv.h"
#include "kit/io/text.h"
#include "model/teryt.h"
#include "price_register/slowniki_rcn.h"
#include "price_register/wartosci_raportu.h"

namespace dira {

namespace {

/// Items joined by `sep`; an empty item keeps its place.
struct lista {
  std::string tekst;
  // Kept apart from tekst because a first item may be empty: after "" and "A" the text is ", A",
  // whereas a test on tekst alone would lose the empty place.
  bool pusta = true;
  void dodaj(const std::string& v, std::string_view sep = ", ") {
    if (!pusta) tekst += sep;
    tekst += v;
    pusta = false;
  }
  /// Added once: a text already among the items is not added again.
  void dodaj_raz(const std::string& v) {
    // Empty texts are dropped here, unlike in dodaj. Only items added through this method are
    // remembered, so a text added with dodaj is not recognised as a repeat.
    if (v.empty() || std::find(elementy.begin(), elementy.end(), v) != elementy.end()) return;
    elementy.push_back(v);
    dodaj(v);
  }
  // The items added by dodaj_raz, compared whole; searching tekst instead would take "rola" for a
  // repeat of "rola i las".
  std::vector<std::string> elementy;
};

// The longest leading decimal number of the text, 0 without one.
double jako_liczba(const std::string& v) {
  const char* p = v.c_str();
  char* koniec = nullptr;
  const double d = std::strtod(p, &koniec);
  // strtod leaves the end pointer at the start when it converts nothing. Text after the number is
  // ignored, so an area that carries its unit, such as "12.5 ha", still gives 12.5.
  return koniec == p ? 0.0 : d;
}

// Formats a sum with 15 significant digits, which hides binary rounding: 0.1 + 0.2 comes out as
// 0.3, not 0.30000000000000004. Whole sums get no decimal part, and an empty sum is "0". The point
// is then replaced by the separator the export settings ask for.
std::string suma_txt(double v, char przecinek) {
  char b[64];
  std::snprintf(b, sizeof b, "%.15g", v);
  std::string s = b;
  for (auto& c : s)
    if (c == '.') c = przecinek;
  return s;
}

// Flattens a text for one CSV cell: a line feed becomes a space and a carriage return is dropped,
// so "a\r\nb" gives "a b" with a single space.
std::string jedna_linia(const std::string& v) {
  std::string out;
  for (char c : v) {
    if (c == '\r') continue;
    out += c == '\n' ? ' ' : c;
  }
  return out;
}

// A value's own line breaks end their lines as every line of the file does.
std::string crlf(const std::string& v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    // The carriage return of a pair is skipped because the line feed after it writes both
    // characters; otherwise one break would become two.
    if (v[i] == '\r' && i + 1 < v.size() && v[i + 1] == '\n') continue;
    if (v[i] == '\n' || v[i] == '\r') out += "\r\n";
    else out += v[i];
  }
  return out;
}

// Puts the text in double quotes and doubles those inside, so a"b becomes "a""b". An empty text
// gives a pair of quotes, never an empty string, and the callers' separator tests rely on that.
std::string cudzyslow(const std::string& v) {
  std::string out = "\"";
  for (char c : v) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

// Builds the spreadsheet's link formula under its Polish function name, with the semicolon between
// arguments. Both texts go in as they are, so neither may hold a double quote; that is why callers
// percent-encode the variable part of the address.
std::string hiperlacze(const std::string& adres, const std::string& etykieta) {
  return "=HIPERŁĄCZE(\"" + adres + "\";\"" + etykieta + "\")";
}

// Calls f once per record with the cursor standing on it, and f reads its values from that same
// table. It must not move this table's cursor. A table that is not active is passed over, so
// callers need no check, and after the walk the cursor no longer stands on a chosen record.
const kit::mem::table& przejdz(kit::mem::table& t, const std::function<void()>& f) {
  if (t.active())
    for (bool ok = t.first(); ok && !t.eof(); ok = t.next()) f();
  return t;
}

}  // namespace

// Keeps a spreadsheet from running a value as a formula: a text starting with one of the listed
// characters gets an apostrophe in front, so "=A1" becomes "'=A1". Anything else comes back
// unchanged.
std::string bez_formuly(std::string v) {
  if (v.empty() || std::string_view("=+-@\t\r").find(v.front()) == std::string_view::npos) return v;
  // A signed number stays a number.
  char* koniec = nullptr;
  std::strtod(v.c_str(), &koniec);
  // The number must take up the whole text: "-12.5" stays as it is, "-12.5 ha" becomes "'-12.5
  // ha". A lone "-" converts nothing, so the end pointer still points at the sign and the text
  // gets its apostrophe.
  if (koniec && *koniec == '\0' && (v.front() == '-' || v.front() == '+') && v.size() > 1) return v;
  return "'" + v;
}

// Percent-encodes byte by byte; only ASCII letters, digits and "-._~" pass through. A space
// becomes %20 and a comma %2C, and a letter stored in several bytes gives one group for each byte.
// The result holds no quotes, as hiperlacze needs.
std::string koduj_url(std::string_view v) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // The unsigned type matters: a byte above 127 held in a signed char would be negative, and the
  // shift below would index before the digit table.
  for (unsigned char c : v) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

namespace {

struct kolumna_csv {
  const char* naglowek;
  // Looked up in the value map of wiersz_csv_rcn. Apart from "geoportal" and "google", which are
  // handled there by name, a key absent from that map makes at() throw.
  const char* klucz;
};

// The columns of each form in their order: the header's name and the value's key.
// The register's own form and a 2021 project's begin alike.
const std::vector<kolumna_csv> wspolne_2021 = {
    {"Id", "id"},
    {"Rodzaj transakcji", "rt"},
    {"Rodzaj rynku", "rr"},
    {"Data zawarcia umowy", "data_umowy"},
    {"Rodzaj prawa", "prawo"},
    {"Udział", "udzial"},
    {"Cena transakcji", "cena"},
    {"Kwota VAT", "vatk"},
    {"Strona sprzedająca", "sp"},
    {"Strona kupująca", "sk"},
    {"Rodzaj nieruchomości", "rodzaje"},
    {"Opis nieruchomości", "opisy"},
    {"Numery działek", "dz_id"},
    {"Pow. ew.", "dz_pow"},
    {"Suma pow. działek", "s_dz"},
    {"Sposób użytkowania", "dz_uz"},
    {"Przeznaczenie w MPZP", "mpzp"},
    {"Suma pow. uż. budynków", "s_bud"},
    {"Rodzaj budynku", "bud_rodzaj"},
    {"Suma pow. uż. lokali", "s_lok"},
    {"Suma pow. pom. przynal.", "s_pom"},
    {"Liczba izb", "izby"},
    {"Kondygnacja", "kondygnacje"},
    {"Kwota VAT działka", "dz_vat"},
    {"Kwota VAT budynek", "bud_vat"},
    {"Kwota VAT lokal", "lok_vat"},
    {"Adres działki", "dz_adr"},
    {"Adres budynku", "bud_adr"},
    {"Adres lokalu", "lok_adr"},
};
// Copies the common columns and appends the form's own. It runs while the constants below are
// initialised, in their order in the source, so wspolne_2021 has to stay above them.
std::vector<kolumna_csv> z_poczatkiem(std::vector<kolumna_csv> dalej) {
  auto k = wspolne_2021;
  k.insert(k.end(), dalej.begin(), dalej.end());
  return k;
}
const std::vector<kolumna_csv> kolumny_rejestru = z_poczatkiem({
    {"Oznaczenie dok.", "tytuly"},
    {"Data dok.", "daty"},
    {"Twórca dok.", "tworcy"},
    {"Informacje dot. działki", "dz_inf"},
    {"Informacje dot. budynku", "bud_inf"},
    {"Informacje dot. lokalu", "lok_inf"},
    {"Suma pow. dz. z udz. 1/1", "s_dz11"},
    {"Suma pow. dz. z udziałem różnym od 1/1", "s_dz_inne"},
    {"Suma pow. lokali z udz. 1/1", "s_lok11"},
    {"Suma pow. lokali z udziałem różnym od 1/1", "s_lok_inne"},
    {"Województwo", "woj"},
    {"Powiat", "powiat"},
    {"Gmina", "gmina"},
    {"Obręb", "obreb"},
    {"Miejscowość", "msc_n"},
    {"Ulica", "ulica_n"},
    {"Nr budynku", "nr_n"},
    {"Geoportal", "geoportal"},
    {"Dira Google", "google"}});
// The address columns here use the "a_" keys, filled from linked addresses or the parcel's place,
// where the register's own form uses "msc_n", "ulica_n" and "nr_n", cut out of an address text.
const std::vector<kolumna_csv> kolumny_2021 = z_poczatkiem({
    {"Kod", "a_kod"},
    {"Miejscowość", "a_msc"},
    {"Ulica", "a_ulica"},
    {"Nr bud", "a_nr"},
    {"Oznaczenie dok.", "tytuly"},
    {"Data dok.", "daty"},
    {"Twórca dok.", "tworcy"},
    {"Suma pow. dz. z udz. 1/1", "s_dz11"},
    {"Suma pow. dz. z udziałem różnym od 1/1", "s_dz_inne"},
    {"Obręb", "obreb"},
    {"Gmina", "gmina"}});
// The 2015 form and the valuations' end alike.
std::vector<kolumna_csv> z_koncem_2015(std::vector<kolumna_csv> k) {
  // The VAT headers name a rate here and an amount in the common columns, yet the keys are the
  // same: the vat lambda in wiersz_csv_rcn picks the field to read according to the form.
  k.insert(k.end(), {{"Główne fukcje budynków", "bud_rodzaj"},
                     {"Suma pow. uż. lokali", "s_lok"},
                     {"Kondygnacja", "kondygnacje"},
                     {"Stawka VAT działka", "dz_vat"},
                     {"Stawka VAT budynek", "bud_vat"},
                     {"Stawka VAT lokal", "lok_vat"},
                     {"Adres działki", "dz_adr"},
                     {"Adres budynku", "bud_adr"},
                     {"Adres lokalu", "lok_adr"}});
  return k;
}
const std::vector<kolumna_csv> kolumny_2015 = z_koncem_2015({
    {"Rodzaj transakcji", "rt"},
    {"Rodzaj rynku", "rr"},
    {"Data zawarcia umowy", "data_umowy"},
    {"Rodzaj prawa", "prawo"},
    {"Udział", "udzial"},
    {"Cena transakcji", "cena"},
    {"Stawka VAT", "stawka"},
    {"Sygnatura akt", "syg"},
    {"Strona sprzedająca", "sp"},
    {"Strona kupująca", "sk"},
    {"Numery działek", "dz_id"},
    {"Pow. ew.", "dz_pow"},
    {"Suma pow. działek", "s_dz"},
    {"Sposób użytkowania", "dz_uz"},
    {"Przeznaczenie w MPZP", "mpzp"},
    {"Suma pow. uż. budynków", "s_bud"}});
// The value column has its own key, "wartosc", but is filled from the same field of the
// transaction as the price, cena.
const std::vector<kolumna_csv> kolumny_wycen = z_koncem_2015({
    {"Cel", "cel"},
    {"Data", "data"},
    {"Zastosowane podejście", "podejscie"},
    {"Rodzaj wartości", "rodzaj_wartosci"},
    {"Stan na dzień", "stan"},
    {"Wartość", "wartosc"},
    {"Numery działek", "dz_id"},
    {"Suma pow. działek", "s_dz"},
    {"Przeznaczenie w MPZP", "mpzp"},
    {"Suma pow. uż. budynków", "s_bud"}});

// The register's form leaves the switch and takes the last return. Without a default branch, a
// compiler can warn when a new variant is left out.
const std::vector<kolumna_csv>& kolumny_csv(wariant_rcn w) {
  switch (w) {
    case wariant_rcn::projekt_2021: return kolumny_2021;
    case wariant_rcn::projekt_2015: return kolumny_2015;
    case wariant_rcn::wyceny: return kolumny_wycen;
    case wariant_rcn::rejestr: break;
  }
  return kolumny_rejestru;
}

/// The parts of the first address that names a street or a town.
struct czesci_adresu {
  std::string kod, msc, ulica, nr;
  // A postal code or a house number alone does not count, so such an address is still replaced by
  // the next one found.
  bool puste() const { return msc.empty() && ulica.empty(); }
};

}  // namespace

const std::vector<std::string>& naglowek_csv_rcn(wariant_rcn w) {
  static const auto zrob = [](wariant_rcn x) {
    std::vector<std::string> out;
    for (const auto& k : kolumny_csv(x)) out.emplace_back(k.naglowek);
    return out;
  };
  // Built once, on the first call, so the returned reference stays valid. The variant's numeric
  // value is the index, so the order here has to follow the values of wariant_rcn.
  static const std::vector<std::string> n[] = {zrob(wariant_rcn::rejestr), zrob(wariant_rcn::projekt_2021),
                                               zrob(wariant_rcn::projekt_2015), zrob(wariant_rcn::wyceny)};
  return n[static_cast<int>(w)];
}

// Collects lists and sums in one walk over the properties, puts every value under its key whatever
// the form, and lets the form's column list choose and order them. A new column therefore needs a
// list entry and, if its key is new, a map entry.
std::vector<std::string> wiersz_csv_rcn(const transakcja_rcn& t, szczegoly_rcn& s, const miejsce_transakcji& m,
                                        const ustawienia_eksportu_rcn& u) {
  const wariant_rcn wr = u.wariant;
  const bool rejestr = wr == wariant_rcn::rejestr;
  const bool f15 = forma_2015(wr);
  zaladuj_nieruchomosci(s, t.attr);
  lista udzialy, rodzaje, opisy, prawa, dz_id, dz_vat, dz_pow, dz_uz, mpzp, dz_adr, dz_inf;
  lista bud_vat, bud_rodzaj, bud_adr, bud_inf, lok_vat, izby, kondygnacje, lok_adr, lok_inf;
  lista tytuly, daty, tworcy;
  double s_dz = 0, s_dz11 = 0, s_dz_inne = 0, s_bud = 0, s_lok = 0, s_lok11 = 0, s_lok_inne = 0, s_pom = 0;
  std::string data_umowy, sygnatura;
  czesci_adresu adres;
  // The project's register: an element's linked addresses, when it has any; the first that
  // names a street or a town gives the address columns.
  const auto adres_z_linkow = [&](const kit::mem::table& e, lista& l) {
    const std::string a = e.as_text("adres_linki");
    if (a.empty()) return;
    l.dodaj(a);
    // Later addresses still join the list, but once a street or a town is known the separate
    // address parts no longer change.
    if (adres.puste()) adres = {e.as_text("a_kod"), e.as_text("a_msc"), e.as_text("a_ulica"), e.as_text("a_nr")};
  };
  // The 2015 forms take the VAT rate, the others the VAT amount.
  const auto vat = [&](const kit::mem::table& e) { return e.as_text(f15 ? "stawka" : "vat"); };
  przejdz(s.tn, [&] {
    const std::string udzial = s.tn.as_text("udzial");
    const std::string rodzaj = s.tn.as_text("rodzaj");
    // Compared as text, so only a share written exactly "1/1" counts as whole. It is the
    // property's share and decides the split for all its parcels and premises.
    const bool jeden = udzial == "1/1";
    // Added even when empty, so the shares stay in step with the properties: "1/2", "" and "1/1"
    // give "1/2, , 1/1".
    udzialy.dodaj(udzial);
    // Called with the cursor on the current property, and before the walks below, which read the
    // details belonging to it.
    zaladuj_dzialki(s);
    // The register's form lists each kind of property once. The other forms repeat a kind for
    // every property that has it and leave out those without a description.
    if (rejestr) {
      rodzaje.dodaj_raz(opis_kodu(slownik_rcn::rodzaj_nieruchomosci, rodzaj));
    } else if (const auto r = opis_kodu(slownik_rcn::rodzaj_nieruchomosci, rodzaj); !r.empty()) {
      rodzaje.dodaj(r);
    }
    if (const auto o = s.tn.as_text("opis_nier"); !o.empty()) opisy.dodaj(jedna_linia(o));
    prawa.dodaj_raz(opis_kodu(slownik_rcn::rodzaj_prawa, s.tn.as_text("rodzajprawa")));
    przejdz(s.td, [&] {
      if (const auto v = s.td.as_text("idd"); !v.empty()) dz_id.dodaj(v);
      if (const auto v = vat(s.td); !v.empty()) dz_vat.dodaj(v);
      const auto pow = s.td.as_text("pow");
      // The same converted text goes to the area list and, through jako_liczba, to the sum, so
      // both are in the same unit.
      const auto pj = pow_jednostka(pow, s.td.as_text("uom"), u.metry);
      if (!pow.empty()) dz_pow.dodaj(pj);
      if (const auto v = opis_kodu(slownik_rcn::sposob_uzytkowania, s.td.as_text("sposob_uz")); !v.empty())
        dz_uz.dodaj(v);
      if (const auto v = lista_przeznaczen(s.td.as_text("mpzp")); !v.empty()) mpzp.dodaj(v);
      // The register's form adds an empty address too, keeping its place in the list; the linked
      // addresses of the other forms are added only when present.
      if (rejestr) dz_adr.dodaj(s.td.as_text("adres"));
      else adres_z_linkow(s.td, dz_adr);
      if (const auto v = s.td.as_text("info"); !v.empty()) dz_inf.dodaj(jedna_linia(v), "; ");
      // The register's own file sums land only: a building's or premises' property has its
      // parcels as a share. The project's register sums every parcel.
      if (!rejestr || rodzaj == "1" || rodzaj == "2") {
        const double p = jako_liczba(pj);
        s_dz += p;
        (jeden ? s_dz11 : s_dz_inne) += p;
      }
    });
    // No linked address among the parcels yet: the place written on the last parcel.
    if (!rejestr && dz_adr.pusta && s.td.active() && s.td.record_count() > 0) {
      // The walk above has run past the records, so the cursor is set back on the last parcel
      // before its fields are read. The list is shared by all properties: once any address is in
      // it, later properties no longer use this fallback.
      s.td.last();
      if (const auto a = adres_elementu(s.td); !a.empty()) {
        dz_adr.dodaj(a);
        if (adres.puste())
          adres = {{}, s.td.as_text("p_msc"), s.td.as_text("p_ulica"), s.td.as_text("p_nr")};
      }
    }
    przejdz(s.tb, [&] {
      // Building areas are summed for every kind of property and form, without the restriction the
      // register puts on parcels and without unit conversion.
      s_bud += jako_liczba(s.tb.as_text("pow"));
      if (const auto v = vat(s.tb); !v.empty()) bud_vat.dodaj(v);
      // The 2015 forms show only the function's description; the others build the text from the
      // code and the description together.
      const auto rb = f15 ? s.tb.as_text("fun_opis") : rodzaj_budynku_txt(s.tb.as_text("fun"), s.tb.as_text("fun_opis"));
      if (!rb.empty()) bud_rodzaj.dodaj(rb);
      if (rejestr) bud_adr.dodaj(s.tb.as_text("adres"));
      else adres_z_linkow(s.tb, bud_adr);
      if (const auto v = s.tb.as_text("info"); !v.empty()) bud_inf.dodaj(jedna_linia(v), "; ");
    });
    przejdz(s.tl, [&] {
      // The area of annexed rooms has its own sum and is not part of the premises' area, which is
      // split by share below.
      s_pom += jako_liczba(s.tl.as_text("pow_pom"));
      const double p = jako_liczba(s.tl.as_text("pow"));
      s_lok += p;
      (jeden ? s_lok11 : s_lok_inne) += p;
      if (const auto v = vat(s.tl); !v.empty()) lok_vat.dodaj(v);
      if (const auto v = s.tl.as_text("lizb"); !v.empty()) izby.dodaj(v);
      if (const auto v = s.tl.as_text("nrk"); !v.empty()) kondygnacje.dodaj(v);
      if (rejestr) lok_adr.dodaj(s.tl.as_text("adres"));
      else adres_z_linkow(s.tl, lok_adr);
      if (const auto v = s.tl.as_text("info"); !v.empty()) lok_inf.dodaj(jedna_linia(v), "; ");
    });
  });
  przejdz(s.tdok, [&] {
    if (const auto v = s.tdok.as_text("oznaczenie"); !v.empty()) tytuly.dodaj(v);
    // Overwritten by each document, so the last one gives the contract date and the file
    // reference, even when its fields are empty. The list daty, by contrast, gathers every date
    // that is not empty.
    data_umowy = s.tdok.as_text("data");
    sygnatura = s.tdok.as_text("syg");
    if (!data_umowy.empty()) daty.dodaj(data_umowy);
    if (const auto v = s.tdok.as_text("tworca"); !v.empty()) tworcy.dodaj(v);
  });

  // The register's place: the first premises' address, else the first building's, else the
  // first parcel's, "street number; town".
  std::string pierwszy;
  // The order of the lists is the order of preference. The part before the first comma is the
  // first address; when that is empty, the next list is tried, even if the current one holds
  // further addresses.
  for (const auto* l : {&lok_adr, &bud_adr, &dz_adr})
    if (pierwszy = przed_znakiem(l->tekst, ','); !pierwszy.empty()) break;
  std::string miejscowosc, ulica, nr;
  if (rejestr && !pierwszy.empty()) {
    std::string reszta = pierwszy;
    // wytnij_token takes the part before the semicolon out of reszta, so the town may be read from
    // reszta only afterwards. "Polna 3; Kielce" gives "Polna 3" here and "Kielce" as the town.
    const std::string ulica_nr = wytnij_token(reszta, ';');
    miejscowosc = obetnij_spacje(reszta);
    // The last space divides street from number because a street name may hold spaces itself: "3
    // Maja 12" gives "3 Maja" and "12". Without a space the whole text is the street and the
    // number stays empty.
    if (const auto p = ulica_nr.rfind(' '); p == std::string::npos) {
      ulica = ulica_nr;
    } else {
      ulica = ulica_nr.substr(0, p);
      nr = ulica_nr.substr(p + 1);
    }
  }
  const std::string pierwsza_dz = przed_znakiem(dz_id.tekst, ',');
  // Only the first parcel is linked, and an identifier shorter than 14 characters leaves the cell
  // empty.
  const std::string geoportal = pierwsza_dz.size() >= 14
                                    ? hiperlacze(u.adres_geoportalu + koduj_url(pierwsza_dz), "Geoportal")
                                    : std::string();
  // The town is filled in only for the register's form, so the link is empty for the others.
  // "Polna", "3" and "Kielce" are encoded as "Polna%203%2CKielce".
  const std::string google =
      miejscowosc.empty()
          ? std::string()
          : hiperlacze(u.adres_miejsca + koduj_url(obetnij_spacje(ulica) + " " + nr + "," + miejscowosc), "Dira Google");

  // Double quotes in the descriptions become apostrophes; the other columns keep theirs.
  std::string opis = opisy.tekst;
  for (auto& c : opis)
    if (c == '"') c = '\'';
  const char pc = u.przecinek;
  // The keys are views of string literals, so they outlive the map. Values a form does not show
  // are computed as well and simply not picked below.
  const std::map<std::string_view, std::string> v = {
      {"id", t.idt},
      {"rt", opis_kodu(slownik_rcn::rodzaj_transakcji, t.rt)},
      {"rr", opis_kodu(slownik_rcn::rodzaj_rynku, t.rr)},
      {"data_umowy", f15 ? t.data_umowy : data_umowy},
      {"prawo", f15 ? opis_kodu(slownik_rcn::rodzaj_prawa, t.rp) : prawa.tekst},
      {"udzial", f15 ? t.ud : udzialy.tekst},
      {"cena", t.cena},
      {"vatk", t.vatk},
      {"stawka", t.stawka_vat},
      {"syg", sygnatura},
      {"sp", opis_kodu(slownik_rcn::strona, t.sp)},
      {"sk", opis_kodu(slownik_rcn::strona, t.sk)},
      {"rodzaje", rodzaje.tekst},
      {"opisy", opis},
      {"cel", opis_kodu(slownik_rcn::cel_wyceny, t.cel)},
      {"data", t.data},
      {"podejscie", opis_kodu(slownik_rcn::podejscie, t.podejscie)},
      {"rodzaj_wartosci", opis_kodu(slownik_rcn::rodzaj_wartosci, t.rodzaj_wartosci)},
      {"stan", t.data_stanu},
      {"wartosc", t.cena},
      {"dz_id", dz_id.tekst},
      {"dz_pow", dz_pow.tekst},
      {"s_dz", suma_txt(s_dz, pc)},
      {"dz_uz", dz_uz.tekst},
      {"mpzp", mpzp.tekst},
      {"s_bud", suma_txt(s_bud, pc)},
      {"bud_rodzaj", bud_rodzaj.tekst},
      {"s_lok", suma_txt(s_lok, pc)},
      {"s_pom", suma_txt(s_pom, pc)},
      {"izby", izby.tekst},
      {"kondygnacje", kondygnacje.tekst},
      {"dz_vat", dz_vat.tekst},
      {"bud_vat", bud_vat.tekst},
      {"lok_vat", lok_vat.tekst},
      {"dz_adr", dz_adr.tekst},
      {"bud_adr", bud_adr.tekst},
      {"lok_adr", lok_adr.tekst},
      {"tytuly", tytuly.tekst},
      {"daty", daty.tekst},
      {"tworcy", tworcy.tekst},
      {"dz_inf", dz_inf.tekst},
      {"bud_inf", bud_inf.tekst},
      {"lok_inf", lok_inf.tekst},
      {"s_dz11", suma_txt(s_dz11, pc)},
      {"s_dz_inne", suma_txt(s_dz_inne, pc)},
      {"s_lok11", suma_txt(s_lok11, pc)},
      {"s_lok_inne", suma_txt(s_lok_inne, pc)},
      {"woj", woj_nazwa(t.teryt)},
      {"powiat", m.powiat},
      {"gmina", m.gmina},
      {"obreb", m.obreb},
      {"a_kod", adres.kod},
      {"a_msc", adres.msc},
      {"a_ulica", adres.ulica},
      {"a_nr", adres.nr},
      {"msc_n", miejscowosc},
      {"ulica_n", ulica},
      {"nr_n", nr},
  };
  std::vector<std::string> w;
  for (const auto& k : kolumny_csv(wr)) {
    const std::string_view klucz = k.klucz;
    // The only formulas written are the two links, their addresses percent-encoded.
    if (klucz == "geoportal") w.push_back(geoportal);
    else if (klucz == "google") w.push_back(google);
    else w.push_back(bez_formuly(v.at(klucz)));
  }
  return w;
}

// The names must stand in the same order as the values at the start of linie_txt_rcn. The register
// and the 2021 project share the first list; the other variants replace it whole.
std::string naglowek_txt_rcn(wariant_rcn w) {
  std::vector<const char*> n = {"id. transakcji",  "cena",           "rodzaj rynku", "rodzaj transakcji",
                                "strona kupująca", "strona sprzedająca", "kwota vat"};
  if (w == wariant_rcn::projekt_2015)
    n = {"id. transakcji",    "data",            "cena",               "rodzaj prawa", "rodzaj rynku",
         "rodzaj transakcji", "strona kupująca", "strona sprzedająca", "udział",       "stawka vat"};
  else if (w == wariant_rcn::wyceny)
    n = {"id. wyceny", "data", "wartosc", "cel", "podejscie", "rodzaj wartości", "stan na dzień"};
  std::string out;
  for (const char* x : n) {
    if (!out.empty()) out += ';';
    out += cudzyslow(x);
  }
  return out;
}

// Returns a quoted line of the transaction's own values, then labelled lines for each property and
// its parts, then a closing rule. An entry may still hold line breaks from a value; the caller
// normalises them with crlf when writing.
std::vector<std::string> linie_txt_rcn(const transakcja_rcn& t, szczegoly_rcn& s, const ustawienia_eksportu_rcn& u) {
  const bool f15 = forma_2015(u.wariant);
  const auto kod = [](slownik_rcn sl, const std::string& k) { return opis_kodu(sl, k); };
  using enum slownik_rcn;
  // Paired by position with the names in naglowek_txt_rcn: a value added, moved or removed here
  // needs the same change there, for each variant.
  std::vector<std::string> wartosci = {t.idt, t.cena, kod(rodzaj_rynku, t.rr), kod(rodzaj_transakcji, t.rt),
                                       kod(strona, t.sk), kod(strona, t.sp), t.vatk};
  if (u.wariant == wariant_rcn::projekt_2015)
    wartosci = {t.idt, t.data_umowy, t.cena, kod(rodzaj_prawa, t.rp), kod(rodzaj_rynku, t.rr),
                kod(rodzaj_transakcji, t.rt), kod(strona, t.sk), kod(strona, t.sp), t.ud, t.stawka_vat};
  else if (u.wariant == wariant_rcn::wyceny)
    wartosci = {t.idt, t.data, t.cena, kod(cel_wyceny, t.cel), kod(podejscie, t.podejscie),
                kod(rodzaj_wartosci, t.rodzaj_wartosci), t.data_stanu};
  std::vector<std::string> out;
  std::string linia;
  for (const auto& v : wartosci) {
    // Works as a test for the first value because every value is quoted: even an empty one leaves
    // two quote characters in the line.
    if (!linia.empty()) linia += ';';
    linia += cudzyslow(bez_formuly(v));
  }
  out.push_back(linia);
  zaladuj_nieruchomosci(s, t.attr);
  const std::string kreski(14, '-');
  // Taken before the walk for the "n/total" titles. For an inactive table it is 0, and przejdz
  // then writes no property at all.
  const int ile = s.tn.active() ? s.tn.record_count() : 0;
  // The 2015 form's address lines: the linked addresses alone.
  const auto adres = [](const kit::mem::table& e) { return "Adres: " + e.as_text("adres_linki"); };
  przejdz(s.tn, [&] {
    const auto& n = s.tn;
    out.push_back("Nieruchomość " + std::to_string(n.rec_no()) + "/" + std::to_string(ile));
    out.push_back("Rodzaj: " + kod(rodzaj_nieruchomosci, n.as_text("rodzaj")));
    if (!f15) {
      out.push_back("Rodzaj prawa: " + kod(rodzaj_prawa, n.as_text("rodzajprawa")));
      out.push_back("Udzial: " + n.as_text("udzial"));
    }
    out.push_back("Opis: " + n.as_text("opis_nier"));
    if (f15) out.push_back("Użytek gruntowy: " + kod(rodzaj_uzytku, n.as_text("ug")));
    out.push_back("Pow.: " + pow_jednostka(n.as_text("pow"), n.as_text("uom"), u.metry));
    out.push_back("Cena: " + n.as_text("cena"));
    if (!f15) out.push_back("Kwota VAT: " + n.as_text("vat"));
    if (f15) {
      out.push_back("Rodzaj obciążenia: " + lista_kodow(rodzaj_obciazenia, n.as_text("obc_kody")));
      out.push_back("Szczegóły obciążenia: " + n.as_text("obc"));
    }
    // Has to come before the walks below, as each property brings its own parcels, buildings and
    // premises. The section titles are written even when a section has no records.
    zaladuj_dzialki(s);
    out.push_back("DZIAŁKI:");
    przejdz(s.td, [&] {
      const auto& d = s.td;
      out.push_back(kreski);
      out.push_back("ID: " + d.as_text("idd"));
      out.push_back("Pow.: " + pow_jednostka(d.as_text("pow"), d.as_text("uom"), u.metry));
      out.push_back("Cena: " + d.as_text("cena"));
      if (f15) {
        out.push_back("VAT: " + d.as_text("stawka"));
        out.push_back("Wartość: " + d.as_text("wartosc"));
      } else {
        out.push_back("Kwota VAT: " + d.as_text("vat"));
        out.push_back("Sposób użytkowania: " + kod(sposob_uzytkowania, d.as_text("sposob_uz")));
      }
      out.push_back("Informacje dodatkowe: " + d.as_text("info"));
      out.push_back("Przeznaczenie w MPZP: " + lista_przeznaczen(d.as_text("mpzp")));
      if (f15) {
        out.push_back("Uzbrojenie istniejące: " + lista_kodow(uzbrojenie_dzialki, d.as_text("uzi")));
        out.push_back("Uzbrojenie możliwe do podłączenia: " + lista_kodow(uzbrojenie_dzialki, d.as_text("uzm")));
        out.push_back(adres(d));
      }
    });
    out.push_back("BUDYNKI:");
    przejdz(s.tb, [&] {
      const auto& b = s.tb;
      out.push_back(kreski);
      out.push_back("ID: " + b.as_text("idb"));
      out.push_back("Pow.: " + b.as_text("pow"));
      out.push_back("Cena: " + b.as_text("cena"));
      if (f15) {
        out.push_back("Wartość: " + b.as_text("wartosc"));
        out.push_back("VAT: " + b.as_text("stawka"));
      } else {
        out.push_back("Kwota VAT: " + b.as_text("vat"));
        out.push_back("Rodzaj budynku: " + rodzaj_budynku_txt(b.as_text("fun"), b.as_text("fun_opis")));
      }
      out.push_back("Informacje dodatkowe: " + b.as_text("info"));
      if (f15) {
        out.push_back("Główna funkcja: " + b.as_text("fun_opis"));
        out.push_back("Inna funkcja: " + lista_tekstow(b.as_text("fun_inna")));
        out.push_back("Uzbrojenie istniejące: " + lista_kodow(uzbrojenie_budynku, b.as_text("uzi")));
        out.push_back(adres(b));
      }
    });
    out.push_back("LOKALE:");
    przejdz(s.tl, [&] {
      const auto& l = s.tl;
      out.push_back(kreski);
      out.push_back("ID: " + l.as_text("idl"));
      out.push_back("Pow.: " + l.as_text("pow"));
      if (!f15) out.push_back("Pow. pomieszczeń przynależnych: " + l.as_text("pow_pom"));
      out.push_back("Cena: " + l.as_text("cena"));
      if (f15) {
        out.push_back("Wartość: " + l.as_text("wartosc"));
        out.push_back("VAT: " + l.as_text("stawka"));
        const std::string r = l.as_text("rodzaj");
        // Any code other than "1" and "2" leaves the label without a value.
        out.push_back(std::string("Rodzaj: ") + (r == "1" ? "mieszkalny" : r == "2" ? "niemieszkalny" : ""));
      } else {
        out.push_back("Kwota VAT: " + l.as_text("vat"));
      }
      out.push_back("Funkcja: " + kod(funkcja_lokalu, l.as_text("fun")));
      out.push_back("Liczba izb: " + l.as_text("lizb"));
      out.push_back("Nr kondygnacji: " + l.as_text("nrk"));
      out.push_back("Informacje dodatkowe: " + l.as_text("info"));
      if (f15) {
        out.push_back("Instalacje w lokalu: " + lista_kodow(uzbrojenie_budynku, l.as_text("ins")));
        out.push_back(adres(l));
      }
    });
  });
  out.push_back(std::string(62, '='));
  return out;
}

// Writes the transactions in the order of ids and returns how many were written, or the first
// error. After a cancel or a read error the file is still closed, so it holds what was written
// until then.
kit::result<wynik_eksportu_rcn> eksportuj_rcn(format_eksportu_rcn f, kit::db::store& baza, const std::vector<int64_t>& ids,
                                              const std::function<miejsce_transakcji(int64_t)>& miejsce,
                                              const std::filesystem::path& plik, const ustawienia_eksportu_rcn& u,
                                              const kit::progress& postep) {
  wynik_eksportu_rcn w;
  szczegoly_rcn s;
  const bool jako_csv = f == format_eksportu_rcn::csv;
  // Only the chosen format's writer is made: each writes its file when closed.
  std::optional<kit::io::text_writer> txt;
  std::optional<kit::io::csv_writer> csv;
  // Every field is quoted, so the commas inside joined lists and decimal numbers do not split a
  // column.
  if (jako_csv) csv.emplace(plik, ',', kit::io::quote_mode::always, true, kit::io::codepage::cp1250);
  else txt.emplace(plik, kit::io::codepage::cp1250);
  std::optional<kit::error> blad;
  const int64_t n = static_cast<int64_t>(ids.size());
  for (int64_t i = 0; i < n; ++i) {
    // Called before each transaction with the number already handled, so it never reports n of n.
    // A false result stops the export, which still counts as a success, marked by przerwane. An
    // empty function means no reporting.
    if (postep && !postep(i, n)) {
      w.przerwane = true;
      break;
    }
    auto t = czytaj_transakcje(baza, ids[static_cast<size_t>(i)]);
    if (!t) {
      blad = t.error();
      break;
    }
    // A transaction that comes back with id 0 is left out and not counted, so zapisane may be
    // lower than the number of ids.
    if (t->id == 0) continue;
    if (jako_csv) {
      // The header goes out with the first transaction really written, not with the first id, so
      // an export that finds none leaves a file without a header. The counter must therefore rise
      // only after the row.
      if (w.zapisane == 0) csv->row(naglowek_csv_rcn(u.wariant));
      // Without a place function the row gets an empty miejsce_transakcji, so the district,
      // commune and precinct columns take its default values.
      csv->row(wiersz_csv_rcn(*t, s, miejsce ? miejsce(t->id) : miejsce_transakcji{}, u));
    } else {
      if (w.zapisane == 0) txt->line(naglowek_txt_rcn(u.wariant));
      for (const auto& l : linie_txt_rcn(*t, s, u)) txt->line(crlf(l));
    }
    ++w.zapisane;
  }
  // Closed before the errors are looked at, so the file is finished on every path. A read error is
  // reported in preference to a failed close.
  const bool zapisany = jako_csv ? csv->close() : txt->close();
  if (blad) return std::unexpected(*blad);
  if (!zapisany)
    return std::unexpected(kit::error{"Nie można zapisać pliku " + plik.filename().string() + ".", 1});
  return w;
}

}  // namespace dira
