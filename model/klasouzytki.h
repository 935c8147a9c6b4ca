#pragma once
// The land-use members of a parcel (the 2021 flat form): one numbered group per class,
// "EGB_Klasouzytek_n", "OFU_n", "OZU_n", "OZK_n", "powierzchnia#uom_n" and "powierzchnia_n",
// n counting from 1 without gaps. Every writer of these members goes through
// czlony_klasouzytkow, so the numbering, the group marker and the area texts are made in one
// place; only the area's rounding differs by who computed it.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/json/doc.h"

namespace dira {

/// How a class area in hectares becomes its text.
enum class zapis_pola_klasy {
  ha4,             ///< 4 decimals, halves away from zero (classes from the map, SWDE classes)
  wg_dokladnosci,  ///< 2 decimals when the precision is "2" (ares), else 4; halves away from zero
                   ///< (the classes replaced by one "Tp" class)
  po_podziale,     ///< 4 decimals, halves away from zero, then for precision "2" 2 decimals with
                   ///< halves to even (the largest parcel after the one-third rule)
  jak_podano,      ///< the text as typed, unchanged (the object editor)
};

/// One land-use class as written.
struct klasa_uzytku {
  std::string ofu, ozu, ozk;
  double pole = 0;           ///< hectares
  std::string pole_txt;      ///< zapis_pola_klasy::jak_podano: the area text written
  std::string jednostka = "ha";
  bool operator==(const klasa_uzytku&) const = default;
};

/// What the writer makes of the classes besides their order.
struct zapis_klasouzytkow {
  zapis_pola_klasy pole = zapis_pola_klasy::ha4;
  bool dokladnosc_2 = false;   ///< the parcel's area precision is "2" (ares)
  bool puste_kody = true;      ///< an empty OFU/OZU/OZK is written as ""; false leaves it out
  bool znacznik_null = false;  ///< the group marker "EGB_Klasouzytek_n" is null, not ""
  int pierwszy = 1;            ///< the number of the first class (classes added after those stored)
};

/// One member of an attribute document; nullopt a JSON null.
struct czlon_klu {
  std::string nazwa;
  std::optional<std::string> wartosc;
  bool operator==(const czlon_klu&) const = default;
};

/// The parts of a land-use group.
enum class czesc_klasy { znacznik, ofu, ozu, ozk, jednostka, pole };
/// The member name of part `c` of the n-th group ("OFU_3", "powierzchnia#uom_3").
std::string nazwa_klasy(czesc_klasy c, int n);
/// The name of part `c` before its number ("OFU_").
std::string_view prefiks_klasy(czesc_klasy c);

/// The area text of one class.
std::string pole_klasy_txt(const klasa_uzytku& k, const zapis_klasouzytkow& z);

/// The land-use members of the classes, numbered from 1 in their order: the group marker, the
/// three codes, the unit and the area.
std::vector<czlon_klu> czlony_klasouzytkow(std::span<const klasa_uzytku> klasy, const zapis_klasouzytkow& z);

/// The name is a land-use member: it begins with one of the six prefixes.
bool czlon_klasouzytku(std::string_view nazwa);

/// Replaces the land-use members of the attribute document: every member czlon_klasouzytku
/// names goes, the others keep their order, the classes' members are appended. A document
/// that is no object becomes one.
void zapisz_klasouzytki(kit::json::doc& attr, std::span<const klasa_uzytku> klasy, const zapis_klasouzytkow& z);

}  // namespace dira
