#pragma once
// "Edycja PDF": stamps from the user's library laid on the pages of one PDF and made part of
// them on "Zapisz"; "Wstawianie grafiki", the library of stamps on the account server, and
// "Edycja tekstu", the rich-text editor that draws a text stamp. Modal, UI thread only.

#include <QDialog>
#include <QImage>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>

#include "kit/memtable/table.h"
#include "kit/text/rich_document.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace kit::db {
class rest_client;
}
namespace kit::pdf {
class stamp_editor;
}
namespace kit::text {
class rich_editor;
}

namespace dira {

struct kontekst_panelu;

/// What the stamp dialogs need: the account server, the account owning the user's shared
/// records, the per-user folder and the way to talk to the user.
struct kontekst_stempli {
  kontekst_panelu* k = nullptr;
  kit::db::rest_client* srv = nullptr;
  int64_t user = 0;
  std::filesystem::path dir_user;
  /// A name asked for (caption, prompt, the name so far); nothing when cancelled.
  std::function<std::optional<QString>(const QString& tytul, const QString& etykieta, const QString& poczatek)> nazwa;
  /// A picture file to add ("" cancelled).
  std::function<QString()> plik_obrazu;
  /// The rich-text editor of a text stamp (its text, or a new one): the picture and the text
  /// after "OK"; nothing when cancelled.
  std::function<std::optional<std::pair<QImage, QByteArray>>(const std::optional<QByteArray>& tekst)> edytor_tekstu;
};

/// The dialogs' own answers: Qt's input box, file dialog and Tpdf_edit_rtf_dlg.
void domyslne_pytania(kontekst_stempli& ks, QWidget* okno);

class Tpdf_edit_rtf_dlg : public QDialog {
 public:
  explicit Tpdf_edit_rtf_dlg(QWidget* parent = nullptr);
  ~Tpdf_edit_rtf_dlg() override;
  /// The text to edit (the kit's own form); false when it cannot be read.
  bool wczytaj(const QByteArray& tekst);
  /// "OK": the picture drawn of the text.
  void zatwierdz();
  bool ok = false;
  QImage obraz;
  kit::text::rich_document dokument;
  kit::text::rich_editor* wp = nullptr;
};

class Tpdf_edit_img_dlg : public QDialog {
 public:
  Tpdf_edit_img_dlg(kontekst_stempli ks, QWidget* parent = nullptr);
  void zaladuj_img(int64_t pokaz = 0);
  /// "OK": the focused stamp's picture fetched into "tmp/pdf_img.jpg"; closes only then.
  void zbazy();
  void dodaj_z_pliku();
  void usun();
  void zmien_nazwe();
  void dodaj_z_tresci();
  void edytuj_tresc();
  int64_t wybrany_id() const;
  bool nad_tekstem() const;

  bool ok = false;
  std::filesystem::path imgpath;
  kit::mem::table ti;
  QListWidget* cxGrid1 = nullptr;
  QToolButton *sb_dod = nullptr, *sb_del = nullptr, *btn_use = nullptr, *btn_dod_rtf = nullptr, *btn_edit_rtf = nullptr;
  QRadioButton *rb_nad = nullptr, *rb_pod = nullptr;
  QPushButton *btn_ok = nullptr, *btn_anuluj = nullptr;

 private:
  int wiersz_wybrany() const;
  kontekst_stempli m_ks;
};

class Tpdf_edit_dlg : public QDialog {
 public:
  Tpdf_edit_dlg(kontekst_stempli ks, QWidget* parent = nullptr);
  /// Loads the PDF to edit (the caller's working file).
  bool wczytaj(const std::filesystem::path& plik);
  /// "Wstaw rysunek": a stamp chosen in the library, then placed by clicks or a rectangle.
  void wstaw_rysunek();
  /// "Zapisz": the stamps made part of the pages, written to "tmp/edit.pdf"; closes only when it
  /// was written.
  void zapisz();
  /// The dialog of the library (tests answer in its place): the chosen stamp's picture, its id
  /// and over (true) or under the text; nothing when cancelled.
  struct wybor {
    std::filesystem::path obraz;
    int64_t id = 0;
    bool nad = true;
  };
  std::function<std::optional<wybor>()> wybierz_stempel;
  std::filesystem::path wynik() const;

  bool ok = false;
  std::filesystem::path file_name;
  kit::pdf::stamp_editor* WPViewPDF1 = nullptr;
  QToolButton *btn_select = nullptr, *btn_img = nullptr;
  QPushButton *btn_ok = nullptr, *cxButton7 = nullptr;
  QComboBox* cx_tryb = nullptr;

 private:
  kontekst_stempli m_ks;
};

}  // namespace dira
