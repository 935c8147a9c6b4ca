/*
 * Lays the bands of a template out into pages of positioned items and paints such pages through
 * QPainter. A run keeps a cursor y on the current page: a band's texts are evaluated, its objects
 * pass the hooks, growing texts are measured, and the items are then put at y or on a new page.
 * Page numbers stand as marks in the texts until the page's number and the count can be filled in.
 * Without a sink the pages gather in the document and are numbered at the end; with one, each
 * leaves when the next begins. Measuring and painting share the same font and document set-up in
 * layout units, so a change to one must hold for the other.
 */
#include "kit/report/engine.h"

#include <QAbstractTextDocumentLayout>
#include <QDate>
#include <QFile>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QTextDocument>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <set>

#include "kit/report/safe_text_document.h"

namespace kit::report {

namespace {

constexpr double units_per_mm = 100;  // layout units: 0.01 mm
// Room between a text and its frame.
constexpr double gap_x_mm = 0.5, gap_y_mm = 0.3;
// Placeholders of the page numbers until the run knows them.
const QString page_mark = QStringLiteral("\x01P\x01");
// Both marks hold the character 1, by which number() picks out the texts that need a replacement.
const QString total_mark = QStringLiteral("\x01T\x01");

// Plain text is measured and drawn with these flags, so the wrapping agrees in both. HTML takes
// just the horizontal part, through QTextOption.
int align_flags(h_align h, v_align v, bool wrap) {
  int f = 0;
  switch (h) {
    case h_align::center: f |= Qt::AlignHCenter; break;
    case h_align::right: f |= Qt::AlignRight; break;
    case h_align::justify: f |= Qt::AlignJustify; break;
    default: f |= Qt::AlignLeft;
  }
  switch (v) {
    case v_align::center: f |= Qt::AlignVCenter; break;
    case v_align::bottom: f |= Qt::AlignBottom; break;
    default: f |= Qt::AlignTop;
  }
  if (wrap) f |= Qt::TextWordWrap;
  return f;
}

QString html_of(const prepared_item& it) {
  // The text is copied first, because replace() works in place and the item must keep its line
  // feeds. The pre-wrap style keeps runs of spaces that HTML would fold into one.
  QString h = QStringLiteral("<div style=\"white-space: pre-wrap\">") + QString(it.text).replace('\n', "<br>") +
              QStringLiteral("</div>");
  return h;
}

void setup_html(safe_text_document& doc, const prepared_item& it, double width_units) {
  // QTextDocument has a margin of its own by default, which would add to the gaps already taken
  // off the item's rectangle.
  doc.setDocumentMargin(0);
  doc.setDefaultFont(layout_font(it.font, it.size_pt, it.bold, it.italic, it.underline));
  QTextOption opt;
  opt.setAlignment(Qt::Alignment(align_flags(it.halign, v_align::top, false)));
  opt.setWrapMode(it.wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
  doc.setDefaultTextOption(opt);
  doc.set_html(html_of(it));
  doc.setTextWidth(width_units);
}

// Height in mm the text needs at the item's width.
double text_height_mm(const prepared_item& it) {
  // The width inside the gaps: an item 40 mm wide leaves (40 - 2 * 0.5) * 100 = 3900 units. One
  // narrower than the two gaps counts as 0, not as a negative width.
  const double w = std::max(0.0, it.rect_mm.width() - 2 * gap_x_mm) * units_per_mm;
  const bool sideways = it.rotation == 90 || it.rotation == 270;
  // Zero means no demand: lay_out takes the larger of this and the template's height, so a
  // sideways or empty text keeps the height it was given.
  if (sideways || it.text.isEmpty()) return 0;
  double h = 0;
  if (it.html) {
    safe_text_document doc;
    setup_html(doc, it, w);
    h = doc.documentLayout()->documentSize().height();
  } else {
    QFontMetricsF fm(layout_font(it.font, it.size_pt, it.bold, it.italic, it.underline));
    // The huge height lets the text run down as far as it needs; only the width limits it.
    h = fm.boundingRect(QRectF(0, 0, w, 1e9), align_flags(it.halign, v_align::top, it.wrap), it.text).height();
  }
  // Both gaps come back on top: 450 units of text make 4.5 + 0.6 = 5.1 mm.
  return h / units_per_mm + 2 * gap_y_mm;
}

QPen pen_of(double width_mm, line_style s, const QColor& c) {
  QPen p(c, width_mm * units_per_mm);
  // Flat caps end a line exactly at its end points; square ones would carry it half a line width
  // further.
  p.setCapStyle(Qt::FlatCap);
  if (s == line_style::dot) p.setStyle(Qt::DotLine);
  else if (s == line_style::dash) p.setStyle(Qt::DashLine);
  return p;
}

void draw_line(QPainter& p, QPointF a, QPointF b, double width_mm, line_style s, const QColor& c) {
  p.setPen(pen_of(width_mm, s, c));
  if (s != line_style::double_line) {
    p.drawLine(a, b);
    return;
  }
  // Two thin lines a line width apart on either side of the axis.
  const QPointF d = b - a;
  const double len = std::hypot(d.x(), d.y());
  // A line without length has no direction, and the next step divides by the length.
  if (len <= 0) return;
  // The unit normal scaled to the line width. A horizontal line of 0.2 mm gives n = (0, 20), so
  // the two strokes, each 20 units thick, run 20 units above and below the axis and leave a 20
  // unit gap between them.
  const QPointF n(-d.y() / len * width_mm * units_per_mm, d.x() / len * width_mm * units_per_mm);
  p.drawLine(a + n, b + n);
  p.drawLine(a - n, b - n);
}

// The pen is centred on the rectangle's edge, so half of the line's thickness lies outside the
// item.
void draw_frame(QPainter& p, const QRectF& r, const frame_style& f) {
  if (f.left) draw_line(p, r.topLeft(), r.bottomLeft(), f.width_mm, f.style, f.color);
  if (f.top) draw_line(p, r.topLeft(), r.topRight(), f.width_mm, f.style, f.color);
  if (f.right) draw_line(p, r.topRight(), r.bottomRight(), f.width_mm, f.style, f.color);
  if (f.bottom) draw_line(p, r.bottomLeft(), r.bottomRight(), f.width_mm, f.style, f.color);
}

QRectF units(const QRectF& mm) {
  return QRectF(mm.x() * units_per_mm, mm.y() * units_per_mm, mm.width() * units_per_mm, mm.height() * units_per_mm);
}

// Expects a painter already scaled to layout units, as paint_page leaves it. Fill comes first and
// the frame last, so the frame is never covered by the item's own content.
void draw_item(QPainter& p, const prepared_item& it) {
  const QRectF r = units(it.rect_mm);
  switch (it.kind) {
    case object_kind::line:
      // The line is the rectangle's diagonal: a height of 0 gives a horizontal line, a width of 0
      // a vertical one.
      draw_line(p, r.topLeft(), r.bottomRight(), it.line_width_mm, it.style, it.color);
      return;
    case object_kind::rect:
      if (it.fill.isValid()) p.fillRect(r, it.fill);
      draw_frame(p, r, it.frame);
      return;
    case object_kind::picture: {
      if (it.image.isNull()) return;
      QRectF t = r;
      if (it.fit != picture_fit::stretch) {
        QSizeF s = it.image.size();
        if (it.fit == picture_fit::keep_aspect || s.width() > 0) s.scale(r.size(), Qt::KeepAspectRatio);
        t = QRectF(r.center() - QPointF(s.width() / 2, s.height() / 2), s);
      }
      p.drawImage(t, it.image);
      return;
    }
    case object_kind::text: {
      if (it.fill.isValid()) p.fillRect(r, it.fill);
      const QRectF inner = r.adjusted(gap_x_mm * units_per_mm, gap_y_mm * units_per_mm, -gap_x_mm * units_per_mm,
                                      -gap_y_mm * units_per_mm);
      p.save();
      // Set before the rotation, so the clip follows the item's upright rectangle on the page.
      // Intersecting keeps any clip the caller has set, and the restore below lifts this one
      // before the frame is drawn, whose outer half it would cut.
      p.setClipRect(r.adjusted(0, 0, 1, 1), Qt::IntersectClip);
      QRectF box = inner;
      if (it.rotation) {
        // Rotation turns about the painter's origin, so that is moved to the item's centre and the
        // box is then laid around zero. QPainter turns clockwise for positive angles, hence the
        // minus: 90 reads from bottom to top.
        p.translate(r.center());
        p.rotate(-it.rotation);
        const bool side = it.rotation == 90 || it.rotation == 270;
        // Sideways text has the rectangle's sides swapped. An item of 10 x 40 mm has an inner area
        // of 9 x 39.4 mm, and its text gets a box 39.4 mm wide and 9 mm high.
        const QSizeF s = side ? QSizeF(inner.height(), inner.width()) : inner.size();
        box = QRectF(QPointF(-s.width() / 2, -s.height() / 2), s);
      }
      if (it.html) {
        safe_text_document doc;
        setup_html(doc, it, box.width());
        const double h = doc.documentLayout()->documentSize().height();
        // A text document lays out from its top, so the vertical alignment is added by hand. With
        // a text higher than the box dy turns negative, and the overflow is clipped at the top, or
        // at both ends when centred.
        double dy = 0;
        if (it.valign == v_align::center) dy = (box.height() - h) / 2;
        else if (it.valign == v_align::bottom) dy = box.height() - h;
        p.translate(box.left(), box.top() + dy);
        QAbstractTextDocumentLayout::PaintContext ctx;
        // The document takes its default text colour from the palette, not from the painter's pen.
        ctx.palette.setColor(QPalette::Text, it.color);
        doc.documentLayout()->draw(&p, ctx);
      } else {
        p.setFont(layout_font(it.font, it.size_pt, it.bold, it.italic, it.underline));
        p.setPen(it.color);
        p.drawText(box, align_flags(it.halign, it.valign, it.wrap), it.text);
      }
      p.restore();
      draw_frame(p, r, it.frame);
      return;
    }
    case object_kind::band: return;
  }
}

// "0.00", ",0.00", "0.0000": decimals after the point, thousands grouped by a leading ",".
std::optional<QString> number_format(const QString& fmt, const QString& value) {
  bool ok = false;
  // Either decimal sign is read: "12,5" becomes 12.5. A value with both, such as "1.234,5", turns
  // into "1.234.5", fails to parse, and is shown by the caller unchanged.
  const double v = QString(value).replace(',', '.').toDouble(&ok);
  if (!ok) return std::nullopt;
  const int point = fmt.indexOf('.');
  // For ",0.00" the size is 5 and the point is at 2, so 5 - 2 - 1 = 2 decimals; a format without a
  // point gives none.
  const int decimals = point < 0 ? 0 : static_cast<int>(fmt.size() - point - 1);
  QLocale pl(QLocale::Polish, QLocale::Poland);
  // Polish output has a decimal comma whatever sign the format uses: 1234567.5 prints as
  // "1234567,50" with "0.00", and with its thousands grouped with ",0.00".
  if (!fmt.startsWith(',')) pl.setNumberOptions(QLocale::OmitGroupSeparator);
  return pl.toString(v, 'f', decimals);
}

QString apply_format(const QString& fmt, const QString& value) {
  if (fmt.isEmpty() || value.isEmpty()) return value;
  if (fmt.contains(QLatin1String("dd")) || fmt.contains(QLatin1String("yyyy"))) {
    // Only the first ten characters, the ISO date, are read, so a value with a time after its date
    // still parses.
    QDate d = QDate::fromString(value.left(10), Qt::ISODate);
    if (!d.isValid()) return value;
    // Templates write the month as "mm", which Qt takes for minutes; its month is "MM".
    return d.toString(QString(fmt).replace(QLatin1String("mm"), QLatin1String("MM")));
  }
  // What is not a number falls through unchanged. The page marks depend on this, since evaluate()
  // sends them through the format like any other field.
  if (auto n = number_format(fmt, value)) return *n;
  return value;
}

}  // namespace

int dpi_for_size(double width_mm, double height_mm, int cap) {
  const double w_in = width_mm / 25.4, h_in = height_mm / 25.4;
  // A size without area cannot be divided by and gets the cap.
  if (w_in <= 0 || h_in <= 0) return cap;
  // Keeps the whole picture near 100 million pixels: 1000 x 1000 mm is 39.37 inches a side, giving
  // 254 dpi, while small pictures reach the cap.
  const double dpi = std::sqrt(1e8 / (w_in * h_in));
  return static_cast<int>(std::lrint(std::min(dpi, static_cast<double>(cap))));
}

QFont layout_font(const QString& family, double size_pt, bool bold, bool italic, bool underline) {
  QFont f(substitute_font(family));
  // One pixel is one layout unit of 0.01 mm: 10 pt is 10 * 25.4 / 72 * 100 = 352.8, rounded to
  // 353. The minimum of 1 is there because Qt does not accept a pixel size of 0.
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(size_pt * 25.4 / 72.0 * units_per_mm))));
  f.setBold(bold);
  f.setItalic(italic);
  f.setUnderline(underline);
  // Unhinted metrics, so that a text measures the same on the screen, in print and in PDF.
  f.setHintingPreference(QFont::PreferNoHinting);
  // Outline glyphs stay sharp under the painter's scaling, where bitmap fonts would not.
  f.setStyleStrategy(QFont::ForceOutline);
  return f;
}

