/*
 * Lists, reads, extracts and writes ZIP archives through libzip. Reading a single entry and
 * extracting a whole archive share one unpacking loop, which hands blocks to a sink and holds the
 * real output against the size and ratio limits. Extraction first checks all entries, their names
 * and claimed sizes, and only then writes files. Both extraction and archive writing work on a
 * ".part" file that is renamed once complete, so a half-written file does not appear under the
 * final name.
 */
#include "kit/io/zip.h"

#include <zip.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <system_error>

#include "kit/io/files.h"

namespace kit::io {

namespace {

// Archives opened here are only read, so they are discarded rather than closed; zip_close would be
// the call that writes changes.
struct archive_closer {
  void operator()(zip_t* z) const {
    if (z) zip_discard(z);
  }
};
using archive = std::unique_ptr<zip_t, archive_closer>;

archive open_read(const fs::path& file) {
  int err = 0;
  return archive(zip_open(file.c_str(), ZIP_RDONLY, &err));
}

constexpr size_t block = 64 * 1024;

/// A symbolic link stored by a Unix archiver: the file type in the high half of the external
/// attributes.
bool is_link_index(zip_t* z, zip_uint64_t i) {
  // Attributes of 0xA1FF0000 shift down to octal 0120777, whose type bits are 0120000, a link. An
  // entry from another system, or one whose attributes cannot be read, counts as no link.
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(z, i, 0, &opsys, &attributes) != 0 || opsys != ZIP_OPSYS_UNIX) return false;
  return ((attributes >> 16) & 0170000u) == 0120000u;
}

// Small output passes whatever its ratio, since short repetitive data packs very well. Above the
// floor the division is a whole-number one: with a max_ratio of 100, 999 bytes from 10 pass (99)
// and 1000 from 10 do not. A packed size of 0 is refused before it could divide.
bool ratio_ok(uint64_t unpacked, uint64_t packed, const zip_limits& lim) {
  if (unpacked <= lim.ratio_floor) return true;
  return packed > 0 && unpacked / packed < lim.max_ratio;
}

/// Unpacks entry i block by block into sink, counting what really comes out: the claimed
/// size is only a first check. room: bytes the entry may still add (the caller's cap).
result<uint64_t> unpack_index(zip_t* z, zip_uint64_t i, uint64_t room, const zip_limits& lim,
                              const std::function<bool(std::span<const std::byte>)>& sink) {
  zip_stat_t st;
  zip_stat_init(&st);
  // Both sizes are required, because the checks below and in the loop compare against them.
  if (zip_stat_index(z, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE))
    return std::unexpected(error{"Unreadable entry"});
  if (st.size > room || !ratio_ok(st.size, st.comp_size, lim))
    return std::unexpected(error{"Entry too large: " + std::string(st.name ? st.name : "")});
  struct closer {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
  };
  std::unique_ptr<zip_file_t, closer> f(zip_fopen_index(z, i, 0));
  if (!f) return std::unexpected(error{"Unreadable entry"});
  std::vector<std::byte> buf(block);
  uint64_t done = 0;
  for (;;) {
    const zip_int64_t n = zip_fread(f.get(), buf.data(), buf.size());
    if (n < 0) return std::unexpected(error{"Unreadable entry"});
    if (n == 0) break;
    done += static_cast<uint64_t>(n);
    // Tested before the block reaches the sink, so nothing past a limit is handed on, and an entry
    // that lies about its size is stopped within one block of the excess.
    if (done > st.size || done > room || !ratio_ok(done, st.comp_size, lim))
      return std::unexpected(error{"Entry too large: " + std::string(st.name ? st.name : "")});
    if (!sink(std::span<const std::byte>(buf.data(), static_cast<size_t>(n))))
      return std::unexpected(error{"Cannot write entry"});
  }
  // Output shorter than claimed means a truncated or damaged entry.
  if (done != st.size) return std::unexpected(error{"Unreadable entry"});
  return done;
}

/// Streams entry i into target through a ".part" file renamed at the end, so that a refused
/// entry leaves nothing behind.
result<uint64_t> unpack_to_file(zip_t* z, zip_uint64_t i, const fs::path& target, uint64_t room, const zip_limits& lim) {
  const fs::path part = fs::path(target.string() + ".part");
  std::error_code ec;
  // Starts out as the error for a file that cannot be opened; unpack_index replaces it.
  result<uint64_t> r = std::unexpected(error{"Cannot write " + target.string()});
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    if (!out) return r;
    r = unpack_index(z, i, room, lim, [&](std::span<const std::byte> b) {
      out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
      return static_cast<bool>(out);
    });
    // Closed before the result is judged, because the last buffered bytes are written here and may
    // fail, and before the rename.
    out.close();
    if (r && !out) r = std::unexpected(error{"Cannot write " + target.string()});
  }
  if (r) fs::rename(part, target, ec);
  if (!r || ec) {
    // The removal overwrites ec, so the next test asks r: if the unpacking succeeded, it was the
    // rename that failed.
    fs::remove(part, ec);
    if (r) return std::unexpected(error{"Cannot write " + target.string()});
  }
  return r;
}

}  // namespace

