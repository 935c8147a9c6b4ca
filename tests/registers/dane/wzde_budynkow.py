#!/usr/bin/env python3
"""Buildings of a project file in two states, read with sqlite3 alone.

  edytuj PLIK     makes a later state of the county's buildings in the file: archived states
                  read from GML beside changed, removed and new buildings, and a layer
                  "BUD_NOWE" of copies of the buildings, some re-identified;
  czytaj PLIK TRYB ZMIANY TYLKO
                  prints a record per building of the list of changes, tab-separated: the id,
                  GML id, local id, the eleven values of the old state, those of the new one,
                  the KW numbers, the unit, the addresses and the commune ("|" for a line
                  break). TRYB "archiwum" compares the archive with the current buildings,
                  "warstwy" the buildings with the layer BUD_NOWE; ZMIANY 1 keeps the changed
                  buildings only, TYLKO 1 blanks the equal values.
"""
import json
import sqlite3
import struct
import sys
import uuid


def polacz(plik):
    c = sqlite3.connect(plik)
    # the program's collations, needed to write the indexed columns
    c.create_collation("SYSTEMNOCASE", lambda a, b: (a.lower() > b.lower()) - (a.lower() < b.lower()))
    c.create_collation("ISO8601", lambda a, b: (a > b) - (a < b))
    return c


def liczby(blob):
    if not blob:
        return []
    (n,) = struct.unpack_from("<I", blob)
    return list(struct.unpack_from("<%dd" % n, blob, 4))


def zapisz(v):
    return struct.pack("<I%dd" % len(v), len(v), *v)


KOLUMNY = None


def kolumny(c):
    global KOLUMNY
    if KOLUMNY is None:
        KOLUMNY = [r[1] for r in c.execute("pragma table_info(Obj)") if r[1].upper() != "ID"]
    return KOLUMNY


def archiwizuj(c, bid, zgml):
    k = ",".join('"%s"' % n for n in kolumny(c))
    w = ",".join(('%d' % zgml) if n.upper() == "ZGML" else '"%s"' % n for n in kolumny(c))
    c.execute("insert into ArchObj (%s) select %s from Obj where id=?" % (k, w), (bid,))


def zmien_attr(c, bid, **zmiany):
    a = json.loads(c.execute("select attr from Obj where id=?", (bid,)).fetchone()[0])
    a.update(zmiany)
    c.execute("update Obj set attr=? where id=?", (json.dumps(a, ensure_ascii=False), bid))


def zmien_xy(c, bid, f):
    x, y = (liczby(b) for b in c.execute("select x, y from Obj where id=?", (bid,)).fetchone())
    x, y = f(x, y)
    c.execute("update Obj set x=?, y=? where id=?", (zapisz(x), zapisz(y), bid))


def obroc(x, y):
    # the same ring started from its third vertex: the header, the vertices, the closing one
    px, py = x[2:-1], y[2:-1]
    px, py = px[2:] + px[:2], py[2:] + py[:2]
    return x[:2] + px + px[:1], y[:2] + py + py[:1]


def przesun(d):
    def f(x, y):
        x = list(x)
        x[3] += d
        return x, y
    return f


