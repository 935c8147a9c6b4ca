#pragma once
// The legal-acts base (dirak5-server under the root "geo_doc"): acts with their journal
// references, links, keywords and descriptions, read by any signed-in account through one named
// operation; no client sends a query.
//
// "akty" (GET): a JSON array, one object per act ordered by name: id, nazwa, kat, skrot, dz_o,
//   dz_j, link_g, link_o, link_j, klucz, uwagi and opis (the member "o" of the act's Opc).

#include "kit/db/schema.h"
#include "kit/db/server.h"
#include "kit/db/store.h"
#include "server/konta.h"

namespace dira {

/// The tables under the root "geo_doc": the accounts' AuthGroup and AuthUser, the acts (Dane)
/// and their documents (Dokument).
kit::db::model model_serwera_aktow();

/// A base without accounts gets the groups "Admin" and "User" and the accounts "Admin" and
/// "User" with the default password, which must be changed first; false when there are none
/// and no default password either.
bool przygotuj_konta_aktow(kit::db::store& server, const ustawienia_kont& ustawienia);

/// The sign-in services and "akty".
void dodaj_uslugi_aktow(kit::db::service_registry& registry, const ustawienia_kont& ustawienia);

}  // namespace dira
