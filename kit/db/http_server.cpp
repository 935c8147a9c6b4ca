#include "kit/db/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <httplib.h>
#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "kit/db/server.h"
#include "kit/db/sql_text.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"
#include "kit/utf8.h"

namespace kit::db {
namespace {

using steady = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int max_requests_per_connection = 100;
constexpr size_t max_sessions_per_account = 16;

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

void refuse(httplib::Response& res, int status, std::string_view text) { answer(res, {status, error_body(status, text)}, false); }

// --- TLS ---

struct tls_context_free {
  void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
};
using tls_context = std::unique_ptr<SSL_CTX, tls_context_free>;

/// TLS 1.2 and later, and in 1.2 only ephemeral (EC)DHE key exchange with AEAD ciphers, so
/// that a stolen key opens no recorded session; TLS 1.3 suites all have forward secrecy.
tls_context make_tls_context(const tls_files& files) {
  tls_context ctx(SSL_CTX_new(TLS_server_method()));
  if (!ctx) return nullptr;
  SSL_CTX* c = ctx.get();
  if (SSL_CTX_set_min_proto_version(c, TLS1_2_VERSION) != 1 ||
      SSL_CTX_set_cipher_list(c, "ECDHE+AESGCM:ECDHE+CHACHA20:!aNULL") != 1)
    return nullptr;
  // No tickets: their key would live as long as the process and undo the forward secrecy.
  SSL_CTX_set_options(c, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE |
                             SSL_OP_NO_TICKET);
  SSL_CTX_set_num_tickets(c, 0);
  if (SSL_CTX_use_certificate_chain_file(c, files.cert.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(c, files.key.c_str(), SSL_FILETYPE_PEM) != 1 || SSL_CTX_check_private_key(c) != 1)
    return nullptr;
  return ctx;
}

// --- one connection ---

/// A client's connection as httplib reads and writes it: every read waits at most until the
/// request's deadline and read_idle, and reads no more than the request's byte budget (the
/// headers' first, then what the method's body limit allows).
class client_link final : public httplib::Stream {
 public:
  client_link(int fd, SSL* ssl, std::string ip, int port, const http_server_options& o)
      : m_fd(fd), m_ssl(ssl), m_ip(std::move(ip)), m_port(port), m_o(o) {}
  ~client_link() override {
    if (m_ssl) SSL_free(m_ssl);
  }
  client_link(const client_link&) = delete;
  client_link& operator=(const client_link&) = delete;

  bool handshake(steady::time_point deadline) {
    for (;;) {
      ERR_clear_error();
      const int r = SSL_accept(m_ssl);
      if (r == 1) return true;
      const int e = SSL_get_error(m_ssl, r);
      if (e == SSL_ERROR_WANT_READ ? !wait(POLLIN, deadline) : e == SSL_ERROR_WANT_WRITE ? !wait(POLLOUT, deadline) : true)
        return false;
    }
  }

  /// The next request of a kept-alive connection began within `within`.
  bool next_request(milliseconds within) const {
    return m_pos < m_len || (m_ssl && SSL_pending(m_ssl) > 0) || wait(POLLIN, steady::now() + within);
  }

  void begin_request(steady::time_point deadline) {
    m_deadline = deadline;
    m_budget = m_consumed + m_o.max_header_bytes;
    over_budget = timed_out = body_read = false;
  }

  /// A body of at most `bytes` may follow (chunk framing besides), at min_body_rate.
  void allow_body(size_t bytes) {
    m_budget = m_consumed + bytes + bytes / 4 + (size_t{16} << 10);
    const auto rate = std::max<size_t>(m_o.min_body_rate, 1);
    m_deadline = std::max(m_deadline, steady::now() + m_o.header_deadline) + std::chrono::seconds(bytes / rate);
  }

  /// Closes the TLS session; when the client may still be sending a body, what it sends
  /// meanwhile is read and dropped for a moment, so that it gets to read the answer.
  void finish(bool drain) {
    if (m_ssl && !timed_out) {
      ERR_clear_error();
      SSL_shutdown(m_ssl);
    }
    ::shutdown(m_fd, SHUT_WR);
    if (!drain) return;
    const auto until = steady::now() + milliseconds(1000);
    char sink[16384];
    size_t dropped = 0;
    while (dropped < (size_t{4} << 20) && wait(POLLIN, until)) {
      const ssize_t n = ::recv(m_fd, sink, sizeof sink, 0);
      if (n <= 0) break;
      dropped += static_cast<size_t>(n);
    }
  }

  bool is_readable() const override {
    return m_pos < m_len || (m_ssl && SSL_pending(m_ssl) > 0) || wait(POLLIN, read_until());
  }
  bool is_writable() const override { return wait(POLLOUT, steady::now() + m_o.read_idle); }

  ssize_t read(char* ptr, size_t size) override {
    if (m_consumed >= m_budget) {
      over_budget = true;
      return -1;
    }
    size = std::min(size, m_budget - m_consumed);
    if (m_pos == m_len) {
      const ssize_t n = fill();
      if (n <= 0) return n;
    }
    const size_t n = std::min(size, m_len - m_pos);
    std::memcpy(ptr, m_buf + m_pos, n);
    m_pos += n;
    m_consumed += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    size_t done = 0;
    while (done < size) {
      const auto until = steady::now() + m_o.read_idle;
      if (m_ssl) {
        ERR_clear_error();
        const int r = SSL_write(m_ssl, ptr + done, static_cast<int>(std::min<size_t>(size - done, 1 << 30)));
        if (r > 0) {
          done += static_cast<size_t>(r);
          continue;
        }
        const int e = SSL_get_error(m_ssl, r);
        if (e == SSL_ERROR_WANT_WRITE ? wait(POLLOUT, until) : e == SSL_ERROR_WANT_READ ? wait(POLLIN, until) : false)
          continue;
        return -1;
      }
      const ssize_t r = ::send(m_fd, ptr + done, size - done, MSG_NOSIGNAL);
      if (r > 0) {
        done += static_cast<size_t>(r);
        continue;
      }
      if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) && wait(POLLOUT, until)) continue;
      return -1;
    }
    return static_cast<ssize_t>(done);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = m_ip;
    port = m_port;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    char host[NI_MAXHOST] = {}, serv[NI_MAXSERV] = {};
    if (getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len) == 0 &&
        getnameinfo(reinterpret_cast<sockaddr*>(&a), len, host, sizeof host, serv, sizeof serv,
                    NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
      ip = host;
      port = std::atoi(serv);
    }
  }
  socket_t socket() const override { return m_fd; }

