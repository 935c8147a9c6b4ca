/*
 * Shows the project's address list in a grid over the in-memory table `tadr` and lets the user
 * add, edit, number, mark, import and export its rows. The constructor builds the menus and sets
 * the table's hooks, through which a posted or deleted row also reaches the project. init() then
 * applies the layout and loads the list, and most bulk actions end in zaladuj(), which refills the
 * table and restores sorting, grouping, numbers and focus. Rows are tracked by their `id`, because
 * row positions change with each load. The layout from get_uklad_os(), 1 for grouping by main
 * parcel and 0 for a flat list, decides which add buttons and which dialog appear.
 */
#include "correspondence/ui/adr_osoby_frame.h"

#include <QAction>
#include <QComboBox>
#include <QRadioButton>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSpinBox>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "common/session.h"
#include "correspondence/lista_adresowa.h"
#include "correspondence/opcje_wpisy.h"
#include "correspondence/ui/adr_dialogi.h"
#include "kit/db/store.h"
#include "kit/ui/grid_view.h"
#include "kit/ui/table_model.h"
#include "kit/ui/tool_bar.h"
#include "model/opcje.h"
#include "common/ui/kontekst_panelu.h"

namespace dira {

namespace {



// Builds the panel's description from two small tables: field, title and visibility for each
// column, and widths for a few of them. The fields marked false (`id`, `iddg`, `id_dz`, `id_os`,
// `id_os2`) get no grid column, but the code still reads `id` and `iddg` from the table for
// locating and grouping rows.
uklad_panelu uklad_listy() {
  const std::tuple<const char*, const char*, bool> kolumny[] = {
      {"id", "", false},           {"iddg", "Działka główna", false}, {"lp", "Lp", true},
      {"nr_dz", "Numer działki", true}, {"obreb", "Obręb", true},        {"typ_adr", "Typ", true},
      {"nazwa", "Nazwa/nazwisko", true}, {"ulica", "Ulica", true},      {"nra", "Nr domu", true},
      {"nrl", "Nr lok.", true},     {"kod", "Kod", true},              {"miasto", "Miasto", true},
      {"kraj", "Kraj", true},       {"udzial", "Udział", true},        {"typ_os", "Typ", true},
      {"data", "Data", true},       {"godz", "Godzina", true},         {"miejsce", "Miejsce spotkania", true},
      {"nr_nadania", "Nr nadania", true}, {"rez1", "ZPO", true},       {"status", "Status", true},
      {"uwagi", "Uwagi", true},     {"opis", "Opis dodatkowy", true},  {"data_odbioru", "Data odbioru", true},
      {"koresp", "Do wysyłki", true}, {"id_dz", "", false},           {"id_os", "", false},
      {"id_os2", "", false}};
  const std::pair<const char*, int> szerokosci[] = {{"nazwa", 220}, {"nr_dz", 90}, {"obreb", 110}, {"ulica", 130}, {"lp", 40}};
  uklad_panelu u{.nazwa = "fadr_oso",
                 .nazwa_siatki = "cx_view_adr",
                 .klucz = "",
                 .szukanie = szukanie_panelu{.zwloka_ms = 300, .podpowiedz = "Szukaj ...", .tryb = kit::ui::find_mode::filter},
                 .nawigator = "[RecordIndex] z [RecordCount]",
                 .odstep = -1};
  // The width is looked up by field name and stays 0 where none is listed: `nazwa` gets 220 and
  // `lp` 40, while `kod` keeps 0.
  for (const auto& [f, c, w] : kolumny) {
    int szerokosc = 0;
    for (const auto& [pole, sz] : szerokosci)
      if (std::string_view(pole) == f) szerokosc = sz;
    // Only the number and the shipment history are kept from typing; the ids are no columns.
    u.kolumny.push_back({.pole = f,
                         .tytul = QString::fromUtf8(c),
                         .widoczna = w,
                         .szerokosc = szerokosc,
                         .tylko_odczyt = std::string_view(f) == "lp" || std::string_view(f) == "status",
                         .w_siatce = w});
  }
  return u;
}

}  // namespace

// Wires the whole panel: menu entries, grid appearance, and the hooks that tie `tadr` to the
// project. Nothing is loaded here; the list stays empty until init() runs.
Tadr_osoby_frame::Tadr_osoby_frame(std::shared_ptr<kontekst_panelu> k, uslugi u, QWidget* parent)
    : panel_rejestru(uklad_listy(), parent), tadr(tabela()), m_k(std::move(k)), m_u(std::move(u)) {
  cx_view_adr = siatka();
  auto* bar = pasek();
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);

