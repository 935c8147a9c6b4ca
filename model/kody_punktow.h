#pragma once
// The four codes of a boundary point (SPD, ISD, STB, OZR) as lists, labels and reports show
// them: a survey point of the layer "Punkty" with the same number ("Numer" = idPunktu) wins,
// then the point's 2021 attribute, then in a 2015 project its 2015 attribute (mapped).

#include <string>

#include "common/kontekst.h"
#include "kit/json/doc.h"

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

}  // namespace dira
