// Exports of a prepared document other than PDF. Pages are drawn by the same painter code as
// the preview; the table-like outputs read the texts of a page in rows.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <xlsxwriter.h>

#include "kit/io/process.h"
#include "kit/io/zip.h"
#include "kit/report/export.h"
#include "kit/report/safe_text_document.h"

namespace kit::report {

namespace fs = std::filesystem;

namespace {

// Plain text comes back untouched. An HTML text is laid out in a document and read back, and its
// newlines become br tags first because HTML treats a newline as a blank: "a\nb" would otherwise
// come back as one line.
QString plain(const prepared_item& it) {
  if (!it.html) return it.text;
  safe_text_document d;
  d.set_html(QString(it.text).replace('\n', "<br>"));
  return d.toPlainText();
}

// True only when the file took all the bytes and the flush went through. QFile buffers its writes,
// so a full disk may show only at the flush; a count of written bytes alone would not prove the
// file complete.
bool write_file(const fs::path& file, const QByteArray& bytes) {
  QFile f(QString::fromStdString(file.string()));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return f.write(bytes) == bytes.size() && f.flush();
}

/// The texts of a page in rows: a text joins the row whose first text begins within 1.5 mm of
/// its top; rows top to bottom, texts left to right. Empty texts are left out unless asked
/// for (a table keeps its empty framed cells).
std::vector<std::vector<const prepared_item*>> rows_of(const prepared_page& pg, bool with_empty = false) {
  // The rows hold pointers into the page's items, so the page must outlive the result and its
  // items must not change meanwhile.
  std::vector<const prepared_item*> texts;
  for (const auto& it : pg.items)
    if (it.kind == object_kind::text && (with_empty || !plain(it).trimmed().isEmpty())) texts.push_back(&it);
  // Stable, so texts with equal tops keep the page's item order; the grouping below relies on tops
  // that only grow.
  std::stable_sort(texts.begin(), texts.end(), [](auto* a, auto* b) { return a->rect_mm.top() < b->rect_mm.top(); });
  std::vector<std::vector<const prepared_item*>> rows;
  // The top of the text that opened the row, not of the last one added, so a row cannot creep
  // downwards. Tops 10.0, 11.4 and 12.8 give two rows: 11.4 is within 10.0 + 1.5, while 12.8 is
  // past 11.5 and opens a new one.
  double row_top = -1e9;
  for (auto* t : texts) {
    if (rows.empty() || t->rect_mm.top() > row_top + 1.5) {
      rows.emplace_back();
      row_top = t->rect_mm.top();
    }
    rows.back().push_back(t);
  }
  // From here on a row's front is its leftmost text, which need not be the one that opened the
  // row; its top may lie up to 1.5 mm lower.
  for (auto& r : rows)
    std::stable_sort(r.begin(), r.end(), [](auto* a, auto* b) { return a->rect_mm.left() < b->rect_mm.left(); });
  return rows;
}

// --- TIFF: Qt has no writer here, and a baseline RGB file is short to write ---

void put16(QByteArray& b, uint16_t v) {
  // Low byte first, as the "II" mark at the head of the TIFF promises: 42 goes out as 2A 00. put32
  // follows the same order.
  b.append(static_cast<char>(v & 0xff));
  b.append(static_cast<char>(v >> 8));
}
void put32(QByteArray& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.append(static_cast<char>((v >> (8 * i)) & 0xff));
}

// Builds the whole file in memory in a fixed order: an 8-byte header, the pixels as one strip, 16
// bytes of resolution, the directory, and last the three bit depths. The offsets are computed
// before the parts are appended, so a change to the order or size of a part must be made in both
// places.
QByteArray tiff_bytes(const QImage& src, int dpi) {
  // Three bytes a pixel in the order red, green, blue, which is what the directory declares with
  // 8,8,8 and RGB.
  const QImage img = src.convertToFormat(QImage::Format_RGB888);
  const uint32_t w = static_cast<uint32_t>(img.width()), h = static_cast<uint32_t>(img.height());
  const uint32_t row = w * 3, data_size = row * h;
  QByteArray b;
  b.append("II", 2);
  put16(b, 42);
  // Each offset is the one before plus the size of what lies between. A picture of 10 by 10 pixels
  // has rows of 30 bytes and 300 bytes of data, so the resolution stands at 308 and the directory
  // at 324.
  const uint32_t data_at = 8, res_at = data_at + data_size, ifd_at = res_at + 16;
  put32(b, ifd_at);
  // QImage pads its scan lines to a multiple of four bytes while the strip must have no gaps, so
  // only the row's own bytes are copied, line by line.
  for (uint32_t y = 0; y < h; ++y) b.append(reinterpret_cast<const char*>(img.constScanLine(static_cast<int>(y))), row);
  put32(b, static_cast<uint32_t>(dpi));  // XResolution dpi/1
  put32(b, 1);
  put32(b, static_cast<uint32_t>(dpi));  // YResolution
  put32(b, 1);
  // Past the directory: 2 bytes of entry count, 12 entries of 12 bytes and 4 bytes for the next
  // directory's offset, so 324 gives 474. An entry added to the table below must be counted here
  // too, or BitsPerSample points into the directory.
  const uint32_t bits_at = ifd_at + 2 + 12 * 12 + 4;
  struct entry {
    uint16_t tag, type;
    uint32_t count, value;
  };
  // TIFF wants the entries in ascending order of tag. Type 3 is a 16-bit number, 4 a 32-bit one
  // and 5 a fraction of two 32-bit numbers. A value longer than four bytes is given by its offset,
  // hence bits_at and res_at.
  const entry entries[] = {
      {256, 4, 1, w},                 // ImageWidth
      {257, 4, 1, h},                 // ImageLength
      {258, 3, 3, bits_at},           // BitsPerSample 8,8,8
      {259, 3, 1, 1},                 // no compression
      {262, 3, 1, 2},                 // RGB
      {273, 4, 1, data_at},           // StripOffsets
      {277, 3, 1, 3},                 // SamplesPerPixel
      {278, 4, 1, h},                 // RowsPerStrip
      {279, 4, 1, data_size},         // StripByteCounts
      {282, 5, 1, res_at},            // XResolution
      {283, 5, 1, res_at + 8},        // YResolution
      {296, 3, 1, 2},                 // inches
  };
  put16(b, static_cast<uint16_t>(std::size(entries)));
  for (const auto& e : entries) {
    put16(b, e.tag);
    put16(b, e.type);
    put32(b, e.count);
    // A single 16-bit value fills the first two bytes of the four-byte field and zeros fill the
    // rest. BitsPerSample has type 3 as well but a count of three, so it takes the other branch
    // and writes its offset.
    if (e.type == 3 && e.count == 1) {
      put16(b, static_cast<uint16_t>(e.value));
      put16(b, 0);
    } else {
      put32(b, e.value);
    }
  }
  // No further directory follows: the file holds one picture.
  put32(b, 0);
  // These six bytes must come right after the directory, for bits_at points here.
  for (int i = 0; i < 3; ++i) put16(b, 8);
  return b;
}

// The format comes from the options, not from the file's extension, so a caller has to keep the
// two in step. TIFF takes its resolution from o.dpi; for PNG and JPEG the writer is given only the
// picture, which carries its own.
bool save_image(const QImage& img, const fs::path& file, const image_options& o) {
  if (o.format == image_format::tiff) return write_file(file, tiff_bytes(img, o.dpi));
  QImageWriter w(QString::fromStdString(file.string()), o.format == image_format::jpeg ? "jpeg" : "png");
  if (o.format == image_format::jpeg) w.setQuality(o.jpeg_quality);
  return w.write(img);
}

// Finds the smallest box around the pixels that are not pure white and cuts it out. The maxima
// start at -1 and the minima at the picture's size, so the first such pixel sets all four.
QImage crop(const QImage& img) {
  const QImage g = img.convertToFormat(QImage::Format_RGB32);
  int x0 = g.width(), y0 = g.height(), x1 = -1, y1 = -1;
  for (int y = 0; y < g.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(g.constScanLine(y));
    // The mask drops the alpha byte, leaving the colour alone to decide. Only an exact ffffff is
    // margin: a faint fefefe left by smoothing already counts as drawn.
    for (int x = 0; x < g.width(); ++x)
      if ((line[x] & 0xffffff) != 0xffffff) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  }
  // Nothing was drawn, or the picture is null: it goes back uncropped, since a box cannot be made
  // from x1 = -1.
  if (x1 < 0) return img;
  // Both ends belong to the box, hence the + 1: columns 10 to 19 are 10 pixels wide.
  QImage out = img.copy(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
  out.setDotsPerMeterX(img.dotsPerMeterX());
  out.setDotsPerMeterY(img.dotsPerMeterY());
  return out;
}

// Escaping comes first; the other way round the br tags put in for the newlines would be escaped
// too and show as text.
QString html_escape(const QString& s) { return s.toHtmlEscaped().replace('\n', "<br>"); }

// Column width of a spreadsheet in characters of the default font (about 1.9 mm each).
double chars_of_mm(double mm) { return mm / 1.9; }

/// Edges closer than 1 mm are one edge.
std::vector<double> edges(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::vector<double> out;
  // Each value is compared with the last edge kept, not with the last one seen, so a chain of
  // close values does not melt into one: 0, 0.8 and 1.6 give 0 and 1.6. The lowest value of a
  // cluster stands for it.
  for (double x : v)
    if (out.empty() || x - out.back() > 1.0) out.push_back(x);
  return out;
}
// The index of the edge closest to x; of two equally close the lower one wins, because only a
// smaller distance replaces the best. An empty list also gives 0, so a caller that indexes with
// the result must know the list has an edge.
int nearest(const std::vector<double>& e, double x) {
  int best = 0;
  for (int i = 1; i < static_cast<int>(e.size()); ++i)
    if (std::abs(e[static_cast<size_t>(i)] - x) < std::abs(e[static_cast<size_t>(best)] - x)) best = i;
  return best;
}

/// The columns where texts begin: the fields of the CSV.
std::vector<double> text_columns(const prepared_document& doc) {
  // Blank texts count here although rows_of leaves them out of the rows. A column whose cells are
  // empty throughout still gets its field that way, and the fields to its right do not shift.
  std::vector<double> xs;
  for (int i = 0; i < doc.page_count(); ++i)
    for (const auto& it : doc.page(i)->items)
      if (it.kind == object_kind::text) xs.push_back(it.rect_mm.left());
  return edges(xs);
}

/// A text that is a plain decimal number, as the workbook stores it: its value and the number
/// format that shows it as printed ("0.0000" for "0,1500", "#,##0.00" for "1 234,50"). An
/// integer part with a leading zero ("0012", a precinct's number) or past 15 digits stays text.
struct number_cell {
  double value = 0;
  std::string format;
};
std::optional<number_cell> as_number(const QString& text) {
  // The integer part is either groups of three after one to three digits, parted by a blank or a
  // no-break space, or digits without a gap. "12 34" fits neither and stays text. A comma and a
  // dot both begin the decimals, so "1.234" is read as 1.234 and not as a thousand.
  static const QRegularExpression re(
      QStringLiteral("^(-?)(\\d{1,3}(?:[ \\x{00a0}]\\d{3})+|\\d+)(?:[.,](\\d+))?$"));
  const auto m = re.match(text);
  if (!m.hasMatch()) return std::nullopt;
  QString whole = m.captured(2);
  const bool grouped = whole.contains(' ') || whole.contains(QChar(0x00a0));
  whole.remove(' ').remove(QChar(0x00a0));
  // A lone "0" passes, so "0,5" is a number. The limit of 15 digits is what a double holds exactly
  // in decimal; a longer identifier stored as a number would come back with other digits.
  if ((whole.size() > 1 && whole.front() == '0') || whole.size() > 15) return std::nullopt;
  const QString decimals = m.captured(3);
  bool ok = false;
  const double v = (m.captured(1) + whole + (decimals.isEmpty() ? QString() : "." + decimals)).toDouble(&ok);
  if (!ok) return std::nullopt;
  std::string format = grouped ? "#,##0" : "0";
  // One zero for each printed decimal. The value 0.15 alone would lose the end of "0,1500"; with
  // the format 0.0000 it shows as it was printed.
  if (!decimals.isEmpty()) format += "." + std::string(static_cast<size_t>(decimals.size()), '0');
  return number_cell{v, format};
}

}  // namespace

std::optional<std::vector<int>> page_range(const QString& text, int page_count) {
  std::vector<int> out;
  const QString t = text.trimmed();
  // A blank text means the whole document, which for a document without pages is an empty list and
  // not a failure.
  if (t.isEmpty()) {
    for (int i = 0; i < page_count; ++i) out.push_back(i);
    return out;
  }
  static const QRegularExpression part(QStringLiteral("^\\s*(\\d+)\\s*(?:-\\s*(\\d+)\\s*)?$"));
  // One bad part refuses the whole text: "1,,3" has an empty middle part that does not match.
  // Pages are returned in the order the text names them and repeats are kept, so "3,1,1" gives 2,
  // 0, 0.
  for (const QString& p : t.split(',')) {
    const auto m = part.match(p);
    if (!m.hasMatch()) return std::nullopt;
    const int a = m.captured(1).toInt();
    const int b = m.captured(2).isEmpty() ? a : m.captured(2).toInt();
    // Page numbers begin at 1 and a range must not run backwards. A number too big for an int is
    // caught here as well, for toInt gives 0 then: as the first it is below 1, as the second it is
    // below the first.
    if (a < 1 || b < a) return std::nullopt;
    // The upper end is cut to the document: "3-9" of five pages gives 2, 3, 4. A range wholly past
    // the end adds nothing, so a valid text can give an empty list, which callers must tell apart
    // from nullopt.
    for (int i = a; i <= std::min(b, page_count); ++i) out.push_back(i - 1);
  }
  return out;
}

// A null picture is the failure value: for a page without a size, a dpi that is not positive, or a
// picture that could not be allocated.
QImage page_image(const prepared_document& doc, int page, int dpi) {
  const QSizeF mm = doc.page_size_mm(page);
  if (mm.isEmpty() || dpi <= 0) return {};
  // Millimetres to inches to pixels, rounded to the nearest: A4 at 300 dpi is 210 / 25.4 * 300 =
  // 2480 by 3508 pixels.
  const int w = static_cast<int>(std::lround(mm.width() / 25.4 * dpi));
  const int h = static_cast<int>(std::lround(mm.height() / 25.4 * dpi));
  QImage img(w, h, QImage::Format_RGB32);
  if (img.isNull()) return {};
  // A new QImage holds whatever was in its memory; the white is the paper, and crop() relies on it
  // to tell the margin.
  img.fill(Qt::white);
  // Qt stores a resolution per metre: 300 dpi becomes 11811. It is set before the painter opens,
  // since the painter takes its logical resolution, and with it the size of fonts in points, from
  // the picture.
  const int dpm = static_cast<int>(std::lround(dpi / 0.0254));
  img.setDotsPerMeterX(dpm);
  img.setDotsPerMeterY(dpm);
  QPainter p(&img);
  doc.paint_page(page, p, QRectF(0, 0, w, h));
  p.end();
  return img;
}

std::vector<fs::path> export_images(const prepared_document& doc, const fs::path& file, const image_options& o) {
  std::vector<fs::path> written;
  const auto pages = page_range(o.pages, doc.page_count());
  if (!pages || pages->empty()) return written;
  // A page that could not be drawn stays a null picture through crop() too, so the callers below
  // test once, after both steps.
  auto image = [&](int p) {
    QImage img = page_image(doc, p, o.dpi);
    return o.crop_to_content ? crop(img) : img;
  };
  // Several pages each get a file. A single page goes to the code below, which writes it under the
  // given name without a number.
  if (o.separate_files && pages->size() > 1) {
    for (size_t i = 0; i < pages->size(); ++i) {
      // The number counts the files, not the pages: the range "3-4" gives name_1 and name_2.
      fs::path f = file.parent_path() / (file.stem().string() + "_" + std::to_string(i + 1) + file.extension().string());
      const QImage img = image((*pages)[i]);
      // The files written so far stay on disk and are returned, so a list shorter than the pages
      // asked for is the sign of a failure midway.
      if (img.isNull() || !save_image(img, f, o)) return written;
      written.push_back(f);
    }
    return written;
  }
  std::vector<QImage> parts;
  int w = 0, h = 0;
  for (int p : *pages) {
    parts.push_back(image(p));
    // Nothing has been saved yet at this point, so one page that fails leaves no file at all.
    if (parts.back().isNull()) return written;
    w = std::max(w, parts.back().width());
    h += parts.back().height();
  }
  // A single page is saved as it is. Several get a canvas as wide as the widest and as high as all
  // together; narrower pages stand at its left edge and the white fill shows beside them.
  QImage all = parts.size() == 1 ? parts.front() : QImage(w, h, QImage::Format_RGB32);
  if (parts.size() > 1) {
    if (all.isNull()) return written;
    all.fill(Qt::white);
    all.setDotsPerMeterX(parts.front().dotsPerMeterX());
    all.setDotsPerMeterY(parts.front().dotsPerMeterY());
    QPainter p(&all);
    int y = 0;
    for (const auto& part : parts) {
      p.drawImage(0, y, part);
      y += part.height();
    }
  }
  if (save_image(all, file, o)) written.push_back(file);
  return written;
}

bool export_csv(const prepared_document& doc, const fs::path& file, char sep) {
  if (doc.page_count() == 0) return false;
  QString out;
  // A field is quoted only if it holds the separator, a quote or a line break, and quotes inside
  // are doubled. Breaks within a field are reduced to a bare line feed, while rows end in CR LF,
  // so the two stay distinct.
  auto field = [sep](QString s) {
    s.replace("\r\n", "\n");
    if (s.contains(QChar(sep)) || s.contains('"') || s.contains('\n')) s = '"' + s.replace('"', "\"\"") + '"';
    return s;
  };
  // A text goes to the field of the column it begins in, so an empty cell stays an empty
  // field and the values after it stay under their headers.
  const auto cols = text_columns(doc);
  for (int i = 0; i < doc.page_count(); ++i) {
    if (i > 0) out += "\r\n";
    for (const auto& row : rows_of(*doc.page(i))) {
      // One field for each column of the document, not of the row, so the rows line up across
      // pages.
      std::vector<QString> fields(cols.size());
      for (auto* t : row) {
        // Two texts of a row can be nearest to the same column; they share the field with a blank
        // between them, left one first. The index is valid because the columns were gathered from
        // these same texts.
        QString& f = fields[static_cast<size_t>(nearest(cols, t->rect_mm.left()))];
        if (!f.isEmpty()) f += ' ';
        f += plain(*t);
      }
      while (!fields.empty() && fields.back().isEmpty()) fields.pop_back();
      QStringList line;
      for (auto& f : fields) line << field(f);
      out += line.join(QChar(sep)) + "\r\n";
    }
  }
  return write_file(file, out.toUtf8());
}

bool export_text(const prepared_document& doc, const fs::path& file) {
  if (doc.page_count() == 0) return false;
  QString out;
  // Turns a left edge into a character position: a text beginning at 40 mm goes to column 20.
  constexpr double mm_per_char = 2.0;
  for (int i = 0; i < doc.page_count(); ++i) {
    if (i > 0) out += '\f';
    for (const auto& row : rows_of(*doc.page(i))) {
      // A row of the page may need several lines of text: the k-th line of each text goes to the
      // k-th line here. The row's texts come left to right, so a line only ever grows at its end.
      std::vector<QString> lines;
      for (auto* t : row) {
        const QStringList parts = plain(*t).replace("\r\n", "\n").split('\n');
        const int col = static_cast<int>(std::lround(t->rect_mm.left() / mm_per_char));
        // A line already past its column gets one blank instead of padding: after "Total" at
        // column 0, a text meant for column 3 lands at column 6. The columns are thus a lower
        // bound, not a promise.
        for (int k = 0; k < parts.size(); ++k) {
          if (static_cast<size_t>(k) >= lines.size()) lines.emplace_back();
          QString& l = lines[static_cast<size_t>(k)];
          // A text never overwrites its left neighbour: at least one blank between them.
          if (l.size() < col)
            l += QString(col - l.size(), ' ');
          else if (!l.isEmpty())
            l += ' ';
          l += parts[k];
        }
      }
      for (const auto& l : lines) out += l + '\n';
    }
  }
  return write_file(file, out.toUtf8());
}

bool export_html(const prepared_document& doc, const fs::path& file) {
  if (doc.page_count() == 0) return false;
  QString h = QStringLiteral(
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Raport</title><style>"
      ".page{position:relative;background:#fff;margin:5mm auto;box-shadow:0 0 2mm #888;overflow:hidden}"
      ".t,.i,.l{position:absolute;box-sizing:border-box;white-space:pre-wrap;overflow:hidden}"
      "body{background:#ddd}</style></head><body>\n");
  auto mm = [](double v) { return QString::number(v, 'f', 2) + "mm"; };
  for (int i = 0; i < doc.page_count(); ++i) {
    const auto* pg = doc.page(i);
    h += QStringLiteral("<div class=\"page\" style=\"width:%1;height:%2\">\n").arg(mm(pg->size_mm.width()), mm(pg->size_mm.height()));
    for (const auto& it : pg->items) {
      // All four values go in by one arg call, which fills the places in a single pass. Each
      // picture, text and rectangle takes its place on the page from this string; only lines
      // compute their own.
      const QString pos = QStringLiteral("left:%1;top:%2;width:%3;height:%4")
                              .arg(mm(it.rect_mm.left()), mm(it.rect_mm.top()), mm(it.rect_mm.width()),
                                   mm(it.rect_mm.height()));
      switch (it.kind) {
        case object_kind::text: {
          QString st = pos + QStringLiteral(";font-family:'%1';font-size:%2pt;color:%3")
                                 .arg(it.font, QString::number(it.size_pt), it.color.name());
          if (it.bold) st += ";font-weight:bold";
          if (it.italic) st += ";font-style:italic";
          if (it.underline) st += ";text-decoration:underline";
          if (it.halign == h_align::center) st += ";text-align:center";
          if (it.halign == h_align::right) st += ";text-align:right";
          if (it.fill.isValid()) st += ";background:" + it.fill.name();
          const QString b = QStringLiteral("%1 solid %2").arg(mm(it.frame.width_mm), it.frame.color.name());
          if (it.frame.left) st += ";border-left:" + b;
          if (it.frame.top) st += ";border-top:" + b;
          if (it.frame.right) st += ";border-right:" + b;
          if (it.frame.bottom) st += ";border-bottom:" + b;
          // Style and text are filled in by one call on purpose: with two chained calls a "%2"
          // inside the first value would be taken for a place to fill. HTML texts go through
          // clean_html with their newlines as br tags, the others are escaped.
          h += QStringLiteral("<div class=\"t\" style=\"%1\">%2</div>\n")
                   .arg(st, it.html ? safe_text_document::clean_html(QString(it.text).replace('\n', "<br>"))
                                    : html_escape(it.text));
          break;
        }
        case object_kind::picture: {
          if (it.image.isNull()) break;
          QByteArray png;
          QBuffer buf(&png);
          buf.open(QIODevice::WriteOnly);
          it.image.save(&buf, "PNG");
          // The picture is written into the page itself as base64, so the HTML needs no files
          // beside it.
          h += QStringLiteral("<img class=\"i\" style=\"%1\" src=\"data:image/png;base64,%2\">\n")
                   .arg(pos, QString::fromLatin1(png.toBase64()));
          break;
        }
        case object_kind::line: {
          // A line as a thin box along its longer side.
          const QRectF r = it.rect_mm.normalized();
          const bool across = r.width() >= r.height();
          // At least 0.1 mm, so a line of width zero still shows. A line of 100 by 0 mm and 0.2 mm
          // thick becomes a box of 100 by 0.2 mm.
          const double w = std::max(it.line_width_mm, 0.1);
          h += QStringLiteral("<div class=\"l\" style=\"left:%1;top:%2;width:%3;height:%4;background:%5\"></div>\n")
                   .arg(mm(r.left()), mm(r.top()), mm(across ? r.width() : w), mm(across ? w : r.height()),
                        it.color.name());
          break;
        }
        case object_kind::rect:
          h += QStringLiteral("<div class=\"l\" style=\"%1;border:%2 solid %3%4\"></div>\n")
                   .arg(pos, mm(it.frame.width_mm), it.frame.color.name(),
                        it.fill.isValid() ? ";background:" + it.fill.name() : QString());
          break;
        default: break;
      }
    }
    h += "</div>\n";
  }
  h += "</body></html>\n";
  return write_file(file, h.toUtf8());
}

namespace {

QString esc(const QString& s) { return s.toHtmlEscaped(); }
QString mm_text(double v) { return QString::number(v, 'f', 2) + "mm"; }

/// Text of a paragraph: runs of blanks, tabs and line breaks as OpenDocument keeps them.
QString odf_text(const QString& s) {
  // OpenDocument folds a run of blanks into one, so blanks are counted and written when the run
  // ends: the first as itself, the rest as a count. "a" and "b" with three blanks between get one
  // blank and a text:s with c = 2.
  QString out;
  int blanks = 0;
  auto flush = [&] {
    if (blanks == 0) return;
    out += ' ';
    if (blanks > 1) out += QStringLiteral("<text:s text:c=\"%1\"/>").arg(blanks - 1);
    blanks = 0;
  };
  for (QChar c : s) {
    if (c == ' ') {
      ++blanks;
      continue;
    }
    // The pending blanks must go out before the character that ended their run. A carriage return
    // writes nothing, so CR LF makes one line break.
    flush();
    if (c == '\n') out += "<text:line-break/>";
    else if (c == '\t') out += "<text:tab/>";
    else if (c != '\r') out += esc(QString(c));
  }
  // Blanks at the very end have no character after them to release them.
  flush();
  return out;
}

/// The automatic styles of one document, each written once under a short name.
class odf_styles {
 public:
  QString paragraph(const prepared_item& t) {
    const QString align = t.halign == h_align::center ? "center" : t.halign == h_align::right ? "end" : "start";
    QString text = QStringLiteral("fo:font-family=\"%1\" fo:font-size=\"%2pt\" fo:color=\"%3\"")
                       .arg(esc(t.font), QString::number(t.size_pt), t.color.name());
    if (t.bold) text += " fo:font-weight=\"bold\"";
    if (t.italic) text += " fo:font-style=\"italic\"";
    if (t.underline) text += " style:text-underline-style=\"solid\" style:text-underline-width=\"auto\" style:text-underline-color=\"font-color\"";
    // The "%1" passed as the first value puts the place for the style's name back into the text.
    // The body is thus free of its name and can serve as the key by which add() finds an equal
    // style; all() fills the name in at the end.
    return add(m_paragraphs, "P",
               QStringLiteral("<style:style style:name=\"%1\" style:family=\"paragraph\"><style:paragraph-properties "
                              "fo:text-align=\"%2\" fo:margin-top=\"0mm\" fo:margin-bottom=\"0mm\"/><style:text-properties %3/>"
                              "</style:style>")
                   .arg("%1", align, text));
  }
  QString cell(const prepared_item& t) {
    // A frame line is at least 0.05 mm thick, so a side that is switched on does not vanish at
    // width zero. Sides switched off are written as none.
    const QString line = QStringLiteral("%1 solid %2").arg(mm_text(std::max(t.frame.width_mm, 0.05)), t.frame.color.name());
    QString p = QStringLiteral("fo:padding=\"0.1mm\" style:vertical-align=\"%1\"")
                    .arg(t.valign == v_align::center ? "middle" : t.valign == v_align::bottom ? "bottom" : "top");
    p += QStringLiteral(" fo:border-left=\"%1\" fo:border-right=\"%2\" fo:border-top=\"%3\" fo:border-bottom=\"%4\"")
             .arg(t.frame.left ? line : "none", t.frame.right ? line : "none", t.frame.top ? line : "none",
                  t.frame.bottom ? line : "none");
    if (t.fill.isValid()) p += QStringLiteral(" fo:background-color=\"%1\"").arg(t.fill.name());
    return add(m_cells, "C",
               QStringLiteral("<style:style style:name=\"%1\" style:family=\"table-cell\"><style:table-cell-properties %2/>"
                              "</style:style>")
                   .arg("%1", p));
  }
  QString column(double width) {
    return add(m_columns, "K",
               QStringLiteral("<style:style style:name=\"%1\" style:family=\"table-column\"><style:table-column-properties "
                              "style:column-width=\"%2\"/></style:style>")
                   .arg("%1", mm_text(width)));
  }
  QString row(double height) {
    return add(m_rows, "R",
               QStringLiteral("<style:style style:name=\"%1\" style:family=\"table-row\"><style:table-row-properties "
                              "style:row-height=\"%2\"/></style:style>")
                   .arg("%1", mm_text(height)));
  }
  /// The paragraph that begins a page of the master and holds the page's pictures: as good as
  /// no height, so that the page's table below it keeps the page's measure.
  QString page_start(const QString& master) {
    return add(m_tables, "T",
               QStringLiteral("<style:style style:name=\"%1\" style:family=\"paragraph\" style:master-page-name=\"%2\">"
                              "<style:paragraph-properties fo:margin-top=\"0mm\" fo:margin-bottom=\"0mm\" "
                              "fo:line-height=\"0.1mm\"/><style:text-properties fo:font-size=\"1pt\"/></style:style>")
                   .arg("%1", master));
  }
  /// The page's table, its width that of the grid.
  QString table(double width) {
    return add(m_tables, "T",
               QStringLiteral("<style:style style:name=\"%1\" style:family=\"table\"><style:table-properties "
                              "style:width=\"%2\" table:align=\"left\" fo:margin-top=\"0mm\" fo:margin-bottom=\"0mm\"/>"
                              "</style:style>")
                   .arg("%1", mm_text(width)));
  }
  // Writes the definitions of the names handed out so far, so it may run only after the last page
  // has asked for its styles; odt_stream's finish() keeps to that.
  QString all() const {
    QString out;
    for (const auto* m : {&m_tables, &m_columns, &m_rows, &m_cells, &m_paragraphs})
      for (const auto& [body, name] : *m) out += QString(body).arg(name);
    // The picture style counts positions from the page's corner, which lets add() write a
    // picture's millimetres on paper as they are. Its name is fixed and must match the one used in
    // the frames.
    out += "<style:style style:name=\"Obraz\" style:family=\"graphic\"><style:graphic-properties style:wrap=\"run-through\" "
           "style:run-through=\"foreground\" style:vertical-pos=\"from-top\" style:vertical-rel=\"page\" "
           "style:horizontal-pos=\"from-left\" style:horizontal-rel=\"page\"/></style:style>";
    return out;
  }

