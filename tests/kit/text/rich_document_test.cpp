/*
 * Builds small letters in code, takes them through merging, appending, storage, PDF export and
 * page rendering, and checks the outcome in the underlying QTextDocument or in the text that
 * outside programs read back. letter_template and letter_with_table supply the documents, while
 * format_of and shape_of reduce a document to the few properties that are compared. The fixture
 * provides a temporary folder for pictures and PDFs. In the RTF tests the checks that need
 * LibreOffice come last, so the written RTF is still examined where it is not installed.
 */
#include "kit/text/rich_document.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextList>
#include <QTextTable>

#include <chrono>
#include <map>
#include <string>

#include "kit/io/process.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace Qt::StringLiterals;
using kit::text::rich_document;
using mv = rich_document::merge_value;

/// "Szanowny Pan <nazwa>," in bold, the address field, a line in italic; a header with the
/// work number and a footer with the date.
void letter_template(rich_document& d) {
  // A cursor on the empty body starts at its beginning and moves along with each insertion, so the
  // order of the calls is the order of the text.
  QTextCursor c(&d.body());
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  c.insertText(u"Szanowny Pan "_s, bold);
  // No format is passed here: the field takes over the bold of the text just inserted at the
  // cursor, and the merge test relies on this when it expects the filled-in name to be bold.
  rich_document::insert_field(c, u"nazwa"_s, u"imię nazwisko"_s);
  c.insertText(u","_s);
  c.insertBlock();
  rich_document::insert_field(c, u"adres"_s, u"adres"_s);
  c.insertBlock();
  QTextCharFormat italic;
  italic.setFontItalic(true);
  c.insertText(u"Zawiadamiam o czynnościach"_s, italic);
  QTextCursor h(&d.header());
  h.insertText(u"Praca "_s);
  rich_document::insert_field(h, u"nr_pracy"_s, u"numer pracy"_s);
  QTextCursor f(&d.footer());
  rich_document::insert_field(f, u"akt_data"_s, u"aktualna data"_s);
}

// Runs a program for at most 60 seconds and gives its standard output. A non-zero exit code gives
// an empty string, so a failed tool shows up in the callers as text that was not found.
std::string run_text(const std::string& program, const std::vector<std::string>& args) {
  const auto r = kit::io::run(program, args, std::chrono::seconds(60), true);
  return r.exit_code == 0 ? r.out : std::string();
}

/// The format of the first fragment holding `text`.
std::optional<QTextCharFormat> format_of(const QTextDocument& d, const QString& text) {
  // A fragment is a run of characters with one format, so the text looked for must lie within a
  // single run; a phrase that changes format halfway is not found. The walk over blocks also
  // enters table cells.
  for (QTextBlock b = d.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().text().contains(text)) return it.fragment().charFormat();
  // Callers must assert the result before they use it, since text that is absent gives no format.
  return std::nullopt;
}

class rich_document_test : public ::testing::Test {
 protected:
  // GoogleTest creates a new fixture object for each test, so files written by one test are not
  // seen by another.
  dira::test::temp_dir tmp;
};

