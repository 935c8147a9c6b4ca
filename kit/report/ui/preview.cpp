/*
 * Shows a prepared document one page at a time in a scrollable, zoomable widget, prints it and
 * exports it to PDF. The current page, the zoom and the document pointer live in the preview; its
 * inner view reads them back through a reference each time it paints or handles a double click.
 * Page and zoom changes go through their setters, which clamp the value and then call refresh() to
 * bring the spin box, the page count and the view size into line. Printing does not use the screen
 * state: it draws each page at true size on the printer.
 */
#include "kit/report/ui/preview.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QUrl>
#include <QLineEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QMouseEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

#include "kit/report/export.h"
#include "kit/ui/tool_bar.h"

namespace kit::report {

namespace {
// Screen scale at zoom 1: 96 / 25.4 is about 3.78 px per mm, so a 210 mm wide page takes about 794
// px.
constexpr double screen_px_per_mm = 96 / 25.4;
constexpr double page_margin_px = 12;

// Makes a caption usable as one file name: separators, wildcards and control characters become
// underscores, so "a/b:c" gives "a_b_c" and cannot point into another directory. A blank result
// falls back to a fixed name.
QString safe_name(QString s) {
  static const QString bad = QStringLiteral("\\/:*?\"<>|");
  for (auto& c : s)
    if (bad.contains(c) || c.unicode() < 32) c = '_';
  return s.trimmed().isEmpty() ? QStringLiteral("raport") : s.trimmed();
}
}  // namespace

namespace {
/// The paper of a page: its size upright and the orientation, so that a printer gets A3
/// landscape rather than a custom sheet; no margins, the page is drawn whole.
void set_paper(QPrinter& printer, const QSizeF& mm) {
  const bool landscape = mm.width() > mm.height();
  printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  // The size is given upright and the orientation apart, so 420 x 297 mm becomes 297 x 420 plus
  // Landscape. Fuzzy matching lets a size that is slightly off still find its standard paper.
  printer.setPageSize(QPageSize(landscape ? mm.transposed() : mm, QPageSize::Millimeter, {}, QPageSize::FuzzyMatch));
  printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}
}  // namespace

// The range is 1-based and inclusive and is clamped to the document: 0 to 99 on five pages prints
// 1 to 5. A range that is empty after clamping returns false before the printer is started.
bool print_pages(const prepared_document& doc, QPrinter& printer, int from, int to) {
  from = std::max(1, from);
  to = std::min(doc.page_count(), to);
  if (from > to) return false;
  printer.setFullPage(true);
  QPainter p;
  for (int i = from - 1; i < to; ++i) {
    // Paper must be set before begin() for the first page and before newPage() for later ones,
    // since a layout change applies to the page started next. This is what lets one job mix page
    // sizes.
    set_paper(printer, doc.page_size_mm(i));
    if (i > from - 1) {
      if (!printer.newPage()) return false;
    } else if (!p.begin(&printer)) {
      return false;
    }
    // The page at its true size from the paper's corner, whatever the device's resolution.
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const QSizeF mm = doc.page_size_mm(i);
    // At 600 dpi this is about 23.6 px per mm, so a 210 mm page becomes about 4961 px wide.
    const double px_per_mm = printer.resolution() / 25.4;
    doc.paint_page(i, p, QRectF(paper.topLeft(), mm * px_per_mm));
  }
  return p.end();
}

// Returns false for an empty document and a cancelled dialog as well as for a failed print, so
// callers cannot tell these apart.
bool print(const prepared_document& doc, QWidget* parent, bool show_dialog) {
  if (doc.page_count() == 0) return false;
  QPrinter printer(QPrinter::HighResolution);
  set_paper(printer, doc.page_size_mm(0));
  printer.setFromTo(1, doc.page_count());
  if (show_dialog) {
    QPrintDialog dlg(&printer, parent);
    dlg.setOption(QAbstractPrintDialog::PrintPageRange);
    if (dlg.exec() != QDialog::Accepted) return false;
  }
  // The whole document is printed unless the user picked a page range in the dialog.
  int from = 1, to = doc.page_count();
  if (printer.printRange() == QPrinter::PageRange) {
    from = printer.fromPage();
    to = printer.toPage();
  }
  // The dialog may have put the printer's default paper back: each page sets its own again.
  return print_pages(doc, printer, from, to);
}

// The canvas inside the scroll area. It keeps a reference to its preview because
// QScrollArea::setWidget() reparents it, so parentWidget() would no longer lead there.
class page_view : public QWidget {
 public:
  explicit page_view(preview& owner) : QWidget(&owner), m_owner(owner) {}
  QColor background = QColor(0x80, 0x80, 0x80);

