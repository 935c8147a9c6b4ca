/*
 * Sends bytes over a non-blocking socket and uses poll to bound the waits. A caller runs connect,
 * then write as often as needed, then finish, which confirms that the peer closed its side.
 * Failures go through fail(), which stores the reason and closes the socket, so a new connect is
 * needed afterwards. The object owns the descriptor, and m_fd is -1 whenever there is none.
 */
#include "kit/net/tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kit::net {

namespace {

using clock = std::chrono::steady_clock;

// Never negative, because poll would take a negative time-out as "wait for ever"; 0 makes it check
// once and return.
int remaining_ms(clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

std::string timed_out() { return "Connection timed out"; }

}  // namespace

tcp_client::~tcp_client() { close(); }

bool tcp_client::fail(std::string text) {
  m_error = std::move(text);
  close();
  return false;
}

// May be called repeatedly; m_error is kept, so the reason can still be read after the socket is
// gone.
void tcp_client::close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

bool tcp_client::connect(const std::string& host, uint16_t port, std::chrono::milliseconds timeout) {
  close();
  m_error.clear();
  m_timeout = timeout;
  addrinfo hints{};
  // Both IPv4 and IPv6 addresses are tried, in the order getaddrinfo returns them.
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (const int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found); rc != 0)
    return fail(gai_strerror(rc));
  const auto deadline = clock::now() + timeout;
  std::string last = "No address";
  for (addrinfo* a = found; a; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      last = std::strerror(errno);
      continue;
    }
    int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
    // A non-blocking connect normally reports EINPROGRESS; the socket turns writable once the
    // attempt has ended, well or badly.
    if (rc != 0 && errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      rc = ::poll(&p, 1, remaining_ms(deadline));
      if (rc == 0) {
        ::close(fd);
        last = timed_out();
        break;  // the time-out covers all addresses
      }
      // Writable alone does not mean connected: SO_ERROR holds the outcome, and 0 means success.
      int err = 0;
      socklen_t len = sizeof err;
      if (rc > 0 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) rc = 0;
      else {
        last = std::strerror(rc < 0 ? errno : err);
        rc = -1;
      }
    } else if (rc != 0) {
      last = std::strerror(errno);
    }
    if (rc == 0) {
      // From here the object owns the socket; descriptors of failed attempts are closed in the
      // loop.
      m_fd = fd;
      break;
    }
    ::close(fd);
  }
  freeaddrinfo(found);
  if (m_fd < 0) return fail(last);
  return true;
}

// True means the system took the bytes, not that the peer has read them; finish() is there for
// that.
bool tcp_client::write(std::span<const std::byte> bytes) {
  // After a failure the first reason is reported again instead of a bare "Not connected".
  if (m_fd < 0) return fail(m_error.empty() ? "Not connected" : m_error);
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a vanished peer into an EPIPE error; otherwise SIGPIPE would by default
    // end the process.
    const ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n > 0) {
      bytes = bytes.subspan(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{m_fd, POLLOUT, 0};
      // The time-out starts anew at each wait, so a slow peer that keeps taking data is not cut
      // off.
      const int rc = ::poll(&p, 1, static_cast<int>(m_timeout.count()));
      if (rc == 0) return fail(timed_out());
      if (rc < 0 && errno != EINTR) return fail(std::strerror(errno));
      continue;
    }
    return fail(std::strerror(errno));
  }
  return true;
}

bool tcp_client::finish() {
  if (m_fd < 0) return fail(m_error.empty() ? "Not connected" : m_error);
  if (::shutdown(m_fd, SHUT_WR) != 0) return fail(std::strerror(errno));
  // One deadline covers the whole wait, so a peer that keeps sending cannot prolong it.
  const auto deadline = clock::now() + m_timeout;
  char drop[4096];
  for (;;) {
    pollfd p{m_fd, POLLIN, 0};
    const int rc = ::poll(&p, 1, remaining_ms(deadline));
    if (rc == 0) return fail(timed_out());
    if (rc < 0) {
      if (errno == EINTR) continue;
      return fail(std::strerror(errno));
    }
    const ssize_t n = ::recv(m_fd, drop, sizeof drop, 0);
    // Zero bytes means the peer has closed its sending side, the only way out of this loop that
    // leads to success.
    if (n == 0) break;
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (n < 0) return fail(std::strerror(errno));
  }
  close();
  return true;
}

void put_be32(std::vector<std::byte>& out, uint32_t v) {
  // Appends the highest byte first: 0x01020304 gives 01 02 03 04. The shift must be signed, or the
  // test >= 0 would never fail.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::byte>((v >> shift) & 0xFF));
}

void put_be64(std::vector<std::byte>& out, uint64_t v) {
  for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<std::byte>((v >> shift) & 0xFF));
}

}  // namespace kit::net
