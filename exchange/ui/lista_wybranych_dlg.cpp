/*
 * Two dialogs edit one in-memory table of chosen parcels and their parties. Trap_adr_dlg loads it
 * from the project, shows it in a grid, exports it and writes it back on closing. Trap_adr_dod_dlg
 * holds a reference to the same table and adds rows to it directly, so there is nothing to hand
 * back when it closes. Both ask m_k.projekt for the database at each use and must cope with null.
 * Where the other callbacks of kontekst_warstw are set, they take the place of the message boxes
 * and choosers.
 */
#include "exchange/ui/lista_wybranych_dlg.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/katalogi.h"
#include "common/konwersje.h"
#include "common/session.h"
#include "common/ui/tgis_war_dlg.h"
#include "exchange/opcje_wpisy.h"
#include "kit/db/store.h"
#include "kit/ui/grid_view.h"
#include "kit/ui/table_model.h"
#include "model/opcje.h"
#include "common/ui/dialog_zapisu.h"
#include "model/opcje_wpisy.h"

namespace dira {

namespace fs = std::filesystem;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The callback, when set, replaces the box entirely; blad chooses between a warning and an
// information box otherwise.
void pokaz(const kontekst_warstw& k, QWidget* okno, const QString& t, bool blad) {
  if (k.komunikat) return k.komunikat(t, blad);
  if (blad)
    QMessageBox::warning(okno, k.tytul, t);
  else
    QMessageBox::information(okno, k.tytul, t);
}

// Without the callback only Yes counts as consent, so closing the box means no.
bool zapytaj(const kontekst_warstw& k, QWidget* okno, const QString& t) {
  if (k.pytanie) return k.pytanie(t);
  return QMessageBox::question(okno, k.tytul, t, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace

// ---------------------------------------------------------------- the list

Trap_adr_dlg::Trap_adr_dlg(kontekst_warstw k, QWidget* parent) : QDialog(parent), m_k(std::move(k)) {
  setWindowTitle("Eksport wybranych działek, właścicieli i władających");
  setObjectName("Trap_adr_dlg");
  setModal(true);
  auto* l = new QVBoxLayout(this);
  auto* pasek = new QMenuBar(this);
  mnu_new = pasek->addAction("Nowe");
  mnu_new->setToolTip("Nowe dane");
  mnu_dodaj_dz = pasek->addAction("Dodaj działki");
  mnu_dodaj_dz->setToolTip("Dodaj osoby z działek");
  mnu_del = pasek->addAction("Usuń");
  auto* eksp = pasek->addMenu("Eksportuj dane");
  eksp->setObjectName("mnu_eksp");
  mnu_csv = eksp->addAction("Do pliku w formacie CSV");
  mnu_dbf = eksp->addAction("Do pliku w formacie DBF");
  mnu_xls = eksp->addAction("Do pliku w formacie XLS");
  mnu_txt = eksp->addAction("Do pliku w formacie TXT (pola oddzielone Tab)");
  mnu_close = pasek->addAction("Zamknij");
  l->setMenuBar(pasek);

  // The table is filled or laid out before the model is built on it, so that the grid has a table
  // to show even without a project.
  if (auto* db = m_k.projekt ? m_k.projekt() : nullptr)
    wczytaj_liste(*db, tt);
  else
    uloz_liste(tt);
  m_model = std::make_unique<kit::ui::table_model>(tt);
  const std::pair<const char*, const char*> kolumny[] = {
      {"nr_dz", "Nr działki"}, {"obreb", "Obręb"},           {"pow", "Pow. ew."},  {"id_dz", "Ident. dz."},
      {"jr", "Jedn. rej."},    {"kw", "Nr KW"},              {"nazwa", "Nazwisko/nazwa"},
      {"rodzice", "Imiona rodziców"}, {"ulica", "Ulica"},     {"miasto", "Miejscowość"}, {"udzial", "Udział"},
      {"typ_os", "Typ"}};
  for (const auto& [pole, tytul] : kolumny) m_model->add_column({pole, tytul, true, true});
  m_model->add_column({"id", "id", false, true});
  grid = new kit::ui::grid_view(this);
  grid->set_model(m_model.get());
  grid->show_find_panel(true, 200, "Szukaj ...");
  // The bands refer to columns by field name, so a renamed field must be changed here and in
  // kolumny together. The id column belongs to neither band.
  grid->set_bands({{"Działka", {"nr_dz", "obreb", "pow", "id_dz", "jr", "kw"}},
                   {"Osoba", {"nazwa", "rodzice", "ulica", "miasto", "udzial", "typ_os"}}});
  // Every other row tinted, in the skin's own shade.
  grid->view()->setAlternatingRowColors(true);
  l->addWidget(grid, 1);

  connect(mnu_new, &QAction::triggered, this, [this] { mnu_newClick(); });
  connect(mnu_del, &QAction::triggered, this, [this] { mnu_delClick(); });
  connect(mnu_dodaj_dz, &QAction::triggered, this, [this] { mnu_dodaj_dzClick(); });
  connect(mnu_csv, &QAction::triggered, this, [this] { eksportuj(format_listy::csv); });
  connect(mnu_dbf, &QAction::triggered, this, [this] { eksportuj(format_listy::dbf); });
  connect(mnu_xls, &QAction::triggered, this, [this] { eksportuj(format_listy::xls); });
  connect(mnu_txt, &QAction::triggered, this, [this] { eksportuj(format_listy::txt); });
  // Closing from the menu ends in done like any other way, so the list is saved here too.
  connect(mnu_close, &QAction::triggered, this, [this] { accept(); });
  resize(1000, 600);
}

// Members are destroyed before QDialog's own destructor deletes the child widgets. Left to that
// order, the grid would for a moment hold a pointer to a model that is already gone.
Trap_adr_dlg::~Trap_adr_dlg() {
  // The grid goes before its model.
  delete grid;
  grid = nullptr;
}

// Accepting, Escape and the window's close button all pass through here, which makes it the one
// place that saves.
void Trap_adr_dlg::done(int r) {
  // The list belongs to the project, however the dialog closes.
  if (!m_zapisana)
    if (auto* db = m_k.projekt ? m_k.projekt() : nullptr) {
      // Set before the write, so a second call neither saves again nor repeats the message. A
      // failed write is reported, but the dialog still closes.
      m_zapisana = true;
      if (!zapisz_liste(*db, tt)) pokaz(m_k, this, "Nie mogę zapisać listy w projekcie.", true);
    }
  QDialog::done(r);
}

// An empty list is cleared without a question, as there is nothing to lose.
void Trap_adr_dlg::mnu_newClick() {
  if (tt.record_count() > 0 && !zapytaj(m_k, this, "Usunąć wszystkie dane?")) return;
  tt.empty();
}

void Trap_adr_dlg::mnu_delClick() {
  if (tt.record_count() == 0) return;
  // The question and the removal both work on the table's current record, so the focused grid row
  // is made current first. With no focused row the current record stays as it was, and the
  // question names it.
  const int w = grid->focused_row();
  if (w >= 0) m_model->set_current_row(w);
  if (!zapytaj(m_k, this, "Usunąć rekord \"" + q(tt.as_text("nr_dz")) + "\"?")) return;
  tt.remove();
}

// The dialog gets tt itself and changes it while open, so its result is not examined.
void Trap_adr_dlg::mnu_dodaj_dzClick() {
  Trap_adr_dod_dlg d(m_k, tt, this);
  d.exec();
}

// Asks for the file, checks that it can be written, then exports. Cancelling the choice ends the
// export silently; the later failures are shown to the user and leave the list untouched.
void Trap_adr_dlg::eksportuj(format_listy f) {
  static const struct {
    format_listy f;
    const char* filtr;
    const char* rozszerzenie;
  } rodzaje[] = {{format_listy::csv, "Plik CSV (*.csv)", ".csv"},
                 {format_listy::txt, "Plik TXT (*.txt)", ".txt"},
                 {format_listy::xls, "Plik XLS (*.xls)", ".xls"},
                 {format_listy::dbf, "Plik DBF (*.dbf)", ".dbf"}};
  // Starts at the CSV row, so r is valid even for a format without a row; a matching row then
  // replaces it.
  const auto* r = &rodzaje[0];
  for (const auto& x : rodzaje)
    if (x.f == f) r = &x;
  const QString p = m_k.plik_do_zapisu ? m_k.plik_do_zapisu(windowTitle(), r->filtr)
                                       : plik_do_zapisu(this, windowTitle(), {}, r->filtr);
  if (p.isEmpty()) return;
  fs::path plik = p.toStdString();
  // The extension is added only when none was typed: for DBF, "lista" becomes "lista.dbf", while
  // "lista.dat" stays as it is.
  if (plik.extension().empty()) plik += r->rozszerzenie;
  // Checked before the export begins, so an inaccessible file gets its own message instead of a
  // general write error.
  if (!plik_dostepny(plik)) {
    pokaz(m_k, this, q(msg_brak_dostepu_do_pliku(plik)), false);
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto w = eksportuj_liste(tt, plik, f);
  // Restored before the result is examined, so the messages below appear with the normal cursor.
  QApplication::restoreOverrideCursor();
  if (!w.ok) {
    // The reason is added in brackets only when there is one; otherwise the sentence ends right
    // after the file name.
    pokaz(m_k, this, q("Nie mogę zapisać pliku \"" + plik.string() + "\"" + (w.blad.empty() ? "" : " (" + w.blad + ")") + "."),
          true);
    return;
  }
  // The export succeeded but under another name, so the message gives w.plik and not the path that
  // was asked for.
  if (w.xlsx_zamiast_xls)
    pokaz(m_k, this,
          q("Brak programu LibreOffice, który zamienia skoroszyt na format XLS; zapisano plik \"" + w.plik.string() +
            "\" (XLSX)."),
          false);
}

// ---------------------------------------------------------------- adding parties

namespace {

// Ties a stored option to its check box through a pointer to member, so one table serves both
// loading in the constructor and saving in done.
struct opcja_pola {
  const wpis_opcji<bool>* wpis;
  QCheckBox* Trap_adr_dod_dlg::*pole;
};

// A check box has to be listed here for its state to be remembered between openings.
const opcja_pola opcje_dodawania_pol[] = {
    {&opc::inny_akt, &Trap_adr_dod_dlg::cx_kw},       {&opc::dod_wl, &Trap_adr_dod_dlg::cx_dod_wl},
    {&opc::dod_wd, &Trap_adr_dod_dlg::cx_dod_wd},     {&opc::dod_dz, &Trap_adr_dod_dlg::cx_dod_dz},
    {&opc::adr_kor, &Trap_adr_dod_dlg::cx_adr_kor},   {&opc::lacz, &Trap_adr_dod_dlg::cx_lacz},
    {&opc::nr_obr, &Trap_adr_dod_dlg::cx_nr_obr},     {&opc::dopisz_dz, &Trap_adr_dod_dlg::cx_dopisz_dz},
    {&opc::adr_brak_ulicy, &Trap_adr_dod_dlg::cx_brak_ulicy}};

}  // namespace

// The table tl is kept by reference and must outlive the dialog; rows are added to it as the user
// works, not on closing.
Trap_adr_dod_dlg::Trap_adr_dod_dlg(kontekst_warstw k, kit::mem::table& tl, QWidget* parent)
    : QDialog(parent), m_k(std::move(k)), m_tl(tl) {
  setWindowTitle("Dodawanie osób");
  setObjectName("Trap_adr_dod_dlg");
  setModal(true);
  auto* l = new QVBoxLayout(this);
  auto* g = new QGroupBox("Dodaj osoby z działki:", this);
  auto* v = new QVBoxLayout(g);
  auto* h1 = new QHBoxLayout;
  h1->addWidget(new QLabel("Obręb:", g));
  cx_obreb = new QComboBox(g);
  h1->addWidget(cx_obreb, 1);
  v->addLayout(h1);
  auto* h2 = new QHBoxLayout;
  h2->addWidget(new QLabel("Numer:", g));
  edit1 = new QLineEdit(g);
  SpeedButton1 = new QToolButton(g);
  SpeedButton1->setText("+");
  h2->addWidget(edit1, 1);
  h2->addWidget(SpeedButton1);
  v->addLayout(h2);
  v->addWidget(new QLabel("* - dodanie wszystkich osób", g));
  v->addWidget(new QLabel("(po każdym numerze wciśnij ENTER lub kliknij przycisk \"+\")", g));
  btn_dod_zaz = new QPushButton("Dodaj osoby z działek zaznaczonych na liście", g);
  v->addWidget(btn_dod_zaz);
  l->addWidget(g);

  auto* go = new QGroupBox("Opcje:", this);
  auto* vo = new QVBoxLayout(go);
  cx_dod_wl = new QCheckBox("dodaj właścicieli", go);
  cx_dod_wd = new QCheckBox("dodaj władających", go);
  cx_dod_dz = new QCheckBox("dodaj dzierżawców", go);
  cx_lacz = new QCheckBox("łącz małżeństwa jeśli adres zameldowania jest ten sam", go);
  cx_adr_kor = new QCheckBox("wstawiaj adres do korespondencji (jeśli istnieje)", go);
  cx_nr_obr = new QCheckBox("numery działek zapisuj z numerem obrębu", go);
  cx_dopisz_dz = new QCheckBox("jeśli osoba jest już na liście - nie twórz nowego rekordu", go);
  cx_brak_ulicy = new QCheckBox("jeśli brak ulicy w adresie - wstaw miejscowość", go);
  cx_kw = new QCheckBox("jeśli brak KW wstaw sygnaturę aktu własności", go);
  for (auto* c : {cx_dod_wl, cx_dod_wd, cx_dod_dz, cx_lacz, cx_adr_kor, cx_nr_obr}) vo->addWidget(c);
  auto* ht = new QHBoxLayout;
  ht->addWidget(new QLabel("Dla dodawanych działek przypisuj typ:", go));
  cx_typ = new QComboBox(go);
  cx_typ->addItems({"sąsiednia", "główna"});
  ht->addWidget(cx_typ, 1);
  vo->addLayout(ht);
  for (auto* c : {cx_dopisz_dz, cx_brak_ulicy, cx_kw}) vo->addWidget(c);
  l->addWidget(go);

  auto* dol = new QHBoxLayout;
  dol->addStretch();
  BitBtn1 = new QPushButton("OK", this);
  BitBtn1->hide();
  BitBtn2 = new QPushButton("Zamknij", this);
  dol->addWidget(BitBtn1);
  dol->addWidget(BitBtn2);
  l->addLayout(dol);

  // This first entry has no counterpart in m_obreby, so entry n of the combo box belongs to
  // element n - 1 of the vector.
  cx_obreb->addItem("wszystkie");
  // Lists the precincts by name in Polish alphabetical order. Without a project, or if the query
  // fails, only the first entry remains and parcels can still be looked up by number.
  if (auto* db = m_k.projekt ? m_k.projekt() : nullptr)
    if (auto r = db->execute_list(
            "select jsonget(attr,'idObrebu') k, jsonget(attr,'nazwaWlasna') n from obj where typ=? order by jsonget(attr,'nazwaWlasna') collate POLISH",
            {std::string("EGB_ObrebEwidencyjny")}))
      for (const auto& row : r->rows) {
        // The query returns the key first and the name second; the pair holds them the other way
        // round.
        m_obreby.emplace_back(q(var_txt(row[1])), q(var_txt(row[0])));
        cx_obreb->addItem(q(var_txt(row[1])));
      }
  // Must come after all the boxes are created, because it goes through their pointers.
  for (const auto& o : opcje_dodawania_pol) (this->*o.pole)->setChecked(opcje_sesji().czytaj(*o.wpis));

  // An id of 0 tells wstaw_z_dz to use the number typed; the Enter key in the box does the same.
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { wstaw_z_dz(0); });
  connect(edit1, &QLineEdit::returnPressed, this, [this] { wstaw_z_dz(0); });
  connect(btn_dod_zaz, &QPushButton::clicked, this, [this] { btn_dod_zazClick(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] {
    ok = true;
    accept();
  });
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  // Enter in the number box adds; it does not close the dialog.
  BitBtn2->setAutoDefault(false);
  edit1->setFocus();
}

// The boxes are saved however the dialog closes, so Zamknij, which rejects, keeps the changes too.
void Trap_adr_dod_dlg::done(int r) {
  opcje_sesji().razem(miejsce_opcji::serwer, [&] {
    for (const auto& o : opcje_dodawania_pol) opcje_sesji().ustaw(*o.wpis, (this->*o.pole)->isChecked());
  });
  QDialog::done(r);
}

// Read afresh for each parcel by wstaw, so a changed box applies from the next parcel added and
// leaves the rows already in the list alone.
opcje_dodawania Trap_adr_dod_dlg::opcje() const {
  opcje_dodawania o;
  o.wlasciciele = cx_dod_wl->isChecked();
  o.wladajacy = cx_dod_wd->isChecked();
  o.dzierzawcy = cx_dod_dz->isChecked();
  o.lacz = cx_lacz->isChecked();
  o.adr_kor = cx_adr_kor->isChecked();
  o.brak_ulicy = cx_brak_ulicy->isChecked();
  o.kw_dokument = cx_kw->isChecked();
  o.dopisz_dz = cx_dopisz_dz->isChecked();
  return o;
}

// Adds the parties of one parcel. It works on a copy of the session with the database replaced by
// the one from m_k, so the session itself is not changed. False means that there is no project; it
// says nothing about how many rows were added.
bool Trap_adr_dod_dlg::wstaw(const dzialka_wybrana& d) {
  kontekst k = session();
  k.Database = m_k.projekt ? m_k.projekt() : nullptr;
  if (!k.Database) return false;
  dodaj_osoby(k, d, opcje(), m_tl);
  return true;
}

// Takes one of three paths: an id of 1 or more names the parcel directly, "*" adds every parcel
// found, and other text is searched for as a number. False means no project, no such parcel or a
// choice that was cancelled.
bool Trap_adr_dod_dlg::wstaw_z_dz(int64_t id) {
  auto* db = m_k.projekt ? m_k.projekt() : nullptr;
  if (!db) return false;
  if (id >= 1) {
    const auto d = dzialka_o_id(*db, id);
    return d && wstaw(*d);
  }
  const std::string numer = edit1->text().trimmed().toStdString();
  if (numer == "*") {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The precinct chosen in cx_obreb is not read on this path.
    const auto wszystkie = znajdz_dzialki(*db, "*", "");
    int i = 0;
    for (const auto& d : wszystkie) {
      setWindowTitle(QString("Dodawanie osób z działek - działka: %1/%2").arg(++i).arg(wszystkie.size()));
      wstaw(d);
    }
    edit1->clear();
    QApplication::restoreOverrideCursor();
    return true;
  }
  std::string obreb;
  // With the third precinct chosen the index is 3 and the key comes from m_obreby[2]. Index 0, and
  // -1 for no selection, leave obreb empty.
  if (const int i = cx_obreb->currentIndex(); i > 0 && i - 1 < static_cast<int>(m_obreby.size()))
    obreb = m_obreby[static_cast<size_t>(i - 1)].second.toStdString();
  const auto znalezione = znajdz_dzialki(*db, numer, obreb);
  if (znalezione.empty()) return false;
  const dzialka_wybrana* d = &znalezione.front();
  // A number can match more than one parcel, so the user picks one by its full identifier. A
  // single match is taken without asking.
  if (znalezione.size() > 1) {
    QStringList lista;
    for (const auto& z : znalezione) lista << q(z.idd);
    std::optional<QString> w;
    if (m_k.wybor_warstwy) {
      w = m_k.wybor_warstwy("Wskaż działkę", lista, false);
    } else {
      Tgis_war_dlg c(this);
      c.setWindowTitle("Wskaż działkę");
      c.ustaw_warstwy(lista, false);
      if (c.exec() == QDialog::Accepted && c.ok && !c.wybrane().isEmpty()) w = c.wybrane().front();
    }
    // On cancelling, the number stays in the box and can be corrected or tried again.
    if (!w) return false;
    // Cleared so that an answer matching none of the found parcels ends in false, instead of
    // adding the first one.
    d = nullptr;
    for (const auto& z : znalezione)
      if (q(z.idd) == *w) d = &z;
    if (!d) return false;
  }
  // d points into znalezione, which must therefore stay unchanged until this call is done.
  wstaw(*d);
  // Emptied only after a parcel was added, ready for the next number.
  edit1->clear();
  return true;
}

// Adds the chosen parcels one by one, counting them in the window title, for example "2/5".
// Without the callback, or with nothing chosen, the loop does not run and only the title, buttons
// and cursor are set and put back.
void Trap_adr_dod_dlg::btn_dod_zazClick() {
  const auto ids = m_k.zaznaczone_dzialki ? m_k.zaznaczone_dzialki() : std::vector<int64_t>{};
  const QString tytul = windowTitle();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  btn_dod_zaz->setEnabled(false);
  BitBtn2->setEnabled(false);
  int i = 0;
  for (const int64_t id : ids) {
    setWindowTitle(QString("%1/%2").arg(++i).arg(ids.size()));
    // By the parcel's own id: a "*" left in the number box must not add every parcel each time.
    wstaw_z_dz(id);
  }
  btn_dod_zaz->setEnabled(true);
  BitBtn2->setEnabled(true);
  setWindowTitle(tytul);
  QApplication::restoreOverrideCursor();
}

}  // namespace dira