  auto* menu_g = menu("Menu");
  auto* lp = new QWidget(menu_g);
  auto* lpl = new QHBoxLayout(lp);
  lpl->setContentsMargins(6, 2, 6, 2);
  lpl->addWidget(new QLabel("Początkowy numer Lp: ", lp));
  cx_start_lp = new QSpinBox(lp);
  cx_start_lp->setRange(1, 999999);
  lpl->addWidget(cx_start_lp);
  // A plain menu entry cannot hold a number box, so a widget action carries the label and the spin
  // box into the menu.
  auto* lpa = new QWidgetAction(menu_g);
  lpa->setDefaultWidget(lp);
  menu_g->addAction(lpa);
  dodaj({.menu = "Menu", .tytul = "Wstaw wartość do zaznaczonych rekordów", .wykonaj = [this] { mnu_wstaw_do_zazClick(); }});
  mnu_uklad = menu("Menu/Układ listy adresowej");
  auto* pelny = dodaj({.menu = "Menu/Układ listy adresowej",
                       .tytul = "z grupowaniem działek głównych",
                       .wykonaj = [this] { ustaw_uklad_listy(1); },
                       .zaznaczalne = true});
  auto* lite = dodaj({.menu = "Menu/Układ listy adresowej",
                      .tytul = "bez grupowania",
                      .wykonaj = [this] { ustaw_uklad_listy(0); },
                      .zaznaczalne = true});
  // The check marks are read from the options each time the submenu opens. A click toggles a
  // checkable action by itself, even when ustaw_uklad_listy() refuses the change, so the marks
  // must be set anew from the layout really in force.
  connect(mnu_uklad, &QMenu::aboutToShow, this, [this, pelny, lite] {
    pelny->setChecked(get_uklad_os() == 1);
    lite->setChecked(get_uklad_os() == 0);
  });
  // Every entry of the menu, its number box too, waits for a project.
  connect(menu_g, &QMenu::aboutToShow, this, [this, menu_g] {
    for (auto* a : menu_g->actions()) a->setEnabled(m_k->db != nullptr);
  });
  // Connected only after setRange(), which moves the box from 0 to 1 and would otherwise already
  // renumber and overwrite the stored option. Code that sets the box without wanting these two
  // effects has to block its signals, as init() and dxBarButton4Click() do.
  connect(cx_start_lp, &QSpinBox::valueChanged, this, [this](int v) {
    wstaw_lp();
    opcje_sesji().ustaw(opc::adr_start_lp, v);
  });

  dodaj({.tytul = "Nowe", .wykonaj = [this] { mnu_clsClick(); }});
  dodaj({.tytul = "Otwórz", .wykonaj = [this] { dxBarButton4Click(); }});
  dodaj({.tytul = "Zapisz", .wykonaj = [this] { mnu_1Click(); }});
  // Both add actions are kept in members because ustaw_uklad() renames the first and hides the
  // second in the flat layout.
  mnu_dod_os = dodaj({.tytul = "Działka główna", .wykonaj = [this] { mnu_dod_osClick(false); }});
  mnu_dod_os_sas = dodaj({.tytul = "Działki sąsiednie", .wykonaj = [this] { mnu_dod_osClick(true); }});
  dodaj({.tytul = "+", .wykonaj = [this] { mnu_dod_oso_recClick(); }})->setToolTip("Dodaj pusty rekord");
  const QString zaz = "Zaznaczanie";
  akcja_menu(menu(zaz))->setToolTip("Zaznaczanie");
  dodaj({.menu = zaz, .tytul = "Zaznacz wszystkie", .wykonaj = [this] { cx_view_adr->mark_all_shown(); }});
  dodaj({.menu = zaz, .tytul = "Odznacz wszystkie", .wykonaj = [this] { cx_view_adr->clear_marks(); }});
  dodaj({.menu = zaz, .tytul = "Zaznacz odwrotnie", .wykonaj = [this] { cx_view_adr->invert_shown(); }});
  dodaj({.menu = zaz,
         .tytul = "Zmień typ (główna/sąsiednia/inna) dla zaznaczonych",
         .wykonaj = [this] { mnu_zaz_zmien_typ_adrClick(); }});
  separator(zaz);
  dodaj({.menu = zaz, .tytul = "Zapisz stan zaznaczenia wierszy", .wykonaj = [this] { mnu_zaz_saveClick(); }});
  dodaj({.menu = zaz, .tytul = "Wczytaj stan zaznaczenia wierszy", .wykonaj = [this] { mnu_zaz_openClick(); }});

