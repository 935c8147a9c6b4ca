#pragma once
// Moving the objects selected on the map to another layer, that is another class (Obj.Typ), or
// copying their geometry as new objects of that class. Objects that become register objects
// ("EGB_", "BDZ_", "OT_", "GES_") get a new identity, symbol code and redaction; labels and
// leader lines that named a moved object's old GML_Id name its new one. The whole change is
// one operation with its undo group kept row for row.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

#include "common/kontekst.h"

namespace dira {

class odczyty_obiektow;

inline const char* nazwa_grupy_zmiany_warstwy = "Zmiana warstwy obiektów";

/// The question asked once before the change.
QString pytanie_zmiany_warstwy(const QString& nowa, bool kopia);

/// The objects among `ids` whose class is not `nowa` already (those the change touches).
std::vector<int64_t> do_zmiany(kit::db::store& db, const std::vector<int64_t>& ids, const QString& nowa);

/// The objects among `ids` no longer in the project (deleted by someone else since the map read
/// them), each once, in the order given.
std::vector<int64_t> usuniete_z_projektu(kit::db::store& db, const std::vector<int64_t>& ids);

/// What the surveyor is told of the objects a change skipped because they were gone.
QString komunikat_pominietych(size_t liczba);

struct wynik_zmiany_warstwy {
  bool zapisane = false;
  std::vector<int64_t> obiekty;  ///< the moved objects, or the new copies, in the order given
  QStringList klasy;             ///< the classes whose layers changed, each once
  bool brak_teryt = false;       ///< a new identity lacked the project's TERYT (msg_brak_teryt)
  std::string grupa;             ///< the key of its undo group
  int64_t zmieniony = 0;         ///< refused: moved, but stored by someone else since the map read it
  std::vector<int64_t> pominiete;  ///< skipped: gone from the project (deleted by someone else)
};

/// Moves (kopia false) or copies the objects `ids` of the project k.Database to class `nowa`;
/// objects already of that class are skipped. A copy holds the source's X and Y, an empty
/// Attr, Visible true and the map number `dodi` of the map it was made on. Nothing is written
/// when a step fails. With the map's stamps `odczyty`, an object to move that someone else
/// stored since the map read it refuses the whole change (a copy rewrites nothing). An object
/// deleted meanwhile is skipped, the others changed, and listed in wynik.pominiete.
wynik_zmiany_warstwy zmien_warstwe(const kontekst& k, const std::vector<int64_t>& ids, const QString& nowa,
                                   bool kopia, int dodi, const odczyty_obiektow* odczyty = nullptr);

/// The classes a user may choose as the target: the schema's classes with a geometry, then the
/// map's layers not among them (working layers left out), each once.
QStringList cele_zmiany_warstwy(const std::vector<std::string>& klasy_schematu, const QStringList& warstwy_mapy);

}  // namespace dira
