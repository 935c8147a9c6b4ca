#!/usr/bin/python3
"""Writes the lengths of the sides of the first parcels of a GML file, as shapely measures them,
with the projection's point scale factor at each side's middle as `proj -S` gives it: the
reference for the tests of the lengths written along parcel sides.

    tools/boki_dzialek.py ../shared/data/gml/county-2015/poprawiony.gml 5 > tests/data/map/boki_dzialek_powiatu.txt

Each line: idDzialki;northing;easting (the side's middle);length;scale factor. EPSG:2178."""
import subprocess
import sys

from osgeo import ogr
from shapely import wkt
from shapely.geometry import LineString

PROJ = "+proj=tmerc +lat_0=0 +lon_0=21 +k=0.999923 +x_0=7500000 +y_0=0 +ellps=GRS80 +units=m".split()


def proj(args, lines):
    out = subprocess.run(["proj", *args, *PROJ], input="".join(lines), capture_output=True, text=True, check=True)
    return out.stdout.splitlines()


def main():
    ds = ogr.Open(sys.argv[1])
    n = int(sys.argv[2])
    layer = ds.GetLayerByName("EGB_DzialkaEwidencyjna")
    rows = []
    for f in layer:
        if n <= 0:
            break
        n -= 1
        ring = wkt.loads(f.GetGeometryRef().ExportToWkt()).exterior
        pts = list(ring.coords)
        for a, b in zip(pts, pts[1:]):
            side = LineString([a, b])
            if side.length == 0:
                continue
            mid = side.interpolate(0.5, normalized=True)
            rows.append((f.GetField("idDzialki"), mid.y, mid.x, side.length))
    lonlat = proj(["-I", "-f", "%.12f"], [f"{e} {n}\n" for _, n, e, _ in rows])
    factors = proj(["-S", "-f", "%.4f"], [l + "\n" for l in lonlat])
    print("# idDzialki;northing;easting;length;scale factor")
    for (idd, n, e, length), fl in zip(rows, factors):
        k = float(fl.split("<")[1].split()[1])
        print(f"{idd};{n:.4f};{e:.4f};{length:.6f};{k}")


main()
