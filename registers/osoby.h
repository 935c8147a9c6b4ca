#pragma once
// The tables of the parties panel: the subjects of the register (tos) and the parcels,
// buildings and premises the subject in focus owns or holds (tos_dz), read through
// model/obiekty_podmiotu.

#include <string_view>

#include "common/kontekst.h"
#include "kit/memtable/table.h"

namespace dira {

/// tos: id, typ, gml_id, nazwa, ojma, pesel, nip, adres (250 characters each but the ids).
void def_tab_osoby(kit::mem::table& t);
/// Fills tos (defined by def_tab_osoby) with the project's persons, institutions and group
/// subjects, ordered by name; false without a project (the table is left empty).
bool zaladuj_osoby(const kontekst& k, kit::mem::table& t);

/// tos_dz: id (auto), idd / idb / idl (the parcel's, building's or premises' row id; one of them
/// set, the others 0), nr, obr, jr (100 characters), typ ("właściciel", "władający") and rodzaj
/// ("działka", "budynek", "lokal").
void def_tab_osoby_dz(kit::mem::table& t);
/// Fills tos_dz (defined by def_tab_osoby_dz) with what the subject of that GML id owns or
/// holds, one row per share, unit and object; nothing for an empty id.
void zaladuj_osoby_dz(const kontekst& k, std::string_view gml_id, kit::mem::table& t);

}  // namespace dira
