// The report engine: bands over datasets, page breaks, page numbers, accumulation over runs,
// the evaluate-once rule, stretching texts and picture hooks.
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "kit/memtable/table.h"
#include "kit/report/engine.h"
#include "kit/report/template.h"

namespace {

using namespace kit::report;

// A template that does not parse fails the test with the parser's own message but does not stop
// it: the caller gets an empty template, so the checks that follow fail too instead of reading a
// missing value.
report_template parse(const std::string& xml) {
  auto t = report_template::parse(xml);
  EXPECT_TRUE(t.has_value()) << (t ? "" : t.error().text);
  return t ? std::move(*t) : report_template{};
}

// The page element and the bands are pasted into the root element as they are, page first. Quotes
// and angle brackets inside an attribute or a text must therefore come already escaped from the
// caller.
std::string wrap(const std::string& page, const std::string& bands) {
  return R"(<report format="report" version="1" name="t" units="mm">)" + page + bands + "</report>";
}

// Row i holds id i and the text "w" followed by i, so an expected text tells its row: "w27" is the
// 27th. With n = 0 the loop is skipped and the table exists with its columns but no rows.
kit::mem::table numbers(int n, const char* col = "n") {
  kit::mem::table t;
  t.define({{"id", kit::mem::ftype::int32}, {col, kit::mem::ftype::text, 50}});
  t.create();
  for (int i = 1; i <= n; ++i) {
    t.append();
    t.set("id", int64_t{i});
    t.set(col, std::string("w") + std::to_string(i));
    t.post();
  }
  return t;
}

// Texts of one page in reading order (top, then left).
QStringList page_texts(const prepared_document& d, int page) {
  // Only text objects are taken, with the top left corner of their rectangles in millimetres;
  // pictures, lines and frames never show up in the lists the tests compare.
  std::vector<std::pair<QPointF, QString>> v;
  for (const auto& it : d.page(page)->items)
    if (it.kind == object_kind::text) v.emplace_back(it.rect_mm.topLeft(), it.text);
  // Tops that differ by no more than 0.01 mm count as one line and are ordered by their left edge.
  // Texts equal in both keep the order in which the engine put them on the page, because the sort
  // is stable.
  std::stable_sort(v.begin(), v.end(), [](auto& a, auto& b) {
    return a.first.y() < b.first.y() - 0.01 || (std::abs(a.first.y() - b.first.y()) <= 0.01 && a.first.x() < b.first.x());
  });
  QStringList out;
  for (auto& [p, t] : v) out << t;
  return out;
}

TEST(report_engine, master_rows_with_their_details_between_header_and_footer) {
  auto t = parse(wrap(R"(<page paper="A4" margin-top="10" margin-bottom="10"/>)", R"(
    <band kind="report-title" height="10"><text width="100" height="5">Tytuł [tytul]</text></band>
    <band kind="header" for="M" height="5"><text width="50" height="5">Nagłówek</text></band>
    <band kind="master-data" name="M" dataset="m" height="5"><text width="50" height="5">[Line]. [m."n"]</text></band>
    <band kind="detail-data" name="D" dataset="d" master="M" height="5"><text left="10" width="50" height="5">- [d."n"] ([Line])</text></band>
    <band kind="footer" for="M" height="5"><text width="50" height="5">Koniec</text></band>
    <band kind="report-summary" height="5"><text width="50" height="5">Suma</text></band>)"));
  // Master ids are 1 and 2. The detail rows below carry the same numbers in their column m: a and
  // b belong to 1, c to 2.
  auto master = numbers(2);
  kit::mem::table detail;
  detail.define({{"m", kit::mem::ftype::int32}, {"n", kit::mem::ftype::text, 20}});
  detail.create();
  for (auto [m, n] : {std::pair{1, "a"}, {1, "b"}, {2, "c"}}) {
    detail.append();
    detail.set("m", int64_t{m});
    detail.set("n", std::string(n));
    detail.post();
  }
  // The caller filters the detail by its master when the engine rewinds it.
  auto ms = table_dataset(master);
  // The filter is built from the master row current at the moment of the rewind: "m=1" leaves a
  // and b, "m=2" leaves c. The closing first() puts the cursor on the first row that passes the
  // new filter. Both tables are captured by reference and must outlive the run.
  auto ds = table_dataset(detail, {.on_first = [&] {
                                     detail.set_filter("m=" + std::to_string(master.as_int("id")));
                                     detail.set_filtered(true);
                                     detail.first();
                                   }});
  engine e;
  e.set_dataset("m", ms.get());
  e.set_dataset("d", ds.get());
  // Only the title's variable is answered here. [Line] is not, yet it prints numbers, so the
  // engine supplies it itself.
  e.set_values([](QStringView v) -> std::optional<QString> {
    if (v == u"tytul") return QStringLiteral("Zażółć");
    return std::nullopt;
  });
  prepared_document doc;
  ASSERT_TRUE(e.prepare(t, doc, false));
  ASSERT_EQ(doc.page_count(), 1);
  // [Line] counts the rows of its own band and starts again under each master: a and b are 1 and
  // 2, then c is 1 again, while the master rows go on from 1 to 2. Header and footer come once
  // around the whole set, not around each row.
  EXPECT_EQ(page_texts(doc, 0), (QStringList{"Tytuł Zażółć", "Nagłówek", "1. w1", "- a (1)", "- b (2)", "2. w2",
                                              "- c (1)", "Koniec", "Suma"}));
}

TEST(report_engine, an_empty_dataset_prints_no_header_and_a_band_without_dataset_prints_once) {
  auto t = parse(wrap("<page/>", R"(
    <band kind="header" for="M" height="5"><text width="50" height="5">Właściciele</text></band>
    <band kind="master-data" name="M" dataset="m" height="5"><text width="50" height="5">[m."n"]</text></band>
    <band kind="master-data" name="S" height="5"><text width="50" height="5">stała</text></band>)"));
  // No rows at all, so the header tied to M has nothing to stand above and is left out with it.
  // Band S names no dataset and does not depend on this one.
  auto empty = numbers(0);
  auto ds = table_dataset(empty);
  engine e;
  e.set_dataset("m", ds.get());
  prepared_document doc;
  ASSERT_TRUE(e.prepare(t, doc, false));
  EXPECT_EQ(page_texts(doc, 0), QStringList{"stała"});
}

// 60 rows of 10 mm under a 10 mm header, between a top margin of 10 mm and a 7 mm footer above a
// 10 mm bottom margin, fit 26 to a page: three pages, each with its own number and the run's
// total, and the footer at the page's bottom.
TEST(report_engine, rows_break_onto_new_pages_with_headers_repeated_and_numbered_footers) {
  auto t = parse(wrap(R"(<page paper="A4" margin-top="10" margin-bottom="10"/>)", R"(
    <band kind="header" for="M" height="10" reprint-on-new-page="true"><text width="50" height="5">Lp.</text></band>
    <band kind="master-data" name="M" dataset="m" height="10"><text width="50" height="5">[m."n"]</text></band>
    <band kind="page-footer" height="7"><text top="2" width="80" height="5">strona [Page] z [TotalPages]</text></band>)"));
  // 60 rows split as 26 + 26 + 8. The last page is the short one, which is why the footer's
  // position is checked there: it must not follow the last row up the page.
  auto rows = numbers(60);
  auto ds = table_dataset(rows);
  engine e;
  e.set_dataset("m", ds.get());
  prepared_document doc;
  ASSERT_TRUE(e.prepare(t, doc, false));
  ASSERT_EQ(doc.page_count(), 3);
  for (int p = 0; p < 3; ++p) {
    // The reprinted header is the topmost text and the page footer the lowest, so the first and
    // last entries of the sorted list are these two on every page.
    const auto texts = page_texts(doc, p);
    EXPECT_EQ(texts.front(), "Lp.") << p;
    EXPECT_EQ(texts.back(), QString("strona %1 z 3").arg(p + 1)) << p;
  }
  // One header, 26 rows and one footer. On the next page index 0 is the header again, so index 1
  // is the first row, number 27.
  EXPECT_EQ(page_texts(doc, 0).size(), 1 + 26 + 1);
  EXPECT_EQ(page_texts(doc, 1).at(1), "w27");
  // The footer stands at the bottom margin whatever the page holds.
  for (const auto& it : doc.page(2)->items)
    if (it.text.startsWith("strona")) EXPECT_NEAR(it.rect_mm.top(), 297 - 10 - 7 + 2, 1e-9);
}

TEST(report_engine, runs_appended_keep_their_pages_sizes_and_numbers) {
  auto a4 = parse(wrap(R"(<page paper="A4"/>)", R"(
    <band kind="master-data" name="M" dataset="m" height="100"><text width="50" height="5">[m."n"]</text></band>
    <band kind="page-footer" height="5"><text width="50" height="5">[Page]/[TotalPages]</text></band>)"));
  auto a5 = parse(wrap(R"(<page paper="A5" orientation="landscape"/>)", R"(
    <band kind="report-title" height="10"><text width="50" height="5">poziomo</text></band>)"));
  // The row height alone sets the break: a third row would need 300 mm on a sheet 297 mm high,
  // whatever the margins. Five rows give pages of 2, 2 and 1.
  auto rows = numbers(5);  // 100 mm rows: two to an A4 page, three pages
  auto ds = table_dataset(rows);
  engine e;
  e.set_dataset("m", ds.get());
  prepared_document doc;
  ASSERT_TRUE(e.prepare(a4, doc, false));
  const int first = doc.page_count();
  ASSERT_EQ(first, 3);
  // With append set, the pages join the document behind those already there: the A5 page takes
  // index 3 and the second A4 run indexes 4 to 6. The dataset has been read to its end by the
  // first run, so the third run also shows that the engine rewinds it.
  ASSERT_TRUE(e.prepare(a5, doc, true));
  ASSERT_TRUE(e.prepare(a4, doc, true));
  EXPECT_EQ(doc.page_count(), first + 1 + first);
  // Sizes are width by height with the orientation already applied: a landscape A5 is 210 by 148.
  // Each page keeps the size of its own run, so the A4 page after it is back at 210 by 297.
  EXPECT_EQ(doc.page_size_mm(3), QSizeF(210, 148));
  EXPECT_EQ(doc.page_size_mm(4), QSizeF(210, 297));
  // Each run numbers its own pages.
  EXPECT_TRUE(page_texts(doc, 4).contains("1/3"));
  // Index 6 is the seventh page of the document but the third of its run, so both the number and
  // the total stay those of the run: 3/3, not 7/7.
  EXPECT_TRUE(page_texts(doc, 6).contains("3/3"));
  // A run without append starts over.
  ASSERT_TRUE(e.prepare(a5, doc, false));
  // The seven pages gathered so far are dropped and only the single A5 page remains.
  EXPECT_EQ(doc.page_count(), 1);
}

// Every variable of a printed instance is asked once, also for a band that moved to the next
// page and with double-pass on: a caller's running counter skips no number.
TEST(report_engine, each_printed_instance_asks_its_variables_once) {
  auto t = parse(wrap(R"(<page paper="A5" double-pass="true"/>)", R"(
    <band kind="master-data" name="M" dataset="m" height="30"><text width="50" height="5">[licznik] [licznik] [m."n"]</text></band>
    <band kind="page-footer" height="5"><text width="50" height="5">[Page] z [TotalPages]</text></band>)"));
  // 20 rows of 30 mm take 600 mm, far more than one A5 page holds, so some rows must move to a new
  // page. Those are the rows where a second evaluation would show.
  auto rows = numbers(20);
  auto ds = table_dataset(rows);
  engine e;
  e.set_dataset("m", ds.get());
  int asked = 0;
  // The answer changes with each call, so any extra question leaves a gap in the printed numbers.
  // The text names the variable twice, yet 20 rows make 20 calls and not 40: the first answer
  // serves both places. Other names are declined without being counted.
  e.set_values([&](QStringView v) -> std::optional<QString> {
    if (v != u"licznik") return std::nullopt;
    return QString::number(++asked);
  });
  prepared_document doc;
  ASSERT_TRUE(e.prepare(t, doc, false));
  EXPECT_GT(doc.page_count(), 1);
  EXPECT_EQ(asked, 20);
  QStringList rows_printed;
  // The document's texts also include the page footers. A row is told by its " w" before the
  // number, which a footer such as "1 z 3" does not have.
  for (const auto& s : doc.texts())
    if (s.contains(" w")) rows_printed << s;
  ASSERT_EQ(rows_printed.size(), 20);
  // arg() fills both %1 places with the same number, so the third row must read "3 3 w3": the
  // counter keeps step with the row, and both places in the text agree.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(rows_printed[i], QString("%1 %1 w%2").arg(i + 1).arg(i + 1));
}

TEST(report_engine, a_growing_text_stretches_its_band_and_pushes_the_next_one_down) {
  auto t = parse(wrap(R"(<page paper="A4" margin-top="10"/>)", R"(
    <band kind="master-data" name="M" dataset="m" height="6" stretch="true">
      <text width="30" height="6" size="10" stretch="grow" frame="all">[m."n"]</text>
      <text left="30" width="30" height="6" frame="all">obok</text>
    </band>)"));
  // A memo column is declared without a width, unlike the text columns of the other tests.
  kit::mem::table rows;
  rows.define({{"n", kit::mem::ftype::memo}});
  rows.create();
  for (const char* s : {"krótki", "bardzo długi tekst, który w trzydziestu milimetrach zajmie kilka wierszy", "x"}) {
    rows.append();
    rows.set("n", std::string(s));
    rows.post();
  }
  auto ds = table_dataset(rows);
  engine e;
  e.set_dataset("m", ds.get());
  prepared_document doc;
  ASSERT_TRUE(e.prepare(t, doc, false));
  std::vector<QRectF> own, beside;
  // Each row prints two texts. The fixed one always reads "obok", so everything else is the
  // growing one, and index i in either list is row i.
  for (const auto& it : doc.page(0)->items) (it.text == "obok" ? beside : own).push_back(it.rect_mm);
  ASSERT_EQ(own.size(), 3u);
  // A short text does not change the height given in the template: growing starts only when the
  // text needs more than its 6 mm.
  EXPECT_DOUBLE_EQ(own[0].height(), 6);
  EXPECT_GT(own[1].height(), 12);  // three lines of 10 pt at least
  // The third row starts exactly where the grown text of the second ends, so the band took the
  // height of its tallest text and left neither a gap nor an overlap.
  EXPECT_DOUBLE_EQ(own[2].top(), own[1].bottom());
  // A text that does not grow keeps its height; the grown one reaches the band's bottom.
  EXPECT_DOUBLE_EQ(beside[1].height(), 6);
}

TEST(report_engine, picture_hooks_get_the_size_and_dpi_and_may_leave_the_picture_empty) {
  auto t = parse(wrap("<page/>", R"(
    <band kind="report-title" height="60">
      <picture name="Szkic1" left="10" top="0" width="44" height="36"/>
      <picture name="dodi_500" left="60" top="0" width="100" height="50"/>
      <picture name="inny" left="0" top="40" width="10" height="10"/>
    </band>)"));
  std::vector<picture_request> asked;
  engine e;
  // The hook's key is not the full name: "szkic" serves the object "Szkic1" in spite of the
  // capital and the digit, and "dodi" serves "dodi_500". The object "inny" matches neither key, so
  // two requests are expected for three pictures.
  e.add_picture_hook("szkic", [&](const picture_request& r) -> std::optional<QImage> {
    asked.push_back(r);
    // Millimetres become pixels by way of inches: 44 / 25.4 * 400 = 692.9 and 36 / 25.4 * 400 =
    // 566.9, rounded to the 693 by 567 checked below.
    QImage img(static_cast<int>(std::lround(r.width_mm / 25.4 * r.dpi_hint)),
               static_cast<int>(std::lround(r.height_mm / 25.4 * r.dpi_hint)), QImage::Format_RGB32);
    img.fill(Qt::red);
    return img;
  });
  // The request is recorded before the picture is declined, so the size and resolution passed can
  // be checked even though nothing gets drawn. An empty answer does not fail the run.
  e.add_picture_hook("dodi", [&](const picture_request& r) -> std::optional<QImage> {
    asked.push_back(r);
    return std::nullopt;
  });
  prepared_document doc;
  ASSERT_TRUE(e.prepare(t, doc, false));
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].name, "Szkic1");
  EXPECT_DOUBLE_EQ(asked[0].width_mm, 44);
  EXPECT_DOUBLE_EQ(asked[0].height_mm, 36);
  EXPECT_EQ(asked[0].dpi_hint, 400);  // small pictures are capped
  EXPECT_EQ(asked[1].dpi_hint, dpi_for_size(100, 50));
  int with_image = 0;
  for (const auto& it : doc.page(0)->items)
    if (it.kind == object_kind::picture && !it.image.isNull()) {
      ++with_image;
      EXPECT_EQ(it.image.size(), QSize(693, 567));
    }
  // Only "Szkic1" ends with an image: one hook declined and the third object had no hook. The
  // image found has the size the hook made, so the engine did not scale it.
  EXPECT_EQ(with_image, 1);
}

TEST(report_engine, the_dpi_rule_of_picture_sizes) {
  struct c {
    double w, h;
    int dpi;
  };
  // The large cases meet at 10,000 pixels a side: 635 mm at 400 dpi and 1000 mm at 254 dpi both
  // give exactly that. Below this size 400 dpi is the ceiling, and a zero width gives the same
  // 400.
  for (auto [w, h, dpi] : {c{44, 36, 400}, c{180, 120, 400}, c{635, 635, 400}, c{1000, 1000, 254}, c{0, 10, 400}})
    EXPECT_EQ(dpi_for_size(w, h), dpi) << w << "x" << h;
}

TEST(report_engine, the_before_print_hook_hides_shows_and_changes_objects) {
  auto t = parse(wrap("<page/>", R"(
    <band kind="report-title" height="20">
      <text name="a" width="20" height="5">[x]</text>
      <text name="b" top="5" width="20" height="5" visible="false">ukryty</text>
      <text name="c" top="10" width="20" height="5">zostaje</text>
    </band>)"));
  engine e;
  // Every variable gets a value, so the text "a" would print "wartość" if the hook did not hide
  // it. Its absence from the page comes from the hook alone.
  e.set_values([](QStringView) { return std::optional<QString>("wartość"); });
  // The hook also sees objects the template marks as not visible, otherwise "b" could not be
  // switched on here. Changes to the reference take effect on the object about to be printed; "c"
  // is left alone and prints as designed.
  e.set_before_print([](object_ref& o) {
    if (o.name == "a") o.visible = false;
    if (o.name == "b") {
      o.visible = true;
      o.text = "pokazany";
    }
  });
  prepared_document doc;
  ASSERT_TRUE(e.prepare(t, doc, false));
  EXPECT_EQ(page_texts(doc, 0), (QStringList{"pokazany", "zostaje"}));
}

TEST(report_engine, fields_unknown_names_escapes_and_formats) {
  auto t = parse(wrap("<page/>", R"(
    <band kind="master-data" name="M" dataset="m" height="40">
      <text width="90" height="5">[[x] [nieznana]|[m."brak"]|[m."pew"]</text>
      <text top="5" width="90" height="5" format="0.0000">[m."pew"]</text>
      <text top="10" width="90" height="5" format="dd.mm.yyyy">[m."data"]</text>
      <text top="15" width="90" height="5">niedomknięte [pole</text>
    </band>)"));
  kit::mem::table rows;
  rows.define({{"pew", kit::mem::ftype::float64}, {"data", kit::mem::ftype::text, 20}});
  rows.create();
  rows.append();
  rows.set("pew", 0.9121);
  // The date is stored as plain text in year-month-day order. The format given on the text object
  // still turns it into 13.05.2013.
  rows.set("data", std::string("2013-05-13"));
  rows.post();
  auto ds = table_dataset(rows);
  engine e;
  e.set_dataset("m", ds.get());
  std::vector<QString> asked;
  // The callback answers nothing and only records what it was asked, which shows the names the
  // engine could not settle by itself.
  e.set_values([&](QStringView v) -> std::optional<QString> {
    asked.push_back(v.toString());
    return std::nullopt;
  });
  prepared_document doc;
  ASSERT_TRUE(e.prepare(t, doc, false));
  // A doubled bracket prints one bracket literally, so "[[x]" gives "[x]". The unknown variable
  // and the missing field each leave an empty place, hence the two bars side by side. The number
  // has a point when unformatted and a comma once a format is given, and a bracket that is never
  // closed stays as written.
  EXPECT_EQ(page_texts(doc, 0), (QStringList{"[x] ||0.9121", "0,9121", "13.05.2013", "niedomknięte [pole"}));
  // The escaped x, the missing field of a known dataset and the unclosed bracket never reach the
  // callback.
  EXPECT_EQ(asked, std::vector<QString>{"nieznana"});  // names are asked as written
}

TEST(report_engine, a_group_header_comes_when_its_condition_changes) {
  auto t = parse(wrap("<page/>", R"(
    <band kind="group-header" for="M" condition="[m.&quot;g&quot;]" height="5"><text width="50" height="5">Grupa [m."g"]</text></band>
    <band kind="master-data" name="M" dataset="m" height="5"><text width="50" height="5">[m."n"]</text></band>
    <band kind="group-footer" for="M" height="5"><text width="50" height="5">koniec grupy</text></band>)"));
  kit::mem::table rows;
  rows.define({{"g", kit::mem::ftype::text, 5}, {"n", kit::mem::ftype::text, 5}});
  rows.create();
  // The group value goes A, A, B. The change at the third row closes the first group and opens the
  // second; the end of the data closes the last one, so each header has its footer.
  for (auto [g, n] : {std::pair{"A", "1"}, {"A", "2"}, {"B", "3"}}) {
    rows.append();
    rows.set("g", std::string(g));
    rows.set("n", std::string(n));
    rows.post();
  }
  auto ds = table_dataset(rows);
  engine e;
  e.set_dataset("m", ds.get());
  prepared_document doc;
  ASSERT_TRUE(e.prepare(t, doc, false));
  EXPECT_EQ(page_texts(doc, 0),
            (QStringList{"Grupa A", "1", "2", "koniec grupy", "Grupa B", "3", "koniec grupy"}));
}

TEST(report_engine, a_group_footer_shows_the_last_row_of_its_group) {
  auto t = parse(wrap("<page/>", R"(
    <band kind="group-header" for="M" condition="[m.&quot;g&quot;]" height="5"><text width="50" height="5">[m."g"]</text></band>
    <band kind="master-data" name="M" dataset="m" height="5"><text width="50" height="5">[m."n"]</text></band>
    <band kind="group-footer" for="M" height="5"><text width="50" height="5">suma [m."n"]</text></band>
    <band kind="footer" for="M" height="5"><text width="50" height="5">razem [m."n"]</text></band>)"));
  kit::mem::table rows;
  rows.define({{"g", kit::mem::ftype::text, 5}, {"n", kit::mem::ftype::text, 5}});
  rows.create();
  // Groups of two, one and two rows. A change of group is known only once the next row has been
  // read, so the footer has to show the row before it: "suma 2" although row 3 is already at hand.
  // The closing footer likewise shows row 5 after the data has run out.
  for (auto [g, n] : {std::pair{"A", "1"}, {"A", "2"}, {"B", "3"}, {"C", "4"}, {"C", "5"}}) {
    rows.append();
    rows.set("g", std::string(g));
    rows.set("n", std::string(n));
    rows.post();
  }
  auto ds = table_dataset(rows);
  engine e;
  e.set_dataset("m", ds.get());
  prepared_document doc;
  ASSERT_TRUE(e.prepare(t, doc, false));
  EXPECT_EQ(page_texts(doc, 0), (QStringList{"A", "1", "2", "suma 2", "B", "3", "suma 3", "C", "4", "5", "suma 5",
                                             "razem 5"}));
}

TEST(report_engine, stop_from_a_callback_ends_the_run) {
  auto t = parse(wrap("<page/>", R"(
    <band kind="master-data" name="M" dataset="m" height="5"><text width="50" height="5">[v]</text></band>)"));
  auto rows = numbers(50);
  auto ds = table_dataset(rows);
  engine e;
  e.set_dataset("m", ds.get());
  int n = 0;
  // The stop is asked for from inside the run, at the third of 50 rows, and the callback still
  // returns a value. The check allows up to three texts, so it does not depend on whether the row
  // in progress is still printed.
  e.set_values([&](QStringView) {
    if (++n == 3) e.stop();
    return std::optional<QString>("v");
  });
  prepared_document doc;
  EXPECT_FALSE(e.prepare(t, doc, false));
  EXPECT_LE(doc.texts().size(), 3);
  // A stopped run reports failure to its caller but does not leave the engine marked as running.
  EXPECT_FALSE(e.running());
}

// Page by page the run gives the pages of the whole document, numbered with the count it
// can only know at the end: a design that prints the count is laid out once without its
// pictures, and the progress goes over both walks; without the count one walk. A sink that
// refuses a page ends the run there.
TEST(report_engine, pages_one_by_one_are_the_pages_of_the_whole_document) {
  // The "%1" in the page footer is a mark of this test, not of the template language. It is
  // replaced before parsing by the total's variable or by nothing, so the two cases differ in that
  // alone.
  const std::string bands = R"(
    <band kind="header" for="M" height="10" reprint-on-new-page="true"><text width="50" height="5">Lp.</text></band>
    <band kind="master-data" name="M" dataset="m" height="10">
      <text width="50" height="5">[m."n"]</text><picture name="szkic" left="60" width="8" height="8"/></band>
    <band kind="page-footer" height="7"><text top="2" width="80" height="5">strona [Page]%1</text></band>)";
  struct przypadek {
    const char* stopka;
    int przejscia;
  };
  for (const auto& c : {przypadek{" z [TotalPages]", 2}, przypadek{"", 1}}) {
    SCOPED_TRACE(c.stopka);
    std::string b = bands;
    b.replace(b.find("%1"), 2, c.stopka);
    auto t = parse(wrap(R"(<page paper="A4" margin-top="10" margin-bottom="10"/>)", b));
    EXPECT_EQ(prints_total_pages(t), c.przejscia == 2);
    auto rows = numbers(60);
    auto ds = table_dataset(rows);
    engine e;
    e.set_dataset("m", ds.get());
    int obrazy = 0;
    e.add_picture_hook("szkic", [&](const picture_request&) -> std::optional<QImage> {
      ++obrazy;
      QImage img(10, 10, QImage::Format_RGB32);
      img.fill(Qt::red);
      return img;
    });
    // The whole document made in one go is the pattern the separate pages are compared with. It
    // asks for 60 pictures, one a row, whether or not the total is printed.
    prepared_document calosc;
    ASSERT_TRUE(e.prepare(t, calosc, false));
    ASSERT_EQ(calosc.page_count(), 3);
    ASSERT_EQ(obrazy, 60);

    obrazy = 0;
    prepared_document po_stronie;  // the pages as they came
    std::vector<std::pair<int64_t, int64_t>> kroki;
    // The sink receives each page as its own to move from, and its true answer lets the run go on.
    // Here it gathers them so that they can be compared by index.
    const auto do_dokumentu = [&](prepared_page&& pg) {
      po_stronie.append(std::move(pg));
      return true;
    };
    // The progress callback gets the steps done and the steps in all, and also answers whether to
    // go on.
    ASSERT_TRUE(e.prepare_pages(t, do_dokumentu, [&](int64_t n, int64_t z) {
      kroki.emplace_back(n, z);
      return true;
    }));
    EXPECT_EQ(obrazy, 60) << "the laying-out walk draws no picture";
    ASSERT_EQ(po_stronie.page_count(), 3);
    for (int p = 0; p < 3; ++p) {
      // The compared texts include the footer, so a wrong total on the pages handed out early
      // would show here. The loop below adds the places and pictures, object by object and in the
      // same order.
      EXPECT_EQ(page_texts(po_stronie, p), page_texts(calosc, p)) << p;
      ASSERT_EQ(po_stronie.page(p)->items.size(), calosc.page(p)->items.size()) << p;
      for (size_t i = 0; i < calosc.page(p)->items.size(); ++i) {
        EXPECT_EQ(po_stronie.page(p)->items[i].rect_mm, calosc.page(p)->items[i].rect_mm) << p << " " << i;
        EXPECT_EQ(po_stronie.page(p)->items[i].image, calosc.page(p)->items[i].image) << p << " " << i;
      }
    }
    // One step a row and walk: 120 with the total printed, 60 without. The steps run from 1
    // without a jump, and the second number is the full 120 from the very first call, so progress
    // does not start over at the second walk.
    const int64_t wiersze = 60 * c.przejscia;
    ASSERT_EQ(kroki.size(), static_cast<size_t>(wiersze));
    for (size_t i = 0; i < kroki.size(); ++i) EXPECT_EQ(kroki[i], std::make_pair(int64_t(i) + 1, wiersze)) << i;

    // The laying-out walk's pages, to whoever measures them: the places without pictures.
    int mierzone = 0, puste_obrazy = 0;
    // The fourth argument receives the pages of the laying-out walk. Three come in both cases, so
    // passing it brings that walk about even when the design prints no total. The picture objects
    // are there with their places, 60 of them, but hold no image.
    ASSERT_TRUE(e.prepare_pages(t, [](prepared_page&&) { return true; }, {}, [&](prepared_page&& pg) {
      ++mierzone;
      for (const auto& it : pg.items) puste_obrazy += it.kind == object_kind::picture && it.image.isNull();
      return true;
    }));
    EXPECT_EQ(mierzone, 3);
    EXPECT_EQ(puste_obrazy, 60);

    // Refused at the second page: the run ends there.
    int dane = 0;
    // The first page makes the counter 1 and is accepted, the second makes it 2 and is refused.
    // The count staying at 2 shows that the third page was never offered.
    EXPECT_FALSE(e.prepare_pages(t, [&](prepared_page&&) { return ++dane < 2; }));
    EXPECT_EQ(dane, 2);
    EXPECT_FALSE(e.running());
  }
}

TEST(report_engine, a_page_paints_its_objects_where_the_template_puts_them) {
  auto t = parse(wrap(R"(<page width="100" height="50" margin-left="0" margin-top="0"/>)", R"(
    <band kind="report-title" height="50">
      <rect left="10" top="10" width="20" height="10" fill="#ff0000"/>
      <line x1="50" y1="0" x2="50" y2="50" width="1"/>
    </band>)"));
  engine e;
  prepared_document doc;
  ASSERT_TRUE(e.prepare(t, doc, false));
  QImage img(200, 100, QImage::Format_RGB32);  // 2 px per mm
  img.fill(Qt::white);
  {
    // The painter lives in a block of its own so that it has finished with the image before the
    // pixels are read.
    QPainter p(&img);
    doc.paint_page(0, p, QRectF(0, 0, 200, 100));
  }
  // Pixels are twice the millimetres: (40, 30) is the point 20, 15 mm, the middle of the filled
  // rectangle. (10, 10) is 5, 5 mm, outside it, and (100, 50) lies on the vertical line at 50 mm.
  EXPECT_EQ(img.pixelColor(40, 30), QColor(Qt::red));
  EXPECT_EQ(img.pixelColor(10, 10), QColor(Qt::white));
  EXPECT_EQ(img.pixelColor(100, 50), QColor(Qt::black));
}

// An <img> in an HTML text put any local file into the page (and so into the PDF): from the
// template, or from a printed data value. A text loads no picture; a picture object of the
// template still draws its own.
TEST(report_engine, an_html_text_draws_no_picture_from_a_local_file) {
  QTemporaryDir dir;
  QImage czerwony(40, 40, QImage::Format_RGB32);
  czerwony.fill(Qt::red);
  const QString plik = dir.filePath("tajny.png");
  // The picture must really be on disk, otherwise the page would stay without red whatever the
  // engine did.
  ASSERT_TRUE(czerwony.save(plik));
  // Sizes in the layout's units, 0.01 mm: 40 mm, 80 pixels of the page drawn below.
  const std::string img = "<img src=\"" + plik.toStdString() + "\" width=\"4000\" height=\"4000\">";
  // Inside the template the tag is the content of a text element, so its brackets and quotes are
  // escaped to keep the XML parser from taking it for an element. The engine then gets the tag
  // back as text.
  const auto escaped = [](std::string s) {
    std::string o;
    for (const char c : s) o += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '"' ? "&quot;" : std::string(1, c);
    return o;
  };
  auto t = parse(wrap(R"(<page width="100" height="50" margin-left="0" margin-top="0"/>)", R"(
    <band kind="master-data" name="M" dataset="m" height="50">
      <text left="0" top="0" width="48" height="48" html="true">)" + escaped(img) + R"(</text>
      <text left="50" top="0" width="48" height="48" html="true">[m."v"]</text>
    </band>)"));
  kit::mem::table rows;
  rows.define({{"v", kit::mem::ftype::text, 500}});
  rows.create();
  rows.append();
  // This value goes straight into the table and never through the XML parser, so it is not
  // escaped.
  rows.set("v", "<img src=\"file://" + plik.toStdString() + "\" width=\"4000\" height=\"4000\">");
  rows.post();
  auto ds = table_dataset(rows);
  engine e;
  e.set_dataset("m", ds.get());
  prepared_document doc;
  ASSERT_TRUE(e.prepare(t, doc, false));
  QImage strona(200, 100, QImage::Format_RGB32);
  strona.fill(Qt::white);
  {
    QPainter p(&strona);
    doc.paint_page(0, p, QRectF(0, 0, 200, 100));
  }
  int czerwone = 0;
  for (int y = 0; y < strona.height(); ++y)
    for (int x = 0; x < strona.width(); ++x) czerwone += strona.pixelColor(x, y) == QColor(Qt::red);
  // One picture drawn at full size would give 80 by 80, or 6400, red pixels, so the limit of 20 is
  // far below even a small part of it.
  EXPECT_LT(czerwone, 20) << "a local file drawn by an HTML text";
}

}  // namespace
