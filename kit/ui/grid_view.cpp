/*
 * Shows a table_model in a QTableView through a proxy that filters, sorts and dresses up the
 * cells, with strips around it for filters, bands, summaries, finding and a record counter. Two
 * row numberings run through the code: source rows of the table and display positions of the
 * proxy. Marks belong to neither but to int64 keys from the key field, so they outlast sorting and
 * filtering. Grouping adds no rows: the row that opens or closes a group is made higher, and the
 * extra space is painted as a band.
 */
#include "kit/ui/grid_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QLocale>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <unordered_map>

#include "kit/collate.h"

namespace kit::ui {

namespace {

/// Words of a find text: blank-separated, or a "quoted phrase" kept whole.
QStringList find_words(const QString& text) {
  QStringList out;
  QString cur;
  bool quoted = false;
  // The text jan "nowa huta" 12 gives three entries, jan, nowa huta and 12, because a blank inside
  // the quotes does not end the word. An empty pair of quotes adds nothing.
  for (const QChar c : text) {
    if (c == '"') {
      if (quoted && !cur.isEmpty()) out << cur;
      if (quoted || !cur.isEmpty()) cur.clear();
      quoted = !quoted;
    } else if (c.isSpace() && !quoted) {
      if (!cur.isEmpty()) out << cur;
      cur.clear();
    } else {
      cur += c;
    }
  }
  // The last word has no blank behind it; a phrase whose closing quote is missing is also taken
  // here.
  if (!cur.isEmpty()) out << cur;
  return out;
}

// Matches the text from ti against the pattern from pi, ignoring letter case: _ takes one
// character, % a run of any length, also none. For "Kowalski" and "%wal_k%", the first % tries
// starts 0, 1 and 2, wal fits at 2, _ takes s, k fits and the last % takes the i. Neither sign can
// be escaped.
bool like_at(const QString& t, qsizetype ti, const QString& p, qsizetype pi) {
  while (pi < p.size()) {
    const QChar pc = p[pi];
    if (pc == '%') {
      while (pi < p.size() && p[pi] == '%') ++pi;
      if (pi == p.size()) return true;
      // k goes up to t.size() itself, the case where % takes all that is left.
      for (qsizetype k = ti; k <= t.size(); ++k)
        if (like_at(t, k, p, pi)) return true;
      return false;
    }
    if (ti >= t.size()) return false;
    if (pc != '_' && pc.toCaseFolded() != t[ti].toCaseFolded()) return false;
    ++ti;
    ++pi;
  }
  return ti == t.size();
}

}  // namespace

// The pattern has to cover the whole text: "ab%" asks for a beginning, "%ab%" for a part, and an
// empty pattern fits an empty text alone.
bool like(const QString& text, const QString& pattern) { return like_at(text, 0, pattern, 0); }

// ------------------------------------------------------------------ proxy

class grid_view::proxy : public QSortFilterProxyModel {
 public:
  // Sorting by EditRole compares raw values, so display formats and value texts do not change the
  // order.
  explicit proxy(grid_view& g) : m_grid(g) { setSortRole(Qt::EditRole); }

  QString sort_key_of(const QString& field) const {
    for (const auto& [f, k] : m_sort_keys)
      if (f.compare(field, Qt::CaseInsensitive) == 0) return k;
    return {};
  }
  std::vector<std::pair<QString, QString>> m_sort_keys;

  void refilter() { invalidateFilter(); }

 protected:
  // A row is shown when it passes all active tests: filter items, filter row, the caller's
  // record_filter and, in filter mode, the find words. What is read here belongs to the grid, so a
  // change to it shows after refilter().
  bool filterAcceptsRow(int source_row, const QModelIndex&) const override {
    const grid_view& g = m_grid;
    if (!g.m_model) return true;
    auto& t = g.m_model->source();
    if (g.m_filter_on)
      for (const auto& item : g.m_filter) {
        // An unknown field counts as empty text, so it passes the pattern % and fails one that
        // asks for a letter.
        const int f = t.find_field(item.field.toStdString());
        const QString text = f < 0 ? QString() : QString::fromStdString(kit::to_text(t.cell(source_row, f)));
        if (!like(text, item.pattern)) return false;
      }
    // m_row_edits is indexed by model column; a hidden column has a null edit and does not filter.
    for (size_t c = 0; c < g.m_row_edits.size(); ++c) {
      const QString want = g.m_row_edits[c] ? g.m_row_edits[c]->text().trimmed() : QString();
      if (want.isEmpty()) continue;
      const QString text = sourceModel()->index(source_row, static_cast<int>(c)).data(Qt::DisplayRole).toString();
      if (!text.contains(want, Qt::CaseInsensitive)) return false;
    }
    if (g.record_filter && !g.record_filter(source_row)) return false;
    if (g.m_find_mode == find_mode::filter && !g.m_find_words.isEmpty() && !g.row_matches_find(source_row, g.m_find_words))
      return false;
    return true;
  }

  bool lessThan(const QModelIndex& l, const QModelIndex& r) const override {
    // Groups stay in ascending order whichever way the rows within them are sorted (Qt asks
    // with the sides swapped for a descending sort).
    if (m_grid.m_group_index >= 0) {
      const QString a = m_grid.group_value(l.row()), b = m_grid.group_value(r.row());
      if (a != b) {
        const bool less = kit::compare_pl(a.toStdString(), b.toStdString()) < 0;
        return sortOrder() == Qt::AscendingOrder ? less : !less;
      }
    }
    const int c = l.column();
    // The bounds test matters during a model reset, when the list is empty and the columns compare
    // by their own values.
    const int f = c >= 0 && c < static_cast<int>(m_key_of_column.size()) ? m_key_of_column[static_cast<size_t>(c)] : -1;
    if (f >= 0 && m_grid.m_model) {
      auto& t = m_grid.m_model->source();
      // Key fields compare as plain text, so "10" comes before "9"; a key has to be written so
      // that this order is the right one. Equal keys fall back on the source row.
      const auto a = kit::to_text(t.cell(l.row(), f));
      const auto b = kit::to_text(t.cell(r.row(), f));
      if (a != b) return a < b;
      return l.row() < r.row();
    }
    // Texts by the Polish order, numbers inside them by value; other values as Qt compares them.
    const QVariant a = l.data(sortRole()), b = r.data(sortRole());
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString) {
      const int c = kit::compare_pl(a.toString().toStdString(), b.toString().toStdString());
      return c != 0 ? c < 0 : l.row() < r.row();
    }
    return QSortFilterProxyModel::lessThan(l, r);
  }

  QVariant data(const QModelIndex& index, int role) const override;

 public:
  /// The table field each model column sorts by (-1: its own values).
  void rebuild_sort_keys() {
    m_key_of_column.clear();
    if (!m_grid.m_model) return;
    auto& t = m_grid.m_model->source();
    for (int c = 0; c < m_grid.m_model->columnCount(); ++c) {
      // A column without a field, without a sort key, or with a key the table does not have ends
      // up as -1. The indexes hold for the present model's columns, so they are rebuilt for a new
      // model and after a reset.
      const int own = m_grid.m_model->field_of(c);
      const QString key = own < 0 ? QString() : sort_key_of(QString::fromStdString(t.field(own).name));
      m_key_of_column.push_back(key.isEmpty() ? -1 : t.find_field(key.toStdString()));
    }
  }
  std::vector<int> m_key_of_column;

 private:
  grid_view& m_grid;
};