  // A double click or any key starts editing in the cell. The `status` column is read-only, which
  // leaves its double click free for the pop-up connected below.
  cx_view_adr->view()->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                       QAbstractItemView::AnyKeyPressed);
  cx_view_adr->set_bands({{"Działka(i)", {"lp", "nr_dz", "obreb", "typ_adr"}},
                          {"Nazwa", {"nazwa"}},
                          {"Adres", {"ulica", "nra", "nrl", "kod", "miasto", "kraj"}},
                          {"Udział", {"udzial", "typ_os"}},
                          {"Termin", {"data", "godz", "miejsce"}},
                          {"Poczta", {"nr_nadania", "rez1", "status"}},
                          {"Inne", {"uwagi", "opis", "data_odbioru", "koresp"}}});
  cx_view_adr->set_value_texts("typ_adr", {{"1", "główna"}, {"0", "sąsiednia"}, {"2", "inna"}});
  for (const auto& [pole, format] : {std::pair{"data", "dd.MM.yyyy"}, {"godz", "HH:mm"}, {"data_odbioru", "dd.MM.yyyy"}})
    cx_view_adr->set_display_format(pole, format);
  // The flag may come as a boolean or as a number, so both spellings have a text; sort_order()
  // tests for the same two forms of "no".
  cx_view_adr->set_value_texts("koresp", {{"true", "tak"}, {"false", "nie"}, {"1", "tak"}, {"0", "nie"}});
  // A postcode that is no Polish one, and the receipt date of a shipment the post did not
  // deliver, stand out.
  cx_view_adr->cell_background = [this](int row, const QString& pole) -> QColor {
    if (!tadr.active()) return {};
    if (pole.compare("kod", Qt::CaseInsensitive) == 0) {
      const int f = tadr.find_field("kod");
      return f >= 0 && !kod_pocztowy_poprawny(kit::to_text(tadr.cell(row, f))) ? QColor(252, 190, 190) : QColor();
    }
    if (pole.compare("data_odbioru", Qt::CaseInsensitive) == 0) {
      const int f = tadr.find_field("status");
      // The mark is searched for anywhere in the status text, so one such entry in a long history
      // is enough to colour the cell. A missing `status` field gives no colour.
      return f >= 0 && kit::to_text(tadr.cell(row, f)).find("[P_NDZ]") != std::string::npos ? QColor(255, 128, 128)
                                                                                                : QColor();
    }
    return {};
  };
  // The row's number also stands in its indicator, beside its mark.
  cx_view_adr->indicator_text = [this](int row) {
    // Returns an empty text for a closed table, a row out of range or a row without a number, so
    // tadr.cell() is asked only for rows that exist.
    const int f = tadr.active() ? tadr.find_field("lp") : -1;
    if (f < 0 || row < 0 || row >= tadr.record_count()) return QString();
    const auto v = tadr.cell(row, f);
    return kit::is_null(v) ? QString() : QString::fromStdString(kit::to_text(v));
  };
  // "Status" shows its first lines in the cell and the whole history in a pop-up.
  connect(cx_view_adr->view(), &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
    const int row = cx_view_adr->focused_row();
    const int f = model()->field_of(i.column());
    if (row >= 0 && f >= 0 && tadr.active() && f == tadr.find_field("status")) pokaz_status(row);
  });
  // Sorting is done by loading again: zaladuj() reads the header's sort indicator and passes it on
  // as the order of the query, and the numbers then follow the new order.
  connect(cx_view_adr, &kit::ui::grid_view::sort_changed, this, [this] { zaladuj(); });
  // Delete removes the focused row after the question; the others are numbered anew.
  cx_view_adr->key_hook = [this](QKeyEvent* e) {
    // Delete is answered with true even when the user declines the question, and other keys with
    // false. With a closed table Delete is not handled here either.
    if (e->key() != Qt::Key_Delete || !tadr.active()) return false;
    usun_wiersz();
    return true;
  };

  // Every posted row is stored at once; a store that fails is said and the post refused.
  tadr.before_post = [this](kit::mem::table& t) {
    // Without a project there is nowhere to store the row, so the post is refused without a
    // message. zaladuj() takes this hook out while it numbers the rows.
    if (!m_k->db) return false;
    if (zapisz_wiersz_adr(*m_k->db, t)) return true;
    m_k->informacja("Nie udało się zapisać wiersza listy adresowej w projekcie.");
    return false;
  };
  // Deletes the stored row by the `id` of the table's current row. A false result, from a missing
  // project or a failed statement, makes tadr.remove() fail, which usun_wiersz() reports.
  tadr.before_delete = [this](kit::mem::table& t) {
    return m_k->db && m_k->db->execute("delete from Adr where id=?", {t.as_int("id")});
  };
}

