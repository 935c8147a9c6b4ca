// The preview widget: pages, zoom steps, caller buttons and the busy lock.
#include <QAction>
#include <QImage>
#include <QPageSize>
#include <QPrinter>
#include <QToolBar>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "kit/memtable/table.h"
#include "kit/report/ui/preview.h"
#include "support/test_support.h"

namespace {

using namespace kit::report;

// The band starts a new page for each row, so n rows give n pages of the same fixed text.
prepared_document pages(int n) {
  auto t = report_template::parse(R"(<report format="report"><page paper="A5"/>
    <band kind="master-data" name="M" height="100" start-new-page="true"><text width="50" height="5">x</text></band></report>)");
  EXPECT_TRUE(t);
  kit::mem::table rows;
  rows.define({{"n", kit::mem::ftype::int32}});
  rows.create();
  for (int i = 0; i < n; ++i) {
    rows.append();
    rows.set("n", int64_t{i});
    rows.post();
  }
  // The template names no dataset for its band; the band is bound here to the name under which the
  // engine gets the rows.
  t->bands[0].dataset = "d";
  auto ds = table_dataset(rows);
  engine e;
  e.set_dataset("d", ds.get());
  prepared_document doc;
  e.prepare(*t, doc, false);
  return doc;
}

TEST(report_preview, pages_zoom_and_caller_buttons) {
  auto doc = pages(3);
  ASSERT_EQ(doc.page_count(), 3);
  preview p;
  p.resize(600, 800);
  int changed = 0;
  QObject::connect(&p, &preview::page_changed, [&](int) { ++changed; });
  p.show_document(&doc);
  EXPECT_EQ(p.current_page(), 0);
  p.set_page(2);
  EXPECT_EQ(p.current_page(), 2);
  p.set_page(7);  // past the end stays on the last page
  EXPECT_EQ(p.current_page(), 2);
  EXPECT_EQ(changed, 2);
  const double z = p.zoom();
  p.zoom_in();
  // A step in divides by 0.8 and a step out multiplies by it: 1.0 goes to 1.25 and back to 1.0.
  // The tolerance is for floating-point rounding.
  EXPECT_NEAR(p.zoom(), z / 0.8, 1e-12);
  p.zoom_out();
  EXPECT_NEAR(p.zoom(), z, 1e-12);
  p.fit_whole_page();
  EXPECT_LT(p.zoom(), 2.0);
  // A new document keeps the zoom and shows its first page.
  const double kept = p.zoom();
  auto other = pages(1);
  p.show_document(&other);
  EXPECT_EQ(p.current_page(), 0);
  EXPECT_DOUBLE_EQ(p.zoom(), kept);
  int clicked = 0;
  QAction* a = p.add_toolbar_action("Zapisz do operatu");
  QObject::connect(a, &QAction::triggered, [&] { ++clicked; });
  ASSERT_TRUE(p.toolbar()->actions().contains(a));
  a->trigger();
  EXPECT_EQ(clicked, 1);
  p.lock();
  p.lock();
  p.unlock();
  p.unlock();
  // other was declared after p and is destroyed before it, so the preview lets go of it here. With
  // no document the current page is 0.
  p.show_document(nullptr);
  EXPECT_EQ(p.current_page(), 0);
}

}  // namespace

namespace {

// Gives what the command prints, or an empty string if the pipe cannot be opened. pclose() waits
// for the command to end, so a file it writes is complete when this returns.
std::string wynik(const std::string& cmd) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  if (!p) return out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p.get())) out.append(buf, n);
  return out;
}

// A printer gets each page on its own paper, upright or across, and a line of 100 mm is 100 mm
// on it.
TEST(report_print, pages_keep_their_paper_and_true_size) {
  prepared_document doc;
  engine e;
  for (const char* papier : {R"(paper="A4")", R"(paper="A3" orientation="landscape")"}) {
    auto t = report_template::parse(std::string(R"(<report format="report"><page )") + papier +
                                    R"( margin-left="0" margin-top="0"/><band kind="report-title" height="50">
      <line x1="20" y1="30" x2="120" y2="30" width="0.5"/></band></report>)");
    ASSERT_TRUE(t);
    // With true the second call adds its page after the first one's, which the count of 2 below
    // depends on.
    e.prepare(*t, doc, true);
  }
  ASSERT_EQ(doc.page_count(), 2);
  dira::test::temp_dir dir;
  const auto pdf = dir / "wydruk.pdf";
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdf.string()));
  printer.setPageSize(QPageSize(QPageSize::Letter));  // what a print dialog may leave
  ASSERT_TRUE(print_pages(doc, printer, 1, 2));
  const std::string info = wynik("pdfinfo -f 1 -l 2 '" + pdf.string() + "'");
  // Sizes are in points of 1/72 inch: 210 and 297 mm are 595 and 842, and 420 mm are 1191.
  EXPECT_NE(info.find("Page    1 size:  595 x 842 pts (A4)"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    2 size:  1191 x 842 pts (A3)"), std::string::npos) << info;
  // At 254 dpi 10 pixels make a millimetre; the line is 0.5 mm thick with flat ends.
  wynik("pdftoppm -r 254 -gray -f 2 -l 2 -singlefile '" + pdf.string() + "' '" + (dir / "s").string() + "'");
  QImage s(QString::fromStdString((dir / "s.pgm").string()));
  ASSERT_FALSE(s.isNull());
  int pierwszy = -1, ostatni = -1;
  // The top margin is 0, so the line at y = 30 mm lies in pixel row 300; the scan keeps the first
  // and the last dark pixel of that row.
  for (int x = 0; x < s.width(); ++x)
    if (qGray(s.pixel(x, 300)) < 128) {
      if (pierwszy < 0) pierwszy = x;
      ostatni = x;
    }
  EXPECT_NEAR(pierwszy / 10.0, 20, 0.3);
  // ostatni is the last dark pixel itself and its right edge is one further, so 1199 gives 120.0
  // mm.
  EXPECT_NEAR((ostatni + 1) / 10.0, 120, 0.3);
}

}  // namespace
