/*
 * Turns the result structs of the exports into the Polish sentences the user reads. Each function
 * that takes a result switches on its error code and weaves in the path, counts or details stored
 * there, so the dialogs choose how to show a message but not its wording. Nothing here keeps state
 * or touches a widget. The switches have no default branch: a code without a case drops to the
 * return behind the switch and yields an empty string.
 */
#include "exchange/ui/eksport_komunikaty.h"

namespace dira {

namespace {

std::string cudzyslow(const std::filesystem::path& p) { return "\"" + p.string() + "\""; }

}  // namespace

std::string msg_eksportu(const wynik_eksportu_rejestru& w) {
  switch (w.blad) {
    case blad_eksportu::brak: {
      // The description of shortened values goes on a second line, and only when there is one; an
      // empty description leaves the plain one-line message.
      const std::string przyciete = opis_przycietych(w.przyciete);
      return przyciete.empty() ? "Eksport zakończony." : "Eksport zakończony.\n" + przyciete;
    }
    case blad_eksportu::przerwany: return "Eksport przerwano; utworzone pliki usunięto.";
    case blad_eksportu::brak_katalogu: return "Katalog " + cudzyslow(w.plik) + " nie istnieje.";
    case blad_eksportu::tworzenie:
      return "Nie mogę utworzyć pliku " + cudzyslow(w.plik) + ". Eksport przerwano; utworzone pliki usunięto.";
    case blad_eksportu::zapis:
      return "Błąd zapisu pliku " + cudzyslow(w.plik) + ". Eksport przerwano; utworzone pliki usunięto.";
    case blad_eksportu::zapytanie:
      // Details are put in brackets only when present, so an empty text leaves no "()" behind:
      // "abc" ends the sentence with " (abc).", an empty one with just the full stop.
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

std::string msg_eksportu_shp(const wynik_shp_wlascicieli& w, bool budynki) {
  switch (w.blad) {
    case blad_shp_wlascicieli::brak:
      // The choice between the two literals gives a plain char pointer, which cannot be added to
      // another literal, hence the std::string around it. With budynki false, 12 objects and 30
      // records the text is "Eksport zakończony: działek: 12, rekordów: 30."
      return "Eksport zakończony: " + std::string(budynki ? "budynków: " : "działek: ") + std::to_string(w.obiekty) +
             ", rekordów: " + std::to_string(w.rekordy) + ".";
    case blad_shp_wlascicieli::przerwany: return "Przerwano.";
    case blad_shp_wlascicieli::brak_warstwy:
      // The layer names in these texts are the ones the shapefile dialog looks up on the map;
      // change them together.
      return budynki ? "Na mapie nie ma warstwy budynków (EGB_Budynek)."
                     : "Na mapie nie ma warstwy działek (EGB_DzialkaEwidencyjna).";
    case blad_shp_wlascicieli::brak_katalogu: return "Katalog " + cudzyslow(w.plik) + " nie istnieje.";
    case blad_shp_wlascicieli::zapis:
      return "Nie mogę zapisać pliku " + cudzyslow(w.plik) + (w.szczegoly.empty() ? "" : " (" + w.szczegoly + ")") + ".";
    case blad_shp_wlascicieli::odczyt:
      return "Nie mogę odczytać danych projektu" + (w.szczegoly.empty() ? std::string() : " (" + w.szczegoly + ")") + ".";
  }
  return {};
}

std::string msg_eksportu_tiff(const wynik_tiff& w) {
  switch (w.blad) {
    case blad_tiff::brak:
      return "Zapisano raster " + std::to_string(w.szerokosc) + " x " + std::to_string(w.wysokosc) + " pikseli.";
    case blad_tiff::pusty_zakres: return "Widoczny zakres mapy jest pusty.";
    case blad_tiff::zapis: return "Nie mogę zapisać pliku " + cudzyslow(w.plik) + ".";
    case blad_tiff::przerwany: return "Przerwano - plik nie został zapisany.";
  }
  return {};
}

std::string msg_brak_dostepu(const std::filesystem::path& plik) {
  return "Brak dostępu do pliku " + cudzyslow(plik) + "\nSprawdź czy nie jest on otwarty w innym programie.";
}

}  // namespace dira
