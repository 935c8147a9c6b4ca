/*
 * Judges words against a set of user words and a list of Hunspell dictionaries; one acceptance is
 * enough. Each dictionary carries two iconv converters, because Qt's text must reach Hunspell in
 * that dictionary's own encoding and suggestions must come back from it. User words are kept in a
 * set and also given to each loaded Hunspell, whichever of the two arrives first. Changes to
 * words, dictionaries or the on/off switch end in rehighlight_all(), so attached documents follow.
 * Highlighters point back to the checker, which detaches them in its destructor.
 */
#include "kit/text/spell_checker.h"

#include "kit/utf8.h"

#include <hunspell.hxx>
#include <iconv.h>

#include <QTextDocument>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <system_error>

#include "kit/text/ui/spell_highlighter.h"

namespace kit::text {

namespace fs = std::filesystem;

namespace {

// Hunspell's SET names that iconv spells differently.
std::string iconv_name(std::string_view hunspell_name) {
  // Only the comparison ignores case; the code page number is cut from the original name, so
  // "microsoft-cp1250" loses its 12-character prefix and becomes "CP1250".
  const std::string lower = kit::ascii_lower(std::string(hunspell_name));
  if (lower.starts_with("microsoft-cp")) return "CP" + std::string(hunspell_name.substr(12));
  if (lower == "tis620-2533") return "TIS-620";
  return std::string(hunspell_name);
}

// One direction of a code conversion; the handle is reused, so one thread at a time.
class converter {
 public:
  // A failed open is not reported here: valid() must be asked before the first conversion, as
  // add_dictionary() does.
  converter(const std::string& to, const std::string& from) : m_cd(iconv_open(to.c_str(), from.c_str())) {}
  ~converter() {
    if (valid()) iconv_close(m_cd);
  }
  converter(const converter&) = delete;
  converter& operator=(const converter&) = delete;
  bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

  /// nullopt when a character has no place in the target encoding or the input is malformed.
  std::optional<std::string> operator()(std::string_view in) const {
    // Puts the handle back into its initial state, since an earlier conversion may have stopped
    // halfway.
    iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    // Four bytes per input byte plus 8 for shift sequences. The 7 UTF-8 bytes of "żółw" get 36; in
    // ISO 8859-2 they fill 4, and the resize below drops the other 32. Too little room would count
    // as a failure, not as a cut word.
    std::string out(in.size() * 4 + 8, '\0');
    // iconv's signature wants a non-const pointer, though it does not write to the input.
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    char* dst = out.data();
    size_t dst_left = out.size();
    if (iconv(m_cd, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1)) return std::nullopt;
    // Stateful encodings may need a closing shift sequence; the call without input writes it.
    if (iconv(m_cd, nullptr, nullptr, &dst, &dst_left) == static_cast<size_t>(-1)) return std::nullopt;
    out.resize(out.size() - dst_left);
    return out;
  }

 private:
  iconv_t m_cd;
};

bool readable_file(const fs::path& file) {
  std::error_code ec;
  // Rules out a folder, which on Linux a stream can open without an error.
  if (!fs::is_regular_file(file, ec)) return false;
  std::ifstream in(file, std::ios::binary);
  return in.good();
}

// Hunspell reads the first line of a .dic as its word count and sizes its table by it, so a
// missing count misbehaves and a damaged huge one would take gigabytes. Every word takes at
// least two bytes of the file, which bounds a sound count.
bool starts_with_word_count(const fs::path& dic) {
  std::ifstream in(dic, std::ios::binary);
  std::string line;
  if (!std::getline(in, line)) return false;
  // Takes a UTF-8 byte order mark off, which would otherwise fail the digit test.
  if (line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
  // At most 12 digits and nothing else, so std::stoull below can neither overflow nor throw.
  if (line.empty() || line.size() > 12 || !std::ranges::all_of(line, [](unsigned char c) { return std::isdigit(c) != 0; }))
    return false;
  std::error_code ec;
  const auto size = fs::file_size(dic, ec);
  // A file of 1000 bytes may claim up to 500 words; a larger count is refused.
  return !ec && std::stoull(line) <= size / 2;
}

bool has_letter(QStringView word) {
  return std::ranges::any_of(word, [](QChar c) { return c.isLetter(); });
}

// Compares the files themselves, so a symbolic link matches its target. When the system cannot
// tell, they count as different.
bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

kit::error dictionary_error(const fs::path& file, dictionary_fault fault, std::string_view why) {
  return {.text = file.string() + ": " + std::string(why), .code = static_cast<int>(fault)};
}

}  // namespace

// One loaded pair. UTF-8 is the middle step both ways between QString and the dictionary's
// encoding.
struct spell_checker::dictionary {
  // The encoding comes as its own argument because the caller has to read it from the Hunspell
  // object before handing that over.
  dictionary(const dictionary_files& f, std::unique_ptr<Hunspell> h, const std::string& encoding)
      : files(f), hunspell(std::move(h)), to_dictionary(encoding, "UTF-8"), to_utf8("UTF-8", encoding) {}

