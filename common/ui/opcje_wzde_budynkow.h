#pragma once
// The options of "WZDE dla budynków", asked by the buildings panel before the report: the
// dialog lives in the reports' UI, above that panel, so the main window sets this when it builds
// them. It stores the choice in the options of the project and the user; true when confirmed.
// Unset, the report cannot be asked for.

#include <QWidget>
#include <functional>
#include <string>

namespace dira {

inline std::function<bool(QWidget* parent)> pytaj_opcje_wzde_budynkow;
/// The layer of new parcels of the report on the buildings standing on them, asked the same way
/// (its dialog keeps the choice); "" when cancelled.
inline std::function<std::string(QWidget* parent)> pytaj_warstwe_nowych_dzialek;

}  // namespace dira
