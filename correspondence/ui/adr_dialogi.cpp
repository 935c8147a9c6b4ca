/*
 * Builds the dialogs around the address list: choosing parcels, adding their parties, filling
 * values into chosen rows, importing meeting data and editing a list of boundary points. Most of
 * them set ok on confirmation, and the caller reads the result from the closed dialog. The party
 * dialog instead writes to the project while it is open, and the point dialog saves its table on
 * closing. Remembered choices come from the session's options, an ini file in the user's folder or
 * the project database.
 */
#include "correspondence/ui/adr_dialogi.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QPlainTextEdit>
#include <QUrl>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QCalendarWidget>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimeEdit>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

#include "common/konwersje.h"
#include "common/opcje_wpisy.h"
#include "common/session.h"
#include "correspondence/opcje_wpisy.h"
#include "correspondence/punkty_listy.h"
#include "correspondence/teksty.h"
#include "kit/db/store.h"
#include "kit/io/ini.h"
#include "kit/json/iso8601.h"
#include "kit/ui/grid_view.h"
#include "kit/ui/table_model.h"
#include "kit/ui/tool_bar.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"
#include "model/rekordy.h"
#include "common/ui/kontekst_panelu.h"

namespace dira {

namespace {

// The two conversions between Qt text and the UTF-8 strings used by the data layer.
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }

// OK does not close the dialog by itself: it runs the given function, which has to call accept.
// This lets a dialog refuse and stay open when its input is incomplete. Cancel goes straight to
// reject.
QDialogButtonBox* przyciski(QDialog* d, const std::function<void()>& ok) {
  auto* b = new QDialogButtonBox(d);
  QObject::connect(b->addButton("OK", QDialogButtonBox::AcceptRole), &QPushButton::clicked, d, ok);
  QObject::connect(b->addButton("Anuluj", QDialogButtonBox::RejectRole), &QPushButton::clicked, d, &QDialog::reject);
  return b;
}

/// A date or time editor whose lowest value stands for "empty" and is shown blank. The blank
/// editor would refuse what is typed into it, so the first digit starts from today (midnight
/// for a time) with the first section taken; its calendar opens on this month; Delete empties it.
class pusty_edytor : public QObject {
 public:
  // The helper is a child of its editor, so it is freed with it and callers need not keep the
  // pointer. Qt shows the special text when the value equals the minimum; it has to be a space, as
  // an empty string would switch the feature off.
  explicit pusty_edytor(QDateTimeEdit* e) : QObject(e), m_e(e) {
    e->setSpecialValueText(" ");
    e->installEventFilter(this);
  }

  bool eventFilter(QObject*, QEvent* ev) override {
    switch (ev->type()) {
      case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(ev);
        // The key is consumed here, so the editor does not also delete a digit of the section
        // under the cursor.
        if (k->key() == Qt::Key_Delete) {
          m_e->setDateTime(m_e->minimumDateTime());
          m_e->setSpecialValueText(" ");
          return true;
        }
        // Only a digit typed into a blank editor gets this treatment. The event is not consumed
        // afterwards, so the editor receives the same digit and puts it into the selected first
        // section: typing 1 begins the day of today's date, or the hour of 00:00.
        if (pusty() && !m_e->specialValueText().isEmpty() && !k->text().isEmpty() && k->text().front().isDigit()) {
          m_e->setSpecialValueText({});
          // The day section tells a date editor from a time editor. A time editor keeps its lowest
          // value, midnight, which becomes visible once the special text is gone.
          if (m_e->displayedSections() & QDateTimeEdit::DaySection) m_e->setDate(QDate::currentDate());
          m_e->setSelectedSection(m_e->sectionAt(0));
        }
        break;
      }
      case QEvent::FocusOut:
        // A value still at the minimum on leaving counts as not entered, so the blank display that
        // typing switched off comes back.
        if (pusty()) m_e->setSpecialValueText(" ");
        break;
      case QEvent::MouseButtonPress:
        // The calendar opens while the press is being handled, which is after this filter has run.
        // The zero timer therefore waits for the event loop before turning the page. Only the page
        // shown changes, not the date, so closing the calendar without a choice leaves the editor
        // empty.
        if (m_e->calendarPopup() && pusty())
          QTimer::singleShot(0, m_e, [e = m_e] {
            const QDate dzis = QDate::currentDate();
            if (auto* c = e->calendarWidget()) c->setCurrentPage(dzis.year(), dzis.month());
          });
        break;
      default: break;
    }
    return false;
  }

 private:
  // Empty is not stored apart from the value, so the minimum itself cannot be entered: midnight in
  // a time editor reads as no time.
  bool pusty() const { return m_e->dateTime() == m_e->minimumDateTime(); }
  QDateTimeEdit* m_e;
};

/// Enter in the editor means "OK".
void domyslny_ok(QDialogButtonBox* b) {
  // The box is searched by role, so this has to run after the buttons were added.
  for (auto* p : b->buttons())
    if (b->buttonRole(p) == QDialogButtonBox::AcceptRole)
      if (auto* pb = qobject_cast<QPushButton*>(p)) pb->setDefault(true);
}

}  // namespace

// ---------------------------------------------------------------- parcel chooser

Tadr_wyb_dz_dlg::Tadr_wyb_dz_dlg(const std::vector<dzialka_adr>& dzialki, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Wskaż działkę");
  auto* l = new QVBoxLayout(this);
  l->addWidget(new QLabel("ID dz.", this));
  cx_dz = new QListWidget(this);
  for (const auto& d : dzialki) cx_dz->addItem(q(d.idd));
  // The first parcel is chosen at once, so OK works without a click in the list.
  if (cx_dz->count()) cx_dz->setCurrentRow(0);
  l->addWidget(cx_dz);
  l->addWidget(przyciski(this, [this] {
    ok = true;
    accept();
  }));
  connect(cx_dz, &QListWidget::itemDoubleClicked, this, [this] {
    ok = true;
    accept();
  });
  resize(320, 280);
}

// The rows follow the order of the vector given to the constructor, so the result is an index into
// it. Anything but a confirmed choice gives -1.
int Tadr_wyb_dz_dlg::wybrana() const { return ok ? cx_dz->currentRow() : -1; }

// ---------------------------------------------------------------- adding parties

