#pragma once
// Layers of labels built from register data: a label per parcel (its number in a chosen form,
// areas, KW numbers) or per boundary point (its number and codes), each an Obj row of the
// layer the user names, with a point, a text whose lines are joined by "<BR>", a height in
// tenths of a millimetre, a justification and a colour; and the layer of strokes over the old
// parcel numbers after a division. Each run is one operation with its undo group: the rows of
// a replaced layer are recorded before they go, the new rows are the operation's own.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/kontekst.h"
#include "common/mapa_warstwy.h"
#include "kit/value.h"

namespace dira {

inline constexpr std::string_view warstwa_dzialek_opisu = "EGB_DzialkaEwidencyjna";
inline constexpr std::string_view warstwa_punktow_opisu = "EGB_PunktGraniczny";

/// Which objects a label layer describes.
enum class zakres_opisu { wszystkie = 1, obreb = 2, zaznaczone = 3, lista_adresowa = 4 };

/// The number form of an identifier: 1 whole, 2 the last two dot-separated parts ("obręb.numer"),
/// 3 (and any other value) the part after the last dot. An identifier with fewer dots stays whole.
std::string numer_w_postaci(std::string_view id, int postac);

/// The text height typed by the user in millimetres: the first "," becomes "." (also in `tekst`,
/// which the dialog shows back); a text that is no number, or a height of 0 or less, counts as
/// 1.8. The label's Size: tenths of a millimetre, halves rounded to even.
int64_t rozmiar_tekstu(std::string& tekst);

/// What both label dialogs ask.
struct opis_wspolny {
  std::string warstwa;                 ///< the label layer (Typ of the rows)
  zakres_opisu zakres = zakres_opisu::wszystkie;
  std::string obreb;                   ///< precinct id of the precinct range; "" marks nothing
  std::vector<int64_t> zaznaczone;     ///< object ids of the parcels selected in the parcel list
  /// The parcel identifiers of the address list's rows (each row's comma list); nothing when the
  /// list is not open.
  std::optional<std::vector<std::string>> lista_adresowa;
  int postac = 1;                      ///< number form (numer_w_postaci)
  std::string wysokosc = "1.8";        ///< text height in mm as typed
  int kolor = 0;                       ///< text colour (0x00BBGGRR)
  bool zastap = false;                 ///< the rows of the layer go first (the user agreed)
};

/// The parcel label dialog's choices.
struct opis_dzialek : opis_wspolny {
  std::string warstwa_dzialek = std::string(warstwa_dzialek_opisu);  ///< the map layer of the parcels' shapes
  bool numer = true, pow_ew = false, pow_wyr = false, kw = false;
  /// Standard labels only inside this closed shape chosen on the map (any range then): the
  /// parcels overlapping it, each labelled inside the overlap. An area of 1 m² or less marks none.
  std::optional<ksztalt_mapy> obszar;
};

/// The boundary-point label dialog's choices.
struct opis_punktow : opis_wspolny {
  bool numer = true, spd = false, isd = false, stb = false, ozr = false, operat = false, dodatkowe = false;
  std::optional<int> tylko_isd, tylko_spd;  ///< keep only points with this ISD / SPD code
  int align = 1;                            ///< the justification of every label, 1 to 9
};

/// What a run came to.
struct wynik_opisu {
  bool ok = false;            ///< committed (false: the project is as it was)
  int64_t etykiet = 0;        ///< label rows written
  int64_t usunietych = 0;     ///< rows of the replaced layer deleted
  std::string grupa;          ///< the undo group's key
};

/// Parcel labels: nothing marked or written when the map has no layer `warstwa_dzialek`; a
/// parcel without a shape there gets no label. `postep` hears every 100th row.
wynik_opisu opisz_dzialki(const kontekst& k, mapa_warstwy& mapa, const opis_dzialek& u,
                          const kit::progress& postep = {});
/// Boundary-point labels: nothing marked or written unless the map has both the parcel and the
/// boundary-point layers; each label at its point's own coordinates.
wynik_opisu opisz_punkty(const kontekst& k, mapa_warstwy& mapa, const opis_punktow& u,
                         const kit::progress& postep = {});

/// The label text of a parcel, lines in order joined by "<BR>".
std::string tekst_opisu_dzialki(const opis_dzialek& u, std::string_view idd, std::string_view pew,
                                std::string_view pew_wyr, std::string_view kw);

// --- strokes over old parcel numbers ---

inline constexpr std::string_view warstwa_przekreslen = "Przekreslenia_nr_dz";

/// The stroke over the first line of a label (text with "<BR>" or CR line breaks, Size, Align,
/// its point: x northing, y easting) for the label scale w; x1,y1 → x2,y2 in the grid's order
/// (northing, easting). Nothing for an Align outside 1 to 9.
struct kreska {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
std::optional<kreska> kreska_etykiety(std::string_view tekst, int64_t size, int align, double x, double y, double w);

/// Strokes the labels of the old parcels (layer EGB_DzialkaEwidencyjna of the map) that the
/// shapes of layer `nowe` lie in by more than half (an overlap above 0.49 m² and above the rest
/// of the new shape): one stroke per overlapping new shape, over the parcel's first label.
/// Nothing when the map lacks either layer.
wynik_opisu przekresl_numery(const kontekst& k, mapa_warstwy& mapa, std::string_view nowe, std::string_view warstwa,
                             bool zastap);

}  // namespace dira
