/*
 * Edits a geometry as a list of elements with their vertices, held in m_g, which the tables,
 * preview, exports and save all work from. A change goes into m_g first, then the views are
 * rebuilt from it in a chain: zbuduj_listy fills the elements, pokaz_wierzcholki the vertices and
 * odswiez_podglad the drawing and measurements; the host hears of edits through zmieniono.
 * m_wypelnianie is raised while code fills the widgets, so that their signals are not taken for
 * user edits. The preview has its axes swapped: a vertex's Y is the map's x and its X the map's y.
 */
#include "editor/ui/twsp_edit_frame.h"

#include <QApplication>
#include <QClipboard>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>
#include <sstream>

#include "common/geometria_plaska.h"
#include "common/konwersje.h"
#include "common/mapa_warstwy.h"
#include "common/ui/tgis_war_move_pkt_dlg.h"
#include "editor/ui/uslugi_edytora.h"
#include "kit/gis/ui/viewer.h"
#include "kit/ui/tool_bar.h"
#include "model/archiwum.h"
#include "model/geometria_obj.h"
#include "common/ui/dialog_zapisu.h"

namespace dira {

namespace gis = kit::gis;

namespace {

constexpr double stopnie_na_radiany = 57.29577951308232;

QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// QString::number writes a decimal point whatever the locale. A missing coordinate becomes empty
// text, which z_komorki reads back as missing.
QString liczba3(const std::optional<double>& v) { return v ? QString::number(*v, 'f', 3) : QString(); }

// Accepts a comma or a point as the decimal sign, so " 12,5 " gives 12.5. Empty text, or text that
// is not wholly a number such as "12 m", gives no value rather than 0.
std::optional<double> z_komorki(const QString& t) {
  QString s = t.trimmed();
  s.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double v = s.toDouble(&ok);
  return ok && !s.isEmpty() ? std::optional<double>(v) : std::nullopt;
}

/// Grey outlines and markers of the preview's two layers.
gis::vector_layer* warstwa_podgladu(gis::map& m, const char* nazwa) {
  auto l = std::make_unique<gis::vector_layer>();
  l->name = QString::fromLatin1(nazwa);
  auto& s = l->params().at(0);
  s.area.color.set_text("ARGB:FFE8E8F0");
  s.area.outline_color.set_text("ARGB:FF2050A0");
  s.line.color.set_text("ARGB:FF2050A0");
  s.line.width.set_text("SIZE:2 px");
  s.marker.style.set_text("STOCK:BOX");
  s.marker.size.set_text("SIZE:7 px");
  s.marker.color.set_text("ARGB:FF808080");
  s.marker.outline_color.set_text("ARGB:FF404040");
  // The map takes ownership. odswiez_podglad closes the scene at each rebuild, so look the layer
  // up by name later instead of keeping this pointer.
  return static_cast<gis::vector_layer*>(m.add(std::move(l)));
}

}  // namespace

// Reads one X, Y pair per line from its last two numbers, so a leading point number does no harm:
// "12; 5500123,45; 7400987,10" gives 5500123.45 and 7400987.10. Lines with fewer than two numbers,
// such as headings, are skipped, and the order of the lines is kept.
std::vector<std::pair<std::optional<double>, std::optional<double>>> wiersze_z_tekstu(const std::string& tekst) {
  std::vector<std::pair<std::optional<double>, std::optional<double>>> out;
  std::istringstream in(tekst);
  std::string linia;
  while (std::getline(in, linia)) {
    std::vector<double> liczby;
    std::string slowo;
    // The carriage return comes from Windows line ends. The comma is no separator here because it
    // serves as the decimal sign below.
    for (char& c : linia)
      if (c == ';' || c == '\t' || c == '\r') c = ' ';
    std::istringstream w(linia);
    while (w >> slowo) {
      for (char& c : slowo)
        if (c == ',') c = '.';
      char* koniec = nullptr;
      const double v = std::strtod(slowo.c_str(), &koniec);
      // The whole word must be a number: "12a" stops strtod before the end and is dropped. strtod
      // also accepts "inf" and "nan", which isfinite keeps out.
      if (koniec && *koniec == '\0' && std::isfinite(v)) liczby.push_back(v);
    }
    if (liczby.size() >= 2) out.emplace_back(liczby[liczby.size() - 2], liczby[liczby.size() - 1]);
  }
  return out;
}

Twsp_edit_frame::Twsp_edit_frame(QWidget* parent) : QWidget(parent) {
  auto* pasek = new QToolBar(this);
  pasek->setToolButtonStyle(Qt::ToolButtonTextOnly);

  auto* menu_mm = new QMenu(pasek);
  m_zmien = menu_mm->addAction(QStringLiteral("Zmień geometrię"), this, [this] { zmien_geometrie(); });
  menu_mm->addAction(QStringLiteral("Zaokrąglij współrzędne do 1 cm"), this, [this] { zaokraglij(); });
  // The conversion entry describes the first element, so opening the menu moves the focus there.
  // The entry is disabled when that element is neither a polygon nor a line, or when there is no
  // element.
  connect(menu_mm, &QMenu::aboutToShow, this, [this] {
    focus_element(0);
    const int t = m_g.elementy.empty() ? -1 : m_g.elementy.front().typ;
    m_zmien->setEnabled(t == element_poligon || t == element_linia);
    m_zmien->setText(t == element_poligon ? QStringLiteral("Zmień geometrię na polilinię (obiekt otwarty)")
                     : t == element_linia ? QStringLiteral("Zmień geometrię na poligon (obiekt zamknięty)")
                                          : QStringLiteral("Zmień geometrię"));
  });
  kit::ui::add_menu_button(pasek, QStringLiteral("☰"), menu_mm);

  auto* menu_nowy = new QMenu(pasek);
  menu_nowy->addAction(QStringLiteral("Obiekt zamknięty (poligon)"), this, [this] { nowy(element_poligon); });
  menu_nowy->addAction(QStringLiteral("Obiekt otwarty (polilinia)"), this, [this] { nowy(element_linia); });
  m_nowy_akcja = kit::ui::add_menu_button(pasek, QStringLiteral("Nowy obiekt"), menu_nowy);
  m_nowy_akcja->setVisible(false);

  auto* imp = pasek->addAction(QStringLiteral("Importuj"), this, [this] { import_z(false); });
  imp->setToolTip(QStringLiteral("Importuj z pliku tekstowego"));
  auto* menu_eks = new QMenu(pasek);
  menu_eks->addAction(QStringLiteral("Plik tekstowy "), this, [this] { eksport_txt_plik(); });
  menu_eks->addAction(QStringLiteral("Plik w formacie WKT"), this, [this] { eksport_wkt_plik(); });
  menu_eks->addAction(QStringLiteral("Zapisz do zakładki \"Punkty\""), this, [this] { do_punktow(); });
  kit::ui::add_menu_button(pasek, QStringLiteral("Eksportuj"), menu_eks);
  pasek->addAction(QStringLiteral("Wklej"), this, [this] { import_z(true); });
  m_zapisz = pasek->addAction(QStringLiteral("Zapisz zmiany"), this, [this] {
    const auto w = zapisz_zmiany();
    if (!w.ok)
      QMessageBox::warning(this, QStringLiteral("Uwaga"),
                           w.blad == blad_zapisu::zmieniony ? QString::fromUtf8(msg_obiekt_zmieniony)
                           : w.blad == blad_zapisu::archiwum
                               ? QStringLiteral("Nie udało się zapisać archiwalnej wersji obiektu")
                               : QStringLiteral("Nie udało się zapisać obiektu"));
  });
  m_zapisz->setVisible(false);

  m_elementy = new QTableWidget(0, 1, this);
  m_elementy->setHorizontalHeaderLabels({QStringLiteral("Element obiektu")});
  m_elementy->horizontalHeader()->setStretchLastSection(true);
  m_elementy->verticalHeader()->setVisible(false);
  m_elementy->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_elementy->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_elementy->setSelectionMode(QAbstractItemView::SingleSelection);
  // Fires for selections made by code too; the guard leaves those to zbuduj_listy, which refreshes
  // the vertices itself once the list is complete. A negative row means that nothing is current.
  connect(m_elementy, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
    if (m_wypelnianie || row < 0) return;
    m_element = row;
    pokaz_wierzcholki();
  });

