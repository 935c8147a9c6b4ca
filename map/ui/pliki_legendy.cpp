#include "map/ui/pliki_legendy.h"

#include <QEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>

#include "map/mapa_projektu.h"
#include "map/ui/podklady_ui.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"

namespace dira {

std::function<QStringList(QWidget*)> wybierz_pliki_warstw = [](QWidget* rodzic) {
  return QFileDialog::getOpenFileNames(rodzic, "Dodaj warstwy z plików", {},
                                       "Pliki DXF, SHP, GeoJSON (*.dxf *.shp *.geojson);;Wszystkie pliki (*)");
};

int otworz_warstwy_z_plikow(Tgis_frame& f) {
  if (!f.mapa().db_map || !wybierz_pliki_warstw) return 0;
  const QStringList wybrane = wybierz_pliki_warstw(&f);
  if (wybrane.isEmpty()) return 0;
  return dodaj_warstwy_z_plikow(f, wybrane, [&f](const QString& t) { QMessageBox::information(&f, "Podkład", t); });
}

namespace {

class dwuklik_legendy : public QObject {
 public:
  explicit dwuklik_legendy(Tgis_frame& f)
      : QObject(f.widgety().Panel1), m_f(f), m_panel(f.widgety().Panel1), m_lista(f.widgety().GIS_ControlLegend1) {}

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    // The frame itself is reached only for a double click: the panel's other events also come
    // while the frame is being torn down.
    if (o != m_panel || e->type() != QEvent::MouseButtonDblClick) return false;
    // The list's double clicks are its own, also on its empty rows: only the panel's free
    // space and its bar open files.
    QWidget* pod = m_panel->childAt(static_cast<QMouseEvent*>(e)->position().toPoint());
    if (pod && m_lista && (pod == m_lista || m_lista->isAncestorOf(pod))) return false;
    otworz_warstwy_z_plikow(m_f);
    return true;
  }

 private:
  Tgis_frame& m_f;
  QWidget* m_panel;
  QPointer<QWidget> m_lista;
};

}  // namespace

void pliki_dwuklikiem_legendy(Tgis_frame& f) {
  if (f.widgety().Panel1) f.widgety().Panel1->installEventFilter(new dwuklik_legendy(f));
}

}  // namespace dira
