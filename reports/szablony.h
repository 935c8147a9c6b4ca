#pragma once
// Report templates of the account server's document store, as the template manager and the
// template editor use them: the list of one kind, a template's record, its content fetched
// and stored, its earlier versions, and the local backups of an ordinary user's design runs.
//
// Every failed call comes back with the reason the user is told (the server refused access,
// has no such template, failed, or did not answer in time); a failed call never changes the
// local working copy: a download is written only once the whole content has arrived.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/memtable/table.h"
#include "kit/value.h"

namespace kit::db {
class rest_client;
struct call_result;
}  // namespace kit::db

namespace dira {

namespace fs = std::filesystem;

inline constexpr const char* msg_nie_pobrano = "Nie mogę pobrać dokumentu!";
inline constexpr const char* msg_nie_pobrano_bazowego = "Nie mogę pobrać dokumentu bazowego!";
inline constexpr const char* msg_nie_zapisano = "Błąd przy próbie zapisu dokumentu!";
inline constexpr const char* msg_nie_zapisano_bazowego = "Błąd przy próbie zapisu dokumentu bazowego!";

/// The reason of a failed call in Polish ("serwer odmówił dostępu (403)", "serwer nie
/// odpowiedział w wyznaczonym czasie", ...); "" for a success.
std::string powod(const kit::db::call_result& r, const kit::db::rest_client* srv);

/// A failed step: the program's message and the reason, for one warning box.
struct blad_szablonu {
  std::string komunikat;
  std::string powod;
  std::string tekst() const { return powod.empty() ? komunikat : komunikat + "\n\n(" + powod + ")"; }
};
template <class T>
using wynik_szablonu = std::expected<T, blad_szablonu>;

/// The signed-in account is the administrator (login "Admin").
bool administrator(const kit::db::rest_client* srv);

// --- the manager ---

/// The manager's list of kind `typ` into `tt` (id, nazwa, grupa, typ, minver, user,
/// data_mod): all owners by owner and name for the administrator, else the user's own and the
/// default ones by name. The table is left as it was when the call fails.
wynik_szablonu<void> lista_szablonow(kit::db::rest_client* srv, kit::mem::table& tt, std::string_view typ,
                                     bool admin);
/// The distinct groups (scope "2") or kinds (scope "1") in use, without blanks.
std::vector<std::string> wartosci_w_uzyciu(kit::db::rest_client* srv, std::string_view typ, bool kinds);
/// Deletes the content, then the record.
wynik_szablonu<void> usun_szablon(kit::db::rest_client* srv, int64_t id);

// --- one template ---

struct dane_szablonu {
  int64_t id = 0;
  int64_t user = 0;  ///< owner; 1 = a default template
  std::string nazwa, grupa, typ, nazwa_pliku;
  int min_ver = 0;
  bool visible = true;
  bool domyslny() const { return user == 1; }
};

/// The record (ID 0 when the server has none that the account sees).
wynik_szablonu<dane_szablonu> pobierz_rekord(kit::db::rest_client* srv, int64_t id);
/// Adds the record (id 0; its id is answered) or changes it; the record id.
wynik_szablonu<int64_t> zapisz_rekord(kit::db::rest_client* srv, const dane_szablonu& d);
/// Data_mod of the record := `kiedy`.
wynik_szablonu<void> zmien_date(kit::db::rest_client* srv, int64_t id, kit::date_time kiedy);

/// The content's bytes.
wynik_szablonu<std::string> pobierz_tresc(kit::db::rest_client* srv, int64_t id);
/// Stores the content (the server keeps the one replaced as a version).
wynik_szablonu<void> wyslij_tresc(kit::db::rest_client* srv, int64_t id, std::string_view bytes);

struct wersja_szablonu {
  int64_t id = 0;
  std::string data;  ///< ISO date and time of its replacement
  int64_t rozmiar = 0;
};
/// The earlier contents kept by the server, newest first.
wynik_szablonu<std::vector<wersja_szablonu>> wersje_szablonu(kit::db::rest_client* srv, int64_t id);
/// Makes an earlier content the template's content again.
wynik_szablonu<void> przywroc_wersje(kit::db::rest_client* srv, int64_t id, int64_t wersja);

// --- local files ---

/// The working copy of a template: <tmp>/szablon_<id>.fr3 ("szablon_nowy" for id 0).
fs::path kopia_robocza(const fs::path& tmp, int64_t id);
/// Downloads the content into the working copy, replacing it only when the download succeeded.
wynik_szablonu<std::string> pobierz_do_kopii(kit::db::rest_client* srv, int64_t id, const fs::path& plik);

/// Writes the backup of a design run into `folder` (created when missing) as
/// <id>_<yyyy_mm_dd_hh_nn>_<name cleaned>.fr3. A backup of the same minute with another content
/// is not overwritten: the new one gets "_2", "_3" ... before ".fr3". Older backups of the same
/// template with exactly these bytes are deleted; other templates' backups are never touched.
/// The file, or the reason it could not be written.
std::expected<fs::path, std::string> kopia_zapasowa(const fs::path& folder, int64_t id, std::string_view nazwa,
                                                    std::string_view bytes, kit::date_time kiedy);

/// What one run of the designer came to.
struct wynik_projektu {
  bool zmieniony = false;              ///< the working copy holds other bytes than before the run
  std::optional<fs::path> kopia;       ///< the backup written
  std::optional<blad_szablonu> blad;   ///< the step that failed (the backup, the upload or the date)
};
/// After a design run of template `id` (above 0): when the working copy `plik` holds the bytes
/// `przed` it had before the run, nothing is done (no backup, upload or date). Otherwise the
/// backup goes into `folder_kopii` (none when it is empty: the administrator), the bytes are
/// stored on the server and, when `data` is set and the upload succeeded, Data_mod becomes it.
/// A failed backup stops the run's end before the upload; a failed upload leaves the server's
/// content and date as they were; the working copy keeps the edit in every case.
wynik_projektu po_projektowaniu(kit::db::rest_client* srv, int64_t id, std::string_view nazwa,
                                std::string_view przed, const fs::path& plik, const fs::path& folder_kopii,
                                std::optional<kit::date_time> data);

/// "OK" on a new template: the record is added (its id answered) and gets its content: `tresc`
/// when there is one (designed or loaded from a file), else the base template's content when
/// `id_base` is above 0. A failed content step is said, the record stays (it can be edited).
struct wynik_nowego {
  int64_t id = 0;
  std::optional<blad_szablonu> blad;
  std::optional<std::string> niewyslana;  ///< the content that did not reach the server, to send again
};
wynik_nowego dodaj_szablon(kit::db::rest_client* srv, const dane_szablonu& d, int64_t id_base,
                           const std::optional<std::string>& tresc, std::optional<kit::date_time> data);

/// The kind the administrator's new templates start with: a.ini [D] t, default "raport".
std::string typ_nowego(const fs::path& a_ini);
void zapamietaj_typ_nowego(const fs::path& a_ini, std::string_view typ);

}  // namespace dira
