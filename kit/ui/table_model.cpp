/*
 * Presents an in-memory table to Qt item views and converts cells between kit::value and QVariant
 * in both directions. m_fields maps view columns to table fields and is rebuilt when columns are
 * added or the table resets. The table holds the current record, counted from 1 where the model
 * counts from 0, and an observer passes its changes on to the views. Edits enter through setData,
 * which posts them to the table and announces the result itself.
 */
#include "kit/ui/table_model.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>

#include "kit/civil.h"

namespace kit::ui {

using kit::mem::ftype;

namespace {

const QDate day_zero(1899, 12, 30);

bool is_number(ftype t) {
  return t == ftype::autoinc || t == ftype::int32 || t == ftype::int64 || t == ftype::float64;
}

// Uses the part of the day above the floor, so negative values work too: 0.25 gives 06:00, and
// -0.25 gives 18:00 on the day before day_zero.
QTime time_of(double days) {
  const auto ms = static_cast<int>(std::llround((days - std::floor(days)) * 86400000.0)) % 86400000;
  return QTime(0, 0).addMSecs(ms);
}

}  // namespace

// The case numbers follow the order of the alternatives in kit::value and must change with it. `t`
// matters only for a date_time, where it picks the date, the time or both: 1.25 is 1899-12-31,
// 06:00 or the two together. An empty value gives an invalid QVariant.
QVariant to_variant(const kit::value& v, ftype t) {
  switch (v.index()) {
    case 0: return {};
    case 1: return QVariant::fromValue(static_cast<qlonglong>(std::get<int64_t>(v)));
    case 2: return std::get<double>(v);
    case 3: return std::get<bool>(v);
    case 4: return QString::fromStdString(std::get<std::string>(v));
    case 5: {
      const double days = std::get<kit::date_time>(v).days;
      const QDate d = day_zero.addDays(static_cast<qint64>(std::floor(days)));
      if (t == ftype::date) return d;
      if (t == ftype::time) return time_of(days);
      return QDateTime(d, time_of(days));
    }
    case 6: {
      const auto& b = std::get<kit::blob>(v);
      return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
    }
  }
  return {};
}

QDateTime to_qdatetime(kit::date_time d) {
  const auto c = kit::to_civil(d);
  return QDateTime(QDate(c.year, c.month, c.day), QTime(c.hour, c.minute, c.second));
}

// Works to the second: the milliseconds of t are not passed on, whereas from_variant keeps them.
kit::date_time from_qdatetime(const QDateTime& t) {
  const QDate d = t.date();
  const QTime g = t.time();
  return kit::to_date_time({d.year(), d.month(), d.day(), g.hour(), g.minute(), g.second(), 0});
}

// The variant's own type decides, not the field's, so text meant for a number field is still text
// here. A date gives whole days and a time a fraction, 18:00 being 0.75; null gives an empty
// value.
kit::value from_variant(const QVariant& v, ftype t) {
  if (!v.isValid() || v.isNull()) return {};
  switch (v.typeId()) {
    case QMetaType::QDate: return kit::date_time{static_cast<double>(day_zero.daysTo(v.toDate()))};
    case QMetaType::QTime: return kit::date_time{v.toTime().msecsSinceStartOfDay() / 86400000.0};
    case QMetaType::QDateTime: {
      const QDateTime dt = v.toDateTime();
      return kit::date_time{static_cast<double>(day_zero.daysTo(dt.date())) +
                            dt.time().msecsSinceStartOfDay() / 86400000.0};
    }
    case QMetaType::Bool: return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return static_cast<int64_t>(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return v.toDouble();
    case QMetaType::QByteArray: {
      const QByteArray a = v.toByteArray();
      const auto* p = reinterpret_cast<const std::byte*>(a.constData());
      return kit::blob(p, p + a.size());
    }
    default: break;
  }
  (void)t;
  return v.toString().toStdString();
}

table_model::table_model(kit::mem::table& t, QObject* parent) : QAbstractTableModel(parent), m_table(t) {
  m_fields = visible_fields();
  // The callback captures this, so the destructor has to remove it, and the table must outlive the
  // model.
  m_observer = m_table.add_observer([this](kit::mem::table&, kit::mem::change c) { on_table(c); });
}

table_model::~table_model() { m_table.remove_observer(m_observer); }

void table_model::add_column(grid_column c) {
  beginResetModel();
  m_columns.push_back(std::move(c));
  m_fields = visible_fields();
  endResetModel();
}

// Without configured columns every field is shown in table order; the first add_column switches to
// the listed ones. A negative field number keeps its place, so later columns stay aligned, and
// data and flags treat that column as blank.
std::vector<int> table_model::visible_fields() const {
  std::vector<int> out;
  if (m_columns.empty()) {
    for (int i = 0; i < m_table.field_count(); ++i) out.push_back(i);
    return out;
  }
  for (const auto& c : m_columns)
    if (c.visible) out.push_back(m_table.find_field(c.field.toStdString()));
  return out;
}

int table_model::field_of(int column) const {
  return column >= 0 && column < static_cast<int>(m_fields.size()) ? m_fields[column] : -1;
}

void table_model::on_table(kit::mem::change c) {
  if (c == kit::mem::change::reset) {
    // setData is in the middle of its own layout change then, and a model reset must not start
    // inside it; it reports the outcome itself.
    if (m_setting) return;
    beginResetModel();
    m_fields = visible_fields();
    endResetModel();
  }
  Q_EMIT current_row_changed(current_row());
}

int table_model::current_row() const { return m_table.rec_no() - 1; }

bool table_model::set_current_row(int row) { return m_table.set_rec_no(row + 1); }

int table_model::rowCount(const QModelIndex& parent) const {
  return parent.isValid() || !m_table.active() ? 0 : m_table.record_count();
}

int table_model::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_fields.size());
}

