#pragma once
// Letters and letter templates: a page setup and three QTextDocuments (header, body, footer),
// merge fields inside them, joining documents with page breaks, our native storage (a JSON
// envelope around the parts' HTML), RTF written by our own writer and read back through
// LibreOffice, PDF output and page images.
// Owned by its caller and used from the GUI thread only.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringView>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPagedPaintDevice;
class QTextCursor;
class QTextDocument;

namespace kit::text {

/// Sizes and margins in twips (1/1440 inch); A4 with 2 cm on the left and 1 cm elsewhere.
struct page_setup {
  int width_tw = 11906, height_tw = 16838;
  int left_tw = 1134, right_tw = 567, top_tw = 567, bottom_tw = 567;
  friend bool operator==(const page_setup&, const page_setup&) = default;
};

enum class text_format { native, html, plain, rtf, odt };
enum class edit_target { body, header, footer };

/// The link prefix that marks a merge field (a link to "mf:" + its name; Qt keeps a link
/// around its whole text, where a named anchor comes back on the first character only).
inline constexpr QStringView field_prefix = u"mf:";

/// Twips of a length in centimetres, rounded (a picture of 12 cm is 6803 twips).
int twips_from_cm(double cm);

class rich_document {
 public:
  rich_document();
  ~rich_document();
  rich_document(const rich_document&) = delete;
  rich_document& operator=(const rich_document&) = delete;

  /// Replaces the whole document. Native is recognised by its envelope (any other bytes are
  /// read as HTML when asked for native); RTF goes through LibreOffice, and its page size and
  /// margins are read from the RTF itself. False, leaving the document empty, when the bytes
  /// cannot be read (a damaged envelope, RTF without a converter).
  bool load(const QByteArray& bytes, text_format format = text_format::native);
  /// Native: UTF-8 JSON with every part and the page. RTF: our writer (paragraphs, runs,
  /// tables, pictures, page breaks, header and footer; fields as their text). Plain: the body's
  /// text. ODT: the body through QTextDocumentWriter.
  QByteArray save(text_format format = text_format::native) const;
  /// Empties every part and puts the page back to its defaults.
  void clear();
  /// True when no part holds text, a picture or a table.
  bool empty() const;

  page_setup page;
  QTextDocument& body() { return *m_body; }
  QTextDocument& header() { return *m_header; }
  QTextDocument& footer() { return *m_footer; }
  const QTextDocument& body() const { return *m_body; }
  const QTextDocument& header() const { return *m_header; }
  const QTextDocument& footer() const { return *m_footer; }
  QTextDocument& part(edit_target t);

  // --- merge fields ---
  /// Inserts a field at the cursor: `display` drawn red, a link to "mf:" + name.
  static void insert_field(QTextCursor& cursor, const QString& name, const QString& display);
  /// Names of the fields of header, body and footer in that order, each field once per place.
  std::vector<QString> field_names() const;
  struct merge_value {
    enum class kinds { text, html, image };
    kinds kind = kinds::text;
    QString text;                     ///< the text, or the HTML fragment to insert formatted
    std::filesystem::path image;      ///< a picture file
    int width_tw = 0, height_tw = 0;  ///< the picture's size; its own size when either is 0
  };
  using resolver = std::function<std::optional<merge_value>(QStringView name)>;
  /// What a merge does with a field the resolver gives nothing for.
  enum class unknown_fields { dropped, kept };
  /// Replaces every field of header, body and footer by what the resolver gives for its name
  /// (nothing: the field goes, or stays as it stands when kept). Text keeps the field's font
  /// without its colour and anchor.
  void merge(const resolver& value_of, unknown_fields unknown = unknown_fields::dropped);

  // --- joining ---
  /// Appends the other document's body (after a page break when asked); the page, header and
  /// footer stay this document's, or become the other's when this one is empty.
  void append(const rich_document& other, bool page_break = true);
  /// Starts a new page at the cursor (a new block that breaks before it).
  static void insert_page_break(QTextCursor& cursor);

  // --- output ---
  /// Pages as the printer would lay them out.
  int page_count() const;
  /// The pictures left out because the document does not carry them (a local file, file://,
  /// a remote address: only embedded pictures and the program's built-in ones are drawn), by
  /// the names the document gave them, each once, since it was loaded or cleared. Loading,
  /// merging, joining, saving and every output leave them out.
  const std::vector<QString>& dropped_pictures() const { return m_dropped; }

  /// A PDF with embedded font subsets and Unicode text; false when it cannot be written.
  bool export_pdf(const std::filesystem::path& file, const QString& producer = {}) const;
  /// Paints every page onto a printer or PDF writer whose page the caller has set.
  bool print(QPagedPaintDevice& device) const;
  /// One page at its size; a null image for a page that does not exist.
  QImage render_page(int page, int dpi = 300) const;
  /// The body's text on white as one picture: as wide as the page, as high as the text laid
  /// out between the margins, the text starting at the picture's top-left corner (the margins
  /// left out). An empty body draws one line's height.
  QImage render_text(int dpi = 300) const;

 private:
  bool load_parts(const QByteArray& bytes, text_format format);
  /// Takes the pictures the parts do not carry out of them (outputs too: the editor may have
  /// let one in), noting their names.
  void drop_foreign_pictures() const;

  std::unique_ptr<QTextDocument> m_header, m_body, m_footer;
  mutable std::vector<QString> m_dropped;
};

/// Whether RTF can be read (LibreOffice is installed).
bool rtf_import_available();

/// The columns of the image whose pixels are not all pure white, at full height, with
/// `extra_right_px` more on the right; the image itself when it is all white.
QImage crop_to_content(const QImage& image, int extra_right_px = 3);

}  // namespace kit::text
