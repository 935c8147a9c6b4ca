#pragma once
// An HTTP server on 127.0.0.1 with a free port, run on its own thread for one test; given a
// certificate and its key, an HTTPS one.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "support/czekanie.h"

namespace dira::test {

class local_server {
 public:
  local_server() : m_server(std::make_unique<httplib::Server>()) {}
  local_server(const std::string& cert, const std::string& key)
      : m_server(std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str())), m_tls(true) {}
  ~local_server() { stop(); }
  local_server(const local_server&) = delete;
  local_server& operator=(const local_server&) = delete;

  /// Register handlers on server() first, then start.
  httplib::Server& server() { return *m_server; }

  void start() {
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    if (!czekaj_na([this] { return m_server->is_running(); })) ADD_FAILURE() << "the test server did not start";
  }
  void stop() {
    if (!m_thread.joinable()) return;
    m_server->stop();
    m_thread.join();
  }
  int port() const { return m_port; }
  std::string url(const std::string& path, const std::string& host = "127.0.0.1") const {
    return (m_tls ? "https://" : "http://") + host + ":" + std::to_string(m_port) + path;
  }

 private:
  std::unique_ptr<httplib::Server> m_server;
  bool m_tls = false;
  std::thread m_thread;
  int m_port = 0;
};

}  // namespace dira::test
