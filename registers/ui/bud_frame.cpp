/*
 * Keeps a grid of buildings and, under it, the premises of the focused building, and ties both to
 * the map, the parcel panel, the GML editor and the reports. The constructor builds the widgets
 * and commands once; init then fills them for an opened project and zamknij empties them. Marks
 * are the shared state: the marking commands, the filter, the counter and the reports work on
 * those of the upper grid. Focus drives the lower grid through a short timer, except in zaladuj,
 * which reloads the premises itself. Commands reach the rest of the program through callbacks and
 * objects held in m_k.
 */
#include "registers/ui/bud_frame.h"

#include <QAction>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "common/konwersje.h"
#include "common/session.h"
#include "common/ui/klepsydra.h"
#include "common/ui/rejestr_ramek.h"
#include "common/ui/zarzadzanie_szablonami.h"
#include "kit/ui/grid_view.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"
#include "model/srv_rekordy.h"
#include "registers/budynki_szablon.h"
#include "registers/budynki_wzde.h"
#include "registers/opcje_wpisy.h"
#include "registers/ui/budlok_frame.h"
#include "common/katalogi.h"
#include "common/konwersje.h"
#include "kit/report/template.h"
#include "kit/report/ui/preview.h"
#include <QDate>
#include <QMessageBox>
#include "model/slowniki.h"
#include "registers/budynki_panel.h"
#include "registers/dzialki_lista.h"
#include "registers/dzialki_operacje.h"
#include "registers/ui/dzialki_kontekst.h"

