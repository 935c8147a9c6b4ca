#include "kit/text/ui/rich_editor.h"

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFontComboBox>
#include <QFormLayout>
#include <QImage>
#include <QInputDialog>
#include <QKeyEvent>
#include <QPalette>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QTextTable>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "kit/text/spell_checker.h"

namespace kit::text {

namespace {

// A twip is 1/1440 inch and an inch is 2.54 cm, so cm(1440) is 2.54 and cm(11906), the width of
// A4, about 21.0.
double cm(int tw) { return tw / 1440.0 * 2.54; }

}  // namespace

// The order matters: m_insert has to exist before build_tool_bar fills it, and sync_buttons is
// connected after build_tool_bar because it uses m_bold, m_italic and m_underline without a null
// test.
rich_editor::rich_editor(QWidget* parent) : QWidget(parent) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  m_bar = new QToolBar(this);
  m_bar->setIconSize(QSize(16, 16));
  l->addWidget(m_bar);
  m_edit = new QTextEdit(this);
  m_edit->setAcceptRichText(true);
  m_edit->setLineWrapMode(QTextEdit::FixedPixelWidth);
  m_edit->installEventFilter(this);
  // A letter is black on white paper whatever the program's colours.
  QPalette paper = m_edit->palette();
  paper.setColor(QPalette::Base, Qt::white);
  paper.setColor(QPalette::Text, Qt::black);
  m_edit->setPalette(paper);
  l->addWidget(m_edit, 1);
  m_insert = new QMenu(QStringLiteral("Wstaw"), this);
  build_tool_bar();
  set_document(nullptr);
  connect(m_edit, &QTextEdit::currentCharFormatChanged, this, [this] { sync_buttons(); });
  // A cursor just behind a merge field takes the field's format, so what is typed there would
  // become part of the field (and be replaced by its value); it types plain text instead.
  connect(m_edit, &QTextEdit::cursorPositionChanged, this, [this] { plain_after_field(); });
  // Both signals are needed: the cursor can move without a change of format, and the format can
  // change while the cursor stays.
  connect(m_edit, &QTextEdit::currentCharFormatChanged, this, [this] { plain_after_field(); });
}

rich_editor::~rich_editor() = default;

// Goes back to the body and clears the modified flags of all three parts. The read-only state is
// set anew here, so an earlier set_read_only(true) has to be repeated after this call.
void rich_editor::set_document(rich_document* document) {
  m_doc = document;
  m_target = edit_target::body;
  m_edit->setReadOnly(document == nullptr);
  show_part();
  set_modified(false);
}

// charFormat() is the format before the cursor, which typed text would take. The same href on the
// next character means the cursor is inside the field, and the format stays. Otherwise the anchor
// and its colour are taken out of the typing format, while the field's own text keeps them.
void rich_editor::plain_after_field() {
  const QTextCursor c = m_edit->textCursor();
  if (c.hasSelection()) return;
  QTextCharFormat f = c.charFormat();
  if (!f.anchorHref().startsWith(field_prefix)) return;
  QTextCursor dalej(c);
  if (!c.atBlockEnd() && dalej.movePosition(QTextCursor::NextCharacter) &&
      dalej.charFormat().anchorHref() == f.anchorHref())
    return;  // inside the field
  f.setAnchor(false);
  f.clearProperty(QTextFormat::AnchorHref);
  f.clearForeground();
  // This emits currentCharFormatChanged, which calls this method again; the second call ends at
  // the prefix test, because the cursor's format has no href any more.
  m_edit->setCurrentCharFormat(f);
}

void rich_editor::insert_field(const QString& name, const QString& display) {
  QTextCursor c = m_edit->textCursor();
  rich_document::insert_field(c, name, display);
  m_edit->setTextCursor(c);
  plain_after_field();
}

// Without a document the editor stays read-only even for set_read_only(false), so no text gets
// typed into m_empty.
void rich_editor::set_read_only(bool on) { m_edit->setReadOnly(on || !m_doc); }

void rich_editor::set_target(edit_target target) {
  m_target = target;
  show_part();
}

