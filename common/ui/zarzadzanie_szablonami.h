#pragma once
// The template manager of a kind ("dodi", "wypis", "raport", "rap_pkt" ...), opened modally by
// the panels that offer "Zarządzanie szablonami". The manager lives in the reports' UI, above
// those panels, so the main window sets this when it builds them; unset, nothing opens.

#include <QWidget>
#include <functional>
#include <string>

namespace dira {

inline std::function<void(QWidget* parent, const std::string& typ)> zarzadzaj_szablonami;

}  // namespace dira
