/*
 * Turns catalogue pages into service entries and writes each to the account server as a
 * "dokument1" record, new or over an old one. The page text comes from a callback, is cut row by
 * row by token search and has its character references decoded; a map from entry key to id, built
 * from the list table, then decides between adding and overwriting. The table must therefore be
 * loaded again after each theme, before the map is rebuilt. Pages and server calls that fail are
 * collected in the result and do not stop the run.
 */
#include "points/katalog_uslug.h"

#include <charconv>
#include <map>

#include "common/konwersje.h"
#include "kit/db/rest.h"
#include "kit/json/doc.h"
#include "kit/utf8.h"
#include "model/srv_rekordy.h"
#include "points/uslugi_pobierania.h"

namespace dira {

std::string katalog_uslug_adres = "https://integracja.gugik.gov.pl";
std::string prg_adres = "https://mapy.geoportal.gov.pl";

namespace {

std::string przytnij(std::string_view s) { return std::string(kit::trim(s, " \t\r\n")); }

}  // namespace

// The theme goes into the query as it is, without escaping, so it must consist of characters
// allowed there, as "1.1" does.
std::string adres_tematu(const std::string& host, std::string_view temat) {
  return host + "/eziudp//index.php?teryt=&rodzaj=&nazwa=&zbior=&temat=" + std::string(temat);
}

std::string adres_prg(const std::string& host) { return host + "/wss/service/PZGIK/PRG/WFS/AdministrativeBoundaries"; }

std::string dekoduj_encje(std::string_view s) {
  static const std::map<std::string_view, uint32_t> nazwane{
      {"amp", '&'},      {"lt", '<'},       {"gt", '>'},       {"quot", '"'},     {"apos", '\''},
      {"nbsp", 0xA0},    {"oacute", 0xF3},  {"Oacute", 0xD3},  {"aogon", 0x105},  {"Aogon", 0x104},
      {"eogon", 0x119},  {"Eogon", 0x118},  {"cacute", 0x107}, {"Cacute", 0x106}, {"lstrok", 0x142},
      {"Lstrok", 0x141}, {"nacute", 0x144}, {"Nacute", 0x143}, {"sacute", 0x15B}, {"Sacute", 0x15A},
      {"zacute", 0x17A}, {"Zacute", 0x179}, {"zdot", 0x17C},   {"Zdot", 0x17B},   {"ndash", 0x2013},
      {"mdash", 0x2014}, {"bdquo", 0x201E}, {"rdquo", 0x201D}};
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out += s[i];
      continue;
    }
    const size_t e = s.find(';', i + 1);
    // A reference counts only when its ";" is at most 12 characters after the "&"; otherwise the
    // "&" is ordinary text. Scanning then goes on with the next character, so the text after it is
    // kept.
    if (e == std::string_view::npos || e - i > 12) {
      out += '&';
      continue;
    }
    const std::string_view nazwa = s.substr(i + 1, e - i - 1);
    uint32_t c = 0;
    bool ok = false;
    if (nazwa.size() > 1 && nazwa[0] == '#') {
      const bool hex = nazwa[1] == 'x' || nazwa[1] == 'X';
      const std::string_view cyfry = nazwa.substr(hex ? 2 : 1);
      const auto [p, ec] = std::from_chars(cyfry.data(), cyfry.data() + cyfry.size(), c, hex ? 16 : 10);
      // The whole number must parse and lie in 1 to 0x10FFFF. "&#243;" and "&#xF3;" both give
      // 0xF3, while "&#24x;" stops at the "x" and stays undecoded.
      ok = ec == std::errc{} && p == cyfry.data() + cyfry.size() && !cyfry.empty() && c > 0 && c <= 0x10FFFF;
    } else if (const auto it = nazwane.find(nazwa); it != nazwane.end()) {
      c = it->second;
      ok = true;
    }
    if (!ok) {
      out += '&';
      continue;
    }
    kit::utf8_append(out, static_cast<char32_t>(c));
    // Jumping to the ";" means decoded text is not decoded again: "&amp;lt;" becomes "&lt;", not
    // "<".
    i = e;
  }
  return out;
}

