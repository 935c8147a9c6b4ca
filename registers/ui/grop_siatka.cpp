/*
 * Creates, fills and sizes a read-only grid of two columns, captions and values. Only the caption
 * column has a width of its own, since the value column takes the rest, so a single number per
 * panel is loaded and saved. Callers pass the key that keeps their widths apart.
 */
#include "registers/ui/grop_siatka.h"

#include <QHeaderView>
#include <QTableWidget>
#include <algorithm>

#include "kit/io/ini.h"

namespace dira {

QTableWidget* siatka_pionowa(QWidget* parent) {
  auto* s = new QTableWidget(0, 2, parent);
  s->setObjectName("vdane");
  s->horizontalHeader()->hide();
  s->verticalHeader()->hide();
  s->horizontalHeader()->setStretchLastSection(true);
  s->horizontalHeader()->setMinimumSectionSize(64);
  s->setEditTriggers(QAbstractItemView::NoEditTriggers);
  s->setSelectionBehavior(QAbstractItemView::SelectRows);
  s->setSelectionMode(QAbstractItemView::SingleSelection);
  s->setColumnWidth(0, 150);
  return s;
}

// Setting an item hands it to the table, which deletes the old ones in clearContents. An empty
// list leaves no rows.
void wypelnij_siatke(QTableWidget* siatka, const std::vector<std::pair<QString, QString>>& wiersze) {
  siatka->setUpdatesEnabled(false);
  siatka->clearContents();
  siatka->setRowCount(static_cast<int>(wiersze.size()));
  for (size_t i = 0; i < wiersze.size(); ++i) {
    auto* c = new QTableWidgetItem(wiersze[i].first);
    // The colour is copied from the palette now, so a changed palette shows at the next fill.
    c->setBackground(siatka->palette().color(QPalette::AlternateBase));
    siatka->setItem(static_cast<int>(i), 0, c);
    siatka->setItem(static_cast<int>(i), 1, new QTableWidgetItem(wiersze[i].second));
  }
  siatka->setUpdatesEnabled(true);
}

void wczytaj_szerokosc(QTableWidget* siatka, const std::filesystem::path& dir_user, const std::string& klucz) {
  const auto ini = kit::io::ini_file::load(dir_user / "opcje.ini");
  // A missing entry gives 150, and a stored 20 is raised to 64.
  siatka->setColumnWidth(0, std::max(64, ini.read_int("Last", klucz, 150)));
}

void zapisz_szerokosc(const QTableWidget* siatka, const std::filesystem::path& dir_user, const std::string& klucz) {
  // The file is loaded first so that its other entries survive the save.
  auto ini = kit::io::ini_file::load(dir_user / "opcje.ini");
  ini.write("Last", klucz, std::to_string(siatka->columnWidth(0)));
  ini.save(dir_user / "opcje.ini");
}

}  // namespace dira