// Can be called again for the same part: the document and its connection change when another
// QTextDocument is to be shown, the rest is applied each time. For the width, 15 twips are one
// pixel at 96 dpi: 11906 less two margins of 1134 leaves 9638, and 9638 / 15 is 642 pixels.
// Margins wider than the page still leave 100.
void rich_editor::show_part() {
  rich_document& d = m_doc ? *m_doc : m_empty;
  QTextDocument& part = d.part(m_target);
  if (m_edit->document() != &part) {
    m_edit->setDocument(&part);
    // Without this, a part shown before would keep its connection and gain another on the next
    // visit. The signal's own bool speaks for one part, so modified() is asked about all three.
    disconnect(m_modification);
    m_modification =
        connect(&part, &QTextDocument::modificationChanged, this, [this](bool) { Q_EMIT modified_changed(modified()); });
  }
  // The page's width in pixels of 96 dpi, as Qt lays out the text.
  m_edit->setLineWrapColumnOrWidth(std::max(100, (d.page.width_tw - d.page.left_tw - d.page.right_tw) / 15));
  show_control_marks(m_marks);
  if (m_spell && m_spelling) m_spell->attach(&part);
}

// The parts keep separate flags, so a header that was changed still counts after set_target has
// moved on to the body.
bool rich_editor::modified() const {
  if (!m_doc) return false;
  return m_doc->body().isModified() || m_doc->header().isModified() || m_doc->footer().isModified();
}

// The explicit signal is needed because m_modification covers the shown part alone. With no
// document it reports false whatever is asked.
void rich_editor::set_modified(bool on) {
  rich_document& d = m_doc ? *m_doc : m_empty;
  for (auto* p : {&d.body(), &d.header(), &d.footer()}) p->setModified(on);
  Q_EMIT modified_changed(on && m_doc);
}

// defaultTextOption() returns a copy, so the two flags are switched in it and the option is
// written back. It belongs to the QTextDocument, which is why show_part calls this for each part
// with the remembered m_marks.
void rich_editor::show_control_marks(bool on) {
  m_marks = on;
  QTextDocument* d = m_edit->document();
  QTextOption o = d->defaultTextOption();
  auto f = o.flags();
  f.setFlag(QTextOption::ShowTabsAndSpaces, on);
  f.setFlag(QTextOption::ShowLineAndParagraphSeparators, on);
  o.setFlags(f);
  d->setDefaultTextOption(o);
}

// Stored and no more: the checker is attached by the next set_spell_checking(true) or, with
// spelling on, by the next show_part.
void rich_editor::set_spell_checker(spell_checker* checker) { m_spell = checker; }

void rich_editor::set_spell_checking(bool on) {
  m_spelling = on;
  if (!m_spell) return;
  m_spell->set_enabled(on);
  if (on) m_spell->attach(m_edit->document());
}

// Merging changes the properties set in f and leaves the others alone. With no selection the word
// under the cursor is selected in a copy of the cursor, so no selection appears on screen; the
// second merge makes the text typed next follow suit.
void rich_editor::merge_format(const QTextCharFormat& f) {
  QTextCursor c = m_edit->textCursor();
  if (!c.hasSelection()) c.select(QTextCursor::WordUnderCursor);
  c.mergeCharFormat(f);
  m_edit->mergeCurrentCharFormat(f);
}

void rich_editor::sync_buttons() {
  const QTextCharFormat f = m_edit->currentCharFormat();
  // setChecked does not emit triggered, so following the cursor here cannot start merge_format.
  m_bold->setChecked(f.fontWeight() >= QFont::DemiBold);
  m_italic->setChecked(f.fontItalic());
  m_underline->setChecked(f.fontUnderline());
}

