/*
 * Turns record requests into calls on the server client and hands the answers back as JSON, ids,
 * table rows or files. A status other than 200 becomes a named error, except in wzor_fr3_pobierz,
 * where it becomes an empty path. The template menu is built on dok_srv_lista: one list of groups,
 * then one list of templates for each named group and one for the ungrouped, filtered by the
 * user's options and the program version. The parcel sort at the end works on a memory table
 * alone.
 */
#include "model/srv_rekordy.h"

#include <charconv>
#include <fstream>

#include "common/identyfikatory.h"
#include "common/katalogi.h"
#include "common/mem_json.h"
#include "kit/db/rest.h"
#include "model/opcje_wpisy.h"

namespace dira {
namespace {

// The empty result marks an unknown set, and both record functions test it before calling the
// server. "dane1" maps to a table that srv_rek_dodaj does not accept, so that set can be fetched
// here but not sent.
std::string_view tabela_zestawu(std::string_view zestaw) {
  if (zestaw == "dokument1" || zestaw == "org_robota" || zestaw == "org_dok") return "Dokument";
  if (zestaw == "dane1") return "Dane";
  return {};
}

// The number must fill the whole text once trailing spaces and line ends are cut: "17\r\n" gives
// 17, while "17a", " 17", an empty text and a value too large for 64 bits give 0.
int64_t liczba(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
  int64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  return ec == std::errc{} && end == text.data() + text.size() ? v : 0;
}

}  // namespace

wynik_serwera<std::optional<kit::json::doc>> srv_rek_pobierz(kit::db::rest_client* srv, std::string_view zestaw,
                                                             int64_t id, std::string_view warunek) {
  const auto tabela = tabela_zestawu(zestaw);
  // This is a success holding no record, which callers can tell apart from the failed call below.
  if (tabela.empty() || !srv) return std::nullopt;
  kit::db::query_list q;
  if (zestaw == "dane1") q.emplace_back("S", std::string(warunek));
  const auto r = srv->get(zestaw, q, tabela, id);
  if (r.status != 200) return std::unexpected(blad_serwera{std::string(zestaw) + "-get"});
  auto d = kit::json::doc::parse(r.body);
  // A 200 answer that is not a JSON object, such as an empty body or a list, becomes a record with
  // ID 0 rather than an error, so callers have to look at the ID.
  if (!d || d->root().type() != kit::json::kind::object) return kit::json::doc::parse("{\"ID\":0}");
  return d;
}

wynik_serwera<int64_t> srv_rek_dodaj(kit::db::rest_client* srv, std::string_view zestaw, std::string_view json,
                                     int64_t id) {
  if (tabela_zestawu(zestaw) != "Dokument" || !srv) return 0;
  // The record travels as a list of one: {"ID":5} is sent as [{"ID":5}].
  const auto r = srv->put(zestaw, "[" + std::string(json) + "]", "Dokument", id);
  if (r.status != 200) return std::unexpected(blad_serwera{std::string(zestaw) + "-add"});
  return liczba(r.body);
}

std::expected<void, blad_serwera> dok_srv_lista(kit::db::rest_client* srv, kit::mem::table& tabela,
                                                std::string_view typ, std::string_view u, std::string_view g,
                                                std::string_view o, std::string_view b, std::string_view kolumny) {
  const auto r = srv ? srv->get("dokumenty",
                                {{"TYP", std::string(typ)},
                                 {"U", std::string(u)},
                                 {"G", std::string(g)},
                                 {"O", std::string(o)},
                                 {"B", std::string(b)}},
                                "Dokument")
                     : kit::db::call_result{};
  if (r.status != 200) return std::unexpected(blad_serwera{"dok_list"});
  // An answer that is no list is a failed call, not an empty list; an answer of nothing is the
  // empty list some servers send for no documents.
  const bool pusta = r.body.find_first_not_of(" \t\r\n") == std::string::npos;
  auto d = pusta ? std::nullopt : kit::json::doc::parse(r.body);
  if (!pusta && (!d || d->root().type() != kit::json::kind::array)) return std::unexpected(blad_serwera{"dok_list"});
  // The parsed document served only to check the answer. The table is filled from the raw body,
  // and not before every check has passed, so a failure leaves its old rows in place.
  json_tab_do_mem(tabela, r.body, kolumny);
  return {};
}

std::string wzor_fr3_pobierz(kit::db::rest_client* srv, int64_t id, const std::filesystem::path& folder) {
  if (!srv || id <= 0) return {};
  const auto r = srv->get("blob", {}, "Dokument", id);
  if (r.status != 200) return {};
  const std::string plik = (folder / (std::to_string(id) + ".fr3")).string();
  std::ofstream out(plik, std::ios::binary | std::ios::trunc);
  out.write(r.body.data(), static_cast<std::streamsize>(r.body.size()));
  // Flushing before the stream is tested brings out write errors still held in the buffer, such as
  // a full disk; otherwise the path of an incomplete file could be returned.
  out.flush();
  return out ? plik : std::string();
}

menu_szablonow menu_wzorow(kit::db::rest_client* srv, const magazyn_opcji& opcje, std::string_view rodzaj,
                           bool sprawdz_wersje) {
  menu_szablonow menu;
  auto& out = menu.grupy;
  const int wersja = wersja_glowna();
  // Keeps the first error and lets the caller carry on, so one failed group does not cost the user
  // the others.
  auto lista = [&](kit::mem::table& t, std::string_view grupa, std::string_view o, std::string_view b,
                   std::string_view kolumny) {
    const auto w = dok_srv_lista(srv, t, rodzaj, "2", grupa, o, b, kolumny);
    if (!w && !menu.blad) menu.blad = w.error();
    return w.has_value();
  };
  auto wzory = [&](std::string_view grupa) {
    // "pusta" is the word sent to the server to ask for templates without a group; in the menu
    // that group's name is empty.
    grupa_wzorow g{std::string(grupa == "pusta" ? "" : grupa), {}};
    kit::mem::table t;
    if (!lista(t, grupa, "nazwa", "", "id#i,nazwa,grupa,minVer#i")) return g;
    for (t.first(); !t.eof(); t.next()) {
      const int64_t id = t.as_int("id");
      if (!opcje.czytaj(opc::rap_vis, std::to_string(id))) continue;
      if (sprawdz_wersje && t.as_int("minVer") > wersja) continue;
      g.wzory.push_back({id, t.as_text("nazwa")});
    }
    return g;
  };
  // Three named groups mean five list calls: one for the names, three for their templates and one
  // for the ungrouped.
  kit::mem::table grupy;
  if (lista(grupy, "", "grupa", "grupa", "id#i,grupa")) {
    std::vector<std::string> nazwy;
    for (grupy.first(); !grupy.eof(); grupy.next()) nazwy.push_back(grupy.as_text("grupa"));
    for (const auto& n : nazwy) {
      if (n.find_first_not_of(' ') == std::string::npos) continue;
      auto g = wzory(n);
      // A group whose templates are all hidden, too new or unreadable is left out of the menu.
      if (!g.wzory.empty()) out.push_back(std::move(g));
    }
  }
  // This runs even when the list of groups failed, so ungrouped templates can still be offered.
  auto bez_grupy = wzory("pusta");
  if (!bez_grupy.wzory.empty()) out.push_back(std::move(bez_grupy));
  return menu;
}

void mem_sort_nr_dz(kit::mem::table& tabela, std::string_view pole) {
  const std::string zrodlo(pole.empty() ? "idd" : pole);
  // A table sorted before keeps its column and index; the keys are simply made again.
  if (tabela.find_field("sort") < 0) tabela.add_field({"sort", kit::mem::ftype::text, 70});
  tabela.add_index({"ii", "sort"});
  tabela.disable_controls();
  tabela.set_index_name("ii");
  // Without upkeep "ii" keeps its order while the walk rewrites its keys; it sorts once at the end.
  tabela.disable_indexes();
  for (tabela.first(); !tabela.eof(); tabela.next()) {
    tabela.edit();
    tabela.set("sort", kit::value(klucz_sort_idd(tabela.as_text(zrodlo))));
    tabela.post();
  }
  // The indexes must be back before first(), since the cursor has to land on the first row of the
  // new order, not of the old one.
  tabela.enable_indexes();
  tabela.first();
  tabela.enable_controls();
}

}  // namespace dira
