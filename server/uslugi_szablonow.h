#pragma once
// Deleting documents and keeping the earlier contents of templates on the account server.
//
// "dokument1" DELETE (on Dokument with the id): removes the record and its versions; the
//   owner or an administrator only (403), 404 when there is no such record.
// "blob" DELETE: empties the content (a later GET answers 404); the same rights.
// Every PUT of "blob" that replaces a different content keeps the replaced one as a version
//   (table DokumentWersja), at most max_wersji per document, the oldest going first.
// "wersje" (GET on Dokument with the id): the versions of a document the account sees,
//   newest first: [{"ID":..,"Data":"2026-12-18T06:10:00","Rozmiar":1234}]; 404 otherwise.
// "wersja" (GET on Dokument with a version's id): that version's bytes, for an account that
//   sees its document; 404 otherwise. Restoring a version is a PUT of these bytes to "blob".
//   Like "blob", the bytes leave from a file, never whole in memory.

#include <cstdint>

#include "kit/db/server.h"
#include "kit/db/store.h"

namespace dira {

/// The versions kept per document.
inline constexpr int max_wersji = 20;

/// DELETE of "dokument1" and of "blob" (the handlers of "uslugi_dokumenty" pass DELETE here).
kit::db::call_result usun_dokument(kit::db::request_ctx& ctx, kit::db::store& s);
kit::db::call_result usun_tresc(kit::db::request_ctx& ctx, kit::db::store& s);

/// Keeps the present content of document `id` as a version before `nowa` replaces it; nothing
/// when it has none or it equals `nowa`. False when it could not be stored.
bool zachowaj_wersje(kit::db::store& s, int64_t id, std::string_view nowa);
/// A file nobody else sees, gone when closed, for an answer sent from a file; -1 on failure.
int plik_odpowiedzi();

/// The same for a new content of `size` bytes in file fd.
bool zachowaj_wersje(kit::db::store& s, int64_t id, int fd, uint64_t size);

/// Registers "wersje" and "wersja".
void dodaj_uslugi_wersji(kit::db::service_registry& registry);

}  // namespace dira
