#include "kit/pdf/pdf.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QTextDocument>
#include <QTemporaryDir>

#include <qpdf/Pipeline.hh>
#include <qpdf/Pl_Discard.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "kit/io/process.h"

namespace kit::pdf {

namespace {

/// An input refused for the limits (or unreadable), thrown out of the reading and caught by
/// the operation, which tells it.
struct refused : std::exception {
  problem p;
  explicit refused(problem pr) : p(std::move(pr)) {}
  const char* what() const noexcept override { return "refused PDF"; }
};

/// The page tree walked by hand, before qpdf flattens it (it would copy a page for each time
/// it is listed): every node once, at most max_pages pages. A node whose /Kids is no array is
/// a page, as qpdf takes it.
void check_tree(QPDF& pdf, const fs::path& file) {
  std::vector<QPDFObjectHandle> todo{pdf.getRoot().getKey("/Pages")};
  std::set<QPDFObjGen> seen;  // every node met, so that a repeat is found at its second listing
  if (todo.back().isIndirect()) seen.insert(todo.back().getObjGen());
  int pages = 0;
  while (!todo.empty()) {
    QPDFObjectHandle node = todo.back();
    todo.pop_back();
    if (!node.isDictionary()) continue;
    QPDFObjectHandle kids = node.getKey("/Kids");
    if (!kids.isArray()) {
      if (++pages > max_pages) throw refused({refusal::too_many_pages, file});
      continue;
    }
    const int n = kids.getArrayNItems();
    // The kids are taken in reverse, so that the pages come off the stack in their order.
    for (int i = n - 1; i >= 0; --i) {
      QPDFObjectHandle k = kids.getArrayItem(i);
      if (k.isIndirect() && !seen.insert(k.getObjGen()).second) throw refused({refusal::repeated_page, file});
      todo.push_back(k);
      if (todo.size() > static_cast<size_t>(max_pages) * 2) throw refused({refusal::too_many_pages, file});
    }
  }
}

/// Counts the bytes of inflated content and stops the inflating past the limit.
class counting_pipeline : public Pipeline {
 public:
  explicit counting_pipeline(uint64_t left) : Pipeline("count", nullptr), m_left(left) {}
  void write(const unsigned char*, size_t len) override {
    if (len > m_left) {
      m_over = true;
      throw std::length_error("content past the limit");
    }
    m_left -= len;
  }
  void finish() override {}
  bool over() const { return m_over; }
  uint64_t left() const { return m_left; }

