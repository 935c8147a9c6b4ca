#pragma once
// The options of "WZDE dla budynków", asked by the buildings panel before the report: the
// dialog lives in the reports' UI, above that panel, so the main window sets this when it builds
// them. It stores the choice in the options of the project and the user; true when confirmed.
// Unset, the report cannot be asked for.

#include <QWidget>
#include <functional>

namespace dira {

inline std::function<bool(QWidget* parent)> pytaj_opcje_wzde_budynkow;

}  // namespace dira