std::vector<wpis_katalogu> czytaj_katalog(std::string_view html, std::string_view temat) {
  std::vector<wpis_katalogu> w;
  std::string t = przytnij(html);
  // A cell's text ends at the next "<", so only the text before a nested tag is taken.
  const auto komorka = [&t] { return przytnij(dekoduj_encje(wytnij_token_txt(t, "<"))); };
  // The steps below use up the text from the front, so their order must follow the order of the
  // cells in a row. The loop ends when nothing is left.
  while (!t.empty()) {
    wytnij_token_txt(t, "<tr class=\"row\"");
    wytnij_token_txt(t, "<td ");
    wytnij_token_txt(t, ">");
    const std::string id = komorka();
    wytnij_token_txt(t, "<td>");
    const std::string drugi = komorka();
    wytnij_token_txt(t, "<td>");
    const std::string tytul = komorka();
    wytnij_token_txt(t, "<td ");
    wytnij_token_txt(t, ">");
    const std::string obszar = komorka();
    // Passes two plain cells and stops in the third, whose content up to "</td>" holds the links.
    for (int i = 0; i < 3; ++i) wytnij_token_txt(t, "<td>");
    std::string linki = wytnij_token_txt(t, "</td>");
    constexpr std::string_view znacznik = "a href=\"";
    for (size_t p; (p = linki.find(znacznik)) != std::string::npos;) {
      linki = linki.substr(p + znacznik.size());
      const size_t q = linki.find('"');
      std::string adres = dekoduj_encje(linki.substr(0, q));
      // With no closing quote the rest was taken as the address, and emptying the text ends the
      // loop.
      linki = q == std::string::npos ? std::string() : linki.substr(q + 1);
      // The query is cut after decoding, so a "?" written as a character reference ends the
      // address too: "a/b/WFS?x=1" gives "a/b/WFS".
      if (const size_t z = adres.find('?'); z != std::string::npos) adres.resize(z);
      adres = przytnij(adres);
      if (adres.empty()) continue;
      std::string tyt = tytul;
      // Entries for the whole country get the last part of their address in front of the title, so
      // "a/b/WFS" gives "WFS - " and the title. An address without "/" is used whole, because npos
      // + 1 is 0.
      if (obszar == "PL") tyt = adres.substr(adres.rfind('/') + 1) + " - " + tytul;
      // All links of one row share the key made of theme and row identifier; only the address, and
      // for "PL" the title, tells them apart.
      w.push_back({obszar + ";" + drugi + ";" + tyt, std::string(temat) + ";" + id, adres});
    }
  }
  return w;
}

wpis_katalogu wpis_prg(const std::string& host) {
  return {"Państwowy rejestr granic (PRG)", std::string(klucz_prg), adres_prg(host)};
}

namespace {

/// Writes the entry over the document `id` (0: a new one).
void zapisz_wpis(const zadanie_katalogu& z, const wpis_katalogu& e, int64_t id, wynik_katalogu& w) {
  kit::json::doc rekord = kit::json::doc::object();
  if (id > 0) {
    auto r = srv_rek_pobierz(z.srv, "dokument1", id);
    if (!r) {
      w.bledy.push_back(r.error());
      return;
    }
    // An empty answer: the entry is gone meanwhile; it is not made anew under its old id.
    const auto jest = *r ? (*r)->root().find("ID") : std::nullopt;
    if (!jest || jest->as_int().value_or(0) != id) {
      w.bledy.push_back(blad_serwera{"dokument1-get"});
      return;
    }
    rekord = std::move(**r);
  }
  // The fetched record is sent back whole, so fields not set here keep their stored values.
  // Visible, Active and User are reset on each refresh, whatever the document held before.
  auto n = rekord.root();
  n.set_text("Typ", "wfs");
  n.set_text("Nazwa", e.nazwa);
  n.set_text("NazwaPliku", e.nazwapliku);
  n.set_text("Link", e.link);
  n.set_int("User", z.main_user_id);
  n.set_bool("Visible", true);
  n.set_bool("Active", false);
  n.set_int("ID", id);
  const auto r = srv_rek_dodaj(z.srv, "dokument1", rekord.write(), id);
  if (!r) {
    w.bledy.push_back(r.error());
    return;
  }
  ++(id > 0 ? w.zmienione : w.dodane);
}

std::map<std::string, int64_t> klucze(const kit::mem::table& tt) {
  std::map<std::string, int64_t> k;
  const int fi = tt.find_field("id"), fk = tt.find_field("nazwapliku");
  // A closed table or a missing column gives an empty map, and the caller then adds each entry as
  // new.
  if (!tt.active() || fi < 0 || fk < 0) return k;
  for (int r = 0; r < tt.record_count(); ++r) {
    const std::string klucz = kit::to_text(tt.cell(r, fk));
    const auto v = tt.cell(r, fi);
    int64_t id = 0;
    if (const auto* i = std::get_if<int64_t>(&v)) id = *i;
    // The first row with a key wins, so when several documents share a key, later refreshes write
    // over that one and leave the others alone.
    if (!klucz.empty() && id > 0 && !k.count(klucz)) k[klucz] = id;
  }
  return k;
}

}  // namespace

