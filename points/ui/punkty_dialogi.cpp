/*
 * Builds the small modal forms of the points tab and hands back what the user entered, without
 * changing any points. The constructors fill the controls from a row, the options or the database,
 * and the shared helper przyciski() adds OK and "Anuluj". OK sets `ok` before accept(), while
 * cancelling leaves it false, so a caller tests `ok` and then reads the public controls or a
 * result method such as wynik(), schemat() or kolor(). Codes are kept as list positions
 * throughout, with position 0 meaning no code. Tpunkty_zaz_dlg also remembers its last values in
 * the session's options, written only on OK.
 */
#include "points/ui/punkty_dialogi.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "common/geometria_plaska.h"
#include "common/konwersje.h"
#include "kit/gis/shape.h"
#include "model/opcje.h"
#include "model/rejestr.h"
#include "points/opcje_wpisy.h"

namespace dira {

namespace {

// The length is passed along because a string_view need not end with a null character.
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// OK does not close the dialog by itself: the callback has to call accept(), which lets a form
// refuse bad input and stay open. "Anuluj" goes straight to reject().
QDialogButtonBox* przyciski(QDialog* d, std::function<void()> ok) {
  auto* b = new QDialogButtonBox(d);
  b->addButton("OK", QDialogButtonBox::AcceptRole);
  b->addButton("Anuluj", QDialogButtonBox::RejectRole);
  QObject::connect(b, &QDialogButtonBox::accepted, d, [ok = std::move(ok)] { ok(); });
  QObject::connect(b, &QDialogButtonBox::rejected, d, &QDialog::reject);
  return b;
}

/// A list of codes: "-" (or nothing) first, then "value-description" items.
template <size_t N>
QComboBox* lista_kodow(QWidget* parent, const std::array<std::string_view, N>& opisy, const QString& pierwszy) {
  // The position in the list doubles as the code: `pierwszy` is 0 and opisy[0] is 1. The
  // descriptions must therefore run 1, 2, 3 and so on without gaps, or pozycja_kodu() and
  // kod_pozycji() would pick the wrong code.
  auto* c = new QComboBox(parent);
  c->addItem(pierwszy);
  for (const auto o : opisy) c->addItem(q(o));
  return c;
}

/// The list item of a code ("" gives item 0).
int pozycja_kodu(const std::string& kod) {
  // Text that is not an integer selects the empty item; "3" gives position 3.
  if (!txt_jest_int(kod)) return 0;
  return txt_int(kod);
}

// The reverse of pozycja_kodu(): 3 gives "3", while 0 and the -1 of a list with no current item
// give "".
std::string kod_pozycji(int i) { return i > 0 ? std::to_string(i) : std::string(); }

// clear() and addItems() change the edit text of the list, so the text is saved first and put back
// last. That keeps a category typed by hand although the dictionary does not hold it.
void wypelnij_kategorie(QComboBox* c, const slownik_kategorii& s) {
  const QString tekst = c->currentText();
  c->clear();
  if (s.wpisy) c->addItems(s.wpisy());
  c->setCurrentText(tekst);
}

// Puts the list and the "..." button into one widget, so that they fit a single form row. The
// layout gives the list the spare width.
QWidget* z_przyciskiem_slownika(QWidget* parent, QComboBox* c, const slownik_kategorii& s) {
  auto* w = new QWidget(parent);
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(c, 1);
  auto* b = new QToolButton(w);
  b->setText("...");
  b->setToolTip("Słownik kategorii punktu");
  b->setEnabled(static_cast<bool>(s.edytuj));
  // `s` is captured as a copy, because the click comes long after the reference passed in may have
  // ended. The list is refilled only when the editor reports a change.
  QObject::connect(b, &QToolButton::clicked, w, [w, c, s] {
    if (s.edytuj && s.edytuj(w)) wypelnij_kategorie(c, s);
  });
  l->addWidget(b);
  return w;
}

}  // namespace

// --- colour button ---

przycisk_koloru::przycisk_koloru(QWidget* parent) : QPushButton(parent) {
  connect(this, &QPushButton::clicked, this, [this] {
    // The chooser opens at the current colour, or at black when there is none. Cancelling yields
    // an invalid colour and leaves the value as it was.
    const QColor start = m_bgr ? QColor::fromRgba(kit::gis::color_from_bgr(static_cast<int>(*m_bgr))) : QColor(Qt::black);
    const QColor c = QColorDialog::getColor(start, this, "Kolor punktu");
    if (c.isValid()) ustaw(kit::gis::color_to_bgr(c.rgba()));
  });
  ustaw(std::nullopt);
}

// Keeps the value and the look of the button together. No colour and colour 0 differ: the first
// shows "Brak" with the plain style, the second is black. In this form red is the low byte, so 255
// is shown as "#ff0000".
void przycisk_koloru::ustaw(std::optional<int64_t> bgr) {
  m_bgr = bgr;
  if (!bgr) {
    setText("Brak");
    setStyleSheet({});
    return;
  }
  const QColor c = QColor::fromRgba(kit::gis::color_from_bgr(static_cast<int>(*bgr)));
  setText(c.name());
  // Dark backgrounds (lightness under 128) get white text and the others black, so the colour's
  // name stays readable.
  setStyleSheet(QString("background-color: %1; color: %2;").arg(c.name(), c.lightness() < 128 ? "white" : "black"));
}

// --- numbers ---

QString liczba_tekst(std::optional<double> v, int miejsca) {
  // The 'f' format keeps large coordinates out of exponent notation and pads with zeros: 5500000.5
  // with 2 places gives "5500000.50". The decimal sign is "." whatever the system's locale.
  return v ? QString::number(zaokraglij(*v, miejsca), 'f', miejsca) : QString();
}

std::optional<double> liczba_z_tekstu(const QString& t, bool* blad) {
  // Reset at the start, so that a result without `blad` set means either a number or an empty
  // text.
  if (blad) *blad = false;
  QString s = t.trimmed();
  // Blanks between digit groups are dropped, then the comma becomes a point: "5 500 123,45" is
  // read as 5500123.45. A text mixing both signs, such as "1,234.5", turns into "1.234.5" and is
  // refused.
  s.remove(' ');
  if (s.isEmpty()) return std::nullopt;
  s.replace(',', '.');
  bool ok = false;
  const double v = s.toDouble(&ok);
  if (!ok || !std::isfinite(v)) {
    if (blad) *blad = true;
    return std::nullopt;
  }
  return v;
}

// --- the edit form ---

Tpunkt_edycja_dlg::Tpunkt_edycja_dlg(const punkt_wiersz& w, slownik_kategorii kategorie, QWidget* parent)
    : QDialog(parent), m_w(w) {
  setWindowTitle(w.id > 0 ? "Punkt " + q(w.nr) : QString("Nowy punkt"));
  setObjectName("Tpunkt_edycja_dlg");
  auto* f = new QFormLayout;
  auto linia = [&](const std::string& t) {
    auto* e = new QLineEdit(q(t), this);
    return e;
  };
  ed_nr = linia(w.nr);
  ed_kod = linia(w.kod);
  // These are the exact texts put into the fields, and wynik() compares against them. For a stored
  // 5500000.1234 the field shows "5500000.12"; if that text is unchanged, the stored value is
  // returned with its four decimals.
  m_x = liczba_tekst(w.x, 2);
  m_y = liczba_tekst(w.y, 2);
  m_z = liczba_tekst(w.z, 3);
  ed_x = new QLineEdit(m_x, this);
  ed_y = new QLineEdit(m_y, this);
  ed_z = new QLineEdit(m_z, this);
  cx_spd = lista_kodow(this, opisy_spd, "");
  cx_isd = lista_kodow(this, opisy_isd, "");
  cx_stb = lista_kodow(this, opisy_stb, "");
  // The upper limit keeps the position inside the list, whatever number the row holds.
  cx_spd->setCurrentIndex(std::min(pozycja_kodu(w.spd), cx_spd->count() - 1));
  cx_isd->setCurrentIndex(std::min(pozycja_kodu(w.isd), cx_isd->count() - 1));
  cx_stb->setCurrentIndex(std::min(pozycja_kodu(w.stb), cx_stb->count() - 1));
  ed_operat = linia(w.operat);  // one line: Enter does not break it
  ed_ozr = linia(w.ozr);
  cx_kat = new QComboBox(this);
  cx_kat->setEditable(true);
  cx_kat->setMaxVisibleItems(10);
  // Filled first, text set second: the row's own category then replaces whatever the filling left
  // in the edit field, and it need not be in the dictionary.
  wypelnij_kategorie(cx_kat, kategorie);
  cx_kat->setCurrentText(q(w.kat));
  ed_uwagi = new QPlainTextEdit(q(w.uwagi), this);
  ed_dod = new QPlainTextEdit(q(w.dod), this);
  for (auto* e : {ed_uwagi, ed_dod}) e->setFixedHeight(60);
  cx_kolor = new przycisk_koloru(this);
  cx_kolor->ustaw(w.kolor);
  f->addRow("Numer:", ed_nr);
  f->addRow("Kod:", ed_kod);
  f->addRow("X:", ed_x);
  f->addRow("Y:", ed_y);
  f->addRow("H:", ed_z);
  f->addRow("SPD:", cx_spd);
  f->addRow("ISD:", cx_isd);
  f->addRow("STB:", cx_stb);
  f->addRow("Operat:", ed_operat);
  f->addRow("Ozn. w operacie (OZR):", ed_ozr);
  f->addRow("Kategoria:", z_przyciskiem_slownika(this, cx_kat, kategorie));
  f->addRow("Uwagi:", ed_uwagi);
  f->addRow("Dodatkowe informacje:", ed_dod);
  f->addRow("Kolor:", cx_kolor);
  auto* l = new QVBoxLayout(this);
  l->addLayout(f);
  auto* blad = new QLabel(this);
  blad->setObjectName("blad");
  blad->setStyleSheet("color: #b00000");
  l->addWidget(blad);
  l->addWidget(przyciski(this, [this, blad] {
    // A number that is no number is said at once; nothing is posted.
    for (auto* e : {ed_x, ed_y, ed_z}) {
      // The check stops at the first bad field, gives it the focus and returns before accept(), so
      // the form stays open with the input intact. An empty field passes, as it means no value.
      bool zly = false;
      liczba_z_tekstu(e->text(), &zly);
      if (zly) {
        blad->setText("Nieprawidłowa liczba: \"" + e->text() + "\"");
        e->setFocus();
        return;
      }
    }
    ok = true;
    accept();
  }));
}

punkt_wiersz Tpunkt_edycja_dlg::wynik() const {
  // Starting from the row passed in preserves what the form does not edit, such as its id.
  punkt_wiersz w = m_w;
  w.nr = ed_nr->text().trimmed().toStdString();
  w.kod = ed_kod->text().trimmed().toStdString();
  // A number left as it was shown keeps its stored value, digits the grid does not show included.
  if (ed_x->text() != m_x) w.x = liczba_z_tekstu(ed_x->text());
  // Only a changed text is parsed; one that was emptied clears the coordinate.
  if (ed_y->text() != m_y) w.y = liczba_z_tekstu(ed_y->text());
  if (ed_z->text() != m_z) w.z = liczba_z_tekstu(ed_z->text());
  w.spd = kod_pozycji(cx_spd->currentIndex());
  w.isd = kod_pozycji(cx_isd->currentIndex());
  w.stb = kod_pozycji(cx_stb->currentIndex());
  // Taken as typed, like the category and the two long texts; number, code and OZR lose blanks at
  // their ends.
  w.operat = ed_operat->text().toStdString();
  w.ozr = ed_ozr->text().trimmed().toStdString();
  w.kat = cx_kat->currentText().toStdString();
  w.uwagi = ed_uwagi->toPlainText().toStdString();
  w.dod = ed_dod->toPlainText().toStdString();
  w.kolor = cx_kolor->kolor();
  return w;
}

// --- values for the chosen points ---

Tpunkty_zaz_dlg::Tpunkty_zaz_dlg(slownik_kategorii kategorie, QWidget* parent)
    : QDialog(parent), m_kategorie(std::move(kategorie)) {
  setWindowTitle("Wstaw wartość do zaznaczonych rekordów");
  setObjectName("Tpunkty_zaz_dlg");
  auto* g = new QGroupBox("Wstaw (wartość pusta - pole nie podlega modyfikacji):", this);
  auto* f = new QFormLayout(g);
  // "-" takes position 0 here and stands for leaving the column alone, where the edit form shows
  // an empty item for no code.
  cx_spd = lista_kodow(this, opisy_spd, "-");
  cx_isd = lista_kodow(this, opisy_isd, "-");
  cx_stb = lista_kodow(this, opisy_stb, "-");
  ed_operat = new QLineEdit(q(opcje_sesji().czytaj(opc::pkt_o_operat)), this);
  ed_uwagi = new QLineEdit(q(opcje_sesji().czytaj(opc::pkt_o_uwagi)), this);
  // Sends the keys of these two fields through eventFilter(), which handles Delete; the category
  // list is not included.
  for (auto* e : {ed_operat, ed_uwagi}) e->installEventFilter(this);
  ed_kat = new QComboBox(this);
  ed_kat->setEditable(true);
  wypelnij_kategorie(ed_kat, m_kategorie);
  ed_kat->setCurrentText(q(opcje_sesji().czytaj(opc::pkt_o_kat)));
  auto ustaw = [](QComboBox* c, const wpis_opcji<int>& opcja) {
    // A stored position outside the list is brought to its nearest end: -1 becomes 0, and 9 in a
    // list of five items becomes 4.
    c->setCurrentIndex(std::clamp(opcje_sesji().czytaj(opcja), 0, c->count() - 1));
  };
  ustaw(cx_spd, opc::pkt_o_spd);
  ustaw(cx_isd, opc::pkt_o_isd);
  ustaw(cx_stb, opc::pkt_o_stb);
  f->addRow("SPD:", cx_spd);
  f->addRow("ISD:", cx_isd);
  f->addRow("STB:", cx_stb);
  f->addRow("Operat:", ed_operat);
  f->addRow("Uwagi:", ed_uwagi);
  f->addRow("Kategoria:", z_przyciskiem_slownika(this, ed_kat, m_kategorie));
  auto* l = new QVBoxLayout(this);
  l->addWidget(g);
  auto* czysc = new QToolButton(this);
  czysc->setObjectName("btn_czysc");
  czysc->setText("×");
  czysc->setToolTip("Wyczyść wszystkie pola");
  connect(czysc, &QToolButton::clicked, this, [this] { wyczysc(); });
  auto* dol = new QHBoxLayout;
  dol->addWidget(czysc);
  dol->addStretch();
  dol->addWidget(przyciski(this, [this] { zatwierdz(); }));
  l->addLayout(dol);
}

// Delete empties the whole field, wherever the cursor stands. Returning true keeps the line edit
// from handling the key as well; other events go on to the base class.
bool Tpunkty_zaz_dlg::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete)
    if (auto* ed = qobject_cast<QLineEdit*>(o)) {
      ed->clear();
      return true;
    }
  return QDialog::eventFilter(o, e);
}

