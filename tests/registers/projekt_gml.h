#pragma once
// A project built by the GML import from real files of shared/data, open while the object
// lives (k() is its context for the logic; a ui test sets the session with test::sesja_testowa);
// and dumps of its tables by the sqlite3 program, to compare
// a project before and after an operation.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/kontekst.h"
#include "gml/import_gml.h"
#include "kit/db/store.h"
#include "model/opcje.h"
#include "model/project_model.h"
#include "support/test_support.h"

namespace dira::test {

/// The number of parcel objects a GML file holds.
inline int dzialek_w_pliku(const std::filesystem::path& plik) {
  const std::string t = read_file(plik);
  int n = 0;
  for (size_t p = 0; (p = t.find("<egb:EGB_DzialkaEwidencyjna ", p)) != std::string::npos; ++p) ++n;
  return n;
}

class projekt_gml {
 public:
  explicit projekt_gml(const std::vector<std::filesystem::path>& pliki, const ustawienia_importu& u = {}) {
    for (const auto& p : pliki) {
      const auto w = import_gml_do_projektu(p, m_dir.path(), "p", u);
      if (!w.ok) throw std::runtime_error("import " + p.string() + ": " + w.komunikat);
    }
    otworz();
  }
  ~projekt_gml() { zamknij(); }
  projekt_gml(const projekt_gml&) = delete;
  projekt_gml& operator=(const projekt_gml&) = delete;

  kit::db::store& db() { return *m_db; }
  /// The project as a 2015 project of a local file, with the default user settings.
  kontekst k() {
    kontekst c;
    c.Database = m_db.get();
    c.opcje = &opcje_sesji();  // the options a test sets through model/opcje
    return c;
  }
  std::filesystem::path plik() const { return m_dir / "p.kk5"; }
  const test::temp_dir& folder() const { return m_dir; }

  void otworz() {
    auto o = kit::db::store::open(plik(), model_projektu());
    if (!o) throw std::runtime_error("project file");
    m_db = std::move(*o);
  }
  void zamknij() {
    if (!m_db) return;
    opcje_sesji().wyczysc();
    m_db.reset();
  }

  /// The rows of a table as the sqlite3 program prints them, every column, ordered by id.
  std::string zrzut(const std::string& tabela) {
    zamknij();
    std::string kolumny;
    for (const auto& t : model_projektu().tables)
      if (t.name == tabela)
        for (const auto& c : t.columns)
          kolumny += (kolumny.empty() ? "" : ",") + std::string("quote(\"") + c.name + "\")";
    const std::string polecenie =
        "sqlite3 -readonly '" + plik().string() + "' 'select ID," + kolumny + " from " + tabela + " order by ID'";
    std::string out;
    if (FILE* f = ::popen(polecenie.c_str(), "r")) {
      char buf[65536];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
      ::pclose(f);
    }
    otworz();
    return out;
  }

 private:
  temp_dir m_dir;
  std::unique_ptr<kit::db::store> m_db;
};

inline std::filesystem::path powiat() { return shared_data("gml/county-2015/poprawiony.gml"); }
inline std::filesystem::path dzialka_34_6() { return shared_data("gml/egib2015-parcels/221101_1.0001.34_6.gml"); }

}  // namespace dira::test
