#pragma once
// What an import of transactions (from an RCN GML file or the server) leaves in the working
// file: the precinct found from the transaction's premises, buildings and parcels, and the rows
// added once however often the same file is read.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/db/store.h"
#include "kit/value.h"

namespace dira {

/// The precinct of a transaction (13 characters, "141201_1.0001") from the identifiers of its
/// premises, buildings and parcels offered in that order: an identifier longer than 12
/// characters replaces the one before until one names both a commune and a precinct (characters
/// 5-6 and 10-13 not zero), which then stays. Without such an identifier the precinct is empty.
class teryt_transakcji {
 public:
  void zaproponuj(std::string_view identyfikator);
  const std::string& teryt() const { return m_teryt; }

 private:
  std::string m_teryt;
  bool m_pewny = false;
};

/// Adds the rows of ObjRCN to the working file in transactions of 16384 rows, each with Woj,
/// Pow and Gmi from its Teryt and, without a GML_id, its TId in its place. A row whose GML_id
/// the file (or an earlier row of the same call) already holds is left out, so reading a file
/// again adds nothing. The number of rows added; an error when the file refused them (rows of
/// transactions committed before stay).
kit::result<int64_t> zapisz_transakcje(kit::db::store& plik, std::vector<kit::db::record>& transakcje);

}  // namespace dira
