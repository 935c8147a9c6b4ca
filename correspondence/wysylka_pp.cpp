/*
 * Turns the marked rows of the address list into files for the postal systems. adresaci_pp copies
 * the rows into plain records, and the later steps work on those instead of the table:
 * linie_envelo makes label lines, while the sheet builders copy the heading from the operator's
 * template and add one row per item. For the hybrid-mail batch partia_neolist has to run first,
 * because it groups the parties and fixes the PDF names; arkusz_neolist and zapisz_zip_neolist
 * must then get that same batch, or the sheet and the ZIP would name different files.
 */
#include "correspondence/wysylka_pp.h"

#include <QString>
#include <fstream>
#include <set>
#include <system_error>

#include "common/konwersje.h"
#include "kit/io/codepage.h"
#include "kit/io/text.h"
#include "kit/io/zip.h"
#include "kit/json/doc.h"
#include "kit/pdf/pdf.h"
#include "kit/report/export.h"

namespace dira {

namespace fs = std::filesystem;

namespace {

// A column the list lacks reads like a null, as empty text; kol_int gives 0 in the same case.
std::string kol(const kit::mem::table& t, std::string_view f) {
  return t.find_field(f) >= 0 && !t.is_null(f) ? t.as_text(f) : std::string();
}
int64_t kol_int(const kit::mem::table& t, std::string_view f) {
  return t.find_field(f) >= 0 && !t.is_null(f) ? t.as_int(f) : 0;
}
bool do_wysylki(const kit::mem::table& t) {
  if (t.find_field("koresp") < 0 || t.is_null("koresp")) return true;  // a new row is marked
  const std::string v = t.as_text("koresp");
  return v != "0" && v != "false";
}

adresat_pp wiersz(const kit::mem::table& t) {
  adresat_pp a;
  a.id = kol_int(t, "id");
  a.lp = static_cast<int>(kol_int(t, "lp"));
  a.nazwa = kol(t, "nazwa");
  a.ulica = kol(t, "ulica");
  a.nra = kol(t, "nra");
  a.nrl = kol(t, "nrl");
  a.kod = kol(t, "kod");
  a.miasto = kol(t, "miasto");
  a.kraj = kol(t, "kraj");
  a.zpo = kol(t, "rez1");
  a.uwagi = kol(t, "uwagi");
  a.osfiz = kol_int(t, "osfiz") != 0;
  a.typ_osoby = static_cast<int>(kol_int(t, "typ_osoby"));
  return a;
}

// The first n characters (not bytes) of UTF-8 text.
std::string znaki(std::string_view s, qsizetype od, qsizetype n) {
  // QString counts UTF-16 units, so a letter such as ą is one character here although it takes two
  // bytes in UTF-8; cutting by bytes could split it.
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).mid(od, n).toStdString();
}
qsizetype dlugosc(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).size(); }

// Column letters to 1-based numbers ("A" 1, "AF" 32).
int kolumna(std::string_view c) {
  int n = 0;
  for (const char x : c) n = n * 26 + (x - 'A' + 1);
  return n;
}

void kopiuj_wiersz(const kit::io::sheet& z, int wz, kit::io::sheet& d, int wd) {
  for (int c = 1; c <= z.row_size(wz); ++c)
    if (z.has_value(wz, c)) {
      if (z.is_number(wz, c)) d.set_number(wd, c, std::stod(z.text(wz, c)));
      else d.set_text(wd, c, z.text(wz, c));
    }
}

}  // namespace

std::vector<adresat_pp> adresaci_pp(kit::mem::table& tadr, const std::vector<int64_t>* ids) {
  std::vector<adresat_pp> r;
  const auto bm = tadr.get_bookmark();
  // With ids the result follows their order, passing over ids not found and rows not marked. An
  // empty vector gives no addressees; only a null pointer means the whole list.
  if (ids) {
    for (const int64_t id : *ids)
      if (tadr.locate("id", {id}) && do_wysylki(tadr)) r.push_back(wiersz(tadr));
  } else {
    for (bool ok = tadr.first(); ok && !tadr.eof(); ok = tadr.next())
      if (do_wysylki(tadr)) r.push_back(wiersz(tadr));
  }
  // Puts the list back on the row it stood on, since both branches move it.
  tadr.go_to(bm);
  return r;
}

