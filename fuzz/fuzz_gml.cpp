// The SAX reader and the GML import on top of it: any bytes are imported or refused into a
// project in memory, never crashing and never holding more than the import's text cap.
#include "fuzz/wejscie.h"
#include "gml/import_gml.h"
#include "kit/db/store.h"
#include "kit/io/sax.h"
#include "model/project_model.h"

namespace {

// Every event, so that the reader's own contract is exercised apart from the import.
class wszystko : public kit::io::sax_handler {
 public:
  void start(std::string_view, std::span<const kit::io::xml_attr> a) override { n += a.size() + 1; }
  void text(std::string_view t) override { n += t.size(); }
  void end(std::string_view) override { ++n; }
  size_t n = 0;
};

}  // namespace

int main() {
  const std::string bajty = dira::fuzz::wejscie();
  wszystko h;
  kit::io::sax_parse_bytes(bajty, h, nullptr, {size_t{1} << 16});
  (void)kit::io::xml_read_small(bajty);

  const dira::fuzz::plik_wejscia plik(bajty, ".gml");
  auto db = kit::db::store::open(":memory:", dira::model_projektu());
  if (!db) return 0;
  dira::ustawienia_importu u;
  u.lokalnie = false;
  u.max_tekst = size_t{1} << 16;
  u.katalog_tmp = std::filesystem::temp_directory_path();
  (void)dira::czytaj_gml(**db, plik.sciezka(), u);
  return 0;
}
