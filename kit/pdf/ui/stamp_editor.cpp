/*
 * Lays pictures on the pages of a PDF and writes them into its content. load() stacks one page
 * item per page in a graphics scene measured in points, and each picture is a child of its page
 * item, so its position is already the page-relative one that stamps() reports. The event filter
 * takes mouse presses on the viewport while a placing or drawing tool is chosen and hands the
 * result to place(); in the select tool the items handle the mouse themselves. save() folds page
 * rotation into a temporary copy and stamps that, so load() must have succeeded first.
 */
#include "kit/pdf/ui/stamp_editor.h"

#include <QGraphicsItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfDocument>
#include <QStyleOptionGraphicsItem>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace kit::pdf {

namespace {

constexpr double gap_pt = 12;       // between pages
constexpr double handle_px = 10;    // the resize handle, in screen pixels
constexpr double min_size_pt = 4;   // a picture never shrinks to nothing
constexpr double pt_per_mm = 72.0 / 25.4;
constexpr int stamp_type = QGraphicsItem::UserType + 1;

// One page: drawn by the PDF engine at the resolution it is shown at, the last drawing kept.
class page_item : public QGraphicsItem {
 public:
  page_item(QPdfDocument* doc, int index, QSizeF size_pt) : m_doc(doc), m_index(index), m_size(size_pt) {}
  QRectF boundingRect() const override { return {QPointF(0, 0), m_size}; }
  void paint(QPainter* p, const QStyleOptionGraphicsItem* o, QWidget*) override {
    // Pixels per point at the current zoom: a page of 595 by 842 points at scale 2 is rendered as
    // 1190 by 1684 pixels, and again only when that size changes.
    const double scale = o->levelOfDetailFromTransform(p->worldTransform());
    const QSize want = (m_size * scale).toSize();
    if (m_cache.size() != want && want.width() > 0 && want.height() > 0) {
      m_cache = QImage(want, QImage::Format_RGB32);
      m_cache.fill(Qt::white);
      QPainter c(&m_cache);
      c.drawImage(QPoint(0, 0), m_doc->render(m_index, want));
    }
    p->fillRect(boundingRect(), Qt::white);
    p->drawImage(boundingRect(), m_cache);
    p->setPen(QPen(Qt::gray, 0));
    p->drawRect(boundingRect());
  }
  int index() const { return m_index; }

 private:
  QPdfDocument* m_doc;
  int m_index;
  QSizeF m_size;
  QImage m_cache;
};

// One picture on a page: moved by dragging, resized by its lower-right handle.
class stamp_item : public QGraphicsItem {
 public:
  stamp_item(QImage image, QSizeF size, bool under, QGraphicsItem* page)
      : QGraphicsItem(page), m_image(std::move(image)), m_size(size), m_under(under) {
    setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
    setZValue(1);
  }
  int type() const override { return stamp_type; }
  QRectF boundingRect() const override { return {QPointF(0, 0), m_size}; }
  void paint(QPainter* p, const QStyleOptionGraphicsItem* o, QWidget*) override {
    // A picture that goes under the text is shown paler, so that the page reads through it.
    p->setOpacity(m_under ? 0.6 : 1.0);
    p->drawImage(boundingRect(), m_image);
    p->setOpacity(1.0);
    if (!isSelected()) return;
    p->setPen(QPen(Qt::blue, 0, Qt::DashLine));
    p->drawRect(boundingRect());
    p->fillRect(handle(o->levelOfDetailFromTransform(p->worldTransform())), Qt::blue);
  }
  QRectF handle(double scale) const {
    // Divided by the scale, the handle keeps its size on screen: 10 pixels at scale 4 are 2.5
    // points. The lower bound prevents a division by zero.
    const double h = handle_px / std::max(scale, 1e-6);
    return {m_size.width() - h, m_size.height() - h, h, h};
  }
  const QImage& image() const { return m_image; }
  QSizeF size() const { return m_size; }
  bool under() const { return m_under; }
  std::function<void()> on_change;

 protected:
  void mousePressEvent(QGraphicsSceneMouseEvent* e) override {
    const double scale = scene() && !scene()->views().isEmpty() ? scene()->views().front()->transform().m11() : 1.0;
    // Only a selected picture shows its handle, so the first click selects and a later press on
    // the handle resizes. e->pos() is in points, which is why handle() needs the view's scale.
    m_resizing = isSelected() && handle(scale).contains(e->pos());
    if (m_resizing) {
      e->accept();
      return;
    }
    QGraphicsItem::mousePressEvent(e);
  }
  void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override {
    if (!m_resizing) return QGraphicsItem::mouseMoveEvent(e);
    // The scene must hear of the change before the bounding rectangle differs, or its index and
    // repainting go stale.
    prepareGeometryChange();
    // The item's origin stays at the top-left corner, so the cursor's position in the item is the
    // new size; dragging past that corner stops at 4 by 4 points.
    m_size = QSizeF(std::max(min_size_pt, e->pos().x()), std::max(min_size_pt, e->pos().y()));
    update();
  }
  void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override {
    const bool was = m_resizing;
    m_resizing = false;
    if (!was) QGraphicsItem::mouseReleaseEvent(e);
    if (on_change) on_change();
  }

