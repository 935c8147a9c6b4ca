/*
 * Holds a letter as three Qt text documents (header, body, footer) with a page measured in twips,
 * and loads, merges, saves, prints and renders it. A field is an anchor whose address begins with
 * field_prefix: insert_field() makes one, fields_of() finds them and merge() puts values in their
 * place. Output to paper, PDF or a page image goes through laid_out, which works on clones scaled
 * to the target's resolution. Those clones are plain QTextDocuments, so drop_foreign_pictures()
 * has to run before they are made and copy_images() hands them the pictures. The names of removed
 * pictures gather in m_dropped until clear().
 */
#include "kit/text/rich_document.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPalette>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextDocumentWriter>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

#include "kit/io/process.h"
#include "kit/text/rtf_writer.h"

namespace fs = std::filesystem;

namespace kit::text {

namespace {

// Marks the JSON form of a letter: load_parts() refuses an object whose "format" member is
// anything else.
constexpr auto envelope_format = "rich-document";
constexpr int envelope_version = 1;
// A picture's size in the document is in pixels of 96 dpi; Qt scales them to the device.
constexpr double twips_per_px = 1440.0 / 96.0;

/// A part of a letter loads no resource of its own: its pictures are those it carries (the
/// envelope's, a merged map picture, one the editor inserted), embedded as data: URLs or built
/// into the program (qrc). A local file, file:// or a remote address is never read: a template
/// anyone may write would otherwise send the surveyor's files out in letters.
class part_document : public QTextDocument {
 protected:
  // Does not fall back to QTextDocument's own loader, which could read a file by the name. A null
  // result makes image_of() return a null image, and that is how drop_uncarried() recognises a
  // picture to remove.
  QVariant loadResource(int type, const QUrl& name) override {
    if (type != QTextDocument::ImageResource) return {};
    QImage img = carried_image(name);
    if (img.isNull()) return {};
    // Kept under its name, so the next request finds the decoded picture without coming here
    // again.
    addResource(type, name, img);
    return img;
  }