Tadr_osoby_dod_dlg::Tadr_osoby_dod_dlg(std::shared_ptr<kontekst_panelu> k, int uklad, bool glowna, QString iddg,
                                       uslugi u, QWidget* parent)
    : QDialog(parent), m_k(std::move(k)), m_uklad(uklad), m_u(std::move(u)) {
  setWindowTitle("Dodawanie osób");
  auto* l = new QVBoxLayout(this);

  auto* g_dz = new QGroupBox(this);
  auto* gl = new QGridLayout(g_dz);
  gl->addWidget(new QLabel("Obręb:", g_dz), 0, 0);
  cx_obreb = new QComboBox(g_dz);
  // Row 0 stands for all districts and has no entry in m_obreby, so combo row i belongs to
  // m_obreby[i - 1]. Both have to be filled together and in the same order, because wstaw_z_dz
  // finds the district's identifier by that shift.
  cx_obreb->addItem("wszystkie");
  if (auto* db = m_k->db)
    if (const auto r = db->execute_list(
            "select jsonget(attr,'idObrebu') idobr, jsonget(attr,'nazwaWlasna') nazwa from obj "
            "where typ='EGB_ObrebEwidencyjny' order by jsonget(attr,'nazwaWlasna') collate POLISH"))
      for (const auto& row : r->rows) {
        m_obreby.emplace_back(var_txt(row[0]), var_txt(row[1]));
        cx_obreb->addItem(q(var_txt(row[1])));
      }
  gl->addWidget(cx_obreb, 0, 1, 1, 2);
  gl->addWidget(new QLabel("Numer:", g_dz), 1, 0);
  edit1 = new QLineEdit(g_dz);
  edit1->setObjectName("edit1");
  gl->addWidget(edit1, 1, 1);
  SpeedButton1 = new QPushButton("+", g_dz);
  SpeedButton1->setFixedWidth(32);
  gl->addWidget(SpeedButton1, 1, 2);
  lbl_gwiazdka = new QLabel("* - dodanie wszystkich osób", g_dz);
  gl->addWidget(lbl_gwiazdka, 2, 1, 1, 2);
  gl->addWidget(new QLabel("(po każdym numerze wciśnij ENTER lub kliknij przycisk \"+\")", g_dz), 3, 0, 1, 3);
  btn_dod_zaz = new QPushButton("Dodaj osoby z działek zaznaczonych na liście", g_dz);
  gl->addWidget(btn_dod_zaz, 4, 0, 1, 3);
  l->addWidget(g_dz);

  auto* g_typ = new QGroupBox("Typ działki:", this);
  auto* tl = new QGridLayout(g_typ);
  rb_typ_g = new QRadioButton("główna", g_typ);
  rb_typ_s = new QRadioButton(m_uklad == 1 ? "sąsiednia do:" : "sąsiednia", g_typ);
  cx_sas = new QComboBox(g_typ);
  tl->addWidget(rb_typ_g, 0, 0);
  tl->addWidget(rb_typ_s, 1, 0);
  tl->addWidget(cx_sas, 1, 1);
  l->addWidget(g_typ);
  // In layout 1 a neighbour is filed under a main parcel, so the combo offers the main parcels
  // already in the address list. It can be empty, in which case ustaw_help disables the neighbour
  // choice.
  if (m_uklad == 1 && m_k->db)
    for (const auto& g : glowne_adr(*m_k->db)) cx_sas->addItem(q(g));
  // The other layouts have no main parcel to choose. The combo is hidden but still holds "U",
  // because dodaj passes its current text on in every layout.
  if (m_uklad != 1) {
    cx_sas->addItem("U");
    cx_sas->hide();
  }
  if (cx_sas->count()) cx_sas->setCurrentIndex(0);
  // A main parcel suggested by the caller is selected only when the combo has it; otherwise the
  // first entry stays.
  if (!iddg.isEmpty() && cx_sas->findText(iddg) >= 0) cx_sas->setCurrentIndex(cx_sas->findText(iddg));
  (glowna ? rb_typ_g : rb_typ_s)->setChecked(true);

  auto* g_sas = new QGroupBox("Dodawanie działek sąsiednich:", this);
  auto* sl = new QVBoxLayout(g_sas);
  rb_dz_sas_none = new QRadioButton("nie dodawaj działek sąsiednich", g_sas);
  rb_dz_sas_dod = new QRadioButton("dodaj działki sąsiednie na podstawie analizy przylegania", g_sas);
  rb_dz_sas_pkt = new QRadioButton("dodaj działki sąsiednie na podstawie wspólnych punktów granicznych:", g_sas);
  cx_only_zaz = new QCheckBox(
      "przy dodawaniu działek sąsiednich uwzględnij tylko działki zaznaczone na liście działek", g_sas);
  cx_only_zaz->setChecked(opcje_sesji().czytaj(opc::adr_sas_only_zaz));
  btn_pkt = new QPushButton("Punkty ...", g_sas);
  auto* pl = new QHBoxLayout;
  pl->addWidget(rb_dz_sas_pkt);
  pl->addWidget(btn_pkt);
  pl->addStretch(1);
  for (QWidget* w : {static_cast<QWidget*>(rb_dz_sas_none), static_cast<QWidget*>(rb_dz_sas_dod)}) sl->addWidget(w);
  sl->addLayout(pl);
  sl->addWidget(cx_only_zaz);
  // The way of adding neighbours is a number in the user's ini file: 1 is adjacency analysis, 2 is
  // shared boundary points, and 0, a missing entry or another number means no neighbours. done
  // writes the same codes back.
  const int dz_sas = kit::io::ini_file::load(m_k->dir_user / "opcje.ini").read_int("Dod_Adr", "dz_sas", 0);
  (dz_sas == 2 ? rb_dz_sas_pkt : dz_sas == 1 ? rb_dz_sas_dod : rb_dz_sas_none)->setChecked(true);
  l->addWidget(g_sas);

  auto* g_op = new QGroupBox(this);
  auto* ol = new QVBoxLayout(g_op);
  // Makes one check box and sets it from its remembered option. A null option means the box starts
  // unchecked and is not remembered, as with the one for the register number; a box that should be
  // remembered must also be listed in done.
  auto pole = [&](const char* tekst, const wpis_opcji<bool>* opcja) {
    auto* c = new QCheckBox(QString::fromUtf8(tekst), g_op);
    if (opcja) c->setChecked(opcje_sesji().czytaj(*opcja));
    ol->addWidget(c);
    return c;
  };
  cx_dod_wl = pole("dodaj właścicieli", &opc::dod_wl);
  cx_dod_wd = pole("dodaj władających", &opc::dod_wd);
  cx_dod_dz = pole("dodaj dzierżawców", &opc::dod_dz);
  cx_lacz = pole("łącz małżeństwa jeśli adres zameldowania jest ten sam", &opc::lacz);
  cx_adr_kor = pole("wstawiaj adres do korespondencji (jeśli istnieje)", &opc::adr_kor);
  cx_nr_obr = pole("numery działek zapisuj z numerem obrębu", &opc::nr_obr);
  cx_dopisz_dz = pole("jeśli osoba jest już na liście - nie twórz nowego rekordu", &opc::dopisz_dz);
  cx_brak_ulicy = pole("jeśli brak ulicy w adresie - wstaw miejscowość", &opc::adr_brak_ulicy);
  cx_do_wysylki = pole("jeśli osoba (z działki sąsiedniej) jest już na liście (przy działce głównej) - nie oznaczaj "
                       "pola \"Do wysyłki\"",
                       &opc::adr_do_wys);
  cx_KW = pole("do kolumny \"Uwagi\" wstaw numer KW/dokument własności", nullptr);
  // The rule compares a neighbour with a main parcel, so it applies in layout 1 alone. The box
  // keeps its check mark while disabled, which is why opcje also looks at whether it is enabled.
  cx_do_wysylki->setEnabled(m_uklad == 1);
  l->addWidget(g_op);

  auto* dol = new QHBoxLayout;
  auto* zamknij = new QPushButton("Zamknij", this);
  dol->addStretch(1);
  dol->addWidget(zamknij);
  l->addLayout(dol);

  // The two kinds exclude each other within their group box, so watching one of them catches a
  // change in either direction.
  connect(rb_typ_g, &QRadioButton::toggled, this, [this] { ustaw_help(); });
  connect(SpeedButton1, &QPushButton::clicked, this, [this] { wstaw_z_dz(0); });
  connect(edit1, &QLineEdit::returnPressed, this, [this] { wstaw_z_dz(0); });
  connect(btn_dod_zaz, &QPushButton::clicked, this, [this] { btn_dod_zazClick(); });
  // There is no OK here: parties are written as they are added, so closing by reject loses
  // nothing, and done stores the choices for this path too.
  connect(zamknij, &QPushButton::clicked, this, &QDialog::reject);
  connect(btn_pkt, &QPushButton::clicked, this, [this] {
    // The name "adr_osoby" has to match the one dodaj_sasiednie reads. The point dialog saves its
    // list when it closes, so the next parcel added already uses the edited points.
    Trap_prot_ust_pkt_dlg d(m_k, "adr_osoby", {}, this);
    d.setWindowTitle("Punkty graniczne");
    d.ukryj_date();
    m_k->wykonaj(d);
  });
  ustaw_help();
  edit1->setFocus();
}

