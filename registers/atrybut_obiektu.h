#pragma once
// "Atrybut obiektu": one member of the attributes of stored objects added or changed - of the
// object shown in "Dane" or of every object selected on the map - in one transaction with one
// undo group kept row for row, each changed object's previous version archived first (in 2021
// projects). "KOD" is the object's symbol code (its Kod column). A new scale of an atlas sheet
// frame redraws the frame's rectangle around its centre.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/kontekst.h"
#include "kit/memtable/table.h"

namespace dira {

/// The names the dialog offers for a class: its members in the schema table (columns obiekt,
/// name, type) in table order, without the identity and life-cycle members and the associations
/// (a type holding "PropertyType" but not "gml:"), and "OFU_PROJ" after them for a class with
/// idDzialki. Empty without a table.
std::vector<std::string> nazwy_atrybutow(const kit::mem::table* txsd, std::string_view typ);

/// The value edited: for "KOD" the object's symbol code, else the member's text ("" when the
/// object or the member is missing).
std::string wartosc_atrybutu(kit::db::store& db, int64_t id, std::string_view nazwa);

struct zmiana_atrybutu {
  bool edycja = false;  ///< change a member the object has (else add it or set it)
  std::string nazwa, wartosc;
  std::string czas;  ///< the ISO time stamp of the versions ("2026-12-19T10:00:00")
  bool lokalnie = true;  ///< a local project file (synchronous writes off during the run)
};

struct wynik_atrybutu {
  bool zapisano = false;         ///< the transaction went through (false: nothing changed)
  std::vector<int64_t> zmienione;  ///< the objects written
  std::vector<int64_t> ramki;      ///< the atlas sheet frames redrawn (to reload on the map)
  std::string grupa;             ///< the undo group's key ("" when nothing was written)
};

/// The undo group's names in the map's undo list.
inline constexpr std::string_view nazwa_edycji_atrybutu = "Edycja atrybutów obiektu";
inline constexpr std::string_view nazwa_dodania_atrybutu = "Dodanie atrybutu obiektu";

/// Applies the change to each object of `ids` that exists. Edit mode leaves an object without
/// the member (or without attributes) as it is; add mode sets the member or appends it.
wynik_atrybutu zmien_atrybut(const kontekst& k, const std::vector<int64_t>& ids, const zmiana_atrybutu& z);

}  // namespace dira
