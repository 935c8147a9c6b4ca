#pragma once
// Toperat_frame, the tab "Operat": the documents of the project's survey documentation in
// their order, with the focused one previewed beside them; files are added, descriptions
// edited, documents deleted, moved (buttons or drag) and written out to disk. Other parts of
// the program file their outputs into it through the save-into-operat services.

#include <QByteArray>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/ui/panel_rejestru.h"
#include "kit/memtable/table.h"

class QAction;
class QSplitter;

namespace kit::pdf {
class pdf_view;
}
namespace kit::text {
class rich_document;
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
  // --- the operat PDF and the documents' PDFs (operat_pdf_polecenia.cpp) ---
  /// "Utwórz zbiorczy PDF": the chosen documents (all when none is) as one numbered PDF.
  void mnu_pokazClick();
  /// "Ustawienia": the assembly options.
  void mnu_opcjeClick();
  /// "Połącz zaznaczone dokumenty w jeden PDF".
  void mnu_mergeClick();
  /// "Obróć stronę w dokumencie PDF".
  void mnu_rotateClick();
  /// "Otwórz PDF": the focused document in the system's viewer.
  void mnu_previewClick();
  /// "Drukuj dokument": the document the preview shows.
  void mnu_pdf_drukClick();
  /// "Edytuj PDF": the focused document in the PDF editor, its content the edited PDF when saved.
  void mnu_operat_editClick();
  /// A document from the template `id` of "Dodaj": merged for the party the address list
  /// stands on, stored with the last key.
  void add_dok(int64_t id, const QString& nazwa);
  /// "Edytuj treść": the text of a document made from a template in the letter editor, its
  /// PDF made again from the saved text.
  void mnu_trescClick();

  /// The user's document templates ("operat_pismo"): id and name, by name.
  std::function<std::vector<std::pair<int64_t, QString>>()> szablony_dokumentow;
  /// A template's content: nothing when it cannot be downloaded, empty when it has none.
  std::function<std::optional<QByteArray>(int64_t id)> tresc_szablonu;
  /// Fills the merge fields as the letters do for the party the address list stands on (set
  /// by the correspondence frames); without it the fields are left empty.
  std::function<void(kit::text::rich_document&)> scal_pola;
  /// The letter editor on a document's text; true when it saved.
  std::function<bool(int64_t id)> edytuj_tresc;
  /// The dictionary dialog of the program on a user dictionary, under a title; true when the
  /// dictionary changed. Unset: "Edycja dokumentu" offers no dictionary button.
  std::function<bool(QWidget* okno, const QString& tytul, const std::string& slownik)> slownik;

  /// The file the operat PDF goes to, `proponowana` proposed; "" when cancelled. An existing
  /// file is asked about by the command, not by the dialog.
  std::function<QString(const QString& proponowana)> plik_operatu;
  /// The name of the joined document, `proponowana` proposed; nothing when cancelled.
  std::function<std::optional<QString>(const QString& proponowana)> nazwa_polaczonego_pdf;
  /// The first template of a kind of the user's template store ("toc", "operat_tyt"): its
  /// bytes, empty when the user keeps none, nothing when the server could not be asked.
  std::function<std::optional<QByteArray>(const QString& rodzaj)> szablon_uzytkownika;
  /// Ghostscript's console program when it is installed (the operat PDF is then rewritten as
  /// PDF 1.4).
  std::function<std::optional<std::filesystem::path>()> ghostscript;
  /// Hands a file or an address to the system to open; false when the system has no program
  /// for it.
  std::function<bool(const QString& plik_lub_adres)> otworz;
  /// The working folder of the commands (the per-user tmp/).
  std::filesystem::path folder_roboczy() const;
  /// The program's title page (empty when its file cannot be read).
  QByteArray domyslna_strona_tytulowa() const;
  /// "Edycja strony tytułowej": the user's first "operat_tyt" document (made, from the
  /// program's, when there is none) in the template editor over `okno`.
  void edycja_strony_tytulowej(QWidget* okno);
  /// "Edycja szablonu spisu treści": the contents the operat would print designed in a file of
  /// the working folder, then stored as the user's first "toc" template (made when none).
  void edycja_spisu_tresci(QWidget* okno);
  /// The report designer on a template file; true when it saved it. The program's is
  /// kit::report::template_editor; tests replace it.
  std::function<bool(QWidget* okno, const std::filesystem::path& plik)> projektuj_spis;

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
  void domyslne_polecenia_pdf();
  /// "Edycja dokumentu" of the focused document; its PDF made again when its text was saved.
  std::optional<QString> edycja_dokumentu(const QString& opis);
  /// The focused document's PDF made again from its text, a failure told.
  void odswiez_pdf(int64_t id);
  /// The template part of "Dodaj", rebuilt when the menu opens.
  void zaladuj_menu_dod();
  std::shared_ptr<kontekst_panelu> m_k;
  bool m_zajety = false;
  bool m_szerokosc_ustawiona = false;
  QWidget* m_miejsce_podgladu = nullptr;
  kit::pdf::pdf_view* m_pdf = nullptr;
};

}  // namespace dira
