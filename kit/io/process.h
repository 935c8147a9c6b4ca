#pragma once
// Starting programs with an argument vector: no shell, so no quoting and no injection.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit::io {

struct run_result {
  int exit_code = -1;    // -1 when not started, killed or ended by a signal
  bool started = false;
  bool timed_out = false;
  std::string out, err;  // filled only when captured
};

/// Runs program (a path, or a bare name looked up in PATH) with args and waits for it. Without
/// capture the child's standard input is /dev/null and its output goes where ours goes. On
/// timeout the child is killed.
run_result run(const std::filesystem::path& program, const std::vector<std::string>& args,
               std::optional<std::chrono::milliseconds> timeout = {}, bool capture = false);

/// The executable of that name in PATH (or the name itself when it holds a '/' and is executable).
std::optional<std::filesystem::path> find_program(std::string_view name);

}  // namespace kit::io
