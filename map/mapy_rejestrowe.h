#pragma once
// The thematic maps of registration units and registration groups over the parcel layer: the
// unit number of every parcel (cached in its attribute "jednRej" and its TagStr, which the map
// shows in the shape field grupa_rej), and the colouring rules that become the layer's style
// sections, one per unit or group pattern, and are read back from them.
//
// Both maps share the field grupa_rej and TagStr: the last one worked out fills them.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/db/store.h"
#include "kit/gis/layer.h"
#include "map/grupy_rej.h"

namespace dira {

/// What the unit numbers came to.
struct wynik_jedn_rej : wynik_dzialek_rej {
  std::string jednostki;  ///< all units found: a blank, then each unit followed by a blank
};

/// Gives every parcel with links its registration unit number: its own "jednRej" when it has
/// one, else the number (idJednostkiRejestrowej) of the unit its link JRG2 names first, which
/// is then cached in "jednRej" and added to `jednostki` (the project option "jedn_rej" before
/// the run, "" when absent). Both go into TagStr. Runs inside the caller's transaction when
/// there is one. `przed` is told of each parcel before its row is written (false stops the
/// run as failed); `postep` hears of the parcels done out of all, every 50.
wynik_jedn_rej wstaw_jedn_rej(kit::db::store& db, std::string jednostki,
                              const std::function<bool(int64_t id)>& przed = {},
                              const std::function<void(int64_t done, int64_t total)>& postep = {});

/// Which of the two maps.
enum class mapa_rej { jednostki, grupy };

/// One colouring rule: a unit (or a group, or a group pattern such as "7.*") and its colours,
/// as Windows colour values (red in the lowest byte).
struct regula_koloru {
  int id = 0;
  std::string pole, znak, wartosc;
  uint32_t kolor_l = 0, kolor_w = 0;
  std::string legenda;
};

/// The named colours of the fill-colour box, in its order, each colour once.
struct kolor_nazwany {
  std::string nazwa;
  uint32_t kolor = 0;  ///< Windows colour value
};
const std::vector<kolor_nazwany>& kolory_nazwane();
/// The k-th unit's or group's starting colour: the named colour at k + 14, grey past the end.
uint32_t kolor_startowy(size_t k);
inline constexpr uint32_t kolor_szary = 0x808080;

/// The rules the layer's style sections hold (the default section gives none): a unit's
/// section has the query grupa_rej = 'unit', a group's grupa_rej like '%group%'; a value
/// ending with "." reads back as the pattern "value*".
std::vector<regula_koloru> reguly_z_warstwy(const kit::gis::params_list& p, mapa_rej rodzaj);
/// One rule per unit or group of the list kept in the project ("jedn_rej" or "grupy_rej"),
/// in its order, each with its starting colour.
std::vector<regula_koloru> reguly_z_listy(std::string_view lista);

/// The query of a rule's section.
std::string zapytanie_reguly(mapa_rej rodzaj, std::string_view pole);

/// Fill patterns of the box "Wypełnienie:".
enum class wypelnienie { pelne, kratka, kratka_skosna, linie_skosne };

/// Replaces every style section of the layer but the first with one per rule that names a
/// unit or group, in order; the layer is opaque, or 80 % when a section was added. Returns the
/// sections added. The caller holds the viewer's renders off.
int zapisz_kolorowanie(kit::gis::vector_layer& warstwa, const std::vector<regula_koloru>& reguly, wypelnienie w,
                       mapa_rej rodzaj);

}  // namespace dira