// Layers the grid's looks over the model's values, the first match winning: the caller's cell
// colour, the tint of a marked row, the replacement text of a value, the display format and last
// the model's own answer. EditRole passes through, so the lookups here work on raw values.
QVariant grid_view::proxy::data(const QModelIndex& index, int role) const {
  if ((role == Qt::BackgroundRole || role == Qt::ForegroundRole) && m_grid.cell_background && index.isValid() &&
      m_grid.m_model) {
    const int f = m_grid.m_model->field_of(index.column());
    if (f >= 0) {
      const QColor c = m_grid.cell_background(mapToSource(index).row(),
                                              QString::fromStdString(m_grid.m_model->source().field(f).name));
      // The text stays readable on the cell's own colour whatever the skin's text colour.
      if (c.isValid()) return role == Qt::BackgroundRole ? c : (c.lightnessF() > 0.5 ? QColor(Qt::black) : QColor(Qt::white));
    }
  }
  // An invalid colour from cell_background falls through to here, so a marked row is tinted except
  // in the cells that have a colour of their own.
  if (role == Qt::BackgroundRole && m_grid.m_multiselect && index.isValid()) {
    const int row = mapToSource(index).row();
    if (m_grid.is_marked(m_grid.key_of(row))) {
      QColor c = m_grid.palette().color(QPalette::Highlight);
      c.setAlpha(70);
      return c;
    }
  }
  if (role == Qt::DisplayRole && index.isValid() && !m_grid.m_value_texts.empty() && m_grid.m_model) {
    const int f = m_grid.m_model->field_of(index.column());
    if (f >= 0) {
      const QString name = QString::fromStdString(m_grid.m_model->source().field(f).name);
      // The raw value is compared as exact text; one that is not in the list goes on to the
      // display format.
      for (const auto& [field, texts] : m_grid.m_value_texts)
        if (field.compare(name, Qt::CaseInsensitive) == 0) {
          const QString v = QSortFilterProxyModel::data(index, Qt::EditRole).toString();
          for (const auto& [value, text] : texts)
            if (value == v) return text;
        }
    }
  }
  if (role == Qt::DisplayRole && index.isValid() && !m_grid.m_formats.empty() && m_grid.m_model) {
    if (const QString fmt = m_grid.display_format_of(index.column()); !fmt.isEmpty()) {
      const QVariant v = QSortFilterProxyModel::data(index, Qt::EditRole);
      switch (v.typeId()) {
        case QMetaType::QDateTime: return v.toDateTime().toString(fmt);
        // A date gets midnight, and a time below gets a dummy day, so a format mixing date and
        // time parts works for both.
        case QMetaType::QDate: return QDateTime(v.toDate(), QTime(0, 0)).toString(fmt);
        case QMetaType::QTime: return QDateTime(QDate(2000, 1, 1), v.toTime()).toString(fmt);
        // For "0.00" the length is 4, less 2 for the "0.", so 3.14159 shows as 3.14.
        case QMetaType::Double:
          // "0.00": as many decimals as the format has zeros after its point.
          if (fmt.startsWith("0.")) return QString::number(v.toDouble(), 'f', static_cast<int>(fmt.size() - 2));
          break;
        default: break;
      }
    }
  }
  return QSortFilterProxyModel::data(index, role);
}


// ------------------------------------------------------------------ row indicator with check boxes

class grid_view::mark_header : public QHeaderView {
 public:
  static constexpr int mark_width = 22;  ///< the mark's part of an indicator that also has a text

  mark_header(grid_view& g, QWidget* parent) : QHeaderView(Qt::Vertical, parent), m_grid(g) {
    setSectionsClickable(true);
    // The height of a plain row and the unit of the group bands: apply_group_rows makes rows of
    // 20, 40 or 60 pixels, and row_part cuts bands of this height off again.
    setDefaultSectionSize(20);
  }

  static void paint_check(QPainter* p, const QRect& rect, Qt::CheckState state, QWidget* w) {
    QStyleOptionButton o;
    o.state = QStyle::State_Enabled | (state == Qt::Checked     ? QStyle::State_On
                                       : state == Qt::Unchecked ? QStyle::State_Off
                                                                : QStyle::State_NoChange);
    const QSize sz = w->style()->sizeFromContents(QStyle::CT_CheckBox, &o, QSize(), w);
    // The smallest of the limits keeps the box square and inside a low row: a height of 20 allows
    // 18, so 16 is the limit there at most.
    const int side = std::min({sz.width(), sz.height(), rect.height() - 2, 16});
    o.rect = QRect(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    w->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &o, p, w);
  }

 protected:
  void paintSection(QPainter* p, const QRect& rect, int logical) const override {
    p->save();
    QHeaderView::paintSection(p, rect, logical);
    p->restore();
    if (!m_grid.m_multiselect && !m_grid.indicator_text) return;
    const int row = m_grid.m_proxy->mapToSource(m_grid.m_proxy->index(logical, 0)).row();
    const bool on = m_grid.is_marked(m_grid.key_of(row));
    QRect r = rect;
    // Covers the header text the base class drew, but leaves its one-pixel frame.
    p->fillRect(rect.adjusted(1, 1, -1, -1), palette().color(QPalette::Button));
    // Without the group bands, so the mark stands level with the row's own cells.
    r = m_grid.row_part(rect, logical);
    if (m_grid.indicator_text) {
      // The row's own text beside its mark, in the cell shrunk by 3 pixels; the group's part
      // above it stays without one.
      QRect t = r.adjusted(3, 3, -3, -3);
      if (m_grid.m_multiselect) {
        t.setLeft(r.left() + mark_width);
        r.setWidth(mark_width);
      }
      p->save();
      p->setPen(palette().color(QPalette::ButtonText));
      p->drawText(t, Qt::AlignCenter, m_grid.indicator_text(row));
      p->restore();
    }
    if (!m_grid.m_multiselect) return;
    if (m_grid.opens_group(logical)) {
      // The group's own box above the row's: checked when every row of the group is marked.
      // Over the row's mark, which has its own part when a text stands beside it.
      const QRect g(rect.left(), rect.top(), m_grid.indicator_text ? r.width() : rect.width(), defaultSectionSize());
      const QString v = m_grid.group_value(row);
      // Counts shown rows, so rows taken out by a filter do not affect the box. With 3 rows in the
      // group, 0 marked gives an empty box, 1 or 2 a partial one and 3 a checked one.
      int all = 0, marked = 0;
      for (const int s : m_grid.display_order_rows())
        if (m_grid.group_value(s) == v) {
          ++all;
          if (m_grid.is_marked(m_grid.key_of(s))) ++marked;
        }
      paint_check(p, g, marked == 0 ? Qt::Unchecked : marked == all ? Qt::Checked : Qt::PartiallyChecked,
                  const_cast<mark_header*>(this));
    }
    paint_check(p, r, on ? Qt::Checked : Qt::Unchecked, const_cast<mark_header*>(this));
  }

  QSize sectionSizeFromContents(int logical) const override {
    QSize s = QHeaderView::sectionSizeFromContents(logical);
    if (m_grid.m_multiselect) s.setWidth(std::max(s.width(), 24));
    if (m_grid.indicator_text) {
      // Wide enough for the row's text and the mark beside it; the header takes the widest.
      const int row = m_grid.m_proxy->mapToSource(m_grid.m_proxy->index(logical, 0)).row();
      // A text 30 pixels wide beside a mark needs 30 + 8 + 22 = 60 pixels. A position without a
      // proxy row maps to -1, and indicator_text is then not called.
      const int w = row < 0 ? 0 : fontMetrics().horizontalAdvance(m_grid.indicator_text(row));
      s.setWidth(std::max(s.width(), w + 8 + (m_grid.m_multiselect ? mark_width : 0)));
    }
    return s;
  }

  // With check boxes on, a press toggles marks and does not reach the base class, so it selects no
  // row. On a row that opens a group, the top band toggles the group and the part below it the
  // row.
  void mousePressEvent(QMouseEvent* e) override {
    if (!m_grid.m_multiselect) return QHeaderView::mousePressEvent(e);
    const int logical = logicalIndexAt(e->position().toPoint());
    if (logical < 0) return;
    const int row = m_grid.m_proxy->mapToSource(m_grid.m_proxy->index(logical, 0)).row();
    if (m_grid.opens_group(logical) &&
        e->position().toPoint().y() < sectionViewportPosition(logical) + defaultSectionSize())
      m_grid.toggle_group(m_grid.group_value(row));
    else
      m_grid.toggle_mark(m_grid.key_of(row));
    e->accept();
  }
  // The base class did not see the press, so it does not get the release either.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (!m_grid.m_multiselect) return QHeaderView::mouseReleaseEvent(e);
    e->accept();
  }

 private:
  grid_view& m_grid;
};

// ------------------------------------------------------------------ bands, footer, group captions

class grid_view::band_row : public QWidget {
 public:
  band_row(grid_view& g, QWidget* parent) : QWidget(parent), m_grid(g) { setFixedHeight(22); }

