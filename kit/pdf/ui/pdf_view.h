#pragma once
// The PDF viewer widget (Qt PDF): shows a file or bytes, zooms, prints, and says "busy" while
// its caller prepares the next document.

#include <QBuffer>
#include <QByteArray>
#include <QWidget>
#include <filesystem>

class QPdfDocument;
class QPdfView;
class QLabel;
class QStackedLayout;

namespace kit::pdf {

class pdf_view : public QWidget {
  Q_OBJECT

 public:
  explicit pdf_view(QWidget* parent = nullptr);
  ~pdf_view() override;

  bool load(const std::filesystem::path& file);
  bool load(QByteArray data);
  void clear();
  /// A text shown in place of the pages until the next load or clear (empty: the pages).
  void set_busy_text(const QString& text);
  void zoom_in();   ///< zoom ÷ 0.8
  void zoom_out();  ///< zoom × 0.8
  void fit_width();
  void fit_whole_page();
  double zoom() const;
  int page_count() const;
  int current_page() const;  ///< 0-based
  bool print(QWidget* parent);

 private:
  QPdfDocument* m_doc = nullptr;
  QPdfView* m_view = nullptr;
  QLabel* m_busy = nullptr;
  QStackedLayout* m_stack = nullptr;
  QByteArray m_data;
  QBuffer m_buffer;
};

}  // namespace kit::pdf
