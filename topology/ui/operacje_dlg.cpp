/*
 * Runs the overlay windows: inputs A and B in two side views, the computed shapes in a third.
 * Ttopo_okno supplies the frame, the wheel zoom, the result layer "o" and the picking of a piece
 * in it. Ttopo_dlg trims or joins two objects of the main map, while Ttopo_war_dlg overlays two
 * whole layers. Loading copies the inputs into the side views and computes the result into the
 * third; saving reads the shapes back from that view, writes them to the project and then
 * refreshes the main map.
 */
#include "topology/ui/operacje_dlg.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <initializer_list>
#include <limits>

#include "common/kontekst.h"
#include "common/ui/tgis_war_dlg.h"
#include "kit/gis/map.h"
#include "kit/gis/ui/viewer.h"
#include "map_service/usluga_mapy.h"
#include "model/geometria_obj.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"
#include "topology/opcje_wpisy.h"

namespace dira {

namespace gis = kit::gis;

namespace {

// The widest finite box there is, given to import_layer so that its extent leaves no shape of the
// source layer out.
const gis::extent swiat{-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                        std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};

constexpr const char* msg_wskaz_wynik =
    "W wyniku przecięcia powstał więcej niż 1 obiekt. Aby dokonać zapisu wskaż najpierw obiekt w oknie \"Wynik\" "
    "(zaznaczając go myszką). Zaznaczony obiekt zastąpi istniejący. Pozostałe zostaną zapisane jako nowe obiekty.";
constexpr const char* msg_brak_obiektu =
    "Obiektu A lub B nie ma już w projekcie - wczytaj obiekty ponownie. Nic nie zostało zapisane.";
constexpr const char* msg_wczytaj_obiekty =
    "Zaznacz obiekt na mapie i wczytaj go przyciskiem \"Wczytaj zaznaczony na mapie obiekt\".";
constexpr const char* msg_nic_nie_zostaje =
    "Obiekt A leży w całości w obiekcie B - po przycięciu nic z niego nie zostaje. Nic nie zostało zapisane.";
constexpr const char* msg_zapis_nieudany = "Nie udało się zapisać wyniku w projekcie. Projekt i mapa pozostały bez zmian.";

/// Holds the views' renders off while the window changes their layers or reads them (a render
/// reads them on its worker, and a query builds a layer's index on first use); the views are
/// drawn again when it goes.
class wstrzymane {
 public:
  // Guards nest: zaladuj_do_gis holds all three views while pokaz locks one of them again. This
  // relies on the viewer pairing each unlock with its own lock.
  explicit wstrzymane(std::initializer_list<gis::viewer*> v) : m_v(v) {
    for (gis::viewer* w : m_v) w->lock();
  }
  ~wstrzymane() {
    for (gis::viewer* w : m_v) w->unlock();
  }
  // A copy would unlock the same views a second time.
  wstrzymane(const wstrzymane&) = delete;
  wstrzymane& operator=(const wstrzymane&) = delete;