 private:
  // The formatted body is the key: the first paragraph style is P1, an equal one later gets P1
  // again, a different one P2. The new entry is already counted by size(), and nothing is ever
  // removed, so a number is not given twice within a map.
  QString add(std::map<QString, QString>& m, const char* prefix, const QString& body) {
    auto [it, fresh] = m.try_emplace(body, QString());
    if (fresh) it->second = prefix + QString::number(m.size());
    return it->second;
  }
  std::map<QString, QString> m_paragraphs, m_cells, m_columns, m_rows, m_tables;
};

}  // namespace

void text_grid::add(const prepared_page& pg) {
  ++pages;
  for (const auto& it : pg.items) {
    // All kinds of items count for the top, lines and pictures included, while only texts give
    // columns. A document without items leaves top at 1e9, which the odt_stream constructor brings
    // down to 30.
    top = std::min(top, it.rect_mm.top());
    if (it.kind == object_kind::text) {
      xs.insert(it.rect_mm.left());
      xs.insert(it.rect_mm.right());
    }
  }
}

namespace {

const char* const odf_ns =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
    "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
    "xmlns:xlink=\"http://www.w3.org/1999/xlink\" office:version=\"1.3\"";

// A stream that failed once stays failed, so a caller may write several pieces and look at the
// state only at the end.
bool append_utf8(std::ofstream& out, const QString& s) {
  const QByteArray u = s.toUtf8();
  out.write(u.constData(), u.size());
  return static_cast<bool>(out);
}

}  // namespace

struct odt_stream::impl {
  fs::path target;
  // Removes its folder with all the page files when the stream goes. The body file is declared
  // later and so closed earlier, before its folder is deleted.
  QTemporaryDir tmp;
  fs::path dir;
  std::ofstream body;
  std::vector<double> cols;
  double left = 10, top = 0;
  odf_styles st;
  std::vector<QSizeF> sizes;  // the master pages, one per page size
  // Names within the archive. Entry k belongs to the file obraz(k + 1).png in the temporary
  // folder; finish() pairs them by this index.
  std::vector<std::string> pictures;
  int pages = 0;
  bool failed = false;

