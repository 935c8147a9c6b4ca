// The account server (dirak5-server as a process, on 127.0.0.1) under the load of the
// hardening goals:
//  - SlowConnections: 256 connections from 8 addresses (127.0.0.2-9, 32 each, the default
//    limits) that never start TLS and come back as soon as they are closed; a client from
//    127.0.0.1 makes 27 calls. Goal: at least 25 of them answered within 30 s ("udane").
//  - ParallelUploads: one account sends 8 contents of 255 MB at once, then 8 slow readers
//    ask for them and read 64 KB each. Goal: the server's peak RSS ("rss_mb", VmHWM) stays
//    under 300 MB.
// Run the release build for the figures (the debug one is sanitized).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "kit/db/rest_https.h"
#include "kit/db/server.h"
#include "kit/db/store.h"
#include "model/project_model.h"
#include "server/konta.h"
#include "tests/kit/db/surowy_klient.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using kit::db::test::surowy_klient;

const fs::path certs = fs::path(DIRA_SOURCE_DIR) / "tests/data/server";

/// dirak5-server in a folder of its own with the account "bench" (password "bench-haslo").
class serwer {
 public:
  serwer() {
    m_dir = fs::temp_directory_path() / ("bench_serwer_" + std::to_string(::getpid()));
    fs::create_directories(m_dir);
    const std::string domyslne = kit::db::hash_password("poczatek1", 1000);
    {
      auto s = kit::db::store::open(m_dir / "konta.db", dira::model_serwera());
      if (!s || !dira::przygotuj_konta(**s, {domyslne, {}, false, {}})) return;
      auto u = (*s)->new_record("AuthUser");
      u["LogonName"] = std::string("bench");
      u["PasswordHashHexa"] = kit::db::hash_password("bench-haslo", 1000);
      u["GroupRights"] = int64_t{2};
      if ((*s)->add("AuthUser", u) <= 0) return;
    }
    std::ofstream(m_dir / "serwer.ini") << "[Serwer]\nadres=127.0.0.1\nport=0\nbaza=konta.db\ncert="
                                        << (certs / "test_cert.pem").string()
                                        << "\nklucz=" << (certs / "test_key.pem").string()
                                        << "\nwysylki_konta=8\n[Konta]\nlimit_mb=0\nhaslo_domyslne=" << domyslne << "\n";
    int rura[2];
    if (pipe(rura) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      dup2(rura[1], STDOUT_FILENO);
      close(rura[0]);
      const std::string ini = (m_dir / "serwer.ini").string();
      execl(DIRAK5_SERVER, DIRAK5_SERVER, ini.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(rura[1]);
    FILE* out = fdopen(rura[0], "r");
    char linia[512] = {};
    if (out && std::fgets(linia, sizeof linia, out)) {
      const std::string l(linia);
      m_port = std::atoi(l.c_str() + l.rfind(':') + 1);
    }
    if (out) std::fclose(out);
  }
  ~serwer() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      int status = 0;
      waitpid(m_pid, &status, 0);
    }
    std::error_code ec;
    fs::remove_all(m_dir, ec);
  }
  int port() const { return m_port; }

  /// The process's peak resident memory in MB.
  double rss_mb() const {
    std::ifstream f("/proc/" + std::to_string(m_pid) + "/status");
    std::string linia;
    while (std::getline(f, linia))
      if (linia.starts_with("VmHWM:")) return std::stod(linia.substr(6)) / 1024.0;
    return 0;
  }

  std::unique_ptr<kit::db::rest_client> klient() const {
    kit::db::https_options o;
    o.host = "127.0.0.1";
    o.port = m_port;
    o.root = "dodi_k5";
    o.ca_file = (certs / "test_cert.pem").string();
    o.connect = o.send = o.receive = 10s;
    return kit::db::make_https(o);
  }

 private:
  fs::path m_dir;
  pid_t m_pid = -1;
  int m_port = 0;
};

