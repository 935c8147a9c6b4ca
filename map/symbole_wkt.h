#pragma once
// Drawn symbols of point objects from well-known-text definitions kept on the account server
// (member "symb" of the option record of account 1): a small figure of lines and rings placed
// at each point of an object, turned by the object's angle and stored as redaction rows
// ("RED_" + code, Redakcja = the object's id) of the open project.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/memtable/table.h"

namespace dira {

/// The definition text of the server; "" when there is no record, no Opc or no "symb" (a
/// failed call shows the server helpers' toast).
std::string definicje_symboli_serwera();

/// Fills `tabela` (kod, wkt, wktp; index "kod") from a definition text: records of three lines
/// (code, line part, polygon part). A code whose part behind its first "_" ends with "a" or
/// "b" is also stored as head + "_0" + rest. In a 2021 project only the 2021 codes of the
/// fixed table, each with the definition of its 2015 code.
void symbole_wczytaj(kit::mem::table& tabela, std::string_view tekst, bool gml2021);

/// Places the symbol of `kod` at every point of the stored object `id`, with the definitions
/// of `tekst`; objects that are not point objects and codes without a definition get nothing.
/// The number of rows added.
int symbol_wkt_generuj(int64_t id, const std::string& kod, std::string_view tekst);
/// As above with the server's definitions and the project's schema generation.
int symbol_wkt_generuj(int64_t id, const std::string& kod);

}  // namespace dira
