// The embedded web view is a module of its own: the program does not link Qt WebEngine (a batch
// run mapped it whole, a fifth of its memory, to show no page), and the module beside it
// gives the entry point the program looks up at its first page.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <QTabWidget>

#include "app/ui/zakladka_www.h"
#include "app/web/przegladarka_web.h"
#include "common/session.h"
#include "kit/io/process.h"

namespace dira {
namespace {

namespace fs = std::filesystem;

TEST(ModulWeb, TheProgramLinksNoWebEngineAndItsModuleGivesTheEntryPoint) {
  const auto readelf = kit::io::find_program("readelf");
  if (!readelf) GTEST_SKIP() << "no readelf";
  const auto program = kit::io::run(*readelf, {"-d", DIRAK5_EXE}, std::chrono::seconds(30), true);
  ASSERT_EQ(program.exit_code, 0);
  EXPECT_NE(program.out.find("libQt6Widgets"), std::string::npos) << program.out;
  EXPECT_EQ(program.out.find("WebEngine"), std::string::npos) << program.out;

  const auto miejsca = miejsca_modulu_web(DIRAK5_EXE, "lib");
  ASSERT_EQ(miejsca.size(), 2u);
  EXPECT_EQ(miejsca[1], fs::path(DIRAK5_EXE).parent_path().parent_path() / "lib" / "dirak5" / "dirak5_web.so");
  ASSERT_TRUE(fs::exists(miejsca[0])) << "the build tree's module lies beside the program";
  const auto modul = kit::io::run(*readelf, {"-d", "--dyn-syms", "-W", miejsca[0].string()}, std::chrono::seconds(30), true);
  ASSERT_EQ(modul.exit_code, 0);
  EXPECT_NE(modul.out.find("libQt6WebEngineWidgets"), std::string::npos);
  EXPECT_NE(modul.out.find(" dira_nowa_przegladarka_web"), std::string::npos) << "the entry point the program looks up";
}

// Run as root the page engine cannot start in its sandbox and ends the whole program; a page
// asked for is refused with a word instead and the window goes on.
TEST(ModulWeb, RunAsRootAPageIsRefusedWithAWordAndTheProgramGoesOn) {
  if (::geteuid() != 0) GTEST_SKIP() << "not run as root";
  // The other web tests of this binary run the engine without its sandbox: theirs is put back.
  const auto bez_piaskownicy = qgetenv("QTWEBENGINE_DISABLE_SANDBOX"), flagi = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
  qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  std::vector<std::string> powiedziane;
  session().toast = [&](std::string_view t) { powiedziane.emplace_back(t); };
  ustaw_przegladarke_web();
  EXPECT_FALSE(jest_przegladarka());
  uslugi_www u;
  u.dir_tmp = fs::temp_directory_path();
  Twww_frame f(u);
  EXPECT_EQ(f.open_www("KW", "https://przegladarka-ekw.example/", ""), nullptr);
  EXPECT_EQ(f.pg_www()->count(), 0);
  ASSERT_EQ(powiedziane.size(), 1u);
  EXPECT_EQ(powiedziane[0], msg_przegladarka_jako_root);
  session().toast = {};
  ustaw_fabryke_przegladarek({});
  if (!bez_piaskownicy.isNull()) qputenv("QTWEBENGINE_DISABLE_SANDBOX", bez_piaskownicy);
  if (!flagi.isNull()) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flagi);
}

}  // namespace
}  // namespace dira
