#pragma once
// The import's writes to the project: object rows, presentation rows, archived copies and
// the few reads the feature reader needs, each through one statement prepared once per run.
// Object rows of a local project are held back and written several to a statement; the
// reading pass ends with zapisz_oczekujace().
// Used on the import's own thread and connection, inside the run's transaction.
//
// Archived copies go through archiwizuj_obj (model/archiwum.h) with change kind 2, on the
// import's own connection and with the generation of the file's head: a plain copy with zGML 2
// under the archive's rules; a failed insert stops the import.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/db/store.h"
#include "model/odbiorca_importu.h"
#include "model/rekordy.h"

namespace dira {

/// Where the rows of this run that carry a GML id lie, by a 32-bit digest of the id as the
/// GML_Id column compares it (case folded): a feature of a file imported into an empty project
/// meets only rows of the same run, so their look-up needs neither the column's index nor a
/// query per feature. Several rows may share a digest; a match is confirmed on the row itself.
/// 8 bytes a slot, at most half of them used.
class rowidy_gml_id {
 public:
  void dodaj(std::string_view gml_id, int64_t id);
  void usun(std::string_view gml_id, int64_t id);
  /// The ids of rows whose GML id may be this one, ascending.
  std::vector<int64_t> kandydaci(std::string_view gml_id) const;
  size_t ile() const { return m_ile; }

 private:
  struct szczelina {
    uint32_t znak = 0;  ///< the digest, never 0; 0: never used
    uint32_t id = 0;    ///< id - m_baza + 1 (a run adds far fewer than 2^32 rows); 0: removed
  };
  void powieksz();
  void wstaw(szczelina z);
  std::vector<szczelina> m_s;
  int64_t m_baza = -1;
  size_t m_ile = 0, m_zajete = 0;
};

/// The receiver of every import run: the rows go into the project store.
class zapis_importu final : public odbiorca_importu {
 public:
  /// schemat: the data's schema, which says whether archived copies are made. partiami: rows may
  /// be held back for the multi-row statement (a caller that reads Obj past this writer passes
  /// false).
  zapis_importu(kit::db::store& db, const kodek_obj& schemat, bool partiami = true);

  /// The new row's id; 0 on failure (the connection's error says why).
  int64_t dodaj(const wiersz_obj& w) override;
  int64_t dodaj_karto(const wiersz_karto& k) override;
  std::optional<obj_zapisany> po_gml_id(std::string_view gml_id) override;
  bool usun(int64_t id) override;
  bool ustaw_ref(int64_t id, std::string_view ref);
  bool ustaw_tag(int64_t id, int64_t tag) override;
  /// An archived version of this row exists with that "wersjaId".
  bool jest_w_archiwum(std::string_view gml_id, std::string_view wersja) override;
  /// Copy of a feature not stored as current (change kind 2), under the archive's conditions.
  bool archiwizuj(const wiersz_obj& w) override;
  /// Copy of a stored row (change kind 2), under the same conditions.
  bool archiwizuj_zapisany(int64_t id) override;
  /// Redaction objects and documents of the replaced row follow its new version.
  bool przenies_powiazania(int64_t stary, int64_t nowy) override;
  /// Labels of this object stored before the run (id up to id_max).
  bool ma_etykiety(std::string_view ref, int64_t id_max) override;
  /// Into the project's options before the rows: a served project's geometry column takes the
  /// coordinate system then, while it holds next to no rows (later it rewrites the table).
  bool uklad(std::string_view epsg) override;

  std::string blad() const override;
  /// Writes the object rows still held back; the reading pass ends with it (false: blad()).
  bool zapisz_oczekujace();

  /// Object rows written by one statement into a local project: a statement per row costs more
  /// than its row (and moves the table's sequence counter each time). A served project's
  /// backend batches its rows itself, so it gets them one by one.
  static constexpr int k_wiersze_na_insert = 64;