 private:
  uint64_t m_left;
  bool m_over = false;
};

void check_page_content(QPDFPageObjectHelper& page, int nr, const fs::path& file);

void check_content(QPDF& pdf, const fs::path& file) {
  int nr = 0;
  for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages()) check_page_content(page, ++nr, file);
}

void check_page_content(QPDFPageObjectHelper& page, int nr, const fs::path& file) {
  QPDFObjectHandle contents = page.getObjectHandle().getKey("/Contents");
  std::vector<QPDFObjectHandle> streams;
  if (contents.isArray()) {
    for (int i = 0; i < contents.getArrayNItems(); ++i) streams.push_back(contents.getArrayItem(i));
  } else {
    streams.push_back(contents);
  }
  uint64_t left = max_page_content;
  for (auto& c : streams) {
    if (!c.isStream()) continue;
    counting_pipeline count(left);
    // A stream that cannot be decoded is told by the operations that read it, as before.
    try {
      c.pipeStreamData(&count, 0, qpdf_dl_generalized, true);
    } catch (const std::exception&) {
    }
    if (count.over()) throw refused({refusal::content_too_large, file, nr});
    left = count.left();
  }
}

// qpdf reports problems by exceptions and warnings; the kit answers by results. A file that
// cannot be read, or keeps not to the limits, is thrown out as refused.
std::unique_ptr<QPDF> open(const fs::path& file, bool content = false) {
  auto pdf = std::make_unique<QPDF>();
  pdf->setSuppressWarnings(true);
  try {
    pdf->processFile(file.string().c_str());
    check_tree(*pdf, file);
    if (content) check_content(*pdf, file);
  } catch (const refused&) {
    throw;
  } catch (const std::exception&) {
    throw refused({refusal::unreadable, file});
  }
  return pdf;
}

/// Runs an operation, answering false for whatever qpdf throws and telling a refused input.
template <typename F>
bool guarded(problem* why, F&& op) {
  try {
    return op();
  } catch (const refused& r) {
    if (why) *why = r.p;
    return false;
  } catch (const std::exception&) {
    return false;
  }
}

// --- the temporary files of runs in progress ---

/// The user's own folder under the temp folder where each run notes its temporary file (a
/// link named "<pid>-<n>"); empty when it is no folder of the user's alone (then nothing is
/// noted and nothing removed).
const fs::path& runs_folder() {
  static const fs::path folder = [] {
    const char* t = std::getenv("TMPDIR");
    const fs::path f = fs::path(t && *t ? t : "/tmp") / ("dira-pdf-" + std::to_string(::getuid()));
    ::mkdir(f.c_str(), 0700);
    struct stat st{};
    if (::lstat(f.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
      return fs::path();
    return f;
  }();
  return folder;
}

/// Removes what runs that ended without finishing (killed) left: their temporary files and
/// their notes. A run still going on (its process alive) is left alone.
void sweep_dead_runs() {
  const fs::path& folder = runs_folder();
  if (folder.empty()) return;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const pid_t pid = static_cast<pid_t>(std::atol(name.c_str()));
    if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    std::error_code e;
    const fs::path tmp = fs::read_symlink(it->path(), e);
    // Only a temporary file of ours is ever removed, whatever the note points at.
    if (!e && tmp.filename().string().ends_with(".tmp~")) fs::remove(tmp, e);
    fs::remove(it->path(), e);
  }
}

/// The note of a run's temporary file, made before the file and removed once it is renamed.
class run_note {
 public:
  explicit run_note(const fs::path& tmp) {
    const fs::path& folder = runs_folder();
    if (folder.empty()) return;
    static std::atomic<unsigned> counter{0};
    m_link = folder / (std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::error_code ec;
    fs::create_symlink(fs::absolute(tmp, ec), m_link, ec);
    if (ec) m_link.clear();
  }
  ~run_note() {
    std::error_code ec;
    if (!m_link.empty()) fs::remove(m_link, ec);
  }
  run_note(const run_note&) = delete;
  run_note& operator=(const run_note&) = delete;

 private:
  fs::path m_link;
};

// Writes through a temporary beside the target, so a failed write leaves the target as it was
// and the target may be one of the inputs. Streams pass through as they are: nothing is
// inflated or recompressed on the way.
bool write_to(QPDF& pdf, const fs::path& out) {
  sweep_dead_runs();
  fs::path tmp = out;
  tmp += ".tmp~";
  const run_note note(tmp);
  const std::string name = tmp.string();  // the writer keeps the pointer until it is done
  std::error_code ec;
  try {
    QPDFWriter w(pdf, name.c_str());
    w.setStaticID(false);
    w.setDecodeLevel(qpdf_dl_none);
    // Object streams only where the input had them: they need PDF 1.5, and a file rewritten
    // as 1.4 must stay 1.4 when its information is set afterwards.
    w.setObjectStreamMode(qpdf_o_preserve);
    w.write();
  } catch (...) {
    fs::remove(tmp, ec);
    throw;
  }
  fs::rename(tmp, out, ec);
  if (ec) fs::remove(tmp, ec);
  return !ec;
}

void set_entry(QPDFObjectHandle& info, const char* key, const QString& v) {
  if (!v.isEmpty()) info.replaceKey(key, QPDFObjectHandle::newUnicodeString(v.toStdString()));
}

QString entry(QPDFObjectHandle& info, const char* key) {
  if (!info.hasKey(key)) return {};
  auto v = info.getKey(key);
  return v.isString() ? QString::fromStdString(v.getUTF8Value()) : QString();
}

// Content parsing that only wants to know whether every token reads.
class null_parser : public QPDFObjectHandle::ParserCallbacks {
 public:
  void handleObject(QPDFObjectHandle) override {}
  void handleEOF() override {}
};

constexpr double pt_per_mm = 72.0 / 25.4;

// The visible box of a page: the crop box, else the media box, lower-left first.
QPDFObjectHandle::Rectangle visible_box(QPDFPageObjectHelper& page) {
  auto r = page.getCropBox(false, false).getArrayAsRectangle();
  return {std::min(r.llx, r.urx), std::min(r.lly, r.ury), std::max(r.llx, r.urx), std::max(r.lly, r.ury)};
}

int rotation(QPDFPageObjectHelper& page) {
  auto r = page.getAttribute("/Rotate", false);
  const int a = r.isInteger() ? static_cast<int>(r.getIntValue()) : 0;
  return ((a % 360) + 360) % 360;
}

QPDFObjectHandle array_of(const QPDFObjectHandle::Rectangle& r) {
  return QPDFObjectHandle::newArray(r);
}

std::vector<QPDFPageObjectHelper> pages_of(QPDF& pdf) { return QPDFPageDocumentHelper(pdf).getAllPages(); }

bool all_in_range(std::span<const int> pages, size_t count) {
  return std::all_of(pages.begin(), pages.end(), [&](int p) { return p >= 1 && static_cast<size_t>(p) <= count; });
}

// A name for a new entry of a resource dictionary that the page does not use yet.
std::string free_name(QPDFObjectHandle& dict, int& counter) {
  std::string n;
  do n = "/DiraSt" + std::to_string(++counter);
  while (dict.hasKey(n));
  return n;
}

// One layer of stamps (over or under the content) drawn by Qt onto pages of the sizes of the
// stamped pages, one overlay page for each of them.
struct layer {
  std::vector<int> pages;  // 0-based target pages, in overlay page order
  fs::path file;
};

bool draw_layer(const fs::path& file, const std::vector<int>& pages, std::vector<QPDFPageObjectHelper>& target,
                const std::function<void(QPainter&, int page)>& paint) {
  QPdfWriter w(QString::fromStdString(file.string()));
  w.setResolution(72);  // one painter unit is one point
  w.setPageMargins({0, 0, 0, 0});
  QPainter p;
  for (size_t i = 0; i < pages.size(); ++i) {
    const auto box = visible_box(target[static_cast<size_t>(pages[i])]);
    const QPageSize size(QSizeF(box.urx - box.llx, box.ury - box.lly), QPageSize::Point, {}, QPageSize::ExactMatch);
    w.setPageSize(size);
    if (i == 0) {
      if (!p.begin(&w)) return false;
    } else if (!w.newPage()) return false;
    paint(p, pages[i] + 1);
  }
  return p.end();
}

// Puts page i of the layer file onto each target page: over the content (the page's own
// drawing state kept apart by q/Q) or under it.
void apply_layer(QPDF& pdf, std::vector<QPDFPageObjectHelper>& target, const layer& l, bool under, int& counter,
                 std::vector<std::unique_ptr<QPDF>>& keep) {
  keep.push_back(open(l.file));
  auto overlay_pages = pages_of(*keep.back());
  for (size_t i = 0; i < l.pages.size(); ++i) {
    auto& page = target[static_cast<size_t>(l.pages[i])];
    auto fo = pdf.copyForeignObject(overlay_pages[i].getFormXObjectForPage());
    auto page_dict = page.getObjectHandle();
    auto resources = page.getAttribute("/Resources", true);
    if (!resources.isDictionary()) {
      resources = QPDFObjectHandle::newDictionary();
      page_dict.replaceKey("/Resources", resources);
    }
    auto xobjects = resources.getKey("/XObject");
    if (!xobjects.isDictionary()) {
      xobjects = QPDFObjectHandle::newDictionary();
      resources.replaceKey("/XObject", xobjects);
    }
    const std::string name = free_name(xobjects, counter);
    xobjects.replaceKey(name, fo);
    const std::string place = page.placeFormXObject(fo, name, visible_box(page), false, true, true);
    if (under) {
      page.addPageContents(QPDFObjectHandle::newStream(&pdf, place), true);
    } else {
      page.addPageContents(QPDFObjectHandle::newStream(&pdf, "q\n"), true);
      page.addPageContents(QPDFObjectHandle::newStream(&pdf, "\nQ\n" + place), false);
    }
  }
}

}  // namespace

std::string reason_text(const problem& p) {
  switch (p.why) {
    case refusal::none: return {};
    case refusal::unreadable: return "nie jest plikiem PDF, który umiem odczytać";
    case refusal::too_many_pages: return "ma więcej niż " + std::to_string(max_pages) + " stron";
    case refusal::repeated_page: return "jest uszkodzony: jego spis stron wymienia tę samą stronę wiele razy";
    case refusal::content_too_large:
      return "ma stronę " + std::to_string(p.page) + ", której treść po rozpakowaniu przekracza " +
             std::to_string(max_page_content >> 20) + " MB";
  }
  return {};
}

std::string message(const problem& p) {
  if (!p) return {};
  return "Plik \"" + p.file.filename().string() + "\" " + reason_text(p) + ".";
}

problem inspect(const fs::path& file) {
  problem p;
  guarded(&p, [&] { return open(file, true) != nullptr; });
  return p;
}

bool merge(std::span<const fs::path> inputs, const fs::path& out, problem* why) {
  if (inputs.empty()) return false;
  return guarded(why, [&] {
    std::vector<std::unique_ptr<QPDF>> sources;  // the pages refer to them until the write
    QPDF result;
    result.emptyPDF();
    QPDFPageDocumentHelper target(result);
    for (const auto& in : inputs) {
      sources.push_back(open(in, true));
      for (auto& page : QPDFPageDocumentHelper(*sources.back()).getAllPages()) target.addPage(page, false);
    }
    return write_to(result, out);
  });
}

std::optional<int> page_count(const fs::path& file, problem* why) {
  std::optional<int> n;
  guarded(why, [&] {
    auto pdf = open(file);
    n = static_cast<int>(QPDFPageDocumentHelper(*pdf).getAllPages().size());
    return true;
  });
  return n;
}

std::optional<std::vector<QSizeF>> page_sizes_mm(const fs::path& file, problem* why) {
  std::optional<std::vector<QSizeF>> out;
  guarded(why, [&] {
    auto pdf = open(file);
    std::vector<QSizeF> sizes;
    for (auto& page : pages_of(*pdf)) {
      const auto b = visible_box(page);
      QSizeF s((b.urx - b.llx) / pt_per_mm, (b.ury - b.lly) / pt_per_mm);
      if (rotation(page) % 180 == 90) s.transpose();
      sizes.push_back(s);
    }
    out = std::move(sizes);
    return true;
  });
  return out;
}

bool extract_pages(const fs::path& in, const fs::path& out, std::span<const int> pages) {
  if (pages.empty()) return false;
  try {
    auto src = open(in);
    auto all = pages_of(*src);
    if (!all_in_range(pages, all.size())) return false;
    QPDF result;
    result.emptyPDF();
    QPDFPageDocumentHelper target(result);
    // A page taken twice must be two page objects.
    std::set<int> used;
    for (const int p : pages) {
      auto page = all[static_cast<size_t>(p - 1)];
      target.addPage(used.insert(p).second ? page : page.shallowCopyPage(), false);
    }
    return write_to(result, out);
  } catch (const std::exception&) {
    return false;
  }
}

bool rotate_pages(const fs::path& in, const fs::path& out, std::span<const int> pages, int degrees) {
  if (degrees != 90 && degrees != 180 && degrees != 270) return false;
  try {
    auto pdf = open(in);
    auto all = pages_of(*pdf);
    if (!all_in_range(pages, all.size())) return false;
    for (const int p : std::set<int>(pages.begin(), pages.end())) all[static_cast<size_t>(p - 1)].rotatePage(degrees, true);
    return write_to(*pdf, out);
  } catch (const std::exception&) {
    return false;
  }
}

namespace {

// A stamp's HTML that is text with at most <b> and <i> around it (and the five entities).
struct plain_text {
  QString text;
  bool bold = false, italic = false;
};
std::optional<plain_text> simple_text(const QString& html) {
  plain_text t;
  QString s = html;
  for (const auto& [tag, flag] : {std::pair{QStringLiteral("b"), &t.bold}, std::pair{QStringLiteral("i"), &t.italic}}) {
    const QString open = "<" + tag + ">", close = "</" + tag + ">";
    if (s.contains(open, Qt::CaseInsensitive)) {
      *flag = true;
      s.remove(open, Qt::CaseInsensitive);
      s.remove(close, Qt::CaseInsensitive);
    }
  }
  if (s.contains('<') || s.contains('>')) return std::nullopt;
  s.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&#39;", "'");
  s.replace("&amp;", "&");
  if (s.contains('&') && s.contains(';')) return std::nullopt;  // another entity: the layout knows them
  t.text = s;
  return t;
}

// --- the steps on a document in memory, shared by the whole-file operations and assemble() ---

void normalise_doc(QPDF& pdf) {
  for (auto& page : pages_of(pdf)) {
    page.flattenRotation();
    const auto b = visible_box(page);
    auto dict = page.getObjectHandle();
    if (b.llx != 0 || b.lly != 0) {
      // The content moved so that the visible corner is the origin; annotations with it.
      page.addPageContents(QPDFObjectHandle::newStream(&pdf, "q 1 0 0 1 " + QPDFObjectHandle::newReal(-b.llx, 4).unparse() +
                                                                 " " + QPDFObjectHandle::newReal(-b.lly, 4).unparse() +
                                                                 " cm\n"),
                           true);
      page.addPageContents(QPDFObjectHandle::newStream(&pdf, "\nQ\n"), false);
      auto annots = dict.getKey("/Annots");
      if (annots.isArray())
        for (auto a : annots.aitems()) {
          if (!a.isDictionary() || !a.getKey("/Rect").isRectangle()) continue;
          auto r = a.getKey("/Rect").getArrayAsRectangle();
          a.replaceKey("/Rect", array_of({r.llx - b.llx, r.lly - b.lly, r.urx - b.llx, r.ury - b.lly}));
        }
    }
    dict.replaceKey("/MediaBox", array_of({0, 0, b.urx - b.llx, b.ury - b.lly}));
    for (const char* k : {"/CropBox", "/TrimBox", "/BleedBox", "/ArtBox"}) dict.removeKey(k);
  }
}

bool stamp_doc(QPDF& pdf, std::span<const text_stamp> texts, std::span<const image_stamp> images,
               std::vector<std::unique_ptr<QPDF>>& keep, QTemporaryDir& dir) {
  auto target = pages_of(pdf);
  const auto n = static_cast<int>(target.size());
  for (const auto& t : texts)
    if (t.page < 0 || t.page > n) return false;
  for (const auto& i : images)
    if (i.page < 0 || i.page > n) return false;
  // The stamps of each page, so that a thousand pages with a stamp each are drawn in one go.
  std::vector<std::vector<const text_stamp*>> on_page(static_cast<size_t>(n) + 1);
  for (const auto& t : texts) {
    if (t.page == 0)
      for (int p = 1; p <= n; ++p) on_page[static_cast<size_t>(p)].push_back(&t);
    else
      on_page[static_cast<size_t>(t.page)].push_back(&t);
  }
  auto on = [](int stamp_page, int page) { return stamp_page == 0 || stamp_page == page; };
  std::vector<int> over, under;
  for (int p = 1; p <= n; ++p) {
    bool o = !on_page[static_cast<size_t>(p)].empty();
    bool u = false;
    for (const auto& i : images) (i.under_content ? u : o) |= on(i.page, p);
    if (o) over.push_back(p - 1);
    if (u) under.push_back(p - 1);
  }
  auto paint = [&](bool layer_under) {
    return [&, layer_under](QPainter& p, int page) {
      for (const auto& i : images) {
        if (i.under_content != layer_under || !on(i.page, page)) continue;
        p.setOpacity(i.opacity);
        p.drawImage(i.rect_pt, i.image);
        p.setOpacity(1.0);
      }
      if (layer_under) return;
      for (const text_stamp* t : on_page[static_cast<size_t>(page)]) {
        if (auto plain = simple_text(t->html)) {
          // Bold and italic alone need no text layout: a thousand page numbers draw at once.
          QFont f = QGuiApplication::font();
          f.setPointSizeF(t->size_pt);
          f.setBold(plain->bold);
          f.setItalic(plain->italic);
          p.setFont(f);
          p.setPen(t->color);
          p.drawText(QRectF(t->x_mm * pt_per_mm, t->y_mm * pt_per_mm, t->width_mm * pt_per_mm, 100000),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, plain->text);
          continue;
        }
        QTextDocument doc;
        doc.documentLayout()->setPaintDevice(p.device());
        doc.setDocumentMargin(0);
        QFont f = doc.defaultFont();
        f.setPointSizeF(t->size_pt);
        doc.setDefaultFont(f);
        doc.setHtml(QString("<span style=\"color:%1\">%2</span>").arg(t->color.name(), t->html));
        doc.setTextWidth(t->width_mm * pt_per_mm);
        p.save();
        p.translate(t->x_mm * pt_per_mm, t->y_mm * pt_per_mm);
        doc.drawContents(&p);
        p.restore();
      }
    };
  };
  int counter = 0;
  const fs::path base = dir.path().toStdString();
  if (!over.empty()) {
    layer l{over, base / "over.pdf"};
    if (!draw_layer(l.file, l.pages, target, paint(false))) return false;
    apply_layer(pdf, target, l, false, counter, keep);
  }
  if (!under.empty()) {
    layer l{under, base / "under.pdf"};
    if (!draw_layer(l.file, l.pages, target, paint(true))) return false;
    apply_layer(pdf, target, l, true, counter, keep);
  }
  return true;
}

bool outlines_doc(QPDF& pdf, std::span<const outline_item> items) {
  auto pages = pages_of(pdf);
  for (const auto& i : items)
    if (i.page < 1 || static_cast<size_t>(i.page) > pages.size()) return false;
  auto root = pdf.getRoot();
  if (items.empty()) {
    root.removeKey("/Outlines");
    return true;
  }
  auto outlines = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
  outlines.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
  std::vector<QPDFObjectHandle> made;
  for (const auto& i : items) {
    auto& page = pages[static_cast<size_t>(i.page - 1)];
    auto b = visible_box(page);
    auto dest = QPDFObjectHandle::newArray();
    dest.appendItem(page.getObjectHandle());
    dest.appendItem(QPDFObjectHandle::newName("/XYZ"));
    dest.appendItem(QPDFObjectHandle::newNull());
    dest.appendItem(QPDFObjectHandle::newReal(rotation(page) == 0 ? b.ury : b.urx, 2));
    dest.appendItem(QPDFObjectHandle::newNull());
    auto o = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    o.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(i.title.toStdString()));
    o.replaceKey("/Parent", outlines);
    o.replaceKey("/Dest", dest);
    if (!made.empty()) {
      o.replaceKey("/Prev", made.back());
      made.back().replaceKey("/Next", o);
    }
    made.push_back(o);
  }
  outlines.replaceKey("/First", made.front());
  outlines.replaceKey("/Last", made.back());
  outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(made.size())));
  root.replaceKey("/Outlines", outlines);
  root.replaceKey("/PageMode", QPDFObjectHandle::newName("/UseOutlines"));
  return true;
}

