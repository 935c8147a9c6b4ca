// The map frame's click tools: a text, the labels of the objects under a click, offsets, survey
// points, the web-service tools and the picture, each change one operation with its undo group;
// and the keyboard's order of the legend.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/konwersje.h"
#include "common/session.h"
#include "common/ui/klepsydra.h"
#include "common/ui/ttxt_dlg.h"
#include "map_service/geoportal.h"
#include "map/narzedzia_klik.h"
#include "map/punkty_narzedzi.h"
#include "map_service/sekcje.h"
#include "map/ui/obraz_z_pliku.h"
#include "map/ui/tgis_frame.h"
#include "map/warstwy_operacje.h"
#include "map_service/warstwy_pomoc.h"
#include "model/opcje.h"

namespace dira {

namespace gis = kit::gis;

namespace {

// A decimal comma is taken as well as a point, so "12,5" gives 12.5. An empty box or text that is
// no number gives nullopt, which the offsets tool reads as "coordinate not given yet".
std::optional<double> liczba(const QLineEdit* e) {
  const QString t = e->text().trimmed().replace(',', '.');
  bool ok = false;
  const double v = t.toDouble(&ok);
  return ok && !t.isEmpty() ? std::optional<double>(v) : std::nullopt;
}

/// The project's grid (the option "EPSG").
std::string epsg_projektu() { return opc_get_str(opc_projekt, "EPSG", ""); }

}  // namespace

// Needs the viewer, the legend, the frame's layout and bar_narz with btn_arc in it to exist
// already: the buttons are placed relative to that action, and both key signals are connected at
// the end.
void Tgis_frame::zbuduj_narzedzia_klik() {
  adres_nmt = adres_nmt_domyslny;
  adres_uldk = adres_uldk_domyslny;
  // Each action goes in before the same `przed`, so the buttons stand in the order of the calls.
  // The slot hangs on `triggered`, which setChecked does not emit, so code can set a button's
  // state without starting its tool.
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
  // Finds the arc button itself; the step after it moves on to the action that follows, since
  // insertAction places things before its anchor.
  for (auto* a : bar_narz->actions())
    if (a == btn_arc) przed = a;
  const auto akcje = bar_narz->actions();
  const auto i = akcje.indexOf(przed);
  // With the arc at index 4 of 7 actions the anchor is the action at index 5. When the arc is
  // missing (indexOf gives -1) or last, the anchor is null and insertAction appends to the end of
  // the bar.
  przed = i >= 0 && i + 1 < akcje.size() ? akcje[i + 1] : nullptr;
  btn_text = narz("Tekst", "Wstaw tekst w miejscu kliknięcia (N)", &Tgis_frame::btn_textClick, false, przed);
  btn_tool_etyk = narz("Etykieta", "Etykieta (w miejscu kliknięcia) obiektów wskazanych warstw (E)",
                       &Tgis_frame::btn_tool_etykClick, true, przed);
  btn_image = narz("Obraz", "Wstaw obiekt graficzny/zdjęcie (I)", &Tgis_frame::btn_imageClick, false, przed);
  btn_orto = narz("Domiary", "Domiary prostokątne: dwa kliknięcia - linia bazowa, kolejne - mierzone punkty (D)",
                  &Tgis_frame::btn_ortoClick, true, przed);
  btn_point = narz("Punkt", "Dodaj punkt w miejscu kliknięcia (K)", &Tgis_frame::btn_pointClick, true, przed);
  auto* menu = new QMenu(this);
  mnu_us_pkt_wys = menu->addAction(
      QString::fromUtf8("Dodaj punkt w miejscu kliknięcia na mapie i pobierz jego wysokość z usługi Geoportalu"));
  connect(mnu_us_pkt_wys, &QAction::triggered, this, [this] { mnu_us_pkt_wysClick(); });
  mnu_us_uldk = menu->addAction(QString::fromUtf8("Pobierz granice działki (w miejscu kliknięcia na mapie)"));
  connect(mnu_us_uldk, &QAction::triggered, this, [this] { mnu_us_uldkClick(); });
  mnu_usl_sieciowe = new QAction(QString::fromUtf8("Usługi"), bar_narz);
  mnu_usl_sieciowe->setToolTip(QString::fromUtf8("Narzędzia korzystające z usług sieciowych Geoportalu"));
  mnu_usl_sieciowe->setMenu(menu);
  bar_narz->insertAction(przed, mnu_usl_sieciowe);
  // The action has only a menu and no slot of its own here, so the button opens the menu at once
  // on a press.
  if (auto* b = qobject_cast<QToolButton*>(bar_narz->widgetForAction(mnu_usl_sieciowe)))
    b->setPopupMode(QToolButton::InstantPopup);
  // The web-service tools start hidden and disabled, until a call with true.
  uslugi_sieciowe(false);

  // The offsets bar, shown with its tool.
  bar_orto = new QToolBar(this);
  bar_orto->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Fields and their labels are appended as they are made, so the order of the statements below is
  // the order on the bar.
  const auto pole = [this](const char* podpowiedz) {
    auto* e = new QLineEdit(bar_orto);
    e->setToolTip(QString::fromUtf8(podpowiedz));
    e->setMaximumWidth(110);
    bar_orto->addWidget(e);
    return e;
  };
  bar_orto->addWidget(new QLabel(QString::fromUtf8("Od X: "), bar_orto));
  cx_orto_odx = pole("Początek linii bazowej: X (północ)");
  bar_orto->addWidget(new QLabel(QString::fromUtf8(" Y: "), bar_orto));
  cx_orto_ody = pole("Początek linii bazowej: Y (wschód)");
  bar_orto->addWidget(new QLabel(QString::fromUtf8("  Do X: "), bar_orto));
  cx_orto_dox = pole("Koniec linii bazowej: X (północ)");
  bar_orto->addWidget(new QLabel(QString::fromUtf8(" Y: "), bar_orto));
  cx_orto_doy = pole("Koniec linii bazowej: Y (wschód)");
  // editingFinished comes from the user's typing (Enter or leaving the box), not from setText or
  // clear; code that fills the boxes therefore redraws the base line itself.
  for (auto* e : {cx_orto_odx, cx_orto_ody, cx_orto_dox, cx_orto_doy})
    connect(e, &QLineEdit::editingFinished, this, [this] { pokaz_baze_domiarow(); });
  bar_orto->addSeparator();
  connect(bar_orto->addAction(QString::fromUtf8("Nowe dane")), &QAction::triggered, this, [this] {
    // What was drawn and not stored goes with the base line ("draw" holds nothing stored).
    if (auto* d = dynamic_cast<gis::vector_layer*>(GIS->scene().get(u"draw"))) {
      // The edit ends before the shapes are deleted, so that it does not hold a shape that is
      // gone.
      if (GIS->edit().active()) GIS->edit().end_edit(false);
      std::vector<int64_t> uids;
      // The uids are collected first and the shapes deleted afterwards, so the layer does not
      // change while for_each walks it.
      d->for_each([&uids](const gis::shape& s) { uids.push_back(s.uid()); });
      for (const int64_t u : uids) d->delete_shape(u);
      GIS->invalidate_whole_map();
    }
    for (auto* e : {cx_orto_odx, cx_orto_ody, cx_orto_dox, cx_orto_doy}) e->clear();
    pokaz_baze_domiarow();
  });
  // Swaps the start and the end of the base line. It works on a half-filled line too: with only
  // the start given, the start becomes empty and the next click on the map fills it.
  connect(bar_orto->addAction(QString::fromUtf8("Zmień kolejność")), &QAction::triggered, this, [this] {
    const QString x = cx_orto_odx->text(), y = cx_orto_ody->text();
    cx_orto_odx->setText(cx_orto_dox->text());
    cx_orto_ody->setText(cx_orto_doy->text());
    cx_orto_dox->setText(x);
    cx_orto_doy->setText(y);
    pokaz_baze_domiarow();
  });
  bar_orto->hide();
  // Index 2 is the third place in the frame's vertical layout, so the bar's position depends on
  // what was added there before this call.
  if (auto* l = qobject_cast<QVBoxLayout*>(layout())) l->insertWidget(2, bar_orto);

  // The keyboard focus may be in the viewer or in the legend, so both send their key releases to
  // the same handler.
  connect(GIS, &gis::viewer::key_up, this, [this](QKeyEvent* e) { GISKeyUp(e); });
  connect(GIS_ControlLegend1, &gis::legend::key_up, this, [this](QKeyEvent* e) { GISKeyUp(e); });
}

// ---------------------------------------------------------------- the tools' buttons

void Tgis_frame::uslugi_sieciowe(bool prawo) {
  // Hiding the button does not disable the actions in its menu, so these are switched separately.
  mnu_usl_sieciowe->setVisible(prawo);
  mnu_us_pkt_wys->setEnabled(prawo);
  mnu_us_uldk->setEnabled(prawo);
}


// The text is composed first and placed by a later click: the dialog's result is kept in `napis`,
// from which wstaw_text stores it. That method does not clear it, so further clicks with the tool
// insert the same text again.
void Tgis_frame::btn_textClick() {
  if (GIS->edit().active()) GIS->edit().end_edit(false);
  Ttxt_dlg d(this);
  etykieta_edycji e;
  // The last text's look is offered again. Without a usable one the size is 25 and the alignment
  // 5; an alignment of 0, for example, lies outside 1 to 9 and becomes 5.
  e.size = napis.h > 0 ? napis.h : 25;
  e.kolor = napis.kolor;
  e.align = napis.just >= 1 && napis.just <= 9 ? napis.just : 5;
  d.ustaw(e);
  d.cx_odn->setEnabled(false);  // a new text has nothing to lead to
  if (d.exec() != QDialog::Accepted && !d.ok) return;
  e = d.odczytaj(e);
  // An empty text changes nothing: the previous `napis` and the active tool stay.
  if (e.etykieta.empty()) return;
  napis.txt = e.etykieta;
  napis.h = e.size;
  napis.kolor = e.kolor;
  napis.just = e.align;
  napis.angle = e.angle;
  narzedzie({Tgis_tool::gtText});
  // The tool set is read back because the choice may not have taken effect; the cross cursor and
  // the hint appear only when it did.
  if (gis_tool.has(Tgis_tool::gtText)) {
    GIS->set_mode_cursor(gis::viewer::mode::select, QCursor(Qt::CrossCursor));
    toast("Kliknij w miejscu wstawienia tekstu");
  }
}

// The layers are chosen before the tool: the dialog's ticks are stored in the shared list, and
// wstaw_etyk reads that list at each click.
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
    // Works on a copy, because cutting tokens uses the string up and warstwy_do_etykiet() returns
    // a reference to the stored list. "A|B|" yields the names A and B.
    std::string t = warstwy_do_etykiet();
    while (!t.empty())
      if (auto n = wytnij_token(t, '|'); !n.empty()) zaznaczone.push_back(n);
  }
  for (auto* w : GIS->scene().layers()) {
    // Only vector layers that the legend shows and that are not system layers are offered. A
    // stored name with no row here is dropped on OK, as the list is rebuilt from the rows.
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
    // The click has already toggled the checkable button, so after a cancel its state is set back
    // to match the tool really active.
    btn_tool_etyk->setChecked(gis_tool.has(Tgis_tool::gtEtyk));
    return;
  }
  // With nothing ticked the list becomes empty, and the tool is still chosen.
  std::string nowa;
  for (int i = 0; i < lista->count(); ++i)
    if (lista->item(i)->checkState() == Qt::Checked) nowa += lista->item(i)->text().toStdString() + "|";
  warstwy_do_etykiet() = nowa;
  narzedzie({Tgis_tool::gtEtyk});
  if (gis_tool.has(Tgis_tool::gtEtyk)) toast("Klikaj w miejscu wstawienia etykiet");
}