bool rich_editor::eventFilter(QObject* watched, QEvent* event) {
  // Ctrl+B, Ctrl+I and Ctrl+U with Ctrl alone; Ctrl+Shift+B and the like are left alone.
  if (watched == m_edit && event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    if (k->modifiers() == Qt::ControlModifier) {
      QAction* a = k->key() == Qt::Key_B ? m_bold : k->key() == Qt::Key_I ? m_italic : k->key() == Qt::Key_U ? m_underline : nullptr;
      if (a) {
        // trigger() flips the check state and emits triggered, the same path as a click; returning
        // true keeps the key from the editor.
        a->trigger();
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

// The helper lambdas below are locals, and the actions run long after this method returns, so they
// capture the helpers or their arguments by value.
void rich_editor::build_tool_bar() {
  auto* font = new QFontComboBox(m_bar);
  font->setToolTip(QStringLiteral("Czcionka"));
  m_bar->addWidget(font);
  connect(font, &QFontComboBox::currentFontChanged, this, [this](const QFont& f) {
    QTextCharFormat c;
    c.setFontFamilies({f.family()});
    merge_format(c);
  });
  auto* size = new QComboBox(m_bar);
  size->setEditable(true);
  size->setToolTip(QStringLiteral("Rozmiar czcionki"));
  for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36}) size->addItem(QString::number(s));
  size->setCurrentText(QStringLiteral("12"));
  m_bar->addWidget(size);
  connect(size, &QComboBox::textActivated, this, [this](const QString& t) {
    // Sizes can be typed freely: "10.5" sets 10.5 points, while "abc", which converts to 0, and
    // "-3" fail the test and change nothing.
    if (const double p = t.toDouble(); p > 0) {
      QTextCharFormat c;
      c.setFontPointSize(p);
      merge_format(c);
    }
  });
  auto colour = [this](const QString& tip, bool background) {
    m_bar->addAction(tip, this, [this, background] {
      const QColor c = QColorDialog::getColor(Qt::black, this);
      if (!c.isValid()) return;
      QTextCharFormat f;
      if (background) f.setBackground(c);
      else f.setForeground(c);
      merge_format(f);
    });
  };
  colour(QStringLiteral("Kolor tekstu"), false);
  colour(QStringLiteral("Kolor tła"), true);
  m_bar->addSeparator();
  auto toggle = [this](const QString& text, const QString& tip, auto apply) {
    QAction* a = m_bar->addAction(text);
    a->setToolTip(tip);
    a->setCheckable(true);
    connect(a, &QAction::triggered, this, [this, apply](bool on) {
      QTextCharFormat f;
      apply(f, on);
      merge_format(f);
    });
    return a;
  };
  m_bold = toggle(QStringLiteral("B"), QStringLiteral("Pogrubienie"),
                  [](QTextCharFormat& f, bool on) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); });
  m_italic = toggle(QStringLiteral("I"), QStringLiteral("Kursywa"), [](QTextCharFormat& f, bool on) { f.setFontItalic(on); });
  m_underline =
      toggle(QStringLiteral("U"), QStringLiteral("Podkreślenie"), [](QTextCharFormat& f, bool on) { f.setFontUnderline(on); });
  toggle(QStringLiteral("S"), QStringLiteral("Przekreślenie"), [](QTextCharFormat& f, bool on) { f.setFontStrikeOut(on); });
  // Superscript and subscript share one property, the vertical alignment, so switching one on
  // replaces the other in the text.
  toggle(QStringLiteral("x²"), QStringLiteral("Indeks górny"), [](QTextCharFormat& f, bool on) {
    f.setVerticalAlignment(on ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignNormal);
  });
  toggle(QStringLiteral("x₂"), QStringLiteral("Indeks dolny"), [](QTextCharFormat& f, bool on) {
    f.setVerticalAlignment(on ? QTextCharFormat::AlignSubScript : QTextCharFormat::AlignNormal);
  });
  m_bar->addSeparator();
  const std::pair<const char*, Qt::Alignment> align[] = {{"Do lewej", Qt::AlignLeft},
                                                         {"Do środka", Qt::AlignHCenter},
                                                         {"Do prawej", Qt::AlignRight},
                                                         {"Wyjustuj", Qt::AlignJustify}};
  auto* wyrownanie = new QMenu(QStringLiteral("Wyrównanie"), this);
  for (const auto& [t, a] : align) wyrownanie->addAction(QString::fromUtf8(t), this, [this, a] { m_edit->setAlignment(a); });
  auto* akapit = m_bar->addAction(QStringLiteral("Wyrównanie"));
  akapit->setMenu(wyrownanie);
  auto* listy = new QMenu(QStringLiteral("Listy"), this);
  listy->addAction(QStringLiteral("Wypunktowanie"), this,
                   [this] { m_edit->textCursor().createList(QTextListFormat::ListDisc); });
  listy->addAction(QStringLiteral("Numerowanie"), this,
                   [this] { m_edit->textCursor().createList(QTextListFormat::ListDecimal); });
  // Puts the paragraph into a new list with a copied format and another indent; changing the
  // format of l itself would move all its items. From indent 1 a step of -1 gives 0, which is
  // raised to 1.
  auto level = [this](int d) {
    QTextCursor c = m_edit->textCursor();
    QTextList* l = c.currentList();
    if (!l) return;
    QTextListFormat f = l->format();
    f.setIndent(std::max(1, f.indent() + d));
    c.createList(f);
  };
  listy->addAction(QStringLiteral("Następny poziom"), this, [level] { level(1); });
  listy->addAction(QStringLiteral("Poprzedni poziom"), this, [level] { level(-1); });
  m_bar->addAction(QStringLiteral("Listy"))->setMenu(listy);
  auto* tabele = new QMenu(QStringLiteral("Tabela"), this);
  tabele->addAction(QStringLiteral("Wstaw tabelę ..."), this, [this] {
    bool ok = false;
    const int w = QInputDialog::getInt(this, QStringLiteral("Wstaw tabelę"), QStringLiteral("Wiersze:"), 2, 1, 500, 1, &ok);
    if (!ok) return;
    const int k = QInputDialog::getInt(this, QStringLiteral("Wstaw tabelę"), QStringLiteral("Kolumny:"), 3, 1, 50, 1, &ok);
    if (!ok) return;
    QTextTableFormat f;
    f.setBorder(1);
    f.setCellPadding(2);
    f.setCellSpacing(0);
    f.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    m_edit->textCursor().insertTable(w, k, f);
  });
  // Runs act on the table and the cell under the cursor; outside a table nothing happens.
  auto in_table = [this](auto act) {
    QTextCursor c = m_edit->textCursor();
    if (QTextTable* t = c.currentTable()) act(*t, t->cellAt(c));
  };
  tabele->addAction(QStringLiteral("Wstaw wiersz"), this,
                    [in_table] { in_table([](QTextTable& t, QTextTableCell c) { t.insertRows(c.row() + 1, 1); }); });
  tabele->addAction(QStringLiteral("Wstaw kolumnę"), this, [in_table] {
    in_table([](QTextTable& t, QTextTableCell c) {
      // Percent columns keep filling the table: the new one takes half of the current one's.
      auto w = t.format().columnWidthConstraints();
      // Decided before the insertion, while t.columns() still matches the saved widths.
      const bool procenty = w.size() == t.columns() && c.column() < w.size() &&
                            w[c.column()].type() == QTextLength::PercentageLength;
      t.insertColumns(c.column() + 1, 1);
      if (!procenty) return;
      const double pol = w[c.column()].rawValue() / 2;
      w[c.column()] = QTextLength(QTextLength::PercentageLength, pol);
      w.insert(c.column() + 1, QTextLength(QTextLength::PercentageLength, pol));
      // The format is read again after the insertion, since it carries the new column count.
      // Widths of 50 and 50 with the cursor in the first column become 25, 25 and 50.
      QTextTableFormat f = t.format();
      f.setColumnWidthConstraints(w);
      t.setFormat(f);
    });
  });
  tabele->addAction(QStringLiteral("Usuń wiersz"), this,
                    [in_table] { in_table([](QTextTable& t, QTextTableCell c) { t.removeRows(c.row(), 1); }); });
  tabele->addAction(QStringLiteral("Usuń kolumnę"), this, [in_table] {
    in_table([](QTextTable& t, QTextTableCell c) {
      // The removed percent column's width goes to the one before it (the first's to the next).
      auto w = t.format().columnWidthConstraints();
      const int k = c.column();
      // All widths have to be in percent, or the sum below would mix units. The columns() > 1 test
      // matters too: removing the sole column removes the table, and t is then left alone.
      const bool procenty = t.columns() > 1 && w.size() == t.columns() &&
                            std::all_of(w.begin(), w.end(), [](const QTextLength& l) {
                              return l.type() == QTextLength::PercentageLength;
                            });
      t.removeColumns(k, 1);
      if (!procenty) return;
      // The neighbour is found in the old numbering, before w.remove(k). For 50, 30, 20 and k = 1,
      // column 0 grows to 80 and the result is 80, 20; for k = 0, column 1 grows to 80 and the
      // result is the same.
      const int sasiad = k > 0 ? k - 1 : 1;
      w[sasiad] = QTextLength(QTextLength::PercentageLength, w[sasiad].rawValue() + w[k].rawValue());
      w.remove(k);
      QTextTableFormat f = t.format();
      f.setColumnWidthConstraints(w);
      t.setFormat(f);
    });
  });
  tabele->addAction(QStringLiteral("Połącz komórki"), this, [this] {
    // mergeCells takes the cells from the cursor's selection, so in_table, which passes a single
    // cell, does not fit here.
    QTextCursor c = m_edit->textCursor();
    if (QTextTable* t = c.currentTable()) t->mergeCells(c);
  });
  tabele->addAction(QStringLiteral("Podziel komórkę"), this,
                    [in_table] { in_table([](QTextTable& t, QTextTableCell c) { t.splitCell(c.row(), c.column(), 1, 1); }); });
  tabele->addAction(QStringLiteral("Obramowanie"), this, [in_table] {
    in_table([](QTextTable& t, QTextTableCell) {
      QTextTableFormat f = t.format();
      f.setBorder(f.border() > 0 ? 0 : 1);
      t.setFormat(f);
    });
  });
  m_bar->addAction(QStringLiteral("Tabela"))->setMenu(tabele);
  m_insert->addAction(QStringLiteral("Znak końca strony"), this, [this] {
    QTextCursor c = m_edit->textCursor();
    rich_document::insert_page_break(c);
  });
  m_insert->addAction(QStringLiteral("Wstaw rysunek (*.jpg;*png;*.wmf)"), this, [this] {
    const QString f = QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("Grafika (*.JPG *.PNG *.WMF *.jpg *.png *.wmf)"));
    if (!f.isEmpty()) insert_picture(f);
  });
  m_bar->addAction(QStringLiteral("Wstaw"))->setMenu(m_insert);
  m_bar->addSeparator();
  // Undo and redo act on the shown part, as each QTextDocument has its own undo stack.
  m_bar->addAction(QStringLiteral("Cofnij"), m_edit, &QTextEdit::undo);
  m_bar->addAction(QStringLiteral("Ponów"), m_edit, &QTextEdit::redo);
  m_bar->addAction(QStringLiteral("Znajdź/zamień"), this, [this] { find_replace(); });
  m_bar->addAction(QStringLiteral("+"), this, [this] { m_edit->zoomIn(1); })->setToolTip(QStringLiteral("Powiększ"));
  m_bar->addAction(QStringLiteral("−"), this, [this] { m_edit->zoomOut(1); })->setToolTip(QStringLiteral("Pomniejsz"));
  m_bar->addAction(QStringLiteral("Drukuj"), this, [this] { print_dialog(); });
  m_bar->addAction(QStringLiteral("Układ strony"), this, [this] { page_setup_dialog(); });
}

