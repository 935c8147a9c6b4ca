#pragma once
// Row sources of report bands: an interface the engine walks, and its implementation over a
// memory table.

#include <QString>
#include <QStringView>
#include <QVariant>
#include <functional>
#include <memory>

namespace kit::mem {
class table;
}

namespace kit::report {

class dataset {
 public:
  virtual ~dataset() = default;
  virtual bool first() = 0;
  virtual bool next() = 0;
  virtual bool prior() = 0;
  virtual bool eof() const = 0;
  /// The column of the current row as text ("" for NULL, an unknown column or no row).
  virtual QString field(QStringView name) const = 0;
};

/// Called after the engine moved the table; a detail table is filtered there by its master.
struct dataset_hooks {
  std::function<void()> on_first, on_next, on_prior;
};

/// The memory table as a dataset (not owned; it must outlive the dataset).
std::unique_ptr<dataset> table_dataset(kit::mem::table& table, dataset_hooks hooks = {});

}  // namespace kit::report
