#pragma once
// The options of the GML import (how coordinates are read and what is kept beside the objects;
// the shell reads them into ustawienia_importu) and of the GML export.
// Each is declared once, beside its owner: its key, where it is kept, its type and its default
// (common/magazyn_opcji.h); the keys are those the stores have always held.

#include <string_view>

#include "common/magazyn_opcji.h"

namespace dira::opc {

using enum miejsce_opcji;

/// x and y swapped when read (the project's own choice).
inline constexpr wpis_opcji<bool> imp_gml_zamien_xy{"imp_gml_zamien_xy", projekt, false};
/// The coordinates rounded when read.
inline constexpr wpis_opcji<bool> imp_gml_zaok_xy{"imp_gml_zaok_xy", serwer, false};
/// The objects checked after the import.
inline constexpr wpis_opcji<bool> imp_gml_kontrola{"imp_gml_kontrola", serwer, false};
// "{}" the user id:
/// Each object's XML kept beside it.
inline constexpr wpis_opcji<bool> imp_gml_xml{"imp_gml_xml{}", serwer, false};
/// The archival versions imported too.
inline constexpr wpis_opcji<bool> imp_gml_arch{"imp_gml_arch{}", serwer, false};
/// No map redaction after the import.
inline constexpr wpis_opcji<bool> imp_gml_redakcja{"imp_gml_redakcja{}", serwer, false};

// --- the GML export ("{}" the user id): the BOM, the registers, one file, the linked
// objects, the changed since, the deleted, the archival ones, the decimals; the dates of the
// changes and of the deletions (project, "yyyy-MM-ddTHH:mm:ss") ---
inline constexpr wpis_opcji<bool> eks_gml_bom{"eks_gml_bom{}", serwer, false};
inline constexpr wpis_opcji<bool> eks_gml_egb{"eks_gml_egb{}", serwer, true};
inline constexpr wpis_opcji<bool> eks_gml_ges{"eks_gml_ges{}", serwer, true};
inline constexpr wpis_opcji<bool> eks_gml_bdot{"eks_gml_bdot{}", serwer, true};
inline constexpr wpis_opcji<bool> eks_gml_1plik{"eks_gml_1plik{}", serwer, true};
inline constexpr wpis_opcji<bool> eks_gml_ref{"eks_gml_ref{}", serwer, false};
inline constexpr wpis_opcji<bool> eks_gml_data_tak{"eks_gml_data_tak{}", serwer, false};
inline constexpr wpis_opcji<bool> eks_gml_del{"eks_gml_del{}", serwer, true};
inline constexpr wpis_opcji<bool> eks_gml_arch{"eks_gml_arch{}", serwer, true};
inline constexpr wpis_opcji<int> eks_gml_dok{"eks_gml_dok{}", serwer, 2};
inline constexpr wpis_opcji<std::string_view> eks_gml_data{"eks_gml_data", projekt, ""};
inline constexpr wpis_opcji<std::string_view> eks_gml_data_del{"eks_gml_data_del", projekt, ""};

}  // namespace dira::opc
