// Outputs of a prepared document other than PDF, each opened by its peer: pictures by
// ImageMagick's identify, workbooks by openpyxl and LibreOffice, ODT, DOCX and RTF by
// LibreOffice converted back to text; the saved form of the pages loads back unchanged.
#include <QPainter>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>

#include "kit/io/process.h"
#include "kit/report/engine.h"
#include "kit/report/export.h"
#include "support/test_support.h"

namespace {

using namespace kit::report;
namespace fs = std::filesystem;

// The first argument is the program and the rest are passed to it, so args must not be empty. A
// program that ends with a non-zero code gives an empty string, so a failed tool shows up as
// missing text in the test that called it.
std::string run(const std::vector<std::string>& args) {
  const auto r = kit::io::run(args.front(), {args.begin() + 1, args.end()}, std::chrono::minutes(3), true);
  return r.exit_code == 0 ? r.out : std::string();
}

// Two A4 pages: a framed title with Polish letters, a table of three rows, a picture.
prepared_document document() {
  // The summary band starts a new page, so the title, the picture and the three rows stay on page
  // 1 and the summary comes out on page 2 as "Strona 2 z 2". The tests below rely on both.
  auto t = report_template::parse(R"(<report format="report">
    <page paper="A4" double-pass="true"/>
    <band kind="report-title" height="30">
      <text width="150" height="8" size="14" bold="true" frame="all">Zestawienie działek Żółwiowa</text>
      <picture name="mapa" left="160" width="30" height="20"/>
    </band>
    <band kind="master-data" name="M" dataset="d" height="7">
      <text width="30" height="7" frame="all">[d."nr"]</text>
      <text left="30" width="60" height="7" frame="all">[d."pow"] ha</text>
    </band>
    <band kind="report-summary" height="10" start-new-page="true"><text width="100" height="8">Strona [Page] z [TotalPages]</text></band>
  </report>)");
  EXPECT_TRUE(t);
  // A cursor over three made-up rows, 12/1 to 12/3. Moving reports success even past the last row,
  // so the end is told by eof() alone; first() goes back to row 0, so the rows can be read again.
  struct rows : dataset {
    int i = 0;
    bool first() override { return (i = 0), true; }
    bool next() override { return ++i, true; }
    bool prior() override { return --i, true; }
    bool eof() const override { return i >= 3; }
    QString field(QStringView n) const override {
      if (n == u"nr") return QStringLiteral("12/%1").arg(i + 1);
      // "500" is joined on after arg() because "%1500" would be taken as place marker %15 followed
      // by "00". For i = 0 this gives "0.1" + "500" = "0.1500".
      return QStringLiteral("0.%1").arg(i + 1) + "500";
    }
  } d;
  // The engine is given a bare pointer to d, so d has to live until prepare() is done. Both are
  // gone when the document reaches the test, which works on the prepared pages alone.
  engine e;
  e.set_dataset("d", &d);
  e.add_picture_hook("mapa", [](const picture_request&) {
    QImage img(60, 40, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    return std::optional<QImage>(img);
  });
  prepared_document doc;
  e.prepare(*t, doc, false);
  return doc;
}

TEST(report_saved_pages, load_back_with_edits_pictures_and_sizes) {
  auto doc = document();
  ASSERT_EQ(doc.page_count(), 2);
  // The edit is made before save() and its words are not in the template, so finding them after
  // load() shows that the prepared text itself was saved.
  doc.page(0)->items[0].text = "Tekst poprawiony ręcznie";
  const auto back = prepared_document::load(doc.save());
  ASSERT_TRUE(back) << back.error().text;
  EXPECT_EQ(back->texts(), doc.texts());
  EXPECT_TRUE(back->texts().contains("Tekst poprawiony ręcznie"));
  ASSERT_EQ(back->page_count(), 2);
  EXPECT_EQ(back->page_size_mm(1), QSizeF(210, 297));
  ASSERT_EQ(back->page(0)->items.size(), doc.page(0)->items.size());
  for (size_t i = 0; i < doc.page(0)->items.size(); ++i) {
    const auto& a = doc.page(0)->items[i];
    const auto& b = back->page(0)->items[i];
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.rect_mm, b.rect_mm);
    EXPECT_EQ(a.bold, b.bold);
    EXPECT_EQ(a.frame.any(), b.frame.any());
    EXPECT_EQ(a.image.size(), b.image.size());
  }
  // The same pixels on paper.
  EXPECT_EQ(page_image(*back, 0, 50), page_image(doc, 0, 50));
  // Refused in turn: empty input, an array where an object is due, a different format name, and
  // the right format with a page of zero width.
  for (const char* bad : {"", "[]", "{\"format\":\"inny\"}", "{\"format\":\"prepared-report\",\"pages\":[{\"w\":0}]}"})
    EXPECT_FALSE(prepared_document::load(bad)) << bad;
}

TEST(report_images, files_have_the_asked_size_and_resolution) {
  dira::test::temp_dir dir;
  const auto doc = document();
  struct przypadek {
    image_format format;
    const char* name;
    const char* identify;
  } cases[] = {{image_format::png, "r.png", "PNG"}, {image_format::jpeg, "r.jpg", "JPEG"}, {image_format::tiff, "r.tif", "TIFF"}};
  for (const auto& c : cases) {
    const auto files = export_images(doc, dir / c.name, {.format = c.format, .pages = "1", .dpi = 150});
    ASSERT_EQ(files.size(), 1u) << c.name;
    // identify is told to answer in pixels per inch because PNG keeps its resolution per metre.
    // 150 dpi is about 5906 pixels per metre, which reads back as 150.01, hence the tolerance on
    // dpi below.
    const std::string info =
        run({"identify", "-units", "PixelsPerInch", "-format", "%m %w %h %x", files[0].string()});
    // A4 at 150 dpi: 1240 x 1754 pixels.
    char format[16] = {};
    int w = 0, h = 0;
    double dpi = 0;
    // If identify fails, info is empty and sscanf does not return 4, so the test stops before it
    // compares values that were never read. %15s leaves room in format for the closing zero.
    ASSERT_EQ(std::sscanf(info.c_str(), "%15s %d %d %lf", format, &w, &h, &dpi), 4) << c.name << ": " << info;
    EXPECT_STREQ(format, c.identify);
    EXPECT_EQ(w, 1240);
    EXPECT_EQ(h, 1754);
    EXPECT_NEAR(dpi, 150, 0.5) << c.name;
  }
  // Every page its own numbered file; one picture of both pages one under the other.
  const auto both = export_images(doc, dir / "s.png", {.dpi = 30});
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[1].filename(), "s_2.png");
  const auto one = export_images(doc, dir / "razem.png", {.dpi = 30, .separate_files = false});
  ASSERT_EQ(one.size(), 1u);
  // A4's 297 mm at 30 dpi are 350.8, rounded to 351 pixels; two pages stacked give 702.
  EXPECT_EQ(QImage(QString::fromStdString(one[0].string())).height(), 2 * 351);
  // Cropped to what is drawn: far smaller than the page.
  const auto cropped = export_images(doc, dir / "c.png", {.pages = "2", .dpi = 100, .crop_to_content = true});
  ASSERT_EQ(cropped.size(), 1u);
  // 827 pixels are the page's 210 mm at 100 dpi. Page 2 holds just the summary text, whose box is
  // 100 mm or 394 pixels wide, so the cropped picture stays under half the page, 413.
  EXPECT_LT(QImage(QString::fromStdString(cropped[0].string())).width(), 827 / 2);
}