// Both hooks capture `this`, so they are cleared first; a post or delete during the rest of the
// teardown then cannot call into a frame that is already gone.
Tadr_osoby_frame::~Tadr_osoby_frame() {
  tadr.before_post = nullptr;
  tadr.before_delete = nullptr;
}

// Guard for actions that need a project: it tells the user when there is none, so callers just
// return on false.
bool Tadr_osoby_frame::jest_projekt() {
  if (m_k->db) return true;
  m_k->informacja("Brak projektu - załóż projekt (Plik->Nowy) lub otwórz projekt istniejący.");
  return false;
}

// Brings the panel in line with the current project, and closes the table when there is none. The
// layout is applied before loading; if the table is still closed then, grouping stays off until
// zaladuj() sets it.
void Tadr_osoby_frame::init() {
  ustaw_uklad();
  if (!m_k->db) {
    tadr.close();
    return;
  }
  {
    // Without the blocker, setting the stored start number would fire valueChanged, renumber the
    // rows from before the load and write the same option back.
    const QSignalBlocker b(cx_start_lp);
    cx_start_lp->setValue(opcje_sesji().czytaj(opc::adr_start_lp));
  }
  zaladuj();
}

// A row still being edited is posted before the table closes, so that what was typed goes through
// before_post into the project.
void Tadr_osoby_frame::close_frame() {
  if (tadr.active() && tadr.editing()) tadr.post();
  tadr.close();
}

// Refills `tadr` from the project in the order of the header's sort indicator, numbers the rows
// and restores grouping and focus. A descending sort on the name column becomes the pair {"nazwa",
// true}; with no indicator shown, or with a closed table, kolejnosc_adr() gets an empty list.
void Tadr_osoby_frame::zaladuj() {
  if (!m_k->db) return;
  std::vector<sortowanie_adr> s;
  auto* h = cx_view_adr->view()->horizontalHeader();
  if (const int c = h->sortIndicatorSection(); c >= 0 && h->isSortIndicatorShown()) {
    const int f = model()->field_of(c);
    if (f >= 0 && tadr.active()) {
      const std::string pole = tadr.field(f).name;
      if (pole != "iddg") s.push_back({pole, h->sortIndicatorOrder() == Qt::DescendingOrder});
    }
  }
  // The focused row is remembered by its key before the load, since its position may differ
  // afterwards. Zero stands for no focused row, and then nothing is located.
  const int64_t biezacy = cx_view_adr->focused_key();
  zaladuj_adr(*m_k->db, tadr, kolejnosc_adr(s));
  // The numbers of the load are shown, not stored.
  auto zapis = std::move(tadr.before_post);
  // Moving from the hook does not guarantee that it is left empty, so it is cleared explicitly;
  // otherwise numbering could still write to the project.
  tadr.before_post = nullptr;
  wstaw_lp();
  // The hook has to return before the user can edit again, or later changes would stay in memory
  // only.
  tadr.before_post = std::move(zapis);
  cx_view_adr->set_group_field(get_uklad_os() == 1 ? "iddg" : "", "Działka główna");
  if (biezacy) cx_view_adr->locate_key(biezacy);
}

