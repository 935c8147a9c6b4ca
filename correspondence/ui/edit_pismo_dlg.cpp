/*
 * Builds the document editing window: a shared base with the editor, control marks, spell checking
 * and the closing question, and on top of it the letter editor, which keeps its text in the "Tag"
 * field of a "Dok" record. The letter is loaded into a document object that the editor works on
 * directly, so saving reads that object and not the widget. The editor's modified flag ties the
 * parts together: loading and saving clear it, reading an RTF file sets it, and closing asks when
 * it is set. A derived window must add the control marks entry before the spelling menu, because
 * the latter also restores the state of the former.
 */
#include "correspondence/ui/edit_pismo_dlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextList>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/ui/kontekst_panelu.h"
#include "correspondence/opcje_wpisy.h"
#include "correspondence/pisma.h"
#include "kit/db/store.h"
#include "kit/text/spell_checker.h"
#include "kit/text/ui/rich_editor.h"
#include "model/opcje.h"

namespace dira {

namespace {

using namespace Qt::StringLiterals;
// Qt's text formats measure in pixels, here at 96 per inch: 1.5 cm becomes about 56.7 px.
constexpr double px_na_cm = 96 / 2.54;

// The box limits the value to 0-200 and rounds it to one decimal, so 1.27 shows as 1.3 and a
// negative margin as 0.
QDoubleSpinBox* liczba_cm(QWidget* parent, double v) {
  auto* s = new QDoubleSpinBox(parent);
  s->setRange(0, 200);
  s->setDecimals(1);
  s->setValue(v);
  return s;
}

}  // namespace

// The returned layout has no parent yet; the caller must add it to a layout of its own. The
// buttons belong to okno, and the editor must live as long as they can be clicked.
QHBoxLayout* przyciski_edycji(kit::text::rich_editor* edytor, QWidget* okno) {
  // Body, header and footer under the page.
  auto* cele = new QHBoxLayout;
  cele->setContentsMargins(4, 2, 4, 4);
  const std::pair<const char*, kit::text::edit_target> przyciski[] = {{"Edycja dokumentu", kit::text::edit_target::body},
                                                                        {"Edycja nagłówka", kit::text::edit_target::header},
                                                                        {"Edycja stopki", kit::text::edit_target::footer}};
  for (const auto& [podpowiedz, cel] : przyciski) {
    auto* b = new QToolButton(okno);
    // The button shows the tooltip without its first word: "Edycja nagłówka" gives "nagłówka".
    b->setText(QString::fromUtf8(podpowiedz).section(' ', 1));
    b->setToolTip(QString::fromUtf8(podpowiedz));
    QObject::connect(b, &QToolButton::clicked, okno, [edytor, c = cel] { edytor->set_target(c); });
    cele->addWidget(b);
  }
  cele->addStretch(1);
  return cele;
}

Tpyt_sz_wys_dlg::Tpyt_sz_wys_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Szerokość i wysokość rysunku mapy"));
  auto* l = new QVBoxLayout(this);
  auto* g = new QGroupBox(QStringLiteral("Wymiary:"), this);
  auto* f = new QFormLayout(g);
  ed_szer = liczba_cm(g, 18);
  ed_wys = liczba_cm(g, 18);
  f->addRow(QStringLiteral("Szerokość [cm]:"), ed_szer);
  f->addRow(QStringLiteral("Wysokość [cm]:"), ed_wys);
  l->addWidget(g);
  cb_obwodka = new QCheckBox(QStringLiteral("oznacz działkę osoby czerwoną obwódką"), this);
  cb_obwodka->setChecked(true);
  l->addWidget(cb_obwodka);
  auto* bb = new QDialogButtonBox(this);
  bb->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  bb->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
  l->addWidget(bb);
  // Only this button sets ok, and the caller tests that field after the dialog closes instead of
  // the dialog's result.
  connect(bb, &QDialogButtonBox::accepted, this, [this] {
    ok = true;
    accept();
  });
  connect(bb, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Makes just the frame of the window: an empty menu bar and the editor. The derived constructor
// fills the menus in the order they should appear and ends with dodaj_pisownie, which puts the
// body, header and footer buttons under the editor.
Tedytor_dokumentu_dlg::Tedytor_dokumentu_dlg(kontekst_panelu& k, const wpis_opcji<bool>& znaki, const QString& tytul,
                                             QWidget* parent)
    : QDialog(parent), m_k(k), m_znaki(znaki) {
  setWindowTitle(tytul);
  setMinimumWidth(350);
  m_uklad = new QVBoxLayout(this);
  m_uklad->setContentsMargins(0, 0, 0, 0);
  m_menu = new QMenuBar(this);
  m_uklad->setMenuBar(m_menu);
  edytor = new kit::text::rich_editor(this);
  edytor->set_decimal_tab_char(u',');
  m_uklad->addWidget(edytor, 1);
}

// Creates robaki, which dodaj_pisownie and done use without a check, so a derived constructor has
// to call this first.
void Tedytor_dokumentu_dlg::dodaj_znaki_sterujace(QMenu* dok) {
  robaki = dok->addAction(QStringLiteral("Pokaż (ukryj) znaki sterujące"));
  robaki->setCheckable(true);
  connect(robaki, &QAction::toggled, this, [this](bool on) { edytor->show_control_marks(on); });
  dok->addSeparator();
  dok->addAction(QStringLiteral("Zamknij"), this, &QDialog::close);
}

void Tedytor_dokumentu_dlg::dodaj_pisownie() {
  auto* pis = m_menu->addMenu(QStringLiteral("Pisownia"));
  spell = pis->addAction(QStringLiteral("Sprawdzanie pisowni"));
  spell->setCheckable(true);
  connect(spell, &QAction::toggled, this, [this](bool on) { edytor->set_spell_checking(on); });
  pis->addAction(QStringLiteral("Ustawienia sprawdzania pisowni"), this, [this] {
    // Switching the checking off and on makes the editor start it again with the changed settings.
    // It happens only when the callback reports a change and checking is on.
    if (m_ustawienia_pisowni && m_ustawienia_pisowni() && spell->isChecked()) {
      edytor->set_spell_checking(false);
      edytor->set_spell_checking(true);
    }
  });
  m_menu->addAction(QStringLiteral("Zamknij"), this, &QDialog::close);
  m_uklad->addLayout(przyciski_edycji(edytor, this));
  robaki->setChecked(opcje_sesji().czytaj(m_znaki));
  // setChecked emits toggled only when the state changes, so a stored "off" would not reach the
  // editor without this direct call.
  edytor->show_control_marks(robaki->isChecked());
  // Stays disabled until set_pisownia brings a checker.
  spell->setEnabled(false);
}

void Tedytor_dokumentu_dlg::set_pisownia(kit::text::spell_checker* checker, std::function<bool()> ustawienia) {
  m_ustawienia_pisowni = std::move(ustawienia);
  edytor->set_spell_checker(checker);
  spell->setEnabled(checker != nullptr);
  // Without a checker the result is off whatever the stored option says. The action is then
  // disabled as well, and done leaves the stored option alone.
  const bool on = checker && opcje_sesji().czytaj(opc::pismo_pisownia);
  spell->setChecked(on);
  edytor->set_spell_checking(on);
}

// Closing by accept, reject or the Esc key ends here, so this is where unsaved changes are asked
// about and the view settings stored. A refusal returns before QDialog::done, which keeps the
// window open and the settings unwritten.
void Tedytor_dokumentu_dlg::done(int r) {
  if (!m_zamykanie_potwierdzone && edytor->modified() &&
      !m_k.pytanie(QStringLiteral("Dokument został zmodyfikowany. Na pewno zamknąć okno dokumentu bez zapisu?")))
    return;
  // The confirmation holds for one closing; if the dialog is shown again, the question is due
  // again.
  m_zamykanie_potwierdzone = false;
  auto& o = opcje_sesji();
  o.ustaw(m_znaki, robaki->isChecked());
  if (spell->isEnabled()) o.ustaw(opc::pismo_pisownia, spell->isChecked());
  QDialog::done(r);
}

// Closing by the window's frame or by close() arrives here first. A refusal must ignore the event,
// or the window would close anyway; with consent, QDialog::closeEvent goes on to reject and so to
// done.
void Tedytor_dokumentu_dlg::closeEvent(QCloseEvent* e) {
  if (edytor->modified() &&
      !m_k.pytanie(QStringLiteral("Dokument został zmodyfikowany. Na pewno zamknąć okno dokumentu bez zapisu?"))) {
    e->ignore();
    return;
  }
  // Asked once: the close that follows does not ask again.
  m_zamykanie_potwierdzone = true;
  QDialog::closeEvent(e);
}

// Fills the menus, then loads the letter. The actions reach m_db and m_k by reference, so both
// must outlive the dialog.
Tedit_pismo_dlg::Tedit_pismo_dlg(kontekst_panelu& k, kit::db::store& db, int64_t id, QWidget* parent)
    : Tedytor_dokumentu_dlg(k, opc::pismo_znaki, QStringLiteral("Edytor pisma"), parent), m_db(db), m_id(id) {
  auto* menu = m_menu;
  menu->addAction(QStringLiteral("Zapisz"), this, [this] { mnu_zapiszClick(); });
  menu->addAction(QStringLiteral("Drukuj"), this, [this] { edytor->print_dialog(); });
  auto* dok = menu->addMenu(QStringLiteral("&Dokument"));
  dok->addAction(QStringLiteral("Zapisz do pliku"), this, [this] { save1Click(); });
  dok->addAction(QStringLiteral("Wczytaj z pliku"), this, [this] { open1Click(); });
  dok->addAction(QStringLiteral("&Układ strony ..."), this, [this] { edytor->page_setup_dialog(); });
  dok->addAction(QStringLiteral("Formatuj ..."));
  dodaj_znaki_sterujace(dok);

  auto* wst = menu->addMenu(QStringLiteral("&Wstaw"));
  wst->addAction(QStringLiteral("Rysunek mapy (dla pierwszej działki)"), this, [this] { mnu_rysunek_mapyClick(); });
  // The legal-acts base has a window of its own to come.
  wst->addAction(QStringLiteral("Z bazy aktów prawnych"))->setEnabled(false);
  wst->addAction(QStringLiteral("Wstaw rysunek (*.jpg;*png;*.wmf)"), this, [this] {
    const QString f = m_k.plik_odczytu(QStringLiteral("Grafika|*.JPG;*.PNG;*.WMF"), QStringLiteral("png"));
    if (!f.isEmpty()) edytor->insert_picture(f);
  });
  wst->addAction(QStringLiteral("Symbol ..."), this, [this] {
    bool ok = false;
    const QStringList znaki = {u"§"_s, u"°"_s, u"±"_s, u"²"_s, u"³"_s, u"½"_s, u"×"_s, u"→"_s, u"•"_s, u"–"_s, u"—"_s, u"„"_s, u"”"_s};
    // The list is not editable, so the inserted text can only be one of the signs above.
    const QString z = QInputDialog::getItem(this, QStringLiteral("Symbol"), QStringLiteral("Znak:"), znaki, 0, false, &ok);
    if (ok) edytor->text_edit()->textCursor().insertText(z);
  });
  wst->addAction(QStringLiteral("Znak końca strony"), this, [this] {
    QTextCursor c = edytor->text_edit()->textCursor();
    kit::text::rich_document::insert_page_break(c);
  });

  auto* fmt = menu->addMenu(QStringLiteral("Formatuj"));
  fmt->addAction(QStringLiteral("Czcionka"), this, [this] {
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, edytor->text_edit()->currentFont(), this);
    if (ok) edytor->text_edit()->setCurrentFont(f);
  });
  fmt->addAction(QStringLiteral("Akapit"), this, [this] {
    QTextCursor c = edytor->text_edit()->textCursor();
    // Starts from the paragraph's present format and changes four values in it, so its other
    // properties, such as alignment, survive when b is written back.
    QTextBlockFormat b = c.blockFormat();
    QDialog d(this);
    d.setWindowTitle(QStringLiteral("Akapit"));
    auto* f = new QFormLayout(&d);
    auto* lewe = liczba_cm(&d, b.leftMargin() / px_na_cm);
    auto* pierwszy = liczba_cm(&d, b.textIndent() / px_na_cm);
    auto* przed = liczba_cm(&d, b.topMargin() / px_na_cm);
    auto* po = liczba_cm(&d, b.bottomMargin() / px_na_cm);
    f->addRow(QStringLiteral("Wcięcie z lewej [cm]:"), lewe);
    f->addRow(QStringLiteral("Pierwszy wiersz [cm]:"), pierwszy);
    f->addRow(QStringLiteral("Odstęp przed [cm]:"), przed);
    f->addRow(QStringLiteral("Odstęp po [cm]:"), po);
    auto* bb = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    bb->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Anuluj"));
    f->addRow(bb);
    connect(bb, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(bb, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    if (d.exec() != QDialog::Accepted) return;
    b.setLeftMargin(lewe->value() * px_na_cm);
    b.setTextIndent(pierwszy->value() * px_na_cm);
    b.setTopMargin(przed->value() * px_na_cm);
    b.setBottomMargin(po->value() * px_na_cm);
    c.setBlockFormat(b);
  });
  fmt->addAction(QStringLiteral("Wypunktowanie"), this, [this] {
    QTextCursor c = edytor->text_edit()->textCursor();
    // Works as a switch: a paragraph in a list leaves it, any other starts a new bulleted list.
    if (QTextList* lista = c.currentList()) {
      QTextBlockFormat b = c.blockFormat();
      lista->remove(c.block());
      // Removing a block from a list leaves it with the list's indentation, so the indent is
      // zeroed to bring the text back to the margin.
      b.setIndent(0);
      c.setBlockFormat(b);
    } else {
      c.createList(QTextListFormat::ListDisc);
    }
  });
  fmt->addAction(QStringLiteral("Tabulacja"), this, [this] {
    bool ok = false;
    QTextDocument* d = edytor->text_edit()->document();
    const double cm = QInputDialog::getDouble(this, QStringLiteral("Tabulacja"), QStringLiteral("Odstęp tabulatorów [cm]:"),
                                              d->defaultTextOption().tabStopDistance() / px_na_cm, 0.1, 20, 2, &ok);
    if (!ok) return;
    QTextOption o = d->defaultTextOption();
    o.setTabStopDistance(cm * px_na_cm);
    d->setDefaultTextOption(o);
  });
  fmt->addAction(QStringLiteral("Ramki"), this, [this] {
    QTextFrameFormat f;
    f.setBorder(1);
    f.setPadding(4);
    // A selection, if there is one, moves into the new frame; otherwise the frame is inserted
    // empty.
    edytor->text_edit()->textCursor().insertFrame(f);
  });

  dodaj_pisownie();
  // When the record is not found, the document stays empty.
  if (const auto r = m_db.retrieve("Dok", m_id, "id,tag"))
    dokument.load(QByteArray::fromStdString(kit::to_text((*r)["Tag"])));
  edytor->set_document(&dokument);
  // Cleared after the document is set, so that an untouched letter closes without a question.
  edytor->set_modified(false);
  resize(900, 700);
}

void Tedit_pismo_dlg::mnu_zapiszClick() {
  // The record is read anew and only its tag is written back. An empty document is stored as an
  // empty string, not as the markup of an empty text.
  auto r = m_db.retrieve("Dok", m_id, "id,tag");
  if (r) {
    (*r)["Tag"] = dokument.empty() ? std::string() : dokument.save().toStdString();
    // A failed update leaves before the flags change, so the text still counts as modified and
    // closing will ask about it.
    if (!m_db.update("Dok", *r, "tag")) {
      m_k.informacja(QStringLiteral("Nie mogę zapisać dokumentu."));
      return;
    }
  }
  byl_zapis = true;
  edytor->set_modified(false);
}

// Inserts a field describing the drawing, not a picture. With the dialog's defaults, the field is
// built from 18, 18 and true: width and height in centimetres and the outline.
void Tedit_pismo_dlg::mnu_rysunek_mapyClick() {
  Tpyt_sz_wys_dlg d(this);
  m_k.wykonaj(d);
  if (!d.ok) return;
  QTextCursor c = edytor->text_edit()->textCursor();
  kit::text::rich_document::insert_field(
      c, QString::fromStdString(pole_rysunku_mapy(d.ed_szer->value(), d.ed_wys->value(), d.cb_obwodka->isChecked())),
      QStringLiteral("Dira"));
}

// Writes a copy as RTF. The modified flag is left as it was, because the database record has not
// received the text.
void Tedit_pismo_dlg::save1Click() {
  const QString f = m_k.plik_zapisu(QStringLiteral("Pismo (rtf)|*.rtf"), QStringLiteral("rtf"));
  if (f.isEmpty()) return;
  QFile out(f);
  if (!out.open(QIODevice::WriteOnly) || out.write(dokument.save(kit::text::text_format::rtf)) < 0)
    m_k.informacja(QStringLiteral("Nie mogę zapisać pliku ") + f);
}

void Tedit_pismo_dlg::open1Click() {
  const QString f = m_k.plik_odczytu(QStringLiteral("Pismo (rtf)|*.rtf"), QStringLiteral("rtf"));
  if (f.isEmpty()) return;
  QFile in(f);
  // The file is read into a separate document, so a failed import leaves the edited letter as it
  // was.
  kit::text::rich_document nowy;
  if (!in.open(QIODevice::ReadOnly) || !nowy.load(in.readAll(), kit::text::text_format::rtf)) {
    // The message depends on whether RTF import is available at all: either this file could not be
    // read, or no RTF file can be.
    m_k.informacja(kit::text::rtf_import_available()
                       ? QStringLiteral("Nie mogę wczytać pliku ") + f
                       : QStringLiteral("Pliki RTF wczytuje LibreOffice, którego nie ma na tym komputerze."));
    return;
  }
  // The content passes through save and load in their default format, the one the record uses, and
  // the editor is then given the document again to show it.
  dokument.load(nowy.save());
  edytor->set_document(&dokument);
  // The imported text is not in the database yet, so closing without "Zapisz" has to ask.
  edytor->set_modified(true);
}

}  // namespace dira
