/*
 * Builds the context the register panels share and finds the register-extract panel by frame name
 * on each call, null when it is absent or of another type.
 */
#include "registers/ui/dzialki_kontekst.h"

#include "common/ui/rejestr_ramek.h"

namespace dira {

panel_dzialki* kontekst_rejestrow::panel_wypisu() const {
  return ramki ? dynamic_cast<panel_dzialki*>(ramki->widget("finfo_dz")) : nullptr;
}

std::shared_ptr<kontekst_rejestrow> nowy_kontekst_rejestrow(QWidget* okno, std::filesystem::path dir_user) {
  auto k = std::make_shared<kontekst_rejestrow>();
  static_cast<kontekst_panelu&>(*k) = *nowy_kontekst_panelu(okno, std::move(dir_user));
  k->opcje = opcje_uzytkownika();
  return k;
}

}  // namespace dira