Tadr_osoby_dod_dlg::~Tadr_osoby_dod_dlg() = default;

// Brings the dependent controls in line with the chosen parcel kind. It runs at the start, on a
// change of kind and after a new main parcel enters the combo, since the first one makes
// neighbours possible in layout 1.
void Tadr_osoby_dod_dlg::ustaw_help() {
  // The hint shows with the neighbour kind alone, because wstaw_z_dz ignores "*" for a main
  // parcel.
  lbl_gwiazdka->setVisible(rb_typ_s->isChecked());
  // Neighbours are added with a main parcel only.
  for (auto* r : {rb_dz_sas_dod, rb_dz_sas_pkt}) r->setEnabled(rb_typ_g->isChecked());
  rb_typ_s->setEnabled(m_uklad != 1 || cx_sas->count() > 0);
}

// Reads the boxes at the moment of adding, so a changed box affects the next parcel at once,
// before done has stored anything.
opcje_dodawania_osob Tadr_osoby_dod_dlg::opcje() const {
  return {.wlasciciele = cx_dod_wl->isChecked(),
          .wladajacy = cx_dod_wd->isChecked(),
          .dzierzawcy = cx_dod_dz->isChecked(),
          .lacz = cx_lacz->isChecked(),
          .adr_kor = cx_adr_kor->isChecked(),
          .dopisz_dz = cx_dopisz_dz->isChecked(),
          .brak_ulicy = cx_brak_ulicy->isChecked(),
          .do_wysylki = cx_do_wysylki->isEnabled() && cx_do_wysylki->isChecked(),
          .kw = cx_KW->isChecked()};
}

// Adds the parties of one parcel and reports problems to the user without stopping a batch. The
// main parcel a neighbour belongs to is not a parameter: it is taken from the current text of
// cx_sas, so a caller adding neighbours must have the right entry selected first.
void Tadr_osoby_dod_dlg::dodaj(const dzialka_adr& d, bool glowna) {
  // Works on a copy of the session context, so pointing it at the panel's database does not alter
  // the session.
  kontekst k = session();
  k.Database = m_k->db;
  const auto w = dodaj_osoby_dzialki(k, d, opcje(), m_uklad == 1, glowna, s(cx_sas->currentText()));
  if (w.glowna_jest) m_k->toast(QString("Działka główna %1 jest już na liście!").arg(q(d.idd)));
  if (w.blad_zapisu) m_k->informacja("Nie udało się zapisać osób działki " + q(d.idd) + " w projekcie.");
  // A newly added main parcel joins the combo once and becomes the current entry, so neighbours
  // entered next are filed under it. ustaw_help then enables the neighbour kind if this was the
  // first one.
  if (m_uklad == 1 && glowna && !w.glowna_jest && cx_sas->findText(q(d.idd)) < 0) {
    cx_sas->addItem(q(d.idd));
    cx_sas->setCurrentIndex(cx_sas->count() - 1);
    ustaw_help();
  }
}

void Tadr_osoby_dod_dlg::dodaj_sasiednie(const dzialka_adr& glowna) {
  // No value means adjacency analysis, which passes a null pointer below. An engaged but empty
  // list still means the search by points, so the two must not be merged into a test for
  // emptiness.
  std::optional<std::vector<std::string>> punkty;
  if (rb_dz_sas_pkt->isChecked()) {
    kit::mem::table tt;
    wczytaj_punkty_listy(*m_k->db, "adr_osoby", tt);
    punkty.emplace();
    for (bool ok = tt.first(); ok && !tt.eof(); ok = tt.next()) punkty->push_back(tt.as_text("idd"));
  }
  // Override cursors form a stack in Qt, so each set needs its restore; this one may lie on top of
  // the one set by btn_dod_zazClick.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  auto sasiednie = sasiednie_dzialki(*m_k->db, glowna.id, punkty ? &*punkty : nullptr);
  if (cx_only_zaz->isChecked()) {
    // Without a callback, or with nothing marked, the list is empty and no neighbour is left. With
    // neighbours 5, 7 and 9 and parcels 7 and 12 marked, only 7 stays.
    const auto zaz = m_u.zaznaczone_dzialki ? m_u.zaznaczone_dzialki() : std::vector<int64_t>{};
    std::erase_if(sasiednie, [&](const dzialka_adr& d) { return std::find(zaz.begin(), zaz.end(), d.id) == zaz.end(); });
  }
  // The neighbours go under the main parcel just added (in the flat layout under none).
  const QString iddg = m_uklad == 1 ? q(glowna.idd) : QString("U");
  // Has to come before the loop, because dodaj takes the main parcel from this combo.
  if (m_uklad == 1) cx_sas->setCurrentText(iddg);
  for (const auto& d : sasiednie) dodaj(d, false);
  QApplication::restoreOverrideCursor();
}

