#pragma once
// Ordered, duplicate-tolerant JSON documents over RapidJSON.
//
// A doc owns its values; a node is a cheap handle (two pointers) into a doc and stays valid
// while the doc lives, also when the doc is moved. Like an iterator, a node of a member or
// element is invalidated when its container gains or loses members (set that appends,
// remove, push_back, clear); the container's own node and nodes deeper down stay valid.
// Member lookups are
// ASCII-case-insensitive and return the first match, so repeated names keep their order.
// Not thread-safe: a doc and its nodes stay on one thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <rapidjson/fwd.h>

#include "kit/utf8.h"

namespace kit::json {

enum class kind { null, boolean, integer, real, string, array, object };

/// Deepest nesting of arrays and objects the readers accept. Our own documents stay far
/// below it; deeper text comes only from a fault or an attack, and every recursive walk
/// over a document (writing, copying) stays bounded by it.
inline constexpr unsigned max_depth = 256;

class doc;

/// A value inside a doc: null | bool | int | double | string | array | object.
class node {
 public:
  kind type() const;
  bool is_null() const;

  // --- object members and array elements ---
  /// Members (objects) or elements (arrays), duplicates counted; 0 for scalars.
  size_t size() const;
  /// Name and value of the i-th member of an object, in stored order (i < size()).
  std::string_view name(size_t i) const;
  node value(size_t i) const;
  /// First member whose name matches ASCII-case-insensitively; a null member gives a null node,
  /// an absent one (or a node that is no object) nullopt.
  std::optional<node> find(std::string_view name) const;
  /// The member exists and is not null.
  bool present(std::string_view name) const;
  /// Replaces the first match in place (→ false) or appends at the end (→ true). v is copied,
  /// it may belong to another doc. A node that is no object becomes an empty object first.
  bool set(std::string_view name, const node& v);
  bool set_text(std::string_view name, std::string_view v);
  bool set_int(std::string_view name, int64_t v);
  bool set_double(std::string_view name, double v);  // NaN and infinities are stored as null
  bool set_bool(std::string_view name, bool v);
  bool set_null(std::string_view name);
  /// Removes the first match; false when there is none.
  bool remove(std::string_view name);

  // --- arrays ---
  node at(size_t i) const;             // i < size()
  void push_back(const node& v);       // copies v; a node that is no array becomes an empty array first
  void push_back_text(std::string_view v);
  void clear();                        // empties an array or object

  // --- scalars ---
  std::optional<std::string> str() const;   // strings only
  std::optional<int64_t> as_int() const;    // integers, and doubles with an integral value in range
  std::optional<double> as_double() const;  // any number

  /// Compact JSON text of this value.
  std::string write(bool compact = true) const;

 private:
  friend class doc;
  node(rapidjson::Value* v, rapidjson::Document* d) : m_value(v), m_doc(d) {}
  rapidjson::Value* m_value;
  rapidjson::Document* m_doc;  // owner of the allocator
};

/// An owned JSON document. Moving a doc keeps its nodes valid.
class doc {
 public:
  /// "" / "null" / invalid JSON / nesting deeper than max_depth → nullopt; "{}" / "[]" →
  /// empty object / array.
  static std::optional<doc> parse(std::string_view utf8);
  static doc object();
  static doc array();

  doc(doc&&) noexcept;
  doc& operator=(doc&&) noexcept;
  ~doc();
  /// Deep copy.
  doc clone() const;

  node root();
  /// Member order as stored; no blanks when compact, else indented by two spaces.
  std::string write(bool compact = true) const;

 private:
  doc();
  std::unique_ptr<rapidjson::Document> m_doc;
};

/// Text of a value: a string as it is; integers in plain digits; doubles in the shortest
/// round-trip form, without exponent for 1e-6 <= |x| < 1e15, with decimal_sep; "true"/"false";
/// null as ""; arrays and objects as compact JSON.
std::string text_of(const node& n, char decimal_sep = '.');
/// Same for an absent member: "".
std::string text_of(const std::optional<node>& n, char decimal_sep = '.');

/// The double rule of text_of, for callers holding a bare number.
std::string number_text(double d, char decimal_sep = '.');

/// Appends text as a JSON string literal (quotes, escapes) for writers that build JSON text
/// directly, without a document.
void append_quoted(std::string& out, std::string_view text);

/// ASCII-case-insensitive equality (other bytes compared as they are).
using kit::same_name;

}  // namespace kit::json