 private:
  std::vector<gis::viewer*> m_v;
};

/// Waits for the main map's render before its shapes are copied or measured here: shapes and
/// styles keep caches their first reader fills, and the render is a reader too. Nothing here
/// asks the main map for a new render until the work is done.
void czekaj_na_mape(usluga_mapy* f) {
  if (f) f->zatrzymaj_rysowanie();
}

// Qt stacks override cursors, so a nested guard takes back just the cursor it set, and an early
// return restores it too.
struct kursor_klepsydry {
  kursor_klepsydry() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~kursor_klepsydry() { QApplication::restoreOverrideCursor(); }
};

gis::viewer* nowy_widok(QWidget* rodzic, const char* nazwa) {
  auto* v = new gis::viewer(rodzic);
  v->setObjectName(nazwa);
  v->scene().background = Qt::white;
  v->set_mode(gis::viewer::mode::drag);
  v->setMouseTracking(true);
  v->setFocusPolicy(Qt::StrongFocus);
  v->setMinimumSize(220, 220);
  return v;
}

// The name "o" is what wynik, wybierz and sprawdz_czy_sa_obiekty look the layer up by, and
// "id_obj" ties a shape to its object in the project. Change either here and those lookups find
// nothing.
std::unique_ptr<gis::vector_layer> warstwa_o() {
  auto l = std::make_unique<gis::vector_layer>();
  l->name = "o";
  l->add_field("id_obj", gis::field_type::number, 10);
  return l;
}

/// The rows written on the main map: changed and new objects and their labels again, and the
/// layers that lost rows rebuilt.
void odswiez_mape(usluga_mapy* f, const wynik_operacji_topo& w) {
  if (!f) return;
  if (w.zmieniony > 0) f->refresh_one_obj(w.zmieniony);
  for (int64_t id : w.nowe) f->refresh_one_obj(id);
  for (int64_t id : w.etykiety) f->refresh_one_obj(id);
  // "a|b|" rebuilds a, then b; empty names are skipped. The single redraw after the loop shows all
  // the refreshed objects and layers at once.
  std::string_view reszta = w.warstwy;
  while (!reszta.empty()) {
    const auto p = reszta.find('|');
    const std::string_view klasa = reszta.substr(0, p);
    if (!klasa.empty()) f->refresh_layer(klasa, 0);
    if (p == std::string_view::npos) break;
    reszta.remove_prefix(p + 1);
  }
  f->przerysuj();
}

// Put off to the event loop, because the frame's constructor asks for it before the derived
// constructors have added their widgets, when the size is not yet final. With the window as
// context, the call is dropped if the window is destroyed first.
void wysrodkuj(QWidget* w) {
  QTimer::singleShot(0, w, [w] {
    if (const QScreen* e = w->screen()) w->move(e->availableGeometry().center() - w->rect().center());
  });
}

}  // namespace

// ------------------------------------------------------------------ the frame

Ttopo_okno::Ttopo_okno(kontekst_analiz k, const QString& tytul_a, const QString& tytul_b, QWidget* parent)
    : QDialog(parent), m_k(std::move(k)) {
  // Closing destroys the window, whether it was opened with show() or exec(). It must therefore be
  // created with new, and nobody may keep a pointer to it past the close.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  komunikat = [this](const QString& t, bool ostrzezenie) {
    if (ostrzezenie)
      QMessageBox::warning(this, windowTitle(), t);
    else
      QMessageBox::information(this, windowTitle(), t);
  };
  pytanie = [this](const QString& t) {
    return QMessageBox::question(this, windowTitle(), t) == QMessageBox::Yes;
  };
  auto* l = new QVBoxLayout(this);
  auto* widoki = new QHBoxLayout;
  grupa_a = new QGroupBox(tytul_a, this);
  grupa_a->setLayout(new QVBoxLayout);
  gis1 = nowy_widok(grupa_a, "gis1");
  grupa_a->layout()->addWidget(gis1);
  grupa_b = new QGroupBox(tytul_b, this);
  grupa_b->setLayout(new QVBoxLayout);
  gis2 = nowy_widok(grupa_b, "gis2");
  grupa_b->layout()->addWidget(gis2);
  auto* grupa_w = new QGroupBox("Wynik", this);
  grupa_w->setLayout(new QVBoxLayout);
  gis3 = nowy_widok(grupa_w, "gis3");
  grupa_w->layout()->addWidget(gis3);
  widoki->addWidget(grupa_a, 1);
  widoki->addWidget(grupa_b, 1);
  widoki->addWidget(grupa_w, 2);
  l->addLayout(widoki, 1);

  auto* dol = new QHBoxLayout;
  dol->setObjectName("dol");
  cx_zapis = new QComboBox(this);
  cx_zapis->setObjectName("cx_zapis");
  for (int i = 0; i < liczba_trybow; ++i) cx_zapis->addItem(tekst_trybu(i));
  btn_2 = new QPushButton("Zapisz wynik", this);
  btn_2->setObjectName("btn_2");
  BitBtn2 = new QPushButton("Zamknij", this);
  BitBtn2->setObjectName("BitBtn2");
  auto* etykieta = new QLabel("Zapisu wyniku:", this);
  etykieta->setObjectName("lbl_zapis");
  dol->addStretch(1);
  dol->addWidget(etykieta);
  dol->addWidget(cx_zapis);
  dol->addWidget(btn_2);
  dol->addWidget(BitBtn2);
  l->addLayout(dol);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::close);
  // A wheel step no handler takes goes on to the window.
  for (gis::viewer* v : {gis1, gis2, gis3})
    connect(v, &gis::viewer::wheel, this, [this, v](QWheelEvent* e, gis::point) {
      // A step is handled only while m_kolko is set and, without the common wheel, only over the
      // result view.
      const bool obsluga = m_kolko && (m_kolko_wspolne || v == gis3);
      if (obsluga && kolko_widoku(e->angleDelta().y() < 0, e->globalPosition()))
        e->accept();
      else
        e->ignore();
    });
  resize(1100, 480);
  wysrodkuj(this);
}

// The views are child widgets and are destroyed after this body; their renders are stopped first,
// since a render reads the layers on a worker.
Ttopo_okno::~Ttopo_okno() {
  for (auto* v : {gis1, gis2, gis3}) v->stop_render();
}

