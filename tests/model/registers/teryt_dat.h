#pragma once
// A small TERYT base (teryt.dat, the table "obreby" as the options dialog builds it) for the
// picker's tests: precincts of the national list by their identifiers, with the names the list
// gives them, and precincts of a test's own.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "kit/db/connection.h"
#include "kit/io/codepage.h"
#include "support/test_support.h"

namespace dira::test {

struct obreb_bazy {
  std::string id_obr, nazwa_obr;
  std::string nazwa_woj, nazwa_pow, nazwa_gmi, jedn_ewid;
};

/// The national list's names of these precincts ("WWPPGG_R.OOOO;name" lines, Windows-1250).
inline std::vector<obreb_bazy> z_listy_krajowej(const std::vector<std::string>& ids) {
  const std::string lista = kit::io::to_utf8(read_file(shared_data("teryt/obreby.csv")), kit::io::codepage::cp1250);
  std::map<std::string, std::string> nazwy;
  size_t p = 0;
  while (p < lista.size()) {
    size_t k = lista.find('\n', p);
    if (k == std::string::npos) k = lista.size();
    std::string w = lista.substr(p, k - p);
    if (!w.empty() && w.back() == '\r') w.pop_back();
    if (const auto s = w.find(';'); s != std::string::npos) nazwy[w.substr(0, s)] = w.substr(s + 1);
    p = k + 1;
  }
  std::vector<obreb_bazy> out;
  for (const auto& id : ids) {
    EXPECT_TRUE(nazwy.contains(id)) << id;
    out.push_back({id, nazwy[id]});
  }
  return out;
}

/// Writes the base; the level codes are the identifier's first 2, 4, 6 and 8 characters.
inline void zapisz_teryt_dat(const std::filesystem::path& plik, const std::vector<obreb_bazy>& obreby) {
  auto c = kit::db::connection::open(plik);
  ASSERT_TRUE(c);
  ASSERT_TRUE((*c)->exec(
      "CREATE TABLE obreby (id INTEGER PRIMARY KEY AUTOINCREMENT, kod_woj text, nazwa_woj text, kod_pow text, "
      "nazwa_pow text, kod_gmi text, nazwa_gmi text, jedn_ewid text, kod_obr text, nazwa_obr text, id_obr text, "
      "kod_pow2 text, kod_gmi2 text, kod_jed text)"));
  auto st = (*c)->prepare("INSERT INTO obreby VALUES (NULL,?,?,?,?,?,?,?,?,?,?,?,?,?)");
  for (const auto& o : obreby) {
    const auto cz = [&](size_t n) { return o.id_obr.substr(0, std::min(n, o.id_obr.size())); };
    const std::string kod_obr = o.id_obr.size() > 9 ? o.id_obr.substr(9) : std::string();
    st.reset();
    ASSERT_TRUE(st.bind_all({cz(2), o.nazwa_woj, o.id_obr.substr(2, 2), o.nazwa_pow, o.id_obr.substr(4, 2), o.nazwa_gmi,
                             o.jedn_ewid, kod_obr, o.nazwa_obr, o.id_obr, cz(4), cz(6), cz(8)}));
    ASSERT_EQ(st.step(), kit::db::step_result::done);
  }
}

}  // namespace dira::test