// Returns row ids in the order shown in the grid. With `typ` 1 only marked rows are taken, with 2
// only rows whose `typ_adr` is 1 (main parcels), and with other values, such as 0, no such filter
// applies. `koresp` further drops the rows that are not to be sent.
std::vector<int64_t> Tadr_osoby_frame::sort_order(int typ, bool koresp) const {
  std::vector<int64_t> r;
  const auto& t = const_cast<kit::mem::table&>(tadr);
  const int fk = t.active() ? t.find_field("koresp") : -1;
  const int ft = t.active() ? t.find_field("typ_adr") : -1;
  for (const int row : cx_view_adr->display_order_rows()) {
    const int64_t id = cx_view_adr->key_of(row);
    if (typ == 1 && !cx_view_adr->is_marked(id)) continue;
    if (typ == 2) {
      const auto v = ft >= 0 ? t.cell(row, ft) : kit::value{};
      if (kit::is_null(v) || kit::to_text(v) != "1") continue;
    }
    if (koresp) {
      const auto v = fk >= 0 ? t.cell(row, fk) : kit::value{};
      // Only an explicit "false" or "0" drops the row. An empty value or a missing `koresp` field
      // counts as to be sent, so a row with null stays in the result.
      if (!kit::is_null(v) && (kit::to_text(v) == "false" || kit::to_text(v) == "0")) continue;
    }
    r.push_back(id);
  }
  return r;
}

// Shows the full status text of one table row. The pop-up is created on the first call and then
// reused with new text; a closed table or a row out of range shows nothing.
void Tadr_osoby_frame::pokaz_status(int source_row) {
  const int f = tadr.active() ? tadr.find_field("status") : -1;
  if (f < 0 || source_row < 0 || source_row >= tadr.record_count()) return;
  if (!pop_status) {
    // A plain frame holds the text: a pop-up closes on a click outside it or Escape only when
    // its own window widget gets them, which a text view would swallow.
    pop_status = new QFrame(this, Qt::Popup);
    pop_status->setObjectName("pop_status");
    pop_status->setFrameShape(QFrame::Box);
    pop_status->setFixedSize(390, 280);
    auto* l = new QVBoxLayout(pop_status);
    l->setContentsMargins(1, 1, 1, 1);
    pop_status_tekst = new QPlainTextEdit(pop_status);
    pop_status_tekst->setReadOnly(true);
    pop_status_tekst->setLineWrapMode(QPlainTextEdit::NoWrap);
    pop_status_tekst->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    l->addWidget(pop_status_tekst);
  }
  pop_status_tekst->setPlainText(QString::fromStdString(kit::to_text(tadr.cell(source_row, f))));
  // Under the status cell of the focused row, kept on the screen.
  auto* v = cx_view_adr->view();
  const QModelIndex i = v->currentIndex();
  // With no valid current cell the pop-up starts at the viewport's top left corner.
  QPoint p = v->viewport()->mapToGlobal(i.isValid() ? v->visualRect(i).bottomLeft() : QPoint(0, 0));
  if (const auto* ekran = screen()) {
    const QRect r = ekran->availableGeometry();
    // Keeps the pop-up's 390 by 280 inside the available area. With a left edge of 0 and a right
    // edge of 1919 the largest x is 1529, so a cell at 1800 opens it at 1529. The inner max covers
    // a screen smaller than the pop-up, because std::clamp must not get an upper bound below the
    // lower one.
    p.setX(std::clamp(p.x(), r.left(), std::max(r.left(), r.right() - 390)));
    p.setY(std::clamp(p.y(), r.top(), std::max(r.top(), r.bottom() - 280)));
  }
  pop_status->move(p);
  pop_status->show();
  pop_status_tekst->setFocus();
}

