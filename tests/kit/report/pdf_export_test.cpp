// PDF export: the file passes qpdf's check, its fonts are embedded, and the text (Polish
// letters too) reads back with pdftotext. The stream writer: documents' pages in order, the
// target replaced only when the stream finishes, nothing left of a stopped or failed one.
#include <QFile>
#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "kit/report/engine.h"
#include "kit/memtable/table.h"
#include "kit/report/dataset.h"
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

// A document of `pages` pages, each saying its document and page ("d2 s1"), on paper of that
// size; with a picture of noise on every page (about 80 KB in the file).
prepared_document document(int nr, int pages, const char* paper = "A4", bool noise = false) {
  auto t = report_template::parse(std::string(R"(<report format="report"><page paper=")") + paper + R"("/>
    <band kind="master-data" name="M" dataset="d" height="100" start-new-page="true">
      <text width="100" height="8" font="Arial">d[nr] s[Line]</text>
      <picture name="szum" top="20" width="80" height="60"/>
    </band></report>)");
  EXPECT_TRUE(t);
  kit::mem::table rows;
  rows.define({{"n", kit::mem::ftype::int32}});
  rows.create();
  for (int i = 0; i < pages; ++i) {
    rows.append();
    rows.set("n", int64_t{i});
    rows.post();
  }
  auto ds = table_dataset(rows);
  engine e;
  e.set_dataset("d", ds.get());
  e.set_values([nr](QStringView) { return std::optional<QString>(QString::number(nr)); });
  e.add_picture_hook("szum", [noise](const picture_request&) -> std::optional<QImage> {
    if (!noise) return std::nullopt;
    QImage img(260, 260, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, QRandomGenerator::global()->generate());
    return img;
  });
  prepared_document doc;
  ds->first();
  EXPECT_TRUE(e.prepare(*t, doc, false));
  EXPECT_EQ(doc.page_count(), pages);
  return doc;
}

std::vector<std::string> folder(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  for (const auto& f : std::filesystem::directory_iterator(dir)) out.push_back(f.path().filename().string());
  std::ranges::sort(out);
  return out;
}

QByteArray contents(const std::filesystem::path& file) {
  QFile f(QString::fromStdString(file.string()));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(report_pdf_stream, pages_go_in_order_at_their_sizes_and_the_target_is_replaced_at_the_end) {
  dira::test::temp_dir dir;
  const auto file = dir / "Wypisy.pdf";
  dira::test::write_file(file, "stary");
  {
    pdf_stream s(file, {.title = "Próba"});
    EXPECT_TRUE(s.add(document(1, 1)));
    EXPECT_TRUE(s.add(document(2, 2, "A5")));
    EXPECT_TRUE(s.add(prepared_document()));  // an extract of no pages adds none
    EXPECT_TRUE(s.add(document(3, 1)));
    EXPECT_EQ(s.page_count(), 4);
    // The pages so far are in a file of the stream's own; the target holds what it held.
    EXPECT_EQ(contents(file), QByteArray("stary"));
    ASSERT_TRUE(s.finish());
  }
  EXPECT_EQ(folder(dir.path()), std::vector<std::string>{"Wypisy.pdf"});
  EXPECT_EQ(std::system(("qpdf --check '" + file.string() + "' >/dev/null 2>&1").c_str()), 0);
  const std::string info = run("pdfinfo -f 1 -l 4 '" + file.string() + "'");
  EXPECT_NE(info.find("Pages:           4"), std::string::npos) << info;
  EXPECT_NE(info.find("Title:           Próba"), std::string::npos) << info;
  for (const auto& [page, paper] : {std::pair{1, "(A4)"}, {2, "(A5)"}, {3, "(A5)"}, {4, "(A4)"}}) {
    const size_t at = info.find("Page    " + std::to_string(page) + " size:");
    ASSERT_NE(at, std::string::npos) << info;
    EXPECT_NE(info.substr(at, info.find('\n', at) - at).find(paper), std::string::npos) << info;
  }
  std::string text = run("pdftotext '" + file.string() + "' -");
  std::erase(text, '\n');
  EXPECT_EQ(text, "d1 s1\fd2 s1\fd2 s2\fd3 s1\f");
}

// Stopped (destroyed unfinished), with nothing written, or failed half way by a full disk (the
// file size limit stands for it): no file of the stream stays and the target keeps its bytes;
// the failure is told by the add that met it, not only at the end.
TEST(report_pdf_stream, a_stopped_empty_or_failed_stream_leaves_the_target_as_it_was) {
  enum class koniec { stopped, empty, full_disk };
  for (const koniec k : {koniec::stopped, koniec::empty, koniec::full_disk}) {
    SCOPED_TRACE(static_cast<int>(k));
    dira::test::temp_dir dir;
    const auto file = dir / "Wypisy.pdf";
    dira::test::write_file(file, "stary");
    {
      pdf_stream s(file);
      if (k == koniec::stopped) {
        EXPECT_TRUE(s.add(document(1, 2)));
      } else if (k == koniec::full_disk) {
        // Two documents: the writer stores a picture it has written once only once.
        const auto noisy1 = document(1, 1, "A4", true), noisy2 = document(2, 1, "A4", true);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        const auto old_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old;
        limit.rlim_cur = 120 * 1024;
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool first = s.add(noisy1);
        const bool second = s.add(noisy2);
        const bool finished = s.finish();
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, old_signal);
        EXPECT_TRUE(first);
        EXPECT_FALSE(second);
        EXPECT_TRUE(s.failed());
        EXPECT_FALSE(finished);
        EXPECT_FALSE(s.add(document(3, 1)));
      }
      if (k == koniec::empty) EXPECT_FALSE(s.finish());
    }
    EXPECT_EQ(folder(dir.path()), std::vector<std::string>{"Wypisy.pdf"});
    EXPECT_EQ(contents(file), QByteArray("stary"));
  }
}

}  // namespace
