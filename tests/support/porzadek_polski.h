#pragma once
// The Polish order as ICU's own Python binding gives it (python3-icu of deps/apt.txt, Debian's
// interpreter): the expected order of the tests of lists read in order, taken from a peer and
// not from the program's comparator. Numbers inside texts by value, as the lists order them.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace dira::test {

/// `teksty` in ICU's Polish order with numeric collation; empty when the interpreter or its
/// binding cannot be run.
inline std::vector<std::string> porzadek_icu(const std::vector<std::string>& teksty) {
  temp_dir dir;
  std::string wejscie;
  for (const auto& t : teksty) wejscie += t + "\n";
  write_file(dir / "teksty.txt", wejscie);
  write_file(dir / "porzadek.py",
             "import sys, icu\n"
             "c = icu.Collator.createInstance(icu.Locale('pl_PL'))\n"
             "c.setAttribute(icu.UCollAttribute.NUMERIC_COLLATION, icu.UCollAttributeValue.ON)\n"
             "t = open(sys.argv[1], encoding='utf-8').read().split('\\n')[:-1]\n"
             "sys.stdout.write(''.join(x + '\\n' for x in sorted(t, key=c.getSortKey)))\n");
  std::string out;
  const std::string polecenie = "/usr/bin/python3 '" + (dir / "porzadek.py").string() + "' '" +
                                (dir / "teksty.txt").string() + "' 2>/dev/null";
  if (FILE* f = popen(polecenie.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    pclose(f);
  }
  std::vector<std::string> wynik;
  for (size_t a = 0, b; (b = out.find('\n', a)) != std::string::npos; a = b + 1) wynik.push_back(out.substr(a, b - a));
  return wynik;
}

}  // namespace dira::test
