#pragma once
// For kit code that works on RapidJSON values directly: the one way to read outside text into
// a rapidjson::Document, with the nesting limit of kit::json.

#include <string_view>

#include <rapidjson/document.h>

#include "kit/json/doc.h"

namespace kit::json {

/// Parses text into d (full-precision numbers, no recursion in the reader); false when the
/// text is no JSON or nests deeper than max_depth. d is null after a failure.
bool parse_into(rapidjson::Document& d, std::string_view text, unsigned depth_limit = max_depth);

}  // namespace kit::json
