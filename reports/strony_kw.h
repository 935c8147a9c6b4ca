#pragma once
// The reading of the land-register pages a project keeps (documents of kind 3, stored by the
// WWW tab): for one KW its pages in their order, section by section, into the texts of one
// row of the KW table (trap). A plain text walker keyed to the labels of the public viewer's
// pages; a page of another layout gives empty texts. Every loop consumes the text it walks,
// so no page, however broken, keeps the reading from ending. No widgets, no messages.
//
// A "list" text holds one value per line, each line ended by CR LF (the trailing ones of
// nr_dz, pow_ew, polozenie, rodzaj, wlasc, podstawa, dzial3 and dzial4 are removed at the end).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kit::db {
class store;
}

namespace dira {

/// One KW's row of the KW table as its pages give it.
struct wiersz_trap_kw {
  std::string kw;
  std::optional<int> rodzaj_kw;  ///< 0 land, 2 premises; none without a section I-O page
  std::string idd, pow_nier, ulica, nr_bud, nr_lok, przezn_lok, opis_lok, opis_pom_przyn, kondygnacja;
  std::string nr_dz, pow_ew, polozenie, polozenie_all, nr_kw_dawnej, sposob_korz, rodzaj, wlasc;
  std::string podstawa, podstawa1, podstawa1sp, podstawa2, podstawa3, podstawa4;
  std::string podstawa1_pelna, podstawa1sp_pelna, podstawa2_pelna, podstawa3_pelna, podstawa4_pelna;
  std::string dzial3, dzial3_bez_podstawy, dzial4, dzial4_bez_podstawy, dzial1sp, dzial4_rodzaj;
  bool operator==(const wiersz_trap_kw&) const = default;
};

/// The identifier of parcel number `nr` of KW `kw` when its page does not give one (the
/// project's lookup: "" when no parcel matches).
using identyfikator_dzialki_kw = std::function<std::string(std::string_view kw, std::string_view nr)>;

/// The HTML table of `ht` holding the text `tt`: from the nearest "<table" before its first
/// occurrence up to (without) the first "</table>" after that start (to the end without one);
/// "" when the text does not occur or no "<table" precedes it.
std::string tabela_z_tekstem(std::string_view ht, std::string_view tt);

/// A parcel's area in hectares from the text of its area cell: the number written before the
/// first " HA" (hectares) or else before the first " M2" (square metres, divided by 10,000),
/// digit groups parted by single blanks read as one number ("1 234 M2"), written with 4
/// decimals and a point ("0,1234 HA", "1234 M2" and "1 234 M2" all give "0.1234"); "" for a
/// cell with neither or without a number before it.
std::string obszar_dzialki_kw(std::string_view komorka);

/// Reads one stored page (its HTML as the browser gave it, its section title) into the row.
/// `dz1`: the template's option "dz" is "1" (the land uses are not put after the locations).
void czytaj_strone_kw(wiersz_trap_kw& w, std::string_view html, std::string_view tytul, bool dz1,
                      const identyfikator_dzialki_kw& identyfikator);

/// The row of KW `kw` from the project's stored pages of that number, in their order; the
/// parcels without an identifier on the page are looked up among the project's parcels that
/// carry the number.
wiersz_trap_kw czytaj_kw(kit::db::store& db, std::string_view kw, bool dz1);

/// The project's parcel of number `nr` (its identifier's number part) among those whose
/// "numerKW" is `kw`: its "idDzialki", "" when none.
std::string identyfikator_z_projektu(kit::db::store& db, std::string_view kw, std::string_view nr);

}  // namespace dira
