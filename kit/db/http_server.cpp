#include "kit/db/http_server.h"

#include <httplib.h>
#include <openssl/rand.h>

#include <charconv>
#include <ctime>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "kit/db/server.h"
#include "kit/db/sql_text.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"

namespace kit::db {
namespace {

struct session_entry {
  signed_in who;
  std::chrono::steady_clock::time_point last_used;
};

std::string new_token() {
  unsigned char bytes[32];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

std::vector<std::string> segments(std::string_view path) {
  std::vector<std::string> out;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const auto part = path.substr(0, slash);
    if (!part.empty()) out.emplace_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return out;
}

std::optional<int64_t> whole_number(std::string_view text) {
  int64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return v;
}

std::optional<http_verb> verb_of(const std::string& method) {
  if (method == "GET") return http_verb::get;
  if (method == "PUT") return http_verb::put;
  if (method == "DELETE") return http_verb::del;
  if (method == "POST") return http_verb::post;
  return std::nullopt;
}

/// The session token of "Authorization: Bearer <token>"; empty without one.
std::string bearer_token(const httplib::Request& req) {
  const std::string auth = req.get_header_value("Authorization");
  constexpr std::string_view prefix = "Bearer ";
  if (auth.size() <= prefix.size() || auth.compare(0, prefix.size(), prefix) != 0) return {};
  return auth.substr(prefix.size());
}

void answer(httplib::Response& res, const call_result& r, bool raw) {
  res.status = r.status == 0 ? 500 : r.status;
  res.set_content(r.body, raw ? "application/octet-stream" : "application/json; charset=utf-8");
}

}  // namespace

struct http_server::impl {
  store& data;
  const service_registry& registry;
  http_server_options options;
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  int port = 0;
  std::mutex lock;  // one call at a time on the store, and the session table
  std::map<std::string, session_entry> sessions;

  impl(store& s, const service_registry& r, http_server_options o) : data(s), registry(r), options(std::move(o)) {}

  std::optional<signed_in> session_of(const httplib::Request& req) {
    const auto it = sessions.find(bearer_token(req));
    if (it == sessions.end()) return std::nullopt;
    const auto now = std::chrono::steady_clock::now();
    if (now - it->second.last_used > options.session_idle) {
      sessions.erase(it);
      return std::nullopt;
    }
    it->second.last_used = now;
    return it->second.who;
  }

  void sign_in(const httplib::Request& req, httplib::Response& res) {
    auto body = json::doc::parse(req.body);
    std::string login, password;
    if (body) {
      auto root = body->root();
      if (auto n = root.find("login")) login = n->str().value_or("");
      if (auto n = root.find("password")) password = n->str().value_or("");
    }
    std::optional<signed_in> who;
    if (!login.empty() && registry.sign_in) who = registry.sign_in(data, login, password);
    const std::string token = who ? new_token() : std::string();
    if (!who || token.empty()) return answer(res, {401, error_body(401, "Unauthorized")}, false);
    sessions[token] = {*who, std::chrono::steady_clock::now()};
    auto out = json::doc::object();
    out.root().set_text("token", token);
    out.root().set_int("id", who->user.id);
    out.root().set_text("logon", who->user.logon);
    out.root().set_text("display", who->user.display);
    answer(res, {200, out.write()}, false);
  }

  void sign_out(const httplib::Request& req, httplib::Response& res) {
    sessions.erase(bearer_token(req));
    answer(res, {200, "{}"}, false);
  }

  void handle(const httplib::Request& req, httplib::Response& res) {
    std::lock_guard guard(lock);
    const auto parts = segments(req.path);
    const auto verb = verb_of(req.method);
    if (parts.size() < 2 || parts[0] != options.root || !verb)
      return answer(res, {404, error_body(404, "Not Found")}, false);
    if (parts.size() == 2 && same_name(parts[1], "auth") && *verb == http_verb::post) return sign_in(req, res);
    if (parts.size() == 2 && same_name(parts[1], "logout")) return sign_out(req, res);
    if (parts.size() == 2 && same_name(parts[1], "timestamp") && *verb == http_verb::get)
      return answer(res, {200, std::to_string(std::time(nullptr))}, false);
    if (parts.size() > 4) return answer(res, {404, error_body(404, "Not Found")}, false);

    const std::string& method = parts.back();
    const auto who = session_of(req);
    if (!who && !registry.is_public(method)) return answer(res, {401, error_body(401, "Unauthorized")}, false);

    request_ctx ctx;
    ctx.verb = *verb;
    if (who) {
      ctx.user_id = who->user.id;
      ctx.logon = who->user.logon;
      ctx.rights = who->rights;
    }
    if (parts.size() >= 3) ctx.table = parts[1];
    if (parts.size() == 4) {
      const auto id = whole_number(parts[2]);
      if (!id) return answer(res, {404, error_body(404, "Not Found")}, false);
      ctx.id = *id;
    }
    for (const auto& [name, value] : req.params) ctx.query.emplace(name, value);
    ctx.body = req.body;
    answer(res, registry.dispatch(method, ctx, data), same_name(method, "blob"));
  }
};

http_server::http_server(store& data, const service_registry& registry, http_server_options options)
    : m(std::make_unique<impl>(data, registry, std::move(options))) {}

http_server::~http_server() { stop(); }

bool http_server::impl_bind(const std::string& addr, int port, const tls_files& tls) {
  stop();
  m->server.reset();
  if (tls.cert.empty() || tls.key.empty()) {
    if (!m->options.allow_plain) return false;
    m->server = std::make_unique<httplib::Server>();
  } else {
    auto ssl = std::make_unique<httplib::SSLServer>(tls.cert.c_str(), tls.key.c_str());
    if (!ssl->is_valid()) return false;
    m->server = std::move(ssl);
  }
  auto handler = [this](const httplib::Request& req, httplib::Response& res) { m->handle(req, res); };
  m->server->Get(".*", handler);
  m->server->Put(".*", handler);
  m->server->Post(".*", handler);
  m->server->Delete(".*", handler);
  m->server->set_payload_max_length(512u << 20);

  m->port = port == 0 ? m->server->bind_to_any_port(addr) : (m->server->bind_to_port(addr, port) ? port : -1);
  if (m->port > 0) return true;
  m->server.reset();
  m->port = 0;
  return false;
}

int http_server::start(const std::string& addr, int port, const tls_files& tls) {
  if (!impl_bind(addr, port, tls)) return 0;
  m->thread = std::thread([srv = m->server.get()] { srv->listen_after_bind(); });
  while (!m->server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return m->port;
}

bool http_server::listen(const std::string& addr, int port, const tls_files& tls) {
  if (!impl_bind(addr, port, tls)) return false;
  return m->server->listen_after_bind();
}

void http_server::stop() {
  if (m->server) m->server->stop();
  if (m->thread.joinable()) m->thread.join();
}

int http_server::port() const { return m->port; }

}  // namespace kit::db
