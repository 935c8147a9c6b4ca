#pragma once
// Whole-file PDF operations on qpdf: joining files, counting pages, the document information
// and a structural check like `qpdf --check`.

#include <QString>
#include <filesystem>
#include <optional>
#include <span>

namespace kit::pdf {

namespace fs = std::filesystem;

/// The pages of the inputs in input order into one new file (their outlines are dropped).
/// False, with `out` untouched, when an input cannot be read or the result not written.
bool merge(std::span<const fs::path> inputs, const fs::path& out);
/// Pages of the file; nothing when it is not a readable PDF.
std::optional<int> page_count(const fs::path& file);

struct doc_info {
  QString author, creator, producer, title;  ///< an empty text leaves the entry as it was
};
/// Writes `in` with the information entries set to `out` (which may be `in` itself).
bool set_info(const fs::path& in, const fs::path& out, const doc_info& info);
/// The entries of a file's information dictionary.
std::optional<doc_info> get_info(const fs::path& file);

/// True when the file reads without error or warning, every object and page content
/// included (what `qpdf --check` tells).
bool check(const fs::path& file);

}  // namespace kit::pdf
