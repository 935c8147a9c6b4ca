/*
 * Runs a Python script on a project's database file and turns what it prints into lines a test can
 * compare. The fixture closes the project before each run of the script and opens it again
 * afterwards, first to edit the buildings and later to read the expected changes. linia_wzde
 * writes the program's own record in the script's tab-separated layout, so both sides compare as
 * plain strings.
 */
#pragma once
// The county's project with a later state of its buildings made by a Python edit
// (tests/registers/dane/wzde_budynkow.py), and the records of the list of changes that script
// reads from the file with sqlite3 alone.

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "registers/budynki_wzde.h"
#include "tests/registers/projekt_gml.h"

namespace dira::test {

// Takes standard output only; when popen fails the result is an empty string.
inline std::string uruchom_wzde(const std::string& polecenie) {
  std::string out;
  if (FILE* f = ::popen(polecenie.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    ::pclose(f);
  }
  return out;
}

inline std::string skrypt_wzde() { return std::string(DIRA_SOURCE_DIR) + "/tests/registers/dane/wzde_budynkow.py"; }

// Puts "|" for each CRLF, so "a\r\nb" becomes "a|b" and a value with such breaks stays on one line
// for linie_wzde, which splits at "\n".
inline std::string bez_crlf(std::string s) {
  for (size_t i = 0; (i = s.find("\r\n", i)) != std::string::npos;) s.replace(i, 2, "|");
  return s;
}

/// A record as the script prints it.
inline std::string linia_wzde(const rekord_wzde_budynku& r) {
  std::string l = std::to_string(r.id) + "\t" + r.gml_id + "\t" + r.lokalnyid;
  // The eleven fields of the old state come first, then the same eleven of the new one; the order
  // must match the script's columns.
  for (const auto* s : {&r.stary, &r.nowy})
    for (const auto* v : {&s->idb, &s->fuz, &s->lkn, &s->lkp, &s->pez, &s->puw, &s->pun, &s->ppb, &s->dob, &s->geo,
                          &s->idd})
      l += "\t" + bez_crlf(*v);
  return l + "\t" + r.kw + "\t" + r.jr_bud + "\t" + bez_crlf(r.adr) + "\t" + r.gmi;
}

inline std::vector<std::string> linie_wzde(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

class wzde_budynkow_projekt : public ::testing::Test {
 protected:
  void SetUp() override {
    p.zamknij();
    ASSERT_EQ(std::system(("python3 '" + skrypt_wzde() + "' edytuj '" + p.plik().string() + "'").c_str()), 0);
    p.otworz();
  }
  std::vector<std::string> oczekiwane(bool archiwum, bool zmiany, bool tylko) {
    p.zamknij();
    auto w = linie_wzde(uruchom_wzde("python3 '" + skrypt_wzde() + "' czytaj '" + p.plik().string() + "' " +
                           (archiwum ? "archiwum" : "warstwy") + " " + (zmiany ? "1" : "0") + " " + (tylko ? "1" : "0")));
    p.otworz();
    return w;
  }
  std::vector<int64_t> budynki() {
    std::vector<int64_t> ids;
    const auto t = p.db().execute_list("select id from Obj where typ='EGB_Budynek' order by id");
    for (const auto& w : t->rows) ids.push_back(std::get<int64_t>(w[0]));
    return ids;
  }
  // Built anew for each test, so SetUp edits a freshly loaded project every time.
  projekt_gml p{{powiat()}};
};

}  // namespace dira::test
