#include "kit/io/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace kit::io {

namespace {

using clock = std::chrono::steady_clock;

bool executable_file(const std::filesystem::path& p) {
  struct stat st{};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

struct pipe_pair {
  int fd[2] = {-1, -1};
  bool open() { return ::pipe2(fd, O_CLOEXEC) == 0; }
  void close_end(int i) {
    if (fd[i] >= 0) ::close(fd[i]);
    fd[i] = -1;
  }
  ~pipe_pair() {
    close_end(0);
    close_end(1);
  }
};

// Reads both pipes until they close or the deadline passes; false on timeout.
bool drain(pipe_pair& out, pipe_pair& err, run_result& r, std::optional<clock::time_point> deadline) {
  pollfd fds[2] = {{out.fd[0], POLLIN, 0}, {err.fd[0], POLLIN, 0}};
  std::string* sinks[2] = {&r.out, &r.err};
  char buf[8192];
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    int wait_ms = -1;
    if (deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - clock::now()).count();
      if (left <= 0) return false;
      wait_ms = static_cast<int>(std::min<int64_t>(left, 60'000));
    }
    const int n = ::poll(fds, 2, wait_ms);
    if (n < 0 && errno != EINTR) return true;
    for (int i = 0; i < 2 && n > 0; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
      if (got > 0) sinks[i]->append(buf, static_cast<size_t>(got));
      else if (got == 0 || errno != EINTR) fds[i].fd = -1;
    }
  }
  return true;
}

// Waits for the child; false when the deadline passed first.
bool wait_child(pid_t pid, int& status, std::optional<clock::time_point> deadline) {
  for (;;) {
    const pid_t w = ::waitpid(pid, &status, deadline ? WNOHANG : 0);
    if (w == pid) return true;
    if (w < 0 && errno != EINTR) return true;
    if (deadline && clock::now() >= *deadline) return false;
    if (deadline) ::usleep(5000);
  }
}

}  // namespace

std::optional<std::filesystem::path> find_program(std::string_view name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string_view::npos) {
    const std::filesystem::path p(name);
    return executable_file(p) ? std::optional(p) : std::nullopt;
  }
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!dirs.empty()) {
    const auto colon = dirs.find(':');
    const auto dir = dirs.substr(0, colon);
    dirs = colon == std::string_view::npos ? std::string_view{} : dirs.substr(colon + 1);
    if (dir.empty()) continue;  // an empty entry would mean the current folder; not trusted
    auto candidate = std::filesystem::path(dir) / name;
    if (executable_file(candidate)) return candidate;
  }
  return std::nullopt;
}

run_result run(const std::filesystem::path& program, const std::vector<std::string>& args,
               std::optional<std::chrono::milliseconds> timeout, bool capture) {
  run_result r;
  const auto exe = find_program(program.string());
  if (!exe) return r;

  std::vector<std::string> argv_text{program.string()};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  pipe_pair out, err;
  if (capture && (!out.open() || !err.open())) return r;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (capture) {
    posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);
  }
  // A program that may be killed at the deadline gets a process group of its own, so that what
  // it started itself (a script's children) is killed with it instead of living on.
  posix_spawnattr_t attrs;
  posix_spawnattr_init(&attrs);
  if (timeout) {
    posix_spawnattr_setflags(&attrs, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attrs, 0);
  }
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, exe->c_str(), &actions, &attrs, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attrs);
  if (rc != 0) return r;
  r.started = true;

  std::optional<clock::time_point> deadline;
  if (timeout) deadline = clock::now() + *timeout;
  bool in_time = true;
  if (capture) {
    out.close_end(1);
    err.close_end(1);
    in_time = drain(out, err, r, deadline);
  }
  int status = 0;
  if (in_time) in_time = wait_child(pid, status, deadline);
  if (!in_time) {
    ::kill(-pid, SIGKILL);
    wait_child(pid, status, std::nullopt);
    r.timed_out = true;
    return r;
  }
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace kit::io
