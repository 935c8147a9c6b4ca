#include "kit/io/crash_report.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Each crash runs in a forked child: the handlers and the process's death stay out of the test
// binary. The child calls our functions directly; nothing is exec'd.

void fault_on_protected_page() {
  void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) ::_exit(4);
  *static_cast<volatile int*>(page) = 1;
}
void raise_segv() { std::raise(SIGSEGV); }
void raise_fpe() { std::raise(SIGFPE); }
void raise_bus() { std::raise(SIGBUS); }
void raise_ill() { std::raise(SIGILL); }
void call_abort() { std::abort(); }

/// Forks a child that installs the reporter into folder, sets the lines and crashes; returns
/// the child's wait status.
int crash_in_child(const fs::path& folder, void (*crash)()) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    // A handler that hangs ends the child by SIGALRM, which fails the test instead of stalling it.
    ::alarm(60);
    kit::io::set_crash_report_line("User", "anna");  // before install, replaced below
    if (!kit::io::install_crash_reporter(folder, "dirak5")) ::_exit(3);
    kit::io::set_crash_report_line("User", "jan");
    kit::io::set_crash_report_line("Compilation", "2026-05-28");
    kit::io::set_crash_report_line("Uwaga", "a\nb");
    crash();
    ::_exit(2);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return status;
}

std::string report_name(std::time_t t, pid_t pid) {
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  char text[64];
  std::strftime(text, sizeof text, "awaria-%Y%m%d-%H%M%S-", &tm);
  return text + std::to_string(pid) + ".txt";
}

std::vector<fs::path> files_in(const fs::path& folder) {
  std::vector<fs::path> out;
  for (const auto& e : fs::recursive_directory_iterator(folder)) out.push_back(e.path());
  return out;
}

struct crash_case {
  const char* what;
  int signal;
  const char* name;
  void (*crash)();
};
void PrintTo(const crash_case& c, std::ostream* os) { *os << c.what; }

class crash_report : public testing::TestWithParam<crash_case> {};

TEST_P(crash_report, child_dies_by_its_signal_leaving_one_report) {
  const auto& c = GetParam();
  dira::test::temp_dir dir;
  const fs::path folder = dir / "bledy";  // created by the install
  const std::time_t before = std::time(nullptr);
  const int status = crash_in_child(folder, c.crash);
  const std::time_t after = std::time(nullptr);

  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  EXPECT_EQ(WTERMSIG(status), c.signal) << strsignal(WTERMSIG(status));

  const auto files = files_in(folder);
  ASSERT_EQ(files.size(), 1u);
  // The name carries the crash's UTC time and the child's pid (read back from the name itself).
  const std::string name = files[0].filename().string();
  const auto pid_at = name.rfind('-');
  ASSERT_NE(pid_at, std::string::npos);
  const pid_t pid = static_cast<pid_t>(std::atoi(name.c_str() + pid_at + 1));
  bool name_ok = false;
  for (std::time_t t = before; t <= after; ++t) name_ok = name_ok || name == report_name(t, pid);
  EXPECT_TRUE(name_ok) << name;

  const std::string text = dira::test::read_file(files[0]);
  const std::string head = std::string("Program=dirak5\nSignal=") + c.name +
                           "\nUser=jan\nCompilation=2026-05-28\nUwaga=a b\nBacktrace:\n";
  ASSERT_EQ(text.substr(0, head.size()), head) << text;
  EXPECT_GT(text.size(), head.size()) << "no frames";
  EXPECT_EQ(text.find("anna"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    signals, crash_report,
    testing::Values(crash_case{"segv_fault", SIGSEGV, "SIGSEGV", fault_on_protected_page},
                    crash_case{"segv_raised", SIGSEGV, "SIGSEGV", raise_segv},
                    crash_case{"abort", SIGABRT, "SIGABRT", call_abort},
                    crash_case{"fpe", SIGFPE, "SIGFPE", raise_fpe},
                    crash_case{"bus", SIGBUS, "SIGBUS", raise_bus},
                    crash_case{"ill", SIGILL, "SIGILL", raise_ill}),
    [](const testing::TestParamInfo<crash_case>& i) { return std::string(i.param.what); });

TEST(crash_report_folder, unwritable_folder_still_dies_by_the_signal) {
  dira::test::temp_dir dir;
  dira::test::write_file(dir / "plik", "x");
  // Below a regular file no folder can be made, not even by root.
  const int status = crash_in_child(dir / "plik" / "bledy", raise_segv);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  EXPECT_EQ(files_in(dir.path()).size(), 1u);
}

TEST(crash_report_folder, empty_folder_is_refused) {
  EXPECT_FALSE(kit::io::install_crash_reporter("", "dirak5"));
}

}  // namespace