  m_wierzcholki = new QTableWidget(0, 2, this);
  m_wierzcholki->setHorizontalHeaderLabels({QStringLiteral("X"), QStringLiteral("Y")});
  m_wierzcholki->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  m_wierzcholki->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_wierzcholki->setSelectionMode(QAbstractItemView::SingleSelection);
  m_wierzcholki->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* wstaw = new QAction(QStringLiteral("Wstaw wierzchołek"), m_wierzcholki);
  wstaw->setShortcut(QKeySequence(Qt::Key_Insert));
  // Widget scope keeps the key from acting while a cell's text editor, a child of the table, has
  // the focus.
  wstaw->setShortcutContext(Qt::WidgetShortcut);
  connect(wstaw, &QAction::triggered, this, [this] { wierzcholek_wstaw(false); });
  auto* dodaj = new QAction(QStringLiteral("Dodaj wierzchołek na końcu"), m_wierzcholki);
  connect(dodaj, &QAction::triggered, this, [this] { wierzcholek_wstaw(true); });
  auto* usun = new QAction(QStringLiteral("Usuń wierzchołek"), m_wierzcholki);
  usun->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
  usun->setShortcutContext(Qt::WidgetShortcut);
  connect(usun, &QAction::triggered, this, [this] { wierzcholek_usun(); });
  m_wierzcholki->addActions({wstaw, dodaj, usun});
  connect(m_wierzcholki, &QTableWidget::cellChanged, this, [this](int r, int c) { komorka_zmieniona(r, c); });
  connect(m_wierzcholki, &QTableWidget::currentCellChanged, this,
          [this](int, int, int, int) { zaznacz_wierzcholek(); });

