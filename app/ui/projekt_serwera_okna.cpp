#include "app/ui/projekt_serwera_okna.h"

#include <QInputDialog>
#include <QLineEdit>

namespace dira {

logowanie_mapy zaloguj_do_mapy(projekt& p, const adres_serwera& serwer, std::string& haslo_przebiegu,
                               const pytanie_o_haslo& pytaj) {
  logowanie_mapy l{p.db_open(serwer, haslo_przebiegu)};
  while (pytaj && (l.wynik == wynik_otwarcia::potrzebne_haslo || l.wynik == wynik_otwarcia::bledne_haslo)) {
    const auto haslo = pytaj(serwer, l.wynik == wynik_otwarcia::bledne_haslo);
    if (!haslo) {
      l.anulowane = true;
      return l;
    }
    l.wynik = p.db_open(serwer, *haslo);
    if (l.wynik != wynik_otwarcia::bledne_haslo && l.wynik != wynik_otwarcia::potrzebne_haslo) haslo_przebiegu = *haslo;
  }
  return l;
}

std::optional<std::string> pytaj_haslo_mapy_dlg(QWidget* rodzic, const adres_serwera& serwer, bool odrzucone) {
  bool ok = false;
  const std::string kto = serwer.login.empty() ? "" : " użytkownika \"" + serwer.login + "\"";
  const std::string przed = odrzucone ? "Serwer nie przyjął hasła. Wpisz je ponownie.\n" : "";
  const QString haslo = QInputDialog::getText(
      rodzic, "Logowanie do mapy",
      QString::fromStdString(przed + "Hasło" + kto + " do projektu " + nazwa_projektu_serwera(serwer) + ":"),
      QLineEdit::Password, {}, &ok);
  if (!ok) return std::nullopt;
  return haslo.toStdString();
}

void zastosuj_polozenie_bazy(ustawienia_programu& u, const polozenie_bazy& p) {
  u.ip = p.lokalnie ? std::string() : p.adres;
  u.port = p.port;
  u.ip_baza = p.baza;
  u.ip_projekt = p.projekt;
  u.ip_login = p.login;
}

std::string tytul_panelu_mapy(const projekt& p) {
  if (const auto& s = p.serwer()) return "Dira [" + s->projekt + "; " + s->adres + ":" + s->port + "/" + s->baza + "]";
  return "Dira [" + p.plik().filename().string() + "; " + p.plik().parent_path().string() + "/]";
}

}  // namespace dira
