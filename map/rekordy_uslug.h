#pragma once
// The web map services as records of the account server (documents of the kind "wms"), so
// that the list follows the user from one computer to another and is the same for every
// project. Account 1 keeps the shared default list; any other account its own records, and a
// user without any gets a copy of the defaults, every entry disabled.
//
// A record: Nazwa, Typ "wms", Link (the kind: "WMS", "WMTS", "WFS", "WCS"), minVer (the forced
// EPSG code of a WMS), Visible, NazwaPliku (the service address), Active ("Włącz") and Dane
// (the chosen layers: {"warstwy": [...], "zestaw_macierzy": "..."}). Other fields of an
// existing record are kept: it is read before it is changed.

#include <cstdint>
#include <expected>
#include <vector>

#include "common/blad_serwera.h"
#include "map_service/podklady.h"

namespace kit::db {
class rest_client;
}

namespace dira {

/// The services of the signed-in account `akt_user_id`, ordered by name. A user with no
/// records gets the defaults (those of account 1) stored as his own, disabled. The failed call
/// "dok_list", "dokument1-get" or "dokument1-add" (also without a client).
wynik_serwera<std::vector<usluga_sieciowa>> wczytaj_uslugi_konta(kit::db::rest_client* srv, int akt_user_id,
                                                                 int main_user_id);

/// Stores one service: a new record when its id is below 1, else the record of its id, read
/// first so that its other fields stay. The record's id; the failed call "dokument1-get" or
/// "dokument1-add" (a record no longer on the server is "dokument1-get").
wynik_serwera<int64_t> zapisz_usluge_konta(kit::db::rest_client* srv, const usluga_sieciowa& u, int main_user_id);

/// Removes the record of the service; the failed call "dokument1-del" when the server did not
/// remove it (refused, gone, no answer).
std::expected<void, blad_serwera> usun_usluge_konta(kit::db::rest_client* srv, int64_t id);

}  // namespace dira
