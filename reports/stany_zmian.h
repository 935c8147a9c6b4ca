#pragma once
// The two states a changes report compares: the old one - the open project as it was at a
// moment (rebuilt from a copy of the project and its object archive), the open project itself
// or another project file - and the new one - the open project or another file. Another file
// is only read (no table made, no sign-in, no lock); the copy is a temporary file of this run,
// removed when the states are let go.

#include <expected>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kit/value.h"

namespace kit::db {
class store;
}
namespace kit::json {
class doc;
}

namespace dira {

class magazyn_opcji;

/// Where the old state comes from (the numbers are those the dialog keeps).
enum class zrodlo_starego : int { projekt = 0, inny = 1, archiwum = 2 };
/// Where the new state comes from.
enum class zrodlo_nowego : int { projekt = 0, inny = 1 };

struct opcje_stanow {
  zrodlo_starego stary = zrodlo_starego::archiwum;
  zrodlo_nowego nowy = zrodlo_nowego::projekt;
  std::filesystem::path plik_stary;  ///< the other project of the old state
  std::filesystem::path plik_nowy;   ///< the other project of the new state
  kit::date_time data;               ///< the moment of the archive state
  bool tylko_zmiany = true;          ///< the reports list only objects whose attributes changed
};

/// The choices last confirmed: the sources per user (`uzytkownik` its id), the files and the
/// moment per project. The moment: the stored one, else the first GML import's, else `teraz`.
opcje_stanow czytaj_opcje_stanow(const magazyn_opcji& m, const std::string& uzytkownik, kit::date_time teraz);
/// Stores them; the message of a failed write, "" when stored.
std::string zapisz_opcje_stanow(magazyn_opcji& m, const std::string& uzytkownik, const opcje_stanow& o);

/// Both states of one run; borrowed from the open project or owned.
class stany_zmian {
 public:
  stany_zmian() = default;
  stany_zmian(stany_zmian&&) noexcept;
  stany_zmian& operator=(stany_zmian&&) noexcept;
  ~stany_zmian();

  kit::db::store& stary() const { return *m_stary; }
  kit::db::store& nowy() const { return *m_nowy; }
  /// The temporary copy of the archive state (empty without one); gone once the states are.
  const std::filesystem::path& kopia() const { return m_kopia; }

 private:
  friend std::expected<stany_zmian, std::string> otworz_stany(kit::db::store&, const opcje_stanow&,
                                                              const std::filesystem::path&);
  void zwolnij();
  kit::db::store* m_stary = nullptr;
  kit::db::store* m_nowy = nullptr;
  std::unique_ptr<kit::db::store> m_wlasny_stary, m_wlasny_nowy;
  std::filesystem::path m_kopia;
};

/// Opens both states of `projekt` as `o` says; the archive copy is made in `katalog`. On a
/// failure, the message the surveyor is shown, and nothing is left open or on disk.
std::expected<stany_zmian, std::string> otworz_stany(kit::db::store& projekt, const opcje_stanow& o,
                                                     const std::filesystem::path& katalog);

/// Rolls a copy of a project back to the moment `data`: each archived object takes back the
/// version that was current then (the archived version ending first at or after it) in place
/// of every live row of its GML_Id, and the objects begun after it go. Moments are compared
/// as moments, whatever form of ISO 8601 text holds them. The number of versions restored.
kit::result<int> cofnij_do_daty(kit::db::store& kopia, kit::date_time data);

/// The rows of a changes report of the objects of `klasa`, as pairs of ids in the old and the
/// new state (nothing for a side without one), matched by GML_Id (the old state's first row of
/// it). A new object whose version start is later than its old one's (an absent start is the
/// earliest) pairs with that one when it has a start, else stands alone; equal starts pair only
/// when `rowne`; an old object the new state lacks stands alone. `bierz`, when given, keeps only
/// the objects whose attributes it accepts. False when a state cannot be read.
bool paruj_stany(kit::db::store& stary, kit::db::store& nowy, std::string_view klasa, bool rowne,
                 const std::function<bool(const kit::json::doc*)>& bierz,
                 const std::function<void(std::optional<int64_t> id_stary, std::optional<int64_t> id_nowy)>& para);

}  // namespace dira
