// The map frame's click tools: a text, the labels of the objects under a click and the picture;
// and the keyboard's order of the legend.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/konwersje.h"
#include "common/session.h"
#include "editor/ui/ttxt_dlg.h"
#include "map/kolejnosc_legendy.h"
#include "map/narzedzia_klik.h"
#include "map/ui/tgis_frame.h"
#include "map/warstwy_pomoc.h"
#include "model/opcje.h"

namespace dira {

namespace gis = kit::gis;

namespace {

struct klepsydra {
  klepsydra() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~klepsydra() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

void Tgis_frame::zbuduj_narzedzia_klik() {
  const auto narz = [this](const char* tekst, const char* podpowiedz, void (Tgis_frame::*klik)(), bool przelacznik,
                           QAction* przed) {
    auto* a = new QAction(QString::fromUtf8(tekst), bar_narz);
    a->setToolTip(QString::fromUtf8(podpowiedz));
    a->setCheckable(przelacznik);
    bar_narz->insertAction(przed, a);
    connect(a, &QAction::triggered, this, [this, klik] { (this->*klik)(); });
    return a;
  };
  // After the drawing tools, before the active layer.
  QAction* przed = nullptr;
  for (auto* a : bar_narz->actions())
    if (a == btn_arc) przed = a;
  const auto akcje = bar_narz->actions();
  const auto i = akcje.indexOf(przed);
  przed = i >= 0 && i + 1 < akcje.size() ? akcje[i + 1] : nullptr;
  btn_text = narz("Tekst", "Wstaw tekst w miejscu kliknięcia (N)", &Tgis_frame::btn_textClick, false, przed);
  btn_tool_etyk = narz("Etykieta", "Etykieta (w miejscu kliknięcia) obiektów wskazanych warstw (E)",
                       &Tgis_frame::btn_tool_etykClick, true, przed);
  btn_image = narz("Obraz", "Wstaw obiekt graficzny/zdjęcie (I)", &Tgis_frame::btn_imageClick, false, przed);
  connect(GIS, &gis::viewer::key_up, this, [this](QKeyEvent* e) { GISKeyUp(e); });
  connect(GIS_ControlLegend1, &gis::legend::key_up, this, [this](QKeyEvent* e) { GISKeyUp(e); });
}

// ---------------------------------------------------------------- the tools' buttons

void Tgis_frame::btn_textClick() {
  if (GIS->edit().active()) GIS->edit().end_edit(false);
  Ttxt_dlg d(this);
  etykieta_edycji e;
  e.size = napis.h > 0 ? napis.h : 25;
  e.kolor = napis.kolor;
  e.align = napis.just >= 1 && napis.just <= 9 ? napis.just : 5;
  d.ustaw(e);
  d.cx_odn->setEnabled(false);  // a new text has nothing to lead to
  if (d.exec() != QDialog::Accepted && !d.ok) return;
  e = d.odczytaj(e);
  if (e.etykieta.empty()) return;
  napis.txt = e.etykieta;
  napis.h = e.size;
  napis.kolor = e.kolor;
  napis.just = e.align;
  napis.angle = e.angle;
  narzedzie({Tgis_tool::gtText});
  if (gis_tool.has(Tgis_tool::gtText)) {
    GIS->set_mode_cursor(gis::viewer::mode::select, QCursor(Qt::CrossCursor));
    toast("Kliknij w miejscu wstawienia tekstu");
  }
}

void Tgis_frame::btn_tool_etykClick() {
  if (GIS->edit().active()) GIS->edit().end_edit(false);
  QDialog d(this);
  d.setWindowTitle(QString::fromUtf8("Wskaż warstwę(y)"));
  auto* l = new QVBoxLayout(&d);
  l->addWidget(new QLabel(QString::fromUtf8("Warstwy, których obiekty otrzymają etykiety w miejscu kliknięcia:"), &d));
  auto* lista = new QListWidget(&d);
  l->addWidget(lista);
  std::vector<std::string> zaznaczone;
  {
    std::string t = *warstwy_do_etykiet;
    while (!t.empty())
      if (auto n = wytnij_token(t, '|'); !n.empty()) zaznaczone.push_back(n);
  }
  for (auto* w : GIS->scene().layers()) {
    if (!w->is_vector() || w->hide_from_legend || war_systemowa(w->name.toStdString())) continue;
    auto* it = new QListWidgetItem(w->name, lista);
    it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
    const bool tak = std::find(zaznaczone.begin(), zaznaczone.end(), w->name.toStdString()) != zaznaczone.end();
    it->setCheckState(tak ? Qt::Checked : Qt::Unchecked);
  }
  auto* b = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
  b->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Anuluj"));
  connect(b, &QDialogButtonBox::accepted, &d, &QDialog::accept);
  connect(b, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  l->addWidget(b);
  d.resize(360, 420);
  if (d.exec() != QDialog::Accepted) {
    btn_tool_etyk->setChecked(gis_tool.has(Tgis_tool::gtEtyk));
    return;
  }
  std::string nowa;
  for (int i = 0; i < lista->count(); ++i)
    if (lista->item(i)->checkState() == Qt::Checked) nowa += lista->item(i)->text().toStdString() + "|";
  *warstwy_do_etykiet = nowa;
  narzedzie({Tgis_tool::gtEtyk});
  if (gis_tool.has(Tgis_tool::gtEtyk)) toast("Klikaj w miejscu wstawienia etykiet");
}

void Tgis_frame::btn_imageClick() {
  if (!m_mapa->db_map) {
    if (brak_projektu) brak_projektu();
    return;
  }
  const QString plik = QFileDialog::getOpenFileName(
      this, QString::fromUtf8("Wstaw obiekt graficzny/zdjęcie"), {},
      QString::fromUtf8("Pliki graficzne (*.tif *.tiff *.jpg *.jpeg *.jpe *.pcx *.bmp *.png)"));
  if (plik.isEmpty()) return;
  QImageReader r(plik);
  r.setAutoTransform(true);
  QImage img = r.read();
  if (img.isNull()) {
    QMessageBox::warning(this, QStringLiteral("Dira"),
                         QString::fromUtf8("Nie można odczytać obrazu z pliku %1.").arg(QFileInfo(plik).fileName()));
    return;
  }
  // Transparent areas become white, as on paper.
  if (img.hasAlphaChannel()) {
    QImage biale(img.size(), QImage::Format_RGB32);
    biale.setDotsPerMeterX(img.dotsPerMeterX());
    biale.setDotsPerMeterY(img.dotsPerMeterY());
    biale.fill(Qt::white);
    QPainter p(&biale);
    p.drawImage(0, 0, img);
    p.end();
    img = biale;
  }
  obraz = img;
  plik_obrazu = plik;
  narzedzie({Tgis_tool::gtImage});
  if (gis_tool.has(Tgis_tool::gtImage)) toast("Wskaż dwa narożniki prostokąta, w którym zostanie wstawiony obraz");
}

// ---------------------------------------------------------------- presses

bool Tgis_frame::klik_narzedzia([[maybe_unused]] QPointF pos) {
  if (!m_db) return false;
  if (gis_tool.has(Tgis_tool::gtText)) {
    wstaw_text();
    return true;
  }
  if (gis_tool.has(Tgis_tool::gtEtyk)) {
    wstaw_etyk();
    return true;
  }
  return false;
}

void Tgis_frame::wstaw_text() {
  if (!m_db || napis.txt.empty()) return;
  kontekst kk = m_mapa->kontekst_mapy();
  kk.Database = m_db;
  const int64_t id = wstaw_tekst(kk, napis, ptg_start, m_mapa->dodi_map);
  if (id <= 0) {
    toast("Nie udało się zapisać tekstu w projekcie.");
    return;
  }
  zapisano_nowe({m_mapa->dodi_map > 0 ? QStringLiteral("Etykieta_ATLAS") : QStringLiteral("Etykieta")}, {id});
}

void Tgis_frame::wstaw_etyk() {
  if (!m_db) return;
  kontekst kk = m_mapa->kontekst_mapy();
  kk.Database = m_db;
  // The objects are those of the main map, whichever map is clicked.
  mapa_warstwy* mapa = warstwy_mapy();
  if (!mapa) mapa = this;
  const int dodi = m_mapa->dodi_map;
  klepsydra k;
  const auto w = wstaw_etykiety_obiektow(kk, *mapa, *warstwy_do_etykiet, ptg_start, dodi,
                                         dodi > 0 ? skala_obj(m_db, dodi) : 500);
  if (w.ok) zapisano_nowe(w.warstwy, w.nowe);
}

void Tgis_frame::zapisano_nowe(const std::vector<QString>& warstwy, const std::vector<int64_t>& nowe) {
  GIS->stop_render();
  for (const auto& n : warstwy) {
    if (GIS->scene().get(n)) continue;
    // A layer the map did not have yet comes with its style.
    refresh_layer(n.toStdString(), 0);
    wczytaj_stylizacje("Dira", 0, false, n);
  }
  for (const int64_t id : nowe) m_mapa->refresh_one_obj(id);
  if (!nowe.empty()) last_id_selected = nowe.front();
  GIS->invalidate_whole_map();
}

// ---------------------------------------------------------------- the legend's order

void Tgis_frame::GISKeyUp(QKeyEvent* e) {
  // Ctrl with the keypad's plus or minus, nothing else held.
  if ((e->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier || !(e->modifiers() & Qt::KeypadModifier)) return;
  if (e->key() == Qt::Key_Plus)
    mnu_leg_przes(true);
  else if (e->key() == Qt::Key_Minus)
    mnu_leg_przes(false);
  else
    return;
  e->accept();
}

void Tgis_frame::mnu_leg_przes(bool w_gore) {
  auto* l = GIS_ControlLegend1->selected_layer();
  if (!l) return;
  GIS->stop_render();
  if (!przesun_warstwe(GIS->scene(), *l, w_gore)) return;
  odswiez_legende();
  GIS_ControlLegend1->set_selected_layer(l);
  GIS->invalidate_whole_map();
}

}  // namespace dira
