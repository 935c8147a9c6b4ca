#pragma once
// A bare TLS client over a socket, for what the program's own client never sends: headers
// without the body they announce, bodies that never end, a byte at a time, chosen TLS
// versions and suites, a chosen local address.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <chrono>
#include <string>
#include <string_view>

#include "../../support/czekanie.h"

namespace kit::db::test {

class surowy_klient {
 public:
  struct opcje {
    std::string adres_lokalny;  ///< e.g. "127.0.0.2": another client address on the loopback
    bool tls = true;
    int max_wersja = 0;         ///< e.g. TLS1_1_VERSION; 0 = the library's newest
    std::string szyfry;         ///< TLS 1.2 cipher list; "" = the library's
  };

  explicit surowy_klient(int port, opcje o) : m_o(std::move(o)) {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_fd < 0) return;
    timeval tv{5, 0};
    setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    if (!m_o.adres_lokalny.empty()) {
      sockaddr_in lokalny{};
      lokalny.sin_family = AF_INET;
      inet_pton(AF_INET, m_o.adres_lokalny.c_str(), &lokalny.sin_addr);
      if (::bind(m_fd, reinterpret_cast<sockaddr*>(&lokalny), sizeof lokalny) != 0) return;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    m_polaczony = ::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  explicit surowy_klient(int port) : surowy_klient(port, opcje{}) {}
  ~surowy_klient() {
    if (m_ssl) SSL_free(m_ssl);
    if (m_ctx) SSL_CTX_free(m_ctx);
    if (m_fd >= 0) ::close(m_fd);
  }
  surowy_klient(const surowy_klient&) = delete;
  surowy_klient& operator=(const surowy_klient&) = delete;

  bool polaczony() const { return m_polaczony; }
  int fd() const { return m_fd; }

  /// The TLS handshake (the server's certificate is not checked: the tests check the server).
  bool uzgodnij() {
    if (!m_polaczony || !m_o.tls) return m_polaczony;
    m_ctx = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_security_level(m_ctx, 0);  // so that old versions are offered at all
    SSL_CTX_set_min_proto_version(m_ctx, 0);
    if (m_o.max_wersja) SSL_CTX_set_max_proto_version(m_ctx, m_o.max_wersja);
    if (!m_o.szyfry.empty()) SSL_CTX_set_cipher_list(m_ctx, m_o.szyfry.c_str());
    m_ssl = SSL_new(m_ctx);
    SSL_set_fd(m_ssl, m_fd);
    ERR_clear_error();
    return SSL_connect(m_ssl) == 1;
  }

  /// All of bytes, or false when the server stopped taking them.
  bool wyslij(std::string_view bytes) {
    while (!bytes.empty()) {
      ERR_clear_error();
      const long n = m_ssl ? SSL_write(m_ssl, bytes.data(), static_cast<int>(bytes.size()))
                           : ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  /// The server has something to say (an answer or the end of the connection) now; TLS
  /// records of its own (session tickets) do not count.
  bool odpowiada() {
    if (m_ssl && SSL_pending(m_ssl) > 0) return true;
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    if (!m_ssl) return true;
    const int flagi = fcntl(m_fd, F_GETFL);
    fcntl(m_fd, F_SETFL, flagi | O_NONBLOCK);
    char c;
    ERR_clear_error();
    const int n = SSL_peek(m_ssl, &c, 1);
    const int e = n > 0 ? SSL_ERROR_NONE : SSL_get_error(m_ssl, n);
    fcntl(m_fd, F_SETFL, flagi);
    return n > 0 || (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE);
  }

  /// What the server sends until it closes, a whole answer is in, or it stops for `cisza` (at
  /// most 64 KB); the default silence is one only a hung server keeps.
  std::string czytaj(std::chrono::milliseconds cisza = dira::test::do_zawieszenia) {
    std::string out;
    char buf[4096];
    while (out.size() < 65536) {
      if (!(m_ssl && SSL_pending(m_ssl) > 0)) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(cisza.count())) <= 0) break;
      }
      ERR_clear_error();
      const long n = m_ssl ? SSL_read(m_ssl, buf, sizeof buf) : ::recv(m_fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
      if (koniec_odpowiedzi(out)) break;
    }
    return out;
  }

  /// The status of an HTTP answer's first line; 0 when there is none.
  static int status(const std::string& odpowiedz) {
    if (!odpowiedz.starts_with("HTTP/1.")) return 0;
    return std::atoi(odpowiedz.c_str() + 9);
  }

  /// The server closed the connection (or reset it) within `czas`.
  bool zamkniety(std::chrono::milliseconds czas) {
    const auto do_kiedy = std::chrono::steady_clock::now() + czas;
    char buf[4096];
    while (std::chrono::steady_clock::now() < do_kiedy) {
      pollfd p{m_fd, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const long n = ::recv(m_fd, buf, sizeof buf, 0);
      if (n <= 0) return true;
    }
    return false;
  }

 private:
  // A complete answer with a Content-Length body.
  static bool koniec_odpowiedzi(const std::string& s) {
    const auto naglowki = s.find("\r\n\r\n");
    if (naglowki == std::string::npos) return false;
    const auto cl = s.find("Content-Length: ");
    if (cl == std::string::npos || cl > naglowki) return true;
    return s.size() >= naglowki + 4 + std::stoul(s.substr(cl + 16));
  }

  opcje m_o;
  int m_fd = -1;
  bool m_polaczony = false;
  SSL_CTX* m_ctx = nullptr;
  SSL* m_ssl = nullptr;
};

}  // namespace kit::db::test