  // Sizes within 0.5 mm in both directions are one master page, so rounding does not multiply
  // them. A portrait A4 comes first as Standard, a landscape one after it becomes Strona2.
  // finish() builds the same names from the index, so the two must change together.
  QString master_of(QSizeF sz) {
    for (size_t k = 0; k < sizes.size(); ++k)
      if (std::abs(sizes[k].width() - sz.width()) < 0.5 && std::abs(sizes[k].height() - sz.height()) < 0.5)
        return k == 0 ? QStringLiteral("Standard") : QStringLiteral("Strona%1").arg(k + 1);
    sizes.push_back(sz);
    return sizes.size() == 1 ? QStringLiteral("Standard") : QStringLiteral("Strona%1").arg(sizes.size());
  }

  bool add(const prepared_page& page) {
    const auto* pg = &page;
    const int i = pages++;
    const QString master = master_of(pg->size_mm);
    // The page begins with a paragraph of no height that holds its pictures, anchored there
    // and placed on the page: a page-anchored frame loses its page in DOCX and RTF and stands
    // in the text as a tall empty box instead.
    QString start = QStringLiteral("<text:p text:style-name=\"%1\">").arg(st.page_start(master));
    for (const auto& it : pg->items) {
      if (it.kind != object_kind::picture || it.image.isNull()) continue;
      const std::string name = "Pictures/obraz" + std::to_string(pictures.size() + 1) + ".png";
      // Each picture to its file at once: the archive reads it back when it is written.
      const fs::path f = dir / ("obraz" + std::to_string(pictures.size() + 1) + ".png");
      // A picture that cannot be written fails the page, and odt_stream::add then fails the
      // stream.
      if (!it.image.save(QString::fromStdString(f.string()), "PNG")) return false;
      pictures.push_back(name);
      start += QStringLiteral("<draw:frame draw:style-name=\"Obraz\" draw:name=\"Obraz%1\" text:anchor-type=\"paragraph\" "
                              "svg:x=\"%2\" svg:y=\"%3\" svg:width=\"%4\" svg:height=\"%5\" draw:z-index=\"%1\">"
                              "<draw:image xlink:href=\"%6\" xlink:type=\"simple\" xlink:show=\"embed\" "
                              "xlink:actuate=\"onLoad\"/></draw:frame>")
                   .arg(pictures.size())
                   .arg(mm_text(it.rect_mm.left()), mm_text(it.rect_mm.top()), mm_text(it.rect_mm.width()),
                        mm_text(it.rect_mm.height()), QString::fromStdString(name));
    }
    start += "</text:p>";
    const auto rows = rows_of(*pg, true);
    // Without texts, or without two edges to make a column, there is no table to write: the page
    // is its opening paragraph with the pictures.
    if (rows.empty() || cols.size() < 2) return append_utf8(body, start);
    // Column k lies between edges k and k + 1, so there is one column fewer than edges.
    const int ncols = static_cast<int>(cols.size()) - 1;
    QString out = start + QStringLiteral("<table:table table:name=\"Strona%1\" table:style-name=\"%2\">")
                              .arg(i + 1)
                              .arg(st.table(cols.back() - cols.front()));
    // Each table declares the full column grid of the document, even the columns this page leaves
    // empty, so a column stands at the same place on each page.
    for (int c = 0; c < ncols; ++c)
      out += QStringLiteral("<table:table-column table:style-name=\"%1\"/>")
                 .arg(st.column(cols[static_cast<size_t>(c) + 1] - cols[static_cast<size_t>(c)]));
    for (size_t r = 0; r < rows.size(); ++r) {
      const auto& row = rows[r];
      double row_top = row.front()->rect_mm.top(), row_bottom = row_top;
      for (auto* t : row) row_bottom = std::max(row_bottom, t->rect_mm.bottom());
      // The row reaches the next row's top: the space between bands stays.
      const double height = r + 1 < rows.size() ? rows[r + 1].front()->rect_mm.top() - row_top : row_bottom - row_top;
      // At least 1 mm high. The height is measured between the leftmost texts, which can lie
      // closer than the rows: with tops 10.0 and 11.4 in one row, 11.4 leftmost, and a next row at
      // 11.6, only 0.2 mm would be left.
      out += QStringLiteral("<table:table-row table:style-name=\"%1\">").arg(st.row(std::max(height, 1.0)));
      // Texts beginning in one column share its cell; a text ends where the next begins.
      std::vector<std::vector<const prepared_item*>> at(static_cast<size_t>(ncols));
      // A text beginning at the grid's last edge has no column to its right and goes to the last
      // one.
      for (auto* t : row) at[static_cast<size_t>(std::min(nearest(cols, t->rect_mm.left()), ncols - 1))].push_back(t);
      int c = 0;
      while (c < ncols) {
        const auto& here = at[static_cast<size_t>(c)];
        if (here.empty()) {
          out += "<table:table-cell/>";
          ++c;
          continue;
        }
        // The text reaches the column whose right edge is nearest to its own, hence the - 1. With
        // edges 0, 30, 60, 90 a text from 0 to 60 ends in column 1 and spans two. Starting at c
        // gives a very narrow text its own column at least.
        int end = c;
        for (auto* t : here) end = std::max(end, nearest(cols, t->rect_mm.right()) - 1);
        end = std::min(end, ncols - 1);
        // An occupied column stops the span, since a cell covering it would swallow its text. In
        // the example above a text beginning at 30 cuts the first one back to a single column.
        for (int k = c + 1; k <= end; ++k)
          if (!at[static_cast<size_t>(k)].empty()) {
            end = k - 1;
            break;
          }
        const int span = end - c + 1;
        // Frame, fill and vertical alignment come from the first text of the cell; the others
        // sharing it bring only their own paragraph styles.
        out += QStringLiteral("<table:table-cell table:style-name=\"%1\" office:value-type=\"string\"%2>")
                   .arg(st.cell(*here.front()), span > 1 ? QStringLiteral(" table:number-columns-spanned=\"%1\"").arg(span) : QString());
        for (auto* t : here)
          out += QStringLiteral("<text:p text:style-name=\"%1\">%2</text:p>").arg(st.paragraph(*t), odf_text(plain(*t)));
        out += "</table:table-cell>";
        // Covered cells stand in for the spanned columns, so cells and covered cells of a row
        // always add up to ncols.
        for (int k = 1; k < span; ++k) out += "<table:covered-table-cell/>";
        c = end + 1;
      }
      out += "</table:table-row>";
    }
    out += "</table:table>";
    return append_utf8(body, out);
  }

