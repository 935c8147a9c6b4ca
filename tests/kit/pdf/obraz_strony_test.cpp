// Pages drawn as pictures against pdftoppm and identify, pictures stamped over and under the
// text against pdfimages, pdftotext and qpdf, and the stamp editor's mouse work read back from
// the saved file.
#include <QApplication>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "kit/pdf/pdf.h"
#include "kit/pdf/ui/stamp_editor.h"
#include "support/pliki_pdf.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using dira::test::command_output;
using dira::test::page_text;
using dira::test::quoted;

// A page of `size` with a black square of 50 pt whose top-left corner is (100, 200) pt.
fs::path page_with_square(const fs::path& file, const QPageSize& size, int pages = 1) {
  // At 72 dpi one painter unit is one point, and without margins the origin is the page's corner,
  // so the coordinates below are page points.
  QPdfWriter w(QString::fromStdString(file.string()));
  w.setResolution(72);
  w.setPageSize(size);
  w.setPageMargins({0, 0, 0, 0});
  QPainter p(&w);
  for (int i = 0; i < pages; ++i) {
    // The writer opens with its first page already there; a call before page one would leave an
    // empty page in front.
    if (i) w.newPage();
    p.fillRect(QRectF(100, 200, 50, 50), Qt::black);
    p.setFont(QFont("Liberation Sans", 14));
    // Black text on the black square: it cannot be seen in a drawing, but pdftotext still finds
    // it, with a different text on each page.
    p.drawText(QPointF(110, 230), QString("s-%1").arg(i + 1));
  }
  // Finishes the PDF, so the file is complete when its path is returned.
  p.end();
  return file;
}
// ExactMatch keeps the size as given; otherwise Qt may replace it with a standard size close to
// it.
fs::path page_with_square(const fs::path& file, QSizeF size_pt, int pages = 1) {
  return page_with_square(file, QPageSize(size_pt, QPageSize::Point, {}, QPageSize::ExactMatch), pages);
}

// "W H" of a picture file as identify reads it.
std::string identify_size(const fs::path& png) {
  std::string s = command_output("identify -format '%w %h' " + quoted(png) + " 2>/dev/null");
  return s;
}

// The size pdftoppm draws the page at.
std::string pdftoppm_size(const fs::path& pdf, int page, int dpi, const fs::path& dir) {
  const std::string n = std::to_string(page);
  // With -singlefile the output is named exactly ppm.png, without a page number, so it can be
  // found whatever the page. A later call in the same directory overwrites it.
  command_output("pdftoppm -png -r " + std::to_string(dpi) + " -f " + n + " -l " + n + " -singlefile " + quoted(pdf) +
                 " " + quoted(dir / "ppm") + " 2>/dev/null");
  return identify_size(dir / "ppm.png");
}

