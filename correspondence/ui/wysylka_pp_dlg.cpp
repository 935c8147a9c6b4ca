/*
 * Builds address sheets for postal bulk-mailing services from the recipients' list and writes them
 * to XLS, ZIP or CSV files, and reads posting numbers back into that list. The two dialogs share a
 * base that loads a template, shows it for editing and displays the generated sheet. Data runs
 * from the frame's `tadr` through `adresaci_pp` into a sheet builder, then into `arkusz`, which is
 * what gets shown and saved. A template must be loaded before `make_xls` does anything, and the
 * ZIP export uses the batch left by the last `make_xls`.
 */
#include "correspondence/ui/wysylka_pp_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <system_error>

#include "common/katalogi.h"
#include "common/session.h"
#include "common/ui/kontekst_panelu.h"
#include "correspondence/opcje_wpisy.h"
#include "correspondence/ui/adr_osoby_frame.h"
#include "kit/text/rich_document.h"
#include "correspondence/sledzenie.h"
#include "kit/ui/grid_view.h"
#include "model/opcje_wpisy.h"

namespace dira {

namespace fs = std::filesystem;

namespace {

// The length is passed explicitly because a string_view need not end with a null character.
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Wait cursor for the life of a scope, so early returns restore it too. Qt stacks override
// cursors, hence each set needs exactly one restore; a copy would restore twice, which is why
// copying is deleted.
struct klepsydra {
  klepsydra() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~klepsydra() { QApplication::restoreOverrideCursor(); }
  klepsydra(const klepsydra&) = delete;
  klepsydra& operator=(const klepsydra&) = delete;
};

// Gives the first sheet of a workbook, or nothing when the path is no regular file, the load fails
// or the workbook has no sheets. The `error_code` overload makes an inaccessible path count as
// absent instead of throwing. Callers treat all these cases alike, as "no template".
std::optional<kit::io::sheet> wczytaj_arkusz(const fs::path& p) {
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) return std::nullopt;
  auto wb = kit::io::workbook::load(p);
  if (!wb || wb->sheet_count() == 0) return std::nullopt;
  return wb->at(0);
}

std::string id_pracy() { return opcje_albo_brak(session().opcje).czytaj(opc::id_pracy); }

}  // namespace

// Builds the two tabs and loads the template. The layout installed here must stay a QVBoxLayout:
// the derived constructors cast `layout()` to it and insert their button panel at index 0, above
// the tabs.
Tarkusz_pp_dlg::Tarkusz_pp_dlg(std::shared_ptr<kontekst_panelu> k, Tadr_osoby_frame* fa, foldery_pp f, QString tytul,
                               std::string plik_szablonu, QWidget* parent)
    : QDialog(parent), m_k(std::move(k)), m_fa(fa), m_f(std::move(f)), m_szablon(std::move(plik_szablonu)) {
  setWindowTitle(tytul);
  resize(1100, 600);
  tabs = new QTabWidget(this);
  dane = new QTableWidget(tabs);
  // Read-only, so the table can't drift from `arkusz`, which is what the saving methods write.
  dane->setEditTriggers(QAbstractItemView::NoEditTriggers);
  auto* strona_wzoru = new QWidget(tabs);
  auto* lw = new QVBoxLayout(strona_wzoru);
  wzor = new QTableWidget(strona_wzoru);
  lw->addWidget(wzor, 1);
  auto* zapisz = new QPushButton("Zapisz", strona_wzoru);
  lw->addWidget(zapisz, 0, Qt::AlignLeft);
  connect(zapisz, &QPushButton::clicked, this, [this] { btn_saveClick(); });
  tabs->addTab(dane, "Dane do wysyłki");
  tabs->addTab(strona_wzoru, "Szablon XLS");
  auto* l = new QVBoxLayout(this);
  l->addWidget(tabs, 1);
  // The user's own template is preferred; the shared one is only read.
  auto t = wczytaj_arkusz(plik_wlasny());
  // Also reached when the user's file exists but can't be read. The shared copy lies in a "pp"
  // subfolder, while the user's sits directly in `dir_user`.
  if (!t) t = wczytaj_arkusz(m_f.dir_common / "pp" / m_szablon);
  jest_szablon = t.has_value();
  if (t) {
    szablon = *t;
    pokaz(wzor, szablon);
  }
}

