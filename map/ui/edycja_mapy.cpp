/*
 * Edits objects that already lie on the map: their vertices, their deletion together with whole
 * layers, selection by intersection, and buffers. The vertex edit in progress is held in m_edit as
 * a layer name and a shape uid; while it is empty, the same editing bar and the viewer's one
 * editor serve the drawing tools. An edit starts in btn_edit_cornersClick, gathers its vertex
 * changes in pkt_do_przes through the editor's callback, and ends in save or cancel, which both
 * empty m_edit before they close the editor. Whatever is written goes to the project behind db_map
 * first, and the map's layers are then reloaded from it. Saving vertices and deleting finish by
 * emitting przywrocono with the names of the layers concerned.
 */
#include "map/ui/edycja_mapy.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "common/konwersje.h"
#include "common/session.h"
#include "common/ui/klepsydra.h"
#include "common/ui/tgis_war_move_pkt_dlg.h"
#include "kit/gis/ui/legend.h"
#include "map/odczyty.h"
#include "map/opcje_wpisy.h"
#include "map/przeciecie.h"
#include "map/ui/narzedzia_rysowania.h"
#include "map/ui/part_select_dlg.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "map/usuwanie.h"
#include "map_service/warstwy_pomoc.h"
#include "map/wybor.h"
#include "model/opcje.h"
#include "model/wiersze_redakcji.h"

