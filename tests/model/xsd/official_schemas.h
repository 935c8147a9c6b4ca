#pragma once
// The official 2021 schemas of the shared data folder, read once for the whole test binary.

#include "kit/memtable/table.h"

/// txsd as the program builds it from the data folder (no opcje.ini: the default choice).
const kit::mem::table& official_txsd();