  m_podglad = new gis::viewer(this);
  m_podglad->setMinimumSize(200, 160);
  connect(m_podglad, &gis::viewer::mouse_down, this, [this](QMouseEvent*, gis::point p) { podglad_klik(p.x, p.y); });
  connect(m_podglad, &gis::viewer::double_click, this, [this](QMouseEvent*, gis::point) { odswiez_podglad(); });

  m_info = new QPlainTextEdit(this);
  m_info->setReadOnly(true);
  m_info->setMaximumHeight(90);

  m_pnl_point = new QWidget(this);
  auto* pl = new QHBoxLayout(m_pnl_point);
  pl->setContentsMargins(0, 0, 0, 0);
  pl->addWidget(new QLabel(QStringLiteral("Kąt obrotu [°]:"), m_pnl_point));
  m_kat = new QDoubleSpinBox(m_pnl_point);
  m_kat->setDecimals(3);
  m_kat->setRange(-360000, 360000);
  pl->addWidget(m_kat, 1);
  m_pnl_point->setVisible(false);
  // The angle is not part of m_g: it lives in the spin box until kat() reads it, so a change needs
  // no redraw, only the notice.
  connect(m_kat, qOverload<double>(&QDoubleSpinBox::valueChanged), this, [this](double) {
    if (!m_wypelnianie && zmieniono) zmieniono();
  });

  auto* lewa = new QSplitter(Qt::Vertical, this);
  lewa->addWidget(m_elementy);
  lewa->addWidget(m_wierzcholki);
  lewa->setStretchFactor(1, 3);
  auto* prawa = new QWidget(this);
  auto* pr = new QVBoxLayout(prawa);
  pr->setContentsMargins(0, 0, 0, 0);
  pr->addWidget(m_podglad, 1);
  pr->addWidget(m_pnl_point);
  pr->addWidget(m_info);
  auto* split = new QSplitter(Qt::Horizontal, this);
  split->addWidget(lewa);
  split->addWidget(prawa);
  split->setStretchFactor(1, 1);
  connect(split, &QSplitter::splitterMoved, this, [this](int, int) { m_podglad->zoom_to_full(); });

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(pasek);
  l->addWidget(split, 1);
}