// Adds one parcel, or with "*" a whole run of them. An id of 0 means the number typed in edit1, a
// positive id is a parcel from the marked ones. A parcel found is added with the kind chosen in
// the dialog, and a main one may bring its neighbours along. The typed text is cleared only after
// something was added, so it stays for correction when nothing matches or the chooser is
// cancelled.
void Tadr_osoby_dod_dlg::wstaw_z_dz(int64_t id) {
  if (!m_k->db) return;
  auto& db = *m_k->db;
  const bool glowna = rb_typ_g->isChecked();
  const std::string numer = obetnij_spacje(s(edit1->text()));
  // "*" is handled ahead of the normal search and for neighbours only. The title serves as a
  // progress counter, such as 3/120, and is put back at the end; the list is reloaded once, not
  // per parcel.
  if (id == 0 && numer == "*" && !glowna) {
    const auto wszystkie = dzialki_adr(db, "*");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString tytul = windowTitle();
    for (size_t i = 0; i < wszystkie.size(); ++i) {
      setWindowTitle(QString("Dodawanie osób z działek - działka: %1/%2").arg(i + 1).arg(wszystkie.size()));
      dodaj(wszystkie[i], false);
    }
    setWindowTitle(tytul);
    QApplication::restoreOverrideCursor();
    edit1->clear();
    if (m_u.zaladuj_liste) m_u.zaladuj_liste();
    return;
  }
  std::vector<dzialka_adr> dz;
  if (id > 0) {
    if (auto d = dzialka_adr_o_id(db, id)) dz.push_back(*d);
  } else {
    // Undoes the shift made by the first combo row: row 0 gives -1 and so an empty identifier, row
    // 3 gives m_obreby[2].
    const int o = cx_obreb->currentIndex() - 1;
    const std::string idobr = o >= 0 && o < static_cast<int>(m_obreby.size()) ? m_obreby[static_cast<size_t>(o)].first : "";
    // Reached with a main parcel chosen, for which "*" does nothing.
    if (numer == "*") return;
    dz = dzialki_adr(db, numer, idobr);
  }
  if (dz.empty()) return;
  size_t wybor = 0;
  // The same number can occur more than once, for example in several districts, so the user picks
  // one. A single match skips the chooser.
  if (dz.size() > 1) {
    Tadr_wyb_dz_dlg d(dz, this);
    m_k->wykonaj(d);
    if (d.wybrana() < 0) return;
    wybor = static_cast<size_t>(d.wybrana());
  }
  // The main parcel goes first: dodaj puts it in cx_sas, where dodaj_sasiednie then selects it for
  // the neighbours.
  dodaj(dz[wybor], glowna);
  if (glowna && (rb_dz_sas_dod->isChecked() || rb_dz_sas_pkt->isChecked())) dodaj_sasiednie(dz[wybor]);
  edit1->clear();
  // With an id the caller is btn_dod_zazClick, which reloads the list once after its loop.
  if (id == 0 && m_u.zaladuj_liste) m_u.zaladuj_liste();
}

// Runs wstaw_z_dz over the marked parcels, so the chosen kind, the options and the adding of
// neighbours apply to each of them. Without the callback or any marks the loop is empty and only
// the list is reloaded.
void Tadr_osoby_dod_dlg::btn_dod_zazClick() {
  const auto ids = m_u.zaznaczone_dzialki ? m_u.zaznaczone_dzialki() : std::vector<int64_t>{};
  QApplication::setOverrideCursor(Qt::WaitCursor);
  btn_dod_zaz->setEnabled(false);
  // The title shows progress during the loop, so the original text is kept here to be put back.
  const QString tytul = windowTitle();
  for (size_t i = 0; i < ids.size(); ++i) {
    setWindowTitle(QString("%1/%2").arg(i + 1).arg(ids.size()));
    wstaw_z_dz(ids[i]);
  }
  if (m_u.zaladuj_liste) m_u.zaladuj_liste();
  setWindowTitle(tytul);
  btn_dod_zaz->setEnabled(true);
  QApplication::restoreOverrideCursor();
}

void Tadr_osoby_dod_dlg::done(int r) {
  // The choices are kept whichever way the dialog closes, in one write of the user's options.
  if (!m_zapisane) {
    m_zapisane = true;
    auto& m = opcje_sesji();
    m.razem(miejsce_opcji::serwer, [&] {
      // Pairs each remembered option with its box. An option missing from this table would still
      // be read in the constructor but never updated.
      const std::pair<const wpis_opcji<bool>*, QCheckBox*> pola[] = {
          {&opc::dod_wl, cx_dod_wl},          {&opc::dod_wd, cx_dod_wd},         {&opc::dod_dz, cx_dod_dz},
          {&opc::adr_kor, cx_adr_kor},        {&opc::lacz, cx_lacz},             {&opc::nr_obr, cx_nr_obr},
          {&opc::adr_do_wys, cx_do_wysylki},  {&opc::dopisz_dz, cx_dopisz_dz}, {&opc::adr_brak_ulicy, cx_brak_ulicy}};
      for (const auto& [wpis, c] : pola) m.ustaw(*wpis, c->isChecked());
      m.ustaw(opc::adr_sas_only_zaz, cx_only_zaz->isChecked());
    });
    // The ini file is loaded afresh and saved whole, so the entry is changed within its present
    // contents and not in a copy read when the dialog opened.
    auto ini = kit::io::ini_file::load(m_k->dir_user / "opcje.ini");
    ini.write("Dod_Adr", "dz_sas", rb_dz_sas_pkt->isChecked() ? "2" : rb_dz_sas_dod->isChecked() ? "1" : "0");
    ini.save(m_k->dir_user / "opcje.ini");
  }
  QDialog::done(r);
}

// ---------------------------------------------------------------- empty party record

