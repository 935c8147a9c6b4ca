#pragma once
// The commands that change many objects of the open project at once: "Narzędzia" >
// "Anonimizacja danych (usuwa dane osób fizycznych i numery KW)", "Operacje na danych" >
// "Popraw kody projektowanych obiektów GES" and "Uzupełnij TERYT jeśli go brak w
// identyfikatorze działki (dla zaznaczonych działek)", and the administrators' menu "Admin"
// (shown by the account server's administrator right, never by the login's name) with "Popraw
// link urn". Each runs as one operation that one undo gives back (model/naprawy_danych.h).

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "common/ui/rozmowa.h"
#include "kit/db/store.h"

class QMenu;

namespace dira {

class rejestr_ramek;
class Tmainfrm;
struct ramki_rejestrow;

/// What the commands ask of the window around them.
struct uslugi_naprawy {
  rozmowa r;
  /// The TERYT prefix asked for; nothing when cancelled.
  std::function<std::optional<QString>()> podaj_teryt;
  /// The parcels chosen in the parcel list (object ids).
  std::function<std::vector<int64_t>()> zaznaczone_dzialki;
  /// The lists showing objects of the class read them again.
  std::function<void(const std::string& klasa)> po_zmianie;
  /// The map's layer of the class is drawn anew.
  std::function<void(const std::string& klasa)> odswiez_warstwe;
};

inline constexpr const char* msg_naprawa_nieudana =
    "Nie udało się zapisać zmian w projekcie - żaden obiekt nie został zmieniony.";

/// The commands run over project `db` (a local file when `lokalnie`).
void mnu_rodoClick(kit::db::store& db, bool lokalnie, const uslugi_naprawy& u);
void mnu_serwis_popraw_ges_projClick(kit::db::store& db, bool lokalnie, const uslugi_naprawy& u);
void mnu_tools_dz_terytClick(kit::db::store& db, bool lokalnie, const uslugi_naprawy& u);
void mnu_5Click(kit::db::store& db, bool lokalnie, const uslugi_naprawy& u);

/// Puts the commands into the window's menus.
void dodaj_polecenia_naprawy(Tmainfrm& okno, rejestr_ramek& ramki, const ramki_rejestrow& rejestry);

}  // namespace dira
