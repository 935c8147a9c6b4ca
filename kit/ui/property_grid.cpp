/*
 * Shows captioned values in a two-column tree and edits them in place. A key in each tree item
 * leads to a record that holds the real value; the second column is only text derived from it.
 * User input runs from an editor through the delegate to commit, which stores the value, refreshes
 * the text and raises the signal. Values set by the program shut that row's open editor first.
 * Public calls take row numbers, while longer-lived callbacks keep keys, because numbers shift.
 */
#include "kit/ui/property_grid.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

namespace kit::ui {

namespace {

constexpr int key_role = Qt::UserRole + 1;
constexpr const char* iso_date = "yyyy-MM-dd";
constexpr const char* iso_date_time = "yyyy-MM-ddTHH:mm:ss";

/// A number as the grid reads it: "." or "," before the decimals, nothing else around it.
std::optional<double> read_number(const QString& s) {
  QString t = s.trimmed();
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  if (t.isEmpty()) return std::nullopt;
  bool ok = false;
  const double v = t.toDouble(&ok);
  return ok ? std::optional<double>(v) : std::nullopt;
}

// Only the first ten characters count, so "2024-03-05T08:30:00" also reads as a date.
QDate read_date(const QString& s) { return QDate::fromString(s.left(10), QLatin1String(iso_date)); }
// Text after the seconds is ignored, and a plain date counts as midnight: "2024-03-05" gives
// 2024-03-05T00:00:00. The result is invalid when neither form fits, so callers must test it.
QDateTime read_date_time(const QString& s) {
  QDateTime d = QDateTime::fromString(s.left(19), QLatin1String(iso_date_time));
  if (!d.isValid()) {
    const QDate day = read_date(s);
    if (day.isValid()) d = QDateTime(day, QTime(0, 0));
  }
  return d;
}

}  // namespace

editor_kind editor_kind::number(int decimals) {
  editor_kind k{editor_type::number};
  k.decimals = std::max(0, decimals);
  return k;
}
editor_kind editor_kind::image_combo(std::vector<combo_item> items, int drop_rows) {
  editor_kind k{editor_type::image_combo};
  k.items = std::move(items);
  k.drop_rows = drop_rows;
  return k;
}
editor_kind editor_kind::editable_combo(QStringList choices) {
  editor_kind k{editor_type::editable_combo};
  k.choices = std::move(choices);
  return k;
}
editor_kind editor_kind::button_edit(bool read_only) {
  editor_kind k{editor_type::button_edit};
  k.read_only = read_only;
  return k;
}
editor_kind editor_kind::date(QString format) {
  editor_kind k{editor_type::date};
  k.format = std::move(format);
  return k;
}
editor_kind editor_kind::date_time(QString format) {
  editor_kind k{editor_type::date_time};
  k.format = std::move(format);
  return k;
}
editor_kind editor_kind::spin(int min, int max) {
  editor_kind k{editor_type::spin};
  k.min = min;
  k.max = max;
  return k;
}

// The result is for showing, not for storing. With two decimals "12.5" becomes "12.50" and
// "3.14159" becomes "3.14", while the row keeps its full digits; "12,5" and "abc" come back
// unchanged.
QString display_for(const editor_kind& kind, const QString& value) {
  switch (kind.type) {
    case editor_type::yes_no:
      if (value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return QStringLiteral("TAK");
      if (value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return QStringLiteral("NIE");
      return value;
    case editor_type::number:
      if (value.contains(QLatin1Char(','))) return value;  // not ours to reinterpret
      if (const auto v = read_number(value)) return QString::number(*v, 'f', kind.decimals);
      return value;
    case editor_type::image_combo:
      for (const auto& i : kind.items)
        if (i.value == value) return i.text;
      return value;
    case editor_type::date:
      if (const QDate d = read_date(value); d.isValid()) return d.toString(kind.format);
      return value;
    case editor_type::date_time:
      if (const QDateTime d = read_date_time(value); d.isValid()) return d.toString(kind.format);
      return value;
    default:
      return value;
  }
}

// The key is given once and stays with the row when it moves; `value` is the canonical text, not
// the shown one. Records are allocated singly, so a reference from info() survives the adding of
// other rows.
struct property_grid::row_info {
  int key = 0;
  QString caption;
  editor_kind kind;
  QString value;
  bool bold = false;
  int tag = 0;
};

// --- the in-place editors ---

/// Creates the editor of a row, keeps it in step with the row and posts every change at once.
class property_delegate : public QStyledItemDelegate {
 public:
  explicit property_delegate(property_grid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

  // The caption column gets no editor. drop_editor and post_editor depend on this: they move the
  // current cell there to close an editor without opening another.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    if (index.column() != 1) return nullptr;
    auto* it = item_of(index);
    if (!it) return nullptr;
    const auto& r = m_grid->info(it);
    QWidget* e = make_editor(parent, it, r);
    if (e) e->installEventFilter(const_cast<property_delegate*>(this));
    auto* self = const_cast<property_delegate*>(this);
    self->open_editor = e;
    self->open_key = r.key;
    return e;
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    // Filled once: later repaints of the row must not reset what the user is typing.
    if (editor->property("dira_filled").toBool()) return;
    auto* it = item_of(index);
    if (!it) return;
    fill(editor, m_grid->info(it));
    // Only changes after this are the user's.
    editor->setProperty("dira_filled", true);
  }

  // Untouched editors are skipped because their content can differ from the value without any user
  // action: "3.14159" is shown as "3.14", and an unreadable date as today. Comparing with r.value
  // avoids a second signal for a change that watch has already posted.
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    auto* it = item_of(index);
    if (!it || !editor->property("dira_touched").toBool()) return;
    const auto& r = m_grid->info(it);
    const QString v = read(editor, r);
    if (v != r.value) m_grid->commit(it, v);
  }

  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
    editor->setGeometry(option.rect);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The text field of a button editor reports for the whole editor.
    QWidget* editor = open_editor ? open_editor.data() : qobject_cast<QWidget*>(watched);
    if (!editor || event->type() != QEvent::KeyPress) return QStyledItemDelegate::eventFilter(watched, event);
    auto* k = static_cast<QKeyEvent*>(event);
    auto* it = m_grid->item(m_grid->focused_row());
    if (!it) return QStyledItemDelegate::eventFilter(watched, event);
    const auto& r = m_grid->info(it);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    const bool tab = k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab;
    if ((enter && r.kind.type != editor_type::memo) || tab) {
      // Commit and close come before the move, so the row is posted while it still has the focus.
      // NoHint leaves the choice of the next cell to move_focus, which makes the next row current
      // and so opens its editor. Going forward from the last row, the editor just closes.
      Q_EMIT commitData(editor);
      Q_EMIT closeEditor(editor, NoHint);
      m_grid->move_focus(k->key() == Qt::Key_Backtab ? -1 : 1);
      return true;
    }
    // Delete empties the value of every editable editor but the plain text ones.
    if (k->key() == Qt::Key_Delete && !r.kind.read_only && r.kind.type != editor_type::text &&
        r.kind.type != editor_type::memo) {
      // The editor is closed rather than refilled, since a date or spin editor filled from an
      // empty value would show today or a number.
      m_grid->commit(it, QString());
      Q_EMIT closeEditor(editor, NoHint);
      return true;
    }
    return QStyledItemDelegate::eventFilter(watched, event);
  }

 private:
  QTreeWidgetItem* item_of(const QModelIndex& index) const { return m_grid->item(m_grid->row_of_index(index)); }

  /// Posts the editor's value as soon as the user changes it.
  void watch(QWidget* editor, QTreeWidgetItem* it, QWidget* root = nullptr) const {
    auto* self = const_cast<property_delegate*>(this);
    QPointer<QWidget> e(root ? root : editor);
    const int key = m_grid->info(it).key;
    auto post = [self, e, key] {
      // Some of these signals, such as a memo's textChanged, also fire while fill sets the
      // content; until dira_filled is set they do not count as user changes.
      if (!e || !e->property("dira_filled").toBool()) return;
      e->setProperty("dira_touched", true);
      auto* row = self->m_grid->item_by_key(key);
      if (!row) return;
      const QString v = self->read(e, self->m_grid->info(row));
      // One pick in an editable combo can raise both connected signals; the second finds equal
      // text and commits nothing.
      if (v != self->m_grid->info(row).value) self->m_grid->commit(row, v);
    };
    if (auto* l = qobject_cast<QLineEdit*>(editor)) connect(l, &QLineEdit::textEdited, self, post);
    if (auto* p = qobject_cast<QPlainTextEdit*>(editor)) connect(p, &QPlainTextEdit::textChanged, self, post);
    if (auto* c = qobject_cast<QComboBox*>(editor)) {
      connect(c, qOverload<int>(&QComboBox::activated), self, post);
      if (c->isEditable()) connect(c, &QComboBox::editTextChanged, self, post);
    }
    if (auto* d = qobject_cast<QDateTimeEdit*>(editor)) connect(d, &QDateTimeEdit::dateTimeChanged, self, post);
    if (auto* s = qobject_cast<QSpinBox*>(editor)) connect(s, qOverload<int>(&QSpinBox::valueChanged), self, post);
  }

  QWidget* make_editor(QWidget* parent, QTreeWidgetItem* it, const property_grid::row_info& r) const {
    QWidget* e = nullptr;
    switch (r.kind.type) {
      case editor_type::text:
      case editor_type::number: {
        auto* l = new QLineEdit(parent);
        // The pattern admits unfinished input such as "-" or "12,". As changes are posted at once,
        // typing "-5" stores "-" first and then "-5"; display_for shows the lone "-" unchanged.
        if (r.kind.type == editor_type::number)
          l->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*([.,][0-9]*)?")), l));
        l->setReadOnly(r.kind.read_only);
        e = l;
        break;
      }
      case editor_type::memo:
        e = new QPlainTextEdit(parent);
        break;
      case editor_type::yes_no:
      case editor_type::image_combo:
      case editor_type::editable_combo: {
        auto* c = new QComboBox(parent);
        if (r.kind.type == editor_type::yes_no) {
          // The item text is the shown word and the item data the canonical value. fill searches
          // by data and read returns data, so the shown word is not what gets stored.
          c->addItem(QStringLiteral("TAK"), QStringLiteral("true"));
          c->addItem(QStringLiteral("NIE"), QStringLiteral("false"));
        } else if (r.kind.type == editor_type::image_combo) {
          for (const auto& i : r.kind.items) c->addItem(i.text, i.value);
        } else {
          c->setEditable(true);
          c->addItems(r.kind.choices);
        }
        if (r.kind.drop_rows > 0) c->setMaxVisibleItems(r.kind.drop_rows);
        c->setEnabled(!r.kind.read_only);
        e = c;
        break;
      }
      // Focus given to the box goes on to its line edit, so the key filter is installed there too.
      // Read-only blocks typing alone: the button stays connected and still raises button_clicked.
      case editor_type::button_edit: {
        auto* box = new QWidget(parent);
        box->setAutoFillBackground(true);
        auto* lay = new QHBoxLayout(box);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(0);
        auto* l = new QLineEdit(box);
        l->setObjectName(QStringLiteral("text"));
        l->setReadOnly(r.kind.read_only);
        auto* b = new QToolButton(box);
        b->setText(QStringLiteral("…"));
        lay->addWidget(l, 1);
        lay->addWidget(b);
        box->setFocusProxy(l);
        l->installEventFilter(const_cast<property_delegate*>(this));
        const int key = r.key;
        auto* grid = m_grid;
        connect(b, &QToolButton::clicked, grid, [grid, key] {
          if (auto* row = grid->item_by_key(key)) Q_EMIT grid->button_clicked(grid->row_of(row), 0);
        });
        // The inner field is watched but the box carries the flags, because the view hands only
        // the box to setEditorData and setModelData. The early return skips the general watch
        // below, which knows no plain QWidget.
        if (!r.kind.read_only) watch(l, it, box);
        return box;
      }
      case editor_type::date:
      case editor_type::date_time: {
        auto* d = r.kind.type == editor_type::date ? new QDateEdit(parent) : new QDateTimeEdit(parent);
        d->setDisplayFormat(r.kind.format);
        d->setCalendarPopup(true);
        e = d;
        break;
      }
      case editor_type::spin: {
        auto* s = new QSpinBox(parent);
        s->setRange(r.kind.min, r.kind.max);
        e = s;
        break;
      }
    }
    // Without a watch, a read-only editor is not marked touched, so setModelData posts nothing
    // from it.
    if (e && !r.kind.read_only) watch(e, it);
    return e;
  }

  void fill(QWidget* editor, const property_grid::row_info& r) const {
    const QString& v = r.value;
    switch (r.kind.type) {
      case editor_type::text:
      case editor_type::number:
        static_cast<QLineEdit*>(editor)->setText(r.kind.type == editor_type::number ? display_for(r.kind, v) : v);
        break;
      case editor_type::memo:
        static_cast<QPlainTextEdit*>(editor)->setPlainText(v);
        break;
      case editor_type::yes_no:
      case editor_type::image_combo:
      case editor_type::editable_combo: {
        auto* c = static_cast<QComboBox*>(editor);
        // Gives -1 for a value missing from the list. The combo then shows no choice, and read
        // returns the row's own value until something is picked.
        const int i = c->findData(v);
        if (c->isEditable())
          c->setEditText(v);
        else
          c->setCurrentIndex(i);
        break;
      }
      case editor_type::button_edit:
        editor->findChild<QLineEdit*>(QStringLiteral("text"))->setText(v);
        break;
      case editor_type::date:
      case editor_type::date_time: {
        auto* d = static_cast<QDateTimeEdit*>(editor);
        const QDateTime t = read_date_time(v);
        // An unreadable date opens on today at midnight, but the row keeps its text unless the
        // user changes the editor.
        d->setDateTime(t.isValid() ? t : QDateTime(QDate::currentDate(), QTime(0, 0)));
        break;
      }
      case editor_type::spin: {
        auto* s = static_cast<QSpinBox*>(editor);
        bool ok = false;
        const int n = v.toInt(&ok);
        // Text that is no integer starts at the number in range nearest to zero: 5 for a range of
        // 5 to 10, 0 for -3 to 3.
        s->setValue(ok ? n : std::clamp(0, r.kind.min, r.kind.max));
        break;
      }
    }
  }

  // Turns the editor's content back into canonical text: "12,5" in a number row gives "12.5", and
  // dates are written in ISO form whatever their display format. The casts are unchecked, so each
  // type must match the widget that make_editor builds for it.
  QString read(QWidget* editor, const property_grid::row_info& r) const {
    switch (r.kind.type) {
      case editor_type::text:
        return static_cast<QLineEdit*>(editor)->text();
      case editor_type::number: {
        QString t = static_cast<QLineEdit*>(editor)->text().trimmed();
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        return t;
      }
      case editor_type::memo:
        return static_cast<QPlainTextEdit*>(editor)->toPlainText();
      case editor_type::yes_no:
      case editor_type::image_combo:
      case editor_type::editable_combo: {
        auto* c = static_cast<QComboBox*>(editor);
        if (c->isEditable()) return c->currentText();
        return c->currentIndex() < 0 ? r.value : c->currentData().toString();
      }
      case editor_type::button_edit:
        return editor->findChild<QLineEdit*>(QStringLiteral("text"))->text();
      case editor_type::date:
        return static_cast<QDateTimeEdit*>(editor)->date().toString(QLatin1String(iso_date));
      case editor_type::date_time:
        return static_cast<QDateTimeEdit*>(editor)->dateTime().toString(QLatin1String(iso_date_time));
      case editor_type::spin:
        return QString::number(static_cast<QSpinBox*>(editor)->value());
    }
    return r.value;
  }

  property_grid* m_grid;

 public:
  QPointer<QWidget> open_editor;  // the in-place editor now shown, if any
  int open_key = 0;
};

// --- the grid ---

property_grid::property_grid(QWidget* parent) : QWidget(parent) {
  m_tree = new QTreeWidget(this);
  m_tree->setColumnCount(2);
  m_tree->setHeaderHidden(true);
  m_tree->setRootIsDecorated(false);
  m_tree->setUniformRowHeights(false);
  m_tree->setAlternatingRowColors(false);
  m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  // With CurrentChanged, making a value cell current is enough to open its editor. The code relies
  // on this: setting the current item to column 1 starts editing, and column 0 ends it.
  m_tree->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                          QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  m_delegate = new property_delegate(this);
  m_tree->setItemDelegate(m_delegate);
  m_tree->header()->setStretchLastSection(true);
  m_tree->header()->setSectionResizeMode(0, QHeaderView::Interactive);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(m_tree);
  set_caption_width(218);

  connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* cur, QTreeWidgetItem*) {
    Q_EMIT focused_row_changed(cur ? row_of(cur) : -1);
  });
  connect(m_tree, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* it, int) { Q_EMIT row_double_clicked(row_of(it)); });
}

