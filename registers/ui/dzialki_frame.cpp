/*
 * Shows the list of parcels and turns work on it into calls to the map, the extract panel and the
 * project database. A focus move in the grid starts a short timer, and when it fires the current
 * parcel is handed to the map and the panels. Marks in the grid are the shared selection: the
 * marking commands set them by rule, by map or from a file, and the operations read them back as
 * ids. The tag of tdz mutes focus handling while the program itself moves the focus, so marking
 * code has to run between before_zaz and after_zaz or under zajety. The project's database may be
 * absent, and the commands that write to it then do nothing.
 */
#include "registers/ui/dzialki_frame.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include "common/identyfikatory.h"
#include "common/katalogi.h"
#include "common/konwersje.h"
#include "common/session.h"
#include "common/ui/klepsydra.h"
#include "common/ui/tgis_war_dlg.h"
#include "common/uslugi_programu.h"
#include "kit/io/files.h"
#include "kit/io/ini.h"
#include "kit/ui/grid_view.h"
#include "kit/ui/lookup_combo.h"
#include "model/archiwum.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"
#include "model/udzialy.h"
#include "model/zaznaczenia.h"
#include "registers/dzialki_lista.h"
#include "registers/dzialki_operacje.h"
#include "registers/dzialki_wzde.h"
#include "registers/opcje_wpisy.h"
#include "registers/zaznaczenia_dz.h"
#include "registers/ui/uldk_id_dlg.h"
#include "registers/zaznaczenia_dz.h"

namespace dira {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
// The name under which the map is asked for parcels. mnu_usunClick also compares against it, so
// that the parcel layer is not refreshed twice.
const std::string warstwa_dz(klasa_dzialki);

/// The busy mark of the list (the Tag of tdz) for a scope: focus moves made by the program do
/// not make a parcel current.
struct zajety {
  explicit zajety(kit::mem::table& t) : m_t(t), m_byl(t.tag) { m_t.tag = 1; }
  // Puts back the earlier value instead of 0, so marks can nest. Inside before_zaz and after_zaz
  // the tag is already 1, and each zaznacz_kluczem leaves it at 1 when it ends.
  ~zajety() { m_t.tag = m_byl; }
  kit::mem::table& m_t;
  int m_byl;
};

const char* filtr_zaz = "Pliki z zaznaczeniem działek|*.zaz|Wszystkie pliki|*.*";

}  // namespace

namespace {

// Sorting by idd goes through the hidden column idd_sort, so code that changes idd in a row has to
// set idd_sort as well, as btn_edytor_gmlClick does. The column obr starts hidden, and load shows
// or hides it by the menu setting.
uklad_panelu uklad_listy() {
  return {.nazwa = "fdzialki",
          .nazwa_siatki = "view_dz",
          .nazwa_paska = "barm",
          .definicja = [](kit::mem::table& t) { def_tab_dzialki(t); },
          .kolumny = {{.pole = "id", .tytul = "id", .widoczna = false},
                      {.pole = "idd", .tytul = "Ident. dz.", .szerokosc = 65},
                      {.pole = "obr", .tytul = "Obręb", .widoczna = false, .do_wyboru = false, .szerokosc = 50},
                      {.pole = "koniec", .tytul = "koniec", .widoczna = false, .do_wyboru = false},
                      {.pole = "idd_sort", .tytul = "idd_sort", .widoczna = false, .do_wyboru = false}},
          .klucze_sortu = {{"idd", "idd_sort"}},
          .sortuj = "idd",
          .pole_filtra = true,
          .szukanie = szukanie_panelu{},
          .nawigator = "[RecordIndex] z [RecordCount]"};
}

}  // namespace

// The order of the steps matters. The base class exists before tdz is bound to its table, m_k is
// set before zbuduj_polecenia reads it, and tobr gets its fields before the precinct box is bound
// to it there.
Tdzialki_frame::Tdzialki_frame(std::shared_ptr<kontekst_rejestrow> k, QWidget* parent)
    : panel_rejestru(uklad_listy(), parent), tdz(tabela()), m_k(std::move(k)) {
  def_tab_obreby(tobr);
  view_dz = siatka();
  // With filtr at 0 every row passes this test, with any other value only marked rows do. Code
  // that changes filtr must call refresh_filter for the list to follow.
  view_dz->record_filter = [this](int row) { return filtr == 0 || view_dz->is_marked(view_dz->key_of(row)); };
  view_dz->key_hook = [this](QKeyEvent* e) { return klawisz(e); };
  connect(view_dz, &kit::ui::grid_view::focused_row_changed, this, [this](int row) { fokus_zmieniony(row); });
  connect(view_dz, &kit::ui::grid_view::marks_changed, this, [this] { odswiez_nawigator(); });

  // Each focus move restarts the 100 ms wait, so running down the list with an arrow key loads the
  // map and the panels once, for the row where the user stops, and not for each row passed.
  Timer1.setSingleShot(true);
  Timer1.setInterval(100);
  connect(&Timer1, &QTimer::timeout, this, [this] {
    // ustaw_dzialke holds timer1_tag at 1 while it runs, so a tick that arrives in the middle of
    // it does not enter it a second time.
    if (timer1_tag == 1) return;
    Timer1.stop();
    ustaw_dzialke();
  });
  // The search runs one second after the last digit, since klawisz restarts this timer with each
  // key. The buffer is emptied afterwards, so the next digit begins a new number.
  timer_search.setSingleShot(true);
  timer_search.setInterval(1000);
  connect(&timer_search, &QTimer::timeout, this, [this] {
    timer_search.stop();
    view_dz->set_find_text(q(search));
    search.clear();
  });

  zbuduj_polecenia();

  // The other subsystems read the parcel selection through model/zaznaczenia.
  publikuj_zaznaczenia(uslugi_sesji().zaznaczenia.dzialki);
}