 protected:
  // A band reaches from the leftmost to the rightmost of its visible fields, whatever lies between
  // them. Columns at 30 (100 wide) and 130 (50 wide) give a band from 30 to 180.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // Columns scrolled to the left would otherwise be painted over the space above the row
    // indicator.
    p.setClipRect(m_grid.column_x(-1), 0, width(), height());
    for (const auto& b : m_grid.m_bands) {
      // These start values leave left >= right when no field of the band is visible, and the band
      // is then skipped.
      int left = INT32_MAX, right = INT32_MIN;
      for (const auto& f : b.fields) {
        const int c = m_grid.field_column(f);
        if (c < 0 || m_grid.m_view->isColumnHidden(c)) continue;
        left = std::min(left, m_grid.column_x(c));
        right = std::max(right, m_grid.column_x(c) + m_grid.m_view->columnWidth(c));
      }
      if (left >= right) continue;
      QStyleOptionHeader o;
      o.initFrom(this);
      o.rect = QRect(left, 0, right - left, height());
      o.text = b.caption;
      o.textAlignment = Qt::AlignCenter;
      style()->drawControl(QStyle::CE_Header, &o, &p, this);
    }
  }

 private:
  grid_view& m_grid;
};

class grid_view::footer_row : public QWidget {
 public:
  footer_row(grid_view& g, QWidget* parent) : QWidget(parent), m_grid(g) { setFixedHeight(22); }

 protected:
  // footer_text works the summaries out from the shown rows while painting, so a repaint is enough
  // to bring them up to date.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    p.setClipRect(m_grid.column_x(-1), 0, width(), height());
    for (const auto& s : m_grid.m_summaries) {
      const int c = m_grid.field_column(s.field);
      if (c < 0 || m_grid.m_view->isColumnHidden(c)) continue;
      const QRect r(m_grid.column_x(c) + 3, 0, m_grid.m_view->columnWidth(c) - 6, height());
      p.drawText(r, (s.kind == summary_kind::sum ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                 m_grid.footer_text(s.field));
    }
  }

 private:
  grid_view& m_grid;
};

// Draws the caption band of a group across the cells of the row that opens it.
class grid_view::group_delegate : public QStyledItemDelegate {
 public:
  group_delegate(grid_view& g, QObject* parent) : QStyledItemDelegate(parent), m_grid(g) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // A date editor takes over the column's display format, so the value looks the same while
    // edited as in the cell.
    QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* e = qobject_cast<QDateTimeEdit*>(w))
      if (const QString fmt = m_grid.display_format_of(index.column()); !fmt.isEmpty()) e->setDisplayFormat(fmt);
    return w;
  }

  // Keeps the editor on the row's own part; with the full cell it would cover the group bands.
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem o = option;
    o.rect = m_grid.row_part(option.rect, index.row(), last_row(index));
    QStyledItemDelegate::updateEditorGeometry(editor, o, index);
  }

  // The cell splits into up to three parts: the caption band on top, the normal cell, and the
  // footer band below. A row with neither band is painted as usual.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool opens = m_grid.opens_group(index.row());
    // A merged cell ends with the last row it covers: the footer of that row's group.
    const int last = last_row(index);
    const bool footer = !m_grid.m_group_summaries.empty() && m_grid.closes_group(last);
    if (!opens && !footer) return QStyledItemDelegate::paint(p, option, index);
    QStyleOptionViewItem rest = option;
    rest.rect = m_grid.row_part(option.rect, index.row(), last);
    QStyledItemDelegate::paint(p, rest, index);
    // The first row of a merged cell can stand for its last one in the footer, because
    // apply_group_rows ends merged cells at group borders.
    const int row = m_grid.m_proxy->mapToSource(index).row();
    // QRect::bottom() is the last pixel inside, hence the + 1: in a cell from 0 to 59 whose rest
    // ends at 39, the footer starts at 40 and is 59 - 39 = 20 pixels high.
    if (footer) paint_footer(p, option, index, QRect(option.rect.left(), rest.rect.bottom() + 1, option.rect.width(),
                                                     option.rect.bottom() - rest.rect.bottom()), row);
    if (!opens) return;
    const QRect top(option.rect.left(), option.rect.top(), option.rect.width(), rest.rect.top() - option.rect.top());
    p->save();
    p->fillRect(top, option.palette.color(QPalette::Midlight));
    p->setClipRect(top);
    QFont f = option.font;
    f.setBold(true);
    p->setFont(f);
    const QString caption = m_grid.group_caption(row);
    // Every cell draws the same text from the grid's left edge, clipped to itself.
    const int x0 = -m_grid.m_view->horizontalScrollBar()->value() + 4;
    p->drawText(QRect(x0, top.top(), 2000, top.height()), Qt::AlignLeft | Qt::AlignVCenter, caption);
    p->setPen(option.palette.color(QPalette::Mid));
    p->drawLine(top.bottomLeft(), top.bottomRight());
    p->restore();
  }

 private:
  // A plain cell gives its own row; a cell at position 4 that spans 3 rows gives 6.
  int last_row(const QModelIndex& index) const {
    return index.row() + std::max(1, m_grid.m_view->rowSpan(index.row(), index.column())) - 1;
  }
  /// The group's footer band under its last row: each cell its own field's summary.
  void paint_footer(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index, const QRect& band,
                    int row) const {
    p->save();
    p->fillRect(band, option.palette.color(QPalette::Button));
    p->setPen(option.palette.color(QPalette::Mid));
    p->drawLine(band.topLeft(), band.topRight());
    const int f = m_grid.m_model->field_of(index.column());
    if (f >= 0) {
      const QString field = QString::fromStdString(m_grid.m_model->source().field(f).name);
      for (const auto& s : m_grid.m_group_summaries)
        if (s.field.compare(field, Qt::CaseInsensitive) == 0) {
          p->setPen(option.palette.color(QPalette::ButtonText));
          p->drawText(band.adjusted(3, 0, -3, 0), (s.kind == summary_kind::sum ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                      m_grid.group_footer_text(field, m_grid.group_value(row)));
        }
    }
    p->restore();
  }

  grid_view& m_grid;
};

// ------------------------------------------------------------------ grid

