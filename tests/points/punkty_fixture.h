#pragma once
// Projects for the survey-point tests: an empty project file or the real county file imported,
// the main map's shapes read straight from the project (what the map frame would give), and
// the map's undo list run on the newest group.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/kontekst.h"
#include "common/mapa_warstwy.h"
#include "kit/db/store.h"
#include "registers/projekt_gml.h"

namespace dira::test {

/// The shapes of a layer as the main map holds them: every object of that Typ on the main map.
class mapa_projektu_testowa : public mapa_warstwy {
 public:
  explicit mapa_projektu_testowa(kit::db::store& db) : m_db(db) {}
  std::optional<std::vector<ksztalt_warstwy>> w_zasiegu(std::string_view layer, const zasieg_mapy& box) override;

 private:
  kit::db::store& m_db;
};

/// A context on the project of `p`: a 2015 project (the county file's schemas) unless told.
kontekst kontekst_projektu(projekt_gml& p, bool gml2021 = false);

/// Adds a survey point (attributes as JSON text, coordinates northing/easting when given).
int64_t dodaj_punkt(kit::db::store& db, const std::string& attr, std::optional<double> x, std::optional<double> y,
                    const std::string& typ = "Punkty", const std::string& kod = {});
/// The Attr member of a row ("" when missing).
std::string atrybut(kit::db::store& db, int64_t id, const std::string& member);
/// Element 2 of X / Y of a row (nothing when absent).
std::optional<double> wsp_x(kit::db::store& db, int64_t id);
std::optional<double> wsp_y(kit::db::store& db, int64_t id);

/// Restores the newest group of the main map's undo list, as its menu does; false when none.
bool cofnij_ostatnie(kit::db::store& db);
/// Names of the undo list's groups, newest first.
std::vector<std::string> grupy_cofania(kit::db::store& db);

}  // namespace dira::test
