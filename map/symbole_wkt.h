#pragma once
// Drawn symbols of point objects from well-known-text definitions kept on the account server
// (member "symb" of the option record of account 1): a small figure of lines and rings placed
// at each point of an object, turned by the object's angle and stored as redaction rows
// ("RED_" + code, Redakcja = the object's id) of the project handed in.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/blad_serwera.h"
#include "common/kontekst.h"
#include "kit/memtable/table.h"
#include "model/rekordy.h"

namespace kit::db {
class rest_client;
}

namespace dira {

/// The definition text of the account server `srv`; "" when there is no server, no record, no
/// Opc or no "symb"; the failed call when the call fails.
wynik_serwera<std::string> definicje_symboli_serwera(kit::db::rest_client* srv);

/// Fills `tabela` (kod, wkt, wktp; index "kod") from a definition text: records of three lines
/// (code, line part, polygon part). A code whose part behind its first "_" ends with "a" or
/// "b" is also stored as head + "_0" + rest. In a 2021 project only the 2021 codes of the
/// fixed table, each with the definition of its 2015 code.
void symbole_wczytaj(kit::mem::table& tabela, std::string_view tekst, const kodek_obj& schemat);

/// Places the symbol of `kod` at every point of the stored object `id` of the project
/// k.Database (of k's schema generation), with the definitions of `tekst`; objects that are not
/// point objects and codes without a definition get nothing. The number of rows added.
int symbol_wkt_generuj(const kontekst& k, int64_t id, const std::string& kod, std::string_view tekst);

}  // namespace dira