Tdzialki_frame::~Tdzialki_frame() {
  // The precinct box watches tobr, which goes before the bar would.
  delete cx_obr;
  cx_obr = nullptr;
}

// --- bar and menus ---

void Tdzialki_frame::zbuduj_polecenia() {
  const QString menu_g = "Menu", zaz = "Zaznaczanie i operacje na zaznaczonych działkach";
  pop_menu = menu(menu_g, "pop_menu");
  auto dodaj_w = [this](const QString& m, const char* nazwa, const char* tekst, auto f) {
    return dodaj({.menu = m, .tytul = QString::fromUtf8(tekst), .nazwa = nazwa, .wykonaj = f});
  };
  dodaj({.menu = menu_g,
         .tytul = "Eksportuj do pliku PDF wypisy dla zaznaczonych działek",
         .nazwa = "mnu_eksport_wypisow",
         .wykonaj = [this] { if (auto* p = m_k->panel_wypisu()) p->zaz_eksport(0); },
         .dostepne = [this] { return m_k->panel_wypisu() != nullptr; }});
  separator(menu_g);
  dodaj_w(menu_g, "mnu_koloruj", "Wypełnij kolorem zaznaczone działki", [this] { mnu_kolorujClick(); });
  dodaj_w(menu_g, "mnu_bez_kolorow", "Usuń kolorowanie (z wszystkich działek)", [this] { mnu_bez_kolorowClick(); });
  separator(menu_g);
  dodaj_w(menu_g, "mnu_na_mapie", "Zaznacz na mapie działki zaznaczone w tabeli", [this] { mnu_zaznacz_na_mapieClick(); });
  dodaj_w(menu_g, "mnu_uldk_zaz", "Pobierz geometrię zaznaczonych działek z usługi ULDK", [this] { mnu_uldkClick(true); });
  separator(menu_g);
  dodaj_w(menu_g, "mnu_usun", "Usuń zaznaczone działki", [this] { mnu_usunClick(); });
  dodaj_w(menu_g, "mnu_usun_geometrie", "Usuń dane graficzne dla zaznaczonych działek", [this] { mnu_usun_geometrieClick(); });
  separator(menu_g);
  dodaj_w(menu_g, "mnu_tp", "Zmień w danych opisowych klasoużytki na Tp (dla zaznaczonych działek)", [this] { mnu_tpClick(); });
  dodaj_w(menu_g, "mnu_rozlicz", "Rozlicz klasoużytki i oblicz nową powierzchnię ewidencyjną (dla zaznaczonych działek)",
          [this] { mnu_rozliczClick(); });
  separator(menu_g);
  // The two settings are kept at once: a close without a project passes the panels by.
  mnu_col_obr = dodaj({.menu = menu_g,
                       .tytul = "Pokazuj kolumnę \"Obręb\"",
                       .nazwa = "mnu_col_obr",
                       .wykonaj =
                           [this] {
                             close_frame();
                             load();
                           },
                       .zaznaczalne = true});
  mnu_find_filtr = dodaj({.menu = menu_g,
                          .tytul = "Pole szukania działki (pod listą działek) traktuj jako filtr",
                          .nazwa = "mnu_find_filtr",
                          .wykonaj =
                              [this] {
                                close_frame();
                                view_dz->set_find_mode(mnu_find_filtr->isChecked() ? kit::ui::find_mode::filter
                                                                                   : kit::ui::find_mode::search);
                              },
                          .zaznaczalne = true});

  auto* gml = dodaj({.tytul = "Edytor GML", .nazwa = "btn_edytor_gml", .wykonaj = [this] { btn_edytor_gmlClick(); }});
  // Decided once, while the bar is built, so the context must already hold its GML editor callback
  // when the frame is constructed.
  gml->setEnabled(static_cast<bool>(m_k->edytor_gml));

  pop_zaz = menu(zaz, "pop_zaz");
  auto* wszystkie = dodaj_w(zaz, "mnu_zaz_wszystkie", "Zaznacz wszystkie", [this] { view_dz->mark_all_shown(); });
  auto* zadne = dodaj({.menu = zaz,
                       .tytul = "Odznacz wszystkie",
                       .nazwa = "mnu_odznacz",
                       .skrot = QKeySequence("Ctrl+O"),
                       .wykonaj = [this] { view_dz->clear_marks(); },
                       .skrot_w_panelu = true});
  auto* odwrotnie = dodaj_w(zaz, "mnu_odwrotnie", "Zaznacz odwrotnie", [this] { view_dz->invert_shown(); });
  mnu_sasiad = dodaj({.menu = zaz,
                      .tytul = "Zaznacz sąsiadujące",
                      .nazwa = "mnu_sasiad",
                      .skrot = QKeySequence("Ctrl+S"),
                      .wykonaj = [this] { zaz_sasiad(false); },
                      .dostepne = [this] { return view_dz->focused_row() >= 0; },
                      .skrot_w_panelu = true});
  dodaj_w(zaz, "mnu_sasiad_zaz", "Zaznacz działki sąsiadujące z zaznaczonymi na liście", [this] { zaz_sasiad(true); });
  dodaj_w(zaz, "mnu_przec_ob", "Zaznacz przecinające się ze wskazanym na mapie obiektem", [this] { zaz_dz_przec_ob(true); });
  dodaj_w(zaz, "mnu_przec_war", "Zaznacz przecinające się z warstwą", [this] { zaz_warstwa(); });
  dodaj_w(zaz, "mnu_grupa", "Zaznacz działki grupą rejestrową", [this] { zaz_grupa(); });
  auto* ofu = menu(zaz + "/Zaznacz działki na których występuje sposób zagospodarowania (OFU)", "mnu_ofu");
  // The code is captured by value, because the reference kod does not outlive its turn of the loop
  // while the action stays in the menu.
  for (const auto& kod : kody_ofu()) ofu->addAction(q(kod), this, [this, kod] { zaz_ofu(kod); });
  dodaj_w(zaz, "mnu_status", "Zaznacz działki na podstawie statusu właściciela (władającego)", [this] { zaz_status(); });
  dodaj({.menu = zaz,
         .tytul = "Zaznacz w tabeli działki wybrane (zaznaczone) na mapie",
         .nazwa = "mnu_zaz_mapa",
         .skrot = QKeySequence("Ctrl+M"),
         .wykonaj = [this] { zaz_mapa(); },
         .skrot_w_panelu = true});
  dodaj_w(zaz, "mnu_txt", "Zaznacz działki na podstawie identyfikatorów z pliku tekstowego", [this] { wczytaj_zaznaczenie(true); });
  dodaj_w(zaz, "mnu_kw", "Zaznacz działki na podstawie numeru KW", [this] { zaz_kw(); });
  dodaj_w(zaz, "mnu_zapisz_zaz", "Zapisz stan zaznaczenia działek", [this] { zapisz_zaznaczenie(); });
  dodaj_w(zaz, "mnu_wczytaj_zaz", "Wczytaj stan zaznaczenia działek", [this] { wczytaj_zaznaczenie(false); });
  mnu_zap_zaz = dodaj({.menu = zaz,
                       .tytul = "Zapamiętuj stan zaznaczenia działek przy zamykaniu programu/projektu",
                       .nazwa = "mnu_zap_zaz",
                       .wykonaj = [this] { opcje_sesji().ustaw(opc::zap_zaz_dz, mnu_zap_zaz->isChecked()); },
                       .zaznaczalne = true});
  // The focused parcel and the stored option can change between two openings, so the text and the
  // check mark are set anew each time the menu is about to show.
  connect(pop_zaz, &QMenu::aboutToShow, this, [this] {
    const int row = view_dz->focused_row();
    mnu_sasiad->setText(row < 0 ? QString("Zaznacz sąsiadujące")
                                : "Zaznacz sąsiadujące z działką nr: " +
                                      q(id_dz_czesc(view_dz->display_text(row, "idd").toStdString(), czesc_id::numer,
                                                    session().ar_map)));
    mnu_zap_zaz->setChecked(opcje_sesji().czytaj(opc::zap_zaz_dz));
  });
  // The grid's context menu: the first four commands.
  menu_kontekstowe({wszystkie, zadne, odwrotnie, mnu_sasiad});

  const QString filtr_m = "Filtr";
  dodaj({.menu = filtr_m,
         .tytul = "wszystkie",
         .nazwa = "mnu_filtr_wszystkie",
         .wykonaj =
             [this] {
               filtr = 0;
               view_dz->refresh_filter();
             }});
  dodaj({.menu = filtr_m,
         .tytul = "zaznaczone",
         .nazwa = "mnu_filtr_zaznaczone",
         .wykonaj =
             [this] {
               filtr = 1;
               view_dz->refresh_filter();
             }});

  auto* bar = pasek();
  separator();
  bar->addWidget(new QLabel("Obr.:", bar));
  cx_obr = new kit::ui::lookup_combo(bar);
  cx_obr->setObjectName("cx_obr");
  cx_obr->setToolTip("Filtr po nazwie obrębu");
  cx_obr->setFixedWidth(140);
  cx_obr->set_drop_down_rows(16);
  cx_obr->set_drop_down_width(250);
  cx_obr->set_drop_down_header(false);
  cx_obr->bind(tobr, "idobr", {"nazwa", "idobr"}, {150, 100});
  connect(cx_obr, &kit::ui::lookup_combo::key_changed, this, [this] { make_filtr(); });
  bar->addWidget(cx_obr);
  bar->addWidget(new QLabel(" Dz.", bar));
  cx_nr = new QLineEdit(bar);
  cx_nr->setObjectName("cx_nr");
  cx_nr->setToolTip("Filtr po numerze działki");
  cx_nr->setFixedWidth(65);
  auto* usun = cx_nr->addAction(style()->standardIcon(QStyle::SP_LineEditClearButton), QLineEdit::TrailingPosition);
  usun->setToolTip("Usuń filtr");
  // Clearing the text emits textChanged, and through it make_filtr drops the number condition. No
  // separate call is needed here.
  connect(usun, &QAction::triggered, this, [this] { cx_nr->clear(); });
  connect(cx_nr, &QLineEdit::textChanged, this, [this] { make_filtr(); });
  bar->addWidget(cx_nr);
}

