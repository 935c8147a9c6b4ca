// The layer readers (GeoJSON, SHP and DXF through OGR) and the layer import on top of them: the
// first byte picks the format, the rest is the file. Any bytes are refused or read and
// imported into a project in memory, never crashing; no coordinate that is no place is read.
#include <atomic>
#include <cstdlib>

#include "exchange/warstwy_import.h"
#include "fuzz/wejscie.h"
#include "kit/db/store.h"
#include "kit/gis/sources.h"
#include "model/project_model.h"

int main() {
  std::string bajty = dira::fuzz::wejscie();
  if (bajty.empty()) return 0;
  static constexpr const char* rozszerzenia[] = {".geojson", ".shp", ".dxf"};
  const char* rozszerzenie = rozszerzenia[static_cast<unsigned char>(bajty[0]) % 3];
  bajty.erase(0, 1);
  const dira::fuzz::plik_wejscia plik(bajty, rozszerzenie);
  // A SHP without its index gets one rebuilt beside it; it goes with the case.
  struct sprzatanie {
    std::filesystem::path indeks;
    ~sprzatanie() {
      std::error_code ec;
      std::filesystem::remove(indeks, ec);
    }
  } const po_sobie{std::filesystem::path(plik.sciezka()).replace_extension(".shx")};
  QString blad;
  auto l = kit::gis::open_layer(plik.sciezka(), nullptr, &blad);
  if (!l || !l->is_vector()) return 0;
  const auto& v = static_cast<const kit::gis::vector_layer&>(*l);
  v.for_each([](const kit::gis::shape& s) {
    if (kit::gis::bad_vertex(s)) std::abort();
  });
  auto db = kit::db::store::open(":memory:", dira::model_projektu());
  if (!db) return 0;
  std::atomic<bool> stop{false};
  dira::zadanie_importu_warstwy z;
  z.lokalnie = false;
  (void)dira::importuj_warstwe(**db, v, z, stop);
  return 0;
}
