#pragma once
// Survey points from the exchange file "pkt.ini" that T-Vex writes beside the project file: the
// points it classifies as removed from the register (section D), modified (M) and new (N), each
// a survey point of its section's category; the register data of D and M come from the boundary
// point of the same number.
//
// The file is Windows-1250 text. Its entries are numbered from 1 (id1, x1, id2, ...); a section
// ends at the first number whose keys are missing or empty (D: id; M: id and x; N: id and nr).
//
// A survey point is replaced only when a new one is written for its number: an entry of M that
// the register already holds (same codes, documents, OZR, a position within 0.009 m of the
// register's centimetres) or whose boundary point is not in the project leaves the survey point
// as it is. Everything is one operation with one undo group; a failed write adds nothing.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/kontekst.h"

namespace dira {

/// The sections the parameter text switches on: "new;", "mod;", "del;" (the other words, "1;"
/// of the classification by sections and "zaz;" of T-Vex's own selection, are not the import's).
struct sekcje_tvex {
  bool d = false, m = false, n = false;
};
sekcje_tvex sekcje_z_parametrow(std::string_view par);

/// The parameter text of the administrator's entry.
inline constexpr std::string_view parametry_tvex_admin = "1;new;del;mod;zaz;";

/// The user's options for sections M and N.
struct opcje_tvex {
  bool ozr1 = false;  ///< tvimp_pkt_ozr1: an empty OZR takes the T-Vex number
  bool ozr2 = false;  ///< tvimp_pkt_ozr2: the OZR is always the T-Vex number (after ozr1)
  bool nr = false;    ///< tvimp_pkt_nr: the T-Vex number goes into the remarks
};

struct wynik_tvex {
  bool plik = false;      ///< the file exists (nothing is done without it)
  bool zapisano = false;  ///< false: the project is as it was
  int usuniete = 0, zmodyfikowane = 0, nowe = 0;  ///< survey points written per section
  int zastapione = 0;     ///< survey points replaced by those
  int niezmienione = 0;   ///< entries of M the register already holds
  int zachowane = 0;      ///< entries of D whose number already has a survey point
  /// Entries passed over: D and M numbers without a boundary point, entries of M and N whose
  /// coordinates are no numbers ("section:number").
  std::vector<std::string> bez_punktu, bledne_wsp;
};

/// Reads `plik` into survey points of project k.Database.
wynik_tvex importuj_tvex(const kontekst& k, const std::filesystem::path& plik, sekcje_tvex s, const opcje_tvex& o);

/// The exchange file beside a project file.
std::filesystem::path plik_tvex(const std::filesystem::path& projekt);

inline constexpr std::string_view nazwa_importu_tvex = "Import punktów z T-Vex";

}  // namespace dira
