#pragma once
// The objects of a served project as PostGIS sees them, for the office's other GIS tools (QGIS,
// ogr): each Obj row's geometry arrays also as a geometry column in the project's coordinate
// system, written by the server itself from the arrays at every write of them (so in the same
// transaction, whatever writes them), and a view per object class over it.

#include <span>
#include <string>

#include "kit/db/connection.h"
#include "kit/value.h"

namespace dira {

/// Makes the geometry part of the served project's schema when the database has PostGIS, the
/// part is not there yet and the role owns the project's tables (a surveyor's role leaves it to
/// the owner); true also when it leaves it. False when the server refused it.
bool przygotuj_geometrie_serwera(kit::db::connection& db);

/// The served project's objects have their PostGIS geometry.
bool ma_geometrie_serwera(kit::db::connection& db);

/// The database of the connection has the PostGIS extension.
bool serwer_ma_postgis(kit::db::connection& db);

/// The served projects of this version take an object row's PostGIS geometry from its writer
/// (a bulk write that makes it itself) and make it only for rows written without it.
bool geometria_od_piszacego(kit::db::connection& db);

/// The PostGIS geometry that the server makes of an object row's arrays (X northings, Y
/// eastings), byte for byte as the server's own reading gives it: WKB, or with a coordinate
/// system `srid` > 0 the server's extended WKB; empty when the row is left to the server: no
/// geometry, a circle, or rings of several parts (their holes are found by PostGIS).
kit::blob wkb_geometrii_obiektu(std::span<const double> x, std::span<const double> y, int srid = 0);

/// The coordinate system the served project's geometries carry now (in the connection's
/// transaction): 0 when none, or the schema has no geometry of this version.
int uklad_geometrii_serwera(kit::db::connection& db);

}  // namespace dira
