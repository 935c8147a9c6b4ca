#pragma once
// The county project the documents' tests attach files to: the exchange tests' project file or,
// in the "Serwer/" copies (DIRA_BAZA_TESTOW=serwer), the same rows copied into a served project
// worked in by the surveyors' role, which owns no table; and a query's answer as another reader
// of the project sees it: sqlite3 over the file, a connection of its own to the server.

#include <memory>
#include <optional>
#include <string>

#include "exchange/projekt_powiatu.h"
#include "kit/db/connection.h"
#include "kit/db/db_test_util.h"
#include "kit/db/store.h"
#include "model/project_model.h"
#include "model/projekt_serwera.h"
#include "support/pliki_pdf.h"
#include "support/projekt_testow.h"
#include "support/test_support.h"

namespace dira::test {

/// nullptr when the county or, in a "Serwer/" copy, the served project cannot be had.
inline kit::db::store* projekt_dokumentow() {
  if (!baza_testow_na_serwerze()) return projekt_powiatu();
  struct serwerowy {
    std::optional<kit::db::test::server_schema> schemat;
    std::unique_ptr<kit::db::store> db;
  };
  static const std::unique_ptr<serwerowy> s = [] {
    auto w = std::make_unique<serwerowy>();
    auto* plik = projekt_powiatu();
    if (kit::db::test::test_server().empty() || !plik) return w;
    // The county file is held open exclusively: its copy is what goes to the server.
    static temp_dir dir;
    const auto kopia = dir / "powiat.kk5";
    if (!plik->execute("vacuum into '" + kopia.string() + "'")) return w;
    w->schemat.emplace();
    const auto z = utworz_projekt_serwera(
        {kit::db::test::test_server(), w->schemat->name(), kopia, {kit::db::test::surveyor_role}});
    EXPECT_TRUE(z.ok) << z.tekst;
    if (!z.ok) return w;
    if (auto c = w->schemat->open_as_surveyor()) w->db = std::make_unique<kit::db::store>(std::move(c), model_projektu());
    return w;
  }();
  return s->db.get();
}

/// The first row of `sql` over the project, its columns parted by '|', as another reader reads
/// it; "" when there is none.
inline std::string odczyt_obok(kit::db::store& db, const std::string& sql) {
  if (!db.db().is_server()) {
    std::string q = "'";
    for (const char z : sql) q += z == '\'' ? std::string("'\\''") : std::string(1, z);
    std::string s = command_output("sqlite3 " + quoted(db.db().file()) + " " + q + "'");
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
  }
  auto c = kit::db::test::owner_of(db.db());
  if (!c) return {};
  auto st = c->prepare(sql);
  if (!st.valid() || st.step() != kit::db::step_result::row) return {};
  std::string s;
  for (int i = 0; i < st.column_count(); ++i) s += (i ? "|" : "") + kit::to_text(st.column(i));
  return s;
}

}  // namespace dira::test
