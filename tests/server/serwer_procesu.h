#pragma once
// dirak5-server started as a child process for the tests that reach it over the network; its
// first output line names the port it bound. Stopped (SIGTERM, waited for) with the object.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace dira::test {

class serwer_procesu {
 public:
  explicit serwer_procesu(const std::filesystem::path& ustawienia) {
    int rura[2];
    if (pipe(rura) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      dup2(rura[1], STDOUT_FILENO);
      close(rura[0]);
      execl(DIRAK5_SERVER, DIRAK5_SERVER, ustawienia.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(rura[1]);
    FILE* out = fdopen(rura[0], "r");
    char linia[512] = {};
    if (out && std::fgets(linia, sizeof linia, out)) {
      const std::string l(linia);
      if (const auto d = l.rfind(':'); d != std::string::npos) m_port = std::atoi(l.c_str() + d + 1);
    }
    if (out) std::fclose(out);
  }
  ~serwer_procesu() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
  }
  serwer_procesu(const serwer_procesu&) = delete;
  serwer_procesu& operator=(const serwer_procesu&) = delete;
  int port() const { return m_port; }

 private:
  pid_t m_pid = -1;
  int m_port = 0;
};

}  // namespace dira::test
