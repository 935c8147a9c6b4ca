#pragma once
// Tinfo_dz_frame: the register-extract panel "Wypis". Shows the extract of the parcel last
// offered to it (a map click, the parcel list, the parties lists), rendered from the chosen
// template into the PDF viewer or the report preview, and saves, prints or files it.

#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <memory>

#include "kit/report/engine.h"
#include "registers/ui/dzialki_kontekst.h"
#include "registers/druk_ciagly.h"
#include "registers/jednostki_wypisow.h"
#include "registers/wypis_dane.h"
#include "registers/wypisy_pdf.h"

class QMenu;
class QToolBar;
class QToolButton;
class QStackedWidget;

namespace kit::pdf {
class pdf_view;
}
namespace kit::report {
class preview;
}

namespace dira {

class usluga_mapy;

class rejestr_ramek;

class Tinfo_dz_frame : public QWidget, public panel_dzialki {
 public:
  explicit Tinfo_dz_frame(QWidget* parent = nullptr);
  ~Tinfo_dz_frame() override;

  void init();
  /// After each project opening: the options and the project's store.
  void init2(kit::db::store* projekt);
  void wczytaj_opcje();
  /// Offers an object to the panel. Every call records it; a hidden panel renders it when it
  /// shows. With pokaz the extract is rendered now (when the panel is visible).
  void ustaw_dzialke(int32_t id, bool pokaz) override;
  /// The extracts of the parcels marked in the parcel list, appended into one document the user
  /// names: kind 0 PDF, 1 XLSX. A unit template is refused (its extracts are the units').
  void zaz_eksport(int rodzaj) override;
  void od_nowa(int32_t id) override;
  /// "... - wydruk ciągły": the marked parcels' extracts in one continuous print of the program's
  /// design (with or without the documents) into a file of that kind; a parcel template only.
  void mnu_eksp_zaz_ciaglyClick(format_ciagly format, bool z_dokumentami);
  /// Its run on the main window's bar.
  wynik_wypisow eksport_ciagly(const std::vector<int64_t>& ids, const std::filesystem::path& plik, format_ciagly format,
                               bool z_dokumentami);
  /// "... (każda działka w oddzielnym pliku)": the marked parcels' extracts a PDF each, in a
  /// folder the user picks; a parcel template only.
  void mnu_exp_pdf1Click();
  /// The units' extracts (a unit template only) into one PDF: of the marked parcels' units
  /// (zaz_dz) or of every unit of the project, in the order of their identifiers.
  void jr_do_pdf(bool zaz_dz);
  /// The marked parcels' units' extracts a PDF each, in a folder the user picks.
  void mnu_jr_pdf1Click();
  /// "Szukaj JR": the unit finder; the parcel picked there becomes the list's and the extract's.
  void mnu_find_jrClick();
  /// The runs behind those commands, on the main window's bar ("Przerwij" stops before the next
  /// object): the extracts of these parcels a file each, and the units' extracts into one PDF
  /// or a file each (`zaz` nullptr: every unit). Nothing of the project is marked for them.
  pliki_wypisow eksport_plikow_pdf(const std::vector<int64_t>& ids, const std::filesystem::path& katalog);
  wynik_wypisow eksport_jednostek_pdf(const std::vector<jednostka_wypisu>& jednostki, const std::filesystem::path& plik);
  pliki_wypisow eksport_jednostek_plikow(const std::vector<jednostka_wypisu>& jednostki,
                                        const std::filesystem::path& katalog);
  /// What the user is told of a run of a file each: how many were written, and where.
  static std::string msg_plikow(const pliki_wypisow& w, const std::filesystem::path& katalog);
  /// The kind of the chosen template.
  rodzaj_wypisu rodzaj() const;
  /// The folder the files of a run go to; the folder dialog starts there and keeps the choice.
  std::filesystem::path dir_exp;
  /// The extracts of these parcels into one PDF, the run reporting to the main window's bar:
  /// "Przerwij" stops it before the next parcel and then nothing is written.
  /// An extract that cannot be prepared ends the run as blad_wypisu.
  /// The pages go to the file as each extract is made (memory stays that of one extract).
  using wynik_eksportu = wynik_wypisow;
  wynik_eksportu eksport_wypisow_pdf(const std::vector<int64_t>& ids, const std::filesystem::path& plik);
  /// The same into one XLSX workbook (no page breaks between the extracts).
  wynik_eksportu eksport_wypisow_xlsx(const std::vector<int64_t>& ids, const std::filesystem::path& plik);
  /// What the user is told of the run's end, every outcome its words.
  static std::string msg_eksportu_wypisow(wynik_eksportu w, const std::filesystem::path& plik);
  /// The extracts of these parcels, one after another, into one document; false when stopped.
  bool wypisy_dzialek(const std::vector<int64_t>& ids, kit::report::prepared_document& doc,
                      const std::function<bool(int, int)>& postep = {});
  /// The frames of the window (the parcel list's marks); set at registration.
  rejestr_ramek* ramki = nullptr;
  /// The main map whose pictures the extracts use (may be nullptr).
  void ustaw_mape(usluga_mapy* mapa) { m_mapa = mapa; }