 private:
  static QImage carried_image(const QUrl& name) {
    const QString n = name.toString();
    if (n.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
      // In "data:image/png;base64,iVBO" the comma is at 21, so the head is the 16 characters
      // "image/png;base64" and the payload starts at 22. The media type is not compared with the
      // data: QImage works out the format from the bytes. Without a comma the image is null.
      const qsizetype comma = n.indexOf(',');
      if (comma < 0) return {};
      const QString head = n.mid(5, comma - 5);
      const QByteArray payload = n.mid(comma + 1).toLatin1();
      return QImage::fromData(head.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)
                                  ? QByteArray::fromBase64(payload)
                                  : QByteArray::fromPercentEncoding(payload));
    }
    // QImage opens built-in resources by a ":/" path, so "qrc:/a.png" loses its first three
    // characters and becomes ":/a.png".
    if (n.startsWith(QLatin1String(":/")) || name.scheme() == QLatin1String("qrc"))
      return QImage(n.startsWith(QLatin1String("qrc:")) ? n.mid(3) : n);
    return {};
  }
};

// The caller takes ownership; the constructor puts each result straight into its member.
QTextDocument* new_part() {
  auto* d = new part_document;
  d->setUndoRedoEnabled(true);
  return d;
}

// Two blank paragraphs already count as content, because they take up room on the page. A block's
// length includes its separator, so a paragraph without text has length 1.
bool part_empty(const QTextDocument& d) {
  if (d.blockCount() > 1) return false;
  const QTextBlock b = d.firstBlock();
  // One block without text; an image or a table adds characters or frames.
  return b.length() <= 1 && d.rootFrame()->childFrames().isEmpty();
}

// Gives an empty string for an empty part instead of the HTML skeleton toHtml() would write;
// set_part_html() turns that string back into a cleared part.
QString part_html(const QTextDocument& d) { return part_empty(d) ? QString() : d.toHtml(); }

// Replaces the whole part, including its picture resources, so pictures must be added after this
// call, not before.
void set_part_html(QTextDocument& d, const QString& html) {
  d.clear();
  if (html.isEmpty()) return;
  d.setHtml(html);
  // Qt's HTML reader underlines every link; a field is only drawn red.
  QTextCursor c(&d);
  for (QTextBlock b = d.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment fr = it.fragment();
      if (!fr.charFormat().anchorHref().startsWith(field_prefix)) continue;
      c.setPosition(fr.position());
      c.setPosition(fr.position() + fr.length(), QTextCursor::KeepAnchor);
      QTextCharFormat f;
      f.setFontUnderline(false);
      // Merging changes the underline alone; the anchor that makes the text a field, its colour
      // and its font stay.
      c.mergeCharFormat(f);
    }
}

/// The names of the pictures a document refers to, each once.
std::vector<QString> image_names(const QTextDocument& d) {
  std::vector<QString> names;
  std::set<QString> seen;
  for (QTextBlock b = d.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat f = it.fragment().charFormat();
      if (!f.isImageFormat()) continue;
      const QString name = f.toImageFormat().name();
      if (seen.insert(name).second) names.push_back(name);
    }
  return names;
}

// Asking for the resource may run loadResource(), which decodes the picture on first use. The
// value can arrive as an image or as the raw bytes of a picture file; anything else gives a null
// image.
QImage image_of(const QTextDocument& d, const QString& name) {
  const QVariant v = d.resource(QTextDocument::ImageResource, QUrl(name));
  if (v.canConvert<QImage>()) return v.value<QImage>();
  if (v.typeId() == QMetaType::QByteArray) return QImage::fromData(v.toByteArray());
  return {};
}

/// Removes every picture the document cannot draw from what it carries (a part_document's
/// resources), so that Qt's image handler, which loads a file by the picture's name when the
/// document gives it nothing, never reads one; the names removed are added to `dropped`.
void drop_uncarried(QTextDocument& d, std::vector<QString>& dropped) {
  // Positions are collected first and removed afterwards, so the text does not change under the
  // fragment iterator.
  std::vector<std::pair<int, int>> foreign;
  for (QTextBlock b = d.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      if (!f.charFormat().isImageFormat()) continue;
      const QString name = f.charFormat().toImageFormat().name();
      if (!image_of(d, name).isNull()) continue;
      foreign.emplace_back(f.position(), f.length());
      if (std::find(dropped.begin(), dropped.end(), name) == dropped.end()) dropped.push_back(name);
    }
  // From the end: with pictures at 5 and 9, removing the one at 5 first would move the other to 8.
  for (auto it = foreign.rbegin(); it != foreign.rend(); ++it) {
    QTextCursor c(&d);
    c.setPosition(it->first);
    c.setPosition(it->first + it->second, QTextCursor::KeepAnchor);
    c.removeSelectedText();
  }
}

// Goes by the names used in `from`, not those in `to`, so it can run before or after the text
// itself is copied. Pictures that cannot be resolved are skipped.
void copy_images(const QTextDocument& from, QTextDocument& to) {
  for (const QString& n : image_names(from)) {
    const QImage img = image_of(from, n);
    if (!img.isNull()) to.addResource(QTextDocument::ImageResource, QUrl(n), img);
  }
}

// A field's place in the document: `start` is its first character and `end` the position just
// after its last. The format is that of the field's first fragment.
struct field_span {
  int start = 0, end = 0;
  QString name;
  QTextCharFormat format;
};

// An empty result means "not a field". That includes an anchor holding the prefix with no name
// after it, which fields_of() therefore passes over.
QString field_name_of(const QTextCharFormat& f) {
  if (!f.isAnchor()) return {};
  const QString href = f.anchorHref();
  return href.startsWith(field_prefix) ? href.mid(field_prefix.size()) : QString();
}

/// Every field in document order; neighbouring fragments of one anchor are one field.
std::vector<field_span> fields_of(const QTextDocument& d) {
  std::vector<field_span> out;
  for (QTextBlock b = d.begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment fr = it.fragment();
      const QString name = field_name_of(fr.charFormat());
      if (name.isEmpty()) continue;
      // A field partly in bold is stored as several fragments: 5 to 8 and 8 to 12 with the same
      // name become one field 5 to 12, replaced once. Fields in different paragraphs do not join,
      // as the paragraph separator lies between their positions.
      if (!out.empty() && out.back().name == name && out.back().end == fr.position()) {
        out.back().end = fr.position() + fr.length();
        continue;
      }
      out.push_back({fr.position(), fr.position() + fr.length(), name, fr.charFormat()});
    }
  return out;
}

// Takes off what marks a field, the anchor and the text colour, and keeps the rest, so a merged
// value has the font and size the field was given.
QTextCharFormat plain_of(QTextCharFormat f) {
  f.setAnchor(false);
  f.clearProperty(QTextFormat::AnchorHref);
  f.clearForeground();
  return f;
}

// Replaces the fields of one part in place. A name the resolver does not know stays a field when
// `keep_unknown` is set and is otherwise removed together with its text.
void merge_part(QTextDocument& d, const rich_document::resolver& value_of, bool keep_unknown) {
  auto fields = fields_of(d);
  // From the end, so that the positions of the fields not yet replaced stay valid.
  for (auto it = fields.rbegin(); it != fields.rend(); ++it) {
    // Asked once for each occurrence, last field first, so a resolver must not count on document
    // order.
    const auto v = value_of(it->name);
    if (!v && keep_unknown) continue;
    QTextCursor c(&d);
    c.setPosition(it->start);
    c.setPosition(it->end, QTextCursor::KeepAnchor);
    const QTextCharFormat plain = plain_of(it->format);
    c.removeSelectedText();
    c.setCharFormat(plain);
    // A field that comes out empty at the start of a line takes the separator after it along:
    // "[place], dnia [date]" without a place is "dnia ...", not ", dnia ...".
    if ((!v || (v->kind == rich_document::merge_value::kinds::text && v->text.isEmpty())) &&
        c.positionInBlock() == 0 && c.block().text().startsWith(QLatin1String(", "))) {
      QTextCursor sep(c);
      sep.setPosition(c.position() + 2, QTextCursor::KeepAnchor);
      sep.removeSelectedText();
    }
    if (!v) continue;
    switch (v->kind) {
      case rich_document::merge_value::kinds::text: {
        // Lines of one value stay in the field's paragraph (its spacing not repeated), whatever
        // the line break.
        QString t = v->text;
        // The pair goes first; replacing "\n" alone would leave a stray "\r" in the text.
        t.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
        t.replace(QLatin1Char('\n'), QChar::LineSeparator);
        c.insertText(t, plain);
        break;
      }
      case rich_document::merge_value::kinds::html:
        c.insertHtml(v->text);
        break;
      case rich_document::merge_value::kinds::image: {
        QImage img(QString::fromStdString(v->image.string()));
        // The field's text is already gone here, so a picture file that cannot be read leaves
        // nothing in its place.
        if (img.isNull()) break;
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        // The name comes from the picture's content: the same picture merged twice shares one
        // resource, and different pictures do not overwrite each other.
        const QString name = "pic-" +
                             QString::fromLatin1(QCryptographicHash::hash(buf.data(), QCryptographicHash::Sha1).toHex()) +
                             ".png";
        d.addResource(QTextDocument::ImageResource, QUrl(name), img);
        QTextImageFormat f;
        f.setName(name);
        // Both sizes are needed, otherwise the picture keeps its own. For example 2160 x 1440
        // twips, divided by 15, become 144 x 96 px.
        if (v->width_tw > 0 && v->height_tw > 0) {
          f.setWidth(v->width_tw / twips_per_px);
          f.setHeight(v->height_tw / twips_per_px);
        }
        c.insertImage(f);
        break;
      }
    }
  }
}

QByteArray page_json(const page_setup& p) {
  return "{\"width\":" + QByteArray::number(p.width_tw) + ",\"height\":" + QByteArray::number(p.height_tw) +
         ",\"left\":" + QByteArray::number(p.left_tw) + ",\"right\":" + QByteArray::number(p.right_tw) +
         ",\"top\":" + QByteArray::number(p.top_tw) + ",\"bottom\":" + QByteArray::number(p.bottom_tw) + "}";
}

// Lets Qt do the escaping by writing a one-element array and cutting off its brackets: a"b is
// written as ["a\"b"], which leaves "a\"b" with its quotes.
QByteArray json_string(const QString& s) {
  const QByteArray a = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
  return a.mid(1, a.size() - 2);
}

// A member that is missing or not a whole number leaves that measure at page_setup's default, so
// an envelope without "page" still loads.
page_setup page_from_json(const QJsonObject& o) {
  page_setup p;
  auto get = [&o](const char* k, int def) { return o.contains(k) ? o.value(k).toInt(def) : def; };
  p.width_tw = get("width", p.width_tw);
  p.height_tw = get("height", p.height_tw);
  p.left_tw = get("left", p.left_tw);
  p.right_tw = get("right", p.right_tw);
  p.top_tw = get("top", p.top_tw);
  p.bottom_tw = get("bottom", p.bottom_tw);
  return p;
}

/// The page of an RTF's document controls (\paperw ... \margb); defaults where it has none.
page_setup page_from_rtf(const QByteArray& rtf) {
  page_setup p;
  const QString head = QString::fromLatin1(rtf.left(64 * 1024));
  auto get = [&head](const char* word, int& v) {
    // The number must follow the word directly: "\margl1134" gives 1134. The first match in the
    // first 64 KB counts; a word not found there leaves the default in place.
    const QRegularExpression re(QStringLiteral("\\\\%1(-?\\d+)").arg(QLatin1String(word)));
    const auto m = re.match(head);
    if (m.hasMatch()) v = m.captured(1).toInt();
  };
  get("paperw", p.width_tw);
  get("paperh", p.height_tw);
  get("margl", p.left_tw);
  get("margr", p.right_tw);
  get("margt", p.top_tw);
  get("margb", p.bottom_tw);
  return p;
}

// Converts through LibreOffice in a temporary folder that is removed on return. No result when the
// program is missing, a file cannot be written, the run fails or exceeds two minutes, or no HTML
// comes out.
std::optional<QString> rtf_to_html(const QByteArray& rtf) {
  const auto soffice = kit::io::find_program("soffice");
  if (!soffice) return std::nullopt;
  QTemporaryDir tmp;
  if (!tmp.isValid()) return std::nullopt;
  const fs::path dir = tmp.path().toStdString();
  {
    // The inner block closes the file, and so flushes it, before LibreOffice opens it.
    QFile f(QString::fromStdString((dir / "dokument.rtf").string()));
    if (!f.open(QIODevice::WriteOnly) || f.write(rtf) != rtf.size()) return std::nullopt;
  }
  // Its own profile folder: a LibreOffice the user has open, or a parallel run, is not disturbed.
  const auto r = kit::io::run(*soffice,
                              {"-env:UserInstallation=file://" + (dir / "profil").string(), "--headless", "--norestore",
                               "--convert-to", "html:XHTML Writer File:UTF8", "--outdir", (dir / "out").string(),
                               (dir / "dokument.rtf").string()},
                              std::chrono::minutes(2), true);
  QFile out(QString::fromStdString((dir / "out" / "dokument.html").string()));
  if (r.timed_out || r.exit_code != 0 || !out.open(QIODevice::ReadOnly)) return std::nullopt;
  return QString::fromUtf8(out.readAll());
}

/// The parts laid out for one paint device: header and footer at the body's width, the body
/// paginated into the page between them.
struct laid_out {
  std::unique_ptr<QTextDocument> header, body, footer;
  double scale = 1;  // device pixels per twip
  double header_h = 0, footer_h = 0, body_h = 0, body_w = 0;

