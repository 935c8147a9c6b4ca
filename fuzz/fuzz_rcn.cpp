// The price register's walk over an RCN file: any bytes as a GML file are imported into a
// project in memory (the first byte picks the 2015 or the 2021 schema), then its transactions
// are walked into a working file and listed, never crashing.
#include <cstdlib>

#include "fuzz/wejscie.h"
#include "gml/import_gml.h"
#include "kit/db/store.h"
#include "model/project_model.h"
#include "model/rekordy.h"
#include "price_register/import_transakcji.h"
#include "price_register/lista_transakcji.h"
#include "price_register/plik_rcn.h"

int main() {
  std::string bajty = dira::fuzz::wejscie();
  if (bajty.empty()) return 0;
  const bool schemat_2021 = (static_cast<unsigned char>(bajty[0]) & 1) != 0;
  bajty.erase(0, 1);
  const dira::fuzz::plik_wejscia plik(bajty, ".gml");
  auto db = kit::db::store::open(":memory:", dira::model_projektu());
  auto rcn = kit::db::store::open(":memory:", dira::model_rcn_pliku());
  if (!db || !rcn) return 0;
  dira::ustawienia_importu u;
  u.lokalnie = false;
  u.max_tekst = size_t{1} << 16;
  u.katalog_tmp = std::filesystem::temp_directory_path();
  (void)dira::czytaj_gml(**db, plik.sciezka(), u);
  dira::kontekst k;
  k.Database = db->get();
  k.schemat = schemat_2021 ? &dira::kodek_obj::schemat_2021() : &dira::kodek_obj::schemat_2015();
  (void)dira::importuj_transakcje(k, **rcn);
  (void)dira::lista_transakcji(**rcn);
  return 0;
}
