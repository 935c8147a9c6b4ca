#pragma once
// What the editor's tests share: the official schema table of the shared data folder, a small
// project of a generated 2021 county file (EGiB, GESUT and BDOT500 objects, copied fresh for
// each test), a dump of the object tables as the sqlite3 program writes it, and a member
// order read straight from the schema files.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/mapa_warstwy.h"
#include "editor/edycja_obiektu.h"
#include "kit/db/store.h"
#include "kit/memtable/table.h"
#include "support/projekt_testow.h"
#include "support/test_support.h"

namespace dira::test {

/// txsd as the program builds it from ../shared/data/datafolder (read once).
const kit::mem::table& txsd_oficjalne();

/// A fresh copy of the generated project; empty when gen_gml.py or python3 is missing.
class projekt_edycji {
 public:
  projekt_edycji();
  bool gotowy() const { return m_db != nullptr; }
  kit::db::store& db() { return *m_db; }
  const std::filesystem::path& plik() const { return m_plik; }
  kontekst_edycji kontekst();
  /// The id of the first object of the class (0 when none).
  int64_t pierwszy(const std::string& klasa, const std::string& warunek = "1=1");
  int ile(const std::string& sql);

 private:
  temp_dir m_dir;
  std::filesystem::path m_plik;  ///< a served project's stand-in name on the server
  std::optional<kit::db::test::server_schema> m_schemat;  ///< before m_db: dropped after the store closes
  std::unique_ptr<kit::db::store> m_db;
};

/// The real county file (2015 model, converted on import) as a project, imported once per test
/// binary; nullptr when the file or the import is missing. Tests only read it.
kit::db::store* projekt_powiatu();

/// A main map whose every layer holds all rows of its class, drawn from their arrays.
class mapa_projektu : public mapa_uslugi, public mapa_warstwy {
 public:
  explicit mapa_projektu(kit::db::store& db) : m_db(db) {}
  std::optional<ksztalt_mapy> obj_to_shp(const kit::db::record& obj) override;
  void refresh_layer(std::string_view, int) override {}
  void refresh_one_obj(int64_t) override {}
  std::vector<int64_t> zaznaczone(std::string_view) override { return {}; }
  std::optional<std::vector<ksztalt_warstwy>> w_zasiegu(std::string_view layer, const zasieg_mapy& box) override;

 private:
  kit::db::store& m_db;
};

/// `sqlite3 -readonly FILE ".dump Obj ArchObj"`, the lines of the tables' rows only; empty when
/// the sqlite3 program is missing; for a served project's stand-in name its rows read over a
/// connection of their own. The store must have no write pending.
std::string zrzut_tabel(const std::filesystem::path& plik);

/// The members of a class in the order an instance writes them, read from the XSD file itself
/// (the class's sequence after its base classes' sequences), without identity members and geometry.
std::vector<std::string> kolejnosc_ze_schematu(const std::filesystem::path& xsd, const std::string& klasa);

}  // namespace dira::test