// Runs on each change of marks and adds their count to the position text. load puts back the
// shorter text without the count.
void Tdzialki_frame::odswiez_nawigator() {
  view_dz->set_navigator_text("[RecordIndex] z [RecordCount] (zaz. [MarkedCount])");
}

// --- life ---

kontekst Tdzialki_frame::projekt_kontekstu() const {
  // The shell's settings with the list's project.
  kontekst k = session();
  k.Database = m_k->db;
  return k;
}

// True only with an open project and at least one parcel loaded. Commands that start from the
// focused row test it first.
bool Tdzialki_frame::gotowa() const { return m_k->db && tdz.active() && tdz.record_count() > 0; }

// Starts a session of the list: the marked-only view and the typed number are dropped, the two
// stored settings are read, and the parcels are loaded if a project is open. The settings come
// before load, which reads mnu_col_obr.
void Tdzialki_frame::init() {
  filtr = 0;
  search.clear();
  const opcje_z_ini ini(m_k->dir_user / "opcje.ini");
  {
    // Blocks the signals of both actions, so that restoring the check marks does not run their
    // handlers, which would write the settings back and reload the list.
    const QSignalBlocker a(mnu_col_obr), b(mnu_find_filtr);
    mnu_col_obr->setChecked(ini.czytaj(opc::dz_col_obr));
    mnu_find_filtr->setChecked(ini.czytaj(opc::dz_find_filtr));
  }
  view_dz->set_find_mode(mnu_find_filtr->isChecked() ? kit::ui::find_mode::filter : kit::ui::find_mode::search);
  if (m_k->db) load();
}

