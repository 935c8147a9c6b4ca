#pragma once
// The report engine: prepares a template against named datasets into a prepared document of
// pages. Values of [variables] and pictures of hooked picture objects come from callbacks;
// pages accumulate over several runs into one document.

#include <QImage>
#include <QSizeF>
#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/report/dataset.h"
#include "kit/report/template.h"

class QPainter;

namespace kit::report {

/// What a picture hook is asked for: the object's name and size, and the resolution the
/// callers' rule gives for that size: sqrt(1e8 / (w_in * h_in)), at most 400.
struct picture_request {
  QString name;
  double width_mm = 0, height_mm = 0;
  int dpi_hint = 400;
};
int dpi_for_size(double width_mm, double height_mm, int cap = 400);

using value_fn = std::function<std::optional<QString>(QStringView variable)>;
using picture_fn = std::function<std::optional<QImage>(const picture_request&)>;
using before_fn = std::function<void(object_ref&)>;

/// One drawn thing of a prepared page; positions in mm from the page's top-left corner.
struct prepared_item {
  object_kind kind = object_kind::text;  ///< text, line, rect or picture
  QRectF rect_mm;
  // text
  QString text;
  bool html = false;
  QString font;  ///< the family after substitution
  double size_pt = 10;
  bool bold = false, italic = false, underline = false;
  QColor color = Qt::black;
  h_align halign = h_align::left;
  v_align valign = v_align::top;
  int rotation = 0;
  bool wrap = true;
  frame_style frame;
  QColor fill;
  // line
  double line_width_mm = 0.2;
  line_style style = line_style::solid;
  // picture
  QImage image;
  picture_fit fit = picture_fit::stretch;
};

struct prepared_page {
  QSizeF size_mm;
  std::vector<prepared_item> items;
};

/// Draws a page scaled into the target rectangle of the painter's device.
void paint_page(const prepared_page& page, QPainter& p, const QRectF& target);

/// Takes a finished page of a run prepared page by page; false stops the run.
using page_sink = std::function<bool(prepared_page&&)>;

/// Whether a text of the template prints the count of pages, known only when the run ends.
bool prints_total_pages(const report_template& tpl);

class prepared_document {
 public:
  int page_count() const { return static_cast<int>(m_pages.size()); }
  void clear() { m_pages.clear(); }
  QSizeF page_size_mm(int page) const;  ///< 0-based; empty size outside the document
  const prepared_page* page(int i) const;
  prepared_page* page(int i);
  /// Draws page i (0-based) scaled into the target rectangle of the painter's device.
  void paint_page(int page, QPainter& p, const QRectF& target) const;
  /// Every text of the document, page by page (for tests and searches).
  QStringList texts() const;
  /// The pages as UTF-8 JSON (pictures as PNG in base64); load gives back the same pages,
  /// edits included.
  std::string save() const;
  static kit::result<prepared_document> load(std::string_view json);
  /// Appends the pages of another document (each keeps its own size).
  void append(const prepared_document& other);
  /// Appends one page (of a run prepared page by page).
  void append(prepared_page page) { m_pages.push_back(std::move(page)); }

 private:
  friend class engine;
  std::vector<prepared_page> m_pages;
};

class engine {
 public:
  engine();
  ~engine();
  engine(const engine&) = delete;
  engine& operator=(const engine&) = delete;

  /// Binds a dataset name of the template to a row source (not owned).
  void set_dataset(QString name, dataset* source);
  void clear_datasets();
  void set_values(value_fn fn) { m_values = std::move(fn); }
  void set_before_print(before_fn fn) { m_before = std::move(fn); }
  /// Picture objects whose name starts with the prefix (any letter case) are asked from fn.
  void add_picture_hook(QString name_prefix, picture_fn fn);

  /// Prepares the template. append=false empties `into` first; append=true adds the pages after
  /// the ones already there, each run with its own page set-up. False when stopped or cancelled
  /// (the pages made so far stay).
  bool prepare(const report_template& tpl, prepared_document& into, bool append, kit::progress progress = {});
  /// Prepares the template page by page, holding one page: each, with its numbers, goes to
  /// `page` as soon as the next begins (the last when the run ends), so that a run of
  /// thousands of pages holds one. The count of pages is known only at the end: a template that
  /// prints it, or a run given `measure`, is first laid out once without its pictures (no hook
  /// is asked; a picture object is an empty item of its place and size), each page of that pass
  /// handed to `measure` (if given) with its page numbers not yet in place, and dropped; then it
  /// is prepared with the count. The datasets are walked twice then and `progress` counts both
  /// walks (rows done of twice the rows). False when stopped, cancelled or a sink said false.
  bool prepare_pages(const report_template& tpl, const page_sink& page, kit::progress progress = {},
                     const page_sink& measure = {});
  /// Ends the run after the current band (from a callback or another thread).
  void stop() { m_stop = true; }
  bool running() const { return m_running; }

  struct run;

 private:
  friend struct run;
  std::map<QString, dataset*> m_datasets;
  value_fn m_values;
  before_fn m_before;
  std::vector<std::pair<QString, picture_fn>> m_hooks;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_running{false};
};

/// The font of a text item in layout units (0.01 mm per pixel): how the engine measures and
/// the painter draws, on every device alike.
QFont layout_font(const QString& family, double size_pt, bool bold, bool italic, bool underline);

}  // namespace kit::report