void info_doc(QPDF& pdf, const doc_info& info) {
  auto trailer = pdf.getTrailer();
  auto dict = trailer.getKey("/Info");
  if (!dict.isDictionary()) {
    dict = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    trailer.replaceKey("/Info", dict);
  }
  set_entry(dict, "/Author", info.author);
  set_entry(dict, "/Creator", info.creator);
  set_entry(dict, "/Producer", info.producer);
  set_entry(dict, "/Title", info.title);
}

}  // namespace

bool normalise(const fs::path& in, const fs::path& out, problem* why) {
  return guarded(why, [&] {
    auto pdf = open(in, true);
    normalise_doc(*pdf);
    return write_to(*pdf, out);
  });
}

bool stamp(const fs::path& in, const fs::path& out, std::span<const text_stamp> texts,
           std::span<const image_stamp> images) {
  try {
    auto pdf = open(in);
    std::vector<std::unique_ptr<QPDF>> keep;  // the layers' objects are copied at the write
    QTemporaryDir dir;
    if (!dir.isValid() || !stamp_doc(*pdf, texts, images, keep, dir)) return false;
    return write_to(*pdf, out);
  } catch (const std::exception&) {
    return false;
  }
}

bool set_outlines(const fs::path& in, const fs::path& out, std::span<const outline_item> items) {
  try {
    auto pdf = open(in);
    return outlines_doc(*pdf, items) && write_to(*pdf, out);
  } catch (const std::exception&) {
    return false;
  }
}

