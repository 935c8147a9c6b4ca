/*
 * Keeps one replaceable function for lending the filing services and calls it only once it has
 * been set.
 */
#include "common/ui/operat_zastepczy.h"

namespace dira {

std::function<void(QWidget* parent, kit::db::store* db)>& zapewnianie_uslug_operatu() {
  static std::function<void(QWidget*, kit::db::store*)> f;
  return f;
}

void zapewnij_uslugi_operatu(QWidget* parent, kit::db::store* db) {
  if (const auto& f = zapewnianie_uslug_operatu()) f(parent, db);
}

}  // namespace dira
