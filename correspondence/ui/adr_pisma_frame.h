#pragma once
// Tadr_pisma_frame, "Korespondencja seryjna" of the "Poczta" tab: the letter of the party the
// address list stands on, editable and stored with its row; letters merged from a template of
// the server for all parties, those of main or neighbouring parcels or the marked ones; letters
// printed, saved as PDF or RTF, or filed into the survey documentation, for the current party,
// the marked ones or all, in the order the list shows them.

#include <QDialog>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "correspondence/pisma.h"
#include "kit/memtable/table.h"
#include "kit/text/rich_document.h"

class QLabel;
class QToolBar;
class QTreeWidget;

namespace kit::text {
class rich_editor;
class spell_checker;
}

namespace dira {

struct kontekst_panelu;
class Tadr_osoby_frame;

/// "Tworzenie pism - wskaż szablon": the letter templates of the server, by name.
class Tadr_pisma_make_dlg : public QDialog {
 public:
  explicit Tadr_pisma_make_dlg(QWidget* parent = nullptr);
  QTreeWidget* grid = nullptr;
  kit::mem::table tsz;  ///< id, nazwa
  bool ok = false;
  int64_t id = -1;
  QString nazwa;
  /// What the server's list said when it failed ("" when it was read).
  QString blad;

 protected:
  void done(int r) override;
};

/// What the window lends the letters beside the project: each may be missing.
struct uslugi_pism {
  /// The user's information fields of the open project (the "inf_u_" fields read them).
  kit::mem::table* tuser_info = nullptr;
  /// The picture of the party's parcels for the "dodi_" fields.
  decltype(zrodla_pisma::rysunek_mapy) rysunek_mapy;
  /// The identifiers of the parcels selected in the parcel list, in its selection order.
  std::function<std::vector<std::string>()> zaznaczone_dzialki;
  /// The program's spell checker, which underlines the editor's misspelt words.
  kit::text::spell_checker* pisownia = nullptr;
};

class Tadr_pisma_frame : public QWidget {
 public:
  Tadr_pisma_frame(std::shared_ptr<kontekst_panelu> k, Tadr_osoby_frame* adresy, uslugi_pism u = {},
                   QWidget* parent = nullptr);
  ~Tadr_pisma_frame() override;

  void init();
  void make_pisma(adresaci_pism typ);
  /// Joins the letters of the list (the marked ones with `zaz`) in the order shown and prints
  /// them (`druk`), saves them as RTF (`rtf`) or PDF, or files the PDF (`operat`).
  void zapisz_all(bool druk, bool rtf, bool zaz, bool operat);
  void zapisz_biezace(bool rtf, bool operat);
  void mnu_newClick();
  /// Shows the letter of the list's current row ("Pismo dla osoby: ...").
  void pokaz_pismo();
  /// Stores an edited letter into its row.
  void zapisz_edycje();

  /// The template chosen and its content; the dialog and the server unless a test sets them.
  std::function<std::optional<std::pair<int64_t, QString>>()> wybierz_szablon;
  std::function<std::optional<QByteArray>(int64_t id)> pobierz_szablon;

  QString nazwa_sz;
  kit::text::rich_editor* WPRichText1 = nullptr;
  QToolBar* bar = nullptr;
  QLabel* lbl_adr = nullptr;
  kit::text::rich_document pismo;  ///< the letter shown

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  kit::mem::table* tadr() const;
  bool dooperatu(const std::filesystem::path& pdf);
  std::shared_ptr<kontekst_panelu> m_k;
  uslugi_pism m_u;
  QPointer<Tadr_osoby_frame> m_adresy;  ///< may go first when the window closes
  int64_t m_id = 0;  ///< the row whose letter is shown
  bool m_zajety = false;
  int m_obserwator = -1;
};

}  // namespace dira
