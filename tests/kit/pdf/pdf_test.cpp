// Whole-file PDF operations against qpdf's own tool, and the viewer widget.
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <cerrno>
#include <csignal>
#include <sys/stat.h>

#include "kit/io/process.h"
#include "kit/pdf/pdf.h"
#include "kit/pdf/ui/pdf_view.h"
#include "support/pliki_pdf.h"
#include "support/test_support.h"

// Qt PDF keeps its loader thread and QPdfView its scroller until the process ends.

namespace {

namespace fs = std::filesystem;

// A PDF of n pages, each saying its name and number.
fs::path make_pdf(const fs::path& file, int pages, const QString& name) {
  // Positions given to the painter are in the writer's own device units, not in points, so the 200
  // and 400 below are no measure to compare with the stamp tests.
  QPdfWriter w(QString::fromStdString(file.string()));
  w.setPageSize(QPageSize(QPageSize::A5));
  QPainter p(&w);
  for (int i = 0; i < pages; ++i) {
    // The painter starts on a first page of its own, so a new one is asked for only from the
    // second round on; three pages take two calls.
    if (i) w.newPage();
    p.drawText(200, 400, QString("%1-%2").arg(name).arg(i + 1));
  }
  // Ending the painter finishes the document, so the path handed back already names a complete
  // file that other tools can open.
  p.end();
  return file;
}

// True only when qpdf exits with 0. It exits with another status for warnings as well as errors,
// so a file it merely grumbles about fails here. The path stands between single quotes, so it must
// not contain one.
bool qpdf_check(const fs::path& f) {
  return std::system(("qpdf --check '" + f.string() + "' >/dev/null 2>&1").c_str()) == 0;
}

// Page counts of 2, 1 and 3 differ per input, so the total of 6 needs each of them whole. The
// order is then read from the extracted text.
TEST(pdf_files, merge_keeps_every_page_in_input_order) {
  dira::test::temp_dir dir;
  const fs::path in[] = {make_pdf(dir / "a.pdf", 2, "a"), make_pdf(dir / "b.pdf", 1, "b"),
                         make_pdf(dir / "c.pdf", 3, "c")};
  const auto out = dir / "razem.pdf";
  ASSERT_TRUE(kit::pdf::merge(in, out));
  EXPECT_EQ(kit::pdf::page_count(out), 6);
  EXPECT_TRUE(qpdf_check(out));
  EXPECT_TRUE(kit::pdf::check(out));
  const auto txt = dir / "razem.txt";
  ASSERT_EQ(std::system(("pdftotext '" + out.string() + "' '" + txt.string() + "'").c_str()), 0);
  const std::string t = dira::test::read_file(txt);
  // find() gives npos, the greatest value, for a missing text, so these two comparisons also fail
  // when a-2 or b-1 is not there at all.
  EXPECT_LT(t.find("a-2"), t.find("b-1")) << t;
  EXPECT_LT(t.find("b-1"), t.find("c-3"));
}

// The bad file has a PDF header and nothing usable after it, and it comes second, after an input
// that is good. The merge must still leave no file behind.
TEST(pdf_files, merge_of_a_bad_input_writes_nothing) {
  dira::test::temp_dir dir;
  dira::test::write_file(dir / "zly.pdf", "%PDF-1.4 nic tu nie ma");
  const fs::path in[] = {make_pdf(dir / "a.pdf", 1, "a"), dir / "zly.pdf"};
  EXPECT_FALSE(kit::pdf::merge(in, dir / "razem.pdf"));
  EXPECT_FALSE(fs::exists(dir / "razem.pdf"));
  // An empty list of inputs is a failure, not a document without pages.
  EXPECT_FALSE(kit::pdf::merge({}, dir / "razem.pdf"));
}

TEST(pdf_files, page_count_and_check_tell_good_files_from_broken_ones) {
  dira::test::temp_dir dir;
  const auto good = make_pdf(dir / "dobry.pdf", 4, "x");
  EXPECT_EQ(kit::pdf::page_count(good), 4);
  EXPECT_TRUE(kit::pdf::check(good));
  // Cut in the middle: what qpdf --check refuses, check() refuses too.
  std::string bytes = dira::test::read_file(good);
  // The cross-reference and the trailer stand at the end of the file, so the first half of the
  // bytes has lost both.
  dira::test::write_file(dir / "uciety.pdf", bytes.substr(0, bytes.size() / 2));
  // The first line ties check() to the tool's verdict, whichever it is; the next one fixes that
  // verdict as a refusal.
  EXPECT_EQ(qpdf_check(dir / "uciety.pdf"), kit::pdf::check(dir / "uciety.pdf"));
  EXPECT_FALSE(kit::pdf::check(dir / "uciety.pdf"));
  dira::test::write_file(dir / "tekst.pdf", "to nie jest PDF");
  EXPECT_FALSE(kit::pdf::page_count(dir / "tekst.pdf"));
  EXPECT_FALSE(kit::pdf::check(dir / "tekst.pdf"));
  // A file that does not exist is reported through the result like one that is not a PDF; an
  // exception would fail the test.
  EXPECT_FALSE(kit::pdf::page_count(dir / "brak.pdf"));
}

TEST(pdf_files, set_info_writes_the_entries_in_place_or_to_a_new_file) {
  dira::test::temp_dir dir;
  const auto f = make_pdf(dir / "a.pdf", 1, "a");
  // Source and target are the same path, so the call has to cope with replacing the file it reads.
  // The named fields must stay in the order in which the struct declares them, or this does not
  // compile.
  ASSERT_TRUE(kit::pdf::set_info(f, f, {.author = "Łukasz Żółw", .creator = "DIRA.k5", .producer = "DIRA.k5",
                                        .title = "Wypis z rejestru gruntów"}));
  auto i = kit::pdf::get_info(f);
  ASSERT_TRUE(i);
  EXPECT_EQ(i->author, "Łukasz Żółw");
  EXPECT_EQ(i->producer, "DIRA.k5");
  EXPECT_EQ(i->title, "Wypis z rejestru gruntów");
  EXPECT_TRUE(qpdf_check(f));
  // An empty entry leaves what was there.
  ASSERT_TRUE(kit::pdf::set_info(f, dir / "b.pdf", {.title = "Inny"}));
  // Only a title was given for b.pdf, so the author seen here was carried over from the source.
  EXPECT_EQ(kit::pdf::get_info(dir / "b.pdf")->author, "Łukasz Żółw");
  EXPECT_EQ(kit::pdf::get_info(dir / "b.pdf")->title, "Inny");
  // A missing source is refused even with no entry to set, and the target is not created.
  EXPECT_FALSE(kit::pdf::set_info(dir / "brak.pdf", dir / "c.pdf", {}));
  EXPECT_FALSE(fs::exists(dir / "c.pdf"));
}

// --- page operations, stamps, bookmarks ---

using dira::test::page_text;

// One page whose media box does not start at (0,0): 300 x 400 points from (100,100), the word
// "rog" near its top-left corner. Written by hand; qpdf rebuilds the missing cross-reference.
fs::path przesuniety_pdf(const fs::path& file) {
  // The text starts at (110, 480) in a box reaching from (100, 100) to (400, 500): 10 points from
  // the left edge, with its baseline 20 points below the top.
  const std::string content = "BT /F1 12 Tf 110 480 Td (rog) Tj ET";
  // /Length is computed from the content, so the word can be changed without breaking the stream.
  // /Size is 6 for objects 0 to 5; adding an object means raising it.
  dira::test::write_file(file,
                         "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                         "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
                         "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [100 100 400 500] "
                         "/Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >> endobj\n"
                         "4 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> endobj\n"
                         "5 0 obj << /Length " + std::to_string(content.size()) + " >> stream\n" + content +
                         "\nendstream endobj\ntrailer << /Root 1 0 R /Size 6 >>\n%%EOF\n");
  return file;
}

// Where pdftotext finds a word on a page: the top-left corner of its box, in points from the
// page's top-left corner.
std::optional<QPointF> word_at(const fs::path& file, int page, const std::string& word) {
  // The first and last page are the same number, so a word found on another page cannot be taken
  // for this one.
  const std::string n = std::to_string(page);
  const std::string html =
      dira::test::command_output("pdftotext -bbox -f " + n + " -l " + n + " " + dira::test::quoted(file) + " -");
  // The bracket before the word and the closing tag after it make this a match of the whole word:
  // "-1-" is not found inside a longer one. The first match on the page wins.
  const auto at = html.find(">" + word + "</word>");
  if (at == std::string::npos) return std::nullopt;
  // The box is in the attributes of the opening tag, which stands before the word, so the search
  // goes backwards from the match.
  const auto start = html.rfind("<word", at);
  // Skips the key and the two characters after it, then reads up to the closing quote: xMin="56.7"
  // gives 56.7. The search starts at the word's own tag, so the values of earlier words are passed
  // over.
  auto num = [&](const std::string& key) {
    const auto k = html.find(key + "=\"", start);
    return std::stod(html.substr(k + key.size() + 2));
  };
  return QPointF(num("xMin"), num("yMin"));
}

// Output that is not JSON becomes an empty object, so callers see empty arrays and fail on their
// size checks rather than here.
QJsonObject qpdf_json(const fs::path& f) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(dira::test::command_output("qpdf --json " + dira::test::quoted(f))))
      .object();
}