property_grid::~property_grid() {
  // The tree closes its editors as it goes; the delegate must still find this grid whole.
  delete m_tree;
  m_tree = nullptr;
  // The records go after the tree, because closing an editor can still look one up through info().
  for (auto* r : m_rows) delete r;
}

// Leaves placing the item to the caller. The record must be in m_rows before refresh_text runs,
// which finds it by the item's key.
QTreeWidgetItem* property_grid::make_item(const QString& caption, const editor_kind& kind, const QString& value,
                                          bool bold, int tag) {
  auto* r = new row_info{m_next_key++, caption, kind, value, bold, tag};
  m_rows.push_back(r);
  auto* it = new QTreeWidgetItem();
  it->setData(0, key_role, r->key);
  it->setText(0, caption);
  it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
  if (bold) {
    QFont f = m_tree->font();
    f.setBold(true);
    it->setFont(0, f);
  }
  refresh_text(it);
  return it;
}

// An unknown parent number gives a top-level row. The returned number follows display order: with
// rows 0 and 1, a child added under 0 becomes 1 and the old 1 becomes 2.
int property_grid::add_row(const QString& caption, const editor_kind& kind, const QString& value, bool bold, int tag,
                           int parent) {
  auto* it = make_item(caption, kind, value, bold, tag);
  if (auto* p = item(parent)) {
    p->addChild(it);
    p->setExpanded(true);
    m_tree->setRootIsDecorated(true);
  } else {
    m_tree->addTopLevelItem(it);
  }
  return row_of(it);
}

