# The parcels of a GML file that have a vertex at each boundary point (within 5 mm), read
# straight from the file's coordinates: prints "P <point id>" for every point and
# "<idd1>;<idd2>" for every two parcels meeting at one (idd1 < idd2), each pair once.
import re
import sys

t = open(sys.argv[1], encoding="utf-8").read()
punkty = {}
for m in re.finditer(r"<egb:EGB_PunktGraniczny .*?</egb:EGB_PunktGraniczny>", t, re.S):
    b = m.group(0)
    i = re.search(r"<egb:idPunktu>([^<]*)", b)
    p = re.search(r"<gml:pos[^>]*>([^<]*)", b)
    if i and p:
        punkty[i.group(1)] = tuple(map(float, p.group(1).split()))
dzialki = []
for m in re.finditer(r"<egb:EGB_DzialkaEwidencyjna .*?</egb:EGB_DzialkaEwidencyjna>", t, re.S):
    b = m.group(0)
    idd = re.search(r"<egb:idDzialki>([^<]*)", b).group(1)
    v = []
    for lista in re.findall(r"<gml:posList[^>]*>([^<]*)", b):
        n = list(map(float, lista.split()))
        v += [(n[k], n[k + 1]) for k in range(0, len(n), 2)]
    dzialki.append((idd, v))
pary = set()
for idp, p in punkty.items():
    print("P", idp)
    przy = sorted({idd for idd, v in dzialki if any(abs(a - p[0]) < 0.005 and abs(b - p[1]) < 0.005 for a, b in v)})
    for i in range(len(przy)):
        for j in range(i + 1, len(przy)):
            pary.add((przy[i], przy[j]))
for a, b in sorted(pary):
    print(a + ";" + b)
