#include "kit/net/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>

#include "kit/utf8.h"

namespace kit::net {

namespace fs = std::filesystem;

namespace {

std::mutex g_settings_mutex;
net_settings g_settings;

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Header lines arrive with their CR LF.
std::string_view trim(std::string_view s) { return kit::trim(s, " \t\r\n"); }

std::string scheme_of(std::string_view url) {
  const auto colon = url.find("://");
  if (colon == std::string_view::npos) return {};
  std::string s(url.substr(0, colon));
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

struct transfer {
  response* resp = nullptr;
  std::FILE* file = nullptr;
  bool write_failed = false;
  const progress* on_progress = nullptr;
  curl_off_t last_reported = -1;
  int64_t limit = k_max_body, received = 0, header_bytes = 0;
  bool too_big = false;
};

size_t on_write(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<transfer*>(user);
  const size_t len = size * count;
  // Counted as handed over: what a decoder made of the bytes on the wire, not the bytes.
  if (static_cast<int64_t>(len) > t->limit - t->received) {
    t->too_big = true;
    return 0;
  }
  t->received += static_cast<int64_t>(len);
  if (!t->file) {
    t->resp->body.append(data, len);
    return len;
  }
  if (std::fwrite(data, 1, len, t->file) != len) {
    t->write_failed = true;
    return 0;
  }
  return len;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<transfer*>(user);
  t->header_bytes += static_cast<int64_t>(size * count);
  if (t->header_bytes > k_max_headers) {
    t->too_big = true;
    return 0;
  }
  const std::string_view line = trim(std::string_view(data, size * count));
  if (line.starts_with("HTTP/")) {
    const auto first = line.find(' ');
    const auto second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    t->resp->status_text = second == std::string_view::npos ? std::string() : std::string(line.substr(second + 1));
    return size * count;
  }
  if (const auto colon = line.find(':'); colon != std::string_view::npos)
    t->resp->headers.emplace_back(std::string(line.substr(0, colon)), std::string(trim(line.substr(colon + 1))));
  return size * count;
}

int on_transfer_info(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
  auto* t = static_cast<transfer*>(user);
  if (!t->on_progress || !*t->on_progress || dlnow == t->last_reported) return 0;
  t->last_reported = dlnow;
  return (*t->on_progress)(dlnow, dltotal > 0 ? dltotal : -1) ? 0 : 1;
}

struct curl_deleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct slist_deleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

fs::path temporary_beside(const fs::path& target) {
  std::random_device rd;
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "%08x", rd());
  return target.parent_path() / ("." + target.filename().string() + "." + suffix + ".part");
}

void set_options(CURL* curl, const request& req, const std::string& method, const std::string& url,
                 curl_slist* headers, long timeout_ms, transfer& t, const net_settings& s) {
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);  // followed here, under our policy
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeout_ms);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeout_ms);
  curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, s.verify_peer ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, s.verify_peer ? 2L : 0L);
  if (!s.ca_file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, s.ca_file.c_str());
  // An empty proxy turns the environment's proxies off: proxy.txt is the one source.
  curl_easy_setopt(curl, CURLOPT_PROXY, s.proxy.c_str());
  if (!s.proxy_bypass.empty()) curl_easy_setopt(curl, CURLOPT_NOPROXY, s.proxy_bypass.c_str());
  if (!s.user_agent.empty()) curl_easy_setopt(curl, CURLOPT_USERAGENT, s.user_agent.c_str());
  if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  if (req.basic_auth) {
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(curl, CURLOPT_USERNAME, req.basic_auth->first.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, req.basic_auth->second.c_str());
  }
  if (method == "HEAD") {
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else if (method != "GET") {
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, req.body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
  }
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(req.max_body));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_write);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_transfer_info);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
}

// The next hop of a redirect, or an error text when policy forbids it.
std::string redirect_refusal(const std::string& from, const std::string& to) {
  const std::string target = scheme_of(to);
  if (target != "http" && target != "https") return "redirect to an unsupported scheme: " + to;
  if (scheme_of(from) == "https" && target == "http") return "redirect from https down to http refused: " + to;
  return {};
}

}  // namespace

void set_defaults(const net_settings& settings) {
  std::lock_guard lock(g_settings_mutex);
  g_settings = settings;
}

net_settings defaults() {
  std::lock_guard lock(g_settings_mutex);
  return g_settings;
}

std::string read_proxy_file(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return std::string(trim(line));
}

