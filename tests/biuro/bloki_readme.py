#!/usr/bin/env python3
"""The code blocks of the README's section "Serving projects to an office", one file each
(1, 2, ... in the folder given), with the office's server name and port put in for a test
cluster's: bloki_readme.py README.md FOLDER PORT. Prints how many there are."""
import pathlib
import sys

tekst = pathlib.Path(sys.argv[1]).read_text(encoding="utf-8")
od = tekst.index("## Serving projects to an office")
do = tekst.index("\n## ", od + 1)
bloki, biezacy, poprzednia_pusta = [], None, True
for linia in tekst[od:do].splitlines():
    # A code block: lines indented by four or more after a blank line (inside a list item too).
    if linia.startswith("    ") and (biezacy is not None or poprzednia_pusta):
        if biezacy is None:
            biezacy = []
            bloki.append(biezacy)
        biezacy.append(linia)
    else:
        biezacy = None
    poprzednia_pusta = not linia.strip()
for i, blok in enumerate(bloki, 1):
    wciecie = min(len(l) - len(l.lstrip()) for l in blok)
    t = "\n".join(l[wciecie:] for l in blok) + "\n"
    t = t.replace("serwer.biuro", "localhost").replace("5432", sys.argv[3])
    (pathlib.Path(sys.argv[2]) / str(i)).write_text(t, encoding="utf-8")
print(len(bloki))