// Uses two documents: d carries a merged picture and an unusual page, t carries unmerged fields.
// They are stored separately because merging d removes its remaining fields.
TEST_F(rich_document_test, native_round_trip_keeps_page_parts_fields_and_pictures) {
  rich_document d;
  letter_template(d);
  // Sizes are in twips, 1440 to the inch: 16838 by 11906 is A4 in landscape. Four different
  // margins make a mix-up between sides visible.
  d.page = {.width_tw = 16838, .height_tw = 11906, .left_tw = 1440, .right_tw = 720, .top_tw = 900, .bottom_tw = 1000};
  QImage img(40, 20, QImage::Format_RGB32);
  img.fill(Qt::blue);
  img.save(QString::fromStdString((tmp / "a.png").string()));
  QTextCursor c(&d.body());
  c.movePosition(QTextCursor::End);
  rich_document::insert_field(c, u"obrazek"_s, u"Dira"_s);
  d.merge([&](QStringView n) -> std::optional<mv> {
    if (n == u"obrazek") return mv{.kind = mv::kinds::image, .image = tmp / "a.png", .width_tw = 1500, .height_tw = 750};
    return std::nullopt;  // the test only fills the picture: the other fields are gone
  });
  // Put the fields back after the picture was merged.
  rich_document t;
  letter_template(t);
  // These bytes are loaded twice below, once to look at the fields as stored and once to merge
  // them.
  const QByteArray bytes = t.save();
  EXPECT_TRUE(bytes.startsWith(R"({"format":"rich-document","version":1)"));

  rich_document back;
  ASSERT_TRUE(back.load(bytes));
  // Names come in the order header, body, footer, not in the order of insertion: letter_template
  // fills the body first, yet nr_pracy leads.
  EXPECT_EQ(back.field_names(), (std::vector<QString>{u"nr_pracy"_s, u"nazwa"_s, u"adres"_s, u"akt_data"_s}));
  EXPECT_EQ(back.body().toPlainText(), t.body().toPlainText());
  EXPECT_EQ(back.header().toPlainText(), u"Praca numer pracy"_s);
  // A stored field is still its whole display text, red and not underlined.
  const auto field = format_of(back.body(), u"imię nazwisko"_s);
  ASSERT_TRUE(field);
  EXPECT_FALSE(field->fontUnderline());
  EXPECT_EQ(field->foreground().color(), QColor(0xff, 0, 0));
  rich_document merged;
  ASSERT_TRUE(merged.load(bytes));
  // The callback receives the field's name, not the text on display, so the field shown as "imię
  // nazwisko" turns into NAZWA.
  merged.merge([](QStringView n) -> std::optional<mv> { return mv{.text = n.toString().toUpper()}; });
  EXPECT_EQ(merged.body().toPlainText(), u"Szanowny Pan NAZWA,\nADRES\nZawiadamiam o czynnościach"_s);
  // A letter stored again unchanged stores the same text.
  rich_document again;
  ASSERT_TRUE(again.load(back.save()));
  // Compares the second saving with the first, both made from loaded documents, so it tests that
  // storage is stable over repeated loads.
  EXPECT_EQ(again.save(), back.save());

  rich_document p;
  ASSERT_TRUE(p.load(d.save()));
  EXPECT_EQ(p.page, d.page);
  // Qt holds an inline picture as one object replacement character whose format carries the
  // picture's name and size, so the picture can be found like text.
  const auto pic = format_of(p.body(), QString(QChar::ObjectReplacementCharacter));
  ASSERT_TRUE(pic && pic->isImageFormat());
  const QImage stored = p.body().resource(QTextDocument::ImageResource, QUrl(pic->toImageFormat().name())).value<QImage>();
  EXPECT_EQ(stored.size(), img.size());
  // The stored picture may use another pixel layout, so it is converted to the source's format
  // before a pixel is compared.
  EXPECT_EQ(stored.convertToFormat(QImage::Format_RGB32).pixel(3, 3), img.pixel(3, 3)) << stored.format();

  rich_document bad;
  // JSON cut short and JSON with another format name are both refused, while input that is HTML is
  // accepted as a document. The same object is used throughout, so a refused load must leave it
  // able to load again.
  EXPECT_FALSE(bad.load(R"({"format":"rich-document","body":)"));
  EXPECT_FALSE(bad.load(R"({"format":"cos-innego"})"));
  ASSERT_TRUE(bad.load("<p>zwykły <b>HTML</b></p>"));
  EXPECT_EQ(bad.body().toPlainText(), u"zwykły HTML"_s);
}