// Fills the list again from the project, or redefines both tables when no project is open. The
// marks are lost in both cases. id_focused is left alone, so an operation can still show the same
// parcel again.
void Tdzialki_frame::load() {
  klepsydra k;
  // Held until the end of the method, so focus changes caused by filling the table do not start
  // Timer1 and show some parcel the user did not choose.
  zajety z(tdz);
  view_dz->begin_update();
  const bool z_obrebem = mnu_col_obr->isChecked();
  if (m_k->db) {
    zaladuj_dzialki(*m_k->db, tdz, z_obrebem);
    zaladuj_obreby(*m_k->db, tobr);
  } else {
    def_tab_dzialki(tdz);
    def_tab_obreby(tobr);
  }
  view_dz->clear_marks();
  view_dz->set_column_visible("obr", z_obrebem);
  view_dz->end_update();
  // Comes last because clear_marks can raise marks_changed, whose handler sets the longer text
  // with the count of marks.
  view_dz->set_navigator_text("[RecordIndex] z [RecordCount]");
}

// Stores the two menu settings and nothing else of the list's state. It is also called from their
// menu handlers, so it must stay harmless when the frame is not really closing.
void Tdzialki_frame::close_frame() {
  opcje_z_ini ini(m_k->dir_user / "opcje.ini");
  ini.razem(miejsce_opcji::ini, [&] {
    ini.ustaw(opc::dz_col_obr, mnu_col_obr->isChecked());
    ini.ustaw(opc::dz_find_filtr, mnu_find_filtr->isChecked());
  });
}

// --- the current parcel ---

void Tdzialki_frame::fokus_zmieniony(int row) {
  if (tdz.tag != 0 || row < 0) return;
  const int64_t id = view_dz->key_of(row);
  if (id <= 0) return;
  id_focused = id;
  Timer1.start();
}

// Shows the parcel in id_focused on the map and in the panels. Operations that change parcel data
// call it directly to refresh what is shown, and without a current parcel it does nothing.
void Tdzialki_frame::ustaw_dzialke() {
  timer1_tag = 1;
  // A guard object, so that timer1_tag goes back to 0 on the early return and on an exception too.
  // If it stayed at 1, Timer1 would never show a parcel again.
  struct koniec {
    int& t;
    ~koniec() { t = 0; }
  } k{timer1_tag};
  if (id_focused <= 0) return;
  m_k->mapa.ustaw_ostatni(id_focused);
  m_k->pokaz_obiekt(static_cast<int32_t>(id_focused), true);
  if (m_k->db) m_k->mapa.pokaz_obiekt(*m_k->db, id_focused);
  if (auto* p = m_k->panel_wypisu()) p->ustaw_dzialke(static_cast<int32_t>(id_focused), true);
}

// Moves the list without touching the map or the panels. Use pokaz_dzialke when these should
// follow. Returns false if the id cannot be located in the list.
bool Tdzialki_frame::przejdz_do(int64_t id) {
  zajety z(tdz);
  if (!view_dz->locate_key(id)) return false;
  // The list stands on that parcel now (the map's click or a command put it there, and set the
  // panels): a reload after an edit comes back to it, not to the one clicked on the list before.
  id_focused = id;
  return true;
}

bool Tdzialki_frame::pokaz_dzialke(int64_t id) {
  if (!przejdz_do(id) || view_dz->focused_key() != id) return false;
  // Drops a wait started by an earlier focus move, as the parcel is shown right here and would
  // otherwise be shown a second time.
  Timer1.stop();
  id_focused = id;
  ustaw_dzialke();
  return true;
}

std::string Tdzialki_frame::last_idd_dz() const {
  const int row = view_dz->focused_row();
  return row < 0 ? std::string() : view_dz->display_text(row, "idd").toStdString();
}

// Searches the displayed rows by their identifier text, so a parcel hidden by a filter is not
// found. No busy mark is set here, so a focus move caused by it is handled like one made by the
// user.
bool Tdzialki_frame::ustaw_last_idd_dz(const std::string& idd) {
  if (idd.empty() || !tdz.active()) return false;
  for (const int row : view_dz->display_order_rows())
    if (view_dz->display_text(row, "idd").toStdString() == idd) return view_dz->locate_key(view_dz->key_of(row));
  return false;
}

// --- typing on the list ---

bool Tdzialki_frame::klawisz(QKeyEvent* e) {
  const QString t = e->text();
  // Leaves combinations such as Ctrl+S and Ctrl+O to the shortcuts of the menu.
  if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
  if (t.size() == 1 && (t[0].isDigit() || t[0] == '/')) {
    // The first character clears the previous search and puts a dot before the number. Typing 1,
    // 2, / and 3 builds ".12/3", which is searched for when timer_search fires.
    if (search.empty()) {
      search = ".";
      view_dz->clear_find();
    }
    search += t.toStdString();
    timer_search.start();
    return true;
  }
  if (e->key() == Qt::Key_Backspace) {
    search.clear();
    timer_search.stop();
    view_dz->clear_find();
    return true;
  }
  return false;
}

// --- filters ---

