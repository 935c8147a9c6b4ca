#pragma once
// The stamp editor: the pages of one PDF with pictures laid on them. A prepared picture is
// placed by clicks (a copy at each click) or in a rectangle the user drags; in the select tool
// the pictures are moved with the mouse, resized by their lower-right handle and deleted by
// the Delete key; save() makes them part of the pages' content (kit::pdf::stamp).

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <vector>

#include "kit/pdf/pdf.h"

class QGraphicsRectItem;
class QGraphicsScene;
class QPdfDocument;
class QGraphicsView;

namespace kit::pdf {

class stamp_editor : public QWidget {
  Q_OBJECT

 public:
  enum class tool { select, place_by_click, draw_rectangle };

  explicit stamp_editor(QWidget* parent = nullptr);
  ~stamp_editor() override;

  /// Shows the file's pages; the pictures laid so far go. False for a file that cannot be read.
  bool load(const std::filesystem::path& file);
  /// Each further click on a page places a copy of the picture there (its top-left corner at
  /// the click), `size_pt` big, until another tool is chosen.
  void arm_picture(QImage image, QSizeF size_pt, bool under_content);
  /// The next rectangle the user drags on a page gets the picture; then the select tool.
  void draw_picture(QImage image, bool under_content);
  /// Select, move and resize the pictures; Delete removes the selected ones.
  void select_tool();
  tool current_tool() const { return m_tool; }

  /// The pictures as they lie now, in the order they were laid (page 1-based, points from the
  /// page's top-left corner).
  std::vector<image_stamp> stamps() const;
  /// Lays a picture as a click would (for callers that know the place).
  void add_stamp(const image_stamp& s);
  /// The file with the pictures made part of its pages, written to `out` (the loaded file
  /// stays as it was). False, with `out` untouched, when nothing could be written.
  bool save(const std::filesystem::path& out) const;

  int page_count() const;
  /// The page's rectangle in the view's coordinates (for tests and for the caller's hints).
  QRect page_rect_in_view(int page) const;
  QGraphicsView* view() const { return m_view; }
  void zoom_in();
  void zoom_out();

 Q_SIGNALS:
  /// A picture was laid, moved, resized or deleted.
  void changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct page_info;
  int page_at(QPointF scene, QPointF* on_page) const;
  void place(int page, QRectF rect_pt, const QImage& image, bool under);

  QGraphicsScene* m_scene = nullptr;
  QGraphicsView* m_view = nullptr;
  std::filesystem::path m_file;
  std::vector<std::unique_ptr<page_info>> m_pages;
  tool m_tool = tool::select;
  QImage m_image;
  QSizeF m_size_pt;
  bool m_under = false;
  QPointF m_drag_start;
  int m_drag_page = 0;
  QGraphicsRectItem* m_band = nullptr;
  QPdfDocument* m_doc = nullptr;
};

}  // namespace kit::pdf
