/*
 * Builds a line edit with a pick action inside it and hands the picker the same cleaned path that
 * sciezka_pola gives to other callers.
 */
#include "common/ui/pole_pliku.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QStyle>

namespace dira {

QLineEdit* pole_pliku(QWidget* rodzic, const char* nazwa, std::function<QString(const QString& biezacy)> wybierz) {
  auto* e = new QLineEdit(rodzic);
  e->setObjectName(nazwa);
  QAction* a = e->addAction(QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
  a->setToolTip(QStringLiteral("Wybierz plik"));
  QObject::connect(a, &QAction::triggered, e, [e, w = std::move(wybierz)] {
    const QString p = w ? w(sciezka_pola(e)) : QString();
    if (!p.isEmpty()) e->setText(p);
  });
  return e;
}

QString sciezka_pola(const QLineEdit* pole) {
  QString s = pole ? pole->text().trimmed() : QString();
  // The size check keeps a lone quote from counting as both ends; `"C:\a.txt "` gives `C:\a.txt`,
  // and just one pair of quotes is taken off.
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.mid(1, s.size() - 2).trimmed();
  return s;
}

}  // namespace dira
