#pragma once
// One fuzz input: all of stdin (afl-fuzz hands each case there), at most 1 MB as AFL++ makes
// them; a file for the readers that take a path.
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <iterator>
#include <string>

#include "kit/io/files.h"

namespace dira::fuzz {

inline std::string wejscie() {
  std::string s((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  return s;
}

/// The input as a file of its own process, removed when the case ends.
class plik_wejscia {
 public:
  plik_wejscia(const std::string& bajty, const char* rozszerzenie)
      : m_sciezka(std::filesystem::temp_directory_path() /
                  ("dira_fuzz_" + std::to_string(::getpid()) + rozszerzenie)) {
    kit::io::write_file_atomic(m_sciezka, std::string_view(bajty));
  }
  ~plik_wejscia() {
    std::error_code ec;
    std::filesystem::remove_all(m_sciezka, ec);
  }
  plik_wejscia(const plik_wejscia&) = delete;
  plik_wejscia& operator=(const plik_wejscia&) = delete;
  const std::filesystem::path& sciezka() const { return m_sciezka; }

 private:
  std::filesystem::path m_sciezka;
};

}  // namespace dira::fuzz