// Turns on the wheel and the picking. With `wspolne` all three views take focus and zoom,
// otherwise the result alone. Call it once per window: every call adds connections, and a second
// one would handle each click twice.
void Ttopo_okno::ustaw_widoki(bool wspolne) {
  m_kolko = true;
  m_kolko_wspolne = wspolne;
  // Focus follows the mouse, so that the wheel reaches the view under it.
  for (gis::viewer* v : wspolne ? std::vector{gis1, gis2, gis3} : std::vector{gis3})
    connect(v, &gis::viewer::mouse_move, this, [this, v](QMouseEvent*, gis::point) {
      if (focusWidget() != v && v->focusPolicy() != Qt::NoFocus) v->setFocus();
    });
  connect(gis3, &gis::viewer::mouse_up, this, [this](QMouseEvent*, gis::point p) { wybierz(p); });
}

// Zooms the result view or, with the common wheel, whichever view has the focus. The return value
// says whether the step is used up: true also when no view has the focus, false when the chosen
// view is empty, so that the step can go on.
bool Ttopo_okno::kolko_widoku(bool w_dol, QPointF globalnie) {
  gis::viewer* v = gis3;
  if (m_kolko_wspolne) {
    v = nullptr;
    for (gis::viewer* w : {gis3, gis2, gis1})
      if (focusWidget() == w) {
        v = w;
        break;
      }
    if (!v) return true;
  }
  if (v->scene().is_empty()) return false;
  // The factors are reciprocal (0.4 x 2.5 = 1): from zoom 2 a step down gives 0.8, and a step up
  // brings back 2.
  v->zoom_by(w_dol ? 0.4 : 2.5, v->mapFromGlobal(globalnie));
  v->invalidate_whole_map();
  return true;
}

// For a step up, angleDelta().y() = 120, the view's own handler passes w_dol = false and zooms by
// 2.5, while the test here passes true and zooms by 0.4.
void Ttopo_okno::wheelEvent(QWheelEvent* e) {
  // The window's own wheel, while the result view has the focus, zooms it the other way.
  if (m_kolko && focusWidget() == gis3 && kolko_widoku(e->angleDelta().y() > 0, e->globalPosition())) {
    e->accept();
    return;
  }
  QDialog::wheelEvent(e);
}

// Replaces whatever the view held with `l`, which the scene then owns. A null layer just leaves
// the view empty, with its zoom untouched.
void Ttopo_okno::pokaz(gis::viewer* v, std::unique_ptr<gis::vector_layer> l) {
  wstrzymane w{v};  // drawn anew when it goes
  for (gis::layer* d : v->scene().layers()) v->scene().remove(d->name);
  if (l) {
    v->scene().add(std::move(l));
    v->zoom_to_full();
  }
}

// Makes a new, empty "o" in the result view, so the old pieces and the pick among them are gone.
// The scene owns the returned layer, and the pointer holds until the next pokaz on gis3. Callers
// add their shapes and zoom afterwards.
gis::vector_layer* Ttopo_okno::warstwa_wyniku() {
  pokaz(gis3, nullptr);
  auto* o = static_cast<gis::vector_layer*>(gis3->scene().add(warstwa_o()));
  auto& s = o->params().at(0);
  s.area.color.set_text("ARGB:FFFFE080");
  s.area.outline_color.set_text("ARGB:FF000000");
  s.line.color.set_text("ARGB:FFC00000");
  return o;
}

gis::vector_layer* Ttopo_okno::warstwa_mapy(const QString& nazwa) const {
  usluga_mapy* f = mapa();
  if (!f || nazwa.isEmpty()) return nullptr;
  return f->wektorowa(QStringView(nazwa));
}

kontekst Ttopo_okno::m_projekt() const { return m_k.projekt ? m_k.projekt() : kontekst{}; }

void Ttopo_okno::powiedz(const QString& tekst, bool ostrzezenie) {
  if (komunikat) komunikat(tekst, ostrzezenie);
}

// The pointers belong to layer "o" and die with it at the next pokaz on gis3. Their order matters:
// wybrany returns an index into this same list, and both are handed to zapisz_wynik.
std::vector<const gis::shape*> Ttopo_okno::wynik() const {
  // The caller reads the shapes; a render of the view may be filling their caches.
  gis3->stop_render();
  std::vector<const gis::shape*> w;
  gis::layer* l = gis3->scene().get(u"o");
  if (l && l->is_vector()) static_cast<gis::vector_layer*>(l)->for_each([&](const gis::shape& s) { w.push_back(&s); });
  return w;
}

// Index of the first selected piece, or -1 without a pick: with three pieces and the second one
// selected it is 1.
int Ttopo_okno::wybrany() const {
  const auto w = wynik();
  for (size_t i = 0; i < w.size(); ++i)
    if (w[i]->selected()) return static_cast<int>(i);
  return -1;
}

