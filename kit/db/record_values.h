#pragma once
// Conversions between stored SQL values and record values (kit/db's own use).

#include "kit/db/connection.h"
#include "kit/db/schema.h"
#include "kit/value.h"

namespace kit::db::detail {

/// The record form of a stored value of a column of type t (bool, date_time, double ...).
value typed_value(value raw, col_type t);
/// The kind a result column of this type has.
col_kind kind_of(col_type t);
/// The record form of a value of a result column of this kind.
value value_of_kind(value raw, col_kind k);

}  // namespace kit::db::detail
