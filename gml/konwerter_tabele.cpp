#include "gml/konwerter_tabele.h"

#include "common/konwersje.h"
#include "kit/io/text.h"

namespace dira {

namespace {

std::string przed(std::string_view s, char c) {
  const auto p = s.find(c);
  return std::string(p == std::string_view::npos ? s : s.substr(0, p));
}

bool zaczyna(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

std::string bez_konca_p(std::string s) {
  if (s.size() >= 2 && s.ends_with("_P")) s.resize(s.size() - 2);
  return s;
}

std::string przytnij(std::string_view s) {
  const auto a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  const auto b = s.find_last_not_of(' ');
  return std::string(s.substr(a, b - a + 1));
}

// ASCII folding is not enough for the dictionary: its values hold Polish letters.
std::string male(std::string_view s) {
  static constexpr std::string_view duze[] = {"Ą", "Ć", "Ę", "Ł", "Ń", "Ó", "Ś", "Ź", "Ż"};
  static constexpr std::string_view male_litery[] = {"ą", "ć", "ę", "ł", "ń", "ó", "ś", "ź", "ż"};
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
      continue;
    }
    bool zmieniona = false;
    for (size_t k = 0; k < std::size(duze) && !zmieniona; ++k) {
      if (s.substr(i, duze[k].size()) == duze[k]) {
        out += male_litery[k];
        i += duze[k].size() - 1;
        zmieniona = true;
      }
    }
    if (!zmieniona) out += c;
  }
  return out;
}

kit::result<std::vector<std::string>> linie(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    return std::unexpected(kit::error{"Brak pliku " + file.string()});
  }
  return kit::io::read_lines(file, kit::io::codepage::detect);
}

}  // namespace

std::string wytnij_pole(std::string& linia) { return wytnij_token(linia, ';'); }

kit::result<std::vector<wiersz_tt>> tabele_konwersji::zaladuj_tt(const std::filesystem::path& file) {
  auto l = linie(file);
  if (!l) return std::unexpected(l.error());
  std::vector<wiersz_tt> out;
  for (auto& linia : *l) {
    wiersz_tt w;
    wytnij_pole(linia);
    w.kod15 = przed(wytnij_pole(linia), '|');
    w.war15 = bez_konca_p(przed(wytnij_pole(linia), '-'));
    w.war21 = bez_konca_p(przed(wytnij_pole(linia), '-'));
    wytnij_pole(linia);
    w.kod21 = wytnij_pole(linia);
    wytnij_pole(linia);
    wytnij_pole(linia);
    while (!linia.empty()) {
      const std::string regula = przytnij(wytnij_pole(linia));
      if (!regula.empty() && !zaczyna(regula, "up=")) w.atr += regula + "|";
    }
    if (!w.war21.empty()) out.push_back(std::move(w));
  }
  return out;
}

kit::result<std::vector<wiersz_ts>> tabele_konwersji::zaladuj_ts(const std::filesystem::path& file) {
  auto l = linie(file);
  if (!l) return std::unexpected(l.error());
  std::vector<wiersz_ts> out;
  for (auto& linia : *l) {
    wiersz_ts w;
    w.a21 = wytnij_pole(linia);
    w.v15 = wytnij_pole(linia);
    w.v21 = wytnij_pole(linia);
    if (!w.a21.empty()) out.push_back(std::move(w));
  }
  return out;
}

kit::result<std::vector<wiersz_tk>> tabele_konwersji::zaladuj_tk(const std::filesystem::path& file) {
  auto l = linie(file);
  if (!l) return std::unexpected(l.error());
  std::vector<wiersz_tk> out;
  for (auto& linia : *l) {
    wiersz_tk w;
    w.kod = wytnij_pole(linia);
    w.war = bez_konca_p(wytnij_pole(linia));
    w.atr = wytnij_pole(linia);
    if (zaczyna(w.atr, "kod=")) w.atr.clear();
    w.geo = wytnij_pole(linia);
    if (w.kod.empty() || zaczyna(w.kod, "EGB") || w.kod.size() < 4 || zaczyna(w.war, "KR_")) continue;
    out.push_back(std::move(w));
  }
  return out;
}

kit::result<tabele_konwersji> tabele_konwersji::zaladuj(const std::filesystem::path& folder) {
  auto tt = zaladuj_tt(folder / k_plik_tt);
  if (!tt) return std::unexpected(tt.error());
  auto ts = zaladuj_ts(folder / k_plik_ts);
  if (!ts) return std::unexpected(ts.error());
  auto tk = zaladuj_tk(folder / k_plik_tk);
  if (!tk) return std::unexpected(tk.error());
  tabele_konwersji t;
  t.ustaw(std::move(*tt), std::move(*ts), std::move(*tk));
  return t;
}

void tabele_konwersji::ustaw(std::vector<wiersz_tt> tt, std::vector<wiersz_ts> ts, std::vector<wiersz_tk> tk) {
  m_tt = std::move(tt);
  m_ts = std::move(ts);
  m_tk = std::move(tk);
  m_tt_kod15.clear();
  m_tt_war15.clear();
  m_ts_klucz.clear();
  for (size_t i = 0; i < m_tt.size(); ++i) {
    m_tt_kod15.try_emplace(m_tt[i].kod15, i);
    m_tt_war15.try_emplace(m_tt[i].war15, i);
  }
  for (size_t i = 0; i < m_ts.size(); ++i) m_ts_klucz.try_emplace(male(m_ts[i].a21) + '\n' + male(m_ts[i].v15), i);
}

const wiersz_tt* tabele_konwersji::tt_kod15(std::string_view kod15) const {
  const auto it = m_tt_kod15.find(std::string(kod15));
  return it == m_tt_kod15.end() ? nullptr : &m_tt[it->second];
}

bool tabele_konwersji::tt_ma_war15(std::string_view war15) const { return m_tt_war15.contains(std::string(war15)); }

const wiersz_ts* tabele_konwersji::ts_znajdz(std::string_view a21, std::string_view v15) const {
  const auto it = m_ts_klucz.find(male(a21) + '\n' + male(v15));
  return it == m_ts_klucz.end() ? nullptr : &m_ts[it->second];
}

}  // namespace dira