fs::path Tarkusz_pp_dlg::plik_wlasny() const { return m_f.dir_user / m_szablon; }

// Sheets count rows and columns from 1, the table from 0, so sheet cell (1, 1) lands in item (0,
// 0). Cells without a value get no item at all, so code reading the table back has to expect null
// items.
void Tarkusz_pp_dlg::pokaz(QTableWidget* t, const kit::io::sheet& s) {
  t->clear();
  t->setRowCount(s.used_rows());
  // Rows may differ in length, so the widest one sets the column count: rows of 3, 7 and 5 cells
  // give 7 columns.
  int kol = 0;
  for (int r = 1; r <= s.used_rows(); ++r) kol = std::max(kol, s.row_size(r));
  t->setColumnCount(kol);
  for (int r = 1; r <= s.used_rows(); ++r)
    for (int c = 1; c <= s.row_size(r); ++c)
      if (s.has_value(r, c)) t->setItem(r - 1, c - 1, new QTableWidgetItem(q(s.text(r, c))));
  t->resizeColumnsToContents();
}

// The reverse of `pokaz`, shifting indices back by one. Missing items and empty texts are both
// skipped, so a cell the user cleared ends up without a value. The new sheet takes over the
// current template's name.
kit::io::sheet Tarkusz_pp_dlg::z_tabeli(QTableWidget* t) const {
  kit::io::sheet s(szablon.name());
  for (int r = 0; r < t->rowCount(); ++r)
    for (int c = 0; c < t->columnCount(); ++c)
      if (auto* i = t->item(r, c); i && !i->text().isEmpty()) s.set_text(r + 1, c + 1, i->text().toStdString());
  return s;
}

// Takes the edited template into memory, writes it to the user's own file and rebuilds the data
// from it. The shared template is never written. When the write fails, the data tab keeps its
// earlier contents.
void Tarkusz_pp_dlg::btn_saveClick() {
  szablon = z_tabeli(wzor);
  if (!zapisz_arkusz(szablon, plik_wlasny())) {
    m_k->informacja("Nie mogę zapisać pliku " + q(plik_wlasny().string()));
    return;
  }
  // Lets `make_xls` run even if no template was found when the dialog opened.
  jest_szablon = true;
  make_xls();
}

// Writes `arkusz` as last generated; an empty file name means nothing was chosen and ends quietly.
void Tarkusz_pp_dlg::zapisz_xls() {
  const QString f = m_k->plik_zapisu("Pliki XLS|*.xls", "xls");
  if (f.isEmpty()) return;
  klepsydra kl;
  if (!zapisz_arkusz(arkusz, f.toStdString())) m_k->informacja("Nie mogę zapisać pliku " + f);
}

// ---------------------------------------------------------------- Neolist

