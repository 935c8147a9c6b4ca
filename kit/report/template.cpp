/*
 * Turns a report template's XML into page settings, options, data set names and bands with their
 * objects, and writes that structure back as XML. load() hands the file's bytes to parse(), which
 * walks the start elements and lets the reader helper build each band object from the current
 * element. save() goes the opposite way and leaves out many values that equal a default, so the
 * defaults on both sides must stay the same. The remaining methods look up, list or append bands
 * and objects in memory. load() and parse() fail with an error text, save(file) with false.
 */
#include "kit/report/template.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <array>
#include <cmath>

namespace kit::report {

namespace {

// Pairs a band kind with its spelling in the XML; kind_text() and kind_from() both search the one
// table, so writing and reading cannot drift apart.
struct kind_name {
  band_kind kind;
  const char* name;
};
// A new band kind needs a row here and a larger array size. Without the row, parse() rejects its
// name and save() writes the band as master-data.
constexpr std::array<kind_name, 10> kind_names{{{band_kind::report_title, "report-title"},
                                                 {band_kind::page_header, "page-header"},
                                                 {band_kind::header, "header"},
                                                 {band_kind::group_header, "group-header"},
                                                 {band_kind::master_data, "master-data"},
                                                 {band_kind::detail_data, "detail-data"},
                                                 {band_kind::group_footer, "group-footer"},
                                                 {band_kind::footer, "footer"},
                                                 {band_kind::report_summary, "report-summary"},
                                                 {band_kind::page_footer, "page-footer"}}};

const char* kind_text(band_kind k) {
  for (const auto& n : kind_names)
    if (n.kind == k) return n.name;
  // Reached only for a kind that has no row in the table.
  return "master-data";
}

// Matches the whole name, case included, and leaves out untouched when it returns false; parse()
// turns that false into an error.
bool kind_from(QStringView s, band_kind& out) {
  for (const auto& n : kind_names)
    if (s == QLatin1String(n.name)) {
      out = n.kind;
      return true;
    }
  return false;
}

// Sizes of the papers a template may name, portrait, in mm.
bool paper_size(QStringView name, double& w, double& h) {
  struct p {
    const char* n;
    double w, h;
  };
  static constexpr p papers[] = {{"A3", 297, 420}, {"A4", 210, 297}, {"A5", 148, 210}, {"Letter", 215.9, 279.4}};
  // Case does not matter here, so "a4" gives 210 x 297. On an unknown name w and h keep the values
  // the caller put in them.
  for (const auto& x : papers)
    if (name.compare(QLatin1String(x.n), Qt::CaseInsensitive) == 0) {
      w = x.w;
      h = x.h;
      return true;
    }
  return false;
}

// Anything but these two exact spellings counts as false, "TRUE" and "yes" included.
bool truth(QStringView s) { return s == u"true" || s == u"1"; }

// An absent or unknown style falls back to solid. That is also how "single", the word style_text()
// gives for solid, is read back.
line_style style_from(QStringView s) {
  if (s == u"dot") return line_style::dot;
  if (s == u"dash") return line_style::dash;
  if (s == u"double") return line_style::double_line;
  return line_style::solid;
}
const char* style_text(line_style s) {
  switch (s) {
    case line_style::dot: return "dot";
    case line_style::dash: return "dash";
    case line_style::double_line: return "double";
    default: return "single";
  }
}

// Reads the attributes of the start element on which the shared XML reader stands. text(),
// picture(), line() and rect() also consume their element up to its end tag, so each must fetch
// its attributes first: they are gone once the reader moves on.
class reader {
 public:
  explicit reader(QXmlStreamReader& x) : m_x(x) {}

  // A missing or empty attribute gives def without complaint. A malformed one also gives def but
  // leaves a message in m_error, so callers need no check of their own; parse() looks at error()
  // once the element is done.
  double num(const char* name, double def) {
    const auto a = m_x.attributes().value(QLatin1String(name));
    if (a.isEmpty()) return def;
    bool ok = false;
    const double v = a.toDouble(&ok);
    if (!ok || !std::isfinite(v)) {
      m_error = QStringLiteral("liczba \"%1\" w atrybucie %2").arg(a.toString(), QLatin1String(name));
      return def;
    }
    return v;
  }
  // Unlike num(), an attribute that is present but empty counts as given: the result is the empty
  // string, not def.
  QString str(const char* name, const QString& def = {}) {
    return m_x.attributes().hasAttribute(QLatin1String(name)) ? m_x.attributes().value(QLatin1String(name)).toString()
                                                                 : def;
  }
  // def applies only when the attribute is absent; visible="" therefore reads as false even where
  // the default is true.
  bool flag(const char* name, bool def) {
    return m_x.attributes().hasAttribute(QLatin1String(name)) ? truth(m_x.attributes().value(QLatin1String(name)))
                                                                 : def;
  }

