/*
 * Turns a combo box into a key picker over a memory table, using a table_model and a grid as the
 * drop-down. User picks, set_key and clearing all go through setCurrentIndex, whose change signal
 * updates m_key and emits key_changed. Table reloads take another path: m_following mutes that
 * handler until follow_reset has found the remembered key again. Both rely on a combo index being
 * the table's record number.
 */
#include "kit/ui/lookup_combo.h"

#include <QCompleter>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>

#include "kit/ui/table_model.h"

namespace kit::ui {

lookup_combo::lookup_combo(QWidget* parent) : QComboBox(parent) {
  auto* v = new QTableView(this);
  v->setSelectionBehavior(QAbstractItemView::SelectRows);
  v->setSelectionMode(QAbstractItemView::SingleSelection);
  v->verticalHeader()->hide();
  v->horizontalHeader()->hide();
  v->horizontalHeader()->setStretchLastSection(true);
  v->setShowGrid(false);
  v->setEditTriggers(QAbstractItemView::NoEditTriggers);
  setView(v);
  setInsertPolicy(QComboBox::NoInsert);
  connect(this, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (m_following) return;  // the box's own pick after a reset; follow_reset decides
    const QVariant k = key_at(i);
    if (k == m_key) return;
    m_key = k;
    Q_EMIT key_changed(k);
  });
}

void lookup_combo::bind(kit::mem::table& table, const QString& key_field, const QStringList& list_fields,
                        const QList<int>& widths) {
  const QVariant keep = key();
  auto* old = m_model;
  m_table = &table;
  m_model = new table_model(table, this);
  for (const auto& f : list_fields) m_model->add_column({f, {}, true, true});
  m_key_field = table.find_field(key_field.toStdString());
  {
    // setModel may select a row itself; unblocked, that pick would be announced as a chosen key.
    const QSignalBlocker b(this);
    setModel(m_model);
    setModelColumn(0);
    setCurrentIndex(-1);
  }
  // Deleted only once the box has switched models; its signal connections go with it.
  delete old;
  auto* v = static_cast<QTableView*>(view());
  for (int c = 0; c < widths.size() && c < m_model->columnCount(); ++c) v->setColumnWidth(c, widths[c]);
  // A reload of the table keeps the chosen key when it is still there; the box never picks a
  // row by itself.
  connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_following = true; });
  connect(m_model, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] { m_following = true; });
  // Connected after setModel, so the box's own handlers have already made their pick when
  // follow_reset corrects it.
  connect(m_model, &QAbstractItemModel::modelReset, this, [this] { follow_reset(); });
  connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { follow_reset(); });
  m_key = {};
  if (keep.isValid()) set_key(keep);
  else follow_reset();
}

// If key 7 moves from row 2 to row 5, the index follows silently; key_changed is emitted only when
// the key is gone.
void lookup_combo::follow_reset() {
  int row = -1;
  if (m_key.isValid() && m_table)
    for (int r = 0; r < m_table->record_count() && row < 0; ++r)
      if (key_at(r) == m_key) row = r;
  {
    const QSignalBlocker b(this);
    setCurrentIndex(row);
  }
  m_following = false;
  if (row < 0 && m_key.isValid()) {
    m_key = {};
    Q_EMIT key_changed({});
  }
}

void lookup_combo::set_drop_down_header(bool shown) {
  static_cast<QTableView*>(view())->horizontalHeader()->setVisible(shown);
}

void lookup_combo::set_incremental_contains(bool on) {
  setEditable(on);
  if (!on) return;
  // The completer keeps the model current at this call, so bind comes first.
  auto* c = new QCompleter(model(), this);
  c->setCompletionColumn(0);
  c->setFilterMode(Qt::MatchContains);
  c->setCaseSensitivity(Qt::CaseInsensitive);
  c->setCompletionMode(QCompleter::PopupCompletion);
  setCompleter(c);
}

QVariant lookup_combo::key_at(int row) const {
  if (!m_table || m_key_field < 0 || row < 0 || row >= m_table->record_count()) return {};
  return to_variant(m_table->cell(row, m_key_field), m_table->field(m_key_field).type);
}

QVariant lookup_combo::key() const { return m_key; }

// With duplicate keys the first row wins. An unknown key clears the choice, but an unbound box is
// left as it is.
bool lookup_combo::set_key(const QVariant& k) {
  if (!m_table || m_key_field < 0) return false;
  for (int r = 0; r < m_table->record_count(); ++r)
    if (key_at(r) == k) {
      setCurrentIndex(r);
      return true;
    }
  setCurrentIndex(-1);
  return false;
}

void lookup_combo::showPopup() {
  QComboBox::showPopup();
  // The box's width is the minimum: 100 requested on a 180 pixel box gives 180.
  if (m_drop_width > 0 && view()->window()) view()->window()->setFixedWidth(std::max(m_drop_width, width()));
}

void lookup_combo::keyPressEvent(QKeyEvent* e) {
  // In an editable box with typed text and no chosen row, Delete stays an ordinary editing key.
  if (e->key() == Qt::Key_Delete && (!isEditable() || lineEdit()->text().isEmpty() || currentIndex() >= 0)) {
    setCurrentIndex(-1);
    if (isEditable()) lineEdit()->clear();
    e->accept();
    return;
  }
  QComboBox::keyPressEvent(e);
}

}  // namespace kit::ui
