#pragma once
// Report templates in our own XML format (*.rpt.xml, described in data/README.md): a page
// set-up, named datasets, and bands of text, picture, line and frame objects. The model holds
// no script and nothing in it is ever run; fields in texts are looked up by the engine.

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringView>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "kit/value.h"

namespace kit::report {

namespace fs = std::filesystem;

enum class band_kind {
  report_title,
  page_header,
  header,
  group_header,
  master_data,
  detail_data,
  group_footer,
  footer,
  report_summary,
  page_footer
};
enum class object_kind { text, picture, line, rect, band };
enum class h_align { left, center, right, justify };
enum class v_align { top, center, bottom };
enum class picture_fit { stretch, keep_aspect, center };
enum class line_style { solid, dot, dash, double_line };

/// The frame drawn around a text or rect object.
struct frame_style {
  bool left = false, top = false, right = false, bottom = false;
  line_style style = line_style::solid;
  QColor color = Qt::black;
  double width_mm = 0.2;
  bool any() const { return left || top || right || bottom; }
};

/// Text, picture, line or rect. Geometry in mm relative to the band.
struct report_object {
  object_kind kind = object_kind::text;
  QString name;
  QRectF rect_mm;  ///< for a line: (x1, y1) to (x1 + width, y1 + height)
  bool visible = true;
  int tag = 0;
  QString tag_text;  ///< a free caption callers may read (e.g. the title-block field a text fills)
  // text
  QString text;  ///< literal text with [fields]
  QString font = "Arial";
  double size_pt = 10;
  bool bold = false, italic = false, underline = false;
  QColor color = Qt::black;
  h_align halign = h_align::left;
  v_align valign = v_align::top;
  int rotation = 0;  ///< 0, 90, 180, 270
  bool wrap = true;
  bool grow = false;  ///< the text may make its band taller
  bool html = false;  ///< values may hold <b> <i> <u> <br> <font color>
  QString format;     ///< ",0.00", "0.0000" or "dd.mm.yyyy"
  frame_style frame;
  QColor fill;  ///< invalid = no fill
  // picture
  QString src;  ///< file relative to the template, or a data: URI
  picture_fit fit = picture_fit::stretch;
  // line
  double line_width_mm = 0.2;
  line_style style = line_style::solid;
};

struct band {
  band_kind kind = band_kind::master_data;
  QString name;
  QString dataset;    ///< master-data / detail-data: the rows it prints
  QString for_band;   ///< header, footer, group bands: the data band they belong to
  QString master;     ///< detail-data: its master band
  QString condition;  ///< group-header: a break comes when this text's value changes
  double height_mm = 5;
  bool stretch = false;
  bool start_new_page = false;
  bool keep_together = false;
  bool visible = true;
  bool first_page = true;           ///< page-header: printed on the first page too
  bool reprint_on_new_page = false; ///< header: repeated at the top of a new page
  std::vector<report_object> objects;
};

struct page_setup {
  double width_mm = 210, height_mm = 297;  ///< portrait sizes; orientation swaps them
  bool landscape = false;
  double margin_left = 10, margin_top = 10, margin_right = 10, margin_bottom = 10;
  bool double_pass = false;
  double page_width() const { return landscape ? height_mm : width_mm; }
  double page_height() const { return landscape ? width_mm : height_mm; }
};

/// One object as callers see it: for lookups and for the before-print hook, which may change
/// its visibility, its text or its picture before it prints.
struct object_ref {
  QString name;
  object_kind kind = object_kind::text;
  QString band;
  int tag = 0;
  QString text;
  QRectF rect_mm;
  bool visible = true;
  QImage* picture = nullptr;  ///< the before-print hook may set it (picture objects)
};

class report_template {
 public:
  static result<report_template> load(const fs::path& file);
  static result<report_template> parse(std::string_view xml, const fs::path& base_dir = {});
  std::string save() const;
  bool save(const fs::path& file) const;

  /// <option key=...> values; the last one of a key wins.
  std::map<std::string, std::string> options() const;
  void set_option(const std::string& key, const std::string& value);
  /// Every <option> in file order, repeated keys included.
  const std::vector<std::pair<std::string, std::string>>& option_list() const { return m_options; }
  /// Every object, bands included, in file order.
  std::vector<object_ref> objects() const;
  report_object* find(QStringView name);
  band* find_band(QStringView name);
  bool contains_text(QStringView fragment) const;

  band& add_band(band_kind kind, QString name, double height_mm);
  report_object& add_text(band& b, QRectF mm, QString text);

  QString name;
  QString description;  ///< free text; callers tell kinds of templates by it
  page_setup page;
  std::vector<QString> datasets;
  std::vector<band> bands;
  fs::path base_dir;  ///< where relative picture sources are looked for

 private:
  std::vector<std::pair<std::string, std::string>> m_options;
};

/// Screen units (96 per inch) to mm / cm.
inline double mm_from_units(double u) { return u / 3.77953; }
inline double cm_from_units(double u) { return u / 37.7953; }

/// The metric-compatible family that stands for a family a template names.
QString substitute_font(const QString& family);

}  // namespace kit::report
