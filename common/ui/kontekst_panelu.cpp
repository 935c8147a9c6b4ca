/*
 * Passes requests to show an object on to the main window's frames, doing nothing there when none
 * are set, and makes contexts that talk to the user over a given window.
 */
#include "common/ui/kontekst_panelu.h"

#include "common/ui/rejestr_ramek.h"

namespace dira {

void kontekst_panelu::pokaz_obiekt(int32_t id, bool historia) const {
  if (ramki) ramki->pokaz_obiekt(id, historia);
}

void kontekst_panelu::pokazany_na_mapie(int64_t id, bool na_mapie) const {
  if (ramki) ramki->pokaz_panel(na_mapie ? "pnl_map" : "pnl_data");
  pokaz_obiekt(static_cast<int32_t>(id), true);
  if (!na_mapie && toast) toast("Na mapie brak obiektu dla wskazanego rekordu!");
}

std::shared_ptr<kontekst_panelu> nowy_kontekst_panelu(QWidget* okno, std::filesystem::path dir_user) {
  auto k = std::make_shared<kontekst_panelu>();
  k->dir_user = std::move(dir_user);
  // Assigns the rozmowa base part alone; ramki and db stay nullptr until the caller sets them.
  static_cast<rozmowa&>(*k) = rozmowa_programu(okno);
  return k;
}

}  // namespace dira
