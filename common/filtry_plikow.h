#pragma once
// The file filters of the dialogs that open and save projects: one name of the program's files.

namespace dira {

inline constexpr const char* filtr_projektu = "Pliki Dira.k5 (*.kk5)";
inline constexpr const char* filtr_projektu_i_szkicu = "Pliki Dira.k5 (*.kk5 *.szkic)";

}  // namespace dira