void Tdzialki_frame::make_filtr() {
  view_dz->begin_update();
  view_dz->clear_filter();
  if (const QVariant obr = cx_obr->key(); obr.isValid())
    view_dz->add_filter({"idd", q(wzorzec_obrebu(obr.toString().toStdString())), cx_obr->text()});
  if (const QString nr = cx_nr->text(); !nr.isEmpty())
    view_dz->add_filter({"idd", q(wzorzec_numeru(nr.toStdString())), nr});
  // Needed because before_zaz switches the filter off and after_zaz does not switch it on again. A
  // change in either box makes it active.
  view_dz->set_filter_active(true);
  view_dz->end_update();
}

void Tdzialki_frame::bez_filtra_zaznaczonych() {
  if (filtr == 0) return;
  filtr = 0;
  view_dz->refresh_filter();
}

// --- marking ---

void Tdzialki_frame::before_zaz(bool pytaj) {
  tdz.tag = 1;
  view_dz->set_filter_active(false);
  view_dz->clear_find();
  // Saved before bez_filtra_zaznaczonych sets filtr to 0; after_zaz brings the view back from it.
  filtr_ = filtr;
  bez_filtra_zaznaczonych();
  const int ile = view_dz->marked_count();
  if (ile == 0) return;
  // Answering no keeps the old marks, and the new ones are added to them. Without a question
  // callback, or with pytaj false, the old marks are cleared without asking.
  if (pytaj && m_k->pytanie &&
      !m_k->pytanie("Na liście są już zaznaczone działki (" + QString::number(ile) + " szt.). Czy chcesz je odznaczyć?"))
    return;
  view_dz->clear_marks();
}

// Restores the marked-only view if it was on, now with the new marks. It sets the tag to 0
// outright, so it belongs at the end of the outermost operation.
void Tdzialki_frame::after_zaz() {
  if (filtr_ > 0) {
    filtr = filtr_;
    view_dz->refresh_filter();
  }
  tdz.tag = 0;
}

// Marks a parcel by moving the focus to it, so an id that cannot be located is skipped. The focus
// stays on the last one found, and callers that care must put it back themselves.
bool Tdzialki_frame::zaznacz_kluczem(int64_t id) {
  zajety z(tdz);
  if (!view_dz->locate_key(id) || view_dz->focused_row() < 0) return false;
  view_dz->set_marked(id, true);
  return true;
}

// Marks the displayed rows for which warunek returns true, without moving the focus. As a template
// defined in this source file, it can be used only by the methods here.
template <class F>
void Tdzialki_frame::zaznacz_regula(bool pytaj, F&& warunek) {
  before_zaz(pytaj);
  {
    klepsydra k;
    view_dz->begin_update();
    for (const int row : view_dz->display_order_rows()) {
      const int64_t id = view_dz->key_of(row);
      // The rule is tested last because it may query the database for each parcel. Rows without a
      // positive id and rows already marked never reach it.
      if (id > 0 && !view_dz->is_marked(id) && warunek(id)) view_dz->set_marked(id, true);
    }
    view_dz->end_update();
  }
  after_zaz();
}

std::vector<int64_t> Tdzialki_frame::zaznaczone_id() const {
  return view_dz->selected_keys(kit::ui::selection_order::selection);
}

std::vector<std::string> Tdzialki_frame::zaznaczone_idd() const {
  std::vector<std::string> out;
  for (const int64_t id : zaznaczone_id()) out.push_back(view_dz->display_text(view_dz->row_of(id), "idd").toStdString());
  return out;
}

// Adds the neighbours of the focused parcel or of all marked ones. It does not go through
// before_zaz, so earlier marks stay and the list's filters remain in force.
void Tdzialki_frame::zaz_sasiad(bool wsrod_zaznaczonych) {
  if (!m_k->mapa.ma_warstwy() || !gotowa()) return;
  if (view_dz->filter_active() && !view_dz->find_text().isEmpty() && m_k->informacja)
    m_k->informacja("Lista działek ma założony filtr. Zaznaczanie działek sąsiednich będzie wykonane tylko w obrębie działek z listy.");
  zajety z(tdz);
  const int64_t start = view_dz->focused_key();
  if (!m_k->mapa.ma_warstwe(warstwa_dz)) {
    if (m_k->toast) m_k->toast("Brak warstwy działek (EGB_DzialkaEwidencyjna)!");
  } else {
    // The sources are copied before any marking. With parcels 5 and 8 marked, only the neighbours
    // of 5 and 8 are added, and not the neighbours of those neighbours.
    std::vector<int64_t> zrodla = wsrod_zaznaczonych ? zaznaczone_id() : std::vector<int64_t>{};
    if (!wsrod_zaznaczonych && start > 0) zrodla.push_back(start);
    klepsydra k;
    view_dz->begin_update();
    for (const int64_t id : zrodla)
      if (const auto s = m_k->mapa.sasiedzi(warstwa_dz, id))
        for (const int64_t n : *s) zaznacz_kluczem(n);
    view_dz->end_update();
  }
  // zaznacz_kluczem has moved the focus along the neighbours. It returns to the starting row while
  // the busy mark still holds, so the panels do not reload.
  if (start > 0) view_dz->locate_key(start);
}

bool Tdzialki_frame::zaz_dz_przec_ob(bool pytaj_o_zaz) {
  const auto ids = m_k->mapa.przecinajace_klikniety(warstwa_dz);
  // A missing result means there is no suitable object on the map, and the method leaves before
  // the marks are touched. An empty list still goes on, so the old marks may be cleared and true
  // is returned.
  if (!ids) {
    if (m_k->informacja)
      m_k->informacja("Przed uruchomieniem tej opcji zaznacz na mapie obiekt liniowy lub powierzchniowy przecinający działki");
    return false;
  }
  before_zaz(pytaj_o_zaz);
  {
    klepsydra k;
    view_dz->begin_update();
    for (const int64_t id : *ids) zaznacz_kluczem(id);
    view_dz->end_update();
  }
  after_zaz();
  return true;
}

