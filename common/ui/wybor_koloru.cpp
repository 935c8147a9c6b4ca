/*
 * Offers sixteen named colours in a combo box, each shown with a swatch and carrying its colour
 * number as item data. ustaw selects by that number and kolor returns it, so the names and the
 * order of the list may change without affecting callers.
 */
#include "common/ui/wybor_koloru.h"

#include <QIcon>
#include <QPixmap>

namespace dira {

namespace {

/// A Windows colour 0x00BBGGRR as a Qt colour.
QColor kolor_qt(int bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

}  // namespace

wybor_koloru_opisu::wybor_koloru_opisu(QWidget* parent) : QComboBox(parent) {
  // Red is the low byte: 0x0000FF is red and 0xFF0000 blue.
  const std::pair<const char*, int> kolory[] = {
      {"czarny", 0x000000},      {"bordowy", 0x000080}, {"zielony", 0x008000},    {"oliwkowy", 0x008080},
      {"granatowy", 0x800000},   {"purpurowy", 0x800080}, {"morski", 0x808000},   {"szary", 0x808080},
      {"srebrny", 0xC0C0C0},     {"czerwony", 0x0000FF}, {"limonkowy", 0x00FF00}, {"żółty", 0x00FFFF},
      {"niebieski", 0xFF0000},   {"fuksja", 0xFF00FF},  {"błękitny", 0xFFFF00},   {"biały", 0xFFFFFF}};
  for (const auto& [n, c] : kolory) {
    QPixmap p(16, 12);
    p.fill(kolor_qt(c));
    addItem(QIcon(p), QString::fromUtf8(n), c);
  }
}

void wybor_koloru_opisu::ustaw(int bgr) {
  // An unlisted colour is appended as "inny" and found by its number the next time, so it isn't
  // added twice.
  int i = findData(bgr);
  if (i < 0) {
    QPixmap p(16, 12);
    p.fill(kolor_qt(bgr));
    addItem(QIcon(p), QStringLiteral("inny"), bgr);
    i = count() - 1;
  }
  setCurrentIndex(i);
}

// With nothing chosen the result is 0, the same as black.
int wybor_koloru_opisu::kolor() const { return currentIndex() < 0 ? 0 : currentData().toInt(); }


}  // namespace dira
