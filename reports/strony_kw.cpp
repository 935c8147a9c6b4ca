/*
 * Turns the stored land-register pages of one KW into the texts of one wiersz_trap_kw. czytaj_kw
 * fetches the pages in order and hands them to czytaj_strone_kw, which picks section readers by
 * words in the title. A reader narrows the page to a table, then walks views over it: tnij moves a
 * view past a label, blok bounds one entry, komorka takes a cell. Labels are matched byte for
 * byte; one that is not found empties the view, so later reads of it give empty texts. The lists
 * grow from page to page, so their trailing line ends are trimmed only after the last page.
 */
#include "reports/strony_kw.h"

#include <algorithm>
#include <cctype>

#include "common/identyfikatory.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/db/store.h"
#include "model/kw.h"
#include "model/rejestr.h"
#include "model/rekordy.h"

namespace dira {

namespace {

constexpr std::string_view crlf = "\r\n";

// An empty text counts as not contained, where find alone would report position 0.
bool zawiera(std::string_view t, std::string_view v) { return !v.empty() && t.find(v) != std::string_view::npos; }

// Strips only the blank character; tabs and line breaks at the edges stay.
std::string_view bez_spacji_brzegow(std::string_view t) {
  const auto a = t.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  return t.substr(a, t.find_last_not_of(' ') - a + 1);
}
/// T keeps what follows the first x, trimmed of blanks; the part before it comes back (all of
/// T, T emptied, without one). The walks move views over the page: no text is copied.
std::string_view tnij(std::string_view& t, std::string_view x) {
  const auto p = x.empty() ? std::string_view::npos : t.find(x);
  const std::string_view przed = t.substr(0, p);
  // Emptying t on a miss is what ends the callers' loops: their next test for a label fails.
  t = p == std::string_view::npos ? std::string_view{} : bez_spacji_brzegow(t.substr(p + x.size()));
  return przed;
}
/// T keeps what follows the first c.
void pomin(std::string_view& t, char c) { tnij(t, std::string_view(&c, 1)); }
/// The text of the next cell: past the next ">", up to the next "<".
std::string komorka(std::string_view& t) {
  // Leading blanks of the cell go with the trim in tnij, those before the "<" stay. Afterwards t
  // stands just behind that "<", at "/td>", so a caller reading the neighbouring cell must first
  // step over this closing tag.
  pomin(t, '>');
  return std::string(tnij(t, "<"));
}
/// T up to and including the first character of the next x; all of T without one.
std::string_view blok(std::string_view t, std::string_view x) {
  const auto p = x.empty() ? std::string_view::npos : t.find(x);
  return p == std::string_view::npos ? t : t.substr(0, p + 1);
}
std::string_view przed(std::string_view t, char c) { return t.substr(0, t.find(c)); }
void dopisz(std::string& c, std::string_view v) {
  c += v;
  c += crlf;
}
// Continues behind the inserted text, so a replacement that contains the pattern is not found
// again: "\n" to "\r\n" would otherwise never end. `co` must not be empty.
void zamien(std::string& t, std::string_view co, std::string_view na) {
  for (size_t p = 0; (p = t.find(co, p)) != std::string::npos; p += na.size()) t.replace(p, co.size(), na);
}
/// Every occurrence of `co` in any letter case (ASCII) replaced.
void zamien_bez_wielkosci(std::string& t, std::string_view co, std::string_view na) {
  auto male = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  const std::string wzor = male(std::string(co));
  // A lower-case copy is searched and gets the same replacements as t, so a position found in m is
  // valid in t as well.
  std::string m = male(t);
  for (size_t p = 0; (p = m.find(wzor, p)) != std::string::npos;) {
    t.replace(p, co.size(), na);
    m.replace(p, co.size(), na);
    p += na.size();
  }
}
void bez_pogrubienia(std::string& t) {
  zamien_bez_wielkosci(t, "<b>", "");
  zamien_bez_wielkosci(t, "</b>", "");
}
// Empty values at the end of a list disappear too: "0.1234", CR LF, CR LF becomes "0.1234".
void bez_koncowych_wierszy(std::string& t) {
  while (t.ends_with(crlf)) t.resize(t.size() - crlf.size());
}

/// The table of `ht` holding `tt` (tabela_z_tekstem), as a view into `ht`.
std::string_view tabela(std::string_view ht, std::string_view tt) {
  if (tt.empty()) return {};
  const auto p = ht.find(tt);
  // The position is unsigned: below 5 the subtraction that follows would wrap round and the search
  // would start from the end of the text.
  if (p == std::string_view::npos || p < 5) return {};
  // The last "<table" whose final letter lies at or before the text.
  const auto od = ht.rfind("<table", p - 5);
  if (od == std::string_view::npos) return {};
  // The first closing tag ends the view, so with a table nested inside, the view stops at the end
  // of the inner one.
  const auto do_ = ht.find("</table>", od);
  return ht.substr(od, do_ == std::string_view::npos ? std::string_view::npos : do_ - od);
}

// `krotko` has one line per document, the first line of its description; `pelne` has both of its
// text cells with their line breaks.
struct podstawy {
  std::string krotko, pelne;
};

/// The documents a section rests on, short and in full.
podstawy dokumenty(std::string_view strona) {
  podstawy w;
  std::string_view t = tabela(strona, "DOKUMENTY BĘDĄCE PODSTAWĄ");
  // A style mark opens a document's row. The cell carrying it is passed over and the two cells
  // after it are kept as a and b.
  while (zawiera(t, "vertical-align:top;")) {
    tnij(t, "vertical-align:top;");
    std::string_view r = blok(t, "vertical-align:top;");
    komorka(r);
    tnij(r, "<td");
    pomin(r, '>');
    // Keeps the start of the first text cell, because the next cut moves r past it and the short
    // form is taken from the raw cell further down.
    std::string_view krotki = r;
    std::string a(tnij(r, "</td>"));
    tnij(r, "<td");
    pomin(r, '>');
    std::string b(tnij(r, "</td>"));
    for (auto* x : {&a, &b}) {
      // A "<br>" the page follows with its line break gives that one line break alone.
      zamien(*x, "\\n", "\n");
      zamien_bez_wielkosci(*x, "<br>\n", "<br>");
      zamien_bez_wielkosci(*x, "<br>", "\n");
      // Existing CR LF pairs become LF first; otherwise the next replacement would turn "\r\n"
      // into "\r\r\n".
      zamien(*x, "\r\n", "\n");
      zamien(*x, "\n", crlf);
    }
    w.pelne += a + std::string(crlf) + b + std::string(crlf);
    const std::string ka(tnij(krotki, "</td>"));
    // Without a "<br>" find gives npos and the minimum keeps the whole cell. "<b>Akt</b><br>nr 5"
    // gives "Akt" once the bold tags are gone.
    std::string f = ka.substr(0, std::min(ka.size(), ka.find("<br>")));
    bez_pogrubienia(f);
    dopisz(w.krotko, f);
  }
  return w;
}

/// The run of digits and commas that ends right before position `koniec` of `t`, with the
/// digit groups of three before it that single blanks part from it ("1 234").
std::string liczba_przed(std::string_view t, size_t koniec) {
  // The cast is needed because bytes of UTF-8 letters may be negative as char, which isdigit does
  // not accept.
  auto cyfra = [&t](size_t i) { return std::isdigit(static_cast<unsigned char>(t[i])) != 0; };
  size_t p = koniec;
  while (p > 0 && (cyfra(p - 1) || t[p - 1] == ',')) --p;
  // A group of thousands: three digits with no comma after the blank, a digit before it.
  auto grupa = [&](size_t od) {
    // The first test also keeps the three indexes below `koniec`. A comma may follow the group: in
    // "1 234,56" the group "234" is accepted.
    return od + 3 <= koniec && cyfra(od) && cyfra(od + 1) && cyfra(od + 2) && (od + 3 == koniec || !cyfra(od + 3));
  };
  // Joins one group per round, from right to left: "1 234 567" starts at "567", takes in "234",
  // then "1", and comes back as "1234567".
  while (p >= 2 && t[p - 1] == ' ' && cyfra(p - 2) && grupa(p)) {
    size_t q = p - 1;
    while (q > 0 && cyfra(q - 1)) --q;
    // More than three digits to the left belong to another number: "2024 500" gives "500".
    if (p - 1 - q > 3) break;
    p = q;
  }
  std::string s(t.substr(p, koniec - p));
  std::erase(s, ' ');
  return s;
}

// Reads the parcels of a land register. Every parcel adds one entry to nr_dz, idd, sposob_korz,
// nr_kw_dawnej and pow_ew, an empty one where the page has no value, so that entries at the same
// place belong to the same parcel. The locations do not follow this rule, as a parcel may have
// several.
void dzial_1o_grunty(wiersz_trap_kw& w, std::string_view strona, bool dz1, const identyfikator_dzialki_kw& identyfikator) {
  std::string uzytki;
  std::string_view t = tabela(strona, "Działki ewidencyjne");
  while (zawiera(t, "Numer działki</td>")) {
    tnij(t, "Numer działki</td>");
    std::string_view b = blok(t, "Numer działki</td>");
    std::string_view wiersz = tnij(b, "</tr>");
    const std::string nr = komorka(wiersz);
    dopisz(w.nr_dz, nr);
    std::string id;
    if (zawiera(b, "Identyfikator działki</td>")) {
      tnij(b, "Identyfikator działki</td>");
      std::string_view p = tnij(b, "</tr>");
      pomin(p, '>');
      // When the identifier is written as a link, the view stands at the link's opening tag, which
      // has to be passed to reach the text.
      if (p.starts_with("<a target")) pomin(p, '>');
      id = przed(p, '<');
    }
    // The lookup is a fallback for a page without an identifier; the function object may be empty
    // and is tested before the call. It needs w.kw to be set already.
    if (id.empty() && identyfikator) id = identyfikator(w.kw, nr);
    dopisz(w.idd, id);
    if (zawiera(b, "Obręb ewidencyjny")) {
      tnij(b, "Obręb ewidencyjny");
      tnij(b, "</tr>");
    }
    // Bounds the list of locations. The former registers further down are numbered "Lp. n." too:
    // with one location, the search for "Lp. 2." would otherwise run on into their list. b itself
    // is not moved, as the next steps search it.
    std::string_view l = zawiera(b, "Sposób korzystania</td>")                  ? blok(b, "Sposób korzystania</td>")
                    : zawiera(b, "Przyłączenie <i>(obszar)</i></td>") ? blok(b, "Przyłączenie <i>(obszar)</i></td>")
                                                                        : b;
    for (int i = 1;; ++i) {
      const std::string lp = "Lp. " + std::to_string(i) + ".</td>";
      if (!zawiera(l, lp)) break;
      tnij(l, lp);
      tnij(l, "</td>");
      const std::string v = komorka(l);
      dopisz(w.polozenie_all, v);
      // polozenie collects locations without repeats over the parcels, while polozenie_all keeps
      // every one. The test is for a substring, so a location that is part of an already listed
      // text is left out.
      if (!zawiera(w.polozenie, v)) dopisz(w.polozenie, v);
    }
    if (zawiera(b, "Sposób korzystania</td>")) {
      tnij(b, "Sposób korzystania</td>");
      std::string_view u = tnij(b, "</tr>");
      const std::string v = komorka(u);
      dopisz(w.sposob_korz, v);
      if (!zawiera(uzytki, v)) dopisz(uzytki, v);
    } else {
      // The empty line keeps the entries in step with nr_dz.
      dopisz(w.sposob_korz, "");
    }
    std::string dawne;
    if (zawiera(b, "Numer księgi dawnej</td>")) {
      // Works on a copy of the view, since the area is still to be read from b.
      std::string_view q = b;
      tnij(q, "Numer księgi dawnej</td>");
      q = q.substr(0, q.find("<td class=\"csEmptyLine\""));
      for (int i = 1;; ++i) {
        const std::string lp = "Lp. " + std::to_string(i) + ".</td>";
        if (!zawiera(q, lp)) break;
        tnij(q, lp);
        dawne += komorka(q) + ", ";
      }
      // Takes off the ", " put after the last number: "A, B, " becomes "A, B".
      if (dawne.size() >= 2) dawne.resize(dawne.size() - 2);
    }
    dopisz(w.nr_kw_dawnej, dawne);
    // Takes the cell next to the label in the same row: a cell "0,1234 HA" is stored as "0.1234".
    // Without the label b is emptied and an empty entry is stored.
    tnij(b, "Przyłączenie");
    std::string_view a = tnij(b, "</tr>");
    tnij(a, "</td>");
    dopisz(w.pow_ew, obszar_dzialki_kw(komorka(a)));
  }
  if (!uzytki.empty() && !dz1) {
    uzytki.resize(uzytki.size() - crlf.size());
    // polozenie normally still ends with CR LF here, so the added one leaves an empty line between
    // the locations and the land uses.
    w.polozenie += std::string(crlf) + uzytki;
  }
  std::string_view o = tabela(strona, "Obszar całej nieruchomości</td>");
  tnij(o, "Obszar całej nieruchomości</td>");
  w.pow_nier = komorka(o);
}

// Reads the premises table r. ulica, nr_bud and nr_lok are overwritten with each address, so the
// last one stays, while polozenie_all collects them all.
void dzial_1o_lokal(wiersz_trap_kw& w, std::string_view r) {
  w.rodzaj_kw = 2;
  std::string_view l = blok(r, "Przeznaczenie lokalu<");
  for (int i = 1;; ++i) {
    const std::string lp = "Lp. " + std::to_string(i) + ".</td>";
    if (!zawiera(l, lp)) break;
    tnij(l, lp);
    tnij(l, "</td>");
    std::string loc = komorka(l);
    tnij(l, "Numer lokalu</td>");
    w.ulica = komorka(l);
    // Empty parts are left out with their separators: cells "Miasto", "Polna", "5" and "7" give
    // "Miasto; Polna 5 lok. 7".
    if (!w.ulica.empty()) loc += "; " + w.ulica;
    // Steps over the rest of the closing tag that komorka left at the front of l.
    pomin(l, '>');
    w.nr_bud = komorka(l);
    if (!w.nr_bud.empty()) loc += " " + w.nr_bud;
    pomin(l, '>');
    w.nr_lok = komorka(l);
    if (!w.nr_lok.empty()) loc += " lok. " + w.nr_lok;
    dopisz(w.polozenie_all, loc);
    if (!zawiera(w.polozenie, loc)) dopisz(w.polozenie, loc);
  }
  // From here r is used up from label to label, so the fields are found only in this order. The
  // test before each cut matters: cutting at an absent label would empty r and lose the fields
  // after it.
  if (zawiera(r, "Przeznaczenie lokalu</td>")) {
    tnij(r, "Przeznaczenie lokalu</td>");
    w.przezn_lok = komorka(r);
    // Adds a second line to the heading text, which dzial_1o must therefore have stored before.
    if (!w.przezn_lok.empty()) w.rodzaj += std::string(crlf) + w.przezn_lok;
  }
  if (zawiera(r, ">Opis lokalu")) {
    tnij(r, ">Opis lokalu");
    tnij(r, "</td>");
    w.opis_lok = komorka(r);
  }
  if (zawiera(r, ">Opis pomie")) {
    tnij(r, ">Opis pomie");
    tnij(r, "</td>");
    w.opis_pom_przyn = komorka(r);
  }
  if (zawiera(r, "Kondygnacja</td>")) {
    tnij(r, "Kondygnacja</td>");
    w.kondygnacja = komorka(r);
  }
  if (zawiera(r, ">Pole powierzchni użytkowej")) {
    tnij(r, ">Pole powierzchni użytkowej");
    tnij(r, "</td>");
    // Both areas get the cell's text as it stands, without the conversion to hectares used for
    // parcels.
    w.pow_nier = w.pow_ew = komorka(r);
  }
}

void dzial_1o(wiersz_trap_kw& w, std::string_view strona, bool dz1, const identyfikator_dzialki_kw& identyfikator) {
  w.rodzaj_kw = 0;
  std::string_view h = strona;
  tnij(h, "<h3 ");
  w.rodzaj = komorka(h);
  // A table with a "Lokal" cell makes it a register of premises; the callee then changes rodzaj_kw
  // from 0 to 2.
  if (const std::string_view lokal = tabela(strona, ">Lokal</td>"); !lokal.empty())
    dzial_1o_lokal(w, lokal);
  else
    dzial_1o_grunty(w, strona, dz1, identyfikator);
  const auto d = dokumenty(strona);
  w.podstawa1 = d.krotko;
  w.podstawa1_pelna = d.pelne;
}

/// One person's row of a share list into wlasc. `malz`: the marital count of the list;
/// `kazdy`: every marital share counts (the perpetual usufructuaries), else only a row's first.
void osoba(wiersz_trap_kw& w, std::string_view r, int& malz, bool kazdy) {
  std::vector<std::string> udzialy;
  while (zawiera(r, "Lp. ")) {
    tnij(r, "Lp. ");
    tnij(r, "</td>");
    tnij(r, "</td>");
    const std::string s = komorka(r);
    pomin(r, '<');
    const std::string k = komorka(r);
    // Marital shares are marked with a trailing "m" for the loop below. malz counts them across
    // the list, so an odd count means the first spouse of a pair and an even one the second.
    if (k == "WSPÓLNOŚĆ USTAWOWA MAJĄTKOWA MAŁŻEŃSKA") {
      if (kazdy || udzialy.empty()) ++malz;
      udzialy.push_back(s + "m");
    } else {
      udzialy.push_back(s);
    }
  }
  // The shares are used up; the person's description is the cell after the one passed over here,
  // read up to "</td>" so that tags inside it do not cut it short.
  tnij(r, "<tr>");
  komorka(r);
  tnij(r, "</td>");
  pomin(r, '>');
  std::string d(tnij(r, "</td>"));
  bez_pogrubienia(d);
  // A copy of each share is taken because the mark is removed from it. A person with two shares
  // gets two entries with the same description.
  for (std::string u : udzialy) {
    if (!u.ends_with('m')) {
      dopisz(w.wlasc, u + " " + d);
      if (zawiera(r, "Rola instytucji")) {
        tnij(r, "Rola instytucji</td>");
        dopisz(w.wlasc, "Rola instytucji: " + komorka(r));
      }
      w.wlasc += crlf;
      continue;
    }
    u.pop_back();
    // The first spouse writes an entry with a placeholder, the second fills it in. For A and B
    // with share 1/1, A gives "1/1 A" over "{wspolmalzonek}", and B turns the second line into
    // "B". The replacement covers all open placeholders, so a first spouse with two shares is
    // completed in both entries.
    if (malz % 2 == 1)
      w.wlasc += u + " " + d + std::string(crlf) + "{wspolmalzonek}" + std::string(crlf) + std::string(crlf);
    else
      zamien(w.wlasc, "{wspolmalzonek}", d);
  }
}

/// The person rows of a share list's table.
void osoby(wiersz_trap_kw& w, std::string_view t, bool kazdy) {
  // Starts at zero for each list, so spouses are paired within one list.
  int malz = 0;
  constexpr std::string_view znacznik = "<td class=\"csCOpis\"";
  while (zawiera(t, znacznik)) {
    tnij(t, znacznik);
    const auto nast = t.find(znacznik);
    // The row ends 12 characters before the next marker. The check against 12 prevents an unsigned
    // wrap; a closer marker gives an empty row, which adds nothing.
    osoba(w, t.substr(0, nast == std::string_view::npos ? nast : nast >= 12 ? nast - 12 : 0), malz, kazdy);
  }
}

void dzial_2(wiersz_trap_kw& w, std::string_view strona) {
  // The perpetual usufructuaries are read after their own heading, not as owners.
  std::string reszta(strona.substr(0, strona.find("Użytkownicy wieczyści")));
  while (zawiera(reszta, "Lista wskazań udziałów")) {
    // An own copy, not a view: the erase below changes the text a view would point into.
    const std::string t(tabela(reszta, "Lista wskazań udziałów"));
    // A list standing in no table: nothing more to read (its text would stay in place).
    if (t.empty()) break;
    // Removing the table just read lets the next round find the next list. Each round shortens the
    // text, so the loop ends.
    reszta.erase(reszta.find(t), t.size());
    osoby(w, t, false);
  }
  const auto d = dokumenty(strona);
  // The documents of this section also serve as the row's general `podstawa`.
  w.podstawa = w.podstawa2 = d.krotko;
  w.podstawa2_pelna = d.pelne;
  if (zawiera(strona, "Użytkownicy wieczyści")) {
    std::string_view u = strona;
    tnij(u, "Użytkownicy wieczyści");
    dopisz(w.wlasc, "Użytkownicy wieczyści:");
    // Only the first list after the heading is read, with every marital share counted.
    osoby(w, tabela(u, "Lista wskazań udziałów"), true);
  }
  if (zawiera(strona, "Właściciele wyodrębnionych lokali")) {
    std::string_view t = tabela(strona, "Właściciele wyodrębnionych lokali");
    constexpr std::string_view etykieta = "Numer udziału w prawie</td>";
    while (zawiera(t, etykieta)) {
      tnij(t, etykieta);
      const auto nast = t.find(etykieta);
      // Leaves off the 30 characters before the next label, with the same protection against an
      // unsigned wrap as in osoby.
      std::string_view r = t.substr(0, nast == std::string_view::npos ? nast : nast >= 30 ? nast - 30 : 0);
      tnij(r, "</td>");
      tnij(r, "</td>");
      tnij(r, "</td>");
      tnij(r, ">");
      const std::string s(przed(r, '<'));
      tnij(r, "Numer księgi</td>");
      tnij(r, ">");
      const std::string k = bez_spacji(przed(r, '<'));
      tnij(r, "Numer lokalu</td>");
      tnij(r, ">");
      const std::string l(przed(r, '<'));
      // Share "1/4", register "K" and premises "7" give the line "1/4 K (lokal nr 7)".
      dopisz(w.wlasc, s + " " + k + " (lokal nr " + l + ")");
    }
  }
}

// Each right adds two lines, its kind and its wording, empty when a label is absent; the kind must
// come first in the block, as r only moves forward.
void dzial_1sp(wiersz_trap_kw& w, std::string_view strona) {
  std::string_view t = tabela(strona, "Numer prawa</td>");
  while (zawiera(t, "Numer prawa</td>")) {
    tnij(t, "Numer prawa</td>");
    std::string_view r = blok(t, "Numer prawa</td>");
    tnij(r, "Rodzaj prawa</td>");
    dopisz(w.dzial1sp, komorka(r));
    tnij(r, "Treść prawa</td>");
    dopisz(w.dzial1sp, komorka(r));
  }
  const auto d = dokumenty(strona);
  w.podstawa1sp = d.krotko;
  w.podstawa1sp_pelna = d.pelne;
}

/// The cell after the label: past its ">", up to "</td", lines where "<br>" stood.
std::string wartosc_po(std::string_view& r, std::string_view etykieta, bool pogrubienie) {
  tnij(r, etykieta);
  pomin(r, '>');
  // Reads up to the closing cell tag, not to the first "<" as komorka does, so text after a "<br>"
  // is kept. Tags other than "<br>", and bold ones unless asked for, stay in the value.
  std::string v(tnij(r, "</td"));
  zamien_bez_wielkosci(v, "<br>", crlf);
  if (pogrubienie) bez_pogrubienia(v);
  return v;
}

// Each entry gives its kind, its wording and then one line for every further data cell in its
// block. r moves forward through the calls, so their order must follow the page.
void dzial_3(wiersz_trap_kw& w, std::string_view strona) {
  std::string_view t = tabela(strona, "Numer wpisu</td>");
  while (zawiera(t, "Numer wpisu</td>")) {
    tnij(t, "Numer wpisu</td>");
    std::string_view r = blok(t, "Numer wpisu</td>");
    dopisz(w.dzial3, wartosc_po(r, "Rodzaj wpisu</td>", false));
    dopisz(w.dzial3, wartosc_po(r, "Treść wpisu</td>", false));
    constexpr std::string_view dane = "</td><td class=\"csDane\" width=\"45%\"";
    while (zawiera(r, dane)) {
      tnij(r, dane);
      pomin(r, '>');
      std::string v(tnij(r, "</td"));
      bez_pogrubienia(v);
      dopisz(w.dzial3, v);
    }
  }
  const auto d = dokumenty(strona);
  // Copied before the documents of this page are appended, which makes it the variant without
  // them.
  w.dzial3_bez_podstawy = w.dzial3;
  w.dzial3 += std::string(crlf) + d.krotko;
  w.podstawa3 = d.krotko;
  w.podstawa3_pelna = d.pelne;
}

// Each mortgage or claim gives two lines in dzial4, kind and sum, and its kind alone in
// dzial4_rodzaj. As in dzial_3, the variant without documents is copied before they are appended.
void dzial_4(wiersz_trap_kw& w, std::string_view strona) {
  constexpr std::string_view numer = "Numer hipoteki (roszczenia)</td>";
  std::string_view t = tabela(strona, numer);
  while (zawiera(t, numer)) {
    tnij(t, numer);
    std::string_view r = blok(t, numer);
    const std::string rodzaj = wartosc_po(r, "Rodzaj hipoteki (roszczenia)</td>", false);
    dopisz(w.dzial4, rodzaj);
    dopisz(w.dzial4_rodzaj, rodzaj);
    dopisz(w.dzial4, wartosc_po(r, "Suma (słownie), waluta</td>", true));
  }
  const auto d = dokumenty(strona);
  w.dzial4_bez_podstawy = w.dzial4;
  w.dzial4 += std::string(crlf) + d.krotko;
  w.podstawa4 = d.krotko;
  w.podstawa4_pelna = d.pelne;
}

}  // namespace

std::string tabela_z_tekstem(std::string_view ht, std::string_view tt) { return std::string(tabela(ht, tt)); }

std::string obszar_dzialki_kw(std::string_view a) {
  const auto ha = a.find(" HA");
  const bool hektary = ha != std::string_view::npos;
  // Hectares take precedence even when " M2" stands earlier in the cell; if no number precedes "
  // HA", the result is empty and square metres are not tried.
  const auto koniec = hektary ? ha : a.find(" M2");
  if (koniec == std::string_view::npos) return {};
  std::string s = liczba_przed(a, koniec);
  if (s.empty()) return {};
  if (const auto p = s.find(','); p != std::string::npos) s[p] = '.';
  // Only the first comma became a point, so "1,2,3" still holds a comma and is refused; a lone
  // comma has become "." and is refused too.
  if (s.find_first_not_of("0123456789.") != std::string::npos || s == ".") return {};
  const double v = txt_float(s) / (hektary ? 1.0 : 10000.0);
  return liczba_txt(v, 4);
}

void czytaj_strone_kw(wiersz_trap_kw& w, std::string_view html, std::string_view tytul, bool dz1,
                      const identyfikator_dzialki_kw& identyfikator) {
  std::string strona(html);
  // Quotes stored as backslash and quote become plain ones; labels with attributes, such as
  // class="csCOpis", would not match otherwise. The views of the section readers point into this
  // copy, which lives until they return.
  zamien(strona, "\\\"", "\"");
  if (zawiera(tytul, "OZNACZENIE NIER")) dzial_1o(w, strona, dz1, identyfikator);
  // The tests are independent of each other, but the title of the rights list does not match here:
  // it has "WŁASNOŚCIĄ", with C where this word has Ć.
  if (zawiera(tytul, "WŁASNOŚĆ")) dzial_2(w, strona);
  if (zawiera(tytul, "SPIS PRAW ZWIĄZANYCH Z WŁASNOŚCIĄ")) dzial_1sp(w, strona);
  if (zawiera(tytul, "PRAWA, ROSZCZENIA")) dzial_3(w, strona);
  if (zawiera(tytul, "HIPOTEKA")) dzial_4(w, strona);
}

std::string identyfikator_z_projektu(kit::db::store& db, std::string_view kw, std::string_view nr) {
  // An empty number would make the pattern "%%", which fits any stored text.
  if (kw.empty()) return {};
  for (const auto& r : obj_lista(&db,
                                 "(typ=?) and ((" + kodek_obj::schemat_2015().sql(czlon_rej::numer_kw) + " like ?) or (" +
                                     kodek_obj::schemat_2015().sql(czlon_rej::numer_ekw) + " like ?))",
                                 {std::string("EGB_DzialkaEwidencyjna"), "%" + std::string(kw) + "%",
                                  "%" + std::string(kw) + "%"},
                                 "id,attr")) {
    const auto attr = kol_json(r, "Attr");
    const auto numery = kw_numery(wsk(attr));
    // The query only narrows the choice, as "like" also finds the number inside a longer one; here
    // it must equal one of the parcel's numbers.
    const bool ma = std::ranges::count(numery.starsze, std::string(kw)) > 0 ||
                    std::ranges::count(numery.elektroniczne, std::string(kw)) > 0;
    if (!ma) continue;
    const std::string idd = json_txt(kodek_obj::schemat_2015().nazwa(czlon_rej::id_dzialki), wsk(attr));
    // Either of the two forms of the number part may match `nr`, and the first matching parcel is
    // returned.
    if (id_dz_czesc(idd, czesc_id::numer, true) == nr || id_dz_czesc(idd, czesc_id::numer, false) == nr) return idd;
  }
  return {};
}

wiersz_trap_kw czytaj_kw(kit::db::store& db, std::string_view kw, bool dz1) {
  wiersz_trap_kw w;
  // Set before the pages are read, because the parcel lookup takes the number from the row.
  w.kw = std::string(kw);
  const auto strony = db.execute_list("select tag,opis from dok where (typ=?) and (nazwa=?) order by sort",
                                      {int64_t{3}, std::string(kw)});
  const identyfikator_dzialki_kw z_projektu = [&db](std::string_view k, std::string_view nr) {
    return identyfikator_z_projektu(db, k, nr);
  };
  // When the query fails, the row comes back with its number and empty texts.
  if (strony)
    for (const auto& r : strony->rows) {
      // A column that holds no text, such as a null, is read as "".
      auto tekst = [&r](size_t i) {
        return std::holds_alternative<std::string>(r[i]) ? std::get<std::string>(r[i]) : std::string();
      };
      czytaj_strone_kw(w, tekst(0), tekst(1), dz1, z_projektu);
    }
  // Trimming earlier would join values of two pages: "1" and "2" would become "12" instead of two
  // lines.
  for (auto* c : {&w.nr_dz, &w.pow_ew, &w.polozenie, &w.rodzaj, &w.wlasc, &w.podstawa, &w.dzial3, &w.dzial4})
    bez_koncowych_wierszy(*c);
  return w;
}

}  // namespace dira