  bool finish() {
    // Closing pushes the last buffered bytes to disk, and the state afterwards tells of a failure
    // there or in any earlier write. The file is read back below, so it must be complete first.
    body.close();
    if (!body) return false;
    // content.xml: the styles the pages named, then the pages copied from their file.
    const fs::path content = dir / "content.xml";
    {
      std::ofstream out(content, std::ios::binary);
      append_utf8(out, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content %1>"
                                      "<office:automatic-styles>%2</office:automatic-styles><office:body><office:text>")
                           .arg(QString::fromLatin1(odf_ns), st.all()));
      {
        std::ifstream in(dir / "body.xml", std::ios::binary);
        // Copied in pieces of 64 KB, so memory does not grow with the document. The last read
        // falls short and sets the fail state, yet gcount() still counts its bytes; the read after
        // it counts none and ends the loop.
        char buf[1 << 16];
        while (in.read(buf, sizeof buf) || in.gcount() > 0) out.write(buf, in.gcount());
      }
      append_utf8(out, QStringLiteral("</office:text></office:body></office:document-content>"));
      // Checked after closing, which covers the buffered end and all the pieces written above.
      out.close();
      if (!out) return false;
    }
    QString layouts, masters;
    for (size_t k = 0; k < sizes.size(); ++k) {
      const QSizeF sz = sizes[k];
      const QString name = k == 0 ? QStringLiteral("Standard") : QStringLiteral("Strona%1").arg(k + 1);
      // Side margins follow the column grid but take at most a quarter of the page's width each.
      // On a 210 mm page with edges from 10 to 200 mm both become 10 mm. The bottom margin is the
      // top one, at most 5 mm.
      layouts += QStringLiteral("<style:page-layout style:name=\"U%1\"><style:page-layout-properties fo:page-width=\"%2\" "
                                "fo:page-height=\"%3\" style:print-orientation=\"%4\" fo:margin-left=\"%5\" fo:margin-right=\"%6\" "
                                "fo:margin-top=\"%7\" fo:margin-bottom=\"%8\"/></style:page-layout>")
                     .arg(k + 1)
                     .arg(mm_text(sz.width()), mm_text(sz.height()), sz.width() > sz.height() ? "landscape" : "portrait",
                          mm_text(std::min(left, sz.width() / 4)),
                          mm_text(std::clamp(sz.width() - (cols.empty() ? 10.0 : cols.back()), 0.0, sz.width() / 4)),
                          mm_text(top), mm_text(std::min(top, 5.0)));
      // Ties the master page to the layout written just above by the common number k + 1.
      masters += QStringLiteral("<style:master-page style:name=\"%1\" style:page-layout-name=\"U%2\"/>").arg(name).arg(k + 1);
    }
    const QString styles = QStringLiteral(
                               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles %1>"
                               "<office:automatic-styles>%2</office:automatic-styles><office:master-styles>%3"
                               "</office:master-styles></office:document-styles>")
                               .arg(QString::fromLatin1(odf_ns), layouts, masters);
    QString manifest = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest:manifest "
        "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.3\">"
        "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.3\" "
        "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
        "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
        "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>");
    for (const auto& p : pictures)
      manifest += QStringLiteral("<manifest:file-entry manifest:full-path=\"%1\" manifest:media-type=\"image/png\"/>")
                      .arg(QString::fromStdString(p));
    manifest += "</manifest:manifest>";