 private:
  QImage m_image;
  QSizeF m_size;
  bool m_under;
  bool m_resizing = false;
};

}  // namespace

// The item belongs to the scene, so a record is valid only until the scene is cleared; load()
// empties both together.
struct stamp_editor::page_info {
  page_item* item = nullptr;
  QSizeF size_pt;
};

stamp_editor::stamp_editor(QWidget* parent) : QWidget(parent) {
  m_scene = new QGraphicsScene(this);
  m_scene->setBackgroundBrush(QColor(0x80, 0x80, 0x80));
  m_view = new QGraphicsView(m_scene, this);
  m_view->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  m_view->setRenderHint(QPainter::SmoothPixmapTransform);
  // Mouse events arrive at the viewport and key events at the view, so both are watched.
  m_view->viewport()->installEventFilter(this);
  m_view->installEventFilter(this);
  m_view->scale(96.0 / 72.0, 96.0 / 72.0);  // a page at its size on a screen of 96 dpi
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(m_view);
  setFocusProxy(m_view);
}

stamp_editor::~stamp_editor() {
  // The page items hold a bare pointer to the document, so they go before it is closed.
  m_scene->clear();
  if (m_doc) m_doc->close();
}

bool stamp_editor::load(const std::filesystem::path& file) {
  // Clearing the scene deletes the pages, their pictures and a band in progress, so the pointers
  // to them are dropped at once. m_file stays empty until the end, which makes save() return false
  // after a failed load.
  m_scene->clear();
  m_band = nullptr;
  m_pages.clear();
  m_file.clear();
  const auto sizes = page_sizes_mm(file);
  if (!sizes || sizes->empty()) return false;
  if (!m_doc) m_doc = new QPdfDocument(this);
  m_doc->close();
  // The sizes come from page_sizes_mm() and the drawing from Qt; the counts must agree for an
  // index to mean the same page in both.
  if (m_doc->load(QString::fromStdString(file.string())) != QPdfDocument::Error::None ||
      m_doc->pageCount() != static_cast<int>(sizes->size()))
    return false;
  double y = 0, width = 0;
  for (size_t i = 0; i < sizes->size(); ++i) {
    auto info = std::make_unique<page_info>();
    info->size_pt = (*sizes)[i] * pt_per_mm;
    info->item = new page_item(m_doc, static_cast<int>(i), info->size_pt);
    info->item->setPos(0, y);
    m_scene->addItem(info->item);
    y += info->size_pt.height() + gap_pt;
    width = std::max(width, info->size_pt.width());
    m_pages.push_back(std::move(info));
  }
  // y already includes the gap below the last page, so the height adds only the one at the top.
  m_scene->setSceneRect(-gap_pt, -gap_pt, width + 2 * gap_pt, y + gap_pt);
  m_file = file;
  select_tool();
  return true;
}

int stamp_editor::page_count() const { return static_cast<int>(m_pages.size()); }

QRect stamp_editor::page_rect_in_view(int page) const {
  if (page < 1 || page > page_count()) return {};
  const auto* it = m_pages[static_cast<size_t>(page - 1)]->item;
  return m_view->mapFromScene(it->mapToScene(it->boundingRect())).boundingRect();
}

void stamp_editor::zoom_in() { m_view->scale(1 / 0.8, 1 / 0.8); }
void stamp_editor::zoom_out() { m_view->scale(0.8, 0.8); }

void stamp_editor::arm_picture(QImage image, QSizeF size_pt, bool under_content) {
  m_image = std::move(image);
  m_size_pt = size_pt;
  m_under = under_content;
  m_tool = tool::place_by_click;
  m_view->setDragMode(QGraphicsView::NoDrag);
  m_view->viewport()->setCursor(Qt::CrossCursor);
}

void stamp_editor::draw_picture(QImage image, bool under_content) {
  m_image = std::move(image);
  m_under = under_content;
  m_tool = tool::draw_rectangle;
  m_view->setDragMode(QGraphicsView::NoDrag);
  m_view->viewport()->setCursor(Qt::CrossCursor);
}

void stamp_editor::select_tool() {
  m_tool = tool::select;
  m_image = QImage();
  m_view->setDragMode(QGraphicsView::NoDrag);
  m_view->viewport()->unsetCursor();
}

// Returns the 1-based page, or 0 in the gaps and margins, so callers can test the result as a
// bool.
int stamp_editor::page_at(QPointF scene, QPointF* on_page) const {
  for (size_t i = 0; i < m_pages.size(); ++i) {
    const auto* it = m_pages[i]->item;
    const QPointF p = it->mapFromScene(scene);
    if (it->boundingRect().contains(p)) {
      if (on_page) *on_page = p;
      return static_cast<int>(i) + 1;
    }
  }
  return 0;
}

