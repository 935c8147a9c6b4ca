// "Transfer projektu" offscreen against a Python listener: the address kept and offered again,
// a refused connection told with "Wyślij projekt" left off, a sent project that closes the
// dialog only after the device has read it and closed, and a silent device told, the dialog
// staying open.

#include "exchange/ui/transfer_dlg.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <fstream>

#include "exchange/sluchacz_pnar.h"
#include "support/test_support.h"

namespace dira {
namespace {

using namespace std::chrono_literals;

TEST(TransferDlg, TheAddressKeptARefusalToldASendClosingOnlyWhenTheDeviceHasIt) {
  test::temp_dir dir;
  const auto plik = dir / "Działki.pnar";
  std::ofstream(plik, std::ios::binary) << "abc";
  std::vector<QString> komunikaty;
  auto okno = [&] {
    auto d = std::make_unique<Ttransfer_dlg>(dir.path());
    d->filename = plik;
    d->czas = 5s;  // ample for a device that reads and closes, on a loaded machine
    d->komunikat = [&](const QString& t) { komunikaty.push_back(t); };
    return d;
  };
  {
    auto d = okno();
    EXPECT_EQ(d->Edit1->text(), "");
    EXPECT_FALSE(d->Button2->isEnabled());
    EXPECT_TRUE(d->windowFlags() & Qt::WindowStaysOnTopHint);
    d->Edit1->setText("127.0.0.1");
    d->Button4->click();  // "Zamknij" without sending
  }
  {
    SCOPED_TRACE("refused");
    auto d = okno();
    EXPECT_EQ(d->Edit1->text(), "127.0.0.1");
    test::sluchacz_pythona s("hangup");
    d->port = s.port;
    {
      kit::net::tcp_client k;  // the listener's one connection; its port is free afterwards
      k.connect("127.0.0.1", s.port, 1s);
      s.odebrane();
    }
    d->Button1->click();
    ASSERT_EQ(komunikaty.size(), 1u);
    EXPECT_EQ(komunikaty[0], "Connection Error: Connection refused");
    EXPECT_FALSE(d->Button2->isEnabled());
  }
  {
    SCOPED_TRACE("sent and closed by the device");
    komunikaty.clear();
    auto d = okno();
    test::sluchacz_pythona s("read");
    d->port = s.port;
    d->show();
    d->Button1->click();
    ASSERT_TRUE(d->Button2->isEnabled());
    d->Button2->click();
    EXPECT_TRUE(komunikaty.empty());
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(s.odebrane().ends_with("00000000024d0127 zlib"));
  }
  {
    SCOPED_TRACE("a device that never closes");
    auto d = okno();
    test::sluchacz_pythona s("silent");
    d->port = s.port;
    d->show();
    d->Button1->click();
    d->Button2->click();
    EXPECT_TRUE(s.trzyma()) << "ended by the time-out, not by the device";
    ASSERT_EQ(komunikaty.size(), 1u);
    EXPECT_TRUE(komunikaty[0].startsWith("Urządzenie nie potwierdziło odbioru projektu: "));
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->Button2->isEnabled());
  }
}

}  // namespace
}  // namespace dira