grid_view::grid_view(QWidget* parent) : QWidget(parent), m_proxy(std::make_unique<proxy>(*this)) {
  // Widgets join the layout from top to bottom: filter box, filter row, bands, table, footer, find
  // panel, navigator. All but the table start hidden and are shown by their setters.
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(1);

  m_filter_box = new QWidget(this);
  auto* fl = new QHBoxLayout(m_filter_box);
  fl->setContentsMargins(2, 1, 2, 1);
  m_filter_switch = new QCheckBox(m_filter_box);
  m_filter_switch->setChecked(true);
  m_filter_label = new QLabel(m_filter_box);
  m_filter_label->setObjectName("filter_text");
  m_filter_clear = new QToolButton(m_filter_box);
  m_filter_clear->setText("×");
  m_filter_clear->setToolTip("Usuń filtr");
  m_filter_clear->setAutoRaise(true);
  fl->addWidget(m_filter_switch);
  fl->addWidget(m_filter_label, 1);
  fl->addWidget(m_filter_clear);
  m_filter_box->hide();
  connect(m_filter_switch, &QCheckBox::toggled, this, [this](bool on) { set_filter_active(on); });
  // clear_filter does not emit filter_changed, so the button does it here; code that calls
  // clear_filter gets no signal.
  connect(m_filter_clear, &QToolButton::clicked, this, [this] {
    clear_filter();
    Q_EMIT filter_changed();
  });
  l->addWidget(m_filter_box);

  m_filter_row = new QWidget(this);
  m_filter_row->setFixedHeight(24);
  m_filter_row->hide();
  l->addWidget(m_filter_row);

  m_band_row = new band_row(*this, this);
  m_band_row->hide();
  l->addWidget(m_band_row);

  m_view = new QTableView(this);
  m_view->setItemDelegate(new group_delegate(*this, m_view));
  m_header = new mark_header(*this, m_view);
  m_view->setVerticalHeader(m_header);
  m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_view->setSelectionMode(QAbstractItemView::SingleSelection);
  m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_view->setSortingEnabled(true);
  m_view->setAlternatingRowColors(false);
  m_view->horizontalHeader()->setStretchLastSection(true);
  m_view->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
  m_view->horizontalHeader()->setSortIndicatorShown(true);
  m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  m_view->installEventFilter(this);
  m_view->viewport()->installEventFilter(this);
  m_proxy->setDynamicSortFilter(true);
  m_view->setModel(m_proxy.get());
  // Reaches the table's corner button, a direct child for which QTableView has no accessor;
  // eventFilter turns it into a check box for all shown rows.
  for (auto* b : m_view->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly)) b->installEventFilter(this);
  connect(m_view->horizontalHeader(), &QHeaderView::customContextMenuRequested, this,
          [this](const QPoint& p) { show_column_chooser(m_view->horizontalHeader()->mapToGlobal(p)); });
  connect(m_view->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, [this] { Q_EMIT sort_changed(); });
  // The edits of the filter row are not part of the view, so they have to follow when its columns
  // are resized, moved or scrolled.
  connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { place_filter_row(); });
  connect(m_view->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { place_filter_row(); });
  connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { place_filter_row(); });
  connect(m_view, &QTableView::doubleClicked, this,
          [this](const QModelIndex& i) { Q_EMIT row_double_clicked(m_proxy->mapToSource(i).row()); });
  // Connected after setModel, because setModel gives the view a new selection model. set_model
  // later changes the proxy's source and not the view's model, so the connection lasts.
  connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& cur) {
    update_navigator();
    Q_EMIT focused_row_changed(cur.isValid() ? m_proxy->mapToSource(cur).row() : -1);
  });
  connect(m_proxy.get(), &QAbstractItemModel::rowsInserted, this, [this] { update_navigator(); });
  connect(m_proxy.get(), &QAbstractItemModel::rowsRemoved, this, [this] { update_navigator(); });
  connect(m_proxy.get(), &QAbstractItemModel::modelReset, this, [this] { update_navigator(); });
  connect(m_proxy.get(), &QAbstractItemModel::layoutChanged, this, [this] { update_navigator(); });
  l->addWidget(m_view, 1);
  m_footer_row = new footer_row(*this, this);
  m_footer_row->hide();
  l->addWidget(m_footer_row);
  auto odswiez = [this] {
    m_band_row->update();
    m_footer_row->update();
  };
  connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, this, odswiez);
  connect(m_view->horizontalHeader(), &QHeaderView::sectionMoved, this, odswiez);
  connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this, odswiez);
  // Rows coming or going can change which row opens or closes a group, so heights and merged cells
  // are worked out again.
  for (auto sig : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
    connect(m_proxy.get(), sig, this, [this, odswiez] {
      apply_group_rows();
      odswiez();
    });
  connect(m_proxy.get(), &QAbstractItemModel::modelReset, this, [this, odswiez] {
    apply_group_rows();
    odswiez();
  });
  connect(m_proxy.get(), &QAbstractItemModel::layoutChanged, this, [this, odswiez] {
    apply_group_rows();
    odswiez();
  });
  connect(m_proxy.get(), &QAbstractItemModel::dataChanged, this, odswiez);

  m_find_panel = new QWidget(this);
  auto* pl = new QHBoxLayout(m_find_panel);
  pl->setContentsMargins(2, 1, 2, 1);
  m_find_edit = new QLineEdit(m_find_panel);
  m_find_edit->setObjectName("find_text");
  m_find_edit->setClearButtonEnabled(true);
  m_find_edit->installEventFilter(this);
  pl->addWidget(m_find_edit);
  m_find_panel->hide();
  m_find_timer = new QTimer(this);
  // Each keystroke restarts the single-shot timer, so the search runs once, after a pause in
  // typing.
  m_find_timer->setSingleShot(true);
  connect(m_find_timer, &QTimer::timeout, this, [this] { apply_find_text(); });
  connect(m_find_edit, &QLineEdit::textEdited, this, [this] { m_find_timer->start(); });
  connect(m_find_edit, &QLineEdit::textChanged, this, [this](const QString& t) {
    // The clear button empties the text without an edit signal.
    if (t.isEmpty()) apply_find_text();
  });
  l->addWidget(m_find_panel);

  m_navigator = new QLabel(this);
  m_navigator->setObjectName("navigator");
  m_navigator->hide();
  l->addWidget(m_navigator);
}

// m_proxy is a member and m_view a child widget: members are destroyed first, and QWidget's
// destructor deletes the children after that.
grid_view::~grid_view() {
  // The view reads the proxy while it goes.
  m_view->setModel(nullptr);
}

// For callers whose indicator_text now gives other texts: the header has to ask
// sectionSizeFromContents again before its width can fit them.
void grid_view::refresh_indicator() {
  m_header->headerDataChanged(Qt::Vertical, 0, std::max(0, m_header->count() - 1));
  // The view lays its header out anew only from its (protected) geometry slot.
  QMetaObject::invokeMethod(m_view, "updateGeometries");
  m_header->viewport()->update();
}

void grid_view::set_model(table_model* model) {
  if (m_model) disconnect(m_model, nullptr, this, nullptr);
  m_model = model;
  // Comes before the connections below: Qt calls slots in the order of connection, so the proxy
  // has dealt with a model signal by the time the grid's own handlers run.
  m_proxy->setSourceModel(model);
  if (model) {
    // Field indexes may mean other fields after the reset, so the ones lessThan uses are dropped
    // while the proxy takes in the new rows; modelReset finds them again by name.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
      m_proxy->m_key_of_column.clear();
      m_group_index = -1;
    });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
      if (!m_group_field.isEmpty()) m_group_index = m_model->source().find_field(m_group_field.toStdString());
      // The order counts: group index, keys and sort keys first, then the sort that uses them,
      // then heights and merged cells, which depend on the sorted rows.
      rebuild_keys();
      m_proxy->rebuild_sort_keys();
      // The proxy sorted while the keys were being rebuilt: sort again by the key columns.
      if (m_group_index >= 0 ||
          std::any_of(m_proxy->m_key_of_column.begin(), m_proxy->m_key_of_column.end(), [](int f) { return f >= 0; }))
        m_proxy->invalidate();
      apply_group_rows();
      apply_columns();
      rebuild_filter_row();
    });
    // A new layout can move records to other source rows, and m_keys and m_row_of both refer to
    // those.
    connect(model, &QAbstractItemModel::layoutChanged, this, [this] { rebuild_keys(); });
    connect(model, &QAbstractItemModel::dataChanged, this, [this] {
      rebuild_keys();
      // A changed group value moves its row to its group.
      if (m_group_index >= 0) {
        m_proxy->invalidate();
        apply_group_rows();
      } else if (!m_merged.isEmpty()) {
        apply_group_rows();
      }
    });
  }
  set_key_field(m_key_field);
  m_proxy->rebuild_sort_keys();
  apply_columns();
  rebuild_filter_row();
  update_navigator();
}

void grid_view::set_key_field(const QString& field) {
  m_key_field = field;
  rebuild_keys();
}

// Reads the key of each source row into m_keys and the way back into m_row_of, then drops marks
// whose key has left the table. m_marked and m_mark_order hold the same keys, one for quick lookup
// and one for the order of marking, so they have to change together.
void grid_view::rebuild_keys() {
  m_keys.clear();
  m_row_of.clear();
  m_key_index = -1;
  // Without an active table the marks stay as they are until a later rebuild gets as far as
  // comparing them.
  if (!m_model || !m_model->source().active()) return;
  auto& t = m_model->source();
  m_key_index = t.find_field(m_key_field.toStdString());
  if (m_key_index < 0) return;
  const int n = t.record_count();
  m_keys.resize(static_cast<size_t>(n));
  for (int r = 0; r < n; ++r) {
    const auto v = t.cell(r, m_key_index);
    const auto* i = std::get_if<int64_t>(&v);
    // A value that is not an int64 becomes 0, which stands for no key. emplace keeps the first row
    // of a repeated key: 7, null, 7 gives m_keys 7, 0, 7 and maps 7 to row 0.
    m_keys[static_cast<size_t>(r)] = i ? *i : 0;
    if (i) m_row_of.emplace(*i, r);
  }
  // Marks of rows that are gone go with them.
  const auto before = m_mark_order.size();
  std::erase_if(m_mark_order, [&](int64_t k) { return !m_row_of.contains(k); });
  if (m_mark_order.size() != before) {
    m_marked = {m_mark_order.begin(), m_mark_order.end()};
    notify_marks();
  }
}

