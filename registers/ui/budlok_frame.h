#pragma once
// Tbudlok_frame, the tab "Budynki, lokale": the project's buildings and independent premises
// with their identifiers, KW numbers, units and addresses, loaded on demand ("Wczytaj") for all
// of them or for one subject's (the filter dialog "Filtr budynków/lokali", its subjects read
// from the register), a building or premises shown on the map by "Pokaż na mapie" or a double
// click; beside the lists the information sheet of the building or premises in focus, which the
// bar prints and saves (also the sheets of the ticked buildings into one PDF). The list reports
// are not offered yet: their items stay disabled.

#include <QDialog>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "common/ui/panel_rejestru.h"
#include "kit/memtable/table.h"
#include "kit/report/engine.h"
#include "registers/budynki_karty.h"
#include "registers/budynki_raporty.h"
#include "registers/budynki_lista.h"

class QCheckBox;
class QRadioButton;
class QSplitter;

namespace kit::pdf {
class pdf_view;
}

namespace kit::ui {
class lookup_combo;
}

namespace dira {

struct kontekst_rejestrow;

/// "Filtr budynków/lokali": all buildings and premises, or those of one subject.
class Tbudlok_filtr_dlg : public QDialog {
 public:
  Tbudlok_filtr_dlg(const kontekst& k, QWidget* parent = nullptr);
  ~Tbudlok_filtr_dlg() override;
  bool ok = false;
  QRadioButton* rb_all = nullptr;
  QRadioButton* rb_wl = nullptr;
  kit::ui::lookup_combo* cx_wl = nullptr;
  kit::mem::table tos;  ///< the subjects: id, nazwa, ojma, adres
  /// The filter the dialog's choice makes.
  filtr_budynkow filtr() const;
};

/// "Zestawienie lokali": the premises of the building in focus or all, the owners' addresses or
/// not.
class Trap_zest_lok_dlg : public QDialog {
 public:
  explicit Trap_zest_lok_dlg(QWidget* parent = nullptr);
  bool ok = false;
  QRadioButton* rb_1 = nullptr;
  QRadioButton* rb_2 = nullptr;
  QCheckBox* cx_adr = nullptr;
};

/// The report preview window of the lists' reports: print, export, "Zapisz do operatu".
class Tbudlok_podglad_dlg : public QDialog {
 public:
  Tbudlok_podglad_dlg(const QString& tytul, kit::report::prepared_document& doc, kit::db::store* db,
                      QWidget* parent = nullptr);
  kit::report::prepared_document& dokument;
};

class Tbudlok_frame : public QWidget {
 public:
  explicit Tbudlok_frame(std::shared_ptr<kontekst_rejestrow> k, QWidget* parent = nullptr);
  ~Tbudlok_frame() override;

  /// After each project opening: the lists stay as they are (loaded on demand); the sizes of
  /// the lists' part and of the premises list are those kept in opcje.ini [Wyglad]
  /// (budlok_pnl_grid, budlok_grd_lok; by default two thirds of the window's width and a third
  /// of its height).
  void init();
  /// Keeps those two sizes in opcje.ini.
  void close_frame();
  /// The project is closing: the lists go.
  void zamknij();
  /// Loads the lists: idbud 0 asks the filter dialog (a cancel keeps the lists as they were);
  /// idbud >= 1 loads that building only and keeps a premises list already loaded.
  void zaladuj(int64_t idbud);
  /// Moves the buildings list to the building of row id `id` (its sheet follows); false when
  /// the list does not hold it.
  bool przejdz_do(int64_t id);
  /// As zaladuj but with the filter given (what the dialog would answer).
  void zaladuj_z_filtrem(const filtr_budynkow& f, int64_t idbud = 0);
  void mnu_zaladujClick() { zaladuj(0); }
  /// Shows the focused building (for a premises: its building) on the map, or in "Dane" with a
  /// toast when the map lacks it.
  void mnu_pokazClick();