Tadr_osoby_dod_free_dlg::Tadr_osoby_dod_free_dlg(kit::db::store& db, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Dodaj rekord osoby (do ręcznego uzupełnienia)");
  auto* l = new QVBoxLayout(this);
  auto* g = new QGroupBox("Typ działki:", this);
  auto* gl = new QGridLayout(g);
  rb_typ_g = new QRadioButton("główna:", g);
  rb_typ_s = new QRadioButton("sąsiednia do:", g);
  cx_g = new QComboBox(g);
  // The main parcel may be typed in, so a record can name one the project does not hold. NoInsert
  // keeps typed text out of the drop-down list.
  cx_g->setEditable(true);
  cx_g->setInsertPolicy(QComboBox::NoInsert);
  if (const auto r = db.execute_list(
          "select " + kodek_obj::schemat_2021().sql(czlon_rej::id_dzialki) +
          " idd from obj where typ='EGB_DzialkaEwidencyjna' order by " +
          kodek_obj::schemat_2021().sql(czlon_rej::id_dzialki) + " collate POLISH"))
    for (const auto& row : r->rows) cx_g->addItem(q(var_txt(row[0])));
  // Starts with nothing chosen, as the first parcel of the project would be an arbitrary default.
  cx_g->setCurrentIndex(-1);
  cx_sas = new QComboBox(g);
  for (const auto& i : glowne_adr(db)) cx_sas->addItem(q(i));
  gl->addWidget(rb_typ_g, 0, 0);
  gl->addWidget(cx_g, 0, 1);
  gl->addWidget(rb_typ_s, 1, 0);
  gl->addWidget(cx_sas, 1, 1);
  l->addWidget(g);
  // The message goes through a member that is looked up at each use, so a caller can replace it
  // after construction.
  informacja = [this](const QString& t) { QMessageBox::information(this, "Informacja", t); };
  l->addWidget(przyciski(this, [this] {
    // Finds the input that blocks confirmation: the combo of the chosen kind when its text is
    // blank. An unchosen kind is not checked, so a blank neighbour combo does not matter for a
    // main parcel.
    QComboBox* pusty = rb_typ_g->isChecked() && cx_g->currentText().trimmed().isEmpty()     ? cx_g
                       : rb_typ_s->isChecked() && cx_sas->currentText().trimmed().isEmpty() ? cx_sas
                                                                                           : nullptr;
    // Neither kind is chosen when the dialog opens. That also blocks OK, even if a parcel was
    // already picked in one of the combos.
    if (!rb_typ_g->isChecked() && !rb_typ_s->isChecked()) pusty = cx_g;
    if (pusty) {
      informacja("Proszę wskazać identyfikator działki głównej");
      pusty->setFocus();
      return;
    }
    ok = true;
    accept();
  }));
  resize(420, 160);
}

// ---------------------------------------------------------------- values for chosen rows

Tadr_osoby_zaz_dlg::Tadr_osoby_zaz_dlg(kit::db::store* db, QWidget* parent) : QDialog(parent), m_db(db) {
  setWindowTitle("Wstaw wartość do zaznaczonych rekordów");
  auto* l = new QVBoxLayout(this);
  auto* g = new QGroupBox("Wstaw (wartość pusta - pole nie podlega modyfikacji):", this);
  auto* f = new QFormLayout(g);
  // The lowest value of the editors stands for "empty": it is shown blank.
  cx_data = new QDateEdit(g);
  cx_data->setDisplayFormat("dd.MM.yyyy");
  // Sets the date that means empty, so it must precede any use of minimumDate. The time editor
  // needs no such line, as its lowest value is already midnight.
  cx_data->setMinimumDate(QDate(1900, 1, 1));
  cx_data->setCalendarPopup(true);
  new pusty_edytor(cx_data);
  cx_godz = new QTimeEdit(g);
  cx_godz->setDisplayFormat("HH:mm");
  new pusty_edytor(cx_godz);
  f->addRow("Data spotkania:", cx_data);
  f->addRow("Godzina:", cx_godz);
  // The list holds the addresses of the member pointers, so the loop fills in the members
  // themselves. It must run before the tables below that copy those pointers.
  for (auto [e, t] : {std::pair{&ed_miejsce, "Miejsce spotkania:"}, {&ed_uwagi, "Uwagi:"}, {&ed_opis, "Opis dodatkowy:"},
                      {&ed_kraj, "Kraj:"}, {&ed_kod, "Kod pocztowy:"}, {&ed_zpo, "ZPO:"}}) {
    *e = new QLineEdit(g);
    f->addRow(QString::fromUtf8(t), *e);
  }
  cx_zpo_tak = new QCheckBox("zanumeruj pole ZPO:", g);
  cx_zpop = new QLineEdit(g);
  cx_zpo1 = new QSpinBox(g);
  cx_zpo1->setRange(0, 9999999);
  cx_zpo1->setValue(1);
  auto* zpo = new QHBoxLayout;
  zpo->addWidget(new QLabel("przedrostek:", g));
  zpo->addWidget(cx_zpop);
  zpo->addWidget(new QLabel("+nr kolejny zaczynając od:", g));
  zpo->addWidget(cx_zpo1);
  f->addRow(cx_zpo_tak, zpo);
  cx_uwagi_lp = new QCheckBox("dodaj do pola \"Uwagi\" liczbę porządkową (Lp):", g);
  cx_uwagi_lp_poz = new QComboBox(g);
  cx_uwagi_lp_poz->addItems({"na początku", "na końcu"});
  cx_uwagi_lp_sep = new QLineEdit(g);
  auto* lp = new QHBoxLayout;
  lp->addWidget(new QLabel("pozycja:", g));
  lp->addWidget(cx_uwagi_lp_poz);
  lp->addWidget(new QLabel("separator:", g));
  lp->addWidget(cx_uwagi_lp_sep);
  f->addRow(cx_uwagi_lp, lp);
  l->addWidget(g);

  // The values confirmed the last time, from the project's options.
  const double d = opcje_sesji().czytaj(opc::a_o_data).days;
  if (d > 100) cx_data->setDate(QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(d))));
  else cx_data->setDate(cx_data->minimumDate());
  bool liczba = false;
  // The time is stored as text holding a fraction of a day; text that is not a number, such as an
  // empty one, gives the blank editor. Rounding matters: 8:00 is kept as 0.3333333333, which times
  // 86400 falls just short of 28800 seconds, and cutting it off would show 7:59.
  const double t = QString::fromStdString(opcje_sesji().czytaj(opc::a_o_time)).toDouble(&liczba);
  cx_godz->setTime(liczba ? QTime(0, 0).addSecs(static_cast<int>(std::lround(t * 86400))) : QTime(0, 0));
  const std::pair<QLineEdit*, const wpis_opcji<std::string_view>*> teksty[] = {
      {ed_miejsce, &opc::a_o_miejsce}, {ed_uwagi, &opc::a_o_uwagi}, {ed_opis, &opc::a_o_opis},
      {ed_kraj, &opc::a_o_kraj},       {ed_kod, &opc::a_o_kod},     {ed_zpo, &opc::a_o_zpo}};
  for (const auto& [e, wpis] : teksty) e->setText(q(opcje_sesji().czytaj(*wpis)));

  auto* dol = new QHBoxLayout;
  btn_1 = new QPushButton("Wyczyść wszystkie pola", this);
  connect(btn_1, &QPushButton::clicked, this, [this] { wyczysc(); });
  dol->addWidget(btn_1);
  btn_save = new QPushButton("Zapisz ustawienia", this);
  btn_open = new QPushButton("Wczytaj ustawienia", this);
  connect(btn_save, &QPushButton::clicked, this, [this] { btn_saveClick(); });
  connect(btn_open, &QPushButton::clicked, this, [this] { btn_openClick(); });
  for (auto* b : {btn_save, btn_open}) {
    // Named sets live in the project database, so without one both buttons are disabled.
    b->setEnabled(m_db != nullptr);
    dol->addWidget(b);
  }
  dol->addStretch(1);
  // The table of inputs is captured by copy, as the local array is gone by the time OK is clicked.
  // The values are remembered on OK alone; Cancel leaves the stored ones as they were.
  dol->addWidget(przyciski(this, [this, teksty] {
    const auto w = wartosci();
    opcje_sesji().ustaw(opc::a_o_data, w.data.value_or(kit::date_time{}));
    // Ten decimals are enough for the constructor to get back the same minute. An unset time is
    // stored as empty text.
    opcje_sesji().ustaw(opc::a_o_time, w.godz ? QString::number(w.godz->days, 'f', 10).toStdString() : "");
    for (const auto& [e, wpis] : teksty) opcje_sesji().ustaw(*wpis, s(e->text()));
    ok = true;
    accept();
  }));
  l->addLayout(dol);
}