  // --- the request in hand ---
  bool over_budget = false;  ///< it sent more than its budget
  mutable bool timed_out = false;
  bool body_read = false;    ///< its body was read to the end
  bool must_close = false;   ///< its body was left unread, or it failed: the connection ends after the answer
  std::function<void(const unlocked_runner&)> after;  ///< work once the answer is out (on the worker)

 private:
  steady::time_point read_until() const { return std::min(m_deadline, steady::now() + m_o.read_idle); }

  bool wait(short events, steady::time_point until) const {
    for (;;) {
      const auto left = std::chrono::duration_cast<milliseconds>(until - steady::now()).count();
      if (left <= 0) {
        timed_out = true;
        return false;
      }
      pollfd p{m_fd, events, 0};
      const int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 60'000)));
      if (r > 0) return true;
      if (r < 0 && errno != EINTR) return false;
    }
  }

  ssize_t fill() {
    for (;;) {
      const auto until = read_until();
      if (m_ssl) {
        ERR_clear_error();
        const int r = SSL_read(m_ssl, m_buf, sizeof m_buf);
        if (r > 0) return filled(static_cast<size_t>(r));
        const int e = SSL_get_error(m_ssl, r);
        if (e == SSL_ERROR_ZERO_RETURN) return 0;
        if (e == SSL_ERROR_WANT_READ ? wait(POLLIN, until) : e == SSL_ERROR_WANT_WRITE ? wait(POLLOUT, until) : false)
          continue;
        return -1;
      }
      const ssize_t r = ::recv(m_fd, m_buf, sizeof m_buf, 0);
      if (r > 0) return filled(static_cast<size_t>(r));
      if (r == 0) return 0;
      if ((errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) && wait(POLLIN, until)) continue;
      return -1;
    }
  }

  ssize_t filled(size_t n) {
    m_pos = 0;
    m_len = n;
    return static_cast<ssize_t>(n);
  }

  int m_fd;
  SSL* m_ssl;
  std::string m_ip;
  int m_port;
  const http_server_options& m_o;
  char m_buf[16384];
  size_t m_pos = 0, m_len = 0;
  size_t m_consumed = 0, m_budget = 0;
  steady::time_point m_deadline{};
};

// The connection the calling thread serves: httplib's handlers run on it.
thread_local client_link* current = nullptr;

/// A connection as the acceptor sees it: whom it is from, and whether a request of it is being
/// served (headers in) or it only holds its slot (TLS hello, headers, keep-alive wait).
struct connection_slot {
  std::string ip;
  steady::time_point accepted;
  bool working = false;
  bool evicted = false;  ///< shut down to make room; it no longer counts
};

thread_local connection_slot* current_slot = nullptr;

/// httplib's request parsing and routing, on connections we accept and read ourselves.
class router final : public httplib::Server {
 public:
  // httplib writes an answer from a content provider only while it takes itself to be
  // listening (a socket of its own); the sockets here are ours, so it is given a stand-in.
  router() : m_stand_in(::open("/dev/null", O_RDONLY | O_CLOEXEC)) { svr_sock_ = m_stand_in; }
  ~router() override {
    svr_sock_ = INVALID_SOCKET;
    if (m_stand_in >= 0) ::close(m_stand_in);
  }
  router(const router&) = delete;
  router& operator=(const router&) = delete;
  bool serve(httplib::Stream& s, bool last, bool& closed) { return process_request(s, last, closed, nullptr); }

