#include "kit/collate.h"

#include <unicode/ucol.h>

#include <climits>
#include <cstdlib>

namespace kit {

namespace {

// Made once; ICU allows one collator to be used by several threads while nobody changes it.
const UCollator* polish_collator() {
  static const UCollator* c = [] {
    UErrorCode e = U_ZERO_ERROR;
    UCollator* u = ucol_open("pl", &e);
    if (U_FAILURE(e)) return static_cast<UCollator*>(nullptr);
    ucol_setAttribute(u, UCOL_NUMERIC_COLLATION, UCOL_ON, &e);
    return U_FAILURE(e) ? nullptr : u;
  }();
  return c;
}

int32_t length(std::string_view s) { return s.size() > INT_MAX ? INT_MAX : static_cast<int32_t>(s.size()); }

}  // namespace

int compare_pl(std::string_view a, std::string_view b) {
  if (const UCollator* c = polish_collator()) {
    UErrorCode e = U_ZERO_ERROR;
    const UCollationResult r = ucol_strcollUTF8(c, a.data(), length(a), b.data(), length(b), &e);
    if (U_SUCCESS(e) && r != UCOL_EQUAL) return r == UCOL_LESS ? -1 : 1;
  }
  const int r = a.compare(b);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

}  // namespace kit
