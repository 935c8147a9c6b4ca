/*
 * Finds and creates the folders the program works in, cleans file names, tests whether a file can
 * be written and builds the folder of a survey work. ustal_katalogi must run first: it fills the
 * dir_ globals, on which utworz_katalogi_robocze and ustawienia_folderu_pracy_z_opcji build their
 * paths. A work's folder follows the settings in opcje.ini, which choose the record field and the
 * separator for each of up to five levels. Failures come back as an error result, an empty path or
 * false.
 */
#include "common/katalogi.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <utility>
#include <vector>

#include "common/opcje_wpisy.h"
#include "kit/io/files.h"
#include "kit/io/ini.h"

#ifndef DIRA_VERSION_MAJOR
// Used when the build does not define the version; wersja_glowna then returns 0.
#define DIRA_VERSION_MAJOR 0
#endif

namespace dira {

// These are plain globals without a lock, empty until ustal_katalogi fills them, so they must be
// set before other threads read them.
std::string dir_prog;
std::string dir_user;
std::string dir_common;
std::string dir_docs;
std::string dir_dane;

namespace fs = std::filesystem;

namespace {

constexpr const char* data_folder = "DODI_k5";

std::string with_slash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

// Unset, empty and relative values all give an empty path, which callers take as the sign to try
// their next source.
fs::path env_path(const char* name) {
  const char* value = std::getenv(name);
  if (!value || value[0] != '/') return {};  // XDG: relative values are to be ignored
  return value;
}

fs::path home_folder() {
  // The account's entry in the user database is asked only when HOME gives no absolute path.
  if (auto home = env_path("HOME"); !home.empty()) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

// XDG_DOCUMENTS_DIR="$HOME/Dokumenty" in user-dirs.dirs.
fs::path documents_from_user_dirs(const fs::path& home) {
  fs::path config = env_path("XDG_CONFIG_HOME");
  if (config.empty() && !home.empty()) config = home / ".config";
  std::ifstream in(config / "user-dirs.dirs");
  const std::string key = "XDG_DOCUMENTS_DIR=";
  for (std::string line; std::getline(in, line);) {
    // rfind with position 0 is a prefix test, so commented-out lines and other keys are passed
    // over.
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // The 5 is the length of "$HOME": with the home /home/u, "$HOME/Dokumenty" becomes
    // /home/u/Dokumenty.
    if (value.rfind("$HOME", 0) == 0) value = home.string() + value.substr(5);
    if (!value.empty() && value.front() == '/') return value;
  }
  return {};
}

kit::result<std::string> data_folder_under(const fs::path& shell_folder) {
  const std::string folder = with_slash(shell_folder.string()) + data_folder;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) fs::create_directories(folder, ec);
  // This second test decides, not the answer of create_directories, so a folder that another
  // process made in the meantime counts as success.
  if (!fs::is_directory(folder, ec))
    return std::unexpected(kit::error{"Nie można utworzyć folderu " + folder, ec.value()});
  return folder + '/';
}

}  // namespace

foldery_systemu foldery_systemu_linux() {
  foldery_systemu f;
  std::error_code ec;
  // The link names the running binary itself, so the result does not depend on the current folder
  // or on how the program was started.
  f.program = fs::read_symlink("/proc/self/exe", ec).parent_path();
  const fs::path home = home_folder();
  f.user_data = env_path("XDG_DATA_HOME");
  if (f.user_data.empty() && !home.empty()) f.user_data = home / ".local" / "share";
  f.common_data = f.user_data;
  f.common_docs = env_path("XDG_DOCUMENTS_DIR");
  if (f.common_docs.empty()) f.common_docs = documents_from_user_dirs(home);
  if (f.common_docs.empty() && !home.empty()) f.common_docs = home / "Documents";
  return f;
}

fs::path folder_danych_programu(const fs::path& program) {
  // "/opt/x/bin/" and "/opt/x/bin" are one folder.
  const fs::path prog = program.has_filename() ? program : program.parent_path();
  std::error_code ec;
  // The "style" subfolder is the marker of the shipped files; without it in either place the
  // program folder is the answer.
  if (fs::is_directory(prog / "style", ec)) return prog;
  const fs::path share = prog.parent_path() / "share" / "dirak5";
  if (fs::is_directory(share / "style", ec)) return share;
  return prog;
}

fs::path plik_ustawien_programu(const fs::path& program) {
  // The trailing slash must go before the comparison below, because paths with and without it are
  // unequal, and because parent_path of "/usr/bin/" is "/usr/bin", not "/usr".
  const fs::path prog = program.has_filename() ? program : program.parent_path();
  if (folder_danych_programu(prog) == prog) return prog / "dirak5.ini";
  const fs::path prefix = prog.parent_path();
  // /usr/bin leads to /etc/dirak5/dirak5.ini, while /opt/x/bin leads to
  // /opt/x/etc/dirak5/dirak5.ini.
  return (prefix.filename() == "usr" ? prefix.parent_path() : prefix) / "etc" / "dirak5" / "dirak5.ini";
}

kit::result<void> ustal_katalogi() { return ustal_katalogi(foldery_systemu_linux()); }

kit::result<void> ustal_katalogi(const foldery_systemu& system) {
  dir_prog = with_slash(system.program.string());
  dir_dane = with_slash(folder_danych_programu(system.program).string());
  const std::pair<const fs::path*, std::string*> folders[] = {
      {&system.user_data, &dir_user}, {&system.common_data, &dir_common}, {&system.common_docs, &dir_docs}};
  // The first failure ends the run: folders already handled keep their new values and the later
  // ones keep their old.
  for (const auto& [shell_folder, target] : folders) {
    auto folder = data_folder_under(*shell_folder);
    if (!folder) return std::unexpected(folder.error());
    *target = std::move(*folder);
  }
  std::error_code ec;
  // This comes after the loop because it overrides what the loop set. dir_user is not redirected,
  // so per-user data stays in the system folder even in the portable layout.
  const std::string portable = dir_prog + data_folder + '/';
  if (fs::exists(portable + "dxf_def.ini", ec)) dir_common = dir_docs = portable;
  return {};
}

// create_directories also answers false for a folder that already exists, so is_directory settles
// whether that is a failure.
kit::result<void> utworz_katalogi_robocze() {
  for (const std::string& folder : {dir_user + "tmp/", dir_docs + "koperty/", dir_docs + "zwrotki/"}) {
    std::error_code ec;
    // An unset base would make the folder relative to whatever the current folder is.
    if (folder.front() != '/' || (!fs::create_directories(folder, ec) && !fs::is_directory(folder, ec)))
      return std::unexpected(kit::error{"Nie można utworzyć folderu " + folder, ec.value()});
  }
  return {};
}

std::string msg_brak_dostepu_do_pliku(const fs::path& file) {
  return "Brak dostępu do pliku \"" + file.string() + "\"\r\nSprawdź czy nie jest on otwarty w innym programie.";
}

bool plik_dostepny(const fs::path& file) {
  std::error_code ec;
  // The first test does not follow links, so a link whose target is gone counts as existing; the
  // open below then fails and the answer is false.
  if (!fs::exists(fs::symlink_status(file, ec)) && !fs::exists(file, ec)) return true;
  // Non-blocking so that a named pipe cannot stall the caller.
  bool free = false;
  // Opened without O_CREAT or O_TRUNC, so the test neither makes a file nor changes its content.
  // The answer holds only for this moment.
  if (const int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); fd >= 0) {
    ::close(fd);
    free = !kit::io::file_in_use(file);
  }
  return free;
}

