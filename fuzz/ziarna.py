#!/usr/bin/env python3
"""Seed cases of the fuzz targets, made from the real files of ../shared/data.

    ziarna.py SHARED_DATA OUT [TEST_DATA]

OUT/gml: the smallest GML files; OUT/json: register rows and a GML file's elements as JSON;
OUT/filter: filter texts over names and numbers of the precinct table; OUT/zip: archives of
small schema files (deflated, stored, with folders); OUT/swde: files of the project's SWDE
generator (tools/gen_swde.py) in each code page; OUT/warstwy: the parcels of the smallest GML
files as GeoJSON, SHP and DXF (a first byte picking the format); OUT/xlsx: the precinct table
as workbooks of shared and of inline strings. From the tests' fixtures (TEST_DATA, tests/data):
OUT/kw: the land-register pages (a first byte picking the section); OUT/rcn: the RCN files (a
first byte picking 2015 or 2021). Made here as the tests make them: OUT/notatki: note-box
answers; OUT/pdf: small PDFs (rotated and cropped pages, object streams through qpdf);
OUT/pismo: letter templates in the template store's form, HTML and text (a first byte picking
it). Nothing here is kept in the project: the seeds are made afresh in the build folder."""
import csv
import glob
import io
import json
import os
import struct
import subprocess
import sys
import tempfile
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


def ziarna_swde(folder):
    """The generator's fixtures of a few record kinds and a small county file."""
    generator = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tools", "gen_swde.py")
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([sys.executable, generator, "--fixtures", tmp], check=True)
        for nazwa in ("dze_cp1250.swd", "rp_mazovia.swd", "bud_iso8859_2.swd", "osf_cp852.swd", "udz_cp1250.swd"):
            with open(os.path.join(tmp, nazwa), "rb") as f:
                zapisz(folder, nazwa, f.read())
        powiat = os.path.join(tmp, "powiat.swd")
        subprocess.run([sys.executable, generator, "--parcels", "6", "--strona", "utf8", "--out", powiat], check=True)
        with open(powiat, "rb") as f:
            zapisz(folder, "powiat.swd", f.read())


def pierscienie(plik):
    """The rings of a GML file's posLists as lists of (x, y)."""
    out = []
    for e in ET.parse(plik).getroot().iter():
        if e.tag.split("}")[-1] != "posList" or not e.text:
            continue
        liczby = [float(v) for v in e.text.split()]
        out.append(list(zip(liczby[0::2], liczby[1::2])))
    return out


