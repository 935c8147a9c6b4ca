#pragma once
// Whole-file PDF operations on qpdf: joining files, counting pages, taking and turning pages,
// folding page rotation into the content, text and picture stamps, bookmarks, the document
// information, a structural check like `qpdf --check`, and the optional Ghostscript rewrite.
// A result is written to "<target>.tmp~" and renamed into place; such a file left by a run
// that was killed is removed by the next operation of any process of the user, whatever its
// target (the runs in progress are noted in a folder of the user's own under the temp folder).

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kit::pdf {

namespace fs = std::filesystem;

// --- what a file must keep to, before any work is done on it ---
// A file from outside may be built to exhaust the machine: a page whose content inflates from
// a megabyte to gigabytes, a page tree that lists one page half a million times (qpdf would
// copy it for every listing). Every operation reads the page tree itself first, each node
// once, and the operations that read or rewrite content (check, normalise, merge, assemble,
// inspect) first count each page's content streams as they inflate, a piece at a time.

/// Pages one file may have.
inline constexpr int max_pages = 20'000;
/// Bytes the content streams of one page may inflate to.
inline constexpr uint64_t max_page_content = uint64_t{128} << 20;

enum class refusal {
  none,
  unreadable,         ///< no PDF qpdf can read
  too_many_pages,     ///< more than max_pages
  repeated_page,      ///< the page tree lists a page (or a node) more than once
  content_too_large,  ///< a page's content inflates past max_page_content
};
/// Why a file was refused (why is none when it was not).
struct problem {
  refusal why = refusal::none;
  fs::path file;
  int page = 0;  ///< 1-based, for content_too_large
  explicit operator bool() const { return why != refusal::none; }
};
/// What is wrong with the file, to follow "Plik ..." ("ma więcej niż 20000 stron").
std::string reason_text(const problem& p);
/// The surveyor's message naming the file: "Plik "<name>" <reason_text>."; empty for none.
std::string message(const problem& p);

/// The file's page tree and every page's content against the limits (content decoded a piece
/// at a time, so that memory stays bounded).
problem inspect(const fs::path& file);

/// The pages of the inputs in input order into one new file (their outlines are dropped).
/// False, with `out` untouched, when an input cannot be read or the result not written; `why`
/// then tells an input refused for the limits.
bool merge(std::span<const fs::path> inputs, const fs::path& out, problem* why = nullptr);
/// Pages of the file; nothing when it is not a readable PDF or its page tree is refused.
std::optional<int> page_count(const fs::path& file, problem* why = nullptr);

struct doc_info {
  QString author, creator, producer, title;  ///< an empty text leaves the entry as it was
};
/// Writes `in` with the information entries set to `out` (which may be `in` itself).
bool set_info(const fs::path& in, const fs::path& out, const doc_info& info);
/// The entries of a file's information dictionary.
std::optional<doc_info> get_info(const fs::path& file);

/// The visible size of every page in millimetres (the crop box, turned by the page's rotation).
std::optional<std::vector<QSizeF>> page_sizes_mm(const fs::path& file, problem* why = nullptr);

/// The listed pages (1-based, in the order given, a page may repeat) into a new file. False,
/// with `out` untouched, for a page the file does not have.
bool extract_pages(const fs::path& in, const fs::path& out, std::span<const int> pages);
/// Turns the listed pages (1-based) clockwise by 90, 180 or 270 degrees. False, with `out`
/// untouched, for a page the file does not have or another angle.
bool rotate_pages(const fs::path& in, const fs::path& out, std::span<const int> pages, int degrees);
/// Folds every page's rotation into its content and moves its crop box to (0,0), so that the
/// stamps of one page all use one frame: millimetres from the visible top-left corner.
bool normalise(const fs::path& in, const fs::path& out, problem* why = nullptr);

struct text_stamp {
  int page = 0;  ///< 1-based; 0 = every page
  double x_mm = 0, y_mm = 0;  ///< the top-left corner of the text box, from the page's top-left corner
  double width_mm = 50;  ///< the box's width; longer text wraps
  QString html;  ///< text with <b>, <i> and the like
  double size_pt = 8;
  QColor color = Qt::black;
};
struct image_stamp {
  int page = 0;  ///< 1-based; 0 = every page
  QRectF rect_pt;  ///< from the page's top-left corner, in points
  QImage image;
  bool under_content = false;
  double opacity = 1.0;
};
/// Draws the stamps onto the pages (over the content, pictures under it when asked) and
/// writes the result to `out` (which may be `in`). Positions are taken in the page's frame as
/// drawn: normalise a turned page first. False, with `out` untouched, when the file cannot be
/// read or a stamp names a page it does not have.
bool stamp(const fs::path& in, const fs::path& out, std::span<const text_stamp> texts,
           std::span<const image_stamp> images = {});

struct outline_item {
  QString title;
  int page = 1;  ///< 1-based target page; the bookmark shows its top
};
/// Replaces the file's bookmarks by these, top level, in this order; the viewer opens with
/// them shown. False, with `out` untouched, for a page the file does not have.
bool set_outlines(const fs::path& in, const fs::path& out, std::span<const outline_item> items);

/// What assemble() does to the joined pages, in this order.
struct assembly {
  bool normalise = true;                   ///< as normalise(), before the stamps
  std::span<const text_stamp> texts;       ///< pages of the result
  std::span<const image_stamp> images;
  std::span<const outline_item> outlines;  ///< the result's bookmarks
  std::optional<doc_info> info;
};
/// merge(), normalise(), stamp(), set_outlines() and set_info() in one write: every input read
/// once, the result written once. False, with `out` untouched, when any step fails.
bool assemble(std::span<const fs::path> inputs, const fs::path& out, const assembly& a, problem* why = nullptr);

/// One page (1-based) drawn at `dpi` on white, as big as `pdftoppm -r dpi` draws it (the visible
/// box turned by the page's rotation; a part of a pixel makes a whole one); nothing for a page
/// the file does not have, a file that cannot be read or one refused for the limits.
std::optional<QImage> render_page(const fs::path& file, int page, int dpi, problem* why = nullptr);
/// The size in pixels `render_page` gives a page whose visible box is `size_pt` points.
QSize rendered_size(QSizeF size_pt, int dpi);

/// True when the file reads without error or warning, every object and page content
/// included (what `qpdf --check` tells), within the limits.
bool check(const fs::path& file, problem* why = nullptr);

/// Rewrites `in` as PDF 1.4 into `out` with Ghostscript's console program `gs`, started with an
/// argument vector (no shell) and killed after `timeout`. Its text reads as before (the fonts'
/// Unicode maps are handed over in a form Ghostscript reads whole) and its top-level bookmarks
/// point at the same pages. True only when it ended well within the time and `out` is a
/// readable PDF; otherwise no `out` is left behind.
bool ghostscript_pdf14(const fs::path& gs, const fs::path& in, const fs::path& out,
                       std::chrono::milliseconds timeout = std::chrono::minutes(5));

/// A font's ToUnicode map with every bfrange whose target is an array written as single codes
/// (bfchar, at most 100 a block); a map without such ranges, or one it cannot read, unchanged.
std::string unicode_ranges_as_chars(std::string_view cmap);

}  // namespace kit::pdf