TEST(pdf_render, pages_come_out_as_big_as_pdftoppm_draws_them_and_show_their_content) {
  struct przypadek {
    const char* nazwa;
    QSizeF size_pt;
    int dpi;
    bool turned;
  };
  const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Point);
  for (const auto& c : {przypadek{"A4 at 200 dpi", a4, 200, false}, przypadek{"A5 at 300 dpi", QPageSize(QPageSize::A5).size(QPageSize::Point), 300, false},
                        przypadek{"odd size at 150 dpi", {100.3, 50.7}, 150, false},
                        przypadek{"A4 turned at 72 dpi", a4, 72, true}}) {
    SCOPED_TRACE(c.nazwa);
    dira::test::temp_dir dir;
    const fs::path pdf = page_with_square(dir / "a.pdf", c.size_pt);
    // Rotates the file in place. The renderer must then honour the page's rotation, or its width
    // and height would come out swapped against pdftoppm's.
    if (c.turned) {
      const int p[] = {1};
      ASSERT_TRUE(kit::pdf::rotate_pages(pdf, pdf, p, 90));
    }
    const auto img = kit::pdf::render_page(pdf, 1, c.dpi);
    ASSERT_TRUE(img);
    ASSERT_TRUE(img->save(QString::fromStdString((dir / "ours.png").string())));
    EXPECT_EQ(identify_size(dir / "ours.png"), pdftoppm_size(pdf, 1, c.dpi, dir.path()));
    // Left out for the turned page, where the square lies elsewhere, and for the one 100.3 pt
    // wide, which ends where the square begins.
    if (!c.turned && c.size_pt.width() > 200) {
      // The square, in pixels of the drawing: 100..150 pt across, 200..250 pt down.
      const double k = c.dpi / 72.0;
      // The centre of the square, (125, 225) pt. At 200 dpi k is about 2.78, so x is pixel 347.
      EXPECT_EQ(img->pixelColor(int(125 * k), int(225 * k)).value(), 0);
      EXPECT_EQ(img->pixelColor(int(20 * k), int(20 * k)), QColor(Qt::white));
    }
  }
  // The figure a surveyor knows: A4 (210 x 297 mm exactly, where Qt's writer rounds to whole
  // points) at 200 dpi is 1654 x 2339. The page written by hand, its cross-reference by qpdf.
  dira::test::temp_dir dir;
  dira::test::write_file(dir / "a4_surowy.pdf",
                         "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                         "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
                         "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 595.2756 841.8898] /Contents 4 0 R >> endobj\n"
                         "4 0 obj << /Length 25 >> stream\n100 392 50 50 re f\nendstream endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n");
  command_output("qpdf " + quoted(dir / "a4_surowy.pdf") + " " + quoted(dir / "a4.pdf") + " 2>/dev/null");
  const auto a4_200 = kit::pdf::render_page(dir / "a4.pdf", 1, 200);
  ASSERT_TRUE(a4_200);
  ASSERT_TRUE(a4_200->save(QString::fromStdString((dir / "a4.png").string())));
  // 595.2756 / 72 * 200 = 1653.54 and 841.8898 / 72 * 200 = 2338.58, which come out as 1654 and
  // 2339.
  EXPECT_EQ(identify_size(dir / "a4.png"), "1654 2339");
  EXPECT_EQ(pdftoppm_size(dir / "a4.pdf", 1, 200, dir.path()), "1654 2339");
  // The picture carries its resolution too, as whole dots per metre: 200 dpi is 7874, which gives
  // 199.9996 back, hence the tolerance.
  EXPECT_NEAR(a4_200->dotsPerMeterX() * 0.0254, 200, 0.1);
}

TEST(pdf_render, a_page_the_file_lacks_or_no_pdf_draws_nothing) {
  dira::test::temp_dir dir;
  const fs::path pdf = page_with_square(dir / "a.pdf", {200, 200}, 3);
  // Pages count from 1: of three pages the third is drawn, while 4 and 0 are refused.
  EXPECT_TRUE(kit::pdf::render_page(pdf, 3, 72));
  EXPECT_FALSE(kit::pdf::render_page(pdf, 4, 72));
  EXPECT_FALSE(kit::pdf::render_page(pdf, 0, 72));
  dira::test::write_file(dir / "x.pdf", "nie PDF");
  // The reason is an optional output; the calls above do without it.
  kit::pdf::problem why;
  EXPECT_FALSE(kit::pdf::render_page(dir / "x.pdf", 1, 72, &why));
  EXPECT_EQ(why.why, kit::pdf::refusal::unreadable);
}

// pdfimages -list: the page of every picture in the file.
std::vector<int> pages_with_pictures(const fs::path& pdf) {
  // The listing starts with two heading lines, which are skipped, and has the page number in its
  // first column. A picture with transparency takes a second row for its mask, so a page can
  // appear twice for one picture.
  std::istringstream in(command_output("pdfimages -list " + quoted(pdf) + " 2>/dev/null"));
  std::vector<int> pages;
  std::string line;
  int n = 0;
  while (std::getline(in, line))
    if (++n > 2) {
      std::istringstream l(line);
      int page = 0;
      if (l >> page) pages.push_back(page);
    }
  return pages;
}

