#pragma once
// "O programie": the version, build date and the maker's site, the maker's news page, and the
// newer version the account server offers, with "Aktualizuj program" (the signed package
// downloaded and handed to the system's package manager, app/ui/aktualizacja_dlg.h).

#include <QDialog>
#include <string>

class QLabel;
class QMenuBar;
class QPushButton;

namespace dira {

class Tmainfrm;

class Tabout_dlg : public QDialog {
  Q_OBJECT

 public:
  /// `strona`: the maker's site (dirak5.ini [Strona] adres); `wersja_dostepna`: the version
  /// the maker offers (0: none known).
  Tabout_dlg(const std::string& strona, bool mini, int wersja_dostepna, QWidget* parent = nullptr);

  bool ok = false;
  QLabel* lb_1 = nullptr;
  QPushButton* cxButton1 = nullptr;  ///< "Nowości"
  QPushButton* BitBtn2 = nullptr;    ///< "Zamknij"
  QPushButton* btn_akt = nullptr;    ///< "Aktualizuj program": shown when a newer version is offered
};

/// "O programie" in the help menu ("mnu_pomoc" of the bar).
void dodaj_o_programie(Tmainfrm& okno, QMenuBar* pasek);

}  // namespace dira