int grid_view::row_of(int64_t key) const {
  const auto it = m_row_of.find(key);
  return it == m_row_of.end() ? -1 : it->second;
}

// Puts the remembered visibility and widths on the model's present columns. They are stored by
// field name, because column numbers can differ after a reset.
void grid_view::apply_columns() {
  if (!m_model) return;
  for (int c = 0; c < m_model->columnCount(); ++c) {
    const int f = m_model->field_of(c);
    if (f < 0) continue;
    const QString field = QString::fromStdString(m_model->source().field(f).name);
    const bool hidden = std::any_of(m_hidden.begin(), m_hidden.end(),
                                    [&](const QString& h) { return h.compare(field, Qt::CaseInsensitive) == 0; });
    m_view->setColumnHidden(c, hidden);
    for (const auto& [w_field, w] : m_widths)
      if (w_field.compare(field, Qt::CaseInsensitive) == 0) m_view->setColumnWidth(c, w);
  }
}

// A row outside m_keys gives 0, also while there is no key field; is_marked and locate_key treat 0
// as no key.
int64_t grid_view::key_of(int source_row) const {
  return source_row >= 0 && source_row < static_cast<int>(m_keys.size()) ? m_keys[static_cast<size_t>(source_row)] : 0;
}

// Goes from the name to the table's field index and from there to the model column showing it. -1
// means that the table has no such field or that no column shows it.
int grid_view::field_column(const QString& field) const {
  if (!m_model) return -1;
  const int f = m_model->source().find_field(field.toStdString());
  if (f < 0) return -1;
  for (int c = 0; c < m_model->columnCount(); ++c)
    if (m_model->field_of(c) == f) return c;
  return -1;
}

// --- columns ---

void grid_view::set_column_visible(const QString& field, bool visible) {
  // The old entry goes first, so a field is listed once at most, in whatever case it is written.
  // The setting is kept even when the field has no column yet, for apply_columns to use.
  std::erase_if(m_hidden, [&](const QString& h) { return h.compare(field, Qt::CaseInsensitive) == 0; });
  if (!visible) m_hidden.push_back(field);
  const int c = field_column(field);
  if (c < 0) return;
  m_view->setColumnHidden(c, !visible);
  rebuild_filter_row();
}

bool grid_view::column_visible(const QString& field) const {
  const int c = field_column(field);
  return c >= 0 && !m_view->isColumnHidden(c);
}

void grid_view::set_column_choosable(const QString& field, bool choosable) {
  std::erase_if(m_not_choosable, [&](const QString& f) { return f.compare(field, Qt::CaseInsensitive) == 0; });
  if (!choosable) m_not_choosable.push_back(field);
}

void grid_view::set_column_width(const QString& field, int width) {
  std::erase_if(m_widths, [&](const auto& w) { return w.first.compare(field, Qt::CaseInsensitive) == 0; });
  m_widths.emplace_back(field, width);
  const int c = field_column(field);
  if (c >= 0) m_view->setColumnWidth(c, width);
}

// The caller owns the menu. It has the grid as parent, but deleting it through the unique_ptr
// takes it off the grid's children. Fields barred by set_column_choosable get no entry.
std::unique_ptr<QMenu> grid_view::column_chooser_menu() {
  auto menu = std::make_unique<QMenu>(this);
  menu->setObjectName("column_chooser");
  if (!m_model) return menu;
  for (int c = 0; c < m_model->columnCount(); ++c) {
    const QString field = QString::fromStdString(m_model->source().field(m_model->field_of(c)).name);
    if (std::any_of(m_not_choosable.begin(), m_not_choosable.end(),
                    [&](const QString& f) { return f.compare(field, Qt::CaseInsensitive) == 0; }))
      continue;
    QAction* a = menu->addAction(m_model->headerData(c, Qt::Horizontal).toString());
    a->setData(field);
    a->setCheckable(true);
    // Set before the connection is made, so filling the menu does not call set_column_visible.
    a->setChecked(!m_view->isColumnHidden(c));
    connect(a, &QAction::toggled, this, [this, field](bool on) { set_column_visible(field, on); });
  }
  return menu;
}

void grid_view::show_column_chooser(const QPoint& global_pos) {
  const auto menu = column_chooser_menu();
  if (!menu->isEmpty()) menu->exec(global_pos);
}

// --- sorting ---

void grid_view::set_sort_key(const QString& field, const QString& key_field) {
  // From now on a sort by the column of field compares the texts of key_field. A repeated call
  // replaces the earlier key.
  std::erase_if(m_proxy->m_sort_keys, [&](const auto& p) { return p.first.compare(field, Qt::CaseInsensitive) == 0; });
  m_proxy->m_sort_keys.emplace_back(field, key_field);
  m_proxy->rebuild_sort_keys();
  m_proxy->invalidate();
}

void grid_view::sort_by(const QString& field, Qt::SortOrder order) {
  const int c = field_column(field);
  if (c >= 0) m_view->sortByColumn(c, order);
}

// --- filter box and filter row ---

void grid_view::show_filter_box(bool shown) {
  m_filter_box->setVisible(shown);
  update_filter_box();
}

void grid_view::show_filter_row(bool shown) {
  // Shown first, because rebuild_filter_row makes no edits while the row is hidden.
  m_filter_row->setVisible(shown);
  rebuild_filter_row();
}

// Also switches the filter on again, so that an item added next works at once.
void grid_view::clear_filter() {
  m_filter.clear();
  m_filter_on = true;
  update_filter_box();
  refilter();
}

void grid_view::add_filter(filter_item item) {
  m_filter.push_back(std::move(item));
  update_filter_box();
  refilter();
}

void grid_view::set_filter_active(bool on) {
  if (m_filter_on == on) return;
  m_filter_on = on;
  update_filter_box();
  refilter();
  Q_EMIT filter_changed();
}

// An item without a display text is written out: field nazwa with pattern A% gives "nazwa like
// A%". Several items are joined by " i ".
QString grid_view::filter_text() const {
  QStringList parts;
  for (const auto& i : m_filter) parts << (i.display.isEmpty() ? i.field + " like " + i.pattern : i.display);
  return parts.join(" i ");
}

void grid_view::update_filter_box() {
  const QString text = filter_text();
  m_filter_label->setText(text.isEmpty() ? QString("brak filtra") : text);
  // Without the blocker, setChecked could emit toggled and lead back into set_filter_active.
  const QSignalBlocker b(m_filter_switch);
  m_filter_switch->setChecked(m_filter_on);
  m_filter_switch->setEnabled(!m_filter.empty());
  m_filter_clear->setEnabled(!m_filter.empty());
}

// Makes an edit for each visible column and leaves null for hidden ones, so an index into
// m_row_edits is a model column. The list is cleared along with the deleted edits, as
// filterAcceptsRow reads through these pointers.
void grid_view::rebuild_filter_row() {
  for (auto* e : m_row_edits) delete e;
  m_row_edits.clear();
  if (!m_model || m_filter_row->isHidden()) return;
  m_row_edits.resize(static_cast<size_t>(m_model->columnCount()), nullptr);
  for (int c = 0; c < m_model->columnCount(); ++c) {
    if (m_view->isColumnHidden(c)) continue;
    auto* e = new QLineEdit(m_filter_row);
    e->setObjectName("filter_row_" + QString::fromStdString(m_model->source().field(m_model->field_of(c)).name));
    connect(e, &QLineEdit::textChanged, this, [this] { refilter(); });
    e->show();
    m_row_edits[static_cast<size_t>(c)] = e;
  }
  place_filter_row();
}

