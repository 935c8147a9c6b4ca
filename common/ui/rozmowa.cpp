/*
 * Fills a rozmowa with functions that show Qt boxes and file dialogs over one window, and toasts
 * through the session. The window is held in a QPointer, since the functions may be called after
 * it is destroyed. Both file pickers turn their filter with filtr_qt and answer a cancelled choice
 * with an empty string.
 */
#include "common/ui/rozmowa.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QStringList>

#include "common/session.h"

namespace dira {

QString filtr_qt(const QString& filtr) {
  const QStringList czesci = filtr.split('|');
  QStringList out;
  // The patterns of one kind are parted by ";" or spaces here and by spaces in Qt's filter.
  static const QRegularExpression miedzy(QStringLiteral("[;\\s]+"));
  // Takes the parts in pairs: "Dane|*.txt;*.csv" becomes "Dane (*.txt *.csv)", and a last part
  // without a partner is left out.
  for (qsizetype i = 0; i + 1 < czesci.size(); i += 2)
    out << czesci[i] + " (" + czesci[i + 1].split(miedzy, Qt::SkipEmptyParts).join(' ') + ")";
  return out.join(";;");
}

rozmowa rozmowa_programu(QWidget* okno) {
  rozmowa r;
  QPointer<QWidget> o(okno);
  r.pytanie = [o](const QString& t) {
    return QMessageBox::question(o, "DIRA.k5", t, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  r.informacja = [o](const QString& t) { QMessageBox::information(o, "DIRA.k5", t); };
  r.toast = [](const QString& t) { dira::toast(t.toStdString()); };
  r.wykonaj = [](QDialog& d) { d.exec(); };
  r.plik_zapisu = [o](const QString& filtr, const QString& rozszerzenie) {
    QFileDialog d(o, {}, {}, filtr_qt(filtr));
    d.setAcceptMode(QFileDialog::AcceptSave);
    // The extension may come as ".zaz" or "zaz"; both give the suffix "zaz".
    d.setDefaultSuffix(rozszerzenie.startsWith('.') ? rozszerzenie.mid(1) : rozszerzenie);
    // The caller asks about an existing file itself.
    d.setOption(QFileDialog::DontConfirmOverwrite);
    return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().front() : QString();
  };
  r.plik_odczytu = [o](const QString& filtr, const QString& rozszerzenie) {
    QFileDialog d(o, {}, {}, filtr_qt(filtr));
    d.setFileMode(QFileDialog::ExistingFile);
    d.setDefaultSuffix(rozszerzenie.startsWith('.') ? rozszerzenie.mid(1) : rozszerzenie);
    return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().front() : QString();
  };
  return r;
}

}  // namespace dira