namespace {

// Day 0 of the day counts used for dates here, the base that wartosci subtracts and ustaw adds to.
const QDate dzien_zero(1899, 12, 30);

}  // namespace

// Takes the current inputs over into a named set. The numbering of the ZPO field and the ordinal
// number in the remarks are not copied, so a set does not carry them.
ustawienia_adr Tadr_osoby_zaz_dlg::ustawienia() const {
  const auto w = wartosci();
  ustawienia_adr u;
  u.data = w.data;
  if (w.godz) u.godz = w.godz->days;
  u.miejsce = w.miejsce;
  u.uwagi = w.uwagi;
  u.opis = w.opis;
  u.kraj = w.kraj;
  u.kod = w.kod;
  u.zpo = w.zpo;
  return u;
}

// Shows a set in the inputs, starting from blank ones, so values from before cannot mix with the
// set's.
void Tadr_osoby_zaz_dlg::ustaw(const ustawienia_adr& u) {
  wyczysc();
  if (u.data && u.data->days > 100) cx_data->setDate(dzien_zero.addDays(static_cast<qint64>(std::floor(u.data->days))));
  // Only the part of the day counts: 45000.5 gives 0.5, that is 43200 seconds or 12:00.
  if (u.godz) cx_godz->setTime(QTime(0, 0).addSecs(static_cast<int>(std::lround(std::fmod(*u.godz, 1.0) * 86400))));
  const std::pair<QLineEdit*, const std::string*> teksty[] = {{ed_miejsce, &u.miejsce}, {ed_uwagi, &u.uwagi},
                                                              {ed_opis, &u.opis},       {ed_kraj, &u.kraj},
                                                              {ed_kod, &u.kod},         {ed_zpo, &u.zpo}};
  for (const auto& [e, t] : teksty) e->setText(q(*t));
}

// Saves the inputs under a name the user gives. The name box, the overwrite question and the
// notice can each be replaced by a callback.
void Tadr_osoby_zaz_dlg::btn_saveClick() {
  if (!m_db) return;
  std::optional<QString> nazwa;
  if (podaj_nazwe) {
    nazwa = podaj_nazwe();
  } else {
    bool tak = false;
    const QString t = QInputDialog::getText(this, "Podaj nazwę", "Nazwa", QLineEdit::Normal, {}, &tak);
    if (tak) nazwa = t;
  }
  // No value means the user cancelled, which ends quietly, while a confirmed blank name gets a
  // notice below.
  if (!nazwa) return;
  // The trimmed name is used for both the check and the saving, so " A " and "A" are the same set.
  const QString n = nazwa->trimmed();
  auto powiedz = [this](const QString& t) {
    if (powiadomienie) powiadomienie(t);
    else toast(s(t));
  };
  if (n.isEmpty()) {
    powiedz("Brak nazwy!");
    return;
  }
  // An existing set is replaced only after a yes; otherwise nothing is written.
  if (ustawienia_adr_istnieja(*m_db, s(n))) {
    const QString py = "Nazwa \"" + n + "\" już istnieje. Nadpisać?";
    const bool tak = pytanie ? pytanie(py)
                             : QMessageBox::question(this, "DIRA.k5", py, QMessageBox::Yes | QMessageBox::No) ==
                                   QMessageBox::Yes;
    if (!tak) return;
  }
  if (!zapisz_ustawienia_adr(*m_db, s(n), ustawienia()))
    QMessageBox::warning(this, "DIRA.k5", "Nie udało się zapisać ustawień w projekcie.");
}

void Tadr_osoby_zaz_dlg::btn_openClick() {
  if (!m_db) return;
  Topc_open_dlg d(*m_db, std::string(przedrostek_ustawien_adr), this);
  if (wykonaj) wykonaj(d);
  else d.exec();
  // ok is tested and not the dialog's result, because Topc_open_dlg accepts even when nothing is
  // selected.
  if (!d.ok) return;
  const QString nazwa = d.wybrana();
  // Every input is cleared first: a member the set lacks ends up empty.
  wyczysc();
  // If the set cannot be read, the inputs stay blank.
  if (const auto u = wczytaj_ustawienia_adr(*m_db, s(nazwa))) ustaw(*u);
}

// Blanks the date, the time and the six texts. The check boxes and their numbering settings are
// left alone.
void Tadr_osoby_zaz_dlg::wyczysc() {
  cx_data->setDate(cx_data->minimumDate());
  cx_godz->setTime(QTime(0, 0));
  // Typing a digit switches the blank display off, so it has to be set again or the lowest values
  // would appear as 01.01.1900 and 00:00.
  for (QDateTimeEdit* e : {static_cast<QDateTimeEdit*>(cx_data), static_cast<QDateTimeEdit*>(cx_godz)})
    e->setSpecialValueText(" ");
  for (auto* e : {ed_miejsce, ed_uwagi, ed_opis, ed_kraj, ed_kod, ed_zpo}) e->clear();
}

// Turns the inputs into values for the chosen rows. The editors' lowest values become no value, so
// those fields are not changed; texts are passed as typed.
wartosci_adr Tadr_osoby_zaz_dlg::wartosci() const {
  wartosci_adr w;
  if (cx_data->date() > cx_data->minimumDate())
    w.data = kit::date_time{static_cast<double>(QDate(1899, 12, 30).daysTo(cx_data->date()))};
  // A time is a fraction of a day, so 9:00 is 32400 / 86400 = 0.375.
  if (cx_godz->time() > QTime(0, 0)) w.godz = kit::date_time{QTime(0, 0).secsTo(cx_godz->time()) / 86400.0};
  w.miejsce = s(ed_miejsce->text());
  w.uwagi = s(ed_uwagi->text());
  w.opis = s(ed_opis->text());
  w.kraj = s(ed_kraj->text());
  w.kod = s(ed_kod->text());
  w.zpo = s(ed_zpo->text());
  w.zpo_numeruj = cx_zpo_tak->isChecked();
  w.zpo_przedrostek = s(cx_zpop->text());
  w.zpo_pierwszy = cx_zpo1->value();
  w.uwagi_lp = cx_uwagi_lp->isChecked();
  // Follows the order in which the positions were added to the combo: 0 is the beginning, 1 the
  // end.
  w.uwagi_lp_na_koncu = cx_uwagi_lp_poz->currentIndex() == 1;
  w.uwagi_lp_sep = s(cx_uwagi_lp_sep->text());
  return w;
}