bool set_info(const fs::path& in, const fs::path& out, const doc_info& info) {
  try {
    auto pdf = open(in);
    info_doc(*pdf, info);
    return write_to(*pdf, out);
  } catch (const std::exception&) {
    return false;
  }
}

bool assemble(std::span<const fs::path> inputs, const fs::path& out, const assembly& a, problem* why) {
  if (inputs.empty()) return false;
  return guarded(why, [&] {
    std::vector<std::unique_ptr<QPDF>> keep;  // the sources and layers until the write
    QPDF result;
    result.emptyPDF();
    QPDFPageDocumentHelper target(result);
    for (const auto& in : inputs) {
      keep.push_back(open(in, true));
      for (auto& page : QPDFPageDocumentHelper(*keep.back()).getAllPages()) target.addPage(page, false);
    }
    if (a.normalise) normalise_doc(result);
    QTemporaryDir dir;
    if (!dir.isValid()) return false;
    if ((!a.texts.empty() || !a.images.empty()) && !stamp_doc(result, a.texts, a.images, keep, dir)) return false;
    if (!outlines_doc(result, a.outlines)) return false;
    if (a.info) info_doc(result, *a.info);
    return write_to(result, out);
  });
}

QSize rendered_size(QSizeF size_pt, int dpi) {
  // A part of a pixel makes a whole one, as pdftoppm counts (less a hair, so that a size of
  // exactly n pixels in floating point stays n).
  auto px = [dpi](double pt) { return std::max(1, static_cast<int>(std::ceil(pt * dpi / 72.0 - 1e-6))); };
  return {px(size_pt.width()), px(size_pt.height())};
}