// --- prepared document ---

QSizeF prepared_document::page_size_mm(int page) const {
  return page >= 0 && page < page_count() ? m_pages[static_cast<size_t>(page)].size_mm : QSizeF();
}

// The pointer leads into the page vector, so adding or clearing pages makes it invalid.
const prepared_page* prepared_document::page(int i) const {
  return i >= 0 && i < page_count() ? &m_pages[static_cast<size_t>(i)] : nullptr;
}
prepared_page* prepared_document::page(int i) {
  return i >= 0 && i < page_count() ? &m_pages[static_cast<size_t>(i)] : nullptr;
}

void prepared_document::paint_page(int i, QPainter& p, const QRectF& target) const {
  if (const prepared_page* pg = page(i)) kit::report::paint_page(*pg, p, target);
}

void paint_page(const prepared_page& page, QPainter& p, const QRectF& target) {
  const prepared_page* pg = &page;
  // An empty page size would make the scale below divide by zero.
  if (pg->size_mm.isEmpty()) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.translate(target.topLeft());
  // A page 210 mm wide is 21000 units; on a target of 2100 pixels the scale is 0.1. The axes are
  // scaled apart, so a target of other proportions stretches the page.
  p.scale(target.width() / (pg->size_mm.width() * units_per_mm), target.height() / (pg->size_mm.height() * units_per_mm));
  for (const auto& it : pg->items) draw_item(p, it);
  p.restore();
}