std::string kod_kraju(const fs::path& country_json, std::string_view kraj) {
  std::ifstream f(country_json, std::ios::binary);
  // PL is the answer whenever the lookup fails: no file, no country, unreadable JSON, a name not
  // found or an entry without a code.
  if (!f || kraj.empty()) return "PL";
  const std::string b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  auto d = kit::json::doc::parse(kit::io::to_utf8(b, kit::io::codepage::detect));
  if (!d) return "PL";
  auto r = d->root();
  for (size_t i = 0; i < r.size(); ++i) {
    const auto e = r.at(i);
    const auto n = e.find("name_pl");
    if (n && n->str() == kraj) {
      const auto c = e.find("code");
      return c && c->str() ? *c->str() : "PL";
    }
  }
  return "PL";
}

std::vector<std::string> linie_envelo(const std::vector<adresat_pp>& a, const fs::path& country_json) {
  std::vector<std::string> r;
  for (const auto& x : a) {
    std::string imiona, nazwisko, firma;
    if (x.osfiz) {
      // Only the first line of a private party's name is used, and its first word is the surname:
      // "Aaa Bbb Ccc" gives nazwisko Aaa and imiona "Bbb Ccc".
      std::string linia = x.nazwa.substr(0, x.nazwa.find('\r'));
      linia = linia.substr(0, linia.find('\n'));
      if (const auto p = linia.find(' '); p != std::string::npos) {
        nazwisko = linia.substr(0, p);
        imiona = znaki(linia.substr(p + 1), 0, 30);
      }
    } else {
      firma = x.nazwa;
    }
    // Twelve fields in fixed order; the unused ones stay empty to hold the places of the rest, and
    // a TAB follows the last one too.
    const std::string pola[12] = {x.osfiz ? "I" : "B", "",    imiona,   nazwisko, firma,    "",
                                  x.ulica,             x.nra, x.nrl,    x.kod,    x.miasto, kod_kraju(country_json, x.kraj)};
    std::string l;
    for (const auto& p : pola) l += p + "\t";
    r.push_back(l);
  }
  return r;
}

bool zapisz_envelo(const fs::path& plik, const std::vector<std::string>& linie) {
  kit::io::text_writer w(plik, kit::io::codepage::cp1250, "\r\n");
  for (const auto& l : linie) w.line(l);
  return w.close();
}

std::pair<std::string, std::string> podziel_nazwe(std::string_view nazwa) {
  if (dlugosc(nazwa) <= 30) return {std::string(nazwa), {}};
  const QString n = QString::fromUtf8(nazwa.data(), static_cast<qsizetype>(nazwa.size()));
  qsizetype p = 30;
  // Looks back from the 30th character for a space, comma or hyphen and cuts behind it. "Zarząd
  // Dróg i Zieleni w Mieście" has 31 characters and its last break at index 23, so the parts are
  // "Zarząd Dróg i Zieleni w" and "Mieście". With no break the cut falls at 30; the second part
  // holds at most 30 characters.
  for (qsizetype i = 29; i >= 0; --i)
    if (n[i] == ' ' || n[i] == ',' || n[i] == '-') {
      p = i + 1;
      break;
    }
  return {obetnij_spacje(n.left(p).toStdString()), n.mid(p, 30).toStdString()};
}

kit::io::sheet arkusz_enadawca(const kit::io::sheet& szablon, const std::vector<adresat_pp>& a) {
  kit::io::sheet s(szablon.name());
  kopiuj_wiersz(szablon, 1, s, 1);
  int n = 0;
  for (const auto& x : a) {
    // The first party gets number 1 and row 2, under the heading; the number is the position in
    // this sheet, not the list's lp.
    const int r = ++n + 1;
    const auto [c, d] = podziel_nazwe(x.nazwa);
    s.set_text(r, kolumna("A"), std::to_string(n));
    s.set_text(r, kolumna("C"), c);
    if (!d.empty()) s.set_text(r, kolumna("D"), d);
    s.set_text(r, kolumna("E"), x.ulica);
    s.set_text(r, kolumna("F"), x.nra);
    s.set_text(r, kolumna("G"), x.nrl);
    s.set_text(r, kolumna("H"), x.kod);
    s.set_text(r, kolumna("I"), x.miasto);
    s.set_text(r, kolumna("J"), x.kraj.empty() ? "Polska" : x.kraj);
    s.set_text(r, kolumna("S"), "S");
    s.set_text(r, kolumna("T"), "E");
    s.set_number(r, kolumna("U"), 0.25);
    s.set_text(r, kolumna("AF"), "T");
  }
  return s;
}