void Ttopo_okno::wybierz(gis::point p) {
  gis::layer* l = gis3->scene().get(u"o");
  if (!l || !l->is_vector()) return;
  auto* o = static_cast<gis::vector_layer*>(l);
  wstrzymane wstrzymany{gis3};  // the query builds the layer's index; the pick changes its shapes
  // A square of five screen pixels about the point.
  const double d = 5 / gis3->zoom();
  // At zoom 2, d is 2.5 map units, so the square reaches 5 pixels to each side of the click.
  // Working in pixels keeps thin or small pieces equally easy to hit at any zoom.
  gis::shape kwadrat(gis::shape_type::polygon);
  for (gis::point q : {gis::point{p.x - d, p.y + d}, gis::point{p.x + d, p.y + d}, gis::point{p.x + d, p.y - d},
                       gis::point{p.x - d, p.y - d}, gis::point{p.x - d, p.y + d}})
    kwadrat.add_point(q);
  // The box query only narrows the candidates; intersects decides. The first hit becomes the only
  // selected piece, and a click that hits nothing keeps the earlier pick.
  for (gis::shape* s : o->query({.box = kwadrat.bounds()})) {
    if (!s->intersects(kwadrat)) continue;
    o->deselect_all();
    s->set_selected(true);
    return;
  }
}

// ------------------------------------------------------------------ two objects

Ttopo_dlg::Ttopo_dlg(kontekst_analiz k, bool laczenie, QWidget* parent)
    : Ttopo_okno(std::move(k), "Obiekt A", "Obiekt B", parent), m_laczenie(laczenie) {
  setObjectName(laczenie ? "Ttopo2_dlg" : "Ttopo1_dlg");
  setWindowTitle(laczenie ? "Operacje topologiczne - łączenie obiektów" : "Operacje topologiczne");
  btn_loadA = new QPushButton("Wczytaj zaznaczony na mapie obiekt", grupa_a);
  btn_loadA->setObjectName("btn_loadA");
  grupa_a->layout()->addWidget(btn_loadA);
  btn_loadB = new QPushButton("Wczytaj zaznaczony na mapie obiekt", grupa_b);
  btn_loadB->setObjectName("btn_loadB");
  grupa_b->layout()->addWidget(btn_loadB);
  btn_zamien = new QPushButton("Zamień obiekt A z obiektem B", this);
  btn_zamien->setObjectName("btn_zamien");
  // The bottom row is found by the object name the frame gave it, so the two names must stay
  // equal. Position 0 lies before the stretch, which puts the button at the left edge.
  static_cast<QHBoxLayout*>(findChild<QHBoxLayout*>("dol"))->insertWidget(0, btn_zamien);
  connect(btn_loadA, &QPushButton::clicked, this, [this] { btn_loadAClick(); });
  connect(btn_loadB, &QPushButton::clicked, this, [this] { btn_loadBClick(); });
  connect(btn_zamien, &QPushButton::clicked, this, [this] { btn_zamienClick(); });
  // Only the trim picks a piece and zooms its result; the join's one shape needs neither.
  if (!laczenie) ustaw_widoki(false);
  connect(btn_2, &QPushButton::clicked, this, [this] { btn_2Click(); });
  // The mode is the user's own, kept on the account server whatever the project.
  // A join kept beside B would overlap it: the join's first choice deletes B.
  const std::string id = std::to_string(m_projekt().akt_user_id);
  // A stored value outside the list is brought to the nearest end: with three modes, 7 would
  // become 2 and -1 would become 0. The signal connected next, activated, fires for a user's
  // choice only, so setting the index here or from code writes nothing back.
  cx_zapis->setCurrentIndex(std::clamp(opcje_sesji().czytaj(opcja_trybu(), id), 0, liczba_trybow - 1));
  connect(cx_zapis, &QComboBox::activated, this,
          [this](int i) { opcje_sesji().ustaw(opcja_trybu(), i, std::to_string(m_projekt().akt_user_id)); });

  // A and B from the main map's selection: the lowest uid of the first layer with a selection
  // is A; B the second of that layer, else the first of the next layer with a selection.
  if (usluga_mapy* f = mapa(); f)
    for (const auto& n : f->nazwy_warstw({.wektorowe = true, .w_legendzie = true, .aktywne = true})) {
      auto* v = f->wektorowa(QStringView(n));
      if (!v) continue;
      const auto uidy = v->selected_uids();
      if (uidy.empty()) continue;
      auto wez = [&](int64_t uid) {
        const gis::shape* s = v->get_shape(uid);
        return wejscie{v->name, s ? int_or0(s->get_field("id_obj")) : 0, uid};
      };
      // Starts at 0 for each layer and moves on only when A is taken from this one. Uids {4, 9}
      // give A = 4 and B = 9; {4} followed by a layer with {2, 5} gives A = 4 and B = 2.
      size_t nast = 0;
      if (!a.wybrane()) a = wez(uidy[nast++]);
      if (!b.wybrane() && nast < uidy.size()) b = wez(uidy[nast]);
      if (a.wybrane() && b.wybrane()) break;
    }
  zaladuj_do_gis();
}