TEST_F(rich_document_test, merge_fills_every_field_by_kind_and_keeps_the_run_format) {
  rich_document d;
  letter_template(d);
  QImage img(100, 80, QImage::Format_RGB32);
  img.fill(Qt::green);
  img.save(QString::fromStdString((tmp / "rys.png").string()));
  // Records each question of the merge. Four entries for four fields show that header, body and
  // footer are all visited and that no field is asked for twice.
  std::vector<QString> asked;
  d.merge([&](QStringView n) -> std::optional<mv> {
    asked.push_back(n.toString());
    // The default kind is plain text, so the ampersand and the angle brackets must appear
    // literally and not be read as markup.
    if (n == u"nazwa") return mv{.text = u"Żółć & <Syn>"_s};
    if (n == u"adres") return mv{.kind = mv::kinds::html, .text = u"<i>ul. Długa 1</i><br>00-950 Łódź"_s};
    if (n == u"nr_pracy") return mv{.text = u"P.1.2026"_s};
    // A picture of 12 cm x 9.5 cm in the footer.
    if (n == u"akt_data")
      return mv{.kind = mv::kinds::image, .image = tmp / "rys.png", .width_tw = kit::text::twips_from_cm(12),
                .height_tw = kit::text::twips_from_cm(9.5)};
    return std::nullopt;
  });
  EXPECT_EQ(asked.size(), 4u);
  EXPECT_TRUE(d.field_names().empty());
  // toPlainText gives a newline both for a new paragraph and for a line break inside one, so this
  // compares the lines but not how they are separated.
  EXPECT_EQ(d.body().toPlainText().toStdString(), "Szanowny Pan Żółć & <Syn>,\nul. Długa 1\n00-950 Łódź\nZawiadamiam o czynnościach");
  EXPECT_EQ(d.header().toPlainText(), u"Praca P.1.2026"_s);
  const auto name = format_of(d.body(), u"Żółć"_s);
  ASSERT_TRUE(name);
  EXPECT_EQ(name->fontWeight(), QFont::Bold) << "the text takes the field's bold";
  EXPECT_FALSE(name->isAnchor());
  // The property must be absent, not set to black: text without a colour of its own follows the
  // colour it is drawn with, which the printing test depends on.
  EXPECT_FALSE(name->hasProperty(QTextFormat::ForegroundBrush)) << "merged text is not red";
  const auto street = format_of(d.body(), u"Długa"_s);
  ASSERT_TRUE(street);
  EXPECT_TRUE(street->fontItalic());
  const auto pic = format_of(d.footer(), QString(QChar::ObjectReplacementCharacter));
  ASSERT_TRUE(pic && pic->isImageFormat());
  EXPECT_EQ(kit::text::twips_from_cm(12), 6803);
  EXPECT_EQ(kit::text::twips_from_cm(9.5), 5386);
  // Qt's picture sizes are in pixels of 1/96 inch, 15 twips each, so 6803 twips are about 453.5
  // pixels. The tolerance of half a twip covers the division.
  EXPECT_NEAR(pic->toImageFormat().width() * 15, 6803, 0.5);
  EXPECT_NEAR(pic->toImageFormat().height() * 15, 5386, 0.5);
  // RTF states the wanted size of a picture directly in twips, so the exact values from above must
  // reappear without a detour through pixels.
  EXPECT_TRUE(d.save(kit::text::text_format::rtf).contains("\\picwgoal6803\\pichgoal5386"));

  // A list of names with CR LF between them: one line per name, all in the field's paragraph.
  rich_document lista;
  QTextCursor lc(&lista.body());
  rich_document::insert_field(lc, u"otrzymuja"_s, u"otrzymują"_s);
  lista.merge([](QStringView) -> std::optional<mv> { return mv{.text = u"Jan\r\nEwa\r\nOla"_s}; });
  // A single block shows that the names are parted by line breaks within the paragraph; the
  // newlines in the plain text alone would not tell these from new paragraphs.
  EXPECT_EQ(lista.body().blockCount(), 1);
  EXPECT_EQ(lista.body().toPlainText(), u"Jan\nEwa\nOla"_s);

  // A field without a value leaves nothing behind, and so does a picture that cannot be read.
  rich_document e;
  letter_template(e);
  e.merge([&](QStringView n) -> std::optional<mv> {
    // Nothing writes brak.png, so this is a picture value whose file is missing, as opposed to the
    // other fields, which get no value at all.
    if (n == u"adres") return mv{.kind = mv::kinds::image, .image = tmp / "brak.png"};
    return std::nullopt;
  });
  // The comma after the name stays because the field does not open its line. The address paragraph
  // stays too, only empty, hence the two newlines in a row.
  EXPECT_EQ(e.body().toPlainText(), u"Szanowny Pan ,\n\nZawiadamiam o czynnościach"_s);
}

