#pragma once
// Topcje_dlg ("Opcje"): the program options in five tabs (printing, GML, the map, look,
// other), "OK" stores them (app/opcje_programu), "Anuluj" stores nothing and takes back a
// palette tried in the list, "Aktualizuj bazę TERYT" builds teryt.dat anew from the maker's
// download server or from a file the user picks.

#include <QDialog>
#include <filesystem>
#include <functional>
#include <string>

#include "app/opcje_programu.h"
#include "app/teryt_baza.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QRadioButton;
class QTabWidget;
class QPushButton;

namespace dira {

struct kontekst_opcji {
  std::filesystem::path dir_user;
  int user_id = 0;
  std::filesystem::path teryt_dat;   ///< where the TERYT base lives
  std::string adres_teryt;           ///< the archive's address ("" when no download server is set)
  /// Applies a palette at once (the window's colours follow); called again with the former
  /// palette when the dialog is cancelled.
  std::function<void(const std::string& paleta)> zastosuj_palete;
};

class Topcje_dlg : public QDialog {
 public:
  explicit Topcje_dlg(kontekst_opcji k, QWidget* parent = nullptr);

  bool ok = false;
  opcje_programu opcje;  ///< what the controls hold (after OK: what was stored)
  /// The options as they were when the dialog opened.
  const opcje_programu& przed() const { return m_przed; }

  void zatwierdz();  ///< "OK"
  void anuluj();     ///< "Anuluj"
  void wybierz_palete(const QString& paleta);
  /// The TERYT update from a chosen file (the button asks for one when no server is set).
  wynik_teryt aktualizuj_teryt_z_pliku(const std::filesystem::path& plik);

  QTabWidget* pg = nullptr;
  QComboBox *cx_skin_col = nullptr, *cb_skin = nullptr, *cx_jedp = nullptr, *cx_gmlver = nullptr,
            *cb_naz_imi = nullptr, *cx_xsd = nullptr;
  QDoubleSpinBox* cx_wsp_etykieta = nullptr;
  QRadioButton* rb_zakladki[4] = {};
  QPushButton* btn_teryt = nullptr;

 protected:
  void reject() override;

 private:
  QCheckBox* check(QWidget* strona, const char* nazwa, const QString& tekst, bool opcje_programu::*pole);
  void do_opcji();
  void btn_terytClick();

  kontekst_opcji m_k;
  opcje_programu m_przed;
  std::vector<std::pair<QCheckBox*, bool opcje_programu::*>> m_checki;
};

}  // namespace dira