// Trim and join remember their modes separately. The layer overlay window stores its choice under
// topo1_zapis too, so it shares the trim's setting.
const wpis_opcji<int>& Ttopo_dlg::opcja_trybu() const { return m_laczenie ? opc::topo2_zapis : opc::topo1_zapis; }

// The first selected uid of the first listed layer that has a selection. With no map or no
// selection the entry comes back empty, which callers test with wybrane(). The id is 0 when the
// shape is missing or its id_obj gives no number.
Ttopo_dlg::wejscie Ttopo_dlg::zaznaczony_na_mapie() const {
  usluga_mapy* f = mapa();
  if (!f) return {};
  for (const auto& n : f->nazwy_warstw({.wektorowe = true, .w_legendzie = true, .aktywne = true})) {
    auto* v = f->wektorowa(QStringView(n));
    if (!v) continue;
    const auto uidy = v->selected_uids();
    if (uidy.empty()) continue;
    const gis::shape* s = v->get_shape(uidy.front());
    return {v->name, s ? int_or0(s->get_field("id_obj")) : 0, uidy.front()};
  }
  return {};
}

// Looks the shape up on the main map at every load instead of keeping a pointer, which a layer
// rebuild would leave dangling. The uid serves only shapes without an object id. Null when the
// layer or the shape is gone.
const gis::shape* Ttopo_dlg::ksztalt(const wejscie& w) const {
  if (!w.wybrane()) return nullptr;
  gis::vector_layer* l = warstwa_mapy(w.warstwa);
  if (!l) return nullptr;
  // By its object: a rebuilt layer gives its shapes new uids.
  if (w.id > 0) return l->find_first({.where = "id_obj=" + std::to_string(w.id)});
  return l->get_shape(w.uid);
}

// Reads A and B afresh from the main map, copies them into the side views and recomputes the
// result. It runs after every change of a or b. The lambda returns the text to show, or null, and
// its guard unlocks the views on the way out, before powiedz is reached.
void Ttopo_dlg::zaladuj_do_gis() {
  kursor_klepsydry kursor;
  czekaj_na_mape(mapa());
  // What there is to say is said once the views are drawn again: behind a message they would
  // still show the objects and the result read before.
  const char* uwaga = [&]() -> const char* {
    wstrzymane wstrzymany{gis1, gis2, gis3};
    const gis::shape* sa = ksztalt(a);
    const gis::shape* sb = ksztalt(b);
    // The frames name their objects, which the modes of writing speak of as A and B.
    const kontekst k = m_projekt();
    grupa_a->setTitle(QString::fromStdString(tytul_wejscia("Obiekt A", k, a.id)));
    grupa_b->setTitle(QString::fromStdString(tytul_wejscia("Obiekt B", k, b.id)));
    for (auto [v, s] : {std::pair{gis1, sa}, std::pair{gis2, sb}}) {
      std::unique_ptr<gis::vector_layer> l;
      if (s) {
        l = warstwa_o();
        gis::shape* kopia = l->add_shape(*s, false);
        kopia->set_field("id_obj", s->get_field("id_obj"));
        // The source is selected on the main map, which is how it was chosen; the copy should not
        // be drawn as selected.
        kopia->set_selected(false);
      }
      pokaz(v, std::move(l));
    }
    // Cleared before the inputs are checked: if one is missing, no result of the former pair stays
    // behind for btn_2Click to save.
    pokaz(gis3, nullptr);
    if (!sa || !sb) return nullptr;
    if (m_laczenie) {
      auto w = polacz(*sa, *sb);
      if (w.rozlaczne) return "Obiekty nie stykają się ze sobą!";
      if (!w.ksztalt) return nullptr;
      // The union of a selected shape comes selected; the result starts unpicked.
      warstwa_wyniku()->add_shape(*w.ksztalt, false)->set_selected(false);
    } else {
      auto w = przytnij(*sa, *sb);
      if (w.empty()) return msg_nic_nie_zostaje;
      auto* o = warstwa_wyniku();
      for (const auto& c : w) o->add_shape(*c, false);
    }
    gis3->zoom_to_full();
    gis3->invalidate_whole_map();
    return nullptr;
  }();
  if (uwaga) powiedz(uwaga, true);
}

// With `all` false only the two inputs must be present; with true the result must hold a shape as
// well. btn_2Click asks both ways to tell an empty trim from inputs that were never read.
bool Ttopo_dlg::sprawdz_czy_sa_obiekty(bool all) const {
  auto ma = [](const gis::viewer* v) {
    const gis::layer* l = v->scene().get(u"o");
    return l && l->is_vector() && static_cast<const gis::vector_layer*>(l)->count() > 0;
  };
  return ma(gis1) && ma(gis2) && (!all || ma(gis3));
}

