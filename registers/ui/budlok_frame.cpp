/*
 * Shows a project's buildings and premises in two linked lists, with an information sheet for the
 * row in focus, and turns sheets and lists into printouts, files and reports. A load fills the
 * tables behind the lists; after that a focus change arms Timer1, info_bud or info_lok gathers
 * m_karta, pokaz_karte renders it into m_doc, and odswiez_przegladarke hands it to the viewer once
 * the tab is visible. Reports take another path: a walk over one list fills m_raport, which is
 * rendered into m_doc_raportu and opened in a preview dialog. Loads, reports and the jump from a
 * premises to its building move rows under m_zajety, so the focus signals they raise arm no sheet.
 * The two question dialogs run through m_k->wykonaj and tell their outcome by their own ok flag.
 */
#include "registers/ui/budlok_frame.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QMessageBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include "common/katalogi.h"
#include "common/konwersje.h"
#include "common/ui/dialog_zapisu.h"
#include "common/session.h"
#include "common/ui/klepsydra.h"
#include "common/ui/operat_zastepczy.h"
#include "common/ui/rejestr_ramek.h"
#include "kit/io/ini.h"
#include "kit/pdf/ui/pdf_view.h"
#include "kit/report/export.h"
#include "kit/report/ui/preview.h"
#include "kit/ui/grid_view.h"
#include "kit/ui/lookup_combo.h"
#include "model/budynki_lista.h"
#include "model/operat_linki.h"
#include "model/rekordy.h"
#include "model/slowniki.h"
#include "registers/budynki_szablon.h"
#include "registers/ui/dzialki_kontekst.h"

