#pragma once
// Spell checking over Hunspell: any number of dictionaries (an .aff/.dic pair each, in whatever
// encoding its SET line names) plus a user dictionary file of accepted words.
// Owned by its caller and used from the GUI thread only; highlighters made by attach() are
// owned by their documents and fall silent when the checker goes first.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "kit/value.h"

class QSyntaxHighlighter;
class QTextDocument;

namespace kit::text {

class spell_highlighter;

/// An .aff/.dic pair sharing one stem ("pl_PL" for pl_PL.aff and pl_PL.dic).
struct dictionary_files {
  std::filesystem::path aff, dic;
  std::string stem() const { return dic.stem().string(); }
};

/// kit::error::code of a dictionary that cannot be used.
enum class dictionary_fault { unreadable = 1, damaged, unknown_encoding };

/// The folders where Debian and other distributions install Hunspell dictionaries.
std::vector<std::filesystem::path> system_dictionary_dirs();

/// The pair named `stem` in the first of `dirs` that holds both files; nullopt when none does.
std::optional<dictionary_files> find_dictionary(std::string_view stem,
                                                std::span<const std::filesystem::path> dirs);

/// Every pair in one folder (not its subfolders), sorted by stem; an .aff without its .dic
/// (or the other way round) is not a pair. Empty when the folder is missing.
std::vector<dictionary_files> dictionaries_in(const std::filesystem::path& dir);

class spell_checker {
 public:
  spell_checker();
  ~spell_checker();
  spell_checker(const spell_checker&) = delete;
  spell_checker& operator=(const spell_checker&) = delete;

  // --- dictionaries ---
  /// Loads one pair. Fails, leaving the checker as it was, when a file is missing or
  /// unreadable, the .dic does not start with its word count, or the encoding is unknown.
  /// A pair already loaded (same files) is accepted again without a second copy.
  kit::result<void> add_dictionary(const dictionary_files& files);
  /// Loads every pair of `dir` except the stems in `skip` (compared without case).
  /// Returns the stems loaded and one error per pair that failed.
  struct folder_outcome {
    std::vector<std::string> loaded;
    std::vector<kit::error> failed;
  };
  folder_outcome add_folder(const std::filesystem::path& dir, std::span<const std::string> skip = {});
  /// Stems of the loaded dictionaries, in loading order.
  std::vector<std::string> dictionaries() const;
  /// Drops every dictionary and the user words (the user dictionary file stays as it is).
  void clear();

  // --- user dictionary ---
  /// Reads the user dictionary (one UTF-8 word per line; a missing file is an empty one) and
  /// remembers the file so that add_user_word() appends to it. Fails when it cannot be read.
  kit::result<void> open_user_dictionary(const std::filesystem::path& file);
  /// Accepts the word from now on and appends it to the user dictionary file (the folder is
  /// made when missing). false when the word is blank or could not be written; the word is
  /// still accepted for this session in the latter case.
  bool add_user_word(const QString& word);
  const std::set<QString>& user_words() const { return m_user_words; }

  // --- checking ---
  /// true when a loaded dictionary or the user dictionary accepts the word, when the word has
  /// no letter (numbers, punctuation), and when no dictionary is loaded (nothing to judge by).
  bool check(QStringView word) const;
  /// Corrections from every dictionary in loading order, without repeats, in UTF-8.
  QStringList suggest(QStringView word) const;

  // --- switching and documents ---
  /// Whether as-you-type underlining is on; check() and suggest() answer either way.
  bool enabled() const { return m_enabled; }
  void set_enabled(bool on);
  /// Underlines the document's misspelt words; the highlighter belongs to the document. A
  /// document attached before keeps its one highlighter, checked again.
  QSyntaxHighlighter* attach(QTextDocument* document);

 private:
  struct dictionary;
  void rehighlight_all();

  std::vector<std::unique_ptr<dictionary>> m_dictionaries;
  std::set<QString> m_user_words;
  std::filesystem::path m_user_file;
  bool m_enabled = true;
  std::vector<QPointer<spell_highlighter>> m_highlighters;
};

}  // namespace kit::text
