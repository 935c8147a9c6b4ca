#include "kit/io/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>

namespace kit::io {

namespace {

std::filesystem::path lock_path_of(const std::filesystem::path& file) {
  auto p = file;
  p += ".lock";
  return p;
}

bool write_all(int fd, const std::byte* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Someone holds an exclusive flock on the file (our open is a separate holder, so this also
// sees locks taken in this process).
bool flock_held(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

// SQLite (unix VFS) takes POSIX record locks from byte 0x40000000 (pending, reserved, shared
// range) while a connection reads or writes.
bool sqlite_lock_held(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock probe{};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = 0x40000000;
  probe.l_len = 512 + 2;
  const bool held = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

}  // namespace

std::optional<std::string> read_file_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return out;
}

bool write_file_atomic(const std::filesystem::path& file, std::span<const std::byte> bytes) {
  // A unique name opened with O_EXCL (not mkstemp, whose 0600 would stick to the result).
  static std::atomic<unsigned> counter{0};
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    tmp = file.string() + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  bool ok = write_all(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = std::rename(tmp.c_str(), file.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

bool write_file_atomic(const std::filesystem::path& file, std::string_view bytes) {
  return write_file_atomic(file, std::span(reinterpret_cast<const std::byte*>(bytes.data()), bytes.size()));
}

bool file_in_use(const std::filesystem::path& file) {
  std::error_code ec;
  const auto lock = lock_path_of(file);
  if (std::filesystem::exists(lock, ec) && flock_held(lock)) return true;
  if (flock_held(file) || sqlite_lock_held(file)) return true;
  const auto office = file.parent_path() / (".~lock." + file.filename().string() + "#");
  return std::filesystem::exists(office, ec);
}

std::optional<file_lock> file_lock::acquire(const std::filesystem::path& file) {
  auto path = lock_path_of(file);
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return std::nullopt;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  return file_lock(fd, std::move(path));
}

file_lock::file_lock(file_lock&& other) noexcept : m_fd(other.m_fd), m_path(std::move(other.m_path)) {
  other.m_fd = -1;
}

file_lock& file_lock::operator=(file_lock&& other) noexcept {
  if (this != &other) {
    release();
    m_fd = other.m_fd;
    m_path = std::move(other.m_path);
    other.m_fd = -1;
  }
  return *this;
}

file_lock::~file_lock() { release(); }

void file_lock::release() {
  if (m_fd < 0) return;
  // Removed while still locked, so nobody can lock the name we are about to drop.
  ::unlink(m_path.c_str());
  ::close(m_fd);
  m_fd = -1;
}

}  // namespace kit::io
