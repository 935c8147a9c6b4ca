#pragma once
// "Edytor pisma": the text of one document of the project's table Dok (its Tag, our rich
// document in UTF-8) in the letter editor, saved back on "Zapisz"; RTF written and read, the
// map picture's merge field, a page break, the page layout, control marks and spelling.
// "Szerokość i wysokość rysunku mapy" asks the picture's size.

#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/magazyn_opcji.h"
#include "kit/text/rich_document.h"

class QAction;
class QCheckBox;
class QDoubleSpinBox;
class QHBoxLayout;
class QMenu;
class QMenuBar;
class QVBoxLayout;

namespace kit::db {
class store;
}
namespace kit::text {
class rich_editor;
class spell_checker;
}  // namespace kit::text

namespace dira {

struct kontekst_panelu;

/// "Edycja dokumentu", "Edycja nagłówka", "Edycja stopki": the editing target of the letter
/// and template editors.
QHBoxLayout* przyciski_edycji(kit::text::rich_editor* edytor, QWidget* okno);

/// The map picture's size in centimetres and whether the party's parcel is outlined in red.
class Tpyt_sz_wys_dlg : public QDialog {
 public:
  explicit Tpyt_sz_wys_dlg(QWidget* parent = nullptr);
  QDoubleSpinBox* ed_szer = nullptr;
  QDoubleSpinBox* ed_wys = nullptr;
  QCheckBox* cb_obwodka = nullptr;
  bool ok = false;
};

/// What the letter and template editors share: the document in its editor under a menu bar, the
/// control-marks switch kept in the user's option `znaki`, spelling, and the question before a
/// modified document is closed unsaved (asked once however the window is closed).
class Tedytor_dokumentu_dlg : public QDialog {
 public:
  /// The spell checker of the program (not owned) and its settings dialog; without them the
  /// spelling items are disabled.
  void set_pisownia(kit::text::spell_checker* checker, std::function<bool()> ustawienia);

  kit::text::rich_document dokument;
  kit::text::rich_editor* edytor = nullptr;
  QAction* robaki = nullptr;
  QAction* spell = nullptr;

 protected:
  Tedytor_dokumentu_dlg(kontekst_panelu& k, const wpis_opcji<bool>& znaki, const QString& tytul, QWidget* parent);
  /// "Pokaż (ukryj) znaki sterujące", then "Zamknij", at the end of the menu `dok`.
  void dodaj_znaki_sterujace(QMenu* dok);
  /// The menu "Pisownia", the bar's "Zamknij" and the editing-target buttons; the switches as
  /// the user left them.
  void dodaj_pisownie();
  void closeEvent(QCloseEvent* e) override;
  void done(int r) override;

  kontekst_panelu& m_k;
  QMenuBar* m_menu = nullptr;

 private:
  const wpis_opcji<bool>& m_znaki;
  QVBoxLayout* m_uklad = nullptr;
  std::function<bool()> m_ustawienia_pisowni;
  bool m_zamykanie_potwierdzone = false;
};

class Tedit_pismo_dlg : public Tedytor_dokumentu_dlg {
 public:
  /// The document row `id` of project `db`; a row that is not there opens an empty page.
  Tedit_pismo_dlg(kontekst_panelu& k, kit::db::store& db, int64_t id, QWidget* parent = nullptr);

  /// "Zapisz": the document into the row's Tag; true after any save.
  void mnu_zapiszClick();
  /// "Rysunek mapy (dla pierwszej działki)": the size question, then the field at the cursor.
  void mnu_rysunek_mapyClick();
  void save1Click();
  void open1Click();
  bool byl_zapis = false;

 private:
  kit::db::store& m_db;
  int64_t m_id;
};

}  // namespace dira