// Shared by clicks, drags and add_stamp(); a page out of range or a null image is ignored without
// a signal.
void stamp_editor::place(int page, QRectF rect_pt, const QImage& image, bool under) {
  if (page < 1 || page > page_count() || image.isNull()) return;
  auto* s = new stamp_item(image, rect_pt.size(), under, m_pages[static_cast<size_t>(page - 1)]->item);
  s->setPos(rect_pt.topLeft());
  s->on_change = [this] { Q_EMIT changed(); };
  Q_EMIT changed();
}

void stamp_editor::add_stamp(const image_stamp& s) { place(s.page, s.rect_pt, s.image, s.under_content); }

std::vector<image_stamp> stamp_editor::stamps() const {
  std::vector<image_stamp> out;
  for (size_t i = 0; i < m_pages.size(); ++i)
    for (QGraphicsItem* c : m_pages[i]->item->childItems()) {
      // A drag band is a child of the page too and is skipped by its type.
      if (c->type() != stamp_type) continue;
      const auto* s = static_cast<const stamp_item*>(c);
      out.push_back({.page = static_cast<int>(i) + 1, .rect_pt = QRectF(s->pos(), s->size()), .image = s->image(),
                     .under_content = s->under()});
    }
  return out;
}

bool stamp_editor::save(const std::filesystem::path& out) const {
  if (m_file.empty()) return false;
  // The pictures lie on the pages as shown: a turned page is folded into its content first, so
  // that the stamps' frame is the one the user saw.
  QTemporaryDir dir;
  if (!dir.isValid()) return false;
  const std::filesystem::path flat = std::filesystem::path(dir.path().toStdString()) / "flat.pdf";
  if (!normalise(m_file, flat)) return false;
  const auto all = stamps();
  return kit::pdf::stamp(flat, out, {}, all);
}

bool stamp_editor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_view && event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    if ((k->key() == Qt::Key_Delete || k->key() == Qt::Key_Backspace) && m_tool == tool::select) {
      // selectedItems() returns its own list, so deleting items while walking it does not disturb
      // the loop.
      const auto chosen = m_scene->selectedItems();
      bool any = false;
      for (QGraphicsItem* i : chosen)
        if (i->type() == stamp_type) {
          delete i;
          any = true;
        }
      if (any) Q_EMIT changed();
      return any;
    }
    return false;
  }
  if (watched != m_view->viewport() || m_tool == tool::select) return QWidget::eventFilter(watched, event);
  auto* e = dynamic_cast<QMouseEvent*>(event);
  if (!e || e->button() == Qt::RightButton) return QWidget::eventFilter(watched, event);
  const QPointF scene = m_view->mapToScene(e->position().toPoint());
  if (m_tool == tool::place_by_click) {
    // The release is swallowed because its press never reached the view; moves pass on.
    if (event->type() != QEvent::MouseButtonPress) return event->type() == QEvent::MouseButtonRelease;
    QPointF at;
    if (const int page = page_at(scene, &at)) place(page, QRectF(at, m_size_pt), m_image, m_under);
    return true;
  }
  // Drawing the rectangle of one picture.
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      QPointF at;
      m_drag_page = page_at(scene, &at);
      if (!m_drag_page) return true;
      m_drag_start = at;
      // As a child of the page the band is kept in page points; its z value of 2 puts it above the
      // pictures at 1.
      m_band = new QGraphicsRectItem(QRectF(at, QSizeF()), m_pages[static_cast<size_t>(m_drag_page - 1)]->item);
      m_band->setPen(QPen(Qt::blue, 0, Qt::DashLine));
      m_band->setZValue(2);
      return true;
    }
    case QEvent::MouseMove:
      if (m_band) {
        // The mapping uses the page where the drag began, even when the cursor has left it. A drag
        // from (100, 100) to (40, 60) is normalised to x 40, y 60, 60 wide and 40 high.
        const QPointF at = m_band->parentItem()->mapFromScene(scene);
        m_band->setRect(QRectF(m_drag_start, at).normalized());
      }
      return true;
    case QEvent::MouseButtonRelease:
      if (m_band) {
        // The part beyond the page is cut off. A result under 4 points either way lays nothing and
        // leaves the tool armed for another drag.
        const QRectF r = m_band->rect().intersected(m_band->parentItem()->boundingRect());
        delete m_band;
        m_band = nullptr;
        if (r.width() >= min_size_pt && r.height() >= min_size_pt) {
          place(m_drag_page, r, m_image, m_under);
          // Only after place(), since this clears m_image.
          select_tool();
        }
      }
      return true;
    default:
      return QWidget::eventFilter(watched, event);
  }
}

}  // namespace kit::pdf