void Tgis_frame::btn_ortoClick() {
  narzedzie({Tgis_tool::gtOrto});
  // Must follow the choice of the tool, as the drawing returns at once while the offsets tool is
  // not active. Coordinates left in the boxes show their base line again.
  pokaz_baze_domiarow();
}

void Tgis_frame::btn_pointClick() { narzedzie({Tgis_tool::gtAddPkt}); }

void Tgis_frame::mnu_us_pkt_wysClick() {
  if (GIS->edit().active()) GIS->edit().end_edit(false);
  narzedzie({Tgis_tool::gtAddPktzH});
}

void Tgis_frame::mnu_us_uldkClick() {
  if (GIS->edit().active()) GIS->edit().end_edit(false);
  narzedzie({Tgis_tool::gtULDK});
}

void Tgis_frame::btn_imageClick() {
  // The picture does not go through a tool set, so the check for a project is made here, before
  // the file dialog opens.
  if (!m_mapa->db_map) {
    if (m_powloka.brak_projektu) m_powloka.brak_projektu();
    return;
  }
  const QString plik = QFileDialog::getOpenFileName(
      this, QString::fromUtf8("Wstaw obiekt graficzny/zdjęcie"), {},
      QString::fromUtf8("Pliki graficzne (*.tif *.tiff *.jpg *.jpeg *.jpe *.pcx *.bmp *.png)"));
  if (plik.isEmpty()) return;
  wstaw_obraz_z_pliku(*this, plik);
}