TEST(report_images, page_ranges) {
  struct przypadek {
    const char* text;
    std::optional<std::vector<int>> pages;
  } cases[] = {{"", std::vector<int>{0, 1, 2}},    {"1", std::vector<int>{0}},      {"2-3", std::vector<int>{1, 2}},
               {"1, 3", std::vector<int>{0, 2}}, {"2-9", std::vector<int>{1, 2}}, {"0", std::nullopt},
               {"3-1", std::nullopt},            {"x", std::nullopt}};
  // The text counts pages from 1 and the result from 0, here for a document of 3 pages. An empty
  // text means the whole document, and an end past the last page is cut back, so "2-9" gives {1,
  // 2}. Page 0, a range that runs backwards and letters are refused.
  for (const auto& c : cases) EXPECT_EQ(page_range(c.text, 3), c.pages) << c.text;
}

TEST(report_tables, csv_text_and_html_keep_the_rows) {
  dira::test::temp_dir dir;
  const auto doc = document();
  ASSERT_TRUE(export_csv(doc, dir / "r.csv"));
  const std::string csv = dira::test::read_file(dir / "r.csv");
  // The title stands in a row of its own straight before the data: the picture beside it leaves no
  // empty field or row behind.
  EXPECT_NE(csv.find("Zestawienie działek Żółwiowa\r\n12/1;0.1500 ha\r\n12/2;0.2500 ha\r\n12/3;0.3500 ha\r\n"),
            std::string::npos)
      << csv;
  EXPECT_NE(csv.find("Strona 2 z 2"), std::string::npos);
  ASSERT_TRUE(export_text(doc, dir / "r.txt"));
  // 2 mm make one character, so 40 mm is column 20: "12/2" fills columns 5 to 8 and 11 spaces
  // follow it before the area.
  const std::string txt = dira::test::read_file(dir / "r.txt");
  // The page's margin is 10 mm and the area column begins 30 mm further: 5 and 20 characters.
  EXPECT_NE(txt.find("\n     12/2           0.2500 ha\n"), std::string::npos) << txt;
  EXPECT_NE(txt.find("\f     Strona 2 z 2"), std::string::npos) << txt;
  ASSERT_TRUE(export_html(doc, dir / "r.html"));
  const std::string html = dira::test::read_file(dir / "r.html");
  EXPECT_NE(html.find("Zestawienie działek Żółwiowa"), std::string::npos);
  EXPECT_NE(html.find("data:image/png;base64,"), std::string::npos);
  EXPECT_EQ(std::count(html.begin(), html.end(), '\n') > 10, true);
  prepared_document empty;
  EXPECT_FALSE(export_csv(empty, dir / "e.csv"));
}