namespace dira {

namespace gis = kit::gis;

namespace {


/// A dialog of ticked layer names with a text above them.
class lista_warstw_dlg : public QDialog {
 public:
  // A name in zaznaczone that is missing from warstwy gets no row, so wybrane cannot return it:
  // with the layers B and C and the ticks A and B, only B comes up ticked.
  lista_warstw_dlg(const QString& tytul, const QString& tekst, const std::vector<QString>& warstwy,
                   const std::vector<QString>& zaznaczone, QWidget* parent)
      : QDialog(parent) {
    setWindowTitle(tytul);
    auto* l = new QVBoxLayout(this);
    if (!tekst.isEmpty()) {
      auto* t = new QLabel(tekst, this);
      t->setWordWrap(true);
      l->addWidget(t);
    }
    lista = new QListWidget(this);
    for (const auto& w : warstwy) {
      auto* it = new QListWidgetItem(w, lista);
      // Setting a check state, even Unchecked, is what gives the row its box; an item without one
      // could not be ticked.
      it->setCheckState(std::find(zaznaczone.begin(), zaznaczone.end(), w) != zaznaczone.end() ? Qt::Checked
                                                                                                : Qt::Unchecked);
    }
    l->addWidget(lista);
    auto* b = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(b, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(b, &QDialogButtonBox::rejected, this, &QDialog::reject);
    l->addWidget(b);
    resize(460, 360);
  }
  // Reads the boxes in list order, not in the order of ticking, so front() is the topmost ticked
  // layer. It can be called after exec, as the dialog object still holds its list.
  std::vector<QString> wybrane() const {
    std::vector<QString> r;
    for (int i = 0; i < lista->count(); ++i)
      if (lista->item(i)->checkState() == Qt::Checked) r.push_back(lista->item(i)->text());
    return r;
  }
  QListWidget* lista = nullptr;
};

/// The object layers of the map as the dialogs list them: vector layers shown in the legend (the
/// editor's outline layer and the other helpers are not), no working layer, no "red_..." layer.
std::vector<QString> warstwy_obiektow(gis::map& m) {
  // The names keep the order of the map's layers. The intersection dialog uses this list for its
  // cutters and its targets, the buffer dialog for the layer to save on.
  std::vector<QString> r;
  for (auto* l : m.layers()) {
    if (!l->is_vector() || war_systemowa(l->name.toStdString()) ||
        wiersz_redakcji(l->name.toStdString()) || l->hide_from_legend)
      continue;
    r.push_back(l->name);
  }
  return r;
}

}  // namespace

// The frame's bars, its selection menu and the viewer must exist before this runs, since all of
// them are extended here. The editing bar is built once, left hidden, and shown later by
// pokaz_pasek.
edycja_mapy::edycja_mapy(Tgis_frame& fr) : narzedzie_mapy(fr) {
  auto* bar = f.widgety().bar_narz;
  bar->addSeparator();
  // The vertices and the delete go with the undo at the start of the drawing's row.
  QAction* po_cofnij = nullptr;
  // The first separator of the drawing row marks the end of its first group. If the row has none,
  // po_cofnij stays null and Qt appends the new actions at the end.
  for (auto* a : f.widgety().bar_rys->actions())
    if (a->isSeparator()) {
      po_cofnij = a;
      break;
    }
  btn_edit_corners = new QAction(QString::fromUtf8("Wierzchołki"), f.widgety().bar_rys);
  btn_edit_corners->setToolTip(QString::fromUtf8("Edycja punktów załamań obiektu (zaznaczonego na mapie)"));
  btn_edit_corners->setCheckable(true);
  // Connected to triggered, which setChecked does not emit, so the code can set or clear the
  // button's check without starting or ending an edit.
  connect(btn_edit_corners, &QAction::triggered, this, [this] { btn_edit_cornersClick(); });
  btn_delete = new QAction(QString::fromUtf8("Usuń"), f.widgety().bar_rys);
  btn_delete->setToolTip(QString::fromUtf8("Usuń obiekty zaznaczone na mapie (klawisz Delete)"));
  connect(btn_delete, &QAction::triggered, this, [this] { btn_deleteClick(); });
  // Each insertion lands directly before the old separator, so the order of these three calls is
  // the order on the bar: new separator, vertices, delete, old separator.
  f.widgety().bar_rys->insertSeparator(po_cofnij);
  f.widgety().bar_rys->insertAction(po_cofnij, btn_edit_corners);
  f.widgety().bar_rys->insertAction(po_cofnij, btn_delete);

  // The editing bar under the map.
  bar_edt = new QToolBar(&f);
  bar_edt->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Adds a text button that calls a member function of this class. The inner lambda copies the
  // member pointer, because it runs long after this constructor has returned.
  const auto akcja = [this](const char* t, const char* h, void (edycja_mapy::*klik)()) {
    auto* a = bar_edt->addAction(QString::fromUtf8(t));
    a->setToolTip(QString::fromUtf8(h));
    connect(a, &QAction::triggered, this, [this, klik] { (this->*klik)(); });
    return a;
  };
  akcja("Zapisz", "Zapisz zmiany (klawisz ENTER)", &edycja_mapy::btn_edt_saveClick);
  akcja("Anuluj", "Anuluj zmiany (klawisz Esc)", &edycja_mapy::btn_edt_cancelClick);
  akcja("Cofnij", "Cofnij", &edycja_mapy::btn_edt_undoClick);
  akcja("Powtórz", "Powtórz", &edycja_mapy::btn_edt_redoClick);
  bar_edt->addSeparator();
  m_snap = new QActionGroup(this);
  // At most one snap mode is checked, and clicking the checked one again releases it, which a
  // plainly exclusive group would not allow.
  m_snap->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  const struct {
    const char* tekst;
    const char* podpowiedz;
    gis::snap_type t;
  } tryby[] = {{"Punkty", "Przyciąganie do punktów", gis::snap_type::point},
               {"Linie", "Przyciąganie do linii", gis::snap_type::line},
               {"Linie i punkty", "Przyciąganie do linii i punktów załamania linii", gis::snap_type::point_over_line},
               {"Środek", "Przyciąganie do środka odcinka linii", gis::snap_type::midpoint},
               {"Koniec", "Przyciąganie do punktu końcowego linii", gis::snap_type::endpoint},
               {"90°", "Przyciąganie pod kątem prostym", gis::snap_type::perpendicular}};
  for (const auto& t : tryby) {
    auto* a = bar_edt->addAction(QString::fromUtf8(t.tekst));
    a->setToolTip(QString::fromUtf8(t.podpowiedz));
    a->setCheckable(true);
    a->setChecked(t.t == gis::snap_type::point);
    m_snap->addAction(a);
    // Copied out of the table, because the table is local to the constructor while the handler
    // below lives as long as the button.
    const auto typ = t.t;
    // A press or a release of the button alike sets the editor's snap type.
    connect(a, &QAction::triggered, this, [this, typ] {
      // set_snap takes the type, the margin and the intersection flag together, so the two that do
      // not change are read back from the editor and passed on.
      auto& e = f.widgety().GIS->edit();
      e.set_snap(typ, e.snap_margin(), e.snaps_to_intersections());
    });
  }
  // Stands outside the exclusive group, so snapping to intersections can be combined with a mode,
  // for example with lines.
  m_przeciecia = bar_edt->addAction(QString::fromUtf8("Przecięcia"));
  m_przeciecia->setToolTip(QString::fromUtf8("Przyciągaie do punktu przecięcia linii"));
  m_przeciecia->setCheckable(true);
  connect(m_przeciecia, &QAction::toggled, this, [this](bool on) {
    auto& e = f.widgety().GIS->edit();
    e.set_snap(e.snap(), e.snap_margin(), on);
  });
  akcja("Warstwy", "Warstwy do przyciągania", &edycja_mapy::btn_edt_snap_layersClick);
  // The read-out stands in the map's status line (Tgis_frame), where a narrow panel keeps it seen.
  cx_pom = new QLabel(&f);
  cx_pom->setToolTip(QString::fromUtf8("Długość lub pole rysowanego obiektu"));
  bar_edt->hide();
  // Brings the editor in line with the buttons as they were just built: points checked,
  // intersections unchecked. The handlers above have not run yet, so nothing else has set this.
  f.widgety().GIS->edit().set_snap(gis::snap_type::point, f.widgety().GIS->edit().snap_margin(), false);
  f.widgety().GIS->edit().set_insert_mode(gis::insert_mode::after_active);

  // Every change of a vertex of the edited object is recorded for its neighbours.
  f.widgety().GIS->edit().on_point_change = [this](gis::edit_op op, int index, gis::point& p) {
    // Drawing uses the same editor and would reach this callback too. Without an edited object
    // there is nothing to record its vertices against.
    if (!m_edit) return;
    auto& e = f.widgety().GIS->edit();
    // The vertices are copied as the editor holds them at this moment, so each record carries the
    // whole outline along with the changed point, its index, and the shape's uid and layer.
    std::vector<gis::point> pts;
    for (int i = 0; i < e.point_count(); ++i) pts.push_back(e.point_at(i));
    pkt_do_przes.zapamietaj(static_cast<int>(op), index, p, pts, m_edit->uid, m_edit->warstwa);
  };

  // The layer chosen in the legend: zoom to it, delete it.
  auto* menu = new QMenu(&f);
  auto* zoom = menu->addAction(QString::fromUtf8("Powiększ do zakresu warstwy"));
  connect(zoom, &QAction::triggered, this, [this] { btn_layer_zoomClick(); });
  auto* usun = menu->addAction(QString::fromUtf8("Usuń warstwę (lub grupę) wskazaną na liście warstw"));
  connect(usun, &QAction::triggered, this, [this] { btn_leg_delClick(); });
  btn_warstwa = bar->addAction(QString::fromUtf8("Warstwa"));
  btn_warstwa->setToolTip(QString::fromUtf8("Warstwa wskazana na liście warstw: powiększ do niej, usuń ją"));
  btn_warstwa->setMenu(menu);
  // The action has no handler of its own, so a click on the button must open its menu at once.
  if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(btn_warstwa))) b->setPopupMode(QToolButton::InstantPopup);

