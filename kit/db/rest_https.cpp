#include "kit/db/rest_https.h"

#include <curl/curl.h>

#include <charconv>
#include <ctime>
#include <mutex>

#include "kit/json/doc.h"

namespace kit::db {
namespace {

size_t collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

struct curl_global {
  curl_global() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

class https_client final : public rest_client {
 public:
  explicit https_client(https_options o) : m_options(std::move(o)) {
    static curl_global once;
    m_curl = curl_easy_init();
  }
  ~https_client() override {
    if (m_curl) curl_easy_cleanup(m_curl);
  }
  https_client(const https_client&) = delete;
  https_client& operator=(const https_client&) = delete;

  call_result get(std::string_view method, const query_list& query, std::string_view table, int64_t id) override {
    return call("GET", uri(method, table, id, query), {});
  }
  call_result put(std::string_view method, std::string_view body, std::string_view table, int64_t id) override {
    return call("PUT", uri(method, table, id, {}), body);
  }
  call_result del(std::string_view method, std::string_view table, int64_t id) override {
    return call("DELETE", uri(method, table, id, {}), {});
  }

  bool time_sync() override {
    std::lock_guard guard(m_lock);
    const auto r = exchange("GET", base() + "/timestamp", {});
    if (r.status != 200) return false;
    int64_t server_time = 0;
    const auto [end, ec] = std::from_chars(r.body.data(), r.body.data() + r.body.size(), server_time);
    if (ec != std::errc{}) return false;
    m_clock_offset = server_time - static_cast<int64_t>(std::time(nullptr));
    return true;
  }

  bool sign_in(std::string_view login, std::string_view password) override {
    std::lock_guard guard(m_lock);
    m_token.clear();
    m_user = {};
    auto body = json::doc::object();
    body.root().set_text("login", login);
    body.root().set_text("password", password);
    const auto r = exchange("POST", base() + "/auth", body.write());
    m_sign_in_status = r.status;
    if (r.status != 200) return false;
    auto answer = json::doc::parse(r.body);
    if (!answer) return false;
    auto root = answer->root();
    const auto token = root.find("token");
    const auto id = root.find("id");
    if (!token || !id || !token->str() || token->str()->empty() || !id->as_int()) return false;
    m_token = *token->str();
    m_user.id = *id->as_int();
    if (auto n = root.find("logon")) m_user.logon = n->str().value_or("");
    if (auto n = root.find("display")) m_user.display = n->str().value_or("");
    return true;
  }

  const session_user& user() const override { return m_user; }

 private:
  std::string base() const {
    return std::string(m_options.tls ? "https://" : "http://") + m_options.host + ":" + std::to_string(m_options.port) +
           "/" + escape(m_options.root);
  }

  std::string escape(std::string_view text) const {
    char* e = curl_easy_escape(m_curl, text.data(), static_cast<int>(text.size()));
    std::string out = e ? e : "";
    curl_free(e);
    return out;
  }

  std::string uri(std::string_view method, std::string_view table, int64_t id, const query_list& query) const {
    std::string u = base();
    if (!table.empty()) {
      u += "/" + escape(table);
      if (id > 0) u += "/" + std::to_string(id);
    }
    u += "/" + escape(method);
    char sep = '?';
    for (const auto& [name, value] : query) {
      u += sep + escape(name) + "=" + escape(value);
      sep = '&';
    }
    return u;
  }

  call_result call(const char* verb, const std::string& url, std::string_view body) {
    call_result r;
    {
      std::lock_guard guard(m_lock);
      r = exchange(verb, url, body);
    }
    if (worth_signing_in_again(r) && on_auth_failed && on_auth_failed()) {
      std::lock_guard guard(m_lock);
      r = exchange(verb, url, body);
    }
    return r;
  }

  call_result exchange(const char* verb, const std::string& url, std::string_view body) {
    if (!m_curl) return {};
    CURL* c = m_curl;
    curl_easy_reset(c);
    std::string received;
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, verb);
    if (std::string_view(verb) == "GET") {
      curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else {
      curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, m_options.tls ? "https" : "http");
    // The certificate and its name are checked whatever the caller sets.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2);
    if (!m_options.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, m_options.ca_file.c_str());
    curl_easy_setopt(c, CURLOPT_PROXY, m_options.proxy.c_str());  // "" = direct, environment ignored
    if (!m_options.proxy_bypass.empty()) curl_easy_setopt(c, CURLOPT_NOPROXY, m_options.proxy_bypass.c_str());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_options.connect.count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>((m_options.send + m_options.receive).count()));
    if (m_options.gzip) curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");

    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json; charset=utf-8");
    if (!m_token.empty()) headers = curl_slist_append(headers, ("Authorization: Bearer " + m_token).c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);

    char opis[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, opis);
    const CURLcode code = curl_easy_perform(c);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    curl_slist_free_all(headers);
    m_failure = failure_of(code, opis);
    if (code != CURLE_OK) return {};
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    return {static_cast<int>(status), std::move(received)};
  }

  static connection_failure failure_of(CURLcode code, std::string_view text) {
    switch (code) {
      case CURLE_OK: return connection_failure::none;
      case CURLE_PEER_FAILED_VERIFICATION:
        // One code for both checks; the name check says so in its text.
        return text.find("subject name") != std::string_view::npos || text.find("host name") != std::string_view::npos ||
                       text.find("hostname") != std::string_view::npos
                   ? connection_failure::certificate_name
                   : connection_failure::certificate;
      case CURLE_SSL_CACERT_BADFILE:
      case CURLE_SSL_CERTPROBLEM: return connection_failure::certificate;
      case CURLE_COULDNT_RESOLVE_HOST: return connection_failure::host_not_found;
      case CURLE_COULDNT_CONNECT: return connection_failure::refused;
      case CURLE_OPERATION_TIMEDOUT: return connection_failure::timeout;
      default: return connection_failure::other;
    }
  }

  https_options m_options;
  CURL* m_curl = nullptr;
  std::mutex m_lock;
  std::string m_token;
  session_user m_user;
  int64_t m_clock_offset = 0;
};

}  // namespace

std::unique_ptr<rest_client> make_https(https_options options) {
  return std::make_unique<https_client>(std::move(options));
}

}  // namespace kit::db
