#pragma once
// The letter template every account server starts with: "pismo" of the kind "adr_pismo"
// (the letters panel's templates), owned by the shared account so that every account sees
// it, in the program's rich-document format: a notice of the boundary survey to a party, with
// the party's name and address, its parcels, the meeting's date, hour and place and the work's
// number and surveyor.

#include <string_view>

#include "kit/db/store.h"

namespace dira {

/// The template's content.
std::string_view tresc_wzoru_pisma();

/// Adds the template when the server holds no letter template at all (one removed by its
/// users is not brought back while another remains). False when it could not be stored.
bool dodaj_wzor_pisma(kit::db::store& server);

}  // namespace dira
