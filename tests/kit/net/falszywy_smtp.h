#pragma once
// A tiny SMTP server on 127.0.0.1 for tests: 220, EHLO/HELO 250 (no STARTTLS, no AUTH),
// MAIL/RCPT 250 (RCPT 550 when told to refuse), DATA 354, "." 250, QUIT 221. Every message
// accepted is kept with its envelope.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dira::test {

class falszywy_smtp {
 public:
  struct list {
    std::string od;
    std::vector<std::string> do_kogo;
    std::string tresc;  ///< DATA as received, CR LF line ends, without the final "."
  };

  explicit falszywy_smtp(bool odmow_rcpt = false) : m_odmow_rcpt(odmow_rcpt) {
    m_gniazdo = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t dl = sizeof a;
    if (m_gniazdo < 0 || ::bind(m_gniazdo, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(m_gniazdo, 4) != 0 || ::getsockname(m_gniazdo, reinterpret_cast<sockaddr*>(&a), &dl) != 0)
      return;
    m_port = ntohs(a.sin_port);
    m_watek = std::thread([this] { petla(); });
  }
  ~falszywy_smtp() {
    m_koniec = true;
    if (m_watek.joinable()) m_watek.join();
    if (m_gniazdo >= 0) ::close(m_gniazdo);
  }
  falszywy_smtp(const falszywy_smtp&) = delete;
  falszywy_smtp& operator=(const falszywy_smtp&) = delete;

  int port() const { return m_port; }
  std::string url() const { return "smtp://127.0.0.1:" + std::to_string(m_port); }
  std::vector<list> listy() const {
    std::lock_guard g(m_lock);
    return m_listy;
  }

 private:
  void petla() {
    while (!m_koniec) {
      pollfd p{m_gniazdo, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int k = ::accept(m_gniazdo, nullptr, nullptr);
      if (k < 0) continue;
      rozmowa(k);
      ::close(k);
    }
  }

  /// One line without CR LF; false when the client went away or the server is stopping.
  bool linia(int k, std::string& bufor, std::string& out) {
    for (;;) {
      const auto nl = bufor.find("\r\n");
      if (nl != std::string::npos) {
        out = bufor.substr(0, nl);
        bufor.erase(0, nl + 2);
        return true;
      }
      pollfd p{k, POLLIN, 0};
      if (m_koniec) return false;
      if (::poll(&p, 1, 50) <= 0) continue;
      char b[4096];
      const ssize_t n = ::recv(k, b, sizeof b, 0);
      if (n <= 0) return false;
      bufor.append(b, static_cast<size_t>(n));
    }
  }

  static void wyslij(int k, const std::string& t) {
    const std::string s = t + "\r\n";
    (void)!::send(k, s.data(), s.size(), MSG_NOSIGNAL);
  }

  static bool zaczyna(const std::string& l, const char* cmd) {
    for (size_t i = 0; cmd[i]; ++i)
      if (i >= l.size() || std::toupper(static_cast<unsigned char>(l[i])) != cmd[i]) return false;
    return true;
  }

  void rozmowa(int k) {
    std::string bufor, l;
    list biezacy;
    wyslij(k, "220 localhost ESMTP test");
    while (linia(k, bufor, l)) {
      if (zaczyna(l, "EHLO") || zaczyna(l, "HELO")) {
        wyslij(k, "250 localhost");
      } else if (zaczyna(l, "MAIL FROM:")) {
        biezacy = {l.substr(10), {}, {}};
        wyslij(k, "250 OK");
      } else if (zaczyna(l, "RCPT TO:")) {
        if (m_odmow_rcpt) {
          wyslij(k, "550 No such user");
        } else {
          biezacy.do_kogo.push_back(l.substr(8));
          wyslij(k, "250 OK");
        }
      } else if (zaczyna(l, "DATA")) {
        wyslij(k, "354 End data with <CR><LF>.<CR><LF>");
        std::string tresc;
        while (linia(k, bufor, l) && l != ".") tresc += l + "\r\n";
        biezacy.tresc = tresc;
        {
          std::lock_guard g(m_lock);
          m_listy.push_back(biezacy);
        }
        wyslij(k, "250 OK queued");
      } else if (zaczyna(l, "QUIT")) {
        wyslij(k, "221 Bye");
        return;
      } else if (zaczyna(l, "RSET") || zaczyna(l, "NOOP")) {
        wyslij(k, "250 OK");
      } else {
        wyslij(k, "502 Not implemented");
      }
    }
  }

  bool m_odmow_rcpt;
  int m_gniazdo = -1;
  int m_port = 0;
  std::atomic<bool> m_koniec{false};
  std::thread m_watek;
  mutable std::mutex m_lock;
  std::vector<list> m_listy;
};

}  // namespace dira::test
