#pragma once
// Qt item model over a kit::mem::table: one row per row of the table's view (filter and order
// applied), one column per grid column. Lives on the UI thread; the table must outlive it.
// Follows the table: a reset when its outermost enable_controls() ends a batch, when its rows,
// order, filter or structure change while controls are on, and a current-row signal when its
// cursor moves.

#include <QAbstractTableModel>
#include <QDateTime>
#include <QString>
#include <vector>

#include "kit/memtable/table.h"

namespace kit::ui {

struct grid_column {
  QString field;
  QString caption;  ///< "" = the field's name
  bool visible = true;
  bool read_only = false;
};

class table_model : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit table_model(kit::mem::table& t, QObject* parent = nullptr);
  ~table_model() override;

  // --- columns ---
  /// Without added columns every field of the table is a column, captioned by its name.
  void add_column(grid_column c);
  /// Table field of a model column, -1 when none.
  int field_of(int column) const;
  kit::mem::table& source() { return m_table; }

  // --- current row ---
  /// The table's current row as a model row (0-based), -1 when the view is empty.
  int current_row() const;
  /// Moves the table's cursor to the model row; false when out of range.
  bool set_current_row(int row);

  // --- QAbstractTableModel ---
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  /// Edits the row through the table (edit, set, post); false when the table refuses the post.
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

 Q_SIGNALS:
  void current_row_changed(int row);

 private:
  void on_table(kit::mem::change c);
  std::vector<int> visible_fields() const;

  kit::mem::table& m_table;
  std::vector<grid_column> m_columns;
  std::vector<int> m_fields;  // table field per model column
  int m_observer = 0;
  bool m_setting = false;     // our own post: the table's reset is handled by setData
};

/// Cell value as Qt shows and edits it: qlonglong, double, bool, QString, QDate, QDateTime,
/// QTime or QByteArray; NULL gives an invalid QVariant.
QVariant to_variant(const kit::value& v, kit::mem::ftype t);
/// Back from an editor's value; an invalid or empty QVariant gives NULL.
kit::value from_variant(const QVariant& v, kit::mem::ftype t);

/// A date-time to the second as a date-time editor holds it, and back (no milliseconds).
QDateTime to_qdatetime(kit::date_time d);
kit::date_time from_qdatetime(const QDateTime& t);

}  // namespace kit::ui
