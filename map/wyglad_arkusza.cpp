#include "map/wyglad_arkusza.h"

#include <cstdio>
#include <string>

#include "common/konwersje.h"
#include "kit/gis/layer.h"

namespace dira {

namespace {

/// The opaque ARGB text of a Windows colour value (red in the low byte).
std::string argb_windows(int kolor) {
  char b[24];
  std::snprintf(b, sizeof b, "ARGB:FF%02X%02X%02X", kolor & 0xff, (kolor >> 8) & 0xff, (kolor >> 16) & 0xff);
  return b;
}

/// The labels of the grid's and the frame description's points: their own text, size, turn,
/// place and colour, white boxes without outline, none pushed aside by another.
void etykiety_punktow(kit::gis::section& s) {
  s.line.width.set_text("SIZE:10 twips");
  s.labels.visible = true;
  s.labels.allocator = false;
  s.labels.field = "etykieta";
  s.labels.font_size.set_size_code(-1000000750);
  s.marker.style.set_stock("DIAGCROSS");
  s.marker.size.set_size_code(-1000000300);
  s.labels.width.set_text("SIZE:500000 twips");
  s.labels.height.set_text("SIZE:500000 twips");
  s.labels.rotate.set_text("FIELD:obrot:1 rad");
  s.labels.outline_style.set_stock("CLEAR");
  s.labels.outline_width.set_text("SIZE:20 twips");
  s.labels.position.set_text("FIELD:just");
  s.labels.color.set_text("ARGB:FFFFFFFF");
  s.labels.font_color.set_text("FIELD:kolor");
  s.labels.pattern.set_stock("TRANSPARENT");
}

}  // namespace

bool wyglad_arkusza(kit::gis::map& scena, double skala, int kolor) {
  const auto warstwa = [&](const char16_t* n) { return dynamic_cast<kit::gis::vector_layer*>(scena.get(QStringView(n))); };
  bool zmiana = false;
  if (auto* l = warstwa(u"Etykieta_ATLAS")) {
    l->min_scale = 0;
    l->params().current().min_scale = 0;
    auto& m = l->params().current().marker;
    m.size.set_text("SIZE:" + liczba_txt(skala / 500 * 50, 0) + " cm");
    // The anchor keeps its size but is not drawn: a dot of that size blots the middle of the
    // sheet's parcel numbers.
    m.color.set_text("ARGB:00000000");
    m.outline_width.set_text("SIZE:0 twips");
    zmiana = true;
  }
  if (auto* l = warstwa(u"siatka_krzyzy_ATLAS")) {
    etykiety_punktow(l->params().current());
    zmiana = true;
  }
  if (auto* l = warstwa(u"opis_ramki_ATLAS")) {
    etykiety_punktow(l->params().current());
    l->params().current().labels.duplicates = true;
    zmiana = true;
  }
  if (auto* l = warstwa(u"Ramka_ATLAS")) {
    l->params().current().line.width.set_text("SIZE:28 twips");
    zmiana = true;
  }
  if (auto* l = warstwa(u"RED_Ramka_ATLAS")) {
    l->params().current().line.width.set_text("SIZE:0 twips");
    l->params().current().line.style.set_stock("CLEAR");
    zmiana = true;
  }
  if (auto* l = warstwa(u"Strzalka_polnocy_ATLAS")) {
    l->params().current().line.width.set_text("SIZE:20 twips");
    zmiana = true;
  }
  // The parcel's outline and fill lie under everything else.
  if (auto* l = warstwa(u"Obwodka_dzialki_ATLAS")) {
    auto& s = l->params().current();
    l->opacity = 60;
    s.line.width.set_text("SIZE:50 twips");
    s.area.outline_width.set_text("SIZE:50 twips");
    s.line.color.set_text(argb_windows(kolor));
    s.area.outline_color.set_text(argb_windows(kolor));
    s.area.pattern.set_stock("CLEAR");
    scena.set_z_order(l, 9998);
    zmiana = true;
  }
  if (auto* l = warstwa(u"Wypelnienie_dzialki_ATLAS")) {
    auto& s = l->params().current();
    l->opacity = 30;
    s.line.width.set_text("SIZE:0 twips");
    s.area.outline_width.set_text("SIZE:0 twips");
    s.area.pattern.set_stock("SOLID");
    s.area.color.set_text("ARGB:FFFF0000");
    scena.set_z_order(l, 9999);
    zmiana = true;
  }
  // A division's new boundary points and its cutting line lie over the sheet's other drawings.
  const std::string rozmiar = "SIZE:" + liczba_txt(skala * 50 / 500, 0) + " cm";
  if (auto* l = warstwa(u"Nowe_punkty_graniczne_ATLAS")) {
    auto& m = l->params().current().marker;
    m.style.set_stock("CIRCLE");
    m.size.set_text(rozmiar);
    m.color.set_text("ARGB:FFFFFFFF");
    m.outline_color.set_text("ARGB:FFFF0000");
    m.outline_width.set_text("SIZE:10 twips");
    scena.set_z_order(l, 1);
    zmiana = true;
  }
  if (auto* l = warstwa(u"Nowe_punkty_graniczne_nie_stab_ATLAS")) {
    auto& m = l->params().current().marker;
    // The library's symbol of a point not stabilised; without the library a red dot.
    m.symbol.set_text("SYMBOL:LIBSVG:m_zas:egbp04_3");
    m.style.set_stock("CIRCLE");
    m.size.set_text(rozmiar);
    m.color.set_text("ARGB:FFFF0000");
    m.outline_width.set_text("SIZE:0 twips");
    scena.set_z_order(l, 1);
    zmiana = true;
  }
  if (auto* l = warstwa(u"Linia_tnaca_ATLAS")) {
    auto& s = l->params().current();
    s.line.width.set_text("SIZE:12 twips");
    s.area.outline_width.set_text("SIZE:12 twips");
    s.line.color.set_text("ARGB:FFFF0000");
    s.area.outline_color.set_text("ARGB:FFFF0000");
    s.area.pattern.set_stock("CLEAR");
    scena.set_z_order(l, 2);
    zmiana = true;
  }
  return zmiana;
}

}  // namespace dira