def edytuj(plik):
    c = polacz(plik)
    b = [r[0] for r in c.execute("select id from Obj where typ='EGB_Budynek' order by id")]
    # the copies of the other layer, taken before the edits: the state they compare with
    k = ",".join('"%s"' % n for n in kolumny(c))
    w = ",".join("'BUD_NOWE'" if n.upper() == "TYP" else '"%s"' % n for n in kolumny(c))
    c.execute("insert into Obj (%s) select %s from Obj where typ='EGB_Budynek' order by id" % (k, w))
    nowe = [r[0] for r in c.execute("select id from Obj where typ='BUD_NOWE' order by id")]
    # found by its local id, then by its building id, then by neither
    zmien_attr(c, nowe[0], idBudynku="143204_2.0033.999.1_BUD", powZabudowy="99")
    zmien_attr(c, nowe[1], lokalnyId=str(uuid.uuid4()), liczbaKondygnacjiNadziemnych="7")
    zmien_attr(c, nowe[2], lokalnyId=str(uuid.uuid4()), idBudynku="")
    zmien_xy(c, nowe[3], obroc)
    zmien_xy(c, nowe[4], przesun(0.006))

    archiwizuj(c, b[0], 0)  # kind and areas changed
    zmien_attr(c, b[0], powZabudowy="150.6", liczbaKondygnacjiNadziemnych="3", rodzajWgKST="m")
    archiwizuj(c, b[1], 0)  # the same ring from another vertex
    zmien_xy(c, b[1], obroc)
    archiwizuj(c, b[2], 0)  # a vertex moved by 4 mm: the same to the centimetre
    zmien_xy(c, b[2], przesun(0.004))
    archiwizuj(c, b[3], 0)  # by 6 mm: another centimetre
    zmien_xy(c, b[3], przesun(0.006))
    archiwizuj(c, b[4], 0)  # changed, then removed after the renewal
    archiwizuj(c, b[4], 5)
    c.execute("delete from Obj where id=?", (b[4],))
    archiwizuj(c, b[5], 0)  # changed twice
    zmien_attr(c, b[5], dodatkoweInformacje="przebudowa")
    archiwizuj(c, b[5], 4)
    zmien_attr(c, b[5], liczbaKondygnacjiPodziemnych="1")
    archiwizuj(c, b[6], 6)  # removed in its state read from GML
    c.execute("delete from Obj where id=?", (b[6],))
    archiwizuj(c, b[7], 0)  # standing on a parcel more, and on one the project lacks
    l = json.loads(c.execute("select links from Obj where id=?", (b[7],)).fetchone()[0])
    inna = c.execute("select gml_id from Obj where typ='EGB_DzialkaEwidencyjna' and gml_id not in (%s) order by id"
                     % ",".join("?" * len(l["dzialkaZabudowanaBudynkiem"])), l["dzialkaZabudowanaBudynkiem"]).fetchone()[0]
    l["dzialkaZabudowanaBudynkiem"] += [inna, "PL.PZGiK.179.EGiB_brak"]
    c.execute("update Obj set links=? where id=?", (json.dumps(l), b[7]))
    # a building made in the program: never archived
    w = ",".join("'PL.PZGiK.179.EGiB_nowy'" if n.upper() == "GML_ID" else '"%s"' % n for n in kolumny(c))
    c.execute("insert into Obj (%s) select %s from Obj where id=?" % (k, w), (b[8],))
    c.commit()


def attr(r):
    return json.loads(r) if r else {}


def zaokr(s, n):
    try:
        v = float(s.replace(",", "."))
    except ValueError:
        return s
    return "%.*f" % (n, v)


def geometria(x, y):
    out, i = [], 2
    while i < min(len(x), len(y)):
        if x[i] > 1e19:
            i += 2
            continue
        out.append("%.2f %.2f" % (x[i], y[i]))
        i += 1
    return out


def stan(c, row, stary, kw):
    if row is None:
        return [""] * 11
    a, l = attr(row[2]), attr(row[3])
    g = lambda n: str(a.get(n, ""))
    idd = []
    for t in l.get("dzialkaZabudowanaBudynkiem", []):
        p = None
        if stary:
            p = c.execute("select attr from ArchObj where gml_id=? and zgml=0 order by id", (t,)).fetchone()
        if p is None:
            p = c.execute("select attr from Obj where gml_id=? order by id", (t,)).fetchone()
        if p is None:
            continue
        pa = attr(p[0])
        if kw is not None and pa.get("numerKW") and pa["numerKW"] not in kw:
            kw.append(pa["numerKW"])
        idd.append(pa.get("idDzialki", ""))
    return [g("idBudynku"), g("rodzajWgKST"), g("liczbaKondygnacjiNadziemnych"), g("liczbaKondygnacjiPodziemnych"),
            zaokr(g("powZabudowy"), 0), zaokr(g("lacznaPowUzytkowaLokaliWyodrebnionych"), 2),
            zaokr(g("lacznaPowUzytkLokaliNiewyodrebnionych"), 2),
            zaokr(g("powierzchniaUzytkowaPomieszczenPrzynaleznychDoLokali"), 2), g("dodatkoweInformacje"),
            "|".join(geometria(liczby(row[4]), liczby(row[5]))), ", ".join(idd)]


