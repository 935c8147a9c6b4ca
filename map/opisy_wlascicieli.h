#pragma once
// Descriptions of who owns or holds each parcel, for a map of a survey: per parcel one text of
// its number and area, registration unit, owners, holders and lessees with their shares and
// addresses, KW number and the servitudes of the downloaded land-register pages; either in the
// standard arrangement or from a template of fields. They become label objects of a layer of
// their own (one undo step) or blocks of a text file.
//
// Descriptions break their lines with "<BR>" (a name or address may also hold CR LF), as the
// map's labels do.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/kontekst.h"
#include "kit/gis/layer.h"
#include "kit/value.h"
#include "map/opisy_rejestru.h"

namespace dira {

/// What a description holds. The defaults are those of a user who never changed them.
struct opcje_opisu_wlascicieli {
  bool adr = false;        ///< addresses beside the names
  bool adr2 = false;       ///< addresses under the names (when adr is off)
  bool imie_pod = false;   ///< first names under the surname (standard arrangement)
  bool jr = false;         ///< registration unit number
  bool kw = true;          ///< KW number
  bool sluz = false;       ///< servitudes of the downloaded land-register pages
  bool rwd = false;        ///< kind of ownership or holding (standard arrangement)
  bool rwd_przy_osobach = false;  ///< the same in the template's person lists
  bool nr = false;         ///< parcel number
  bool pow = false;        ///< registered area
  bool wl = true;          ///< owners
  bool wd = true;          ///< holders
  bool dz = false;         ///< lessees
  /// The template of the own arrangement; the standard one when absent.
  std::optional<std::string> szablon;
  /// The project's coordinate system (EPSG code as text) for the reduced area of a template.
  std::string epsg;
};

/// The template fields, in the order of the field menu.
inline constexpr const char* pola_szablonu[] = {
    "[numer dz.]", "[właściciele]", "[właściciele bez udziałów]", "[właściciele po przecinku]", "[władający]",
    "[władający bez udziałów]", "[władający po przecinku]", "[numer KW]", "[numer JR]", "[numer JR bez terytu]",
    "[pow. ew.]", "[pow. mat. zred.]", "[służebność]"};

/// A parcel as the description reads it.
struct dzialka_opisu {
  int64_t id = 0;
  std::string gml_id, idd;
  std::string jrg;  ///< GML_Id of its registration unit (link JRG2)
  std::string ekw, nkw, dok_wl;
  std::string pew, drp, uom;  ///< area value, its precision code and unit as stored
};

/// The parcels of the range (the label layers' zakres_opisu): all, those whose identifier begins with `idobr`, those selected
/// in the parcel list (marked for the query), or those the address list (project table Adr,
/// column Id_dz, comma lists of identifiers) names. Marks (Tag) are set for the last two.
/// Nothing when no project is open or the query failed.
std::optional<std::vector<dzialka_opisu>> dzialki_do_opisu(const kontekst& k, zakres_opisu zakres,
                                                           std::string_view idobr = {});

/// The description of one parcel, without its final "<BR>". `ksztalt` (the parcel's shape on
/// the map, or nullptr) gives the reduced mathematical area of a template.
std::string opis_dzialki(const kontekst& k, const dzialka_opisu& d, const opcje_opisu_wlascicieli& o,
                         const kit::gis::shape* ksztalt = nullptr);

/// The servitude entries ("1) …<BR>2) …") of the downloaded land-register pages of a KW number,
/// seven words a line; "" when no stored page has any.
std::string sluzebnosci_kw(const kontekst& k, std::string_view kw);
/// The same from one page's title and HTML; "" when it is not the section of rights and claims
/// or holds no entry.
std::string sluzebnosci_strony(std::string_view tytul, std::string_view html);

/// One description placed at its parcel.
struct opis_na_mapie {
  int64_t id_dzialki = 0;
  double x = 0, y = 0;  ///< the label point: x the northing, y the easting
  std::string tekst;
};
/// The descriptions of the parcels that have a shape in `dzialki` (the map's parcel layer,
/// field id_obj), at the shape's centroid or, when that lies outside, a point inside it.
/// Parcels without a shape are left out. `postep` is told every 100 parcels; nothing when it
/// answers false.
std::optional<std::vector<opis_na_mapie>> opisy_dzialek(const kontekst& k, const kit::gis::vector_layer& dzialki,
                                                        const std::vector<dzialka_opisu>& lista,
                                                        const opcje_opisu_wlascicieli& o,
                                                        const kit::progress& postep = {});

/// What storing the layer came to.
struct wynik_warstwy_opisow {
  bool ok = false;      ///< false: nothing was changed (no project, or a write failed)
  int usuniete = 0;     ///< objects of the layer's type removed first
  int dodane = 0;
  std::string grupa;    ///< the undo group of the change
  explicit operator bool() const { return ok; }
};
inline constexpr const char* msg_warstwa_opisow_niezapisana =
    "Nie udało się zapisać warstwy w projekcie. Projekt pozostał bez zmian.";
/// Stores one label object per description as type `warstwa` (visible, point geometry, the
/// colour, Align 5, Size, the text), removing first every object of that type when `zastap`;
/// the whole is one undo step of the map. All or nothing.
wynik_warstwy_opisow zapisz_warstwe_opisow(const kontekst& k, std::string_view warstwa, bool zastap,
                                           const std::vector<opis_na_mapie>& opisy, int kolor, int64_t size);

/// Writes the descriptions as a text file in Windows-1250 with CR LF line ends: per parcel its
/// description, "<BR>" made a line end, then a line "---". False when the file cannot be written.
bool zapisz_opisy_txt(const std::filesystem::path& plik, const std::vector<opis_na_mapie>& opisy);

/// The look of the layer: labels from the field etykieta, transparent, in the label's colour;
/// standard labels sized by the field rozmiar as the map's texts are (`wsp_etykiet` the user's
/// label factor), turned by obrot and placed by just, with a small cross where each stands;
/// dynamic ones `rozmiar_px` pixels high, kept apart by the allocator, without markers.
void ustaw_wyglad_warstwy_opisow(kit::gis::vector_layer& l, bool standardowe, int rozmiar_px, double wsp_etykiet);

/// The names of the stored templates ("a^b^c"; empty items left out).
std::vector<std::string> nazwy_szablonow(std::string_view lista);
/// The list with `nazwa` added unless it is listed already; leading and trailing "^" dropped.
std::string dodaj_szablon_do_listy(std::string_view lista, std::string_view nazwa);

}  // namespace dira
