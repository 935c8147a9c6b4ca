#pragma once
// "Eksport działek do pliku tekstowego": writes the parcel text file on a worker with its own
// connection to the project file, showing the progress; "Anuluj" stops it.

#include <QDialog>
#include <atomic>
#include <filesystem>

#include "exchange/eksport_dzialek_txt.h"

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QThread;

namespace kit::db {
class store;
}

namespace dira {

class Texp_dz_txt_dlg : public QDialog {
 public:
  Texp_dz_txt_dlg(kit::db::store& projekt, std::filesystem::path opcje_ini, QWidget* parent = nullptr);
  ~Texp_dz_txt_dlg() override;

  QLineEdit* dir = nullptr;
  QCheckBox *cx_uz_row = nullptr, *cx_tyt = nullptr, *cx_sti = nullptr;
  QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;
  QProgressBar* pb1 = nullptr;
  bool ok = false;

  void SpeedButton4Click();
  bool trwa() const { return m_watek != nullptr; }
  const wynik_txt& wynik() const { return m_wynik; }

 protected:
  void done(int r) override;

 private:
  void koniec();

  kit::db::store& m_projekt;
  std::filesystem::path m_opcje;
  std::atomic<bool> m_stop{false};
  QThread* m_watek = nullptr;
  wynik_txt m_wynik;
};

}  // namespace dira
