// dirak5-server: the account server behind HTTPS.
//   dirak5-server <settings.ini>   serves until SIGINT or SIGTERM
//   dirak5-server --help           the command line, on standard output
//   dirak5-server --hash           reads a password from stdin, prints its stored form
//                                  (for the setting haslo_domyslne)
//   dirak5-server --nowy-projekt CONNINFO PROJEKT [PLIK.kk5] [--role ROLA,ROLA...]
//                                  makes a served project on the office's PostgreSQL (empty, or
//                                  a copy of a local project) that the roles read and write; the
//                                  password comes from ~/.pgpass (PGPASSFILE) or is asked, never
//                                  from the command line
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kit/db/connection.h"
#include "kit/db/http_server.h"
#include "kit/db/server.h"
#include "kit/db/store.h"
#include "server/konfiguracja.h"
#include "server/uslugi_aktow.h"
#include "server/uslugi_rcn.h"
#include "server/konta.h"
#include "model/project_model.h"
#include "model/projekt_serwera.h"

namespace {

constexpr const char* uzycie =
    "użycie: dirak5-server USTAWIENIA.ini\n"
    "          serwer kont i dokumentów (HTTPS) do sygnału SIGINT lub SIGTERM\n"
    "        dirak5-server --hash\n"
    "          czyta hasło ze standardowego wejścia i wypisuje jego postać do ustawienia haslo_domyslne\n"
    "        dirak5-server --nowy-projekt CONNINFO PROJEKT [PLIK.kk5] [--role ROLA,ROLA...]\n"
    "          zakłada projekt na serwerze PostgreSQL biura (pusty albo kopię projektu lokalnego)\n"
    "        dirak5-server --help\n"
    "          ta pomoc\n";

constexpr const char* msg_haslo_w_wierszu =
    "Hasło w CONNINFO widzą wszyscy użytkownicy komputera (lista procesów): usuń je z wiersza poleceń. "
    "Program weźmie hasło z ~/.pgpass (albo pliku PGPASSFILE) lub zapyta o nie.";

/// The administrator's password, asked on the terminal without echo (or read as the first line
/// of the standard input when that is no terminal); nothing when none comes.
std::optional<std::string> haslo_z_terminala() {
  const bool terminal = ::isatty(STDIN_FILENO) == 1;
  termios przed{};
  if (terminal && ::tcgetattr(STDIN_FILENO, &przed) == 0) {
    termios bez_echa = przed;
    bez_echa.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &bez_echa);
  }
  std::cerr << "Hasło administratora bazy: " << std::flush;
  std::string haslo;
  const bool jest = static_cast<bool>(std::getline(std::cin, haslo));
  if (terminal) {
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &przed);
    std::cerr << "\n";
  }
  if (!jest || haslo.empty()) return std::nullopt;
  return haslo;
}

