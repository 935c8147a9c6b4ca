// PDF export: the file passes qpdf's check, its fonts are embedded, and the text (Polish
// letters too) reads back with pdftotext.
#include <QPainter>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>

#include "kit/report/engine.h"
#include "kit/report/export.h"
#include "support/test_support.h"

namespace {

using namespace kit::report;

std::string run(const std::string& cmd) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  if (!p) return out;
  std::array<char, 4096> buf{};
  while (size_t n = fread(buf.data(), 1, buf.size(), p.get())) out.append(buf.data(), n);
  return out;
}

prepared_document two_pages() {
  auto t = report_template::parse(R"(<report format="report">
    <page paper="A4"/>
    <band kind="report-title" height="20"><text width="150" height="8" font="Arial" size="12" bold="true">Zażółć gęślą jaźń ŹŻŃĄĘÓŁŚĆ</text></band>
    <band kind="master-data" name="M" height="280" start-new-page="true"><text width="150" height="8" font="Times New Roman">strona druga: [v]</text></band>
  </report>)");
  EXPECT_TRUE(t);
  engine e;
  e.set_values([](QStringView) { return std::optional<QString>("wartość"); });
  prepared_document doc;
  e.prepare(*t, doc, false);
  return doc;
}

TEST(report_pdf, passes_the_check_embeds_its_fonts_and_reads_back) {
  dira::test::temp_dir dir;
  const auto doc = two_pages();
  ASSERT_EQ(doc.page_count(), 2);
  const auto file = dir / "wynik.pdf";
  ASSERT_TRUE(export_pdf(doc, file, {.title = "Próba"}));
  EXPECT_EQ(std::system(("qpdf --check '" + file.string() + "' >/dev/null 2>&1").c_str()), 0);
  const std::string text = run("pdftotext -layout '" + file.string() + "' -");
  EXPECT_NE(text.find("Zażółć gęślą jaźń ŹŻŃĄĘÓŁŚĆ"), std::string::npos) << text;
  EXPECT_NE(text.find("strona druga: wartość"), std::string::npos) << text;
  EXPECT_NE(text.find('\f'), std::string::npos);  // a page break between the two
  // Every font is embedded (the "emb" column of pdffonts says yes on every row).
  const std::string fonts = run("pdffonts '" + file.string() + "'");
  EXPECT_NE(fonts.find("Liberation"), std::string::npos) << fonts;
  const size_t emb = fonts.find("emb");
  ASSERT_NE(emb, std::string::npos) << fonts;
  int rows = 0;
  for (size_t at = fonts.find("\n", fonts.find("----")); at != std::string::npos && at + 1 < fonts.size();
       at = fonts.find('\n', at + 1)) {
    const std::string line = fonts.substr(at + 1, fonts.find('\n', at + 1) - at - 1);
    if (line.size() <= emb) continue;
    ++rows;
    EXPECT_EQ(line.substr(emb, 3), "yes") << line;
  }
  EXPECT_EQ(rows, 2);
  const std::string info = run("pdfinfo '" + file.string() + "'");
  const size_t pages = info.find("Pages:");
  ASSERT_NE(pages, std::string::npos) << info;
  EXPECT_EQ(std::stoi(info.substr(pages + 6)), 2);
  EXPECT_NE(info.find("(A4)"), std::string::npos) << info;
}

TEST(report_pdf, an_empty_document_gives_no_file) {
  dira::test::temp_dir dir;
  prepared_document empty;
  EXPECT_FALSE(export_pdf(empty, dir / "pusty.pdf"));
  EXPECT_FALSE(std::filesystem::exists(dir / "pusty.pdf"));
  EXPECT_FALSE(export_pdf(empty));
}

}  // namespace
