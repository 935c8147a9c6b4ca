#pragma once
// ISO 8601 dates without zone (local time) and GUID texts.

#include <optional>
#include <string>
#include <string_view>

#include "kit/value.h"

namespace kit::json {

enum class iso_form {
  extended_seconds,  // "2024-03-09T14:05:00"
  basic,             // "20240309T140500"
  date,              // "2024-03-09"
};

/// Reads "YYYY-MM-DD", "YYYY-MM-DDThh:mm[:ss[.fff]]" or basic "YYYYMMDD[Thhmm[ss]]" as local time;
/// anything else, or a field out of range (month 13, 31 April, hour 24), gives nullopt.
std::optional<date_time> parse_iso8601(std::string_view text);

/// The date in the given form, rounded to the whole second; "" for no date.
std::string format_iso8601(date_time d, iso_form form = iso_form::extended_seconds);

/// The local clock now, to the millisecond.
date_time now_local();

inline bool no_date(date_time d) { return d.days < 100; }

/// A random (version 4) GUID: 36 upper-case hex characters with dashes, no braces.
std::string new_guid();
/// The name-based (version 5, SHA-1) GUID of a name within a namespace GUID (its text form):
/// the same name always gives the same GUID. 36 lower-case hex characters with dashes; empty
/// when the namespace is no GUID.
std::string name_guid(std::string_view namespace_guid, std::string_view name);

/// Days since 1899-12-30 of a civil date (proleptic Gregorian); no range checks.
int64_t days_from_civil(int year, int month, int day);

}  // namespace kit::json
