#pragma once
// The shell's open project and account server: the session's context and the clients of the
// option stores change together (the context's `opcje` is the shell's stores, opcje_sesji).

namespace kit::db {
class store;
class rest_client;
}  // namespace kit::db

namespace dira {

/// The open project (nullptr: none).
void ustaw_projekt_sesji(kit::db::store* projekt);
/// The account server (nullptr: not connected).
void ustaw_serwer_sesji(kit::db::rest_client* serwer);

}  // namespace dira
