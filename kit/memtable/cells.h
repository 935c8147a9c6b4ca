#pragma once
// Cell conversion and ordering shared by the table, its filters, the SQL engine and persistence.

#include <optional>
#include <string>
#include <string_view>

#include "kit/memtable/table.h"
#include "kit/utf8.h"

namespace kit::mem::cells {

/// ASCII-case-insensitive equality of names.
using kit::same_name;

/// Converts a value to what a column of the type holds: int64 for integer kinds, double,
/// bool, std::string for text and memo, date_time for dates, blob. "" and failed reads give NULL.
value convert(const value& v, ftype t);

/// Cuts a text to at most n characters (UTF-8 code points); n <= 0 leaves it whole.
void cut_to_chars(std::string& s, int n);

/// Orders two cells of one column: NULL first, numbers numerically, texts byte-wise
/// (or with letters folded to lower case when nocase). Returns <0, 0, >0.
int compare(const value& a, const value& b, bool nocase = false);

/// Folds a UTF-8 text to lower case (ASCII, Latin-1 and Latin Extended-A letters).
std::string fold(std::string_view s);

/// Compares texts with letters folded, without building the folded copies.
int compare_nocase(std::string_view a, std::string_view b);

/// Cell text as the table shows it: dates "yyyy-mm-dd", date-times "yyyy-mm-ddThh:mm:ss", times "hh:mm:ss".
std::string text(const value& v, ftype t);

std::optional<int64_t> parse_int(std::string_view s);
std::optional<double> parse_double(std::string_view s);  ///< "," or "." as the decimal separator
/// "yyyy-mm-dd", optionally followed by "T" or " " and "hh:mm[:ss[.fff]]"; also "hh:mm[:ss]" alone.
std::optional<date_time> parse_date(std::string_view s);

/// LIKE: % any run, _ one character (when one_char_wild); letters without case when nocase.
bool like(std::string_view text, std::string_view pattern, bool nocase, bool one_char_wild = true);

}  // namespace kit::mem::cells
