/*
 * Shows the objects of the project database in a read-only grid and passes the chosen one to the
 * map or to the GML editor. The grid reads m_tbaza through m_model; zaladuj fills that table, and
 * the toolbar actions work on the focused row's id. The frame knows neither the map nor the
 * editor: dodaj_ramke_bazy plugs them in as callbacks and registers the frame. The registry then
 * hands over the database through init when a project opens and takes it away on closing; rows
 * appear only after "Wczytaj".
 */
#include "reports/ui/baza_frame.h"

#include <QAction>
#include <QApplication>
#include <QToolBar>
#include <QVBoxLayout>

#include "common/katalogi.h"
#include "common/session.h"
#include "common/ui/kontekst_panelu.h"
#include "common/ui/rejestr_ramek.h"
#include "kit/ui/grid_view.h"
#include "kit/ui/table_model.h"
#include "map_service/mapa_listy.h"
#include "map_service/usluga_mapy.h"
#include "reports/baza_obiektow.h"

namespace dira {

namespace {
// Wait cursor for the lifetime of the object; the destructor takes it off Qt's cursor stack on
// every way out of the block.
struct klepsydra {
  klepsydra() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~klepsydra() { QApplication::restoreOverrideCursor(); }
};
}  // namespace

Tbaza_frame::Tbaza_frame(QWidget* parent) : QWidget(parent) {
  setObjectName("fbaza");
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  auto* bar = new QToolBar(this);
  bar->setObjectName("barm");
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Keeps a right click on the bar from opening a menu, including one of the parent window.
  bar->setContextMenuPolicy(Qt::PreventContextMenu);
  bar->addAction("Wczytaj", this, [this] { zaladuj(); })->setObjectName("mnu_zaladuj");
  bar->addAction("Pokaż na mapie", this, [this] { mnu_pokazClick(); })->setObjectName("mnu_pokaz");
  bar->addAction("Edytuj obiekt GML", this, [this] { mnu_editClick(); })->setObjectName("mnu_edit");
  lay->addWidget(bar);

  using kit::mem::ftype;
  m_tbaza.define({{"id", ftype::int64},
                  {"typ", ftype::text, 100},
                  {"gml_id", ftype::text, 250},
                  {"kod", ftype::text, 50},
                  {"idm", ftype::text, 250},
                  {"start_ob", ftype::text, 50},
                  {"verstart", ftype::text, 50},
                  {"koniec_ob", ftype::text, 50},
                  {"verkoniec", ftype::text, 50}});
  // The table must exist before the model is attached to it, and the model needs its columns
  // before the view takes it and the widths are set.
  m_tbaza.create();
  m_model = std::make_unique<kit::ui::table_model>(m_tbaza);
  const std::pair<const char*, const char*> kolumny[] = {
      {"typ", "Obiekt"},          {"gml_id", "Identyfikator"},          {"kod", "Kod"},
      {"start_ob", "Start obiektu"}, {"koniec_ob", "Koniec obiektu"},   {"verstart", "Start wersja obiekt"},
      {"verkoniec", "Koniec wersja obiekt"}, {"idm", "Operaty"},        {"id", "ID"}};
  for (auto [pole, podpis] : kolumny) m_model->add_column({.field = pole, .caption = podpis, .read_only = true});
  m_view = new kit::ui::grid_view(this);
  m_view->setObjectName("view_baza");
  m_view->set_model(m_model.get());
  m_view->show_filter_box(true);
  m_view->set_navigator_text("[RecordIndex] z [RecordCount]");
  // Wide enough for the class names, the identifiers and the dates with their times.
  for (auto [pole, szer] : {std::pair{"typ", 230}, {"gml_id", 470}, {"kod", 70}, {"start_ob", 160}, {"koniec_ob", 160},
                            {"verstart", 160}, {"verkoniec", 160}, {"idm", 130}, {"id", 60}})
    m_view->set_column_width(pole, szer);
  // A double click does the same as "Pokaż na mapie"; the row number is not needed because the
  // handler asks for the focused key.
  connect(m_view, &kit::ui::grid_view::row_double_clicked, this, [this](int) { mnu_pokazClick(); });
  lay->addWidget(m_view, 1);
}

Tbaza_frame::~Tbaza_frame() {
  // The view is a child widget, which QWidget's destructor would delete only after the members
  // m_model and m_tbaza are gone. Deleting it here keeps it from outliving the model it reads.
  delete m_view;
  m_view = nullptr;
}

void Tbaza_frame::init(kit::db::store* db) {
  m_db = db;
  // Rows of the previous database are dropped at once, as their ids mean nothing in another one. A
  // null `db` marks a closed project and turns zaladuj into a no-op.
  m_tbaza.empty();
}

void Tbaza_frame::zaladuj() {
  if (!m_db) return;
  {
    klepsydra k;
    m_view->begin_update();
    // The rows are read into a separate table first, so a failed read leaves the ones on screen as
    // they were.
    kit::mem::table nowa;
    if (zaladuj_baze(m_db, nowa)) {
      m_tbaza.disable_controls();
      m_tbaza.empty();
      for (nowa.first(); !nowa.eof(); nowa.next()) {
        m_tbaza.append();
        // Values are matched by field name, so the order of the columns in `nowa` does not matter.
        for (int i = 0; i < m_tbaza.field_count(); ++i) m_tbaza.set(i, nowa.get(m_tbaza.field(i).name));
        m_tbaza.post();
      }
      m_tbaza.first();
      m_tbaza.enable_controls();
    }
    // Stands outside the condition so that begin_update is matched after a failed read too.
    m_view->end_update();
    m_view->focus_display_row(0);
  }
}

int64_t Tbaza_frame::biezacy() const {
  // 0 means that there is no row to act on; the click handlers test for it before they do
  // anything.
  if (!m_tbaza.active() || m_tbaza.record_count() == 0) return 0;
  return m_view->focused_key();
}

void Tbaza_frame::mnu_pokazClick() {
  const int64_t id = biezacy();
  if (id <= 0) return;
  const bool na_mapie = pokaz_na_mapie && pokaz_na_mapie(id);
  // Called even when the map did not show the object; the flag tells the receiver which of the two
  // happened.
  if (pokazany) pokazany(id, na_mapie);
}

void Tbaza_frame::mnu_editClick() {
  const int64_t id = biezacy();
  if (id <= 0 || !edytor_gml) return;
  edytor_gml(this, id);
}

Tbaza_frame* dodaj_ramke_bazy(rejestr_ramek& ramki, std::function<bool(QWidget*, int64_t)> edytor_gml) {
  if (ramki.bez_ramek()) return nullptr;
  auto* f = new Tbaza_frame(nullptr);
  // Shared by the callbacks below, so the context lives as long as any of them and does not depend
  // on this function's scope.
  auto k = std::shared_ptr<kontekst_panelu>(nowy_kontekst_panelu(f, dir_user));
  k->ramki = &ramki;
  f->pokaz_na_mapie = [&ramki, k](int64_t id) {
    // The map is looked up by name at each use, not at registration, so the order in which the
    // frames are added does not matter.
    mapa_listy m([&ramki] { return ramki.znajdz<usluga_mapy>("fgis"); });
    // Without an open database the answer is false, and the map is not asked.
    return k->db && m.pokaz_obiekt(*k->db, id);
  };
  f->pokazany = [k](int64_t id, bool na_mapie) { k->pokazany_na_mapie(id, na_mapie); };
  // Wrapped only when an editor was given: a lambda around an empty function would look set, and
  // the test in mnu_editClick would let the call through. The editor's result is dropped.
  if (edytor_gml) f->edytor_gml = [e = std::move(edytor_gml)](QWidget* p, int64_t id) { e(p, id); };
  const bool dodana = ramki.dodaj({.nazwa = "fbaza",
                                   .panel = "pnl_baza",
                                   .widget = f,
                                   .init =
                                       [f, k](kit::db::store& db) {
                                         // The context and the frame each hold the database
                                         // pointer, so both are set here and both cleared in
                                         // `zamykanie`; leaving one out would keep a pointer to a
                                         // closed store.
                                         k->db = &db;
                                         f->init(&db);
                                       },
                                   .ustaw_dane = {},
                                   .zamykanie =
                                       [f, k] {
                                         k->db = nullptr;
                                         f->init(nullptr);
                                       }});
  // The frame was created without a parent, so when the registry refuses it nobody else would
  // delete it.
  if (!dodana) {
    delete f;
    return nullptr;
  }
  return f;
}

}  // namespace dira
