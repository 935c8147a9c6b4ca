/*
 * Makes the actions of the tool bars and resolves an active tool set to the controller that
 * answers for it.
 */
#include "map/ui/narzedzie_mapy.h"

#include <QAction>
#include <QString>
#include <QToolBar>

namespace dira {

QAction* przycisk_narzedzia(QToolBar* bar, QObject* kontekst, const char* tekst, const char* podpowiedz,
                            bool przelacznik, std::function<void()> klik) {
  auto* a = bar->addAction(QString::fromUtf8(tekst));
  a->setToolTip(QString::fromUtf8(podpowiedz));
  a->setCheckable(przelacznik);
  QObject::connect(a, &QAction::triggered, kontekst, std::move(klik));
  return a;
}

narzedzie_mapy* rejestr_narzedzi::dla(Tgis_tool_set t) const {
  // Registration order outranks tool numbers: an earlier controller serving tool 9 beats a later
  // one serving tool 2.
  for (const auto& n : m_narzedzia)
    for (int i = 0; i < 32; ++i)
      if (const auto narz = static_cast<Tgis_tool>(i); t.has(narz) && n->obsluguje(narz)) return n.get();
  return m_narzedzia.empty() ? nullptr : m_narzedzia.back().get();
}

}  // namespace dira
