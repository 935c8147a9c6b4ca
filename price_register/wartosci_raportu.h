#pragma once
// The values the one-transaction report of the price register prints: every variable of its
// templates answered from the transaction and the detail tables' current rows, codes as words.

#include <string>
#include <string_view>

#include "price_register/slowniki_rcn.h"
#include "price_register/szczegoly_transakcji.h"

namespace dira {

/// The variable's text for the rows the tables stand on; "" for a variable the templates do
/// not know. Areas are in the user's unit (`metry`: square metres, else hectares) followed by
/// it; a list of codes leaves out the codes that have no words, so that it never ends in ", ".
std::string wartosc_raportu(const transakcja_rcn& t, const szczegoly_rcn& s, std::string_view zmienna, bool metry,
                            wariant_rcn w = wariant_rcn::rejestr);

/// The codes of a column of several (sep_listy_rcn between them) as their words, joined by
/// ", "; codes without words are left out.
std::string lista_kodow(slownik_rcn s, std::string_view kody);
/// The texts of a column of several joined by ", ", empty ones left out.
std::string lista_tekstow(std::string_view teksty);

/// The place of a parcel, building or premises of the project's register: its linked
/// addresses, else what is written on it - town, street and number joined by single blanks
/// (a missing street leaves two), trimmed.
std::string adres_elementu(const kit::mem::table& t, bool z_miejscem = true);

/// The codes of a comma list (a parcel's plan purposes) as their words, joined by ", "; codes
/// without words are left out.
std::string lista_przeznaczen(std::string_view kody);

/// A building's kind in words: the register's kind of the code, else the words of a 2015
/// function code the file keeps beside it ("1110.Dj": "budynek jednorodzinny").
std::string rodzaj_budynku_txt(const std::string& kod, const std::string& opis_funkcji);

/// The area text with its unit, in the user's unit.
std::string pole_z_jednostka(const std::string& pow, const std::string& uom, bool metry);

}  // namespace dira