// An HTML text's <img src="/local/file"> (and file://, a table's background) went into the
// HTML export as it stood (4 of them), so that opening the file loaded the surveyor's files.
// The pictures of the export are its picture objects, embedded; its texts name no file.
TEST(report_tables, the_html_export_names_no_local_file) {
  prepared_page strona;
  strona.size_mm = QSizeF(210, 297);
  prepared_item t;
  t.rect_mm = QRectF(10, 10, 150, 40);
  t.html = true;
  // Samples of how markup can name a file: an img with a plain path and with a file URL,
  // background attributes on a table and on its cell, and url() in a style.
  t.text = QStringLiteral(
      "<b>Wezwanie</b> <img src=\"/etc/dira_tajny.png\"><img src=\"file:///home/geodeta/skan.png\">"
      "<table background=\"/home/geodeta/tlo.png\"><tr><td background=\"/home/geodeta/tlo2.png\">komórka</td></tr></table>"
      "<span style=\"background-image:url(/home/geodeta/css.png)\">dalej</span>");
  strona.items.push_back(t);
  prepared_item obraz;
  obraz.kind = object_kind::picture;
  obraz.rect_mm = QRectF(10, 60, 30, 20);
  obraz.image = QImage(6, 4, QImage::Format_RGB32);
  obraz.image.fill(Qt::blue);
  strona.items.push_back(obraz);
  prepared_document doc;
  doc.append(strona);
  dira::test::temp_dir dir;
  ASSERT_TRUE(export_html(doc, dir / "r.html"));
  const std::string html = dira::test::read_file(dir / "r.html");
  for (const char* zle : {"/etc/dira_tajny.png", "file://", "/home/geodeta", "background=", "url("})
    EXPECT_EQ(html.find(zle), std::string::npos) << zle << " in " << html;
  EXPECT_NE(html.find("Wezwanie"), std::string::npos);
  EXPECT_NE(html.find("komórka"), std::string::npos);
  EXPECT_NE(html.find("dalej"), std::string::npos);
  // The picture object is the one src there is, embedded.
  size_t srcs = 0;
  for (size_t at = html.find("src="); at != std::string::npos; at = html.find("src=", at + 1)) {
    ++srcs;
    // 27 is the length of the expected prefix, so compare() looks at the start of the address and
    // not at the picture's data after it.
    EXPECT_EQ(html.compare(at, 27, "src=\"data:image/png;base64,"), 0) << html.substr(at, 40);
  }
  EXPECT_EQ(srcs, 1u);
}

