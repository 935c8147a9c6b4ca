#pragma once
// "Dokumenty" (frame fdok in the docked panel pnl_dokumenty): the files attached to the object
// chosen on the map, or every attached file of the project, with a preview beside the list:
// PDF, office documents converted by LibreOffice, pictures, drawings and rasters. UI thread only.

#include <QString>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "common/ui/panel_rejestru.h"
#include "kit/value.h"

class QAction;
class QLabel;
class QScrollArea;
class QStackedWidget;

namespace kit::gis {
class viewer;
}
namespace kit::pdf {
class pdf_view;
}

namespace dira {

struct kontekst_panelu;

class Tdokumenty_frame : public panel_rejestru {
 public:
  /// What the panel asks of the program (tests answer in its place).
  struct uslugi {
    /// The object last chosen on the main map (last_id_selected); 0 none.
    std::function<int64_t()> ostatni_obiekt;
    /// Shows the object on the map, centred and selected; false when the map has no shape of it.
    std::function<bool(int64_t id)> pokaz_na_mapie;
    /// The files "Dodaj dokument" stores, in the dialog's order; empty when cancelled.
    std::function<QStringList()> wybierz_pliki;
    /// The file "Zapisz" writes to, `nazwa` proposed; "" when cancelled.
    std::function<QString(const QString& nazwa)> plik_zapisu;
    /// Opens a file by the desktop's program for it (not waiting for it).
    std::function<void(const std::filesystem::path& plik)> otworz;
    /// "Edycja danych dokumentu": the description and the date (nothing: no date) after "OK".
    struct dane {
      QString opis;
      std::optional<kit::date_time> data;
    };
    std::function<std::optional<dane>(const dane&)> edytuj;
    /// LibreOffice's program for the office previews (empty: none, no preview).
    std::filesystem::path soffice;
    std::chrono::seconds limit_konwersji = std::chrono::seconds(60);
  };

  Tdokumenty_frame(std::shared_ptr<kontekst_panelu> k, uslugi u, QWidget* parent = nullptr);
  ~Tdokumenty_frame() override;

  /// After creation and after each project opening.
  void init();
  /// Keeps the preview switch.
  void close_frame();
  /// The documents of object `id_o` (-1: all), document `id` made current when above 0.
  void zaladuj(int64_t id_o, int64_t id);
  /// Stores file `fn` as a document of object `idd`; its id, 0 when it was not stored (said).
  int64_t zapisz_plik(const std::filesystem::path& fn, const QString& naz, const QString& opis, int64_t idd);
  /// The current document's content into `cel`; false (said) when it was not written.
  bool zapisz_do_pliku(const std::filesystem::path& cel);
  void zaladuj_podglad();

  // --- the bar's commands ---
  void mnu_dok_addClick();
  void mnu_dok_editClick();
  void mnu_dok_delClick();
  void mnu_dok_viewClick();
  void mnu_dok_saveClick();
  void mnu_dok_allClick(bool wszystkie);
  void mnu_pokazClick();
  void mnu_dok_podgladClick(bool pokaz);

  int64_t biezacy() const;
  int64_t last_loaded = 0;
  /// The preview's pages: 0 picture, 1 PDF, 2 drawing.
  QStackedWidget* strony = nullptr;
  QLabel* ImageEn1 = nullptr;
  kit::pdf::pdf_view* cxpdf_1 = nullptr;
  kit::gis::viewer* gis = nullptr;
  QAction* mnu_dok_all = nullptr;
  QAction* mnu_dok_podglad = nullptr;
  /// The working files of the previews and of "Otwórz" (the per-user "tmp").
  std::filesystem::path folder_roboczy() const;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void rozloz();
  std::shared_ptr<kontekst_panelu> m_k;
  uslugi m_u;
  QScrollArea* m_przewijanie = nullptr;
  QImage m_obraz;
  bool m_ladowanie = false;
  int m_szerokosc_podgladu = 700;
  bool m_rozlozony = false;
};

}  // namespace dira