// A number that falls on a child stands for its top-level ancestor. With A at 0, its child at 1
// and B at 2, inserting at 1 puts the row before A, and at 2 before B. Numbers without a row,
// negative ones included, append it.
int property_grid::insert_row(int at, const QString& caption, const editor_kind& kind, const QString& value, bool bold,
                              int tag) {
  auto* it = make_item(caption, kind, value, bold, tag);
  int top = m_tree->topLevelItemCount();
  if (auto* before = item(at)) {
    while (before->parent()) before = before->parent();
    top = m_tree->indexOfTopLevelItem(before);
  }
  m_tree->insertTopLevelItem(top, it);
  return row_of(it);
}

void property_grid::move_row(int from, int to) {
  auto* it = item(from);
  if (!it || it->parent() || from == to) return;
  const bool was_current = m_tree->currentItem() == it;
  // The row is taken out first, so `to` is looked up in the shortened list. In A, B, C, moving 0
  // to 2 leaves B, C, finds no row 2 and appends, so A ends as number 2. Moving 2 to 0 inserts C
  // before A.
  m_tree->takeTopLevelItem(m_tree->indexOfTopLevelItem(it));
  int top = m_tree->topLevelItemCount();
  if (auto* at = item(to)) {
    while (at->parent()) at = at->parent();
    top = m_tree->indexOfTopLevelItem(at);
  }
  m_tree->insertTopLevelItem(top, it);
  // Taking the current item out of the tree loses its focus, so it is given back here.
  if (was_current) m_tree->setCurrentItem(it, 1);
}

