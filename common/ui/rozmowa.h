#pragma once
// How a panel talks to the user: questions, messages, toasts, modal dialogs and the file
// dialogs. The program's are message boxes, toasts and Qt's file dialogs (rozmowa_programu);
// a test puts in its own to answer questions and read the messages. UI thread only.

#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace dira {

struct rozmowa {
  std::function<bool(const QString& pytanie)> pytanie;  ///< Tak / Nie
  std::function<void(const QString& tekst)> informacja;
  std::function<void(const QString& tekst)> toast;
  /// Runs a modal dialog; the dialog's own `ok` tells what the user chose.
  std::function<void(QDialog& dialog)> wykonaj;
  /// A file to write / read with the given filter ("Pliki z zaznaczeniem działek|*.zaz|Wszystkie
  /// pliki|*.*") and default extension; "" when the user cancelled. The writer asks about an
  /// existing file itself.
  std::function<QString(const QString& filtr, const QString& rozszerzenie)> plik_zapisu, plik_odczytu;
};

/// What a command of the window's menus says when no project is open.
inline constexpr const char* msg_brak_projektu =
    "Brak projektu - załóż projekt (Plik->Nowy) lub otwórz projekt istniejący.";

/// The program's way over window `okno` (its boxes close with it: a window gone leaves them
/// without a parent).
rozmowa rozmowa_programu(QWidget* okno);

/// "Opis|*.zaz|Wszystkie pliki|*.*" as Qt writes filters: "Opis (*.zaz);;Wszystkie pliki (*.*)".
QString filtr_qt(const QString& filtr);

}  // namespace dira
