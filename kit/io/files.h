#pragma once
// Whole-file reading and writing, and the probes that tell whether another program holds a file.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kit::io {

/// All bytes of a file; nullopt when it cannot be read.
std::optional<std::string> read_file_bytes(const std::filesystem::path& file);

/// Writes to a temporary file beside the target, flushes it to disk and renames it over the
/// target, so readers see the old or the new content, never a part. false on any failure
/// (the temporary file is removed).
bool write_file_atomic(const std::filesystem::path& file, std::span<const std::byte> bytes);
bool write_file_atomic(const std::filesystem::path& file, std::string_view bytes);

/// Whether another holder has the file: our own lock file (file name + ".lock") locked with
/// flock, an exclusive flock on the file itself, a SQLite write lock on it, or a LibreOffice
/// lock file ".~lock.<name>#" beside it.
bool file_in_use(const std::filesystem::path& file);

/// Our lock on a file: creates and flocks file name + ".lock" while the object lives.
class file_lock {
 public:
  /// nullopt when the lock is held by someone else or cannot be created.
  static std::optional<file_lock> acquire(const std::filesystem::path& file);
  file_lock(file_lock&& other) noexcept;
  file_lock& operator=(file_lock&& other) noexcept;
  ~file_lock();

 private:
  file_lock(int fd, std::filesystem::path lock_path) : m_fd(fd), m_path(std::move(lock_path)) {}
  void release();
  int m_fd = -1;
  std::filesystem::path m_path;
};

}  // namespace kit::io
