/*
 * Builds the operat's modal dialogs by hand from Qt widgets, filling their controls from the
 * constructor arguments. The shared button row sets the dialog's `ok`, so a caller runs exec(),
 * tests `ok`, and only then takes the values out of the controls. The settings dialog works on its
 * own copy of the options: its header and footer sub-dialogs write into that copy and pass it on
 * at once, while check boxes, spin boxes and radio buttons are read when the caller asks for the
 * result. Editing of templates, document text and the dictionary is left to callbacks of the
 * caller.
 */
#include "correspondence/ui/operat_dialogi.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace dira {

namespace {

// "OK" sets `ok` and closes, "Anuluj" only closes.
QDialogButtonBox* przyciski(QDialog* d, bool& ok) {
  // The lambda keeps a reference to `ok`, so the flag must live as long as `d`; the dialogs here
  // pass their own member. Closing by Esc or the window frame never runs this lambda, so `ok` then
  // stays false just as after "Anuluj".
  auto* b = new QDialogButtonBox(d);
  QObject::connect(b->addButton("OK", QDialogButtonBox::AcceptRole), &QPushButton::clicked, d, [d, &ok] {
    ok = true;
    d->accept();
  });
  QObject::connect(b->addButton("Anuluj", QDialogButtonBox::RejectRole), &QPushButton::clicked, d, &QDialog::reject);
  return b;
}

// The range is set before the value because QSpinBox clamps to the range in force: with 5 to 20 a
// stored 40 shows as 20, and 20 is what is read back on acceptance. Set the other way round, the
// value would first meet the default range of 0 to 99, which loses negative shifts.
QSpinBox* liczba(QWidget* p, int od, int do_, int v) {
  auto* s = new QSpinBox(p);
  s->setRange(od, do_);
  s->setValue(v);
  return s;
}

// Reads the string as UTF-8; toStdString() in the methods below is the way back.
QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

Tpdf_naglowek_dlg::Tpdf_naglowek_dlg(const opcje_operatu_pdf& o, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Nagłówek");
  auto* l = new QVBoxLayout(this);
  auto* opis = new QLabel(
      "Nagłówek może być jedną linijką tekstu. Jeśli zostanie użyty znacznik [id_pracy] to zostanie on zastąpiony "
      "wartością pobraną z okna \"Informacje\" (menu główne programu).",
      this);
  opis->setWordWrap(true);
  l->addWidget(opis);
  ed_tekst = new QLineEdit(q(o.nag_tekst), this);
  l->addWidget(ed_tekst);
  cx_st = new QCheckBox("wstawiaj nagłówek na stronie tytułowej", this);
  cx_st->setChecked(o.nag_st);
  cx_toc = new QCheckBox("wstawiaj nagłówek w spisie treści", this);
  cx_toc->setChecked(o.nag_toc);
  l->addWidget(cx_st);
  l->addWidget(cx_toc);
  auto* f = new QFormLayout;
  ed_size = liczba(this, 5, 20, o.nag_size);
  ed_przes = liczba(this, -50, 5, o.nag_przes);
  btn_kolor = new QPushButton(this);
  // The colour must be in `kolor` before pokaz_kolor() paints the button from it; zapisz() later
  // reads the same member, not the button.
  kolor = kolor_z_tekstu(o.nag_color);
  pokaz_kolor();
  connect(btn_kolor, &QPushButton::clicked, this, [this] {
    const QColor c = QColorDialog::getColor(kolor, this, "Kolor");
    // Cancelling the colour dialog gives an invalid colour, which must not replace the chosen one.
    if (c.isValid()) {
      kolor = c;
      pokaz_kolor();
    }
  });
  f->addRow("Wielkość czcionki:", ed_size);
  f->addRow("Pozycja (wartość ujemna przesunięcie w dół):", ed_przes);
  f->addRow("Kolor:", btn_kolor);
  l->addLayout(f);
  l->addWidget(przyciski(this, ok));
}

// The button serves as the colour's sample, so its caption has to stay readable: lightness runs
// from 0 to 255 and below 128 the text turns white. Dark blue #000080 has lightness 64 and gets
// white text, white has 255 and gets black.
void Tpdf_naglowek_dlg::pokaz_kolor() {
  btn_kolor->setText(kolor.name().toUpper());
  btn_kolor->setStyleSheet(QString("background:%1; color:%2").arg(kolor.name(), kolor.lightness() < 128 ? "white" : "black"));
}

// Only the header's fields are overwritten, so the caller can pass its complete options and keep
// the rest. The numbers come back within the ranges of the spin boxes.
void Tpdf_naglowek_dlg::zapisz(opcje_operatu_pdf& o) const {
  o.nag_tekst = ed_tekst->text().toStdString();
  o.nag_st = cx_st->isChecked();
  o.nag_toc = cx_toc->isChecked();
  o.nag_size = ed_size->value();
  o.nag_przes = ed_przes->value();
  o.nag_color = tekst_koloru(kolor);
}

Tpdf_toc_stopka_dlg::Tpdf_toc_stopka_dlg(const QString& tekst, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Stopka spisu treści");
  auto* l = new QVBoxLayout(this);
  l->addWidget(new QLabel("Zawartość stopki pod spisem treści:", this));
  // The caller reads the edited text straight from `memo` once `ok` is set; the argument itself is
  // not changed.
  memo = new QPlainTextEdit(tekst, this);
  l->addWidget(memo);
  l->addWidget(przyciski(this, ok));
  resize(420, 240);
}

// `m_o` is the working copy behind wynik() and the sub-dialogs; the controls are filled from `o`
// once and do not follow later changes of `m_o`.
Toperat_opc_dlg::Toperat_opc_dlg(const opcje_operatu_pdf& o, QWidget* parent) : QDialog(parent), m_o(o) {
  setWindowTitle("Ustawienia generowania operatu");
  auto* l = new QVBoxLayout(this);
  // The boxes start as children of the dialog; adding them to a group's layout moves them under
  // that group box.
  auto pole = [this](const char* tekst, bool v) {
    auto* c = new QCheckBox(tekst, this);
    c->setChecked(v);
    return c;
  };

  auto* gnr = new QGroupBox("Numeracja stron:", this);
  auto* lnr = new QVBoxLayout(gnr);
  cx_nr = pole("włączona", o.nr);
  cx_zliczaj = pole("zliczaj stronę tytułową i spis treści", o.nr_zliczaj);
  cx_nr_tyt = pole("wstawiaj numer na stronie tytułowej", o.nr_tyt);
  cx_nr_spis = pole("wstawiaj numer na spisie treści", o.nr_spis);
  cx_nr_drugi = pole("numerację rozpocznij od drugiego dok. na liście", o.nr_drugi);
  for (auto* c : {cx_nr, cx_zliczaj, cx_nr_tyt, cx_nr_spis, cx_nr_drugi}) lnr->addWidget(c);
  auto* fnr = new QFormLayout;
  ed_pocz = liczba(this, 1, 99999, o.nr_pocz);
  ed_przes = liczba(this, -200, 200, o.nr_przes);
  fnr->addRow("Numeruj rozpoczynając od wartości:", ed_pocz);
  fnr->addRow("Położenie na stronie (wartość z minusem=przesunięcie w dół):", ed_przes);
  lnr->addLayout(fnr);
  l->addWidget(gnr);

  auto* gtyt = new QGroupBox("Strona tytułowa:", this);
  auto* ltyt = new QVBoxLayout(gtyt);
  cx_str_tyt = pole("włączona", o.str_tyt);
  btn_tytulowa = new QPushButton("Edycja strony tytułowej", this);
  ltyt->addWidget(cx_str_tyt);
  ltyt->addWidget(btn_tytulowa);
  l->addWidget(gtyt);

  auto* gspis = new QGroupBox("Spis treści:", this);
  auto* lspis = new QVBoxLayout(gspis);
  cx_spis = pole("włączony", o.spis);
  rb_zakres = new QRadioButton("numery stron w postaci zakresu", this);
  rb_zakres2 = new QRadioButton("numery stron w postaci zakresu (dla dok. o liczbie stron > 1)", this);
  rb_pierwsza = new QRadioButton("tylko numer pierwszej strony dokumentu", this);
  // The three buttons end up under one group box, where Qt keeps them mutually exclusive. A stored
  // number other than 1, 2 or 3 leaves all of them unchecked, and wynik() then answers 1.
  rb_zakres->setChecked(o.spis_nr == 1);
  rb_zakres2->setChecked(o.spis_nr == 2);
  rb_pierwsza->setChecked(o.spis_nr == 3);
  cx_wstaw_spis = pole("wstaw pozycję \"Spis treści\" do spisu", o.wstaw_spis);
  btn_spis = new QPushButton("Edycja szablonu spisu treści", this);
  btn_stopka = new QPushButton("Zawartość stopki pod spisem treści", this);
  for (QWidget* w : std::initializer_list<QWidget*>{cx_spis, rb_zakres, rb_zakres2, rb_pierwsza, cx_wstaw_spis, btn_spis,
                                                    btn_stopka})
    lspis->addWidget(w);
  l->addWidget(gspis);

  auto* gnag = new QGroupBox("Nagłówki stron:", this);
  auto* lnag = new QVBoxLayout(gnag);
  cx_nag = pole("włączone", o.nag);
  btn_naglowek = new QPushButton("Edycja nagłówka", this);
  lnag->addWidget(cx_nag);
  lnag->addWidget(btn_naglowek);
  l->addWidget(gnag);

  auto* gopc = new QGroupBox("Opcje:", this);
  auto* lopc = new QVBoxLayout(gopc);
  cx_profil = pole("otwórz w przeglądarce stronę do podpisu profilem zaufanym", o.profil);
  cx_open = pole("otwórz wynikowy PDF", o.open);
  lopc->addWidget(cx_profil);
  lopc->addWidget(cx_open);
  l->addWidget(gopc);
  l->addWidget(przyciski(this, ok));

  // The copy handed to zapisz_czesc() has the new header but still the opening values of this
  // dialog's own check boxes and spin boxes, as these reach the options only through wynik(). A
  // cancelled sub-dialog leaves `m_o` alone.
  connect(btn_naglowek, &QPushButton::clicked, this, [this] {
    Tpdf_naglowek_dlg d(m_o, this);
    d.exec();
    if (!d.ok) return;
    d.zapisz(m_o);
    if (zapisz_czesc) zapisz_czesc(m_o);
  });
  // The callback is tested at the click, not here, so the caller may assign it after construction;
  // without one the button does nothing.
  connect(btn_tytulowa, &QPushButton::clicked, this, [this] {
    if (edytuj_tytulowa) edytuj_tytulowa();
  });
  connect(btn_spis, &QPushButton::clicked, this, [this] {
    if (edytuj_spis) edytuj_spis();
  });
  // Same path as the header: change `m_o` first, then pass it on, so that wynik() and the caller
  // hold the same footer text.
  connect(btn_stopka, &QPushButton::clicked, this, [this] {
    Tpdf_toc_stopka_dlg d(q(m_o.toc_stopka), this);
    d.exec();
    if (!d.ok) return;
    m_o.toc_stopka = d.memo->toPlainText().toStdString();
    if (zapisz_czesc) zapisz_czesc(m_o);
  });
}

// Starting from `m_o` carries over what has no control here, such as the header's text and colour
// and the footer. A new option with a control needs a line here as well as in the constructor, or
// its change is lost.
opcje_operatu_pdf Toperat_opc_dlg::wynik() const {
  opcje_operatu_pdf o = m_o;
  o.nr = cx_nr->isChecked();
  o.nr_zliczaj = cx_zliczaj->isChecked();
  o.nr_tyt = cx_nr_tyt->isChecked();
  o.nr_spis = cx_nr_spis->isChecked();
  o.nr_drugi = cx_nr_drugi->isChecked();
  o.nr_pocz = ed_pocz->value();
  o.nr_przes = ed_przes->value();
  o.str_tyt = cx_str_tyt->isChecked();
  o.spis = cx_spis->isChecked();
  // Tested from 3 down, with 1 as the answer when neither of the other two is checked; this
  // includes the case of no button checked.
  o.spis_nr = rb_pierwsza->isChecked() ? 3 : rb_zakres2->isChecked() ? 2 : 1;
  o.wstaw_spis = cx_wstaw_spis->isChecked();
  o.nag = cx_nag->isChecked();
  o.profil = cx_profil->isChecked();
  o.open = cx_open->isChecked();
  return o;
}

// `opis` and `slowa` fill the controls, and the accepted description is read from `memo1`. The two
// callbacks are copied into the button handlers, since the parameters are gone by the time a
// button is clicked.
Toperat_edit_dlg::Toperat_edit_dlg(const QString& opis, const std::vector<std::string>& slowa, bool ma_tresc,
                                   std::function<bool()> edytuj_tresc,
                                   std::function<std::optional<std::vector<std::string>>()> slownik, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle("Edycja dokumentu");
  auto* l = new QVBoxLayout(this);
  auto* g = new QGroupBox("Opis", this);
  auto* lg = new QVBoxLayout(g);
  memo1 = new QPlainTextEdit(opis, this);
  lg->addWidget(memo1);
  l->addWidget(g);
  auto* gs = new QGroupBox("Wstaw ze słownika:", this);
  auto* ls = new QHBoxLayout(gs);
  cx_slow = new QComboBox(this);
  for (const auto& s : slowa) cx_slow->addItem(QString::fromStdString(s));
  // The box's own button: the dictionary itself, its words read again when it changed.
  btn_slow = new QPushButton("...", this);
  btn_slow->setToolTip("Edycja słownika");
  btn_slow->setFixedWidth(btn_slow->sizeHint().height() + 4);
  // Calling an empty std::function throws, so without `slownik` the button stays disabled and its
  // handler needs no test.
  btn_slow->setEnabled(static_cast<bool>(slownik));
  connect(btn_slow, &QPushButton::clicked, this, [this, slownik] {
    const auto nowe = slownik();
    if (!nowe) return;
    // The choice is remembered before clear() drops it. If the edited dictionary no longer has the
    // word, findText() gives -1, the box shows no choice and "Wstaw" does nothing until a word is
    // picked.
    const QString wybrane = cx_slow->currentText();
    cx_slow->clear();
    for (const auto& s : *nowe) cx_slow->addItem(QString::fromStdString(s));
    cx_slow->setCurrentIndex(cx_slow->findText(wybrane));
  });
  btn_wstaw = new QPushButton("Wstaw", this);
  ls->addWidget(cx_slow, 1);
  ls->addWidget(btn_slow);
  ls->addWidget(btn_wstaw);
  l->addWidget(gs);
  connect(btn_wstaw, &QPushButton::clicked, this, [this] {
    if (cx_slow->currentIndex() < 0) return;
    // dopisz_slowo() makes the whole new text out of the old one and the word, so the memo is
    // replaced entirely; setPlainText() also resets its undo history.
    memo1->setPlainText(QString::fromStdString(
        dopisz_slowo(memo1->toPlainText().toStdString(), cx_slow->currentText().toStdString())));
  });
  btn_txt = new QPushButton("Edytuj treść", this);
  connect(btn_txt, &QPushButton::clicked, this, [this, edytuj_tresc] {
    // `byl_zapis` is independent of `ok`: the text has been saved by its own editor, so "Anuluj"
    // here does not take it back and the caller has to look at both flags.
    if (edytuj_tresc && edytuj_tresc()) byl_zapis = true;
  });
  auto* b = przyciski(this, ok);
  // The action role keeps the button from accepting or rejecting the dialog, so the description
  // can still be edited after the text.
  b->addButton(btn_txt, QDialogButtonBox::ActionRole);
  btn_txt->setVisible(ma_tresc);  // after the button box took it: it shows what it is given
  l->addWidget(b);
  resize(460, 300);
}

Tpdf_rotate_dlg::Tpdf_rotate_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Obrót strony w pliku PDF");
  auto* l = new QVBoxLayout(this);
  auto* f = new QFormLayout;
  // The dialog is not given the document, so the upper bound is a fixed number and not the page
  // count.
  ed_nr = liczba(this, 1, 99999, 1);
  f->addRow("Numer strony:", ed_nr);
  l->addLayout(f);
  auto* g = new QGroupBox("Kierunek obrotu:", this);
  auto* lg = new QHBoxLayout(g);
  rbl = new QRadioButton("w lewo", this);
  rbp = new QRadioButton("w prawo", this);
  // One direction is checked from the start, so exactly one of the two is set when the dialog is
  // accepted.
  rbl->setChecked(true);
  lg->addWidget(rbl);
  lg->addWidget(rbp);
  l->addWidget(g);
  l->addWidget(przyciski(this, ok));
}

}  // namespace dira
