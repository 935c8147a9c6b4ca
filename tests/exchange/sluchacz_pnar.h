#pragma once
// A stand-in device for the Wi-Fi transfer: a Python listener on 127.0.0.1 on a free port.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "kit/io/process.h"
#include "support/czekanie.h"
#include "support/test_support.h"

namespace dira::test {

// mode "read": read to the end, then print the bytes in hex and whether the last 8 are the
// zlib Adler-32 of the content; "silent": accept and hold the connection, reading nothing, until
// the test lets it go (a file beside the port's; a minute at most); "hangup": accept and close
// at once.
inline constexpr const char* sluchacz = R"(
import socket, sys, time, zlib
mode, port_file = sys.argv[1], sys.argv[2]
s = socket.socket(); s.bind(('127.0.0.1', 0)); s.listen(1)
open(port_file + '.tmp', 'w').write(str(s.getsockname()[1]))
import os; os.rename(port_file + '.tmp', port_file)
c, _ = s.accept()
if mode == 'hangup':
    c.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b'\x01\x00\x00\x00\x00\x00\x00\x00')
    c.close(); sys.exit(0)
if mode == 'silent':
    end = time.time() + 60
    while time.time() < end and not os.path.exists(port_file + '.koniec'): time.sleep(0.01)
    sys.exit(0)
data = b''
while True:
    b = c.recv(65536)
    if not b: break
    data += b
n = int.from_bytes(data[0:4], 'big')
size = int.from_bytes(data[n + 8:n + 16], 'big')
content = data[n + 16:n + 16 + size]
ok = data[n + 16 + size:] == zlib.adler32(content).to_bytes(8, 'big')
print(data.hex() if len(data) < 200 else len(data), 'zlib' if ok else 'bad')
c.close()
)";

struct sluchacz_pythona {
  test::temp_dir dir;
  std::future<kit::io::run_result> wynik;
  uint16_t port = 0;

  explicit sluchacz_pythona(const std::string& tryb) {
    const auto plik = dir / "port";
    wynik = std::async(std::launch::async, [=] {
      return kit::io::run("/usr/bin/python3", {"-c", sluchacz, tryb, plik.string()}, std::chrono::seconds(90), true);
    });
    czekaj_na([&] {
      std::ifstream in(plik);
      int p = 0;
      if (in >> p) port = static_cast<uint16_t>(p);
      return port != 0;
    });
  }
  ~sluchacz_pythona() {
    pusc();
    if (wynik.valid()) wynik.wait();
  }
  sluchacz_pythona(const sluchacz_pythona&) = delete;
  sluchacz_pythona& operator=(const sluchacz_pythona&) = delete;

  /// A silent listener lets its connection go.
  void pusc() { std::ofstream(dir / "port.koniec") << ""; }
  /// The listener still holds its connection (it has not ended).
  bool trzyma() const { return wynik.valid() && wynik.wait_for(std::chrono::seconds(0)) == std::future_status::timeout; }
  std::string odebrane() {
    const auto r = wynik.get();
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::string out = r.out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
};

}  // namespace dira::test