TEST(report_tables, xlsx_opens_in_openpyxl_and_libreoffice) {
  dira::test::temp_dir dir;
  const auto doc = document();
  const auto file = dir / "r.xlsx";
  ASSERT_TRUE(export_xlsx(doc, file));
  // The script prints the non-empty cells row by row, joined with "|", then a line with whether
  // cells are merged, the number of files under xl/media/ and the number of row breaks. If
  // openpyxl cannot open the workbook, run() gives an empty string and both checks below fail.
  const std::string cells = run({"/usr/bin/python3", "-c",
                                 "import openpyxl,sys\n"
                                 "ws=openpyxl.load_workbook(sys.argv[1]).active\n"
                                 "print('|'.join(str(c.value) for r in ws.iter_rows() for c in r if c.value))\n"
                                 "import zipfile\n"
                                 "media=[n for n in zipfile.ZipFile(sys.argv[1]).namelist() if n.startswith('xl/media/')]\n"
                                 "print(len(ws.merged_cells.ranges)>0, len(media), len(ws.row_breaks.brk))",
                                 file.string()});
  EXPECT_NE(cells.find("Zestawienie działek Żółwiowa|12/1|0.1500 ha|12/2|0.2500 ha|12/3|0.3500 ha|Strona 2 z 2"),
            std::string::npos)
      << cells;
  EXPECT_NE(cells.find("True 1 1"), std::string::npos) << cells;  // merged title, the picture, one page break
  if (!kit::io::find_program("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  // A profile of its own in the temporary folder keeps this run apart from the user's settings and
  // from a LibreOffice already open, which could otherwise take over the request.
  const auto r = kit::io::run("soffice",
                              {"-env:UserInstallation=file://" + (dir / "lo").string(), "--headless", "--convert-to",
                               "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", (dir / "csv").string(), file.string()},
                              std::chrono::minutes(3), true);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string csv = dira::test::read_file(dir / "csv" / "r.csv");
  EXPECT_NE(csv.find("12/3"), std::string::npos) << csv;
  EXPECT_NE(csv.find("Zestawienie działek Żółwiowa"), std::string::npos) << csv;
}

// The words of a text, in order.
std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> out;
  std::string w;
  // The added space closes the last word. Splitting byte by byte does not break Polish letters,
  // because the separators are ASCII and no byte of a multi-byte UTF-8 character has such a value.
  for (char c : s + " ") {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f') {
      if (!w.empty()) out.push_back(w);
      w.clear();
    } else {
      w += c;
    }
  }
  // The text file's byte-order mark, on the first word or on a line of its own.
  if (!out.empty() && out.front().rfind("\xEF\xBB\xBF", 0) == 0) out.front().erase(0, 3);
  // A mark alone on its line was taken for a word and is an empty string once its three bytes are
  // cut off; left in, it would shift the comparison by one.
  if (!out.empty() && out.front().empty()) out.erase(out.begin());
  return out;
}

TEST(report_office, odt_docx_rtf_and_xls_open_in_libreoffice_with_the_same_words) {
  if (!office_available()) GTEST_SKIP() << "LibreOffice is not installed";
  dira::test::temp_dir dir;
  const auto doc = document();
  ASSERT_TRUE(export_csv(doc, dir / "wzor.csv"));
  // The expected words come from the document itself. Comparing words rather than lines leaves the
  // formats free in how they wrap, indent and part the cells.
  std::vector<std::string> expected;
  for (const QString& t : doc.texts())
    for (auto& w : words(t.toStdString())) expected.push_back(w);
  ASSERT_TRUE(export_odt(doc, dir / "r.odt"));
  ASSERT_TRUE(export_office(doc, dir / "r.docx", office_format::docx));
  ASSERT_TRUE(export_office(doc, dir / "r.rtf", office_format::rtf));
  ASSERT_TRUE(export_office(doc, dir / "r.xls", office_format::xls));
  // Each input has its own output folder, since LibreOffice names the result after the base name
  // and the three would otherwise all be r.txt in one place.
  for (const char* name : {"r.odt", "r.docx", "r.rtf"}) {
    const auto r = kit::io::run("soffice",
                                {"-env:UserInstallation=file://" + (dir / "lo").string(), "--headless", "--convert-to",
                                 "txt:Text (encoded):UTF8", "--outdir", (dir / name).string() + ".d", (dir / name).string()},
                                std::chrono::minutes(3), true);
    ASSERT_EQ(r.exit_code, 0) << name << r.err;
    const std::string txt = dira::test::read_file(dir / (std::string(name) + ".d") / "r.txt");
    EXPECT_EQ(words(txt), expected) << name << ":\n" << txt;
  }
  const auto r = kit::io::run("soffice",
                              {"-env:UserInstallation=file://" + (dir / "lo").string(), "--headless", "--convert-to",
                               "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", (dir / "xls").string(), (dir / "r.xls").string()},
                              std::chrono::minutes(3), true);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(dira::test::read_file(dir / "xls" / "r.csv").find("0.3500 ha"), std::string::npos);
}

