#pragma once
// The import's writes to the project: object rows, presentation rows, archived copies and
// the few reads the feature reader needs, each through one statement prepared once per run.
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

#include "gml/odbiorca_importu.h"
#include "kit/db/store.h"

namespace dira {

/// The receiver of every import run: the rows go into the project store.
class zapis_importu final : public odbiorca_importu {
 public:
  /// gml2021: archived copies are made only in 2021 projects.
  zapis_importu(kit::db::store& db, bool gml2021);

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

  std::string blad() const override;

 private:
  bool wstaw(kit::db::statement& s, const wiersz_obj& w, int zgml);
  bool do_archiwum(kit::db::record& r);
  kit::db::store& m_db;
  bool m_gml2021;
  std::string m_blad_archiwum;
  kit::db::statement m_ins, m_karto, m_po_gml, m_del, m_ref, m_tag, m_arch_jest, m_red, m_red_tag, m_dok, m_etyk;
};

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
