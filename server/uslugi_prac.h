#pragma once
// The register of survey works of each account and the file records of each work. Every call
// answers for the signed-in account only: a work or file record of another account is not
// there for it. The account is never a parameter; the server keeps it in MainUser.
//
// "org_roboty" (GET, F = comma list of Robota columns): a JSON array, one object per work of
//   the account in the order they were stored, members named as F names them. An unknown
//   column is refused (400).
// "org_dokumenty" (GET, F = comma list of DokumentOrg columns, R = a work's id): the file
//   records of that work of the account, likewise.
// "org_robota" (on Dokument, the id that of the work): GET one whole work; PUT without an id
//   stores a new work and answers "<id>|<number>": with the account's options org_wl (on),
//   org_szablon (a template whose "#" stands for the next number of that template, counted per
//   account) and org_zero (the number written with at least three digits) the number is the
//   server's, otherwise "" and the work keeps the one it was sent with; PUT with an id stores
//   every column sent as it came (MainUser stays the account's); DELETE answers "" when the
//   work is gone.
// "org_dok" (on Dokument, the id that of the file record): GET, PUT (a new record for a work of
//   the account answers its id), DELETE, as above. The file's bytes (Dok) are never taken.

#include <string_view>

#include "kit/db/server.h"

namespace dira {

/// Registers "org_roboty", "org_dokumenty", "org_robota" and "org_dok".
void dodaj_uslugi_prac(kit::db::service_registry& registry);

}  // namespace dira
