#pragma once
// A project in a temporary folder for the GML writer's tests: objects stored as the GML import
// stores them, the schema table of the program's data folder, the written file and its check
// by xmllint against the official schemas.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gml/gml_zapis.h"
#include "kit/db/store.h"
#include "support/test_support.h"
#include "support/walidacja_gml.h"

namespace dira::test {

/// The schema table the program reads from its data folder (EGiB 1.11, GESUT, BDOT500).
const schemat_zapisu& schemat_2021();

/// Geometry arrays as stored: northing first.
struct tablice {
  std::vector<double> X, Y;
};
/// A polygon of rings (each a list of {northing, easting}), the first ring first.
tablice wielokat(const std::vector<std::vector<std::pair<double, double>>>& ringi);
tablice punkt(double x, double y);
tablice linia(const std::vector<std::pair<double, double>>& punkty);

struct obiekt_testowy {
  std::string typ, gml_id, attr, links;
  tablice geometria;
  double angle = 0;
  std::string tabela = "Obj";
  int zgml = 0;
  std::string ref;     ///< labels: the labelled object's GML_Id
  int align = 0;
  std::string etykieta;
  int64_t tag = 0;
};

class projekt_gml {
 public:
  projekt_gml();
  kit::db::store& db() { return *m_db; }
  const temp_dir& katalog() const { return m_dir; }
  int64_t dodaj(const obiekt_testowy& o);
  /// Imports a GML file (the program's import).
  bool importuj(const std::filesystem::path& gml);
  wynik_zapisu_gml eksportuj(const std::filesystem::path& plik, opcje_zapisu_gml o = {},
                             const zdarzenia_zapisu_gml& z = {});
  /// The text of the one-file export with these options into the project's folder.
  std::string tekst(opcje_zapisu_gml o = {});

 private:
  temp_dir m_dir;
  std::unique_ptr<kit::db::store> m_db;
};

/// A feature's Attr as the import writes it for an object of the register (identity members
/// first, then the given members, each "name":"value").
std::string attr_obiektu(const std::string& lokalny_id, const std::string& wersja,
                         const std::vector<std::pair<std::string, std::string>>& czlony = {},
                         const std::string& przestrzen = "PL.PZGiK.1402.EGiB");

/// gen_gml.py output of a model, or an empty path when python3 or the tool is missing.
std::filesystem::path generuj(const std::filesystem::path& folder, const std::string& model, int dzialki);

}  // namespace dira::test
