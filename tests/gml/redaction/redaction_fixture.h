#pragma once
// A fresh project in a temporary folder, objects put into it by hand and readers of the
// redaction objects a run leaves there.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gml/redakcja_mapy.h"
#include "kit/db/store.h"
#include "support/test_support.h"

namespace dira::test {

using wsp = std::vector<double>;

/// Vertices given as (x northing, y easting) pairs.
struct geometria {
  wsp x, y;
};
geometria punkt(double x, double y);
geometria linia(std::initializer_list<std::pair<double, double>> pts);
geometria obszar(std::initializer_list<std::pair<double, double>> pts);

struct obiekt {
  std::string typ = "EGB_Test";
  std::string kod;
  geometria g;
  std::string attr;
  bool visible = true;
  std::optional<int64_t> redakcja, tag, kolor;
  std::optional<double> angle;
};

struct wiersz_red {
  int64_t id = 0;
  std::string typ, kod;
  wsp x, y, xp, yp;
  std::optional<int64_t> redakcja, tag, kolor, dira;
  std::optional<double> angle;
};

class RedakcjaTest : public ::testing::Test {
 protected:
  RedakcjaTest();
  kit::db::store& db() { return *m_db; }
  int64_t dodaj(const obiekt& o);
  /// Rows whose Typ starts with "RED_", in id order.
  std::vector<wiersz_red> red(const std::string& where = "typ like 'RED_%'");
  std::optional<int64_t> redakcja_zrodla(int64_t id);
  std::string kod(int64_t id);
  wynik_redakcji uruchom(ustawienia_redakcji u = {});

  temp_dir m_dir;
  std::unique_ptr<kit::db::store> m_db;
};

}  // namespace dira::test