Tneolist_dlg::Tneolist_dlg(std::shared_ptr<kontekst_panelu> k, Tadr_osoby_frame* fa, foldery_pp f, QWidget* parent)
    : Tarkusz_pp_dlg(std::move(k), fa, std::move(f), "Neolist wysyłka masowa", "szablon_neolist.xlsx", parent) {
  auto* panel = new QWidget(this);
  auto* g = new QVBoxLayout(panel);
  auto* h1 = new QHBoxLayout;
  cx_1 = new QCheckBox("imię i nazwisko w polu \"Firma\"", panel);
  cx_zaz = new QCheckBox("tylko zaznaczone osoby", panel);
  cx_polacz = new QCheckBox("połącz pisma jeśli nazwa/nazwisko i adres jest ten sam", panel);
  for (auto* c : {cx_1, cx_zaz, cx_polacz}) {
    h1->addWidget(c);
    connect(c, &QCheckBox::toggled, this, [this] { make_xls(); });
  }
  h1->addStretch(1);
  auto* h2 = new QHBoxLayout;
  h2->addWidget(new QLabel("Dodatkowe ozn. do nazwy pliku PDF:", panel));
  ed_pdf_ozn = new QLineEdit(q(plik_nazwa_czysta(id_pracy(), true)), panel);
  h2->addWidget(ed_pdf_ozn);
  auto* zastosuj = new QPushButton("Zastosuj", panel);
  zastosuj->setToolTip("Zastosuj nowe oznaczenie");
  h2->addWidget(zastosuj);
  h2->addStretch(1);
  auto* xls = new QPushButton("Zapisz XLS", panel);
  auto* zip = new QPushButton("Zapisz ZIP z plikem XLS i dokumentami PDF", panel);
  auto* ponownie = new QPushButton("Odśwież", panel);
  ponownie->setToolTip("Wygeneruj XLS ponownie");
  auto* zamknij = new QPushButton("Zamknij", panel);
  for (auto* b : {ponownie, xls, zip, zamknij}) h2->addWidget(b);
  g->addLayout(h1);
  g->addLayout(h2);
  static_cast<QVBoxLayout*>(layout())->insertWidget(0, panel);
  connect(zastosuj, &QPushButton::clicked, this, [this] {
    // The cleaned text goes back into the field, so the user sees the mark that the file names
    // will really carry.
    ed_pdf_ozn->setText(q(plik_nazwa_czysta(ed_pdf_ozn->text().toStdString(), true)));
    make_xls();
  });
  connect(ponownie, &QPushButton::clicked, this, [this] { make_xls(); });
  connect(xls, &QPushButton::clicked, this, [this] { zapisz_xls(); });
  connect(zip, &QPushButton::clicked, this, [this] { btn_zipClick(); });
  connect(zamknij, &QPushButton::clicked, this, &QDialog::reject);
  auto& m = opcje_albo_brak(session().opcje);
  // Restoring the saved ticks would otherwise fire `toggled` and build the sheet from inside the
  // constructor, once per changed box. `cx_zaz` isn't restored and starts unticked.
  cx_1->blockSignals(true);
  cx_polacz->blockSignals(true);
  cx_1->setChecked(m.czytaj(opc::neolist_firma));
  cx_polacz->setChecked(m.czytaj(opc::neolist_polacz));
  cx_1->blockSignals(false);
  cx_polacz->blockSignals(false);
  if (!jest_szablon) m_k->informacja("Brak szablonu!");
  // Deferred until the event loop runs, so construction finishes before the sheet is built. With
  // `this` as context, the timer is dropped if the dialog is destroyed first.
  QTimer::singleShot(100, this, [this] { make_xls(); });
}

// Stores the two ticks however the dialog was closed. The check boxes are child widgets, deleted
// only later by the QWidget destructor, so they can still be read here.
Tneolist_dlg::~Tneolist_dlg() {
  auto& m = opcje_albo_brak(session().opcje);
  m.ustaw(opc::neolist_firma, cx_1->isChecked());
  m.ustaw(opc::neolist_polacz, cx_polacz->isChecked());
}

// Cleans the mark again, because toggling a check box rebuilds the sheet with whatever is typed,
// applied or not. A non-empty mark gets an underscore, "A12" giving "A12_"; an empty one stays
// empty, so names don't begin with a lone underscore.
opcje_neolist Tneolist_dlg::opcje() const {
  const std::string p = plik_nazwa_czysta(ed_pdf_ozn->text().toStdString(), true);
  return {.firma = cx_1->isChecked(), .polacz = cx_polacz->isChecked(), .przedrostek = p.empty() ? p : p + "_"};
}

// Rebuilds both `partia` and `arkusz` from the same options, which keeps the sheet's rows in step
// with the batch the ZIP export walks through.
void Tneolist_dlg::make_xls() {
  if (!jest_szablon || !m_fa) return;
  klepsydra kl;
  // The id list carries both the choice of persons and their order; the first argument is 1 for
  // ticked persons only, 0 otherwise.
  const auto ids = m_fa->sort_order(cx_zaz->isChecked() ? 1 : 0, true);
  partia = partia_neolist(adresaci_pp(m_fa->tadr, &ids), opcje());
  arkusz = arkusz_neolist(szablon, partia, opcje());
  pokaz(dane, arkusz);
}