// Drawing has to end before the child widgets and the scene are destroyed.
Twsp_edit_frame::~Twsp_edit_frame() { m_podglad->stop_render(); }

// Fits the preview one turn of the event loop after each showing. With `this` as the timer's
// context, the call is dropped if the frame is destroyed first.
void Twsp_edit_frame::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // A page shown for the first time has only now been laid out.
  QTimer::singleShot(0, this, [this] {
    if (m_podglad->scene().is_empty()) return;
    m_podglad->zoom_to_full();
    m_podglad->set_zoom(m_podglad->zoom() * 0.9);
    m_podglad->invalidate_whole_map();
  });
}

// Replaces the geometry held with the one in the record and starts at its first element.
// m_wypelnianie is raised so that setting the angle is not reported as an edit. The record's angle
// is read only when the first element is a point.
void Twsp_edit_frame::zaladuj_ob(const kit::db::record& o) {
  id_o = o.id;
  m_g = czytaj_geometrie(o);
  m_element = 0;
  m_wypelnianie = true;
  if (!m_g.elementy.empty() && m_g.elementy.front().typ == element_punkt) {
    m_punkt = true;
    m_pnl_point->setVisible(true);
    // The record keeps radians and the spin box shows degrees: 1.5708 becomes 90.000.
    m_kat->setValue(dira::zaokraglij(var_float(o["Angle"]) * stopnie_na_radiany, 3));
  }
  m_wypelnianie = false;
  zbuduj_listy();
}

// Tells "no angle" from an angle of 0: a frame that has never shown the rotation gives no value,
// and zapisz_zmiany passes that on.
std::optional<double> Twsp_edit_frame::kat() const {
  if (!m_punkt) return std::nullopt;
  return m_kat->value();
}

void Twsp_edit_frame::pokaz_nowy_obiekt(bool on) { m_nowy_akcja->setVisible(on); }

void Twsp_edit_frame::pokaz_zapisz(bool on) { m_zapisz->setVisible(on); }

// Writes m_g to the row id_o through kontekst, and returns a default result without one. If a
// boundary point was moved, it first finds the layers that share the point, asks which of them
// should follow, and passes the ids of their objects to the save. After a failure id_o and m_g are
// unchanged, so the user can try again.
wynik_zapisu_geometrii Twsp_edit_frame::zapisz_zmiany() {
  if (!kontekst) return {};
  // Takes over an angle still being typed, which kat() would otherwise miss.
  m_kat->interpretText();
  // The objects of other layers that share a moved boundary point go along when the user says so.
  std::vector<int64_t> wspolne;
  // The move is found by comparing the stored row with m_g, so this has to happen before the save
  // overwrites that row.
  if (auto o = kontekst->db.retrieve("Obj", "id=?", {id_o}); o && warstwy_mapy())
    if (const auto ruch = przesuniecie_punktu_granicznego(*o, zbuduj_tablice(m_g))) {
      std::vector<std::string> klasy;
      if (auto t = kontekst->db.execute_list("select typ from Obj where ifnull(Dira,0)=0 group by typ order by typ"))
        for (const auto& r : t->rows) klasy.push_back(var_txt(r[0]));
      const auto oferowane = warstwy_wspolnego_punktu(*warstwy_mapy(), klasy, *ruch);
      if (!oferowane.empty()) {
        // A host may answer in place of the dialog by setting wskaz_warstwy. A refusal only leaves
        // wspolne empty; the object itself is still saved.
        const auto wybrane = wskaz_warstwy ? wskaz_warstwy(oferowane) : okno_wskaz_warstwy(this, oferowane);
        if (wybrane) wspolne = obiekty_wspolnego_punktu(*warstwy_mapy(), *wybrane, *ruch);
      }
    }
  // Set only after the question about layers, so that its dialog does not appear under a wait
  // cursor.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto w = zapisz_geometrie_obiektu(*kontekst, id_o, m_g, kat(), warstwa, wspolne);
  QApplication::restoreOverrideCursor();
  if (w.ok) {
    // The save may return another row id; taking it over makes the next save start from the row
    // just written.
    id_o = w.id;
    if (zapisano) zapisano(w);
  }
  return w;
}