TEST(pdf_pages, extract_takes_the_pages_asked_in_their_order_and_refuses_a_missing_one) {
  dira::test::temp_dir dir;
  const auto in = make_pdf(dir / "a.pdf", 3, "a");
  // Pages count from 1, need not be in rising order and may repeat: page 3 is taken twice, so
  // three pages come out of three, but not the same three.
  const int pages[] = {3, 1, 3};
  ASSERT_TRUE(kit::pdf::extract_pages(in, dir / "b.pdf", pages));
  EXPECT_EQ(kit::pdf::page_count(dir / "b.pdf"), 3);
  EXPECT_NE(page_text(dir / "b.pdf", 1).find("a-3"), std::string::npos);
  EXPECT_NE(page_text(dir / "b.pdf", 2).find("a-1"), std::string::npos);
  EXPECT_NE(page_text(dir / "b.pdf", 3).find("a-3"), std::string::npos);
  EXPECT_TRUE(qpdf_check(dir / "b.pdf"));
  // One page of the two exists, yet the whole call is refused; there is no partial result.
  const int bad[] = {1, 4};
  EXPECT_FALSE(kit::pdf::extract_pages(in, dir / "c.pdf", bad));
  EXPECT_FALSE(fs::exists(dir / "c.pdf"));
}

TEST(pdf_pages, rotation_turns_only_the_pages_asked_and_normalise_folds_it_into_the_content) {
  dira::test::temp_dir dir;
  const auto in = make_pdf(dir / "a.pdf", 2, "a");  // A5 portrait, 148 x 210 mm
  const int second[] = {2};
  ASSERT_TRUE(kit::pdf::rotate_pages(in, dir / "r.pdf", second, 90));
  // The sizes are those the reader sees, with the rotation applied: a turned A5 page reports 210 x
  // 148, not 148 x 210.
  auto s = kit::pdf::page_sizes_mm(dir / "r.pdf");
  ASSERT_TRUE(s);
  ASSERT_EQ(s->size(), 2u);
  EXPECT_NEAR((*s)[0].width(), 148, 0.5);
  EXPECT_NEAR((*s)[1].width(), 210, 0.5);  // turned to landscape
  EXPECT_NEAR((*s)[1].height(), 148, 0.5);
  // A page can be turned only by multiples of 90 degrees, so 45 is refused.
  EXPECT_FALSE(kit::pdf::rotate_pages(in, dir / "x.pdf", second, 45));
  const int third[] = {3};
  EXPECT_FALSE(kit::pdf::rotate_pages(in, dir / "x.pdf", third, 90));
  // Both refused calls name x.pdf, so this one check covers the bad angle and the missing page.
  EXPECT_FALSE(fs::exists(dir / "x.pdf"));

  ASSERT_TRUE(kit::pdf::normalise(dir / "r.pdf", dir / "n.pdf"));
  EXPECT_TRUE(qpdf_check(dir / "n.pdf"));
  const auto pages = qpdf_json(dir / "n.pdf")["pages"].toArray();
  ASSERT_EQ(pages.size(), 2);
  EXPECT_EQ(pages[1].toObject()["rotate"].toInt(), 0);  // no /Rotate left
  // Folding the rotation in must not change what is seen: the second page is still 210 x 148 mm
  // and its text can still be read.
  s = kit::pdf::page_sizes_mm(dir / "n.pdf");
  EXPECT_NEAR((*s)[1].width(), 210, 0.5);
  EXPECT_NEAR((*s)[1].height(), 148, 0.5);
  EXPECT_NE(page_text(dir / "n.pdf", 2).find("a-2"), std::string::npos);
}

