#pragma once
// Land-register (KW) numbers: the check digit, the full number, and the KW text of an
// object from its attributes (electronic number, older numbers, ownership documents).

#include <string>
#include <string_view>

#include "kit/json/doc.h"

namespace dira {

/// The check digit (0-9) of the court code and register number of "CCCC/NNNNNNNN[/K]".
/// Letters count by their upper-case form.
int kw_cyfra_kontrolna(std::string_view kw);
/// Court code, "/", register number, "/" and the computed digit.
std::string kw_formatuj(std::string_view kw);

/// The KW text: the electronic number, else the older numbers joined by "; "; with with_docs
/// the ownership documents are added (when there is no older number, or with force) in
/// layout 0 (line breaks), 1 (", ") or 2 ("; ").
std::string kw_txt_opc(const kit::json::doc* attr, bool with_docs, bool force, int layout);
std::string kw_txt(const kit::json::doc* attr);
std::string kw_txt_dok(const kit::json::doc* attr, bool with_docs);
/// The KW text of the object with that row id; "" when none.
std::string kw_txt_id(int id, bool with_docs, bool force, int layout);
/// The KW text (layout 1) of the parcel idd; with also_archive the archived versions are
/// tried when the current one gives "".
std::string kw_txt_idd(std::string_view idd, bool with_docs, bool force, bool also_archive);

}  // namespace dira
