#pragma once
// What logic works on: the open project, the account server, the settings in force and the
// services of the running program (the option stores, the main map), in one value handed in by
// the caller. The shell keeps the program's own (session(), read in app/ and the ui/ libraries
// only) and passes it down; a test builds its own; a worker thread gets a kontekst_watku (below),
// never a reference to the shell's.

#include <memory>
#include <string>

namespace kit::db {
class store;
class rest_client;
class ref_index;
class key_index;
}  // namespace kit::db

namespace dira {

class magazyn_opcji;
class mapa_uslugi;
class schemat_projektu;
struct uslugi_programu;

/// Per-user report settings, filled when the main window is shown.
struct opcje_usera_t {
  bool nazwa_wlasna = false;  ///< an address's own name goes before the street
  bool metry = false;         ///< areas in whole square metres (user option "pow" not 1)
  bool naz_imi = true;        ///< surname before the first names
  double wsp_etykiet = 1.0;   ///< label scale factor: 1.0 until the user's option or the project gives one
  std::string tyt_dz = "INFORMACJA Z REJESTRU GRUNTÓW";      ///< title of the parcel extract
  std::string tyt_jed = "WYPIS DLA JEDNOSTKI REJESTROWEJ";  ///< title of the registration-unit extract
  bool no_last_point = true;       ///< the extract panel's point-list setting (it also writes it)
  bool rap_adr_os = false;         ///< reports give the parties' addresses
  bool wypis_skala_auto = false;   ///< the extract's map scale is chosen to fit the parcel
};

struct kontekst {
  kit::db::store* Database = nullptr;      ///< the open project (nullptr while none is open)
  kit::db::rest_client* db_srv = nullptr;  ///< the account server (nullptr when not connected)
  bool lokalnie = true;                    ///< the project is a local file
  int akt_user_id = 0;                     ///< the signed-in account
  int main_user_id = 0;                    ///< the account owning the shared records
  /// The project's register schema (common/schemat_projektu.h; asked through model/'s codec,
  /// `kodek(k)`); nullptr reads as the 2015 schema. It points at an immutable object that lives
  /// as long as the program, so every copy of the context may hold it.
  const schemat_projektu* schemat = nullptr;
  /// The option stores (common/magazyn_opcji.h); nullptr: every option reads as its default and
  /// nothing is stored.
  magazyn_opcji* opcje = nullptr;
  /// The main map's services (common/mapa_uslugi.h) while a map frame is registered; nullptr:
  /// logic works as with an empty map. Main thread only.
  mapa_uslugi* mapa = nullptr;
  /// The other services of the running program (common/uslugi_programu.h: the rows chosen in
  /// the lists, the filing into the survey documentation, the archive's county table, the
  /// redaction of one object); nullptr: none of them. Main thread only.
  uslugi_programu* uslugi = nullptr;
  // Per-user flags, filled from the user's options when the main window is shown.
  bool gml_etyk = true;           ///< a label text the imported object carries wins over the rule's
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
  std::string separator_imion = " ";  ///< between a person's surname and first names
  /// Set only by a run that reads and does not write (an export, over its own connection): the
  /// objects that link to a unit, parcel or building, looked up without a pass over the table.
  std::shared_ptr<const kit::db::ref_index> linki;
  /// Set by such a run too: the objects by GML_Id (indeks_gml_id), each then read by its id.
  std::shared_ptr<const kit::db::key_index> gml_ids;
};

/// What a worker thread is handed: the user's settings of a context and a copy of its option
/// stores (magazyn_opcji::kopia), both made on the thread that owns the context before the
/// worker starts. It holds no project store, server client, map, link index or service of the
/// running program, so none of the main thread's can reach the worker: the worker opens its own
/// connection and works on the context w_polaczeniu gives over it. Every run of a task makes it
/// from its caller's context the same way, so a dialog and a batch run of one task run with
/// the same user flags.
class kontekst_watku {
 public:
  kontekst_watku();
  explicit kontekst_watku(const kontekst& k);
  kontekst_watku(const kontekst_watku& o);
  kontekst_watku& operator=(const kontekst_watku& o);
  kontekst_watku(kontekst_watku&&) noexcept;
  kontekst_watku& operator=(kontekst_watku&&) noexcept;
  ~kontekst_watku();

  /// The context of the worker's logic: these settings and options over its own connection
  /// `db` (which must outlive it, as this copy must).
  kontekst w_polaczeniu(kit::db::store& db) const;
  /// The settings alone: every pointer of the context null.
  const kontekst& ustawienia() const { return m_k; }
  /// The copy of the option stores; nullptr when the context had none.
  magazyn_opcji* opcje() const { return m_opcje.get(); }

 private:
  kontekst m_k;
  std::unique_ptr<magazyn_opcji> m_opcje;
};

}  // namespace dira