void Ttopo_dlg::btn_loadAClick() {
  // A is replaced only when something is selected; otherwise the current pair and its result stay
  // as they are.
  if (auto w = zaznaczony_na_mapie(); w.wybrane()) {
    a = w;
    zaladuj_do_gis();
  } else {
    powiedz(msg_wczytaj_obiekty);
  }
}

void Ttopo_dlg::btn_loadBClick() {
  if (auto w = zaznaczony_na_mapie(); w.wybrane()) {
    b = w;
    zaladuj_do_gis();
  } else {
    powiedz(msg_wczytaj_obiekty);
  }
}

void Ttopo_dlg::btn_zamienClick() {
  if (!sprawdz_czy_sa_obiekty(false)) return powiedz(msg_wczytaj_obiekty);
  // The order counts: a trim keeps what is left of A outside B, so the swap gives a different
  // result and changes which object the save treats as A.
  std::swap(a, b);
  zaladuj_do_gis();
}

void Ttopo_dlg::btn_2Click() {
  if (cx_zapis->currentIndex() < 0) return;
  // Both objects read and no result: A lies wholly in B (a trim of it leaves nothing).
  if (!sprawdz_czy_sa_obiekty(true))
    return powiedz(sprawdz_czy_sa_obiekty(false) && !m_laczenie ? msg_nic_nie_zostaje : msg_wczytaj_obiekty,
                   sprawdz_czy_sa_obiekty(false));
  zapis_wyniku z;
  z.id_a = a.id;
  z.id_b = b.id;
  z.tryb = static_cast<tryb_zapisu>(cx_zapis->currentIndex());
  z.wybrany = wybrany();
  z.etykiety = !m_laczenie;
  z.epsg = opcje_sesji().czytaj(opc::epsg);
  const kontekst k = m_projekt();
  // Pieces that keep A's parcel number would make two parcels of one number: asked first.
  if (const auto p = powtorzone_numery(k, wynik().size(), z); p && !pytanie(QString::fromStdString(msg_powtorzony_numer(*p))))
    return;
  // Declared outside the block so that the hourglass ends with the write, before any of the
  // message boxes below.
  wynik_operacji_topo w;
  {
    kursor_klepsydry kursor;
    w = zapisz_wynik(k, wynik(), z);
  }
  // The particular refusals are told before the general failure. Each of them returns with a, b
  // and the result view unchanged, so the user can pick a piece or choose another mode and save
  // again.
  if (w.brak_wyboru) {
    powiedz(msg_wskaz_wynik);
    return;
  }
  if (w.brak_obiektu) {
    powiedz(msg_brak_obiektu, true);
    return;
  }
  if (!w.zapisano) {
    powiedz(msg_zapis_nieudany, true);
    return;
  }
  usluga_mapy* f = mapa();
  // The registers' lists and panels (the parcel list, "Dane", the extract) follow what was written.
  QStringList klasy{a.warstwa, b.warstwa};
  // Collected before the loop below empties a and b, whose layer names would be lost by then. With
  // A and B both in "x" and w.warstwy = "x|y|", the list ends as x, y.
  for (const auto& n : QString::fromStdString(w.warstwy).split(u'|', Qt::SkipEmptyParts)) klasy << n;
  klasy.removeDuplicates();
  // The deleted inputs' layers are rebuilt with the rest; the window forgets what is gone.
  for (int64_t id : w.usuniete) {
    // The layer name goes onto w.warstwy before the entry is reset, and odswiez_mape must run
    // after this loop to rebuild that layer. An emptied entry has no id left, so a later load
    // cannot look for the deleted object.
    for (wejscie* e : {&a, &b})
      if (e->id == id) {
        w.warstwy += e->warstwa.toStdString() + "|";
        *e = {};
      }
  }
  odswiez_mape(f, w);
  // Announced after the map has been refreshed, so that whoever follows these classes finds the
  // new shapes already there.
  if (f) f->zapisano_obiekty(klasy);
  if (!w.raport.empty())
    powiedz(QString::fromStdString("Powiązania z punktami granicznymi:\n" + raport_punktow(w.raport)), true);
  powiedz(m_laczenie ? "Nowy obiekt został zapisany." : "Nowy obiekt(y) został zapisany.");
}

// ------------------------------------------------------------------ two layers