void Tdzialki_frame::zaz_warstwa() {
  Tgis_war_dlg d(this);
  QStringList nazwy;
  for (const auto& n : m_k->mapa.warstwy_legendy()) nazwy << q(n);
  d.ustaw_warstwy(nazwy, false);
  if (m_k->wykonaj) m_k->wykonaj(d);
  if (!d.ok || d.wybrane().isEmpty()) return;
  // Just the first chosen layer is used. before_zaz comes after the dialog, so cancelling it
  // leaves marks and filters untouched.
  const std::string inna = d.wybrane().front().toStdString();
  before_zaz(true);
  {
    klepsydra k;
    view_dz->begin_update();
    for (const int64_t id : m_k->mapa.przecinajace_warstwe(warstwa_dz, inna)) zaznacz_kluczem(id);
    view_dz->end_update();
  }
  after_zaz();
}

void Tdzialki_frame::zaz_grupa() {
  Tgrupa_rej_dlg d(this);
  if (m_k->wykonaj) m_k->wykonaj(d);
  if (!d.ok) return;
  const std::string kod = kod_grupy(d.wybrana_linia().toStdString());
  const kontekst k = projekt_kontekstu();
  zaznacz_regula(true, [&](int64_t id) { return grupa_pasuje(dz_grupy_rej(k, static_cast<int>(id)), kod); });
}

void Tdzialki_frame::zaz_ofu(const std::string& ofu) {
  if (!m_k->db) return;
  const kontekst k = projekt_kontekstu();
  zaznacz_regula(true, [&](int64_t id) { return dzialka_ma_ofu(k, id, ofu); });
}

void Tdzialki_frame::zaz_status() {
  if (!m_k->db) return;
  Tdzialki_zaz_status_dlg d(m_k->opcje, this);
  if (m_k->wykonaj) m_k->wykonaj(d);
  if (!d.ok) return;
  const std::string wl = d.sti_wl.toStdString(), wd = d.sti_wd.toStdString();
  const kontekst k = projekt_kontekstu();
  zaznacz_regula(true, [&](int64_t id) { return dzialka_ma_status(k, id, wl, wd); });
}

void Tdzialki_frame::zaz_mapa() {
  if (!m_k->mapa.ma_warstwe(warstwa_dz)) return;
  before_zaz(true);
  view_dz->begin_update();
  for (const int64_t id : m_k->mapa.zaznaczone(warstwa_dz)) zaznacz_kluczem(id);
  view_dz->end_update();
  after_zaz();
}

// Offers the KW number of the focused parcel or lets the user give one, then marks the parcels
// that dzialki_z_kw finds for it.
void Tdzialki_frame::zaz_kw() {
  if (!gotowa()) return;
  Tnr_kw_dlg d(this);
  const int row = view_dz->focused_row();
  const int64_t id = view_dz->key_of(row);
  const std::string nr = id_dz_czesc(view_dz->display_text(row, "idd").toStdString(), czesc_id::numer, session().ar_map);
  const std::string kw = id > 0 ? kw_dzialki(*m_k->db, id) : std::string();
  if (!kw.empty()) {
    d.rb_1->setText(q("z działki " + nr + ": " + kw));
  } else {
    d.rb_1->setText(q("brak numeru KW dla działki " + nr));
    // With no number to offer, the first choice is disabled, the third is selected and the cursor
    // goes to the edit field, so the dialog opens ready for typing.
    d.rb_1->setEnabled(false);
    d.rb_3->setChecked(true);
    d.ed_kw->setFocus();
  }
  if (m_k->wykonaj) m_k->wykonaj(d);
  if (!d.ok) return;
  const std::string szukany = d.kw.toStdString();
  before_zaz(true);
  view_dz->begin_update();
  for (const int64_t z : dzialki_z_kw(*m_k->db, szukany)) zaznacz_kluczem(z);
  view_dz->end_update();
  after_zaz();
}

// --- selection files ---

bool Tdzialki_frame::save_zaz_dz(const std::filesystem::path& filename) {
  klepsydra k;
  return zapisz_zaz(filename, zaznaczone_idd());
}

void Tdzialki_frame::mnu_dane_eks_iddClick() {
  const QString plik = m_k->plik_zapisu ? m_k->plik_zapisu("Pliki TXT|*.txt", ".txt") : QString();
  if (plik.isEmpty()) return;
  if (!save_zaz_dz(plik.toStdString()) && m_k->informacja)
    m_k->informacja("Nie udało się zapisać pliku \"" + plik + "\".");
}

// Marks the displayed parcels named in a file or, for an empty path, in the text already placed in
// mmo1. Marks are added to the existing ones. True means that some identifiers were not found;
// false also covers a file that could not be accessed, which has its own message.
bool Tdzialki_frame::load_zaz_dz(const std::filesystem::path& filename) {
  if (!filename.empty()) {
    if (!plik_dostepny(filename)) {
      if (m_k->toast) m_k->toast(q(msg_brak_dostepu_do_pliku(filename)));
      return false;
    }
    // Emptied before reading, so a file that is gone or cannot be read gives no lines instead of
    // leftovers from an earlier text.
    mmo1.clear();
    std::error_code ec;
    if (std::filesystem::exists(filename, ec)) mmo1 = kit::io::read_file_bytes(filename).value_or(std::string());
  }
  const auto linie = linie_zaz(mmo1);
  std::vector<wiersz_listy> wiersze;
  for (const int row : view_dz->display_order_rows())
    wiersze.push_back({view_dz->key_of(row), view_dz->display_text(row, "idd").toStdString()});
  const auto d = dopasuj_zaz(linie, wiersze);
  {
    klepsydra k;
    zajety z(tdz);
    view_dz->begin_update();
    for (const int64_t id : d.do_zaznaczenia) view_dz->set_marked(id, true);
    view_dz->end_update();
  }
  mmo1.clear();
  return !d.brakujace.empty();
}

