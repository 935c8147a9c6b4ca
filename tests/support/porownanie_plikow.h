#pragma once
// Two SQLite files compared as a survey's state: the schema (every table, index, view and
// trigger as stored) and every table's rows in key order, sqlite_sequence's counters among them.

#include <filesystem>
#include <string>
#include <vector>

namespace dira::test {

/// What differs between the files `a` and `b`, a line per difference ("" when they hold the
/// same); `tabele` limits the comparison to those tables (their schema entries and rows).
/// Collations the files name but this process lacks compare bytes: the comparison reads, it
/// does not sort by them.
std::string roznice_plikow(const std::filesystem::path& a, const std::filesystem::path& b,
                           const std::vector<std::string>& tabele = {});

}  // namespace dira::test