    auto bytes = [](const QString& s) {
      const QByteArray u = s.toUtf8();
      return std::vector<std::byte>(reinterpret_cast<const std::byte*>(u.constData()),
                                    reinterpret_cast<const std::byte*>(u.constData()) + u.size());
    };
    std::vector<kit::io::zip_input> entries;
    // OpenDocument wants the mimetype entry first in the archive, so this line must stay ahead of
    // the others.
    entries.push_back({"mimetype", bytes("application/vnd.oasis.opendocument.text"), {}, true});
    entries.push_back({"content.xml", {}, content});
    entries.push_back({"styles.xml", bytes(styles)});
    entries.push_back({"META-INF/manifest.xml", bytes(manifest)});
    // Pictures and content.xml are given as paths, the small parts as bytes; the temporary folder
    // must last until zip_write returns.
    for (size_t k = 0; k < pictures.size(); ++k)
      entries.push_back({pictures[k], {}, dir / ("obraz" + std::to_string(k + 1) + ".png")});
    // The target is touched here for the first time; a failure earlier in the run leaves it as it
    // was.
    return kit::io::zip_write(target, entries);
  }
};

odt_stream::odt_stream(const fs::path& file, const text_grid& grid) : m(std::make_unique<impl>()) {
  m->target = file;
  // The columns are fixed before the first page. They are not extended later, so the grid has to
  // come from all the pages that will be added.
  m->cols = edges(std::vector<double>(grid.xs.begin(), grid.xs.end()));
  m->left = m->cols.empty() ? 10 : m->cols.front();
  // Kept between 0 and 30 mm: an item above the page's edge must not give a negative margin, nor a
  // nearly empty document a huge one.
  m->top = std::clamp(grid.top, 0.0, 30.0);
  m->failed = !m->tmp.isValid();
  if (m->failed) return;
  m->dir = m->tmp.path().toStdString();
  m->body.open(m->dir / "body.xml", std::ios::binary);
  m->failed = !m->body;
}

