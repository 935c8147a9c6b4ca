#pragma once
// The storeys above ground of every building of a project, as its attributes hold them.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kit/db/store.h"

namespace dira {

/// (row id, the storey text) of each building (EGB_Budynek) in one select; "" where the building
/// names none. Nothing when the select failed.
std::vector<std::pair<int64_t, std::string>> kondygnacje_nadziemne(kit::db::store& db);

}  // namespace dira