  // nullopt means the word cannot be written in this dictionary's encoding; callers then skip the
  // dictionary.
  std::optional<std::string> encode(QStringView word) const { return to_dictionary(word.toUtf8().toStdString()); }
  std::optional<QString> decode(const std::string& text) const {
    auto utf8 = to_utf8(text);
    if (!utf8) return std::nullopt;
    return QString::fromStdString(*utf8);
  }

  dictionary_files files;
  std::unique_ptr<Hunspell> hunspell;
  converter to_dictionary, to_utf8;
};

std::vector<fs::path> system_dictionary_dirs() {
  return {"/usr/share/hunspell", "/usr/share/myspell", "/usr/share/myspell/dicts", "/usr/local/share/hunspell"};
}

std::optional<dictionary_files> find_dictionary(std::string_view stem, std::span<const fs::path> dirs) {
  for (const auto& dir : dirs) {
    // The extensions must be in lower case here, unlike in dictionaries_in().
    dictionary_files f{dir / (std::string(stem) + ".aff"), dir / (std::string(stem) + ".dic")};
    std::error_code ec;
    if (fs::is_regular_file(f.aff, ec) && fs::is_regular_file(f.dic, ec)) return f;
  }
  return std::nullopt;
}

std::vector<dictionary_files> dictionaries_in(const fs::path& dir) {
  std::vector<dictionary_files> found;
  std::error_code ec;
  // A missing folder sets ec and gives an empty result. The probes in the body share ec, but
  // increment() sets it anew before the condition reads it, so a missing .aff does not end the
  // loop.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& dic = it->path();
    if (!kit::same_name(dic.extension().string(), ".dic") || !it->is_regular_file(ec)) continue;
    // The .aff may differ from the .dic in the case of its extension only.
    for (const char* ext : {".aff", ".AFF", ".Aff"}) {
      fs::path aff = dic;
      aff.replace_extension(ext);
      if (fs::is_regular_file(aff, ec)) {
        found.push_back({aff, dic});
        // One .dic gives one pair, even if several spellings of the .aff exist.
        break;
      }
    }
  }
  // Directory order is unspecified; sorting makes the loading order, and with it the order of
  // suggestions, repeatable.
  std::ranges::sort(found, {}, [](const dictionary_files& f) { return f.stem(); });
  return found;
}

spell_checker::spell_checker() = default;

spell_checker::~spell_checker() {
  // The pointer is null when the document went first and took its highlighter along.
  for (auto& h : m_highlighters)
    if (h) h->set_checker(nullptr);
}

// The checks run before Hunspell opens anything, and the dictionary joins the list last, so a
// failure on the way changes nothing.
kit::result<void> spell_checker::add_dictionary(const dictionary_files& files) {
  if (!readable_file(files.aff))
    return std::unexpected(dictionary_error(files.aff, dictionary_fault::unreadable, "cannot read"));
  if (!readable_file(files.dic)) return std::unexpected(dictionary_error(files.dic, dictionary_fault::unreadable, "cannot read"));
  if (!starts_with_word_count(files.dic))
    return std::unexpected(dictionary_error(files.dic, dictionary_fault::damaged, "the first line is not a word count"));
  for (const auto& d : m_dictionaries)
    if (same_file(d->files.dic, files.dic) && same_file(d->files.aff, files.aff)) return {};

  auto hunspell = std::make_unique<Hunspell>(files.aff.c_str(), files.dic.c_str());
  const std::string encoding = iconv_name(hunspell->get_dic_encoding());
  auto d = std::make_unique<dictionary>(files, std::move(hunspell), encoding);
  if (!d->to_dictionary.valid() || !d->to_utf8.valid())
    return std::unexpected(dictionary_error(files.dic, dictionary_fault::unknown_encoding, "unknown encoding " + encoding));
  // check() finds these words in m_user_words by itself; Hunspell gets them so that its
  // suggestions can draw on them. Words its encoding cannot hold are passed over.
  for (const auto& word : m_user_words)
    if (auto enc = d->encode(word)) d->hunspell->add(*enc);
  m_dictionaries.push_back(std::move(d));
  rehighlight_all();
  return {};
}

spell_checker::folder_outcome spell_checker::add_folder(const fs::path& dir, std::span<const std::string> skip) {
  folder_outcome out;
  for (const auto& files : dictionaries_in(dir)) {
    const std::string stem = files.stem();
    if (std::ranges::any_of(skip, [&](const std::string& s) { return kit::same_name(s, stem); })) continue;
    // A failing pair does not stop the others. A pair that was loaded before also succeeds and is
    // listed as loaded.
    if (auto r = add_dictionary(files))
      out.loaded.push_back(stem);
    else
      out.failed.push_back(r.error());
  }
  return out;
}

std::vector<std::string> spell_checker::dictionaries() const {
  std::vector<std::string> stems;
  for (const auto& d : m_dictionaries) stems.push_back(d->files.stem());
  return stems;
}

void spell_checker::clear() {
  m_dictionaries.clear();
  m_user_words.clear();
  // With the file forgotten, add_user_word() accepts words for the session but returns false until
  // a user dictionary is opened again.
  m_user_file.clear();
  rehighlight_all();
}

kit::result<void> spell_checker::open_user_dictionary(const fs::path& file) {
  std::error_code ec;
  // Collected apart first, so that a file that cannot be read leaves the words and the remembered
  // file untouched.
  std::set<QString> words;
  if (fs::exists(file, ec)) {
    std::ifstream in(file, std::ios::binary);
    if (!fs::is_regular_file(file, ec) || !in) return std::unexpected(kit::error{.text = "cannot read " + file.string(),
                                        .code = static_cast<int>(dictionary_fault::unreadable)});
    std::string line;
    while (std::getline(in, line)) {
      if (line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
      // Trimming also removes the '\r' of files with Windows line ends.
      const QString word = QString::fromUtf8(line).trimmed();
      if (!word.isEmpty()) words.insert(word);
    }
  }
  // Remembered even when it does not exist yet; add_user_word() creates it. The words read are
  // added to those already accepted.
  m_user_file = file;
  for (const auto& word : words) {
    m_user_words.insert(word);
    for (auto& d : m_dictionaries)
      if (auto enc = d->encode(word)) d->hunspell->add(*enc);
  }
  rehighlight_all();
  return {};
}

bool spell_checker::add_user_word(const QString& word) {
  const QString w = word.trimmed();
  // One word per line: anything with a blank or a line break inside is not one word.
  if (w.isEmpty() || std::ranges::any_of(w, [](QChar c) { return c.isSpace(); })) return false;
  if (m_user_words.contains(w)) return true;
  m_user_words.insert(w);
  for (auto& d : m_dictionaries)
    if (auto enc = d->encode(w)) d->hunspell->add(*enc);
  // The word counts from here on, whether or not writing it succeeds.
  rehighlight_all();
  if (m_user_file.empty()) return false;

  std::error_code ec;
  if (m_user_file.has_parent_path()) fs::create_directories(m_user_file.parent_path(), ec);
  bool needs_newline = false;
  // For a missing file the size comes back as a huge number with ec set, so the test of ec is what
  // keeps the block from running.
  if (fs::file_size(m_user_file, ec) > 0 && !ec) {
    std::ifstream in(m_user_file, std::ios::binary);
    in.seekg(-1, std::ios::end);
    // A last line without a line break would merge with the new word: "kot" and "pies" would
    // become "kotpies".
    needs_newline = in.get() != '\n';
  }
  std::ofstream out(m_user_file, std::ios::binary | std::ios::app);
  if (needs_newline) out << '\n';
  out << w.toStdString() << '\n';
  // Pushes the bytes out before the state is asked, so that a failed write shows in the result.
  out.flush();
  return out.good();
}

bool spell_checker::check(QStringView word) const {
  if (!has_letter(word) || m_dictionaries.empty()) return true;
  // Looked up without conversion, so a user word counts even if no dictionary's encoding can hold
  // it.
  if (m_user_words.contains(word.toString())) return true;
  for (const auto& d : m_dictionaries) {
    auto enc = d->encode(word);
    // A word the encoding cannot express is no match here, but a later dictionary may still accept
    // it: "ł" has no place in ISO 8859-1.
    if (enc && d->hunspell->spell(*enc)) return true;
  }
  return false;
}

// Does not test whether the word is already correct; that is left to check().
QStringList spell_checker::suggest(QStringView word) const {
  QStringList out;
  if (!has_letter(word)) return out;
  for (const auto& d : m_dictionaries) {
    auto enc = d->encode(word);
    if (!enc) continue;
    for (const auto& s : d->hunspell->suggest(*enc)) {
      auto text = d->decode(s);
      // The first dictionary to offer a word fixes its place: A, B from one and B, C from the next
      // give A, B, C.
      if (text && !out.contains(*text)) out.push_back(*text);
    }
  }
  return out;
}

void spell_checker::set_enabled(bool on) {
  if (on == m_enabled) return;
  m_enabled = on;
  rehighlight_all();
}

QSyntaxHighlighter* spell_checker::attach(QTextDocument* document) {
  if (!document) return nullptr;
  // Forgets highlighters that died with their documents; the loop below relies on it, as it uses
  // the pointers without a test.
  std::erase_if(m_highlighters, [](const QPointer<spell_highlighter>& h) { return h.isNull(); });
  // An editor attaches each time it shows the document again (a letter per party in one
  // document): the highlighter it has is checked anew, no second one is stacked on it.
  for (const auto& h : m_highlighters)
    if (h->document() == document) {
      h->rehighlight();
      return h;
    }
  auto* h = new spell_highlighter(document, this);
  // A guarded pointer, not ownership: it turns null when the document deletes the highlighter.
  m_highlighters.emplace_back(h);
  h->rehighlight();  // at once, not on Qt's next event round
  return h;
}

// Null entries are skipped here and stay in the list until the next attach().
void spell_checker::rehighlight_all() {
  for (auto& h : m_highlighters)
    if (h) h->rehighlight();
}

}  // namespace kit::text
