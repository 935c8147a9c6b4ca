#pragma once
// Stored land-register pages for the WWW tab's tests: a small PDF print made by hand (the tests
// run without a GUI application) and the fixture project the pages are stored in.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/listy_kw.h"
#include "kit/db/store.h"
#include "model/project_model.h"
#include "support/test_support.h"

namespace dira::test {

namespace fs = std::filesystem;

/// A PDF of `strony` pages, page i saying "<napis>-<i>" (built by hand: the tests run without
/// a GUI application).
inline std::string pdf(int strony, const std::string& napis) {
  std::vector<std::string> obiekty = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string kids;
  for (int i = 1; i <= strony; ++i) {
    const int nr = static_cast<int>(obiekty.size()) + 1;
    const std::string tresc = "BT /F1 24 Tf 72 700 Td (" + napis + "-" + std::to_string(i) + ") Tj ET";
    obiekty.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> "
                      "/Contents " + std::to_string(nr + 1) + " 0 R >>");
    obiekty.push_back("<< /Length " + std::to_string(tresc.size()) + " >>\nstream\n" + tresc + "\nendstream");
    kids += std::to_string(nr) + " 0 R ";
  }
  obiekty[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(strony) + " >>";
  std::string w = "%PDF-1.4\n";
  std::vector<size_t> pozycje;
  for (size_t i = 0; i < obiekty.size(); ++i) {
    pozycje.push_back(w.size());
    w += std::to_string(i + 1) + " 0 obj\n" + obiekty[i] + "\nendobj\n";
  }
  const size_t xref = w.size();
  w += "xref\n0 " + std::to_string(obiekty.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t p : pozycje) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%010zu 00000 n \n", p);
    w += buf;
  }
  w += "trailer\n<< /Size " + std::to_string(obiekty.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
       std::to_string(xref) + "\n%%EOF\n";
  return w;
}

inline std::span<const std::byte> bajty(const std::string& s) { return std::as_bytes(std::span(s.data(), s.size())); }

inline std::string html_strony(const char* plik) {
  return test::read_file(fs::path(DIRA_SOURCE_DIR) / "tests/data/app/kw" / plik);
}

/// What the title, heading and body scripts answer for a fixture page (JSON texts).
inline pobrana_strona strona_z(const char* plik, std::string_view tytul, const std::string& kw) {
  return {.podpis = "[" + kw + "]",
          .tytul = "\"" + std::string(tytul) + "\"",
          .h2 = "\"Księga wieczysta nr \\u003Cb\\u003E" + kw + "\\u003C/b\\u003E\"",
          .html = "\"" + html_strony(plik) + "\""};
}

class ListyKw : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = kit::db::store::open(dir / "p.kk5", model_projektu());
    ASSERT_TRUE(s);
    db = std::move(*s);
  }
  /// A reopened project: what another run of the program finds.
  void otworz_ponownie() {
    db.reset();
    auto s = kit::db::store::open(dir / "p.kk5", model_projektu());
    ASSERT_TRUE(s);
    db = std::move(*s);
  }
  /// A fixture page stored as number `kw`, its print of `stron` pages saying "<kw> <kod>-<i>".
  int64_t zapisz(const char* plik, std::string_view tytul, const std::string& kw, int stron, const char* kod = "x") {
    const auto z = zapisz_strone_kw(*db, strona_z(plik, tytul, kw), bajty(pdf(stron, kw + " " + kod)), {});
    EXPECT_TRUE(z);
    return z ? z->id : 0;
  }
  test::temp_dir dir;
  std::unique_ptr<kit::db::store> db;
};

}  // namespace dira::test