TEST(report_office, no_libreoffice_means_no_file) {
  dira::test::temp_dir dir;
  const auto doc = document();
  // PATH belongs to the whole process, so it is kept here and put back before anything is checked;
  // the tests that follow need it to find their tools.
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", QByteArray("/nonexistent"));
  const bool ok = export_office(doc, dir / "r.docx", office_format::docx);
  qputenv("PATH", path);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(fs::exists(dir / "r.docx"));
}

// A landscape list whose second row has no land-register number: every output keeps the value
// after the empty cell under its header, and the page's orientation.
prepared_document landscape_list() {
  // Header and data cells share their left edges, 0, 10, 40, 100 and 130 mm, and touch without
  // gaps, which gives a grid of five columns.
  auto t = report_template::parse(R"(<report format="report">
    <page paper="A4" orientation="landscape"/>
    <band kind="header" for="M" height="8">
      <text width="10" height="8" frame="all">Lp.</text>
      <text left="10" width="30" height="8" frame="all">Nr działki</text>
      <text left="40" width="60" height="8" frame="all">Księga wieczysta</text>
      <text left="100" width="30" height="8" frame="all">JR</text>
      <text left="130" width="30" height="8" frame="all" halign="right">Pow. ha</text>
    </band>
    <band kind="master-data" name="M" dataset="d" height="6">
      <text width="10" height="6" frame="all">[Line]</text>
      <text left="10" width="30" height="6" frame="all">[d."nr"]</text>
      <text left="40" width="60" height="6" frame="all">[d."kw"]</text>
      <text left="100" width="30" height="6" frame="all">[d."jr"]</text>
      <text left="130" width="30" height="6" frame="all" halign="right">[d."pow"]</text>
    </band>
  </report>)");
  EXPECT_TRUE(t);
  struct rows : dataset {
    int i = 0;
    bool first() override { return (i = 0), true; }
    bool next() override { return ++i, true; }
    bool prior() override { return --i, true; }
    bool eof() const override { return i >= 2; }
    QString field(QStringView n) const override {
      if (n == u"nr") return QStringLiteral("21/%1").arg(i + 1);
      // The second row answers with a null string, so its cell is framed but has no text; the
      // values after it are the ones that could slip a column to the left.
      if (n == u"kw") return i == 0 ? QStringLiteral("KR1P/00012345/6") : QString();
      if (n == u"jr") return QStringLiteral("G%1").arg(i + 1);
      // The space groups thousands: the CSV keeps it as it stands, while the workbook is expected
      // to hold the number 1234.5.
      return i == 0 ? QStringLiteral("0.1500") : QStringLiteral("1 234.5000");
    }
  } d;
  engine e;
  e.set_dataset("d", &d);
  prepared_document doc;
  e.prepare(*t, doc, false);
  return doc;
}

// An OpenDocument text as "W H" (mm) of its first page layout, then per table row the texts of its
// cells prefixed with their first grid column ("2:G2").
constexpr const char* odt_rows = R"(import sys, zipfile, xml.etree.ElementTree as E
T='{urn:oasis:names:tc:opendocument:xmlns:table:1.0}'
S='{urn:oasis:names:tc:opendocument:xmlns:style:1.0}'
F='{urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0}'
z=zipfile.ZipFile(sys.argv[1])
st=E.fromstring(z.read('styles.xml'))
masters={m.get(S+'name'):m.get(S+'page-layout-name') for m in st.iter(S+'master-page')}
lay={l.get(S+'name'):l.find(S+'page-layout-properties') for l in st.iter(S+'page-layout')}
p=lay[masters.get('Standard') or next(iter(masters.values()))]
mm=lambda v: float(v[:-2])*{'mm':1,'cm':10,'in':25.4,'pt':25.4/72}[v[-2:]]
print('%.1f %.1f'%(mm(p.get(F+'page-width')), mm(p.get(F+'page-height'))))
for r in E.fromstring(z.read('content.xml')).iter(T+'table-row'):
  c=0; out=[]
  for cell in r:
    n=int(cell.get(T+'number-columns-repeated','1'))
    txt=' '.join(''.join(x.itertext()) for x in cell)
    if cell.tag==T+'table-cell' and txt: out.append('%d:%s'%(c,txt))
    c+=n*int(cell.get(T+'number-columns-spanned','1')) if cell.tag==T+'table-cell' and n==1 else n
  print('|'.join(out))
)";