// An unreadable archive gives an empty list, just like an empty one. Entries without a readable
// name are skipped, so a position in the list need not be the index in the archive. An unknown
// size is given as 0.
std::vector<zip_entry> zip_list(const fs::path& zip) {
  std::vector<zip_entry> r;
  auto z = open_read(zip);
  if (!z) return r;
  const zip_int64_t n = zip_get_num_entries(z.get(), 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 || !st.name) continue;
    zip_entry e;
    e.name = st.name;
    e.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    e.is_dir = !e.name.empty() && e.name.back() == '/';
    e.is_link = is_link_index(z.get(), static_cast<zip_uint64_t>(i));
    r.push_back(std::move(e));
  }
  return r;
}

// The smaller of max_size and max_total caps the entry. An empty entry gives an empty vector,
// while a missing or refused one gives nullopt.
std::optional<std::vector<std::byte>> zip_read(const fs::path& zip, std::string_view entry, uint64_t max_size,
                                               const zip_limits& limits) {
  auto z = open_read(zip);
  if (!z) return std::nullopt;
  const std::string name(entry);
  const zip_int64_t i = zip_name_locate(z.get(), name.c_str(), 0);
  if (i < 0) return std::nullopt;
  std::vector<std::byte> out;
  const auto r = unpack_index(z.get(), static_cast<zip_uint64_t>(i), std::min(max_size, limits.max_total), limits,
                              [&](std::span<const std::byte> b) {
                                out.insert(out.end(), b.begin(), b.end());
                                return true;
                              });
  if (!r) return std::nullopt;
  return out;
}

// Gives the path an entry may be written to, or nullopt when its name is empty, absolute, holds a
// backslash or a ".." segment, or names the folder itself. With the folder "/tmp/out", "a/b.txt"
// gives "/tmp/out/a/b.txt" and "." is refused.
std::optional<fs::path> zip_safe_target(const fs::path& dest_dir, std::string_view entry_name) {
  if (entry_name.empty() || entry_name.find('\\') != std::string_view::npos ||
      entry_name.find('\0') != std::string_view::npos)
    return std::nullopt;
  if (entry_name.front() == '/') return std::nullopt;
  if (entry_name.size() >= 2 && entry_name[1] == ':') return std::nullopt;  // a drive letter
  const fs::path rel(entry_name);
  if (rel.is_absolute() || rel.has_root_name()) return std::nullopt;
  for (const auto& seg : rel)
    if (seg == "..") return std::nullopt;
  std::error_code ec;
  // Works for a folder that does not exist yet, since only the part of the path that exists is
  // resolved.
  const fs::path base = fs::weakly_canonical(fs::absolute(dest_dir, ec), ec);
  if (ec) return std::nullopt;
  fs::path target = (base / rel).lexically_normal();
  // A directory entry such as "a/b/" ends in an empty file name; dropping it leaves "a/b", and
  // turns "." into the folder itself for the last check to refuse.
  if (!target.has_filename()) target = target.parent_path();
  // The target must stay below the folder (a symbolic link inside it is not followed here,
  // but the folder of our own extraction holds only what we wrote).
  auto b = base.begin();
  auto t = target.begin();
  for (; b != base.end(); ++b, ++t)
    if (t == target.end() || *t != *b) return std::nullopt;
  if (t == target.end()) return std::nullopt;  // the folder itself
  return target;
}

