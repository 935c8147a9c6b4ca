#pragma once
// "Konwersja bazy danych do nowego formatu (operacja jednorazowa)" (Tbaza_konw_dlg): the
// conversion of an older project to version-less identifiers run on a worker while the window
// shows its progress; the window cannot be closed before the run ends. UI thread only.

#include <QDialog>
#include <thread>

#include "exchange/konwersja_linkow.h"

class QLabel;

namespace kit::db {
class store;
}

namespace dira {

class Tbaza_konw_dlg : public QDialog {
 public:
  Tbaza_konw_dlg(kit::db::store& db, bool lokalnie, QWidget* parent = nullptr);
  ~Tbaza_konw_dlg() override;

  QLabel* lbl = nullptr;
  wynik_konwersji wynik;  ///< the outcome once the window closed itself

 protected:
  void showEvent(QShowEvent* e) override;
  void reject() override;  // no closing while the conversion runs

 private:
  kit::db::store& m_db;
  bool m_lokalnie;
  bool m_skonczona = false;
  std::thread m_zadanie;
};

/// Converts the project in the window (shown modally over `okno`); the outcome.
wynik_konwersji konwertuj_projekt(QWidget* okno, kit::db::store& db, bool lokalnie);

}  // namespace dira