// ---------------------------------------------------------------- presses

bool Tgis_frame::klik_uslugi(QMouseEvent* e) {
  // Returns true when one of the three tools took the click, also when the service or the write
  // failed; false leaves the click to others.
  const bool pkt = gis_tool.has(Tgis_tool::gtAddPkt), pkt_h = gis_tool.has(Tgis_tool::gtAddPktzH);
  const bool uldk = gis_tool.has(Tgis_tool::gtULDK);
  if (!(pkt || pkt_h || uldk) || !m_db || GIS->scene().is_empty()) return false;
  const gis::point p = GIS->screen_to_map(e->position());
  kontekst kk = m_mapa->kontekst_mapy();
  kk.Database = m_db;
  klepsydra k;
  const int dodi = m_mapa->dodi_map;
  if (pkt || pkt_h) {
    // Stays empty for a plain point and when the service gives no height. The point is stored in
    // both cases; for the height tool a message then gives the reason.
    std::optional<double> h;
    std::string blad;
    if (pkt_h) {
      const auto w = pobierz_wysokosc(adres_nmt, epsg_projektu(), p.x, p.y);
      h = w.h;
      blad = w.blad;
    }
    const int64_t id = jako_operacja(kk, "Dodanie punktu", [&] { return dodaj_punkt(kk, p, h, dodi); });
    if (id <= 0) {
      toast("Nie udało się zapisać punktu w projekcie.");
      return true;
    }
    zapisano_nowe({QStringLiteral("Punkty")}, {id});
    if (pkt_h && !h) toast("Punkt zapisano bez wysokości: " + (blad.empty() ? std::string("brak odpowiedzi usługi.") : blad));
    return true;
  }
  // The service is asked in PL-1992; the parcel comes back into the project's grid.
  const std::string epsg = epsg_projektu();
  // An option that is empty or no number gives 0 here, and the point is then treated as already
  // being in 2180.
  const int kod = std::atoi(epsg.c_str());
  const auto q = do_2180(kod > 0 ? kod : 2180, p);
  if (!q) return true;
  // The northing (y) goes before the easting (x) in this call, unlike in the height request above.
  const auto d = pobierz_dzialke(adres_uldk, "", q->y, q->x);
  if (!d.ksztalt) {
    toast(d.blad.empty() ? std::string("Nie znaleziono działki w miejscu kliknięcia.") : d.blad);
    return true;
  }
  const int64_t id = jako_operacja(kk, "Działka z usługi ULDK", [&] { return zapisz_dzialke(kk, *d.ksztalt, d.teryt, epsg); });
  if (id > 0) zapisano_nowe({QStringLiteral("EGB_DzialkaEwidencyjna")}, {id});
  return true;
}

