#pragma once
// Small stateless conversions between texts, numbers, dates and field values.
// None of them throws on ill-formed input: the neutral value named beside each
// function (empty text, 0, -1, false, or the text unchanged) comes back instead.
// Texts are UTF-8; "space" means U+0020 only.

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "common/brak_wartosci.h"
#include "kit/value.h"

namespace dira {

// --- cutting lists and texts ---

/// Cuts the part before the first `sep` off `text` and returns it untrimmed; `text` keeps what
/// follows, trimmed of spaces (empty when `sep` is missing or last).
std::string wytnij_token(std::string& text, char sep);
/// As wytnij_token with a separator of any length; an empty separator takes the whole text.
std::string wytnij_token_txt(std::string& text, std::string_view sep);
/// Cuts what follows the last `sep`; `text` keeps what precedes it. Without `sep` the whole
/// text is returned and `text` stays as it was.
std::string wytnij_ostatni(std::string& text, char sep);
/// The part of `text` before the first `c` (the whole text when `c` does not occur).
std::string przed_znakiem(std::string_view text, char c);
/// The value after `key` (written with its trailing blank, e.g. "-exp ") in a command line:
/// a double-quoted value without its quotes, else the word up to the next space; "" without key.
std::string param_wartosc(std::string_view key, std::string_view text);

// --- quoting ---

/// A text as a JavaScript string literal in JSON form (quotes, backslashes, control
/// characters and the two Unicode line separators escaped): for a page's scripts and for the
/// JSON a page's data is stored as.
std::string literal_js(std::string_view tekst);

// --- trimming and cleaning ---

std::string obetnij_spacje(std::string_view text);
/// Without leading and trailing CR, LF and tabs (spaces stay).
std::string obetnij_crlf(std::string_view text);
std::string bez_spacji(std::string_view text);
std::string bez_zer_wiodacych(std::string_view text);
/// "12.500" -> "12.5", "12.000" -> "12", "0" -> ""; a text without "." is returned unchanged.
std::string bez_zer_koncowych(std::string_view text);
std::string tylko_cyfry(std::string_view text);
std::string tylko_cyfry2(std::string_view text);

// --- field values to plain values ---

/// "" for NULL, else the value as text.
std::string var_txt(const kit::value& v);
/// -1 for NULL; a text is read as txt_int reads it.
int var_int(const kit::value& v);
/// 0 for NULL; a text is read as txt_float reads it.
double var_float(const kit::value& v);
/// "" for NULL, else "TAK" or "NIE"; "" also for a value that has no truth value (a word, a blob).
std::string var_tak_nie(const kit::value& v);

// --- texts to numbers, booleans and dates ---

/// The integer in the text (leading spaces and a sign allowed); 0 for anything else.
int txt_int(std::string_view text);
/// True when txt_int would read an integer from the text (not merely return 0).
bool txt_jest_int(std::string_view text);
/// The number in the text after its first "," became "."; 0 when the text is not a number.
double txt_float(std::string_view text);
/// "TAK" for "true", "NIE" for "false" (ASCII case ignored), else "".
std::string txt_tak_nie(std::string_view text);
/// How kat_z_gml reads an angle.
struct opcje_kata {
  bool zapis_wprost = false;  ///< the file's schema writes angles as they stand (the schema's codec says)
  bool direct = false;        ///< ... and the angle is taken so
  bool negate = false;   ///< ... and negated
};
/// A label angle from a GML file: with `zapis_wprost` and `direct` the number itself (negated
/// on `negate`), otherwise (number - 90) degrees in radians.
double kat_z_gml(std::string_view text, opcje_kata o);
/// "yyyy-mm-dd" (characters 5 and 8 unchecked); 0 days when no valid date.
kit::date_time txt_data_iso(std::string_view text);
/// As txt_data_iso, else "dd-mm-yyyy"; 0 days when neither fits.
kit::date_time txt_data(std::string_view text);
/// True for a valid date in 1900..3100, "dd-mm-yyyy" when the fifth character is a digit,
/// else "yyyy-mm-dd".
bool data_txt_ok(std::string_view text);

// --- values to texts ---

/// Fixed notation with `decimals` digits after ".", at most 15 significant digits;
/// "" above 1e19 (no value).
std::string liczba_txt(double number, int decimals);
/// "" below day 100. Layout 2 "yyyy-mm-dd", 3 "dd-mmm-yyyy" (Polish month abbreviation),
/// 9 the Polish short date "dd.mm.yyyy", anything else "dd-mm-yyyy".
std::string data_txt(kit::date_time date, int layout);
/// A random GUID: 36 upper-case characters in groups 8-4-4-4-12, no braces.
std::string nowy_guid();
/// The whole content of a stream, byte for byte.
std::string stream_na_txt(std::istream& stream);
/// The integers of a comma list, distinct and ascending, joined by ", "; the text unchanged
/// when an item is not an integer; "" for blank text.
std::string sortuj_liczby_txt(std::string_view text);

// --- days since 1899-12-30 ---

/// The day count of a calendar date, or nothing when the date does not exist (year 1..9999).
std::optional<double> data_z_czesci(int year, int month, int day);

}  // namespace dira
