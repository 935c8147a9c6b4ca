/*
 * Shows one PDF at a time in a scrolling multi-page view and prints it. A QPdfDocument feeds the
 * view, and a stacked layout swaps the view for a centred label while a busy text is set. Bytes go
 * through m_buffer, which the document reads from while open, so each reload closes the document
 * first and the buffer second.
 */
#include "kit/pdf/ui/pdf_view.h"

#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPrintDialog>
#include <QPrinter>
#include <QStackedLayout>

namespace kit::pdf {

pdf_view::pdf_view(QWidget* parent) : QWidget(parent) {
  m_doc = new QPdfDocument(this);
  m_view = new QPdfView(this);
  m_view->setDocument(m_doc);
  m_view->setPageMode(QPdfView::PageMode::MultiPage);
  m_busy = new QLabel(this);
  m_busy->setAlignment(Qt::AlignCenter);
  m_stack = new QStackedLayout(this);
  m_stack->setContentsMargins(0, 0, 0, 0);
  m_stack->addWidget(m_view);
  m_stack->addWidget(m_busy);
}

pdf_view::~pdf_view() {
  // The buffer member is destroyed before the base class deletes the document, so the document
  // must let go of it here.
  m_doc->close();
}

bool pdf_view::load(const std::filesystem::path& file) {
  m_stack->setCurrentWidget(m_view);
  m_doc->close();
  m_buffer.close();
  return m_doc->load(QString::fromStdString(file.string())) == QPdfDocument::Error::None;
}

bool pdf_view::load(QByteArray data) {
  m_stack->setCurrentWidget(m_view);
  m_doc->close();
  m_buffer.close();
  m_data = std::move(data);
  // QBuffer ignores setData() while open, so the close above must come first.
  m_buffer.setData(m_data);
  if (!m_buffer.open(QIODevice::ReadOnly)) return false;
  m_doc->load(&m_buffer);
  // Loading from a device returns no error, so the status and a page count above zero tell
  // success.
  return m_doc->status() == QPdfDocument::Status::Ready && m_doc->pageCount() > 0;
}

void pdf_view::clear() {
  m_doc->close();
  m_buffer.close();
  m_data.clear();
  m_stack->setCurrentWidget(m_view);
}

void pdf_view::set_busy_text(const QString& text) {
  m_busy->setText(text);
  m_stack->setCurrentWidget(text.isEmpty() ? static_cast<QWidget*>(m_view) : m_busy);
}

double pdf_view::zoom() const { return m_view->zoomFactor(); }

void pdf_view::zoom_in() {
  m_view->setZoomMode(QPdfView::ZoomMode::Custom);
  // The factor counts only in Custom mode; 1.0 becomes 1.25, and one zoom_out() brings it back to
  // 1.0.
  m_view->setZoomFactor(m_view->zoomFactor() / 0.8);
}

void pdf_view::zoom_out() {
  m_view->setZoomMode(QPdfView::ZoomMode::Custom);
  m_view->setZoomFactor(m_view->zoomFactor() * 0.8);
}

void pdf_view::fit_width() { m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth); }
void pdf_view::fit_whole_page() { m_view->setZoomMode(QPdfView::ZoomMode::FitInView); }

int pdf_view::page_count() const { return m_doc->pageCount(); }
int pdf_view::current_page() const { return m_view->pageNavigator()->currentPage(); }

bool pdf_view::print(QWidget* parent) {
  const int n = m_doc->pageCount();
  if (n <= 0) return false;
  QPrinter printer(QPrinter::HighResolution);
  printer.setFullPage(true);
  printer.setFromTo(1, n);
  QPrintDialog dlg(&printer, parent);
  if (dlg.exec() != QDialog::Accepted) return false;
  int from = 1, to = n;
  if (printer.printRange() == QPrinter::PageRange) {
    from = std::max(1, printer.fromPage());
    to = std::min(n, printer.toPage());
  }
  QPainter p;
  for (int i = from - 1; i < to; ++i) {
    // begin() already opens the first sheet, so newPage() is called only from the second on; pages
    // 3 to 5 run as i = 2, 3, 4.
    if (i > from - 1 && !printer.newPage()) return false;
    if (i == from - 1 && !p.begin(&printer)) return false;
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const QImage img = m_doc->render(i, paper.size().toSize());
    p.drawImage(paper.topLeft(), img);
  }
  return p.end();
}

}  // namespace kit::pdf