// OK with nothing ticked returns an empty list, while closing the dialog in another way returns
// nullopt.
std::optional<std::vector<std::string>> okno_wskaz_warstwy(QWidget* rodzic, const std::vector<std::string>& oferowane) {
  QStringList nazwy;
  for (const auto& w : oferowane) nazwy << q(w);
  Tgis_war_move_pkt_dlg d(nazwy, rodzic);
  d.exec();
  // "Anuluj" moves nothing on the other layers.
  if (!d.ok) return std::nullopt;
  std::vector<std::string> wybrane;
  for (const auto& n : d.zaznaczone()) wybrane.push_back(n.toStdString());
  return wybrane;
}

// Selecting the row happens while m_wypelnianie is raised, so the vertices are filled once, by the
// call at the end. When the new geometry has fewer elements, m_element falls back to 0; with no
// elements it stays 0 and the range checks in the other methods stop them.
void Twsp_edit_frame::zbuduj_listy() {
  m_wypelnianie = true;
  m_elementy->setRowCount(static_cast<int>(m_g.elementy.size()));
  for (size_t i = 0; i < m_g.elementy.size(); ++i)
    m_elementy->setItem(static_cast<int>(i), 0, new QTableWidgetItem(q(opis_elementu(m_g.elementy[i].typ))));
  if (m_element >= static_cast<int>(m_g.elementy.size())) m_element = 0;
  if (!m_g.elementy.empty()) m_elementy->setCurrentCell(m_element, 0);
  m_wypelnianie = false;
  pokaz_wierzcholki();
}

// Table row i is vertex i of the current element, and the edit handlers rely on that. The first
// row becomes current after each refill, so a caller that wants another row must select it after
// this call.
void Twsp_edit_frame::pokaz_wierzcholki() {
  m_wypelnianie = true;
  m_wierzcholki->setRowCount(0);
  if (m_element < static_cast<int>(m_g.elementy.size())) {
    const auto& w = m_g.elementy[static_cast<size_t>(m_element)].wierzcholki;
    m_wierzcholki->setRowCount(static_cast<int>(w.size()));
    for (size_t i = 0; i < w.size(); ++i) {
      m_wierzcholki->setItem(static_cast<int>(i), 0, new QTableWidgetItem(liczba3(w[i].x)));
      m_wierzcholki->setItem(static_cast<int>(i), 1, new QTableWidgetItem(liczba3(w[i].y)));
    }
    if (!w.empty()) m_wierzcholki->setCurrentCell(0, 0);
  }
  m_wypelnianie = false;
  odswiez_podglad();
}

// setCurrentCell signals only when the cell really changes, so the explicit refill is needed when
// the element was current already. An index out of range, as with an empty geometry, is ignored.
void Twsp_edit_frame::focus_element(int element) {
  if (element < 0 || element >= static_cast<int>(m_g.elementy.size())) return;
  m_element = element;
  m_elementy->setCurrentCell(element, 0);
  pokaz_wierzcholki();
}