 protected:
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (!m_owner.editable()) return;
    prepared_item* it = m_owner.item_at(e->position());
    if (!it) return;
    bool ok = false;
    const QString t = QInputDialog::getMultiLineText(this, "Edycja tekstu", "Tekst:", it->text, &ok);
    if (ok) m_owner.edit_item(*it, t);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), background);
    const auto* doc = m_owner.document();
    if (!doc || doc->page_count() == 0) return;
    const QSizeF mm = doc->page_size_mm(m_owner.current_page());
    // The same scale and margin are used in item_at() to turn a click back into mm and in
    // refresh() to size the widget; change all three together.
    const double k = m_owner.zoom() * screen_px_per_mm;
    const QRectF page(page_margin_px, page_margin_px, mm.width() * k, mm.height() * k);
    p.fillRect(page.translated(3, 3), QColor(0, 0, 0, 80));
    p.fillRect(page, Qt::white);
    doc->paint_page(m_owner.current_page(), p, page);
  }

 private:
  preview& m_owner;
};

preview::preview(QWidget* parent) : QWidget(parent) {
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  m_bar = new QToolBar(this);
  m_bar->setObjectName("preview_bar");
  lay->addWidget(m_bar);
  m_scroll = new QScrollArea(this);
  m_view = new page_view(*this);
  m_scroll->setWidget(m_view);
  m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  lay->addWidget(m_scroll, 1);

  m_bar->addAction("Drukuj", this, [this] { print_document(); })->setObjectName("btn_drukuj");
  auto* menu = new QMenu(m_bar);
  menu->addAction("PDF", this, [this] { export_pdf_dialog(); })->setObjectName("mnu_pdf");
  kit::ui::add_menu_button(m_bar, "Zapisz jako", menu)->setObjectName("btn_zapisz_jako");
  m_bar->addSeparator();
  m_bar->addAction("Powiększ", this, &preview::zoom_in);
  m_bar->addAction("Pomniejsz", this, &preview::zoom_out);
  m_bar->addAction("Dopasuj do szerokości strony", this, &preview::fit_page_width);
  m_bar->addAction("Dopasuj do wysokości strony", this, &preview::fit_whole_page);
  m_bar->addSeparator();
  m_bar->addAction("<", this, [this] { set_page(m_page - 1); });
  m_page_box = new QSpinBox(m_bar);
  m_page_box->setMinimum(1);
  m_bar->addWidget(m_page_box);
  m_pages = new QLabel(" / 0 ", m_bar);
  m_bar->addWidget(m_pages);
  m_bar->addAction(">", this, [this] { set_page(m_page + 1); });
  // The box counts from 1 and m_page from 0, hence the shift here and the opposite one in
  // refresh().
  connect(m_page_box, &QSpinBox::valueChanged, this, [this](int v) { set_page(v - 1); });
  m_bar->addSeparator();
  // Must come last, as it uses the view, the page box and the page label created above.
  refresh();
}

preview::~preview() = default;

// The document is not copied, so text edited in the preview changes the caller's object. The
// signal is sent even if the page was already 0.
void preview::show_document(prepared_document* doc) {
  m_doc = doc;
  m_page = 0;
  refresh();
  Q_EMIT page_changed(m_page);
}

void preview::set_page(int page) {
  const int n = m_doc ? m_doc->page_count() : 0;
  page = std::clamp(page, 0, std::max(0, n - 1));
  // Asking for the current page, or stepping past either end, does nothing and sends no signal.
  if (page == m_page) return;
  m_page = page;
  refresh();
  Q_EMIT page_changed(m_page);
}

void preview::set_zoom(double z) {
  m_zoom = std::clamp(z, 0.05, 20.0);
  refresh();
}
// Dividing by 0.8 is a step of 1.25 and undoes one zoom_out(), except where the clamp in
// set_zoom() cut in.
void preview::zoom_in() { set_zoom(m_zoom / 0.8); }
void preview::zoom_out() { set_zoom(m_zoom * 0.8); }

void preview::fit_page_width() {
  if (!m_doc || m_doc->page_count() == 0) return;
  // Room for the vertical scroll bar is set aside whether or not it is showing, so its appearance
  // does not make the page too wide.
  const double w = m_scroll->viewport()->width() - 2 * page_margin_px - m_scroll->verticalScrollBar()->sizeHint().width();
  set_zoom(w / (m_doc->page_size_mm(m_page).width() * screen_px_per_mm));
}

void preview::fit_whole_page() {
  if (!m_doc || m_doc->page_count() == 0) return;
  const QSizeF mm = m_doc->page_size_mm(m_page);
  const double w = m_scroll->viewport()->width() - 2 * page_margin_px;
  const double h = m_scroll->viewport()->height() - 2 * page_margin_px;
  // The smaller of the two ratios wins, so the page fits in both directions.
  set_zoom(std::min(w / (mm.width() * screen_px_per_mm), h / (mm.height() * screen_px_per_mm)));
}

