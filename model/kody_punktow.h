#pragma once
// The four codes of a boundary point (SPD, ISD, STB, OZR) as lists, labels and reports show
// them: a survey point of the layer "Punkty" with the same number ("Numer" = idPunktu) wins,
// then the point's 2021 attribute, then in a 2015 project its 2015 attribute (mapped).

#include <string>
#include <string_view>

#include "common/kontekst.h"
#include "kit/json/doc.h"
#include "model/rekordy.h"

namespace dira {

/// The code from the linked survey point of the project k.Database, else from the point's own
/// attributes; "" for a null document or when no source holds a value.
std::string pkt_spd(const kontekst& k, const kit::json::doc* attr);
std::string pkt_isd(const kontekst& k, const kit::json::doc* attr);
std::string pkt_stb(const kontekst& k, const kit::json::doc* attr);
std::string pkt_ozr(const kontekst& k, const kit::json::doc* attr);

/// The code from the point's own attributes only.
std::string pkt_spd_wl(const kontekst& k, const kit::json::doc* attr);
std::string pkt_isd_wl(const kontekst& k, const kit::json::doc* attr);
std::string pkt_stb_wl(const kontekst& k, const kit::json::doc* attr);
std::string pkt_ozr_wl(const kontekst& k, const kit::json::doc* attr);

// --- the symbol code (Kod) of a boundary point, by the schema's code list ---

/// As the redaction codes a point by its own attributes: by its stabilisation in the 2021
/// schema, by source, accuracy and stabilisation in the 2015 one; "" when no code fits.
std::string kod_znaku_punktu(const kodek_obj& schemat, const kit::json::doc* attr);
/// From a survey point's codes (SPD, ISD, STB), by the rule the GML import codes boundary points
/// with: in the 2021 schema "EGPGS" for stabilisation 3 to 6 and "EGPGN" for another; in the
/// 2015 schema the "EGBP04_" codes of the 2015 symbols (data source, accuracy and stabilisation
/// read as their 2015 groups). "" when the codes give none (no stabilisation code, or a 2015
/// combination without a symbol).
std::string kod_znaku_z_kodow(const kodek_obj& schemat, std::string_view spd, std::string_view isd,
                              std::string_view stb);
/// From a survey point's stabilisation alone (a point a vertex tool makes): stabilised (3-6)
/// or not.
std::string kod_znaku_ze_stabilizacji(const kodek_obj& schemat, std::string_view stb);
/// The redaction layer of the stabilised points' signs.
std::string warstwa_znakow_stabilizowanych(const kodek_obj& schemat);

}  // namespace dira