std::optional<QImage> render_page(const fs::path& file, int page, int dpi, problem* why) {
  if (dpi <= 0 || page < 1) return std::nullopt;
  // The page tree and the page's content are checked first, so that a hostile file never
  // reaches the renderer; the visible box comes from the same reading.
  QSizeF size_pt;
  const bool read = guarded(why, [&] {
    auto pdf = open(file);
    auto pages = pages_of(*pdf);
    if (static_cast<size_t>(page) > pages.size()) return false;
    auto& p = pages[static_cast<size_t>(page - 1)];
    try {
      check_page_content(p, page, file);
    } catch (const refused&) {
      throw;
    } catch (const std::exception&) {
      throw refused({refusal::unreadable, file});
    }
    const auto b = visible_box(p);
    size_pt = QSizeF(b.urx - b.llx, b.ury - b.lly);
    if (rotation(p) % 180 == 90) size_pt.transpose();
    return true;
  });
  if (!read) return std::nullopt;
  QPdfDocument doc;
  if (doc.load(QString::fromStdString(file.string())) != QPdfDocument::Error::None || page > doc.pageCount())
    return std::nullopt;
  const QSize size = rendered_size(size_pt, dpi);
  const QImage drawn = doc.render(page - 1, size);
  doc.close();
  if (drawn.isNull()) return std::nullopt;
  // Paper is white: what the page leaves transparent comes out white.
  QImage img(size, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    p.drawImage(QPoint(0, 0), drawn);
  }
  const int dpm = static_cast<int>(std::lround(dpi / 0.0254));
  img.setDotsPerMeterX(dpm);
  img.setDotsPerMeterY(dpm);
  return img;
}

