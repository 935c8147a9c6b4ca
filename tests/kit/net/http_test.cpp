/*
 * Checks the HTTP client by sending real requests to servers running inside the test process, then
 * looking at the returned response and at what is left in a temporary directory. Each fixture test
 * gets fresh servers: handlers are registered first, then the server starts and its port becomes
 * part of the URLs. The client's default settings are shared state, so the fixture resets them
 * before and after each test, which keeps a proxy set by one test out of the next. The last tests
 * need no server and feed the header, file name and URL helpers from tables.
 */
#include "kit/net/http.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/net/local_server.h"
#include "support/czekanie.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using dira::test::local_server;

// Routes used by several tests: a 1000-byte file, a redirect chain, a loop and a 404.
class http_test : public ::testing::Test {
 protected:
  // The handlers are registered before start(), and they call srv.url() only when a request
  // arrives, by which time the port is known.
  void SetUp() override {
    kit::net::set_defaults({});
    auto& s = srv.server();
    s.Get("/plik", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(1000, 'x'), "application/octet-stream");
    });
    // Counts down one hop at a time: /skok/3 goes to /skok/2, /skok/1, /skok/0 and then /plik, so
    // /skok/N costs N + 1 redirects.
    s.Get(R"(/skok/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
      const int n = std::stoi(req.matches[1]);
      res.set_redirect(n == 0 ? srv.url("/plik") : srv.url("/skok/" + std::to_string(n - 1)), 302);
    });
    s.Get("/petla", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/petla", 302); });
    s.Get("/brak", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("<html>nie ma</html>", "text/html");
    });
    s.Get("/ftp", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("ftp://127.0.0.1/plik", 302);
    });
    // Answers once the test has had its time-out, however long that took.
    s.Get("/wolno", [this](const httplib::Request&, httplib::Response& res) {
      // Waits on a flag and not for a fixed time, so the answer cannot overtake the client's
      // time-out on a slow machine.
      dira::test::czekaj_na([this] { return odpuszczono.load(); });
      res.set_content("late", "text/plain");
    });
    srv.start();
  }
  // Runs before the members are destroyed. The flag has to be set by then, or a /wolno handler
  // still waiting would hold up the join in the server's stop().
  void TearDown() override {
    odpuszczono = true;
    kit::net::set_defaults({});
  }

  // Written by the test's thread and read by the server's, hence atomic. Declared before the
  // servers, so it is destroyed after them and a running handler never reads a dead flag.
  std::atomic<bool> odpuszczono{false};
  local_server srv, srv2;
  dira::test::temp_dir tmp;
};

TEST_F(http_test, get_reads_body_status_and_headers) {
  const auto res = kit::net::get(srv.url("/plik"));
  ASSERT_TRUE(res.ok()) << res.error;
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.body, std::string(1000, 'x'));
  // The lower-case name here and the mixed case below both match: header lookup ignores case.
  EXPECT_EQ(res.header("content-length"), "1000");
  EXPECT_EQ(res.header("Content-Type"), "application/octet-stream");
  EXPECT_EQ(res.header("X-Brak"), std::nullopt);
}

TEST_F(http_test, save_to_writes_the_file_and_reports_progress) {
  std::vector<std::pair<int64_t, int64_t>> reports;
  kit::net::request req;
  req.url = srv.url("/plik");
  req.save_to = tmp / "plik.bin";
  // Returning true lets the transfer go on; returning false cancels it.
  req.on_progress = [&](int64_t done, int64_t total) {
    reports.emplace_back(done, total);
    return true;
  };
  const auto res = kit::net::send(req);
  ASSERT_TRUE(res.ok()) << res.error;
  EXPECT_EQ(dira::test::read_file(tmp / "plik.bin"), std::string(1000, 'x'));
  // With save_to set the bytes go to the file alone and the body stays empty.
  EXPECT_TRUE(res.body.empty());
  ASSERT_FALSE(reports.empty());
  // The last report must show the whole transfer, 1000 of 1000.
  EXPECT_EQ(reports.back(), (std::pair<int64_t, int64_t>{1000, 1000}));
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1);  // no part file
}

