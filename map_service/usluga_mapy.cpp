#include "map_service/usluga_mapy.h"

namespace dira {

kit::gis::vector_layer* usluga_mapy::wektorowa(std::string_view nazwa) {
  auto* l = scena().get(QString::fromUtf8(nazwa.data(), static_cast<qsizetype>(nazwa.size())));
  return l && l->is_vector() ? static_cast<kit::gis::vector_layer*>(l) : nullptr;
}

kit::gis::shape* usluga_mapy::ksztalt_klikniety() {
  const auto k = klikniety();
  if (!k) return nullptr;
  auto* l = scena().get(k->warstwa);
  return l && l->is_vector() ? static_cast<kit::gis::vector_layer*>(l)->get_shape(k->uid) : nullptr;
}

}  // namespace dira