  // Sides are only switched on, never off, and colour and width keep what f already holds when
  // their attributes are missing. For example frame="l, b" sets left and bottom; the space is
  // trimmed and unknown letters are ignored.
  void frame(frame_style& f) {
    const QString fr = str("frame");
    if (fr == "all") f.left = f.top = f.right = f.bottom = true;
    else if (!fr.isEmpty() && fr != "none")
      for (const auto& side : fr.split(',', Qt::SkipEmptyParts)) {
        const QString s = side.trimmed();
        f.left |= s == "l";
        f.top |= s == "t";
        f.right |= s == "r";
        f.bottom |= s == "b";
      }
    f.style = style_from(str("frame-style"));
    if (const QString c = str("frame-color"); !c.isEmpty()) f.color = QColor(c);
    f.width_mm = num("frame-width", f.width_mm);
  }

  void common(report_object& o) {
    o.name = str("name");
    o.visible = flag("visible", true);
    // The number is read as a double and cut towards zero, so tag="2.9" becomes 2.
    o.tag = static_cast<int>(num("tag", 0));
    o.tag_text = str("tag-text");
  }

  report_object text() {
    report_object o;
    o.kind = object_kind::text;
    common(o);
    o.rect_mm = QRectF(num("left", 0), num("top", 0), num("width", 10), num("height", 5));
    // The object's own initial value serves as the default, so a missing font or size leaves it as
    // report_object sets it up.
    o.font = str("font", o.font);
    o.size_pt = num("size", o.size_pt);
    o.bold = flag("bold", false);
    o.italic = flag("italic", false);
    o.underline = flag("underline", false);
    if (const QString c = str("color"); !c.isEmpty()) o.color = QColor(c);
    const QString ha = str("halign");
    o.halign = ha == "center" ? h_align::center : ha == "right" ? h_align::right : ha == "justify" ? h_align::justify
                                                                                                    : h_align::left;
    const QString va = str("valign");
    o.valign = va == "center" ? v_align::center : va == "bottom" ? v_align::bottom : v_align::top;
    o.rotation = static_cast<int>(num("rotation", 0));
    o.wrap = flag("wrap", true);
    o.grow = str("stretch") == "grow";
    o.html = flag("html", false);
    o.format = str("format");
    if (const QString f = str("fill"); !f.isEmpty()) o.fill = QColor(f);
    frame(o.frame);
    // Has to come last, since it moves the reader to the end tag and the attributes are lost.
    // Child elements are flattened to their text: a<b>c</b> yields "ac", so HTML markup survives
    // only when it is escaped in the XML, as save() does through writeCharacters().
    o.text = m_x.readElementText(QXmlStreamReader::IncludeChildElements);
    return o;
  }

  report_object picture() {
    report_object o;
    o.kind = object_kind::picture;
    common(o);
    o.rect_mm = QRectF(num("left", 0), num("top", 0), num("width", 10), num("height", 10));
    // Kept exactly as written; it is not joined with base_dir here.
    o.src = str("src");
    const QString f = str("fit");
    o.fit = f == "keep-aspect" ? picture_fit::keep_aspect : f == "center" ? picture_fit::center : picture_fit::stretch;
    // Moves past the end tag, so that children of the element never reach parse(), which would
    // reject or misplace them.
    m_x.skipCurrentElement();
    return o;
  }

  report_object line() {
    report_object o;
    o.kind = object_kind::line;
    common(o);
    const double x1 = num("x1", 0), y1 = num("y1", 0);
    // The end point is stored as a size relative to the start. With x1=10, y1=5, x2=60 and no y2
    // the rectangle is (10, 5, 50, 0), a horizontal line. A line drawn right to left gets a
    // negative width, so the rectangle must not be normalized or the direction is lost.
    o.rect_mm = QRectF(x1, y1, num("x2", x1) - x1, num("y2", y1) - y1);
    o.line_width_mm = num("width", 0.2);
    o.style = style_from(str("style"));
    if (const QString c = str("color"); !c.isEmpty()) o.color = QColor(c);
    m_x.skipCurrentElement();
    return o;
  }

