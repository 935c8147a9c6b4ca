#pragma once
// The boundary point (EGB_PunktGraniczny) a survey point stands for: the one whose "idPunktu"
// is the survey point's number. The commands that change survey points bring it into line
// inside their own operation (common/cofnij_wiersze.h), so that undo puts both back.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/kontekst.h"
#include "kit/db/store.h"
#include "model/cofnij_wiersze.h"

namespace dira {

/// The first boundary point whose "idPunktu" is `nr`; with an empty number the first whose
/// "oznWMaterialeZrodlowym" is `ozr`; nothing when both are empty or none matches.
std::optional<kit::db::record> pkt_gran(kit::db::store& db, std::string_view nr, std::string_view ozr = {});

/// The six register attributes a survey point gives its boundary point.
struct atrybuty_gran {
  std::string spd, isd, stb, ozr, operat, dod;
};
/// Sets them into the attribute document of a boundary point (the 2021 names in every project).
void ustaw_atrybuty_gran(kit::db::record& pkt, const atrybuty_gran& a);

/// Regenerates the map redaction of object `id` for `kod` on the main map inside operation
/// `op`: the redaction rows it removes are recorded first, the rows it draws are the
/// operation's new rows. False when a record could not be written.
bool redakcja_w_operacji(const kontekst& k, operacja_wierszy& op, int64_t id, const std::string& kod);

}  // namespace dira
