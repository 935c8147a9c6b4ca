#pragma once
// Filing into the survey documentation from a panel that may run without the documentation
// frame (the register extract, the reports, map printing): before it files, it asks for the
// services to be lent over its window and project. The subsystem that files (correspondence/ui)
// sets how; until it does, asking lends nothing and the filing finds no services.

#include <functional>

class QWidget;

namespace kit::db {
class store;
}

namespace dira {

/// How the services are lent; set once by the documentation's subsystem. UI thread only.
std::function<void(QWidget* parent, kit::db::store* db)>& zapewnianie_uslug_operatu();

/// Lends model/operat_linki's filing services over window `parent` and project `db`, unless the
/// documentation frame already lent its own (nothing without a project).
void zapewnij_uslugi_operatu(QWidget* parent, kit::db::store* db);

}  // namespace dira
