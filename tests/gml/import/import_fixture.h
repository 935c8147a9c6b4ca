#pragma once
// A fresh project in a temporary folder and small readers of its rows, for the import tests.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gml/import_gml.h"
#include "kit/db/store.h"
#include "support/projekt_testow.h"
#include "support/test_support.h"

namespace dira::test {

class projekt_testowy {
 public:
  projekt_testowy();
  kit::db::store& db() { return *m_db; }
  const std::filesystem::path& plik() const { return m_plik; }
  const temp_dir& katalog() const { return m_dir; }

  wynik_importu importuj(const std::filesystem::path& gml, ustawienia_importu u = {}, zdarzenia_importu z = {});
  /// Rows per class of Obj.
  std::map<std::string, int> klasy();
  int ile(const std::string& where = "1=1");
  std::string tekst(const std::string& sql);
  std::vector<double> tablica(int64_t id, const char* kolumna);

 private:
  temp_dir m_dir;
  std::filesystem::path m_plik;
  miejsce_projektu m_miejsce;  ///< before m_db: a served project is dropped after its store closes
  std::unique_ptr<kit::db::store> m_db;
};

/// A GML text with the usual wrapper around the given feature members.
std::string gml_2021(const std::string& members);
/// gen_gml.py into the folder (opcje: further switches, such as "--labels"); empty path when
/// python3 or the tool is missing.
std::filesystem::path generuj_gml(const std::filesystem::path& folder, const std::string& model, int parcels,
                                  int epsg = 2178, const std::string& opcje = {});

}  // namespace dira::test
