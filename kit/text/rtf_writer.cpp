/*
 * Turns a rich_document into one RTF byte string, using Qt's document model as the source. A
 * writer walks the header, footer and body frames in that order, and each walk goes from frames to
 * tables and paragraphs, then to runs and pictures. On the way the runs register their fonts and
 * colours in shared lists and refer to them by index. The lists are complete only after the walk,
 * so the tables at the head of the RTF are written last and put in front of the content.
 */
#include "kit/text/rtf_writer.h"

#include <QBuffer>
#include <QColor>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kit/text/rich_document.h"

namespace kit::text {

namespace {

// Lengths of Qt's text formats are pixels of 96 dpi.
int twips(double px) { return static_cast<int>(std::lround(px * 15.0)); }

// Serves a single run(): the font and colour lists grow and are not reset. It keeps a reference to
// the document, which must outlive it.
class writer {
 public:
  explicit writer(const rich_document& d) : m_doc(d) {
    // The body's default font takes slot 0, the one that \deff0 names and font_index() gives for a
    // run without a family.
    m_fonts.push_back(d.body().defaultFont().family());
  }

  QByteArray run() {
    // Built apart from the output because formatting it fills m_fonts and m_colours, while RTF
    // wants both tables before the text that refers to them.
    QByteArray content;
    const page_setup& p = m_doc.page;
    // Needed before any frame is written, as table() shares this width out among columns. With the
    // default page it is 11906 - 1134 - 567 = 10205 twips.
    m_text_width = p.width_tw - p.left_tw - p.right_tw;
    content += "\\paperw" + QByteArray::number(p.width_tw) + "\\paperh" + QByteArray::number(p.height_tw) +
               "\\margl" + QByteArray::number(p.left_tw) + "\\margr" + QByteArray::number(p.right_tw) + "\\margt" +
               QByteArray::number(p.top_tw) + "\\margb" + QByteArray::number(p.bottom_tw) + "\\sectd\n";
    if (!m_doc.header().isEmpty()) content += "{\\header " + frame(*m_doc.header().rootFrame(), m_doc.header()) + "}\n";
    if (!m_doc.footer().isEmpty()) content += "{\\footer " + frame(*m_doc.footer().rootFrame(), m_doc.footer()) + "}\n";
    // Header and footer paragraphs have cleared the flag; setting it again keeps a break on the
    // body's first paragraph from producing an empty leading page.
    m_first_block = true;
    content += frame(*m_doc.body().rootFrame(), m_doc.body());

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1250\\deff0\\uc1\n{\\fonttbl";
    for (size_t i = 0; i < m_fonts.size(); ++i)
      out += "{\\f" + QByteArray::number(static_cast<int>(i)) + "\\fnil\\fcharset238 " + text(m_fonts[i]) + ";}";
    // The lone semicolon is entry 0, the reader's automatic colour, so the document's own colours
    // start at 1.
    out += "}\n{\\colortbl;";
    for (const QColor& c : m_colours)
      out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
             QByteArray::number(c.blue()) + ";";
    out += "}\n" + content + "}\n";
    return out;
  }

 private:
  /// RTF text: 7-bit, control characters of RTF escaped, the rest as \u with a '?' fallback.
  static QByteArray text(const QString& s) {
    QByteArray out;
    for (const QChar ch : s) {
      const char16_t u = ch.unicode();
      if (u == '\\' || u == '{' || u == '}') {
        out += '\\';
        out += static_cast<char>(u);
      } else if (u == '\t') {
        out += "\\tab ";
      } else if (u == 0x2028 || u == '\n') {
        // The space after a control word ends it and is swallowed by the reader; without it,
        // letters that follow would be read as part of the word.
        out += "\\line ";
      } else if (u == 0x00a0) {
        out += "\\~";
      } else if (u == 0xfffc || u == 0x2029) {
        // object replacement and paragraph marks are written by their own paths
      } else if (u >= 0x20 && u < 0x80) {
        out += static_cast<char>(u);
      } else if (u >= 0x20) {
        out += "\\u" + QByteArray::number(static_cast<int16_t>(u)) + "?";
      }
    }
    return out;
  }

  int font_index(const QString& family) {
    if (family.isEmpty()) return 0;
    const auto it = std::find(m_fonts.begin(), m_fonts.end(), family);
    if (it != m_fonts.end()) return static_cast<int>(it - m_fonts.begin());
    m_fonts.push_back(family);
    return static_cast<int>(m_fonts.size() - 1);
  }

  // Returns a 1-based index, matching the table's empty entry 0. Colours are compared as opaque
  // RGB, so two that differ in transparency alone share an entry.
  int colour_index(const QColor& c) {
    const QColor rgb = c.toRgb();
    for (size_t i = 0; i < m_colours.size(); ++i)
      if (m_colours[i].rgb() == rgb.rgb()) return static_cast<int>(i + 1);
    m_colours.push_back(rgb);
    return static_cast<int>(m_colours.size());
  }

  QByteArray run_format(const QTextCharFormat& f, const QTextDocument& d) {
    QByteArray out;
    const QStringList families = f.fontFamilies().toStringList();
    out += "\\f" + QByteArray::number(font_index(families.isEmpty() ? QString() : families.front()));
    // The size is 0 when the run sets none in points, and the default font's is -1 when it is set
    // in pixels; 12 pt is the last resort.
    double pt = f.fontPointSize();
    if (pt <= 0) pt = d.defaultFont().pointSizeF();
    if (pt <= 0) pt = 12;
    // \fs counts half points, so 10.5 pt is written as \fs21.
    out += "\\fs" + QByteArray::number(static_cast<int>(std::lround(pt * 2)));
    if (f.fontWeight() >= QFont::DemiBold) out += "\\b";
    if (f.fontItalic()) out += "\\i";
    if (f.fontUnderline()) out += "\\ul";
    if (f.fontStrikeOut()) out += "\\strike";
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript) out += "\\super";
    if (f.verticalAlignment() == QTextCharFormat::AlignSubScript) out += "\\sub";
    // A run with no colour of its own writes no \cf and keeps the automatic colour.
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
      out += "\\cf" + QByteArray::number(colour_index(f.foreground().color()));
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
      out += "\\highlight" + QByteArray::number(colour_index(f.background().color()));
    return out + ' ';
  }