namespace dira {

namespace {

// Sorting on the visible idb goes through the hidden idb_sort. The hidden id field is the one that
// the table lookups here use to get from a grid key to a record.
uklad_panelu uklad_budynkow() {
  return {.nazwa = "grd_bud",
          .nazwa_siatki = "view_bud",
          .nazwa_paska = "barm",
          .definicja = [](kit::mem::table& t) { def_tab_budynki_panelu(t); },
          .kolumny = {{.pole = "idb", .tytul = "Id. budynku", .szerokosc = 210},
                      {.pole = "idb_sort", .widoczna = false, .do_wyboru = false},
                      {.pole = "status", .tytul = "Status", .szerokosc = 150},
                      {.pole = "funkcja", .tytul = "Gł. funkcja", .szerokosc = 230},
                      {.pole = "pow_z", .tytul = "Pow. zabudowy", .szerokosc = 100},
                      {.pole = "pow_uz", .tytul = "Pow. uż. z obmiarów", .szerokosc = 130},
                      {.pole = "kw", .tytul = "KW", .szerokosc = 130},
                      {.pole = "adres", .tytul = "Adres", .szerokosc = 220},
                      {.pole = "id", .widoczna = false, .do_wyboru = false}},
          .klucze_sortu = {{"idb", "idb_sort"}},
          .sortuj = "idb",
          .znaczniki = true,
          .szukanie = szukanie_panelu{.zwloka_ms = 300},
          .nawigator = "[RecordIndex] z [RecordCount]"};
}

// Same pattern as the upper grid, but without marks or a search box: what is done to premises
// concerns the focused row alone.
uklad_panelu uklad_lokali() {
  return {.nazwa = "grd_lok",
          .nazwa_siatki = "view_lok",
          .nazwa_paska = "bar_lok",
          .definicja = [](kit::mem::table& t) { def_tab_lokale_panelu(t); },
          .kolumny = {{.pole = "idl", .tytul = "Id. lokalu", .szerokosc = 240},
                      {.pole = "idl_sort", .widoczna = false, .do_wyboru = false},
                      {.pole = "rodzaj", .tytul = "Rodzaj", .szerokosc = 100},
                      {.pole = "pow_uz", .tytul = "Pow. uż.", .szerokosc = 80},
                      {.pole = "kw", .tytul = "KW", .szerokosc = 130},
                      {.pole = "adres", .tytul = "Adres", .szerokosc = 220},
                      {.pole = "id", .widoczna = false, .do_wyboru = false}},
          .klucze_sortu = {{"idl", "idl_sort"}},
          .sortuj = "idl",
          .znaczniki = false};
}

constexpr const char* warstwa_budynkow = "EGB_Budynek";
constexpr const char* warstwa_dzialek = "EGB_DzialkaEwidencyjna";

}  // namespace

// The filter lambda reads m_filtr whenever the grid calls it, so changing that field has no
// visible effect until refresh_filter runs.
Tbud_frame::Tbud_frame(std::shared_ptr<kontekst_rejestrow> k, QWidget* parent) : QWidget(parent), m_k(std::move(k)) {
  setObjectName("fbud");
  m_bud = new panel_rejestru(uklad_budynkow());
  m_lok = new panel_rejestru(uklad_lokali());
  auto* sb = m_bud->siatka();
  sb->set_value_texts("status", {{"1", "wybudowany"}, {"2", "w budowie"}, {"3", "objęty nakazem rozbiórki"}, {"4", "projektowany"}});
  m_lok->siatka()->set_value_texts("rodzaj", {{"1", "mieszkalny"}, {"2", "niemieszkalny"}});
  // "zaznaczone" shows the marked rows only.
  sb->record_filter = [this, sb](int row) { return m_filtr == 0 || sb->is_marked(sb->key_of(row)); };
  // Under the filter "zaznaczone" a mark decides whether its row is visible, so each change of
  // marks has to filter the rows again as well as update the counter.
  connect(sb, &kit::ui::grid_view::marks_changed, this, [this] {
    odswiez_licznik();
    if (m_filtr == 1) m_bud->siatka()->refresh_filter();
  });
  // The premises follow the building once the focus has rested.
  Timer1.setSingleShot(true);
  // Each focus change restarts the 300 ms. Moving down ten rows at 100 ms apiece therefore loads
  // the premises once, 300 ms after the tenth, instead of ten times.
  Timer1.setInterval(300);
  connect(&Timer1, &QTimer::timeout, this, [this] { zaladuj_lok(); });
  connect(sb, &kit::ui::grid_view::focused_row_changed, this, [this] {
    Timer1.stop();
    // While zaladuj rebuilds the grid the focus moves by itself; starting the timer then would
    // load the premises a second time.
    if (!m_ladowanie) Timer1.start();
  });
  connect(sb, &kit::ui::grid_view::row_double_clicked, this, [this] { btn_pokaz_dzialkeClick(); });
  connect(m_lok->siatka(), &kit::ui::grid_view::row_double_clicked, this, [this] { mnu_lok_editClick(); });

  m_podzial = new QSplitter(Qt::Vertical, this);
  m_podzial->setObjectName("cxSplitter1");
  m_podzial->addWidget(m_bud);
  m_podzial->addWidget(m_lok);
  m_podzial->setStretchFactor(0, 3);
  m_podzial->setStretchFactor(1, 1);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(m_podzial);
  // Comes last because the commands are attached to both panels and read their tables.
  zbuduj_polecenia();
}

Tbud_frame::~Tbud_frame() = default;

// Availability is given as predicates over the current state, not as fixed flags. That is why the
// methods that load or close a list finish with odswiez_polecenia.
void Tbud_frame::zbuduj_polecenia() {
  auto& b = *m_bud;
  auto lista = [this] { return jest_lista(); };
  b.menu("Menu", "mnu_menu");
  if (auto* a = b.akcja_menu(b.menu("Menu"))) a->setToolTip("Menu");
  b.dodaj({.menu = "Menu",
           .tytul = "Zarządzanie szablonami",
           .nazwa = "btn_forward",
           .wykonaj =
               [this] {
                 if (!zarzadzaj_szablonami) return;
                 zarzadzaj_szablonami(this, "bud");
                 // The templates may have changed in the dialog, so the report menu is rebuilt at
                 // once; its own handler fills it only while it is empty.
                 zaladuj_szablony();
               },
           .dostepne = [] { return session().db_srv != nullptr && static_cast<bool>(zarzadzaj_szablonami); }});
  const QString kst = "Menu/Na WZDE drukuj \"rodzaj wg KŚT\" w postaci";
  // The two KŚT items act as a pair, but nothing in the menu links them: ustaw_kst sets both check
  // states on every click.
  m_kst_litera = b.dodaj({.menu = kst,
                          .tytul = "literowej (zgodnie z tym co zostało wczytane z pliku GML)",
                          .nazwa = "mnu_kst_litera",
                          .wykonaj = [this] { ustaw_kst(true); },
                          .zaznaczalne = true});
  m_kst_cyfra = b.dodaj({.menu = kst,
                         .tytul = "cyfrowej (według Klasyfikacji Środków Trwałych)",
                         .nazwa = "mnu_kst_cyfra",
                         .wykonaj = [this] { ustaw_kst(false); },
                         .zaznaczalne = true});
  // Holds until init reads the stored option, which needs an open project.
  m_kst_litera->setChecked(true);
  b.dodaj({.tytul = "Edytor GML", .nazwa = "mnu_ed_gml", .wykonaj = [this] { mnu_ed_gmlClick(); },
           .dostepne = [this] { return jest_lista() && static_cast<bool>(m_k->edytor_gml); }})
      ->setToolTip("Edytor GML");
  b.dodaj({.tytul = "Pokaż budynek", .nazwa = "btn_pokaz_dzialke", .wykonaj = [this] { btn_pokaz_dzialkeClick(); },
           .dostepne = lista});
  m_raporty = b.menu("Raporty", "mnu_drukuj");
  // Filled on the first opening, so building the panel does not wait for the template server. Two
  // built-in entries are always added, so later openings find the menu non-empty and do not read
  // the server again.
  connect(m_raporty, &QMenu::aboutToShow, this, [this] {
    if (m_raporty->isEmpty()) zaladuj_szablony();
  });
  const QString z = "Zaznaczanie";
  b.menu(z, "mnu_zaznaczanie");
  if (auto* a = b.akcja_menu(b.menu(z))) a->setToolTip("Zaznaczanie");
  m_zaz_bud_dz = b.dodaj({.menu = z,
                          .tytul = "Zaznaczaj automatycznie budynki leżące na wybranej działce",
                          .nazwa = "mnu_zaz_bud_dz",
                          .wykonaj =
                              [this] {
                                // Reads the state the click has just produced. Unticking also
                                // drops the marks present, whether they came from a parcel or were
                                // set by hand; ticking marks nothing until the next call of
                                // ustaw_bud_dz.
                                const bool on = m_zaz_bud_dz->isChecked();
                                if (m_k->db) opcje_sesji().ustaw(opc::bud_zaz_bud_dz, on);
                                if (!on) m_bud->siatka()->clear_marks();
                              },
                          .zaznaczalne = true});
  m_zaz_bud_dz->setChecked(true);
  b.dodaj({.menu = z, .tytul = "Zaznacz budynki leżące na zaznaczonych działkach", .nazwa = "mnu_zaz_bud_zaz_dz",
           .wykonaj = [this] { mnu_zaz_dzClick(); }, .dostepne = lista});
  b.dodaj({.menu = z, .tytul = "Zaznacz budynki posiadające wyodrębnione lokale", .nazwa = "mnu_zaz_bud_lok",
           .wykonaj = [this] { mnu_zaz_lokClick(); }, .dostepne = lista});
  b.separator(z);
  b.dodaj({.menu = z, .tytul = "Zaznacz w tabeli budynki zaznaczone na mapie", .nazwa = "mnu_zaz_z_mapy",
           .wykonaj = [this] { mnu_z_mapyClick(); }, .dostepne = lista});
  b.dodaj({.menu = z, .tytul = "Zaznaczone budynki w tabeli zaznacz na mapie", .nazwa = "mnu_zaz_na_mapie",
           .wykonaj = [this] { mnu_na_mapeClick(); }, .dostepne = lista});
  b.separator(z);
  b.dodaj({.menu = z, .tytul = "Zaznacz wszystkie", .nazwa = "mnu_zaz_all",
           .wykonaj = [this] { m_bud->siatka()->mark_all_shown(); }, .dostepne = lista});
  b.dodaj({.menu = z, .tytul = "Odznacz wszystkie", .nazwa = "mnu_odz_all",
           .wykonaj = [this] { m_bud->siatka()->clear_marks(); }, .dostepne = lista});
  b.dodaj({.menu = z, .tytul = "Zaznacz odwrotnie", .nazwa = "mnu_zaz_odwr",
           .wykonaj = [this] { m_bud->siatka()->invert_shown(); }, .dostepne = lista});
  b.separator(z);
  b.dodaj({.menu = z, .tytul = "Zaznacz budynki leżące na więcej niż jednej działce (analiza geometrii)",
           .nazwa = "mnu_zaz_wiele_dz", .wykonaj = [this] { mnu_wiele_dzClick(); }, .dostepne = lista});
  b.dodaj({.menu = z, .tytul = "Zaznacz działki na których leżą zaznaczone budynki (analiza geometrii)",
           .nazwa = "mnu_zaz_dz_bud", .wykonaj = [this] { mnu_dz_budynkowClick(); }, .dostepne = lista});
  const QString f = "Filtr";
  b.menu(f, "mnu_filtr");
  m_filtr_all = b.dodaj({.menu = f, .tytul = "wszystkie", .nazwa = "mnu_filtr_all", .wykonaj = [this] { ustaw_filtr(0); },
                         .zaznaczalne = true});
  m_filtr_zaz = b.dodaj({.menu = f, .tytul = "zaznaczone", .nazwa = "mnu_filtr_zaz", .wykonaj = [this] { ustaw_filtr(1); },
                         .zaznaczalne = true});
  m_filtr_all->setChecked(true);
  // With this policy Qt does not hand the right click on to the parent widget, so no context menu
  // of a surrounding window opens from the toolbar.
  b.pasek()->setContextMenuPolicy(Qt::PreventContextMenu);

  auto& l = *m_lok;
  // The premises commands need their own test, since a list full of buildings may still have an
  // empty lower grid. Adding is offered without it: the first premises of a building must be
  // possible, and mnu_lok_dodClick checks the building.
  auto jest_lokal = [this] { return m_k->db && tlok().active() && tlok().record_count() > 0; };
  l.dodaj({.tytul = "Edytuj dane lokalu", .nazwa = "mnu_lok_edit", .wykonaj = [this] { mnu_lok_editClick(); },
           .dostepne = [this, jest_lokal] { return jest_lokal() && static_cast<bool>(m_k->edytor_gml); }});
  l.dodaj({.tytul = "Dodaj nowy lokal", .nazwa = "mnu_lok_dod", .wykonaj = [this] { mnu_lok_dodClick(); },
           .dostepne = [this] { return m_k->db != nullptr && static_cast<bool>(m_k->nowy_obiekt_gml); }})
      ->setToolTip("Dodaj nowy lokal do budynku");
  l.dodaj({.tytul = "Usuń lokal", .nazwa = "mnu_lokal_del", .wykonaj = [this] { mnu_lokal_delClick(); },
           .dostepne = jest_lokal});
  l.pasek()->setContextMenuPolicy(Qt::PreventContextMenu);
  b.odswiez_polecenia();
  l.odswiez_polecenia();
}

// The common guard of the building commands. It promises at least one record but not a focused
// one, so callers that use focused_key still test it for a value above zero.
bool Tbud_frame::jest_lista() { return m_k->db && tbud().active() && tbud().record_count() > 0; }

// Works on a copy of the session, with Database pointed at this panel's project; the session
// itself is left unchanged.
kontekst Tbud_frame::kont() const {
  kontekst k = session();
  k.Database = m_k->db;
  return k;
}

// The filter returns to "wszystkie" before the load, so the new rows meet a filter that hides
// none. Without a project only these resets happen and the stored options are not read.
void Tbud_frame::init() {
  ustaw_bud_dz_tak = true;
  m_filtr = 0;
  m_filtr_all->setChecked(true);
  m_filtr_zaz->setChecked(false);
  if (!m_k->db) return;
  zaladuj();
  const bool litera = opcje_sesji().czytaj(opc::kst_litera);
  m_kst_litera->setChecked(litera);
  m_kst_cyfra->setChecked(!litera);
  m_zaz_bud_dz->setChecked(opcje_sesji().czytaj(opc::bud_zaz_bud_dz));
}

void Tbud_frame::zamknij() {
  // A focus change just before closing may have left the timer running; stopped here, it cannot
  // load premises into the lists being closed.
  Timer1.stop();
  tbud().close();
  tlok().close();
  // Defining the tables again after close leaves them with their columns and no records, so the
  // grids have a structure to show until the next project.
  def_tab_budynki_panelu(tbud());
  def_tab_lokale_panelu(tlok());
  m_bud->odswiez_polecenia();
  m_lok->odswiez_polecenia();
}

void Tbud_frame::zaladuj() {
  if (!m_k->db) return;
  klepsydra kl;
  // The key is taken before the table is refilled, because afterwards the grid's focus no longer
  // tells which building the user was on. With no active list it is -1, which leads to the first
  // row below.
  const int64_t biezacy = tbud().active() ? m_bud->siatka()->focused_key() : -1;
  {
    m_ladowanie = true;
    m_bud->siatka()->begin_update();
    const kontekst k = kont();
    if (!zaladuj_budynki_panelu(k, tbud()) && m_k->toast) m_k->toast("Wystąpił błąd połączenia z bazą danych!");
    // The column holds the building's kind where the schema writes it by its KŚT letter, else
    // its main function: either shown by its caption.
    const kodek_obj& schemat = kodek(k);
    // Chosen anew at each load, since the next project may use a schema that writes the other kind
    // of code into the same column.
    m_bud->podpisy_kodow("funkcja", [&schemat](std::string_view kod) {
      return schemat.cechy().rodzaj_budynku_kst ? bud_rodzaj_opis(kod, schemat) : bud_funkcja_podpis(kod);
    });
    m_bud->siatka()->end_update();
    // Done after end_update, when the new rows are in place, and still under m_ladowanie. If
    // building 57 was focused and is gone from the new list, locate_key fails and the first row
    // takes the focus.
    if (biezacy <= 0 || !m_bud->siatka()->locate_key(biezacy)) m_bud->siatka()->focus_display_row(0);
    m_ladowanie = false;
  }
  // Cancels a load left waiting from before the refill; the premises are then read directly, once
  // and without the delay.
  Timer1.stop();
  zaladuj_lok();
  odswiez_licznik();
  m_bud->odswiez_polecenia();
}

// Ends in one of three ways: an emptied grid when there are no buildings, an emptied grid when the
// focused one has no GML id to search by, or the premises found through that id.
void Tbud_frame::zaladuj_lok() {
  if (!m_k->db || !tbud().active() || tbud().record_count() == 0) {
    tlok().close();
    def_tab_lokale_panelu(tlok());
    m_lok->odswiez_polecenia();
    return;
  }
  const int64_t id = m_bud->siatka()->focused_key();
  std::string gml;
  // The grid knows only the key, so the table is moved to that record to read its gml_id. This
  // moves the table's own cursor, and code running afterwards cannot count on where it stood.
  if (id > 0 && tbud().locate("id", {kit::value(id)})) gml = tbud().as_text("gml_id");
  klepsydra kl;
  if (gml.empty()) {
    def_tab_lokale_panelu(tlok());
  } else if (!zaladuj_lokale_budynku(kont(), tlok(), gml) && m_k->toast) {
    m_k->toast("Wystąpił błąd połączenia z bazą danych!");
  }
  m_lok->siatka()->focus_display_row(0);
  m_lok->odswiez_polecenia();
}

void Tbud_frame::ustaw_bud(int64_t id) {
  if (!jest_lista()) return;
  // The class is read from the database because a click on the map can bring an object of another
  // class. An id without a record gives no value and ends here as well.
  const auto typ = m_k->db->one_field_value("Obj", "Typ", "id=?", {id});
  if (!typ || var_txt(*typ) != klasa_budynku) return;
  m_bud->siatka()->locate_key(id);
}

// Replaces the whole set of marks; an empty list therefore clears them. Most marking commands end
// here, and differ in how they find the ids and in whether the filter comes back.
void Tbud_frame::zaznacz_budynki(const std::vector<int64_t>& ids, bool przywroc_filtr) {
  auto* s = m_bud->siatka();
  const int filtr = m_filtr;
  // Marks go on rows the filter "zaznaczone" would hide.
  if (m_filtr == 1) ustaw_filtr(0);
  // The bracket groups the clearing and the new marks into one update of the grid.
  s->begin_update();
  s->clear_marks();
  for (const int64_t id : ids) s->set_marked(id, true);
  s->end_update();
  // With the filter on, marks 3 and 5 set and ids holding 8, the filter goes off, 8 becomes the
  // only mark, and the filter returns showing that row alone. With przywroc_filtr false the list
  // stays on "wszystkie", so the new marks are seen among the other rows.
  if (przywroc_filtr && filtr == 1) ustaw_filtr(1);
  odswiez_licznik();
}

void Tbud_frame::ustaw_bud_dz(const std::string& gml_id_dzialki) {
  // Any of the three conditions failing leaves the present marks alone, unlike a parcel without
  // buildings, which clears them.
  if (!ustaw_bud_dz_tak || !m_zaz_bud_dz->isChecked() || !jest_lista()) return;
  zaznacz_budynki(budynki_dzialek(tbud(), {gml_id_dzialki}), true);
}

void Tbud_frame::mnu_zaz_dzClick() {
  if (!jest_lista()) return;
  klepsydra kl;
  // Stays empty when the parcel panel is not registered under this name; the command then goes on
  // with no parcels.
  std::vector<int64_t> dzialki;
  if (m_k->ramki)
    if (auto* p = m_k->ramki->znajdz<panel_rejestru>("fdzialki")) dzialki = p->zaznaczone();
  // The marked parcels are handed over by their ids: nothing is marked in the project.
  zaznacz_budynki(budynki_dzialek(tbud(), gml_id_obiektow(kont(), dzialki)), false);
}

void Tbud_frame::mnu_zaz_lokClick() {
  if (!jest_lista()) return;
  klepsydra kl;
  zaznacz_budynki(budynki_z_lokalami(kont(), tbud()), false);
}

void Tbud_frame::mnu_z_mapyClick() {
  if (!jest_lista() || !m_k->mapa.ma_warstwe(warstwa_budynkow)) return;
  // The layer test above matters here: without the layer nothing would come back selected, and the
  // marks in the table would be wiped.
  zaznacz_budynki(m_k->mapa.zaznaczone(warstwa_budynkow), true);
}

void Tbud_frame::mnu_na_mapeClick() {
  if (!jest_lista() || !m_k->mapa.ma_warstwe(warstwa_budynkow)) return;
  m_k->mapa.zaznacz(warstwa_budynkow, m_bud->zaznaczone());
}

void Tbud_frame::mnu_wiele_dzClick() {
  if (!jest_lista() || !m_k->mapa.ma_warstwe(warstwa_budynkow) || !m_k->mapa.ma_warstwe(warstwa_dzialek)) return;
  klepsydra kl;
  // Passes std::nullopt where mnu_dz_budynkowClick passes the marked keys, so this analysis is not
  // narrowed to a selection.
  zaznacz_budynki(budynki_wielu_dzialek(m_k->mapa.nakladki(warstwa_budynkow, std::nullopt, warstwa_dzialek)), true);
}

void Tbud_frame::mnu_dz_budynkowClick() {
  if (!jest_lista() || !m_k->mapa.ma_warstwe(warstwa_budynkow) || !m_k->mapa.ma_warstwe(warstwa_dzialek)) return;
  auto* p = m_k->ramki ? m_k->ramki->znajdz<panel_rejestru>("fdzialki") : nullptr;
  if (!p) return;
  klepsydra kl;
  const auto dzialki = dzialki_budynkow(m_k->mapa.nakladki(warstwa_budynkow, m_bud->zaznaczone(), warstwa_dzialek));
  // All the reasons to give up are tested before this call, so the opening and closing calls
  // around the marking stay paired.
  p->przed_zaznaczaniem(true);
  for (const int64_t d : dzialki) p->zaznacz_klucz(d);
  p->po_zaznaczaniu();
}

// Both items are set by hand because a click on the item already chosen would untick it, leaving
// neither checked while the filter stayed in force.
void Tbud_frame::ustaw_filtr(int f) {
  m_filtr = f;
  m_filtr_all->setChecked(f == 0);
  m_filtr_zaz->setChecked(f == 1);
  m_bud->siatka()->refresh_filter();
  odswiez_licznik();
}

void Tbud_frame::odswiez_licznik() {
  // The bracketed names are left for the grid to fill in; only the number of marks is put in here.
  // With three marks the text ends in "(zaz. 3)", and it has to be set again after each change.
  m_bud->siatka()->set_navigator_text("[RecordIndex] z [RecordCount] (zaz. " +
                                      QString::number(m_bud->siatka()->marked_count()) + ")");
}

void Tbud_frame::ustaw_kst(bool litera) {
  m_kst_litera->setChecked(litera);
  m_kst_cyfra->setChecked(!litera);
  // The reports read the check item, not this option; the option carries the choice to the next
  // init.
  opcje_sesji().ustaw(opc::kst_litera, litera);
}

// Acts on the focused building, in spite of the name. The object is remembered as the last one
// only if the map could show it, while pokazany_na_mapie is told the outcome in both cases.
void Tbud_frame::btn_pokaz_dzialkeClick() {
  if (!jest_lista()) return;
  const int64_t id = m_bud->siatka()->focused_key();
  if (id <= 0) return;
  const bool na_mapie = m_k->mapa.pokaz_obiekt(*m_k->db, id);
  if (na_mapie) m_k->mapa.ustaw_ostatni(id);
  m_k->pokazany_na_mapie(id, na_mapie);
}

void Tbud_frame::edytuj(int64_t id, bool lokal) {
  if (id <= 0 || !m_k->edytor_gml) return;
  // A false answer from the editor skips the reload, which keeps the lists and the focus as they
  // were.
  if (!m_k->edytor_gml(this, id)) return;
  // An edited premises needs only the lower grid read again; an edited building may change the
  // columns of the upper one, so everything is reloaded.
  if (lokal)
    zaladuj_lok();
  else
    zaladuj();
}

void Tbud_frame::mnu_ed_gmlClick() {
  if (jest_lista()) edytuj(m_bud->siatka()->focused_key(), false);
}

void Tbud_frame::mnu_lok_editClick() {
  if (m_k->db && tlok().active() && tlok().record_count() > 0) edytuj(m_lok->siatka()->focused_key(), true);
}

void Tbud_frame::mnu_lok_dodClick() {
  // The new premises must belong to a building, and the focused one is passed to the editor as its
  // parent. Zero stands for no list and leads to the message.
  const int64_t bud = jest_lista() ? m_bud->siatka()->focused_key() : 0;
  if (bud <= 0) {
    if (m_k->toast) m_k->toast("Brak budynku!");
    return;
  }
  if (m_k->nowy_obiekt_gml && m_k->nowy_obiekt_gml(this, std::string(klasa_lokalu), bud)) zaladuj_lok();
}

void Tbud_frame::mnu_lokal_delClick() {
  if (!m_k->db || !tlok().active() || tlok().record_count() == 0) return;
  const int64_t id = m_lok->siatka()->focused_key();
  // Besides checking that the record is still there, this puts the table on it, so the question
  // below names the right premises.
  if (id <= 0 || !tlok().locate("id", {kit::value(id)})) return;
  const QString pytanie = "Na pewno chcesz usunąć lokal \"" + QString::fromStdString(tlok().as_text("idl")) + "\"?";
  // Without a way to ask, nothing is deleted: a missing callback counts as a refusal.
  if (!m_k->pytanie || !m_k->pytanie(pytanie)) return;
  const kontekst k = kont();
  // One undo group; the premises' last version goes to the archive.
  const auto w = usun_obiekty(*m_k->db, {id}, klasa_lokalu, nazwa_usuniecia_lokalu, kodek(k), k.lokalnie);
  if (!w.zapisano && m_k->informacja) m_k->informacja("Nie udało się usunąć lokalu.");
  // The layer names come in one text, each closed by a bar. For "A|B|" the first pass cuts "A"
  // from 0 to 1, the second "B" from 2 to 3, and the third finds no bar and stops. A name without
  // its closing bar would not be refreshed.
  for (size_t od = 0, p; (p = w.warstwy.find('|', od)) != std::string::npos; od = p + 1)
    m_k->mapa.odswiez_warstwe(w.warstwy.substr(od, p - od));
  zaladuj_lok();
}

void Tbud_frame::mnu_dane_eks_idbClick() {
  if (!m_k->db || !m_k->plik_zapisu) return;
  const QString plik = m_k->plik_zapisu("Pliki TXT|*.txt", "txt");
  if (plik.isEmpty()) return;
  // The command can be called before the list was ever loaded, so it loads it here; save_idb
  // itself refuses an inactive table.
  if (!tbud().active() || tbud().record_count() == 0) zaladuj();
  save_idb(plik.toStdString());
}

bool Tbud_frame::save_idb(const std::filesystem::path& plik) {
  if (!tbud().active()) return false;
  std::error_code ec;
  // The error code overload does not throw, and a path that cannot be examined counts as absent,
  // leaving the failure to the write below. An existing file is kept when there is no callback to
  // ask with.
  if (std::filesystem::exists(plik, ec) && (!m_k->pytanie || !m_k->pytanie("Plik istnieje. Zastąpić?"))) return false;
  klepsydra kl;
  if (!zapisz_idb(plik, tbud())) {
    if (m_k->informacja) m_k->informacja("Nie mogę zapisać pliku " + QString::fromStdString(plik.string()));
    return false;
  }
  return true;
}

void Tbud_frame::zaladuj_szablony() {
  // The menu is rebuilt from nothing, so calling this repeatedly does not double the entries.
  m_raporty->clear();
  const QString wlasny = QString::fromUtf8(nazwa_wykazu_budynku);
  m_raporty->addAction(wlasny, this, [this, wlasny] { start_druk(0, wlasny); })->setObjectName("mnu_rap_wykaz");
  const QString wzde = QString::fromUtf8(nazwa_wzde_budynkow);
  m_raporty->addAction(wzde, this, [this, wzde] { start_druk(szablon_wzde, wzde); })->setObjectName("mnu_rap_wzde");
  // Without the server the two local reports remain usable.
  if (!session().db_srv) return;
  for (const auto& g : menu_wzorow(session().db_srv, opcje_sesji(), "bud", false).grupy) {
    // A group without a name puts its templates straight into the main menu, not into a submenu
    // with a blank title.
    QMenu* m = g.nazwa.empty() ? m_raporty : m_raporty->addMenu(QString::fromStdString(g.nazwa));
    for (const auto& w : g.wzory) {
      const QString n = QString::fromStdString(w.nazwa);
      m->addAction(n, this, [this, id = w.id, n] { start_druk(id, n); });
    }
  }
}

void Tbud_frame::start_druk(int64_t id_szablonu, const QString& nazwa) {
  if (!m_k->db) return;
  // A template that cannot be had leaves no document: not the one of the print before.
  m_doc_raportu.clear();
  std::filesystem::path plik =
      id_szablonu == szablon_wzde ? szablon_wzde_budynkow(dir_dane) : szablon_wykazu_budynku(dir_dane);
  // Positive ids belong to the server and replace the local path chosen above; 0 and szablon_wzde
  // keep it.
  if (id_szablonu > 0) {
    plik = wzor_fr3_pobierz(session().db_srv, id_szablonu, m_k->dir_user / "tmp");
    // No template: nothing printed, never the one before.
    if (plik.empty()) {
      if (m_k->informacja) m_k->informacja(msg_brak_dokumentu);
      return;
    }
  }
  auto t = kit::report::report_template::load(plik);
  if (!t) {
    if (m_k->informacja) m_k->informacja(msg_brak_dokumentu);
    return;
  }
  // The template's own option "ui" (the last line of it counts): 2 is the buildings WZDE.
  QString ui;
  // A description line " ui=2 " is trimmed to "ui=2" and gives "2". A line written "ui = 2" does
  // not match, and the template is then printed as an ordinary building report.
  for (const QString& linia : t->description.split('\n'))
    if (const QString l = linia.trimmed(); l.startsWith("ui=")) ui = l.mid(3).trimmed();
  if (ui == "2") return raport21(*t, nazwa);
  if (ui == "1") return raport_nowe_dz(*t, nazwa);
  std::vector<int64_t> ids = m_bud->zaznaczone(kit::ui::selection_order::selection);
  // The focused building stands in only when there are no marks at all; with neither, the list
  // stays empty.
  if (ids.empty() && jest_lista() && m_bud->siatka()->focused_key() > 0) ids.push_back(m_bud->siatka()->focused_key());
  // These identifiers serve only the report's name. The report itself gets ids, in the order of
  // marking.
  std::vector<std::string> idb;
  for (const int64_t id : ids)
    if (tbud().locate("id", {kit::value(id)})) idb.push_back(tbud().as_text("idb"));
  m_nazwa_raportu = nazwa_raportu_budynkow(idb);
  opcje_raportu_budynku o{.kst_cyfra = m_kst_cyfra->isChecked(),
                          .opcja = [](std::string_view n) { return opcje_sesji().czytaj(opc::informacja_projektu, n); },
                          .pole_uzytkownika = {},
                          .data = QDate::currentDate().toString("dd.MM.yyyy").toStdString()};
  klepsydra kl;
  przygotuj_raport_budynkow(kont(), ids, *t, o, m_doc_raportu);
  // A hidden panel still leaves its finished document in m_doc_raportu, readable through
  // dokument_raportu, but opens no dialog that would wait for a user.
  if (!isVisible()) return;
  Tbudlok_podglad_dlg d(nazwa, m_doc_raportu, m_k->db, this);
  if (auto* p = d.findChild<kit::report::preview*>()) p->set_export_name(QString::fromStdString(m_nazwa_raportu));
  d.exec();
}

}  // namespace dira
