/*
 * Converts the project on a worker thread while a modal window shows the progress. Showing the
 * window starts the worker; each step is passed to the window's thread, and the last queued call
 * stores the outcome, joins the worker and closes the window.
 */
#include "exchange/ui/konwersja_dlg.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "kit/db/store.h"

namespace dira {

Tbaza_konw_dlg::Tbaza_konw_dlg(kit::db::store& db, bool lokalnie, QWidget* parent)
    : QDialog(parent), m_db(db), m_lokalnie(lokalnie) {
  setWindowTitle("Konwersja bazy danych do nowego formatu (operacja jednorazowa)");
  setModal(true);
  auto* v = new QVBoxLayout(this);
  lbl = new QLabel(this);
  lbl->setAlignment(Qt::AlignCenter);
  lbl->setMinimumWidth(420);
  v->addWidget(lbl);
}

Tbaza_konw_dlg::~Tbaza_konw_dlg() {
  if (m_zadanie.joinable()) m_zadanie.join();
}

void Tbaza_konw_dlg::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // A repeated show must not start a second run: assigning to a joinable std::thread would end the
  // program.
  if (m_zadanie.joinable() || m_skonczona) return;
  QTimer::singleShot(100, this, [this] {
    m_zadanie = std::thread([this] {
      // The worker waits while the window shows each step; the window's thread only runs its loop.
      const auto w = konwertuj_linki_na_bez_wersji(m_db, m_lokalnie, [this](int64_t nr, int64_t ile) {
        // A negative nr marks the phase of writing to the database.
        const QString t = nr < 0 ? QString("Zapis do bazy ...") : QString("Konwersja - obiekt %1 z %2").arg(nr).arg(ile);
        QMetaObject::invokeMethod(this, [this, t] { lbl->setText(t); }, Qt::BlockingQueuedConnection);
      });
      QMetaObject::invokeMethod(
          this,
          [this, w] {
            wynik = w;
            m_skonczona = true;
            // The worker has queued this call as its last act, so the wait is short.
            if (m_zadanie.joinable()) m_zadanie.join();
            QDialog::accept();
          },
          Qt::QueuedConnection);
    });
  });
}

// Escape and the window's close button arrive here and are ignored until the run has ended.
void Tbaza_konw_dlg::reject() {
  if (m_skonczona) QDialog::reject();
}

wynik_konwersji konwertuj_projekt(QWidget* okno, kit::db::store& db, bool lokalnie) {
  Tbaza_konw_dlg d(db, lokalnie, okno);
  d.exec();
  return d.wynik;
}

}  // namespace dira
