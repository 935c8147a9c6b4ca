#pragma once
// Tuldk_id_dlg "Pobierz geometrię działki": parcel outlines from the national parcel-
// identification service for the parcel identifiers (one a line, also picked from the TERYT
// base) or the points "X,Y" of the project's system typed on its pages; the parcels found are
// stored in the project and shown on the map, the lines that found nothing are named. A run
// ends the dialog. Modal, UI thread only.

#include <QDialog>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "registers/dzialki_uldk.h"

class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace dira {

struct kontekst_rejestrow;

class Tuldk_id_dlg : public QDialog {
 public:
  /// `teryt_dat`: the TERYT base the identifier page's picker reads.
  Tuldk_id_dlg(std::shared_ptr<kontekst_rejestrow> k, std::filesystem::path teryt_dat, QWidget* parent = nullptr);

  /// "Pobierz": asks the service for the lines of the page shown, stores what it found, tells
  /// what it did not, and closes.
  void pobieraj();
  /// The button beside the identifiers: an identifier picked from the TERYT base as a new line.
  void btn_1Click();

  /// The service's address (a setting; the national service by default).
  std::string adres = adres_uldk_domyslny;
  bool ok = false;          ///< a parcel was found in the run
  int64_t id_obj = -1;      ///< the first parcel stored; -1 none
  wynik_uldk wynik;         ///< the run's outcome
  /// The TERYT picker: the identifier chosen ("" none); the program's dialog by default.
  std::function<std::string(QWidget* rodzic, const std::filesystem::path& teryt_dat)> wybierz_z_teryt;

  QTabWidget* pg_1 = nullptr;
  QPlainTextEdit* mem = nullptr;   ///< identifiers
  QPlainTextEdit* mem2 = nullptr;  ///< points X,Y
  QPushButton* btn_1 = nullptr;
  QProgressBar* pb1 = nullptr;
  QPushButton* BitBtn1 = nullptr;  ///< "Pobierz"

 protected:
  void reject() override;

 private:
  std::shared_ptr<kontekst_rejestrow> m_k;
  std::filesystem::path m_teryt_dat;
  bool m_trwa = false;
  bool m_przerwij = false;
};

}  // namespace dira
