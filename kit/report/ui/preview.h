#pragma once
// The preview of a prepared document: one page at a time with zoom, page buttons, printing,
// the export menu and the toolbar buttons its caller adds (e.g. "Zapisz do operatu").

#include <QColor>
#include <QWidget>
#include <filesystem>
#include <functional>

#include "kit/report/engine.h"
#include "kit/report/export.h"

class QAction;
class QPrinter;
class QLabel;
class QScrollArea;
class QSpinBox;
class QToolBar;

namespace kit::report {

/// Prints every page through QPrinter; with show_dialog the user picks the printer and the
/// pages first. False when cancelled or the document is empty.
bool print(const prepared_document& doc, QWidget* parent, bool show_dialog = true);
/// Prints pages from..to (1-based) on a set-up printer, each on its own paper (size and
/// orientation) at its true size.
bool print_pages(const prepared_document& doc, QPrinter& printer, int from, int to);

class page_view;

class preview : public QWidget {
  Q_OBJECT

 public:
  explicit preview(QWidget* parent = nullptr);
  ~preview() override;

  /// Shows the document (not owned; nullptr clears); the zoom stays, the first page shows.
  void show_document(prepared_document* doc);
  prepared_document* document() const { return m_doc; }
  int current_page() const { return m_page; }
  void set_page(int page);  ///< 0-based
  double zoom() const { return m_zoom; }
  void set_zoom(double z);
  void zoom_in();   ///< zoom ÷ 0.8
  void zoom_out();  ///< zoom × 0.8
  void fit_page_width();
  void fit_whole_page();
  /// Busy: no repaint while the caller prepares a new document.
  void lock();
  void unlock();
  void set_background(QColor c);
  /// With editing on, a double click on a text of the page asks for its new text, which the
  /// prepared page keeps (saving, printing and exports show it).
  void set_editable(bool on) { m_editable = on; }
  bool editable() const { return m_editable; }
  /// The text item under a point of the page view (pixels of the view); nullptr for none.
  prepared_item* item_at(QPointF view_px);
  /// Changes the text of an item of the current page and repaints.
  void edit_item(prepared_item& item, const QString& text);
  /// A caller's button on the toolbar.
  QAction* add_toolbar_action(const QString& caption);
  /// The file name the export menu proposes (made safe for a file name).
  void set_export_name(const QString& name) { m_export_name = name; }
  /// The folder the export dialog opens in.
  void set_export_dir(const std::filesystem::path& dir) { m_export_dir = dir; }
  /// The PDF export: a save dialog, then export_pdf. False when cancelled or failed.
  bool export_pdf_dialog();
  /// With the settings on, the PDF export first asks for the document's title and whether the
  /// file is opened once written ("Eksport do PDF").
  void set_pdf_settings(bool on) { m_pdf_settings = on; }
  bool pdf_settings() const { return m_pdf_settings; }
  /// Asks for the PDF settings; false when cancelled.
  bool pdf_settings_dialog(pdf_options& o, bool& open_after);
  bool print_document();
  QToolBar* toolbar() const { return m_bar; }

 Q_SIGNALS:
  void page_changed(int page);
  /// After a failed export (the file could not be written).
  void export_failed(const QString& file);
  /// After a text of the document was changed in the preview.
  void document_edited();

 private:
  void refresh();
  prepared_document* m_doc = nullptr;
  int m_page = 0;
  double m_zoom = 1.0;  ///< screen pixels per mm ÷ (96 / 25.4)
  int m_locked = 0;
  bool m_editable = false;
  bool m_pdf_settings = false;
  QString m_export_name = QStringLiteral("raport");
  std::filesystem::path m_export_dir;
  QToolBar* m_bar = nullptr;
  QScrollArea* m_scroll = nullptr;
  page_view* m_view = nullptr;
  QSpinBox* m_page_box = nullptr;
  QLabel* m_pages = nullptr;
};

}  // namespace kit::report
