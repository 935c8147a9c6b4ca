#include "app/ui/program.h"

#include <QApplication>
#include <QCheckBox>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QStatusBar>
#include <QTranslator>
#include <iostream>
#include <optional>

#include "app/sesja.h"
#include "app/start.h"
#include "app/ui/logowanie_dlg.h"
#include "app/ui/mapa_glowna.h"
#include "app/ui/tmainfrm.h"
#include "app/wiersz_polecen.h"
#include "app/wsad.h"
#include "common/katalogi.h"
#include "common/session.h"
#include "kit/db/rest.h"
#include "kit/db/server.h"
#include "kit/io/crash_report.h"

namespace dira {
namespace {

void ostrzez(bool wsad, const std::string& tekst) {
  if (wsad) {
    std::cerr << tekst << std::endl;
    return;
  }
  QMessageBox::warning(nullptr, QApplication::applicationDisplayName(), QString::fromStdString(tekst));
}

/// Interactive login; false when the program is to end.
bool zaloguj_interaktywnie(kit::db::rest_client& klient, const std::filesystem::path& dir_user, dane_logowania& dane) {
  dialog_logowania dialog;
  bool zapamietaj = false;
  dialog.pokaz = [&](const std::string& login) -> std::optional<dane_logowania> {
    Tlogowanie_dlg dlg(dir_user, nullptr, dir_prog);
    dlg.setAttribute(Qt::WA_NativeWindow);
    dlg.db_srv = &klient;
    if (!login.empty()) {
      // A repeated attempt: whatever was remembered did not sign in.
      dlg.bez_zapamietanego_hasla();
      dlg.cx_user->setText(QString::fromStdString(login));
    }
    dlg.exec();
    if (!dlg.ok) return std::nullopt;
    zapamietaj = dlg.save->isChecked();
    return dane_logowania{dlg.akt_login, dlg.akt_haslo};
  };
  dialog.ostrzez = [](const std::string& t) { ostrzez(false, t); };
  const auto wynik = zaloguj(klient, dialog);
  if (!wynik) return false;
  dane = *wynik;
  if (zapamietaj) zapisz_zapamietane(dir_user, {true, dane.login, pobierz_token(klient, dane.haslo)});
  return true;
}

}  // namespace

int uruchom_program(int argc, char* argv[]) {
  session().wersja_rcn = wersja_rcn_budowy;
  QApplication aplikacja(argc, argv);
  const char* tytul = session().wersja_rcn ? "DIRA.k5 RCN" : "DIRA.k5";
  QApplication::setApplicationName(tytul);
  QApplication::setApplicationDisplayName(tytul);
  QApplication::setOverrideCursor(Qt::WaitCursor);

  std::vector<std::string> argumenty(argv + 1, argv + argc);
  const std::string parametry = zbuduj_parametry(argumenty);
  const auto przel = czytaj_przelaczniki(parametry);
  auto katalogi = ustal_katalogi();
  if (katalogi) katalogi = utworz_katalogi_robocze();
  if (const auto& r = katalogi; !r) {
    QApplication::restoreOverrideCursor();
    ostrzez(!przel.batch_exp(false).empty(), r.error().text);
    return 1;
  }
  wczytaj_dane_programu(dir_dane);
  // Every crash report names the build and, once signed in, the user.
  kit::io::install_crash_reporter(dir_user + "bledy/", tytul);
  kit::io::set_crash_report_line("User", "");
  kit::io::set_crash_report_line("Compilation", datacomp);
  // Qt's own dialogs (file choosers, message-box buttons, print dialogs) speak Polish too.
  QTranslator tlumacz_qt;
  if (tlumacz_qt.load(QLocale(QLocale::Polish, QLocale::Poland), "qtbase", "_",
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&tlumacz_qt);
  konfiguracja_okna konf;
  konf.dir_user = dir_user;
  konf.parametry = parametry;
  konf.ustawienia = czytaj_ustawienia(dir_prog, dir_user, przel.rudivi == "1");
  konf.serwer = konf.ustawienia.serwer_rudivi.has_value();
  const bool wsad = !przel.batch_exp(konf.ustawienia.wersja_mini).empty();

  // A batch run shows nothing: no window is built for it.
  std::optional<Tmainfrm> okno;
  if (!wsad) {
    okno.emplace(konf);
    okno->statusBar();
    session().toast = [&okno](std::string_view t) {
      okno->statusBar()->showMessage(QString::fromUtf8(t.data(), static_cast<int>(t.size())), 8000);
    };
  }
  ustal_katalogi();
  QApplication::restoreOverrideCursor();

  auto polaczenie = polacz_z_serwerem(konf.ustawienia, dir_user);
  if (!polaczenie.klient || !polaczenie.klient->time_sync()) {
    ostrzez(wsad, komunikat_polaczenia(
                      polaczenie.klient ? polaczenie.klient->last_failure() : kit::db::connection_failure::other,
                      konf.ustawienia));
    return 1;
  }
  auto& klient = *polaczenie.klient;
  dane_logowania dane;
  if (wsad) {
    const auto w = zaloguj_wsad(klient, dir_user);
    if (w.stan != logowanie_wsadu::zalogowano) {
      ostrzez(true, komunikat_logowania_wsadu(w.stan));
      return 1;
    }
    dane = w.dane;
  } else if (!zaloguj_interaktywnie(klient, dir_user, dane)) {
    return 1;
  } else {
    // The sign-in's location dialog may have moved the projects to the office's server.
    okno->ustaw_polozenie_bazy(czytaj_polozenie_bazy(dir_user));
  }
  // The credentials stay in memory only, to sign in again when the server drops the session.
  ponowne_logowanie() = dane;
  klient.on_auth_failed = [&klient] { return klient.sign_in(ponowne_logowanie().login, ponowne_logowanie().haslo); };
  ustaw_serwer_sesji(&klient);
  kit::io::set_crash_report_line("User", dane.login);

  if (wsad) {
    // The map's part of the import (labels, redaction) without the map.
    ustaw_mape_importu_glownej();
    const int kod = wykonaj_wsad(przel, dir_user);
    ustaw_mape_importu({});
    ustaw_serwer_sesji(nullptr);
    return kod;
  }
  okno->show();
  const int wynik = QApplication::exec();
  ustaw_serwer_sesji(nullptr);
  session().toast = nullptr;
  return wynik;
}

}  // namespace dira