// Redraws from m_g: layer "o" holds the whole shape and "pkt" one point per vertex, for picking
// and highlighting. The area and text are cleared first, so a geometry that gives no shape leaves
// no stale measurements. lock and unlock have to stay paired, hence no early return.
void Twsp_edit_frame::odswiez_podglad() {
  pow_mat = 0;
  m_info->clear();
  m_podglad->lock();  // the layers are rebuilt and a vertex picked before the preview is drawn
  auto& m = m_podglad->scene();
  m.close();
  const auto t = zbuduj_tablice(m_g);
  const auto s = obj_to_shp(t.x, t.y);
  if (s) {
    // Once shown, the rotation stays for the life of the frame.
    if (s->type() == gis::shape_type::point && !m_punkt) {
      m_punkt = true;
      m_pnl_point->setVisible(true);
    }
    const auto pom = zmierz(m_g, epsg);
    pow_mat = pom.pow_mat;
    QStringList linie;
    for (const auto& l : opis_pomiarow(pom)) linie << q(l);
    m_info->setPlainText(linie.join(QLatin1Char('\n')));
    warstwa_podgladu(m, "o")->add_shape(*s);
    auto* pkt = warstwa_podgladu(m, "pkt");
    pkt->add_field("n", gis::field_type::number, 10);
    for (int p = 0; p < s->part_count(); ++p)
      for (int i = 0; i < s->part_size(p); ++i) {
        gis::shape punkt(gis::shape_type::point);
        punkt.add_point(s->get_point(p, i));
        pkt->add_shape(punkt);
      }
    // The scene was emptied and refilled, so its extent is taken anew before zoom_to_full fits the
    // view.
    m.recalc_extent();
    m_podglad->zoom_to_full();
    m_podglad->set_zoom(m_podglad->zoom() * 0.9);  // the outermost markers stay whole
    zaznacz_wierzcholek();
  }
  m_podglad->unlock();  // and drawn
}

// Highlights the marker of the current table row. The marker is found by position with swapped
// axes: the vertex X 5500100, Y 7400200 lies at map point (7400200, 5500100). A vertex lacking a
// coordinate returns early and leaves the selection as it was.
void Twsp_edit_frame::zaznacz_wierzcholek() {
  auto* l = static_cast<gis::vector_layer*>(m_podglad->scene().get(QStringLiteral("pkt")));
  const int r = m_wierzcholki->currentRow();
  if (!l || r < 0 || m_element >= static_cast<int>(m_g.elementy.size())) return;
  const auto& w = m_g.elementy[static_cast<size_t>(m_element)].wierzcholki;
  if (r >= static_cast<int>(w.size()) || !w[static_cast<size_t>(r)].x || !w[static_cast<size_t>(r)].y) return;
  const double x = *w[static_cast<size_t>(r)].x, y = *w[static_cast<size_t>(r)].y;
  l->deselect_all();
  bool znaleziony = false;
  l->for_each([&](const gis::shape& s) {
    // Where vertices coincide, as when a ring repeats its first point at the end, only the first
    // marker met is selected.
    if (znaleziony) return;
    const auto p = s.get_point(0, 0);
    if (std::fabs(p.x - y) < 1e-4 && std::fabs(p.y - x) < 1e-4) {
      // for_each hands out const shapes; the cast is used to set the selection mark, not to alter
      // coordinates.
      const_cast<gis::shape&>(s).set_selected(true);
      znaleziony = true;
    }
  });
  m_podglad->invalidate_selection();
}

// Turns a click into a table row: it takes the marker within 5 screen pixels and searches m_g for
// a vertex at that position, axes swapped. Elements are tried in order, so a point shared by two
// of them selects the earlier one.
void Twsp_edit_frame::podglad_klik(double x_mapy, double y_mapy) {
  auto* l = static_cast<gis::vector_layer*>(m_podglad->scene().get(QStringLiteral("pkt")));
  if (!l) return;
  m_podglad->stop_render();  // locate builds the layer's index on first use, as a render does
  auto* s = l->locate({x_mapy, y_mapy}, m_podglad->pixels_to_units(5));
  if (!s) return;
  const auto p = s->get_point(0, 0);
  for (size_t e = 0; e < m_g.elementy.size(); ++e) {
    const auto& w = m_g.elementy[e].wierzcholki;
    for (size_t i = 0; i < w.size(); ++i)
      if (w[i].x && w[i].y && std::fabs(*w[i].x - p.y) < 1e-4 && std::fabs(*w[i].y - p.x) < 1e-4) {
        // focus_element refills the vertex table and rebuilds the preview layers, so the row is
        // chosen after it and the shape s must not be used from here on.
        focus_element(static_cast<int>(e));
        m_wierzcholki->setCurrentCell(static_cast<int>(i), 0);
        return;
      }
  }
}