  laid_out(const rich_document& d, QPaintDevice& dev) {
    // One scale serves both directions: at 300 dpi a twip is 300 / 1440 = 0.208 pixels. The
    // device's resolution must therefore be set before this object is built.
    scale = dev.logicalDpiY() / 1440.0;
    const page_setup& p = d.page;
    // Margins wider than the page would give a negative width, which Qt may take as "do not wrap";
    // at least one pixel keeps wrapping on.
    body_w = std::max(1.0, (p.width_tw - p.left_tw - p.right_tw) * scale);
    // Works on a clone, so the documents being edited keep their own layout. The paint device is
    // set before the width because line breaks depend on font sizes at that device's resolution.
    auto prepare = [&](const QTextDocument& src) {
      std::unique_ptr<QTextDocument> c(src.clone());
      copy_images(src, *c);
      c->documentLayout()->setPaintDevice(&dev);
      c->setDocumentMargin(0);
      c->setTextWidth(body_w);
      return c;
    };
    if (!part_empty(d.header())) {
      header = prepare(d.header());
      header_h = header->size().height();
    }
    if (!part_empty(d.footer())) {
      footer = prepare(d.footer());
      footer_h = footer->size().height();
    }
    body = prepare(d.body());
    // Header and footer lie inside the margins and take their height from the body. A page of
    // 16838 twips with margins of 1134 leaves 14570, at 300 dpi 3035 px; a 100 px header and a 60
    // px footer leave 2875 for the body.
    body_h = std::max(1.0, (p.height_tw - p.top_tw - p.bottom_tw) * scale - header_h - footer_h);
    body->setPageSize(QSizeF(body_w, body_h));
  }