void SlowConnections(benchmark::State& state) {
  serwer s;
  if (s.port() == 0) return state.SkipWithError("the server did not start");
  for (auto _ : state) {
    std::atomic<bool> koniec{false};
    // 8 addresses keep 32 connections each, coming back as soon as one is closed.
    std::vector<std::thread> wolni;
    for (int a = 2; a <= 9; ++a)
      wolni.emplace_back([&, a] {
        std::vector<std::unique_ptr<surowy_klient>> pol;
        while (!koniec) {
          std::erase_if(pol, [](auto& k) { return !k->polaczony() || k->zamkniety(1ms); });
          while (pol.size() < 32 && !koniec)
            pol.push_back(std::make_unique<surowy_klient>(s.port(), surowy_klient::opcje{"127.0.0." + std::to_string(a)}));
          std::this_thread::sleep_for(20ms);
        }
      });
    std::this_thread::sleep_for(2s);  // the slots are full
    const auto poczatek = std::chrono::steady_clock::now();
    auto k = s.klient();
    int udane = k->sign_in("bench", "bench-haslo") ? 1 : 0;
    for (int i = 1; i < 27 && std::chrono::steady_clock::now() - poczatek < 30s; ++i)
      udane += k->get("konto").status == 200;
    const double sekundy = std::chrono::duration<double>(std::chrono::steady_clock::now() - poczatek).count();
    koniec = true;
    for (auto& t : wolni) t.join();
    state.counters["udane"] = udane;
    state.counters["sekundy"] = sekundy;
  }
}
BENCHMARK(SlowConnections)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void ParallelUploads(benchmark::State& state) {
  serwer s;
  if (s.port() == 0) return state.SkipWithError("the server did not start");
  auto k = s.klient();
  if (!k->sign_in("bench", "bench-haslo")) return state.SkipWithError("no sign-in");
  constexpr int wysylek = 8;
  constexpr size_t rozmiar = size_t{255} << 20;
  std::vector<int64_t> dokumenty;
  for (int i = 0; i < wysylek; ++i) {
    const auto r = k->put("dokument1", R"([{"Nazwa":"duzy","Typ":"dodi"}])", "Dokument");
    if (r.status != 200) return state.SkipWithError("no document");
    dokumenty.push_back(std::stoll(r.body));
  }
  // The raw wire: a session token, then bodies made as they are sent.
  std::string token;
  {
    surowy_klient t(s.port());
    t.uzgodnij();
    const std::string body = R"({"login":"bench","password":"bench-haslo"})";
    t.wyslij("POST /dodi_k5/auth HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    const std::string odp = t.czytaj();
    const auto p = odp.find("\"token\":\"");
    if (p == std::string::npos) return state.SkipWithError("no token");
    token = odp.substr(p + 9, 64);
  }
  for (auto _ : state) {
    std::atomic<int> udane{0};
    std::vector<std::thread> w;
    for (int i = 0; i < wysylek; ++i)
      w.emplace_back([&, i] {
        surowy_klient c(s.port());
        if (!c.uzgodnij()) return;
        timeval tv{300, 0};
        setsockopt(c.fd(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        if (!c.wyslij("PUT /dodi_k5/Dokument/" + std::to_string(dokumenty[static_cast<size_t>(i)]) +
                      "/blob HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token +
                      "\r\nContent-Length: " + std::to_string(rozmiar) + "\r\n\r\n"))
          return;
        std::string kawalek(size_t{1} << 20, static_cast<char>('a' + i));
        for (size_t wyslane = 0; wyslane < rozmiar; wyslane += kawalek.size())
          if (!c.wyslij(kawalek)) return;
        if (surowy_klient::status(c.czytaj(300s)) == 201) ++udane;
      });
    for (auto& t : w) t.join();
    // Slow readers: each answer is under way, of which they take 64 KB.
    std::vector<std::unique_ptr<surowy_klient>> czytelnicy;
    for (int64_t d : dokumenty) {
      auto c = std::make_unique<surowy_klient>(s.port());
      if (!c->uzgodnij() || !c->wyslij("GET /dodi_k5/Dokument/" + std::to_string(d) +
                                       "/blob HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token + "\r\n\r\n"))
        continue;
      c->czytaj(2s);
      czytelnicy.push_back(std::move(c));
    }
    std::this_thread::sleep_for(1s);
    state.counters["czytelnicy"] = static_cast<double>(czytelnicy.size());
    state.counters["udane"] = udane.load();
    state.counters["rss_mb"] = s.rss_mb();
  }
}
BENCHMARK(ParallelUploads)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