odt_stream::~odt_stream() = default;

// Once failed, the stream takes no more pages, because the body file may end in the middle of one.
bool odt_stream::add(const prepared_page& page) {
  if (m->failed) return false;
  if (!m->add(page)) m->failed = true;
  return !m->failed;
}

bool odt_stream::finish() {
  // Without a page there is no document to make. A second call fails too, since closing the body
  // file again sets its error state.
  if (m->failed || m->pages == 0) return false;
  m->failed = !m->finish();
  return !m->failed;
}

bool export_odt(const prepared_document& doc, const fs::path& file) {
  if (doc.page_count() == 0) return false;
  // Each page is one table over the document's column grid, each text in the cell of the
  // column it begins in, spanning the columns it covers, so that an empty cell stays a cell
  // and a value stays under its header; its frame and fill are the cell's. Each table begins
  // a page of the report's size and orientation; pictures stand where they stand on paper.
  text_grid grid;
  // A first pass over all pages gathers the grid; only then can the first table be written with
  // its final columns.
  for (int i = 0; i < doc.page_count(); ++i) grid.add(*doc.page(i));
  odt_stream s(file, grid);
  for (int i = 0; i < doc.page_count(); ++i)
    if (!s.add(*doc.page(i))) return false;
  return s.finish();
}

void sheet_grid::add(const prepared_page& pg) {
  // Only the first page decides the sheet's paper and orientation, for a worksheet has one of
  // each. Pictures give column edges here, unlike in text_grid, because they are placed over
  // cells.
  if (pages++ == 0) first_page = pg.size_mm;
  for (const auto& it : pg.items)
    if (it.kind == object_kind::text || it.kind == object_kind::picture) {
      xs.insert(it.rect_mm.left());
      xs.insert(it.rect_mm.right());
    }
}

