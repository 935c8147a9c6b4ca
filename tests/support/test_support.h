#pragma once
// Helpers shared by the test binaries.

#include <filesystem>
#include <string>

namespace dira::test {

/// The shared folder beside the project (real data, schemas, tools).
std::filesystem::path shared_dir();

/// A real data file under shared/data.
std::filesystem::path shared_data(const std::string& relative);

/// A fresh temporary folder, removed with everything in it when the object goes.
class temp_dir {
 public:
  temp_dir();
  ~temp_dir();
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;
  const std::filesystem::path& path() const { return m_path; }
  std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

 private:
  std::filesystem::path m_path;
};

/// False, told on stderr, when the command line marks a "Serwer/" copy (--dira-serwer) that
/// came without DIRA_BAZA_TESTOW=serwer: such a copy would pass on a project file.
bool kopia_serwerowa_ustawiona(int argc, char** argv);

/// Whole content of a file ("" when it cannot be read).
std::string read_file(const std::filesystem::path& file);

/// Writes text to a file, creating folders on the way.
void write_file(const std::filesystem::path& file, const std::string& text);

}  // namespace dira::test
