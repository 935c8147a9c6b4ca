# The land-use classes of new parcels as shapely overlays them with a file's land-use and
# classification contours (in the file's order), each part reduced by PROJ's areal scale at its
# centroid. Arguments: the GML file, a file of "number<TAB>WKT" lines (easting northing) and the
# sliver threshold in plane square metres. Prints "number<TAB>ofu<TAB>ozu<TAB>ozk<TAB>m2", and
# each parcel's own reduced area as "number<TAB>=<TAB><TAB><TAB>m2".
import subprocess
import sys
import xml.etree.ElementTree as ET
from collections import defaultdict

from shapely import wkt
from shapely.geometry import MultiPolygon, Polygon

GML = "{http://www.opengis.net/gml/3.2}"


def punkty(pos_list):
    v = [float(x) for x in pos_list.split()]
    return [(v[i + 1], v[i]) for i in range(0, len(v), 2)]  # the file gives northing easting


def ksztalt(el):
    wielokaty = []
    for p in el.iter(GML + "Polygon"):
        zew = punkty(p.find(GML + "exterior").find(".//" + GML + "posList").text)
        wew = [punkty(i.find(".//" + GML + "posList").text) for i in p.findall(GML + "interior")]
        wielokaty.append(Polygon(zew, wew))
    return wielokaty[0] if len(wielokaty) == 1 else MultiPolygon(wielokaty)


def atrybut(el, nazwa):
    for x in el:
        if x.tag.endswith("}" + nazwa):
            return (x.text or "").strip()
    return ""


def skale(srodki):
    """PROJ's areal scale at each (easting, northing) of the 2000 grid's zone 7."""
    wejscie = "".join("%.4f %.4f\n" % (n, e) for e, n in srodki)
    geo = subprocess.run(["cs2cs", "-f", "%.10f", "EPSG:2178", "EPSG:4326"], input=wejscie, capture_output=True,
                         text=True, check=True).stdout.split("\n")
    lon_lat = "".join("%s %s\n" % (l.split()[1], l.split()[0]) for l in geo if l.strip())
    out = subprocess.run(["proj", "-S", "-f", "%.10f", "+proj=tmerc", "+lat_0=0", "+lon_0=21", "+k=0.999923",
                          "+x_0=7500000", "+y_0=0", "+ellps=GRS80"], input=lon_lat, capture_output=True, text=True,
                         check=True).stdout.split("\n")
    # "<h k s omega a b>": s, the areal scale, is the third.
    return [float(l[l.index("<") + 1:].split()[2]) for l in out if "<" in l]


def main():
    plik, nowe, prog = sys.argv[1], sys.argv[2], float(sys.argv[3])
    uzytki, klasy = [], []
    for el in ET.parse(plik).getroot().iter():
        if el.tag.endswith("}EGB_KonturUzytkuGruntowego"):
            uzytki.append((atrybut(el, "OFU"), ksztalt(el)))
        elif el.tag.endswith("}EGB_KonturKlasyfikacyjny"):
            klasy.append((atrybut(el, "OZU"), atrybut(el, "OZK"), ksztalt(el)))
    czesci = []  # number, ofu, ozu, ozk, part
    for linia in open(nowe, encoding="utf-8"):
        if not linia.strip():
            continue
        nr, w = linia.rstrip("\n").split("\t")
        dz = wkt.loads(w)
        czesci.append((nr, "=", "", "", dz))  # the whole parcel's area, under "="
        for ofu, u in uzytki:
            reszta = dz.intersection(u)
            if reszta.area <= 0:
                continue
            for ozu, ozk, c in klasy:
                if reszta.is_empty:
                    break
                czesc = reszta.intersection(c)
                if czesc.area <= prog:
                    continue
                reszta = reszta.difference(c)
                czesci.append((nr, ofu, ozu, ozk, czesc))
            if reszta.area > prog:
                czesci.append((nr, ofu, "", "", reszta))
    s = skale([(c[4].centroid.x, c[4].centroid.y) for c in czesci])
    assert len(s) == len(czesci)
    sumy = defaultdict(int)
    for (nr, ofu, ozu, ozk, czesc), skala in zip(czesci, s):
        sumy[(nr, ofu, ozu, ozk)] += round(czesc.area / skala)
    for k, v in sorted(sumy.items()):
        print("\t".join(k) + "\t" + str(v))


main()