// Changes the controls only. The remembered options follow when OK is pressed, so clearing and
// then cancelling brings the old values back next time.
void Tpunkty_zaz_dlg::wyczysc() {
  for (auto* c : {cx_spd, cx_isd, cx_stb}) c->setCurrentIndex(0);
  ed_operat->clear();
  ed_uwagi->clear();
  ed_kat->setCurrentText({});
}

// The code lists are stored as positions, matching the way the constructor reads them back, and
// the texts exactly as typed.
void Tpunkty_zaz_dlg::zatwierdz() {
  opcje_sesji().ustaw(opc::pkt_o_operat, ed_operat->text().toStdString());
  opcje_sesji().ustaw(opc::pkt_o_kat, ed_kat->currentText().toStdString());
  opcje_sesji().ustaw(opc::pkt_o_uwagi, ed_uwagi->text().toStdString());
  opcje_sesji().ustaw(opc::pkt_o_spd, cx_spd->currentIndex());
  opcje_sesji().ustaw(opc::pkt_o_isd, cx_isd->currentIndex());
  opcje_sesji().ustaw(opc::pkt_o_stb, cx_stb->currentIndex());
  ok = true;
  accept();
}

// --- colour ---

Tpunkty_kolor_dlg::Tpunkty_kolor_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Kolor punktu(ów)");
  auto* g = new QGroupBox("Wybierz kolor dla zaznaczonych punktów", this);
  auto* gl = new QVBoxLayout(g);
  cxcolor = new przycisk_koloru(g);
  // Starts with a colour set, so pressing OK without opening the chooser returns kolor_punktu and
  // not an empty value.
  cxcolor->ustaw(kolor_punktu);
  gl->addWidget(cxcolor);
  auto* l = new QVBoxLayout(this);
  l->addWidget(g);
  l->addWidget(przyciski(this, [this] {
    ok = true;
    accept();
  }));
}