// A place left empty at the start of a line leaves no ", " before the date; elsewhere, and
// with a place, the text stays as the template has it.
TEST_F(rich_document_test, an_empty_field_opening_a_line_takes_the_separator_after_it_along) {
  // place is what the first field receives, with nullopt for no answer at all, and before is the
  // text put ahead of that field. Both kinds of emptiness must give the same line.
  struct {
    const char* name;
    std::optional<QString> place;
    const char* before;
    QString expected;
  } cases[] = {
      {"no value", std::nullopt, "", u"dnia 03.03.2026"_s},
      {"empty text", u""_s, "", u"dnia 03.03.2026"_s},
      {"a place", u"Leszno"_s, "", u"Leszno, dnia 03.03.2026"_s},
      {"not at the line's start", u""_s, "Biuro ", u"Biuro , dnia 03.03.2026"_s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rich_document d;
    QTextCursor k(&d.header());
    // With an empty string the field opens the header line. With "Biuro " it does not, and the
    // separator behind the emptied field must then survive.
    k.insertText(QString::fromUtf8(c.before));
    rich_document::insert_field(k, u"wykonawca"_s, u"wykonawca"_s);
    k.insertText(u", dnia "_s);
    rich_document::insert_field(k, u"akt_data"_s, u"aktualna data"_s);
    d.merge([&](QStringView n) -> std::optional<mv> {
      if (n == u"akt_data") return mv{.text = u"03.03.2026"_s};
      if (c.place) return mv{.text = *c.place};
      return std::nullopt;
    });
    // In the first two cases the line would read ", dnia 03.03.2026" after a plain replacement;
    // the leading ", " goes and "dnia 03.03.2026" is left.
    EXPECT_EQ(d.header().toPlainText(), c.expected);
  }
}

TEST_F(rich_document_test, a_merge_keeping_unknown_fields_leaves_them_as_they_stand) {
  rich_document d;
  letter_template(d);
  // Returning nullopt for a field normally removes it; the mode passed after the callback changes
  // that meaning to "leave this one alone".
  d.merge([](QStringView n) -> std::optional<mv> {
    if (n == u"nazwa") return mv{.text = u"Jan Nowak"_s};
    return std::nullopt;
  }, rich_document::unknown_fields::kept);
  // The kept address field goes on showing its display text, while the name beside it is already
  // filled in.
  EXPECT_EQ(d.body().toPlainText(), u"Szanowny Pan Jan Nowak,\nadres\nZawiadamiam o czynnościach"_s);
  EXPECT_EQ(d.header().toPlainText(), u"Praca numer pracy"_s);
  // Still fields, red, to be merged by a later run.
  EXPECT_EQ(d.field_names(), (std::vector<QString>{u"nr_pracy"_s, u"adres"_s, u"akt_data"_s}));
  const auto adres = format_of(d.body(), u"adres"_s);
  ASSERT_TRUE(adres);
  EXPECT_EQ(adres->foreground().color(), QColor(0xff, 0, 0));
}

TEST_F(rich_document_test, appended_letters_each_start_a_page) {
  // Makes a fully merged letter: the addressee goes into the name field and "x" into the others,
  // so no field is left to blur the comparison of texts.
  auto letter = [](const QString& who, rich_document& d) {
    letter_template(d);
    d.merge([&](QStringView n) -> std::optional<mv> {
      if (n == u"nazwa") return mv{.text = who};
      return mv{.text = u"x"_s};
    });
  };
  rich_document all;
  ASSERT_TRUE(all.empty());
  rich_document a, b, c;
  letter(u"Adam"_s, a);
  letter(u"Barbara"_s, b);
  letter(u"Celina"_s, c);
  // Changed before the first append so that the page taken over can be told from the default one.
  a.page.left_tw = 2000;
  all.append(a);
  EXPECT_EQ(all.page.left_tw, 2000) << "an empty document takes the first letter's page";
  EXPECT_EQ(all.header().toPlainText(), u"Praca x"_s);
  EXPECT_EQ(all.page_count(), 1);
  // The letters are short enough to share a page, so a count of three can only come from the
  // breaks between them.
  all.append(b);
  all.append(c);
  EXPECT_EQ(all.page_count(), 3);
  // The break is on the first paragraph of each appended letter, nowhere else.
  std::vector<QString> breaks;
  // A break is a property of the paragraph that follows it, not a character in the text, so it has
  // to be read from the block formats.
  for (QTextBlock bl = all.body().begin(); bl.isValid(); bl = bl.next())
    if (bl.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) breaks.push_back(bl.text());
  EXPECT_EQ(breaks, (std::vector<QString>{u"Szanowny Pan Barbara,"_s, u"Szanowny Pan Celina,"_s}));
  // They survive storage.
  rich_document back;
  ASSERT_TRUE(back.load(all.save()));
  EXPECT_EQ(back.page_count(), 3);
  // Three letters have two breaks between them. The search would also count longer control words
  // that begin with \page, so the total holds only while the writer emits none.
  EXPECT_EQ(back.save(kit::text::text_format::rtf).count("\\page"), 2);
  // Without a break the letters share a page.
  rich_document joined;
  joined.append(a);
  // The second argument turns off the break before the appended letter.
  joined.append(b, false);
  EXPECT_EQ(joined.page_count(), 1);
}

TEST_F(rich_document_test, pdf_holds_the_text_of_every_part_and_one_page_per_letter) {
  if (!kit::io::find_program("pdftotext")) GTEST_SKIP() << "poppler-utils are not installed";
  rich_document all;
  for (const QString& who : {u"Żaneta Źdźbło & <Spółka>"_s, u"Łukasz Ćma"_s}) {
    rich_document d;
    letter_template(d);
    // Fields other than the name are filled with their own names, which is why nr_pracy and
    // akt_data are looked for in the PDF's text below.
    d.merge([&](QStringView n) -> std::optional<mv> { return mv{.text = n == u"nazwa" ? who : n.toString()}; });
    all.append(d);
  }
  const fs::path pdf = tmp / "pisma.pdf";
  ASSERT_TRUE(all.export_pdf(pdf, u"DIRA.k5"_s));
  // The trailing "-" sends the text to standard output, where run_text collects it, and -layout
  // keeps words of one line together.
  const std::string text = run_text("pdftotext", {"-layout", pdf.string(), "-"});
  EXPECT_NE(text.find("Szanowny Pan Żaneta Źdźbło & <Spółka>,"), std::string::npos) << text;
  EXPECT_NE(text.find("Szanowny Pan Łukasz Ćma,"), std::string::npos);
  EXPECT_NE(text.find("Praca nr_pracy"), std::string::npos);
  EXPECT_NE(text.find("akt_data"), std::string::npos);
  EXPECT_NE(text.find("Zawiadamiam o czynnościach"), std::string::npos);
  const std::string info = run_text("pdfinfo", {pdf.string()});
  // The run of spaces belongs to pdfinfo's aligned output and must match exactly.
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  EXPECT_NE(info.find("595 x 842 pts (A4)"), std::string::npos) << info;

  // Printed black on white even when the screen's colours are light on dark.
  const QPalette screen = QGuiApplication::palette();
  QPalette dark = screen;
  dark.setColor(QPalette::Text, Qt::white);
  dark.setColor(QPalette::WindowText, Qt::white);
  // The palette belongs to the whole application, so it is put back right after the one page is
  // rendered, before any check could end the test early.
  QGuiApplication::setPalette(dark);
  const QImage printed = all.render_page(0, 50).convertToFormat(QImage::Format_Grayscale8);
  QGuiApplication::setPalette(screen);
  // Takes the brightness of the darkest pixel. White text on white paper would leave this close to
  // 255, so a value under 60 proves that dark ink was drawn.
  int darkest = 255;
  for (int y = 0; y < printed.height(); ++y)
    for (int x = 0; x < printed.width(); ++x) darkest = std::min(darkest, int(printed.pixelColor(x, y).value()));
  EXPECT_LT(darkest, 60);

  const QImage page = all.render_page(1, 50);
  ASSERT_FALSE(page.isNull());
  // 11906 / 1440 * 50 = 413.4, which gives 413 pixels.
  EXPECT_EQ(page.width(), 413);  // 11906 twips at 50 dpi
  // Pages are counted from 0, so two letters have pages 0 and 1, and asking past the end gives a
  // null image.
  EXPECT_TRUE(all.render_page(2, 50).isNull());
  // Only the sides are cut: the width shrinks, and the height stays that of the full page.
  const QImage cropped = kit::text::crop_to_content(page, 3);
  EXPECT_LT(cropped.width(), page.width());
  EXPECT_EQ(cropped.height(), page.height());
}

TEST_F(rich_document_test, rtf_read_back_by_libreoffice_keeps_text_styles_and_page) {
  rich_document d;
  letter_template(d);
  d.page.left_tw = 1701;
  d.merge([](QStringView n) -> std::optional<mv> {
    // Braces delimit groups in RTF, so a brace in a name must be escaped or it would upset the
    // structure of the file.
    if (n == u"nazwa") return mv{.text = u"Żółć & <Syn> {x}"_s};
    return mv{.text = n.toString()};
  });
  QTextCursor c(&d.body());
  // The end is looked up after the merge, because the merge changes the length of the text.
  c.movePosition(QTextCursor::End);
  rich_document::insert_page_break(c);
  c.insertText(u"Druga strona"_s);
  const QByteArray rtf = d.save(kit::text::text_format::rtf);
  EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
  EXPECT_EQ(rtf.count("\\page"), 1);
  // Letters outside ASCII have to be written as escapes, so no byte may have its high bit set.
  for (char ch : rtf) ASSERT_LT(static_cast<unsigned char>(ch), 0x80u) << "7-bit RTF";
  if (!kit::text::rtf_import_available()) GTEST_SKIP() << "LibreOffice is not installed";

  rich_document back;
  ASSERT_TRUE(back.load(rtf, kit::text::text_format::rtf));
  const QString text = back.body().toPlainText();
  EXPECT_TRUE(text.contains(u"Szanowny Pan Żółć & <Syn> {x},"_s)) << text.toStdString();
  EXPECT_TRUE(text.contains(u"Druga strona"_s));
  EXPECT_EQ(back.page.left_tw, 1701);
  const auto bold = format_of(back.body(), u"Szanowny"_s);
  ASSERT_TRUE(bold);
  // A threshold and not an exact weight, since the text has passed through another program's idea
  // of bold.
  EXPECT_GE(bold->fontWeight(), QFont::DemiBold);
  EXPECT_FALSE(bold->fontItalic());
  const auto italic = format_of(back.body(), u"Zawiadamiam"_s);
  ASSERT_TRUE(italic);
  EXPECT_TRUE(italic->fontItalic());
  EXPECT_LT(italic->fontWeight(), QFont::DemiBold);

  rich_document none;
  // The declared format decides how the bytes are read: RTF text offered as ODT is refused, not
  // recognised by its content.
  EXPECT_FALSE(none.load("{\\rtf1 nie", kit::text::text_format::odt));
}

/// A letter whose field "wykaz" takes an HTML document holding a numbered list and a bordered
/// table of 20 %, 30 % and 50 % columns with a bold header row, as the letters' fields give.
void letter_with_table(rich_document& d) {
  // The paragraphs "Przed" and "Po" enclose the field, so tests can check that the list and table
  // land between them.
  QTextCursor c(&d.body());
  c.insertText(u"Przed"_s);
  c.insertBlock();
  rich_document::insert_field(c, u"wykaz"_s, u"wykaz"_s);
  c.insertBlock();
  c.insertText(u"Po"_s);
  // The document has a single field, so the callback can ignore the name it is asked for.
  d.merge([](QStringView) -> std::optional<mv> {
    return mv{.kind = mv::kinds::html,
              .text = u"<html><head><meta http-equiv=\"Content-type\" content=\"text/html; charset=UTF-8\"></head>"
                      "<body><ol start=\"1\"><li><b>12/3</b> Kowalski &amp; syn</li><li>Obręb &lt;1&gt;</li></ol>"
                      "<table border=1 cellpadding=\"2\" cellspacing=\"0\"><tr align=\"center\">"
                      "<td width=\"20%\"><b>Lp</b></td><td width=\"30%\"><b>Działka</b></td>"
                      "<td width=\"50%\"><b>Księga</b></td></tr><tr><td width=\"20%\">1</td>"
                      "<td width=\"30%\">12/3</td><td width=\"50%\">KR1P/1 &amp; &lt;2&gt;</td></tr></table>"
                      "</body></html>"_s};
  });
}

/// The first table of the body, its column widths in percent, its border, and whether the
/// header and body cells are bold; the first list's style and item count.
struct table_shape {
  // One entry for each column; a width that is not a percentage is entered as -1, so it cannot
  // pass for an expected value.
  std::vector<double> widths;
  double border = 0;
  bool header_bold = false, cell_bold = false;
  int list_items = 0;
  QTextListFormat::Style list_style = QTextListFormat::ListStyleUndefined;
  QString cell;
};

// Stops at the first list and the first table. Without a table the widths stay empty and the flags
// false, which lets the caller's comparisons fail instead of crashing.
table_shape shape_of(const QTextDocument& d) {
  table_shape s;
  for (QTextBlock b = d.begin(); b.isValid(); b = b.next())
    if (QTextList* l = b.textList(); l && s.list_items == 0) {
      s.list_items = l->count();
      s.list_style = l->format().style();
    }
  // Looks at the direct children of the root frame, so a table nested in another table's cell is
  // not considered.
  for (QTextFrame* f : d.rootFrame()->childFrames()) {
    auto* t = qobject_cast<QTextTable*>(f);
    if (!t) continue;
    for (const QTextLength& l : t->format().columnWidthConstraints())
      s.widths.push_back(l.type() == QTextLength::PercentageLength ? l.rawValue() : -1);
    s.border = t->format().border();
    // A cursor's character format is that of the character before it, so it steps over the cell's
    // first character before reading the weight.
    auto bold = [t](int r, int c) {
      const QTextTableCell cell = t->cellAt(r, c);
      QTextCursor cur = cell.firstCursorPosition();
      cur.movePosition(QTextCursor::NextCharacter);
      return cur.charFormat().fontWeight() >= QFont::DemiBold;
    };
    // Column 1 holds "Działka" in the header row and "12/3" below it, so one should be bold and
    // the other not.
    s.header_bold = bold(0, 1);
    s.cell_bold = bold(1, 1);
    QTextCursor a = t->cellAt(1, 2).firstCursorPosition(), e = t->cellAt(1, 2).lastCursorPosition();
    // Moving to the end with the anchor kept selects the whole cell, and the selection gives its
    // text.
    a.setPosition(e.position(), QTextCursor::KeepAnchor);
    s.cell = a.selectedText();
    break;
  }
  return s;
}

TEST_F(rich_document_test, a_merged_html_table_and_list_keep_widths_border_and_bold_through_native_pdf_and_rtf) {
  rich_document d;
  letter_with_table(d);
  // The same expectations are applied after the merge and after native storage; the label tells
  // which stage lost something.
  auto check = [](const table_shape& s, const char* where) {
    EXPECT_EQ(s.widths, (std::vector<double>{20, 30, 50})) << where;
    EXPECT_GT(s.border, 0) << where;
    EXPECT_TRUE(s.header_bold) << where;
    EXPECT_FALSE(s.cell_bold) << where;
    EXPECT_EQ(s.list_items, 2) << where;
    EXPECT_EQ(s.list_style, QTextListFormat::ListDecimal) << where;
    EXPECT_EQ(s.cell, u"KR1P/1 & <2>"_s) << where;
  };
  check(shape_of(d.body()), "merged");
  rich_document back;
  ASSERT_TRUE(back.load(d.save()));
  check(shape_of(back.body()), "native");
  EXPECT_EQ(back.body().toPlainText(), d.body().toPlainText());

  // Guards only this block and does not skip the test, because the RTF checks that follow do not
  // need pdftotext.
  if (kit::io::find_program("pdftotext")) {
    const fs::path pdf = tmp / "tabela.pdf";
    ASSERT_TRUE(d.export_pdf(pdf));
    const std::string text = run_text("pdftotext", {"-layout", pdf.string(), "-"});
    for (const char* s : {"1.", "12/3 Kowalski & syn", "2.", "Obręb <1>", "Lp", "Działka", "Księga", "KR1P/1 & <2>"})
      EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
    // Compares positions to show that the table stands after the paragraph before the field.
    EXPECT_LT(text.find("Przed"), text.find("Lp"));
    EXPECT_LT(text.find("KR1P/1"), text.find("Po"));
  }

  // The RTF's cells end at 20 %, 50 % and 100 % of the 10,205 twips between the margins, each
  // (rounded) with its four borders; the header is bold and the list keeps its numbers.
  const QByteArray rtf = d.save(kit::text::text_format::rtf);
  // 20 % of 10205 is exactly 2041, while 50 % is 5102.5 and is rounded up to 5103. The list
  // numbers are expected as written text followed by a tab.
  for (const char* s : {"\\cellx2041", "\\cellx5103", "\\cellx10205", "\\clbrdrl\\brdrs", "1.\\tab", "2.\\tab"})
    EXPECT_TRUE(rtf.contains(s)) << s;
  EXPECT_EQ(rtf.count("\\row"), 2);
  // Searches for the ASCII start of "Działka", since the letter after it is written as an escape
  // in the RTF.
  const qsizetype naglowek = rtf.indexOf("Dzia");
  ASSERT_GT(naglowek, 0);
  EXPECT_TRUE(rtf.lastIndexOf("{", naglowek) < rtf.lastIndexOf("\\b", naglowek));
  // Returns instead of skipping, so the checks already made still count as a passed test.
  if (!kit::text::rtf_import_available()) return;
  rich_document lo;
  ASSERT_TRUE(lo.load(rtf, kit::text::text_format::rtf));
  const table_shape s = shape_of(lo.body());
  // After LibreOffice only the number of columns is compared, not their widths or the border. The
  // HTML is printed on failure to show what arrived.
  ASSERT_EQ(s.widths.size(), 3u) << lo.body().toHtml().toStdString();
  EXPECT_TRUE(s.header_bold);
  EXPECT_FALSE(s.cell_bold);
  EXPECT_EQ(s.cell, u"KR1P/1 & <2>"_s);
  EXPECT_TRUE(lo.body().toPlainText().contains(u"Obręb <1>"_s));
}

}  // namespace

