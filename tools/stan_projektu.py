#!/usr/bin/env python3
"""A later state of a GML file and the differences a comparison of the two must find.

Reads the first state (a file of gen_gml.py), writes the second one with known edits and
prints, one per line, the kind and the local identifier of every difference:
  1 <lokalnyId>  the feature is in the first state only
  2 <lokalnyId>  the feature is in the second state only
  6 <lokalnyId>  both have it and their version starts are other moments in time
The differences are found by reading both files again (not from the edits made), keyed by
lokalnyId, version starts compared as moments ("2015-03-02" is "2015-03-02T00:00:00").

Edits (by the position of the feature in the file): every `--usun`-th feature removed, every
`--wersja`-th one given a new version start, every `--data`-th one its version start written as
a date alone when its time is midnight (no difference), every `--nowy`-th copied under a new
local identifier.
"""
import argparse
import datetime
import re
import sys
import uuid

CZLON = re.compile(r"<gml:featureMember>.*?</gml:featureMember>\n?", re.S)
LOKALNY = re.compile(r"<(\w+:)?lokalnyId>([^<]*)</(\w+:)?lokalnyId>")
START = re.compile(r"(<(\w+:)?startWersjaObiekt>)([^<]*)(</(\w+:)?startWersjaObiekt>)")


def chwila(tekst):
    if not tekst:
        return None
    try:
        return datetime.datetime.fromisoformat(tekst)
    except ValueError:
        return tekst


def obiekty(tresc):
    wynik = {}
    for m in CZLON.finditer(tresc):
        k = LOKALNY.search(m.group(0))
        if not k or not k.group(2):
            continue
        s = START.search(m.group(0))
        wynik.setdefault(k.group(2), chwila(s.group(3) if s else ""))
    return wynik


def edytuj(tresc, a):
    czesci = []
    poz = 0
    for n, m in enumerate(CZLON.finditer(tresc), start=1):
        czesci.append(tresc[poz:m.start()])
        poz = m.end()
        f = m.group(0)
        if not LOKALNY.search(f):
            czesci.append(f)
            continue
        if n % a.usun == 0:
            continue
        if n % a.wersja == 0 and START.search(f):
            f = START.sub(lambda s: s.group(1) + "2024-02-0%dT12:00:00" % (n % 9 + 1) + s.group(4), f, count=1)
        elif n % a.data == 0:
            f = START.sub(lambda s: s.group(1) + (s.group(3)[:10] if s.group(3).endswith("T00:00:00") else s.group(3))
                          + s.group(4), f, count=1)
        czesci.append(f)
        if n % a.nowy == 0:
            stary = LOKALNY.search(f).group(2)
            nowy = str(uuid.UUID(int=n))
            czesci.append(f.replace(stary, nowy))
    czesci.append(tresc[poz:])
    return "".join(czesci)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("pierwszy")
    p.add_argument("drugi")
    p.add_argument("--usun", type=int, default=97)
    p.add_argument("--wersja", type=int, default=89)
    p.add_argument("--data", type=int, default=13)
    p.add_argument("--nowy", type=int, default=101)
    a = p.parse_args()
    with open(a.pierwszy, encoding="utf-8") as f:
        tresc = f.read()
    with open(a.drugi, "w", encoding="utf-8") as f:
        f.write(edytuj(tresc, a))
    with open(a.drugi, encoding="utf-8") as f:
        drugi = f.read()
    ta, tb = obiekty(tresc), obiekty(drugi)
    out = sys.stdout
    for k in sorted(ta):
        if k not in tb:
            out.write("1 %s\n" % k)
    for k in sorted(tb):
        if k not in ta:
            out.write("2 %s\n" % k)
        elif ta[k] != tb[k]:
            out.write("6 %s\n" % k)


if __name__ == "__main__":
    main()
