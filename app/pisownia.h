#pragma once
// The program's spell checker: one checker for the whole program, set up while the main window
// is created and used by the letter editors afterwards. GUI thread only.
//
// Dictionaries: the system Polish dictionary (pl_PL from the usual Hunspell folders) and every
// .aff/.dic pair in the common documents folder; a pl_PL pair there replaces the system one.
// Settings: dir_docs + "wpspell.ini" ([Pisownia] wlaczona, pomin). User words: dir_user +
// "slownik_uzytkownika.txt", one UTF-8 word a line.

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "kit/text/spell_checker.h"
#include "kit/value.h"

namespace dira {

inline constexpr const char* plik_ustawien_pisowni = "wpspell.ini";
inline constexpr const char* plik_slownika_uzytkownika = "slownik_uzytkownika.txt";
inline constexpr const char* slownik_systemowy = "pl_PL";

/// dir_docs + "wpspell.ini"; a missing file or key gives the defaults below.
struct ustawienia_pisowni {
  bool wlaczona = true;
  std::vector<std::string> pomijane;  ///< dictionary stems not loaded ("pl_PL" drops the system one)
};
ustawienia_pisowni czytaj_ustawienia_pisowni(const std::filesystem::path& dir_docs);

/// What the set-up did, for the log; the program goes on without the dictionaries that failed.
struct wynik_pisowni {
  std::vector<std::string> slowniki;  ///< stems loaded, in loading order
  std::vector<kit::error> bledy;      ///< dictionaries or the user dictionary that could not be read
  bool wlaczona = true;
};

/// The program-wide checker.
kit::text::spell_checker& pisownia();

/// Sets up the program-wide checker from scratch: settings, the system Polish dictionary, every
/// pair in dir_docs, the user dictionary in dir_user, switched on or off as the settings say.
wynik_pisowni ustaw_pisownie(const std::filesystem::path& dir_docs, const std::filesystem::path& dir_user);

/// The same on a given checker, with the system dictionary looked for in `foldery_systemowe`.
wynik_pisowni ustaw_pisownie(kit::text::spell_checker& checker, const std::filesystem::path& dir_docs,
                             const std::filesystem::path& dir_user,
                             std::span<const std::filesystem::path> foldery_systemowe);

}  // namespace dira