QStringList prepared_document::texts() const {
  QStringList out;
  for (const auto& pg : m_pages)
    for (const auto& it : pg.items)
      if (it.kind == object_kind::text) out << it.text;
  return out;
}

// --- the run ---

struct engine::run {
  // Plain references: engine, template and document must outlive the run, and the template's bands
  // must not move, since pointers to them are kept.
  engine& e;
  const report_template& t;
  prepared_document& doc;
  kit::progress progress;
  // Pages before this index come from earlier runs and get neither footers nor numbers from this
  // one.
  size_t first_page = 0;
  double y = 0;        // mm from the top of the current page
  double limit = 0;    // where the page footer begins
  double footer_h = 0;
  int page_no = 0;     // within this run
  bool stopped = false;
  int64_t rows_done = 0, rows_total = 0;
  std::map<QString, int> lines;     // [Line] of each data band
  QString current_band;             // for [Line]
  std::vector<const band*> reprint; // headers repeated on a new page
  // Page by page: each finished page goes to the sink and leaves `doc`.
  const page_sink* sink = nullptr;
  int sent = 0;            // pages handed to the sink
  int total_known = 0;     // what [TotalPages] prints on a page sent
  bool numbered = true;    // false: a laying-out pass, whose pages keep the placeholders
  bool pictures = true;    // false: picture objects stay empty (a pass that only lays out)
  int64_t progress_base = 0, progress_factor = 1;  // the second of two walks counts on