 private:
  int m_stand_in;
};

// --- failed sign-ins ---

/// Failed sign-ins per login from an address, per address and per login from all addresses
/// together: past the free ones, each further failure makes the next attempt wait twice as
/// long (up to max_delay); attempts meanwhile are refused unchecked, all but a remembered
/// sign-in. The login with the address binds a stranger's guesses to himself; the login alone
/// bounds guesses spread over many addresses, and its wait ends max_delay after the last
/// guess it admitted at the latest, so that no stranger locks the owner out for longer, and
/// the owner's remembered device signs in meanwhile. Unknown logins count like existing ones.
class failure_limiter {
 public:
  explicit failure_limiter(const http_server_options& o) : m_o(o) {}

  /// Admits an attempt, counting it as failed before it is checked, so that simultaneous
  /// guesses cannot all pass as free ones; 0 when admitted, else the wait left (the attempt
  /// is then not counted). A sign-in that succeeds forgives its count (succeeded).
  milliseconds admit(const std::string& login, const std::string& address) {
    std::lock_guard g(m_lock);
    const auto now = clock();
    const auto w = std::max({left(m_logins, key_of(login, address), now), left(m_addresses, address, now),
                             left(m_accounts, kit::fold_case(login), now)});
    if (w.count() > 0) return w;
    count(login, address);
    return milliseconds(0);
  }

  /// A failure found after the fact (a wrong current password with a call).
  void failed(const std::string& login, const std::string& address) {
    std::lock_guard g(m_lock);
    count(login, address);
  }

  void succeeded(const std::string& login, const std::string& address) {
    std::lock_guard g(m_lock);
    m_logins.erase(key_of(login, address));
    // The address and the login lose the attempt admitted for this sign-in; the login keeps
    // the others' guesses, so that the owner's sign-in gives a stranger no free ones.
    for (auto* m : {&m_addresses, &m_accounts})
      if (const auto it = m->find(m == &m_accounts ? kit::fold_case(login) : address);
          it != m->end() && it->second.failures > 0)
        --it->second.failures;
  }

 private:
  struct entry {
    int failures = 0;
    steady::time_point until{}, last{};
  };

  // Logins differing only in case are one login to the account table.
  static std::string key_of(const std::string& login, const std::string& address) {
    return kit::fold_case(login) + '\n' + address;
  }

  static milliseconds left(const std::map<std::string, entry>& m, const std::string& key, steady::time_point now) {
    const auto it = m.find(key);
    return it == m.end() || it->second.until <= now ? milliseconds(0)
                                                    : std::chrono::duration_cast<milliseconds>(it->second.until - now);
  }

  void count(const std::string& login, const std::string& address) {
    fail(m_logins, key_of(login, address), m_o.free_failures_per_login);
    fail(m_addresses, address, m_o.free_failures_per_address);
    fail(m_accounts, kit::fold_case(login), m_o.free_failures_per_account);
  }

  steady::time_point clock() const { return m_o.clock ? m_o.clock() : steady::now(); }

  void fail(std::map<std::string, entry>& m, const std::string& key, int free) {
    const auto now = clock();
    auto quiet = [&](const entry& e) { return now - std::max(e.last, e.until) > m_o.max_delay; };
    if (m.size() > 50'000) std::erase_if(m, [&](const auto& e) { return quiet(e.second); });
    entry& e = m[key];
    if (quiet(e)) e.failures = 0;  // a quiet spell after the wait forgives
    e.last = now;
    if (++e.failures <= free) return;
    const int doublings = std::min(e.failures - free - 1, 30);
    const auto delay = std::min<milliseconds>(m_o.first_delay * (int64_t{1} << doublings), m_o.max_delay);
    e.until = now + delay;
  }

  const http_server_options& m_o;
  std::mutex m_lock;
  std::map<std::string, entry> m_logins, m_addresses, m_accounts;
};

struct session_entry {
  signed_in who;
  std::string stamp;
  bool password_change_required = false;
  std::chrono::minutes idle{0};
  steady::time_point created, last_used;
};

/// Runs fn with the lock released and takes it back, whatever fn does.
unlocked_runner releasing(std::unique_lock<std::mutex>& guard) {
  return [&guard](const std::function<void()>& fn) {
    guard.unlock();
    struct relock {
      std::unique_lock<std::mutex>& g;
      ~relock() { g.lock(); }
    } back{guard};
    fn();
  };
}

}  // namespace

struct http_server::impl {
  store& data;
  const service_registry& registry;
  http_server_options options;
  router http;
  tls_context tls;
  failure_limiter limiter{options};

