#pragma once
// A project of real GML files in a temporary folder and its context (k()), for the extract
// tests.

#include <filesystem>
#include <memory>
#include <vector>

#include "common/kontekst.h"
#include "kit/db/store.h"
#include "support/test_support.h"

namespace dira::test {

class projekt_wypisu {
 public:
  explicit projekt_wypisu(const std::vector<std::filesystem::path>& gml);
  ~projekt_wypisu();
  kit::db::store* db() { return m_db.get(); }
  const kontekst& k() const { return m_k; }
  const temp_dir& katalog() const { return m_dir; }
  /// Row id of the parcel idd; 0 when none.
  int dzialka(const std::string& idd);
  std::vector<std::string> identyfikatory();

 private:
  temp_dir m_dir;
  std::unique_ptr<kit::db::store> m_db;
  kontekst m_k;
};

/// The output of a command.
std::string wyjscie(const std::string& cmd);
/// xmllint --xpath on a file: the result text ("" when nothing matches).
std::string xpath(const std::filesystem::path& file, const std::string& expr);

}  // namespace dira::test
