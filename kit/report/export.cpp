#include "kit/report/export.h"

#include <QBuffer>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace kit::report {

namespace {

QPageSize page_size(QSizeF mm) { return QPageSize(mm, QPageSize::Millimeter, {}, QPageSize::ExactMatch); }

bool write(const prepared_document& doc, QIODevice& dev, const pdf_options& o) {
  if (doc.page_count() == 0) return false;
  QPdfWriter w(&dev);
  w.setResolution(o.resolution);
  w.setTitle(o.title);
  w.setCreator(o.creator.isEmpty() ? QStringLiteral("DIRA.k5") : o.creator);
  w.setPageMargins(QMarginsF(0, 0, 0, 0));
  w.setPageSize(page_size(doc.page_size_mm(0)));
  QPainter p;
  for (int i = 0; i < doc.page_count(); ++i) {
    if (i > 0) {
      // Accumulated runs may bring pages of other sizes.
      w.setPageSize(page_size(doc.page_size_mm(i)));
      if (!w.newPage()) return false;
    } else if (!p.begin(&w)) {
      return false;
    }
    const QSizeF mm = doc.page_size_mm(i);
    const double px_per_mm = o.resolution / 25.4;
    doc.paint_page(i, p, QRectF(0, 0, mm.width() * px_per_mm, mm.height() * px_per_mm));
  }
  return p.end();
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

}  // namespace kit::report
