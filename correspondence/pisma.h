#pragma once
// Letters of the address list: the values of a template's merge fields for a party (its row,
// its parcels, the project's work information, the user's information fields, the other
// parties of its letter), one merged letter per party kept in its row and in Adr.Pismo, and
// letters joined into one document for printing and saving.
//
// Texts are UTF-8 throughout, and every HTML value declares UTF-8 and escapes the names and
// addresses it holds.

#include <QByteArray>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/kontekst.h"
#include "kit/memtable/table.h"
#include "kit/text/rich_document.h"
#include "kit/value.h"

namespace dira {

/// One party of a letter's group as the group fields list it.
struct osoba_pisma {
  int64_t id = 0;
  std::string nazwa, adres, nr_dz, obreb, id_dz;
  int typ_adr = -1;  ///< 1 a party of the main parcel, 0 of a neighbouring one
  int poz = 0;       ///< the row's place in the list
  kit::value godz;
};

/// The parties a letter of the current row of `tadr` speaks of, ordered by name: with
/// `grupami` (the list grouped by main parcel) the rows of its main parcel (the same iddg,
/// compared as a whole text), else every row. The cursor stays where it is.
std::vector<osoba_pisma> grupa_pisma(kit::mem::table& tadr, bool grupami);

/// A row's address on one line: street, house number and " m." flat, "; ", postcode, town.
std::string adres_wiersza(std::string_view ulica, std::string_view nra, std::string_view nrl, std::string_view kod,
                          std::string_view miasto);

/// A row selected in the address-list grid: its main parcel, its kind and its parcel numbers.
struct zaznaczony_adr {
  std::string iddg, typ_adr, nr_dz;
};

/// What the fields read besides the project k.Database, the option store k.opcje and the main
/// map k.mapa (its parcel layer for the neighbours found on the map).
struct zrodla_pisma {
  /// The user-defined information fields: one row of n1/v1, n2/v2 ... (may be null).
  kit::mem::table* tuser_info = nullptr;
  /// Today for "akt_data"; the clock's date when below day 100.
  kit::date_time dzis{};
  /// The parties of the letter (grupa_pisma of the row being merged).
  std::vector<osoba_pisma> grupa;
  /// The map picture of the party's parcel objects: a PNG of width x height metres on paper
  /// with the parcels outlined in red when asked; nothing when it cannot be drawn.
  std::function<std::optional<std::filesystem::path>(const std::vector<int64_t>& id_obj, double szer_m, double wys_m,
                                                     bool obwodka)>
      rysunek_mapy;
  /// The rows selected in the address-list grid, in the grid's selection order.
  std::vector<zaznaczony_adr> zaznaczone_adr;
  /// The parcel identifiers selected in the parcel list, in its selection order.
  std::vector<std::string> zaznaczone_dz;
};

using wartosc_pola = kit::text::rich_document::merge_value;

/// The value of the merge field `nazwa` for the current row of `tadr`; nothing for a name no
/// rule knows, and for "dz_adr", the "nr_jr" family and "dodi_" pictures whose record or
/// picture is missing (the field then leaves nothing).
std::optional<wartosc_pola> pole_pisma(const kontekst& k, kit::mem::table& tadr, std::string_view nazwa,
                                       const zrodla_pisma& z);

/// A parcel of the main map's layer EGB_DzialkaEwidencyjna touching one of the parcels searched.
struct sasiad_mapy {
  int64_t id_obj = 0;
  std::string szukana;  ///< the identifier of the parcel it touches
};
/// The parcels of the main map's parcel layer whose boundary meets that of one of the parcels
/// `idd` while their interiors stay apart, found through the layer's box query around each:
/// each once, in the order of the parcels searched and then of the layer; the parcels searched
/// are never their own neighbours. Nothing without a map or a parcel layer.
std::vector<sasiad_mapy> sasiedzi_na_mapie(const kontekst& k, const std::vector<std::string>& idd);

/// The merge fields a template editor offers, by submenu: the party's parcels, the main and
/// neighbouring parcels of its group, the parcels touching on the map, the other parties'
/// parcels, the selections and the other parties. A field no rule fills is not offered.
struct pole_menu {
  std::string pole, podpis;
};
struct podmenu_pol {
  std::string podpis;
  std::vector<pole_menu> pola;
};
const std::vector<podmenu_pol>& menu_pol_pism();

/// A user table's definition: columns "^"-separated, each its header, cell pattern, width in
/// percent, bold header and bold cells "|"-separated; a "|", "^" or backslash inside a text
/// is written behind a backslash, so that it stays the text's own.
struct kolumna_tabelki {
  std::string nazwa, tekst;
  int szer = 10;
  bool nazwa_bold = false, tekst_bold = false;
  friend bool operator==(const kolumna_tabelki&, const kolumna_tabelki&) = default;
};
std::string definicja_tabelki(const std::vector<kolumna_tabelki>& kolumny);
/// The columns of a definition; a width that is no whole number is 10.
std::vector<kolumna_tabelki> kolumny_tabelki(std::string_view definicja);

/// The name of a map-picture field: "dodi_" width "_" height "_" 1 or 0, in centimetres with
/// one decimal and a point ("dodi_12.0_9.5_0").
std::string pole_rysunku_mapy(double szer_cm, double wys_cm, bool obwodka);

// ---------------------------------------------------------------- making letters

/// Whose letters a run makes (the numbers of the menu's items).
enum class adresaci_pism { sasiednie = 0, glowne = 1, wszystkie = 2, zaznaczone = 3 };
/// Whether a row is among those the address-list grid has marked.
using zaznaczenie_adr = std::function<bool(int64_t id)>;

/// Whether the current row belongs to a run for these addressees ("Do wysyłki" not looked at).
bool wiersz_pism(kit::mem::table& tadr, adresaci_pism a, const zaznaczenie_adr& zaznaczona);
/// Whether a row of the run already holds a letter.
bool sa_pisma(kit::mem::table& tadr, adresaci_pism a, const zaznaczenie_adr& zaznaczona);
/// Empties the letters of the run's rows in the list and in the project, without storing the
/// rest of the rows; false when the project refused (the list is emptied anyway).
bool usun_pisma(kit::db::store& db, kit::mem::table& tadr, adresaci_pism a, const zaznaczenie_adr& zaznaczona);
/// Empties every letter of the list, each row stored the usual way (its before_post).
void usun_wszystkie_pisma(kit::mem::table& tadr);

struct wynik_pism {
  int pisma = 0;         ///< letters made
  bool zapisane = true;  ///< false when the project refused the letters (the list keeps them)
  bool przerwane = false;
  /// Pictures the template names but does not carry (a local file, file://, a remote address),
  /// left out of every letter: each name once.
  std::vector<std::string> pominiete_obrazy;
};

/// Told when pictures were left out of a letter (kit::text::rich_document::dropped_pictures).
std::string msg_pominiete_obrazy(const std::vector<std::string>& nazwy);
/// The names of the pictures a document left out, for msg_pominiete_obrazy.
std::vector<std::string> pominiete_obrazy(const kit::text::rich_document& d);
/// Merges the template for every row of the run marked "Do wysyłki", in the list's order: a
/// row without a letter gets the merged one, a row with one gets it appended after a page
/// break. The letters go into the project in one batch; the rest of the rows is not stored.
/// `z.grupa` is filled per row; the cursor ends where it started.
wynik_pism generuj_pisma(const kontekst& k, kit::mem::table& tadr, const QByteArray& szablon, adresaci_pism a,
                         const zaznaczenie_adr& zaznaczona, bool grupami, zrodla_pisma z,
                         const kit::progress& postep = {});

/// The letters of the rows of those ids, in that order, appended to `out`, each on a new page;
/// empty letters and unknown ids are left out. How many were joined. The cursor stays.
int polacz_pisma(kit::mem::table& tadr, const std::vector<int64_t>& ids, kit::text::rich_document& out);

/// The file with the extension `ext` (".pdf"): kept when its extension is that in any ASCII
/// case, replaced otherwise.
std::filesystem::path plik_z_rozszerzeniem(const std::filesystem::path& plik, std::string_view ext);

}  // namespace dira