  int listener = -1;
  int bound_port = 0;
  std::atomic<bool> stopping{false};
  std::thread acceptor;
  std::mutex run_lock;
  std::condition_variable stopped;  // wakes listen()

  std::mutex store_lock;  // one call at a time on the store; taken before sessions_lock
  std::mutex sessions_lock;
  std::map<std::string, session_entry> sessions;

  std::mutex conns_lock;
  std::condition_variable conns_done;
  std::map<std::string, int> per_address;
  std::mutex uploads_lock;
  std::map<int64_t, int> uploads;  // streamed bodies in progress per account
  std::map<int, connection_slot> slots;  // by fd, evicted ones until their thread ends
  int active = 0;                         // slots not evicted

  // Work after an answer (a mail) runs on a thread of its own, so that the connection is free
  // at once and how long the work takes tells its caller nothing.
  std::mutex jobs_lock;
  std::condition_variable jobs_ready;
  std::deque<std::function<void(const unlocked_runner&)>> jobs;
  bool jobs_end = false;
  std::thread worker;
  static constexpr size_t max_jobs = 1000;

  impl(store& s, const service_registry& r, http_server_options o) : data(s), registry(r), options(std::move(o)) {
    auto plain = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res, nullptr); };
    auto with_body = [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
      handle(req, res, &reader);
    };
    http.Get(".*", plain);
    http.Put(".*", plain);
    http.Post(".*", plain);
    http.Delete(".*", plain);
    http.Put(".*", with_body);
    http.Post(".*", with_body);
    http.Delete(".*", with_body);
    http.set_expect_100_continue_handler(
        [this](const httplib::Request& req, httplib::Response& res) { return continue_or_refuse(req, res); });
  }

  // --- sessions (store_lock held by the caller) ---

  /// The live session of the token, checked against its account now.
  std::optional<session_entry> session_of(const std::string& token) {
    if (token.empty()) return std::nullopt;
    std::lock_guard g(sessions_lock);
    const auto it = sessions.find(token);
    if (it == sessions.end()) return std::nullopt;
    session_entry& s = it->second;
    const auto now = steady::now();
    bool live = now - s.created <= options.session_lifetime && now - s.last_used <= s.idle;
    if (live && registry.account_check) {
      const auto state = registry.account_check(data, s.who.user.id);
      live = state && state->stamp == s.stamp;
      if (live) {
        s.who.rights = state->rights;
        s.password_change_required = state->password_change_required;
        s.idle = state->idle.count() > 0 ? state->idle : options.session_idle;
      }
    }
    if (!live) {
      sessions.erase(it);
      return std::nullopt;
    }
    s.last_used = now;
    return s;
  }

  void renew(const std::string& token) {
    std::lock_guard g(sessions_lock);
    const auto it = sessions.find(token);
    if (it == sessions.end() || !registry.account_check) return;
    if (const auto state = registry.account_check(data, it->second.who.user.id)) it->second.stamp = state->stamp;
  }

  void add_session(const std::string& token, session_entry entry) {
    std::lock_guard g(sessions_lock);
    const auto now = steady::now();
    std::erase_if(sessions, [&](const auto& s) {
      return now - s.second.created > options.session_lifetime || now - s.second.last_used > s.second.idle;
    });
    // An account signing in again and again keeps only its newest sessions.
    std::vector<std::map<std::string, session_entry>::iterator> own;
    for (auto it = sessions.begin(); it != sessions.end(); ++it)
      if (it->second.who.user.id == entry.who.user.id) own.push_back(it);
    if (own.size() >= max_sessions_per_account) {
      std::sort(own.begin(), own.end(), [](auto a, auto b) { return a->second.created < b->second.created; });
      for (size_t i = 0; i + max_sessions_per_account <= own.size(); ++i) sessions.erase(own[i]);
    }
    sessions.emplace(token, std::move(entry));
  }

  // --- requests ---

  /// A body announced but not read to its end leaves the connection unusable.
  static bool body_pending(const httplib::Request& req, const httplib::ContentReader* reader, const client_link& c) {
    if (!reader || c.body_read) return false;
    return req.get_header_value("Content-Length") != "0";
  }

  /// A file nobody else sees, gone when closed: a streamed body or answer. -1 on failure.
  int spool_file() const {
    std::error_code ec;
    const auto dir = options.spool.empty() ? std::filesystem::temp_directory_path(ec) : options.spool;
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    std::string name = (dir / "dirak5-XXXXXX").string();
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.c_str());
    return fd;
  }

  /// Reads the body up to cap, handing each piece to keep (false: it could not be kept, 507);
  /// 0 when the body was read whole, else the status to answer.
  template <class Keep>
  static int read_body_with(const httplib::Request& req, const httplib::ContentReader& reader, size_t cap,
                            client_link& c, Keep&& keep) {
    if (req.has_header("Content-Length")) {
      const auto len = whole_number(req.get_header_value("Content-Length"));
      if (!len || *len < 0) return 400;
      if (static_cast<uint64_t>(*len) > cap) return 413;
    }
    c.allow_body(cap);
    uint64_t size = 0;
    bool too_long = false, unkept = false;
    const bool ok = reader([&](const char* d, size_t n) {
      if (n > cap - size) {
        too_long = true;
        return false;
      }
      if (!keep(d, n)) {
        unkept = true;
        return false;
      }
      size += n;
      return true;
    });
    c.body_read = ok && !too_long && !unkept;
    if (too_long || c.over_budget) return 413;
    if (unkept) return 507;
    if (!ok) return c.timed_out ? 408 : 400;
    return 0;
  }

  /// The body, up to cap, written to fd as it comes; its size, or nullopt with the status.
  static std::optional<uint64_t> read_body_to(const httplib::Request& req, const httplib::ContentReader& reader,
                                              size_t cap, client_link& c, int fd, int& status) {
    uint64_t size = 0;
    status = read_body_with(req, reader, cap, c, [&](const char* d, size_t n) {
      for (size_t done = 0; done < n;) {
        const ssize_t w = ::write(fd, d + done, n - done);
        if (w <= 0) return false;
        done += static_cast<size_t>(w);
      }
      size += n;
      return true;
    });
    if (status != 0) return std::nullopt;
    return size;
  }

  /// An account's streamed bodies in progress; a slot is given back when the call ends.
  struct upload_slot {
    impl* server = nullptr;
    int64_t user = 0;
    upload_slot() = default;
    upload_slot(const upload_slot&) = delete;
    upload_slot& operator=(const upload_slot&) = delete;
    ~upload_slot() {
      if (!server) return;
      std::lock_guard g(server->uploads_lock);
      if (--server->uploads[user] <= 0) server->uploads.erase(user);
    }
  };

  bool upload_slot_free(int64_t user) {
    std::lock_guard g(uploads_lock);
    const auto it = uploads.find(user);
    return it == uploads.end() || it->second < options.uploads_per_account;
  }

  bool take_upload_slot(int64_t user, upload_slot& slot) {
    std::lock_guard g(uploads_lock);
    int& n = uploads[user];
    if (n >= options.uploads_per_account) {
      if (n == 0) uploads.erase(user);
      return false;
    }
    ++n;
    slot.server = this;
    slot.user = user;
    return true;
  }

  /// The body, read only up to cap; nullopt with the status to answer otherwise.
  static std::optional<std::string> read_body(const httplib::Request& req, const httplib::ContentReader& reader,
                                              size_t cap, client_link& c, int& status) {
    std::string body;
    status = read_body_with(req, reader, cap, c, [&](const char* d, size_t n) {
      body.append(d, n);
      return true;
    });
    if (status != 0) return std::nullopt;
    return body;
  }

  void handle(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader* reader) {
    client_link& c = *current;
    auto fail = [&](int status, std::string_view text) {
      refuse(res, status, text);
      if (body_pending(req, reader, c)) c.must_close = true;
    };
    if (!begin_work()) return fail(503, "Service Unavailable");
    const auto parts = segments(req.path);
    const auto verb = verb_of(req.method);
    if (parts.size() < 2 || parts[0] != options.root || !verb) return fail(404, "Not Found");
    if (parts.size() == 2 && same_name(parts[1], "auth") && *verb == http_verb::post) return sign_in(req, res, reader);
    if (parts.size() == 2 && same_name(parts[1], "logout")) {
      {
        std::lock_guard g(sessions_lock);
        sessions.erase(bearer_token(req));
      }
      answer(res, {200, "{}"}, false);
      if (body_pending(req, reader, c)) c.must_close = true;
      return;
    }
    if (parts.size() == 2 && same_name(parts[1], "timestamp") && *verb == http_verb::get)
      return answer(res, {200, std::to_string(std::time(nullptr))}, false);
    if (parts.size() > 4) return fail(404, "Not Found");

    const std::string& method = parts.back();
    const method_options* opts = registry.options_of(method);
    if (!opts) return fail(404, "Not Found");
    const std::string token = bearer_token(req);
    // The session first: nobody who has not signed in gets the server to read a body.
    int64_t caller = 0;
    if (!opts->open) {
      std::lock_guard g(store_lock);
      const auto s = session_of(token);
      if (!s) return fail(401, "Unauthorized");
      caller = s->who.user.id;
    }

    request_ctx ctx;
    ctx.verb = *verb;
    if (parts.size() >= 3) ctx.table = parts[1];
    if (parts.size() == 4) {
      const auto id = whole_number(parts[2]);
      if (!id) return fail(404, "Not Found");
      ctx.id = *id;
    }
    for (const auto& [name, value] : req.params) ctx.query.emplace(name, value);
    struct file_closer {
      int fd = -1;
      ~file_closer() {
        if (fd >= 0) ::close(fd);
      }
    } body_file;
    upload_slot slot;
    if (reader && opts->stream_body) {
      // A large body goes to disk as it comes; an account sends only a few at once.
      if (!opts->open && !take_upload_slot(caller, slot)) return fail(429, "Too Many Requests");
      body_file.fd = spool_file();
      if (body_file.fd < 0) return fail(507, "Insufficient Storage");
      int status = 0;
      const auto size = read_body_to(req, *reader, opts->max_body, c, body_file.fd, status);
      if (!size) return fail(status, status == 413 ? "Payload Too Large" : status == 507 ? "Insufficient Storage" : "Bad Request");
      ctx.body_fd = body_file.fd;
      ctx.body_size = *size;
    } else if (reader) {
      int status = 0;
      auto body = read_body(req, *reader, opts->max_body, c, status);
      if (!body) return fail(status, status == 413 ? "Payload Too Large" : "Bad Request");
      ctx.body = std::move(*body);
    }

    std::unique_lock guard(store_lock);
    const auto who = session_of(token);
    if (!who && !opts->open) return fail(401, "Unauthorized");
    if (who) {
      ctx.user_id = who->who.user.id;
      ctx.logon = who->who.user.logon;
      ctx.rights = who->who.rights;
      ctx.password_change_required = who->password_change_required;
    }
    ctx.unlocked = releasing(guard);
    ctx.answer_to_file = opts->raw_body;
    const call_result r = registry.dispatch(method, ctx, data);
    if (ctx.renew_session && who) renew(token);
    guard.unlock();
    if (ctx.password_failed) limiter.failed(ctx.logon, req.remote_addr);
    if (ctx.after) c.after = [this, job = std::move(ctx.after)](const unlocked_runner& u) { job(data, u); };
    if (ctx.answer_fd >= 0) return answer_file(res, r.status, ctx.answer_fd);
    answer(res, r, opts->raw_body);
  }

  /// A raw answer sent from a file a piece at a time, so that a slow reader pins no memory.
  static void answer_file(httplib::Response& res, int status, int fd) {
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
      ::close(fd);
      return refuse(res, 500, "Internal Server Error");
    }
    res.status = status == 0 ? 500 : status;
    res.set_content_provider(
        static_cast<size_t>(st.st_size), "application/octet-stream",
        [fd](size_t offset, size_t length, httplib::DataSink& sink) {
          char piece[65536];
          const ssize_t n = ::pread(fd, piece, std::min(length, sizeof piece), static_cast<off_t>(offset));
          return n > 0 && sink.write(piece, static_cast<size_t>(n));
        },
        [fd](bool) { ::close(fd); });
  }

  /// Before a client sends a body it announced with "Expect: 100-continue": the checks that
  /// need no body, so that a refused body is never sent at all.
  int continue_or_refuse(const httplib::Request& req, httplib::Response& res) {
    auto stop = [&](int status, std::string_view text) {
      refuse(res, status, text);
      current->must_close = true;
      return status;
    };
    if (!begin_work()) return stop(503, "Service Unavailable");
    const auto parts = segments(req.path);
    size_t cap = options.max_auth_body;
    if (parts.size() < 2 || parts[0] != options.root) return stop(404, "Not Found");
    if (!(parts.size() == 2 && same_name(parts[1], "auth"))) {
      const method_options* opts = registry.options_of(parts.back());
      if (!opts) return stop(404, "Not Found");
      if (!opts->open) {
        int64_t user = 0;
        {
          std::lock_guard g(store_lock);
          const auto session = session_of(bearer_token(req));
          if (!session) return stop(401, "Unauthorized");
          user = session->who.user.id;
        }
        if (opts->stream_body && !upload_slot_free(user)) return stop(429, "Too Many Requests");
      }
      cap = opts->max_body;
    }
    if (req.has_header("Content-Length")) {
      const auto len = whole_number(req.get_header_value("Content-Length"));
      if (!len || *len < 0) return stop(400, "Bad Request");
      if (static_cast<uint64_t>(*len) > cap) return stop(413, "Payload Too Large");
    }
    return 100;
  }

  void sign_in(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader* reader) {
    client_link& c = *current;
    auto fail = [&](int status, std::string_view text) {
      refuse(res, status, text);
      if (body_pending(req, reader, c)) c.must_close = true;
    };
    std::string body;
    if (reader) {
      int status = 0;
      auto b = read_body(req, *reader, options.max_auth_body, c, status);
      if (!b) return fail(status, status == 413 ? "Payload Too Large" : "Bad Request");
      body = std::move(*b);
    }
    auto doc = json::doc::parse(body);
    if (!doc || doc->root().type() != json::kind::object) return fail(400, "Bad Request");
    std::string login, password;
    if (auto n = doc->root().find("login")) login = n->str().value_or("");
    if (auto n = doc->root().find("password")) password = n->str().value_or("");

    // While the login or the address waits, only a remembered sign-in is checked (cheap, and
    // a secret nobody guesses); any other attempt gets the same refusal unchecked.
    const auto wait = limiter.admit(login, req.remote_addr);
    std::optional<signed_in> who;
    std::optional<account_state> state;
    if (!login.empty()) {
      std::unique_lock guard(store_lock);
      if (wait.count() == 0 && registry.sign_in)
        who = registry.sign_in(data, login, password, releasing(guard));
      else if (wait.count() > 0 && registry.sign_in_remembered)
        who = registry.sign_in_remembered(data, login, password);
      if (who) state = registry.account_check ? registry.account_check(data, who->user.id) : account_state{who->rights};
    }
    const std::string token = who && state ? new_token() : std::string();
    if (token.empty() && wait.count() > 0) {
      res.set_header("Retry-After", std::to_string((wait.count() + 999) / 1000));
      return fail(429, "Too Many Requests");
    }
    if (token.empty()) return fail(401, "Unauthorized");  // counted when admitted
    if (wait.count() == 0) limiter.succeeded(login, req.remote_addr);
    session_entry s;
    s.who = *who;
    s.who.rights = state->rights;
    s.stamp = state->stamp;
    s.password_change_required = state->password_change_required;
    s.idle = state->idle.count() > 0 ? state->idle : options.session_idle;
    s.created = s.last_used = steady::now();
    add_session(token, std::move(s));
    auto out = json::doc::object();
    out.root().set_text("token", token);
    out.root().set_int("id", who->user.id);
    out.root().set_text("logon", who->user.logon);
    out.root().set_text("display", who->user.display);
    answer(res, {200, out.write()}, false);
  }

  // --- connections ---

  bool bind(const std::string& addr, int port, const tls_files& files) {
    close_listener();
    stopping = false;
    tls.reset();
    if (files.cert.empty() || files.key.empty()) {
      if (!options.allow_plain) return false;
    } else {
      tls = make_tls_context(files);
      if (!tls) return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(addr.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
    for (addrinfo* a = found; a && listener < 0; a = a->ai_next) {
      const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
      if (fd < 0) continue;
      const int yes = 1;
      setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
      if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 128) == 0) {
        listener = fd;
      } else {
        ::close(fd);
      }
    }
    freeaddrinfo(found);
    if (listener < 0) return false;
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    bound_port = a.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port)
                                         : ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port);
    return true;
  }

  void close_listener() {
    if (listener >= 0) ::close(listener);
    listener = -1;
  }

  void accept_loop() {
    while (!stopping) {
      pollfd p{listener, POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0 || stopping) continue;
      sockaddr_storage a{};
      socklen_t len = sizeof a;
      const int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&a), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EMFILE || errno == ENFILE) std::this_thread::sleep_for(milliseconds(10));
        continue;
      }
      char host[NI_MAXHOST] = {}, serv[NI_MAXSERV] = {};
      getnameinfo(reinterpret_cast<sockaddr*>(&a), len, host, sizeof host, serv, sizeof serv,
                  NI_NUMERICHOST | NI_NUMERICSERV);
      const std::string ip = host;
      {
        std::lock_guard g(conns_lock);
        // Past a limit a connection that only holds its slot makes room, from this address
        // or else from the one holding most; when none does, the new one is closed at once.
        const bool room = (per_address[ip] < options.max_per_address || evict(ip)) &&
                          (active < options.max_connections || evict({})) &&
                          slots.size() < 2 * static_cast<size_t>(options.max_connections);
        if (!room) {
          if (per_address[ip] == 0) per_address.erase(ip);
          ::close(fd);
          continue;
        }
        ++active;
        ++per_address[ip];
        slots[fd] = connection_slot{ip, steady::now()};
      }
      const int yes = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
      std::thread([this, fd, ip, port = std::atoi(serv)] { serve(fd, ip, port); }).detach();
    }
  }

  /// Shuts down the connection that has held its slot without a request longest, from `ip` or,
  /// when empty, from the address holding most; false when every one is serving a request.
  /// conns_lock held.
  bool evict(const std::string& ip) {
    connection_slot* victim = nullptr;
    int victim_fd = -1;
    for (auto& [fd, c] : slots) {
      if (c.working || c.evicted || (!ip.empty() && c.ip != ip)) continue;
      const bool better = !victim || per_address[c.ip] > per_address[victim->ip] ||
                          (per_address[c.ip] == per_address[victim->ip] && c.accepted < victim->accepted);
      if (better) {
        victim = &c;
        victim_fd = fd;
      }
    }
    if (!victim) return false;
    victim->evicted = true;
    --active;
    if (--per_address[victim->ip] == 0 && victim->ip != ip) per_address.erase(victim->ip);
    ::shutdown(victim_fd, SHUT_RDWR);
    return true;
  }

  /// The request in hand is being served (its headers are in); false when its connection was
  /// already shut down to make room.
  bool begin_work() {
    if (!current_slot) return true;
    std::lock_guard g(conns_lock);
    current_slot->working = !current_slot->evicted;
    return current_slot->working;
  }

  void end_work() {
    if (!current_slot) return;
    std::lock_guard g(conns_lock);
    current_slot->working = false;
  }

  void serve(int fd, const std::string& ip, int port) {
    // A peer that went away turns a write into EPIPE for this thread instead of a signal.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    const auto accepted = steady::now();
    {
      std::lock_guard g(conns_lock);
      current_slot = &slots.at(fd);
    }
    {
      SSL* ssl = tls ? SSL_new(tls.get()) : nullptr;
      if (ssl) SSL_set_fd(ssl, fd);
      client_link c(fd, ssl, ip, port, options);
      current = &c;
      bool ok = (!tls || ssl) && (!ssl || c.handshake(accepted + std::min(options.header_deadline, options.tls_deadline)));
      bool drain = false;
      for (int n = 0; ok && !stopping; ++n) {
        if (n > 0 && !c.next_request(options.keep_alive)) break;
        c.begin_request(n == 0 ? accepted + options.header_deadline : steady::now() + options.header_deadline);
        bool closed = false;
        const bool last = n + 1 == max_requests_per_connection;
        ok = http.serve(c, last, closed);
        end_work();
        if (c.after) later(std::exchange(c.after, nullptr));
        drain = c.must_close;
        if (closed || last || c.must_close || c.timed_out || c.over_budget) break;
      }
      c.finish(ok && drain);
      current = nullptr;
    }
    std::lock_guard g(conns_lock);
    current_slot = nullptr;
    const auto it = slots.find(fd);
    const bool evicted = it->second.evicted;
    slots.erase(it);
    ::close(fd);
    if (!evicted) {
      if (--per_address[ip] == 0) per_address.erase(ip);
      --active;
    }
    conns_done.notify_all();
  }

  // --- work after the answers ---

  void later(std::function<void(const unlocked_runner&)> job) {
    std::lock_guard g(jobs_lock);
    if (jobs.size() < max_jobs) jobs.push_back(std::move(job));
    jobs_ready.notify_one();
  }

  void start_worker() {
    jobs_end = false;
    worker = std::thread([this] {
      std::unique_lock g(jobs_lock);
      for (;;) {
        jobs_ready.wait(g, [this] { return jobs_end || !jobs.empty(); });
        if (jobs.empty()) return;
        auto job = std::move(jobs.front());
        jobs.pop_front();
        g.unlock();
        {
          std::unique_lock s(store_lock);
          job(releasing(s));
        }
        g.lock();
      }
    });
  }

  /// Stops accepting, wakes every connection and waits until all have ended.
  void stop() {
    {
      std::lock_guard g(run_lock);
      stopping = true;
    }
    stopped.notify_all();
    if (acceptor.joinable()) acceptor.join();
    close_listener();
    std::unique_lock g(conns_lock);
    for (const auto& [fd, c] : slots) ::shutdown(fd, SHUT_RDWR);
    conns_done.wait(g, [this] { return slots.empty(); });
    g.unlock();
    // What the answers left to do is done before the store is let go.
    {
      std::lock_guard j(jobs_lock);
      jobs_end = true;
    }
    jobs_ready.notify_all();
    if (worker.joinable()) worker.join();
  }
};

http_server::http_server(store& data, const service_registry& registry, http_server_options options)
    : m(std::make_unique<impl>(data, registry, std::move(options))) {}

http_server::~http_server() { stop(); }

int http_server::start(const std::string& addr, int port, const tls_files& tls) {
  stop();
  if (!m->bind(addr, port, tls)) return 0;
  m->start_worker();
  m->acceptor = std::thread([this] { m->accept_loop(); });
  return m->bound_port;
}

bool http_server::listen(const std::string& addr, int port, const tls_files& tls) {
  if (start(addr, port, tls) == 0) return false;
  std::unique_lock g(m->run_lock);
  m->stopped.wait(g, [this] { return m->stopping.load(); });
  return true;
}

void http_server::stop() { m->stop(); }

int http_server::port() const { return m->bound_port; }

}  // namespace kit::db
