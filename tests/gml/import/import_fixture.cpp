#include "import_fixture.h"

#include <cstdlib>

#include "kit/db/array_codec.h"
#include "model/project_model.h"

namespace dira::test {

projekt_testowy::projekt_testowy() : m_plik(m_dir / "projekt.kk5"), m_db(m_miejsce.otworz(m_plik)) {}

wynik_importu projekt_testowy::importuj(const std::filesystem::path& gml, ustawienia_importu u, zdarzenia_importu z) {
  if (u.katalog_tmp.empty()) u.katalog_tmp = m_dir.path();
  return czytaj_gml(*m_db, gml, u, z);
}

std::map<std::string, int> projekt_testowy::klasy() {
  std::map<std::string, int> out;
  auto r = m_db->execute_list("select Typ, count(*) from Obj group by Typ");
  if (r)
    for (const auto& row : r->rows) out[kit::to_text(row[0])] = static_cast<int>(std::get<int64_t>(row[1]));
  return out;
}

int projekt_testowy::ile(const std::string& where) {
  auto r = m_db->execute_list("select count(*) from Obj where " + where);
  return r && !r->rows.empty() ? static_cast<int>(std::get<int64_t>(r->rows[0][0])) : -1;
}

std::string projekt_testowy::tekst(const std::string& sql) {
  auto r = m_db->execute_list(sql);
  return r && !r->rows.empty() ? kit::to_text(r->rows[0][0]) : std::string("<brak>");
}

std::vector<double> projekt_testowy::tablica(int64_t id, const char* kolumna) {
  auto b = m_db->retrieve_blob("Obj", id, kolumna);
  if (!b) return {};
  auto d = kit::db::decode_doubles(std::span<const std::byte>(b->data(), b->size()));
  return d ? *d : std::vector<double>{};
}

std::string gml_2021(const std::string& members) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<gml:FeatureCollection xmlns:gml=\"http://www.opengis.net/gml/3.2\" xmlns:egb=\"ewidencjaGruntowIBudynkow:1.0\" "
         "xmlns:xlink=\"http://www.w3.org/1999/xlink\">\n" +
         members + "</gml:FeatureCollection>\n";
}

std::filesystem::path generuj_gml(const std::filesystem::path& folder, const std::string& model, int parcels,
                                  int epsg, const std::string& opcje) {
  const auto tool = shared_dir() / "tools" / "gen_gml.py";
  if (!std::filesystem::exists(tool)) return {};
  const auto out = folder / (model + "_" + std::to_string(parcels) + ".gml");
  const std::string cmd = "python3 '" + tool.string() + "' --quiet --model " + model + " --parcels " +
                          std::to_string(parcels) + " --seed 3 --epsg " + std::to_string(epsg) + " " + opcje + " --out '" +
                          out.string() + "'";
  if (std::system(cmd.c_str()) != 0) return {};
  return out;
}

}  // namespace dira::test