// Lays each edit over its column: past the view's frame and row indicator, then at the column's
// position, which already takes scrolling into account.
void grid_view::place_filter_row() {
  if (m_filter_row->isHidden()) return;
  const int left = m_view->frameWidth() + (m_view->verticalHeader()->isVisible() ? m_view->verticalHeader()->width() : 0);
  for (size_t c = 0; c < m_row_edits.size(); ++c) {
    auto* e = m_row_edits[c];
    if (!e) continue;
    const int col = static_cast<int>(c);
    e->setGeometry(left + m_view->horizontalHeader()->sectionViewportPosition(col), 0, m_view->columnWidth(col),
                   m_filter_row->height());
  }
}

void grid_view::refresh_filter() { refilter(); }

// Inside begin_update and end_update the request is noted, and the outermost end_update carries it
// out; ten add_filter calls in a batch filter the rows once.
void grid_view::refilter() {
  if (m_updating > 0) {
    m_refilter_pending = true;
    return;
  }
  m_refilter_pending = false;
  m_proxy->refilter();
  update_navigator();
}

// --- find panel ---

void grid_view::show_find_panel(bool always, int delay_ms, const QString& prompt, find_mode mode) {
  m_find_panel->setVisible(always);
  m_find_timer->setInterval(std::max(0, delay_ms));
  m_find_edit->setPlaceholderText(prompt);
  set_find_mode(mode);
}

void grid_view::set_find_mode(find_mode mode) {
  if (m_find_mode == mode) return;
  m_find_mode = mode;
  // Needed both ways: entering filter mode hides the rows that lack the words, and leaving it
  // brings them back.
  refilter();
}

void grid_view::set_find_text(const QString& text) {
  // The text is set with its signals blocked and applied directly, so neither the timer nor
  // textChanged applies it a second time.
  m_find_timer->stop();
  {
    const QSignalBlocker b(m_find_edit);
    m_find_edit->setText(text);
  }
  apply_find_text();
}

QString grid_view::find_text() const { return m_find_edit->text(); }

// In filter mode the words filter the rows. In search mode new words move the focus to the first
// matching row from the top, and the same words again move it to the next match. Without a match
// the focus stays where it is.
void grid_view::apply_find_text() {
  m_find_timer->stop();
  const QStringList words = find_words(m_find_edit->text());
  if (words == m_find_words && m_find_mode == find_mode::search) {
    if (!words.isEmpty()) find_next();
    return;
  }
  m_find_words = words;
  if (m_find_mode == find_mode::filter) {
    refilter();
    return;
  }
  if (words.isEmpty()) return;
  // A new search starts at the top.
  const int n = m_proxy->rowCount();
  for (int p = 0; p < n; ++p)
    if (row_matches_find(m_proxy->mapToSource(m_proxy->index(p, 0)).row(), words)) {
      focus_display_row(p);
      return;
    }
}

// Each word has to occur in some visible column, not all in the same one: "jan gdynia" fits a row
// with Jan in one column and Gdynia in another. An empty list fits any row, so the callers test
// for that first.
bool grid_view::row_matches_find(int source_row, const QStringList& words) const {
  if (!m_model) return false;
  for (const QString& w : words) {
    bool found = false;
    for (int c = 0; c < m_model->columnCount() && !found; ++c) {
      if (m_view->isColumnHidden(c)) continue;
      found = m_model->index(source_row, c).data(Qt::DisplayRole).toString().contains(w, Qt::CaseInsensitive);
    }
    if (!found) return false;
  }
  return true;
}

// Starts behind the current row and wraps round, trying the current one last: with 5 rows and
// position 3 the order is 4, 0, 1, 2, 3. Without a current row start is -1, so the search begins
// at 0. With no rows the loop does not run, which keeps % n from dividing by zero.
bool grid_view::find_next() {
  const QStringList words = find_words(m_find_edit->text());
  if (words.isEmpty()) return false;
  const int n = m_proxy->rowCount();
  const int start = m_view->currentIndex().isValid() ? m_view->currentIndex().row() : -1;
  for (int k = 1; k <= n; ++k) {
    const int p = (start + k) % n;
    if (row_matches_find(m_proxy->mapToSource(m_proxy->index(p, 0)).row(), words)) return focus_display_row(p);
  }
  return false;
}

// --- navigator ---

void grid_view::set_navigator_text(const QString& pattern) {
  m_navigator_pattern = pattern;
  m_navigator->setVisible(!pattern.isEmpty());
  update_navigator();
}

QString grid_view::navigator_text() const { return m_navigator->text(); }

// Fills the placeholders in a copy of the pattern: "[RecordIndex] / [RecordCount]" on the third of
// 12 rows gives "3 / 12". The index counts from 1, and 0 means no current row. An empty pattern
// saves marked_count's walk over the rows.
void grid_view::update_navigator() {
  if (m_navigator_pattern.isEmpty()) return;
  const QModelIndex cur = m_view->currentIndex();
  QString t = m_navigator_pattern;
  t.replace("[RecordIndex]", QString::number(cur.isValid() ? cur.row() + 1 : 0));
  t.replace("[RecordCount]", QString::number(m_proxy->rowCount()));
  t.replace("[MarkedCount]", QString::number(marked_count()));
  m_navigator->setText(t);
}

// --- marks ---

void grid_view::set_multiselect(bool checkboxes) {
  // Switching the check boxes off stops marks from being drawn and toggled by hand, but does not
  // clear them.
  m_multiselect = checkboxes;
  m_view->verticalHeader()->setVisible(true);
  m_view->viewport()->update();
  m_view->verticalHeader()->viewport()->update();
}

bool grid_view::is_marked(int64_t key) const { return key != 0 && m_marked.contains(key); }

// False means that the key has no row in the table. A mark that is already as asked counts as
// success and sends no signal.
bool grid_view::set_marked(int64_t key, bool on) {
  if (!m_row_of.contains(key)) return false;
  if (on == is_marked(key)) return true;
  if (on) {
    m_marked.insert(key);
    m_mark_order.push_back(key);
  } else {
    m_marked.erase(key);
    std::erase(m_mark_order, key);
  }
  notify_marks();
  return true;
}

void grid_view::toggle_mark(int64_t key) { set_marked(key, !is_marked(key)); }

void grid_view::mark_all_shown() {
  bool changed = false;
  for (const int r : display_order_rows()) {
    const int64_t k = key_of(r);
    if (k == 0 || is_marked(k)) continue;
    m_marked.insert(k);
    m_mark_order.push_back(k);
    changed = true;
  }
  if (changed) notify_marks();
}

void grid_view::invert_shown() {
  const auto rows = display_order_rows();
  if (rows.empty()) return;
  // The marks to clear are gathered first and taken off in one pass, instead of searching
  // m_mark_order once for each key.
  std::unordered_set<int64_t> off;
  for (const int r : rows) {
    const int64_t k = key_of(r);
    if (k == 0) continue;
    if (is_marked(k)) {
      off.insert(k);
    } else {
      m_marked.insert(k);
      m_mark_order.push_back(k);
    }
  }
  unmark(off);
  notify_marks();
}

// Changes both containers but sends no signal; the callers follow it with notify_marks.
void grid_view::unmark(const std::unordered_set<int64_t>& keys) {
  if (keys.empty()) return;
  for (const int64_t k : keys) m_marked.erase(k);
  std::erase_if(m_mark_order, [&](int64_t k) { return keys.contains(k); });
}

void grid_view::clear_marks() {
  if (m_mark_order.empty()) return;
  m_marked.clear();
  m_mark_order.clear();
  notify_marks();
}

// Counts marked rows among those shown; a marked row that a filter hides is left out here but
// stays marked.
int grid_view::marked_count() const {
  if (m_marked.empty()) return 0;
  int n = 0;
  for (int p = 0; p < m_proxy->rowCount(); ++p)
    if (is_marked(key_of(m_proxy->mapToSource(m_proxy->index(p, 0)).row()))) ++n;
  return n;
}

// Both orders leave out marked rows that are not shown. With key 5 marked before key 2, and the
// row of key 2 shown above that of key 5, display order gives 2, 5 and the other gives 5, 2.
std::vector<int64_t> grid_view::selected_keys(selection_order order) const {
  std::vector<int64_t> out;
  if (m_marked.empty()) return out;
  if (order == selection_order::display) {
    for (const int r : display_order_rows())
      if (is_marked(key_of(r))) out.push_back(key_of(r));
    return out;
  }
  std::unordered_set<int64_t> shown;
  for (const int r : display_order_rows()) shown.insert(key_of(r));
  for (const int64_t k : m_mark_order)
    if (shown.contains(k)) out.push_back(k);
  return out;
}