TEST_F(http_test, follows_a_redirect_chain) {
  const auto res = kit::net::get(srv.url("/skok/3"));
  ASSERT_TRUE(res.ok()) << res.error;
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.body.size(), 1000u);
  // all() gathers the header over every hop, not just from the final answer: /skok/3, 2, 1 and 0
  // each sent one Location, which makes four.
  EXPECT_EQ(res.all("Location").size(), 4u);
  EXPECT_EQ(res.effective_url, srv.url("/plik"));
}

TEST_F(http_test, redirects_are_limited_and_checked) {
  struct row {
    const char* name;
    std::string path;
    int max_redirects;
    std::string error_part;
  };
  // The second chain needs four redirects and is allowed two. The third shows that a redirect's
  // target has its scheme checked too, not only the URL first asked for.
  const row rows[] = {
      {"loop", "/petla", 10, "too many redirects"},
      {"chain longer than the limit", "/skok/3", 2, "too many redirects"},
      {"another scheme", "/ftp", 10, "unsupported scheme"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    kit::net::request req;
    req.url = srv.url(r.path);
    req.max_redirects = r.max_redirects;
    req.save_to = tmp / "wynik.bin";
    const auto res = kit::net::send(req);
    EXPECT_NE(res.error.find(r.error_part), std::string::npos) << res.error;
    EXPECT_FALSE(fs::exists(tmp / "wynik.bin"));
  }
  // Looks at the whole directory, so a partial file left under some other name would be found as
  // well.
  EXPECT_TRUE(fs::is_empty(tmp.path()));
}

TEST_F(http_test, no_redirects_returns_the_3xx) {
  kit::net::request req;
  req.url = srv.url("/skok/0");
  // Zero means "do not follow" and is no error, unlike a positive limit that runs out: the 302
  // itself is the result and counts as ok.
  req.max_redirects = 0;
  const auto res = kit::net::send(req);
  EXPECT_TRUE(res.ok());
  EXPECT_EQ(res.status, 302);
  EXPECT_EQ(res.header("Location"), srv.url("/plik"));
}

TEST_F(http_test, http_error_is_an_error_not_a_file) {
  kit::net::request req;
  req.url = srv.url("/brak");
  req.save_to = tmp / "strona.html";
  const auto res = kit::net::send(req);
  // The status is still reported although the call failed, so a caller can tell a 404 from a lost
  // connection.
  EXPECT_EQ(res.status, 404);
  EXPECT_NE(res.error.find("404"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(tmp.path()));

  req.save_only_2xx = false;  // asked for explicitly, the error page is kept
  EXPECT_TRUE(kit::net::send(req).ok());
  EXPECT_EQ(dira::test::read_file(tmp / "strona.html"), "<html>nie ma</html>");
}

TEST_F(http_test, cancel_and_time_out_leave_no_file) {
  kit::net::request req;
  req.url = srv.url("/plik");
  req.save_to = tmp / "plik.bin";
  // Goes on while nothing has arrived and cancels at the first report of received bytes, so the
  // transfer is broken off after it has begun.
  req.on_progress = [](int64_t done, int64_t) { return done == 0; };
  auto res = kit::net::send(req);
  EXPECT_EQ(res.error, "cancelled");

  // The callback is cleared so that the second request can end only by its time-out.
  req.on_progress = {};
  req.url = srv.url("/wolno");
  req.timeout = std::chrono::milliseconds(200);
  res = kit::net::send(req);
  // Set only after send() has returned; any earlier and the answer could arrive in time.
  odpuszczono = true;
  EXPECT_FALSE(res.ok());
  EXPECT_TRUE(fs::is_empty(tmp.path()));
}

// An answer had no limit: a server sending without end held gigabytes until the time-out. Past
// the request's limit the answer is an error with nothing kept - announced (refused before
// its body), sent without a length, into a file, or in header lines.
TEST_F(http_test, an_answer_past_its_limit_is_an_error_and_nothing_is_kept) {
  auto& s = srv2.server();
  // Static, so the handlers' lambdas can use it without a capture. One piece is 64 KB.
  static const std::string kawalek(64 << 10, 'x');
  // What the server was asked for: a client that stops at its limit takes little more than the
  // limit and the sockets' buffers, one that reads on takes the whole answer.
  static std::atomic<size_t> wyslane{0};
  // 10 GB announced: the client must not wait for it.
  s.Get("/ogloszony", [](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(size_t{10} << 30, "application/octet-stream",
                             [](size_t offset, size_t length, httplib::DataSink& sink) {
                               (void)offset;
                               // length is what remains of the announced size, so a piece must
                               // never be larger than it.
                               const auto n = std::min(kawalek.size(), length);
                               wyslane += n;
                               // A failed write returns false, which ends the sending once the
                               // client has hung up.
                               return sink.write(kawalek.data(), n);
                             });
  });
  s.Get("/bez_dlugosci", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
      // Ends after 64 MB, that is 1024 pieces of 64 KB, so even a client without a limit would
      // finish.
      if (offset >= (size_t{64} << 20)) {
        sink.done();
        return true;
      }
      wyslane += kawalek.size();
      return sink.write(kawalek.data(), kawalek.size());
    });
  });
  s.Get("/naglowki", [](const httplib::Request&, httplib::Response& res) {
    for (int i = 0; i < 2000; ++i) res.set_header("X-Naglowek-" + std::to_string(i), std::string(200, 'h'));
    res.set_content("ok", "text/plain");
  });
  srv2.start();
  for (const bool do_pliku : {false, true}) {
    for (const char* sciezka : {"/ogloszony", "/bez_dlugosci"}) {
      SCOPED_TRACE(std::string(sciezka) + (do_pliku ? " file" : " memory"));
      kit::net::request req;
      req.url = srv2.url(sciezka);
      // Long enough that the size limit, not the time-out, is what ends the call.
      req.timeout = std::chrono::seconds(60);
      req.max_body = int64_t{1} << 20;
      if (do_pliku) req.save_to = tmp / "duzy.bin";
      // The counter is shared by all four runs and must start from zero in each.
      wyslane = 0;
      const auto res = kit::net::send(req);
      // The limit is 1 MB and the shorter answer 64 MB. 32 MB leaves wide room for socket buffers,
      // yet a client that read to the end would go past it.
      EXPECT_LT(wyslane.load(), size_t{32} << 20) << "stopped at the limit, not at the answer's end";
      EXPECT_EQ(res.error, kit::net::msg_za_duza(req.max_body));
      EXPECT_TRUE(res.body.empty());
      EXPECT_TRUE(fs::is_empty(tmp.path()));
    }
  }
  EXPECT_EQ(kit::net::msg_za_duza(int64_t{1} << 20), "odpowiedź serwera jest większa niż 1 MB dopuszczalne dla tej usługi");
  EXPECT_FALSE(kit::net::get(srv2.url("/naglowki")).ok()) << "400 KB of header lines";
  // Within the limit the same answer comes whole.
  const auto caly = kit::net::get(srv2.url("/bez_dlugosci"), std::chrono::seconds(60), int64_t{64} << 20);
  EXPECT_TRUE(caly.ok()) << caly.error;
  // The body is exactly as long as the limit, so the limit itself is still allowed.
  EXPECT_EQ(caly.body.size(), size_t{64} << 20);
}

