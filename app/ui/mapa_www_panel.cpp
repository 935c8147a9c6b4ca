#include "app/ui/mapa_www_panel.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDockWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/ui/polecenia_powloki.h"
#include "app/ui/tmainfrm.h"
#include "app/ui/zakladka_www.h"
#include "common/katalogi.h"
#include "common/session.h"
#include "kit/gis/layer.h"
#include "kit/gis/topology.h"
#include "kit/gis/ui/viewer.h"
#include "kit/json/iso8601.h"
#include "app/ui/mapa_wyglad.h"
#include "map_service/usluga_mapy.h"

namespace dira {

Tgm_frame::Tgm_frame(std::filesystem::path folder, std::string adres_strony, QWidget* parent)
    : QWidget(parent), m_folder(std::move(folder)), m_adres(std::move(adres_strony)) {
  setObjectName("fgm");
  auto* uklad = new QVBoxLayout(this);
  uklad->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QToolBar(this);
  auto* grupa = new QButtonGroup(this);
  auto przycisk = [&](const char* nazwa, const char* tytul, usluga_mapy_www u) {
    auto* b = new QToolButton(bar);
    b->setObjectName(nazwa);
    b->setText(QString::fromUtf8(tytul));
    b->setCheckable(true);
    QAction* a = bar->addWidget(b);
    grupa->addButton(b);
    connect(b, &QToolButton::clicked, this, [this, u] {
      if (m_mapa) m_mapa->wybierz(u);
    });
    return std::pair{b, a};
  };
  m_osm = przycisk("btn_osm", "OSM", usluga_mapy_www::osm).first;
  m_google = przycisk("btn_google", "Dira Google", usluga_mapy_www::google).second;
  m_osm->setChecked(true);
  // Offered only once the server gave a key.
  m_google->setVisible(false);
  uklad->addWidget(bar);
}

Tgm_frame::~Tgm_frame() {
  m_mapa.reset();
  if (m_p)
    if (auto* w = m_p->widget()) w->setParent(nullptr);
}

void Tgm_frame::init2() {
  if (!m_p) {
    m_p = nowa_przegladarka(m_folder);
    if (!m_p) return;
    m_mapa = std::make_unique<mapa_www>(*m_p);
    layout()->addWidget(m_p->widget());
    m_p->po_dokumencie = [this](bool) { m_mapa->dokument_gotowy(); };
    m_p->zaladuj(m_adres);
  }
  if (!m_mapa->klucz().empty()) return;
  auto* srv = session().db_srv;
  if (!srv) return;
  m_mapa->ustaw_klucz(klucz_mapy_www(opc_srv_pobierz(*srv, mapa_www_rekord_klucza, true)));
  m_osm->setChecked(true);
  const auto uslugi = uslugi_mapy_www(m_mapa->klucz());
  m_google->setVisible(uslugi.size() > 1);
}

void Tgm_frame::ustaw_google(const kit::gis::shape* shp, std::optional<kit::gis::point> ptg, int epsg) {
  if (!m_mapa || m_mapa->stan() == stan_mapy_www::niegotowa || !isVisible()) return;
  const auto z = kit::gis::coord_system::by_epsg(epsg);
  const auto wgs84 = kit::gis::coord_system::by_epsg(4326);
  if (!z || !wgs84) return;
  const kit::gis::transformer t(*z, *wgs84);
  std::unique_ptr<kit::gis::shape> kopia;
  if (shp) kopia = shp->copy_to_cs(t);
  std::optional<std::pair<double, double>> punkt;
  if (ptg && ptg->x < 1e19)
    if (const auto p = t.forward(*ptg)) punkt = std::pair{p->y, p->x};
  m_mapa->ustaw_google(shp ? kopia.get() : nullptr, punkt, true);
}

namespace {

/// Keeps the main map's last press point in map coordinates for the panel.
class punkt_klikniecia : public QObject {
 public:
  explicit punkt_klikniecia(kit::gis::viewer* v) : QObject(v), m_v(v) { v->installEventFilter(this); }
  std::optional<kit::gis::point> punkt;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == m_v && e->type() == QEvent::MouseButtonRelease)
      punkt = m_v->screen_to_map(static_cast<QMouseEvent*>(e)->position());
    return false;
  }

 private:
  kit::gis::viewer* m_v;
};

}  // namespace

void dodaj_mape_www(Tmainfrm& okno) {
  auto* dok = okno.panel("pnl_google");
  if (!jest_przegladarka() || !dok || okno.tryb_wsadowy()) return;
  const auto strona = folder_danych_programu(QCoreApplication::applicationDirPath().toStdString()) / "mapa_www.html";
  auto* f = new Tgm_frame(okno.dir_user() / "tmp" / kit::json::new_guid(), strona.string());
  // After each project opening the map fetches its key when it has none yet.
  if (!okno.ramki().dodaj({.nazwa = "fgm",
                           .panel = "pnl_google",
                           .widget = f,
                           .init = [f](kit::db::store&) {
                             if (f->isVisible()) f->init2();
                           }})) {
    delete f;
    return;
  }
  QObject::connect(dok, &QDockWidget::visibilityChanged, f, [f](bool widoczny) {
    if (widoczny) f->init2();
  });
  auto* mapa = usluga_mapy_z(okno.fgis());
  auto* widok = qobject_cast<kit::gis::viewer*>(przegladarka(okno.fgis()));
  if (!mapa || !widok) return;
  auto* klik = new punkt_klikniecia(widok);
  mapa->po_wskazaniu(f, [f, mapa, klik](int64_t) {
    f->ustaw_google(mapa->ksztalt_klikniety(), klik->punkt, mapa->uklad_epsg());
  });
}

void dodaj_widok_mapy_www(Tmainfrm& okno, QMenu* widok) {
  auto* dok = okno.panel("pnl_google");
  if (!dok || !okno.ramki().jest("fgm")) return;
  QAction* a = przelacznik_panelu(dok, "Dira OSM (OpenStreetMap)/Google");
  a->setObjectName("mnu_dodi_google");
  widok->addAction(a);
}

}  // namespace dira
