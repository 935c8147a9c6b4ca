#include "kit/report/export.h"

#include <QBuffer>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace kit::report {

namespace {

QPageSize page_size(QSizeF mm) { return QPageSize(mm, QPageSize::Millimeter, {}, QPageSize::ExactMatch); }

void set_up(QPdfWriter& w, const pdf_options& o) {
  w.setResolution(o.resolution);
  w.setTitle(o.title);
  w.setCreator(o.creator.isEmpty() ? QStringLiteral("DIRA.k5") : o.creator);
  w.setPageMargins(QMarginsF(0, 0, 0, 0));
}

/// Paints a page after the `written` pages already in the writer (the painter begins with the
/// first of all).
bool paint(const prepared_page& pg, QPdfWriter& w, QPainter& p, int written, const pdf_options& o) {
  // Accumulated runs may bring pages of other sizes.
  w.setPageSize(page_size(pg.size_mm));
  if (written > 0) {
    if (!w.newPage()) return false;
  } else if (!p.begin(&w)) {
    return false;
  }
  const double px_per_mm = o.resolution / 25.4;
  paint_page(pg, p, QRectF(0, 0, pg.size_mm.width() * px_per_mm, pg.size_mm.height() * px_per_mm));
  return true;
}

bool paint(const prepared_document& doc, QPdfWriter& w, QPainter& p, int written, const pdf_options& o) {
  for (int i = 0; i < doc.page_count(); ++i, ++written)
    if (!paint(*doc.page(i), w, p, written, o)) return false;
  return true;
}

bool write(const prepared_document& doc, QIODevice& dev, const pdf_options& o) {
  if (doc.page_count() == 0) return false;
  QPdfWriter w(&dev);
  set_up(w, o);
  QPainter p;
  return paint(doc, w, p, 0, o) && p.end();
}

}  // namespace

std::optional<QByteArray> export_pdf(const prepared_document& doc, const pdf_options& o) {
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  if (!write(doc, buf, o)) return std::nullopt;
  buf.close();
  return out;
}

bool export_pdf(const prepared_document& doc, const std::filesystem::path& file, const pdf_options& o) {
  auto data = export_pdf(doc, o);
  if (!data) return false;
  QFile f(QString::fromStdString(file.string()));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return f.write(*data) == data->size() && f.flush();
}

namespace {

/// Passes the writer's bytes on to the file and remembers a write the file did not take whole:
/// at a full disk a file takes part of a write without an error, and the writer asks nothing.
class checked_output : public QIODevice {
 public:
  explicit checked_output(QFileDevice& f) : m_f(f) { open(QIODevice::WriteOnly); }
  bool ok() const { return m_ok && m_f.error() == QFileDevice::NoError; }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 len) override {
    const qint64 n = m_f.write(data, len);
    if (n != len) m_ok = false;
    return n;
  }

 private:
  QFileDevice& m_f;
  bool m_ok = true;
};

}  // namespace

struct pdf_stream::impl {
  // QSaveFile writes beside the target and renames at commit; unfinished, it removes its file.
  QSaveFile file;
  checked_output out{file};
  pdf_options options;
  std::unique_ptr<QPdfWriter> writer;
  QPainter painter;
  int pages = 0;
  bool failed = false;
};

pdf_stream::pdf_stream(const std::filesystem::path& file, const pdf_options& o) : m(std::make_unique<impl>()) {
  m->file.setFileName(QString::fromStdString(file.string()));
  m->options = o;
  m->failed = !m->file.open(QIODevice::WriteOnly);
  if (m->failed) return;
  m->writer = std::make_unique<QPdfWriter>(&m->out);
  set_up(*m->writer, o);
}

pdf_stream::~pdf_stream() {
  // Cancelled first, the file takes no more of the writer's ending and goes when closed.
  m->file.cancelWriting();
  if (m->painter.isActive()) m->painter.end();
  m->writer.reset();
}

bool pdf_stream::add(const prepared_document& doc) {
  if (m->failed || !m->writer) return false;
  if (!paint(doc, *m->writer, m->painter, m->pages, m->options)) m->failed = true;
  m->pages += doc.page_count();
  // The writer puts each page out when the next begins, its pictures at once; a full disk
  // shows here, at the latest one document later.
  if (!m->file.flush() || !m->out.ok()) m->failed = true;
  return !m->failed;
}

bool pdf_stream::add(const prepared_page& pg) {
  if (m->failed || !m->writer) return false;
  if (!paint(pg, *m->writer, m->painter, m->pages, m->options)) m->failed = true;
  ++m->pages;
  if (!m->file.flush() || !m->out.ok()) m->failed = true;
  return !m->failed;
}

int pdf_stream::page_count() const { return m->pages; }

bool pdf_stream::failed() const { return m->failed; }

bool pdf_stream::finish() {
  if (m->failed || m->pages == 0) return false;
  const bool ended = m->painter.end();
  m->writer.reset();
  // The file's commit does not see an error of its last buffered bytes: they go out first.
  if (!ended || !m->file.flush() || !m->out.ok()) {
    m->failed = true;
    m->file.cancelWriting();
    return false;
  }
  m->failed = !m->file.commit();
  return !m->failed;
}

}  // namespace kit::report