  QByteArray picture(const QTextImageFormat& f, const QTextDocument& d) {
    const QVariant v = d.resource(QTextDocument::ImageResource, QUrl(f.name()));
    // The document may hold the resource as an image or as encoded file bytes; both end up as a
    // QImage. One that cannot be decoded yields nothing, and the paragraph goes on without it.
    QImage img = v.canConvert<QImage>() ? v.value<QImage>() : QImage::fromData(v.toByteArray());
    if (img.isNull()) return {};
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    // \picw and \pich give the pixels of the data, the goal values the size on paper in twips. A
    // picture shown 100 px wide gets \picwgoal1500, whatever its pixel count.
    const int w = f.width() > 0 ? twips(f.width()) : twips(img.width());
    const int h = f.height() > 0 ? twips(f.height()) : twips(img.height());
    QByteArray out = "{\\pict\\pngblip\\picw" + QByteArray::number(img.width()) + "\\pich" +
                     QByteArray::number(img.height()) + "\\picwgoal" + QByteArray::number(w) + "\\pichgoal" +
                     QByteArray::number(h) + "\n";
    const QByteArray hex = buf.data().toHex();
    // Readers ignore line breaks within the hex data; 128 digits make 64 bytes a line.
    for (qsizetype i = 0; i < hex.size(); i += 128) out += hex.mid(i, 128) + '\n';
    return out + "}";
  }

  // Writes one block. Inside a table the caller supplies the separators and page breaks are left
  // out.
  QByteArray paragraph(const QTextBlock& b, const QTextDocument& d, bool in_table) {
    QByteArray out;
    const QTextBlockFormat bf = b.blockFormat();
    if (!m_first_block && !in_table && (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)) out += "\\page\n";
    m_first_block = false;
    // Clears the paragraph and character settings of the block before, which RTF would otherwise
    // carry over.
    out += "\\pard\\plain";
    if (in_table) out += "\\intbl";
    const Qt::Alignment a = bf.alignment();
    if (a & Qt::AlignHCenter) out += "\\qc";
    else if (a & Qt::AlignJustify) out += "\\qj";
    else if (a & Qt::AlignRight) out += "\\qr";
    else out += "\\ql";
    int left = twips(bf.leftMargin());
    // Each list level adds a quarter inch: level 2 without a margin gives \li720.
    if (QTextList* list = b.textList()) left += 360 * list->format().indent();
    if (left) out += "\\li" + QByteArray::number(left);
    if (bf.rightMargin() > 0) out += "\\ri" + QByteArray::number(twips(bf.rightMargin()));
    if (bf.textIndent() != 0) out += "\\fi" + QByteArray::number(twips(bf.textIndent()));
    if (bf.topMargin() > 0) out += "\\sb" + QByteArray::number(twips(bf.topMargin()));
    if (bf.bottomMargin() > 0) out += "\\sa" + QByteArray::number(twips(bf.bottomMargin()));
    out += ' ';
    if (QTextList* list = b.textList()) {
      const bool bullet = list->format().style() == QTextListFormat::ListDisc ||
                          list->format().style() == QTextListFormat::ListCircle ||
                          list->format().style() == QTextListFormat::ListSquare;
      // The marker is written as ordinary text followed by a tab, not as an RTF list, so numbers
      // stay as Qt computed them.
      out += "{" + run_format(b.charFormat(), d) +
             (bullet ? QByteArray("\\u8226?") : text(list->itemText(b))) + "\\tab }";
    }
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment fr = it.fragment();
      const QTextCharFormat cf = fr.charFormat();
      if (cf.isImageFormat()) {
        out += picture(cf.toImageFormat(), d);
        continue;
      }
      // The braces confine the format to this run; the next one starts from the paragraph's plain
      // state.
      out += "{" + run_format(cf, d) + text(fr.text()) + "}";
    }
    // A \par here would leave an empty line at the end of each cell, since table() closes the last
    // block with \cell.
    return out + (in_table ? QByteArray() : QByteArray("\\par\n"));
  }

