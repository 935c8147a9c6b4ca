#pragma once
// An HTTP server on 127.0.0.1 with a free port, run on its own thread for one test.

#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

namespace dira::test {

class local_server {
 public:
  local_server() = default;
  ~local_server() { stop(); }
  local_server(const local_server&) = delete;
  local_server& operator=(const local_server&) = delete;

  /// Register handlers on server() first, then start.
  httplib::Server& server() { return m_server; }

  void start() {
    m_port = m_server.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    while (!m_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void stop() {
    if (!m_thread.joinable()) return;
    m_server.stop();
    m_thread.join();
  }
  int port() const { return m_port; }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

 private:
  httplib::Server m_server;
  std::thread m_thread;
  int m_port = 0;
};

}  // namespace dira::test
