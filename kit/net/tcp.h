#pragma once
// A plain TCP client for sending a file to a device in the same network: connect, write and
// the final wait for the peer to close each end in an error within the time-out given, never
// in a hang. Big-endian framing helpers beside it.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kit::net {

class tcp_client {
 public:
  tcp_client() = default;
  ~tcp_client();
  tcp_client(const tcp_client&) = delete;
  tcp_client& operator=(const tcp_client&) = delete;

  /// Connects within the time-out, which also bounds each later write and the wait of finish();
  /// false with error() set when the host cannot be resolved, refuses or does not answer.
  bool connect(const std::string& host, uint16_t port, std::chrono::milliseconds timeout);
  bool connected() const { return m_fd >= 0; }
  /// Hands all bytes to the connection; false with error() when the peer is gone or takes
  /// nothing for the time-out.
  bool write(std::span<const std::byte> bytes);
  /// Ends the sending side and waits for the peer to close its own: true only when it did within
  /// the time-out, so that the peer has read everything sent. Anything it sends meanwhile is
  /// read and dropped.
  bool finish();
  /// The reason of the last failure, in the system's words ("Connection refused").
  std::string error() const { return m_error; }
  void close();

 private:
  bool fail(std::string text);
  int m_fd = -1;
  std::chrono::milliseconds m_timeout{10'000};
  std::string m_error;
};

void put_be32(std::vector<std::byte>& out, uint32_t v);
void put_be64(std::vector<std::byte>& out, uint64_t v);

}  // namespace kit::net
