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

/// The map symbol code of a boundary point with these codes, by the rule the GML import codes
/// boundary points with in a project of that schema generation: in a 2021 project "EGPGS" for
/// stabilisation 3 to 6 and "EGPGN" for another; in a 2015 project the "EGBP04_" codes of the
/// 2015 symbols (data source, accuracy and stabilisation read as their 2015 groups). "" when the
/// codes give none (no stabilisation code, or a 2015 combination without a symbol).
std::string kod_punktu(std::string_view spd, std::string_view isd, std::string_view stb, bool gml2021);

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