// Saves the sheet with one PDF per letter, rendered on demand by the callback. An empty batch ends
// it before a file name is asked for; a filled one also implies that `m_fa` is set, since
// `make_xls` checks that first.
void Tneolist_dlg::btn_zipClick() {
  if (partia.empty()) return;
  const QString f = m_k->plik_zapisu("Pliki ZIP|*.zip", "zip");
  if (f.isEmpty()) return;
  klepsydra kl;
  auto& tadr = m_fa->tadr;
  // The callback moves the current record of the shared `tadr` with `locate`, so the position is
  // remembered here and restored after the export.
  const auto bm = tadr.get_bookmark();
  const auto w = zapisz_zip_neolist(f.toStdString(), arkusz, partia, m_f.dir_user / "tmp",
                                    [&](const adresat_pp& a, const fs::path& plik) {
                                      // Returning false marks this letter as failed: the person is
                                      // no longer in the list, the letter is empty or doesn't
                                      // load, or the PDF export fails. The order matters, as
                                      // `as_text` reads the record that `locate` has just made
                                      // current.
                                      if (!tadr.locate("id", {a.id})) return false;
                                      kit::text::rich_document d;
                                      const std::string t = tadr.as_text("pismo");
                                      return !t.empty() && d.load(QByteArray::fromStdString(t)) && !d.empty() &&
                                             d.export_pdf(plik, "DIRA.k5");
                                    });
  tadr.go_to(bm);
  pokaz(dane, arkusz);
  if (!w.zapisany) {
    m_k->informacja("Nie mogę zapisać pliku " + f);
    return;
  }
  if (!w.brakujace.empty()) {
    QString l;
    // Joins with a comma before every name but the first: A, B and C become "A, B, C".
    for (const auto& n : w.brakujace) l += (l.isEmpty() ? "" : ", ") + q(n);
    m_k->informacja("Plik został utworzony bez pism: " + l + " (brak pisma lub błąd zapisu PDF).");
    return;
  }
  m_k->informacja("Plik został utworzony!");
}

// ---------------------------------------------------------------- Pocztex

Tpocztex_dlg::Tpocztex_dlg(std::shared_ptr<kontekst_panelu> k, Tadr_osoby_frame* fa, foldery_pp f, QWidget* parent)
    : Tarkusz_pp_dlg(std::move(k), fa, std::move(f), "Pocztex", "szablon_pocztex.xls", parent) {
  auto* panel = new QWidget(this);
  auto* h = new QHBoxLayout(panel);
  auto* xls = new QPushButton("Zapisz XLS", panel);
  auto* ponownie = new QPushButton("Odśwież", panel);
  ponownie->setToolTip("Wygeneruj XLS ponownie");
  auto* zamknij = new QPushButton("Zamknij", panel);
  h->addWidget(ponownie);
  h->addWidget(xls);
  h->addStretch(1);
  h->addWidget(zamknij);
  static_cast<QVBoxLayout*>(layout())->insertWidget(0, panel);
  connect(ponownie, &QPushButton::clicked, this, [this] { make_xls(); });
  connect(xls, &QPushButton::clicked, this, [this] { zapisz_xls(); });
  connect(zamknij, &QPushButton::clicked, this, &QDialog::reject);
  if (!jest_szablon) m_k->informacja("Brak szablonu!");
  QTimer::singleShot(100, this, [this] { make_xls(); });
}

// Unlike the Neolist version it passes no id list and keeps no batch, as only the sheet is saved
// here.
void Tpocztex_dlg::make_xls() {
  if (!jest_szablon || !m_fa) return;
  klepsydra kl;
  arkusz = arkusz_pocztex(szablon, adresaci_pp(m_fa->tadr));
  pokaz(dane, arkusz);
}

// ---------------------------------------------------------------- the submenu

