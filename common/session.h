#pragma once
// What the application shell shares with every helper and query: the open
// project, the server client, the signed-in user and the project's schema
// generation. The shell fills it; the helpers only read it.

#include <functional>
#include <string>
#include <string_view>

namespace kit::db {
class store;
class rest_client;
}  // namespace kit::db

namespace dira {

/// Per-user report settings, filled when the main window is shown.
struct opcje_usera_t {
  bool nazwa_wlasna = false;  ///< an address's own name goes before the street
  bool metry = false;         ///< areas in whole square metres (user option "pow" not 1)
  bool naz_imi = true;        ///< surname before the first names
  double wsp_etykiet = 1.15;  ///< label scale factor
  std::string tyt_dz = "INFORMACJA Z REJESTRU GRUNTÓW";      ///< title of the parcel extract
  std::string tyt_jed = "WYPIS DLA JEDNOSTKI REJESTROWEJ";  ///< title of the registration-unit extract
  bool no_last_point = true;       ///< the extract panel's point-list setting (it also writes it)
  bool rap_adr_os = false;         ///< reports give the parties' addresses
  bool wypis_skala_auto = false;   ///< the extract's map scale is chosen to fit the parcel
};

struct session_state {
  kit::db::store* Database = nullptr;      ///< the open project (nullptr while none is open)
  kit::db::rest_client* db_srv = nullptr;  ///< the account server (nullptr when not connected)
  bool lokalnie = true;                    ///< the project is a local file
  int akt_user_id = 0;                     ///< the signed-in account
  int main_user_id = 0;                    ///< the account owning the shared records
  bool gml2021 = false;                    ///< the project uses the 2021 schema names
  /// The price-register configuration: a build setting, also turned on by a GML import run
  /// with -rcn 1. It shows only the price register and keeps the user's files as they are.
  bool wersja_rcn = false;
  // Per-user flags, filled from the user's options when the main window is shown.
  bool gml_etyk = false;
  bool ar_map = false;            ///< parcel numbers shown with their map sheet ("AR_")
  bool sort_os = false;           ///< owner lists ordered by name
  bool rap_prot_ust_ios = true;   ///< death information printed with a person's name
  opcje_usera_t opcje_usera;
  // Display options of the options dialog (user options without a user-id suffix).
  bool imiona_r = false;        ///< parents' names behind a person's name
  bool dr_drugie_imie = false;  ///< second first name in a person's name
  bool naz_skr = false;         ///< short name behind an institution's full name
  bool dr_pesel = false;        ///< PESEL behind a person's name in share texts
  bool dr_do = false;           ///< identity document behind a person's name in share texts
  bool dr_nip = false;          ///< NIP behind an institution's name in share texts
  /// The shell's passing notification; helpers report failures through it.
  std::function<void(std::string_view text)> toast;
};

/// The one session of the process.
session_state& session();

/// Shows a passing notification when the shell has set one up.
void toast(std::string_view text);

}  // namespace dira
