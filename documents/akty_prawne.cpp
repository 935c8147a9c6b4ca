/*
 * Connects to the legal-acts server with settings from an ini file, turns its JSON list of acts
 * into rows of a memory table and keeps the user's favourites between sessions. The settings from
 * czytaj_ustawienia_aktow feed polacz_z_baza_aktow, and the client it returns goes to
 * zaladuj_akty. Favourites have to be read before that load, which marks the rows; zapisz_ulubione
 * later collects the marks from the same table. The remaining functions work on text alone:
 * references and links.
 */
#include "documents/akty_prawne.h"

#include <cctype>
#include <charconv>

#include "kit/db/rest.h"
#include "kit/db/rest_https.h"
#include "kit/io/ini.h"
#include "kit/io/sejf.h"
#include "kit/json/doc.h"

namespace dira {

namespace fs = std::filesystem;

namespace {
constexpr const char* sekcja = "GEO_DOC";
// The window's own file, no option store: its section of the favourites.
constexpr const char* sekcja_ulubionych = "Opc";
}

ustawienia_bazy_aktow czytaj_ustawienia_aktow(const fs::path& opcje_ini, const fs::path& klucz) {
  const auto ini = kit::io::ini_file::load(opcje_ini);
  ustawienia_bazy_aktow u;
  u.serwer = ini.read(sekcja, "serwer");
  u.port = ini.read_int(sekcja, "port", 443);
  u.login = ini.read(sekcja, "login", "User");
  u.ca = ini.read(sekcja, "ca");
  // The password alone goes through read_protected with the per-user key; the other values come
  // from the copy of the file loaded above.
  u.haslo = kit::io::read_protected(opcje_ini, sekcja, "haslo", klucz);
  return u;
}

std::expected<std::unique_ptr<kit::db::rest_client>, std::string> polacz_z_baza_aktow(const ustawienia_bazy_aktow& u) {
  if (u.serwer.empty()) return std::unexpected(std::string(msg_brak_serwera_aktow));
  kit::db::https_options o;
  o.host = u.serwer;
  o.port = u.port;
  o.root = "geo_doc";
  o.ca_file = u.ca;
  auto k = kit::db::make_https(o);
  if (!k || !k->time_sync()) return std::unexpected(std::string(msg_brak_serwera_aktow));
  // Status 0 is read as no answer at all and gives the connection warning; another status blames
  // the login or password.
  if (!k->sign_in(u.login, u.haslo))
    return std::unexpected(std::string(k->sign_in_status() == 0 ? msg_brak_serwera_aktow : msg_login_aktow));
  return k;
}

std::string dz_u(std::string_view dz_o, std::string_view dz_j) {
  std::string out;
  if (!dz_o.empty()) out += "Ogłoszenie: \r\n" + std::string(dz_o) + "\r\n";
  if (!dz_j.empty()) out += "Tekst jednolity: \r\n" + std::string(dz_j) + "\r\n";
  // Each part ends in CR LF, so the last pair is cut: with dz_o "A" and no dz_j the result is
  // "Ogłoszenie: ", CR LF, "A". With neither reference the text stays empty.
  if (out.ends_with("\r\n")) out.resize(out.size() - 2);
  return out;
}

std::string odnosnik_aktu(std::string_view nazwa, std::string_view dz_o, std::string_view dz_j) {
  return std::string(nazwa) + "; " + std::string(dz_j.empty() ? dz_o : dz_j);
}

std::optional<std::string> link_do_przegladarki(std::string_view link) {
  while (!link.empty() && std::isspace(static_cast<unsigned char>(link.front()))) link.remove_prefix(1);
  while (!link.empty() && std::isspace(static_cast<unsigned char>(link.back()))) link.remove_suffix(1);
  // Eight characters are enough for the longer scheme; only this copy is lowered, so the link
  // returned keeps its own letter case.
  std::string male(link.substr(0, 8));
  for (char& c : male) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const size_t od = male.starts_with("https://") ? 8 : male.starts_with("http://") ? 7 : 0;
  // A scheme alone, or one with no host after it, opens nothing.
  if (od == 0 || link.size() <= od || link[od] == '/') return std::nullopt;
  // The cast keeps UTF-8 bytes, negative where char is signed, from being taken for control
  // characters.
  for (const char c : link)
    if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
  return std::string(link);
}

std::string najlepszy_link(std::string_view link_j, std::string_view link_o, std::string_view link_g) {
  for (const auto l : {link_j, link_o, link_g})
    if (!l.empty()) return std::string(l);
  return {};
}

bool zaladuj_akty(kit::db::rest_client* k, kit::mem::table& tt, const std::set<int64_t>& ulubione) {
  if (!k) return false;
  const auto w = k->get("akty");
  if (w.status != 200) return false;
  auto d = kit::json::doc::parse(w.body);
  if (!d || d->root().type() != kit::json::kind::array) return false;
  using kit::mem::ftype;
  const kit::mem::controls_off wylaczone(tt);
  tt.close();
  tt.clear_definitions();
  tt.define({{"id", ftype::int64, 0},
             {"ok", ftype::boolean, 0},
             {"nazwa", ftype::memo, 0},
             {"kat", ftype::text, 250},
             {"skrot", ftype::text, 250},
             {"dz_u", ftype::memo, 0},
             {"dz_o", ftype::text, 250},
             {"dz_j", ftype::text, 250},
             {"klucz", ftype::memo, 0},
             {"uwagi", ftype::memo, 0},
             {"opis", ftype::memo, 0},
             {"link_g", ftype::text, 250},
             {"link_o", ftype::text, 250},
             {"link_j", ftype::text, 250}});
  tt.create();
  auto lista = d->root();
  for (size_t i = 0; i < lista.size(); ++i) {
    const auto a = lista.at(i);
    if (a.type() != kit::json::kind::object) continue;
    const auto tekst = [&a](const char* n) { return kit::json::text_of(a.find(n)); };
    // A missing or non-integer id becomes 0; such a row is still added, but the stored list cannot
    // mark it, as czytaj_ulubione yields positive ids only.
    const int64_t id = a.find("id") ? a.find("id")->as_int().value_or(0) : 0;
    tt.append();
    tt.set("id", kit::value(id));
    tt.set("ok", kit::value(ulubione.contains(id)));
    for (const char* n : {"nazwa", "kat", "skrot", "dz_o", "dz_j", "klucz", "uwagi", "opis", "link_g", "link_o", "link_j"})
      tt.set(n, kit::value(tekst(n)));
    tt.set("dz_u", kit::value(dz_u(tekst("dz_o"), tekst("dz_j"))));
    tt.post();
  }
  tt.first();
  return true;
}

std::set<int64_t> czytaj_ulubione(const fs::path& geo_doc_ini) {
  std::set<int64_t> out;
  const std::string t = kit::io::ini_file::load(geo_doc_ini).read(sekcja_ulubionych, "ok");
  size_t od = 0;
  // For "12,,x,7," the pieces are 12, an empty one, x and 7, and the set is {7, 12}. A piece must
  // be a whole positive number: "12a" and one too large for int64_t are skipped.
  while (od < t.size()) {
    const size_t k = std::min(t.find(',', od), t.size());
    int64_t v = 0;
    const auto [koniec, ec] = std::from_chars(t.data() + od, t.data() + k, v);
    if (ec == std::errc{} && koniec == t.data() + k && v > 0) out.insert(v);
    od = k + 1;
  }
  return out;
}

bool zapisz_ulubione(const fs::path& geo_doc_ini, kit::mem::table& tt) {
  std::string ok;
  if (tt.active())
    for (int i = 0; i < tt.record_count(); ++i) {
      const auto v = tt.cell(i, tt.find_field("ok"));
      if (const auto* b = std::get_if<bool>(&v); b && *b) ok += kit::to_text(tt.cell(i, tt.find_field("id"))) + ",";
    }
  // The file is loaded again before writing so that its other sections and keys survive the save.
  auto ini = kit::io::ini_file::load(geo_doc_ini);
  ini.write(sekcja_ulubionych, "ok", ok);
  return ini.save(geo_doc_ini);
}

}  // namespace dira
