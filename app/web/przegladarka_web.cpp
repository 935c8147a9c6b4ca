#include "app/web/przegladarka_web.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QtGlobal>

#include <iostream>
#include <memory>

#include "app/ui/zakladka_www.h"

namespace dira {

namespace {

using nowa_przegladarka_fn = przegladarka_strony* (*)(const char* folder);

// Loaded once, at the first page, and kept until the program ends.
nowa_przegladarka_fn wczytaj_modul() {
  std::error_code ec;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
  for (const auto& plik : miejsca_modulu_web(program, DIRA_LIB_DIR)) {
    if (!std::filesystem::exists(plik, ec)) continue;
    void* modul = ::dlopen(plik.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!modul) {
      std::cerr << "Nie można wczytać modułu przeglądarki " << plik.string() << ": " << ::dlerror() << std::endl;
      return nullptr;
    }
    return reinterpret_cast<nowa_przegladarka_fn>(::dlsym(modul, "dira_nowa_przegladarka_web"));
  }
  std::cerr << "Brak modułu przeglądarki dirak5_web.so" << std::endl;
  return nullptr;
}

}  // namespace

std::vector<std::filesystem::path> miejsca_modulu_web(const std::filesystem::path& program, const std::string& lib) {
  const auto folder = program.parent_path();
  return {folder / "dirak5_web.so", folder.parent_path() / lib / "dirak5" / "dirak5_web.so"};
}

void ustaw_przegladarke_web() {
  // The page engine will not start as root inside its sandbox and then ends the whole program
  // (a KW run so lost the window); pages are refused with a word rather than run unsandboxed.
  if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX") &&
      !qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains("--no-sandbox")) {
    ustaw_fabryke_przegladarek({}, msg_przegladarka_jako_root);
    return;
  }
  ustaw_fabryke_przegladarek([](const std::filesystem::path& folder) -> std::unique_ptr<przegladarka_strony> {
    static const nowa_przegladarka_fn nowa = wczytaj_modul();
    if (!nowa) return nullptr;
    return std::unique_ptr<przegladarka_strony>(nowa(folder.c_str()));
  });
}

}  // namespace dira