namespace dira {

namespace {

using kit::mem::ftype;


// The hidden id column stays in the layout because the grid's focused key is matched against it in
// the table. Sorting on idb is redirected to idb_sort, and the tick marks switched on here are
// what mnu_pdf_zazClick reads through zaznaczone().
uklad_panelu uklad_budynkow() {
  return {.nazwa = "lista_bud",
          .nazwa_siatki = "view_bud",
          .nazwa_paska = "barm",
          .definicja = [](kit::mem::table& t) { def_tab_budynki_listy(t); },
          .kolumny = {{.pole = "idb", .tytul = "Id. budynku", .szerokosc = 230},
                      {.pole = "status", .tytul = "Status", .szerokosc = 160},
                      {.pole = "funkcja", .tytul = "Główna funkcja", .widoczna = false, .do_wyboru = false},
                      {.pole = "kst", .tytul = "Rodzaj wg KŚT", .szerokosc = 230},
                      {.pole = "kw", .tytul = "Numer KW", .szerokosc = 130},
                      {.pole = "pow_z", .tytul = "Pow. zabudowy", .szerokosc = 110},
                      {.pole = "id", .widoczna = false, .do_wyboru = false},
                      {.pole = "ijr", .tytul = "Id. jednostki rejestrowej", .szerokosc = 200},
                      {.pole = "adrt", .tytul = "Adres", .szerokosc = 220}},
          .klucze_sortu = {{"idb", "idb_sort"}},
          .znaczniki = true,
          .szukanie = szukanie_panelu{.zwloka_ms = 300},
          .nawigator = "[RecordIndex] z [RecordCount]"};
}

// No tick marks here: the export of ticked rows works on buildings. As in the buildings list, id
// is hidden and cannot be chosen, yet info_lok and budynek_lokalu find their row by it.
uklad_panelu uklad_lokali() {
  return {.nazwa = "lista_lok",
          .nazwa_siatki = "view_lok",
          .definicja = [](kit::mem::table& t) { def_tab_lokale_listy(t); },
          .kolumny = {{.pole = "idl", .tytul = "Id. lokalu", .szerokosc = 260},
                      {.pole = "rodzaj", .tytul = "Rodzaj lokalu", .szerokosc = 100},
                      {.pole = "kw", .tytul = "Numer KW", .szerokosc = 130},
                      {.pole = "pow_uz", .tytul = "Pow. użytkowa", .szerokosc = 110},
                      {.pole = "ijr", .tytul = "Id. jednostki rejestrowej", .szerokosc = 200},
                      {.pole = "id", .widoczna = false, .do_wyboru = false},
                      {.pole = "adrt", .tytul = "Adres", .szerokosc = 220}},
          .klucze_sortu = {{"idl", "idl_sort"}},
          .znaczniki = false,
          .szukanie = szukanie_panelu{.zwloka_ms = 300},
          .nawigator = "[RecordIndex] z [RecordCount]"};
}

/// The busy mark of a walk over a list.
struct zajety {
  // Held by reference, so the flag must outlive the mark. The destructor writes false rather than
  // the earlier value; two marks on one flag must therefore not be nested, or the inner one would
  // end the outer one's protection.
  bool& f;
  explicit zajety(bool& x) : f(x) { f = true; }
  ~zajety() { f = false; }
  zajety(const zajety&) = delete;
  zajety& operator=(const zajety&) = delete;
};

// The box has no parent on return; the caller must put it into a splitter or layout, which then
// owns it. The layout gives the box ownership of w.
QGroupBox* grupa(const QString& tytul, const char* nazwa, QWidget* w) {
  auto* g = new QGroupBox(tytul);
  g->setObjectName(nazwa);
  auto* l = new QVBoxLayout(g);
  l->setContentsMargins(2, 2, 2, 2);
  l->addWidget(w);
  return g;
}

}  // namespace

// --- the filter dialog ---

Tbudlok_filtr_dlg::Tbudlok_filtr_dlg(const kontekst& k, QWidget* parent) : QDialog(parent) {
  setObjectName("Tbudlok_filtr_dlg");
  setWindowTitle("Filtr budynków/lokali");
  tos.define({{"id", ftype::int32}, {"nazwa", ftype::text, 250}, {"ojma", ftype::text, 250}, {"adres", ftype::text, 250}});
  tos.create();
  // The subjects are copied into tos once, when the dialog is built, so the combo works on a
  // snapshot.
  for (const auto& p : podmioty_listy(k)) {
    tos.append();
    tos.set("id", p.id);
    tos.set("nazwa", p.nazwa);
    tos.set("ojma", p.rodzice);
    // One line in the drop-down.
    QString adres = QString::fromStdString(p.adres);
    adres.replace("\r\n", " ");
    tos.set("adres", adres.toStdString());
    tos.post();
  }
  tos.first();

  auto* zakres = new QGroupBox("Zakres:", this);
  auto* lz = new QVBoxLayout(zakres);
  rb_all = new QRadioButton("wszystkie budynki/lokale", zakres);
  rb_all->setObjectName("rb_all");
  rb_all->setChecked(true);
  rb_wl = new QRadioButton("będące własnością:", zakres);
  rb_wl->setObjectName("rb_wl");
  cx_wl = new kit::ui::lookup_combo(zakres);
  cx_wl->setObjectName("cx_wl");
  cx_wl->set_drop_down_rows(10);
  cx_wl->set_drop_down_width(420);
  cx_wl->set_incremental_contains(true);
  // Rows are keyed by id and show three columns whose widths add up to the drop-down's 420 (170 +
  // 100 + 150).
  cx_wl->bind(tos, "id", {"nazwa", "ojma", "adres"}, {170, 100, 150});
  // Starts with no subject chosen, so that switching to the owner option keeps OK disabled until
  // the user picks one.
  cx_wl->clear_choice();
  cx_wl->setMinimumWidth(300);
  auto* wl = new QHBoxLayout;
  wl->addWidget(rb_wl);
  wl->addWidget(cx_wl, 1);
  lz->addWidget(rb_all);
  lz->addLayout(wl);

  auto* przyciski = new QDialogButtonBox(this);
  auto* btn_ok = przyciski->addButton("OK", QDialogButtonBox::AcceptRole);
  btn_ok->setObjectName("btn_ok");
  przyciski->addButton("Anuluj", QDialogButtonBox::RejectRole)->setObjectName("btn_anuluj");
  // "będące własnością:" without a subject would list nothing: OK waits for the choice.
  auto odswiez = [this, btn_ok] { btn_ok->setEnabled(!rb_wl->isChecked() || cx_wl->currentIndex() >= 0); };
  connect(rb_wl, &QRadioButton::toggled, this, odswiez);
  // Picking a subject also selects the owner option. The explicit refresh is still needed when
  // that option was already on, since toggled is not emitted then.
  connect(cx_wl, &kit::ui::lookup_combo::key_changed, this, [this, odswiez] {
    if (cx_wl->currentIndex() >= 0) rb_wl->setChecked(true);
    odswiez();
  });
  connect(przyciski, &QDialogButtonBox::accepted, this, [this] {
    // The caller runs the dialog through a callback and sees no result code, so this flag is how
    // it tells OK from a cancel.
    ok = true;
    accept();
  });
  connect(przyciski, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* l = new QVBoxLayout(this);
  l->addWidget(zakres);
  l->addWidget(przyciski);
}

// The combo watches tos, which goes before the dialog's children would.
Tbudlok_filtr_dlg::~Tbudlok_filtr_dlg() { delete cx_wl; }

// Without the owner option the filter comes back with no subject. With it, podmiot is filled only
// for a chosen row with an id above 0.
filtr_budynkow Tbudlok_filtr_dlg::filtr() const {
  filtr_budynkow f;
  f.wlasciciel = rb_wl->isChecked();
  if (f.wlasciciel && cx_wl->currentIndex() >= 0) {
    // The combo's index is used directly as a row number of tos, so the table must keep the order
    // it had when it was bound.
    const int64_t id = var_int(tos.cell(cx_wl->currentIndex(), tos.find_field("id")));
    if (id > 0) f.podmiot = id;
  }
  return f;
}

// --- the reports' dialogs ---

Trap_zest_lok_dlg::Trap_zest_lok_dlg(QWidget* parent) : QDialog(parent) {
  setObjectName("Trap_zest_lok_dlg");
  setWindowTitle("Zestawienie lokali");
  rb_1 = new QRadioButton("dla budynku: ", this);
  rb_1->setObjectName("rb_1");
  rb_1->setChecked(true);
  rb_2 = new QRadioButton("wszystkie lokale", this);
  rb_2->setObjectName("rb_2");
  cx_adr = new QCheckBox("drukuj adresy osób", this);
  cx_adr->setObjectName("cx_adr");
  // Preset from the session, which the OK handler writes back; the next report in the session then
  // opens with the last accepted choice. A cancel leaves the session untouched.
  cx_adr->setChecked(session().opcje_usera.rap_adr_os);
  auto* przyciski = new QDialogButtonBox(this);
  przyciski->addButton("OK", QDialogButtonBox::AcceptRole)->setObjectName("btn_ok");
  przyciski->addButton("Anuluj", QDialogButtonBox::RejectRole)->setObjectName("btn_anuluj");
  connect(przyciski, &QDialogButtonBox::accepted, this, [this] {
    // The choice holds for this session's reports.
    session().opcje_usera.rap_adr_os = cx_adr->isChecked();
    ok = true;
    accept();
  });
  connect(przyciski, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* l = new QVBoxLayout(this);
  l->addWidget(rb_1);
  l->addWidget(rb_2);
  l->addWidget(cx_adr);
  l->addWidget(przyciski);
}

// The document is kept by reference, so it must outlive the dialog; pokaz_raport passes a member
// of the frame. The title also serves as the export name and as the name of the temporary PDF, so
// it has to be usable as a file name.
Tbudlok_podglad_dlg::Tbudlok_podglad_dlg(const QString& tytul, kit::report::prepared_document& doc, kit::db::store* db,
                                         QWidget* parent)
    : QDialog(parent), dokument(doc) {
  setObjectName("Tbudlok_podglad_dlg");
  setWindowTitle(tytul);
  resize(1150, 800);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  auto* p = new kit::report::preview(this);
  p->setObjectName("frxPreview");
  l->addWidget(p);
  p->set_export_name(tytul);
  connect(p, &kit::report::preview::export_failed, this,
          [this](const QString& plik) { QMessageBox::warning(this, "DIRA.k5", "Nie mogę zapisać pliku " + plik); });
  auto* operat = p->add_toolbar_action("Zapisz do operatu");
  operat->setObjectName("mnu_do_operatu");
  connect(operat, &QAction::triggered, this, [this, db, tytul] {
    // Without an open project or any pages there is nothing to file, and the command ends
    // silently.
    if (!db || dokument.page_count() == 0) return;
    const auto plik = std::filesystem::path(dir_user) / "tmp" / (tytul.toStdString() + ".pdf");
    std::error_code ec;
    // The error code is not examined here: the result of the PDF export below decides whether the
    // user gets a warning.
    std::filesystem::create_directories(plik.parent_path(), ec);
    if (!kit::report::export_pdf(dokument, plik, {.title = tytul})) {
      QMessageBox::warning(this, "DIRA.k5", QString::fromStdString("Nie mogę zapisać pliku " + plik.string()));
      return;
    }
    // The services are set up for this window and project before the file is handed over. The
    // toast appears only when plik_do_operatu returns a value above 0.
    zapewnij_uslugi_operatu(this, db);
    if (plik_do_operatu(session(), plik.string(), tytul.toStdString()) > 0) toast("Raport zapisano w operacie.");
  });
  p->show_document(&dokument);
  // A zero delay runs this after control returns to the event loop, when the dialog can have its
  // real size. With p as the context object, the call is dropped if the preview is destroyed
  // first.
  QTimer::singleShot(0, p, &kit::report::preview::fit_page_width);
}

// --- the frame ---

Tbudlok_frame::Tbudlok_frame(std::shared_ptr<kontekst_rejestrow> k, QWidget* parent)
    : QWidget(parent), m_k(std::move(k)) {
  setObjectName("fbudlok");
  m_bud = new panel_rejestru(uklad_budynkow());
  m_lok = new panel_rejestru(uklad_lokali());
  // The premises list has no commands of its own: its bar stays out of sight.
  m_lok->pasek()->hide();
  // The tables hold status codes as text; the grids show these labels instead, so \"1\" appears as
  // \"wybudowany\".
  for (auto* p : {m_bud, m_lok}) {
    p->siatka()->set_value_texts("status", {{"1", "wybudowany"}, {"2", "w budowie"}, {"3", "objęty nakazem rozbiórki"},
                                            {"4", "projektowany"}});
  }
  m_lok->siatka()->set_value_texts("rodzaj", {{"1", "mieszkalny"}, {"2", "niemieszkalny"}});
  // The focus flag is set before the call because mnu_pokazClick uses it to decide which list
  // supplies the object.
  connect(m_bud->siatka(), &kit::ui::grid_view::row_double_clicked, this, [this] {
    m_lok_fokus = false;
    mnu_pokazClick();
  });
  connect(m_lok->siatka(), &kit::ui::grid_view::row_double_clicked, this, [this] {
    m_lok_fokus = true;
    mnu_pokazClick();
  });
  // While m_zajety is set the signal comes from code, not the user, so neither the focus flag nor
  // the timer may change.
  connect(m_bud->siatka(), &kit::ui::grid_view::focused_row_changed, this, [this] {
    if (m_zajety) return;
    m_lok_fokus = false;
    uzbroj(1);
  });
  connect(m_lok->siatka(), &kit::ui::grid_view::focused_row_changed, this, [this] {
    if (m_zajety) return;
    m_lok_fokus = true;
    uzbroj(2);
  });
  // Scrolling through a list builds one sheet, once the focus rests.
  Timer1.setSingleShot(true);
  // Each focus change restarts the 150 ms. With changes at 0, 100 and 200 ms, one sheet is built,
  // at about 350 ms.
  Timer1.setInterval(150);
  // m_rodzaj_karty holds the kind armed last; its initial 0 builds nothing.
  connect(&Timer1, &QTimer::timeout, this, [this] {
    if (m_rodzaj_karty == 1) info_bud();
    if (m_rodzaj_karty == 2) info_lok();
  });

  m_podzial = new QSplitter(Qt::Vertical, this);
  m_podzial->setObjectName("cxspltr1");
  m_podzial->addWidget(grupa("Budynki", "gb_bud", m_bud));
  m_podzial->addWidget(grupa("Lokale", "gb_lok", m_lok));
  // Extra height is shared 2 to 1 between buildings and premises; the outer splitter shares extra
  // width 3 to 2 between the lists and the sheet.
  m_podzial->setStretchFactor(0, 2);
  m_podzial->setStretchFactor(1, 1);
  m_miejsce_pdf = new QWidget(this);
  m_miejsce_pdf->setObjectName("pnl_pdf");
  auto* lp = new QVBoxLayout(m_miejsce_pdf);
  lp->setContentsMargins(0, 0, 0, 0);
  m_podzial_karty = new QSplitter(Qt::Horizontal, this);
  // Unnamed: the lists' commands keep their place in the window's paths.
  m_podzial_karty->addWidget(m_podzial);
  m_podzial_karty->addWidget(m_miejsce_pdf);
  m_podzial_karty->setStretchFactor(0, 3);
  m_podzial_karty->setStretchFactor(1, 2);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(m_podzial_karty);
  // Must come after both panels exist, since the commands are added to m_bud and their conditions
  // read the two tables.
  zbuduj_polecenia();
}

Tbudlok_frame::~Tbudlok_frame() = default;

// Puts the commands of both lists on the buildings bar. Each carries a dostepne condition, and
// odswiez_polecenia is called after loading, closing or building a sheet so that the buttons match
// the new state.
void Tbudlok_frame::zbuduj_polecenia() {
  auto& b = *m_bud;
  auto jest_projekt = [this] { return m_k->db != nullptr; };
  auto* wczytaj = b.dodaj({.tytul = "Wczytaj", .nazwa = "mnu_zaladuj", .wykonaj = [this] { mnu_zaladujClick(); },
                           .dostepne = jest_projekt});
  wczytaj->setToolTip("Załaduj dane z bazy");
  b.dodaj({.tytul = "Pokaż na mapie", .nazwa = "mnu_pokaz", .wykonaj = [this] { mnu_pokazClick(); },
           .dostepne = [this] { return m_k->db && tbud().active() && tbud().record_count() > 0; }});
  b.separator();
  // Makes a condition for one list: a project is open, and the list's table is active and has at
  // least one row.
  auto lista = [this](panel_rejestru* p) {
    return [this, p] { return m_k->db && p->tabela().active() && p->tabela().record_count() > 0; };
  };
  // Depends on the pages in m_doc, so printing and saving follow the sheet rather than the lists.
  auto jest_karta = [this] { return m_k->db && m_doc.page_count() > 0; };
  QMenu* rap = b.menu("Raporty", "mnu_rap");
  if (auto* a = b.akcja_menu(rap)) a->setObjectName("mnu_rap_btn");
  b.dodaj({.menu = "Raporty",
           .tytul = "Zestawienie budynków",
           .nazwa = "mnu_rap_bud",
           .wykonaj = [this] { mnu_raportClick(); },
           .dostepne = lista(m_bud)})
      ->setToolTip("Zestawienie wczytanych budynków wraz z informacją o właścicielach");
  b.dodaj({.menu = "Raporty",
           .tytul = "Zestawienie lokali",
           .nazwa = "mnu_rap_lok",
           .wykonaj = [this] { mnu_rap_lokClick(); },
           .dostepne = lista(m_lok)});
  b.dodaj({.menu = "Raporty",
           .tytul = "Podsumowanie budynków ze względu na funkcję (rodzaj wg KŚT)",
           .nazwa = "mnu_rap_kst",
           .wykonaj = [this] { mnu_rap_podsumowanieClick(); },
           .dostepne = lista(m_bud)});
  auto* druk = b.dodaj(
      {.tytul = "Drukuj", .nazwa = "mnu_druk1", .wykonaj = [this] { mnu_druk1Click(); }, .dostepne = jest_karta});
  druk->setToolTip("Drukuj informację o budynku/lokalu");
  QMenu* zapis = b.menu("Zapisz", "mnu_save");
  if (auto* a = b.akcja_menu(zapis)) a->setToolTip("Zapisz informację o budynku/lokalu do pliku");
  b.dodaj({.menu = "Zapisz",
           .tytul = "PDF",
           .nazwa = "mnu_pdf",
           .wykonaj = [this] { zapisz_karte(format_karty::pdf); },
           .dostepne = jest_karta});
  // Enabled as soon as the list has rows, even with none ticked; mnu_pdf_zazClick then asks the
  // user to tick some.
  b.dodaj({.menu = "Zapisz",
           .tytul = "PDF (zaznaczone budynki)",
           .nazwa = "mnu_pdf_zaz",
           .wykonaj = [this] { mnu_pdf_zazClick(); },
           .dostepne = [this] { return m_k->db && tbud().active() && tbud().record_count() > 0; }});
  b.dodaj({.menu = "Zapisz",
           .tytul = "RTF",
           .nazwa = "mnu_rtf",
           .wykonaj = [this] { zapisz_karte(format_karty::rtf); },
           .dostepne = jest_karta});
  b.dodaj({.menu = "Zapisz",
           .tytul = "DOCX",
           .nazwa = "mnu_docx",
           .wykonaj = [this] { zapisz_karte(format_karty::docx); },
           .dostepne = jest_karta});
  // A right click on the bar opens no menu and, under this policy, is not passed on to the parent
  // either.
  b.pasek()->setContextMenuPolicy(Qt::PreventContextMenu);
  b.odswiez_polecenia();
}

// Returns a copy of the session bound to this project's database, so a caller may change options
// for one run without touching the session.
kontekst Tbudlok_frame::kont() const {
  kontekst k = session();
  k.Database = m_k->db;
  return k;
}

// Needs the window at its real size, because both defaults and limits come from it. For a window
// 1500 wide and 900 high with nothing stored, the lists get 1500 / 3 * 2 = 1000 of the width and
// the premises 900 / 3 = 300 of the height.
void Tbudlok_frame::init() {
  m_bud->odswiez_polecenia();
  const auto ini = kit::io::ini_file::load(m_k->dir_user / "opcje.ini");
  const QWidget* okno = window();
  int szer = ini.read_int("Wyglad", "budlok_pnl_grid", 0);
  int wys = ini.read_int("Wyglad", "budlok_grd_lok", 0);
  if (szer <= 0) szer = okno->width() / 3 * 2;
  if (wys <= 0) wys = okno->height() / 3;
  // A size that would leave no room for the sheet or the buildings stays as it is.
  if (szer < okno->width() - 32) {
    // The splitter may not have been laid out yet, so the larger of its own width and the window's
    // is divided.
    const int razem = std::max(m_podzial_karty->width(), okno->width());
    m_podzial_karty->setSizes({szer, std::max(razem - szer, 1)});
  }
  if (wys < okno->height() - 128) {
    const int razem = std::max(m_podzial->height(), okno->height());
    // The stored height belongs to the premises list, the lower pane, hence the second place;
    // buildings take the rest.
    m_podzial->setSizes({std::max(razem - wys, 1), wys});
  }
}

void Tbudlok_frame::close_frame() {
  const auto plik = m_k->dir_user / "opcje.ini";
  // The existing file is read first so that settings written by others survive the save.
  auto ini = kit::io::ini_file::load(plik);
  // A missing pane yields 0, which init treats as not stored and replaces with its default.
  ini.write("Wyglad", "budlok_pnl_grid", std::to_string(m_podzial_karty->sizes().value(0)));
  ini.write("Wyglad", "budlok_grd_lok", std::to_string(m_podzial->sizes().value(1)));
  ini.save(plik);
}

void Tbudlok_frame::zamknij() {
  // Stopped first, so that a waiting sheet is not built from tables that are being closed.
  Timer1.stop();
  m_doc.clear();
  if (m_pdf) m_pdf->clear();
  tbud().close();
  tlok().close();
  // The closed tables get their column definitions again, ready for the next project's load.
  def_tab_budynki_listy(tbud());
  def_tab_lokale_listy(tlok());
  // Makes the next load bring in the premises even when it asks for a single building.
  m_lokale_wczytane = false;
  m_bud->odswiez_polecenia();
}

// An idbud of 1 or more skips the dialog. Where no wykonaj callback is set, the dialog's ok stays
// false and this counts as a cancel.
void Tbudlok_frame::zaladuj(int64_t idbud) {
  if (!m_k->db) {
    if (m_k->informacja) m_k->informacja("Brak otwartego projektu!");
    return;
  }
  if (idbud >= 1) return zaladuj_z_filtrem({}, idbud);
  Tbudlok_filtr_dlg dlg(kont(), this);
  if (m_k->wykonaj) m_k->wykonaj(dlg);
  if (!dlg.ok) return;
  zaladuj_z_filtrem(dlg.filtr());
}

void Tbudlok_frame::zaladuj_z_filtrem(const filtr_budynkow& f, int64_t idbud) {
  if (!m_k->db) return;
  klepsydra kl;
  const kontekst k = kont();
  // An empty optional stands for no restriction by unit; loading a single building passes one to
  // both lists, whatever the filter says.
  const auto jednostki = jednostki_filtra(k, f);
  bool ok = true;
  {
    zajety z(m_zajety);
    ok = zaladuj_budynki(k, tbud(), idbud >= 1 ? std::nullopt : jednostki, idbud);
    const kodek_obj& schemat = kodek(k);
    m_bud->podpisy_kodow("kst", [&schemat](std::string_view kod) { return bud_rodzaj_opis(kod, schemat); });
    m_bud->podpisy_kodow("funkcja", bud_funkcja_podpis);
    // A single-building load keeps premises that are already there. If none were loaded since the
    // project opened, they are read without a filter.
    if (idbud < 1 || !m_lokale_wczytane) {
      // The load stands before && ok so that the premises are still read when the buildings
      // failed, while the earlier failure is kept in the result.
      ok = zaladuj_lokale(k, tlok(), idbud >= 1 ? std::nullopt : jednostki) && ok;
      m_lokale_wczytane = true;
    }
    if (!ok && m_k->toast) m_k->toast("Wystąpił błąd połączenia z bazą danych!");
    // The first row of each list in focus.
    m_bud->siatka()->focus_display_row(0);
    m_lok->siatka()->focus_display_row(0);
    m_lok_fokus = false;
  }
  // The first building's sheet.
  Timer1.stop();
  // Called outside the block above because info_bud returns at once while m_zajety is set. It is
  // direct, without the 150 ms wait.
  info_bud();
  m_bud->odswiez_polecenia();
}

// Builds no sheet itself: the row change reaches the focus handler, which arms the timer. For that
// reason m_zajety is not set here, unlike in info_lok.
bool Tbudlok_frame::przejdz_do(int64_t id) {
  if (!tbud().active() || !m_bud->siatka()->locate_key(id)) return false;
  m_lok_fokus = false;
  return true;
}

void Tbudlok_frame::uzbroj(int rodzaj) {
  // Stored before the start, and overwritten by a later change: a building row followed within 150
  // ms by a premises row ends in the premises sheet alone.
  m_rodzaj_karty = rodzaj;
  Timer1.start();
}

// Quietly does nothing without a project, during a walk, or with no rows.
void Tbudlok_frame::info_bud() {
  if (!m_k->db || m_zajety || !tbud().active() || tbud().record_count() == 0) return;
  const int64_t id = m_bud->siatka()->focused_key();
  // The grid's focus and the table's current record are separate. locate brings the table to the
  // focused row, and the as_text reads below depend on it.
  if (id <= 0 || !tbud().locate("id", {kit::value(id)})) return;
  dane_karty_budynku(kont(), id, tbud().as_text("jrb"), m_karta);
  // Kept beside m_karta because nazwa_pliku_karty builds the suggested file name from it.
  m_id_karty = tbud().as_text("idb");
  pokaz_karte();
}

void Tbudlok_frame::info_lok() {
  if (!m_k->db || m_zajety || !tlok().active() || tlok().record_count() == 0) return;
  const int64_t id = m_lok->siatka()->focused_key();
  if (id <= 0 || !tlok().locate("id", {kit::value(id)})) return;
  const std::string jrl = tlok().as_text("jrl");
  dane_karty_lokalu(kont(), id, jrl, m_karta);
  m_id_karty = tlok().as_text("idl");
  // The buildings list follows to the premises' building without building its sheet.
  if (const int64_t b = budynek_lokalu(); b > 0) {
    // The mark keeps this move from arming the building's sheet and from clearing m_lok_fokus,
    // which would make the map command act on the wrong list.
    zajety z(m_zajety);
    m_bud->siatka()->locate_key(b);
  }
  pokaz_karte();
}

kit::pdf::pdf_view* Tbudlok_frame::pdf() {
  // Made with the first sheet shown: Qt PDF keeps a loader thread for good once it is used.
  if (!m_pdf) {
    m_pdf = new kit::pdf::pdf_view(m_miejsce_pdf);
    m_pdf->setObjectName("cxpdf_1");
    m_miejsce_pdf->layout()->addWidget(m_pdf);
  }
  return m_pdf;
}

// Expects m_karta and m_id_karty to be set by info_bud or info_lok. The lokal field selects the
// building or the premises template.
void Tbudlok_frame::pokaz_karte() {
  const kontekst k = kont();
  auto t = kit::report::report_template::load(szablon_karty(dir_dane, m_karta.lokal));
  // Cleared before the template is checked, so that a missing template cannot leave the previous
  // object's pages to be printed or saved under the new name.
  m_doc.clear();
  if (!t) {
    if (m_k->toast) m_k->toast("Brak szablonu " + QString::fromStdString(szablon_karty(dir_dane, m_karta.lokal).string()));
    return;
  }
  przygotuj_karte(k, m_karta, *t, m_doc, false);
  m_bud->odswiez_polecenia();
  // Marks the viewer as out of date; without it the next call would return early and keep the old
  // sheet on screen.
  m_w_przegladarce = false;
  odswiez_przegladarke();
}

// Catches up with a sheet built while the tab was hidden. Qt makes the children visible before
// sending this event, so the visibility test in odswiez_przegladarke already passes.
void Tbudlok_frame::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  odswiez_przegladarke();
}

void Tbudlok_frame::odswiez_przegladarke() {
  // The viewer is drawn only while the tab shows.
  if (m_w_przegladarce || m_doc.page_count() == 0 || !m_miejsce_pdf->isVisible()) return;
  // Set before the export, so a failed one is not repeated at every show of the tab; the next
  // sheet resets it.
  m_w_przegladarce = true;
  if (auto bajty = kit::report::export_pdf(m_doc, {.title = "Informacja z EGiB"})) {
    pdf()->load(std::move(*bajty));
    pdf()->fit_width();
  }
}

void Tbudlok_frame::mnu_druk1Click() {
  if (m_doc.page_count() > 0) kit::report::print(m_doc, this);
}

// Writes without asking anything and reports failure by false, also when no sheet has been built.
// The other overload adds the file dialog and the messages.
bool Tbudlok_frame::zapisz_karte(const std::filesystem::path& plik, format_karty f) const {
  if (m_doc.page_count() == 0) return false;
  switch (f) {
    case format_karty::pdf:
      return kit::report::export_pdf(m_doc, plik, {.title = "Informacja z EGiB"});
    case format_karty::rtf:
      return kit::report::export_office(m_doc, plik, kit::report::office_format::rtf);
    case format_karty::docx:
      return kit::report::export_office(m_doc, plik, kit::report::office_format::docx);
  }
  return false;
}

// The dira:: prefix is required: inside the class the plain name finds this member, which takes no
// argument, and hides the free function.
std::string Tbudlok_frame::nazwa_pliku_karty() const { return dira::nazwa_pliku_karty(m_id_karty); }

void Tbudlok_frame::zapisz_karte(format_karty f) {
  if (m_doc.page_count() == 0) return;
  struct opis {
    const char *tytul, *rozszerzenie, *filtr;
  };
  const opis o = f == format_karty::pdf   ? opis{"Zapisz jako PDF", ".pdf", "Pliki PDF (*.pdf)"}
                 : f == format_karty::rtf ? opis{"Zapisz jako RTF", ".rtf", "Pliki RTF (*.rtf)"}
                                          : opis{"Zapisz jako DOCX", ".docx", "Pliki DOCX (*.docx)"};
  const QString plik = plik_do_zapisu(this, o.tytul, QString::fromStdString(nazwa_pliku_karty()) + o.rozszerzenie, o.filtr);
  if (plik.isEmpty()) return;
  // PDF is written without the office package, so only the other two formats are held back by its
  // absence.
  if (f != format_karty::pdf && !kit::report::office_available()) {
    if (m_k->informacja) m_k->informacja("Zapis do tego formatu wymaga pakietu LibreOffice.");
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The path argument selects the overload that writes the file. The wait cursor is restored
  // before the message below, so the user does not answer it under a busy pointer.
  const bool ok = zapisz_karte(plik.toStdString(), f);
  QApplication::restoreOverrideCursor();
  if (!ok && m_k->informacja) m_k->informacja("Nie mogę zapisać pliku " + plik);
}

// Collects every sheet in a local document and writes the file last, so a sheet that fails leaves
// 0 and no file written. Three buildings with two pages each give 6.
int Tbudlok_frame::eksport_kart(const std::vector<int64_t>& ids, const std::filesystem::path& plik) {
  auto t = kit::report::report_template::load(szablon_karty(dir_dane, false));
  if (!t || !m_k->db) return 0;
  const kontekst k = kont();
  kit::report::prepared_document wszystkie;
  // Local data instead of m_karta, which keeps the displayed sheet and its data as they are.
  dane_karty d;
  for (const int64_t id : ids) {
    // Moves the table's current record. A building missing from the list still gets its sheet,
    // with an empty jrb.
    const std::string jrb = tbud().locate("id", {kit::value(id)}) ? tbud().as_text("jrb") : std::string();
    dane_karty_budynku(k, id, jrb, d);
    // The last argument is true here, where the pages of successive buildings gather in one
    // document, and false in pokaz_karte, which renders a single sheet.
    if (!przygotuj_karte(k, d, *t, wszystkie, true)) return 0;
  }
  if (wszystkie.page_count() == 0 || !kit::report::export_pdf(wszystkie, plik, {.title = "Informacja z EGiB"})) return 0;
  return wszystkie.page_count();
}

// m_raport must be filled by the caller beforehand. The pages go into a member, so
// dokument_raportu() still returns them after the preview is closed.
void Tbudlok_frame::pokaz_raport(rodzaj_raportu_budynkow r, const QString& tytul) {
  auto t = kit::report::report_template::load(szablon_raportu_budynkow(dir_dane, r));
  m_doc_raportu.clear();
  if (!t) {
    if (m_k->informacja)
      m_k->informacja("Brak szablonu " + QString::fromStdString(szablon_raportu_budynkow(dir_dane, r).string()));
    return;
  }
  przygotuj_raport_budynkow(m_raport, *t, m_doc_raportu);
  Tbudlok_podglad_dlg dlg(tytul, m_doc_raportu, m_k->db, this);
  if (m_k->wykonaj) m_k->wykonaj(dlg);
}

/// A report's walk over the lists: the busy mark, and each list's focused row back afterwards
/// (the walk reloads the grids).
struct Tbudlok_frame::przebieg_list {
  Tbudlok_frame& f;
  // Declared before the two keys, so the mark is already set when they are read.
  zajety z;
  int64_t bud, lok;
  explicit przebieg_list(Tbudlok_frame& x)
      : f(x), z(x.m_zajety), bud(x.m_bud->siatka()->focused_key()), lok(x.m_lok->siatka()->focused_key()) {}
  // Has to be called while the object is alive: the destructor clears the mark but moves nothing,
  // and restoring rows after that would arm a sheet. A key of 0 or less means no row was in focus.
  void przywroc() {
    if (bud > 0) f.m_bud->siatka()->locate_key(bud);
    if (lok > 0) f.m_lok->siatka()->locate_key(lok);
  }
};

void Tbudlok_frame::mnu_raportClick() {
  // The checks repeat the command's own condition because the method is public and can be called
  // without the button.
  if (!m_k->db || !tbud().active() || tbud().record_count() == 0) return;
  {
    // The inner block ends before the preview opens, so lists react to focus again and the busy
    // sign is gone while the user reads the report.
    przebieg_list z(*this);
    klepsydra kl;
    zestawienie_budynkow(kont(), tbud(), m_raport);
    z.przywroc();
  }
  pokaz_raport(rodzaj_raportu_budynkow::budynki, "Zestawienie budynków");
}

void Tbudlok_frame::mnu_rap_lokClick() {
  if (!m_k->db || !tlok().active() || tlok().record_count() == 0) return;
  Trap_zest_lok_dlg dlg(this);
  std::string gml_bud;
  if (tbud().active()) {
    const int64_t id = m_bud->siatka()->focused_key();
    if (id > 0 && tbud().locate("id", {kit::value(id)})) {
      // Read before the dialog runs: the gml_id limits the report to the focused building, while
      // idb only completes the option's label.
      gml_bud = tbud().as_text("gml_id");
      dlg.rb_1->setText("dla budynku: " + QString::fromStdString(tbud().as_text("idb")));
    }
  }
  if (m_k->wykonaj) m_k->wykonaj(dlg);
  if (!dlg.ok) return;
  {
    przebieg_list z(*this);
    klepsydra kl;
    kontekst k = kont();
    k.opcje_usera.rap_adr_os = dlg.cx_adr->isChecked();
    // The first option passes the building's gml_id; nullopt asks for all premises in the list.
    zestawienie_lokali(k, tlok(), dlg.rb_1->isChecked() ? std::optional<std::string>(gml_bud) : std::nullopt, m_raport);
    z.przywroc();
  }
  pokaz_raport(rodzaj_raportu_budynkow::lokale, "Zestawienie lokali");
}

void Tbudlok_frame::mnu_rap_podsumowanieClick() {
  if (!m_k->db || !tbud().active() || tbud().record_count() == 0) return;
  const kontekst k = kont();
  // The summary needs a schema that has the KŚT building kind, so this is checked before the walk
  // and the user is told why nothing opens.
  if (!kodek(k).cechy().rodzaj_budynku_kst) {
    if (m_k->informacja) m_k->informacja("Raport działa tylko dla GML w wersji 2021");
    return;
  }
  {
    przebieg_list z(*this);
    klepsydra kl;
    podsumowanie_kst(k, tbud(), m_raport);
    z.przywroc();
  }
  pokaz_raport(rodzaj_raportu_budynkow::kst, "Podsumowanie budynków wg KŚT");
}

void Tbudlok_frame::mnu_pdf_zazClick() {
  if (!m_k->db || !tbud().active()) return;
  const auto ids = m_bud->zaznaczone();
  if (ids.empty()) {
    if (m_k->informacja) m_k->informacja("Proszę zaznaczyć budynki do wydruku!");
    return;
  }
  // With no save callback the name stays empty, which ends the command just like a cancelled file
  // dialog.
  const QString plik = m_k->plik_zapisu ? m_k->plik_zapisu("Pliki PDF|*.pdf", ".pdf") : QString();
  if (plik.isEmpty()) return;
  // The sheet beside the lists stays as it is meanwhile.
  klepsydra kl;
  // 0 pages is the one failure signal of eksport_kart, whether a template, a sheet or the file was
  // the cause.
  if (eksport_kart(ids, plik.toStdString()) == 0) {
    if (m_k->informacja) m_k->informacja("Nie mogę zapisać pliku " + plik);
    return;
  }
  if (m_k->toast) m_k->toast("Eksport zakończony.");
}

// Follows the premises' bud field to the building with the same gml_id and returns that row's id.
// It gives 0 when no premises is in focus, the link is empty, or the building is not among those
// loaded, for example because of the filter.
int64_t Tbudlok_frame::budynek_lokalu() const {
  // The casts are there because tlok() and tbud() are not const. The lookups do move the current
  // record of both tables, so a caller must read what it needs from them first, as info_lok does
  // with jrl.
  auto& tl = const_cast<Tbudlok_frame*>(this)->tlok();
  auto& tb = const_cast<Tbudlok_frame*>(this)->tbud();
  const int64_t id = m_lok->siatka()->focused_key();
  if (id <= 0 || !tl.locate("id", {kit::value(id)})) return 0;
  const std::string bud = tl.as_text("bud");
  if (bud.empty() || !tb.locate("gml_id", {kit::value(bud)})) return 0;
  return tb.as_int("id");
}

void Tbudlok_frame::mnu_pokazClick() {
  // Rows in the buildings table are required for a premises too, since its building is looked up
  // there.
  if (!m_k->db || !tbud().active() || tbud().record_count() == 0) return;
  const int64_t id = m_lok_fokus ? budynek_lokalu() : m_bud->siatka()->focused_key();
  if (id <= 0) return;
  const bool na_mapie = m_k->mapa.pokaz_obiekt(*m_k->db, id);
  // Only an object the map really showed becomes its last one; the callback below is told the
  // result in both cases.
  if (na_mapie) m_k->mapa.ustaw_ostatni(id);
  m_k->pokazany_na_mapie(id, na_mapie);
}

}  // namespace dira