def shp(pierscienie):
    """A polygon SHP (its index is rebuilt by the reader): one record per ring."""
    rekordy = []
    for i, r in enumerate(pierscienie):
        xs, ys = [p[0] for p in r], [p[1] for p in r]
        tresc = struct.pack("<i4d2ii", 5, min(xs), min(ys), max(xs), max(ys), 1, len(r), 0)
        tresc += b"".join(struct.pack("<2d", *p) for p in r)
        rekordy.append(struct.pack(">2i", i + 1, len(tresc) // 2) + tresc)
    dlugosc = (100 + sum(len(r) for r in rekordy)) // 2
    naglowek = struct.pack(">7i", 9994, 0, 0, 0, 0, 0, dlugosc) + struct.pack("<2i8d", 1000, 5, 0, 0, 1, 1, 0, 0, 0, 0)
    return naglowek + b"".join(rekordy)


def ziarna_warstw(gml, folder):
    r = []
    for p in gml[:40]:
        try:
            r += pierscienie(p)
        except ET.ParseError:
            continue
        if len(r) >= 4:
            break
    r = r[:4]
    geojson = {"type": "FeatureCollection", "features": [
        {"type": "Feature", "properties": {"idDzialki": f"dz{i}", "pole": i * 0.5},
         "geometry": {"type": "Polygon", "coordinates": [[list(p) for p in ring]]}} for i, ring in enumerate(r)]}
    zapisz(folder, "dzialki.geojson", b"\x00" + json.dumps(geojson).encode())
    zapisz(folder, "dzialki.shp", b"\x01" + shp(r))
    dxf = "0\nSECTION\n2\nENTITIES\n"
    for i, ring in enumerate(r):
        dxf += f"0\nLWPOLYLINE\n8\nDZ{i}\n62\n{i + 1}\n90\n{len(ring)}\n70\n1\n"
        dxf += "".join(f"10\n{x}\n20\n{y}\n" for x, y in ring)
    dxf += "0\nTEXT\n8\nNR\n10\n0\n20\n0\n40\n2.5\n1\n12/3\n0\nENDSEC\n0\nEOF\n"
    zapisz(folder, "dzialki.dxf", b"\x02" + dxf.encode())


def ziarna_xlsx(obreby, folder):
    """The precinct table as two workbooks: shared strings, inline strings with numbers."""
    ns = ' xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
    rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"

    def skoroszyt(arkusz, wspolne):
        bufor = io.BytesIO()
        with zipfile.ZipFile(bufor, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("xl/workbook.xml", f'<workbook{ns} xmlns:r="{rel}"><sheets><sheet name="obreby" sheetId="1" '
                                          'r:id="rId1"/></sheets></workbook>')
            z.writestr("xl/_rels/workbook.xml.rels",
                       '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                       f'<Relationship Id="rId1" Type="{rel}/worksheet" Target="worksheets/sheet1.xml"/>'
                       f'<Relationship Id="rId2" Type="{rel}/sharedStrings" Target="sharedStrings.xml"/></Relationships>')
            z.writestr("xl/worksheets/sheet1.xml", f"<worksheet{ns}><sheetData>{arkusz}</sheetData></worksheet>")
            if wspolne is not None:
                z.writestr("xl/sharedStrings.xml", f"<sst{ns}>{wspolne}</sst>")
        return bufor.getvalue()

    def x(t):
        return t.replace("&", "&amp;").replace("<", "&lt;")

    wspolne, wiersze, inline = "", "", ""
    for i, (kod, nazwa) in enumerate(obreby[:20], start=1):
        wspolne += f"<si><t>{x(kod)}</t></si><si><t>{x(nazwa)}</t></si>"
        wiersze += f'<row r="{i}"><c r="A{i}" t="s"><v>{2 * i - 2}</v></c><c r="B{i}" t="s"><v>{2 * i - 1}</v></c>' \
                   f'<c r="C{i}"><v>{i * 1.25}</v></c></row>'
        inline += f'<row r="{i}"><c r="A{i}" t="inlineStr"><is><t>{x(kod)}</t></is></c>' \
                  f'<c r="B{i}" t="inlineStr"><is><t>{x(nazwa)}</t></is></c><c r="D{i}" t="b"><v>{i % 2}</v></c></row>'
    zapisz(folder, "wspolne.xlsx", b"\x00" + skoroszyt(wiersze, wspolne))
    zapisz(folder, "inline.xlsx", b"\x00" + skoroszyt(inline, None))


def ziarna_pdf(folder):
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tools"))
    from pdf_reczny import strony
    zapisz(folder, "jedna.pdf", strony(1))
    zapisz(folder, "obrocone.pdf", strony(2, [b"/Rotate 90 ", b"/CropBox [10 20 500 800] "]))
    with tempfile.TemporaryDirectory() as tmp:
        we, wy = os.path.join(tmp, "we.pdf"), os.path.join(tmp, "wy.pdf")
        with open(we, "wb") as f:
            f.write(strony(3))
        if subprocess.run(["qpdf", "--object-streams=generate", we, wy], capture_output=True).returncode in (0, 3):
            with open(wy, "rb") as f:
                zapisz(folder, "strumienie.pdf", f.read())


def png(w, h):
    """A red RGB PNG of w x h, in Base64."""
    import base64
    import zlib

    def kawalek(typ, dane):
        return struct.pack(">I", len(dane)) + typ + dane + struct.pack(">I", zlib.crc32(typ + dane) & 0xFFFFFFFF)
    wiersze = b"".join(b"\x00" + b"\xff\x00\x00" * w for _ in range(h))
    b = (b"\x89PNG\r\n\x1a\n" + kawalek(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
         kawalek(b"IDAT", zlib.compress(wiersze)) + kawalek(b"IEND", b""))
    return base64.b64encode(b).decode()


def ziarna_pism(folder):
    obraz = png(3, 2)
    html = ('<html><body><p>Szanowny Pan <a href="mf:nazwa">nazwa</a></p><p>zam. <a href="mf:adres">adres</a></p>'
            '<table border="1"><tr><td><a href="mf:hdz">dz</a></td><td>Zawiadomienie</td></tr></table>'
            '<p><img src="data:image/png;base64,' + obraz + '" width="20"><img src="wlasny.png"></p>'
            '<p style="page-break-before:always">Strona 2 <a href="mf:xbrak">brak</a></p></body></html>')
    koperta = {"format": "rich-document", "version": 1,
               "page": {"width": 11906, "height": 16838, "left": 1134, "right": 567, "top": 567, "bottom": 567},
               "header": "<p>Nagłówek <a href=\"mf:data\">data</a></p>", "body": html, "footer": "<p>Stopka</p>",
               "images": {"wlasny.png": obraz}}
    zapisz(folder, "koperta.json", b"\x00" + json.dumps(koperta, ensure_ascii=False).encode())
    zapisz(folder, "pismo.html", b"\x01" + html.encode())
    zapisz(folder, "tekst.txt", b"\x02" + "Wezwanie do stawiennictwa\nul. Żółwia 3\n".encode())


def ziarna_notatek(folder):
    """Answers of the note box as the mobile app leaves them: entries of three fields."""
    notatki = ("p[52.2297,21.0122]\r\nt[słup]k[-16776961]i[0]\r\n"
               "l[52.2297,21.0122,52.2300,21.0130,52.2305,21.0131]\nt[ogrodzenie^nowe]k[-65536]i[0]\n"
               "z[52.23,21.01,52.231,21.01,52.231,21.012]\nt[]k[-16744448]i[0]\n"
               "e[52.2301,21.0125,3.5]\nt[studnia]k[-16776961]i[2]\nf[52.2302,21.0126]\nt[foto]k[0]i[7]\n")
    zapisz(folder, "wpisy.txt", ("Projekt 1|2024-05-06 10:00|" + notatki + "|Projekt 2|2024-05-07|k[52.1,21.0]\nt[x]k[1]i[0]\n|").encode())
    zapisz(folder, "pusta.txt", b"")
    zapisz(folder, "blad.txt", b"!")


def ziarna_testow(testy, out):
    kw = os.path.join(testy, "app", "kw")
    for plik, dzial in (("dzial_1o.html", 0), ("dzial_2.html", 2), ("dzial_3.html", 3), ("ekw.html", 0)):
        if os.path.exists(os.path.join(kw, plik)):
            with open(os.path.join(kw, plik), "rb") as f:
                zapisz(os.path.join(out, "kw"), plik, bytes([dzial]) + f.read())
    for plik, bajt in (("transakcje_2015.gml", 0), ("transakcje_2021.gml", 1)):
        sciezka = os.path.join(testy, "price_register", plik)
        if os.path.exists(sciezka):
            with open(sciezka, "rb") as f:
                zapisz(os.path.join(out, "rcn"), plik, bytes([bajt]) + f.read())


def main():
    dane, out = sys.argv[1], sys.argv[2]
    if len(sys.argv) > 3:
        ziarna_testow(sys.argv[3], out)
    ziarna_notatek(os.path.join(out, "notatki"))
    ziarna_pdf(os.path.join(out, "pdf"))
    ziarna_pism(os.path.join(out, "pismo"))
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

    ziarna_swde(os.path.join(out, "swde"))
    ziarna_warstw(gml, os.path.join(out, "warstwy"))
    ziarna_xlsx(obreby, os.path.join(out, "xlsx"))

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
