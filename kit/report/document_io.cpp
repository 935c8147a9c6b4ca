// The saved form of prepared pages: UTF-8 JSON with every item's geometry, text, font, frame
// and picture, so a document kept in a project (the atlas, the survey documentation) shows and
// exports later exactly as it was prepared and edited.

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "kit/report/engine.h"

namespace kit::report {

namespace {

// Written by save(); load() refuses a higher number, so raise it when older readers could no
// longer understand the form.
constexpr int saved_version = 1;

QJsonArray rect_json(const QRectF& r) { return {r.x(), r.y(), r.width(), r.height()}; }
// An array of any other length gives an empty rectangle; an element that is no number reads as 0.
QRectF rect_of(const QJsonValue& v) {
  const QJsonArray a = v.toArray();
  if (a.size() != 4) return {};
  return {a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble()};
}

// These names are stored in saved documents and must match those kind_of() reads.
const char* kind_name(object_kind k) {
  switch (k) {
    case object_kind::picture: return "picture";
    case object_kind::line: return "line";
    case object_kind::rect: return "rect";
    default: return "text";
  }
}
object_kind kind_of(const QString& s) {
  if (s == u"picture") return object_kind::picture;
  if (s == u"line") return object_kind::line;
  if (s == u"rect") return object_kind::rect;
  return object_kind::text;
}

// HexArgb keeps the alpha, as in #80ff0000 for half-transparent red; an invalid colour is saved as
// an empty text, which color_of() turns into its fallback.
QString color_text(const QColor& c) { return c.isValid() ? c.name(QColor::HexArgb) : QString(); }
QColor color_of(const QJsonValue& v, QColor fallback) {
  const QString s = v.toString();
  if (s.isEmpty()) return fallback;
  QColor c(s);
  return c.isValid() ? c : fallback;
}

QJsonObject frame_json(const frame_style& f) {
  QJsonObject o;
  // A frame with only its left and top sides is saved as "lt"; frame_of() looks for each letter,
  // so their order does not matter.
  QString sides;
  if (f.left) sides += 'l';
  if (f.top) sides += 't';
  if (f.right) sides += 'r';
  if (f.bottom) sides += 'b';
  o["sides"] = sides;
  o["style"] = static_cast<int>(f.style);
  o["color"] = color_text(f.color);
  o["width"] = f.width_mm;
  return o;
}
frame_style frame_of(const QJsonObject& o) {
  frame_style f;
  const QString s = o["sides"].toString();
  f.left = s.contains('l');
  f.top = s.contains('t');
  f.right = s.contains('r');
  f.bottom = s.contains('b');
  // The number is pulled into 0 to 3 before the cast, so 7 becomes 3; a style numbered 4 or higher
  // would need a higher limit here.
  f.style = static_cast<line_style>(std::clamp(o["style"].toInt(), 0, 3));
  f.color = color_of(o["color"], Qt::black);
  f.width_mm = o["width"].toDouble(0.2);
  return f;
}

// Writes only what the kind uses and leaves out flags equal to the value item_of() assumes for a
// missing key: bold appears only when true, wrap only when false.
QJsonObject item_json(const prepared_item& it) {
  QJsonObject o;
  o["k"] = kind_name(it.kind);
  o["r"] = rect_json(it.rect_mm);
  switch (it.kind) {
    case object_kind::text:
      o["t"] = it.text;
      if (it.html) o["html"] = true;
      o["font"] = it.font;
      o["size"] = it.size_pt;
      if (it.bold) o["b"] = true;
      if (it.italic) o["i"] = true;
      if (it.underline) o["u"] = true;
      o["color"] = color_text(it.color);
      o["ha"] = static_cast<int>(it.halign);
      o["va"] = static_cast<int>(it.valign);
      if (it.rotation) o["rot"] = it.rotation;
      if (!it.wrap) o["wrap"] = false;
      if (it.frame.any()) o["frame"] = frame_json(it.frame);
      if (it.fill.isValid()) o["fill"] = color_text(it.fill);
      break;
    case object_kind::line:
      o["lw"] = it.line_width_mm;
      o["ls"] = static_cast<int>(it.style);
      o["color"] = color_text(it.color);
      break;
    case object_kind::rect:
      if (it.frame.any()) o["frame"] = frame_json(it.frame);
      if (it.fill.isValid()) o["fill"] = color_text(it.fill);
      break;
    case object_kind::picture: {
      o["fit"] = static_cast<int>(it.fit);
      // A null image gets no png key, and item_of() then loads none. PNG loses no pixels, and
      // base64 is needed because JSON holds only text.
      if (!it.image.isNull()) {
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        it.image.save(&buf, "PNG");
        o["png"] = QString::fromLatin1(png.toBase64());
      }
      break;
    }
    default: break;
  }
  return o;
}

// Reads the same keys for every kind; a missing one falls back to a default, such as 10 points for
// the size or black for the text, so no item is rejected.
prepared_item item_of(const QJsonObject& o) {
  prepared_item it;
  it.kind = kind_of(o["k"].toString());
  it.rect_mm = rect_of(o["r"]);
  it.text = o["t"].toString();
  it.html = o["html"].toBool(false);
  it.font = o["font"].toString();
  it.size_pt = o["size"].toDouble(10);
  it.bold = o["b"].toBool(false);
  it.italic = o["i"].toBool(false);
  it.underline = o["u"].toBool(false);
  it.color = color_of(o["color"], Qt::black);
  it.halign = static_cast<h_align>(std::clamp(o["ha"].toInt(), 0, 3));
  it.valign = static_cast<v_align>(std::clamp(o["va"].toInt(), 0, 2));
  it.rotation = o["rot"].toInt(0);
  it.wrap = o["wrap"].toBool(true);
  if (o.contains("frame")) it.frame = frame_of(o["frame"].toObject());
  // Without a saved fill the colour stays invalid, which item_json() takes as no fill.
  it.fill = color_of(o["fill"], QColor());
  it.line_width_mm = o["lw"].toDouble(0.2);
  it.style = static_cast<line_style>(std::clamp(o["ls"].toInt(), 0, 3));
  it.fit = static_cast<picture_fit>(std::clamp(o["fit"].toInt(), 0, 2));
  // A text that does not decode to a PNG leaves the image null; the rest of the item is kept.
  if (o.contains("png")) it.image.loadFromData(QByteArray::fromBase64(o["png"].toString().toLatin1()), "PNG");
  return it;
}

}  // namespace

std::string prepared_document::save() const {
  QJsonArray pages;
  for (const auto& pg : m_pages) {
    QJsonArray items;
    for (const auto& it : pg.items) items.append(item_json(it));
    pages.append(QJsonObject{{"w", pg.size_mm.width()}, {"h", pg.size_mm.height()}, {"items", items}});
  }
  const QJsonObject root{{"format", "prepared-report"}, {"version", saved_version}, {"pages", pages}};
  return QJsonDocument(root).toJson(QJsonDocument::Compact).toStdString();
}

// Checks syntax, then format, then version, and stops at the first failure with an error. Pages
// are gathered in a local document, so a failure hands back no partial result.
kit::result<prepared_document> prepared_document::load(std::string_view json) {
  QJsonParseError err{};
  const auto d = QJsonDocument::fromJson(QByteArray(json.data(), static_cast<qsizetype>(json.size())), &err);
  if (err.error != QJsonParseError::NoError || !d.isObject())
    return std::unexpected(kit::error{"prepared report: not JSON: " + err.errorString().toStdString()});
  const QJsonObject root = d.object();
  if (root["format"].toString() != u"prepared-report")
    return std::unexpected(kit::error{"prepared report: another format"});
  if (root["version"].toInt() > saved_version)
    return std::unexpected(kit::error{"prepared report: a newer version"});
  prepared_document doc;
  for (const auto& pv : root["pages"].toArray()) {
    const QJsonObject po = pv.toObject();
    prepared_page pg;
    pg.size_mm = QSizeF(po["w"].toDouble(), po["h"].toDouble());
    // A missing, zero or negative width or height ends the whole load; 210 by 0 counts as empty.
    if (pg.size_mm.isEmpty()) return std::unexpected(kit::error{"prepared report: a page without size"});
    for (const auto& iv : po["items"].toArray()) pg.items.push_back(item_of(iv.toObject()));
    doc.m_pages.push_back(std::move(pg));
  }
  return doc;
}

// Copies the pages after those already here, in their order: 3 pages and 2 more make 5, and the
// other document keeps its own.
void prepared_document::append(const prepared_document& other) {
  m_pages.insert(m_pages.end(), other.m_pages.begin(), other.m_pages.end());
}

}  // namespace kit::report
