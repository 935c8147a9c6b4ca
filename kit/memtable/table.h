#pragma once
// Memory tables: typed columns, named indexes, a current row, editing, search and text filters.
// A table lives on the thread that made it. Views (grids) watch it through observers.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kit/value.h"

namespace kit::mem {

enum class ftype { autoinc, int32, int64, text /*size*/, memo, float64, boolean, date, date_time, time, blob };

struct field_def {
  std::string name;
  ftype type = ftype::text;
  int size = 0;  ///< characters of a text column; 0 = unbounded
};

struct index_def {
  std::string name;
  std::string fields;  ///< "idr;typ" (";" or "," between names)
  bool unique = false, primary = false, descending = false, nocase = false;
};

/// A row's lasting identity: stays valid while the row exists, whatever the order or filter.
struct bookmark {
  uint64_t id = 0;
  bool valid() const { return id != 0; }
  friend bool operator==(const bookmark&, const bookmark&) = default;
};

struct locate_opts {
  bool case_insensitive = false;
  bool partial = false;  ///< text starts with the value
};

enum class text_encoding { utf8, cp1250 };

struct csv_opts {
  char sep = ';';
  char quote = '"';
  bool header = true;                           ///< a line of field names
  text_encoding encoding = text_encoding::utf8;
  bool definitions = false;                     ///< first line "name:type:size" per field; rebuilds the table
};

/// What a watching view is told.
enum class change {
  reset,      ///< rows, order, filter or structure changed: read everything again
  cursor,     ///< only the current row moved
};

class table {
 public:
  table();
  ~table();
  table(table&&) noexcept;
  table& operator=(table&&) noexcept;
  table(const table&) = delete;
  table& operator=(const table&) = delete;

  // --- definition and state ---
  /// Replaces the columns and indexes; closes the table.
  void define(std::vector<field_def> fields, std::vector<index_def> indexes = {});
  void clear_definitions();
  void create();  ///< opens empty with the current definitions
  void open();    ///< as create when closed; nothing when open
  void close();   ///< drops the rows
  bool active() const;
  void empty();   ///< drops the rows, keeps the structure
  /// Adds a column at the end, also on an open table (existing rows get NULL).
  void add_field(field_def f);
  /// Adds an index, also on an open table; false when a field is unknown or the name is taken.
  bool add_index(index_def d);
  int field_count() const;
  const field_def& field(int i) const;
  const std::vector<field_def>& fields() const;
  const std::vector<index_def>& indexes() const;
  int find_field(std::string_view name) const;  ///< ASCII-case-insensitive, -1 if none

  // --- cursor over the filtered view in the current order ---
  bool first();
  bool next();
  bool prior();
  bool last();
  bool eof() const;
  bool bof() const;
  int rec_no() const;        ///< 1-based; 0 when the view is empty
  bool set_rec_no(int n);    ///< moves to the n-th row of the view (1-based)
  int record_count() const;  ///< rows after the filter
  bookmark get_bookmark() const;
  bool go_to(bookmark b);  ///< false when the row is gone or filtered out

  // --- editing ---
  /// Starts a new row (posting an edit in progress first).
  void append();
  /// Starts editing the current row; nothing when the view is empty.
  void edit();
  /// Writes the row: cuts texts to size, numbers autoinc fields, checks unique indexes.
  /// False (the row stays in edit) when before_post refuses or a unique key repeats.
  bool post();
  void cancel();
  /// Deletes the current row; the cursor stays on the row that followed it.
  bool remove();
  bool editing() const;

  value get(std::string_view f) const;
  value get(int field_index) const;
  /// Sets a cell of the row being edited (starting an edit of the current row when browsing).
  /// The value is converted to the field's type: "" gives NULL, numbers parse from text.
  void set(std::string_view f, const value& v);
  void set(int field_index, const value& v);
  std::string as_text(std::string_view f) const;
  int64_t as_int(std::string_view f) const;
  double as_float(std::string_view f) const;
  bool is_null(std::string_view f) const;
  /// A cell of the n-th row of the view (0-based), without moving the cursor.
  value cell(int view_row, int field_index) const;

  // --- order and search ---
  void set_index_name(std::string_view name);        ///< "" = insertion order
  void set_index_fields(std::string_view fields);    ///< "kw;sort;sort2"; "" = insertion order
  std::string index_name() const;
  /// No index upkeep (bulk load); unique keys are not checked meanwhile. Each index keeps its
  /// last order: new rows go to its end, edited rows keep their place, so a walk in index order
  /// may change the keys of the rows it walks. find_key still finds by key (the first match shown).
  void disable_indexes();
  void enable_indexes();   ///< upkeep again; indexes out of key order sort once, the cursor keeps its row
  void update_indexes();   ///< rebuilds every index in one sort each, the cursor keeps its row
  /// First row of the view, in the current order, whose fields match; moves the cursor.
  bool locate(std::string_view fields, const std::vector<value>& values, locate_opts opts = {});
  /// First row of the view with this key (or key prefix) on the current index; moves the cursor.
  bool find_key(const std::vector<value>& key);

  // --- filter ---
  /// Sets the filter text (grammar in table.cpp's filter parser); false and no change when it does not parse.
  bool set_filter(std::string_view expr);
  void set_filtered(bool on);
  bool filtered() const;
  std::string filter() const;

  // --- controls, hooks ---
  void disable_controls();  ///< nested; observers hear nothing until the outermost enable
  void enable_controls();   ///< the outermost one sends one reset
  bool controls_disabled() const;
  using observer = std::function<void(table&, change)>;
  int add_observer(observer o);  ///< returns an id for remove_observer
  void remove_observer(int id);

  std::function<bool(table&)> before_post, before_delete;
  std::function<void(table&)> after_delete, after_scroll;
  int tag = 0;

  // --- persistence ---
  bool save_csv(const std::filesystem::path& file, csv_opts opts = {}) const;
  bool load_csv(const std::filesystem::path& file, csv_opts opts = {});
  bool save_file(const std::filesystem::path& file) const;  ///< own JSON format, data/README.md
  bool load_file(const std::filesystem::path& file);

  struct impl;

 private:
  friend class sql_engine;
  void notify(change c);
  void scrolled();
  /// Posts a pending edit; false when the post fails and the cursor must stay.
  bool leave_edit();
  /// Puts the cursor on position i of the synced view and tells the observers.
  bool move_to(size_t i, bool bof = false, bool eof = false);
  std::unique_ptr<impl> m;
};

/// A table's controls held off for a scope (a reload, say), so that its watchers hear one reset.
class controls_off {
 public:
  explicit controls_off(table& t) : m_t(t) { m_t.disable_controls(); }
  ~controls_off() { m_t.enable_controls(); }
  controls_off(const controls_off&) = delete;
  controls_off& operator=(const controls_off&) = delete;

 private:
  table& m_t;
};

/// Name of a field type as the own file and CSV definitions write it ("text", "int32" ...).
std::string_view type_name(ftype t);
bool type_from_name(std::string_view name, ftype& out);

}  // namespace kit::mem
