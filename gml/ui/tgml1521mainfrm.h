#pragma once
// The converter window: converts a 2015 GML file into a 2021 copy. The import creates it, fills
// in the paths, sets mapak5 and shows it modally; the window then converts on its own 50 ms after
// showing and closes. Without mapak5 the user fills in the paths and starts the run. The work
// runs on a worker thread; the window shows progress and can stop it. UI thread only.

#include <QDialog>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

#include "gml/konwerter.h"
#include "gml/konwerter_tabele.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;

class Tgml1521mainfrm : public QDialog {
  Q_OBJECT

 public:
  /// Loads the conversion tables from sciezka (by default the program's folder).
  explicit Tgml1521mainfrm(QWidget* parent = nullptr, const QString& sciezka = {});
  ~Tgml1521mainfrm() override;

  // --- set by the caller before showing ---
  bool mapak5 = false;   ///< convert on its own after showing, then close
  QString sciezka_tmp;   ///< folder of the temporary work database
  int link_urn = 0;      ///< reference form found by the import's analysis pass
  QWidget* pnl1 = nullptr;
  QLineEdit* ed_gml = nullptr;     ///< input file
  QLineEdit* ed_gml_wy = nullptr;  ///< output file

  // --- outcome ---
  /// The report of the last run; empty before the first.
  const std::optional<dira::raport_konwersji>& raport() const { return m_raport; }
  /// Shows a message; replaced by tests. Information boxes for refusals, warnings for failures.
  std::function<void(bool ostrzezenie, const QString& tekst)> pokaz_komunikat;

 Q_SIGNALS:
  void zakonczono();

 protected:
  void showEvent(QShowEvent* e) override;
  void reject() override;

 private:
  void timer1Timer();
  void btn2Click();
  void po_konwersji();
  void pokaz_wynik(const dira::raport_konwersji& r);

  QWidget* m_pnl2 = nullptr;
  QLabel* m_etykieta = nullptr;
  QProgressBar* m_postep = nullptr;
  QPushButton* m_btn2 = nullptr;
  QPushButton* m_anuluj = nullptr;
  QTimer* m_timer1 = nullptr;

  kit::result<dira::tabele_konwersji> m_tabele;
  /// The schemas of the common data folder, read at every run: with them the copy is written
  /// in their form.
  dira::schemat_zapisu m_schemat;
  std::thread m_watek;
  std::atomic<bool> m_przerwij{false};
  std::optional<dira::raport_konwersji> m_wynik_watku;  // written by the worker before it ends
  std::optional<dira::raport_konwersji> m_raport;
};
