#pragma once
// A served project made on the office's PostgreSQL, so that an office can start: its schema
// with the functions the project's SQL needs, the project's tables, the rows of a local
// project when one is given, and the rights of the surveyors' roles. Made whole or not at all.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/db/connection.h"

namespace dira {

struct nowy_projekt_serwera {
  std::string conninfo;           ///< libpq's conninfo of a role that may create schemas in the database
  std::string projekt;            ///< the project's name: the schema (small letters, digits, "_")
  std::filesystem::path z_pliku;  ///< a local project copied into it; empty: an empty project
  std::vector<std::string> role;  ///< the surveyors' roles that read and write it
};

struct wynik_projektu_serwera {
  bool ok = false;
  std::string tekst;     ///< what was made, or why nothing was
  int64_t wiersze = 0;   ///< rows copied from the local project
  /// The server asked for a password that neither the conninfo nor ~/.pgpass (PGPASSFILE) gave.
  bool potrzebne_haslo = false;
};

/// Told after a project made on a database without PostGIS (it works, but other GIS tools see no geometry).
inline constexpr const char* msg_brak_postgis =
    "Baza danych nie ma rozszerzenia PostGIS, więc inne programy GIS (QGIS, ogr) nie zobaczą geometrii obiektów; "
    "projekt działa bez niej. Administrator bazy może dodać rozszerzenie (CREATE EXTENSION postgis), a geometria "
    "powstanie przy najbliższym otwarciu projektu przez jego właściciela.";

/// Lets a surveyor's role read and write the served project (the schema `projekt`) made by
/// the connection's role: its tables, their ID counters, and read the class views, the later
/// ones too. False when the server refused it or a name is no plain identifier.
bool nadaj_prawa_geodety(kit::db::connection& db, const std::string& projekt, const std::string& rola);

/// Refuses a name that is no plain identifier, a project that is already there, a local file
/// that is no project; on any failure the schema made so far is dropped again.
wynik_projektu_serwera utworz_projekt_serwera(const nowy_projekt_serwera& p);

}  // namespace dira
