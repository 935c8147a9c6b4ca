#pragma once
// A grid over a memory table (through table_model): sorting by header clicks (a column may
// sort by the values of a hidden key column), a filter box with LIKE items over fields, a
// filter row of "contains" boxes under the header, a find panel at the bottom that filters or
// searches, a navigator text, persistent marks with check boxes in the row indicator and in the
// corner, and a column chooser on the header's context menu.
//
// Rows are named by their row in the table's view ("source rows", what table_model shows);
// marks are named by the key column (by default "id"), so they survive sorting, filtering and
// reloads of the same keys. A marked row hidden by a filter keeps its mark but takes no part:
// selected_keys() and the walks report only the rows the grid shows.
//
// The grid does not move the table's cursor; callers read the focused row through the grid.
// Lives on the UI thread; the model and its table must outlive it.

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kit/ui/table_model.h"

class QKeyEvent;
class QLabel;
class QMenu;
class QLineEdit;
class QTableView;
class QTimer;
class QCheckBox;
class QToolButton;

namespace kit::ui {

enum class find_mode {
  filter,  ///< rows without a match are hidden
  search   ///< the focus goes to the first match; Enter and F3 go to the next
};

enum class selection_order {
  selection,  ///< the order in which the rows were marked
  display     ///< the order the grid shows
};

/// A band over the header: a caption spanning its columns (shown ones, in their order).
struct grid_band {
  QString caption;
  QStringList fields;
};

/// What a footer cell sums up over the rows the grid shows.
enum class summary_kind { count, sum };
struct grid_summary {
  QString field;
  summary_kind kind = summary_kind::count;
  /// "%1" is replaced by the value; a sum has `decimals` decimals with grouped thousands.
  QString format = "%1";
  int decimals = 0;
};

/// One condition of the filter box: the field's text is LIKE the pattern ("%" any run, "_" one
/// character, ASCII letters without regard to case, as SQLite does); `display` is what the box
/// shows for it.
struct filter_item {
  QString field;
  QString pattern;
  QString display;
};

class grid_view : public QWidget {
  Q_OBJECT

 public:
  explicit grid_view(QWidget* parent = nullptr);
  ~grid_view() override;

  // --- model ---
  /// The model to show (not owned). Every column of the model is a grid column.
  void set_model(table_model* model);
  table_model* model() const { return m_model; }
  /// The field that names rows for the marks and locate_key (default "id"); any integer field.
  void set_key_field(const QString& field);
  QTableView* view() const { return m_view; }

  // --- columns ---
  void set_column_visible(const QString& field, bool visible);
  bool column_visible(const QString& field) const;
  /// Whether the column chooser offers the column (default true).
  void set_column_choosable(const QString& field, bool choosable);
  void set_column_width(const QString& field, int width);
  /// The header's context menu: one check item per choosable column, checked while shown.
  std::unique_ptr<QMenu> column_chooser_menu();
  void show_column_chooser(const QPoint& global_pos);

  // --- sorting ---
  /// Comparisons on `field` compare the values of `key_field` instead (a hidden sort key).
  void set_sort_key(const QString& field, const QString& key_field);
  void sort_by(const QString& field, Qt::SortOrder order = Qt::AscendingOrder);

  // --- filter box and filter row ---
  /// The bar above the grid that shows the active filter, with a switch and a clear button.
  void show_filter_box(bool shown);
  /// The row of "contains" boxes under the header, one per visible column.
  void show_filter_row(bool shown);
  void clear_filter();
  void add_filter(filter_item item);
  /// Applies the items (also on false: they stay and the box shows them switched off).
  void set_filter_active(bool on);
  bool filter_active() const { return m_filter_on && !m_filter.empty(); }
  /// The items joined by " i " as the filter box shows them.
  QString filter_text() const;
  /// An extra test every row must pass (source row); call refresh_filter() when its answer changes.
  std::function<bool(int source_row)> record_filter;
  void refresh_filter();

  // --- find panel ---
  /// Shows the find panel at the bottom (always: it cannot be closed), with a delay before the
  /// typed text is applied. The text is matched against the display texts of the visible
  /// columns: every blank-separated word, or "quoted phrase", must occur in some column
  /// (ASCII letters without regard to case).
  void show_find_panel(bool always, int delay_ms = 200, const QString& prompt = "Szukaj...",
                       find_mode mode = find_mode::filter);
  void set_find_mode(find_mode mode);
  find_mode current_find_mode() const { return m_find_mode; }
  /// Sets the text and applies it at once (no delay).
  void set_find_text(const QString& text);
  QString find_text() const;
  void clear_find() { set_find_text({}); }
  /// Search mode: focuses the next row (after the focused one, wrapping) that matches; false
  /// when none does.
  bool find_next();

