/*
 * Finds shared test data, makes temporary folders that live as long as their object, reads and
 * writes whole files, and refuses a run marked as a server copy when the environment does not
 * select the server.
 */
#include "support/test_support.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string_view>
#include <unistd.h>

namespace dira::test {

namespace fs = std::filesystem;

bool kopia_serwerowa_ustawiona(int argc, char** argv) {
  const char* b = std::getenv("DIRA_BAZA_TESTOW");
  if (b && std::string_view(b) == "serwer") return true;
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--dira-serwer") {
      std::fputs("--dira-serwer without DIRA_BAZA_TESTOW=serwer: the copy would run on a project file\n", stderr);
      return false;
    }
  return true;
}

fs::path shared_dir() { return fs::path(DIRA_SHARED_DIR); }

fs::path shared_data(const std::string& relative) { return shared_dir() / "data" / relative; }

temp_dir::temp_dir() {
  static std::atomic<int> counter{0};
  std::random_device rd;
  // create_directories returns false when the folder already exists, so a taken name leads to
  // another try with the next counter value; a real failure throws and ends the loop.
  for (;;) {
    auto name = "dira-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
                std::to_string(rd() % 100000);
    m_path = fs::temp_directory_path() / name;
    if (fs::create_directories(m_path)) break;
  }
}

temp_dir::~temp_dir() {
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  fs::remove_all(m_path, ec);
}

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const fs::path& file, const std::string& text) {
  if (file.has_parent_path()) fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out << text;
}

}  // namespace dira::test
