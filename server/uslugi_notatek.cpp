/*
 * Keeps notes per device identifier and gives them back as one text. The form body is split and
 * decoded into a map; skrzynka checks all its fields at once and then follows cmd: a read joins
 * the stored values with "|", a write adds one row and trims the device to its limit. A refusal is
 * a "!" with status 200, so the status alone does not show a failure.
 */
#include "server/uslugi_notatek.h"

#include <map>
#include <string>

#include "kit/db/store.h"
#include "kit/utf8.h"

namespace dira {

namespace {

using kit::db::call_result;

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "a%20b+c" becomes "a b c". A percent sign without two hex digits after it stays as it is, so
// "5%" is kept.
std::string odkoduj(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::map<std::string, std::string> pola_formularza(std::string_view body) {
  std::map<std::string, std::string> out;
  size_t od = 0;
  while (od <= body.size()) {
    // Without a further '&', k is the end of the body; od then passes the size and ends the loop.
    const auto k = std::min(body.find('&', od), body.size());
    const auto para = body.substr(od, k - od);
    if (!para.empty()) {
      const auto r = para.find('=');
      // emplace keeps the first value of a name sent twice; a name without '=' gets an empty
      // value.
      out.emplace(odkoduj(para.substr(0, r)), r == std::string_view::npos ? std::string() : odkoduj(para.substr(r + 1)));
    }
    od = k + 1;
  }
  return out;
}

call_result niepowodzenie() { return {200, "!"}; }

call_result skrzynka(kit::db::request_ctx& ctx, kit::db::store& s) {
  const auto f = pola_formularza(ctx.body);
  const auto pole = [&](const char* n) -> const std::string* {
    const auto i = f.find(n);
    return i == f.end() ? nullptr : &i->second;
  };
  const auto* cmd = pole("cmd");
  const auto* id = pole("id_dev");
  if (!cmd || !id || id->empty()) return niepowodzenie();
  // Checked after decoding, so "%7C" is caught as well as a plain "|".
  for (const auto& [n, v] : f)
    if (!kit::utf8_valid(v) || v.find('|') != std::string::npos) return niepowodzenie();

  if (*cmd == "read") {
    const auto t = s.execute_list("select Proj, Data, Mapa from NotatkiPnar where IdDev=? order by ID", {*id});
    if (!t) return niepowodzenie();
    std::string out;
    for (const auto& r : t->rows)
      for (const auto& v : r) out += kit::to_text(v) + "|";
    return {200, out};
  }
  if (*cmd == "write") {
    auto r = s.new_record("NotatkiPnar");
    r["IdDev"] = *id;
    // A field not sent is stored as an empty text, so the entry still reads back as three parts.
    for (const auto& [kol, n] : {std::pair{"Proj", "proj"}, {"Data", "data"}, {"Mapa", "mapa"}}) {
      const auto* v = pole(n);
      r[kol] = v ? *v : std::string();
    }
    if (s.add("NotatkiPnar", r) <= 0) return niepowodzenie();
    // The oldest entries of the device go past the limit.
    s.execute(
        "delete from NotatkiPnar where IdDev=? and ID not in (select ID from NotatkiPnar where IdDev=? order by ID desc "
        "limit ?)",
        {*id, *id, int64_t{max_wpisow_urzadzenia}});
    return {200, "1"};
  }
  return niepowodzenie();
}

}  // namespace

void dodaj_uslugi_notatek(kit::db::service_registry& registry) {
  kit::db::method_options o;
  o.open = true;
  o.raw_body = true;
  // POST for the app; PUT for the program, whose server client sends its bodies so.
  registry.add("box3.php", kit::db::http_verb::post | kit::db::http_verb::put, skrzynka, o);
}

}  // namespace dira
