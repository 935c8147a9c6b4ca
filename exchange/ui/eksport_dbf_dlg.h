#pragma once
// "Eksport danych do formatu DBF/XLS": the register export's dialog. The export runs on a
// worker with its own connection to the project file (or on this thread when "eksportuj w
// oddzielnym wątku" is off); "Anuluj" stops it and the dialog stays open.

#include <QDialog>
#include <atomic>
#include <filesystem>

#include "exchange/eksport_rejestru.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QThread;

namespace kit::db {
class store;
}

namespace dira {

class Texp_dbf_dlg : public QDialog {
 public:
  Texp_dbf_dlg(kit::db::store& projekt, std::filesystem::path opcje_ini, QWidget* parent = nullptr);
  ~Texp_dbf_dlg() override;

  QLineEdit* dir = nullptr;
  QComboBox *cb1 = nullptr, *cb2 = nullptr;
  QRadioButton *rb_dbf = nullptr, *rb_xls = nullptr;
  QCheckBox* cx_1 = nullptr;
  QLineEdit* ed_t = nullptr;
  QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;
  QProgressBar* pb1 = nullptr;
  QLabel* lb_1 = nullptr;

  void SpeedButton4Click();  ///< OK
  void SpeedButton2Click();  ///< Anuluj
  bool trwa() const { return m_watek != nullptr; }
  /// The last run's outcome (tests).
  const wynik_eksportu_rejestru& wynik() const { return m_wynik; }
  /// The run "OK" starts, as the controls say, with the worker's copy of the session's context.
  zadanie_eksportu_rejestru zadanie() const;

 protected:
  void done(int r) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void wybierz_katalog();
  void postep(const postep_eksportu& p);
  void fTaskCompleted();
  void zatrzymaj();

  kit::db::store& m_projekt;
  std::filesystem::path m_opcje;
  std::atomic<bool> StopRunning{false};
  QThread* m_watek = nullptr;
  wynik_eksportu_rejestru m_wynik;
};

}  // namespace dira