// Dark pixels inside a rectangle (points) of the page as pdftoppm draws it at 72 dpi.
int dark_pixels(const fs::path& pdf, int page, QRect r, const fs::path& dir) {
  const std::string n = std::to_string(page);
  command_output("pdftoppm -png -r 72 -f " + n + " -l " + n + " -singlefile " + quoted(pdf) + " " +
                 quoted(dir / "d") + " 2>/dev/null");
  // At 72 dpi a pixel is a point, so the rectangle needs no scaling. "Dark" goes by the HSV value,
  // the largest of the three channels: pure red has 255 and does not count.
  const QImage img(QString::fromStdString((dir / "d.png").string()));
  int dark = 0;
  // QRect's right() and bottom() are the last pixels inside it, so <= covers the rectangle
  // exactly.
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) dark += img.pixelColor(x, y).value() < 60;
  return dark;
}

TEST(pdf_stamps, a_png_under_the_text_of_page_two_lies_there_only_and_lets_the_text_show) {
  // A red PNG with a transparent border over the page's square and its text "s-2".
  QImage png(40, 40, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels; without this fill the border would not be transparent.
  png.fill(Qt::transparent);
  // The temporary painter is gone at the end of the statement, so the drawing is finished before
  // the picture is used.
  QPainter(&png).fillRect(5, 5, 30, 30, Qt::red);
  const QRect square(100, 200, 50, 50);
  for (const bool under : {true, false}) {
    SCOPED_TRACE(under ? "under" : "over");
    dira::test::temp_dir dir;
    const fs::path in = page_with_square(dir / "in.pdf", {300, 400}, 3);
    // 40 pixels are stretched over 70 pt, so the 5-pixel border takes 8.75 pt and the red spans
    // 98.75 to 151.25 pt across: the whole square, with a little to spare.
    const kit::pdf::image_stamp s[] = {
        {.page = 2, .rect_pt = QRectF(90, 190, 70, 70), .image = png, .under_content = under}};
    ASSERT_TRUE(kit::pdf::stamp(in, dir / "out.pdf", {}, s));
    EXPECT_TRUE(dira::test::qpdf_check(dir / "out.pdf"));
    const auto pages = pages_with_pictures(dir / "out.pdf");
    // Not a count of one, because the transparency mask is listed as a picture too.
    ASSERT_FALSE(pages.empty());
    for (int p : pages) EXPECT_EQ(p, 2);
    for (int p = 1; p <= 3; ++p) EXPECT_EQ(page_text(dir / "out.pdf", p), page_text(in, p)) << p;
    // Under the content the black square shows through the red; over it, the red covers it.
    const int dark = dark_pixels(dir / "out.pdf", 2, square.adjusted(12, 12, -12, -12), dir.path());
    // The square shrunk by 12 on each side is 26 x 26 = 676 pixels, clear of the blurred edges.
    // Over 500 dark ones means the black shows; none means the red hides it all.
    if (under)
      EXPECT_GT(dark, 500);
    else
      EXPECT_EQ(dark, 0);
    // The page without a stamp gives the same check a known dark result, so the zero above cannot
    // come from a drawing that failed.
    EXPECT_GT(dark_pixels(dir / "out.pdf", 1, square.adjusted(12, 12, -12, -12), dir.path()), 500);
  }
}

// --- the stamp editor ---

void mouse(QWidget* w, QEvent::Type t, QPoint at, Qt::MouseButtons held) {
  // sendEvent delivers at once, so the editor has handled the event when this returns. The held
  // buttons are passed separately, as a release reports its own button as no longer down.
  QMouseEvent e(t, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
void drag(QWidget* w, QPoint from, QPoint to) {
  mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
  // Four moves, a quarter of the way each, the last one ending exactly at the target.
  for (int i = 1; i <= 4; ++i) mouse(w, QEvent::MouseMove, from + (to - from) * i / 4, Qt::LeftButton);
  mouse(w, QEvent::MouseButtonRelease, to, Qt::NoButton);
}
void click(QWidget* w, QPoint at) {
  mouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton);
  mouse(w, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

// The red area of a page as pdftoppm draws it at 72 dpi: points from the top-left corner.
QRect red_box(const fs::path& pdf, int page, const fs::path& dir) {
  const std::string n = std::to_string(page);
  command_output("pdftoppm -png -r 72 -f " + n + " -l " + n + " -singlefile " + quoted(pdf) + " " +
                 quoted(dir / "r") + " 2>/dev/null");
  const QImage img(QString::fromStdString((dir / "r.png").string()));
  // Starts as a null rectangle, which a union ignores. It grows to enclose each red pixel and
  // stays empty when there is none.
  QRect box;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      if (c.red() > 200 && c.green() < 60 && c.blue() < 60) box |= QRect(x, y, 1, 1);
    }
  return box;
}

QImage red(int w, int h) {
  QImage i(w, h, QImage::Format_RGB32);
  i.fill(Qt::red);
  return i;
}

// The order of the members matters: the file is made inside dir, so dir must come first, and being
// destroyed last it outlives the editor that opened the file.
struct editor_on_file {
  dira::test::temp_dir dir;
  fs::path in = page_with_square(dir / "in.pdf", QPageSize(QPageSize::A4).size(QPageSize::Point), 2);
  kit::pdf::stamp_editor ed;
  editor_on_file() {
    // Sized and shown before loading, so that the view has its real geometry when points are
    // mapped to pixels.
    ed.resize(900, 1200);
    ed.show();
    // EXPECT and not ASSERT, because ASSERT returns from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(ed.load(in));
  }
  // A graphics view takes its mouse events through the viewport, so they are sent there; the
  // Delete key goes to the view itself.
  QWidget* vp() { return ed.view()->viewport(); }
  // A point of page 1 in points → the viewport's pixels.
  QPoint at(QPointF pt) { return ed.view()->mapFromScene(pt); }
};

TEST(pdf_stamp_editor, moving_resizing_and_deleting_a_picture_is_what_the_saved_page_shows) {
  struct przypadek {
    const char* nazwa;
    std::function<void(editor_on_file&)> act;
    QRect expected;  // points; empty: no picture left
  };
  // Its centre is (336, 418), the point the cases below click or drag.
  const QRect laid(300, 400, 72, 36);
  const std::vector<przypadek> cases = {
      {"left alone", [](editor_on_file&) {}, laid},
      {"moved by 50, 30", [](editor_on_file& e) { drag(e.vp(), e.at({336, 418}), e.at({386, 448})); },
       laid.translated(50, 30)},
      {"resized by its corner to 100 x 60",
       [](editor_on_file& e) {
         // The corner is at (372, 436) and the drag takes it one point inside. Moving by (28, 24)
         // makes 72 x 36 into 100 x 60, so the picture's 2:1 shape is not kept.
         click(e.vp(), e.at({336, 418}));                      // selected
         drag(e.vp(), e.at({371, 435}), e.at({399, 459}));     // the handle at the lower right
       },
       QRect(300, 400, 100, 60)},
      {"deleted",
       [](editor_on_file& e) {
         click(e.vp(), e.at({336, 418}));
         QKeyEvent k(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
         QApplication::sendEvent(e.ed.view(), &k);
       },
       QRect()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nazwa);
    editor_on_file e;
    e.ed.add_stamp({.page = 1, .rect_pt = laid, .image = red(144, 72)});
    c.act(e);
    ASSERT_TRUE(e.ed.save(e.dir / "out.pdf"));
    EXPECT_TRUE(dira::test::qpdf_check(e.dir / "out.pdf"));
    const QRect got = red_box(e.dir / "out.pdf", 1, e.dir.path());
    if (c.expected.isEmpty()) {
      EXPECT_TRUE(got.isEmpty());
      // Not only invisible: the saved file must hold no picture at all.
      EXPECT_TRUE(pages_with_pictures(e.dir / "out.pdf").empty());
    } else {
      // Clicks fall on whole pixels and drawn edges are blurred, so positions are allowed to
      // differ a little. Width and height carry the error of two edges, hence their wider margin.
      EXPECT_NEAR(got.left(), c.expected.left(), 1.5);
      EXPECT_NEAR(got.top(), c.expected.top(), 1.5);
      EXPECT_NEAR(got.width(), c.expected.width(), 2.5);
      EXPECT_NEAR(got.height(), c.expected.height(), 2.5);
    }
    EXPECT_TRUE(red_box(e.dir / "out.pdf", 2, e.dir.path()).isEmpty());
    // The file opened is left as it was.
    EXPECT_TRUE(pages_with_pictures(e.in).empty());
  }
}

TEST(pdf_stamp_editor, an_armed_picture_lands_at_each_click_until_the_select_tool_and_a_dragged_one_once) {
  editor_on_file e;
  e.ed.arm_picture(red(10, 10), {40, 20}, false);
  // Armed once, placed three times: the picture stays armed after each click.
  for (const QPointF p : {QPointF(100, 300), QPointF(300, 300), QPointF(100, 600)}) click(e.vp(), e.at(p));
  e.ed.select_tool();
  // With the select tool back, this click must add nothing; the count of three below depends on
  // it.
  click(e.vp(), e.at({400, 700}));
  auto s = e.ed.stamps();
  ASSERT_EQ(s.size(), 3u);
  // The clicked point becomes the picture's top-left corner, not its centre.
  EXPECT_NEAR(s[1].rect_pt.left(), 300, 1.5);
  EXPECT_NEAR(s[1].rect_pt.top(), 300, 1.5);
  // Compared exactly, since the size comes from the call in points and not from the mouse.
  EXPECT_EQ(s[1].rect_pt.size(), QSizeF(40, 20));
  // A click on the second page lands there, in that page's own points.
  const QRect p2 = e.ed.page_rect_in_view(2);
  ASSERT_FALSE(p2.isEmpty());
  e.ed.draw_picture(red(10, 10), true);
  // Goes from view pixels to the scene, adds 50 and 60 points there, and comes back; added
  // straight to the pixels, the offset would depend on the zoom.
  const QPoint from = e.ed.view()->mapFromScene(e.ed.view()->mapToScene(p2.topLeft()) + QPointF(50, 60));
  // The drag's length is in pixels, so the size in points depends on the zoom and is not checked
  // below.
  drag(e.vp(), from, from + QPoint(80, 40));
  // Unlike an armed picture, a drawn one is used up by a single drag, and the tool falls back to
  // select.
  EXPECT_EQ(e.ed.current_tool(), kit::pdf::stamp_editor::tool::select);
  s = e.ed.stamps();
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[3].page, 2);
  EXPECT_TRUE(s[3].under_content);
  EXPECT_NEAR(s[3].rect_pt.left(), 50, 1.5);
  EXPECT_NEAR(s[3].rect_pt.top(), 60, 1.5);
  ASSERT_TRUE(e.ed.save(e.dir / "out.pdf"));
  const auto pages = pages_with_pictures(e.dir / "out.pdf");
  // These pictures have no transparency and so no mask rows, which lets the rows be counted as
  // pictures.
  EXPECT_EQ(std::count(pages.begin(), pages.end(), 1), 3);
  EXPECT_EQ(std::count(pages.begin(), pages.end(), 2), 1);
  EXPECT_FALSE(e.ed.load(e.dir / "brak.pdf"));
}

}  // namespace
