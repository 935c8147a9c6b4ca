#pragma once
// "Aktualizacja programu" (the offer, or the required update that ends the program when
// declined), "Pobieranie aktualizacji" (the download with its progress and "Anuluj", run off the
// window's thread) and the whole update: check, download, signature, package manager.

#include <QDialog>
#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "app/aktualizacja.h"
#include "kit/io/process.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace dira {

class Tmainfrm;

class Tupdate_dlg : public QDialog {
  Q_OBJECT
 public:
  /// `typ` 0: offered; 1: required.
  Tupdate_dlg(int typ, int wersja, int wersja_dostepna, const std::string& strona, QWidget* parent = nullptr);
  int typ = 0;
  bool ok = false;
  QLabel* cxLabel1 = nullptr;
  QLabel* lb_1 = nullptr;
  QCheckBox* cx_1 = nullptr;       ///< "nie przypominaj o tej wersji"
  QPushButton* BitBtn1 = nullptr;  ///< "Aktualizuj"
  QPushButton* BitBtn2 = nullptr;  ///< "Anuluj"
  QPushButton* cxButton1 = nullptr;  ///< "Informacje o aktualizacji"
};

class Takt_download_dlg : public QDialog {
  Q_OBJECT
 public:
  Takt_download_dlg(std::string link, std::filesystem::path file_name, std::string klucz, QWidget* parent = nullptr);
  ~Takt_download_dlg() override;
  std::string link;
  std::filesystem::path file_name;
  bool ok = false;  ///< the package is there, its signature checked
  wynik_pobrania_aktualizacji wynik;
  QProgressBar* progress_bar = nullptr;
  QPushButton* btn_anuluj = nullptr;
  /// The whole exchange's bound (a stalled server ends the download with it).
  std::chrono::milliseconds czas{std::chrono::minutes(30)};

 protected:
  void showEvent(QShowEvent* e) override;
  void reject() override;

 private:
  std::string m_klucz;
  std::atomic<bool> m_przerwij{false};
  std::atomic<int64_t> m_pobrane{0}, m_calosc{-1};
  std::future<wynik_pobrania_aktualizacji> m_praca;
  QTimer* Timer1 = nullptr;
  bool m_start = false;
};

/// What the update's steps ask of the window (the program's boxes by default; a test answers).
struct uslugi_aktualizacji {
  std::function<int(Tupdate_dlg&)> pokaz_oferte;         ///< exec of "Aktualizacja programu"
  std::function<int(Takt_download_dlg&)> pokaz_pobieranie;
  std::function<void(const QString&)> ostrzez;
  std::function<void(const QString&)> informuj;
  std::function<kit::io::run_result(const std::vector<std::string>&)> instaluj;  ///< runs the package manager
  std::string klucz;                                     ///< the pinned key (klucz_aktualizacji())
  std::string adres_pobierania;                          ///< the maker's site where the packages lie
  std::vector<std::string> instalator = domyslny_instalator();
  std::chrono::milliseconds czas{std::chrono::minutes(30)};
};
uslugi_aktualizacji uslugi_aktualizacji_programu(QWidget* okno);

/// How the update ended.
enum class koniec_aktualizacji { nic, zainstalowana, odrzucona_wymagana, blad, blad_wymagana };

/// The download and install (`wymagana`: a failure also ends the program).
koniec_aktualizacji pobierz_i_instaluj(bool wymagana, const std::filesystem::path& dir_user, bool rcn, bool mini,
                                       const std::string& strona, const uslugi_aktualizacji& u, QWidget* okno);
/// The update check of the start, for the window: a required update declined or failed closes
/// the window a second later, an installed one at once.
void aktualizacja_przy_starcie(Tmainfrm& okno);

/// The update check of the start (and of the about box's hidden trigger).
koniec_aktualizacji aktualizacja(int wersja, int wersja_dostepna, bool wymagana, const std::filesystem::path& dir_user,
                                 bool rcn, bool mini, const std::string& strona, const uslugi_aktualizacji& u,
                                 QWidget* okno);

}  // namespace dira