void property_grid::remove_row(int row) {
  auto* it = item(row);
  if (!it) return;
  drop_editor();
  // Deleting an item deletes its children too, so the keys of the whole subtree are gathered
  // first; without them the records could no longer be found.
  std::vector<int> keys;
  std::vector<QTreeWidgetItem*> walk{it};
  while (!walk.empty()) {
    auto* w = walk.back();
    walk.pop_back();
    keys.push_back(w->data(0, key_role).toInt());
    for (int i = 0; i < w->childCount(); ++i) walk.push_back(w->child(i));
  }
  delete it;
  // Records are freed after their items, so lookups made while the tree reacts to the deletion
  // still find a record for each remaining item.
  std::erase_if(m_rows, [&](row_info* r) {
    if (std::find(keys.begin(), keys.end(), r->key) == keys.end()) return false;
    delete r;
    return true;
  });
}

void property_grid::clear() {
  m_tree->clear();
  for (auto* r : m_rows) delete r;
  // m_next_key is not reset, so a callback still holding an old key finds no row instead of a new
  // one.
  m_rows.clear();
}

int property_grid::row_count() const {
  int n = 0;
  for (QTreeWidgetItemIterator i(m_tree); *i; ++i) ++n;
  return n;
}

// Counts through the whole tree, collapsed branches included, so row numbers do not depend on what
// is expanded. Callers use the null result for a negative or too large number as their range
// check.
QTreeWidgetItem* property_grid::item(int row) const {
  if (row < 0) return nullptr;
  int n = 0;
  for (QTreeWidgetItemIterator i(m_tree); *i; ++i)
    if (n++ == row) return *i;
  return nullptr;
}

