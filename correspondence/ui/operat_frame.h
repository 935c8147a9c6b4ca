#pragma once
// Toperat_frame, the tab "Operat": the documents of the project's survey documentation in
// their order, with the focused one previewed beside them; files are added, descriptions
// edited, documents deleted, moved (buttons or drag) and written out to disk. Other parts of
// the program file their outputs into it through the save-into-operat services.

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "common/ui/panel_rejestru.h"
#include "kit/memtable/table.h"

class QAction;
class QSplitter;

namespace kit::pdf {
class pdf_view;
}
namespace kit::ui {
class grid_view;
}  // namespace kit::ui

namespace dira {

struct kontekst_panelu;

class Toperat_frame : public panel_rejestru {
 public:
  explicit Toperat_frame(std::shared_ptr<kontekst_panelu> k, QWidget* parent = nullptr);
  ~Toperat_frame() override;

  /// What the frame talks to the user through (tests answer its questions).
  kontekst_panelu& kontekst_ramki() { return *m_k; }

  void init();
  void close_frame();
  /// Reloads the list, positioned on document `ii` (0: the one focused before).
  void zaladuj_operat(int64_t ii);
  void zaladuj_pdf();
  /// Stores a file after the last document; its id, 0 when nothing was stored (said).
  int64_t zapisz_plik(const QString& fn, const QString& naz, const QString& opis, double sort, const QString& tag);

  // --- commands ---
  void mnu_dodClick();
  void mnu_delClick();
  void mnu_editClick();
  void przesun(int kierunek);
  void zapisz_do_pliku(bool uzyj_nazwy);

  /// The PDF files to add ("Plik PDF"); the folder to write several documents into. Tests
  /// replace them.
  std::function<QStringList()> wybierz_pliki;
  std::function<QString()> wybierz_katalog;
  /// The file one document is written to, `proponowana` proposed; "" when cancelled.
  std::function<QString(const QString& proponowana)> plik_pdf_zapisu;
  /// The description editor of "Edytuj": the new text, nothing when cancelled.
  std::function<std::optional<QString>(const QString& opis)> edytuj_opis;

  kit::mem::table& toperat;  ///< the list (the frame's table)
  kit::ui::grid_view* view_operat = nullptr;
  /// The preview, made when the tab first shows a document (the PDF engine keeps threads that
  /// a run without a window need not start).
  kit::pdf::pdf_view* cxpdf_1();
  QSplitter* splitter = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  std::shared_ptr<kontekst_panelu> m_k;
  bool m_zajety = false;
  bool m_szerokosc_ustawiona = false;
  QWidget* m_miejsce_podgladu = nullptr;
  kit::pdf::pdf_view* m_pdf = nullptr;
};

}  // namespace dira