std::optional<int64_t> Tpunkty_kolor_dlg::kolor() const { return cxcolor->kolor(); }

// --- OZR numbering ---

Tpunkt_num_ozr_dlg::Tpunkt_num_ozr_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Zanumeruj OZR");
  auto* l = new QVBoxLayout(this);
  // The method and the range have separate group boxes as parents, so choosing a button in one
  // does not release the button in the other.
  auto* metoda = new QGroupBox("Metoda:", this);
  auto* ml = new QGridLayout(metoda);
  rb_1 = new QRadioButton("autonumeracja zaczynając od numeru:", metoda);
  cx_nr = new QSpinBox(metoda);
  // Needed because a spin box stops at 99 by default.
  cx_nr->setRange(0, 99999999);
  cx_nr->setValue(1);
  rb_2 = new QRadioButton("przepisz z kolumny \"Numer\"", metoda);
  cx_1 = new QCheckBox("usuń TERYT", metoda);
  rb_1->setChecked(true);
  ml->addWidget(rb_1, 0, 0);
  ml->addWidget(cx_nr, 0, 1);
  ml->addWidget(rb_2, 1, 0);
  ml->addWidget(cx_1, 1, 1);
  l->addWidget(metoda);
  auto* opcje = new QGroupBox("Opcje:", this);
  auto* ol = new QVBoxLayout(opcje);
  rb_o1 = new QRadioButton("wszystkie punkty", opcje);
  rb_o2 = new QRadioButton("tylko zaznaczone", opcje);
  // The starting choices are the narrowest: chosen points only, and of those only the ones without
  // an OZR.
  rb_o2->setChecked(true);
  cx_brak = new QCheckBox("zanumeruj tylko tam, gdzie nie ma wprowadzonego OZR", opcje);
  cx_brak->setChecked(true);
  ol->addWidget(rb_o1);
  ol->addWidget(rb_o2);
  ol->addWidget(cx_brak);
  l->addWidget(opcje);
  l->addWidget(przyciski(this, [this] {
    ok = true;
    accept();
  }));
}

