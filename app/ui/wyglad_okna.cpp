#include "app/ui/wyglad_okna.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "app/ui/mapa_wyglad.h"
#include "kit/io/ini.h"

namespace dira {

namespace {
/// Pixels per inch of the monitor showing the widget, in device pixels.
double dpi_monitora(const QWidget& w) {
  const QScreen* s = w.screen();
  return s ? s->logicalDotsPerInch() * w.devicePixelRatioF() : 96.0;
}
}  // namespace

void przywroc_szerokosc_legendy(const QWidget& okno, QWidget* fgis, const std::filesystem::path& dir_user) {
  // The map frame starts without a project: it takes its legend, font and painting settings
  // now, so that a close before any project keeps them as they were.
  inicjuj_mape(fgis);
  const auto ini = kit::io::ini_file::load(dir_user / "opcje.ini");
  const int w96 = ini.read_int("Wyglad", "legenda_w", -1);
  const double dpi = dpi_monitora(okno);
  // The map frame took the stored width as it stands, which is right at 96 dpi.
  if (w96 < 0 || std::abs(dpi - 96.0 * okno.devicePixelRatioF()) < 0.5) return;
  ustaw_szerokosc_legendy(fgis, static_cast<int>(std::lround(z_96dpi(w96, dpi) / okno.devicePixelRatioF())));
}

void zwez_legende(QWidget* fgis) {
  if (const auto l = legenda(fgis); l && l->szerokosc > l->szerokosc_ramki / 3 * 2)
    ustaw_szerokosc_legendy(fgis, l->szerokosc_ramki / 3 * 2);
}

void zapisz_wyglad_mapy(const QWidget& okno, QWidget* fgis, const std::filesystem::path& dir_user, wyglad_zamkniecia w) {
  if (const auto l = legenda(fgis)) {
    const double r = okno.devicePixelRatioF();
    w.legenda = l->widoczna;
    w.legenda_w = szerokosc_legendy_do_zapisu(l->widoczna, static_cast<int>(std::lround(l->szerokosc * r)),
                                              static_cast<int>(std::lround(l->szerokosc_ramki * r)), dpi_monitora(okno));
    w.legenda_fs = l->rozmiar_czcionki;
  }
  // The documents preview and the WWW tab's lists write their sizes here once they exist.
  zapisz_wyglad(dir_user, w);
}

bool przekaz_kolko_mapie(const QWidget& okno, QWidget* fgis, QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Wheel) return false;
  auto* cel = qobject_cast<QWidget*>(watched);
  QWidget* viewer = przegladarka(fgis);
  if (!cel || !viewer) return false;
  QWidget* fokus = QApplication::focusWidget();
  if (!fokus || (fokus != viewer && !viewer->isAncestorOf(fokus))) return false;
  if (cel == viewer || viewer->isAncestorOf(cel)) return false;
  // Only widgets of this window (its floating panels included) hand the wheel on, and none
  // that scrolls by the wheel itself: a list, a panel's scroll area, a box of values keep it.
  bool nasz = false;
  for (QWidget* w = cel; w && !nasz; w = w->parentWidget()) {
    if (qobject_cast<QAbstractScrollArea*>(w) || qobject_cast<QAbstractSlider*>(w) ||
        qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w))
      return false;
    nasz = w == &okno;
  }
  if (!nasz) return false;
  const auto* e = static_cast<QWheelEvent*>(event);
  const QPointF miejsce = viewer->mapFromGlobal(e->globalPosition());
  QWheelEvent kopia(miejsce, e->globalPosition(), e->pixelDelta(), e->angleDelta(), e->buttons(), e->modifiers(),
                    e->phase(), e->inverted());
  QCoreApplication::sendEvent(viewer, &kopia);
  return true;
}

int szerokosc_tytulu(const QWidget& okno) {
  QString tytul = okno.windowTitle();
  if (const QString program = QApplication::applicationDisplayName(); !program.isEmpty())
    tytul += QStringLiteral(" \u2014 ") + program;
  // The title bar's font is the window manager's: the application's bold one stands in for it,
  // and the icon, the three buttons, their gaps and the margins take about ten lines' height
  // (six were not enough for openbox).
  QFont f = QApplication::font();
  f.setBold(true);
  const QFontMetrics m(f);
  return m.horizontalAdvance(tytul) + 10 * m.height();
}

void poszerz_do_tytulu(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Show) return;
  auto* d = qobject_cast<QDialog*>(watched);
  if (!d || !d->isWindow() || d->windowTitle().isEmpty()) return;
  int w = szerokosc_tytulu(*d);
  if (const QScreen* s = d->screen()) w = std::min(w, s->availableGeometry().width());
  if (d->width() < w && d->maximumWidth() >= w) d->resize(w, d->height());
}

bool kropka_dziesietna(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* k = static_cast<QKeyEvent*>(event);
  if (k->text() != "." && k->text() != ",") return false;
  // The box itself has the focus; its line edit gets the key when it is reached directly.
  auto* pole = qobject_cast<QDoubleSpinBox*>(watched);
  if (!pole && qobject_cast<QLineEdit*>(watched)) pole = qobject_cast<QDoubleSpinBox*>(watched->parent());
  if (!pole || pole->decimals() == 0) return false;
  const QString przecinek = pole->locale().decimalPoint();
  if (k->text() == przecinek) return false;
  QKeyEvent zamiana(QEvent::KeyPress, przecinek == "," ? Qt::Key_Comma : Qt::Key_Period, k->modifiers(), przecinek,
                    k->isAutoRepeat(), static_cast<ushort>(k->count()));
  QCoreApplication::sendEvent(watched, &zamiana);
  return true;
}

}  // namespace dira
