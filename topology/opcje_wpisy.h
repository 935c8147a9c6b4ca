#pragma once
// The options of the parcel divisions.
// Each is declared once, beside its owner: its key, where it is kept, its type and its default
// (common/magazyn_opcji.h); the keys are those the stores have always held.

#include <string_view>

#include "common/magazyn_opcji.h"

namespace dira::opc {

using enum miejsce_opcji;

// --- parcel divisions ---
/// The parts' land-use classes settled by subtraction.
inline constexpr wpis_opcji<bool> podzial_roz_kl33{"podzial_roz_kl33", projekt, true};
/// The division dialog: new points inside the parcel, the lines extended, the parts joined,
/// points on the land uses, parts under 1 m², the kind (1 by layer, 2 by marks, 0 by line),
/// the threshold [m²] ("." decimals), the result saved as GML objects (else to a layer).
inline constexpr wpis_opcji<bool> podzial_pkt_wew{"podzial_pkt_wew", projekt, true};
inline constexpr wpis_opcji<bool> podzial_pkt_przedluz{"podzial_pkt_przedluz", projekt, true};
inline constexpr wpis_opcji<bool> podzial_polacz{"podzial_polacz", projekt, false};
inline constexpr wpis_opcji<bool> podzial_pkt_uz{"podzial_pkt_uz", projekt, true};
inline constexpr wpis_opcji<bool> podzial_dz1m2{"podzial_dz1m2", projekt, false};
inline constexpr wpis_opcji<int> podzial_typ{"podzial_typ", projekt, 1};
inline constexpr wpis_opcji<std::string_view> podzial_prog{"podzial_prog", projekt, "2"};
inline constexpr wpis_opcji<bool> podzial_save_gml{"podzial_save_gml", projekt, true};
/// The areas of the parts rounded ("{}" the user id).
inline constexpr wpis_opcji<bool> podzial_dz_zaok{"podzial_dz_zaok{}", serwer, true};
/// The last numbers given to the new points and parcels of a division to an area ("PROJ" + number).
inline constexpr wpis_opcji<int> autonr_pkt{"autonr_pkt", projekt, 0};
inline constexpr wpis_opcji<int> autonr_dz{"autonr_dz", projekt, 0};

// --- the operations on two objects ("{}" the user id) ---
/// How the result is written (tryb_zapisu): of the trim in A's place, of the join in A's place
/// with B deleted (kept beside B it would overlap it).
inline constexpr wpis_opcji<int> topo1_zapis{"topo1_zapis{}", serwer, 0};
inline constexpr wpis_opcji<int> topo2_zapis{"topo2_zapis{}", serwer, 3};
/// The joined parcels' area: the sum (0) or settled (1).
inline constexpr wpis_opcji<int> rap_wzde_laczenie_pow{"rap_wzde_laczenie_pow{}", serwer, 0};

// --- the analyses ---
/// The border comparison's tolerance [m] ("." decimals).
inline constexpr wpis_opcji<std::string_view> ana_max_odl_pkt{"ana_max_odl_pkt", projekt, "0.1"};

}  // namespace dira::opc
