#!/usr/bin/env python3
"""Seed cases of the fuzz targets, made from the real files of ../shared/data.

    ziarna.py SHARED_DATA OUT

OUT/gml: the smallest GML files; OUT/json: register rows and a GML file's elements as JSON;
OUT/filter: filter texts over names and numbers of the precinct table; OUT/zip: archives of
small schema files (deflated, stored, with folders). Nothing here is kept in the project:
the seeds are made afresh in the build folder."""
import csv
import glob
import io
import json
import os
import sys
import xml.etree.ElementTree as ET
import zipfile


def zapisz(folder, nazwa, bajty):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, nazwa), "wb") as f:
        f.write(bajty)


def element_json(e, glebokosc=0):
    """An element as JSON the way attributes are kept: its children's texts by local name."""
    nazwa = e.tag.split("}")[-1]
    dzieci = list(e)
    if not dzieci or glebokosc > 6:
        return nazwa, (e.text or "").strip()
    obiekt = {}
    for d in dzieci[:12]:
        k, v = element_json(d, glebokosc + 1)
        obiekt.setdefault(k, v)
    obiekt.update({k.split("}")[-1]: v for k, v in list(e.attrib.items())[:4]})
    return nazwa, obiekt


def main():
    dane, out = sys.argv[1], sys.argv[2]
    gml = sorted(glob.glob(os.path.join(dane, "gml", "**", "*.gml"), recursive=True), key=os.path.getsize)
    male = [p for p in gml if os.path.getsize(p) <= 64 * 1024][:6]
    for p in male:
        with open(p, "rb") as f:
            zapisz(os.path.join(out, "gml"), os.path.basename(p), f.read())

    with open(os.path.join(dane, "teryt", "obreby.csv"), encoding="cp1250") as f:
        obreby = [w for w in csv.reader(f, delimiter=";") if len(w) == 2][:40]
    wiersze = [{"ID": i, "Nazwa": n, "JEDN": k, "Pow": i * 1.25, "Aktywny": i % 2 == 0, "Uwagi": None}
               for i, (k, n) in enumerate(obreby)]
    zapisz(os.path.join(out, "json"), "wiersze.json", json.dumps(wiersze[:10], ensure_ascii=False).encode())
    zapisz(os.path.join(out, "json"), "opcje.json",
           json.dumps({"Opc": {f"opcja{i}": w["Nazwa"] for i, w in enumerate(wiersze[:8])}}, ensure_ascii=False).encode())
    if male:
        korzen = ET.parse(male[0]).getroot()
        czlony = [element_json(c[0]) for c in list(korzen)[:3] if len(c)]
        zapisz(os.path.join(out, "json"), "atrybuty.json", json.dumps(dict(czlony), ensure_ascii=False).encode())

    filtry = [
        f"nazwa='{obreby[0][1]}'",
        f"id>=3 and nazwa like '{obreby[1][1][:3]}*'",
        "not (pow<0.5) or del=true",
        f"(id=1 or id=2) and opis is not null and nazwa not like '%{obreby[2][1][-2:]}%'",
        f"pow between 1 and 2 or nazwa='{obreby[3][1]}' and del<>false",
        "data=null or (((id<>2)))",
    ]
    for i, t in enumerate(filtry):
        zapisz(os.path.join(out, "filter"), f"filtr{i}.txt", t.encode())

    xsd = sorted(glob.glob(os.path.join(dane, "xsd", "2015", "**", "*.xsd"), recursive=True), key=os.path.getsize)[:4]
    for nazwa, metoda, foldery in (("deflate.zip", zipfile.ZIP_DEFLATED, False), ("stored.zip", zipfile.ZIP_STORED, False),
                                   ("foldery.zip", zipfile.ZIP_DEFLATED, True)):
        bufor = io.BytesIO()
        with zipfile.ZipFile(bufor, "w", metoda) as z:
            if foldery:
                z.writestr("schematy/", b"")
            for i, p in enumerate(xsd[:3]):
                z.write(p, ("schematy/" if foldery else "") + f"{i}_" + os.path.basename(p))
        zapisz(os.path.join(out, "zip"), nazwa, bufor.getvalue())


if __name__ == "__main__":
    main()
