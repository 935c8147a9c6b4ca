/*
 * Lists archived versions, either those of one object or the whole archive, and runs commands on
 * the focused one: compare, restore, show, delete. The caller picks the subject with ustaw_dane,
 * which loads the list; refresh_dane repeats that load and does nothing before it. The commands
 * check for a usable row themselves, besides being disabled without one, and those that change
 * data end by reloading the list. Questions, messages and dialogs go through callbacks of the
 * shared context, which also leads to the map and the other frames.
 */
#include "registers/ui/arch_obj_frame.h"

#include <QAction>
#include <QDateTime>
#include <QHeaderView>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "common/konwersje.h"
#include "common/session.h"
#include "common/ui/klepsydra.h"
#include "common/ui/rejestr_ramek.h"
#include "kit/ui/grid_view.h"
#include "model/geometria_obj.h"
#include "registers/ui/arch_compare_dlg.h"
#include "registers/ui/bud_frame.h"
#include "registers/ui/dzialki_frame.h"
#include "registers/ui/dzialki_kontekst.h"
#include "registers/ui/grop_frame.h"
#include "registers/wersje_archiwalne.h"

namespace dira {

namespace {

using kit::mem::ftype;

// The id is not generated here: it is the version's own row id in the archive, so the grid's
// focused key can be used directly to read, delete or restore it.
void def_tab_arch(kit::mem::table& t) {
  t.close();
  t.define({{"id", ftype::int64},
            {"typ", ftype::text, 250},
            {"zgml", ftype::int32},
            {"wersjaid", ftype::text, 250},
            {"startobiekt", ftype::text, 250},
            {"koniecobiekt", ftype::text, 250},
            {"startwersjaobiekt", ftype::text, 250},
            {"koniecwersjaobiekt", ftype::text, 250},
            {"inne", ftype::text, 250},
            {"gml_id", ftype::text, 250}},
           {{.name = "#id", .fields = "id", .unique = true, .primary = true}});
  t.create();
}

uklad_panelu uklad_archiwum(bool edytor) {
  uklad_panelu u{.nazwa = "lista_arch",
                 .nazwa_siatki = "grd_arch",
                 .nazwa_paska = "barm",
                 .definicja = [](kit::mem::table& t) { def_tab_arch(t); },
                 .kolumny = {{.pole = "typ", .tytul = "Typ", .szerokosc = 170},
                             {.pole = "wersjaid", .tytul = "Wersja", .szerokosc = 130},
                             {.pole = "startobiekt", .tytul = "Start obiekt", .szerokosc = 130},
                             {.pole = "koniecobiekt", .tytul = "Koniec obiekt", .szerokosc = 130},
                             {.pole = "startwersjaobiekt", .tytul = "Start wersja obiekt", .szerokosc = 130},
                             {.pole = "koniecwersjaobiekt", .tytul = "Koniec wersja obiekt", .szerokosc = 130},
                             {.pole = "gml_id", .tytul = "Id GML", .szerokosc = 200},
                             {.pole = "inne", .tytul = "Identyfikator", .szerokosc = 180},
                             {.pole = "zgml", .tytul = "zgml", .widoczna = false, .do_wyboru = false},
                             {.pole = "id", .widoczna = false, .do_wyboru = false}},
                 .znaczniki = false};
  // The editor's page shows one object's few versions: no search under them.
  if (!edytor) u.szukanie = szukanie_panelu{.zwloka_ms = 300, .podpowiedz = "Szukaj ..."};
  return u;
}

/// The versions read from GML (0), restored (2) and removed as read (6) stand out.
bool wyrozniona(const kit::value& zgml) {
  // A row whose kind was left unset is not highlighted; the test comes first so that a missing
  // kind is not taken for kind 0.
  if (kit::is_null(zgml)) return false;
  const int64_t z = var_int(zgml);
  return z == 0 || z == 2 || z == 6;
}

}  // namespace

// The mode decides the object name, the search box and the set of commands. The commands are built
// before init, which refreshes their state once the table is defined.
Tarch_obj_frame::Tarch_obj_frame(std::shared_ptr<kontekst_rejestrow> k, tryb t, QWidget* parent)
    : QWidget(parent), m_k(std::move(k)), m_tryb(t) {
  setObjectName(t == tryb::panel ? "farch" : "farch_edytor");
  m_lista = new panel_rejestru(uklad_archiwum(t == tryb::edytor), this);
  auto* g = m_lista->siatka();
  g->view()->horizontalHeader()->setStretchLastSection(true);
  g->sort_by("koniecwersjaobiekt", Qt::DescendingOrder);
  // The background depends on the hidden zgml field, but only the GML id cell is coloured. The
  // field is read from the table, so this works whether or not the column is shown.
  g->cell_background = [this](int wiersz, const QString& pole) -> QColor {
    if (pole != "gml_id") return {};
    auto& t = tarch();
    return wyrozniona(t.cell(wiersz, t.find_field("zgml"))) ? QColor(177, 210, 235) : QColor();
  };
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(m_lista);
  // The editor's page has no command for showing on the map, so a double click does nothing there.
  connect(g, &kit::ui::grid_view::row_double_clicked, this, [this](int) {
    if (m_tryb == tryb::panel) mnu_pokazClick();
  });
  // Whether a command is available depends on the focused row, so it is worked out again at every
  // move.
  connect(g, &kit::ui::grid_view::focused_row_changed, this, [this](int) { m_lista->odswiez_polecenia(); });
  zbuduj_polecenia();
  init();
}

Tarch_obj_frame::~Tarch_obj_frame() = default;

// The editor gets compare and delete only; the panel also gets restore, show and list all. All but
// the last need a focused version, while listing all needs just a database, so it can be used from
// an empty list.
void Tarch_obj_frame::zbuduj_polecenia() {
  auto& b = *m_lista;
  auto z_wersja = [this] { return this->z_wersja(); };
  const bool panel = m_tryb == tryb::panel;
  auto* por = b.dodaj({.tytul = panel ? "Porównaj" : "Porównaj z aktualną wersją", .nazwa = "mnu_compare",
                       .wykonaj = [this] { mnu_compareClick(); }, .dostepne = z_wersja});
  if (panel) {
    por->setToolTip("Porównaj wersję archiwalną obiektu z aktualnie używaną");
    b.dodaj({.tytul = "Przywróć", .nazwa = "mnu_przywroc", .wykonaj = [this] { mnu_przywrocClick(); },
             .dostepne = z_wersja})
        ->setToolTip("Przywróć wersję obiektu (zastępując istniejącą lub dodając jeśli brak)");
    b.dodaj({.tytul = "Pokaż na mapie", .nazwa = "mnu_pokaz", .wykonaj = [this] { mnu_pokazClick(); },
             .dostepne = z_wersja})
        ->setToolTip("Pokaż na mapie i/lub w oknie danych");
    b.dodaj({.tytul = "Wszystkie", .nazwa = "mnu_all", .wykonaj = [this] { mnu_allClick(); },
             .dostepne = [this] { return m_k->db != nullptr; }})
        ->setToolTip("Pokaż wszystkie obiekty archiwalne");
  } else {
    por->setToolTip({});
  }
  b.dodaj({.tytul = "Usuń", .nazwa = "mnu_del", .wykonaj = [this] { mnu_delClick(); }, .dostepne = z_wersja})
      ->setToolTip("Usuń");
  b.pasek()->setContextMenuPolicy(Qt::PreventContextMenu);
  b.odswiez_polecenia();
}

// Returns the frame to its state before any object was chosen: an empty table and no subject.
// Until the next ustaw_dane, refresh_dane has no effect.
void Tarch_obj_frame::init() {
  def_tab_arch(tarch());
  m_zaladowano = false;
  m_id = -1;
  m_gml.clear();
  m_wszystkie = false;
  blokada_ustaw = false;
  // The service account sees the version kind of each row.
  if (m_tryb == tryb::panel) pokaz_zgml(session().akt_user_id == 1 && !session().wersja_rcn);
  m_lista->odswiez_polecenia();
}

void Tarch_obj_frame::pokaz_zgml(bool widoczna) { m_lista->siatka()->set_column_visible("zgml", widoczna); }

// The common precondition of the row commands: a database, an open table with rows, and a focused
// row. The handlers call it again because a double click reaches them without passing the
// command's own state.
bool Tarch_obj_frame::z_wersja() const {
  const auto& t = m_lista->tabela();
  return m_k->db && t.active() && t.record_count() > 0 && m_lista->siatka()->focused_row() >= 0;
}

void Tarch_obj_frame::ustaw_dane(int64_t id, bool wszystkie) {
  m_id = id;
  // If no GML id is found for the object, it stays empty and the list comes out empty too, not as
  // the whole archive.
  m_wszystkie = wszystkie;
  // The list is of a GML id: a refresh after the object was removed or restored lists it still.
  m_gml = !wszystkie && m_k->db ? gml_wersji(*m_k->db, id).value_or(std::string()) : std::string();
  m_zaladowano = true;
  zaladuj();
}

void Tarch_obj_frame::refresh_dane() {
  if (m_zaladowano) zaladuj();
}

// Refills the table from the archive. Without a database it is only emptied, but the commands are
// still refreshed and the callback still runs, so a listener also learns of an empty result.
void Tarch_obj_frame::zaladuj() {
  auto& t = tarch();
  auto* g = m_lista->siatka();
  g->begin_update();
  t.empty();
  int64_t ostatni = 0;
  if (m_k->db) {
    // The indexes are off while rows are appended and come back before the grid is updated, since
    // the key search below comes after that.
    t.disable_indexes();
    const auto lista = m_wszystkie ? wersje_archiwalne(*m_k->db, -1, true)
                       : m_gml.empty() ? std::vector<wersja_z_archiwum>{}
                                       : wersje_gml(*m_k->db, m_gml);
    for (const auto& w : lista) {
      t.append();
      t.set("id", kit::value(w.id));
      t.set("typ", kit::value(w.typ));
      // An unknown kind is left null rather than set to a number, which the highlighting relies
      // on.
      if (w.zgml) t.set("zgml", kit::value(int64_t{*w.zgml}));
      t.set("wersjaid", kit::value(w.wersja_id));
      t.set("startobiekt", kit::value(w.start_obiekt));
      t.set("koniecobiekt", kit::value(w.koniec_obiekt));
      t.set("startwersjaobiekt", kit::value(w.start_wersji));
      t.set("koniecwersjaobiekt", kit::value(w.koniec_wersji));
      t.set("inne", kit::value(w.inne));
      t.set("gml_id", kit::value(w.gml_id));
      t.post();
      // Overwritten on every pass, so it ends as the last id read, not the highest: for ids 4, 9,
      // 7 the cursor goes to 7. Zero means that nothing was read.
      ostatni = w.id;
    }
    t.enable_indexes();
  }
  g->end_update();
  // Whole time stamps and identifiers: each column as wide as its text.
  g->view()->resizeColumnsToContents();
  // The cursor on the last version read, whatever the grid's order shows first.
  if (ostatni > 0) g->locate_key(ostatni);
  m_lista->odswiez_polecenia();
  if (zaladowano) zaladowano();
}

void Tarch_obj_frame::mnu_compareClick() {
  if (!z_wersja()) return;
  const int64_t id = m_lista->siatka()->focused_key();
  const auto ao = m_k->db->retrieve("ArchObj", id);
  if (!ao) return;
  const std::string gml = var_txt((*ao)["GML_Id"]);
  // Only a row whose dira field is null or 0 counts as the live version, and the lowest id is
  // taken if there are several.
  const auto o = m_k->db->retrieve("Obj", "(gml_id=?) and (ifnull(dira,0)=0) order by id", {kit::value(gml)});
  // With no live object a new, empty record stands in for it, so the dialog can still show the
  // archived side; the notice set below explains the blank half.
  Tarch_compare_dlg d(o ? *o : m_k->db->new_record("Obj"), *ao, this);
  if (session().akt_user_id == 1) d.setWindowTitle(d.windowTitle() + " zgml=" + QString::fromStdString(var_txt((*ao)["zGML"])));
  if (!o) d.brak("W aktualnej bazie brak obiektu o id. " + QString::fromStdString(gml));
  if (m_k->wykonaj) m_k->wykonaj(d);
}

void Tarch_obj_frame::mnu_delClick() {
  if (!z_wersja()) return;
  auto* g = m_lista->siatka();
  const int w = g->focused_row();
  const QString pyt = "Na pewno usunąć z archiwum obiekt " + g->display_text(w, "typ") + " (" +
                      g->display_text(w, "wersjaid") + ")?";
  // Without a way to ask, nothing is deleted: a missing callback counts as a refusal. Restoring
  // follows the same rule.
  if (!m_k->pytanie || !m_k->pytanie(pyt)) return;
  usun_wersje(*m_k->db, g->focused_key());
  refresh_dane();
}

void Tarch_obj_frame::mnu_pokazClick() {
  if (!z_wersja()) return;
  auto* g = m_lista->siatka();
  const std::string gml = g->display_text(g->focused_row(), "gml_id").toStdString();
  blokada_ustaw = true;
  // Unlike the comparison, this takes any object with the id, whatever its dira field holds.
  const auto o = m_k->db->retrieve("Obj", "(gml_id=?) order by id", {kit::value(gml)}, "id");
  if (!o) {
    blokada_ustaw = false;
    if (m_k->toast) m_k->toast("Tego obiektu nie ma na mapie/w bazie!");
    return;
  }
  m_k->mapa.odznacz_wszystko();
  auto* dane = m_k->ramki ? m_k->ramki->znajdz<Tgrop_frame>("fdane") : nullptr;
  // The data frame, if it is open, places the object on the map; otherwise the map is asked
  // directly. The result chooses what follows: the map panel for an object that could be shown
  // there, the data panel for one that could not.
  const bool na_mapie = dane ? dane->ustaw_mape(o->id) : m_k->mapa.pokaz_obiekt(*m_k->db, o->id);
  if (na_mapie) {
    if (m_k->ramki) m_k->ramki->pokaz_panel("pnl_map");
    m_k->mapa.ustaw_ostatni(o->id);
    m_k->pokaz_obiekt(static_cast<int32_t>(o->id), true);
    return;
  }
  if (m_k->ramki) m_k->ramki->pokaz_panel("pnl_data");
  m_k->pokaz_obiekt(static_cast<int32_t>(o->id), true);
  if (dane && dane->vdane && dane->vdane->focusPolicy() != Qt::NoFocus) dane->vdane->setFocus();
}

void Tarch_obj_frame::mnu_przywrocClick() {
  if (!z_wersja()) return;
  auto* g = m_lista->siatka();
  const QString pyt = "Przywrócić wersję archiwalną " + g->display_text(g->focused_row(), "wersjaid") + "?";
  if (!m_k->pytanie || !m_k->pytanie(pyt)) return;
  klepsydra kl;
  // Works on a copy of the session's context pointed at this frame's database, so the session
  // itself is not changed.
  kontekst k = session();
  k.Database = m_k->db;
  // Local time to the second, with no zone, for example 2024-05-01T09:30:00.
  const std::string czas = QDateTime::currentDateTime().toString("yyyy-MM-ddThh:mm:ss").toStdString();
  const auto w = przywroc_wersje(k, g->focused_key(), czas);
  // If nothing was restored, the map, the list and the other frames are left as they are.
  if (!w.przywrocono) return;
  m_k->mapa.odswiez_obiekt(w.id);
  m_k->mapa.odswiez();
  refresh_dane();
  if (w.typ == "EGB_DzialkaEwidencyjna") {
    if (auto* dz = m_k->ramki ? m_k->ramki->znajdz<Tdzialki_frame>("fdzialki") : nullptr) {
      // The parcels are reloaded before the jump, because a parcel that was just added is not in
      // the old list.
      dz->load();
      dz->przejdz_do(w.id);
    }
  } else if (w.nowy) {
    // The map moves only for an object that was added, not for one that was replaced in place. A
    // null Visible counts as visible; only an explicit 0 prevents the move.
    if (const auto o = m_k->db->retrieve("Obj", w.id); o && (kit::is_null((*o)["Visible"]) || int_or0((*o)["Visible"]) != 0))
      m_k->mapa.wysrodkuj_na(*o);
  }
  // Separate from the branches above, so the buildings list is reloaded both for a replaced and
  // for an added building.
  if (w.typ == "EGB_Budynek")
    if (auto* b = m_k->ramki ? m_k->ramki->znajdz<Tbud_frame>("fbud") : nullptr) b->zaladuj();
}

}  // namespace dira
