#pragma once
// The project's "Informacje", opened modally by the windows that need a setting of it first (the
// map's sheet and control-point commands, the county download services). The dialog lives in the
// shell, above those windows, so the shell sets this; unset, nothing opens.

#include <QWidget>
#include <functional>

namespace dira {

inline std::function<void(QWidget* okno)> otworz_informacje_projektu;

}  // namespace dira