  report_object rect() {
    report_object o;
    o.kind = object_kind::rect;
    common(o);
    o.rect_mm = QRectF(num("left", 0), num("top", 0), num("width", 10), num("height", 10));
    if (const QString f = str("fill"); !f.isEmpty()) o.fill = QColor(f);
    frame(o.frame);
    // A rectangle with neither a frame side nor a valid fill would show nothing, so it gets all
    // four sides. This must follow both the fill and the frame attributes.
    if (!o.frame.any() && !o.fill.isValid()) o.frame.left = o.frame.top = o.frame.right = o.frame.bottom = true;
    m_x.skipCurrentElement();
    return o;
  }

  QString error() const { return m_error; }

 private:
  QXmlStreamReader& m_x;
  // Holds the latest bad number as a phrase that completes the word parse() puts in front of it;
  // empty means no error so far.
  QString m_error;
};

}  // namespace

// Replaces common proprietary families with free ones of matching character widths, which keeps
// line breaks and text sizes close to the intended layout. A family without a row comes back
// unchanged.
QString substitute_font(const QString& family) {
  static const std::pair<const char*, const char*> table[] = {{"Arial", "Liberation Sans"},
                                                              {"Helvetica", "Liberation Sans"},
                                                              {"Calibri", "Carlito"},
                                                              {"Cambria", "Caladea"},
                                                              {"Times New Roman", "Liberation Serif"},
                                                              {"Courier New", "Liberation Mono"},
                                                              {"Arial Narrow", "Liberation Sans Narrow"}};
  // The whole name is compared, not a prefix, so "Arial Narrow" is not caught by the "Arial" row
  // and the order of rows does not matter.
  for (const auto& [from, to] : table)
    if (family.compare(QLatin1String(from), Qt::CaseInsensitive) == 0) return QString::fromLatin1(to);
  return family;
}

// The template's directory becomes base_dir; for a bare file name without a directory it is empty.
// The view handed to parse() points into data, which lives until parse() has returned.
result<report_template> report_template::load(const fs::path& file) {
  QFile f(QString::fromStdString(file.string()));
  if (!f.open(QIODevice::ReadOnly)) return std::unexpected(error{"Nie mogę otworzyć pliku " + file.string()});
  const QByteArray data = f.readAll();
  return parse(std::string_view(data.constData(), static_cast<size_t>(data.size())), file.parent_path());
}

// Runs one pass over the XML and stops at the first element it cannot accept. The root must be a
// report element with format="report"; unknown elements are errors rather than being skipped, so a
// new element type needs a branch here as well as in save().
result<report_template> report_template::parse(std::string_view xml, const fs::path& base_dir) {
  QXmlStreamReader x(QByteArray(xml.data(), static_cast<qsizetype>(xml.size())));
  report_template t;
  t.base_dir = base_dir;
  reader r(x);
  // The band that receives the objects that follow. It points into t.bands and is set again after
  // each push_back, because growth may move the elements.
  band* current = nullptr;
  bool root = false;
  while (!x.atEnd()) {
    // End tags, white space and comments carry nothing needed here, so the indentation written by
    // save() does no harm.
    if (x.readNext() != QXmlStreamReader::StartElement) continue;
    // A view into the reader's own data, valid only until the reader advances; each branch is
    // therefore done with n before it reads on.
    const auto n = x.name();
    if (!root) {
      if (n != u"report" || r.str("format") != "report")
        return std::unexpected(error{"To nie jest szablon raportu (brak elementu report format=\"report\")."});
      root = true;
      t.name = r.str("name");
      t.description = r.str("description");
      continue;
    }
    if (n == u"option") {
      // The key is taken before readElementText(), which leaves the start element and its
      // attributes behind.
      const std::string key = r.str("key").toStdString();
      t.m_options.emplace_back(key, x.readElementText().toStdString());
    } else if (n == u"page") {
      // Three levels of defaults: the page's initial size, then the named paper, then explicit
      // attributes. paper="A4" with width="100" gives 100 x 297.
      double w = t.page.width_mm, h = t.page.height_mm;
      if (const QString p = r.str("paper"); !p.isEmpty() && !paper_size(p, w, h))
        return std::unexpected(error{"Nieznany format papieru: " + p.toStdString()});
      t.page.width_mm = r.num("width", w);
      t.page.height_mm = r.num("height", h);
      // Only the flag is stored; width and height are not swapped here.
      t.page.landscape = r.str("orientation") == "landscape";
      t.page.margin_left = r.num("margin-left", t.page.margin_left);
      t.page.margin_top = r.num("margin-top", t.page.margin_top);
      t.page.margin_right = r.num("margin-right", t.page.margin_right);
      t.page.margin_bottom = r.num("margin-bottom", t.page.margin_bottom);
      t.page.double_pass = r.flag("double-pass", false);
    } else if (n == u"dataset") {
      t.datasets.push_back(r.str("name"));
    } else if (n == u"band") {
      band b;
      if (!kind_from(r.str("kind"), b.kind))
        return std::unexpected(error{"Nieznany rodzaj pasma: " + r.str("kind").toStdString()});
      b.name = r.str("name");
      b.dataset = r.str("dataset");
      b.for_band = r.str("for");
      b.master = r.str("master");
      b.condition = r.str("condition");
      b.height_mm = r.num("height", b.height_mm);
      b.stretch = r.flag("stretch", false);
      b.start_new_page = r.flag("start-new-page", false);
      b.keep_together = r.flag("keep-together", false);
      b.visible = r.flag("visible", true);
      b.first_page = r.flag("first-page", true);
      b.reprint_on_new_page = r.flag("reprint-on-new-page", false);
      t.bands.push_back(std::move(b));
      current = &t.bands.back();
    } else if (current && (n == u"text" || n == u"picture" || n == u"line" || n == u"rect")) {
      // Objects before the first band do not get here, since current is still null; they end up as
      // an unknown element below.
      if (n == u"text") current->objects.push_back(r.text());
      else if (n == u"picture") current->objects.push_back(r.picture());
      else if (n == u"line") current->objects.push_back(r.line());
      else current->objects.push_back(r.rect());
    } else {
      return std::unexpected(error{"Nieznany element szablonu: " + n.toString().toStdString()});
    }
    // One check per element covers every num() call made for it, including those inside the object
    // methods.
    if (!r.error().isEmpty()) return std::unexpected(error{"Błędna " + r.error().toStdString()});
  }
  // atEnd() is also true after an XML error, so the loop simply ends on broken input and the cause
  // is found here. Testing this before root gives malformed input its line number instead of the
  // message about an empty template.
  if (x.hasError())
    return std::unexpected(error{"Błąd XML w wierszu " + std::to_string(x.lineNumber()) + ": " +
                                 x.errorString().toStdString()});
  if (!root) return std::unexpected(error{"Pusty szablon raportu."});
  return t;
}

// Builds the XML in memory. Attributes equal to their default are mostly left out, and each
// omission relies on parse() arriving at the same value when the attribute is missing.
std::string report_template::save() const {
  QByteArray out;
  QXmlStreamWriter w(&out);
  w.setAutoFormatting(true);
  w.setAutoFormattingIndent(1);
  w.writeStartDocument();
  w.writeStartElement("report");
  // parse() refuses a root without this attribute.
  w.writeAttribute("format", "report");
  w.writeAttribute("version", "1");
  w.writeAttribute("name", name);
  if (!description.isEmpty()) w.writeAttribute("description", description);
  w.writeAttribute("units", "mm");
  // Ten significant digits hide binary rounding, so 0.1 + 0.2 is written as 0.3. The decimal sign
  // is a point whatever the locale, as num() in the reader expects.
  auto num = [&](const char* a, double v) { w.writeAttribute(QLatin1String(a), QString::number(v, 'g', 10)); };
  for (const auto& [k, v] : m_options) {
    w.writeStartElement("option");
    w.writeAttribute("key", QString::fromStdString(k));
    w.writeCharacters(QString::fromStdString(v));
    w.writeEndElement();
  }
  w.writeStartElement("page");
  // The paper name is not kept in the template, so the size itself is written; parse() gives it
  // precedence over any paper.
  num("width", page.width_mm);
  num("height", page.height_mm);
  w.writeAttribute("orientation", page.landscape ? "landscape" : "portrait");
  num("margin-left", page.margin_left);
  num("margin-top", page.margin_top);
  num("margin-right", page.margin_right);
  num("margin-bottom", page.margin_bottom);
  if (page.double_pass) w.writeAttribute("double-pass", "true");
  w.writeEndElement();
  for (const auto& d : datasets) {
    w.writeStartElement("dataset");
    w.writeAttribute("name", d);
    w.writeEndElement();
  }
  // With no side set nothing is written, not even style, colour or width. The skipped black and
  // 0.2 must equal the initial values in frame_style, because the reader leaves those fields alone
  // when the attributes are missing.
  auto frame = [&](const frame_style& f) {
    if (!f.any()) return;
    QStringList sides;
    if (f.left) sides << "l";
    if (f.top) sides << "t";
    if (f.right) sides << "r";
    if (f.bottom) sides << "b";
    w.writeAttribute("frame", sides.size() == 4 ? QStringLiteral("all") : sides.join(','));
    if (f.style != line_style::solid) w.writeAttribute("frame-style", style_text(f.style));
    if (f.color != Qt::black) w.writeAttribute("frame-color", f.color.name());
    if (f.width_mm != 0.2) num("frame-width", f.width_mm);
  };
  auto common = [&](const report_object& o) {
    if (!o.name.isEmpty()) w.writeAttribute("name", o.name);
    if (!o.visible) w.writeAttribute("visible", "false");
    if (o.tag) w.writeAttribute("tag", QString::number(o.tag));
    if (!o.tag_text.isEmpty()) w.writeAttribute("tag-text", o.tag_text);
  };
  for (const auto& b : bands) {
    w.writeStartElement("band");
    w.writeAttribute("kind", kind_text(b.kind));
    if (!b.name.isEmpty()) w.writeAttribute("name", b.name);
    if (!b.dataset.isEmpty()) w.writeAttribute("dataset", b.dataset);
    if (!b.for_band.isEmpty()) w.writeAttribute("for", b.for_band);
    if (!b.master.isEmpty()) w.writeAttribute("master", b.master);
    if (!b.condition.isEmpty()) w.writeAttribute("condition", b.condition);
    num("height", b.height_mm);
    if (b.stretch) w.writeAttribute("stretch", "true");
    if (b.start_new_page) w.writeAttribute("start-new-page", "true");
    if (b.keep_together) w.writeAttribute("keep-together", "true");
    if (!b.visible) w.writeAttribute("visible", "false");
    if (!b.first_page) w.writeAttribute("first-page", "false");
    if (b.reprint_on_new_page) w.writeAttribute("reprint-on-new-page", "true");
    for (const auto& o : b.objects) {
      switch (o.kind) {
        case object_kind::text:
          w.writeStartElement("text");
          common(o);
          num("left", o.rect_mm.left());
          num("top", o.rect_mm.top());
          num("width", o.rect_mm.width());
          num("height", o.rect_mm.height());
          w.writeAttribute("font", o.font);
          num("size", o.size_pt);
          if (o.bold) w.writeAttribute("bold", "true");
          if (o.italic) w.writeAttribute("italic", "true");
          if (o.underline) w.writeAttribute("underline", "true");
          if (o.color != Qt::black) w.writeAttribute("color", o.color.name());
          if (o.halign != h_align::left)
            w.writeAttribute("halign", o.halign == h_align::center ? "center" : o.halign == h_align::right ? "right"
                                                                                                          : "justify");
          if (o.valign != v_align::top) w.writeAttribute("valign", o.valign == v_align::center ? "center" : "bottom");
          if (o.rotation) w.writeAttribute("rotation", QString::number(o.rotation));
          if (!o.wrap) w.writeAttribute("wrap", "false");
          if (o.grow) w.writeAttribute("stretch", "grow");
          if (o.html) w.writeAttribute("html", "true");
          if (!o.format.isEmpty()) w.writeAttribute("format", o.format);
          if (o.fill.isValid()) w.writeAttribute("fill", o.fill.name());
          frame(o.frame);
          // Escapes the markup characters, so HTML in the text returns from parse() as the same
          // string and not as child elements.
          w.writeCharacters(o.text);
          w.writeEndElement();
          break;
        case object_kind::picture:
          w.writeStartElement("picture");
          common(o);
          num("left", o.rect_mm.left());
          num("top", o.rect_mm.top());
          num("width", o.rect_mm.width());
          num("height", o.rect_mm.height());
          if (o.fit != picture_fit::stretch)
            w.writeAttribute("fit", o.fit == picture_fit::keep_aspect ? "keep-aspect" : "center");
          if (!o.src.isEmpty()) w.writeAttribute("src", o.src);
          w.writeEndElement();
          break;
        case object_kind::line:
          w.writeStartElement("line");
          common(o);
          num("x1", o.rect_mm.left());
          num("y1", o.rect_mm.top());
          // QRectF's right() is left plus width, unlike QRect's, so the end point comes back
          // exactly as a point: (10, 5, 50, 0) gives x2=60 and y2=5.
          num("x2", o.rect_mm.right());
          num("y2", o.rect_mm.bottom());
          num("width", o.line_width_mm);
          if (o.style != line_style::solid) w.writeAttribute("style", style_text(o.style));
          if (o.color != Qt::black) w.writeAttribute("color", o.color.name());
          w.writeEndElement();
          break;
        case object_kind::rect:
          w.writeStartElement("rect");
          common(o);
          num("left", o.rect_mm.left());
          num("top", o.rect_mm.top());
          num("width", o.rect_mm.width());
          num("height", o.rect_mm.height());
          if (o.fill.isValid()) w.writeAttribute("fill", o.fill.name());
          frame(o.frame);
          w.writeEndElement();
          break;
        // Bands are written by the outer loop and have no object element, so this kind yields no
        // output.
        case object_kind::band: break;
      }
    }
    w.writeEndElement();
  }
  w.writeEndElement();
  w.writeEndDocument();
  return out.toStdString();
}

// Truncates an existing file on opening and returns false if it cannot be opened or fewer bytes
// are accepted than save() produced.
bool report_template::save(const fs::path& file) const {
  QFile f(QString::fromStdString(file.string()));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const std::string s = save();
  return f.write(s.data(), static_cast<qint64>(s.size())) == static_cast<qint64>(s.size());
}

// Collapses the ordered option list into a map; for a repeated key the last entry wins.
std::map<std::string, std::string> report_template::options() const {
  std::map<std::string, std::string> out;
  for (const auto& [k, v] : m_options) out[k] = v;
  return out;
}

// Appends without searching for the key. After setting "a" to 1 and then to 2, options() gives 2,
// while save() writes both entries in that order, so a reload gives 2 again.
void report_template::set_option(const std::string& key, const std::string& value) {
  m_options.emplace_back(key, value);
}

// Lists each band directly followed by its own objects, in template order. A band's entry carries
// its height but no position or width, as the template stores none.
std::vector<object_ref> report_template::objects() const {
  std::vector<object_ref> out;
  for (const auto& b : bands) {
    out.push_back({b.name, object_kind::band, b.name, 0, {}, QRectF(0, 0, 0, b.height_mm), b.visible, nullptr});
    for (const auto& o : b.objects) out.push_back({o.name, o.kind, b.name, o.tag, o.text, o.rect_mm, o.visible, nullptr});
  }
  return out;
}

// Returns the first match in band order, or null. Names need not be unique and may be empty, so an
// empty name finds the first unnamed object. The pointer leads into the template itself: changes
// through it are saved, and it must not outlive the template.
report_object* report_template::find(QStringView name) {
  for (auto& b : bands)
    for (auto& o : b.objects)
      if (o.name == name) return &o;
  return nullptr;
}

band* report_template::find_band(QStringView name) {
  for (auto& b : bands)
    if (b.name == name) return &b;
  return nullptr;
}

// Searches the stored text of text objects, case-sensitively and with any HTML markup included;
// names, tags and picture sources are not looked at.
bool report_template::contains_text(QStringView fragment) const {
  for (const auto& b : bands)
    for (const auto& o : b.objects)
      if (o.kind == object_kind::text && o.text.contains(fragment)) return true;
  return false;
}

// Appends the band at the end and returns the stored one, not a copy, so it can be passed straight
// to add_text(). Name uniqueness is not checked.
band& report_template::add_band(band_kind kind, QString name, double height_mm) {
  band b;
  b.kind = kind;
  b.name = std::move(name);
  b.height_mm = height_mm;
  bands.push_back(std::move(b));
  return bands.back();
}

// Needs a band that belongs to the template for the text to be saved with it. Font, alignment and
// the rest keep report_object's initial values and can be set through the returned reference.
report_object& report_template::add_text(band& b, QRectF mm, QString text) {
  report_object o;
  o.kind = object_kind::text;
  o.rect_mm = mm;
  o.text = std::move(text);
  b.objects.push_back(std::move(o));
  return b.objects.back();
}

}  // namespace kit::report
