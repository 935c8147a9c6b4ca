#include "app/ui/skorka.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <QStyleFactory>

#include "kit/io/ini.h"

namespace dira {
namespace {

/// The dark palette "Gloom Gloom": grey surfaces, light text, a muted blue selection.
QPalette paleta_gloom() {
  QPalette p;
  const QColor tlo(0x3a, 0x3a, 0x3f), pole(0x2b, 0x2b, 0x30), tekst(0xe6, 0xe6, 0xe6), wybor(0x4a, 0x6e, 0x9a);
  p.setColor(QPalette::Window, tlo);
  p.setColor(QPalette::WindowText, tekst);
  p.setColor(QPalette::Base, pole);
  p.setColor(QPalette::AlternateBase, tlo);
  p.setColor(QPalette::ToolTipBase, pole);
  p.setColor(QPalette::ToolTipText, tekst);
  p.setColor(QPalette::PlaceholderText, tekst.darker(160));
  p.setColor(QPalette::Text, tekst);
  p.setColor(QPalette::Button, tlo);
  p.setColor(QPalette::ButtonText, tekst);
  p.setColor(QPalette::BrightText, Qt::white);
  p.setColor(QPalette::Link, wybor.lighter(150));
  p.setColor(QPalette::Highlight, wybor);
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Light, tlo.lighter(150));
  p.setColor(QPalette::Midlight, tlo.lighter(125));
  p.setColor(QPalette::Mid, tlo.darker(125));
  p.setColor(QPalette::Dark, tlo.darker(150));
  p.setColor(QPalette::Shadow, Qt::black);
  p.setColor(QPalette::Inactive, QPalette::Window, tlo.darker(110));
  for (const auto rola : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, rola, tekst.darker(180));
  return p;
}

/// Qt's portable style frames a check box in the window colour darkened, which on the dark
/// palette's fields is the field's own colour: an unticked box could not be seen (the attribute
/// boxes of the layer export among them), nor an unchosen radio button. The frame is drawn
/// again in the text's colour, half seen, on every dark field.
class styl_skorki : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  void drawPrimitive(PrimitiveElement e, const QStyleOption* o, QPainter* p, const QWidget* w) const override {
    QProxyStyle::drawPrimitive(e, o, p, w);
    const bool radio = e == PE_IndicatorRadioButton;
    if ((e != PE_IndicatorCheckBox && e != PE_IndicatorItemViewItemCheck && !radio) || !o || !p) return;
    if (o->palette.color(QPalette::Base).lightness() >= 128) return;
    QColor ramka = o->palette.color(QPalette::Text);
    ramka.setAlpha(160);
    p->save();
    p->setRenderHint(QPainter::Antialiasing, radio);
    p->setPen(QPen(ramka, 1));
    p->setBrush(Qt::NoBrush);
    const QRect r = o->rect.adjusted(0, 0, -1, -1);
    const int bok = std::min(r.width(), r.height());
    const QRect kwadrat(r.left() + (r.width() - bok) / 2, r.top() + (r.height() - bok) / 2, bok, bok);
    if (radio) p->drawEllipse(kwadrat);
    else p->drawRect(kwadrat);
    p->restore();
  }
};

/// The style and palette the application started with: the native look to go back to.
struct natywny {
  QString styl;
  QPalette paleta;
};
const natywny& wyglad_natywny() {
  static const natywny n{QApplication::style()->name(), QApplication::palette()};
  return n;
}

}  // namespace

skorka czytaj_skorke(const std::filesystem::path& dir_user) {
  const auto ini = kit::io::ini_file::load(dir_user / "opcje.ini");
  skorka s;
  s.nazwa = ini.read("Wyglad", "skin", "TheBezier");
  s.paleta = ini.read("Skin", "color", "Gloom Gloom");
  return s;
}

kolory_skorki zastosuj_skorke(const skorka& s) {
  const auto& n = wyglad_natywny();
  kolory_skorki k;
  if (s.nazwa.empty()) {
    if (auto* styl = QStyleFactory::create(n.styl)) QApplication::setStyle(styl);
    QApplication::setPalette(n.paleta);
    const QPalette p = QApplication::palette();
    k.skin_color = p.color(QPalette::Button);
    k.skin_text_color = p.color(QPalette::ButtonText);
    k.skin_select_color = p.color(QPalette::Highlight);
    k.skin_select_text_color = p.color(QPalette::HighlightedText);
    return k;
  }
  if (auto* styl = QStyleFactory::create("Fusion")) QApplication::setStyle(new styl_skorki(styl));
  // Palettes we do not draw ourselves take the portable style's own light palette.
  const QPalette p = s.paleta == "Gloom Gloom" ? paleta_gloom() : QApplication::style()->standardPalette();
  QApplication::setPalette(p);
  k.skin_color = p.color(QPalette::Inactive, QPalette::Window);
  k.skin_text_color = p.color(QPalette::Text);
  k.skin_select_color = p.color(QPalette::Highlight);
  k.skin_select_text_color = p.color(QPalette::HighlightedText);
  return k;
}

}  // namespace dira