Ttopo_war_dlg::Ttopo_war_dlg(kontekst_analiz k, bool czesci_wspolne, QWidget* parent)
    : Ttopo_okno(std::move(k), czesci_wspolne ? "Warstwa A" : "Warstwa A (przecinana)",
                 czesci_wspolne ? "Warstwa B" : "Warstwa B (tnąca)", parent),
      m_wspolne(czesci_wspolne) {
  setObjectName(czesci_wspolne ? "Ttopo1_cz_wspolna_dlg" : "Ttopo1_war_dlg");
  setWindowTitle(czesci_wspolne ? "Wyznaczenie obiektów jako części wspólnych (dla obiektów powierzchniowych)"
                                : "Przecięcie warstw");
  setModal(true);
  cx_f = new QComboBox(grupa_a);
  cx_f->setObjectName("cx_f");
  cx_f2 = new QComboBox(grupa_b);
  cx_f2->setObjectName("cx_f2");
  for (auto [g, c] : {std::pair{grupa_a, cx_f}, std::pair{grupa_b, cx_f2}}) {
    c->setMaxVisibleItems(16);
    c->addItems(warstwy_analizy(mapa()));
    // Nothing is chosen at the start, so no layer is copied or overlaid until the user picks one.
    c->setCurrentIndex(-1);
    g->layout()->addWidget(c);
  }
  connect(cx_f, &QComboBox::activated, this, [this] { zaladuj_war(1); });
  connect(cx_f2, &QComboBox::activated, this, [this] { zaladuj_war(2); });
  connect(btn_2, &QPushButton::clicked, this, [this] { btn_2Click(); });
  ustaw_widoki(true);
  // The common parts are always new objects of the layer asked at the save.
  if (m_wspolne) {
    cx_zapis->hide();
    findChild<QLabel*>("lbl_zapis")->hide();
  } else {
    // No mode is preselected, unlike in the two-object window, and btn_2Click does nothing until
    // one is chosen.
    cx_zapis->setCurrentIndex(-1);
    connect(cx_zapis, &QComboBox::activated, this, [this](int i) {
      opcje_sesji().ustaw(opc::topo1_zapis, i, std::to_string(m_projekt().akt_user_id));
    });
  }
  // Asks for the target layer of the common parts. Cancelling, or accepting without a choice,
  // gives an empty string, which btn_2Click takes as "do not save"; of several chosen layers only
  // the first is used.
  pytaj_warstwe = [this]() -> QString {
    Tgis_war_dlg d(this);
    d.btn_dod->show();
    d.ustaw_warstwy(warstwy_celu(mapa()), false);
    if (d.exec() != QDialog::Accepted || !d.ok) return {};
    const QStringList w = d.wybrane();
    return w.isEmpty() ? QString() : w.front();
  };
}

// `typ` 1 loads A, any other value B. The layer is copied with its drawing parameters, so the
// overlay works on the window's own shapes and the copy looks as it does on the main map. The
// other side is left alone, and the result is recomputed.
void Ttopo_war_dlg::zaladuj_war(int typ) {
  gis::vector_layer* zrodlo = warstwa_mapy((typ == 1 ? cx_f : cx_f2)->currentText());
  if (!zrodlo) return;
  kursor_klepsydry kursor;
  czekaj_na_mape(mapa());
  wstrzymane wstrzymany{gis1, gis2, gis3};
  auto kopia = std::make_unique<gis::vector_layer>();
  kopia->name = "kopia";
  kopia->import_layer(*zrodlo, swiat);
  kopia->params() = zrodlo->params();
  kopia->deselect_all();
  pokaz(typ == 1 ? gis1 : gis2, std::move(kopia));
  zaladuj_do_gis();
}

void Ttopo_war_dlg::zaladuj_do_gis() {
  auto pierwsza = [](gis::viewer* v) -> gis::vector_layer* {
    const auto w = v->scene().layers();
    return !w.empty() && w.front()->is_vector() ? static_cast<gis::vector_layer*>(w.front()) : nullptr;
  };
  // The layers of A and B are queried (their indexes built) and the result's filled.
  wstrzymane wstrzymany{gis1, gis2, gis3};
  gis::vector_layer* la = pierwsza(gis1);
  gis::vector_layer* lb = pierwsza(gis2);
  // With only one side loaded there is nothing to overlay yet; the other combo's choice comes back
  // here.
  if (!la || !lb) return;
  kursor_klepsydry kursor;
  auto* o = warstwa_wyniku();
  if (!m_wspolne) o->opacity = 50;
  // Each piece carries the id_obj handed back by the overlay. It is kept on the shape because
  // kawalki reads it from there at the save, when the overlay's own list is gone.
  for (auto& c : m_wspolne ? czesci_wspolne(*la, *lb) : przeciecie_warstw(*la, *lb))
    o->add_shape(*c.ksztalt, false)->set_field("id_obj", kit::value{c.id_obj});
  gis3->zoom_to_full();
  gis3->invalidate_whole_map();
}

std::vector<kawalek> Ttopo_war_dlg::kawalki() const {
  std::vector<kawalek> w;
  // Copies, not pointers: the pieces stay valid whatever happens to the result layer while they
  // are being written.
  for (const gis::shape* s : wynik()) w.push_back({s->copy(false), int_or0(s->get_field("id_obj"))});
  return w;
}

