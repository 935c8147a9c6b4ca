#pragma once
// A drop-down box whose items are the rows of a memory table: the drop-down shows chosen
// columns (a small grid, without a header unless asked), the box shows the first of them, and
// the value of the box is the row's key field. Follows the table: a reload (the rows replaced
// between the table's disable_controls and enable_controls, as the SQL loaders do) keeps the
// chosen key when the new rows still hold it; the box never chooses a row by itself. The Delete
// key empties the box.
//
// Lives on the UI thread; the table must outlive the box.

#include <QComboBox>
#include <QList>
#include <QStringList>
#include <QVariant>

#include "kit/memtable/table.h"

namespace kit::ui {

class table_model;

class lookup_combo : public QComboBox {
  Q_OBJECT

 public:
  explicit lookup_combo(QWidget* parent = nullptr);

  /// Items from the table: key_field gives the value, list_fields the drop-down's columns (the
  /// first one is the text of the box), widths their widths in pixels (missing ones: by content).
  void bind(kit::mem::table& table, const QString& key_field, const QStringList& list_fields,
            const QList<int>& widths = {});
  void set_drop_down_rows(int rows) { setMaxVisibleItems(rows); }
  void set_drop_down_width(int px) { m_drop_width = px; }
  void set_drop_down_header(bool shown);
  /// Typing narrows the items to those whose text contains what was typed.
  void set_incremental_contains(bool on);

  /// The key of the chosen row; an invalid QVariant when nothing is chosen.
  QVariant key() const;
  /// Chooses the row with that key; false (and the box empty) when there is none.
  bool set_key(const QVariant& key);
  /// The text of the chosen row's first list field ("" when nothing is chosen).
  QString text() const { return currentIndex() < 0 ? QString() : currentText(); }
  void clear_choice() { setCurrentIndex(-1); }

  void showPopup() override;

 Q_SIGNALS:
  /// The chosen key changed (by the user, by set_key or by clear_choice).
  void key_changed(const QVariant& key);

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QVariant key_at(int row) const;
  void follow_reset();

  table_model* m_model = nullptr;  // child of the box
  kit::mem::table* m_table = nullptr;
  int m_key_field = -1;
  int m_drop_width = 0;
  bool m_following = false;
  QVariant m_key;  // the chosen row's key; invalid when none
};

}  // namespace kit::ui