// Numbers all rows in display order from the value of the start box. Outside zaladuj() the
// before_post hook is in place, so the numbers are stored as well as shown. The focus is put back
// at the end because numbering walks through the table.
void Tadr_osoby_frame::wstaw_lp() {
  if (!tadr.active()) return;
  const int64_t biezacy = cx_view_adr->focused_key();
  cx_view_adr->begin_update();
  numeruj_adr(tadr, sort_order(0, false), cx_start_lp->value());
  cx_view_adr->end_update();
  cx_view_adr->refresh_indicator();
  if (biezacy) cx_view_adr->locate_key(biezacy);
}

// Decides the layout from the general option and the current user's own one, leaving the choice to
// uklad_adr(). A user value equal to the option's default counts as not set and is passed as
// nullopt.
int Tadr_osoby_frame::get_uklad_os() const {
  const int p = opcje_sesji().czytaj(opc::adr_oso_uklad);
  const int id = session().akt_user_id;
  const int u = opcje_sesji().czytaj(opc::adr_oso_uklad_usera, std::to_string(id));
  return uklad_adr(p, u == opc::adr_oso_uklad_usera.domyslna ? std::nullopt : std::optional<int>(u), id);
}

// Adapts the add buttons and the grouping to the layout: 1 offers main and neighbouring parcels
// separately, 0 a single button and no groups. Other values change nothing.
void Tadr_osoby_frame::ustaw_uklad() {
  const int u = get_uklad_os();
  if (u == 1) {
    mnu_dod_os->setText("Działka główna");
    mnu_dod_os->setToolTip("Dodaj osoby z działki głównej");
    mnu_dod_os_sas->setVisible(true);
    // Grouping needs the `iddg` field, which a closed table cannot supply; zaladuj() sets the
    // grouping again once there are rows.
    cx_view_adr->set_group_field(tadr.active() ? "iddg" : "", "Działka główna");
  } else if (u == 0) {
    mnu_dod_os->setText("Dodaj osoby");
    mnu_dod_os->setToolTip("Dodaj osoby z działek do listy adresowej");
    mnu_dod_os_sas->setVisible(false);
    cx_view_adr->set_group_field("");
  }
}

// Switches the layout only while the list is empty or closed, since rows are added with different
// `iddg` and `typ_adr` values in each layout. The choice is written both for the user and as the
// general option, and ustaw_uklad() then reads it back through get_uklad_os().
void Tadr_osoby_frame::ustaw_uklad_listy(int uklad) {
  if (tadr.active() && tadr.record_count() > 0) {
    m_k->informacja("Zmiana trybu działania jest możliwa tylko przy pustej liście adresowej");
    return;
  }
  opcje_sesji().ustaw(opc::adr_oso_uklad_usera, uklad, std::to_string(session().akt_user_id));
  opcje_sesji().ustaw(opc::adr_oso_uklad, uklad);
  ustaw_uklad();
}

// Counts the rows of main parcels, those with `typ_adr` 1. Callers use it to decide whether
// neighbours can be added yet; a closed table gives 0.
int Tadr_osoby_frame::ile_glownych() {
  int n = 0;
  if (!tadr.active()) return 0;
  const int f = tadr.find_field("typ_adr");
  for (int r = 0; r < tadr.record_count(); ++r)
    if (kit::to_text(tadr.cell(r, f)) == "1") ++n;
  return n;
}

void Tadr_osoby_frame::usun_wiersz() {
  const int64_t id = cx_view_adr->focused_key();
  // remove() acts on the table's current row, so the focused id is located first. Without a
  // positive id, or when the id is no longer in the table, nothing is asked or deleted.
  if (id <= 0 || !tadr.locate("id", {id})) return;
  if (!m_k->pytanie("Usunąć rekord?")) return;
  if (!tadr.remove()) {
    m_k->informacja("Nie udało się usunąć wiersza listy adresowej z projektu.");
    return;
  }
  // Closes the gap that the deleted row left in the numbering.
  wstaw_lp();
}