  QByteArray table(QTextTable& t, const QTextDocument& d) {
    QByteArray out;
    const QTextTableFormat tf = t.format();
    const auto constraints = tf.columnWidthConstraints();
    const int cols = t.columns();
    // Right edges, not widths, because \cellx takes a position. Three equal columns on 10205 twips
    // end at 3402, 6803 and 10205.
    std::vector<int> right(cols);
    // Edges from the running sum, so that columns of 20 %, 30 % and 50 % end at the margin
    // instead of a twip or two short of it.
    double x = 0;
    for (int c = 0; c < cols; ++c) {
      // The equal share stands for a column with no constraint or one of variable length.
      double w = static_cast<double>(m_text_width) / std::max(1, cols);
      if (c < constraints.size()) {
        const QTextLength& l = constraints[c];
        if (l.type() == QTextLength::PercentageLength) w = m_text_width * l.rawValue() / 100.0;
        else if (l.type() == QTextLength::FixedLength) w = twips(l.rawValue());
      }
      x += w;
      right[c] = static_cast<int>(std::lround(x));
    }
    const bool border = tf.border() > 0;
    for (int r = 0; r < t.rows(); ++r) {
      // RTF wants all the cell definitions of a row before its contents, hence two passes. Both
      // must skip the same columns, or the counts of \cellx and \cell would differ.
      out += "\\trowd\\trgaph108";
      for (int c = 0; c < cols; ++c) {
        const QTextTableCell cell = t.cellAt(r, c);
        if (cell.column() != c) continue;  // covered by a cell merged from the left
        if (border) out += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10";
        // A merged cell ends where its last column does: a span of 2 starting at column 1 uses
        // right[2].
        out += "\\cellx" + QByteArray::number(right[std::min(cols - 1, c + cell.columnSpan() - 1)]);
      }
      out += "\n";
      for (int c = 0; c < cols; ++c) {
        const QTextTableCell cell = t.cellAt(r, c);
        if (cell.column() != c) continue;
        bool first = true;
        for (auto it = cell.begin(); !it.atEnd(); ++it) {
          const QTextBlock b = it.currentBlock();
          if (!b.isValid()) continue;
          if (!first) out += "\\par ";
          out += paragraph(b, d, true);
          first = false;
        }
        // A cell in which no block was found still needs its paragraph settings before \cell.
        if (first) out += "\\pard\\intbl ";
        out += "\\cell\n";
      }
      out += "\\row\n";
    }
    return out + "\\pard\n";
  }

  // Keeps document order. A nested frame that is not a table is flattened: its blocks are written
  // in place, without a box of their own.
  QByteArray frame(QTextFrame& f, const QTextDocument& d) {
    QByteArray out;
    for (auto it = f.begin(); !it.atEnd(); ++it) {
      if (QTextFrame* child = it.currentFrame()) {
        if (auto* t = qobject_cast<QTextTable*>(child)) out += table(*t, d);
        else out += frame(*child, d);
      } else if (const QTextBlock b = it.currentBlock(); b.isValid()) {
        out += paragraph(b, d, false);
      }
    }
    return out;
  }

  const rich_document& m_doc;
  // The position in this list is the number after \f, so entries must not be reordered or removed
  // during a run.
  std::vector<QString> m_fonts;
  std::vector<QColor> m_colours;
  int m_text_width = 0;
  bool m_first_block = true;
};

}  // namespace

QByteArray write_rtf(const rich_document& document) { return writer(document).run(); }

}  // namespace kit::text