  f.widgety().pop_select->addSeparator();
  connect(f.widgety().pop_select->addAction(QString::fromUtf8("Wybierz przecięciem z warstwą/obiektem")), &QAction::triggered,
          this, [this] { mnu_select_warClick(); });
  connect(f.widgety().pop_select->addAction(QString::fromUtf8("Utwórz bufor (dla zaznaczonego na mapie obiektu)")),
          &QAction::triggered, this, [this] { mnu_add_buforClick(); });
}

// The class's own hook answers first, then the shell's, and the message box appears only when
// neither is set. Any result other than Yes counts as a refusal, including closing the box.
bool edycja_mapy::zapytaj(const QString& q) {
  if (pytanie) return pytanie(q);
  if (f.powloka().pytanie) return f.powloka().pytanie(q);
  return QMessageBox::question(&f, QStringLiteral("Dira"), q, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// When a hook answers the questions, the text becomes a toast, so no modal box waits for somebody
// to close it.
void edycja_mapy::informacja(const QString& q) {
  if (pytanie || f.powloka().pytanie) {
    toast(q.toStdString());
    return;
  }
  QMessageBox::information(&f, QStringLiteral("Dira"), q);
}

// Hiding the bar also clears the read-out, which stands outside the bar and would otherwise go on
// showing the length or area of a finished drawing.
void edycja_mapy::pokaz_pasek(bool on) {
  bar_edt->setVisible(on);
  if (!on) cx_pom->clear();
}

// ---------------------------------------------------------------- vertex editing

void edycja_mapy::btn_edit_cornersClick() {
  // The button works as a switch: pressed during an edit, it ends that edit, asking about saving
  // if there is something to undo.
  if (m_edit) {
    end_edit_obj();
    return;
  }
  // The click has already checked the button. It is unchecked here because several returns follow,
  // and it is checked again only once the editor holds the shape.
  btn_edit_corners->setChecked(false);
  // The shape last clicked, else the first one selected.
  std::optional<klikniety_ksztalt> k = f.klikniety();
  if (!k)
    for (auto* l : f.widgety().GIS->scene().layers()) {
      // Layers that are inactive or kept out of the legend are passed over, so a selected shape on
      // a helper layer is not taken for editing.
      if (!l->is_vector() || !l->active || l->hide_from_legend) continue;
      if (auto* s = static_cast<gis::vector_layer*>(l)->find_first({.where = "GIS_SELECTED=True"})) {
        k = Tgis_frame::klikniety_ksztalt{l->name, s->uid()};
        break;
      }
    }
  if (!k) return;
  // The clicked shape is known only by layer name and uid, so both are looked up again; a layer or
  // shape that is gone ends the method here. Points are turned away as well, since only lines and
  // polygons have an outline to bend.
  auto* l = f.widgety().GIS->scene().get(k->warstwa);
  auto* s = l && l->is_vector() ? static_cast<gis::vector_layer*>(l)->get_shape(k->uid) : nullptr;
  if (!s || (s->type() != gis::shape_type::line && s->type() != gis::shape_type::polygon)) return;
  // A shape of several parts: the part to edit is chosen first.
  int czesc = 0;
  if (s->part_count() > 1) {
    Tpart_select_dlg d(&f, *s);
    // The choice counts as cancelled only if the dialog was neither accepted nor left with ok set.
    if (d.exec() != QDialog::Accepted && !d.ok) return;
    czesc = d.part;
  }
  // The tool is switched before m_edit is set, so a refusal here leaves no edit half begun and the
  // button unchecked.
  if (!f.wybierz_narzedzie({Tgis_tool::gtObjEditCorners})) return;
  // The records of the previous edit are still there, since neither save nor cancel clears them.
  // Left in place, they would be written together with this edit.
  pkt_do_przes.wyczysc();
  // Set before the editor receives the shape, because the change callback ignores everything while
  // m_edit is empty.
  m_edit = edycja{k->warstwa, k->uid};
  std::vector<gis::vector_layer*> snap;
  // The saved option may name layers that this map does not hold or that are not vector layers;
  // those are skipped.
  for (const auto& n : warstwy_przyciagania(opcje_sesji().czytaj(opc::war_snap)))
    if (auto* w = f.widgety().GIS->scene().get(QString::fromStdString(n)); w && w->is_vector())
      snap.push_back(static_cast<gis::vector_layer*>(w));
  f.widgety().GIS->edit().set_snap_layers(std::move(snap));
  f.widgety().GIS->edit().set_tracking_line(false);
  f.widgety().GIS->edit().edit_shape(*static_cast<gis::vector_layer*>(l), k->uid, czesc);
  // The edit mode is also what ruch tests before it looks for a snap point and colours the marker.
  f.widgety().GIS->set_mode(gis::viewer::mode::edit);
  f.widgety().GIS->set_mode_cursor(gis::viewer::mode::edit, QCursor(Qt::PointingHandCursor));
  f.widgety().GIS->invalidate_editor();
  btn_edit_corners->setChecked(true);
  pokaz_pasek(true);
}

void edycja_mapy::btn_edt_saveClick() {
  if (!m_edit) {
    // A drawing: the frame stores it.
    if (auto* r = f.narzedzia().znajdz<narzedzia_rysowania>()) r->zapisz();
    return;
  }
  // The copy keeps the layer and uid for the writing below, while m_edit is emptied at once. From
  // here the callback records nothing more, and end_edit_obj would return immediately.
  const auto e = *m_edit;
  m_edit.reset();
  auto& ed = f.widgety().GIS->edit();
  f.widgety().GIS->stop_render();
  // Must come before the write: zapisz_edycje_wierzcholkow is given the scene, the layer and the
  // uid, not the vertices, so the shape on the map has to carry the edit by then.
  ed.end_edit(true);
  pokaz_pasek(false);
  btn_edit_corners->setChecked(false);
  auto* db = f.mapa().db_map;
  if (db) {
    klepsydra k;
    kontekst kk = f.mapa().kontekst_mapy();
    kk.Database = db;
    // Asks in which layers the change applies as well, unless wybor_warstw supplies the answer. Qt
    // keeps override cursors on a stack, so the restore before the dialog and the set after it are
    // a pair: the dialog shows a normal pointer, and the stack is as deep afterwards as before. A
    // dialog left without ok gives an empty list.
    const wybor_warstw_fn wybor = wybor_warstw ? wybor_warstw : [this](const std::vector<QString>& o) {
      QApplication::restoreOverrideCursor();
      Tgis_war_move_pkt_dlg d(QStringList(o.begin(), o.end()), &f);
      d.exec();
      // Held in a local so that begin and end below come from the same container.
      const auto z = d.zaznaczone();
      auto r = d.ok ? std::vector<QString>(z.begin(), z.end()) : std::vector<QString>{};
      QApplication::setOverrideCursor(Qt::WaitCursor);
      return r;
    };
    const auto w = zapisz_edycje_wierzcholkow(kk, f.widgety().GIS->scene(), e.warstwa, e.uid, pkt_do_przes.lista(), wybor,
                                              f.mapa().dodi_map, &f.mapa().odczyty());
    // The conflict is tested first, because the general failure message would hide that somebody
    // else changed the object.
    if (w.zmieniony > 0)
      toast(msg_obiekt_zmieniony_mapa);
    else if (!w.zapisane)
      toast("Nie udało się zapisać zmian geometrii - projekt pozostał bez zmian.");
    // Someone else's change is shown in place of the edit put back.
    if (w.zmieniony > 0) f.mapa().refresh_one_obj(w.zmieniony);
    // The map shows what the project holds: the objects written, the layers touched.
    QStringList klasy;
    // Changed and new objects are refreshed one by one, then each touched layer that is on the map
    // is reloaded and its styling read again.
    for (const auto id : w.zmienione) f.mapa().refresh_one_obj(id);
    for (const auto id : w.nowe) f.mapa().refresh_one_obj(id);
    for (const auto& n : w.warstwy)
      if (f.widgety().GIS->scene().get(QString::fromStdString(n))) {
        f.mapa().refresh_layer(QString::fromStdString(n), 0);
        f.wczytaj_stylizacje("Dira", 0, false, QString::fromStdString(n));
      }
    // The shape on the map took the edit when the editor closed, so after a failed write its layer
    // is reloaded to show the project's geometry again.
    if (!w.zapisane) {
      f.mapa().refresh_layer(e.warstwa, 0);
      f.wczytaj_stylizacje("Dira", 0, false, e.warstwa);
    }
    // The edited layer is announced even if the write failed, as it was reloaded in that case too.
    klasy << e.warstwa;
    for (const auto& n : w.warstwy) klasy << QString::fromStdString(n);
    Q_EMIT f.przywrocono(klasy);
  }
  f.wybierz_narzedzie({Tgis_tool::gtSelect});
  f.widgety().GIS->invalidate_whole_map();
}

void edycja_mapy::btn_edt_cancelClick() {
  // Without an edited object this cancels a drawing: the editor is closed only if it is active,
  // but the bar is hidden and the select tool chosen in either case.
  if (!m_edit) {
    if (f.widgety().GIS->edit().active()) f.widgety().GIS->edit().end_edit(false);
    pokaz_pasek(false);
    f.wybierz_narzedzie({Tgis_tool::gtSelect});
    return;
  }
  // Emptied before the editor closes, so nothing that happens while it closes is recorded as a
  // change of the object.
  m_edit.reset();
  f.widgety().GIS->edit().end_edit(false);
  pokaz_pasek(false);
  btn_edit_corners->setChecked(false);
  f.wybierz_narzedzie({Tgis_tool::gtSelect});
  f.widgety().GIS->invalidate_whole_map();
}

void edycja_mapy::btn_edt_undoClick() {
  // Vertex edits and drawings share the viewer's editor, so this one call serves both. The layer
  // "draw" need not exist, hence the check before its shapes are reverted.
  f.widgety().GIS->edit().undo();
  if (auto* d = f.widgety().GIS->scene().get(u"draw"); d && d->is_vector()) static_cast<gis::vector_layer*>(d)->revert_shapes();
  f.widgety().GIS->invalidate_editor();
}

void edycja_mapy::btn_edt_redoClick() {
  f.widgety().GIS->edit().redo();
  if (auto* d = f.widgety().GIS->scene().get(u"draw"); d && d->is_vector()) static_cast<gis::vector_layer*>(d)->revert_shapes();
  f.widgety().GIS->invalidate_editor();
}

void edycja_mapy::btn_edt_snap_layersClick() {
  if (!f.mapa().db_map) return;
  const std::string v = opcje_sesji().czytaj(opc::war_snap);
  std::vector<QString> zaznaczone;
  // The option holds names joined by a bar and empty pieces are dropped, so "A|B|" ticks A and B.
  for (const auto& n : QString::fromStdString(v).split(QLatin1Char('|'), Qt::SkipEmptyParts)) zaznaczone.push_back(n);
  std::vector<QString> lista;
  // Working layers are left out, with the one exception of "Moje notatki", which may be snapped
  // to.
  for (auto* l : f.widgety().GIS->scene().layers())
    if (l->is_vector() && !l->hide_from_legend && !wiersz_redakcji(l->name.toStdString()) &&
        (!war_systemowa(l->name.toStdString()) || l->name == QLatin1String("Moje notatki")))
      lista.push_back(l->name);
  lista_warstw_dlg d(QString::fromUtf8("Warstwy do przyciągania"), {}, lista, zaznaczone, &f);
  if (d.exec() != QDialog::Accepted) return;
  // The ticks replace the saved value, which the next vertex edit reads when it starts. The lines
  // below hand the same layers to the editor, so an edit already under way follows the new choice.
  opcje_sesji().ustaw(opc::war_snap, tekst_war_snap(d.wybrane()));
  std::vector<gis::vector_layer*> snap;
  for (const auto& n : d.wybrane())
    if (auto* w = f.widgety().GIS->scene().get(n); w && w->is_vector()) snap.push_back(static_cast<gis::vector_layer*>(w));
  f.widgety().GIS->edit().set_snap_layers(std::move(snap));
}

void edycja_mapy::end_edit_obj() {
  if (!m_edit) return;
  // With nothing to undo there is nothing to save, so the edit is cancelled without a question.
  // Both branches empty m_edit and return to the select tool.
  if (f.widgety().GIS->edit().can_undo() &&
      zapytaj(QString::fromUtf8("Zapisać zmiany w edytowanym obiekcie?")))
    btn_edt_saveClick();
  else
    btn_edt_cancelClick();
}

// ---------------------------------------------------------------- readouts

void edycja_mapy::ruch(QPointF ekran) {
  auto& e = f.widgety().GIS->edit();
  const bool rysowanie = f.narzedzie().has(Tgis_tool::gtLine) || f.narzedzie().has(Tgis_tool::gtPoly);
  // Starts as the bare cursor position and is replaced below by the snapped point, so that the
  // length or area and the coordinates describe the point the editor would take.
  gis::point p = f.widgety().GIS->screen_to_map(ekran);
  if (f.widgety().GIS->current_mode() == gis::viewer::mode::edit) {
    // The marker's colour tells what the cursor snaps to.
    if (const auto hit = e.snap_at(ekran)) {
      p = hit->at;
      using k = gis::snap_hit::kind;
      // Green stands for an edge, blue for an intersection, and red for the remaining kinds of
      // hit.
      e.style.snap = hit->what == k::edge ? QColor(0, 0x80, 0) : hit->what == k::intersection ? QColor(0, 0, 0xFF)
                                                                                               : QColor(0xFF, 0, 0);
    }
    if (rysowanie) {
      pokaz_pasek(true);
      std::vector<gis::point> pts;
      if (e.active() && e.drawing())
        for (int i = 0; i < e.point_count(); ++i) pts.push_back(e.point_at(i));
      // The cursor's point is passed beside the vertices already set, so the figure follows the
      // mouse before the next click. When there is no figure to give, the label keeps its text.
      if (const auto t = odczyt_dlugosci(pts, p, f.narzedzie().has(Tgis_tool::gtPoly))) cx_pom->setText(*t);
    }
  } else if (bar_edt->isVisible() && !m_edit) {
    // Removes the bar a drawing has left behind once the viewer is out of edit mode. During a
    // vertex edit it stays, so saving and cancelling remain at hand.
    pokaz_pasek(false);
  }
  if (f.widgety().btn_dodi_xy) f.widgety().btn_dodi_xy->setText(odczyt_wspolrzednych(p, QLocale().decimalPoint().at(0)));
}

// ---------------------------------------------------------------- deleting

bool edycja_mapy::klawisz(QKeyEvent* e) {
  // Returns true only for a key it has used. Escape cancels and Enter saves, on the main keyboard
  // or the keypad; other keys, and every key outside vertex editing, are left to the caller.
  if (!edycja_wierzcholkow()) return false;
  if (e->key() == Qt::Key_Escape)
    btn_edt_cancelClick();
  else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
    btn_edt_saveClick();
  else
    return false;
  return true;
}

// Works in a fixed order: collect the selection, ask, delete in the project, and only then take
// the shapes off the map. A refusal, a conflict or a failed write therefore leaves the shapes
// where they are.
void edycja_mapy::btn_deleteClick() {
  auto* db = f.mapa().db_map;
  if (!db) return;
  f.widgety().GIS->stop_render();
  std::vector<zaznaczony_obiekt> lista;
  std::vector<std::pair<gis::vector_layer*, int64_t>> ksztalty;
  bool atlas = false;
  for (auto* l : f.widgety().GIS->scene().layers()) {
    if (!l->is_vector() || !l->active || l->hide_from_legend) continue;
    auto* v = static_cast<gis::vector_layer*>(l);
    for (auto* s : v->query({.where = "GIS_SELECTED=True"})) {
      // A layer without the field id_obj gives 0, meaning that the shape has no object in the
      // project.
      const int64_t id = v->find_field("id_obj") >= 0 ? var_int(s->get_field("id_obj")) : 0;
      // Every selected shape is noted for removal from the map, but only those with a positive id
      // are deleted in the project. With three selected and one of them at id 0, the question
      // speaks of two while three shapes leave the map.
      ksztalty.emplace_back(v, s->uid());
      if (id <= 0) continue;
      lista.push_back({v->name, id, v->find_field("kod") >= 0 && var_txt(s->get_field("kod")) == "GRAFIKA"});
      if (warstwa_ramek_atlasu(v->name)) atlas = true;
    }
  }
  if (lista.empty()) return;
  if (!zapytaj(pytanie_usuwania(static_cast<int>(lista.size())))) return;
  // Atlas frames need a second consent after the general one.
  if (atlas && !zapytaj(QString::fromUtf8(pytanie_ramek_atlasu))) return;
  klepsydra k;
  kontekst kk = f.mapa().kontekst_mapy();
  kk.Database = db;
  const auto w = usun_zaznaczone(kk, lista, f.mapa().dodi_map, &f.mapa().odczyty());
  // Somebody else has changed one of the objects: it is refreshed on the map, and the method ends
  // before any shape is removed.
  if (w.zmieniony > 0) {
    toast(msg_obiekt_zmieniony_mapa);
    f.mapa().refresh_one_obj(w.zmieniony);
    f.widgety().GIS->invalidate_whole_map();
    return;
  }
  if (!w.zapisane) {
    toast("Nie udało się usunąć obiektów - projekt pozostał bez zmian.");
    return;
  }
  for (auto [l, uid] : ksztalty) l->delete_shape(uid);
  QStringList klasy;
  for (const auto& n : w.warstwy) {
    QString nazwa = QString::fromStdString(n);
    // While a dodi map is open, the atlas suffix is cut for the announcement: "Ramka_ATLAS3" has
    // the suffix at position 5 and becomes "Ramka". The lookup and reload below still use the full
    // name.
    if (f.mapa().dodi_map > 0 && nazwa.contains(QLatin1String("_ATLAS"))) nazwa = nazwa.left(nazwa.indexOf(QLatin1String("_ATLAS")));
    if (f.widgety().GIS->scene().get(QString::fromStdString(n))) {
      f.mapa().refresh_layer(QString::fromStdString(n), 0);
      f.wczytaj_stylizacje("Dira", 0, false, QString::fromStdString(n));
    }
    klasy << nazwa;
  }
  // Adds the layers the objects were selected on, in case the result did not name them; the
  // repeats this brings are removed next.
  for (const auto& z : lista) klasy << z.warstwa;
  klasy.removeDuplicates();
  // The shape last clicked may be among the deleted ones, and both vertex editing and the buffer
  // turn to it before they look at the selection.
  f.ustaw_klikniety(std::nullopt);
  f.widgety().GIS->invalidate_whole_map();
  // The lists that show those classes (parcels, buildings, the archive) reload.
  Q_EMIT f.przywrocono(klasy);
}

void edycja_mapy::btn_leg_delClick() {
  auto* db = f.mapa().db_map;
  if (!db) return;
  auto* lg = f.widgety().GIS_ControlLegend1;
  std::vector<gis::layer*> warstwy;
  // A layer chosen inside a group is that layer; the group's own row is the whole group.
  auto* g = lg->selected_layer() ? nullptr : lg->selected_group();
  if (g && !g->layers.empty()) {
    if (!zapytaj(QString::fromUtf8("Na pewno usunąć WSZYSTKIE warstwy z grupy \"%1\" (%2 szt.)?")
                     .arg(g->caption)
                     .arg(g->layers.size())))
      return;
    warstwy.assign(g->layers.begin(), g->layers.end());
  } else if (auto* l = lg->selected_layer(); l && !l->name.isEmpty()) {
    if (!zapytaj(QString::fromUtf8("Na pewno usunąć warstwę \"%1\"?").arg(l->name))) return;
    warstwy.push_back(l);
  } else {
    // The user is about to be told to pick a layer in the legend, so a hidden panel is opened
    // first.
    if (f.widgety().Panel1->isHidden()) f.widgety().Panel1->show();
    informacja(QString::fromUtf8("Proszę wskazać warstwę na liście warstw (z prawej strony okna mapy)."));
    return;
  }
  klepsydra k;
  f.widgety().GIS->stop_render();
  kontekst kk = f.mapa().kontekst_mapy();
  kk.Database = db;
  // Only names are gathered in the loop, and the layers leave the map after it, because the loop
  // still reads through the layer pointers.
  std::vector<QString> usuwane;
  for (auto* l : warstwy) {
    // A layer that may not be deleted is reported and skipped, while the others of its group go
    // on.
    if (!mozna_usunac_warstwe(l->name)) {
      informacja(QString::fromUtf8(msg_warstwa_atlasu));
      continue;
    }
    if (!l->is_vector()) {
      // A raster leaves the project's raster list.
      const std::string r = opcje_sesji().czytaj(opc::rastry);
      // A raster has no objects to delete in the project, so only its path is taken off the saved
      // list.
      opcje_sesji().ustaw(opc::rastry, usun_z_listy_rastrow(r, l->path.toStdString()));
    } else if (!del1(kk, l->name.toStdString(), f.mapa().dodi_map)) {
      toast("Nie udało się usunąć warstwy " + l->name.toStdString());
      continue;
    }
    usuwane.push_back(l->name);
  }
  for (const auto& n : usuwane) f.mapa().usun_warstwe(n);
  // These two layers are reloaded whichever layer was removed, so that they show what the project
  // holds after the deletion.
  for (const char* n : {"Etykieta", "Odnosnik"}) {
    f.mapa().refresh_layer(QString::fromLatin1(n), 0);
    f.wczytaj_stylizacje("Dira", 0, false, QString::fromLatin1(n));
  }
  f.odswiez_legende();
  f.widgety().GIS->invalidate_whole_map();
  QStringList klasy;
  for (const auto& n : usuwane) klasy << n;
  Q_EMIT f.przywrocono(klasy);
}

void edycja_mapy::btn_layer_zoomClick() {
  auto* l = f.widgety().GIS_ControlLegend1->selected_layer();
  if (!l || l->name.isEmpty()) {
    if (f.widgety().Panel1->isHidden()) f.widgety().Panel1->show();
    informacja(QString::fromUtf8("Proszę wskazać warstwę na liście warstw (z prawej strony okna mapy)."));
    return;
  }
  // The extent is computed afresh so that shapes added or deleted since the last time count. A
  // layer without any extent leaves the view as it is.
  l->recalc_extent();
  const auto e = l->projected_bounds();
  if (!e.empty()) f.widgety().GIS->set_visible_extent(e);
}

// ---------------------------------------------------------------- intersection, buffer

void edycja_mapy::mnu_select_warClick() {
  auto* db = f.mapa().db_map;
  if (!db) {
    if (f.powloka().brak_projektu) f.powloka().brak_projektu();
    return;
  }
  const auto lista = warstwy_obiektow(f.widgety().GIS->scene());
  // Used as an extra key for the target layers, which are thus remembered per user; the cutting
  // layer and the kind of cutter are stored without it.
  const std::string uzytkownik = std::to_string(session().akt_user_id);
  QDialog d(&f);
  d.setWindowTitle(QString::fromUtf8("Wybieranie obiektów na mapie przez przecięcie z obiektem/warstwą"));
  auto* l = new QVBoxLayout(&d);
  auto* g1 = new QGroupBox(QString::fromUtf8("Obiekty tnące:"), &d);
  auto* l1 = new QVBoxLayout(g1);
  auto* rb_o_war = new QRadioButton(QString::fromUtf8("warstwa (wszystkie obiekty ze wskazanej warstwy):"), g1);
  auto* cx_f = new QComboBox(g1);
  auto* rb_o_zaz = new QRadioButton(QString::fromUtf8("obiekt(y) zaznaczony na mapie"), g1);
  for (const auto& n : lista) cx_f->addItem(n);
  // A remembered layer that is no longer on the list gives index -1, which leaves the box empty;
  // the OK handler treats an empty name as no cutting layer.
  cx_f->setCurrentIndex(cx_f->findText(QString::fromStdString(opcje_sesji().czytaj(opc::sel_war_tnaca))));
  (opcje_sesji().czytaj(opc::sel_typ) == 1 ? rb_o_war : rb_o_zaz)->setChecked(true);
  // The signal activated comes only from the user's choice, so filling in the remembered layer
  // above does not switch the radio button.
  connect(cx_f, &QComboBox::activated, rb_o_war, [rb_o_war] { rb_o_war->setChecked(true); });
  l1->addWidget(rb_o_war);
  l1->addWidget(cx_f);
  l1->addWidget(rb_o_zaz);
  l->addWidget(g1);
  auto* g2 = new QGroupBox(QString::fromUtf8("Zaznacz obiekty z warstw:"), &d);
  auto* l2 = new QVBoxLayout(g2);
  auto* cx_z2 = new QListWidget(g2);
  const QString zapisane = QString::fromStdString(opcje_sesji().czytaj(opc::sel_war_zaz, uzytkownik));
  // The marker for all layers is shown as no ticks at all, matching the hint above the list.
  const auto zaznaczone = zapisane == wszystkie_warstwy ? QStringList{} : zapisane.split(QLatin1Char(';'), Qt::SkipEmptyParts);
  for (const auto& n : lista)
    (new QListWidgetItem(n, cx_z2))->setCheckState(zaznaczone.contains(n) ? Qt::Checked : Qt::Unchecked);
  l2->addWidget(new QLabel(QString::fromUtf8("(nic nie zaznaczone: wszystkie warstwy)"), g2));
  l2->addWidget(cx_z2);
  l->addWidget(g2);
  auto* rb_1 = new QRadioButton(QString::fromUtf8("przecinające się"), &d);
  auto* rb_2 = new QRadioButton(QString::fromUtf8("nieprzecinające się"), &d);
  // This pair belongs to the dialog and the cutter pair to its group box. Qt makes radio buttons
  // exclusive within one parent, so the two choices do not disturb each other.
  rb_1->setChecked(true);
  l->addWidget(rb_1);
  l->addWidget(rb_2);
  auto* b = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
  l->addWidget(b);
  // The reverse of the reading above: ticked names are joined with semicolons, and no ticks give
  // the marker for all layers. It serves both the search and the saving after the dialog closes.
  const auto tekst_z2 = [cx_z2] {
    QStringList t;
    for (int i = 0; i < cx_z2->count(); ++i)
      if (cx_z2->item(i)->checkState() == Qt::Checked) t << cx_z2->item(i)->text();
    return t.isEmpty() ? wszystkie_warstwy : t.join(QLatin1Char(';'));
  };
  connect(b, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  connect(b, &QDialogButtonBox::accepted, &d, [&] {
    auto& m = f.widgety().GIS->scene();
    // The cutters chosen before the selection is cleared.
    std::vector<std::unique_ptr<gis::shape>> kopie;
    if (rb_o_zaz->isChecked()) {
      for (auto* w : m.layers()) {
        if (!w->is_vector() || !w->active || w->hide_from_legend) continue;
        for (auto* s : static_cast<gis::vector_layer*>(w)->query({.where = "GIS_SELECTED=True"})) kopie.push_back(s->copy(false));
      }
    } else {
      auto* w = m.get(cx_f->currentText());
      if (cx_f->currentText().isEmpty() || !w || !w->is_vector()) {
        odznacz_wszystko(m);
        f.widgety().GIS->invalidate_selection();
        return;  // no cutting layer: the dialog stays open
      }
      // An empty query takes every shape of the cutting layer, selected or not.
      for (auto* s : static_cast<gis::vector_layer*>(w)->query({})) kopie.push_back(s->copy(false));
    }
    klepsydra k;
    f.widgety().GIS->stop_render();
    odznacz_wszystko(m);
    // Plain pointers into kopie, which owns the shapes and must outlive the search.
    std::vector<const gis::shape*> tnace;
    for (const auto& s : kopie) tnace.push_back(s.get());
    // The cutting layer's name is passed only when a whole layer cuts; with selected objects as
    // cutters the argument is an empty string.
    const auto cele = warstwy_docelowe(tekst_z2(), lista, rb_o_war->isChecked() ? cx_f->currentText() : QString());
    zaznacz_przecieciem(m, tnace, cele, rb_1->isChecked());
    f.ustaw_ostatni(-1);
    f.widgety().GIS->invalidate_selection();
    d.accept();
  });
  d.resize(480, 520);
  d.exec();
  // The choices are saved after the dialog closes, whether by OK or by cancelling, so it opens
  // next time as it was left.
  opcje_sesji().ustaw(opc::sel_war_tnaca, cx_f->currentText().toStdString());
  opcje_sesji().ustaw(opc::sel_war_zaz, tekst_z2().toStdString(), uzytkownik);
  opcje_sesji().ustaw(opc::sel_typ, rb_o_war->isChecked() ? 1 : rb_o_zaz->isChecked() ? 2 : 0);
}

void edycja_mapy::mnu_add_buforClick() {
  auto* db = f.mapa().db_map;
  if (!db) {
    if (f.powloka().brak_projektu) f.powloka().brak_projektu();
    return;
  }
  auto& m = f.widgety().GIS->scene();
  // The shape last clicked, else the first selected one of the last layer holding one.
  const gis::shape* zrodlo = nullptr;
  if (const auto k = f.klikniety())
    if (auto* w = m.get(k->warstwa); w && w->is_vector()) zrodlo = static_cast<gis::vector_layer*>(w)->get_shape(k->uid);
  // If nothing is clicked or selected, zrodlo stays null: the dialog still opens, but no preview
  // is drawn and there is nothing to save.
  if (!zrodlo)
    for (auto* w : m.layers()) {
      if (!w->is_vector() || !w->active || w->hide_from_legend) continue;
      if (auto* s = static_cast<gis::vector_layer*>(w)->find_first({.where = "GIS_SELECTED=True"})) zrodlo = s;
    }
  auto tmp = std::make_unique<gis::vector_layer>();
  tmp->name = QStringLiteral("buffer_tmp");
  // Besides keeping the preview out of the legend, this keeps it out of warstwy_obiektow, so it is
  // not offered as a layer to save on.
  tmp->hide_from_legend = true;
  tmp->opacity = 50;
  tmp->params().at(0).area.color.set_text("ARGB:FF0000FF");
  // The map takes ownership, and this pointer is good only until the layer is removed at the end
  // of the method.
  auto* warstwa = static_cast<gis::vector_layer*>(m.add(std::move(tmp)));

  QDialog d(&f);
  d.setWindowTitle(QStringLiteral("Bufor"));
  auto* l = new QFormLayout(&d);
  auto* cx_1 = new QDoubleSpinBox(&d);
  cx_1->setRange(-10000, 10000);
  cx_1->setDecimals(2);
  auto* cx_2 = new QSpinBox(&d);
  cx_2->setRange(1, 32);
  // Set before the signals are connected, so it draws nothing. The first preview appears when the
  // user changes one of the two values.
  cx_2->setValue(9);
  l->addRow(QString::fromUtf8("Rozmiar [m]:"), cx_1);
  l->addRow(QString::fromUtf8("Liczba pkt. na łukach:"), cx_2);
  auto* b = new QDialogButtonBox(&d);
  auto* zapisz = b->addButton(QString::fromUtf8("Zapisz bufor"), QDialogButtonBox::AcceptRole);
  b->addButton(QString::fromUtf8("Anuluj"), QDialogButtonBox::RejectRole);
  l->addRow(b);
  const auto przelicz = [&] {
    f.widgety().GIS->stop_render();
    // The uids are collected first, so that shapes are not deleted while the query's result is
    // being walked. Clearing the layer before each new buffer keeps at most one shape on it.
    std::vector<int64_t> stare;
    for (auto* s : warstwa->query({})) stare.push_back(s->uid());
    for (const int64_t u : stare) warstwa->delete_shape(u);
    if (zrodlo)
      if (auto buf = bufor(*zrodlo, cx_1->value(), cx_2->value())) warstwa->add_shape(*buf, false);
    f.widgety().GIS->invalidate_whole_map();
  };
  connect(cx_1, &QDoubleSpinBox::valueChanged, &d, przelicz);
  connect(cx_2, &QSpinBox::valueChanged, &d, przelicz);
  connect(b, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  connect(zapisz, &QPushButton::clicked, &d, [&] {
    const auto lista = warstwy_obiektow(m);
    lista_warstw_dlg w(QString::fromUtf8("Wskaż warstwę na którą zapisać bufor"), {}, lista, {}, &d);
    // One layer: the first ticked.
    if (w.exec() == QDialog::Accepted && !w.wybrane().empty()) {
      // Saves the shape seen in the preview instead of computing it again. An empty preview layer
      // writes nothing.
      auto s = warstwa->query({});
      if (!s.empty()) {
        kontekst kk = f.mapa().kontekst_mapy();
        kk.Database = db;
        const QString cel = w.wybrane().front();
        // A positive id means the buffer was stored. If the target layer is on the map, the one
        // object is enough; otherwise the whole layer is loaded.
        if (const int64_t id = zapisz_bufor(kk, *s.front(), cel); id > 0) {
          if (m.get(cel))
            f.refresh_one_obj(id);
          else
            f.refresh_layer(cel.toStdString(), 0);
        } else {
          toast("Nie udało się zapisać bufora.");
        }
      }
    }
    d.accept();
  });
  d.exec();
  f.widgety().GIS->stop_render();
  // Reached however the dialog was closed, so the preview layer does not stay on the map.
  m.remove(QStringLiteral("buffer_tmp"));
  f.widgety().GIS->invalidate_whole_map();
}

}  // namespace dira