QTreeWidgetItem* property_grid::item_by_key(int key) const {
  for (QTreeWidgetItemIterator i(m_tree); *i; ++i)
    if ((*i)->data(0, key_role).toInt() == key) return *i;
  return nullptr;
}

int property_grid::row_of(const QTreeWidgetItem* it) const {
  int n = 0;
  for (QTreeWidgetItemIterator i(m_tree); *i; ++i, ++n)
    if (*i == it) return n;
  return -1;
}

int property_grid::row_of_index(const QModelIndex& index) const {
  return row_of(m_tree->itemFromIndex(index.siblingAtColumn(0)));
}

// The item must come from make_item and its record must still be in m_rows. The reference ends
// when the row is removed or the grid cleared.
property_grid::row_info& property_grid::info(const QTreeWidgetItem* it) const {
  const int key = it->data(0, key_role).toInt();
  for (auto* r : m_rows)
    if (r->key == key) return *r;
  Q_ASSERT(false);
  return *m_rows.front();
}

QString property_grid::caption(int row) const {
  auto* it = item(row);
  return it ? info(it).caption : QString();
}
int property_grid::tag(int row) const {
  auto* it = item(row);
  return it ? info(it).tag : 0;
}
bool property_grid::bold(int row) const {
  auto* it = item(row);
  return it && info(it).bold;
}
const editor_kind& property_grid::kind(int row) const {
  static const editor_kind none;
  auto* it = item(row);
  return it ? info(it).kind : none;
}
void property_grid::set_kind(int row, const editor_kind& kind) {
  auto* it = item(row);
  if (!it) return;
  info(it).kind = kind;
  refresh_text(it);
}
int property_grid::parent_row(int row) const {
  auto* it = item(row);
  return it && it->parent() ? row_of(it->parent()) : -1;
}

