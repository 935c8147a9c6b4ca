#pragma once
// The WWW tab's page browser over the embedded web view (Qt WebEngine); the program sets it as
// the tab's factory before its window is made. The web view lives in a module of its own
// (dirak5_web.so beside the program, or in its library folder once installed), loaded when the
// first page is made: a run that shows no page, a batch run above all, never maps Qt
// WebEngine, which alone took a fifth of a batch run's memory.

#include <filesystem>
#include <string>
#include <vector>

namespace dira {

inline constexpr const char* msg_przegladarka_jako_root =
    "Strony WWW nie są otwierane, gdy program działa z konta root (przeglądarka stron nie może wtedy "
    "działać w swojej piaskownicy). Uruchom program ze zwykłego konta użytkownika.";

/// The tab's pages get browsers of the embedded web view from now on; run as root (where the
/// engine cannot start in its sandbox) the tab says msg_przegladarka_jako_root instead.
void ustaw_przegladarke_web();

/// Where the module is looked for, in this order, for a program at `program`: beside it (the
/// build tree), then the installation's library folder `../<lib>/dirak5/`.
std::vector<std::filesystem::path> miejsca_modulu_web(const std::filesystem::path& program, const std::string& lib);

}  // namespace dira