TEST_F(http_test, refuses_other_schemes_and_unreachable_hosts) {
  EXPECT_NE(kit::net::get("file:///etc/passwd").error, "");
  EXPECT_NE(kit::net::get("ftp://127.0.0.1/").error, "");
  EXPECT_FALSE(kit::net::get(srv.url("/brak")).unreachable);  // an answer, if an error
  // url() keeps giving the old port after stop(), so the next request goes to a port where the
  // server no longer listens.
  srv.stop();
  const auto res = kit::net::get(srv.url("/plik"));
  EXPECT_FALSE(res.ok());
  EXPECT_EQ(res.status, 0);
  EXPECT_TRUE(res.unreachable);
}

TEST_F(http_test, proxy_from_the_settings_carries_the_request) {
  local_server proxy;
  std::string seen;
  // Matches any path, because a proxy is sent the full URL as the request target.
  proxy.server().Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
    seen = req.target;
    res.set_content("przez proxy", "text/plain");
  });
  proxy.start();
  // The trailing spaces and the second line must both be dropped when the proxy's address is read.
  dira::test::write_file(tmp / "proxy.txt", "127.0.0.1:" + std::to_string(proxy.port()) + "  \nlinia druga\n");
  kit::net::set_defaults({.proxy = kit::net::read_proxy_file(tmp / "proxy.txt")});
  // Names under .invalid never resolve, so an answer can only have come through the proxy.
  const auto res = kit::net::get("http://serwer.invalid/plik");
  EXPECT_EQ(res.body, "przez proxy");
  EXPECT_EQ(seen, "http://serwer.invalid/plik");
  EXPECT_EQ(kit::net::read_proxy_file(tmp / "brak.txt"), "");
}

