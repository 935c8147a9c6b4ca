#include "registers/ui/dzialki_kontekst.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>

#include "common/session.h"
#include "common/ui/rejestr_ramek.h"

namespace dira {

namespace {

/// "Pliki z zaznaczeniem działek|*.zaz|Wszystkie pliki|*.*" as Qt writes filters.
QString filtr_qt(const QString& filtr) {
  const QStringList czesci = filtr.split('|');
  QStringList out;
  for (qsizetype i = 0; i + 1 < czesci.size(); i += 2) out << czesci[i] + " (" + czesci[i + 1] + ")";
  return out.join(";;");
}

}  // namespace

panel_dzialki* kontekst_rejestrow::panel_wypisu() const {
  return ramki ? dynamic_cast<panel_dzialki*>(ramki->widget("finfo_dz")) : nullptr;
}

void kontekst_rejestrow::pokaz_obiekt(int32_t id, bool historia) const {
  if (ramki) ramki->pokaz_obiekt(id, historia);
}

std::shared_ptr<kontekst_rejestrow> nowy_kontekst_rejestrow(QWidget* okno, std::filesystem::path dir_user) {
  auto k = std::make_shared<kontekst_rejestrow>();
  k->dir_user = std::move(dir_user);
  QPointer<QWidget> o(okno);
  k->pytanie = [o](const QString& t) {
    return QMessageBox::question(o, "DIRA.k5", t, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  k->informacja = [o](const QString& t) { QMessageBox::information(o, "DIRA.k5", t); };
  k->toast = [](const QString& t) { dira::toast(t.toStdString()); };
  k->wykonaj = [](QDialog& d) { d.exec(); };
  k->opcje = opcje_uzytkownika();
  k->plik_zapisu = [o](const QString& filtr, const QString& rozszerzenie) {
    QFileDialog d(o, {}, {}, filtr_qt(filtr));
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setDefaultSuffix(rozszerzenie.startsWith('.') ? rozszerzenie.mid(1) : rozszerzenie);
    // The caller asks about an existing file itself.
    d.setOption(QFileDialog::DontConfirmOverwrite);
    return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().front() : QString();
  };
  k->plik_odczytu = [o](const QString& filtr, const QString& rozszerzenie) {
    QFileDialog d(o, {}, {}, filtr_qt(filtr));
    d.setFileMode(QFileDialog::ExistingFile);
    d.setDefaultSuffix(rozszerzenie.startsWith('.') ? rozszerzenie.mid(1) : rozszerzenie);
    return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().front() : QString();
  };
  return k;
}

}  // namespace dira