// The same stamp is put on three kinds of page and must be found at the same distance from the
// visible corner on each: a plain one, one whose box starts elsewhere and one turned by 90
// degrees.
TEST(pdf_stamps, text_lands_where_asked_from_the_visible_top_left_corner_even_of_a_moved_box) {
  struct przypadek {
    const char* nazwa;
    bool przesuniety, obrocony;
  };
  for (const auto& c : {przypadek{"A5", false, false}, przypadek{"box at (100,100)", true, false},
                        przypadek{"turned page", false, true}}) {
    SCOPED_TRACE(c.nazwa);
    dira::test::temp_dir dir;
    fs::path in = c.przesuniety ? przesuniety_pdf(dir / "in.pdf") : make_pdf(dir / "in.pdf", 1, "a");
    if (c.obrocony) {
      const int p[] = {1};
      ASSERT_TRUE(kit::pdf::rotate_pages(in, in, p, 90));
    }
    // The file is normalised before it is stamped, so any turn is already part of the content when
    // the stamp's millimetres are measured.
    ASSERT_TRUE(kit::pdf::normalise(in, dir / "n.pdf"));
    const kit::pdf::text_stamp t[] = {{.page = 1, .x_mm = 20, .y_mm = 30, .width_mm = 60, .html = "<b><i>-7-</i></b>",
                                       .size_pt = 8, .color = QColor("#999999")}};
    ASSERT_TRUE(kit::pdf::stamp(dir / "n.pdf", dir / "s.pdf", t));
    EXPECT_TRUE(qpdf_check(dir / "s.pdf"));
    const auto at = word_at(dir / "s.pdf", 1, "-7-");
    // Guards the reads below: without the word there is no position to look at, and the test ends
    // here.
    ASSERT_TRUE(at);
    // 20 mm is 20 * 72 / 25.4 = 56.7 points and 30 mm is 85.0. The box measured is the word's, not
    // the stamp's, hence the slack of a few points.
    EXPECT_NEAR(at->x(), 20 * 72 / 25.4, 2.0);
    EXPECT_NEAR(at->y(), 30 * 72 / 25.4, 3.0);
    if (c.przesuniety) {
      // The page's own text moved with its box: 10 points from the left edge still.
      const auto rog = word_at(dir / "s.pdf", 1, "rog");
      ASSERT_TRUE(rog);
      // The word begins at 110 in a box whose left edge is at 100, so 10 is left once the distance
      // is counted from the visible edge.
      EXPECT_NEAR(rog->x(), 10, 1.0);
    }
  }
}

