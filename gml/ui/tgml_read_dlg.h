#pragma once
// The GML import window: shows the steps and progress of one import that runs on a worker
// thread with its own connection to the project file, and offers to stop it. Holds no rule of
// the import; it passes the user's choices to czytaj_gml and shows its outcome.

#include <QDialog>
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>

#include "gml/import_gml.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QThread;

namespace dira {

class Tgml_read_dlg : public QDialog {
 public:
  /// zadanie 0: import of file_name into the project file projekt when shown.
  Tgml_read_dlg(QWidget* parent, int zadanie);
  ~Tgml_read_dlg() override;

  // --- inputs, set before exec() ---
  std::filesystem::path file_name;
  std::filesystem::path projekt;  ///< the open project's file
  ustawienia_importu ustawienia;
  bool admin = false;             ///< the "Admin" account: the window stays open at the end
  /// One file of several imported in one go: the window closes at the end whatever happened,
  /// and the end texts of all are shown once after the last.
  bool w_serii = false;

  // --- results, read after exec() ---
  const wynik_importu& wynik() const { return m_wynik; }
  /// The step or end text the window shows.
  QString tekst() const;
  /// The references listed at the end (one per line; "" when none).
  QString linki() const;
  /// The run has ended (the "Zamknij" button shows).
  bool zakonczony() const;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void reject() override;

 private:
  void start();
  void koniec();
  bool zapytaj_o_usuniecie(int ile);

  int m_zadanie;
  QLabel* lb1;
  QProgressBar* pb1;
  QPlainTextEdit* m_linki;  ///< the references the import could not resolve, when there are any
  QPushButton* m_przerwij;
  QPushButton* BitBtn2;
  QThread* m_watek = nullptr;
  std::atomic<bool> m_stop{false};
  bool m_trwa = false;
  QString m_czas_etykiet;  ///< the labelling's count and time, for the admin
  wynik_importu m_wynik;
};

}  // namespace dira