TEST(http, content_disposition_filename) {
  struct row {
    const char* header;
    std::optional<std::string> expected;
  };
  // The name comes back as the server sent it, "../../etc/x.tif" included; making it fit for a
  // file is the job of safe_file_name. In the filename* form the percent-encoded bytes are decoded
  // as UTF-8: %C5%81 becomes Ł.
  const row rows[] = {
      {R"(attachment; filename="plan 1.tif")", "plan 1.tif"},
      {"attachment; filename=plan.tif; size=3", "plan.tif"},
      {R"(attachment; filename="../../etc/x.tif")", "../../etc/x.tif"},
      {"attachment; filename*=UTF-8''%C5%81%C3%B3d%C5%BA.tif", "Łódź.tif"},
      {"inline", std::nullopt},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.header);
    kit::net::response res;
    res.headers = {{"Content-Disposition", r.header}};
    EXPECT_EQ(res.content_disposition_filename(), r.expected);
  }
}

TEST(http, safe_file_name) {
  struct row {
    const char* in;
    const char* expected;
  };
  // Both kinds of slash end a directory, and only the last part is kept. Characters such as : * ?
  // and control characters are removed, outer spaces trimmed. When nothing or only dots remain, as
  // after "a/", the fallback is used.
  const row rows[] = {
      {"plan.tif", "plan.tif"},
      {"../../etc/passwd", "passwd"},
      {"..\\..\\Windows\\x.dll", "x.dll"},
      {"..", "zapas.bin"},
      {"...", "zapas.bin"},
      {"", "zapas.bin"},
      {"a/", "zapas.bin"},
      {"a:b*?\"<>|.txt", "ab.txt"},
      {"ta\nb\x01.txt", "tab.txt"},
      {"  plan  ", "plan"},
      {"Łódź.tif", "Łódź.tif"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.in);
    EXPECT_EQ(kit::net::safe_file_name(r.in, "zapas.bin"), r.expected);
  }
}

TEST(http, url_encoding) {
  // Encoding works on UTF-8 bytes, so ł becomes %C5%82. The slash is encoded too, while ~ stays.
  EXPECT_EQ(kit::net::url_encode("a b/ł~"), "a%20b%2F%C5%82~");
  // The & inside a value turns into %26 and cannot start a new parameter; a parameter with an
  // empty value keeps its "x=".
  EXPECT_EQ(kit::net::build_query({{"q", "1&2"}, {"x", ""}}), "q=1%262&x=");
}

}  // namespace
