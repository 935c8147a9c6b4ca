/*
 * Builds a project database from GML files in a temporary folder and looks up its parcels by SQL.
 * The constructor opens the store, puts its pointer in the context and only then imports, so
 * whatever uses the context works on the same store that the look-ups query. Apart from the class,
 * xpath() hands its xmllint command to wyjscie(), which runs it in a shell.
 */
#include "projekt_wypisu.h"

#include <array>
#include <cstdio>

#include "gml/import_gml.h"
#include "model/project_model.h"
#include "model/teryt.h"

namespace dira::test {

projekt_wypisu::projekt_wypisu(const std::vector<std::filesystem::path>& gml) {
  auto s = kit::db::store::open(m_dir / "projekt.kk5", model_projektu());
  if (!s) return;
  m_db = std::move(*s);
  m_k.Database = m_db.get();
  czysc_cache_nazw_wszystkie();
  ustawienia_importu u;
  u.katalog_tmp = m_dir.path();
  u.bez_redakcji = true;
  for (const auto& f : gml) czytaj_gml(*m_db, f, u, {});
}

projekt_wypisu::~projekt_wypisu() {
  czysc_cache_nazw_wszystkie();
}

int projekt_wypisu::dzialka(const std::string& idd) {
  auto r = m_db->execute_list(
      "select ID from Obj where Typ='EGB_DzialkaEwidencyjna' and jsonget(Attr,'idDzialki')=?", {idd});
  return r && !r->rows.empty() ? static_cast<int>(std::get<int64_t>(r->rows[0][0])) : 0;
}

std::vector<std::string> projekt_wypisu::identyfikatory() {
  std::vector<std::string> out;
  auto r = m_db->execute_list(
      "select jsonget(Attr,'idDzialki') from Obj where Typ='EGB_DzialkaEwidencyjna' order by ID");
  if (r)
    for (const auto& row : r->rows) out.push_back(kit::to_text(row[0]));
  return out;
}

// The exit status is dropped: a command that fails shows only through what it printed, and one
// that cannot start gives an empty string.
std::string wyjscie(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buf{};
  while (size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
  pclose(p);
  return out;
}

std::string xpath(const std::filesystem::path& file, const std::string& expr) {
  std::string q = expr;
  // Each quote becomes four characters that close, escape and reopen the shell string; stepping by
  // 4 passes them, else the search would find the inserted quotes again without end.
  for (size_t i = 0; (i = q.find('\'', i)) != std::string::npos; i += 4) q.replace(i, 1, "'\\''");
  std::string out = wyjscie("xmllint --xpath '" + q + "' '" + file.string() + "' 2>/dev/null");
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

}  // namespace dira::test