  // A letter without text still has one page.
  int pages() const { return std::max(1, body->pageCount()); }

  // Draws one page, counted from 0, with the header and footer repeated on each. The body is one
  // tall document moved up behind a window: with body_h 1000, page 2 shifts it by 2000 and shows
  // 2000 to 3000.
  void paint(QPainter& painter, const page_setup& p, int page) const {
    const double left = p.left_tw * scale, top = p.top_tw * scale;
    const double bottom = (p.height_tw - p.bottom_tw) * scale;
    auto draw = [&painter](QTextDocument& d, QPointF at, QRectF clip) {
      painter.save();
      painter.translate(at);
      // Set after the translation, so the rectangle is in the document's own coordinates, as the
      // layout's clip is.
      painter.setClipRect(clip);
      // Paper is white and text without a colour of its own black, whatever the screen's colours.
      QAbstractTextDocumentLayout::PaintContext ctx;
      // The layout draws every line that touches the clip, and a line ending exactly at a page end
      // touches the next page too: its text, though clipped away, would be in the PDF twice. A pixel
      // less at both ends (lines sit on 1/64 px) keeps each line on its own page only.
      ctx.clip = clip.height() > 2 ? clip.adjusted(0, 1, 0, -1) : clip;
      ctx.palette.setColor(QPalette::Text, Qt::black);
      d.documentLayout()->draw(&painter, ctx);
      painter.restore();
    };
    if (header) draw(*header, {left, top}, {0, 0, body_w, header_h});
    draw(*body, {left, top + header_h - page * body_h}, {0, page * body_h, body_w, body_h});
    if (footer) draw(*footer, {left, bottom - footer_h}, {0, 0, body_w, footer_h});
  }
};

}  // namespace