// The image goes into the shown part's resources, and the text refers to it by name. The name is
// made from the loaded image's cacheKey in hex (255 gives pic-ff.png), so a second picture does
// not take over the name of the first. An unreadable file or a missing document inserts nothing.
void rich_editor::insert_picture(const QString& file) {
  QImage img(file);
  if (img.isNull() || !m_doc) return;
  const QString name = QStringLiteral("pic-%1.png").arg(img.cacheKey(), 0, 16);
  m_edit->document()->addResource(QTextDocument::ImageResource, QUrl(name), img);
  QTextImageFormat f;
  f.setName(name);
  m_edit->textCursor().insertImage(f);
}

void rich_editor::find_replace() {
  bool ok = false;
  const QString what = QInputDialog::getText(this, QStringLiteral("Znajdź"), QStringLiteral("Szukany tekst:"), QLineEdit::Normal,
                                             m_edit->textCursor().selectedText(), &ok);
  if (!ok || what.isEmpty()) return;
  const QString with = QInputDialog::getText(this, QStringLiteral("Zamień"), QStringLiteral("Zamień na (puste: tylko znajdź):"),
                                             QLineEdit::Normal, QString(), &ok);
  if (!ok) return;
  if (with.isEmpty()) {
    // Searches on from the cursor and, on a miss, once more from the start. With no match at all
    // the cursor is left at the start.
    if (!m_edit->find(what)) {
      m_edit->moveCursor(QTextCursor::Start);
      m_edit->find(what);
    }
    return;
  }
  QTextCursor c(m_edit->document());
  // The edit block makes all replacements one undo step.
  c.beginEditBlock();
  // Covers the whole shown part, whatever the cursor's position. Each search goes on from f, which
  // stands behind the inserted text, so replacing "a" by "aa" ends instead of finding its own
  // output.
  for (QTextCursor f = m_edit->document()->find(what); !f.isNull(); f = m_edit->document()->find(what, f)) f.insertText(with);
  c.endEditBlock();
}

