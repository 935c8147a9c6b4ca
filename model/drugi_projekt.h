#pragma once
// The other project file read beside the open one (a comparison's project B): opened
// read-only with the project model - no table made in it, no sign-in, no lock kept - so
// the file stays as its own program left it, even while that program has it open.

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

namespace kit::db {
class store;
}

namespace dira {

/// The file opened to read, or the message the surveyor is shown when it cannot be.
std::expected<std::unique_ptr<kit::db::store>, std::string> otworz_drugi_projekt(const std::filesystem::path& plik);

}  // namespace dira
