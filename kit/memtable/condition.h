#pragma once
// Row conditions: the table's filter texts and the WHERE part of the SQL statements run natively.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/memtable/table.h"

namespace kit::mem {

/// filter: a trailing "*" in a quoted literal with "=" or "like" means "starts with", "= null" tests NULL,
///         a NULL cell differs ("<>") from every value.
/// sql:    "is [not] null", LIKE with "%" and "_" (ASCII letters without case), NULL compares to nothing.
enum class dialect { filter, sql };

/// Deepest nesting of parentheses and "not" a condition may have; chains of "and"/"or" of any
/// length are flat.
inline constexpr unsigned max_condition_depth = 100;

class condition {
 public:
  /// Parses a condition over the fields; nullopt when the text does not parse, names an
  /// unknown field or nests deeper than max_condition_depth.
  static std::optional<condition> parse(std::string_view text, const std::vector<field_def>& fields, dialect d);
  bool matches(const std::vector<value>& cells) const;

  struct node;
  condition(condition&&) noexcept;
  condition& operator=(condition&&) noexcept;
  ~condition();

 private:
  condition();
  std::unique_ptr<node> m_root;
};

// --- tokens shared with the SQL statements ---
struct token {
  enum kind { end, ident, number, text, op, lparen, rparen, comma, bad } type = end;
  std::string s;  ///< identifier (unquoted), literal text (unescaped), number text or operator
};

/// Splits SQL-ish text into tokens: identifiers ([x] and "x" quoted too), numbers, 'texts' ('' is a quote),
/// operators = <> != < > <= >= and punctuation.
std::vector<token> tokenize(std::string_view text);

}  // namespace kit::mem