std::optional<doc_info> get_info(const fs::path& file) {
  try {
    auto pdf = open(file);
    auto dict = pdf->getTrailer().getKey("/Info");
    doc_info d;
    if (dict.isDictionary()) {
      d.author = entry(dict, "/Author");
      d.creator = entry(dict, "/Creator");
      d.producer = entry(dict, "/Producer");
      d.title = entry(dict, "/Title");
    }
    return d;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool check(const fs::path& file, problem* why) {
  return guarded(why, [&] {
    auto pdf = open(file, true);
    // Writing to nowhere reads every object and stream, as the check does.
    {
      QPDFWriter w(*pdf);
      Pl_Discard discard;
      w.setOutputPipeline(&discard);
      w.write();
    }
    null_parser parser;
    for (auto& page : QPDFPageDocumentHelper(*pdf).getAllPages()) page.parseContents(&parser);
    return !pdf->anyWarnings();
  });
}

std::string unicode_ranges_as_chars(std::string_view cmap) {
  std::string out;
  size_t at = 0;
  bool changed = false;
  for (;;) {
    const size_t begin = cmap.find("beginbfrange", at);
    const size_t end = begin == std::string_view::npos ? begin : cmap.find("endbfrange", begin);
    if (end == std::string_view::npos) break;
    // The block's count stands before its keyword: "2 beginbfrange".
    size_t count_at = begin;
    while (count_at > at && cmap[count_at - 1] == ' ') --count_at;
    while (count_at > at && cmap[count_at - 1] >= '0' && cmap[count_at - 1] <= '9') --count_at;
    std::vector<std::string> ranges, chars;
    std::string_view body = cmap.substr(begin + 12, end - begin - 12);
    const auto hex = [&](size_t& i) -> std::optional<std::string_view> {
      while (i < body.size() && (body[i] == ' ' || body[i] == '\r' || body[i] == '\n' || body[i] == '\t')) ++i;
      if (i >= body.size() || body[i] != '<') return std::nullopt;
      const size_t close = body.find('>', i);
      if (close == std::string_view::npos) return std::nullopt;
      const auto h = body.substr(i + 1, close - i - 1);
      i = close + 1;
      return h;
    };
    bool readable = true;
    for (size_t i = 0;;) {
      const auto lo = hex(i);
      if (!lo) break;
      const auto hi = hex(i);
      if (!hi) {
        readable = false;
        break;
      }
      while (i < body.size() && (body[i] == ' ' || body[i] == '\r' || body[i] == '\n' || body[i] == '\t')) ++i;
      if (i < body.size() && body[i] == '[') {
        ++i;
        const std::string lo_text(*lo);
        char* rest = nullptr;
        unsigned long code = std::strtoul(lo_text.c_str(), &rest, 16);
        if (lo_text.empty() || *rest != '\0') {
          readable = false;
          break;
        }
        while (const auto dst = hex(i)) {
          char buf[32];
          std::snprintf(buf, sizeof buf, "%0*lX", static_cast<int>(lo->size()), code++);
          chars.push_back("<" + std::string(buf) + "> <" + std::string(*dst) + ">");
        }
        while (i < body.size() && body[i] != ']') ++i;
        ++i;
      } else if (const auto dst = hex(i)) {
        ranges.push_back("<" + std::string(*lo) + "> <" + std::string(*hi) + "> <" + std::string(*dst) + ">");
      } else {
        readable = false;
        break;
      }
    }
    if (!readable || chars.empty()) {
      out.append(cmap.substr(at, end + 10 - at));
      at = end + 10;
      continue;
    }
    changed = true;
    out.append(cmap.substr(at, count_at - at));
    if (!ranges.empty()) {
      out += std::to_string(ranges.size()) + " beginbfrange\n";
      for (const auto& r : ranges) out += r + "\n";
      out += "endbfrange\n";
    }
    // At most 100 entries a block.
    for (size_t i = 0; i < chars.size(); i += 100) {
      const size_t n = std::min<size_t>(100, chars.size() - i);
      out += std::to_string(n) + " beginbfchar\n";
      for (size_t j = i; j < i + n; ++j) out += chars[j] + "\n";
      out += "endbfchar";
      if (i + n < chars.size()) out += "\n";
    }
    at = end + 10;
  }
  if (!changed) return std::string(cmap);
  out.append(cmap.substr(at));
  return out;
}

namespace {

// Ghostscript 10.00 takes only the low byte of each code of a bfrange's array: "Ł" of such a
// map reads back as "A". The fonts' maps are handed to it as single codes instead.
void unicode_maps_as_chars(QPDF& pdf) {
  for (auto& o : pdf.getAllObjects()) {
    if (!o.isDictionary() || !o.hasKey("/ToUnicode")) continue;
    auto map = o.getKey("/ToUnicode");
    if (!map.isStream()) continue;
    const auto data = map.getStreamData(qpdf_dl_generalized);
    const std::string_view text(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    const std::string fixed = unicode_ranges_as_chars(text);
    if (fixed != text) map.replaceStreamData(fixed, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
  }
}

// The top-level bookmarks with the page each points to (1-based); those without a page left out.
std::vector<outline_item> top_outlines(QPDF& pdf) {
  std::vector<outline_item> items;
  auto pages = pages_of(pdf);
  for (auto& o : QPDFOutlineDocumentHelper(pdf).getTopLevelOutlines()) {
    auto page = o.getDestPage();
    if (!page.isDictionary()) continue;
    for (size_t i = 0; i < pages.size(); ++i)
      if (pages[i].getObjectHandle().getObjGen() == page.getObjGen()) {
        items.push_back({QString::fromStdString(o.getTitle()), static_cast<int>(i + 1)});
        break;
      }
  }
  return items;
}

}  // namespace

bool ghostscript_pdf14(const fs::path& gs, const fs::path& in, const fs::path& out,
                       std::chrono::milliseconds timeout) {
  std::error_code ec;
  fs::remove(out, ec);
  fs::path prepared = out;
  prepared += ".gs-in~";
  std::vector<outline_item> outlines;
  try {
    auto pdf = open(in);
    outlines = top_outlines(*pdf);
    unicode_maps_as_chars(*pdf);
    if (!write_to(*pdf, prepared)) return false;
  } catch (const std::exception&) {
    return false;
  }
  const auto r = kit::io::run(gs,
                              {"-q", "-dPreserveAnnots=false", "-dNoCancel", "-dAutoRotatePages=/None",
                               "-sDEVICE=pdfwrite", "-dCompatibilityLevel=1.4", "-o", out.string(), prepared.string()},
                              timeout);
  fs::remove(prepared, ec);
  // The rewrite may drop the bookmarks: they go back onto the same pages.
  if (r.started && !r.timed_out && r.exit_code == 0 && page_count(out) &&
      (outlines.empty() || set_outlines(out, out, outlines)))
    return true;
  fs::remove(out, ec);
  return false;
}

}  // namespace kit::pdf
