#!/usr/bin/env python3
"""The rows the list of changes for buildings must hold for two project files, read with sqlite3.

Usage: wzde_budynki.py OLD.kk5 NEW.kk5 [--wszystkie] [--obreb PREFIX]

Prints one JSON object a line, the row's columns: idb, fuz, lkn, lkp, pez, puw, pun, ppb, dob,
geo, idd (each also with "_n" for the new state), kw, kw_bud, jr_bud, id_obr.

A building of the new state gets a row when its version start is later than that of the old
building of the same GML_Id (none: the earliest), or equal and --wszystkie is given; a building
of the old state only gets a row of its own. Without --wszystkie a row stays only when a
compared value differs: texts as they are, counts as whole numbers, areas to the centimetre,
the outline's vertices to the centimetre.
"""
import argparse
import datetime
import json
import sqlite3
import sys

sys.dont_write_bytecode = True  # no cache folder beside the sources
from obiekty_kk5 import chwila, liczby  # noqa: E402

KLASA = "EGB_Budynek"
ATRYBUTY = {
    "fuz": "rodzajWgKST",
    "lkn": "liczbaKondygnacjiNadziemnych",
    "lkp": "liczbaKondygnacjiPodziemnych",
    "pez": "powZabudowy",
    "puw": "lacznaPowUzytkowaLokaliWyodrebnionych",
    "pun": "lacznaPowUzytkLokaliNiewyodrebnionych",
    "ppb": "powierzchniaUzytkowaPomieszczenPrzynaleznychDoLokali",
    "dob": "dodatkoweInformacje",
}


def tekst(v):
    if v is None:
        return ""
    if isinstance(v, bool):
        return "True" if v else "False"
    return v if isinstance(v, str) else json.dumps(v)


def cele(links, nazwa):
    v = links.get(nazwa)
    if v is None:
        return []
    return v if isinstance(v, list) else [v]


class Stan:
    def __init__(self, plik):
        c = sqlite3.connect("file:%s?mode=ro" % plik, uri=True)
        self.wiersze = []
        self.po_gml = {}
        for id_, typ, gml, attr, links, x, y in c.execute(
                "select ID, Typ, GML_Id, Attr, Links, X, Y from Obj order by ID"):
            w = {"id": id_, "typ": typ, "gml": gml or "", "attr": json.loads(attr) if attr else {},
                 "links": json.loads(links) if links else {}, "x": liczby(x), "y": liczby(y)}
            self.wiersze.append(w)
            self.po_gml.setdefault(w["gml"], w)

    def budynki(self):
        return [w for w in self.wiersze if w["typ"] == KLASA]


def geometria(x, y):
    linie, i = [], 2
    while i < min(len(x), len(y)):
        if x[i] > 1e19:
            i += 2
            continue
        linie.append("%.2f %.2f" % (x[i], y[i]))
        i += 1
    return "\r\n".join(linie)


def wypelnij(w, stan, nowy, r):
    s = "_n" if nowy else ""
    a = w["attr"]
    if not nowy:
        r["kw"] = tekst(a.get("numerKW"))
    if not r.get("kw_bud"):
        r["kw_bud"] = tekst(a.get("numerKW"))
    r["idb" + s] = tekst(a.get("idBudynku"))
    if not r.get("id_obr"):
        r["id_obr"] = r["idb" + s][:13]
    for k, n in ATRYBUTY.items():
        r[k + s] = tekst(a.get(n))
    r["geo" + s] = geometria(w["x"], w["y"])
    kw, dz = [], []
    for g in cele(w["links"], "dzialkaZabudowanaBudynkiem"):
        d = stan.po_gml.get(g)
        if d is None:
            continue
        n = tekst(d["attr"].get("numerKW"))
        if n and n not in kw:
            kw.append(n)
        if tekst(d["attr"].get("idDzialki")):
            dz.append(tekst(d["attr"]["idDzialki"]))
    r["idd" + s] = ", ".join(sorted(set(dz)))
    if not nowy and not r["kw"]:
        r["kw"] = ", ".join(kw)
    if nowy:
        jr = cele(w["links"], "JRdlaBudynku")
        u = stan.po_gml.get(jr[0]) if jr else None
        r["jr_bud"] = tekst(u["attr"].get("idJednostkiRejestrowej")) if u else ""


def calkowita(t):
    try:
        return int(t)
    except ValueError:
        return None


def pole(t):
    try:
        return round(float(t.replace(",", ".")), 2)
    except ValueError:
        return t


def zmieniony(r):
    for k in ("fuz", "idb", "dob", "idd", "geo"):
        if r.get(k, "") != r.get(k + "_n", ""):
            return True
    for k in ("lkn", "lkp"):
        a, b = r.get(k, ""), r.get(k + "_n", "")
        if calkowita(a) is not None and calkowita(b) is not None:
            if calkowita(a) != calkowita(b):
                return True
        elif a != b:
            return True
    for k in ("pez", "puw", "pun", "ppb"):
        if pole(r.get(k, "")) != pole(r.get(k + "_n", "")):
            return True
    return False


def main():
    p = argparse.ArgumentParser()
    p.add_argument("stary")
    p.add_argument("nowy")
    p.add_argument("--wszystkie", action="store_true")
    p.add_argument("--obreb", default="")
    a = p.parse_args()
    stary, nowy = Stan(a.stary), Stan(a.nowy)
    stare = {}
    for w in stary.budynki():
        stare.setdefault(w["gml"], w)
    wiersze = []

    def wiersz(s, n):
        r = {}
        if s is not None:
            wypelnij(s, stary, False, r)
        if n is not None:
            wypelnij(n, nowy, True, r)
        if a.wszystkie or zmieniony(r):
            wiersze.append(r)

    w_nowym = set()
    minimum = datetime.datetime.min
    for w in nowy.budynki():
        w_nowym.add(w["gml"])
        if not tekst(w["attr"].get("idBudynku")).startswith(a.obreb):
            continue
        s = stare.get(w["gml"])
        wo = (chwila(s["attr"].get("startWersjaObiekt")) if s else None) or minimum
        wn = chwila(w["attr"].get("startWersjaObiekt")) or minimum
        if wn > wo:
            wiersz(s if s is not None and wo != minimum else None, w)
        elif wn == wo and a.wszystkie:
            wiersz(s, w)
    for g in sorted(stare):
        s = stare[g]
        if g not in w_nowym and tekst(s["attr"].get("idBudynku")).startswith(a.obreb):
            wiersz(s, None)
    kolumny = ["kw", "kw_bud", "jr_bud", "id_obr"] + [k + s for k in ["idb", "geo", "idd"] + list(ATRYBUTY)
                                                       for s in ("", "_n")]
    for r in wiersze:
        print(json.dumps({k: r.get(k, "") for k in kolumny}, sort_keys=True, ensure_ascii=False))


if __name__ == "__main__":
    main()