int column_of(const std::string& rows, const std::string& text) {
  // An entry is closed by "|" or, as the last of its row, by a line end. With the closing sign in
  // the search, "JR" does not match a longer text that begins the same.
  const auto at = rows.find(":" + text + "|") != std::string::npos ? rows.find(":" + text + "|") : rows.find(":" + text + "\n");
  if (at == std::string::npos) return -1;
  // Goes back from the colon to the separator before the entry. In "0:2|3:G2|" the text "G2" has
  // "|" before its 3; stoi reads the 3 and stops at the colon, although the substring may run on.
  const auto start = rows.find_last_of("|\n", at);
  return std::stoi(rows.substr(start == std::string::npos ? 0 : start + 1, at));
}

TEST(report_columns, an_empty_cell_keeps_the_values_after_it_under_their_headers_in_every_output) {
  dira::test::temp_dir dir;
  const auto doc = landscape_list();
  ASSERT_EQ(doc.page_count(), 1);

  ASSERT_TRUE(export_csv(doc, dir / "r.csv"));
  // The empty cell shows as two semicolons side by side in "21/2;;G2", which keeps G2 in the
  // fourth field, under JR.
  EXPECT_EQ(dira::test::read_file(dir / "r.csv"),
            "Lp.;Nr działki;Księga wieczysta;JR;Pow. ha\r\n1;21/1;KR1P/00012345/6;G1;0.1500\r\n2;21/2;;G2;1 234.5000\r\n");

  ASSERT_TRUE(export_xlsx(doc, dir / "r.xlsx"));
  // The script looks cells up by value and compares their columns. 0.15, 1234.5 and 2 are asked
  // for as numbers, so if they were stored as text, the lookup would fail and sheet would be
  // empty.
  const std::string sheet = run({"/usr/bin/python3", "-c",
                                 "import openpyxl,sys\n"
                                 "ws=openpyxl.load_workbook(sys.argv[1]).active\n"
                                 "at={c.value:(c.column,c.number_format) for r in ws.iter_rows() for c in r if c.value is not None}\n"
                                 "print(at['JR'][0]==at['G2'][0], at['Pow. ha'][0]==at[1234.5][0], at[0.15][1], at[1234.5][1],"
                                 " at['Lp.'][0]==at[2][0], ws.page_setup.orientation, ws.page_setup.paperSize)",
                                 (dir / "r.xlsx").string()});
  EXPECT_EQ(sheet, "True True 0.0000 #,##0.0000 True landscape 9\n");

  ASSERT_TRUE(export_odt(doc, dir / "r.odt"));
  // The ODT is checked even where LibreOffice is missing; the other two join the list when it is
  // there to make and convert them.
  std::vector<std::pair<std::string, fs::path>> documents{{"odt", dir / "r.odt"}};
  if (office_available()) {
    ASSERT_TRUE(export_office(doc, dir / "r.docx", office_format::docx));
    ASSERT_TRUE(export_office(doc, dir / "r.rtf", office_format::rtf));
    // Read back by LibreOffice as OpenDocument: the table and the page it made of each.
    for (const char* name : {"r.docx", "r.rtf"}) {
      const auto r = kit::io::run("soffice",
                                  {"-env:UserInstallation=file://" + (dir / "lo").string(), "--headless", "--convert-to",
                                   "odt", "--outdir", (dir / name).string() + ".d", (dir / name).string()},
                                  std::chrono::minutes(3), true);
      ASSERT_EQ(r.exit_code, 0) << name << r.err;
      documents.push_back({name, dir / (std::string(name) + ".d") / "r.odt"});
    }
  }
  for (const auto& [name, file] : documents) {
    SCOPED_TRACE(name);
    const std::string rows = run({"/usr/bin/python3", "-c", odt_rows, file.string()});
    ASSERT_FALSE(rows.empty());
    double w = 0, h = 0;
    ASSERT_EQ(std::sscanf(rows.c_str(), "%lf %lf", &w, &h), 2) << rows;
    // The 1 mm allows for lengths rounded in inches or points on the way through another format.
    EXPECT_NEAR(w, 297, 1) << rows;
    EXPECT_NEAR(h, 210, 1) << rows;
    // column_of() gives -1 for a text it does not find, so without this check JR and G2 both
    // missing would pass as equal.
    EXPECT_GE(column_of(rows, "JR"), 0) << rows;
    EXPECT_EQ(column_of(rows, "G2"), column_of(rows, "JR")) << rows;
    EXPECT_EQ(column_of(rows, "1 234.5000"), column_of(rows, "Pow. ha")) << rows;
    EXPECT_EQ(column_of(rows, "KR1P/00012345/6"), column_of(rows, "Księga wieczysta")) << rows;
  }
}

}  // namespace