// An inch is 2.54 cm or 1440 twips, so 1 cm gives 566.9, rounded to 567.
int twips_from_cm(double cm) { return static_cast<int>(std::lround(cm / 2.54 * 1440.0)); }

rich_document::rich_document() : m_header(new_part()), m_body(new_part()), m_footer(new_part()) {}
rich_document::~rich_document() = default;

QTextDocument& rich_document::part(edit_target t) {
  switch (t) {
    case edit_target::header:
      return *m_header;
    case edit_target::footer:
      return *m_footer;
    case edit_target::body:
      break;
  }
  return *m_body;
}

// Also returns the page to its defaults and forgets the names of dropped pictures.
void rich_document::clear() {
  page = {};
  m_dropped.clear();
  m_header->clear();
  m_body->clear();
  m_footer->clear();
}

bool rich_document::empty() const { return part_empty(*m_header) && part_empty(*m_body) && part_empty(*m_footer); }

// The old content goes first, so after a failed load the letter is empty, not what it was before.
// Pictures are checked last, once the envelope's own have been added.
bool rich_document::load(const QByteArray& bytes, text_format format) {
  clear();
  const bool ok = load_parts(bytes, format);
  drop_foreign_pictures();
  return ok;
}

// Sets nothing before it returns false; load() relies on this to leave an empty letter on failure.
bool rich_document::load_parts(const QByteArray& bytes, text_format format) {
  switch (format) {
    case text_format::native: {
      const QByteArray trimmed = bytes.trimmed();
      if (trimmed.isEmpty()) return true;
      // Anything not starting with a brace is read as the HTML of the body. Blank input, handled
      // above, is a valid empty letter.
      if (!trimmed.startsWith('{')) {
        set_part_html(*m_body, QString::fromUtf8(bytes));
        return true;
      }
      QJsonParseError err{};
      const QJsonDocument j = QJsonDocument::fromJson(trimmed, &err);
      if (err.error != QJsonParseError::NoError || !j.isObject() ||
          j.object().value("format").toString() != QLatin1String(envelope_format))
        return false;
      const QJsonObject o = j.object();
      page = page_from_json(o.value("page").toObject());
      set_part_html(*m_header, o.value("header").toString());
      set_part_html(*m_body, o.value("body").toString());
      set_part_html(*m_footer, o.value("footer").toString());
      // After the parts: setting a part's HTML drops its resources.
      const QJsonObject images = o.value("images").toObject();
      for (auto it = images.begin(); it != images.end(); ++it) {
        const QImage img = QImage::fromData(QByteArray::fromBase64(it.value().toString().toLatin1()));
        // The envelope keeps one list of pictures for the whole letter, so each part receives them
        // all, used there or not.
        for (QTextDocument* d : {m_header.get(), m_body.get(), m_footer.get()})
          d->addResource(QTextDocument::ImageResource, QUrl(it.key()), img);
      }
      return true;
    }
    case text_format::html:
      set_part_html(*m_body, QString::fromUtf8(bytes));
      return true;
    case text_format::plain:
      m_body->setPlainText(QString::fromUtf8(bytes));
      return true;
    case text_format::rtf: {
      const auto html = rtf_to_html(bytes);
      if (!html) return false;
      // The page comes from the RTF itself; the converted HTML supplies just the body, so header
      // and footer stay empty.
      page = page_from_rtf(bytes);
      set_part_html(*m_body, *html);
      return true;
    }
    case text_format::odt:
      break;
  }
  return false;
}

