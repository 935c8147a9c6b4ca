/*
 * Decides whether an update is due, words the message about it, and fetches and verifies the
 * package. The choice in sprawdz_aktualizacje rests on the version that czytaj_pominieta_wersje
 * reads and zapisz_pominieta_wersje stores. pobierz_aktualizacje leaves a file behind only on the
 * state `pobrany`, so polecenie_instalacji, which merely builds the argument list and checks
 * nothing, must be used after that state alone.
 */
#include "app/aktualizacja.h"

#include <system_error>

#include "app/klucz_aktualizacji.h"
#include "kit/io/ini.h"
#include "kit/io/signature.h"
#include "kit/net/http.h"

namespace dira {

namespace fs = std::filesystem;

namespace {

// A detached signature is a few hundred bytes; a package of the program well under a gigabyte.
constexpr int64_t max_podpis = 64 * 1024;
constexpr int64_t max_pakiet = int64_t{1} << 30;

}  // namespace

// A required update is tested first, so a skipped version cannot silence it. With version 100 and
// `pominieta` 105, an offered 105 gives `nic`, but 106 gives `oferta` again.
krok_aktualizacji sprawdz_aktualizacje(int wersja, int wersja_dostepna, bool wymagana, int pominieta) {
  if (wymagana) return krok_aktualizacji::wymagana;
  if (wersja < wersja_dostepna && pominieta < wersja_dostepna) return krok_aktualizacji::oferta;
  return krok_aktualizacji::nic;
}

int czytaj_pominieta_wersje(const fs::path& opcje_ini) {
  return kit::io::ini_file::load(opcje_ini).read_int("Wersja", "last", 0);
}

bool zapisz_pominieta_wersje(const fs::path& opcje_ini, int wersja) {
  // The existing file is loaded first so that saving changes one value and does not drop the other
  // options.
  auto ini = kit::io::ini_file::load(opcje_ini);
  ini.write("Wersja", "last", std::to_string(wersja));
  return ini.save(opcje_ini);
}

std::string tekst_aktualizacji(int typ, int wersja, int wersja_dostepna, std::string_view strona) {
  const std::string s(strona);
  std::string t = "Twoja wersja programu: " + std::to_string(wersja) + "\nWersja dostępna do pobrania: " +
                  std::to_string(wersja_dostepna) + "\n";
  if (typ == 0)
    return t + "Informacje o aktualizacji możesz znaleźć na stronie " + s +
           " (kliknij \"Informacje o aktualizacji\" aby przejść do strony).\n"
           "W przypadku problemów z aktualizacją automatyczną, możesz zamknąć program i pobrać aktualizację "
           "samodzielnie ze strony " + s + "/pobierz";
  return t + "Ta aktualizacja jest konieczna do dalszej poprawnej pracy programu.\n"
             "Po naciśnięciu \"Aktualizuj\" nastąpi próba aktualizacji programu.\n"
             "Możesz również zamknąć program i pobrać aktualizację samodzielnie ze strony " + s;
}

std::string sciezka_pakietu(bool rcn, bool mini) {
  // `rcn` takes precedence when both flags are set.
  if (rcn) return "/setup_rcn.deb";
  if (mini) return "/setup_mini.deb";
  return "/setup.deb";
}

std::string msg_problem_aktualizacji(std::string_view strona) {
  return "Wystąpił problem z pobraniem pliku aktualizacji programu! Spróbuj zaktualizować program samodzielnie "
         "pobierając aktualną wersję ze strony (" + std::string(strona) + ").";
}

wynik_pobrania_aktualizacji pobierz_aktualizacje(const std::string& adres, const fs::path& plik, std::string_view klucz_pem,
                                    const kit::progress& postep, std::chrono::milliseconds czas) {
  std::error_code ec;
  // The old package goes before any check can return, so no failure below leaves an earlier
  // download that could pass for the new one.
  fs::remove(plik, ec);
  if (klucz_pem.empty()) return {stan_pobrania::brak_klucza, "no update key pinned in this build"};
  // Verified TLS only: a plain address would hand the exchange to whoever sits between.
  if (!adres.starts_with("https://")) return {stan_pobrania::blad, "not an https address: " + adres};
  // Remembers that the user cancelled, since `send` ending early would otherwise look like a
  // network error; hence it is tested before `odp`. Once set it stays set, and an empty `postep`
  // never cancels.
  bool przerwano = false;
  kit::net::request r;
  r.url = adres;
  r.timeout = czas;
  r.save_to = plik;
  r.max_body = max_pakiet;
  r.on_progress = [&](int64_t n, int64_t z) {
    if (postep && !postep(n, z)) przerwano = true;
    return !przerwano;
  };
  const auto odp = kit::net::send(r);
  if (przerwano) {
    fs::remove(plik, ec);
    return {stan_pobrania::przerwany, {}};
  }
  if (!odp.ok()) {
    fs::remove(plik, ec);
    return {stan_pobrania::blad, odp.error};
  }
  kit::net::request s;
  s.url = adres + ".sig";
  s.timeout = czas;
  // The signature is kept in memory, not in a file, so it gets a far smaller bound than the
  // package: 64 * 1024 = 65536 bytes.
  s.max_body = max_podpis;
  const auto podpis = kit::net::send(s);
  if (!podpis.ok() || podpis.status != 200 || podpis.body.empty()) {
    fs::remove(plik, ec);
    return {stan_pobrania::blad, podpis.ok() ? "no signature" : podpis.error};
  }
  const auto wynik = kit::io::verify_detached(plik, std::as_bytes(std::span(podpis.body.data(), podpis.body.size())),
                                              klucz_pem);
  // Anything but `valid` deletes the package. A key that cannot be used is reported as
  // `brak_klucza`, so that it is not mistaken for a package with a wrong signature.
  if (wynik != kit::io::signature_check::valid) {
    fs::remove(plik, ec);
    return {wynik == kit::io::signature_check::bad_key ? stan_pobrania::brak_klucza : stan_pobrania::zly_podpis,
            "signature"};
  }
  return {stan_pobrania::pobrany, {}};
}

std::vector<std::string> polecenie_instalacji(const std::vector<std::string>& wzor, const fs::path& plik) {
  std::vector<std::string> out;
  // Only an argument that is exactly "{plik}" is replaced; one that merely contains it is passed
  // on unchanged. The path stays a single argument even with spaces in it.
  for (const auto& a : wzor) out.push_back(a == "{plik}" ? plik.string() : a);
  return out;
}

std::vector<std::string> domyslny_instalator() { return {"pkexec", "apt-get", "install", "--yes", "{plik}"}; }

std::string_view klucz_aktualizacji() { return klucz_aktualizacji_pem; }

}  // namespace dira
