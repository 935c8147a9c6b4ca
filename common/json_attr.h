#pragma once
// Single members of the JSON documents of stored objects (Attr, Links) and of option sets.
// A missing document (nullptr), a missing member and a member holding null all give the
// reader's "not present" answer; nothing throws.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kit/json/doc.h"
#include "kit/value.h"


namespace dira {

/// The member's text: a string as it is, a number in digits with ".", "True"/"False", an array
/// or object as its JSON text; "" when not present.
std::string json_txt(std::string_view name, const kit::json::doc* document);
/// The text read as a decimal integer; 0 when not present or not an integer.
int json_int(std::string_view name, const kit::json::doc* document);
/// As json_int, with nothing for "not present" and "not an integer".
std::optional<int> json_int_var(std::string_view name, const kit::json::doc* document);
/// The text, its first "," made ".", read as a number; nothing when not present or not a number.
std::optional<double> json_float(std::string_view name, const kit::json::doc* document);
/// "true"/"false" in any case; nothing for other texts or when not present.
std::optional<bool> json_bool_var(std::string_view name, const kit::json::doc* document);
/// Booleans as they are, numbers true when not 0, texts as json_bool_var; false otherwise.
bool json_bool(std::string_view name, const kit::json::doc* document);
/// A date from "yyyy-mm-dd" (a time or zone after the day is ignored); nothing when none.
std::optional<kit::date_time> json_data_var(std::string_view name, const kit::json::doc* document);

/// Sets the member: replaced in place (false) or appended at the end (true, also when it held
/// null); a missing document is left alone (true). Dates are stored as ISO text.
bool json_ustaw(std::string_view name, kit::json::doc* document, const kit::value& value);


}  // namespace dira
