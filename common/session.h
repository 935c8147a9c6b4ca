#pragma once
// What the application shell shares with every helper and query: the open
// project, the server client, the signed-in user and the project's schema
// generation. The shell fills it; the helpers only read it.

#include <functional>
#include <string_view>

namespace kit::db {
class store;
class rest_client;
}  // namespace kit::db

namespace dira {

struct session_state {
  kit::db::store* Database = nullptr;      ///< the open project (nullptr while none is open)
  kit::db::rest_client* db_srv = nullptr;  ///< the account server (nullptr when not connected)
  bool lokalnie = true;                    ///< the project is a local file
  int akt_user_id = 0;                     ///< the signed-in account
  int main_user_id = 0;                    ///< the account owning the shared records
  bool gml2021 = false;                    ///< the project uses the 2021 schema names
  /// The shell's passing notification; helpers report failures through it.
  std::function<void(std::string_view text)> toast;
};

/// The one session of the process.
session_state& session();

/// Shows a passing notification when the shell has set one up.
void toast(std::string_view text);

}  // namespace dira