// In a batch the navigator waits for end_update, while marks_changed still goes out for each
// change.
void grid_view::notify_marks() {
  m_view->viewport()->update();
  m_view->verticalHeader()->viewport()->update();
  if (m_updating == 0) update_navigator();
  Q_EMIT marks_changed();
}

// --- rows ---

std::vector<int> grid_view::display_order_rows() const {
  // Element p is the source row at display position p: when source row 2 is shown first, then 0
  // and 1, the result is 2, 0, 1.
  std::vector<int> out;
  const int n = m_proxy->rowCount();
  out.reserve(static_cast<size_t>(n));
  for (int p = 0; p < n; ++p) out.push_back(m_proxy->mapToSource(m_proxy->index(p, 0)).row());
  return out;
}

int grid_view::shown_count() const { return m_proxy->rowCount(); }

int grid_view::focused_row() const {
  const QModelIndex cur = m_view->currentIndex();
  return cur.isValid() ? m_proxy->mapToSource(cur).row() : -1;
}

int64_t grid_view::focused_key() const { return key_of(focused_row()); }

QString grid_view::display_text(int source_row, const QString& field) const {
  if (!m_model) return {};
  const int c = field_column(field);
  // Looked up here as well as in the proxy, so that a row hidden by the filter, which has no proxy
  // index, also gets its replacement text.
  for (const auto& [f, texts] : m_value_texts)
    if (c >= 0 && f.compare(field, Qt::CaseInsensitive) == 0) {
      const QString v = m_model->index(source_row, c).data(Qt::EditRole).toString();
      for (const auto& [value, text] : texts)
        if (value == v) return text;
    }
  if (c >= 0) {
    // As the grid shows it, its display format included.
    const QModelIndex i = m_proxy->mapFromSource(m_model->index(source_row, c));
    if (i.isValid()) return i.data(Qt::DisplayRole).toString();
    return m_model->index(source_row, c).data(Qt::DisplayRole).toString();
  }
  const int f = m_model->source().find_field(field.toStdString());
  return f < 0 ? QString() : QString::fromStdString(kit::to_text(m_model->source().cell(source_row, f)));
}

// False for key 0, for a key not in the table and for a row the filter hides, since a row has to
// be shown to take the focus.
bool grid_view::locate_key(int64_t key) {
  if (key == 0) return false;
  const auto it = m_row_of.find(key);
  if (it == m_row_of.end() || !m_model) return false;
  const int source_row = it->second;
  const QModelIndex p = m_proxy->mapFromSource(m_model->index(source_row, 0));
  if (!p.isValid()) return false;
  return focus_display_row(p.row());
}

bool grid_view::focus_display_row(int position) {
  if (position < 0 || position >= m_proxy->rowCount()) return false;
  // The current cell has to lie in a visible column for the view to scroll to it, so the first one
  // that is not hidden is taken.
  int col = 0;
  while (col < m_proxy->columnCount() && m_view->isColumnHidden(col)) ++col;
  const QModelIndex i = m_proxy->index(position, col < m_proxy->columnCount() ? col : 0);
  m_view->setCurrentIndex(i);
  m_view->scrollTo(i);
  return m_view->currentIndex().row() == position;
}

void grid_view::begin_update() {
  if (m_updating++ == 0) m_view->setUpdatesEnabled(false);
}

void grid_view::end_update() {
  // An end without a begin is ignored, and inner ends just count down; the outermost one runs the
  // filtering that was put off.
  if (m_updating == 0 || --m_updating > 0) return;
  m_view->setUpdatesEnabled(true);
  if (m_refilter_pending) refilter();
  update_navigator();
}

// --- events ---

