#include "exchange/ui/eksport_komunikaty.h"

namespace dira {

namespace {

std::string cudzyslow(const std::filesystem::path& p) { return "\"" + p.string() + "\""; }

}  // namespace

std::string msg_eksportu(const wynik_eksportu_rejestru& w) {
  switch (w.blad) {
    case blad_eksportu::brak: return "Eksport zakończony.";
    case blad_eksportu::przerwany: return "Eksport przerwano; utworzone pliki usunięto.";
    case blad_eksportu::brak_katalogu: return "Katalog " + cudzyslow(w.plik) + " nie istnieje.";
    case blad_eksportu::tworzenie:
      return "Nie mogę utworzyć pliku " + cudzyslow(w.plik) + ". Eksport przerwano; utworzone pliki usunięto.";
    case blad_eksportu::zapis:
      return "Błąd zapisu pliku " + cudzyslow(w.plik) + ". Eksport przerwano; utworzone pliki usunięto.";
    case blad_eksportu::zapytanie:
      return "Nie mogę odczytać danych projektu" + (w.szczegoly.empty() ? std::string() : " (" + w.szczegoly + ")") + ".";
  }
  return {};
}

std::string msg_eksportu_txt(const wynik_txt& w) {
  switch (w.blad) {
    case blad_txt::brak: return "Eksport zakończony.";
    case blad_txt::przerwany: return "Eksport przerwano; plik pozostał bez zmian.";
    case blad_txt::zapis: return "Nie mogę zapisać pliku " + cudzyslow(w.plik) + ".";
    case blad_txt::odczyt: return "Nie mogę odczytać danych projektu.";
  }
  return {};
}

std::string msg_brak_dostepu(const std::filesystem::path& plik) {
  return "Brak dostępu do pliku " + cudzyslow(plik) + "\nSprawdź czy nie jest on otwarty w innym programie.";
}

}  // namespace dira