void Tadr_osoby_frame::mnu_clsClick() {
  if (!jest_projekt()) return;
  if (!m_k->pytanie("Na pewno usunąć wszystkie dane do adresowania?")) return;
  if (!usun_wszystkie_adr(*m_k->db)) m_k->informacja("Nie udało się usunąć listy adresowej z projektu.");
  // Loads even after a failed delete, so that the grid shows what the project really holds.
  zaladuj();
}

void Tadr_osoby_frame::mnu_1Click() {
  if (!tadr.active()) return;
  const QString plik = m_k->plik_zapisu("Adresy|*.adrk5", "adrk5");
  if (plik.isEmpty()) return;
  if (!zapisz_plik_adr(tadr, plik.toStdString())) m_k->informacja("Nie udało się zapisać pliku " + plik + ".");
}

// Imports a file of addresses into the project and then loads the list from there. The message and
// the row count are checked separately, so a result that carries both is reported and still used.
void Tadr_osoby_frame::dxBarButton4Click() {
  if (!jest_projekt()) return;
  const QString plik = m_k->plik_odczytu("Adresy|*.adrk5", "adrk5");
  if (plik.isEmpty()) return;
  const auto w = otworz_plik_adr(*m_k->db, plik.toStdString());
  if (!w.blad.empty()) m_k->informacja(QString::fromStdString(w.blad));
  if (w.wiersze > 0 && w.najmniejsze_lp) {
    const QSignalBlocker b(cx_start_lp);
    // The start number follows the smallest one in the file but never goes below 1: 12 stays 12,
    // and 0 becomes 1. As the signals are blocked, the option is stored by hand on the next line,
    // and zaladuj() does the numbering.
    cx_start_lp->setValue(std::max(1, *w.najmniejsze_lp));
    opcje_sesji().ustaw(opc::adr_start_lp, cx_start_lp->value());
  }
  zaladuj();
}

void Tadr_osoby_frame::mnu_dod_osClick(bool sasiednie) {
  if (!jest_projekt()) return;
  const int uklad = get_uklad_os();
  // Neighbours need a main parcel to belong to. When the list has none, a request for neighbours
  // opens the dialog for a main parcel instead.
  const bool glowna = !sasiednie || ile_glownych() == 0;
  QString iddg;
  if (const int r = cx_view_adr->focused_row(); r >= 0 && tadr.active())
    iddg = QString::fromStdString(kit::to_text(tadr.cell(r, tadr.find_field("iddg"))));
  // The dialog gets the focused row's `iddg` as its main parcel, and reloads this list through the
  // callback while it is still open.
  Tadr_osoby_dod_dlg d(m_k, uklad, glowna, iddg,
                       {.zaladuj_liste = [this] { zaladuj(); }, .zaznaczone_dzialki = m_u.zaznaczone_dzialki}, this);
  m_k->wykonaj(d);
  zaladuj();
}

// Adds an empty party row for filling in by hand. In the flat layout it goes in at once with
// `iddg` "U" and type 0; in the grouped layout a dialog first asks for the main parcel and the
// type.
void Tadr_osoby_frame::mnu_dod_oso_recClick() {
  if (!jest_projekt() || !tadr.active()) return;
  std::string iddg = "U";
  int typ = 0;
  if (get_uklad_os() == 1) {
    Tadr_osoby_dod_free_dlg d(*m_k->db, this);
    const bool sa_glowne = ile_glownych() > 0;
    (sa_glowne ? d.rb_typ_s : d.rb_typ_g)->setChecked(true);
    // Until the list holds a main parcel only the main type can be chosen, as a neighbour would
    // have no group to join. Once there is one, "neighbour" is preselected together with the
    // focused row's main parcel.
    d.rb_typ_s->setEnabled(sa_glowne);
    if (const int r = cx_view_adr->focused_row(); r >= 0 && sa_glowne)
      d.cx_sas->setCurrentText(QString::fromStdString(kit::to_text(tadr.cell(r, tadr.find_field("iddg")))));
    m_k->wykonaj(d);
    if (!d.ok) return;
    const bool g = d.rb_typ_g->isChecked();
    iddg = (g ? d.cx_g : d.cx_sas)->currentText().toStdString();
    typ = g ? 1 : 0;
  }
  tadr.append();
  tadr.set("koresp", true);
  tadr.set("iddg", iddg);
  tadr.set("typ_adr", static_cast<int64_t>(typ));
  if (!tadr.post()) {
    // A refused post leaves the new row in editing, so it is cancelled to remove it from the
    // table. before_post has already told the user about a failed store.
    tadr.cancel();
    return;
  }
  // The id is read after the post, when the row has been stored, and before wstaw_lp(), which may
  // move the table's current row.
  const int64_t id = tadr.as_int("id");
  wstaw_lp();
  cx_view_adr->locate_key(id);
}