struct xlsx_stream::impl {
  // The workbook is written to part and takes the target's name only when complete.
  fs::path target, part;
  lxw_workbook* wb = nullptr;
  lxw_worksheet* ws = nullptr;
  std::vector<double> cols;
  bool page_breaks = true;
  // The formats belong to the workbook and are freed with it; the map only finds them again.
  std::map<QString, lxw_format*> formats;
  std::vector<lxw_row_t> breaks;
  // The sheet row where the next page begins; row numbers within a page are counted from it.
  uint32_t row0 = 0;
  int pages = 0;
  bool failed = false;

  lxw_format* format_of(const prepared_item& it, const std::string& number_format) {
    // The key lists what the lines below set on the format. A property added there must be added
    // here too, or two texts that differ only in it would share the first one's look. Frame width
    // and colour are absent because borders are always thin.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8%9%10%11|%12|%13")
                            .arg(it.font)
                            .arg(it.size_pt)
                            .arg(it.bold)
                            .arg(it.italic)
                            .arg(it.underline)
                            .arg(static_cast<int>(it.halign))
                            .arg(static_cast<int>(it.valign))
                            .arg(it.frame.left)
                            .arg(it.frame.top)
                            .arg(it.frame.right)
                            .arg(it.frame.bottom)
                            .arg(it.fill.isValid() ? it.fill.name() : QString())
                            .arg(QString::fromStdString(number_format));
    // A new key gives a null pointer, filled in through the reference; a known one returns its
    // format at once.
    auto& f = formats[key];
    if (f) return f;
    f = workbook_add_format(wb);
    const QByteArray family = it.font.toUtf8();
    format_set_font_name(f, family.constData());
    format_set_font_size(f, it.size_pt);
    if (it.bold) format_set_bold(f);
    if (it.italic) format_set_italic(f);
    if (it.underline) format_set_underline(f, LXW_UNDERLINE_SINGLE);
    format_set_text_wrap(f);
    if (!number_format.empty()) format_set_num_format(f, number_format.c_str());
    format_set_align(f, it.halign == h_align::center  ? LXW_ALIGN_CENTER
                        : it.halign == h_align::right ? LXW_ALIGN_RIGHT
                                                      : LXW_ALIGN_LEFT);
    // The second call does not undo the first: the library keeps horizontal and vertical alignment
    // apart.
    format_set_align(f, it.valign == v_align::center   ? LXW_ALIGN_VERTICAL_CENTER
                        : it.valign == v_align::bottom ? LXW_ALIGN_VERTICAL_BOTTOM
                                                       : LXW_ALIGN_VERTICAL_TOP);
    if (it.frame.left) format_set_left(f, LXW_BORDER_THIN);
    if (it.frame.top) format_set_top(f, LXW_BORDER_THIN);
    if (it.frame.right) format_set_right(f, LXW_BORDER_THIN);
    if (it.frame.bottom) format_set_bottom(f, LXW_BORDER_THIN);
    if (it.fill.isValid()) {
      // Drops the alpha byte, as the library takes colours as plain RRGGBB.
      format_set_bg_color(f, static_cast<lxw_color_t>(it.fill.rgb() & 0xffffff));
      format_set_pattern(f, LXW_PATTERN_SOLID);
    }
    return f;
  }

  bool add(const prepared_page& pg) {
    // Starting from 0 makes the space above the first text a row of its own, so the page keeps its
    // top margin in the sheet.
    std::vector<double> ys{0};
    for (const auto& it : pg.items)
      if (it.kind == object_kind::text || it.kind == object_kind::picture) {
        ys.push_back(it.rect_mm.top());
        ys.push_back(it.rect_mm.bottom());
      }
    const auto rows = edges(ys);
    // Row heights are in points, 72 to the inch: 25.4 mm between two edges gives 72.
    for (size_t k = 0; k + 1 < rows.size(); ++k)
      worksheet_set_row(ws, static_cast<lxw_row_t>(row0 + k), (rows[k + 1] - rows[k]) * 72 / 25.4, nullptr);
    // The cells already used, by row within the page and column. It keeps merged ranges from
    // overlapping, which a workbook must not contain.
    std::map<std::pair<int, int>, bool> taken;
    bool ok = true;
    for (const auto& it : pg.items) {
      const int c1 = nearest(cols, it.rect_mm.left());
      const int r1 = nearest(rows, it.rect_mm.top());
      if (it.kind == object_kind::picture && !it.image.isNull()) {
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        it.image.save(&buf, "PNG");
        lxw_image_options io{};
        io.x_scale = it.rect_mm.width() * 96 / 25.4 / std::max(1, it.image.width());
        io.y_scale = it.rect_mm.height() * 96 / 25.4 / std::max(1, it.image.height());
        io.object_position = LXW_OBJECT_MOVE_DONT_SIZE;
        // The workbook keeps its own copy of the picture's bytes.
        worksheet_insert_image_buffer_opt(ws, row0 + static_cast<uint32_t>(r1), static_cast<lxw_col_t>(c1),
                                          reinterpret_cast<const unsigned char*>(png.constData()),
                                          static_cast<size_t>(png.size()), &io);
        continue;
      }
      if (it.kind != object_kind::text) continue;
      const QString text = plain(it);
      // An empty text with a frame is kept, for its cell carries the border.
      if (text.isEmpty() && !it.frame.any()) continue;
      // The last column and row covered, found as the edge nearest to the text's end minus one,
      // and never before the first, so a text smaller than the grid still has one cell.
      const int c2 = std::max(c1, nearest(cols, it.rect_mm.right()) - 1);
      const int r2 = std::max(r1, nearest(rows, it.rect_mm.bottom()) - 1);
      if (taken[{r1, c1}]) continue;  // a text under another keeps the first one's cell
      bool free = true;
      for (int r = r1; r <= r2 && free; ++r)
        for (int c = c1; c <= c2 && free; ++c) free = !taken[{r, c}];
      const QByteArray utf8 = text.toUtf8();
      // A number stays a number the sheet can add up, shown with the decimals it was printed with.
      const auto number = as_number(text.trimmed());
      lxw_format* f = format_of(it, number ? number->format : std::string());
      const auto row = row0 + static_cast<uint32_t>(r1);
      const auto col = static_cast<lxw_col_t>(c1);
      lxw_error e;
      // Merging needs more than one cell, all of them free. If another text already holds part of
      // the area, this one goes to its first cell alone, unmerged.
      if (free && (r2 > r1 || c2 > c1)) {
        for (int r = r1; r <= r2; ++r)
          for (int c = c1; c <= c2; ++c) taken[{r, c}] = true;
        // The merge takes only a string, so for a number the area is merged empty and the value
        // then written over its first cell with the same format.
        e = worksheet_merge_range(ws, row, col, row0 + static_cast<uint32_t>(r2), static_cast<lxw_col_t>(c2),
                                  number ? "" : utf8.constData(), f);
        if (e == LXW_NO_ERROR && number) e = worksheet_write_number(ws, row, col, number->value, f);
      } else {
        taken[{r1, c1}] = true;
        e = number ? worksheet_write_number(ws, row, col, number->value, f)
                   : worksheet_write_string(ws, row, col, utf8.constData(), f);
      }
      // The remaining texts are still tried, but the page counts as failed, and finish() then
      // writes no workbook.
      if (e != LXW_NO_ERROR) ok = false;
    }
    // Four edges make three rows. A page without items has the single edge 0 and still takes one
    // row, so its page break does not fall on the one before.
    row0 += static_cast<uint32_t>(std::max<size_t>(1, rows.size() - 1));
    // A break after each page; the one after the last goes at the end.
    if (page_breaks) breaks.push_back(row0);
    ++pages;
    return ok;
  }
};