response send(const request& req) {
  global_init();
  const net_settings settings = defaults();
  response resp;
  std::string url = req.url;
  const std::string first_scheme = scheme_of(url);
  if (first_scheme != "http" && first_scheme != "https") {
    resp.error = "unsupported address: " + url;
    return resp;
  }
  std::unique_ptr<CURL, curl_deleter> curl(curl_easy_init());
  std::unique_ptr<curl_slist, slist_deleter> headers;
  for (const auto& [name, value] : req.headers)
    headers.reset(curl_slist_append(headers.release(), (name + ": " + value).c_str()));
  const auto deadline = std::chrono::steady_clock::now() + req.timeout;
  const fs::path temp = req.save_to ? temporary_beside(*req.save_to) : fs::path();
  std::string method = req.method;

  for (int hop = 0;; ++hop) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      resp.error = "time-out";
      resp.unreachable = resp.status == 0;
      break;
    }
    transfer t{&resp, nullptr, false, &req.on_progress, -1, req.max_body};
    if (req.save_to && !(t.file = std::fopen(temp.c_str(), "wb"))) {
      resp.error = "cannot write " + temp.string();
      break;
    }
    resp.body.clear();
    curl_easy_reset(curl.get());
    set_options(curl.get(), req, method, url, headers.get(), static_cast<long>(left.count()), t, settings);
    const CURLcode rc = curl_easy_perform(curl.get());
    if (t.file && std::fclose(t.file) != 0) t.write_failed = true;
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    resp.status = static_cast<int>(status);
    resp.effective_url = url;
    if (rc != CURLE_OK || t.write_failed) {
      resp.error = t.write_failed                                   ? "cannot write " + temp.string()
                   : t.too_big || rc == CURLE_FILESIZE_EXCEEDED ? msg_za_duza(req.max_body)
                   : rc == CURLE_ABORTED_BY_CALLBACK             ? std::string("cancelled")
                                                                 : std::string(curl_easy_strerror(rc));
      resp.unreachable = rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_COULDNT_RESOLVE_PROXY ||
                         rc == CURLE_COULDNT_CONNECT || (rc == CURLE_OPERATION_TIMEDOUT && status == 0);
      if (!t.file) resp.body.clear();
      break;
    }
    char* next = nullptr;
    curl_easy_getinfo(curl.get(), CURLINFO_REDIRECT_URL, &next);
    if (status < 300 || status > 399 || req.max_redirects <= 0 || !next) break;
    if (hop >= req.max_redirects) {
      resp.error = "too many redirects";
      break;
    }
    const std::string target = next;
    if (resp.error = redirect_refusal(url, target); !resp.error.empty()) break;
    if (status == 303 && method != "HEAD") method = "GET";
    url = target;
  }

  const bool two_xx = resp.status >= 200 && resp.status <= 299;
  if (resp.error.empty() && req.save_to && req.save_only_2xx && !two_xx)
    resp.error = "HTTP " + std::to_string(resp.status) + (resp.status_text.empty() ? "" : " " + resp.status_text);
  if (req.save_to) {
    std::error_code ec;
    if (resp.error.empty()) {
      fs::rename(temp, *req.save_to, ec);
      if (ec) resp.error = "cannot write " + req.save_to->string() + ": " + ec.message();
    }
    if (!resp.error.empty()) fs::remove(temp, ec);
  }
  return resp;
}

response get(std::string url, std::chrono::milliseconds timeout, int64_t max_body) {
  request req;
  req.url = std::move(url);
  req.timeout = timeout;
  req.max_body = max_body;
  return send(req);
}

std::string msg_za_duza(int64_t limit) {
  const std::string ile = limit >= (int64_t{1} << 20) ? std::to_string(limit >> 20) + " MB" : std::to_string(limit >> 10) + " KB";
  return "odpowiedź serwera jest większa niż " + ile + " dopuszczalne dla tej usługi";
}

std::optional<std::string> response::header(std::string_view name) const {
  for (auto it = headers.rbegin(); it != headers.rend(); ++it)
    if (same_name(it->first, name)) return it->second;
  return std::nullopt;
}

std::vector<std::string> response::all(std::string_view name) const {
  std::vector<std::string> out;
  for (const auto& [key, value] : headers)
    if (same_name(key, name)) out.push_back(value);
  return out;
}

namespace {

std::string percent_decode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      unsigned value = 0;
      if (std::sscanf(std::string(s.substr(i + 1, 2)).c_str(), "%2x", &value) == 1) {
        out += static_cast<char>(value);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

}  // namespace

std::optional<std::string> response::content_disposition_filename() const {
  const auto cd = header("Content-Disposition");
  if (!cd) return std::nullopt;
  const std::string_view v = *cd;
  if (const auto star = v.find("filename*="); star != std::string_view::npos) {
    std::string_view value = v.substr(star + 10);
    value = value.substr(0, value.find(';'));
    if (const auto quote = value.find("''"); quote != std::string_view::npos) return percent_decode(trim(value.substr(quote + 2)));
  }
  const auto pos = v.find("filename=");
  if (pos == std::string_view::npos) return std::nullopt;
  std::string_view value = trim(v.substr(pos + 9));
  if (!value.empty() && value.front() == '"') {
    value.remove_prefix(1);
    return std::string(value.substr(0, value.find('"')));
  }
  return std::string(trim(value.substr(0, value.find(';'))));
}

std::string url_encode(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += hex[u >> 4];
      out += hex[u & 15];
    }
  }
  return out;
}

std::string build_query(const std::vector<std::pair<std::string, std::string>>& params) {
  std::string out;
  for (const auto& [name, value] : params) out += (out.empty() ? "" : "&") + url_encode(name) + "=" + url_encode(value);
  return out;
}

std::string safe_file_name(std::string_view server_name, std::string_view fallback) {
  const auto slash = server_name.find_last_of("/\\");
  if (slash != std::string_view::npos) server_name.remove_prefix(slash + 1);
  std::string name;
  for (const char c : server_name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f || std::string_view(":*?\"<>|").find(c) != std::string_view::npos) continue;
    name += c;
  }
  const std::string_view trimmed = trim(name);
  if (trimmed.empty() || trimmed.find_first_not_of('.') == std::string_view::npos) return std::string(fallback);
  return std::string(trimmed);
}

}  // namespace kit::net