 private:
  struct oczekujacy {
    wiersz_obj w;
    int64_t teraz = 0;
    kit::blob x, y;
  };
  /// Parameters of one row from `i` on; the texts and arrays must live past the step.
  void powiaz(kit::db::statement& s, int& i, const wiersz_obj& w, int64_t teraz, const kit::blob& x,
              const kit::blob& y);
  bool wstaw(kit::db::statement& s, const wiersz_obj& w);
  /// The held-back row of this id, if it is one.
  oczekujacy* oczekujacy_o_id(int64_t id);
  bool do_archiwum(kit::db::record& r);
  std::optional<obj_zapisany> wiersz_po_gml_id(kit::db::statement& s);
  kit::db::store& m_db;
  const kodek_obj& m_schemat;
  /// The rows go with their PostGIS geometry (a served project that takes it from the writer).
  bool m_geometria = false;
  int m_srid = 0;  ///< the coordinate system of those geometries
  /// Obj held no row when the run began: GML ids are looked up in m_rowidy.
  bool m_pusty = false;
  rowidy_gml_id m_rowidy;
  std::string m_blad_wlasny;
  /// Rows held back for the multi-row statement, ids from m_pierwszy_oczekujacy on: the ids
  /// are known ahead (the next of the table's sequence and largest id; the run's transaction
  /// and exclusive lock keep anyone else from writing) and checked when the rows are written.
  /// Reads of Obj write them first; a failed write fails every later call.
  std::vector<oczekujacy> m_oczekujace;
  size_t m_ile_oczekujacych = 0;
  int64_t m_pierwszy_oczekujacy = 0;
  bool m_zepsuty = false;
  kit::db::statement m_ins_wiele, m_nastepny_id;
  kit::db::statement m_ins, m_karto, m_po_gml, m_po_id_gml, m_gml_id, m_del, m_ref, m_tag, m_arch_jest, m_red,
      m_red_tag, m_dok, m_etyk;
};

/// The secondary indexes of Obj that an import into an empty or small project builds after its
/// reading pass instead of keeping them up to date row by row: dropped by the constructor,
/// built again (same names, same definitions) by odbuduj(). Both inside the run's transaction,
/// so a failed run gets them back with its rollback. The index on GML_Id, which the reading
/// pass's own queries use on a project with rows, stays then; those on Redakcja and Tag, cheap
/// to keep, always stay, and so do those on the columns the run's rows nearly all get one value
/// in (Layer, ZoomVisible, Dira, gmlver, the end dates, Kod and Ref), each row's entry going at
/// the end of the index. A served project keeps every index up to date.
class indeksy_po_odczycie {
 public:
  indeksy_po_odczycie(kit::db::connection& c, bool pusty_projekt);
  /// false when an index could not be built (blad() says why).
  bool odbuduj();
  const std::string& blad() const { return m_blad; }
  size_t ile_odlozonych() const { return m_sql.size(); }

 private:
  kit::db::connection& m_c;
  std::vector<std::string> m_sql;
  std::string m_blad;
};

/// KiB of page cache (and so of sort memory) while the deferred indexes are built, and of page
/// cache during the reading pass, which only appends rows: the pages it fills go to the file
/// whatever the cache holds, so a large cache there buys nothing but memory.
inline constexpr int k_pamiec_indeksowania_kib = 16384;
inline constexpr int k_pamiec_odczytu_kib = 16384;

/// An import defers the indexes when the project holds fewer rows than the file's bytes divided
/// by this (about the bytes of one feature): building them once then costs less than keeping
/// them up to date while the file's rows go in.
inline constexpr int64_t k_bajty_na_wiersz = 2000;

/// The project's locking and durability switches of an import run, put back as the connection
/// had them on every way out: the shell keeps its project connection in exclusive locking mode.
/// The journal is synced (FULL): the run is one transaction, so that costs a few syncs per
/// import, and a power loss then loses the import but never damages the project.
class tryb_wsadowy {
 public:
  tryb_wsadowy(kit::db::connection& c, bool lokalnie);
  ~tryb_wsadowy();
  tryb_wsadowy(const tryb_wsadowy&) = delete;
  tryb_wsadowy& operator=(const tryb_wsadowy&) = delete;

 private:
  kit::db::connection& m_c;
  bool m_lokalnie;
  bool m_wylaczny = false;
  kit::db::sync_mode m_sync = kit::db::sync_mode::full;
};

}  // namespace dira
