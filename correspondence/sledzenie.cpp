/*
 * Fills two kinds of data into an address table: posting numbers taken from a file and shipment
 * histories asked of a SOAP service. For numbers, importuj_numery turns a workbook or HTML table
 * into plain rows and zapisz_nr_nad matches each to an address row. For statuses the order is
 * wiersze_do_statusow, then odczytaj_statusy, then zapisz_statusy. The middle step works on
 * copies, and the row id alone ties its results back to the table.
 */
#include "correspondence/sledzenie.h"

#include <QString>
#include <cctype>
#include <fstream>

#include "common/konwersje.h"
#include "kit/io/workbook.h"
#include "kit/net/soap.h"

namespace dira {

namespace fs = std::filesystem;

namespace {

// A column the table does not have and a null value both read as "", so callers can compare
// without checking either.
std::string kol(const kit::mem::table& t, std::string_view f) {
  return t.find_field(f) >= 0 && !t.is_null(f) ? t.as_text(f) : std::string();
}

std::string trim_spacje(std::string_view s) { return obetnij_spacje(s); }

// The words of a name (blanks between).
std::vector<std::string> slowa(std::string_view s) {
  std::vector<std::string> w;
  std::string b;
  for (const char c : s) {
    if (c == ' ') {
      if (!b.empty()) w.push_back(std::move(b));
      // A moved-from string has an unspecified value, so it is cleared before the next word is
      // collected.
      b.clear();
    } else {
      b += c;
    }
  }
  if (!b.empty()) w.push_back(std::move(b));
  return w;
}

// Whether `czesc` (one or more words) stands in `nazwa` as whole words in a row.
bool ma_slowa(const std::vector<std::string>& nazwa, std::string_view czesc) {
  // Compares runs of whole words: in JAN MARIA KOWALSKI the part "MARIA KOWALSKI" is found at i =
  // 1, while "JAN KOWALSKI" is not found because MARIA stands between. An empty part matches
  // nothing.
  const auto c = slowa(czesc);
  if (c.empty() || c.size() > nazwa.size()) return false;
  for (size_t i = 0; i + c.size() <= nazwa.size(); ++i)
    if (std::equal(c.begin(), c.end(), nazwa.begin() + static_cast<std::ptrdiff_t>(i))) return true;
  return false;
}

}  // namespace

std::string komorka_nr(std::string_view s) {
  std::string t = trim_spacje(s);
  // The no-break space is two bytes in UTF-8, hence the erase of 2; the search repeats until none
  // is left anywhere in the text.
  for (size_t p; (p = t.find("\xC2\xA0")) != std::string::npos;) t.erase(p, 2);
  if (t.size() >= 2 && t.front() == '?' && t.back() == '?') t = t.substr(1, t.size() - 2);
  return t;
}

std::string nazwa_nr(std::string_view s) {
  std::string t;
  for (const char c : s)
    if (c == '\n') t += ' ';
    else if (c != '\r') t += c;
  t = trim_spacje(t);
  // Goes through QString because upper-casing byte by byte would not handle UTF-8 letters of more
  // than one byte.
  return QString::fromStdString(t).toUpper().toStdString();
}

std::optional<int64_t> zapisz_nr_nad(kit::mem::table& tadr, std::string_view nr_nad, std::string_view nazwa,
                                     std::string_view ulica, std::string_view nra, std::string_view nrl,
                                     std::string_view kod) {
  const std::string n = nazwa_nr(nazwa), u = nazwa_nr(ulica);
  // Tests the row the cursor is on. Street is normalised on both sides; house, flat and postcode
  // are compared as given, so an empty value matches only an empty or null cell.
  auto adres = [&] {
    return nazwa_nr(kol(tadr, "ulica")) == u && kol(tadr, "nra") == nra && kol(tadr, "nrl") == nrl &&
           kol(tadr, "kod") == kod;
  };
  // Writes to the current row, replacing a number already there. When the post fails the result is
  // nullopt, which the caller cannot tell from no match.
  auto nadaj = [&]() -> std::optional<int64_t> {
    tadr.edit();
    tadr.set("nr_nadania", std::string(nr_nad));
    if (!tadr.post()) return std::nullopt;
    return tadr.as_int("id");
  };
  // The whole table is searched for the exact name first, so an exact match far down wins over a
  // looser one nearer the top.
  for (bool ok = tadr.first(); ok && !tadr.eof(); ok = tadr.next())
    if (nazwa_nr(kol(tadr, "nazwa")) == n && adres()) return nadaj();
  // The words in another order: the first word and the rest, each as whole words (JAN is no
  // part of JANINA).
  const auto p = n.find(' ');
  // A name of one word has no rest to look for, so the looser search does not apply.
  if (p == std::string::npos) return std::nullopt;
  const std::string pierwsze = n.substr(0, p), reszta = trim_spacje(n.substr(p + 1));
  for (bool ok = tadr.first(); ok && !tadr.eof(); ok = tadr.next()) {
    const auto w = slowa(nazwa_nr(kol(tadr, "nazwa")));
    // "JAN KOWALSKI" splits into JAN and KOWALSKI and so fits the row "KOWALSKI JAN". Further
    // words in the row's name do no harm: "KOWALSKI JAN PIOTR" fits too, provided the address
    // agrees.
    if (ma_slowa(w, pierwsze) && ma_slowa(w, reszta) && adres()) return nadaj();
  }
  return std::nullopt;
}

namespace {

struct wiersz_numeru {
  std::string nr, nazwa, ulica, nra, nrl, kod;
};

// The HTML table form: rows after the heading, cells written <td>="value".
std::vector<wiersz_numeru> z_html(const std::string& t) {
  std::vector<wiersz_numeru> r;
  // Finds the heading row; the loop searches on from behind it, so the heading yields no record.
  size_t p = t.find("<tr>");
  if (p == std::string::npos) return r;
  p += 4;
  while ((p = t.find("<tr>", p)) != std::string::npos) {
    p += 4;
    // For the last row find gives npos, and min turns that into the end of the text. Cells at or
    // beyond this bound belong to the next row.
    const size_t koniec = std::min(t.find("<tr>", p), t.size());
    std::vector<std::string> k;
    for (size_t q = p; k.size() < 8;) {
      const size_t a = t.find("<td>=\"", q);
      if (a == std::string::npos || a >= koniec) break;
      // The opening mark is 6 characters long, so the value begins at a + 6. In <td>="123" the
      // closing quote is at a + 9 and the length comes out as 9 - 6 = 3.
      const size_t b = t.find('"', a + 6);
      if (b == std::string::npos) break;
      k.push_back(t.substr(a + 6, b - a - 6));
      q = b + 1;
    }
    // Pads a short row with empty cells so that the indexes up to 7 below are valid. Cells 2 and 6
    // are not used.
    k.resize(8);
    if (!k[0].empty()) r.push_back({k[0], k[1], k[3], k[4], k[5], k[7]});
  }
  return r;
}

}  // namespace

wynik_numerow importuj_numery(kit::mem::table& tadr, const fs::path& plik, uklad_numerow u) {
  wynik_numerow w;
  std::vector<wiersz_numeru> wiersze;
  // The file is tried as a workbook whatever its extension. Only the nadawczy layout falls back to
  // HTML; for statusy a file that does not load leaves odczytany false and changes no row.
  auto wb = kit::io::workbook::load(plik);
  if (wb && wb->sheet_count() > 0) {
    const auto& s = wb->at(0);
    // Columns (1-based): number, name, street, house, flat, postcode.
    const int c[6] = {u == uklad_numerow::nadawczy ? 1 : 21, u == uklad_numerow::nadawczy ? 2 : 3,
                      u == uklad_numerow::nadawczy ? 4 : 5,  u == uklad_numerow::nadawczy ? 5 : 6,
                      u == uklad_numerow::nadawczy ? 6 : 7,  8};
    // Starts at row 1 with no heading skipped: a heading with text in the number column goes
    // through the matching like any other row and is listed in nieprzypisane if nothing fits.
    for (int r = 1; r <= s.used_rows(); ++r) {
      const std::string nr = komorka_nr(s.text(r, c[0]));
      if (nr.empty()) continue;
      wiersze.push_back({nr, komorka_nr(s.text(r, c[1])), komorka_nr(s.text(r, c[2])), komorka_nr(s.text(r, c[3])),
                         komorka_nr(s.text(r, c[4])), komorka_nr(s.text(r, c[5]))});
    }
    w.odczytany = true;
  } else if (u == uklad_numerow::nadawczy) {
    std::ifstream f(plik, std::ios::binary);
    if (!f) return w;
    const std::string t((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    wiersze = z_html(t);
    // A table with only its heading counts as read, though it gives no rows.
    w.odczytany = t.find("<tr>") != std::string::npos;
  }
  const auto bm = tadr.get_bookmark();
  {
    // The inner block ends the life of wyl before the cursor is put back on the row it had at the
    // start.
    kit::mem::controls_off wyl(tadr);
    for (const auto& x : wiersze) {
      if (zapisz_nr_nad(tadr, x.nr, x.nazwa, x.ulica, x.nra, x.nrl, x.kod)) ++w.nadane;
      else w.nieprzypisane.push_back(x.nr);
    }
  }
  tadr.go_to(bm);
  return w;
}

// ---------------------------------------------------------------- tracking

std::optional<przesylka> przesylka_z_odpowiedzi(const kit::io::xml_node& body) {
  // Takes the body's first child as the answer element whatever its name, then looks for "return"
  // inside it.
  const kit::io::xml_node* odp = body.children.empty() ? nullptr : &body.children.front();
  const kit::io::xml_node* r = odp ? odp->child("return") : nullptr;
  if (!r) return std::nullopt;
  auto tekst = [](const kit::io::xml_node* n, std::string_view c) {
    const auto* x = n ? n->child(c) : nullptr;
    return x ? x->text : std::string();
  };
  przesylka p;
  p.numer = tekst(r, "numer");
  // An empty or absent status leaves p.status unset, so it stays distinct from a status of 0.
  if (const auto s = tekst(r, "status"); !s.empty()) p.status = std::atoi(s.c_str());
  if (const auto* d = r->child("danePrzesylki")) {
    const std::string* nil = d->attr("xsi:nil");
    // An element marked xsi:nil="true" is present but carries no value, so it counts as no data.
    p.dane = !nil || *nil != "true";
    p.zakonczono = tekst(d, "zakonczonoObsluge") == "true";
    if (const auto* z = d->child("zdarzenia"))
      for (const auto& e : z->children) {
        // Drops a namespace prefix: "ax:zdarzenie" gives "zdarzenie". Without a colon find returns
        // npos, and npos + 1 wraps to 0, so the whole name is kept.
        if (e.qname.substr(e.qname.find(':') + 1) != "zdarzenie") continue;
        p.zdarzenia.push_back({.czas = tekst(&e, "czas"),
                               .kod = tekst(&e, "kod"),
                               .nazwa = tekst(&e, "nazwa"),
                               .jednostka = e.child("jednostka") ? tekst(e.child("jednostka"), "nazwa") : std::string(),
                               .konczace = tekst(&e, "konczace") == "true"});
      }
  }
  return p;
}

std::string odmowa_adresu_sledzenia(const ustawienia_sledzenia& u) {
  // The account travels in the request's header: it goes nowhere but to the service itself.
  const std::string host = kit::net::https_host(u.endpoint);
  if (host.empty())
    return "Adres usługi śledzenia przesyłek musi zaczynać się od https:// - konto nie zostało wysłane.";
  std::string serwer = u.serwer;
  // tolower is undefined for negative values, hence the cast to unsigned char. Only serwer is
  // lowered here; host is compared as https_host returned it.
  for (auto& ch : serwer) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  if (serwer.empty() || host != serwer)
    return "Adres usługi śledzenia przesyłek wskazuje serwer " + host + ", a nie serwer usługi " +
           (u.serwer.empty() ? std::string("(brak)") : u.serwer) + " - konto nie zostało wysłane.";
  return {};
}

odpowiedz_sledzenia sprawdz_przesylke(const ustawienia_sledzenia& u, std::string_view nr_nadania) {
  // Must stay ahead of building and sending the call, since the account's name and password are
  // put into it below.
  if (auto o = odmowa_adresu_sledzenia(u); !o.empty()) return {.p = std::nullopt, .blad = std::move(o)};
  // Blanks, brackets and letters fall away: "(00) 123" is asked as "00123". As only digits remain,
  // the number needs no XML escaping, unlike the namespace.
  std::string cyfry;
  for (const char c : nr_nadania)
    if (c >= '0' && c <= '9') cyfry += c;
  kit::net::soap_call c{.endpoint = u.endpoint,
                        .action = "urn:sprawdzPrzesylkePl",
                        .body_xml = "<ns:sprawdzPrzesylkePl xmlns:ns=\"" + kit::net::xml_text(u.ns_uslugi) +
                                    "\"><ns:numer>" + cyfry + "</ns:numer></ns:sprawdzPrzesylkePl>",
                        .username_token = std::pair(u.konto, u.haslo),
                        .timeout = u.czas,
                        .credentials_host = u.serwer};
  const auto w = kit::net::soap_send(c);
  if (!w.ok) return {.p = std::nullopt, .blad = w.error};
  auto p = przesylka_z_odpowiedzi(*w.body);
  if (!p) return {.p = std::nullopt, .blad = "odpowiedź bez wyniku (return)"};
  return {.p = std::move(p), .blad = {}};
}

std::string tekst_statusu(const przesylka& p) {
  std::string s;
  if (!p.dane) return s;
  // Runs backwards through the events, so for an answer listing A then B the text has B's line
  // first.
  for (auto it = p.zdarzenia.rbegin(); it != p.zdarzenia.rend(); ++it)
    s += it->czas + " " + it->nazwa + " [" + it->kod + "]\r\n";
  return s;
}

std::optional<kit::date_time> data_odbioru(const przesylka& p) {
  for (const auto& z : p.zdarzenia)
    if (z.kod == "P_D" || z.kod == "P_NDZ" || z.kod == "P_OWU") {
      const auto d = txt_data_iso(z.czas.substr(0, 10));
      if (d.days > 100) return d;
      return std::nullopt;
    }
  return std::nullopt;
}

wynik_statusow odczytaj_statusy(const std::vector<status_wiersza>& wiersze,
                                const std::function<odpowiedz_sledzenia(std::string_view)>& pytaj,
                                const std::function<bool(int, int)>& dalej) {
  wynik_statusow w;
  const int n = static_cast<int>(wiersze.size());
  for (int i = 0; i < n; ++i) {
    // Gets the zero-based index and the total, so i is also the number of rows already read.
    // Stopping here or on a failure keeps those rows in w.wiersze, and they can still be written.
    if (dalej && !dalej(i, n)) {
      w.przerwany = true;
      break;
    }
    const auto& x = wiersze[static_cast<size_t>(i)];
    const auto o = pytaj(x.nr_nadania);
    if (!o.blad.empty() || !o.p) {
      w.blad = x.nr_nadania + ": " + (o.blad.empty() ? std::string("brak odpowiedzi") : o.blad);
      break;
    }
    status_wiersza r{.id = x.id, .nr_nadania = x.nr_nadania, .status = std::nullopt, .data_odbioru = std::nullopt};
    // An answer without events says nothing new: the history read before stays.
    const std::string s = tekst_statusu(*o.p);
    // The row is added even without a history, because data_odbioru is worked out separately; with
    // both left unset zapisz_statusy skips it.
    if (s.empty()) ++w.bez_historii;
    else r.status = s;
    r.data_odbioru = data_odbioru(*o.p);
    w.wiersze.push_back(std::move(r));
  }
  return w;
}

std::vector<status_wiersza> wiersze_do_statusow(kit::mem::table& tadr) {
  std::vector<status_wiersza> r;
  const auto bm = tadr.get_bookmark();
  // The trim only decides whether the row has a number; the stored text is passed on unchanged, as
  // sprawdz_przesylke picks out the digits itself.
  for (bool ok = tadr.first(); ok && !tadr.eof(); ok = tadr.next())
    if (!trim_spacje(kol(tadr, "nr_nadania")).empty())
      r.push_back({.id = tadr.as_int("id"), .nr_nadania = kol(tadr, "nr_nadania"), .status = {}, .data_odbioru = {}});
  tadr.go_to(bm);
  return r;
}

void zapisz_statusy(kit::mem::table& tadr, const wynik_statusow& w) {
  const auto bm = tadr.get_bookmark();
  for (const auto& x : w.wiersze) {
    if (!x.status && !x.data_odbioru) continue;
    // Finds the row again by id, not by position, and passes over a result whose row is no longer
    // in the list.
    if (!tadr.locate("id", {x.id})) continue;
    tadr.edit();
    // Each field is written only when set, so an answer lacking a history or a receipt date does
    // not wipe the value already in the row.
    if (x.status) tadr.set("status", *x.status);
    if (x.data_odbioru) tadr.set("data_odbioru", *x.data_odbioru);
    tadr.post();
  }
  tadr.go_to(bm);
}

}  // namespace dira
