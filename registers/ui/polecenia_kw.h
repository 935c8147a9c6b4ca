#pragma once
// The main window's commands over land-register numbers and new parcel numbers:
// - "Narzędzia" > "Podziały/łączenie działek" > "Zmiana numerów tymczasowych podzielonych
//   działek": the layer of the new parcels chosen on the main map, then "Numery nowych działek";
// - "Narzędzia" > "Operacje na danych" > "Zmień numer KW w bazie danych EGiB" (with a project);
// - the KW choosers of the land-register viewer's "EKW" menu (parcels, buildings, premises),
//   which hand the chosen number to the viewer's page;
// - "Zmień KW" of a viewer page: the replacement preset with the page's numbers.
// The submenus are found by name or made, so other subsystems may add to them.

#include <QString>
#include <filesystem>
#include <functional>

#include "registers/ui/wybierz_kw_dlg.h"

class QMenu;
class QWidget;

namespace dira {

class rejestr_ramek;

struct kontekst_polecen_kw {
  QWidget* okno = nullptr;              ///< parent of the dialogs
  const rejestr_ramek* ramki = nullptr; ///< "fgis" lists the layers, "fdzialki" reloads after a save
  std::filesystem::path dir_user;       ///< the import window's settings
  QString tytul;                        ///< caption of the messages
};

/// The submenu of `menu` with that object name, made with that caption when absent.
QMenu* podmenu(QMenu* menu, const char* nazwa, const QString& tytul);

/// Adds the new parcel numbers and the KW replacement to the tools menu.
void dodaj_polecenia_kw(QMenu* narzedzia, kontekst_polecen_kw k);

/// The registers' commands of the main window through its registry: the WZDE text of the
/// parcels marked in the parcel list ("Eksport", after the parcels' text export), the
/// commands of dodaj_polecenia_kw ("Narzędzia") and the buildings panel's id file ("Narzędzia"
/// > "Operacje na danych" > "Eksportuj identyfikatory budynków do pliku tekstowego").
void dodaj_polecenia_rejestrow(rejestr_ramek& ramki, kontekst_polecen_kw k);

/// Adds "Sprawdź KW - wybierz numer z listy" and the building and premises choosers to `ekw`;
/// without a project they say so, else a number chosen goes to `otworz` (the viewer's page).
void dodaj_wybor_kw(QMenu* ekw, QWidget* okno, const QString& tytul,
                    std::function<void(const wybrany_numer_kw&)> otworz);

/// "Zmień KW" of a viewer page: the replacement dialog with the number as stored (`kw_egib`)
/// and the page's number; true when a number was replaced. Nothing without a project.
bool zmien_kw_ze_strony(QWidget* okno, const QString& kw_egib, const QString& kw);

}  // namespace dira