TEST(pdf_stamps, every_page_or_one_page_and_the_page_keeps_its_own_text) {
  dira::test::temp_dir dir;
  const auto in = make_pdf(dir / "a.pdf", 3, "a");
  // Page 0 stands for every page, as the loop below shows; other numbers count from 1.
  const kit::pdf::text_stamp t[] = {{.page = 0, .x_mm = 5, .y_mm = 3, .html = "ID pracy: P.1465.2026.1"},
                                    {.page = 2, .x_mm = 70, .y_mm = 200, .html = "<b>-9-</b>"}};
  // The picture lies under the content of page 3, so that page's own text must still come out
  // below.
  const kit::pdf::image_stamp pod[] = {{.page = 3, .rect_pt = {10, 10, 50, 50}, .image = [] {
                                          QImage i(10, 10, QImage::Format_RGB32);
                                          // A new QImage has undefined pixels until it is filled.
                                          i.fill(Qt::red);
                                          return i;
                                        }(), .under_content = true}};
  ASSERT_TRUE(kit::pdf::stamp(in, in, t, pod));  // in place
  EXPECT_TRUE(qpdf_check(in));
  for (int p = 1; p <= 3; ++p) {
    const auto txt = page_text(in, p);
    EXPECT_NE(txt.find("ID pracy: P.1465.2026.1"), std::string::npos) << p;
    EXPECT_NE(txt.find("a-" + std::to_string(p)), std::string::npos) << p;
    // One comparison for both directions: the stamp must be on page 2 and must be missing from
    // pages 1 and 3.
    EXPECT_EQ(txt.find("-9-") != std::string::npos, p == 2) << p;
  }
  // The file has three pages, so a stamp for a fourth fails the whole call.
  const kit::pdf::text_stamp za_daleko[] = {{.page = 4, .html = "x"}};
  EXPECT_FALSE(kit::pdf::stamp(in, dir / "b.pdf", za_daleko));
  EXPECT_FALSE(fs::exists(dir / "b.pdf"));
}

