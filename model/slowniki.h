#pragma once
// Register code tables: codes of land use, buildings, boundary points, subjects, documents
// and rights turned into words, and the parts of a parcel identifier. No project access.

#include <string>
#include <string_view>

namespace dira {

class kodek_obj;

// --- land use ---
/// "Ls-RIIIa": ofu, "-" and ozu when ozu differs from ofu, then ozk.
std::string klu_symbol(std::string_view ofu, std::string_view ozu, std::string_view ozk);
/// "las na gruncie ornym klasy IIIa (Ls-RIIIa)".
std::string klu_opis(std::string_view ofu, std::string_view ozu, std::string_view ozk);
/// Name of a land-use symbol ("grunt orny" for "R"); "" when not listed.
std::string uzytek_nazwa(std::string_view symbol);
/// The name after "na" ("gruncie ornym" for "R"); "" for the other symbols.
std::string uzytek_miejscownik(std::string_view symbol);

// --- identifiers and points ---
/// Part 1 the parcel number, 2 the identifier without it, 3 the map sheet ("" when none).
std::string idd_czesc(std::string_view id, int part);
/// "EGPGS" for stabilisation codes 3-6, "EGPGN" for any other non-empty code.
std::string pkt_gr_znak(std::string_view stabilisation);

// --- buildings ---
/// "garaż (1242)"; "" for a code not listed.
std::string bud_kst_opis(std::string_view code);
/// Text of a 2021 detailed building function code ("1110.Dj").
std::string bud_funkcja_opis(std::string_view code);
std::string bud_funkcja_litera(std::string_view code);
std::string bud_litera_funkcja(std::string_view letter);
std::string bud_material_opis(int code);
std::string bud_status_opis(int code);
std::string pom_rodzaj_opis(std::string_view code);
/// 2015 building function code to text (in a project of the 2021 schemas the code unchanged).
std::string bud_funkcja15_opis(std::string_view code, const kodek_obj& schemat);
/// The text of a building's kind ("rodzajWgKST") in either schema generation: a 2015 code
/// ("110") or a 2021 letter ("m") gives "budynek mieszkalny"; anything else comes back as is.
std::string bud_rodzaj_opis(std::string_view code, const kodek_obj& schemat);
std::string bud_pewnosc_daty_opis(std::string_view code);

/// The caption of a building's main function code as a list shows it: the detailed function
/// ("1110.Dj": "budynek jednorodzinny"), else for a detailed code of the register's form not
/// listed the caption of its class ("1242.Gr": "garaż"); "" for anything else.
std::string bud_funkcja_podpis(std::string_view code);
std::string bud_przyczyna_rozbiorki_opis(std::string_view code);
std::string bud_stan_uzytkowania_opis(std::string_view code);

// --- subjects, documents, rights ---
std::string podm_status_opis(int code);
std::string dok_rodzaj_opis(int code);
std::string rodzaj_prawa_opis(std::string_view code);
std::string rodzaj_wladania_opis(std::string_view code);

}  // namespace dira
