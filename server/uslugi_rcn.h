#pragma once
// The price-register server's named operations, for the accounts whose group has the right
// "rejestr_cen":
//
// "rcn_liczba" (PUT, body: a filter, price_register/filtr_rcn.h): {"liczba": N}, the
//   transactions the filter chooses.
// "rcn_transakcje" (PUT, body {"filtr": {...}, "po_id": ID, "ile": N}): the next page of the
//   chosen transactions after the row ID (N at most 5000, 1000 when not given), ordered by row:
//   {"wiersze": [{"ID", "TId", "Teryt", "Data", "Attr", "X", "Y", "Tag", "DataImp", "GML_id",
//   "Woj", "Pow", "Gmi"}], "koniec": bool}. A filter choosing more than limit_pobierania
//   transactions is refused (413) with msg_za_duzo_danych.
// "rcn_powiaty" (GET): {"powiaty": [{"Teryt", "Woj", "Nazwa", "LTrans", "Data",
//   "DataLastTrans"}]}, the state of the data per county.
// "rcn_obrys" (GET, ?idd=): {"X": [...], "Y": [...]}, the outline of a parcel or building
//   (404 when the server has none; an identifier of 13 characters or fewer is refused, 400).
//
// A malformed filter is refused (400) with its reason; an account without the right gets 403.

#include <string_view>

#include "kit/db/schema.h"
#include "kit/db/server.h"
#include "server/konta.h"

namespace dira {

inline constexpr std::string_view prawo_rejestru_cen = "rejestr_cen";
inline constexpr int rcn_strona_max = 5000;

void dodaj_uslugi_rcn(kit::db::service_registry& registry);

/// The tables dirak5-server keeps under the root "rcn": the server model's with the outlines.
kit::db::model model_serwera_rcn();
/// A server file without accounts gets "Admin" (group "Admin", with the right "rejestr_cen"),
/// whose password is the default one and must be changed first; false when there are none
/// and no default password either.
bool przygotuj_konta_rcn(kit::db::store& server, const ustawienia_kont& ustawienia);

}  // namespace dira