kit::io::sheet arkusz_pocztex(const kit::io::sheet& szablon, const std::vector<adresat_pp>& a) {
  kit::io::sheet s(szablon.name());
  kopiuj_wiersz(szablon, 1, s, 1);
  // The default row becomes the first consignment's; without a party there is none.
  if (!a.empty()) kopiuj_wiersz(szablon, 2, s, 2);
  // Read from the template and not from s, whose row 2 the first party overwrites.
  auto domyslna = [&](int c) { return szablon.text(2, c); };
  int r = 1;
  for (const auto& x : a) {
    ++r;
    // The postal code goes in as digits alone: 12-345 becomes 12345.
    std::string cyfry;
    for (const char c : x.kod)
      if (c >= '0' && c <= '9') cyfry += c;
    // w[0] is column 1, so the order here is the order of the columns; an entry put in between
    // shifts those after it.
    const std::string w[16] = {"",    domyslna(2), x.nazwa, "",  x.ulica, x.nra,  x.nrl,  cyfry,
                               x.miasto, x.kraj.empty() ? "Polska" : x.kraj, "S", "C", x.uwagi, "R", "0,25", domyslna(16)};
    for (int c = 1; c <= 16; ++c) s.set_text(r, c, w[c - 1]);
  }
  return s;
}

nazwa_neolist nazwa_neolistu(std::string_view nazwa, int typ_osoby, bool firma) {
  nazwa_neolist n;
  if (firma || typ_osoby == 2) {
    n.firma = znaki(nazwa, 0, 150);
    return n;
  }
  // The part before the first comma is split at its first space, surname first, and each piece is
  // shortened to its own limit.
  const std::string czesc(nazwa.substr(0, nazwa.find(',')));
  const auto p = czesc.find(' ');
  if (p == std::string::npos) return n;
  n.nazwisko = znaki(czesc.substr(0, p), 0, 30);
  n.imie = znaki(czesc.substr(p + 1), 0, 15);
  return n;
}

std::vector<pozycja_neolist> partia_neolist(const std::vector<adresat_pp>& a, const opcje_neolist& o) {
  std::vector<pozycja_neolist> p;
  for (const auto& x : a) {
    if (o.polacz) {
      const auto nx = nazwa_neolistu(x.nazwa, x.typ_osoby, o.firma);
      // Parties are joined when their name fields as they will be sent, already shortened, and
      // ulica, nra, nrl, kod and miasto agree. The first such party stays the addressee; later
      // ones go to its dolaczeni.
      auto it = std::find_if(p.begin(), p.end(), [&](const pozycja_neolist& y) {
        const auto& b = y.adresat;
        return nazwa_neolistu(b.nazwa, b.typ_osoby, o.firma) == nx && b.ulica == x.ulica && b.nra == x.nra &&
               b.nrl == x.nrl && b.kod == x.kod && b.miasto == x.miasto;
      });
      if (it != p.end()) {
        it->dolaczeni.push_back(x);
        continue;
      }
    }
    p.push_back({.adresat = x, .dolaczeni = {}, .pdf = {}});
  }
  // Names unique in the batch: Lp numbers the list made may repeat (two lists joined, a number
  // typed by hand), and a second file of one name would replace the first in the ZIP.
  std::set<std::string> uzyte;
  for (auto& y : p) {
    std::string n = o.przedrostek + std::to_string(y.adresat.lp);
    for (const auto& d : y.dolaczeni) n += "_" + std::to_string(d.lp);
    // With prefix L, lp 3 and a joined lp 7 the file is L3_7.pdf; if that is taken, L3_7-2.pdf and
    // L3_7-3.pdf are tried next.
    std::string kandydat = n;
    for (int i = 2; uzyte.contains(kandydat); ++i) kandydat = n + "-" + std::to_string(i);
    uzyte.insert(kandydat);
    y.pdf = kandydat + ".pdf";
  }
  return p;
}