// --- vertex numbering ---

Tpyt_nr_przed_przyr_dlg::Tpyt_nr_przed_przyr_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Numeracja punktów");
  auto* l = new QVBoxLayout(this);
  auto* g = new QGroupBox("Schemat numerowania punktów:", this);
  auto* f = new QFormLayout(g);
  ed_przed = new QLineEdit(g);
  ed_przed->setObjectName("ed_przed");
  ed_przyr = new QLineEdit(g);
  ed_przyr->setObjectName("ed_przyr");
  cx_od = new QSpinBox(g);
  cx_od->setObjectName("cx_od");
  // The upper limit of nine digits still fits the int a spin box holds.
  cx_od->setRange(0, 999999999);
  cx_od->setValue(1);
  f->addRow("Przedrostek:", ed_przed);
  f->addRow("Przyrostek:", ed_przyr);
  f->addRow("Zacznij nr od:", cx_od);
  l->addWidget(g);
  cx_uwagi = new QCheckBox(
      "do kolumny \"Uwagi\" wstaw informacje z bazy danych obiektu - nazwa pola w bazie:", this);
  cx_uwagi->setObjectName("cx_uwagi");
  ed_pole = new QLineEdit(this);
  ed_pole->setObjectName("ed_pole");
  auto* uw = new QHBoxLayout;
  uw->addWidget(cx_uwagi);
  uw->addWidget(ed_pole);
  l->addLayout(uw);
  cx_dod = new QCheckBox("do pole \"Dodatkowe informacje\" wstaw numer kolejny punktu w obiekcie", this);
  cx_dod->setObjectName("cx_dod");
  l->addWidget(cx_dod);
  l->addWidget(przyciski(this, [this] {
    ok = true;
    accept();
  }));
}

