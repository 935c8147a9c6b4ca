#pragma once
// What the letters' field rules share: HTML values that say they are UTF-8 and escape the
// texts they hold, list separators, and a parcel's row by its identifier.

#include <optional>
#include <string>
#include <string_view>

#include "common/identyfikatory.h"
#include "common/kontekst.h"
#include "correspondence/pisma.h"
#include "kit/db/store.h"
#include "model/dzialki.h"

namespace dira::pisma_detal {

// Every HTML value is a document of its own that says it is UTF-8.
inline constexpr std::string_view html_glowa =
    "<html><head><meta http-equiv=\"Content-type\" content=\"text/html; charset=UTF-8\"></head><body>";

inline std::string html_txt(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (const char c : s) switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  return out;
}

/// Deletes the last two characters: the separator after the last item.
inline void bez_ostatniego(std::string& s) { s.erase(s.size() >= 2 ? s.size() - 2 : 0); }

inline std::optional<kit::db::record> dzialka(const kontekst& k, std::string_view idd, std::string_view kolumny) {
  if (!k.Database || idd.empty()) return std::nullopt;
  const int id = dz_id_z_idd(k, idd);
  if (id <= 0) return std::nullopt;
  return k.Database->retrieve("Obj", id, kolumny);
}

inline std::string numer_dz(const kontekst& k, std::string_view idd) {
  return id_dz_czesc(idd, czesc_id::numer, k.ar_map);
}

/// The fields of the letter's group, its main and neighbouring parcels, the selections, the
/// parcels touching on the map and the user tables; false for a name of none of them.
bool pole_grupy(const kontekst& k, kit::mem::table& t, std::string_view nazwa, const zrodla_pisma& z,
                std::optional<wartosc_pola>& w);

}  // namespace dira::pisma_detal
