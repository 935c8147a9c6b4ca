/*
 * Puts extra layers on the map beside the project's classes and fills the map menu with the
 * entries that do so. The handlers ask for a name or files and pass them to the functions here,
 * which add to the scene through the frame's project map, then rebuild the legend and ask for a
 * redraw. Raster paths also go into the session's options, while a point cloud's path does not.
 * Entries whose work belongs to the main window find its action by object name and trigger it.
 */
#include "map/ui/polecenia_ramki.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <fstream>
#include <iterator>

#include "common/katalogi.h"
#include "kit/gis/params.h"
#include "kit/gis/point_cloud.h"
#include "kit/gis/sources.h"
#include "map/mapa_projektu.h"
#include "common/ui/rozmowa.h"
#include "map/ui/czolowki_ui.h"
#include "map/opcje_wpisy.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/tpnar_import_dlg.h"
#include "map/ui/widgety_mapy.h"
#include "map/ui/widok_3d.h"
#include "model/opcje.h"

namespace dira {

QString msg_warstwa_istnieje(const QString& nazwa) {
  return QStringLiteral("Warstwa \"%1\" istnieje!").arg(nazwa);
}

bool dodaj_pusta_warstwe(Tgis_frame& f, const QString& nazwa) {
  // An empty name ends without a message, so pressing OK on a blank prompt just adds nothing.
  if (nazwa.isEmpty()) return false;
  if (f.mapa().scena().get(nazwa)) {
    QMessageBox::information(&f, QStringLiteral("DIRA.k5"), msg_warstwa_istnieje(nazwa));
    return false;
  }
  f.widgety().GIS->stop_render();
  // Black, drawn above the project's classes; stored only when something is drawn on it.
  auto* l = f.mapa().make_layer(nazwa, 0);
  if (!l) return false;
  // Low numbers are drawn on top: rasters take 99998 and clouds 99999, which puts both far beneath
  // this layer.
  l->z_order = 1;
  f.odswiez_legende();
  f.layers_do_akt_combo();
  auto* akt = f.widgety().cx_akt_layer;
  // The list must be refilled before this search, or the new name would not be found and the
  // former layer would stay the active one.
  if (const int i = akt->findText(nazwa); i >= 0) akt->setCurrentIndex(i);
  f.przerysuj();
  return true;
}

int dodaj_warstwy_rastrowe(Tgis_frame& f, const QStringList& pliki) {
  // Below the project's classes and above the terrain model.
  constexpr int z_rastra = 99998;
  // The option is one text of full paths, each ended by "|". It is read once, extended in the loop
  // and written back once: with "/r/a.tif|" stored, adding "/r/b.tif" gives "/r/a.tif|/r/b.tif|".
  std::string rastry = opcje_sesji().czytaj(opc::rastry);
  auto* gis = f.widgety().GIS;
  gis->lock();
  int dodane = 0;
  for (const QString& plik : pliki) {
    const std::filesystem::path p = plik.toStdString();
    QString why;
    auto l = kit::gis::open_layer(p, nullptr, &why);
    if (!l) {
      QMessageBox::information(&f, QStringLiteral("DIRA.k5"), QString::fromUtf8("Nie mogę otworzyć pliku! ") + why);
      continue;
    }
    // The layer is called by the file name with its extension and without the folder, so
    // "/r/a.tif" shows as "a.tif". It has to be set before the move below, after which `l` is
    // empty.
    l->name = QString::fromStdString(p.filename().string());
    f.mapa().dodaj_warstwe_grupy(std::move(l), grupa_rastry, z_rastra);
    ++dodane;
    if (rastry.find(p.string()) == std::string::npos) rastry += p.string() + "|";
  }
  opcje_sesji().ustaw(opc::rastry, rastry);
  f.odswiez_legende();
  gis->unlock_all();
  f.przerysuj();
  return dodane;
}

bool dodaj_warstwe_las(Tgis_frame& f, const QString& plik) {
  // Below the rasters: the cloud is a background to the project's classes.
  constexpr int z_chmury = 99999;
  // The result holds either the layer or an error with its text, so it is tested first and
  // unwrapped with `*l` only on success.
  auto l = kit::gis::point_cloud_layer::open(plik.toStdString());
  if (!l) {
    QMessageBox::information(&f, QStringLiteral("DIRA.k5"),
                             QString::fromUtf8("Nie mogę otworzyć pliku! ") + QString::fromStdString(l.error().text));
    return false;
  }
  // No group: the legend lists it among the layers of none.
  f.mapa().dodaj_warstwe_grupy(std::move(*l), QString(), z_chmury);
  f.odswiez_legende();
  f.przerysuj();
  return true;
}

int styl_warstw_notatek(Tgis_frame& f, const std::filesystem::path& plik) {
  // With an error code the test does not throw, so a path that is missing or cannot be examined
  // ends as "no file" and returns 0.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(plik, ec)) return 0;
  // Opened as binary so that the text reaches the parser with its line ends unchanged; it is kept
  // in memory because the trial below and each layer found load the same text.
  std::ifstream in(plik, std::ios::binary);
  const std::string dokument((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Read once first: a file that is no style document must not leave the layers at the defaults.
  kit::gis::params_list wzor;
  if (!wzor.load(dokument)) return 0;
  int n = 0;
  for (const auto& w : warstwy_notatek) {
    auto* l = f.mapa().scena().get(QString::fromUtf8(w.nazwa));
    // A note layer the map lacks is passed over, so the count returned can be smaller than the
    // table of names.
    if (!l) continue;
    // Clearing first keeps settings of the earlier style from showing through where the document
    // says nothing about them.
    l->params().clear_and_set_defaults();
    l->params().load(dokument);
    ++n;
  }
  return n;
}

// The frame is the context object of the connections that capture it by reference, so they end
// with the frame and no handler runs on a frame that is gone.
void dodaj_polecenia_ramki(Tgis_frame& f, QMenu* menu) {
  auto* czolowki = menu->addMenu(QString::fromUtf8("Wstaw czołówki"));
  czolowki->menuAction()->setObjectName(QStringLiteral("mnu_czolowki"));
  auto* ob = czolowki->addAction(QString::fromUtf8("Wstaw dla obiektów zaznaczonych na mapie"));
  ob->setObjectName(QStringLiteral("mnu_czolowki_ob_dodi"));
  // The number tells czolowki_na_mapie where the parcels come from: 1 for the objects selected on
  // the map, 2 for the parcels selected on the list.
  QObject::connect(ob, &QAction::triggered, &f, [&f] { czolowki_na_mapie(f, 1); });
  auto* dz = czolowki->addAction(QString::fromUtf8("Wstaw dla działek zaznaczonych na liście"));
  dz->setObjectName(QStringLiteral("mnu_czolowki_dz"));
  QObject::connect(dz, &QAction::triggered, &f, [&f] { czolowki_na_mapie(f, 2); });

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
    // `ok` tells a cancelled prompt from an accepted one; checking the name itself is left to the
    // function called.
    if (ok) dodaj_pusta_warstwe(f, n);
  });
  auto* raster = menu->addAction(QString::fromUtf8("Dodaj warstwę rastrową (TIF, JPG, PNG, ECW)"));
  raster->setObjectName(QStringLiteral("mnu_add_raster_layer"));
  QObject::connect(raster, &QAction::triggered, &f, [&f] {
    const QStringList pliki = QFileDialog::getOpenFileNames(
        &f, QString(), QString(),
        QString::fromUtf8("Pliki rastrowe (*.tif *.tiff *.jpg *.jpeg *.png *.ecw);;Wszystkie pliki (*)"));
    // A cancelled dialog gives an empty list. The "all files" filter lets any format through, so
    // an unsuitable file is refused when the layer is opened, not here.
    if (!pliki.isEmpty()) dodaj_warstwy_rastrowe(f, pliki);
  });
  auto* las = menu->addAction(QString::fromUtf8("Dodaj warstwę LAS/LAZ"));
  las->setObjectName(QStringLiteral("mnu_add_las"));
  QObject::connect(las, &QAction::triggered, &f, [&f] {
    const QString plik = QFileDialog::getOpenFileName(
        &f, QString(), QString(), QString::fromUtf8("Pliki LAS, LAZ (*.las *.laz);;Wszystkie pliki (*)"));
    if (!plik.isEmpty()) dodaj_warstwe_las(f, plik);
  });
  auto* nr_pkt = menu->addAction(QString::fromUtf8("Utwórz warstwę z numerami punktów granicznych"));
  nr_pkt->setObjectName(QStringLiteral("mnu_add_layer_nr_pkt"));
  // The window's command of that caption, where the window has one.
  QObject::connect(nr_pkt, &QAction::triggered, &f, [&f] {
    // The action is looked up at the click, not while the menu is built, so the window may create
    // its command later than this menu; without it the click does nothing.
    if (auto* a = f.window()->findChild<QAction*>(QStringLiteral("mnu_make_layer_pkt"))) a->trigger();
  });
  // The atlas tab's "Generuj mapy", where the window has the tab.
  auto* atlas = menu->addAction(QString::fromUtf8("Utwórz mapy"));
  atlas->setObjectName(QStringLiteral("mnu_atlas_gen"));
  QObject::connect(atlas, &QAction::triggered, &f, [&f] {
    if (auto* a = f.window()->findChild<QAction*>(QStringLiteral("btn_gen_map"))) a->trigger();
  });
  auto* notatki = menu->addAction(QString::fromUtf8("Import notatek z programu P-Nar"));
  notatki->setObjectName(QStringLiteral("mnu_import_notatek"));
  QObject::connect(notatki, &QAction::triggered, &f, [&f] {
    kontekst k = f.mapa().kontekst_mapy();
    // The copied context is pointed at this map's database at the moment of the click, so the
    // import works on the project open then.
    k.Database = f.mapa().db_map;
    Tpnar_import_dlg d(k, skrzynka_programu(k), rozmowa_programu(&f));
    // Set before exec, which blocks until the dialog closes, so the dialog can call it while it is
    // still open.
    d.po_imporcie = [&f] { styl_warstw_notatek(f, std::filesystem::path(dir_docs) / "notatki1_def.ini"); };
    d.exec();
  });
  // The window's export of the main map to the mobile application, where the window has it.
  auto* pnar = menu->addAction(QString::fromUtf8("Eksport mapy do programu P-Nar v2 (aplikacja na Androida)"));
  pnar->setObjectName(QStringLiteral("mnu_android_export"));
  QObject::connect(pnar, &QAction::triggered, &f, [&f] {
    if (auto* a = f.window()->findChild<QAction*>(QStringLiteral("mnu_eks_pnar"))) a->trigger();
  });
}

}  // namespace dira