result<std::vector<fs::path>> zip_extract_all(const fs::path& zip, const fs::path& dest_dir, const zip_limits& limits) {
  auto z = open_read(zip);
  if (!z) return std::unexpected(error{"Not a readable ZIP archive: " + zip.string()});
  const zip_int64_t n = zip_get_num_entries(z.get(), 0);
  if (n < 0 || static_cast<uint64_t>(n) > limits.max_entries)
    return std::unexpected(error{"Archive holds too many entries: " + std::to_string(n)});
  struct item {
    zip_uint64_t index;
    fs::path target;
    bool dir;
  };
  // The first pass only collects, so one refused entry stops the extraction before the disk is
  // touched.
  std::vector<item> items;
  uint64_t claimed = 0;
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 || !st.name)
      return std::unexpected(error{"Unreadable entry name"});
    const std::string_view nm(st.name);
    auto target = zip_safe_target(dest_dir, nm);
    if (!target || is_link_index(z.get(), static_cast<zip_uint64_t>(i)))
      return std::unexpected(error{"Refused entry: " + std::string(nm)});
    // What the archive claims is checked before anything is written; what it really unpacks
    // to is checked again while it is written.
    const uint64_t size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    const uint64_t packed = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
    // Each claim is cut to one past the limit, so that huge claimed sizes cannot wrap the sum
    // around to a small number, yet a single one still exceeds the limit.
    claimed += std::min(size, limits.max_total + 1);
    if (claimed > limits.max_total || !ratio_ok(size, packed, limits))
      return std::unexpected(error{"Archive unpacks past the limits: " + std::string(nm)});
    // nm.back() is valid because zip_safe_target has refused empty names.
    items.push_back({static_cast<zip_uint64_t>(i), *target, nm.back() == '/'});
  }
  std::error_code ec;
  fs::create_directories(dest_dir, ec);
  std::vector<fs::path> written;
  uint64_t total = 0;
  for (const auto& it : items) {
    if (it.dir) {
      fs::create_directories(it.target, ec);
      continue;
    }
    fs::create_directories(it.target.parent_path(), ec);
    // symlink_status looks at the path itself and not at what it points to; a target that does not
    // exist yet passes.
    if (fs::is_symlink(fs::symlink_status(it.target, ec)))
      return std::unexpected(error{"Refused to write through a link: " + it.target.string()});
    // The room shrinks by what was really unpacked. unpack_index never returns more than its room,
    // so the subtraction cannot go below 0. A failure here ends the extraction, and files finished
    // earlier stay in place.
    auto size = unpack_to_file(z.get(), it.index, it.target, limits.max_total - total, limits);
    if (!size) return std::unexpected(error{size.error().text + ": " + it.target.string()});
    total += *size;
    written.push_back(it.target);
  }
  return written;
}

// Builds the archive beside the final path and replaces that file at the very end, so a failure
// leaves an existing archive as it was.
bool zip_write(const fs::path& zip, std::span<const zip_input> entries, int level) {
  if (entries.empty()) return false;  // libzip writes no file for an empty archive
  const fs::path tmp = fs::path(zip.string() + ".part");
  std::error_code ec;
  fs::remove(tmp, ec);
  int err = 0;
  zip_t* z = zip_open(tmp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!z) return false;
  // Sources keep pointers to the bytes until zip_close.
  std::vector<std::vector<std::byte>> held;
  held.reserve(entries.size());
  bool ok = true;
  for (const auto& e : entries) {
    if (e.name.empty()) {
      ok = false;
      break;
    }
    // A file path takes precedence over the bytes given in the entry.
    if (!e.file.empty()) {
      auto b = read_file_bytes(e.file);
      if (!b) {
        ok = false;
        break;
      }
      held.emplace_back(reinterpret_cast<const std::byte*>(b->data()),
                        reinterpret_cast<const std::byte*>(b->data()) + b->size());
    } else {
      held.push_back(e.bytes);
    }
    // The last 0 tells libzip not to free the bytes, which stay owned by held.
    zip_source_t* src = zip_source_buffer(z, held.back().data(), held.back().size(), 0);
    if (!src) {
      ok = false;
      break;
    }
    // An entry whose name was already added replaces the earlier one.
    const zip_int64_t i = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (i < 0) {
      // Once added, a source belongs to the archive; it must be freed here only because the add
      // failed.
      zip_source_free(src);
      ok = false;
      break;
    }
    const bool store = level == 0 || e.stored;
    const zip_int32_t method = store ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
    if (zip_set_file_compression(z, static_cast<zip_uint64_t>(i), method, store ? 0 : static_cast<zip_uint32_t>(level)) != 0) {
      ok = false;
      break;
    }
  }
  if (!ok) {
    zip_discard(z);
    fs::remove(tmp, ec);
    return false;
  }
  // The entries are compressed and written here. A failed zip_close leaves the archive open, so it
  // still has to be discarded.
  if (zip_close(z) != 0) {
    zip_discard(z);
    fs::remove(tmp, ec);
    return false;
  }
  fs::rename(tmp, zip, ec);
  if (ec) {
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

}  // namespace kit::io