// Stores one edited cell in m_g. Only this coordinate is read back from the table, so the others
// keep their full precision although the cells show three decimals. Text that is not a number
// clears the coordinate.
void Twsp_edit_frame::komorka_zmieniona(int row, int col) {
  if (m_wypelnianie || m_element >= static_cast<int>(m_g.elementy.size())) return;
  auto& w = m_g.elementy[static_cast<size_t>(m_element)].wierzcholki;
  if (row < 0 || row >= static_cast<int>(w.size())) return;
  const auto v = z_komorki(m_wierzcholki->item(row, col)->text());
  (col == 0 ? w[static_cast<size_t>(row)].x : w[static_cast<size_t>(row)].y) = v;
  zmieniono_geometrie();
}

// Inserts an empty vertex before the current row, or at the end when asked to or when no row is
// current. With row 2 current, the new vertex takes index 2 and the old one moves to 3.
void Twsp_edit_frame::wierzcholek_wstaw(bool na_koncu) {
  if (m_element >= static_cast<int>(m_g.elementy.size())) return;
  auto& w = m_g.elementy[static_cast<size_t>(m_element)].wierzcholki;
  const int r = m_wierzcholki->currentRow();
  const size_t at = na_koncu || r < 0 ? w.size() : static_cast<size_t>(r);
  w.insert(w.begin() + static_cast<std::ptrdiff_t>(at), wierzcholek{});
  pokaz_wierzcholki();
  m_wierzcholki->setCurrentCell(static_cast<int>(at), 0);
  zmieniono_geometrie();
}

void Twsp_edit_frame::wierzcholek_usun() {
  if (m_element >= static_cast<int>(m_g.elementy.size())) return;
  auto& w = m_g.elementy[static_cast<size_t>(m_element)].wierzcholki;
  const int r = m_wierzcholki->currentRow();
  if (r < 0 || r >= static_cast<int>(w.size())) return;
  w.erase(w.begin() + r);
  pokaz_wierzcholki();
  // Selects the vertex that moved into the gap, or the new last one: removing index 4 of five
  // gives min(4, 3) = 3. Once the last vertex is gone the result is -1, no current row.
  m_wierzcholki->setCurrentCell(std::min(r, static_cast<int>(w.size()) - 1), 0);
  zmieniono_geometrie();
}

// The preview comes first, so that pow_mat and opis() already match m_g when the host is told.
void Twsp_edit_frame::zmieniono_geometrie() {
  odswiez_podglad();
  if (zmieniono) zmieniono();
}

void Twsp_edit_frame::zaokraglij() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  zaokraglij_do_cm(m_g);
  m_element = 0;
  zbuduj_listy();
  QApplication::restoreOverrideCursor();
  // Called after the wait cursor is gone, and also when the rounding altered no coordinate.
  if (zmieniono) zmieniono();
}

void Twsp_edit_frame::zmien_geometrie() {
  // False means the geometry was not converted, so there is nothing to rebuild or report.
  if (!zmien_rodzaj(m_g)) return;
  zbuduj_listy();
  if (zmieniono) zmieniono();
}

// Discards the geometry held in memory but keeps id_o, so a later save writes the new shape to the
// same object.
void Twsp_edit_frame::nowy(int typ) {
  m_g = nowa_geometria(typ);
  m_element = 0;
  zbuduj_listy();
  if (zmieniono) zmieniono();
}

// Hands the rows to the current element; the list of elements stays as it is, so refilling the
// vertices is enough. Returns false only when there is no element to receive them.
bool Twsp_edit_frame::importuj(const std::vector<std::pair<std::optional<double>, std::optional<double>>>& wiersze) {
  if (m_g.elementy.empty()) {
    QMessageBox::information(this, QStringLiteral("Informacja"),
                             QStringLiteral("Brak elementów obiektu - proszę dodać \"Nowy obiekt\"!"));
    return false;
  }
  dodaj_wierzcholki(m_g, static_cast<size_t>(m_element), wiersze);
  pokaz_wierzcholki();
  if (zmieniono) zmieniono();
  return true;
}

