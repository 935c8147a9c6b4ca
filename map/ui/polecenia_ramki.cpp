#include "map/ui/polecenia_ramki.h"

#include <QAction>
#include <QMenu>

#include "map/ui/tgis_frame.h"

namespace dira {

void dodaj_polecenia_ramki(Tgis_frame& f, QMenu* menu) {
  auto* czolowki = menu->addMenu(QString::fromUtf8("Wstaw czołówki"));
  czolowki->menuAction()->setObjectName(QStringLiteral("mnu_czolowki"));
  auto* ob = czolowki->addAction(QString::fromUtf8("Wstaw dla obiektów zaznaczonych na mapie"));
  ob->setObjectName(QStringLiteral("mnu_czolowki_ob_dodi"));
  QObject::connect(ob, &QAction::triggered, &f, [&f] { f.wstaw_czolowki(1); });
  auto* dz = czolowki->addAction(QString::fromUtf8("Wstaw dla działek zaznaczonych na liście"));
  dz->setObjectName(QStringLiteral("mnu_czolowki_dz"));
  QObject::connect(dz, &QAction::triggered, &f, [&f] { f.wstaw_czolowki(2); });
}

}  // namespace dira