wynik_katalogu odswiez_katalog(kit::mem::table& tt, const zadanie_katalogu& z) {
  wynik_katalogu w;
  for (std::string_view temat : {std::string_view("1.1"), std::string_view("1.6")}) {
    const std::string html = z.strona ? z.strona(temat) : std::string();
    // A missing page callback counts as an unavailable theme, just like an empty page.
    if (html.empty()) {
      w.niedostepne.emplace_back(temat);
    } else {
      // The list as it was before the theme: several links of one new row are several entries.
      const auto przed = klucze(tt);
      int licznik = 0;
      for (const auto& e : czytaj_katalog(html, temat)) {
        if (z.postep) z.postep(temat, ++licznik);
        // Two links of a new row both miss here and become two documents. Once the list holds
        // their key, both find the same id and the second overwrites the first.
        const auto it = przed.find(e.nazwapliku);
        zapisz_wpis(z, e, it == przed.end() ? 0 : it->second, w);
      }
    }
    if (z.zaladuj) z.zaladuj();
  }
  // The boundary register once: an entry already there is written over.
  const auto teraz = klucze(tt);
  const auto it = teraz.find(std::string(klucz_prg));
  zapisz_wpis(z, wpis_prg(z.prg_host), it == teraz.end() ? 0 : it->second, w);
  if (z.zaladuj) z.zaladuj();
  return w;
}

// Answers false unless the server replies 200 with a JSON object whose "lista_uslug" is the
// boolean true; the text "true" or the number 1 is not enough.
bool lista_uslug_dozwolona(kit::db::rest_client* srv) {
  if (!srv) return false;
  const auto r = srv->get("prawa");
  if (r.status != 200) return false;
  auto d = kit::json::doc::parse(r.body);
  if (!d || d->root().type() != kit::json::kind::object) return false;
  const auto v = d->root().find("lista_uslug");
  return v && v->type() == kit::json::kind::boolean && v->write() == "true";
}

std::vector<blad_serwera> usun_wszystkie_uslugi(kit::db::rest_client* srv, const kit::mem::table& tt) {
  std::vector<blad_serwera> b;
  const int fi = tt.find_field("id");
  if (!tt.active() || fi < 0) return b;
  for (int r = 0; r < tt.record_count(); ++r) {
    const auto v = tt.cell(r, fi);
    const int64_t id = std::holds_alternative<int64_t>(v) ? std::get<int64_t>(v) : 0;
    // The tests run left to right, so no request is sent without a server or for an id below 1;
    // such a row is still reported as a failed deletion.
    if (!srv || id < 1 || srv->del("dokument1", "Dokument", id).status != 200) b.push_back(blad_serwera{"dokument1-del"});
  }
  return b;
}

bool zapisz_liste_csv(const kit::mem::table& tt, const std::filesystem::path& plik) {
  std::error_code ec;
  // The error code overload does not throw, and a file that is not there is no error. The outcome
  // of the removal is ignored; only save_csv decides the result.
  std::filesystem::remove(plik, ec);
  return tt.save_csv(plik, {.sep = ',', .quote = '"', .header = true, .definitions = true});
}

}  // namespace dira