// The native form keeps the page, all three parts and their pictures; HTML, plain text and ODT
// take the body alone. An empty result means the ODF writer failed or the format is unknown.
QByteArray rich_document::save(text_format format) const {
  // What the editor let in is never written (the ODF writer would read the file itself).
  drop_foreign_pictures();
  switch (format) {
    case text_format::native: {
      // Written by hand: the members keep the documented order (QJsonObject sorts them).
      QByteArray out = QByteArray("{\"format\":\"") + envelope_format + "\",\"version\":" +
                       QByteArray::number(envelope_version) + ",\"page\":" + page_json(page) +
                       ",\"header\":" + json_string(part_html(*m_header)) + ",\"body\":" +
                       json_string(part_html(*m_body)) + ",\"footer\":" + json_string(part_html(*m_footer));
      QJsonObject images;
      for (const QTextDocument* d : {m_header.get(), m_body.get(), m_footer.get()})
        for (const QString& n : image_names(*d)) {
          // A name used in several parts is stored once, with the picture of the first part that
          // can supply it.
          if (images.contains(n)) continue;
          const QImage img = image_of(*d, n);
          if (img.isNull()) continue;
          QBuffer buf;
          buf.open(QIODevice::WriteOnly);
          img.save(&buf, "PNG");
          images.insert(n, QString::fromLatin1(buf.data().toBase64()));
        }
      if (!images.isEmpty()) out += ",\"images\":" + QJsonDocument(images).toJson(QJsonDocument::Compact);
      return out + "}";
    }
    case text_format::html:
      return m_body->toHtml().toUtf8();
    case text_format::plain:
      return m_body->toPlainText().toUtf8();
    case text_format::rtf:
      return write_rtf(*this);
    case text_format::odt: {
      QBuffer buf;
      buf.open(QIODevice::WriteOnly);
      QTextDocumentWriter w(&buf, "ODF");
      if (!w.write(m_body.get())) return {};
      return buf.data();
    }
  }
  return {};
}

