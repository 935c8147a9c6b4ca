#include "registers/ui/dzialki_kontekst.h"

#include "common/ui/rejestr_ramek.h"

namespace dira {

panel_dzialki* kontekst_rejestrow::panel_wypisu() const {
  return ramki ? dynamic_cast<panel_dzialki*>(ramki->widget("finfo_dz")) : nullptr;
}

void kontekst_rejestrow::pokaz_obiekt(int32_t id, bool historia) const {
  if (ramki) ramki->pokaz_obiekt(id, historia);
}

std::shared_ptr<kontekst_rejestrow> nowy_kontekst_rejestrow(QWidget* okno, std::filesystem::path dir_user) {
  auto k = std::make_shared<kontekst_rejestrow>();
  k->dir_user = std::move(dir_user);
  static_cast<rozmowa&>(*k) = rozmowa_programu(okno);
  k->opcje = opcje_uzytkownika();
  return k;
}

}  // namespace dira