void Tdzialki_frame::zapisz_zaznaczenie() {
  const QString plik = m_k->plik_zapisu ? m_k->plik_zapisu(filtr_zaz, ".zaz") : QString();
  if (plik.isEmpty()) return;
  const std::filesystem::path p = plik.toStdString();
  std::error_code ec;
  // Without a question callback an existing file is not replaced.
  if (std::filesystem::exists(p, ec) && !(m_k->pytanie && m_k->pytanie("Plik istnieje. Zastąpić?"))) return;
  if (!save_zaz_dz(p) && m_k->informacja) m_k->informacja("Nie udało się zapisać pliku \"" + plik + "\".");
}

void Tdzialki_frame::wczytaj_zaznaczenie(bool txt) {
  const QString plik = !m_k->plik_odczytu ? QString()
                       : txt              ? m_k->plik_odczytu("Pliki tekstowe|*.txt|Wszystkie pliki|*.*", ".txt")
                                          : m_k->plik_odczytu(filtr_zaz, ".zaz");
  if (plik.isEmpty()) return;
  if (load_zaz_dz(plik.toStdString()) && m_k->toast)
    m_k->toast("Nie wszystkie działki ze wskazanego pliku zostały zaznaczone (brak na wyświetlanej liście)!");
}

void Tdzialki_frame::zapisz_zaz_dz() {
  if (!m_k->db || !opcje_sesji().czytaj(opc::zap_zaz_dz)) return;
  zapisz_zaz_w_projekcie(*m_k->db, m_k->dir_user, zaznaczone_idd());
}

// Passes the stored text through mmo1 and calls load_zaz_dz with an empty path. Its result is
// ignored, so parcels that are no longer on the list are skipped without a message.
void Tdzialki_frame::wczytaj_zaz_dz() {
  if (!m_k->db) return;
  if (const auto tekst = wczytaj_zaz_z_projektu(*m_k->db, m_k->dir_user)) {
    mmo1 = *tekst;
    load_zaz_dz({});
  }
}

// --- operations on the marked parcels ---

void Tdzialki_frame::mnu_kolorujClick() {
  if (!m_k->db) return;
  Tkolor_pyt_dlg d(m_k->opcje, this);
  if (m_k->wykonaj) m_k->wykonaj(d);
  if (!d.ok) return;
  klepsydra k;
  if (!m_k->mapa.ma_warstwe(warstwa_dz)) return;
  // The marked-only view is turned off and, unlike in after_zaz, stays off when the operation
  // ends.
  bez_filtra_zaznaczonych();
  view_dz->begin_update();
  const int kolor = d.kolor().value_or(bez_koloru);
  // koloruj returns the parcels that have a shape on the map, and just these are stored in the
  // project. If the dialog gives no colour, bez_koloru is used for both.
  const auto z_ksztaltem = m_k->mapa.koloruj(warstwa_dz, view_dz->selected_keys(kit::ui::selection_order::display), kolor);
  // Rows without a map shape are left as they are, also in the project.
  koloruj_dzialki(*m_k->db, z_ksztaltem, kolor, session().lokalnie);
  m_k->mapa.sekcja_kolorowania(warstwa_dz, d.kolor().has_value(), d.rb_1->isChecked(), bez_koloru);
  view_dz->end_update();
  m_k->mapa.odswiez();
}

void Tdzialki_frame::mnu_bez_kolorowClick() {
  if (!m_k->db || !m_k->mapa.ma_warstwe(warstwa_dz)) return;
  klepsydra k;
  m_k->mapa.bez_kolorow(warstwa_dz, bez_koloru);
  usun_kolorowanie(*m_k->db);
}

void Tdzialki_frame::mnu_uldkClick(bool zaznaczone) {
  if (!m_k->db) return;
  Tuldk_id_dlg d(m_k, std::filesystem::path(dir_common) / "teryt.dat", this);
  if (zaznaczone)
    for (const auto& idd : zaznaczone_idd()) d.mem->appendPlainText(q(idd));
  if (m_k->wykonaj) m_k->wykonaj(d);
  // The first parcel stored becomes the list's current one.
  if (d.id_obj > 0) pokaz_dzialke(d.id_obj);
}

void Tdzialki_frame::mnu_zaznacz_na_mapieClick() {
  if (!m_k->mapa.ma_warstwe(warstwa_dz)) return;
  klepsydra k;
  m_k->mapa.zaznacz(warstwa_dz, zaznaczone_id());
}

void Tdzialki_frame::mnu_usunClick() {
  if (!m_k->db) return;
  // Read before the question, so the number the user confirms is the number of parcels passed on
  // for deletion.
  const auto ids = zaznaczone_id();
  // Without a question callback nothing is deleted.
  if (!m_k->pytanie || !m_k->pytanie("Czy jesteś pewien, że chcesz usunąć zaznaczone działki (" + QString::number(ids.size()) +
                                     " szt.)?"))
    return;
  klepsydra k;
  const auto w = usun_dzialki(*m_k->db, ids, kodek(session()), session().lokalnie);
  m_k->mapa.odswiez_warstwe(warstwa_dz);
  // Walks the layer names joined with "|". For "A|B" the first turn has a = 0 and b = 1 and gives
  // A, the second has a = 2 and b = 3 and gives B, then a = 4 ends the loop. Empty names are
  // skipped.
  for (size_t a = 0, b; a < w.warstwy.size(); a = b + 1) {
    b = w.warstwy.find('|', a);
    if (b == std::string::npos) b = w.warstwy.size();
    const std::string nazwa = w.warstwy.substr(a, b - a);
    if (!nazwa.empty() && nazwa != warstwa_dz) m_k->mapa.odswiez_warstwe(nazwa);
  }
  // Takes the deleted rows off the list and clears the marks, which would otherwise still point to
  // removed ids.
  load();
  if (!w.zapisano && m_k->toast) m_k->toast("Nie wszystkie zmiany działek zostały zapisane!");
}

