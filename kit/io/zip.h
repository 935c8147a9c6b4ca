#pragma once
// ZIP archives (libzip): listing, reading one entry, extracting everything into a folder with
// path checks, and writing entries in a given order. Reading never trusts the sizes an archive
// claims: entries are unpacked in blocks, counted as they come, and refused past the caps.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/value.h"

namespace kit::io {

namespace fs = std::filesystem;

struct zip_entry {
  std::string name;       ///< as stored ("a/b.txt"; folders end with '/')
  uint64_t size = 0;      ///< uncompressed bytes
  bool is_dir = false;
  bool is_link = false;   ///< a symbolic link (Unix mode in the external attributes)
};

/// One entry to write: a bare name and either its bytes or a file to read them from.
struct zip_input {
  std::string name;
  std::vector<std::byte> bytes;
  fs::path file;          ///< used when not empty
  bool stored = false;    ///< kept uncompressed whatever the level (an OpenDocument's mimetype)
};

/// What one archive may unpack to. A ZIP bomb packs gigabytes into a few kilobytes, and a
/// forged header can claim any size: both are refused before they fill the memory or the disk.
struct zip_limits {
  uint64_t max_total = uint64_t{4} << 30;  ///< bytes unpacked from the whole archive
  /// Unpacked over packed size of one entry, checked for entries above ratio_floor bytes
  /// (small entries of blanks legitimately pack a thousand to one).
  uint64_t max_ratio = 100;
  uint64_t ratio_floor = uint64_t{1} << 20;
  /// Entries of the whole archive: a package of millions of empty entries fills a folder with
  /// files while every size check passes.
  uint64_t max_entries = 100000;
};

/// Entries in archive order; empty when the file is not a readable archive.
std::vector<zip_entry> zip_list(const fs::path& zip);
/// The bytes of one entry (exact name); nullopt when missing, unreadable, or when it unpacks
/// past max_size or the ratio of limits (nothing larger is ever held in memory).
std::optional<std::vector<std::byte>> zip_read(const fs::path& zip, std::string_view entry,
                                               uint64_t max_size = uint64_t{512} << 20, const zip_limits& limits = {});
/// Extracts every entry under dest_dir (created when missing), streaming each to its file.
/// Refuses the whole archive, before writing anything, when an entry name is absolute, holds
/// a ".." segment or a backslash, or would resolve outside dest_dir, when an entry is a
/// symbolic link, when it holds more entries than max_entries or when the sizes it
/// claims pass the limits; an entry that unpacks past them while it is written stops the
/// extraction and leaves no file of its own. The written files in archive order.
result<std::vector<fs::path>> zip_extract_all(const fs::path& zip, const fs::path& dest_dir,
                                              const zip_limits& limits = {});
/// Writes a new archive (an existing file is replaced) with the entries in the given order,
/// deflated at level (0 stores). false on any failure (also for no entries), leaving no partial file.
bool zip_write(const fs::path& zip, std::span<const zip_input> entries, int level = 6);

/// The checks of zip_extract_all for one entry name: the path below dest it would write, or
/// nullopt when it is refused.
std::optional<fs::path> zip_safe_target(const fs::path& dest_dir, std::string_view entry_name);

}  // namespace kit::io