def adres(a):
    ulica, nr, nrl, kod, msc = (a.get(n, "") for n in ("ulica", "numerPorzadkowy", "nrLokalu", "kodPocztowy", "miejscowosc"))
    pierwsza = (ulica + " " + nr + (" m." + nrl if nrl else "")).strip()
    if pierwsza:
        pierwsza += "; "
    if not ulica and nr:
        pierwsza = msc + " " + pierwsza
    return pierwsza + (kod + " " + msc).strip()


def rekord(c, rid, gml_id, lokalny, stary, nowy):
    kw = []
    s = stan(c, stary, True, kw)
    a, l = attr(stary[2]), attr(stary[3])
    kw_txt = a.get("numerKW", "") or ", ".join(kw)
    jr = ""
    for t in l.get("JRdlaBudynku", [])[:1]:
        j = c.execute("select attr from Obj where gml_id=? order by id", (t,)).fetchone()
        jr = attr(j[0]).get("idJednostkiRejestrowej", "") if j else ""
    adresy, gmi = [], ""
    for t in l.get("adresBudynku", []):
        ad = c.execute("select attr from Obj where gml_id=? order by id", (t,)).fetchone()
        if ad is None:
            continue
        aa = attr(ad[0])
        if adres(aa) not in adresy:
            adresy.append(adres(aa))
        gmi = gmi or aa.get("gmina", "")
    return [str(rid), gml_id, lokalny] + s + stan(c, nowy, False, None) + [kw_txt, jr, "|".join(adresy), gmi]


def te_same(a, b):
    def bez(s):
        l = s.split("|") if s else []
        return sorted(l[:1] + [x for x in l[1:] if x != l[0]])
    return bez(a) == bez(b)


def czytaj(plik, tryb, zmiany, tylko):
    c = polacz(plik)
    p = "id, gml_id, attr, links, x, y"
    out = []
    if tryb == "archiwum":
        widziane = set()
        for rid, g, z in c.execute("select id, gml_id, zgml from ArchObj where typ='EGB_Budynek' and zgml in (0,5,6) order by id").fetchall():
            if z == 5:
                st = c.execute("select %s from ArchObj where gml_id=? and zgml=0 order by id" % p, (g,)).fetchone()
            else:
                st = c.execute("select %s from ArchObj where id=?" % p, (rid,)).fetchone()
            if st is None or st[1] in widziane:
                continue
            widziane.add(st[1])
            nw = c.execute("select %s from Obj where typ='EGB_Budynek' and gml_id=? order by id" % p, (st[1],)).fetchone()
            out.append(rekord(c, st[0], st[1], "", st, nw))
    else:
        for st in c.execute("select %s from Obj where typ='EGB_Budynek' order by id" % p).fetchall():
            a = attr(st[2])
            nw = None
            for n in ("idBudynku", "lokalnyId"):
                if nw is None and a.get(n):
                    for r in c.execute("select %s from Obj where typ='BUD_NOWE' order by id" % p):
                        if attr(r[2]).get(n) == a[n]:
                            nw = r
                            break
            out.append(rekord(c, st[0], "", a.get("lokalnyId", ""), st, nw))
    if zmiany:
        out = [r for r in out if not (all(r[3 + i] == r[14 + i] for i in range(11) if i != 9) and te_same(r[12], r[23]))]
    if tylko:
        for r in out:
            for i in (1, 2, 3, 4, 5, 6, 7, 8, 10):
                if r[3 + i] == r[14 + i]:
                    r[3 + i] = r[14 + i] = ""
    for r in out:
        print("\t".join(r))


if __name__ == "__main__":
    if sys.argv[1] == "edytuj":
        edytuj(sys.argv[2])
    else:
        czytaj(sys.argv[2], sys.argv[3], sys.argv[4] == "1", sys.argv[5] == "1")
