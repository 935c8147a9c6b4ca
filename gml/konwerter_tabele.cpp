#include "gml/konwerter_tabele.h"

#include "common/konwersje.h"
#include "kit/io/text.h"
#include "kit/utf8.h"

namespace dira {

namespace {

std::string bez_konca_p(std::string s) {
  if (s.size() >= 2 && s.ends_with("_P")) s.resize(s.size() - 2);
  return s;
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
    w.kod15 = przed_znakiem(wytnij_pole(linia), '|');
    w.war15 = bez_konca_p(przed_znakiem(wytnij_pole(linia), '-'));
    w.war21 = bez_konca_p(przed_znakiem(wytnij_pole(linia), '-'));
    wytnij_pole(linia);
    w.kod21 = wytnij_pole(linia);
    wytnij_pole(linia);
    wytnij_pole(linia);
    while (!linia.empty()) {
      const std::string regula = obetnij_spacje(wytnij_pole(linia));
      if (!regula.empty() && !regula.starts_with("up=")) w.atr += regula + "|";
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
    if (w.atr.starts_with("kod=")) w.atr.clear();
    w.geo = wytnij_pole(linia);
    if (w.kod.empty() || w.kod.starts_with("EGB") || w.kod.size() < 4 || w.war.starts_with("KR_")) continue;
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
  for (size_t i = 0; i < m_ts.size(); ++i) m_ts_klucz.try_emplace(kit::fold_case(m_ts[i].a21) + '\n' + kit::fold_case(m_ts[i].v15), i);
}

const wiersz_tt* tabele_konwersji::tt_kod15(std::string_view kod15) const {
  const auto it = m_tt_kod15.find(std::string(kod15));
  return it == m_tt_kod15.end() ? nullptr : &m_tt[it->second];
}

std::vector<const wiersz_tt*> tabele_konwersji::tt_klas() const {
  std::vector<const wiersz_tt*> out;
  for (const auto& w : m_tt)
    if (w.kod15.empty() && !w.war15.empty()) out.push_back(&w);
  return out;
}

bool tabele_konwersji::tt_ma_war15(std::string_view war15) const { return m_tt_war15.contains(std::string(war15)); }

const wiersz_ts* tabele_konwersji::ts_znajdz(std::string_view a21, std::string_view v15) const {
  const auto it = m_ts_klucz.find(kit::fold_case(a21) + '\n' + kit::fold_case(v15));
  return it == m_ts_klucz.end() ? nullptr : &m_ts[it->second];
}

}  // namespace dira