  void zaladuj_szablony();
  /// "Opcje": the extract's options; the last object is rendered again with them.
  void mnu_opcje_dzClick();
  void ustaw_druk();

  int last_id_dz = -1;
  bool wypis_runing = false;
  std::string last_form_egib = "Wypis dla działki";
  /// What the panel shows: the gathered data and the prepared extract.
  dane_wypisu& dane() { return *m_dane; }
  const kit::report::prepared_document& dokument() const { return m_doc; }
  bool widok_pdf() const;  ///< the PDF viewer shows (option "view_pdf_fr" 0), else the preview
  kit::report::preview* podglad() const { return m_preview; }
  kit::pdf::pdf_view* przegladarka() const { return m_pdf; }  ///< nullptr until the first PDF shows
  /// Writes the shown extract as PDF; false when nothing is shown or it cannot be written.
  bool zapisz_pdf(const std::filesystem::path& plik) const;
  /// "Zapisz do operatu": the shown extract into the survey documentation.
  void zapisz_do_operatu();
  /// What "Zapisz do atlasu" did: the sheets stored, the parcels of those skipped because the
  /// project has no such parcel, and whether "Przerwij" stopped it (the sheets stored stay).
  struct wynik_atlasu {
    int zapisane = 0;
    std::vector<std::string> pominiete;
    bool przerwano = false;
    bool blad = false;  ///< a picture or a document row could not be written
  };
  /// The extract of each sheet's parcel of the atlas, as the chosen template renders it, stored
  /// as the sheet's extract: page 1 cropped to its content at 300 dpi as PNG, one row per sheet,
  /// updated on a rerun. The picture's settings are this run's own: the panel's other saves keep
  /// theirs. The panel then shows its parcel again.
  wynik_atlasu zapisz_do_atlasu(const std::string& atlas);
  /// "Zapisz do atlasu": "Wybierz atlas", the run, and what was skipped told.
  void mnu_save_atlasClick();
  /// The atlas chosen among these (a test answers); unset: "Wybierz atlas".
  std::function<QString(const std::vector<QString>& atlasy)> wybor_atlasu;
  /// "XLS", "XLSX": the shown extract as a workbook; false when nothing is shown or it cannot be
  /// written.
  bool zapisz_arkusz(const std::filesystem::path& plik, bool xls) const;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  /// The marked parcels of a run over them, once its template and marks have been checked (a
  /// refusal told to the user): empty when the run cannot go.
  std::vector<int64_t> dzialki_do_wypisow();
  /// The registration units of a run over them (of the marked parcels, or every unit), checked
  /// likewise.
  std::vector<jednostka_wypisu> jednostki_do_wypisow(bool zaz_dz);
  void pokaz_wypis();
  /// The chosen template, read when the panel has none yet.
  void wczytaj_szablon();
  kit::pdf::pdf_view* pdf();
  void mnu_rodzaj_zmiendruk(const QString& caption);
  void zapisz_jako_pdf();
  void zapisz_jako_arkusz(bool xls);
  /// The marked parcels of the parcel list, in the order of its marks.
  std::vector<int64_t> zaznaczone() const;
  /// The folder dialog of a run of a file each; "" when cancelled.
  std::filesystem::path wybierz_katalog();
  void pokaz_wynik_plikow(const pliki_wypisow& w, const std::filesystem::path& katalog);
  void pokaz_wynik(wynik_eksportu w, const std::filesystem::path& plik);
  opcje_wypisu opcje() const;
  /// The run of the chosen template over these parcels with the panel's options and map.
  zadanie_wypisow zadanie_wypisow_dzialek(const std::vector<int64_t>& ids);
  /// The shell's context with the panel's project.
  kontekst kontekst_wypisu() const;
  /// The graphic kind's settings: the user's "no_last_point" and the project's grid.
  opcje_graficzne opcje_graficzne_wypisu() const;

  kit::db::store* m_db = nullptr;
  usluga_mapy* m_mapa = nullptr;
  std::unique_ptr<dane_wypisu> m_dane;
  kit::report::report_template m_szablon;
  kit::report::prepared_document m_doc;
  int save_id = -1;
  bool save_pokaz = false;
  int m_pokazany = -1;  ///< the object whose extract is on screen
  bool m_view_pdf = true;
  bool m_szkic = true;
  int m_szkic2 = 0;
  QTimer Timer1;
  QToolBar* m_bar = nullptr;
  QMenu* mnu_rodzaj = nullptr;
  QStackedWidget* m_widoki = nullptr;
  kit::report::preview* m_preview = nullptr;
  kit::pdf::pdf_view* m_pdf = nullptr;
};

/// Registers the panel with the main window as frame "finfo_dz" in the dock panel "pnl_info_dz":
/// every object the data panels show is offered to it, and it reloads after a project opens.
/// The pictures are of the main map (the map service of the frame "fgis", registered before).
void dodaj_panel_wypisu(rejestr_ramek& ramki);

}  // namespace dira
