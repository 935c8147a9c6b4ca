/*
 * Runs two linked lists, subjects above and the objects of the focused subject below, and the
 * commands that act on them. A focus change arms Timer1, and its timeout calls zaladuj_os_Dz,
 * which fills the lower table for the subject given by biezacy. zaladuj reloads the upper list and
 * then calls zaladuj_os_Dz directly. m_laduje keeps focus changes caused by these loads from
 * arming the timer, and m_linki holds a link index shared by later loads until the subjects are
 * reloaded or the project closes. The map, the other panels and the project database are reached
 * through m_k.
 */
#include "registers/ui/osoby_frame.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QRadioButton>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include "common/session.h"
#include "common/ui/klepsydra.h"
#include "common/ui/rejestr_ramek.h"
#include "kit/ui/grid_view.h"
#include "model/geometria_obj.h"
#include "model/obiekty_podmiotu.h"
#include "registers/dzialki_operacje.h"
#include "registers/osoby.h"
#include "registers/ui/budlok_frame.h"
#include "registers/ui/dzialki_frame.h"
#include "registers/ui/dzialki_kontekst.h"
#include "registers/ui/dzialki_pytania.h"

namespace dira {

namespace {

// The map layer of the parcels; mnu_kolor_dz_osClick checks that it exists, colours it and sets
// its colouring section by this one name.
const std::string warstwa_dzialek = "EGB_DzialkaEwidencyjna";

// The last three columns are hidden and cannot be chosen by the user, but they must stay in the
// layout: biezacy reads gml_id through the grid's display text.
uklad_panelu uklad_osob() {
  return {.nazwa = "lista_osob",
          .nazwa_siatki = "view_os",
          .nazwa_paska = "barm",
          .definicja = [](kit::mem::table& t) { def_tab_osoby(t); },
          .kolumny = {{.pole = "nazwa", .tytul = "Nazwisko imię/nazwa", .szerokosc = 260},
                      {.pole = "ojma", .tytul = "Imię ojca i matki", .szerokosc = 150},
                      {.pole = "adres", .tytul = "Adres", .szerokosc = 300},
                      {.pole = "nip", .tytul = "NIP", .szerokosc = 100},
                      {.pole = "pesel", .tytul = "PESEL", .szerokosc = 100},
                      {.pole = "id", .widoczna = false, .do_wyboru = false},
                      {.pole = "typ", .widoczna = false, .do_wyboru = false},
                      {.pole = "gml_id", .widoczna = false, .do_wyboru = false}},
          .sortuj = "nazwa",
          .znaczniki = false,
          .szukanie = szukanie_panelu{.zwloka_ms = 300, .podpowiedz = "Szukaj..."},
          .nawigator = "[RecordIndex] z [RecordCount]"};
}

// idd, idb and idl are the hidden ids of a parcel, a building and premises. view_dzDblClick
// decides by them what to show, and dzialki_osoby gathers idd for marking and colouring.
uklad_panelu uklad_obiektow() {
  return {.nazwa = "lista_dz_osoby",
          .nazwa_siatki = "view_dz",
          .definicja = [](kit::mem::table& t) { def_tab_osoby_dz(t); },
          .kolumny = {{.pole = "rodzaj", .tytul = "Przedmiot", .szerokosc = 80},
                      {.pole = "nr", .tytul = "Ident.", .szerokosc = 200},
                      {.pole = "typ", .tytul = "Typ", .szerokosc = 90},
                      {.pole = "jr", .tytul = "Numer jednostki rej.", .szerokosc = 180},
                      {.pole = "obr", .tytul = "Obręb", .szerokosc = 150},
                      {.pole = "id", .widoczna = false, .do_wyboru = false},
                      {.pole = "idd", .widoczna = false, .do_wyboru = false},
                      {.pole = "idb", .widoczna = false, .do_wyboru = false},
                      {.pole = "idl", .widoczna = false, .do_wyboru = false}},
          .znaczniki = false};
}

}  // namespace

Tosoby_frame::Tosoby_frame(std::shared_ptr<kontekst_rejestrow> k, QWidget* parent) : QWidget(parent), m_k(std::move(k)) {
  setObjectName("fosoby");
  // Both panels are created without a parent; the splitter takes ownership of them in addWidget
  // below.
  m_os = new panel_rejestru(uklad_osob());
  m_dz = new panel_rejestru(uklad_obiektow());
  m_dz->pasek()->hide();  // the objects' commands are on the subjects' bar
  for (auto* p : {m_os, m_dz}) p->siatka()->view()->horizontalHeader()->setStretchLastSection(true);

  m_podzial = new QSplitter(Qt::Vertical, this);
  m_podzial->setObjectName("cxSplitter1");
  m_podzial->addWidget(m_os);
  m_podzial->addWidget(m_dz);
  m_podzial->setStretchFactor(0, 3);
  m_podzial->setStretchFactor(1, 2);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(m_podzial);

  // Each focus move restarts the single shot, so moves at 0, 100 and 200 ms lead to one load at
  // about 500 ms, for the subject focused by then.
  Timer1.setInterval(300);
  Timer1.setSingleShot(true);
  connect(&Timer1, &QTimer::timeout, this, [this] {
    klepsydra kl;
    // One pass over the links serves every later subject (a subject's objects read by SQL take
    // a scan of the parcels per unit).
    if (!m_linki && m_k->db) m_linki = indeks_podmiotow(*m_k->db);
    zaladuj_os_Dz();
  });
  connect(m_os->siatka(), &kit::ui::grid_view::focused_row_changed, this, [this](int) { ds_OSDataChange(); });
  connect(m_dz->siatka(), &kit::ui::grid_view::row_double_clicked, this, [this](int) { view_dzDblClick(); });
  zbuduj_polecenia();
}

Tosoby_frame::~Tosoby_frame() = default;

// The two conditions decide which commands are available: z_osoba needs an open project and at
// least one subject, z_obiektami an open project and at least one object. Both depend on table
// contents, so code that refills or empties the tables must call odswiez_polecenia afterwards, as
// zaladuj_os_Dz and zamknij do.
void Tosoby_frame::zbuduj_polecenia() {
  auto& b = *m_os;
  auto z_osoba = [this] { return m_k->db && tos().active() && tos().record_count() > 0; };
  auto z_obiektami = [this] { return m_k->db && tos_dz().active() && tos_dz().record_count() > 0; };
  QMenu* dz = b.menu("Działki osoby", "mnu_dz_osoby");
  (void)dz;
  b.dodaj({.menu = "Działki osoby", .tytul = "Zaznacz działki osoby na liście działek", .nazwa = "mnu_os_zaz_dz",
           .wykonaj = [this] { mnu_os_zaz_dzClick(); }, .dostepne = z_obiektami});
  b.dodaj({.menu = "Działki osoby", .tytul = "Wypełnij kolorem działki osoby", .nazwa = "mnu_kolor_dz_os",
           .wykonaj = [this] { mnu_kolor_dz_osClick(); }, .dostepne = z_obiektami});
  // Needs the edytor_gml callback as well as a subject, since the editor itself is supplied
  // through m_k.
  auto* ed = b.dodaj({.tytul = "Edytor GML", .nazwa = "mnu_ed_gml", .wykonaj = [this] { mnu_ed_gmlClick(); },
                      .dostepne = [this, z_osoba] { return z_osoba() && static_cast<bool>(m_k->edytor_gml); }});
  ed->setToolTip("Edytor GML");
  auto* pokaz = b.dodaj({.tytul = "Pokaż", .nazwa = "btn_pokaz_dzialke", .wykonaj = [this] { view_dzDblClick(); },
                         .dostepne = z_obiektami});
  pokaz->setToolTip("Pokaż działkę/budynek/lokal osoby");
  auto* dane = b.dodaj({.tytul = "Dane", .nazwa = "mnu_show_data", .wykonaj = [this] { mnu_show_dataClick(); },
                        .dostepne = z_osoba});
  dane->setToolTip("Wczytaj dane osoby (do okna \"Dane\")");
  // With this policy the bar opens no context menu and does not pass the request on to its parent
  // widget either.
  b.pasek()->setContextMenuPolicy(Qt::PreventContextMenu);
  b.odswiez_polecenia();
}

void Tosoby_frame::init() {
  if (m_k->db) zaladuj();
  m_os->odswiez_polecenia();
}

// The timer is stopped first, so a load still waiting cannot run after the project has gone. The
// link index belongs to the closing project and is dropped with it.
void Tosoby_frame::zamknij() {
  Timer1.stop();
  m_linki.reset();
  def_tab_osoby(tos());
  def_tab_osoby_dz(tos_dz());
  m_os->odswiez_polecenia();
}

std::pair<int64_t, std::string> Tosoby_frame::biezacy() const {
  const auto* g = m_os->siatka();
  const int w = g->focused_row();
  if (w < 0) return {0, {}};
  return {g->key_of(w), g->display_text(w, "gml_id").toStdString()};
}

// Remembers the focused key before the table is refilled, because the rows may come back in other
// positions or not at all. m_laduje stays true until the focus is restored, so the moves made here
// do not start the timer.
void Tosoby_frame::zaladuj() {
  klepsydra kl;
  const int64_t poprzedni = biezacy().first;
  m_laduje = true;
  m_os->siatka()->begin_update();
  // Works on a copy of the session's context, so pointing Database at this frame's project leaves
  // the session itself unchanged.
  kontekst k = session();
  k.Database = m_k->db;
  zaladuj_osoby(k, tos());
  // The project may have changed since the last load: the links are read again when the
  // surveyor moves on to another subject.
  m_linki.reset();
  m_os->siatka()->end_update();
  // When nothing was focused before, or the former subject is no longer listed, the first row
  // takes the focus.
  if (poprzedni <= 0 || !m_os->siatka()->locate_key(poprzedni)) m_os->siatka()->focus_display_row(0);
  m_laduje = false;
  // Called directly because the timer was held back during the load. m_linki has just been
  // dropped, so this one load runs without the index.
  zaladuj_os_Dz();
}

// The stop is unconditional: even a change during a load cancels a waiting timeout. The start is
// skipped then, since the running load takes care of the objects itself.
void Tosoby_frame::ds_OSDataChange() {
  Timer1.stop();
  if (!m_laduje) Timer1.start();
}

// Takes the subject's id and GML id once at the start, and compares the id again at the end to
// notice a focus that moved meanwhile. Without a project an empty GML id is passed on. m_linki may
// be null here, as it is right after zaladuj.
void Tosoby_frame::zaladuj_os_Dz() {
  const auto [id, gml] = biezacy();
  m_laduje = true;
  m_dz->siatka()->begin_update();
  kontekst k = session();
  k.Database = m_k->db;
  k.linki = m_linki;
  zaladuj_osoby_dz(k, m_k->db ? gml : std::string(), tos_dz());
  m_dz->siatka()->end_update();
  m_dz->siatka()->focus_display_row(0);
  m_laduje = false;
  // The focus moved on while the objects were read: the new subject's come next.
  if (biezacy().first != id) Timer1.start();
  m_os->odswiez_polecenia();
}

// A positive idd decides first and ends the method, so idb and idl matter only for rows without a
// parcel id. A row with none of the three above 0 does nothing.
void Tosoby_frame::view_dzDblClick() {
  if (!m_k->db) return;
  const int w = m_dz->siatka()->focused_row();
  if (w < 0) return;
  auto& t = tos_dz();
  const auto pole = [&](const char* f) { return int_or0(t.cell(w, t.find_field(f))); };
  const int64_t idd = pole("idd"), idb = pole("idb"), idl = pole("idl");
  if (idd > 0) {
    // Recorded before the list is tried, so the map knows the parcel whichever way it is shown
    // below.
    m_k->mapa.ustaw_ostatni(idd);
    auto* lista = m_k->ramki ? m_k->ramki->znajdz<Tdzialki_frame>("fdzialki") : nullptr;
    if (lista && lista->pokaz_dzialke(idd)) return;
    // The list does not show it (a filter, another precinct): the panels show it themselves.
    m_k->pokaz_obiekt(static_cast<int32_t>(idd), true);
    m_k->mapa.pokaz_obiekt(*m_k->db, idd);
    if (auto* p = m_k->panel_wypisu()) p->ustaw_dzialke(static_cast<int32_t>(idd), true);
    return;
  }
  if (idb <= 0 && idl <= 0) return;
  auto* budlok = m_k->ramki ? m_k->ramki->znajdz<Tbudlok_frame>("fbudlok") : nullptr;
  if (!budlok) return;
  m_k->ramki->pokaz_panel("pnl_budlok");
  // An empty building list is loaded with an empty filter first, because locate_key can find only
  // rows that are there. A list that already has rows is kept as it is.
  if (budlok->tbud().record_count() == 0) budlok->zaladuj_z_filtrem({});
  if (idb > 0) budlok->lista_budynkow()->siatka()->locate_key(idb);
  // Not an alternative to the line above: a row carrying both ids moves the focus in both lists.
  if (idl > 0) budlok->lista_lokali()->siatka()->locate_key(idl);
}

// Keeps the table's order and skips rows without a parcel id: idd values 12, 0 and 15 give 12 and
// 15. An inactive table gives an empty list.
std::vector<int64_t> Tosoby_frame::dzialki_osoby() {
  std::vector<int64_t> ids;
  auto& t = tos_dz();
  if (!t.active()) return ids;
  const int f = t.find_field("idd");
  for (int w = 0; w < t.record_count(); ++w)
    if (const int64_t id = int_or0(t.cell(w, f)); id > 0) ids.push_back(id);
  return ids;
}

void Tosoby_frame::mnu_os_zaz_dzClick() {
  auto* lista = m_k->ramki ? m_k->ramki->znajdz<Tdzialki_frame>("fdzialki") : nullptr;
  if (!lista || !tos_dz().active() || tos_dz().record_count() == 0) return;
  auto* g = lista->siatka();
  // The filter and the search text are cleared before marking, so that they do not hide the
  // subject's parcels in the list.
  g->set_filter_active(false);
  g->clear_find();
  // Stays 0 when the list knows none of the parcels; the current parcel is then left alone.
  int64_t ostatnia = 0;
  for (const int64_t id : dzialki_osoby())
    if (lista->zaznacz_klucz(id)) ostatnia = id;
  // The last one found is the list's focused row: it becomes the current parcel.
  if (ostatnia > 0) lista->pokaz_dzialke(ostatnia);
}

void Tosoby_frame::mnu_kolor_dz_osClick() {
  if (!m_k->db || !m_k->mapa.ma_warstwe(warstwa_dzialek) || !tos_dz().active() || tos_dz().record_count() == 0) return;
  Tkolor_pyt_dlg d(m_k->opcje, this);
  if (m_k->wykonaj) m_k->wykonaj(d);
  if (!d.ok) return;
  klepsydra kl;
  if (auto* lista = m_k->ramki ? m_k->ramki->znajdz<Tdzialki_frame>("fdzialki") : nullptr) {
    lista->siatka()->set_filter_active(false);
    lista->siatka()->clear_find();
  }
  // When the dialog returns no colour, bez_koloru stands for it in the map as well as in the
  // stored values.
  const int kolor = d.kolor().value_or(bez_koloru);
  // koloruj returns the parcels that go on to koloruj_dzialki, so the database gets the colour for
  // that result and not for the whole list of the subject. The redraw comes last, once the fill
  // and the layer's section are both set.
  const auto z_ksztaltem = m_k->mapa.koloruj(warstwa_dzialek, dzialki_osoby(), kolor);
  koloruj_dzialki(*m_k->db, z_ksztaltem, kolor, session().lokalnie);
  m_k->mapa.sekcja_kolorowania(warstwa_dzialek, d.kolor().has_value(), d.rb_1->isChecked(), bez_koloru);
  m_k->mapa.odswiez();
}

void Tosoby_frame::mnu_show_dataClick() {
  const int64_t id = biezacy().first;
  if (!m_k->db || id <= 0) return;
  // The panel is brought up before the subject is sent to it.
  if (m_k->ramki) m_k->ramki->pokaz_panel("pnl_data");
  m_k->pokaz_obiekt(static_cast<int32_t>(id), true);
}

void Tosoby_frame::mnu_ed_gmlClick() {
  const int64_t id = biezacy().first;
  if (!m_k->db || id <= 0 || !m_k->edytor_gml) return;
  // Only a true result reloads. zaladuj then keeps the edited subject in focus if it is still
  // listed, and drops the link index, which the edit may have made stale.
  if (m_k->edytor_gml(this, id)) zaladuj();
}

}  // namespace dira