// Only the offsets tool uses `pos`. The text and label tools work from ptg_start, which must
// already hold the press when this is called for them.
bool Tgis_frame::klik_narzedzia(QPointF pos) {
  if (!m_db) return false;
  if (gis_tool.has(Tgis_tool::gtOrto)) {
    gis::point p = GIS->screen_to_map(pos);
    // The press is pulled to the nearest object, as the drawing tools' presses are.
    if (const auto z = przyciagnij_nacisk(GIS->scene(), p, GIS->pixels_to_units(5), GIS->scale_denominator()))
      p = z->p;
    ptg_start = p;
    // The grid's order in the boxes: X the northing, Y the easting.
    const auto wpisz = [](QLineEdit* x, QLineEdit* y, gis::point q) {
      x->setText(QString::fromStdString(liczba_txt(q.y, 2)));
      y->setText(QString::fromStdString(liczba_txt(q.x, 2)));
    };
    // The state of the tool lies in the boxes alone: the first click fills the start, the second
    // the end, and each later one measures a point. Typed coordinates count like clicked ones, and
    // a pair with one value missing is overwritten whole.
    const auto a_x = liczba(cx_orto_odx), a_y = liczba(cx_orto_ody);
    const auto b_x = liczba(cx_orto_dox), b_y = liczba(cx_orto_doy);
    if (!a_x || !a_y) {
      wpisz(cx_orto_odx, cx_orto_ody, p);
    } else if (!b_x || !b_y) {
      wpisz(cx_orto_dox, cx_orto_doy, p);
    } else if (const auto d = oblicz_domiar({*a_x, *a_y}, {*b_x, *b_y}, {p.y, p.x})) {
      // The calculation takes northing before easting, like the boxes: a press at x=10, y=20 is
      // passed as {20, 10}. When no offset can be computed nothing is stored, yet the press counts
      // as taken.
      kontekst kk = m_mapa->kontekst_mapy();
      kk.Database = m_db;
      klepsydra k;
      const std::string warstwa = styl_rys.warstwa.trimmed().toStdString();
      const int64_t id = jako_operacja(kk, "Domiar", [&] { return zapisz_domiar(kk, *d, {p.y, p.x}, warstwa, m_mapa->dodi_map); });
      if (id > 0) {
        const QString linia = warstwa_rysunku(styl_rys, m_mapa->dodi_map);
        const QString etykiety = m_mapa->dodi_map > 0 ? QStringLiteral("Etykieta_ATLAS") : QStringLiteral("Etykieta");
        std::vector<int64_t> nowe;
        // An offset puts objects on two layers, but only one id comes back. All rows from that id
        // upwards are taken as new, so it has to be the lowest of the group; the ordering also
        // makes it the object last selected.
        auto r = m_db->execute_list("select ID from Obj where ID>=? order by ID", {id});
        if (r)
          for (const auto& w : r->rows) nowe.push_back(std::get<int64_t>(w[0]));
        zapisano_nowe({linia, etykiety}, nowe);
      }
    }
    pokaz_baze_domiarow();
    return true;
  }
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
  // Without a project or a composed text the click does nothing.
  if (!m_db || napis.txt.empty()) return;
  kontekst kk = m_mapa->kontekst_mapy();
  kk.Database = m_db;
  const int64_t id =
      jako_operacja(kk, "Wstawienie tekstu", [&] { return wstaw_tekst(kk, napis, ptg_start, m_mapa->dodi_map); });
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
  // On an atlas sheet the scale is the sheet's own; on the main map it is taken as 500.
  const auto w = wstaw_etykiety_obiektow(kk, *mapa, warstwy_do_etykiet(), ptg_start, dodi,
                                         dodi > 0 ? skala_obj(m_db, dodi) : 500);
  if (w.ok) zapisano_nowe(w.warstwy, w.nowe);
}