kit::io::sheet arkusz_neolist(const kit::io::sheet& szablon, const std::vector<pozycja_neolist>& p,
                              const opcje_neolist& o) {
  kit::io::sheet s(szablon.name());
  kopiuj_wiersz(szablon, 1, s, 1);
  kopiuj_wiersz(szablon, 2, s, 2);
  int r = 2;
  for (const auto& y : p) {
    ++r;
    const auto& x = y.adresat;
    const auto n = nazwa_neolistu(x.nazwa, x.typ_osoby, o.firma);
    // The template's row 3 supplies the defaults and is written first, so that the party's own
    // values below replace them; column 1 is left empty.
    for (int c = 1; c <= 26; ++c) s.set_text(r, c, c == 1 ? std::string() : szablon.text(3, c));
    const std::pair<const char*, std::string> pola[] = {
        {"C", n.imie},  {"D", n.nazwisko}, {"E", n.firma},    {"F", x.ulica},
        {"G", x.nra},   {"H", x.nrl},      {"I", x.kod},      {"J", x.miasto},
        {"K", x.kraj.empty() ? "Polska" : x.kraj},           {"R", y.pdf}};
    for (const auto& [c, v] : pola) s.set_text(r, kolumna(c), v);
    // An empty zpo leaves the template's default in W.
    if (!x.zpo.empty()) s.set_text(r, kolumna("W"), x.zpo);
  }
  return s;
}

bool zapisz_arkusz(const kit::io::sheet& s, const fs::path& plik) {
  std::error_code ec;
  if (!plik.parent_path().empty()) fs::create_directories(plik.parent_path(), ec);
  kit::io::workbook wb;
  wb.add_sheet(s.name().empty() ? "Arkusz1" : s.name()) = s;
  std::string ext = plik.extension().string();
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext != ".xls") return wb.save(plik).has_value();
  const fs::path xlsx = plik.parent_path() / ("." + plik.stem().string() + ".xlsx");
  const bool ok = wb.save(xlsx).has_value() && kit::report::convert_office(xlsx, plik, kit::report::office_format::xls);
  fs::remove(xlsx, ec);
  return ok;
}

wynik_zip_neolist zapisz_zip_neolist(const fs::path& zip, kit::io::sheet& s, const std::vector<pozycja_neolist>& p,
                                     const fs::path& tmp,
                                     const std::function<bool(const adresat_pp&, const fs::path&)>& pismo) {
  wynik_zip_neolist w;
  std::error_code ec;
  fs::create_directories(tmp, ec);
  std::vector<kit::io::zip_input> wpisy;
  std::vector<fs::path> do_usuniecia;
  // Listed first although the sheet is saved only after the letters; it must be on disk before
  // zip_write runs.
  wpisy.push_back({.name = "neolist.xlsx", .bytes = {}, .file = tmp / "neolist.xlsx", .stored = false});
  for (const auto& y : p) {
    const fs::path cel = tmp / y.pdf;
    fs::remove(cel, ec);
    bool ok = true;
    if (y.dolaczeni.empty()) {
      ok = pismo(y.adresat, cel);
    } else {
      // The joined parties' letters first, the addressee's own last.
      std::vector<fs::path> czesci;
      for (const auto& d : y.dolaczeni) czesci.push_back(tmp / ("d" + std::to_string(d.id) + ".pdf"));
      czesci.push_back(tmp / ("w" + std::to_string(y.adresat.id) + ".pdf"));
      // Stops at the first failed letter. With two joined parties, indexes 0 and 1 are theirs and
      // 2 is the addressee.
      for (size_t i = 0; i < czesci.size() && ok; ++i)
        ok = pismo(i < y.dolaczeni.size() ? y.dolaczeni[i] : y.adresat, czesci[i]);
      ok = ok && kit::pdf::merge(czesci, cel);
      for (const auto& c : czesci) do_usuniecia.push_back(c);
    }
    if (!ok) {
      // One failed letter does not stop the batch: its PDF is reported here and stays out of the
      // ZIP.
      w.brakujace.push_back(y.pdf);
      continue;
    }
    do_usuniecia.push_back(cel);
    wpisy.push_back({.name = y.pdf, .bytes = {}, .file = cel, .stored = false});
  }
  if (!zapisz_arkusz(s, tmp / "neolist.xlsx")) return w;
  do_usuniecia.push_back(tmp / "neolist.xlsx");
  w.zapisany = kit::io::zip_write(zip, wpisy, 6);
  // Deleted only after zip_write, since the ZIP entries refer to these files by path.
  for (const auto& f : do_usuniecia) fs::remove(f, ec);
  return w;
}

}  // namespace dira