TEST_F(rich_document_test, pdf_prints_a_line_at_a_page_end_on_one_page_only) {
  if (!kit::io::find_program("pdftotext")) GTEST_SKIP() << "poppler-utils are not installed";
  // Enough numbered neighbours that lines reach every page end; the list carries on across pages.
  rich_document d;
  QTextCursor c(&d.body());
  // 150 paragraphs must fill at least three pages, which the assertion on the page count confirms,
  // so there are at least two page ends to test.
  constexpr int lines = 150;
  for (int i = 1; i <= lines; ++i) {
    // The new document already has one empty paragraph, so the first line goes into it and no
    // blank line precedes the list.
    if (i > 1) c.insertBlock();
    // One arg call replaces both places marked %1, giving for example "Sąsiad 7 działka 7/2".
    c.insertText(u"Sąsiad %1 działka %1/2"_s.arg(i));
  }
  const int pages = d.page_count();
  ASSERT_GE(pages, 3);
  const fs::path pdf = tmp / "sasiedzi.pdf";
  ASSERT_TRUE(d.export_pdf(pdf));
  const std::string text = run_text("pdftotext", {pdf.string(), "-"});
  // Position of the previous line in the text, below which the next line must not be found.
  std::size_t at = 0;
  for (int i = 1; i <= lines; ++i) {
    // The newline ends the match, so the whole line has to be present and not merely its
    // beginning.
    const std::string line = (u"Sąsiad %1 działka %1/2\n"_s.arg(i)).toStdString();
    const std::size_t first = text.find(line);
    ASSERT_NE(first, std::string::npos) << line;
    EXPECT_GE(first, at) << "out of order: " << line;
    // The search resumes one character past the first hit; a line drawn at the foot of one page
    // and again at the top of the next would be found here.
    EXPECT_EQ(text.find(line, first + 1), std::string::npos) << "printed twice: " << line;
    at = first;
  }
  const std::string info = run_text("pdfinfo", {pdf.string()});
  // The newline after the number keeps a count of 3 from matching 30 or more, and ties the PDF to
  // the same paging that page_count reports.
  EXPECT_NE(info.find("Pages:           " + std::to_string(pages) + "\n"), std::string::npos) << info;
}
