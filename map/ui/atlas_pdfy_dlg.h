#pragma once
// "PDF": the sheets of an atlas in the chosen scope printed with their templates and stored as
// their PDFs. The run goes on a worker over its own connection and draws the frame maps in a map
// scene of its own, so that the tab "Atlas" and its map stay usable; progress and "Przerwij" are
// heard between sheets.

#include <QDialog>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "kit/db/store.h"
#include "kit/report/template.h"
#include "map/pdfy_atlasu.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QThread;

namespace dira {

class Tatlas_frame;
class Tgis_frame;

class Tatlas_pdfy_dlg : public QDialog {
 public:
  Tatlas_pdfy_dlg(Tgis_frame& glowna, kit::db::store& db, Tatlas_frame& atlas, QString atlas_layer,
                  QWidget* parent = nullptr);
  ~Tatlas_pdfy_dlg() override;

  void BitBtn1Click();
  void BitBtn2Click();
  void reject() override;
  /// A run in progress is the task's: the window does not close under it.
  void done(int r) override;
  bool w_toku() const { return m_watek != nullptr || m_na_watku_glownym; }

  QString atlas_layer;
  bool ok = false;
  std::atomic<bool> przerwij{false};
  wynik_pdfow wynik;
  /// A sheet's template (a test gives its own); unset: the print templates' download, whose
  /// failure it tells.
  std::function<std::optional<kit::report::report_template>(int64_t id_sz)> szablon;
  /// What the run has to tell (sheets without a template, a refused PDF); unset: a message box.
  std::function<void(const QString&)> informacja;

  QRadioButton *rb_0 = nullptr, *rb_1 = nullptr, *rb_2 = nullptr, *rb_3 = nullptr;
  QProgressBar* pb1 = nullptr;
  QLabel* lb_1 = nullptr;
  QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;

 private:
  void timer_endTimer();
  void postep(int k, int n, const std::string& nr, etap_pdf e);
  void powiedz(const QString& s);

  Tgis_frame& m_glowna;
  kit::db::store& m_db;
  Tatlas_frame& m_atlas;
  QThread* m_watek = nullptr;
  std::shared_ptr<void> m_udostepniony;  ///< the project shared with the worker for the run
  QString m_blad_polaczenia;             ///< why the worker could not open the project
  bool m_na_watku_glownym = false;
  QTimer timer_end;
};

}  // namespace dira
