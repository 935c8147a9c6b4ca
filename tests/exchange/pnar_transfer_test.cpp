// The Wi-Fi transfer of a project to the device: a Python listener on 127.0.0.1 gets the
// empty file's and "abc"'s frames byte for byte, and a larger file whose checksum it checks
// with zlib; a silent listener, one that hangs up and an absent one each end in a message
// within the time-out.

#include "exchange/pnar_transfer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <thread>

#include "exchange/sluchacz_pnar.h"
#include "support/test_support.h"

namespace dira {
namespace {

using namespace std::chrono_literals;
using test::sluchacz_pythona;

TEST(PnarTransfer, TheDeviceGetsTheFramesByteForByteChecksumAsZlib) {
  test::temp_dir dir;
  const std::string nazwa = "Działki.pnar";
  std::string hex_nazwy;
  for (unsigned char c : nazwa) {
    char h[3];
    std::snprintf(h, sizeof h, "%02x", c);
    hex_nazwy += h;
  }
  const struct {
    std::string tresc;
    std::string oczekiwane;  // the listener's report
  } przypadki[] = {
      {"", "0000000d" + hex_nazwy + "fffffffe" + "0000000000000000" + "0000000000000001 zlib"},
      {"abc", "0000000d" + hex_nazwy + "fffffffe" + "0000000000000003" + "616263" + "00000000024d0127 zlib"},
      {std::string(300'000, '\xFF'), std::to_string(4 + 13 + 4 + 8 + 300'000 + 8) + " zlib"},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.tresc.size());
    const auto plik = dir / nazwa;
    std::ofstream(plik, std::ios::binary) << p.tresc;
    sluchacz_pythona s("read");
    ASSERT_NE(s.port, 0);
    kit::net::tcp_client c;
    ASSERT_TRUE(polacz_pnar(c, "127.0.0.1", 5s, s.port).ok());
    uint64_t ostatnio = 0;
    const auto w = wyslij_pnar(c, plik, [&](uint64_t n, uint64_t) { ostatnio = n; });
    EXPECT_TRUE(w.ok()) << komunikat(w).toStdString();
    EXPECT_EQ(ostatnio, p.tresc.size());
    EXPECT_EQ(s.odebrane(), p.oczekiwane);
  }
}

TEST(PnarTransfer, SilentHangingUpAndAbsentDevicesEndInAMessageWithinTheTimeOut) {
  test::temp_dir dir;
  std::ofstream(dir / "a.pnar", std::ios::binary) << "abc";
  std::ofstream(dir / "duzy.pnar", std::ios::binary) << std::string(20'000'000, 'x');
  // A silent device holds on until the call has returned: the call ends by its own time-out.
  const auto czas = 700ms;
  const auto mierz = [&](auto&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    const wynik_transferu w = f();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, czas + test::do_zawieszenia) << "no hang";
    return w;
  };
  {
    SCOPED_TRACE("accepts and never closes: no success, though every byte was handed over");
    sluchacz_pythona s("silent");
    kit::net::tcp_client c;
    ASSERT_TRUE(polacz_pnar(c, "127.0.0.1", czas, s.port).ok());
    const auto w = mierz([&] { return wyslij_pnar(c, dir / "a.pnar"); });
    EXPECT_TRUE(s.trzyma()) << "ended by the time-out, not by the device";
    EXPECT_EQ(w.blad, blad_transferu::zamkniecie);
    EXPECT_TRUE(komunikat(w).startsWith("Urządzenie nie potwierdziło odbioru projektu: ")) << komunikat(w).toStdString();
  }
  {
    SCOPED_TRACE("accepts and reads nothing of a large file: the write times out");
    sluchacz_pythona s("silent");
    kit::net::tcp_client c;
    ASSERT_TRUE(polacz_pnar(c, "127.0.0.1", czas, s.port).ok());
    const auto w = mierz([&] { return wyslij_pnar(c, dir / "duzy.pnar"); });
    EXPECT_TRUE(s.trzyma()) << "ended by the time-out, not by the device";
    EXPECT_EQ(w.blad, blad_transferu::zapis);
    EXPECT_EQ(w.tekst, "Connection timed out");
  }
  {
    SCOPED_TRACE("hangs up at once: the write error is told, not thrown");
    sluchacz_pythona s("hangup");
    kit::net::tcp_client c;
    ASSERT_TRUE(polacz_pnar(c, "127.0.0.1", czas, s.port).ok());
    s.odebrane();
    const auto w = mierz([&] { return wyslij_pnar(c, dir / "duzy.pnar"); });
    EXPECT_EQ(w.blad, blad_transferu::zapis);
    EXPECT_TRUE(komunikat(w).startsWith("Błąd w czasie wysyłania projektu: ")) << komunikat(w).toStdString();
  }
  {
    SCOPED_TRACE("nobody listens");
    uint16_t wolny = 0;
    {
      // a port that was just free: a listener's, gone after its one connection
      sluchacz_pythona s("hangup");
      wolny = s.port;
      kit::net::tcp_client k;
      k.connect("127.0.0.1", wolny, czas);
      s.odebrane();
    }
    kit::net::tcp_client c;
    const auto w = mierz([&] { return polacz_pnar(c, "127.0.0.1", czas, wolny); });
    EXPECT_EQ(w.blad, blad_transferu::polaczenie);
    EXPECT_EQ(komunikat(w), QStringLiteral("Connection Error: Connection refused"));
    EXPECT_FALSE(c.connected());
  }
}

}  // namespace
}  // namespace dira
