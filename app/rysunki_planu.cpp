#include "app/rysunki_planu.h"

#include <fstream>
#include <map>

#include "common/pobieranie.h"
#include "kit/json/doc.h"
#include "kit/net/http.h"
#include "kit/utf8.h"
#include "model/plan_rekordy.h"

namespace dira {

namespace fs = std::filesystem;

namespace {

/// The list of the folder: link -> file name (the later line of a link wins).
std::map<std::string, std::string> czytaj_liste(const fs::path& folder) {
  std::map<std::string, std::string> w;
  std::ifstream in(folder / plik_pobranych, std::ios::binary);
  std::string linia;
  while (std::getline(in, linia)) {
    if (!linia.empty() && linia.back() == '\r') linia.pop_back();
    const size_t t = linia.find('\t');
    if (t == std::string::npos) continue;
    w[linia.substr(0, t)] = linia.substr(t + 1);
  }
  return w;
}

/// A name of the list names a file of the folder itself, nothing above or below it.
bool zwykla_nazwa(const std::string& n) {
  return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos && n.find('\\') == std::string::npos;
}

}  // namespace

std::vector<rysunek_planu> rysunki_planu(kit::db::store& db, int64_t id_first, int64_t id_last) {
  std::vector<rysunek_planu> w;
  auto r = db.execute_list("select id, attr from obj where id>=? and id<=? and typ=? order by id",
                           {id_first, id_last, std::string(klasa_rysunku_planu)});
  if (!r) return w;
  for (const auto& row : r->rows) {
    const auto d = kit::json::doc::parse(kit::to_text(row[1]));
    std::string lacze = czytaj_rysunek_planu(d ? &*d : nullptr).lacze;
    if (lacze.empty()) continue;
    w.push_back({std::get<int64_t>(row[0]), std::move(lacze)});
  }
  return w;
}

bool plan_w_zakresie(kit::db::store& db, int64_t id_first, int64_t id_last) {
  auto r = db.execute_list(
      "select count(*) from obj where id>=? and id<=? and typ in "
      "('AktPlanowaniaPrzestrzennego','RysunekAktuPlanowaniaPrzestrzennego','DokumentFormalny','StrefaPlanistyczna')",
      {id_first, id_last});
  return r && !r->rows.empty() && std::holds_alternative<int64_t>(r->rows[0][0]) && std::get<int64_t>(r->rows[0][0]) > 0;
}

std::string nazwa_z_lacza(std::string_view lacze) {
  std::string s(lacze);
  if (const size_t q = s.find_first_of("?#"); q != std::string::npos) s.resize(q);
  const size_t p = s.rfind('/');
  const std::string ogon = p == std::string::npos ? s : s.substr(p + 1);
  return kit::net::safe_file_name(ogon, "");
}

fs::path katalog_rysunkow(std::string_view mpzp_dir, const fs::path& dir_docs) {
  fs::path f = mpzp_dir.empty() ? dir_docs / "mpzp" : fs::path(std::string(mpzp_dir));
  return f / "";
}

pobrane_rysunki::pobrane_rysunki(fs::path folder) : m_folder(std::move(folder)) {}

std::optional<fs::path> pobrane_rysunki::plik(std::string_view lacze) const {
  std::error_code ec;
  const auto lista = czytaj_liste(m_folder);
  if (const auto it = lista.find(std::string(lacze)); it != lista.end() && zwykla_nazwa(it->second))
    if (fs::is_regular_file(m_folder / it->second, ec)) return m_folder / it->second;
  const std::string n = nazwa_z_lacza(lacze);
  if (!n.empty() && fs::is_regular_file(m_folder / n, ec)) return m_folder / n;
  return std::nullopt;
}

std::optional<fs::path> pobrane_rysunki::pobierz(const std::string& lacze) {
  if (auto p = plik(lacze)) return p;
  std::error_code ec;
  fs::create_directories(m_folder, ec);
  const std::string n = nazwa_z_lacza(lacze);
  fs::path cel = m_folder / (n.empty() ? "rysunek" : n);
  // Only a 2xx answer is written; the name the server gives stays a plain name in the folder.
  if (!pobierz_http(lacze, cel, true)) return std::nullopt;
  std::ofstream out(m_folder / plik_pobranych, std::ios::binary | std::ios::app);
  out << lacze << '\t' << cel.filename().string() << '\n';
  return cel;
}

int pobrane_rysunki::usun_pobrane() {
  int n = 0;
  std::error_code ec;
  for (const auto& [lacze, nazwa] : czytaj_liste(m_folder)) {
    if (!zwykla_nazwa(nazwa)) continue;
    const fs::path p = m_folder / nazwa;
    if (fs::is_regular_file(p, ec) && fs::remove(p, ec)) ++n;
  }
  fs::remove(m_folder / plik_pobranych, ec);
  return n;
}

int policz_tif(const fs::path& folder) {
  int n = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), koniec; !ec && it != koniec; it.increment(ec))
    if (it->is_regular_file(ec) && kit::ascii_lower(it->path().extension().string()) == ".tif") ++n;
  return n;
}

std::vector<std::string> linki_www(std::string_view pole) {
  std::vector<std::string> w;
  size_t b = 0;
  while (b < pole.size()) {
    size_t e = pole.find('|', b);
    if (e == std::string_view::npos) e = pole.size();
    const std::string_view l = pole.substr(b, e - b);
    if (l.starts_with("http")) w.emplace_back(l);
    b = e + 1;
  }
  return w;
}

}  // namespace dira