// The anchor's address is what makes the field; the red colour and the shown text are for the
// reader, so `display` may differ from `name`. The name must not be empty, or fields_of() will not
// see the field.
void rich_document::insert_field(QTextCursor& cursor, const QString& name, const QString& display) {
  QTextCharFormat f = cursor.charFormat();
  f.setAnchor(true);
  f.setAnchorHref(field_prefix.toString() + name);
  f.setForeground(QColor(0xff, 0, 0));
  cursor.insertText(display.isEmpty() ? name : display, f);
  // What is typed after the field is plain text again.
  cursor.setCharFormat(plain_of(f));
}

// Header, body, footer, each in document order; a field used twice is listed twice.
std::vector<QString> rich_document::field_names() const {
  std::vector<QString> out;
  for (const QTextDocument* d : {m_header.get(), m_body.get(), m_footer.get()})
    for (const auto& f : fields_of(*d)) out.push_back(f.name);
  return out;
}

// Changes this letter itself: replaced fields are gone, so a second merge needs the template
// loaded again.
void rich_document::merge(const resolver& value_of, unknown_fields unknown) {
  for (QTextDocument* d : {m_header.get(), m_body.get(), m_footer.get()})
    merge_part(*d, value_of, unknown == unknown_fields::kept);
  drop_foreign_pictures();  // an HTML value may name pictures too
}

// Const, yet it edits the three parts. Saving, printing, rendering and counting pages all call it,
// so any of them can take pictures out of the text and move later positions.
void rich_document::drop_foreign_pictures() const {
  for (QTextDocument* d : {m_header.get(), m_body.get(), m_footer.get()}) drop_uncarried(*d, m_dropped);
}

// The break belongs to the new paragraph, which otherwise keeps the current one's format.
void rich_document::insert_page_break(QTextCursor& cursor) {
  QTextBlockFormat f = cursor.blockFormat();
  f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  cursor.insertBlock(f);
}

void rich_document::append(const rich_document& other, bool page_break) {
  for (const QString& n : other.m_dropped)
    if (std::find(m_dropped.begin(), m_dropped.end(), n) == m_dropped.end()) m_dropped.push_back(n);
  // An empty letter takes over the other's page, header and footer as well, and `page_break` has
  // no effect, so no blank page comes first. Otherwise just the body is added and this letter's
  // own page, header and footer apply.
  if (empty()) {
    page = other.page;
    for (auto [from, to] : {std::pair{&other.header(), m_header.get()}, {&other.body(), m_body.get()},
                            {&other.footer(), m_footer.get()}}) {
      set_part_html(*to, part_html(*from));
      // Has to follow set_part_html(), which clears the part's resources.
      copy_images(*from, *to);
    }
    drop_foreign_pictures();
    return;
  }
  copy_images(other.body(), *m_body);
  QTextCursor c(m_body.get());
  c.movePosition(QTextCursor::End);
  if (page_break) insert_page_break(c);
  // Where the added text will begin; needed below to find its first paragraph again once the
  // cursor has moved past the fragment.
  const int first = c.position();
  c.insertFragment(QTextDocumentFragment(&other.body()));
  if (page_break) {
    // The fragment's first paragraph brings its own format; the page still breaks before it.
    QTextCursor b(m_body.get());
    b.setPosition(first);
    QTextBlockFormat f = b.blockFormat();
    f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    b.setBlockFormat(f);
  }
}

// Lays the letter out for a 300 dpi image of one pixel that is never painted on; only its
// resolution matters.
int rich_document::page_count() const {
  QImage probe(1, 1, QImage::Format_RGB32);
  probe.setDotsPerMeterX(static_cast<int>(std::lround(300 / 0.0254)));
  probe.setDotsPerMeterY(static_cast<int>(std::lround(300 / 0.0254)));
  drop_foreign_pictures();
  return laid_out(*this, probe).pages();
}

// The device needs its resolution and page size set beforehand and its origin at the paper's
// corner, because paint() adds the letter's margins itself.
bool rich_document::print(QPagedPaintDevice& device) const {
  drop_foreign_pictures();
  laid_out l(*this, device);
  QPainter painter;
  if (!painter.begin(&device)) return false;
  for (int i = 0; i < l.pages(); ++i) {
    // Between pages only: the device starts with its first page open, and a call after the last
    // would add a blank one.
    if (i > 0 && !device.newPage()) return false;
    l.paint(painter, page, i);
  }
  return painter.end();
}

