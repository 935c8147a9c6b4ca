#pragma once
// The vertical grid of "Dane" and "Powiązania": one row per item, a caption column and a value
// column, read-only; the caption column's width kept in opcje.ini [Last].

#include <QString>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

class QTableWidget;
class QWidget;

namespace dira {

/// The grid, named "vdane", with the caption column 150 wide (at least 64).
QTableWidget* siatka_pionowa(QWidget* parent);
/// Replaces the rows: caption and value of each (one repaint).
void wypelnij_siatke(QTableWidget* siatka, const std::vector<std::pair<QString, QString>>& wiersze);
/// The caption column's width from opcje.ini [Last] `klucz` (default 150, at least 64) / back there.
void wczytaj_szerokosc(QTableWidget* siatka, const std::filesystem::path& dir_user, const std::string& klucz);
void zapisz_szerokosc(const QTableWidget* siatka, const std::filesystem::path& dir_user, const std::string& klucz);

}  // namespace dira
