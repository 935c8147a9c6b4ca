#include "app/uklad_okien.h"

#include <optional>

#include "kit/io/ini.h"

namespace dira {

std::vector<krok_ukladu> kroki_aktualizacji(int wersja) {
  std::vector<krok_ukladu> out;
  for (int v = std::max(wersja, 1); v < wersja_ukladu; ++v) out.push_back(static_cast<krok_ukladu>(v + 1));
  return out;
}

std::optional<uklad_okien> czytaj_uklad(const std::filesystem::path& dir_user) {
  std::error_code ec;
  if (!std::filesystem::exists(dir_user / "layout.ini", ec)) return std::nullopt;
  const auto ini = kit::io::ini_file::load(dir_user / "layout.ini");
  uklad_okien u;
  u.wersja = ini.read_int("ver", "v", 1);
  u.stany = ini.section_values("Stan");
  for (int i = 1; i <= 50; ++i) {
    const std::string s = std::to_string(i);
    if (!ini.has_section(s)) continue;
    panel_ukladu p;
    p.nazwa = ini.read(s, "Name");
    if (p.nazwa == "pnl_wypis_graf") p.nazwa = "pnl_dokumenty";
    p.obszar = ini.read(s, "Area");
    p.widoczny = ini.read_bool(s, "Visible", true);
    p.plywajacy = ini.read_bool(s, "Floating", false);
    p.x = ini.read_int(s, "X", 0);
    p.y = ini.read_int(s, "Y", 0);
    p.w = ini.read_int(s, "W", 0);
    p.h = ini.read_int(s, "H", 0);
    if (!p.nazwa.empty()) u.panele.push_back(std::move(p));
  }
  return u;
}

bool zapisz_uklad(const std::filesystem::path& dir_user, const uklad_okien& uklad) {
  // Keys this program does not write stay as they were.
  auto ini = kit::io::ini_file::load(dir_user / "layout.ini");
  int i = 0;
  for (const auto& p : uklad.panele) {
    if (++i > 50) break;
    const std::string s = std::to_string(i);
    ini.write(s, "Name", p.nazwa);
    ini.write(s, "Area", p.obszar);
    ini.write(s, "Visible", p.widoczny ? "1" : "0");
    ini.write(s, "Floating", p.plywajacy ? "1" : "0");
    ini.write(s, "X", std::to_string(p.x));
    ini.write(s, "Y", std::to_string(p.y));
    ini.write(s, "W", std::to_string(p.w));
    ini.write(s, "H", std::to_string(p.h));
  }
  for (const auto& [miejsce, stan] : uklad.stany) ini.write("Stan", miejsce, stan);
  ini.write("ver", "v", std::to_string(wersja_ukladu));
  return ini.save(dir_user / "layout.ini");
}

bool usun_uklad(const std::filesystem::path& dir_user) {
  std::error_code ec;
  std::filesystem::remove(dir_user / "layout.ini", ec);
  return !ec;
}

}  // namespace dira
