#include "common/pobieranie.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/net/http.h"
#include "kit/net/local_server.h"
#include "support/test_support.h"

namespace {

using namespace dira;
namespace fs = std::filesystem;

class pobieranie_test : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::net::set_defaults({});
    auto& s = srv.server();
    s.Get("/dlugosc", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(1000, 'r'), "image/tiff");
    });
    s.Get("/bez_dlugosci", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("image/tiff", [](size_t offset, httplib::DataSink& sink) {
        if (offset < 600) {
          const std::string part(200, 'c');
          sink.write(part.data(), part.size());
        } else {
          sink.done();
        }
        return true;
      });
    });
    s.Get("/brak", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("<html>nie ma</html>", "text/html");
    });
    s.Get("/przekieruj", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect(srv.url("/dalej"), 302);
    });
    s.Get("/dalej", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect(srv.url("/rysunek"), 301);
    });
    s.Get("/rysunek", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("TIFF", "image/tiff");
    });
    s.Get("/nazwany", [](const httplib::Request& req, httplib::Response& res) {
      res.set_header("Content-Disposition", "attachment; filename=\"" + req.get_param_value("n") + "\"");
      res.set_content("TIFF", "image/tiff");
    });
    s.Get("/petla", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/petla", 302); });
    srv.start();
  }

  std::vector<fs::path> files() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(tmp.path())) out.push_back(e.path());
    return out;
  }

  dira::test::local_server srv;
  dira::test::temp_dir tmp;
};

TEST_F(pobieranie_test, download_reports_progress_to_the_announced_size) {
  std::vector<std::pair<int64_t, int64_t>> reports;
  THttpDownloader d;
  const bool ok = d.DownloadHTTP(srv.url("/dlugosc"), tmp / "orto.tif", [&](std::string_view text, int64_t c, int64_t m) {
    EXPECT_EQ(text.substr(0, 13), "HR_ReadCount ");
    reports.emplace_back(c, m);
  });
  ASSERT_TRUE(ok);
  EXPECT_EQ(dira::test::read_file(tmp / "orto.tif"), std::string(1000, 'r'));
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back(), (std::pair<int64_t, int64_t>{1000, 1000}));
  EXPECT_EQ(d.Bytes, 1000);
}

TEST_F(pobieranie_test, download_without_length_keeps_the_total_unknown) {
  std::vector<int64_t> totals;
  THttpDownloader d;
  ASSERT_TRUE(d.DownloadHTTP(srv.url("/bez_dlugosci"), tmp / "dtm.tif",
                             [&](std::string_view, int64_t, int64_t m) { totals.push_back(m); }));
  EXPECT_EQ(dira::test::read_file(tmp / "dtm.tif").size(), 600u);
  ASSERT_FALSE(totals.empty());
  for (int64_t m : totals) EXPECT_EQ(m, -1);
}

TEST_F(pobieranie_test, download_fails_on_error_or_redirect_and_writes_nothing) {
  THttpDownloader d;
  EXPECT_FALSE(d.DownloadHTTP(srv.url("/brak"), tmp / "a.tif", {}));
  EXPECT_FALSE(d.DownloadHTTP(srv.url("/przekieruj"), tmp / "a.tif", {}));
  dira::test::write_file(tmp / "stary.tif", "stary");
  EXPECT_FALSE(d.DownloadHTTP(srv.url("/brak"), tmp / "stary.tif", {}));
  EXPECT_EQ(dira::test::read_file(tmp / "stary.tif"), "stary");
  EXPECT_EQ(files().size(), 1u);
}

TEST_F(pobieranie_test, pobierz_http_follows_redirects_into_the_same_path) {
  fs::path path = tmp / "mpzp.tif";
  EXPECT_TRUE(pobierz_http(srv.url("/przekieruj"), path, false));
  EXPECT_EQ(path, tmp / "mpzp.tif");
  EXPECT_EQ(dira::test::read_file(path), "TIFF");
}

TEST_F(pobieranie_test, pobierz_http_saves_no_error_page_and_no_loop) {
  for (const char* route : {"/brak", "/petla"}) {
    SCOPED_TRACE(route);
    fs::path path = tmp / "mpzp.tif";
    EXPECT_FALSE(pobierz_http(srv.url(route), path, true));
    EXPECT_EQ(path, tmp / "mpzp.tif");
  }
  EXPECT_TRUE(files().empty());
}

TEST_F(pobieranie_test, pobierz_http_names_the_file_from_the_server) {
  struct row {
    const char* name;
    std::string route;
    std::string path_name;
    std::string expected;  // "GUID" = a new GUID name with ".tif"
  };
  const row rows[] = {
      {"tif in any case keeps its name", "/rysunek", "Plan.TIF", "Plan.TIF"},
      {"other name becomes a GUID", "/rysunek", "plan.png", "GUID"},
      {"server name wins", "/nazwany?n=legenda.png", "plan.tif", "legenda.png"},
      {"server name cannot climb out", "/nazwany?n=../../wyjdz.tif", "plan.tif", "wyjdz.tif"},
      {"server name cannot be a folder", "/nazwany?n=..", "plan.tif", "plan.tif"},
      {"server name with backslashes", "/nazwany?n=..%5C..%5Cx.tif", "plan.tif", "x.tif"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    fs::create_directories(tmp / "mpzp");
    fs::path path = tmp / "mpzp" / r.path_name;
    ASSERT_TRUE(pobierz_http(srv.url(r.route), path, true));
    EXPECT_EQ(path.parent_path(), tmp / "mpzp");
    if (r.expected == "GUID") {
      EXPECT_EQ(path.filename().string().size(), 40u);
      EXPECT_EQ(path.extension(), ".tif");
    } else {
      EXPECT_EQ(path.filename(), r.expected);
    }
    EXPECT_EQ(dira::test::read_file(path), "TIFF");
    fs::remove_all(tmp / "mpzp");
  }
  EXPECT_TRUE(files().empty());  // nothing was written beside or above the folder
}

}  // namespace
