/*
 * Turns GML files into project stores for the tests, either one shared county project or a fresh
 * one from generated data. Both go through the same import, and any failure on the way comes back
 * as nullptr.
 */
#include "exchange/projekt_powiatu.h"

#include <cstdlib>

#include "gml/import_gml.h"
#include "model/project_model.h"
#include "model/teryt.h"

namespace dira::test {

namespace {

std::unique_ptr<kit::db::store> importuj(const std::filesystem::path& gml, const std::filesystem::path& projekt) {
  auto s = kit::db::store::open(projekt, model_projektu());
  if (!s) return nullptr;
  ustawienia_importu u;
  u.katalog_tmp = projekt.parent_path();
  u.bez_redakcji = true;
  if (!czytaj_gml(**s, gml, u).ok) return nullptr;
  return std::move(*s);
}

}  // namespace

const std::filesystem::path& plik_projektu_powiatu() {
  static temp_dir katalog;
  static const std::filesystem::path plik = katalog / "powiat.kk5";
  return plik;
}

kit::db::store* projekt_powiatu() {
  // A failed import is kept as well: later calls return the same nullptr without trying again. The
  // path's statics are finished while this one is being initialised, so at exit the store is
  // destroyed before its folder.
  static const std::unique_ptr<kit::db::store> db =
      importuj(shared_data("gml/county-2015/poprawiony.gml"), plik_projektu_powiatu());
  return db.get();
}

cache_projektu::cache_projektu() { czysc_cache_nazw_wszystkie(); }
cache_projektu::~cache_projektu() { czysc_cache_nazw_wszystkie(); }

kontekst sesja_projektu::kontekst_projektu(kit::db::store* db, bool gml2021) {
  kontekst k;
  k.Database = db;
  k.schemat = &kodek_obj::dla(gml2021);
  return k;
}

// m_cache is declared before m_sesja, so the caches are emptied before the session is set, and
// emptied again only after m_sesja is destroyed.
sesja_projektu::sesja_projektu(kit::db::store* db, bool gml2021) : m_sesja(kontekst_projektu(db, gml2021)) {}

std::unique_ptr<kit::db::store> projekt_z_generatora(const std::filesystem::path& folder, int dzialki) {
  const auto tool = shared_dir() / "tools" / "gen_gml.py";
  std::error_code ec;
  // With the error_code overload a failed lookup counts as a missing tool instead of throwing.
  if (!std::filesystem::exists(tool, ec)) return nullptr;
  const auto gml = folder / "egib2021.gml";
  const std::string cmd = "python3 '" + tool.string() + "' --quiet --model egib2021 --parcels " +
                          std::to_string(dzialki) + " --seed 5 --precinct 143204_2.0033 --out '" + gml.string() + "'";
  if (std::system(cmd.c_str()) != 0) return nullptr;
  return importuj(gml, folder / "gen.kk5");
}

}  // namespace dira::test