void Twsp_edit_frame::import_z(bool schowek) {
  if (m_g.elementy.empty()) {
    // Called with no rows just for its message, before the user is made to choose a file.
    importuj({});
    return;
  }
  std::string plik;
  if (!schowek) {
    const QString f = QFileDialog::getOpenFileName(
        this, QStringLiteral("Importuj"), {},
        QStringLiteral("Pliki tekstowe i XLS (*.txt *.csv *.xls *.xlsx);;Wszystkie pliki (*.*)"));
    if (f.isEmpty()) return;
    plik = f.toStdString();
  }
  std::optional<std::vector<std::pair<std::optional<double>, std::optional<double>>>> wiersze;
  // The program's own importer, when supplied, replaces both built-in readers. For the clipboard
  // it receives an empty path.
  if (uslugi && uslugi->importer_tabeli) {
    wiersze = uslugi->importer_tabeli(this, plik);
  } else if (schowek) {
    wiersze = wiersze_z_tekstu(QApplication::clipboard()->text().toStdString());
  } else {
    QFile f(QString::fromStdString(plik));
    if (!f.open(QIODevice::ReadOnly)) return;
    wiersze = wiersze_z_tekstu(f.readAll().toStdString());
  }
  // No value means that no rows were obtained: nothing is added or reported. An empty list still
  // goes through importuj and counts as a change.
  if (wiersze)
    importuj(*wiersze);
  else
    odswiez_podglad();
}

// Returns true when the file may be written. The file dialog does not ask, because the callers may
// add the extension afterwards: "plan" becomes "plan.txt", and that is the name to check.
bool Twsp_edit_frame::pytaj_nadpisanie(const QString& plik) {
  if (!QFile::exists(plik)) return true;
  return QMessageBox::question(this, QStringLiteral("Pytanie"), QStringLiteral("Plik istnieje. Nadpisać?")) ==
         QMessageBox::Yes;
}

void Twsp_edit_frame::eksport_txt_plik() {
  QString f = plik_do_zapisu(this, QStringLiteral("Eksportuj"), {}, QStringLiteral("Pliki TXT (*.txt)"),
                             QFileDialog::DontConfirmOverwrite);
  if (f.isEmpty()) return;
  if (!f.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive)) f += QLatin1String(".txt");
  if (!pytaj_nadpisanie(f)) return;
  QFile plik(f);
  if (plik.open(QIODevice::WriteOnly | QIODevice::Truncate))
    plik.write(QByteArray::fromStdString(eksport_txt(m_g, static_cast<size_t>(m_element))));
}

void Twsp_edit_frame::eksport_wkt_plik() {
  QString f = plik_do_zapisu(this, QStringLiteral("Eksportuj"), {}, QStringLiteral("Pliki TXT (*.txt)"),
                             QFileDialog::DontConfirmOverwrite);
  if (f.isEmpty()) return;
  if (!f.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive)) f += QLatin1String(".txt");
  if (!pytaj_nadpisanie(f)) return;
  const auto wkt = eksport_wkt(m_g);
  // Checked before the file is opened with Truncate, so a geometry without a WKT form leaves an
  // existing file as it was.
  if (!wkt) return;
  QFile plik(f);
  if (plik.open(QIODevice::WriteOnly | QIODevice::Truncate)) plik.write(QByteArray::fromStdString(*wkt));
}

// Needs db, which the host sets separately from kontekst. A negative count means failure; zero or
// more counts as success and is reported through zapisano_punkty.
void Twsp_edit_frame::do_punktow() {
  if (!db) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const int n = zapisz_do_punktow(*db, m_g, static_cast<size_t>(m_element), znacznik_czasu());
  QApplication::restoreOverrideCursor();
  if (n < 0) {
    QMessageBox::warning(this, QStringLiteral("Uwaga"), QStringLiteral("Wystąpił błąd połączenia z bazą danych!"));
    return;
  }
  if (zapisano_punkty) zapisano_punkty();
}

// Gives the measurement lines from the last odswiez_podglad, empty when the geometry gave no
// shape.
QString Twsp_edit_frame::opis() const { return m_info->toPlainText(); }

}  // namespace dira