namespace {

// The blank counts as unwanted, so plik_nazwa_popraw has to exempt it itself. The characters
// tested are ASCII, so the bytes of UTF-8 letters pass unchanged.
bool unwanted(char c, bool dot_too) {
  switch (c) {
    case '\t': case '\n': case '\r': case ' ': case '"': case '*': case '/': case ':':
    case '<': case '>': case '?': case '@': case '\\': case '|':
      return true;
    case '.':
      return dot_too;
    default:
      return false;
  }
}

}  // namespace

std::string plik_nazwa_popraw(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c != ' ' && unwanted(c, false)) c = '_';
  return out;
}

std::string plik_nazwa_czysta(std::string_view text, bool strict) {
  // Blanks at the ends go first, so that they do not turn into "_" in either mode.
  auto blank = [](char c) { return static_cast<unsigned char>(c) < 0x21; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  std::string out;
  bool previous_replaced = false;
  for (const char c : text) {
    if (!unwanted(c, strict)) {
      out += c;
      previous_replaced = false;
      continue;
    }
    // When not strict, the first character of an unwanted run becomes a blank and the rest become
    // "_": "a/b" gives "a b" and "a//b" gives "a _b". Strict turns "a.b c" into "a_b_c".
    const bool after_blank = previous_replaced || (!out.empty() && out.back() == ' ');
    out += (strict || after_blank) ? '_' : ' ';
    previous_replaced = true;
  }
  // Replacing can leave a new blank at an end, as when "a/" becomes "a ", so the ends are trimmed
  // again.
  size_t first = 0, last = out.size();
  while (first < last && blank(out[first])) ++first;
  while (last > first && blank(out[last - 1])) --last;
  return out.substr(first, last - first);
}

ustawienia_folderu_pracy ustawienia_folderu_pracy_z_opcji() { return ustawienia_folderu_pracy_z(dir_user + "opcje.ini"); }

namespace {
constexpr const char* sekcja_prac = "PRACE_DOK";
}

ustawienia_folderu_pracy ustawienia_folderu_pracy_z(const fs::path& opcje_ini) {
  const auto ini = kit::io::ini_file::load(opcje_ini);
  ustawienia_folderu_pracy u;
  u.dir_baza = ini.read(sekcja_prac, "dir_baza");
  for (size_t i = 0; i < u.dir_p.size(); ++i) {
    // The keys count from 1 and the array from 0. A missing key reads as 0, which names no level
    // and so ends the folder path there.
    u.dir_p[i] = ini.read_int(sekcja_prac, "dir_p" + std::to_string(i + 1), 0);
    u.dir_z[i] = ini.read_int(sekcja_prac, "dir_z" + std::to_string(i + 1), 0);
  }
  u.dir_tak = ini.read_bool(sekcja_prac, "dir_tak", true);
  u.dir_copy_doc = ini.read_bool(sekcja_prac, "dir_copy_doc", true);
  u.dir_gml = ini.read_bool(sekcja_prac, "dir_gml", true);
  return u;
}

bool zapisz_ustawienia_folderu_pracy(const fs::path& opcje_ini, const ustawienia_folderu_pracy& u) {
  // The existing file is loaded first and only this section's keys are changed before it is saved
  // again.
  auto ini = kit::io::ini_file::load(opcje_ini);
  ini.write(sekcja_prac, "dir_baza", u.dir_baza);
  for (size_t i = 0; i < u.dir_p.size(); ++i)
    ini.write(sekcja_prac, "dir_p" + std::to_string(i + 1), std::to_string(u.dir_p[i]));
  // Four separators: the fifth level is the last.
  for (size_t i = 0; i + 1 < u.dir_z.size(); ++i)
    ini.write(sekcja_prac, "dir_z" + std::to_string(i + 1), std::to_string(u.dir_z[i]));
  ini.write(sekcja_prac, "dir_tak", u.dir_tak ? "1" : "0");
  ini.write(sekcja_prac, "dir_copy_doc", u.dir_copy_doc ? "1" : "0");
  ini.write(sekcja_prac, "dir_gml", u.dir_gml ? "1" : "0");
  return ini.save(opcje_ini);
}

folder_pracy_t folder_pracy(const dane_pracy& praca) { return folder_pracy(praca, ustawienia_folderu_pracy_z_opcji()); }

namespace {

std::string level_name(const dane_pracy& p, int choice) {
  switch (choice) {
    case 1: return p.wojewodztwo;
    case 2: return p.powiat;
    case 3: return p.gmina;
    case 4: return p.obreb;
    case 5: return p.id_pracy;
    case 6: return p.teryt;
    case 7: return p.dzialki;
    case 8: return p.cel;
    case 9: return p.dzialki + " " + p.cel;
    case 10: return p.numer;
    case 11: return p.ulica;
    default: return {};
  }
}

// "/" starts a new folder below; the other separators join the next level's text to the same
// folder name.
std::string level_separator(int choice) {
  switch (choice) {
    case 1: return " ";
    case 2: return "_";
    case 3: return "-";
    default: return "/";
  }
}

// A level's text from the work's record names one folder, whatever it holds: a number such as
// PG/5/2016 or a list of parcels gets "_" for its separators (and for what Windows folders
// cannot hold, since the folders are shared), and a name of dots alone, which would climb out
// of the base or stay in it, gets "_" for its dots.
std::string level_clean(std::string_view name) {
  std::string out = plik_nazwa_popraw(name);
  // plik_nazwa_popraw leaves NUL characters alone, and one would cut the path short when it is
  // handed to the system.
  for (char& c : out)
    if (c == '\0') c = '_';
  if (out.find_first_not_of('.') == std::string::npos)
    for (char& c : out) c = '_';
  return out;
}

}  // namespace

folder_pracy_t folder_pracy(const dane_pracy& praca, const ustawienia_folderu_pracy& u) {
  std::string base = u.dir_baza;
  if (base.empty()) return {};
  for (char& c : base)
    if (c == '\\') c = '/';
  if (base.size() > 1 && base.back() == '/') base.pop_back();
  std::error_code ec;
  // The base is never created here; its absence is reported apart from the other reasons for
  // having no folder.
  if (!fs::is_directory(base, ec)) return {.brak_bazy = true};
  std::vector<std::pair<std::string, std::string>> levels;
  for (size_t i = 0; i < u.dir_p.size(); ++i) {
    std::string name = level_name(praca, u.dir_p[i]);
    // The first level without a text ends the path, even when later levels have one.
    if (name.empty()) break;
    levels.emplace_back(level_clean(name), level_separator(u.dir_z[i]));
  }
  if (levels.empty()) return {};
  // relative starts with "/", so a root base is emptied to avoid a path beginning with "//".
  if (base == "/") base.clear();
  std::string relative = "/";
  for (const auto& [name, separator] : levels) {
    relative += name + separator;
    // Only "/" completes a folder. Levels "A" with "/", "12" with "_" and "7" with "/" create
    // base/A and then base/A/12_7. Parents must be made in this order, since create_directory
    // makes a single level.
    if (separator != "/") continue;
    const std::string level = base + relative.substr(0, relative.size() - 1);
    if (!fs::is_directory(level, ec)) fs::create_directory(level, ec);
  }
  // Each separator is one character, so this drops exactly the last one. If that was not "/", the
  // loop has not made the folder yet and the call below does.
  relative.pop_back();
  const std::string folder = base + relative;
  if (!fs::is_directory(folder, ec)) fs::create_directory(folder, ec);
  // Errors on the way are not checked one by one; a failed step shows here as a folder that does
  // not exist, and the result is empty.
  return {.folder = fs::is_directory(folder, ec) ? folder : std::string()};
}

// The parameter dir_user hides the global of that name, so the caller's folder is the one
// compared.
fs::path katalog_zapisu(const fs::path& opcje_ini, const fs::path& dir_user, const fs::path& domyslny) {
  const std::string zapisany = opcje_z_ini(opcje_ini).czytaj(opc::katalog_zapisu);
  std::error_code ec;
  if (zapisany.empty() || !fs::is_directory(zapisany, ec)) return domyslny;
  // A folder under the per-user data folder is the program's own, never the user's choice.
  return w_katalogu_uzytkownika(zapisany, dir_user) ? domyslny : fs::path(zapisany);
}

bool w_katalogu_uzytkownika(const fs::path& katalog, const fs::path& dir_user) {
  std::error_code ec;
  const auto pelna = [&ec](const fs::path& p) {
    fs::path c = fs::weakly_canonical(p, ec);
    // A path ending in "/" has an empty last component, which would spoil the comparison below, so
    // it is dropped.
    return c.filename().empty() ? c.parent_path() : c;
  };
  const fs::path k = pelna(katalog), u = pelna(dir_user);
  // An empty path is a prefix of any other and would make every folder count as inside.
  if (u.empty()) return false;
  // Compared component by component: the folder is inside when all of u is matched. A plain text
  // prefix would wrongly place /d/DODI_k5x inside /d/DODI_k5.
  return std::mismatch(u.begin(), u.end(), k.begin(), k.end()).first == u.end();
}

void zapamietaj_katalog_zapisu(const fs::path& opcje_ini, const fs::path& plik) {
  const fs::path katalog = plik.parent_path();
  // A bare file name has no folder to remember.
  if (katalog.empty()) return;
  opcje_z_ini ini(opcje_ini);
  if (ini.czytaj(opc::katalog_zapisu) == katalog.string()) return;
  ini.ustaw(opc::katalog_zapisu, katalog.string());
}

int wersja_glowna() { return DIRA_VERSION_MAJOR; }

}  // namespace dira