int nowy_projekt(int argc, char* argv[]) {
  dira::nowy_projekt_serwera p;
  std::vector<std::string> reszta;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--role" && i + 1 < argc) {
      std::string lista = argv[++i];
      for (size_t od = 0; od <= lista.size();) {
        const size_t przecinek = std::min(lista.find(',', od), lista.size());
        if (przecinek > od) p.role.push_back(lista.substr(od, przecinek - od));
        od = przecinek + 1;
      }
    } else {
      reszta.push_back(a);
    }
  }
  if (reszta.size() < 2 || reszta.size() > 3) {
    std::cerr << "użycie: dirak5-server --nowy-projekt CONNINFO PROJEKT [PLIK.kk5] [--role ROLA,ROLA...]\n";
    return 2;
  }
  p.conninfo = reszta[0];
  p.projekt = reszta[1];
  if (reszta.size() == 3) p.z_pliku = reszta[2];
  // A command line is seen by every user of the machine (ps, /proc): no password in it.
  if (kit::db::conninfo_has_password(p.conninfo)) {
    std::cerr << msg_haslo_w_wierszu << "\n";
    return 2;
  }
  auto w = dira::utworz_projekt_serwera(p);
  if (w.potrzebne_haslo) {
    const auto haslo = haslo_z_terminala();
    if (!haslo) {
      std::cerr << w.tekst << "\n";
      return 1;
    }
    p.conninfo = kit::db::conninfo_with_password(p.conninfo, *haslo);
    w = dira::utworz_projekt_serwera(p);
  }
  (w.ok ? std::cout : std::cerr) << w.tekst << "\n";
  return w.ok ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::cout << uzycie;
    return 0;
  }
  if (argc == 2 && std::string(argv[1]) == "--hash") {
    std::string haslo;
    std::getline(std::cin, haslo);
    std::cout << kit::db::hash_password(haslo) << "\n";
    return 0;
  }
  if (argc >= 2 && std::string(argv[1]) == "--nowy-projekt") return nowy_projekt(argc, argv);
  if (argc != 2 || argv[1][0] == '-') {
    std::cerr << uzycie;
    return 2;
  }
  const auto ustawienia = dira::czytaj_ustawienia_serwera(argv[1]);
  if (!ustawienia) {
    std::cerr << ustawienia.error().text << "\n";
    return 2;
  }
  // The root "rcn" serves the price register: its transactions, counties and outlines.
  const bool rcn = ustawienia->root == "rcn";
  // The root "geo_doc" serves the legal-acts base alone.
  const bool akty = ustawienia->root == "geo_doc";
  auto baza = kit::db::store::open(ustawienia->baza, rcn    ? dira::model_serwera_rcn()
                                                     : akty ? dira::model_serwera_aktow()
                                                            : dira::model_serwera(ustawienia->root));
  if (!baza) {
    std::cerr << "Nie mogę otworzyć bazy " << ustawienia->baza << ": " << baza.error().text << "\n";
    return 1;
  }
  const bool konta = rcn    ? dira::przygotuj_konta_rcn(**baza, ustawienia->konta)
                     : akty ? dira::przygotuj_konta_aktow(**baza, ustawienia->konta)
                            : dira::przygotuj_konta(**baza, ustawienia->konta);
  if (!konta) {
    std::cerr << "Brak kont i brak ustawienia haslo_domyslne: nikt nie mógłby się zalogować.\n";
    return 1;
  }
  kit::db::service_registry uslugi;
  if (akty) {
    dira::dodaj_uslugi_aktow(uslugi, ustawienia->konta);
  } else {
    dira::dodaj_uslugi_serwera(uslugi, ustawienia->konta);
    if (rcn) dira::dodaj_uslugi_rcn(uslugi);
  }

  // Signals are taken by a thread of their own, so that stopping is not done in a handler.
  sigset_t sygnaly;
  sigemptyset(&sygnaly);
  sigaddset(&sygnaly, SIGINT);
  sigaddset(&sygnaly, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &sygnaly, nullptr);

  kit::db::http_server_options opcje;
  opcje.root = ustawienia->root;
  opcje.max_connections = ustawienia->polaczenia;
  opcje.max_per_address = ustawienia->polaczenia_z_adresu;
  opcje.uploads_per_account = ustawienia->wysylki_konta;
  kit::db::http_server serwer(**baza, uslugi, opcje);
  const int port = serwer.start(ustawienia->adres, ustawienia->port, {ustawienia->cert, ustawienia->klucz});
  if (port == 0) {
    std::cerr << "Nie mogę uruchomić serwera na " << ustawienia->adres << ":" << ustawienia->port
              << " (certyfikat, klucz lub adres).\n";
    return 1;
  }
  std::cout << "dirak5-server: https://" << ustawienia->adres << ":" << port << "/" << ustawienia->root << std::endl;
  int sygnal = 0;
  sigwait(&sygnaly, &sygnal);
  serwer.stop();
  return 0;
}
