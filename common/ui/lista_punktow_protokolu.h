#pragma once
// The named list of boundary points a protocol works on, edited modally in its window. The
// window lives with the correspondence's widgets, beside the protocols that use it, so the main
// window sets this when it builds them; unset, nothing opens.

#include <QWidget>
#include <functional>
#include <string>

namespace dira {

inline std::function<void(QWidget* parent, const std::string& nazwa_listy)> lista_punktow_protokolu;

}  // namespace dira