void Tdzialki_frame::mnu_usun_geometrieClick() {
  if (!m_k->db) return;
  const auto ids = zaznaczone_id();
  if (!m_k->pytanie || !m_k->pytanie("Czy jesteś pewien, że chcesz usunąć dane graficzne z zaznaczonych działek (" +
                                     QString::number(ids.size()) + " szt.)?"))
    return;
  klepsydra k;
  // The parcels themselves stay in the list, so only the map layer is refreshed; the table is not
  // reloaded and the marks are kept.
  const auto w = usun_geometrie(*m_k->db, ids, kodek(session()), session().lokalnie, znacznik_czasu());
  m_k->mapa.odswiez_warstwe(warstwa_dz);
  if (!w.zapisano && m_k->toast) m_k->toast("Nie wszystkie zmiany działek zostały zapisane!");
}

void Tdzialki_frame::mnu_tpClick() {
  if (!m_k->db) return;
  klepsydra k;
  bez_filtra_zaznaczonych();
  const auto w = klasouzytki_na_tp(*m_k->db, view_dz->selected_keys(kit::ui::selection_order::display),
                                   kodek(session()), session().lokalnie, znacznik_czasu());
  if (!w.zapisano && m_k->toast) m_k->toast("Nie wszystkie zmiany działek zostały zapisane!");
  // The current parcel may be among those changed, so it is shown again with its new data.
  ustaw_dzialke();
}

void Tdzialki_frame::mnu_rozliczClick() {
  if (!m_k->db) return;
  klepsydra k;
  // One stamp is taken for the whole run, so all parcels settled together are passed the same
  // time.
  const std::string stamp = znacznik_czasu();
  bez_filtra_zaznaczonych();
  const auto w = rozlicz_klasouzytki(*m_k->db, view_dz->selected_keys(kit::ui::selection_order::display),
                                     kodek(session()), session().lokalnie, stamp, opcje_sesji().czytaj(opc::epsg),
                                     session().mapa);
  if (!w.zapisano && m_k->toast) m_k->toast("Nie wszystkie zmiany działek zostały zapisane!");
  ustaw_dzialke();
}

void Tdzialki_frame::btn_edytor_gmlClick() {
  if (!gotowa() || !m_k->edytor_gml) return;
  const int64_t id = view_dz->focused_key();
  // A false result from the editor ends the method and the row stays as it was.
  if (id <= 0 || !m_k->edytor_gml(this, id)) return;
  // The identifier may have changed: the row and its sort key follow it.
  const auto d = idd_po_edycji(*m_k->db, id);
  if (!d || !tdz.locate("id", {id})) return;
  tdz.edit();
  tdz.set("idd", d->idd);
  tdz.set("idd_sort", d->klucz);
  tdz.post();
}

// Gives a row a new id and moves everything keyed by the old one: the mark, the focus and
// id_focused. Returns false if the table is inactive, the old id is not found or the post is
// refused; the marks and id_focused are then unchanged.
bool Tdzialki_frame::zastap_id(int64_t stary, int64_t nowy) {
  if (!tdz.active()) return false;
  // The focus and the mark are read first, because after the post the list no longer has a row
  // with the old id.
  const int64_t biezacy = view_dz->focused_key();
  const bool zaznaczony = view_dz->is_marked(stary);
  {
    // The list does not follow the table meanwhile: no row change shows another parcel.
    kit::mem::controls_off b(tdz);
    const auto zakladka = tdz.get_bookmark();
    if (!tdz.locate("id", {kit::value(stary)})) return false;
    tdz.edit();
    tdz.set("id", kit::value(nowy));
    if (!tdz.post()) {
      // A refused post leaves the row in edit state, so the edit is cancelled before moving back
      // to the bookmark.
      tdz.cancel();
      tdz.go_to(zakladka);
      return false;
    }
    tdz.go_to(zakladka);
  }
  if (zaznaczony) {
    view_dz->set_marked(stary, false);
    view_dz->set_marked(nowy, true);
  }
  if (id_focused == stary) id_focused = nowy;
  // When 7 becomes 12, a list that stood on 7 returns to 12, while one that stood on 9 returns to
  // 9. przejdz_do does this without reloading the panels.
  const int64_t wroc = biezacy == stary ? nowy : biezacy;
  if (wroc > 0 && view_dz->focused_key() != wroc) przejdz_do(wroc);
  return true;
}

void Tdzialki_frame::eksport_wzde() {
  if (!m_k->db) {
    return;
  }
  const QString plik = m_k->plik_zapisu ? m_k->plik_zapisu("Pliki TXT|*.txt", ".txt") : QString();
  if (plik.isEmpty()) return;
  // The qualifier is needed because this method has the same name and hides the free function. The
  // export runs even if there is no callback to report its result.
  const auto w = dira::eksport_wzde(projekt_kontekstu(), zaznaczone_id(), plik.toStdString());
  if (!m_k->informacja) return;
  // The cases go from worst to mildest: nothing marked, file not written, file written with some
  // characters replaced. A full success gives no message.
  if (w.dzialek == 0) {
    m_k->informacja("Brak zaznaczonych na liście działek.");
  } else if (!w.zapisano) {
    m_k->informacja("Nie udało się zapisać pliku \"" + plik + "\".");
  } else if (!w.utracone.empty()) {
    m_k->informacja("Plik zapisano w kodowaniu Windows-1250. Znaków, których to kodowanie nie zawiera, nie zapisano - "
                    "zastąpiono je znakiem \"?\": " +
                    QString::fromStdU32String(w.utracone));
  }
}

}  // namespace dira