QString property_grid::value(int row) const {
  auto* it = item(row);
  return it ? info(it).value : QString();
}

// The editor is shut before the value is written; left open, it would show the old text and could
// post it over the new value.
void property_grid::set_value(int row, const QString& value) {
  auto* it = item(row);
  if (!it) return;
  if (m_delegate->open_editor && m_delegate->open_key == info(it).key) drop_editor();
  info(it).value = value;
  refresh_text(it);
}

void property_grid::drop_editor() {
  if (!m_delegate->open_editor) return;
  auto* it = item_by_key(m_delegate->open_key);
  // Untouched, the editor posts nothing when the view closes it.
  m_delegate->open_editor->setProperty("dira_touched", false);
  // The row keeps the focus while its value cell is left. If the focus is already on another row,
  // it stays there.
  if (it && m_tree->currentItem() == it) m_tree->setCurrentItem(it, 0);
}

QString property_grid::display_text(int row) const {
  auto* it = item(row);
  return it ? display_for(info(it).kind, info(it).value) : QString();
}

void property_grid::refresh_text(QTreeWidgetItem* it) {
  const auto& r = info(it);
  it->setText(1, display_for(r.kind, r.value));
}

// The signal comes last, so a handler that reads value() gets the new text. An open editor is not
// refilled, which lets the user type on.
void property_grid::commit(QTreeWidgetItem* it, const QString& value) {
  info(it).value = value;
  refresh_text(it);
  Q_EMIT value_changed(row_of(it));
}

int property_grid::focused_row() const { return m_tree->currentItem() ? row_of(m_tree->currentItem()) : -1; }

void property_grid::set_focused_row(int row) {
  if (auto* it = item(row)) m_tree->setCurrentItem(it, 1);
}

// Steps past either end are ignored, without wrapping. With no focus focused_row() is -1, so a
// step of 1 goes to row 0.
void property_grid::move_focus(int step) {
  const int n = row_count();
  const int next = focused_row() + step;
  if (next >= 0 && next < n) set_focused_row(next);
}

void property_grid::post_editor() {
  auto* it = m_tree->currentItem();
  if (!it || !m_delegate->open_editor) return;
  // Leaving the cell makes the view post and close its editor.
  m_tree->setCurrentItem(it, 0);
}

void property_grid::edit_focused() {
  if (auto* it = m_tree->currentItem()) m_tree->editItem(it, 1);
}

void property_grid::set_caption_width(int px) { m_tree->header()->resizeSection(0, std::max(64, px)); }

// Only the outermost pair switches repainting: after two begins, the second end turns it back on.
// An end without a begin is ignored.
void property_grid::begin_update() {
  if (m_update_depth++ == 0) m_tree->setUpdatesEnabled(false);
}

void property_grid::end_update() {
  if (m_update_depth > 0 && --m_update_depth == 0) m_tree->setUpdatesEnabled(true);
}

}  // namespace kit::ui