  /// The sheet of the focused building, respectively premises (a premises moves the buildings
  /// list to its building without building that one's sheet). A focus change builds it once the
  /// focus has rested 150 ms.
  void info_bud();
  void info_lok();
  /// The sheet last built (empty before the first).
  const kit::report::prepared_document& karta() const { return m_doc; }
  /// A sheet is waiting for the focus to rest before it is built.
  bool karta_czeka() const { return Timer1.isActive(); }
  const dane_karty& dane() const { return m_karta; }
  /// "Drukuj": the sheet through the print dialog.
  void mnu_druk1Click();
  /// "PDF", "RTF", "DOCX": the sheet into a file the user names ("Informacja_z_EGiB").
  enum class format_karty { pdf, rtf, docx };
  void zapisz_karte(format_karty f);
  /// The name the sheet shown is offered to be saved under (nazwa_pliku_karty of its object).
  std::string nazwa_pliku_karty() const;
  bool zapisz_karte(const std::filesystem::path& plik, format_karty f) const;
  /// "PDF (zaznaczone budynki)": the sheets of the ticked buildings, in the order they were
  /// ticked, one after another in one PDF the user names.
  void mnu_pdf_zazClick();
  /// The sheets of these buildings (row ids) into one PDF; the pages written, 0 when none.
  int eksport_kart(const std::vector<int64_t>& ids, const std::filesystem::path& plik);

  /// "Raporty": "Zestawienie budynków", "Zestawienie lokali" (asked in Trap_zest_lok_dlg) and
  /// "Podsumowanie budynków ze względu na funkcję (rodzaj wg KŚT)" (2021 projects), each over
  /// its loaded list, shown in the preview window; nothing for a list not loaded or empty.
  void mnu_raportClick();
  void mnu_rap_lokClick();
  void mnu_rap_podsumowanieClick();
  /// The last report's rows and pages.
  const raport_budynkow& raport() const { return m_raport; }
  const kit::report::prepared_document& dokument_raportu() const { return m_doc_raportu; }

  panel_rejestru* lista_budynkow() const { return m_bud; }
  panel_rejestru* lista_lokali() const { return m_lok; }
  kit::mem::table& tbud() { return m_bud->tabela(); }
  kit::mem::table& tlok() { return m_lok->tabela(); }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void zbuduj_polecenia();
  kontekst kont() const;
  /// The building row of the focused premises (by its building link), when the list holds it.
  int64_t budynek_lokalu() const;
  /// Arms the sheet's timer: 1 building, 2 premises.
  void uzbroj(int rodzaj);
  /// Runs the template over m_karta into m_doc and shows it.
  void pokaz_karte();
  kit::pdf::pdf_view* pdf();
  struct przebieg_list;
  /// Prepares the report's template over m_raport and shows it in the preview window.
  void pokaz_raport(rodzaj_raportu_budynkow r, const QString& tytul);
  /// The sheet into the viewer when the tab shows and the viewer lacks it.
  void odswiez_przegladarke();

  std::shared_ptr<kontekst_rejestrow> m_k;
  panel_rejestru* m_bud = nullptr;
  panel_rejestru* m_lok = nullptr;
  QSplitter* m_podzial = nullptr;
  bool m_lokale_wczytane = false;
  bool m_lok_fokus = false;  ///< the premises list had the focus last
  /// Set while a load or report walks a list or a premises moves the buildings list: the
  /// focus changes build no sheet then.
  bool m_zajety = false;
  QTimer Timer1;
  int m_rodzaj_karty = 0;  ///< what Timer1 builds: 1 building, 2 premises
  dane_karty m_karta;
  std::string m_id_karty;  ///< the id of the building or premises whose sheet is shown
  kit::report::prepared_document m_doc;
  raport_budynkow m_raport;
  kit::report::prepared_document m_doc_raportu;
  QWidget* m_miejsce_pdf = nullptr;
  kit::pdf::pdf_view* m_pdf = nullptr;
  bool m_w_przegladarce = false;  ///< the viewer shows m_doc
  QSplitter* m_podzial_karty = nullptr;
};

}  // namespace dira
