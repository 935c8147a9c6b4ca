#pragma once
// What the TERYT picker reads from teryt.dat: the lists of each level below the one chosen,
// the precincts found by the start of their name or of their identifier, and the code the
// choice makes. Levels go by their codes (a voivodeship "28", a county "2806", a commune
// "280608", a unit "280608_5"), so that a base without county or commune names (the open
// national list names only the precincts) still lists every level, by code.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>


namespace kit::db {
class connection;
}

namespace dira {

/// One precinct row of the base, the columns of "obreby" after "id".
struct obreb_teryt {
  std::string kod_woj, nazwa_woj, kod_pow, nazwa_pow, kod_gmi, nazwa_gmi, jedn_ewid, kod_obr, nazwa_obr, id_obr,
      kod_pow2, kod_gmi2, kod_jed;
};

/// One entry of a level's list.
struct pozycja_teryt {
  std::string kod;    ///< the level's code: 2, 4, 6 or 8 characters, a precinct's whole identifier
  std::string nazwa;  ///< the name, or the code when the base holds no name for it
};

class baza_teryt {
 public:
  /// nullopt when the file is missing or is no TERYT base.
  static std::optional<baza_teryt> otworz(const std::filesystem::path& teryt_dat);
  baza_teryt(baza_teryt&&) noexcept;
  baza_teryt& operator=(baza_teryt&&) noexcept;
  ~baza_teryt();

  /// Each list one entry per code, ordered by name in Polish alphabetical order.
  std::vector<pozycja_teryt> wojewodztwa() const;
  std::vector<pozycja_teryt> powiaty(std::string_view kod_woj) const;
  std::vector<pozycja_teryt> gminy(std::string_view kod_pow) const;
  std::vector<pozycja_teryt> jednostki(std::string_view kod_gmi) const;
  std::vector<pozycja_teryt> obreby(std::string_view kod_jed) const;

  /// Precincts whose name starts with `tekst` (letters in any case, Polish ones too) or whose
  /// identifier starts with it; identifiers first, then names in alphabetical order; at most
  /// `limit`.
  std::vector<obreb_teryt> szukaj(std::string_view tekst, size_t limit = 200) const;
  /// The precinct of that whole identifier.
  std::optional<obreb_teryt> obreb(std::string_view id_obr) const;

 private:
  explicit baza_teryt(std::unique_ptr<kit::db::connection> db);
  std::vector<pozycja_teryt> lista(const char* sql, std::string_view kod) const;
  std::unique_ptr<kit::db::connection> m_db;
  struct nazwa_obrebu {
    std::string zlozona;  ///< folded for comparison
    std::string id_obr;
  };
  mutable std::vector<nazwa_obrebu> m_nazwy;  ///< read at the first search by name
};

/// The names shown for a precinct's levels (the code where the base has no name).
std::string nazwa_lub_kod(const std::string& nazwa, const std::string& kod);

/// Orders a list by name as Polish dictionaries do (ą after a, ł after l ...), ignoring case.
void sortuj_po_nazwie(std::vector<pozycja_teryt>& lista);

/// The code the picker's choice gives: the deepest of voivodeship, county and commune chosen
/// in turn (a level counts only when every level above it is chosen), replaced by the
/// precinct's identifier when a precinct is chosen after the commune.
std::string kod_wyboru(std::string_view woj, std::string_view pow, std::string_view gmi, std::string_view obr);

/// The parcel identifier the parcel picker gives: the precinct's identifier (a code of more
/// than 7 characters: a precinct was chosen), "." and the parcel number; "" otherwise.
std::string identyfikator_z_wyboru(std::string_view kod, std::string_view numer);

}  // namespace dira