xlsx_stream::xlsx_stream(const fs::path& file, const sheet_grid& grid, bool page_breaks) : m(std::make_unique<impl>()) {
  m->target = file;
  // Beside the target, so the rename in finish() stays within one file system.
  m->part = fs::path(file.string() + ".part");
  m->page_breaks = page_breaks;
  // One column grid for the sheet: the left and right edges of every text of every page.
  std::vector<double> xs(grid.xs.begin(), grid.xs.end());
  // The edge 0 turns the page's left margin into the first column.
  xs.push_back(0);
  m->cols = edges(xs);
  lxw_workbook_options wo{};
  // The library's constant-memory mode needs cells written row by row, while add() writes them in
  // the order of the page's items and merges over several rows.
  wo.constant_memory = LXW_FALSE;
  wo.tmpdir = nullptr;
  m->wb = workbook_new_opt(m->part.string().c_str(), &wo);
  m->ws = m->wb ? workbook_add_worksheet(m->wb, "Raport") : nullptr;
  if (!m->ws) {
    m->failed = true;
    return;
  }
  // The report's page: its paper and orientation, and the columns fitted to the page's width as
  // they are on paper (the sheet's first column and row already hold the page's margins).
  const QSizeF page = grid.first_page;
  const bool landscape = page.width() > page.height();
  // Short side first, so a landscape page is compared like a portrait one: 297 by 210 gives w =
  // 210 and h = 297 and is found as paper 9. Each side may be off by less than 2 mm; with no match
  // the code is 0 and the paper is left unset.
  const double w = std::min(page.width(), page.height()), h = std::max(page.width(), page.height());
  auto near = [&](double a, double b) { return std::abs(w - a) < 2 && std::abs(h - b) < 2; };
  const uint8_t paper = near(210, 297) ? 9 : near(297, 420) ? 8 : near(148, 210) ? 11 : near(215.9, 279.4) ? 1 : 0;
  if (paper) worksheet_set_paper(m->ws, paper);
  if (landscape) worksheet_set_landscape(m->ws);
  else worksheet_set_portrait(m->ws);
  worksheet_set_margins(m->ws, 0.2, 0.2, 0.2, 0.2);
  // One page wide; the 0 leaves the number of pages in height open.
  worksheet_fit_to_pages(m->ws, 1, 0);
  for (size_t k = 0; k + 1 < m->cols.size(); ++k)
    worksheet_set_column(m->ws, static_cast<lxw_col_t>(k), static_cast<lxw_col_t>(k),
                         chars_of_mm(m->cols[k + 1] - m->cols[k]), nullptr);
}

xlsx_stream::~xlsx_stream() {
  // finish() takes the workbook out of the stream before it closes or frees it, so a null pointer
  // here means there is nothing left to free.
  if (!m->wb) return;
  // Unfinished: the workbook is freed unwritten, and nothing is left beside the target.
  lxw_workbook_free(m->wb);
  std::error_code ec;
  fs::remove(m->part, ec);
}

bool xlsx_stream::add(const prepared_page& page) {
  if (m->failed || !m->ws) return false;
  if (!m->add(page)) m->failed = true;
  return !m->failed;
}

bool xlsx_stream::failed() const { return m->failed; }

bool xlsx_stream::finish() {
  if (!m->wb) return false;
  if (!m->failed && m->pages > 0) {
    // Each page added the row after its end, so three pages of 40 rows hold 40, 80, 120 and become
    // 40, 80, 0. A single page leaves only the 0 and no breaks are set.
    if (!m->breaks.empty()) m->breaks.back() = 0;  // none after the last page; 0 ends the list
    if (m->breaks.size() > 1) worksheet_set_h_pagebreaks(m->ws, m->breaks.data());
  }
  const bool write = !m->failed && m->pages > 0;
  lxw_workbook* wb = m->wb;
  // Cleared before closing because workbook_close frees the workbook even when it fails; the
  // destructor would otherwise free it a second time.
  m->wb = nullptr;
  std::error_code ec;
  if (!write) {
    lxw_workbook_free(wb);
    fs::remove(m->part, ec);
    return false;
  }
  if (workbook_close(wb) != LXW_NO_ERROR) {
    m->failed = true;
    fs::remove(m->part, ec);
    return false;
  }
  fs::rename(m->part, m->target, ec);
  if (ec) fs::remove(m->part, ec);
  return !ec;
}

bool export_xlsx(const prepared_document& doc, const fs::path& file, bool page_breaks) {
  if (doc.page_count() == 0) return false;
  sheet_grid grid;
  // The column widths are set when the stream is made, so the edges of all pages are gathered in a
  // pass of their own first.
  for (int i = 0; i < doc.page_count(); ++i) grid.add(*doc.page(i));
  xlsx_stream s(file, grid, page_breaks);
  for (int i = 0; i < doc.page_count(); ++i)
    if (!s.add(*doc.page(i))) return false;
  return s.finish();
}

bool office_available() { return kit::io::find_program("soffice").has_value(); }

bool export_office(const prepared_document& doc, const fs::path& file, office_format f, std::chrono::seconds timeout) {
  if (!office_available() || doc.page_count() == 0) return false;
  QTemporaryDir tmp;
  if (!tmp.isValid()) return false;
  const fs::path dir = tmp.path().toStdString();
  // Only XLS starts from a workbook; DOCX, RTF and PDF go by way of the ODT.
  const bool sheet = f == office_format::xls;
  const fs::path source = dir / (sheet ? "raport.xlsx" : "raport.odt");
  // The intermediate file lives in this function's temporary folder, which lasts until the
  // conversion below has returned.
  if (!(sheet ? export_xlsx(doc, source) : export_odt(doc, source))) return false;
  return convert_office(source, file, f, timeout);
}

bool convert_office(const fs::path& source, const fs::path& file, office_format f, std::chrono::seconds timeout,
                    const fs::path& program) {
  const auto soffice = program.empty() ? kit::io::find_program("soffice") : std::optional<fs::path>(program);
  if (!soffice) return false;
  QTemporaryDir tmp;
  if (!tmp.isValid()) return false;
  const fs::path dir = tmp.path().toStdString();
  // The part before the colon is the output's extension, the part after it the name of
  // LibreOffice's export filter. The extension must agree with ext below, by which the result is
  // looked up.
  const char* target = f == office_format::docx ? "docx:MS Word 2007 XML"
                       : f == office_format::rtf ? "rtf:Rich Text Format"
                       : f == office_format::pdf ? "pdf"
                                                 : "xls:MS Excel 97";
  const fs::path out = dir / "out";
  // Its own profile folder: a LibreOffice the user has open, or a parallel run, is not disturbed.
  const auto r = kit::io::run(*soffice,
                              {"-env:UserInstallation=file://" + (dir / "profil").string(), "--headless", "--norestore",
                               "--convert-to", target, "--outdir", out.string(), source.string()},
                              std::chrono::duration_cast<std::chrono::milliseconds>(timeout), true);
  const char* ext = f == office_format::docx  ? ".docx"
                    : f == office_format::rtf ? ".rtf"
                    : f == office_format::pdf ? ".pdf"
                                              : ".xls";
  // LibreOffice names its output after the source, so the result is looked for under the source's
  // stem and not under the target's name.
  const fs::path made = out / (source.stem().string() + ext);
  std::error_code ec;
  // An exit code of 0 does not prove that a document was written, so the file itself is looked for
  // as well.
  if (r.timed_out || r.exit_code != 0 || !fs::exists(made, ec)) return false;
  // Copied rather than renamed, because the temporary folder may lie on another file system than
  // the target.
  fs::copy_file(made, file, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    // A copy that broke off may have left part of the file; it is removed so that a failed
    // conversion leaves nothing that looks like a result.
    fs::remove(file, ec);
    return false;
  }
  return true;
}

}  // namespace kit::report
