#pragma once
// The vertical property grid: a tree of rows, each a caption and a value with an in-place
// editor chosen per row (text, memo, yes/no, number, code list, editable list, button edit,
// date, date-time, spin). Several rows may share a caption (the values of a repeated member).
// Lives on the UI thread.
//
// Values are texts in one canonical form whatever the editor shows: numbers with "." as the
// decimal separator, "true"/"false", dates "yyyy-MM-dd", date-times "yyyy-MM-ddTHH:mm:ss",
// code values as the code. A text an editor cannot read (a stored "12,5", a malformed date) is
// shown as it is and stays the row's value until the user changes it.
//
// Rows are numbered 0, 1, ... in display order (a child right after its parent and the
// parent's earlier children); numbers shift when rows are inserted, moved or removed.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <climits>
#include <vector>

class QModelIndex;
class QTreeWidget;
class QTreeWidgetItem;

namespace kit::ui {

class property_delegate;

enum class editor_type { text, memo, yes_no, number, image_combo, editable_combo, button_edit, date, date_time, spin };

/// One entry of a code list: the stored value and the text shown for it.
struct combo_item {
  QString value;
  QString text;
};

/// How a row shows and edits its value.
struct editor_kind {
  editor_type type = editor_type::text;
  int decimals = 2;             ///< number: decimals shown ("0" format for 0)
  std::vector<combo_item> items;  ///< image_combo: the values in list order
  QStringList choices;          ///< editable_combo: proposals; any text is accepted
  int drop_rows = 0;            ///< combos: rows visible when the list opens (0: the style's)
  bool read_only = false;       ///< the value changes only through the program (button rows)
  QString format;               ///< date / date_time: Qt display format ("yyyy-MM-dd")
  int min = INT_MIN, max = INT_MAX;  ///< spin

  static editor_kind text() { return {}; }
  static editor_kind memo() { return {editor_type::memo}; }
  static editor_kind yes_no() { return {editor_type::yes_no}; }
  static editor_kind number(int decimals);
  static editor_kind image_combo(std::vector<combo_item> items, int drop_rows = 0);
  static editor_kind editable_combo(QStringList choices);
  static editor_kind button_edit(bool read_only = true);
  static editor_kind date(QString format = QStringLiteral("yyyy-MM-dd"));
  static editor_kind date_time(QString format = QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
  static editor_kind spin(int min = INT_MIN, int max = INT_MAX);
};

class property_grid : public QWidget {
  Q_OBJECT

 public:
  explicit property_grid(QWidget* parent = nullptr);
  ~property_grid() override;

  // --- rows ---
  /// Appends a row (under `parent` when >= 0) and returns its number.
  int add_row(const QString& caption, const editor_kind& kind, const QString& value = {}, bool bold = false,
              int tag = 0, int parent = -1);
  /// Inserts a top-level row at position `at` among the top-level rows' numbers (clamped).
  int insert_row(int at, const QString& caption, const editor_kind& kind, const QString& value = {},
                 bool bold = false, int tag = 0);
  /// Moves a top-level row (with its children) so that it gets the number `to`.
  void move_row(int from, int to);
  void remove_row(int row);
  void clear();
  int row_count() const;

  QString caption(int row) const;
  int tag(int row) const;
  bool bold(int row) const;
  const editor_kind& kind(int row) const;
  void set_kind(int row, const editor_kind& kind);
  /// The parent row's number, -1 for a top-level row.
  int parent_row(int row) const;

  // --- values ---
  QString value(int row) const;
  /// Sets the value without raising value_changed.
  void set_value(int row, const QString& value);
  /// The text the row shows for its value.
  QString display_text(int row) const;

  // --- focus and editing ---
  int focused_row() const;
  void set_focused_row(int row);
  /// Writes the value of an open in-place editor into its row.
  void post_editor();
  /// Opens the in-place editor of the focused row.
  void edit_focused();
  /// Width of the caption column in pixels (at least 64).
  void set_caption_width(int px);
  /// Suspends repainting while many rows change; nested.
  void begin_update();
  void end_update();

 Q_SIGNALS:
  /// The user changed a row's value (each change is posted at once).
  void value_changed(int row);
  /// The button of a button-edit row was pressed.
  void button_clicked(int row, int button_index);
  void row_double_clicked(int row);
  void focused_row_changed(int row);

 private:
  friend class property_delegate;
  struct row_info;
  QTreeWidgetItem* item(int row) const;
  QTreeWidgetItem* item_by_key(int key) const;
  int row_of(const QTreeWidgetItem* it) const;
  int row_of_index(const QModelIndex& index) const;
  /// Closes an open in-place editor without posting it.
  void drop_editor();
  row_info& info(const QTreeWidgetItem* it) const;
  QTreeWidgetItem* make_item(const QString& caption, const editor_kind& kind, const QString& value, bool bold, int tag);
  void refresh_text(QTreeWidgetItem* it);
  /// A value typed into an in-place editor (raises value_changed).
  void commit(QTreeWidgetItem* it, const QString& value);
  void move_focus(int step);

  QTreeWidget* m_tree = nullptr;
  property_delegate* m_delegate = nullptr;
  std::vector<row_info*> m_rows;  // owned; found again through the item's key
  int m_next_key = 1;
  int m_update_depth = 0;
};

/// The text a value shows in a row of this kind (numbers with "." and `decimals` places,
/// "TAK"/"NIE", the code list's text, dates in the kind's format). A value the kind cannot
/// read is shown as it is.
QString display_for(const editor_kind& kind, const QString& value);

}  // namespace kit::ui
