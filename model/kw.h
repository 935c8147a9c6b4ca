#pragma once
// Land-register (KW) numbers: the check digit, the full number, and the KW text of an
// object from its attributes (electronic number, older numbers, ownership documents).

#include <string>
#include <string_view>
#include <vector>

#include "common/kontekst.h"
#include "kit/json/doc.h"

namespace dira {

/// The check digit (0-9) of the court code and register number of "CCCC/NNNNNNNN[/K]".
/// Letters count by their upper-case form.
int kw_cyfra_kontrolna(std::string_view kw);
/// Court code, "/", register number, "/" and the computed digit.
std::string kw_formatuj(std::string_view kw);

/// How the ownership documents join the KW text.
enum class uklad_kw {
  wiersze,    ///< each on a line of its own
  przecinki,  ///< joined by ", "
  sredniki,   ///< joined by "; "
};
struct opcje_kw {
  bool z_dokumentami = false;  ///< the ownership documents are added when there is no older number ...
  bool zawsze = false;         ///< ... or always
  uklad_kw uklad = uklad_kw::wiersze;
};

/// The KW numbers of an object as the import stored them (2015: the member repeated; 2021:
/// "numerKW_1", "numerKW_2", ... beside their joined copy), each once, in the order written.
struct numery_kw_obiektu {
  std::vector<std::string> elektroniczne;  ///< "numerElektronicznejKW"
  std::vector<std::string> starsze;        ///< "numerKW"
  /// The electronic numbers, then the older ones not among them.
  std::vector<std::string> wszystkie() const;
};
numery_kw_obiektu kw_numery(const kit::json::doc* attr);

/// The KW text: the electronic number, else the older numbers joined by "; "; then the
/// ownership documents as `o` asks.
std::string kw_txt_opc(const kit::json::doc* attr, const opcje_kw& o);
std::string kw_txt(const kit::json::doc* attr);
std::string kw_txt_dok(const kit::json::doc* attr, bool z_dokumentami);
/// The KW text of the object with that row id of the project k.Database; "" when none.
std::string kw_txt_id(const kontekst& k, int id, const opcje_kw& o);
/// The KW text of the parcel idd (its documents joined by ", " whatever o.uklad); with
/// z_archiwum the archived versions are tried when the current one gives "".
std::string kw_txt_idd(const kontekst& k, std::string_view idd, const opcje_kw& o, bool z_archiwum);

}  // namespace dira
