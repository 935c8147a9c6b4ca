// Whole-file PDF operations against qpdf's own tool, and the viewer widget.
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <fstream>

#include "kit/pdf/pdf.h"
#include "kit/pdf/ui/pdf_view.h"
#include "support/test_support.h"

// Qt PDF keeps its loader thread and QPdfView its scroller until the process ends.

namespace {

namespace fs = std::filesystem;

// A PDF of n pages, each saying its name and number.
fs::path make_pdf(const fs::path& file, int pages, const QString& name) {
  QPdfWriter w(QString::fromStdString(file.string()));
  w.setPageSize(QPageSize(QPageSize::A5));
  QPainter p(&w);
  for (int i = 0; i < pages; ++i) {
    if (i) w.newPage();
    p.drawText(200, 400, QString("%1-%2").arg(name).arg(i + 1));
  }
  p.end();
  return file;
}

bool qpdf_check(const fs::path& f) {
  return std::system(("qpdf --check '" + f.string() + "' >/dev/null 2>&1").c_str()) == 0;
}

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
  EXPECT_LT(t.find("a-2"), t.find("b-1")) << t;
  EXPECT_LT(t.find("b-1"), t.find("c-3"));
}

TEST(pdf_files, merge_of_a_bad_input_writes_nothing) {
  dira::test::temp_dir dir;
  dira::test::write_file(dir / "zly.pdf", "%PDF-1.4 nic tu nie ma");
  const fs::path in[] = {make_pdf(dir / "a.pdf", 1, "a"), dir / "zly.pdf"};
  EXPECT_FALSE(kit::pdf::merge(in, dir / "razem.pdf"));
  EXPECT_FALSE(fs::exists(dir / "razem.pdf"));
  EXPECT_FALSE(kit::pdf::merge({}, dir / "razem.pdf"));
}

TEST(pdf_files, page_count_and_check_tell_good_files_from_broken_ones) {
  dira::test::temp_dir dir;
  const auto good = make_pdf(dir / "dobry.pdf", 4, "x");
  EXPECT_EQ(kit::pdf::page_count(good), 4);
  EXPECT_TRUE(kit::pdf::check(good));
  // Cut in the middle: what qpdf --check refuses, check() refuses too.
  std::string bytes = dira::test::read_file(good);
  dira::test::write_file(dir / "uciety.pdf", bytes.substr(0, bytes.size() / 2));
  EXPECT_EQ(qpdf_check(dir / "uciety.pdf"), kit::pdf::check(dir / "uciety.pdf"));
  EXPECT_FALSE(kit::pdf::check(dir / "uciety.pdf"));
  dira::test::write_file(dir / "tekst.pdf", "to nie jest PDF");
  EXPECT_FALSE(kit::pdf::page_count(dir / "tekst.pdf"));
  EXPECT_FALSE(kit::pdf::check(dir / "tekst.pdf"));
  EXPECT_FALSE(kit::pdf::page_count(dir / "brak.pdf"));
}

TEST(pdf_files, set_info_writes_the_entries_in_place_or_to_a_new_file) {
  dira::test::temp_dir dir;
  const auto f = make_pdf(dir / "a.pdf", 1, "a");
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
  EXPECT_EQ(kit::pdf::get_info(dir / "b.pdf")->author, "Łukasz Żółw");
  EXPECT_EQ(kit::pdf::get_info(dir / "b.pdf")->title, "Inny");
  EXPECT_FALSE(kit::pdf::set_info(dir / "brak.pdf", dir / "c.pdf", {}));
  EXPECT_FALSE(fs::exists(dir / "c.pdf"));
}

TEST(pdf_view_widget, shows_a_file_or_bytes_and_zooms) {
  dira::test::temp_dir dir;
  const auto f = make_pdf(dir / "a.pdf", 3, "a");
  kit::pdf::pdf_view v;
  v.resize(400, 600);
  ASSERT_TRUE(v.load(f));
  EXPECT_EQ(v.page_count(), 3);
  const std::string bytes = dira::test::read_file(f);
  ASSERT_TRUE(v.load(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))));
  EXPECT_EQ(v.page_count(), 3);
  EXPECT_EQ(v.current_page(), 0);
  const double z = v.zoom();
  v.zoom_in();
  EXPECT_NEAR(v.zoom(), z / 0.8, 1e-9);
  v.zoom_out();
  EXPECT_NEAR(v.zoom(), z, 1e-9);
  EXPECT_FALSE(v.load(QByteArray("nie PDF")));
  v.clear();
  EXPECT_EQ(v.page_count(), 0);
}

}  // namespace