// Calls nest: the first lock() stops repainting and the matching last unlock() resumes it with one
// refresh. An unlock() without a lock() is ignored.
void preview::lock() {
  if (m_locked++ == 0) m_view->setUpdatesEnabled(false);
}
void preview::unlock() {
  if (m_locked > 0 && --m_locked == 0) {
    m_view->setUpdatesEnabled(true);
    refresh();
  }
}

void preview::set_background(QColor c) {
  m_view->background = c;
  m_view->update();
}

QAction* preview::add_toolbar_action(const QString& caption) { return m_bar->addAction(caption); }

bool preview::print_document() { return m_doc && print(*m_doc, this, true); }

bool preview::export_pdf_dialog() {
  if (!m_doc || m_doc->page_count() == 0) return false;
  const QString proposed =
      QString::fromStdString((m_export_dir / safe_name(m_export_name).toStdString()).string()) + ".pdf";
  pdf_options o;
  // The title keeps the export name as given; only the proposed file name is cleaned.
  o.title = m_export_name;
  bool open_after = false;
  if (m_pdf_settings && !pdf_settings_dialog(o, open_after)) return false;
  const QString file = QFileDialog::getSaveFileName(this, "Zapisz jako PDF", proposed, "Pliki PDF (*.pdf)");
  if (file.isEmpty()) return false;
  if (!export_pdf(*m_doc, file.toStdString(), o)) {
    // Sent only when writing fails; cancelling either dialog returns false silently.
    Q_EMIT export_failed(file);
    return false;
  }
  if (open_after) QDesktopServices::openUrl(QUrl::fromLocalFile(file));
  return true;
}

// The caller's options and flag are written only when the dialog is accepted.
bool preview::pdf_settings_dialog(pdf_options& o, bool& open_after) {
  QDialog d(this);
  d.setObjectName("pdf_ustawienia");
  d.setWindowTitle("Eksport do PDF");
  auto* f = new QFormLayout(&d);
  auto* title = new QLineEdit(o.title, &d);
  title->setObjectName("ed_tytul");
  auto* open = new QCheckBox("Otwórz plik po zapisaniu", &d);
  open->setObjectName("cx_otworz");
  open->setChecked(open_after);
  f->addRow("Tytuł dokumentu", title);
  f->addRow(open);
  auto* b = new QDialogButtonBox(&d);
  b->addButton("OK", QDialogButtonBox::AcceptRole);
  b->addButton("Anuluj", QDialogButtonBox::RejectRole);
  connect(b, &QDialogButtonBox::accepted, &d, &QDialog::accept);
  connect(b, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  f->addRow(b);
  d.resize(420, d.sizeHint().height());
  if (d.exec() != QDialog::Accepted) return false;
  o.title = title->text();
  open_after = open->isChecked();
  return true;
}

prepared_item* preview::item_at(QPointF view_px) {
  if (!m_doc) return nullptr;
  prepared_page* pg = m_doc->page(m_page);
  if (!pg) return nullptr;
  const double k = m_zoom * screen_px_per_mm;
  // Inverse of the mapping in paintEvent(): at zoom 1, x = 390 px gives (390 - 12) / 3.78, about
  // 100 mm.
  const QPointF mm((view_px.x() - page_margin_px) / k, (view_px.y() - page_margin_px) / k);
  // The topmost (last drawn) text under the point.
  for (auto it = pg->items.rbegin(); it != pg->items.rend(); ++it)
    if (it->kind == object_kind::text && it->rect_mm.contains(mm)) return &*it;
  return nullptr;
}

void preview::edit_item(prepared_item& item, const QString& text) {
  item.text = text;
  // New text leaves the page size alone, so a repaint is enough.
  m_view->update();
  Q_EMIT document_edited();
}

void preview::refresh() {
  const int n = m_doc ? m_doc->page_count() : 0;
  // Signals are blocked because changing the maximum or the value would otherwise call set_page()
  // from within its own refresh.
  m_page_box->blockSignals(true);
  m_page_box->setMaximum(std::max(1, n));
  m_page_box->setValue(m_page + 1);
  m_page_box->blockSignals(false);
  m_pages->setText(QStringLiteral(" / %1 ").arg(n));
  QSize s(100, 100);
  if (n > 0) {
    const QSizeF mm = m_doc->page_size_mm(m_page);
    const double k = m_zoom * screen_px_per_mm;
    // Both margins plus 3 px for the shadow, rounded up: a 210 mm page at zoom 1 gives 793.7 + 24
    // + 3, so 821 px.
    s = QSize(static_cast<int>(std::ceil(mm.width() * k + 2 * page_margin_px + 3)),
              static_cast<int>(std::ceil(mm.height() * k + 2 * page_margin_px + 3)));
  }
  m_view->resize(s);
  if (!m_locked) m_view->update();
}

}  // namespace kit::report
