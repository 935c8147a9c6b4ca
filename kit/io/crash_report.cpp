#include "kit/io/crash_report.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace kit::io {
namespace {

// Everything the handler reads is prepared here beforehand: a signal handler may not allocate,
// lock or format with the C library.
constexpr std::size_t folder_cap = 4096;
constexpr std::size_t folder_max = 4000;  // leaves room for the file name within PATH_MAX
constexpr std::size_t program_cap = 256;
constexpr std::size_t lines_cap = 8192;

struct snapshot {
  char folder[folder_cap];  // absolute, ends with '/'; empty until installed
  std::size_t folder_len;
  char program[program_cap];
  std::size_t program_len;
  char lines[lines_cap];
  std::size_t lines_len;
};

// Two snapshots: setters fill the one the handler does not read, then switch g_current. Once a
// crash has begun setters stop, so the snapshot being read is never written.
snapshot g_snap[2];
std::atomic<int> g_current{0};
std::atomic<bool> g_crashing{false};
std::atomic<bool> g_report_done{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

alignas(16) char g_alt_stack[64 * 1024];

constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

struct setter_state {
  std::mutex mutex;
  std::string folder, program;
  std::vector<std::pair<std::string, std::string>> lines;
};

setter_state& state() {
  // Never destroyed: a line may still be set while static objects are torn down.
  static setter_state& s = *new setter_state;
  return s;
}

// Control characters would split or garble the report's lines.
std::string one_line(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t') c = ' ';
  return out;
}

void copy_into(char* dst, std::size_t& len, std::string_view text) {
  for (char c : text) dst[len++] = c;
}

// Caller holds the mutex.
void publish(setter_state& s) {
  if (g_crashing.load()) return;
  const int next = 1 - g_current.load();
  snapshot& snap = g_snap[next];
  snap.folder_len = snap.program_len = snap.lines_len = 0;
  copy_into(snap.folder, snap.folder_len, s.folder);
  copy_into(snap.program, snap.program_len, s.program);
  for (const auto& [key, value] : s.lines) {
    const std::size_t need = key.size() + value.size() + 2;
    if (snap.lines_len + need > lines_cap) continue;
    copy_into(snap.lines, snap.lines_len, key);
    copy_into(snap.lines, snap.lines_len, "=");
    copy_into(snap.lines, snap.lines_len, value);
    copy_into(snap.lines, snap.lines_len, "\n");
  }
  g_current.store(next);
}

// --- used inside the handler: async-signal-safe only ---

void write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;  // disk full, I/O error: the report stays short
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

void write_text(int fd, const char* text) {
  std::size_t n = 0;
  while (text[n] != '\0') ++n;
  write_all(fd, text, n);
}

// Appends value in decimal with at least `width` digits; returns the new end.
char* put_uint(char* p, std::uint64_t value, int width = 1) {
  char digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (n < width) digits[n++] = '0';
  while (n > 0) *p++ = digits[--n];
  return p;
}

// "YYYYMMDD-HHMMSS" in UTC by integer arithmetic (gmtime may lock).
char* put_date_time(char* p, std::time_t t) {
  std::int64_t days = t / 86400;
  std::int64_t secs = t % 86400;
  if (secs < 0) {
    secs += 86400;
    --days;
  }
  // Civil date from a day count since 1970-01-01 (proleptic Gregorian, eras of 400 years).
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  p = put_uint(p, static_cast<std::uint64_t>(year < 0 ? 0 : year), 4);
  p = put_uint(p, static_cast<std::uint64_t>(month), 2);
  p = put_uint(p, static_cast<std::uint64_t>(day), 2);
  *p++ = '-';
  p = put_uint(p, static_cast<std::uint64_t>(secs / 3600), 2);
  p = put_uint(p, static_cast<std::uint64_t>(secs / 60 % 60), 2);
  p = put_uint(p, static_cast<std::uint64_t>(secs % 60), 2);
  return p;
}

const char* signal_name(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "?";
  }
}

int open_report(const snapshot& s) {
  if (s.folder_len == 0) return -1;
  char path[folder_cap + 64];
  char* p = path;
  for (std::size_t i = 0; i < s.folder_len; ++i) *p++ = s.folder[i];
  for (const char* c = "awaria-"; *c != '\0'; ++c) *p++ = *c;
  p = put_date_time(p, std::time(nullptr));
  *p++ = '-';
  p = put_uint(p, static_cast<std::uint64_t>(::getpid()));
  char* const stem_end = p;
  // A recycled pid within the same second must not overwrite an earlier report.
  for (int attempt = 0; attempt < 10; ++attempt) {
    p = stem_end;
    if (attempt > 0) {
      *p++ = '-';
      p = put_uint(p, static_cast<std::uint64_t>(attempt));
    }
    for (const char* c = ".txt"; *c != '\0'; ++c) *p++ = *c;
    *p = '\0';
    int fd;
    do {
      fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

void write_report(int sig, const snapshot& s) {
  const int fd = open_report(s);
  if (fd < 0) return;
  write_text(fd, "Program=");
  write_all(fd, s.program, s.program_len);
  write_text(fd, "\nSignal=");
  write_text(fd, signal_name(sig));
  write_text(fd, "\n");
  write_all(fd, s.lines, s.lines_len);
  write_text(fd, "Backtrace:\n");
  void* frames[64];
  const int count = ::backtrace(frames, 64);
  ::backtrace_symbols_fd(frames, count, fd);
  ::close(fd);
}

void on_crash(int sig) {
  const int saved_errno = errno;
  if (!g_crashing.exchange(true)) {
    write_report(sig, g_snap[g_current.load()]);
    g_report_done.store(true);
  } else {
    // Another thread is writing the report and ends the process when done; wait a bounded time
    // so a stuck report cannot keep this thread alive.
    for (int i = 0; i < 500 && !g_report_done.load(); ++i) {
      timespec pause{0, 10'000'000};
      ::nanosleep(&pause, nullptr);
    }
  }
  errno = saved_errno;
  // SA_RESETHAND restored the default action; the signal is blocked here, so it is delivered
  // (and ends the process as it would have without us) when the handler returns.
  ::raise(sig);
}

}  // namespace

bool install_crash_reporter(const std::filesystem::path& folder, std::string_view program_name) {
  if (folder.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
  if (ec) absolute = folder;
  std::string dir = absolute.string();
  if (dir.back() != '/') dir += '/';
  if (dir.size() > folder_max) return false;

  std::string program = one_line(program_name);
  if (program.size() > program_cap) {
    std::size_t cut = program_cap;
    while (cut > 0 && (static_cast<unsigned char>(program[cut]) & 0xC0) == 0x80) --cut;  // whole UTF-8 characters
    program.resize(cut);
  }
  {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.folder = std::move(dir);
    s.program = std::move(program);
    publish(s);
  }

  // backtrace() loads libgcc on first use, which allocates: do it now, not in the handler.
  void* frames[4];
  ::backtrace(frames, 4);

  // A stack overflow leaves no stack for the handler; keep a larger alternate stack already set.
  stack_t current{};
  if (::sigaltstack(nullptr, &current) == 0 &&
      ((current.ss_flags & SS_DISABLE) != 0 || current.ss_size < sizeof g_alt_stack)) {
    stack_t ours{};
    ours.ss_sp = g_alt_stack;
    ours.ss_size = sizeof g_alt_stack;
    ::sigaltstack(&ours, nullptr);
  }

  struct sigaction action{};
  action.sa_handler = on_crash;
  action.sa_flags = SA_RESETHAND | SA_ONSTACK;
  // A fault inside the handler then kills the process at once instead of re-entering it.
  ::sigemptyset(&action.sa_mask);
  for (int sig : crash_signals) ::sigaddset(&action.sa_mask, sig);
  bool ok = true;
  for (int sig : crash_signals)
    if (::sigaction(sig, &action, nullptr) != 0) ok = false;
  return ok;
}

void set_crash_report_line(std::string_view key, std::string_view value) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  std::string k = one_line(key);
  std::string v = one_line(value);
  bool found = false;
  for (auto& [old_key, old_value] : s.lines)
    if (old_key == k) {
      old_value = std::move(v);
      found = true;
      break;
    }
  if (!found) s.lines.emplace_back(std::move(k), std::move(v));
  publish(s);
}

}  // namespace kit::io