  // --- navigator ---
  /// The text under the grid; [RecordIndex] (1-based focused row), [RecordCount] (rows shown)
  /// and [MarkedCount] are replaced. Empty hides it.
  void set_navigator_text(const QString& pattern);
  QString navigator_text() const;

  // --- marks ---
  /// Check boxes in the row indicator and the corner (marks all / clears all shown rows).
  void set_multiselect(bool checkboxes);
  bool is_marked(int64_t key) const;
  /// False when the key is not a row of the table.
  bool set_marked(int64_t key, bool on);
  void toggle_mark(int64_t key);
  void mark_all_shown();
  void invert_shown();
  void clear_marks();
  /// Marks on rows the grid shows.
  int marked_count() const;
  /// Keys of the marked rows the grid shows.
  std::vector<int64_t> selected_keys(selection_order order = selection_order::selection) const;

  // --- bands, footer, grouping, dragging ---
  /// Bands over the header; none hides the band row.
  void set_bands(std::vector<grid_band> bands);
  /// The footer under the columns; none hides it.
  void set_footer(std::vector<grid_summary> summaries);
  /// The footer text of a field ("" when it has none).
  QString footer_text(const QString& field) const;
  /// Groups the rows by the field's values (always expanded): the rows sort by it first and
  /// each group opens with a caption band; a click on it in the row indicator marks or clears
  /// the group's rows. An empty field ends the grouping.
  void set_group_field(const QString& field, const QString& caption = {});
  QString group_field() const { return m_group_field; }
  /// The group value of each group in display order.
  QStringList display_groups() const;
  /// Whether the shown row at that display position opens a group.
  bool opens_group(int position) const;
  /// The caption band's text of a row's group: the caption, ": " and the group's value as its
  /// column shows it (texts in place of values applied).
  QString group_caption(int source_row) const;
  /// Whether the shown row at that display position closes a group.
  bool closes_group(int position) const;
  /// Each group closes with a footer band under its last row holding these summaries over the
  /// group's shown rows (beside the grid's own footer); none removes the bands.
  void set_group_footer(std::vector<grid_summary> summaries);
  /// The group footer's text of a field for the group of that value ("" when it has none).
  QString group_footer_text(const QString& field, const QString& group) const;
  /// Runs of neighbouring rows showing one text in these columns are merged into one cell
  /// (never across groups); kept through sorting, filtering and reloads.
  void set_merged_fields(QStringList fields);
  /// Marks (or clears, when all are marked) the shown rows of a group.
  void toggle_group(const QString& value);
  /// Texts shown in place of a column's values (a code and its meaning); sorting keeps the values.
  void set_value_texts(const QString& field, std::vector<std::pair<QString, QString>> texts);
  /// How a date or time column shows its values, as a QDateTime format ("dd.MM.yyyy", "HH:mm"),
  /// also in its editor; a float column "0.00", its number of decimals; "" gives the locale's
  /// own again.
  void set_display_format(const QString& field, const QString& format);
  /// The background of a cell (source row, field); an invalid colour keeps the grid's own. A
  /// coloured cell's text is black on a light colour and white on a dark one.
  std::function<QColor(int source_row, const QString& field)> cell_background;
  /// A text drawn in a row's indicator (source row), centred beside its mark; the group's part
  /// of a row that opens a group has none. Call refresh_indicator() when the texts change.
  std::function<QString(int source_row)> indicator_text;
  void refresh_indicator();
  /// Rows can be dragged onto other rows; a drop tells row_dropped (never onto itself).
  void set_row_drag(bool on);

