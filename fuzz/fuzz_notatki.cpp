// The mobile app's note box: an answer of the box is taken apart and each entry's notes are
// imported into a project in memory (PL-1992), as "Wczytaj" does. Any answer is refused or
// read, never crashing, and no imported object holds a coordinate that is no place.
#include <cmath>
#include <cstdlib>

#include "fuzz/wejscie.h"
#include "kit/db/array_codec.h"
#include "kit/db/store.h"
#include "map/notatki_pnar.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"
#include "model/project_model.h"

int main() {
  const std::string bajty = dira::fuzz::wejscie();
  const auto odp = dira::rozbierz_odpowiedz_skrzynki(bajty);
  if (odp.stan != dira::stan_skrzynki::ok || odp.wpisy.empty()) return 0;
  auto db = kit::db::store::open(":memory:", dira::model_projektu());
  if (!db) return 0;
  dira::opcje_sesji().ustaw_projekt(db->get());
  (void)dira::opcje_sesji().ustaw(dira::opc::epsg, "2180");
  dira::kontekst k;
  k.Database = db->get();
  k.opcje = &dira::opcje_sesji();
  for (const auto& w : odp.wpisy) {
    (void)dira::rozbierz_notatki(w.mapa);
    (void)dira::importuj_notatki(k, w);
  }
  auto c = (*db)->fill_prepare("Obj", "1=1", {}, "id,X,Y");
  kit::db::record r;
  while (c.fill_one(r))
    for (const char* kol : {"X", "Y"})
      if (const auto* b = std::get_if<kit::blob>(&r[kol]))
        if (const auto v = kit::db::decode_doubles(*b))
          for (const double x : *v)
            if (!std::isfinite(x)) std::abort();
  dira::opcje_sesji().wyczysc();
  return 0;
}
