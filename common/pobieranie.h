#pragma once
// Fetching one file over HTTP(S) into a folder: rasters with progress for the map frame, and
// spatial-plan drawings whose name may come from the server.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace dira {

/// Receives progress: a report text, the bytes received so far and the expected total
/// (-1 while unknown).
using IProgress = std::function<void(std::string_view text, int64_t current, int64_t max)>;

/// Downloads one raster. Owned by the caller for one call at a time.
class THttpDownloader {
 public:
  /// True when the answer had a status of 200..299 and its body is in `target_file`; otherwise
  /// false and the target is left as it was. Redirects are not followed; 50 s time-out.
  bool DownloadHTTP(const std::string& url, const std::filesystem::path& target_file, IProgress progress_monitor);

  int64_t Bytes = 0;      ///< bytes received so far
  int64_t MaxBytes = -1;  ///< size announced by the server, -1 while unknown
};

/// Downloads `address` into `path` (10 s time-out, at most 10 redirects, never leaving
/// http/https or going down from https). With `nazwa_z_serwera` the file name is decided by
/// the answer: a "filename=" header, made a plain name inside the folder of `path`, else the
/// name of `path` when it holds ".tif", else a new GUID + ".tif"; `path` is set to the result.
/// Only a 2xx answer is saved; an error page, a failed request or a refused redirect write
/// nothing and leave `path` as it was. Returns whether the file was written.
bool pobierz_http(const std::string& address, std::filesystem::path& path, bool nazwa_z_serwera);

}  // namespace dira
