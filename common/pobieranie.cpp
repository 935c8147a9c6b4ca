#include "common/pobieranie.h"

#include <chrono>
#include <optional>

#include "common/konwersje.h"
#include "kit/io/files.h"
#include "kit/net/http.h"
#include "kit/utf8.h"

namespace dira {

namespace fs = std::filesystem;

bool THttpDownloader::DownloadHTTP(const std::string& url, const fs::path& target_file, IProgress progress_monitor) {
  Bytes = 0;
  MaxBytes = -1;
  kit::net::request req;
  req.url = url;
  req.timeout = std::chrono::milliseconds(50'000);
  req.max_redirects = 0;
  req.save_to = target_file;
  req.max_body = int64_t{2} << 30;  // a file of any of the program's downloads, onto the disk
  req.on_progress = [&](int64_t received, int64_t total) {
    if (MaxBytes == -1 && total >= 0) MaxBytes = total;
    const int64_t just_read = received - Bytes;
    Bytes = received;
    if (progress_monitor) progress_monitor("HR_ReadCount " + std::to_string(just_read), Bytes, MaxBytes);
    return true;
  };
  // save_to keeps only a 2xx answer: a 3xx, 404 or failure leaves the target untouched.
  return kit::net::send(req).ok();
}

namespace {

// The quoted name after "filename=" in any header line; the last such line wins.
std::optional<std::string> name_from_headers(const kit::net::response& res) {
  std::optional<std::string> found;
  for (const auto& [key, value] : res.headers) {
    const std::string line = key + ": " + value;
    const auto pos = line.find("filename=");
    if (pos == std::string::npos) continue;
    std::string rest = line.substr(pos + 9);
    if (!rest.empty() && rest.front() == '"') {
      rest.erase(0, 1);
      found = przed_znakiem(rest, '"');
    } else {
      found = obetnij_spacje(przed_znakiem(rest, ';'));  // an unquoted name runs to ";"
    }
  }
  return found;
}

}  // namespace

bool pobierz_http(const std::string& address, fs::path& path, bool nazwa_z_serwera) {
  kit::net::request req;
  req.url = address;
  req.timeout = std::chrono::milliseconds(10'000);
  req.max_body = int64_t{512} << 20;  // a raster sheet held in memory before it is written
  const kit::net::response res = kit::net::send(req);
  if (!res.ok() || res.status < 200 || res.status > 299) return false;

  fs::path target = path;
  if (nazwa_z_serwera) {
    std::string name = path.filename().string();
    if (kit::ascii_lower(std::string(name)).find(".tif") == std::string::npos) name = nowy_guid() + ".tif";
    // The server's name may carry folders or ".."; only a plain name inside our folder is used.
    if (const auto proposed = name_from_headers(res)) name = kit::net::safe_file_name(*proposed, name);
    target = path.parent_path() / name;
  }
  if (!kit::io::write_file_atomic(target, res.body)) return false;
  path = target;
  return true;
}

}  // namespace dira