// ---------------------------------------------------------------- named sets, date, time

Topc_open_dlg::Topc_open_dlg(kit::db::store& db, std::string przedrostek, QWidget* parent)
    : QDialog(parent), m_typ(std::move(przedrostek)) {
  setWindowTitle("Wczytaj");
  auto* l = new QVBoxLayout(this);
  lb_1 = new QListWidget(this);
  // The prefix selects the kind of sets listed, so one dialog can serve different kinds.
  for (const auto& n : nazwy_ustawien(db, m_typ)) lb_1->addItem(q(n));
  connect(lb_1, &QListWidget::itemDoubleClicked, this, [this] { zatwierdz(); });
  l->addWidget(lb_1, 1);
  l->addWidget(przyciski(this, [this] { zatwierdz(); }));
  resize(300, 320);
}

void Topc_open_dlg::zatwierdz() {
  // A list can have a current row that is not selected, so both are checked. The dialog closes in
  // either case, and ok tells whether there is a choice.
  ok = lb_1->count() > 0 && lb_1->currentItem() && lb_1->currentItem()->isSelected();
  accept();
}

// Gives the current row even when the dialog was cancelled, so ok has to be checked first.
QString Topc_open_dlg::wybrana() const { return lb_1->currentItem() ? lb_1->currentItem()->text() : QString(); }

Tpyt_data1_dlg::Tpyt_data1_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Wprowadź datę");
  auto* l = new QVBoxLayout(this);
  auto* g = new QGroupBox("Data", this);
  auto* gl = new QVBoxLayout(g);
  ed_data = new QDateEdit(QDate::currentDate(), g);
  ed_data->setDisplayFormat("dd.MM.yyyy");
  ed_data->setCalendarPopup(true);
  gl->addWidget(ed_data);
  l->addWidget(g);
  auto* b = przyciski(this, [this] {
    // Makes the editor take over text still being typed, so the caller reads the date that was on
    // screen when OK came.
    ed_data->interpretText();
    ok = true;
    accept();
  });
  // Has to follow przyciski, which creates the button.
  domyslny_ok(b);
  l->addWidget(b);
}

Tpyt_godz1_dlg::Tpyt_godz1_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Wprowadź godzinę");
  auto* l = new QVBoxLayout(this);
  auto* g = new QGroupBox("Godzina", this);
  auto* gl = new QVBoxLayout(g);
  cxtime = new QTimeEdit(g);
  cxtime->setDisplayFormat("HH:mm");
  gl->addWidget(cxtime);
  l->addWidget(g);
  auto* b = przyciski(this, [this] {
    // A partly typed hour is settled before the caller reads the time.
    cxtime->interpretText();
    ok = true;
    accept();
  });
  domyslny_ok(b);
  l->addWidget(b);
}

// ---------------------------------------------------------------- parcel kind

// ---------------------------------------------------------------- meeting-data import

Tadr_imp_data_godz_dlg::Tadr_imp_data_godz_dlg(magazyn_opcji& opcje, std::string id_usera, QWidget* parent)
    : QDialog(parent), m_opcje(opcje), m_id(std::move(id_usera)) {
  setObjectName("Tadr_imp_data_godz_dlg");
  setWindowTitle("Import daty, godziny i miejsca spotkania");
  auto* l = new QVBoxLayout(this);
  cx_uwagi = new QCheckBox("wstawiaj do pola \"Uwagi\" zbiorczy tekst z informacją o spotkaniu(ach) w postaci:", this);
  l->addWidget(cx_uwagi);
  mem_uwagi = new QPlainTextEdit(this);
  mem_uwagi->setObjectName("mem_uwagi");
  l->addWidget(mem_uwagi);
  cx_cls = new QCheckBox("wyczyść zawartość pola \"Uwagi\" przed importem", this);
  l->addWidget(cx_cls);
  cx_utf8 = new QCheckBox("plik kodowany w formacie UTF8", this);
  l->addWidget(cx_utf8);
  l->addWidget(new QLabel("Format pliku: id_dzialki;dd.mm.rrrr;gg:mm;miejsce_spotkania;uwagi;opis_dodatkowy", this));
  // This option is read with the user's id, the two below without it; zatwierdz has to store them
  // the same way.
  cx_utf8->setChecked(m_opcje.czytaj(opc::adr_imp_utf8, m_id));
  cx_uwagi->setChecked(m_opcje.czytaj(opc::adr_imp_data));
  const std::string szablon = m_opcje.czytaj(opc::adr_imp_data_txt);
  // An empty stored template falls back to the built-in text, so clearing the box brings the
  // default back the next time.
  mem_uwagi->setPlainText(q(szablon.empty() ? std::string(szablon_uwag_spotkania) : szablon));
  // Opening the page is a replaceable step, called through the member at the time of the click.
  otworz_strone = [](const QString& adres) { QDesktopServices::openUrl(QUrl(adres)); };
  auto* b = przyciski(this, [this] { zatwierdz(); });
  btn_pomoc = b->addButton("Pomoc", QDialogButtonBox::HelpRole);
  connect(btn_pomoc, &QPushButton::clicked, this, [this] {
    // The address is read on each click. An empty one makes the button do nothing, and the slash
    // is added so that the page's path joins properly.
    QString adres = q(m_opcje.czytaj(opc::adres_pomocy));
    if (adres.isEmpty()) return;
    if (!adres.endsWith('/')) adres += '/';
    otworz_strone(adres + "porady/jak-wstawic-do-pisma-zbiorcza-liste-spotkan-jesli-zawiadamiana-osoba-posiada-kilka-dzialek");
  });
  l->addWidget(b);
}

opcje_importu_terminow Tadr_imp_data_godz_dlg::opcje() const {
  std::string szablon = s(mem_uwagi->toPlainText());
  // The memo's one closing line break is not part of the remark.
  if (szablon.ends_with("\r\n")) szablon.resize(szablon.size() - 2);
  else if (szablon.ends_with('\n')) szablon.pop_back();
  return {.uwagi = cx_uwagi->isChecked(), .szablon = szablon, .cls = cx_cls->isChecked(), .utf8 = cx_utf8->isChecked()};
}

