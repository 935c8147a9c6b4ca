#!/usr/bin/env python3
"""tools/sprawdz_programy.py on small trees: a fixture file that starts a program, the
packages listed and the list of programs; the faults it must tell (by hand, from the fixture
and Debian's own packages) and a tree it must pass."""
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SKRYPT = Path(__file__).resolve().parents[2] / "tools" / "sprawdz_programy.py"


def sprawdz(pliki, apt, programy):
    """The check's exit code and output on a tree of `pliki` ({path: text})."""
    with tempfile.TemporaryDirectory() as d:
        korzen = Path(d)
        for sciezka, tekst in pliki.items():
            (korzen / sciezka).parent.mkdir(parents=True, exist_ok=True)
            (korzen / sciezka).write_text(tekst)
        (korzen / "deps").mkdir(exist_ok=True)
        (korzen / "deps" / "apt.txt").write_text("\n".join(apt) + "\n")
        (korzen / "deps" / "programy.txt").write_text("# programs\n" + "".join(p + "\n" for p in programy))
        r = subprocess.run([sys.executable, str(SKRYPT), "--korzen", str(korzen)], capture_output=True, text=True)
        return r.returncode, r.stdout + r.stderr


SQLDIFF_SH = {"tests/x/porownaj.sh": "#!/bin/sh\nsqldiff --table stan a.kk5 b.kk5 | wc -l\n"}
SQLDIFF_CPP = {"tests/x/stan_test.cpp": '#include <cstdlib>\nint main() {\n'
                                        '  return std::system(("sqldiff --table stan \'" + a + "\' \'" + b + "\'").c_str());\n}\n'}
XMLLINT_CPP = {"tests/x/gml_test.cpp": '#include "kit/io/process.h"\nvoid f() {\n'
                                       '  kit::io::run("xmllint", {"--noout", "a.gml"}, std::nullopt, true);\n}\n'}
PYTHON_PY = {"tests/x/dane/sumy.py": 'import subprocess\nsubprocess.run(["python3", "-c", "print(1)"], check=True)\n'}


class SprawdzProgramy(unittest.TestCase):
    def test_faults_are_told_with_the_program_and_the_file_that_calls_it(self):
        przypadki = [
            # (name, files, apt.txt, programy.txt, texts the output must hold)
            ("a program no package brings, not in the list", SQLDIFF_SH, ["sqlite3"], ["wc\tcoreutils"],
             ["sqldiff (called in tests/x/porownaj.sh:2) is a program not in programy.txt",
              "sqldiff (called in tests/x/porownaj.sh:2): no such program on this machine"]),
            ("the same in a command line of a C++ test, listed", SQLDIFF_CPP, ["sqlite3"], ["sqldiff\tsqlite3"],
             ["sqldiff (called in tests/x/stan_test.cpp:3): no such program on this machine"]),
            ("an installed program of a package not listed", XMLLINT_CPP, ["sqlite3"], ["xmllint\tlibxml2-utils"],
             ["xmllint (called in tests/x/gml_test.cpp:3): /usr/bin/xmllint comes from libxml2-utils, "
              "which apt.txt neither lists nor pulls in"]),
            ("the list names another package", XMLLINT_CPP, ["libxml2-utils"], ["xmllint\tqpdf"],
             ["xmllint (called in tests/x/gml_test.cpp:3): programy.txt lists package qpdf, "
              "but /usr/bin/xmllint comes from libxml2-utils"]),
            # python3's file is python3-minimal's, which only python3 pulls in.
            ("a dependency of no listed package", PYTHON_PY, ["sqlite3"], ["python3\tpython3-minimal"],
             ["python3 (called in tests/x/dane/sumy.py:2): /usr/bin/python3 comes from python3-minimal"]),
            ("a program called no more", XMLLINT_CPP, ["libxml2-utils"], ["xmllint\tlibxml2-utils", "qpdf\tqpdf"],
             ["qpdf is listed in programy.txt, but nothing calls it any more"]),
            ("a program to be missing that is there", XMLLINT_CPP, ["libxml2-utils"], ["xmllint\t-"],
             ["xmllint (called in tests/x/gml_test.cpp:3) is to be missing, but /usr/bin/xmllint is there"]),
            ("a listed package not installed", XMLLINT_CPP, ["libxml2-utils", "dira-brak-pakietu"],
             ["xmllint\tlibxml2-utils"], ["dira-brak-pakietu: listed in apt.txt but not installed"]),
        ]
        for nazwa, pliki, apt, programy, oczekiwane in przypadki:
            with self.subTest(nazwa):
                kod, wyjscie = sprawdz(pliki, apt, programy)
                self.assertEqual(kod, 1, wyjscie)
                for o in oczekiwane:
                    self.assertIn(o, wyjscie)

    def test_a_tree_whose_programs_come_from_listed_packages_passes(self):
        przypadki = [
            ("listed", XMLLINT_CPP, ["libxml2-utils"], ["xmllint\tlibxml2-utils"]),
            ("pulled in by a listed package", PYTHON_PY, ["python3"], ["python3\tpython3-minimal"]),
            # wc is coreutils', which every Debian system has.
            ("of the base system", {"tools/t.sh": "#!/bin/sh\nwc -l < \"$1\" 2>&1\n"}, [], ["wc\tcoreutils"]),
            ("a name meant to be missing", {"tests/x/p_test.cpp": 'void f() { kit::io::run("no-such-program-dira", {}); }\n'},
             [], ["no-such-program-dira\t-"]),
        ]
        for nazwa, pliki, apt, programy in przypadki:
            with self.subTest(nazwa):
                kod, wyjscie = sprawdz(pliki, apt, programy)
                self.assertEqual(kod, 0, wyjscie)
                self.assertIn("0 faults", wyjscie)

    def test_words_that_start_no_program_are_not_taken_for_programs(self):
        # SQL run by the store, a server's start, texts and messages with quotes in them.
        pliki = {"tests/x/db_test.cpp": '#include <cstdlib>\nvoid f() {\n'
                                        '  db.execute("delete from Obj where typ=\'Punkty\'");\n'
                                        '  serwer.start("127.0.0.1", 0);\n'
                                        '  t.locate("id", {id});\n'
                                        '  std::string s = " when \'" + i + "\' then ";\n'
                                        '  std::system("command -v cs2cs >/dev/null 2>&1");\n}\n',
                 "tools/t.sh": '#!/bin/sh\nusage() { echo "usage: $0 start|stop DIR" >&2; exit 2; }\n'
                               'as_owner() { "$@"; }\nas_owner timeout 30 "$bin/psql" -c "select 1" || usage\n'}
        kod, wyjscie = sprawdz(pliki, ["proj-bin", "postgresql"],
                               ["cs2cs\tproj-bin", "timeout\tcoreutils", "psql\tpostgresql-client-common"])
        self.assertEqual(kod, 0, wyjscie)
        self.assertIn("3 programs, 0 faults", wyjscie)


if __name__ == "__main__":
    unittest.main()