  run(engine& en, const report_template& tp, prepared_document& d, kit::progress pr)
      : e(en), t(tp), doc(d), progress(std::move(pr)) {}

  dataset* source(const QString& name) const {
    auto it = e.m_datasets.find(name);
    return it == e.m_datasets.end() ? nullptr : it->second;
  }

  // The text with its fields replaced; each variable asked once in this instance.
  QString evaluate(const QString& text, const QString& fmt) {
    // Plain characters are copied and fields replaced in one pass, so brackets inside a field's
    // value are not evaluated again. The format applies to each field by itself, not to the text
    // around it.
    QString out;
    std::map<QString, QString> asked;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
      const QChar c = text[i];
      if (c != '[') {
        out += c;
        continue;
      }
      // A doubled "[[" writes one bracket and opens no field: "[[a]" comes out as "[a]".
      if (i + 1 < n && text[i + 1] == '[') {
        out += '[';
        ++i;
        continue;
      }
      // The field ends at the first "]" outside a quoted column name.
      qsizetype j = i + 1;
      bool quoted = false;
      while (j < n && (quoted || text[j] != ']')) {
        if (text[j] == '"') quoted = !quoted;
        ++j;
      }
      // A bracket that never closes is no field; the rest of the text is copied as it stands.
      if (j >= n) {
        out += text.mid(i);
        break;
      }
      const QString name = text.mid(i + 1, j - i - 1);
      // i now stands on the closing bracket, and the loop's own step moves past it.
      i = j;
      out += apply_format(fmt, field(name, asked));
    }
    return out;
  }

  QString field(const QString& name, std::map<QString, QString>& asked) {
    // Splits a dataset column: in orders."name" the dot is at 6 and the size is 13, so the column
    // is 13 - 6 - 3 = 4 characters from position 8. An unbound dataset gives an empty text.
    const qsizetype dot = name.indexOf(QLatin1String(".\""));
    if (dot > 0 && name.endsWith('"')) {
      dataset* ds = source(name.left(dot));
      // Past its last row a dataset still stands on that row: a footer shows it.
      return ds ? ds->field(QStringView(name).mid(dot + 2, name.size() - dot - 3)) : QString();
    }
    // The built-in names are settled before the callback, which is therefore never asked for them.
    if (name == u"Date") return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    if (name == u"Time") return QTime::currentTime().toString(QStringLiteral("HH:mm"));
    if (name == u"Page") return page_mark;
    if (name == u"TotalPages") return total_mark;
    if (name == u"Line") return QString::number(lines[current_band]);
    if (auto it = asked.find(name); it != asked.end()) return it->second;
    QString v;
    if (e.m_values)
      if (auto got = e.m_values(name)) v = *got;
    // An empty answer is remembered too, so that a variable without a value is not asked again for
    // the same text.
    asked[name] = v;
    return v;
  }

  std::optional<QImage> static_picture(const report_object& o) const {
    if (o.src.isEmpty()) return std::nullopt;
    QImage img;
    if (o.src.startsWith(QLatin1String("data:"))) {
      const qsizetype comma = o.src.indexOf(',');
      if (comma < 0) return std::nullopt;
      img.loadFromData(QByteArray::fromBase64(o.src.mid(comma + 1).toLatin1()));
    } else {
      // Only files beside the template (or below it): a template cannot reach elsewhere.
      const fs::path rel = fs::path(o.src.toStdString()).lexically_normal();
      // The test needs the normalised path: "a/../../b" has become "../b" and is refused, while
      // "a/../b" has become "b" and is loaded.
      if (rel.is_absolute() || (!rel.empty() && *rel.begin() == "..")) return std::nullopt;
      img.load(QString::fromStdString((t.base_dir / rel).string()));
    }
    if (img.isNull()) return std::nullopt;
    return img;
  }

  // The band's objects made into page items (positions relative to the band), and its height.
  struct laid_band {
    std::vector<prepared_item> items;
    double height = 0;
  };

  // Neither the page nor y is touched here, so print() can learn the height first and then choose
  // the page. Callbacks do run, so laying a band out twice would ask them twice.
  laid_band lay_out(const band& b) {
    laid_band out;
    out.height = b.height_mm;
    // Indexes, because pointers would break when the item vector grows.
    std::vector<size_t> growing;
    for (const auto& o : b.objects) {
      // A hidden object may still be shown by the before-print hook.
      if (!o.visible && !e.m_before) continue;
      prepared_item it;
      it.kind = o.kind;
      it.rect_mm = o.rect_mm;
      it.frame = o.frame;
      it.fill = o.fill;
      it.color = o.color;
      it.line_width_mm = o.line_width_mm;
      it.style = o.style;
      it.fit = o.fit;
      bool visible = o.visible;
      if (o.kind == object_kind::text) {
        // Values written with Windows line ends break lines like any other.
        it.text = evaluate(o.text, o.format).replace(QLatin1String("\r\n"), QLatin1String("\n"));
        it.html = o.html;
        it.font = substitute_font(o.font);
        it.size_pt = o.size_pt;
        it.bold = o.bold;
        it.italic = o.italic;
        it.underline = o.underline;
        it.halign = o.halign;
        it.valign = o.valign;
        it.rotation = o.rotation;
        it.wrap = o.wrap;
      } else if (o.kind == object_kind::picture && pictures) {
        std::optional<QImage> img;
        // Hooks are tried in the order they were added and the first matching prefix decides;
        // later ones are not asked, even when it returns nothing.
        for (const auto& [prefix, fn] : e.m_hooks)
          if (o.name.startsWith(prefix, Qt::CaseInsensitive)) {
            img = fn(picture_request{o.name, o.rect_mm.width(), o.rect_mm.height(),
                                     dpi_for_size(o.rect_mm.width(), o.rect_mm.height())});
            break;
          }
        // A hook that has nothing for the picture leaves the template's own.
        if (!img) img = static_picture(o);
        if (img) it.image = *img;
      }
      // Runs before the measuring, so a text changed by the hook grows to its new length.
      // Visibility and text are read back, and a picture can be replaced through the pointer.
      if (e.m_before) {
        object_ref ref{o.name, o.kind, b.name, o.tag, it.text, o.rect_mm, visible,
                       o.kind == object_kind::picture ? &it.image : nullptr};
        e.m_before(ref);
        visible = ref.visible;
        if (o.kind == object_kind::text) it.text = ref.text;
      }
      if (!visible) continue;
      if (o.kind == object_kind::text && o.grow && b.stretch) {
        // A text at 1 mm that needs 8.2 mm raises the band to at least 9.2 mm. The template's
        // heights are minimums: nothing shrinks.
        out.height = std::max(out.height, o.rect_mm.top() + std::max(o.rect_mm.height(), text_height_mm(it)));
        growing.push_back(out.items.size());
      }
      out.items.push_back(std::move(it));
    }
    // Growing texts reach down to the band's bottom, so that the frames of a row line up.
    for (size_t i : growing) out.items[i].rect_mm.setHeight(out.height - out.items[i].rect_mm.top());
    return out;
  }

  double top() const { return t.page.margin_top; }

  void put(laid_band& lb) {
    auto& pg = doc.m_pages.back();
    for (auto& it : lb.items) {
      // From band to page coordinates. The items are moved out, so a laid band can be put only
      // once.
      it.rect_mm.translate(t.page.margin_left, y);
      pg.items.push_back(std::move(it));
    }
    y += lb.height;
  }

  void finish_page() {
    // The first new_page() of a run has no page of its own to finish. Without this test an
    // appended run would put its footer on the previous run's last page.
    if (doc.m_pages.size() <= first_page) return;
    const double saved = y;
    // put() places at y, so y is lent to the footers and given back after. They are laid out when
    // the page ends and show the values of that moment.
    y = t.page.page_height() - t.page.margin_bottom - footer_h;
    for (const auto& b : t.bands)
      if (b.kind == band_kind::page_footer && b.visible) {
        auto lb = lay_out(b);
        put(lb);
      }
    y = saved;
  }

  // The page numbers of a page in place: its number in the run and the run's count of pages.
  static void number(prepared_page& pg, int page, int total) {
    for (auto& it : pg.items)
      if (it.kind == object_kind::text && it.text.contains(QChar(1))) {
        it.text.replace(page_mark, QString::number(page));
        it.text.replace(total_mark, QString::number(total));
      }
  }

  // Page by page, the finished page goes: numbered when the count is known.
  void send() {
    if (!sink || doc.m_pages.empty()) return;
    // The page leaves the document before the stop test, so a stopped run does not hold on to it.
    prepared_page pg = std::move(doc.m_pages.back());
    doc.m_pages.clear();
    if (stopped) return;  // a refused page ends the run: no page after it
    // Counted first, so that sent is also the 1-based number of this page.
    ++sent;
    if (numbered) number(pg, sent, total_known);
    if (!(*sink)(std::move(pg))) stopped = true;
  }

  void new_page() {
    // The old page must be finished and sent before the new one is pushed, since put() and send()
    // both work on the last page.
    finish_page();
    send();
    prepared_page pg;
    pg.size_mm = QSizeF(t.page.page_width(), t.page.page_height());
    doc.m_pages.push_back(std::move(pg));
    ++page_no;
    y = top();
    for (const auto& b : t.bands)
      if (b.kind == band_kind::page_header && b.visible && (page_no > 1 || b.first_page)) {
        auto lb = lay_out(b);
        put(lb);
      }
    // Put directly rather than through print(), which could start another page from inside this
    // one.
    for (const band* h : reprint) {
      auto lb = lay_out(*h);
      put(lb);
    }
  }

  // Prints a band, starting a new page when it does not fit (unless the page holds nothing yet).
  void print(const band& b) {
    if (!b.visible || stopped) return;
    if (e.m_stop) {
      stopped = true;
      return;
    }
    // A page with nothing below its headers is used as it is, which avoids a blank page. The 0.001
    // mm absorbs rounding in the summed heights.
    if (b.start_new_page && y > content_top() + 0.001) new_page();
    auto lb = lay_out(b);
    // With the limit at 280 and y at 275, a band of 6 mm moves to the next page. A band taller
    // than a whole page is still put on an empty one, where a further page would not help.
    if (y + lb.height > limit + 0.001 && y > content_top() + 0.001) {
      new_page();  // the band keeps its texts: it was evaluated once
    }
    put(lb);
  }

  double content_top_cache = 0;
  double content_top() const { return content_top_cache; }

  std::vector<const band*> bands_of(band_kind k, const QString& for_band) const {
    std::vector<const band*> out;
    for (const auto& b : t.bands)
      if (b.kind == k && b.for_band == for_band) out.push_back(&b);
    return out;
  }

  bool tick() {
    ++rows_done;
    // With 100 rows walked twice, the first row of the second walk reports 101 of 200.
    if (progress && !progress(progress_base + rows_done, rows_total * progress_factor)) {
      stopped = true;
      return false;
    }
    return !stopped;
  }

  void data_band(const band& m) {
    dataset* ds = m.dataset.isEmpty() ? nullptr : source(m.dataset);
    const bool single = m.dataset.isEmpty();
    // The dataset is rewound before eof() is asked. A band that names no dataset prints once,
    // while one naming an unbound dataset prints nothing.
    if (!single && (!ds || (ds->first(), ds->eof()))) return;  // no rows: no header either
    const auto headers = bands_of(band_kind::header, m.name);
    const auto footers = bands_of(band_kind::footer, m.name);
    const auto g_heads = bands_of(band_kind::group_header, m.name);
    const auto g_foots = bands_of(band_kind::group_footer, m.name);
    std::vector<const band*> details;
    for (const auto& b : t.bands)
      if (b.kind == band_kind::detail_data && b.master == m.name) details.push_back(&b);

    const QString saved_band = current_band;
    for (const band* h : headers) print(*h);
    // Registered only after printing: a header that itself moves to a new page would otherwise
    // appear there twice.
    for (const band* h : headers)
      if (h->reprint_on_new_page) reprint.push_back(h);
    lines[m.name] = 0;
    std::optional<QString> group;
    while (!stopped) {
      if (!single && ds->eof()) break;
      ++lines[m.name];
      current_band = m.name;
      if (!g_heads.empty()) {
        // The first group header's condition is the key for all the group's bands. A group ends
        // when the key differs from the previous row's, so equal keys apart from each other make
        // separate groups.
        const QString key = evaluate(g_heads.front()->condition, {});
        if (!group || *group != key) {
          if (group) {
            // A footer closes its group: it shows the group's last row, not the next one's first.
            ds->prior();
            for (const band* f : g_foots) print(*f);
            ds->next();
          }
          group = key;
          for (const band* h : g_heads) print(*h);
        }
      }
      current_band = m.name;
      print(m);
      for (const band* d : details) detail_band(*d);
      // detail_band() leaves its own name here, and [Line] must count the master's rows again.
      current_band = m.name;
      // A band without a dataset leaves here after one pass, before ds, which is null for it, is
      // used.
      if (!tick() || single) break;
      ds->next();
    }
    // Closes the last group, which no change of key has closed; it is empty only if no group was
    // opened.
    if (group)
      for (const band* f : g_foots) print(*f);
    // Taken off before the footers print, so a footer that moves to a new page does not bring the
    // column headers with it.
    for (const band* h : headers)
      if (h->reprint_on_new_page) std::erase(reprint, h);
    for (const band* f : footers) print(*f);
    current_band = saved_band;
  }

  void detail_band(const band& d) {
    dataset* ds = d.dataset.isEmpty() ? nullptr : source(d.dataset);
    if (!ds) return;
    // Rewound for each master row, so the details are walked anew under every one. With no rows,
    // neither header nor footer prints.
    ds->first();
    if (ds->eof()) return;
    for (const band* h : bands_of(band_kind::header, d.name)) print(*h);
    // Reset after the headers, which still print under the master's name; the footers come later
    // and see the number of detail rows in [Line].
    lines[d.name] = 0;
    while (!ds->eof() && !stopped) {
      ++lines[d.name];
      current_band = d.name;
      print(d);
      ds->next();
    }
    for (const band* f : bands_of(band_kind::footer, d.name)) print(*f);
  }

  bool go() {
    first_page = doc.m_pages.size();
    // The footers' height is needed first: limit is the bottom of the room left for bands, and
    // every page break is measured against it.
    for (const auto& b : t.bands)
      if (b.kind == band_kind::page_footer && b.visible) footer_h += b.height_mm;
    limit = t.page.page_height() - t.page.margin_bottom - footer_h;
    // Counts the master rows for the progress total. This moves the datasets, which is harmless
    // because data_band() rewinds them.
    for (const auto& b : t.bands)
      if (b.kind == band_kind::master_data && !b.dataset.isEmpty())
        if (dataset* ds = source(b.dataset)) {
          ds->first();
          while (!ds->eof() && rows_total < 1000000) {
            ++rows_total;
            if (!ds->next()) break;
          }
        }
    new_page();
    content_top_cache = y;
    // Titles, data and summaries print in this order wherever they stand in the template; within a
    // kind the template's order holds.
    for (const auto& b : t.bands)
      if (b.kind == band_kind::report_title) print(b);
    for (const auto& b : t.bands)
      if (b.kind == band_kind::master_data) data_band(b);
    for (const auto& b : t.bands)
      if (b.kind == band_kind::report_summary) print(b);
    finish_page();
    send();
    // The page numbers of this run, now that it knows how many pages it made.
    const int total = static_cast<int>(doc.m_pages.size() - first_page);
    // Without a sink the pages are all still here. Counting from first_page starts an appended run
    // at page 1 with its own total.
    for (size_t i = first_page; i < doc.m_pages.size(); ++i) number(doc.m_pages[i], static_cast<int>(i - first_page) + 1, total);
    return !stopped;
  }
};