void dodaj_wysylke_pp(Tadr_osoby_frame& fa, std::shared_ptr<kontekst_panelu> k, foldery_pp f) {
  const QString m = "Menu/Przygotowanie danych dla systemów PP (envelo, neoznaczek itp.)";
  Tadr_osoby_frame* a = &fa;
  fa.dodaj({.menu = m, .tytul = "Eksportuj adresy do pliku XLS (enadawca)", .nazwa = "mnu_pp_exp1",
            .wykonaj = [a, k, f] {
              // Read at each click, so a changed template is picked up without a restart, and
              // checked before the user is asked for a file name.
              const auto t = wczytaj_arkusz(f.dir_common / "pp" / "enadawca.xls");
              if (!t) {
                k->informacja("Brak szablonu! (" + q((f.dir_common / "pp" / "enadawca.xls").string()) + ")");
                return;
              }
              const QString p = k->plik_zapisu("Plik XLS|*.xls", "xls");
              if (p.isEmpty()) return;
              klepsydra kl;
              if (!zapisz_arkusz(arkusz_enadawca(*t, adresaci_pp(a->tadr)), p.toStdString()))
                k->informacja("Nie mogę zapisać pliku " + p);
            }});
  fa.dodaj({.menu = m, .tytul = "Neolist - wysyłka masowa", .nazwa = "mnu_pp_neolist", .wykonaj = [a, k, f] {
              // A dialog on the stack: its destructor, which stores the options, runs as soon as
              // the action ends.
              Tneolist_dlg d(k, a, f, a->window());
              k->wykonaj(d);
            }});
  fa.dodaj({.menu = m, .tytul = "Pocztex - plik XLS", .nazwa = "mnu_pocztex", .wykonaj = [a, k, f] {
              Tpocztex_dlg d(k, a, f, a->window());
              k->wykonaj(d);
            }});
  fa.dodaj({.menu = m, .tytul = "Eksportuj do pliku CSV w formacie Envelo (Neoznaczek)", .nazwa = "mnu_neoznaczek",
            .wykonaj = [a, k, f] {
              const QString p = k->plik_zapisu("Plik CSV|*.csv", "csv");
              if (p.isEmpty()) return;
              klepsydra kl;
              if (!zapisz_envelo(p.toStdString(), linie_envelo(adresaci_pp(a->tadr), f.dir_common / "pp" / "country.json")))
                k->informacja("Nie mogę zapisać pliku " + p);
            }});
  a->separator(m);
  // Shared by both import actions, which differ only in the column layout `u`. Numbers are matched
  // to persons already listed, so an inactive or empty list ends it before a file is asked for.
  auto numery = [a, k](uklad_numerow u) {
    if (!a->tadr.active() || a->tadr.record_count() == 0) return;
    const QString p = k->plik_odczytu("Pliki XLS|*.xls;*.xlsx|Wszystkie pliki|*.*", "xls");
    if (p.isEmpty()) return;
    const fs::path plik = p.toStdString();
    if (!plik_dostepny(plik)) {
      k->informacja(q(msg_brak_dostepu_do_pliku(plik)));
      return;
    }
    wynik_numerow w;
    {
      klepsydra kl;
      w = importuj_numery(a->tadr, plik, u);
    }
    if (!w.odczytany) {
      k->informacja("Nie mogę odczytać pliku " + p);
      return;
    }
    // Three numbers assigned and two names unmatched, A and B, read: "Numery nadania przypisane:
    // 3. Bez osoby na liście: A, B".
    QString t = QString("Numery nadania przypisane: %1.").arg(w.nadane);
    if (!w.nieprzypisane.empty()) {
      QString l;
      for (const auto& n : w.nieprzypisane) l += (l.isEmpty() ? "" : ", ") + q(n);
      t += " Bez osoby na liście: " + l;
    }
    k->toast(t);
  };
  fa.dodaj({.menu = m,
            .tytul = "Importuj numery nadania z pliku XLS (A-nr_nadania;B-nazwisko/nazwa;D-ulica;E-nr_adr;F-nr_lok;G-"
                     "miasto;H-kod)",
            .nazwa = "mnu_imp_nr_nad",
            .wykonaj = [numery] { numery(uklad_numerow::nadawczy); }});
  fa.dodaj({.menu = m,
            .tytul = "Importuj numery nadania z pliku XLS zawierającego statusy wysyłki (status_report)",
            .nazwa = "mnu_imp_nr_nad_xls_stat",
            .wykonaj = [numery] { numery(uklad_numerow::statusy); }});
}

}  // namespace dira