  // --- rows ---
  /// Source rows as displayed (sort and filters applied).
  std::vector<int> display_order_rows() const;
  int shown_count() const;
  /// Focused source row, -1 when none.
  int focused_row() const;
  /// Key of the focused row; 0 when none.
  int64_t focused_key() const;
  /// The key of a source row.
  int64_t key_of(int source_row) const;
  /// The source row of a key; -1 when no row of the table has it.
  int row_of(int64_t key) const;
  /// The cell of a source row as the grid shows it.
  QString display_text(int source_row, const QString& field) const;
  /// Focuses the row of that key; false when no shown row has it.
  bool locate_key(int64_t key);
  /// Focuses the shown row at that display position (0-based); false when out of range.
  bool focus_display_row(int position);
  /// Repaint and filter upkeep paused (nested), e.g. around bulk marking.
  void begin_update();
  void end_update();

  /// Called first for every key pressed in the grid; true when the caller handled it.
  std::function<bool(QKeyEvent*)> key_hook;

 Q_SIGNALS:
  void focused_row_changed(int source_row);
  void row_double_clicked(int source_row);
  /// A row dragged (source row) and dropped on another row (its source row).
  void row_dropped(int source_row, int target_source_row);
  void marks_changed();
  void sort_changed();
  void filter_changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class proxy;
  class mark_header;
  class band_row;
  class footer_row;
  class group_delegate;
  friend class proxy;
  friend class mark_header;
  friend class band_row;
  friend class footer_row;
  friend class group_delegate;
  QString group_value(int source_row) const;
  void apply_group_rows();
  int column_x(int column) const;

  int field_column(const QString& field) const;
  void rebuild_keys();
  void apply_columns();
  void refilter();
  void update_navigator();
  void update_filter_box();
  void rebuild_filter_row();
  void place_filter_row();
  void apply_find_text();
  bool row_matches_find(int source_row, const QStringList& words) const;
  void notify_marks();
  void unmark(const std::unordered_set<int64_t>& keys);

  table_model* m_model = nullptr;
  std::unique_ptr<proxy> m_proxy;
  QTableView* m_view = nullptr;
  mark_header* m_header = nullptr;
  QString m_key_field = "id";
  int m_key_index = -1;
  std::vector<int64_t> m_keys;          // key per source row
  std::unordered_map<int64_t, int> m_row_of;  // source row per key (the first)
  std::vector<int64_t> m_mark_order;    // marked keys in marking order
  std::unordered_set<int64_t> m_marked;
  std::vector<QString> m_not_choosable;
  std::vector<QString> m_hidden;                  // fields hidden, kept across model resets
  std::vector<std::pair<QString, int>> m_widths;  // widths set, kept across model resets

  // filter box and filter row
  QWidget* m_filter_box = nullptr;
  QCheckBox* m_filter_switch = nullptr;
  QLabel* m_filter_label = nullptr;
  QToolButton* m_filter_clear = nullptr;
  std::vector<filter_item> m_filter;
  bool m_filter_on = true;
  QWidget* m_filter_row = nullptr;
  std::vector<QLineEdit*> m_row_edits;  // per model column

  // find panel
  QWidget* m_find_panel = nullptr;
  QLineEdit* m_find_edit = nullptr;
  QTimer* m_find_timer = nullptr;
  find_mode m_find_mode = find_mode::filter;
  QStringList m_find_words;

  // navigator
  QLabel* m_navigator = nullptr;
  QString m_navigator_pattern;

  // bands, footer, grouping, dragging
  band_row* m_band_row = nullptr;
  footer_row* m_footer_row = nullptr;
  std::vector<grid_band> m_bands;
  std::vector<grid_summary> m_summaries;
  std::vector<grid_summary> m_group_summaries;
  /// The row's own part of its section at that display position: below a group's caption
  /// band, above its footer band.
  QRect row_part(const QRect& section, int position, int last = -1) const;
  QStringList m_merged;
  QString summary_text(const grid_summary& s, const std::vector<int>& rows) const;
  QString m_group_field;
  QString m_group_caption;  // before ": value"; the column's caption when empty
  std::vector<std::pair<QString, std::vector<std::pair<QString, QString>>>> m_value_texts;
  std::vector<std::pair<QString, QString>> m_formats;  ///< field, display format
  QString display_format_of(int column) const;
  int m_group_index = -1;  // table field
  bool m_row_drag = false;
  int m_drag_row = -1;     // source row pressed
  QPoint m_drag_start;
  bool m_dragging = false;

  int m_updating = 0;
  bool m_refilter_pending = false;
  bool m_multiselect = false;
};

/// SQL LIKE over Qt strings: "%" any run, "_" one character, ASCII letters without regard to case.
bool like(const QString& text, const QString& pattern);

}  // namespace kit::ui
