/*
 * Turns the shortened field names of a template into full attribute names. A name is first checked
 * against a short list of fields to leave out, then looked up in a table of cut names, and
 * otherwise returned as given. Both lookups compare whole names and respect case.
 */
#include "model/nazwy_pol_szablonu.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace dira {

namespace {

// The template's field names cut at 25 characters and the attributes they stand for.
constexpr std::pair<std::string_view, std::string_view> nazwy_pol[] = {
    {"poczatekGoryKolejnejSkarp", "poczatekGoryKolejnejSkarpy"},
    {"podstawaPrawnaUtworzeniaW", "podstawaPrawnaUtworzeniaWersjiObiektu"},
    {"informacjaODokladnRepreze", "informacjaODokladnReprezentacjiPola"},
    {"inneDokumentyOkreslajaceP", "inneDokumentyOkreslajacePrawa"},
    {"dzialkaObjetaFormaOchrony", "dzialkaObjetaFormaOchronyPrzyrody"},
    {"klasouzytekWGranicachDzia", "klasouzytekWGranicachDzialki"},
    {"punktGranicyJednostkiEwid", "punktGranicyJednostkiEwidencyjnej"},
    {"numerNajnizszejKondygnacj", "numerNajnizszejKondygnacji"},
    {"numerNajwyzszejKondygnacj", "numerNajwyzszejKondygnacji"},
    {"budynekZWyodrebnionymBlok", "budynekZWyodrebnionymBlokiemBudynku"},
    {"lacznaPowUzytkLokaliNiewy", "lacznaPowUzytkLokaliNiewyodrebnionych"},
    {"lacznaPowUzytkowaLokaliWy", "lacznaPowUzytkowaLokaliWyodrebnionych"},
    {"powierzchniaUzytkowaBudy1", "powierzchniaUzytkowaBudynkuWgProjektuBudowlanego"},
    {"powierzchniaUzytkowaBudy", "powierzchniaUzytkowaBudynkuZObmiarow"},
    {"powierzchniaUzytkowaPomie", "powierzchniaUzytkowaPomieszczenPrzynaleznychDoLokali"},
    {"stopienPewnosciUstalenia1", "stopienPewnosciUstaleniaDatyPrzebudowy"},
    {"budynekGotowyNaSzybkiInte", "budynekGotowyNaSzybkiInternet"},
    {"liczbaKondygnacjiNadziemn", "liczbaKondygnacjiNadziemnych"},
    {"liczbaKondygnacjiPodziemn", "liczbaKondygnacjiPodziemnych"},
    {"liczbaUjawnionychSamodzie", "liczbaUjawnionychSamodzielnychLokali"},
    {"dataOddaniaDoUzytkowaniaB", "dataOddaniaDoUzytkowaniaBudynku"},
    {"informacjaDotyczacaCzesci", "informacjaDotyczacaCzesciBudynku"},
    {"liczbaLokaliOOkreslonejLi", "liczbaLokaliOOkreslonejLiczbieIzb"},
    {"dzialkaZabudowanaBudynkie", "dzialkaZabudowanaBudynkiem"},
    {"liczbaMieszkanZPonad10izb", "liczbaMieszkanZPonad10izbami"},
    {"rodzajObiektuZwiazanegoZB", "rodzajObiektuZwiazanegoZBudynkiem"},
    {"rodzajObiektuZwiazanegozB", "rodzajObiektuZwiazanegoZBudynkiem"},
    {"bladPolozeniaWzgledemOsno", "bladPolozeniaWzgledemOsnowy"},
    {"czyPunktNalezyDoSpornejGr", "czyPunktNalezyDoSpornejGranicy"},
    {"budynekZElementamiZwiazan", "budynekZElementamiZwiazanymi"},
};
// Matched exactly: "Kod" is left out, while "kod" would be returned as an attribute name.
constexpr std::string_view pola_pominiete[] = {"Ozn", "Kod", "DATA_UTWORZENIA", "DATA_MODYFIKACJI"};

}  // namespace

// An empty result tells the caller to leave the field out. A name that was short enough not to be
// cut needs no table row, because it falls through to the last return.
std::string pelna_nazwa_pola(std::string_view nazwa) {
  if (std::find(std::begin(pola_pominiete), std::end(pola_pominiete), nazwa) != std::end(pola_pominiete)) return {};
  // Whole names are compared, not beginnings. So "powierzchniaUzytkowaBudy" and
  // "powierzchniaUzytkowaBudy1" lead to two different attributes whatever their order in the
  // table. Two rows may also share one attribute, as the spellings ending in "ZB" and "zB" do.
  for (const auto& [krotka, pelna] : nazwy_pol)
    if (krotka == nazwa) return std::string(pelna);
  return std::string(nazwa);
}

}  // namespace dira