bool rich_document::export_pdf(const fs::path& file, const QString& producer) const {
  QPdfWriter w(QString::fromStdString(file.string()));
  w.setResolution(1200);
  // A point is 20 twips: a width of 11906 becomes 595.3 points.
  w.setPageSize(QPageSize(QSizeF(page.width_tw / 20.0, page.height_tw / 20.0), QPageSize::Point));
  // The writer's own margins would be added to those paint() already applies.
  w.setPageMargins(QMarginsF(0, 0, 0, 0));
  if (!producer.isEmpty()) w.setCreator(producer);
  return print(w);
}

// Pages count from 0; a number outside the letter gives a null image.
QImage rich_document::render_page(int page_no, int dpi) const {
  const double px = dpi / 1440.0;
  QImage img(std::max(1, static_cast<int>(std::lround(page.width_tw * px))),
             std::max(1, static_cast<int>(std::lround(page.height_tw * px))), QImage::Format_RGB32);
  // Must come before laid_out, which reads the scale from the image. At 96 dpi a width of 11906
  // twips gives 794 pixels.
  img.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
  img.setDotsPerMeterY(static_cast<int>(std::lround(dpi / 0.0254)));
  drop_foreign_pictures();
  laid_out l(*this, img);
  if (page_no < 0 || page_no >= l.pages()) return {};
  img.fill(Qt::white);
  QPainter painter(&img);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  l.paint(painter, page, page_no);
  return img;
}

// Draws the body as one strip without page breaks, header or footer. Lines wrap at the width
// between the margins but start at the left edge, so the rest of the page's width stays white on
// the right.
QImage rich_document::render_text(int dpi) const {
  // The strip's height is known only after layout, and layout needs a device of the right
  // resolution; this one pixel stands in until then.
  QImage probe(1, 1, QImage::Format_RGB32);
  const int dpm = static_cast<int>(std::lround(dpi / 0.0254));
  probe.setDotsPerMeterX(dpm);
  probe.setDotsPerMeterY(dpm);
  drop_foreign_pictures();
  const double px = dpi / 1440.0;
  std::unique_ptr<QTextDocument> body(m_body->clone());
  copy_images(*m_body, *body);
  body->documentLayout()->setPaintDevice(&probe);
  body->setDocumentMargin(0);
  body->setTextWidth(std::max(1.0, (page.width_tw - page.left_tw - page.right_tw) * px));
  const int h = std::max(1, static_cast<int>(std::ceil(body->size().height())));
  QImage img(std::max(1, static_cast<int>(std::lround(page.width_tw * px))), h, QImage::Format_RGB32);
  img.setDotsPerMeterX(dpm);
  img.setDotsPerMeterY(dpm);
  img.fill(Qt::white);
  QPainter painter(&img);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  QAbstractTextDocumentLayout::PaintContext ctx;
  ctx.palette.setColor(QPalette::Text, Qt::black);
  body->documentLayout()->draw(&painter, ctx);
  return img;
}

bool rtf_import_available() { return kit::io::find_program("soffice").has_value(); }

// Cuts white columns off the left and right and keeps the full height. With ink in columns 10 to
// 40 and 5 extra pixels, columns 10 to 45 remain, 36 wide; the extra stops at the image's edge. An
// all-white image comes back whole.
QImage crop_to_content(const QImage& image, int extra_right_px) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  int first = -1, last = -1;
  for (int x = 0; x < rgb.width(); ++x) {
    bool white = true;
    // The mask leaves out the top byte, which carries no colour, and the loop ends at the column's
    // first pixel that is not white.
    for (int y = 0; y < rgb.height() && white; ++y) white = (rgb.pixel(x, y) & 0xffffff) == 0xffffff;
    if (white) continue;
    if (first < 0) first = x;
    last = x;
  }
  if (first < 0) return image;
  const int right = std::min(rgb.width() - 1, last + std::max(0, extra_right_px));
  return image.copy(first, 0, right - first + 1, image.height());
}

}  // namespace kit::text
