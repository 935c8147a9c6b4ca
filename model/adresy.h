#pragma once
// Addresses of parties and places as one line of text, and as the address columns of an
// owners table row. An address is an object of the project that a party or a building
// links to; a party's links name its main and correspondence addresses by role.

#include <string>
#include <string_view>

#include "common/kontekst.h"
#include "kit/json/doc.h"

namespace kit::mem {
class table;
}

namespace dira {

/// The parts of the main address adres_podmiotu formatted, for a caller that wants them apart.
struct adres_czesci {
  std::string ulica, nr, nrl, kod, msc;
};

/// The address as one line: "Kwiatowa 5 m.3; 00-001 Warszawa". A street containing "brak
/// ulicy" counts as none; a country other than Polska is appended; an empty result gives the
/// own name. With the user setting k.opcje_usera.nazwa_wlasna the own name goes before the
/// street.
std::string adres_txt(const kontekst& k, std::string_view ulica, std::string_view nr, std::string_view nrl, std::string_view kod,
                      std::string_view msc, std::string_view poczta, std::string_view nazwa_wlasna,
                      std::string_view kraj);

/// The party's address line, followed by "; koresp.: " and its correspondence address when it
/// has one. With an empty gml_id the addresses are found through the party's links by role
/// (for "adresPodmiotu" every main-address role is tried); with a gml_id no correspondence
/// address is looked for. Reads the project k.Database ("" without one). `czesci`, when given,
/// gets the parts of the main address (all empty when it has none).
std::string adres_podmiotu(const kontekst& k, std::string_view gml_id, std::string_view rola,
                           const kit::json::doc* links, adres_czesci* czesci = nullptr);

/// Writes the address columns of the table's current row (ulc, nra, nrl, kod, msc, nzwlasna,
/// kraj and the correspondence columns ulck ... krajk); the caller appends and posts the row.
/// With koresp_jako_glowny a found correspondence address also fills the main columns.
/// The result is always empty.
std::string adres_do_wlasc(const kontekst& k, std::string_view gml_id, std::string_view rola,
                           const kit::json::doc* links, kit::mem::table& table, bool koresp_jako_glowny);
/// adres_do_wlasc and then adres_podmiotu of the party's links by role (no gml_id), each
/// address read once; returns adres_podmiotu's line.
std::string adres_do_wlasc_i_linia(const kontekst& k, std::string_view rola, const kit::json::doc* links,
                                   kit::mem::table& table, bool koresp_jako_glowny);

}  // namespace dira
