#pragma once
// The program's save dialog: it opens where the user last saved a file (never in the hidden
// per-user data folder, where Qt's own memory and the program's proposals led it) and keeps
// the folder chosen for the next one.

#include <QFileDialog>
#include <QString>

namespace dira {

/// A save dialog with `nazwa` proposed (a bare file name, or a path whose folder is used when
/// it lies outside the per-user data folder), opened in the folder last saved to or else the
/// user's documents. The chosen file's folder is kept (opcje.ini [opc] katalog_zapisu). ""
/// when cancelled.
QString plik_do_zapisu(QWidget* rodzic, const QString& tytul, const QString& nazwa, const QString& filtr,
                       QFileDialog::Options opcje = {});

/// The path the dialog proposes for `nazwa` (what plik_do_zapisu opens with).
QString propozycja_zapisu(const QString& nazwa);

}  // namespace dira