bool rich_editor::print_dialog() {
  if (!m_doc) return false;
  QPrinter printer(QPrinter::HighResolution);
  printer.setFullPage(true);
  // 20 twips make a point, so a width of 11906 twips is 595.3 points.
  printer.setPageSize(QPageSize(QSizeF(m_doc->page.width_tw / 20.0, m_doc->page.height_tw / 20.0), QPageSize::Point));
  QPrintDialog d(&printer, this);
  if (d.exec() != QDialog::Accepted) return false;
  return m_doc->print(printer);
}

// p refers to the document's own page and is written after OK, so cancelling leaves the page as it
// was.
bool rich_editor::page_setup_dialog() {
  if (!m_doc) return false;
  QDialog d(this);
  d.setWindowTitle(QStringLiteral("Układ strony"));
  auto* f = new QFormLayout(&d);
  page_setup& p = m_doc->page;
  auto spin = [&](const QString& label, int tw) {
    auto* s = new QDoubleSpinBox(&d);
    s->setRange(0, 100);
    s->setDecimals(2);
    s->setSuffix(QStringLiteral(" cm"));
    s->setValue(cm(tw));
    f->addRow(label, s);
    return s;
  };
  auto* w = spin(QStringLiteral("Szerokość:"), p.width_tw);
  auto* h = spin(QStringLiteral("Wysokość:"), p.height_tw);
  auto* l = spin(QStringLiteral("Margines lewy:"), p.left_tw);
  auto* r = spin(QStringLiteral("Margines prawy:"), p.right_tw);
  auto* t = spin(QStringLiteral("Margines górny:"), p.top_tw);
  auto* b = spin(QStringLiteral("Margines dolny:"), p.bottom_tw);
  auto* bb = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
  bb->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
  bb->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Anuluj"));
  f->addRow(bb);
  connect(bb, &QDialogButtonBox::accepted, &d, &QDialog::accept);
  connect(bb, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  if (d.exec() != QDialog::Accepted) return false;
  // Replaces the whole page_setup: a member not named here would fall back to its default.
  p = {.width_tw = twips_from_cm(w->value()), .height_tw = twips_from_cm(h->value()), .left_tw = twips_from_cm(l->value()),
       .right_tw = twips_from_cm(r->value()), .top_tw = twips_from_cm(t->value()), .bottom_tw = twips_from_cm(b->value())};
  show_part();
  // The page is not part of any QTextDocument, so modified() would miss the change; the shown part
  // is flagged in its place.
  m_edit->document()->setModified(true);
  return true;
}

}  // namespace kit::text
