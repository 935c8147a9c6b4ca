#pragma once
// The archived versions of an object (rows of ArchObj with its GML id), newest first, for the
// editor's "Wersja" page.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kit::db {
class store;
}

namespace dira {

struct wersja_archiwalna {
  int64_t id = 0;
  std::string wersja_id, start_wersji, koniec_wersji;
  int zgml = 0;
};

std::vector<wersja_archiwalna> wersje_archiwalne(kit::db::store& db, std::string_view gml_id);

}  // namespace dira
