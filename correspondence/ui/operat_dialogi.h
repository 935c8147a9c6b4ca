#pragma once
// The dialogs of the operat PDF: "Ustawienia generowania operatu" (the assembly options), its
// "Nagłówek" and "Stopka spisu treści", and "Obrót strony w pliku PDF". Each works on the
// options struct it is given; the caller stores what `ok` says was accepted.

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "correspondence/operat_pdf.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace dira {

/// "Nagłówek": the header's text, size, shift, colour and the front pages it goes on.
class Tpdf_naglowek_dlg : public QDialog {
 public:
  Tpdf_naglowek_dlg(const opcje_operatu_pdf& o, QWidget* parent = nullptr);
  /// `o` with the dialog's header fields.
  void zapisz(opcje_operatu_pdf& o) const;
  QLineEdit* ed_tekst = nullptr;
  QCheckBox *cx_st = nullptr, *cx_toc = nullptr;
  QSpinBox *ed_size = nullptr, *ed_przes = nullptr;
  QPushButton* btn_kolor = nullptr;
  QColor kolor;
  bool ok = false;

 private:
  void pokaz_kolor();
};

/// "Stopka spisu treści": the text under the contents, several lines.
class Tpdf_toc_stopka_dlg : public QDialog {
 public:
  Tpdf_toc_stopka_dlg(const QString& tekst, QWidget* parent = nullptr);
  QPlainTextEdit* memo = nullptr;
  bool ok = false;
};

/// "Ustawienia generowania operatu". The header and the footer are edited in their own dialogs
/// (`naglowek`, `stopka`), which store their options at once, whatever this dialog's answer.
class Toperat_opc_dlg : public QDialog {
 public:
  Toperat_opc_dlg(const opcje_operatu_pdf& o, QWidget* parent = nullptr);
  /// The options as the controls say (the header and footer as last stored by their dialogs).
  opcje_operatu_pdf wynik() const;
  /// Called by "Edycja nagłówka" and "Zawartość stopki pod spisem treści" with the options
  /// the sub-dialog changed; the caller stores them.
  std::function<void(const opcje_operatu_pdf&)> zapisz_czesc;
  /// "Edycja strony tytułowej" and "Edycja szablonu spisu treści": the user's templates of the
  /// kinds "operat_tyt" and "toc" in their editors (the caller's; stored by the editors).
  std::function<void()> edytuj_tytulowa, edytuj_spis;
  QCheckBox *cx_nr, *cx_zliczaj, *cx_nr_tyt, *cx_nr_spis, *cx_nr_drugi, *cx_str_tyt, *cx_spis, *cx_wstaw_spis,
      *cx_nag, *cx_profil, *cx_open;
  QSpinBox *ed_pocz, *ed_przes;
  QRadioButton *rb_zakres, *rb_zakres2, *rb_pierwsza;
  QPushButton *btn_naglowek, *btn_stopka, *btn_tytulowa, *btn_spis;
  bool ok = false;

 private:
  opcje_operatu_pdf m_o;
};

/// "Edycja dokumentu": the description of one document, words from the user's dictionary
/// "operat_opis" (its button edits the dictionary: `slownik` gives its words anew after a
/// change, nothing when it did not change), and for a document made from a template "Edytuj
/// treść" (its text in the letter editor; `byl_zapis` once it saved).
class Toperat_edit_dlg : public QDialog {
 public:
  Toperat_edit_dlg(const QString& opis, const std::vector<std::string>& slowa, bool ma_tresc,
                   std::function<bool()> edytuj_tresc,
                   std::function<std::optional<std::vector<std::string>>()> slownik = {}, QWidget* parent = nullptr);
  QPlainTextEdit* memo1 = nullptr;
  QComboBox* cx_slow = nullptr;
  QPushButton *btn_wstaw = nullptr, *btn_txt = nullptr, *btn_slow = nullptr;
  bool ok = false;
  bool byl_zapis = false;
};

/// "Obrót strony w pliku PDF": the page and the direction.
class Tpdf_rotate_dlg : public QDialog {
 public:
  explicit Tpdf_rotate_dlg(QWidget* parent = nullptr);
  QSpinBox* ed_nr = nullptr;
  QRadioButton *rbl = nullptr, *rbp = nullptr;
  bool ok = false;
};

}  // namespace dira