void Tadr_imp_data_godz_dlg::zatwierdz() {
  // The three options are grouped into one change. The template is stored as typed, with its
  // closing line break, which opcje removes on reading.
  m_opcje.razem(miejsce_opcji::serwer, [this] {
    m_opcje.ustaw(opc::adr_imp_data, cx_uwagi->isChecked());
    m_opcje.ustaw(opc::adr_imp_utf8, cx_utf8->isChecked(), m_id);
    m_opcje.ustaw(opc::adr_imp_data_txt, s(mem_uwagi->toPlainText()));
  });
  ok = true;
  accept();
}

Tadr_zmien_typ_adr_dlg::Tadr_zmien_typ_adr_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Zmiana typu działki");
  auto* l = new QVBoxLayout(this);
  auto* g = new QGroupBox("Nowy typ:", this);
  auto* gl = new QVBoxLayout(g);
  cx_typ_adr = new QComboBox(g);
  // The number beside each name is the code returned by typ, so the entries can be reordered
  // without changing the result.
  cx_typ_adr->addItem("sąsiednia", 0);
  cx_typ_adr->addItem("główna", 1);
  cx_typ_adr->addItem("inna", 2);
  // Nothing is chosen at first, so a kind cannot be applied by pressing OK straight away.
  cx_typ_adr->setCurrentIndex(-1);
  gl->addWidget(cx_typ_adr);
  l->addWidget(g);
  l->addWidget(przyciski(this, [this] {
    // Without a choice OK does nothing and the dialog stays open.
    if (typ() < 0) return;
    ok = true;
    accept();
  }));
}

// Gives -1 while nothing is chosen; without the test the missing data would convert to 0, the code
// of a neighbour.
int Tadr_zmien_typ_adr_dlg::typ() const { return cx_typ_adr->currentIndex() < 0 ? -1 : cx_typ_adr->currentData().toInt(); }

// ---------------------------------------------------------------- boundary-point list

Trap_prot_ust_pkt_dlg::Trap_prot_ust_pkt_dlg(std::shared_ptr<kontekst_panelu> k, std::string naz, uslugi u,
                                             QWidget* parent)
    : QDialog(parent), m_k(std::move(k)), m_naz(std::move(naz)), m_u(std::move(u)) {
  // The restoration protocol's list holds points to restore, not to establish.
  setWindowTitle(m_naz == "rap_prot_wzn" ? "Punkty graniczne" : "Punkty graniczne do ustalenia");
  auto* l = new QVBoxLayout(this);
  auto* bar = new QToolBar(this);
  bar->addAction("Nowe dane", this, [this] { mnu_newClick(); })->setToolTip("Nowe dane");
  auto* menu = new QMenu(bar);
  menu->addAction("Plik tekstowy (identyfikatory jeden pod drugim)", this, [this] { mnu_plikClick(); });
  menu->addAction("Punkty zaznaczone na zakładce \"Punkty\"", this, [this] { mnu_zakladka_punktyClick(); });
  menu->addAction("Wklej ze schowka", this, [this] { mnu_wklejClick(); });
  kit::ui::add_menu_button(bar, "Wczytaj", menu);
  bar->addAction("Zamknij", this, &QDialog::reject);
  l->addWidget(bar);
  // The table is loaded before the model is built on it.
  zaladuj_dane();
  m_model = std::make_unique<kit::ui::table_model>(tt);
  m_model->add_column({"id", "", false, true});
  m_model->add_column({"idd", "Identyfikator"});
  m_model->add_column({"d", "Data"});
  m_model->add_column({"nr", "Numer szkicu", m_naz == "rap_ust_pkt" || m_naz == "rap_prot_wzn"});
  view = new kit::ui::grid_view(this);
  view->set_model(m_model.get());
  // Any of the view's edit triggers starts editing, so one click is enough to type into an
  // editable cell.
  view->view()->setEditTriggers(QAbstractItemView::AllEditTriggers);
  view->set_column_visible("id", false);
  // The sketch number belongs to two of the lists only; for the others the column is hidden.
  view->set_column_visible("nr", m_naz == "rap_ust_pkt" || m_naz == "rap_prot_wzn");
  view->set_column_width("idd", 220);
  l->addWidget(view);
  resize(480, 420);
}

Trap_prot_ust_pkt_dlg::~Trap_prot_ust_pkt_dlg() = default;

// For callers that need only the identifiers; the column's data stays in the table and is still
// saved.
void Trap_prot_ust_pkt_dlg::ukryj_date() { view->set_column_visible("d", false); }

// Without a database the table is set up as a new list, so the dialog can still be shown, though
// done then saves nothing.
void Trap_prot_ust_pkt_dlg::zaladuj_dane() {
  if (m_k->db) wczytaj_punkty_listy(*m_k->db, m_naz, tt);
  else nowa_lista_punktow(tt);
}

void Trap_prot_ust_pkt_dlg::mnu_newClick() {
  if (m_k->pytanie("Usunąć wszystkie punkty?")) tt.empty();
}

void Trap_prot_ust_pkt_dlg::mnu_plikClick() {
  const QString plik = m_k->plik_odczytu("Pliki tekstowe|*.txt;*.csv|Wszystkie pliki|*.*", "txt");
  if (plik.isEmpty()) return;
  // The import runs between begin_update and end_update, which have to stay paired around changes
  // made to the table behind the grid.
  view->begin_update();
  importuj_plik_punktow(tt, plik.toStdString());
  view->end_update();
}

void Trap_prot_ust_pkt_dlg::mnu_wklejClick() {
  view->begin_update();
  // The clipboard is split by the same rule as a text file, so identifiers copied from a program
  // with other line ends work too.
  importuj_linie_punktow(tt, linie_tekstu(s(QApplication::clipboard()->text())));
  view->end_update();
}

void Trap_prot_ust_pkt_dlg::mnu_zakladka_punktyClick() {
  // Without a callback there is no source of marked points, so the command does nothing.
  if (!m_u.punkty_zakladki) return;
  view->begin_update();
  dodaj_identyfikatory_punktow(tt, m_u.punkty_zakladki());
  view->end_update();
}

// Saves the list however the dialog is closed, so there is no way to discard changes by
// cancelling. The flag allows one attempt; if it fails, the user is told and the dialog closes all
// the same.
void Trap_prot_ust_pkt_dlg::done(int r) {
  if (!m_zapisane && m_k->db) {
    m_zapisane = true;
    // A row still being edited is posted first, or its last change would be missing from the saved
    // list.
    if (tt.editing()) tt.post();
    if (!zapisz_punkty_listy(*m_k->db, m_naz, tt)) m_k->informacja("Nie udało się zapisać listy punktów w projekcie.");
  }
  QDialog::done(r);
}

}  // namespace dira