engine::engine() = default;
engine::~engine() = default;

void engine::set_dataset(QString name, dataset* source) { m_datasets[std::move(name)] = source; }
void engine::clear_datasets() { m_datasets.clear(); }

void engine::add_picture_hook(QString name_prefix, picture_fn fn) {
  m_hooks.emplace_back(std::move(name_prefix), std::move(fn));
}

bool engine::prepare(const report_template& tpl, prepared_document& into, bool append, kit::progress progress) {
  if (!append) into.clear();
  // A stop() called before the run is forgotten; only one made from here on ends it.
  m_stop = false;
  m_running = true;
  run r(*this, tpl, into, std::move(progress));
  const bool ok = r.go();
  m_running = false;
  return ok;
}

bool engine::prepare_pages(const report_template& tpl, const page_sink& page, kit::progress progress,
                           const page_sink& measure) {
  m_stop = false;
  m_running = true;
  prepared_document held;  // the page being made, and no other
  int total = 0;
  int64_t walked = 0;
  const bool twice = measure || prints_total_pages(tpl);
  bool ok = true;
  if (twice) {
    // Without a measure sink the pages of the first pass are just counted and dropped. With one,
    // its false answer ends that pass, and the second never starts.
    const page_sink counted = [&](prepared_page&& pg) { return !measure || measure(std::move(pg)); };
    // The progress callback is copied here because the second run still needs it. Each pass takes
    // a new run, since the cursor, counters and line numbers are not reset.
    run r(*this, tpl, held, progress);
    r.sink = &counted;
    r.pictures = false;
    r.numbered = false;
    r.progress_factor = 2;
    ok = r.go();
    // Every page of the first pass was sent, so this is the count the second prints. That holds
    // only if both passes break alike, so values and the before-print hook should answer the same
    // twice.
    total = r.sent;
    walked = r.rows_done;
  }
  if (ok) {
    run r(*this, tpl, held, std::move(progress));
    r.sink = &page;
    r.total_known = total;
    if (twice) {
      // The rows really walked, so that the second pass carries on from where the first left off.
      r.progress_base = walked;
      r.progress_factor = 2;
    }
    ok = r.go();
  }
  m_running = false;
  return ok;
}

bool prints_total_pages(const report_template& tpl) {
  for (const auto& b : tpl.bands)
    for (const auto& o : b.objects)
      if (o.kind == object_kind::text && o.text.contains(QLatin1String("[TotalPages]"))) return true;
  return false;
}

}  // namespace kit::report