bool grid_view::eventFilter(QObject* watched, QEvent* event) {
  // Row dragging: the press notes the source row, a move past the drag distance starts the drag,
  // and the release emits row_dropped with the dragged and the target source row. No data is moved
  // here; that is left to the signal's receivers.
  if (watched == m_view->viewport() && m_row_drag) {
    auto* m = dynamic_cast<QMouseEvent*>(event);
    if (m) switch (event->type()) {
      case QEvent::MouseButtonPress:
        if (m->button() == Qt::LeftButton) {
          const QModelIndex i = m_view->indexAt(m->position().toPoint());
          m_drag_row = i.isValid() ? m_proxy->mapToSource(i).row() : -1;
          m_drag_start = m->position().toPoint();
          m_dragging = false;
        }
        break;
      case QEvent::MouseMove:
        // A shorter movement still counts as part of a click.
        if ((m->buttons() & Qt::LeftButton) && m_drag_row >= 0 && !m_dragging &&
            (m->position().toPoint() - m_drag_start).manhattanLength() >= QApplication::startDragDistance()) {
          m_dragging = true;
          m_view->viewport()->setCursor(Qt::DragMoveCursor);
        }
        // Kept from the view, which would otherwise handle the movement as its own mouse
        // selection.
        if (m_dragging) return true;
        break;
      case QEvent::MouseButtonRelease:
        if (m_dragging) {
          m_dragging = false;
          m_view->viewport()->unsetCursor();
          const QModelIndex i = m_view->indexAt(m->position().toPoint());
          const int cel = i.isValid() ? m_proxy->mapToSource(i).row() : -1;
          const int z = std::exchange(m_drag_row, -1);
          if (cel >= 0 && cel != z) Q_EMIT row_dropped(z, cel);
          return true;
        }
        m_drag_row = -1;
        break;
      default: break;
    }
  }
  if (watched == m_view && event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    if (key_hook && key_hook(k)) return true;
    if (m_multiselect && k->key() == Qt::Key_Space) return true;  // acts on release
  }
  if (watched == m_view && event->type() == QEvent::KeyRelease) {
    auto* k = static_cast<QKeyEvent*>(event);
    // Auto-repeat also sends releases while Space is held down, and those would flip the mark over
    // and over.
    if (m_multiselect && k->key() == Qt::Key_Space && !k->isAutoRepeat()) {
      if (const int64_t key = focused_key()) toggle_mark(key);
      return true;
    }
  }
  if (watched == m_find_edit && event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_F3) {
      // While the timer runs, the typed text has not been searched for yet, so it is applied now;
      // otherwise the key goes on to the next match.
      if (m_find_mode == find_mode::search) {
        if (m_find_timer->isActive()) apply_find_text();
        else find_next();
      } else {
        apply_find_text();
      }
      return true;
    }
  }
  // The corner button marks or clears every shown row.
  if (auto* corner = qobject_cast<QAbstractButton*>(watched); corner && m_multiselect && corner->parent() == m_view) {
    // Swallowed like the release below, so the corner's own action, selecting all, does not run.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) return true;
    if (event->type() == QEvent::MouseButtonRelease) {
      const int shown = shown_count();
      // With all shown rows marked the click clears them, otherwise it marks the rest. Marks on
      // rows hidden by a filter stay in both cases.
      if (shown > 0 && marked_count() == shown) {
        std::unordered_set<int64_t> off;
        for (const int r : display_order_rows()) off.insert(key_of(r));
        unmark(off);
        notify_marks();
      } else {
        mark_all_shown();
      }
      return true;
    }
    if (event->type() == QEvent::Paint) {
      QPainter p(corner);
      p.fillRect(corner->rect(), corner->palette().color(QPalette::Button));
      const int shown = shown_count();
      const int marked = marked_count();
      mark_header::paint_check(&p, corner->rect(),
                               marked == 0                           ? Qt::Unchecked
                               : (shown > 0 && marked == shown) ? Qt::Checked
                                                                     : Qt::PartiallyChecked,
                               corner);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// --- bands, footer, grouping, dragging ---

int grid_view::column_x(int column) const {
  // The x position in the strips above and below the view: frame, row indicator, then the column
  // as scrolled, so a column scrolled out lies left of the edge. -1 gives the edge itself, which
  // the strips use for clipping.
  const int left = m_view->frameWidth() + (m_view->verticalHeader()->isVisible() ? m_view->verticalHeader()->width() : 0);
  return column < 0 ? left : left + m_view->horizontalHeader()->sectionViewportPosition(column);
}

void grid_view::set_bands(std::vector<grid_band> bands) {
  m_bands = std::move(bands);
  m_band_row->setVisible(!m_bands.empty());
  m_band_row->update();
}

void grid_view::set_footer(std::vector<grid_summary> summaries) {
  m_summaries = std::move(summaries);
  m_footer_row->setVisible(!m_summaries.empty());
  m_footer_row->update();
}

QString grid_view::summary_text(const grid_summary& s, const std::vector<int>& rows) const {
  if (s.kind == summary_kind::count) return QString(s.format).replace("%1", QString::number(rows.size()));
  double sum = 0;
  const int f = m_model ? m_model->source().find_field(s.field.toStdString()) : -1;
  if (f >= 0)
    for (const int r : rows) {
      const auto v = m_model->source().cell(r, f);
      if (const auto* i = std::get_if<int64_t>(&v)) sum += static_cast<double>(*i);
      if (const auto* d = std::get_if<double>(&v)) sum += *d;
    }
  return QString(s.format).replace("%1", QLocale(QLocale::Polish).toString(sum, 'f', s.decimals));
}

QString grid_view::footer_text(const QString& field) const {
  for (const auto& s : m_summaries)
    if (s.field.compare(field, Qt::CaseInsensitive) == 0) return summary_text(s, display_order_rows());
  return {};
}

void grid_view::set_group_footer(std::vector<grid_summary> summaries) {
  m_group_summaries = std::move(summaries);
  apply_group_rows();
  m_view->viewport()->update();
}

QString grid_view::group_footer_text(const QString& field, const QString& group) const {
  for (const auto& s : m_group_summaries) {
    if (s.field.compare(field, Qt::CaseInsensitive) != 0) continue;
    // The rows are picked by group value among the shown ones, so the figures follow the filter.
    auto rows = display_order_rows();
    std::erase_if(rows, [&](int r) { return group_value(r) != group; });
    return summary_text(s, rows);
  }
  return {};
}

QString grid_view::group_caption(int source_row) const {
  const int gc = field_column(m_group_field);
  const QString c = !m_group_caption.isEmpty() ? m_group_caption
                    : gc >= 0                  ? m_model->headerData(gc, Qt::Horizontal).toString()
                                               : m_group_field;
  return c + ": " + display_text(source_row, m_group_field);
}

bool grid_view::closes_group(int position) const {
  if (m_group_index < 0 || position < 0 || position >= m_proxy->rowCount()) return false;
  if (position == m_proxy->rowCount() - 1) return true;
  return opens_group(position + 1);
}

// Cuts one row height off the top for the caption and one off the bottom for the footer. With a
// height of 20, a section from 0 to 59 that has both bands leaves 20 to 39. For a merged cell,
// last is the last row it covers; -1 stands for position itself.
QRect grid_view::row_part(const QRect& section, int position, int last) const {
  const int h = m_header->defaultSectionSize();
  QRect r = section;
  if (opens_group(position)) r.setTop(section.top() + h);
  if (!m_group_summaries.empty() && closes_group(last < 0 ? position : last)) r.setBottom(section.bottom() - h);
  return r;
}

void grid_view::set_merged_fields(QStringList fields) {
  m_merged = std::move(fields);
  // Needed here, since apply_group_rows returns before its own clearSpans when the list is empty.
  m_view->clearSpans();
  apply_group_rows();
}

// Groups are told apart by the text of the value; without grouping the result is empty.
QString grid_view::group_value(int source_row) const {
  if (m_group_index < 0 || !m_model || source_row < 0) return {};
  return QString::fromStdString(kit::to_text(m_model->source().cell(source_row, m_group_index)));
}

void grid_view::set_group_field(const QString& field, const QString& caption) {
  m_group_field = field;
  m_group_caption = caption;
  m_group_index = field.isEmpty() || !m_model ? -1 : m_model->source().find_field(field.toStdString());
  // An unsorted proxy does not call lessThan, and the rows of a group would lie scattered, so a
  // sort by the group's column is started. An existing sort stays, and lessThan puts the groups
  // ahead of it.
  if (m_group_index >= 0 && m_proxy->sortColumn() < 0) {
    const int c = field_column(field);
    if (c >= 0) m_proxy->sort(c, Qt::AscendingOrder);
  }
  m_proxy->invalidate();
  apply_group_rows();
  m_view->viewport()->update();
}

// Comparing with the row above is enough, because lessThan keeps the rows of a group together.
bool grid_view::opens_group(int position) const {
  if (m_group_index < 0 || position < 0 || position >= m_proxy->rowCount()) return false;
  const int r = m_proxy->mapToSource(m_proxy->index(position, 0)).row();
  if (position == 0) return true;
  const int q = m_proxy->mapToSource(m_proxy->index(position - 1, 0)).row();
  return group_value(r) != group_value(q);
}

QStringList grid_view::display_groups() const {
  QStringList g;
  for (int p = 0; p < m_proxy->rowCount(); ++p)
    if (opens_group(p)) g << group_value(m_proxy->mapToSource(m_proxy->index(p, 0)).row());
  return g;
}

// Marks the whole group unless all its shown rows are marked already, in which case it clears
// them. The batch puts off painting and the navigator until the last key is done.
void grid_view::toggle_group(const QString& value) {
  std::vector<int64_t> keys;
  bool all = true;
  for (const int r : display_order_rows())
    if (group_value(r) == value) {
      keys.push_back(key_of(r));
      all = all && is_marked(key_of(r));
    }
  begin_update();
  for (const int64_t k : keys) set_marked(k, !all);
  end_update();
}

// Has to run after a change of the rows, their order or the groups. A row is one unit high, plus
// one if it opens a group and one if it closes a group that has a footer.
void grid_view::apply_group_rows() {
  const int h = m_header->defaultSectionSize();
  const bool stopki = !m_group_summaries.empty();
  const int n = m_proxy->rowCount();
  for (int p = 0; p < n; ++p)
    m_header->resizeSection(p, h * (1 + (opens_group(p) ? 1 : 0) + (stopki && closes_group(p) ? 1 : 0)));
  if (m_merged.isEmpty()) return;
  m_view->clearSpans();
  for (const auto& f : m_merged) {
    const int c = field_column(f);
    if (c < 0) continue;
    const auto text = [&](int p) { return m_proxy->index(p, c).data(Qt::DisplayRole).toString(); };
    // od is the first row of the current run of equal texts. A, A, B gives a span over rows 0 and
    // 1 at p = 2; at p = 3 the run of B is a single row and gets none. p == n is tested first, so
    // text is not asked for a row past the end.
    for (int od = 0, p = 1; p <= n; ++p)
      if (p == n || opens_group(p) || text(p) != text(od)) {
        if (p - od > 1) m_view->setSpan(od, c, p - od, 1);
        od = p;
      }
  }
}

void grid_view::set_display_format(const QString& field, const QString& format) {
  std::erase_if(m_formats, [&](const auto& v) { return v.first.compare(field, Qt::CaseInsensitive) == 0; });
  if (!format.isEmpty()) m_formats.emplace_back(field, format);
  m_view->viewport()->update();
}

QString grid_view::display_format_of(int column) const {
  const int f = m_model ? m_model->field_of(column) : -1;
  if (f < 0) return {};
  const QString name = QString::fromStdString(m_model->source().field(f).name);
  for (const auto& [field, format] : m_formats)
    if (field.compare(name, Qt::CaseInsensitive) == 0) return format;
  return {};
}

void grid_view::set_value_texts(const QString& field, std::vector<std::pair<QString, QString>> texts) {
  // Replaces the field's earlier list. The texts are for display; the stored values, and with them
  // the sort order, stay as they are.
  std::erase_if(m_value_texts, [&](const auto& v) { return v.first.compare(field, Qt::CaseInsensitive) == 0; });
  m_value_texts.emplace_back(field, std::move(texts));
  m_view->viewport()->update();
}

void grid_view::set_row_drag(bool on) {
  m_row_drag = on;
  m_drag_row = -1;
  m_dragging = false;
}

}  // namespace kit::ui
