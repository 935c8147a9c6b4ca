#include "map/ui/polecenia_ramki.h"

#include <QAction>
#include <QComboBox>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>

#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "map/ui/widok_3d.h"

namespace dira {

QString msg_warstwa_istnieje(const QString& nazwa) {
  return QStringLiteral("Warstwa \"%1\" istnieje!").arg(nazwa);
}

bool dodaj_pusta_warstwe(Tgis_frame& f, const QString& nazwa) {
  if (nazwa.isEmpty()) return false;
  if (f.mapa().scena().get(nazwa)) {
    QMessageBox::information(&f, QStringLiteral("DIRA.k5"), msg_warstwa_istnieje(nazwa));
    return false;
  }
  f.widgety().GIS->stop_render();
  // Black, drawn above the project's classes; stored only when something is drawn on it.
  auto* l = f.mapa().make_layer(nazwa, 0);
  if (!l) return false;
  l->z_order = 1;
  f.odswiez_legende();
  f.layers_do_akt_combo();
  auto* akt = f.widgety().cx_akt_layer;
  if (const int i = akt->findText(nazwa); i >= 0) akt->setCurrentIndex(i);
  f.przerysuj();
  return true;
}

void dodaj_polecenia_ramki(Tgis_frame& f, QMenu* menu) {
  auto* czolowki = menu->addMenu(QString::fromUtf8("Wstaw czołówki"));
  czolowki->menuAction()->setObjectName(QStringLiteral("mnu_czolowki"));
  auto* ob = czolowki->addAction(QString::fromUtf8("Wstaw dla obiektów zaznaczonych na mapie"));
  ob->setObjectName(QStringLiteral("mnu_czolowki_ob_dodi"));
  QObject::connect(ob, &QAction::triggered, &f, [&f] { f.wstaw_czolowki(1); });
  auto* dz = czolowki->addAction(QString::fromUtf8("Wstaw dla działek zaznaczonych na liście"));
  dz->setObjectName(QStringLiteral("mnu_czolowki_dz"));
  QObject::connect(dz, &QAction::triggered, &f, [&f] { f.wstaw_czolowki(2); });

  auto* w3d = new widok_3d(f);
  auto* mnu_3d = menu->addAction(QString::fromUtf8("Widok 3d"));
  mnu_3d->setObjectName(QStringLiteral("mnu_3d"));
  QObject::connect(mnu_3d, &QAction::triggered, w3d, [w3d] { w3d->btn_3dClick(); });

  menu->addSeparator();
  auto* pusta = menu->addAction(QString::fromUtf8("Dodaj warstwę"));
  pusta->setObjectName(QStringLiteral("mnu_add_layer_empty"));
  QObject::connect(pusta, &QAction::triggered, &f, [&f] {
    bool ok = false;
    const QString n = QInputDialog::getText(&f, QString::fromUtf8("Wprowadź nazwę nowej warstwy"),
                                            QStringLiteral("Nazwa"), QLineEdit::Normal, QString(), &ok);
    if (ok) dodaj_pusta_warstwe(f, n);
  });
  auto* nr_pkt = menu->addAction(QString::fromUtf8("Utwórz warstwę z numerami punktów granicznych"));
  nr_pkt->setObjectName(QStringLiteral("mnu_add_layer_nr_pkt"));
  // The window's command of that caption, where the window has one.
  QObject::connect(nr_pkt, &QAction::triggered, &f, [&f] {
    if (auto* a = f.window()->findChild<QAction*>(QStringLiteral("mnu_make_layer_pkt"))) a->trigger();
  });
  // Tools of their own still to come: shown, not offered.
  auto* atlas = menu->addAction(QString::fromUtf8("Utwórz mapy"));
  atlas->setObjectName(QStringLiteral("mnu_atlas_gen"));
  atlas->setEnabled(false);
  auto* pnar = menu->addAction(QString::fromUtf8("Eksport mapy do programu P-Nar v2 (aplikacja na Androida)"));
  pnar->setObjectName(QStringLiteral("mnu_android_export"));
  pnar->setEnabled(false);
}

}  // namespace dira
