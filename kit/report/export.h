#pragma once
// Outputs of a prepared document: PDF through QPdfWriter (fonts embedded as subsets, so Polish
// letters survive on any reader); pictures of pages (PNG, JPEG, TIFF); a workbook whose cells
// follow the edges of the page's texts (XLSX); the texts row by row (CSV, plain text); HTML;
// ODT; and DOCX, RTF and legacy XLS converted from ODT or XLSX by LibreOffice when installed.
// None of them shows a dialog. Printing is in ui/preview.h.

#include <QByteArray>
#include <QString>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QImage>

#include "kit/report/engine.h"

namespace kit::report {

struct pdf_options {
  bool compress = true;
  int resolution = 1200;  ///< device units per inch of the PDF's coordinates
  QString title, author, creator;
};

bool export_pdf(const prepared_document& doc, const std::filesystem::path& file, const pdf_options& o = {});
std::optional<QByteArray> export_pdf(const prepared_document& doc, const pdf_options& o = {});

/// A PDF written to its file as its pages come: each document added is painted into the file at
/// once and may be dropped then, so a run of thousands of extracts holds one extract in memory.
/// The pages go to a temporary file beside the target; finish() puts it in the target's place.
/// A stream destroyed unfinished (stopped, failed) removes that file and leaves the target as it
/// was.
class pdf_stream {
 public:
  explicit pdf_stream(const std::filesystem::path& file, const pdf_options& o = {});
  ~pdf_stream();
  pdf_stream(const pdf_stream&) = delete;
  pdf_stream& operator=(const pdf_stream&) = delete;

  /// Writes the document's pages after those written before (each page at its own size).
  /// False when the file cannot be written (the stream is failed then and finish() refuses)
  /// and after finish().
  bool add(const prepared_document& doc);
  /// One page after those written before: a run prepared page by page (engine::prepare_pages).
  bool add(const prepared_page& page);
  int page_count() const;
  bool failed() const;
  /// Ends the file and puts it in the target's place. False, the target untouched, when no page
  /// was written or writing failed.
  bool finish();

 private:
  struct impl;
  std::unique_ptr<impl> m;
};

enum class image_format { png, jpeg, tiff };
struct image_options {
  image_format format = image_format::png;
  QString pages;  ///< "1", "1-3", "1,3-4"; empty = all
  int dpi = 300;
  bool crop_to_content = false;  ///< trims the white margin around what is drawn
  /// Each page its own file (name_1.png, name_2.png ...; a single page keeps the name);
  /// otherwise the pages one below the other in one picture.
  bool separate_files = true;
  int jpeg_quality = 90;
};
/// The 0-based pages a range text names, in order, within the document's count; nothing for
/// a text that is no range.
std::optional<std::vector<int>> page_range(const QString& text, int page_count);
/// The files written, in page order; empty when nothing could be written.
std::vector<std::filesystem::path> export_images(const prepared_document& doc, const std::filesystem::path& file,
                                                 const image_options& o = {});
/// One page as a picture at the resolution (the dpi is stored in the picture).
QImage page_image(const prepared_document& doc, int page, int dpi);

/// A worksheet whose columns and rows are cut at the edges of the texts, each text in the cell
/// of its top-left corner merged over the cells it covers, pictures placed over the cells;
/// with page_breaks a page break after each page. A text that is a plain number is a number
/// cell shown with its printed decimals; the sheet prints on the report's paper and
/// orientation, fitted to the page's width.
bool export_xlsx(const prepared_document& doc, const std::filesystem::path& file, bool page_breaks = true);
/// What a workbook's sheet takes from all of its pages before the first is written: the edges
/// of their texts and pictures (the sheet's columns) and the first page's paper.
struct sheet_grid {
  std::set<double> xs;
  QSizeF first_page;
  int pages = 0;
  void add(const prepared_page& page);
};
/// export_xlsx's workbook written page by page, holding no page: its columns come from the
/// grid of all its pages (gathered by a pass that laid them out, engine::prepare_pages'
/// `measure`). The workbook is written beside the target; finish() puts it in the target's
/// place. Unfinished or failed, nothing of it is left and the target stays as it was.
class xlsx_stream {
 public:
  xlsx_stream(const std::filesystem::path& file, const sheet_grid& grid, bool page_breaks = true);
  ~xlsx_stream();
  xlsx_stream(const xlsx_stream&) = delete;
  xlsx_stream& operator=(const xlsx_stream&) = delete;
  bool add(const prepared_page& page);
  bool failed() const;
  /// False, the target untouched, when no page was written or writing failed.
  bool finish();

 private:
  struct impl;
  std::unique_ptr<impl> m;
};
/// Texts in rows (those beginning at one height), each in the field of the column it begins in
/// (the columns where the document's texts begin), so an empty cell stays an empty field;
/// fields separated by sep and quoted when needed, a row's trailing empty fields left out; a
/// blank line between pages. UTF-8.
bool export_csv(const prepared_document& doc, const std::filesystem::path& file, char sep = ';');
/// The same rows as text placed at their columns (2 mm a character); pages separated by a
/// form feed. UTF-8.
bool export_text(const prepared_document& doc, const std::filesystem::path& file);
/// Every page as a block of absolutely placed texts, lines and pictures (embedded) in mm.
bool export_html(const prepared_document& doc, const std::filesystem::path& file);
/// An OpenDocument text: per page one table over the edges of the texts (each text in the
/// cell of its column, spanning the columns it covers, with its font, frame and fill), the
/// page's size and orientation, pictures where they stand on paper.
bool export_odt(const prepared_document& doc, const std::filesystem::path& file);

/// What an OpenDocument text takes from all of its pages before the first is written: the
/// edges of their texts (its tables' columns) and the top of what they print (its margin).
struct text_grid {
  std::set<double> xs;
  double top = 1e9;
  int pages = 0;
  void add(const prepared_page& page);
};
/// export_odt's document written page by page, holding no page: each page's table and pictures
/// go to files of its own temporary folder, the archive is made of them by finish().
class odt_stream {
 public:
  odt_stream(const std::filesystem::path& file, const text_grid& grid);
  ~odt_stream();
  odt_stream(const odt_stream&) = delete;
  odt_stream& operator=(const odt_stream&) = delete;
  bool add(const prepared_page& page);
  /// False when no page was written or writing failed.
  bool finish();

 private:
  struct impl;
  std::unique_ptr<impl> m;
};

enum class office_format { docx, rtf, xls, pdf };
/// DOCX and RTF from the ODT (its tables and page kept), XLS from the XLSX, converted by `soffice --headless` started with
/// an argument vector and its own profile folder, killed after the time-out. False when
/// LibreOffice is not installed or the conversion failed (no file is left then).
bool export_office(const prepared_document& doc, const std::filesystem::path& file, office_format f,
                   std::chrono::seconds timeout = std::chrono::seconds(180));
/// The conversion of export_office for a file already written (an ODT for DOCX and RTF, an
/// XLSX for XLS, any office document for PDF), into `file`; false, no file left, when it
/// failed. `soffice` names the converter (empty: LibreOffice's, looked up on PATH).
bool convert_office(const std::filesystem::path& source, const std::filesystem::path& file, office_format f,
                    std::chrono::seconds timeout = std::chrono::seconds(180),
                    const std::filesystem::path& soffice = {});
/// Whether LibreOffice can be started for export_office.
bool office_available();

}  // namespace kit::report