void Tadr_osoby_frame::mnu_wstaw_do_zazClick() {
  if (!tadr.active()) return;
  Tadr_osoby_zaz_dlg d(m_k->db, this);
  m_k->wykonaj(d);
  if (!d.ok) return;
  // The keys are passed in display order, so values that depend on a row's place in the selection
  // follow what the user sees.
  wstaw_wartosci_adr(tadr, cx_view_adr->selected_keys(kit::ui::selection_order::display), d.wartosci());
}

void Tadr_osoby_frame::mnu_zaz_zmien_typ_adrClick() {
  if (!tadr.active()) return;
  Tadr_zmien_typ_adr_dlg d(this);
  m_k->wykonaj(d);
  if (!d.ok) return;
  zmien_typ_adr(tadr, cx_view_adr->selected_keys(kit::ui::selection_order::display), d.typ());
}

// Saves the marks as the keys klucz_zaznaczenia() gives for the rows, not as bare grid ids;
// mnu_zaz_openClick() compares with the same function, so the two must stay in step.
void Tadr_osoby_frame::mnu_zaz_saveClick() {
  if (!tadr.active()) return;
  const QString plik =
      m_k->plik_zapisu("Pliki z zaznaczeniem punktów|*.zazpoczta|Wszystkie pliki|*.*", ".zazpoczta");
  if (plik.isEmpty()) return;
  if (QFileInfo::exists(plik) && !m_k->pytanie("Plik istnieje. Zastąpić?")) return;
  std::vector<std::string> klucze;
  // klucz_zaznaczenia() works on the table's current row, so each id is located first; an id that
  // is not in the table is left out of the file.
  for (const int64_t id : cx_view_adr->selected_keys())
    if (tadr.locate("id", {id})) klucze.push_back(klucz_zaznaczenia(tadr));
  if (!zapisz_zaznaczenie(plik.toStdString(), klucze)) m_k->informacja("Nie udało się zapisać pliku " + plik + ".");
}

void Tadr_osoby_frame::mnu_zaz_openClick() {
  if (!tadr.active()) return;
  const QString plik =
      m_k->plik_odczytu("Pliki z zaznaczeniem punktów|*.zazpoczta|Wszystkie pliki|*.*", ".zazpoczta");
  if (plik.isEmpty()) return;
  const auto klucze = wczytaj_zaznaczenie(plik.toStdString());
  // An unreadable file is refused before the question about existing marks, so they survive a
  // failed load.
  if (!klucze) {
    m_k->informacja("Nie można odczytać pliku " + plik + ".");
    return;
  }
  // If the user keeps the existing marks, those from the file are added to them, because the loop
  // below only sets marks and does not clear any.
  if (cx_view_adr->marked_count() > 0 &&
      m_k->pytanie("Na liście adresowej są już zaznaczone wiersze. Czy chcesz je odznaczyć przed wczytaniem pliku?"))
    cx_view_adr->clear_marks();
  cx_view_adr->begin_update();
  for (const int row : cx_view_adr->display_order_rows()) {
    const int64_t id = cx_view_adr->key_of(row);
    // The test runs for each listed row, so when two rows share a key from the file, both are
    // marked; keys that match no row are ignored.
    if (tadr.locate("id", {id}) && klucze->contains(klucz_zaznaczenia(tadr))) cx_view_adr->set_marked(id, true);
  }
  cx_view_adr->end_update();
}

}  // namespace dira
