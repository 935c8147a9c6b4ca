#pragma once
// A file name field of a dialog: the surveyor types or pastes the path, or picks it with the
// field's button; what the field holds is the file the run takes.

#include <QString>
#include <functional>

class QLineEdit;
class QWidget;

namespace dira {

/// The field, named `nazwa`; its button asks `wybierz` (given the path the field holds) and
/// puts a chosen path in, a cancelled choice (empty) leaves the field as it was.
QLineEdit* pole_pliku(QWidget* rodzic, const char* nazwa, std::function<QString(const QString& biezacy)> wybierz);

/// The path a field holds, without the blanks and quotes a pasted path brings along.
QString sciezka_pola(const QLineEdit* pole);

}  // namespace dira