void Tgis_frame::zapisano_nowe(const std::vector<QString>& warstwy, const std::vector<int64_t>& nowe) {
  // Rendering stops before layers and shapes change. Missing layers are added first and the
  // objects read after them, then one redraw shows everything.
  GIS->stop_render();
  for (const auto& n : warstwy) {
    if (GIS->scene().get(n)) continue;
    // A layer the map did not have yet comes with its style.
    refresh_layer(n.toStdString(), 0);
    wczytaj_stylizacje("Dira", 0, false, n);
  }
  for (const int64_t id : nowe) m_mapa->refresh_one_obj(id);
  // With no new objects the earlier selection stays.
  if (!nowe.empty()) last_id_selected = nowe.front();
  GIS->invalidate_whole_map();
}

// Redraws the preview from the boxes. Without a complete start the list handed over is empty, so
// nothing of the former line is kept.
void Tgis_frame::pokaz_baze_domiarow() {
  if (!gis_tool.has(Tgis_tool::gtOrto)) return;
  const auto a_x = liczba(cx_orto_odx), a_y = liczba(cx_orto_ody);
  const auto b_x = liczba(cx_orto_dox), b_y = liczba(cx_orto_doy);
  std::vector<std::unique_ptr<gis::shape>> v;
  if (a_x && a_y) {
    auto s = std::make_unique<gis::shape>(gis::shape_type::line);
    // The arms reach 6 pixels each way at any zoom: at 0.5 units per pixel d is 3. The boxes hold
    // the northing as X, hence the swapped order in the points.
    const double d = GIS->pixels_to_units(6);
    // A cross at "from", and the base line to "to".
    s->add_point({*a_y - d, *a_x - d});
    s->add_point({*a_y + d, *a_x + d});
    // Each stroke is a part of its own; without the new part the cross and the base line would run
    // together as one line.
    s->add_part();
    s->add_point({*a_y - d, *a_x + d});
    s->add_point({*a_y + d, *a_x - d});
    if (b_x && b_y) {
      s->add_part();
      s->add_point({*a_y, *a_x});
      s->add_point({*b_y, *b_x});
    }
    v.push_back(std::move(s));
  }
  GIS->set_preview(std::move(v), QColor(0xF4, 0x0F, 0x4E), 2);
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

// A refused move only shows its reason, and the legend is not rebuilt.
void Tgis_frame::mnu_leg_przes(bool w_gore) {
  auto* l = GIS_ControlLegend1->selected_layer();
  GIS->stop_render();
  const auto w = przesun_warstwe(opcje_sesji(), GIS->scene(), l, w_gore);
  if (w != wynik_kolejnosci::przesunieta) {
    toast(msg_kolejnosc(w));
    return;
  }
  odswiez_legende();
  // Rebuilding the legend may lose the selection; setting it again lets repeated key presses go on
  // moving the same layer.
  GIS_ControlLegend1->set_selected_layer(l);
  GIS->invalidate_whole_map();
}

}  // namespace dira