QVariant table_model::data(const QModelIndex& index, int role) const {
  const int f = field_of(index.column());
  if (!index.isValid() || f < 0) return {};
  const ftype t = m_table.field(f).type;
  switch (role) {
    case Qt::DisplayRole:
      if (t == ftype::boolean || t == ftype::blob) return {};
      return to_variant(m_table.cell(index.row(), f), t);
    case Qt::EditRole: return to_variant(m_table.cell(index.row(), f), t);
    case Qt::CheckStateRole: {
      if (t != ftype::boolean) return {};
      const kit::value v = m_table.cell(index.row(), f);
      // An empty boolean shows as unchecked.
      return (std::holds_alternative<bool>(v) && std::get<bool>(v)) ? Qt::Checked : Qt::Unchecked;
    }
    case Qt::TextAlignmentRole:
      return is_number(t) ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default: return {};
  }
}

QVariant table_model::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return section + 1;
  const int f = field_of(section);
  if (f < 0) return {};
  if (!m_columns.empty()) {
    // Sections count visible columns only: with A hidden and B and C shown, section 1 is C. An
    // empty caption falls through to the field's name.
    int shown = -1;
    for (const auto& c : m_columns)
      if (c.visible && ++shown == section && !c.caption.isEmpty()) return c.caption;
  }
  return QString::fromStdString(m_table.field(f).name);
}

Qt::ItemFlags table_model::flags(const QModelIndex& index) const {
  const int f = field_of(index.column());
  if (!index.isValid() || f < 0) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  bool read_only = m_table.field(f).type == ftype::autoinc;
  if (!m_columns.empty()) {
    int shown = -1;
    for (const auto& c : m_columns)
      if (c.visible && ++shown == index.column()) read_only = read_only || c.read_only;
  }
  if (read_only) return flags;
  // Checkable instead of editable, so the view toggles the box without opening an editor.
  if (m_table.field(f).type == ftype::boolean) return flags | Qt::ItemIsUserCheckable;
  return flags | Qt::ItemIsEditable;
}

bool table_model::setData(const QModelIndex& index, const QVariant& value, int role) {
  const int f = field_of(index.column());
  if (!index.isValid() || f < 0 || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))) return false;
  if (role != Qt::EditRole && role != Qt::CheckStateRole) return false;
  const ftype t = m_table.field(f).type;
  // Qt::Checked is 2, so a partly checked state, 1, is stored as false.
  const kit::value v = role == Qt::CheckStateRole
                           ? kit::value{value.toInt() == Qt::Checked}
                           : from_variant(value, t);
  // edit and set take no row number, so the edited row has to become the table's current record
  // first.
  if (!m_table.set_rec_no(index.row() + 1)) return false;
  const int count = m_table.record_count();
  // The post may move the row (its key changed) or drop it from the filtered view.
  Q_EMIT layoutAboutToBeChanged();
  m_setting = true;
  m_table.edit();
  m_table.set(f, v);
  const bool ok = m_table.post();
  // A refused post is cancelled, yet the code runs on so that layoutChanged still closes the
  // change announced above.
  if (!ok) m_table.cancel();
  m_setting = false;
  Q_EMIT layoutChanged();
  // A layout change covers reordered rows but not a new row count, so views need a reset when the
  // post changed the count.
  if (m_table.record_count() != count) {
    beginResetModel();
    endResetModel();
  }
  Q_EMIT current_row_changed(current_row());
  return ok;
}

}  // namespace kit::ui
