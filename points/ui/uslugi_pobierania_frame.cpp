#include "points/ui/uslugi_pobierania_frame.h"

#include <QHeaderView>
#include <QMessageBox>
#include <QTableView>
#include <QVBoxLayout>

#include "common/mem_json.h"
#include "common/session.h"
#include "common/ui/klepsydra.h"
#include "common/ui/rejestr_ramek.h"
#include "kit/ui/grid_view.h"
#include "kit/ui/table_model.h"
#include "map/ui/osnowa_menu.h"
#include "map/ui/tgis_frame.h"
#include "points/punkty_tabela.h"
#include "points/ui/punkty_frame.h"

namespace dira {

Tpkt_wms_frame::Tpkt_wms_frame(QWidget* parent) : QWidget(parent) {
  setObjectName("fwfs");
  powiadom = [](const std::string& t) { toast(t); };
  informacja = [this](const QString& t) { QMessageBox::information(window(), "Pobierz punkty osnowy", t); };
  // The columns exist before the first reading, so the grid is bound once.
  json_tab_do_mem(tt, "[]", kolumny_uslug_pobierania);
  m_model = std::make_unique<kit::ui::table_model>(tt);
  m_model->add_column({"nazwa", "Nazwa", true, true});

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  view = new kit::ui::grid_view(this);
  view->setObjectName("view");
  view->set_model(m_model.get());
  view->view()->horizontalHeader()->hide();
  view->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->sort_by("nazwa");
  view->show_find_panel(true, 200, "Szukaj...", kit::ui::find_mode::filter);
  view->set_navigator_text("[RecordIndex] z [RecordCount]");
  l->addWidget(view, 1);
}

Tpkt_wms_frame::~Tpkt_wms_frame() = default;

void Tpkt_wms_frame::init(kit::db::store* db) {
  m_db = db;
  if (m_db) zaladuj();
}

void Tpkt_wms_frame::zaladuj() {
  if (const auto w = zaladuj_uslugi_pobierania(session().db_srv, tt); !w && powiadom) powiadom(komunikat(w.error()));
}

wynik_osnowy Tpkt_wms_frame::pobierz_osnowe(int tryb, const std::string& teryt, double xmin, double ymin, double xmax,
                                            double ymax, const std::optional<kit::gis::coord_system>& uklad) {
  if (!m_db) return {};
  zaladuj();
  zadanie_osnowy z;
  z.tryb = tryb_z_tagu(tryb);
  z.teryt = teryt;
  z.prostokat = {xmin, ymin, xmax, ymax};
  z.uklad = uklad;
  z.lokalnie = session().lokalnie;
  return dira::pobierz_osnowe(*m_db, tt, z);
}

Tpkt_wms_frame* dodaj_ramke_uslug_pobierania(rejestr_ramek& ramki) {
  auto* f = new Tpkt_wms_frame;
  const bool ok = ramki.dodaj({.nazwa = "fwfs",
                               .panel = "tab_wfs",
                               .widget = f,
                               .init = [f](kit::db::store& db) { f->init(&db); },
                               .zamykanie = [f] { f->init(nullptr); }});
  if (!ok) {
    delete f;
    return nullptr;
  }
  pobieranie_osnowy = [&ramki, f](Tgis_frame& mapa, int rodzaj, const std::string& teryt,
                                        const kit::gis::extent& e) {
    wynik_osnowy w;
    {
      klepsydra k;
      w = f->pobierz_osnowe(rodzaj, teryt, e.xmin, e.ymin, e.xmax, e.ymax, mapa.mapa().scena().cs());
    }
    if (!w.dodane.empty()) {
      mapa.refresh_layer(warstwa_punktow, 0);
      if (auto* p = ramki.znajdz<Tpunkty_frame>("fpkt")) p->zaladuj();
      mapa.wczytaj_stylizacje("Dira", 0, false, {});
      mapa.przerysuj();
    }
    if (!w.blad.isEmpty())
      f->informacja("Nie udało się pobrać punktów osnowy; projekt nie został zmieniony.\n" + w.blad);
    else if (w.brak_uslugi)
      f->informacja(QString("Na liście usług pobierania nie ma usługi powiatu %1.")
                        .arg(QString::fromStdString(teryt.substr(0, 4))));
    else if (w.brak_typow)
      f->informacja("Usługa pobierania powiatu nie udostępnia punktów osnowy.");
    else
      f->powiadom("Pobrano punktów osnowy: " + std::to_string(w.zapisane));
  };
  // The map's entries must not reach a frame that is gone (a window closed, a later one open).
  static int pokolenie = 0;
  QObject::connect(f, &QObject::destroyed, [moje = ++pokolenie] {
    if (moje == pokolenie) pobieranie_osnowy = nullptr;
  });
  return f;
}

}  // namespace dira