TEST(pdf_outlines, bookmarks_name_their_pages_in_order_and_replace_the_old_ones) {
  dira::test::temp_dir dir;
  const auto in = make_pdf(dir / "a.pdf", 4, "a");
  // This bookmark is written into the source first, so that the second call has something to
  // replace.
  const kit::pdf::outline_item first[] = {{"Stare", 1}};
  ASSERT_TRUE(kit::pdf::set_outlines(in, in, first));
  const kit::pdf::outline_item items[] = {{"Spis treści", 1}, {"Szkic polowy", 2}, {"Wykaz współrzędnych", 4}};
  ASSERT_TRUE(kit::pdf::set_outlines(in, dir / "b.pdf", items));
  EXPECT_TRUE(qpdf_check(dir / "b.pdf"));
  const auto o = qpdf_json(dir / "b.pdf")["outlines"].toArray();
  // Three and not four: the bookmark already in the source is gone. The loop below relies on this
  // size.
  ASSERT_EQ(o.size(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(o[i].toObject()["title"].toString(), items[i].title);
    // Both numbers count from 1, so they compare without a shift.
    EXPECT_EQ(o[i].toObject()["destpageposfrom1"].toInt(), items[i].page);
  }
  const kit::pdf::outline_item bad[] = {{"Brak", 5}};
  EXPECT_FALSE(kit::pdf::set_outlines(in, dir / "c.pdf", bad));
  EXPECT_FALSE(fs::exists(dir / "c.pdf"));
}

// Page numbers in stamps and bookmarks refer to the joined result: a.pdf gives pages 1 and 2, so
// the only page of b.pdf is number 3.
TEST(pdf_assembly, one_write_joins_folds_stamps_bookmarks_and_names_the_file) {
  dira::test::temp_dir dir;
  const auto a = make_pdf(dir / "a.pdf", 2, "a");
  const auto b = przesuniety_pdf(dir / "b.pdf");
  const int first[] = {1};
  // Turned in place and not normalised here; assemble() has to fold the turn itself before it
  // stamps.
  ASSERT_TRUE(kit::pdf::rotate_pages(a, a, first, 90));
  const kit::pdf::text_stamp t[] = {{.page = 1, .x_mm = 20, .y_mm = 30, .html = "-1-"},
                                    {.page = 3, .x_mm = 20, .y_mm = 30, .html = "-3-"}};
  const kit::pdf::outline_item o[] = {{"Dokument a", 1}, {"Dokument b", 3}};
  const fs::path in[] = {a, b};
  kit::pdf::assembly as{.texts = t, .outlines = o, .info = kit::pdf::doc_info{.producer = "DIRA k5"}};
  ASSERT_TRUE(kit::pdf::assemble(in, dir / "razem.pdf", as));
  const auto out = dir / "razem.pdf";
  EXPECT_TRUE(qpdf_check(out));
  EXPECT_EQ(kit::pdf::page_count(out), 3);
  // The turned page is folded flat and stamped from its visible corner, as the moved box is.
  for (int p : {1, 3}) {
    const auto at = word_at(out, p, "-" + std::to_string(p) + "-");
    ASSERT_TRUE(at) << p;
    EXPECT_NEAR(at->x(), 20 * 72 / 25.4, 2.0) << p;
    EXPECT_NEAR(at->y(), 30 * 72 / 25.4, 3.0) << p;
  }
  EXPECT_EQ(qpdf_json(out)["pages"].toArray()[0].toObject()["rotate"].toInt(), 0);
  const auto ol = qpdf_json(out)["outlines"].toArray();
  ASSERT_EQ(ol.size(), 2);
  // The second bookmark points at the first page that came from b.pdf, after the two of a.pdf.
  EXPECT_EQ(ol[1].toObject()["destpageposfrom1"].toInt(), 3);
  EXPECT_EQ(kit::pdf::get_info(out)->producer, "DIRA k5");
  // A stamp on a page the result does not have: nothing written.
  const kit::pdf::text_stamp za_daleko[] = {{.page = 4, .html = "x"}};
  // The inputs are the same good ones as before; only the stamp for page 4 of a three-page result
  // makes the call fail.
  EXPECT_FALSE(kit::pdf::assemble(in, dir / "zly.pdf", {.texts = za_daleko}));
  EXPECT_FALSE(fs::exists(dir / "zly.pdf"));
}

// --- the Ghostscript rewrite, on stand-ins that behave as the real one does or does not ---

fs::path skrypt(const fs::path& file, const std::string& body) {
  // The interpreter line and the executable mode together let the file be started directly, as a
  // real program would be.
  dira::test::write_file(file, "#!/bin/sh\n" + body + "\n");
  ::chmod(file.c_str(), 0755);
  return file;
}

TEST(pdf_ghostscript, the_rewrite_gets_its_arguments_one_by_one_and_stops_at_the_time_out) {
  dira::test::temp_dir dir;
  const auto in = dir / "w ej.pdf";  // a blank in a name needs no quoting
  make_pdf(dir / "a.pdf", 2, "a");
  // The input is forced to version 1.7 and that is checked, so the 1.4 found at the end can only
  // come from the rewrite.
  ASSERT_EQ(std::system(("qpdf --force-version=1.7 " + dira::test::quoted(dir / "a.pdf") + " " + dira::test::quoted(in)).c_str()), 0);
  ASSERT_EQ(dira::test::pdf_version(in), "1.7");
  const auto args = dir / "args.txt";
  // Writes what it was given one a line and then the PDF 1.4 copy, as Ghostscript would.
  const auto dobry = skrypt(dir / "gs-dobry", "for a in \"$@\"; do echo \"$a\"; done > '" + args.string() +
                                                  "'\nfor a in \"$@\"; do last2=$last; last=$a; done\n"
                                                  "qpdf --force-version=1.4 \"$last\" \"$last2\"");
  ASSERT_TRUE(kit::pdf::ghostscript_pdf14(dobry, in, dir / "o.pdf"));
  // The whole list is compared, so a changed option or order must be changed here too. The input
  // is passed not under its own name but as a copy named after the output with ".gs-in~" added.
  EXPECT_EQ(dira::test::read_file(args),
            "-q\n-dPreserveAnnots=false\n-dNoCancel\n-dAutoRotatePages=/None\n-sDEVICE=pdfwrite\n"
            "-dCompatibilityLevel=1.4\n-o\n" + (dir / "o.pdf").string() + "\n" + (dir / "o.pdf").string() +
                ".gs-in~\n");
  EXPECT_FALSE(fs::exists(dir / "o.pdf.gs-in~")) << "the copy handed over is gone";
  EXPECT_EQ(dira::test::pdf_version(dir / "o.pdf"), "1.4");

  struct przypadek {
    const char* nazwa;
    std::string cialo;
  };
  // The hanging one never ends by itself: only the time-out can end the call, and its process must
  // be gone after it (no elapsed time is measured, which a loaded machine would stretch).
  const auto pid_file = dir / "gs-zly.pid";
  // exec replaces the shell with sleep under the same process number, so the number written to the
  // file is that of the process that hangs. The last script exits with 0 but leaves a line of text
  // as its output, so a good exit status alone must not count as success.
  for (const auto& c : {przypadek{"hangs", "echo $$ > '" + pid_file.string() + "'\nexec sleep 100000"},
                        przypadek{"fails", "exit 1"},
                        przypadek{"writes no PDF", "for a in \"$@\"; do last2=$last; last=$a; done\necho x > \"$last2\""}}) {
    SCOPED_TRACE(c.nazwa);
    const auto zly = skrypt(dir / "gs-zly", c.cialo);
    EXPECT_FALSE(kit::pdf::ghostscript_pdf14(zly, in, dir / "z.pdf", std::chrono::milliseconds(500)));
    // The rewriter is given the target path itself, so in the last case there is a bad file at
    // that place which the call has to remove.
    EXPECT_FALSE(fs::exists(dir / "z.pdf"));
  }
  const auto pid = std::stoi(dira::test::read_file(pid_file));
  // Signal 0 is not delivered; it only asks whether the process exists. A killed process that
  // nobody has waited for still exists, so this also needs the call to have collected it.
  EXPECT_NE(::kill(pid, 0), 0) << "the rewriter past its time-out is killed";
  // ESRCH means there is no such process, unlike a refusal for lack of rights. errno has to be
  // read right after the failed kill.
  EXPECT_EQ(errno, ESRCH);
  // A program that cannot be started gives the same plain failure as one that fails.
  EXPECT_FALSE(kit::pdf::ghostscript_pdf14(dir / "brak-gs", in, dir / "z.pdf"));
}

TEST(pdf_ghostscript, the_installed_rewriter_writes_pdf_14_with_every_page) {
  const auto gs = kit::io::find_program("gs");
  if (!gs) GTEST_SKIP() << "Ghostscript is not installed";
  dira::test::temp_dir dir;
  make_pdf(dir / "a.pdf", 2, "a");
  // Starts from version 1.7, so that finding 1.4 afterwards shows a real conversion.
  ASSERT_EQ(std::system(("qpdf --force-version=1.7 " + dira::test::quoted(dir / "a.pdf") + " " +
                         dira::test::quoted(dir / "b.pdf")).c_str()),
            0);
  ASSERT_TRUE(kit::pdf::ghostscript_pdf14(*gs, dir / "b.pdf", dir / "o.pdf"));
  EXPECT_EQ(dira::test::pdf_version(dir / "o.pdf"), "1.4");
  EXPECT_EQ(kit::pdf::page_count(dir / "o.pdf"), 2);
  EXPECT_NE(page_text(dir / "o.pdf", 2).find("a-2"), std::string::npos);
}

TEST(pdf_ghostscript, the_installed_rewriter_keeps_the_text_and_the_bookmarks) {
  const auto gs = kit::io::find_program("gs");
  if (!gs) GTEST_SKIP() << "Ghostscript is not installed";
  dira::test::temp_dir dir;
  const fs::path zrodla[] = {dira::test::make_pdf_pl(dir / "a.pdf", 2, "a"), dira::test::make_pdf_pl(dir / "b.pdf", 1, "b")};
  // The second bookmark names page 3, the first page after the two of a.pdf. Polish letters and a
  // colon with a slash test that titles survive the rewrite unchanged.
  const kit::pdf::outline_item zakladki[] = {{"Protokół graniczny", 1}, {"Szkic: działka 242/3", 3}};
  ASSERT_TRUE(kit::pdf::assemble(zrodla, dir / "w.pdf", {.outlines = zakladki}));
  ASSERT_TRUE(kit::pdf::ghostscript_pdf14(*gs, dir / "w.pdf", dir / "o.pdf"));
  EXPECT_EQ(dira::test::pdf_version(dir / "o.pdf"), "1.4");
  ASSERT_EQ(kit::pdf::page_count(dir / "o.pdf"), 3);
  for (int s = 1; s <= 3; ++s) {
    SCOPED_TRACE(s);
    const std::string przed = page_text(dir / "w.pdf", s);
    // The text before the rewrite is checked first; otherwise two equally empty pages would
    // satisfy the comparison that follows.
    EXPECT_NE(przed.find("Właściciele: Żak, Śliwa, Łukasik, Ćwik"), std::string::npos) << przed;
    EXPECT_EQ(page_text(dir / "o.pdf", s), przed);
  }
  const auto j = QJsonDocument::fromJson(QByteArray::fromStdString(
      dira::test::command_output("qpdf --json --json-key=outlines " + dira::test::quoted(dir / "o.pdf"))));
  // Collected in file order and compared as one list, so a lost, added, reordered or renamed
  // bookmark, or one pointing at another page, fails alike.
  std::vector<std::pair<QString, int>> czytane;
  for (const auto& o : j.object()["outlines"].toArray())
    czytane.emplace_back(o.toObject()["title"].toString(), o.toObject()["destpageposfrom1"].toInt());
  EXPECT_EQ(czytane, (std::vector<std::pair<QString, int>>{{"Protokół graniczny", 1}, {"Szkic: działka 242/3", 3}}));
}

TEST(pdf_ghostscript, unicode_ranges_of_arrays_become_single_codes) {
  struct przypadek {
    const char* nazwa;
    std::string mapa, oczekiwana;
  };
  // Builds the long case in step: an array range for codes 0001 to 0065, which is 1 to 101, and
  // the single codes expected from it. Code 1 maps to 0101 and code 101 to 0165.
  std::string sto_jeden = "1 beginbfrange\n<0001> <0065> [", sto_jeden_znaki = "100 beginbfchar\n";
  for (int i = 1; i <= 101; ++i) {
    // Four hexadecimal digits and the closing zero fit in eight characters.
    char kod[8], cel[8];
    std::snprintf(kod, sizeof kod, "%04X", i);
    std::snprintf(cel, sizeof cel, "%04X", 0x100 + i);
    sto_jeden += std::string("<") + cel + "> ";
    // A block holds at most 100 entries, so the first is closed and a second, announced as holding
    // one, is opened before entry 101 is written.
    if (i == 101) sto_jeden_znaki += "endbfchar\n1 beginbfchar\n";
    sto_jeden_znaki += std::string("<") + kod + "> <" + cel + ">\n";
  }
  sto_jeden += "]\nendbfrange\nendcmap";
  sto_jeden_znaki += "endbfchar\nendcmap";
  // In the first case one of two ranges is taken out, so the count left drops from 2 to 1, and the
  // three array entries follow as a block of 3. Where no plain range remains, as with the
  // two-digit codes, no empty range block is left. A range lacking its second code is passed
  // through untouched.
  const przypadek przypadki[] = {
      {"an array becomes codes, a plain range stays",
       "begincmap\n2 beginbfrange\n<0000> <0000> <0000>\n<0001> <0003> [<0050> <0141> <015B>]\nendbfrange\nendcmap",
       "begincmap\n1 beginbfrange\n<0000> <0000> <0000>\nendbfrange\n3 beginbfchar\n<0001> <0050>\n<0002> <0141>\n"
       "<0003> <015B>\nendbfchar\nendcmap"},
      {"only plain ranges: unchanged", "1 beginbfrange\n<0001> <0010> <0041>\nendbfrange\n",
       "1 beginbfrange\n<0001> <0010> <0041>\nendbfrange\n"},
      {"no ranges: unchanged", "1 beginbfchar\n<01> <0141>\nendbfchar\n", "1 beginbfchar\n<01> <0141>\nendbfchar\n"},
      {"two-digit codes keep their width", "1 beginbfrange <0A> <0B> [<0104> <0105>] endbfrange",
       "2 beginbfchar\n<0A> <0104>\n<0B> <0105>\nendbfchar"},
      {"a range cut short: unchanged", "1 beginbfrange\n<0001> [<0050>]\nendbfrange", "1 beginbfrange\n<0001> [<0050>]\nendbfrange"},
      {"101 codes in blocks of at most 100", sto_jeden, sto_jeden_znaki},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    // Whole strings are compared, so line breaks and spaces in the rewritten blocks are part of
    // what is fixed here.
    EXPECT_EQ(kit::pdf::unicode_ranges_as_chars(c.mapa), c.oczekiwana);
  }
}

TEST(pdf_view_widget, shows_a_file_or_bytes_and_zooms) {
  dira::test::temp_dir dir;
  const auto f = make_pdf(dir / "a.pdf", 3, "a");
  kit::pdf::pdf_view v;
  v.resize(400, 600);
  ASSERT_TRUE(v.load(f));
  EXPECT_EQ(v.page_count(), 3);
  const std::string bytes = dira::test::read_file(f);
  // The length is given explicitly because PDF bytes may contain zeros, at which a plain C string
  // would end.
  ASSERT_TRUE(v.load(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))));
  EXPECT_EQ(v.page_count(), 3);
  // The viewer counts pages from 0, unlike the file operations above, where the first page is 1.
  EXPECT_EQ(v.current_page(), 0);
  const double z = v.zoom();
  v.zoom_in();
  // One step in divides by 0.8 and one step out multiplies by it, so from 1.0 the zoom goes to
  // 1.25 and back to 1.0. The tiny tolerance is for floating-point rounding.
  EXPECT_NEAR(v.zoom(), z / 0.8, 1e-9);
  v.zoom_out();
  EXPECT_NEAR(v.zoom(), z, 1e-9);
  EXPECT_FALSE(v.load(QByteArray("nie PDF")));
  v.clear();
  EXPECT_EQ(v.page_count(), 0);
}

}  // namespace
