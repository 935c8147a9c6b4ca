#!/usr/bin/env python3
"""The rows of the changes report of boundary points for two project files, read with sqlite3.

Usage: zmiany_punktow.py OLD.kk5 NEW.kk5

Prints one line a row: nr_dot, nr, x_dot, y_dot, x, y, dx, dy, dl separated by ";" (coordinates
with 3 decimals, empty when the side has none). Every point of the new state whose version start
is not earlier than that of the old point of the same GML_Id gets a row (with the old point when
there is one and its version start is set, or is the same), every old point not in the new state
a row of its own; the shift is math.hypot of the differences.
"""
import datetime
import json
import math
import sqlite3
import sys

sys.dont_write_bytecode = True  # no cache folder beside the sources
from obiekty_kk5 import chwila, liczby  # noqa: E402


def wsp(b):
    v = liczby(b)
    return v[2] if len(v) >= 3 else None


def punkty(plik):
    c = sqlite3.connect("file:%s?mode=ro" % plik, uri=True)
    # The program's own collation of its text columns.
    c.create_collation("SYSTEMNOCASE", lambda a, b: (a.lower() > b.lower()) - (a.lower() < b.lower()))
    w = []
    for id_, gml, attr, x, y in c.execute(
            "select ID, GML_Id, Attr, X, Y from Obj where Typ='EGB_PunktGraniczny' order by ID"):
        a = json.loads(attr) if attr else {}
        w.append({"gml": gml or "", "nr": a.get("idPunktu", ""), "wer": chwila(a.get("startWersjaObiekt")),
                  "x": wsp(x), "y": wsp(y)})
    return w


def f(v):
    return "" if v is None else "%.3f" % v


def main():
    stare = {}
    for p in punkty(sys.argv[1]):
        stare.setdefault(p["gml"], p)
    nowe = punkty(sys.argv[2])
    wiersze = []
    for n in nowe:
        s = stare.get(n["gml"])
        wo = s["wer"] if s else None
        wn = n["wer"]
        mn = datetime.datetime.min
        if (wn or mn) > (wo or mn):
            wiersze.append((s if wo else None, n))
        elif (wn or mn) == (wo or mn):
            wiersze.append((s, n))
    w_nowym = {n["gml"] for n in nowe}
    for g in sorted(stare):
        if g not in w_nowym:
            wiersze.append((stare[g], None))
    for s, n in wiersze:
        xd, yd = (s["x"], s["y"]) if s else (None, None)
        x, y = (n["x"], n["y"]) if n else (None, None)
        dx = dy = dl = None
        if None not in (xd, yd, x, y):
            dx, dy = x - xd, y - yd
            dl = math.hypot(dx, dy)
        print(";".join([s["nr"] if s else "", n["nr"] if n else "", f(xd), f(yd), f(x), f(y), f(dx), f(dy), f(dl)]))


if __name__ == "__main__":
    main()