// Prefix and suffix are passed on with any blanks typed, as these may belong to the number; the
// field name is trimmed.
schemat_numeracji Tpyt_nr_przed_przyr_dlg::schemat() const {
  schemat_numeracji s;
  s.przedrostek = ed_przed->text().toStdString();
  s.przyrostek = ed_przyr->text().toStdString();
  s.od = cx_od->value();
  // When the box is not ticked, a name left in ed_pole is ignored and pole_uwag keeps its default.
  if (cx_uwagi->isChecked()) s.pole_uwag = ed_pole->text().trimmed().toStdString();
  s.dod = cx_dod->isChecked();
  return s;
}

// --- precincts ---

Tpytaj_o_obreb_dlg::Tpytaj_o_obreb_dlg(kit::db::store& db, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Wybierz");
  auto* l = new QVBoxLayout(this);
  auto* g = new QGroupBox("Obręby:", this);
  auto* gl = new QVBoxLayout(g);
  rb_wszystkie = new QRadioButton("wszystkie obręby", g);
  rb_lista = new QRadioButton("tylko obręby zaznaczone na liście:", g);
  rb_wszystkie->setChecked(true);
  lista = new QTableWidget(0, 2, g);
  lista->setHorizontalHeaderLabels({"Nazwa", "Identyfikator"});
  lista->horizontalHeader()->setStretchLastSection(true);
  lista->verticalHeader()->hide();
  // Stops the names and identifiers from being edited; the check boxes still react to clicks.
  lista->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The list is filled before itemChanged is connected below, since adding items raises that
  // signal too and would switch the choice to rb_lista. When the query gives no result the list
  // just stays empty.
  if (const auto t = db.execute_list(
          "select id, jsonget(attr,'idObrebu') idobr, jsonget(attr,'nazwaWlasna') nazwa from obj "
          "where (typ='EGB_ObrebEwidencyjny') order by jsonget(attr,'nazwaWlasna') collate POLISH")) {
    for (const auto& r : t->rows) {
      const int i = lista->rowCount();
      lista->insertRow(i);
      // The columns are swapped against the query: the name, r[2], comes first and carries the
      // check box, the identifier, r[1], second. zatwierdz() relies on these positions.
      auto* n = new QTableWidgetItem(q(var_txt(r[2])));
      n->setFlags(n->flags() | Qt::ItemIsUserCheckable);
      n->setCheckState(Qt::Unchecked);
      lista->setItem(i, 0, n);
      lista->setItem(i, 1, new QTableWidgetItem(q(var_txt(r[1]))));
    }
  }
  // Checking a precinct is choosing the list.
  connect(lista, &QTableWidget::itemChanged, this, [this] { rb_lista->setChecked(true); });
  gl->addWidget(rb_wszystkie);
  gl->addWidget(rb_lista);
  gl->addWidget(lista);
  l->addWidget(g);
  l->addWidget(przyciski(this, [this] { zatwierdz(); }));
}

void Tpytaj_o_obreb_dlg::zatwierdz() {
  // Emptied first, so a repeated call does not append to earlier results. Both texts stay empty
  // for rb_wszystkie, and also when the list is chosen with nothing checked; rb_lista tells the
  // two cases apart.
  ido.clear();
  obr.clear();
  if (rb_lista->isChecked())
    for (int i = 0; i < lista->rowCount(); ++i)
      if (lista->item(i, 0)->checkState() == Qt::Checked) {
        // Both texts grow in the same pass, so their entries match by position: checked rows with
        // identifiers A and B give "A;B;" and their names in the same order.
        ido += lista->item(i, 1)->text() + ";";
        obr += lista->item(i, 0)->text() + ";";
      }
  ok = true;
  accept();
}

}  // namespace dira
