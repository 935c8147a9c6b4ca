#pragma once
// "Eksport do GML": the options of the GML export, kept per user (and the two filter dates per
// project), and the run on a worker with its own connection to the project file. The dialog
// shows the progress; "Anuluj" stops a run and waits for it, and so does closing the program.
// It holds no rule of the export: zapisz_gml does the work, this window shows its outcome.

// Before Qt: its keyword macros would break the kit headers.
#include "gml/gml_zapis.h"

#include <QDialog>
#include <QMessageBox>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "common/magazyn_opcji.h"
#include "gml/konwerter_tabele.h"

class QCheckBox;
class QDateTimeEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QThread;

namespace kit::db {
class store;
}

namespace dira {

class rejestr_ramek;

class Teks_gml_dlg : public QDialog {
 public:
  /// The project's file is opened again by the worker (the caller lets it share the file). The
  /// schemas are read from the program's common data folder at every run, so that files put
  /// there while the program runs are seen at once.
  explicit Teks_gml_dlg(kit::db::store& projekt, QWidget* parent = nullptr);
  /// The same with schemas of the caller's (tests).
  Teks_gml_dlg(kit::db::store& projekt, schemat_zapisu schemat, QWidget* parent = nullptr);
  ~Teks_gml_dlg() override;

  QCheckBox *cx_egb = nullptr, *cx_ges = nullptr, *cx_bdot = nullptr, *cx_1plik = nullptr, *cx_eks_data = nullptr,
            *cx_eks_ref = nullptr, *cx_del = nullptr, *cx_arch = nullptr, *cx_bom = nullptr;
  QDateTimeEdit *cx_data = nullptr, *cx_data_del = nullptr;
  QSpinBox* cx_dok = nullptr;
  QProgressBar* pb1 = nullptr;
  QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;

  /// "OK": asks for the file, then runs the export into it.
  void BitBtn1Click();
  /// The run into a chosen file (what "OK" does once the name is known).
  void eksportuj(const std::filesystem::path& plik);
  bool trwa() const { return m_watek != nullptr; }
  /// True when the dialog closed itself after a written export.
  bool ok() const { return m_ok; }
  const wynik_zapisu_gml& wynik() const { return m_wynik; }
  /// The options of the run as the controls hold them.
  opcje_zapisu_gml opcje() const;

  // --- replaceable for tests ---
  std::function<std::filesystem::path()> wybierz_plik;
  std::function<void(QMessageBox::Icon, const QString& tekst, const QString& szczegoly)> pokaz;

 protected:
  void done(int r) override;

 private:
  /// The check boxes kept in the user's options ("{}" the user id).
  std::vector<std::pair<QCheckBox*, const wpis_opcji<bool>*>> pola_opcji() const;
  void wczytaj_opcje();
  void zapisz_opcje();
  void koniec();
  /// Stops a running export and waits for its end.
  void zatrzymaj();
  void ustaw_kontrolki(bool wlaczone);

  kit::db::store& m_projekt;
  std::function<schemat_zapisu()> m_wczytaj_schemat;
  schemat_zapisu m_schemat;  ///< of the running export
  /// The converter's tables, read on the first export of a project of 2015 data.
  std::optional<tabele_konwersji> m_tabele_2015;
  opcje_zapisu_gml m_opcje;  ///< of the running export (the worker reads it)
  std::atomic<bool> m_stop{false};
  QThread* m_watek = nullptr;
  wynik_zapisu_gml m_wynik;
  bool m_ok = false;
  bool m_zamykanie = false;  ///< the run was stopped to close the dialog or the program
  bool m_opcje_zapisane = false;
};

/// The Polish message of an outcome ("" when there is nothing to say), with the list of what
/// was left out as details, each object named by its description in `projekt` (opis_obiektu).
struct komunikat_gml {
  QMessageBox::Icon ikona = QMessageBox::Information;
  QString tekst, szczegoly;
};
komunikat_gml komunikat_zapisu_gml(const wynik_zapisu_gml& w, kit::db::store* projekt = nullptr);

/// What the command takes from the shell.
struct uslugi_eksportu_gml {
  QWidget* okno = nullptr;
  std::function<kit::db::store*()> projekt;  ///< the open project, nullptr without one
  /// While the returned guard lives a worker may open the project file itself.
  std::function<std::shared_ptr<void>(kit::db::store&)> udostepnij;
  QString tytul;  ///< of the message boxes
};

/// The command "Eksport do GML" (mnu_eks_gml) in the window's "Eksport", after the map's TIFF
/// export; the menu's own rules enable it with a project and leave it out of the reduced
/// configuration.
void dodaj_eksport_gml(rejestr_ramek& ramki, uslugi_eksportu_gml u);

}  // namespace dira