// Writes the pieces as new objects and returns how many were stored. An empty `typ` names no
// target layer. Nothing to save, a failed write and source objects no longer in the project each
// give 0 after a message, and the caller then leaves the window open.
int Ttopo_war_dlg::zapisz(const std::string& typ) {
  const auto pieces = kawalki();
  if (pieces.empty()) {
    powiedz("Brak obiektów do zapisania.");
    return 0;
  }
  wynik_zapisu_warstwy w;
  {
    kursor_klepsydry kursor;
    w = zapisz_kawalki(m_projekt(), pieces, typ, opcje_sesji().czytaj(opc::epsg));
  }
  if (!w.zapisano) {
    powiedz(msg_zapis_nieudany, true);
    return 0;
  }
  if (w.zapisane == 0) {
    powiedz("Nie zapisano żadnego obiektu - obiektów, z których powstał wynik, nie ma już w projekcie.", true);
    return 0;
  }
  if (usluga_mapy* f = mapa()) {
    // A named target may be new to the map, so the whole layer is rebuilt and styled. Without one,
    // the new objects are refreshed one by one.
    if (!typ.empty()) {
      f->refresh_layer(typ, 0);
      f->wczytaj_styl("Dira", QString::fromStdString(typ));
      f->zapisano_obiekty({QString::fromStdString(typ)});
    } else {
      for (int64_t id : w.nowe) f->refresh_one_obj(id);
    }
    f->przerysuj();
  }
  powiedz(QString("Zapisano nowych obiektów: %1.").arg(w.zapisane));
  return w.zapisane;
}

// Common parts go to a layer asked for here; an overlay accepts only the mode `nowy`, since its
// pieces come from many objects and there is no single A to replace. The window closes only when
// at least one object was stored.
void Ttopo_war_dlg::btn_2Click() {
  if (m_wspolne) {
    const QString cel = pytaj_warstwe ? pytaj_warstwe() : QString();
    if (cel.isEmpty()) return;
    if (zapisz(cel.toStdString()) > 0) accept();
    return;
  }
  if (cx_zapis->currentIndex() < 0) return;
  if (cx_zapis->currentIndex() != static_cast<int>(tryb_zapisu::nowy)) {
    powiedz("Wynik przecięcia warstw zapisuje się tylko jako nowe obiekty: wybierz \"" +
            QString(tekst_trybu(static_cast<int>(tryb_zapisu::nowy))) + "\".");
    return;
  }
  if (zapisz({}) > 0) accept();
}

// The legend's layers that can receive objects. A layer without sublayers is listed by its name if
// it is a vector one. Otherwise each fitting sublayer is listed as "parent|sub", so G holding a
// and b gives "G|a" and "G|b", and G itself is not offered.
QStringList warstwy_celu(usluga_mapy* f) {
  QStringList w;
  if (!f) return w;
  for (const auto& n : f->nazwy_warstw({.w_legendzie = true})) {
    gis::layer* l = f->warstwa(n);
    if (!l) continue;
    const auto pod = l->sub_layers();
    if (pod.empty()) {
      if (l->is_vector()) w << l->name;
      continue;
    }
    for (gis::layer* p : pod)
      if (p->is_vector() || l->is_vector()) w << l->name + "|" + p->name;
  }
  return w;
}

void dodaj_operacje_topologiczne(QMenu* menu, kontekst_analiz k) {
  QWidget* okno = menu->parentWidget();
  // The top-level window is looked up when the action runs, not when the menu is built, as the
  // menu's parent may be placed in another window in between. A menu without a parent gives a
  // window without one.
  auto rodzic = [okno] { return okno ? okno->window() : nullptr; };
  // No delete is needed here: the frame sets WA_DeleteOnClose. The two-object windows are shown
  // without blocking, so the user can go on selecting on the main map, while the layer windows
  // below run modally.
  menu->addAction("Przytnij obiekt A obiektem B", menu, [k, rodzic] { (new Ttopo_dlg(k, false, rodzic()))->show(); })
      ->setObjectName("mnu_topo_przytnij");
  menu->addAction("Połącz obiekty A i B", menu, [k, rodzic] { (new Ttopo_dlg(k, true, rodzic()))->show(); })
      ->setObjectName("mnu_topo_polacz");
  menu->addAction("Przecięcie warstw", menu, [k, rodzic] { (new Ttopo_war_dlg(k, false, rodzic()))->exec(); })
      ->setObjectName("mnu_topo_przeciecie_war");
  menu->addAction("Wyznacz części wspólne dla obiektów z 2 warstw", menu,
                  [k, rodzic] { (new Ttopo_war_dlg(k, true, rodzic()))->exec(); })
      ->setObjectName("mnu_topo_cz_wspolna");
}

}  // namespace dira
