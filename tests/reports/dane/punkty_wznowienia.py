# The restoration protocol of listed boundary points as a GML file names them: every point's
# parcels (those whose punktGranicyDzialki points at the point), and every subject owning or
# holding one of those parcels with its parcels, the listed points of them and its name.
# argv: the GML file, then the point identifiers ("-" for every eighth point of the file).
# Prints "L <idPunktu>" for each point chosen, "P <idPunktu>;<idd>,<idd>..." for each point,
# "S <subject uuid>;<idd>,...;<idPunktu>,...;<name>" for each subject, and "M <marriage uuid>;<person
# uuid>,<person uuid>" for each subject that is a marriage.
import re
import sys
import xml.etree.ElementTree as ET

XL = "{http://www.w3.org/1999/xlink}href"


def loc(tag):
    return tag.rsplit("}", 1)[-1]


def uuid(text):
    m = re.search(r"[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}", text or "")
    return m.group(0) if m else ""


def text(e, name):
    for x in e.iter():
        if loc(x.tag) == name and x.text:
            return x.text
    return ""


def hrefs(e, name):
    return [uuid(x.get(XL)) for x in e.iter() if loc(x.tag) == name and x.get(XL)]


root = ET.parse(sys.argv[1]).getroot()
obj = {}
for m in root:
    for f in m:
        obj[uuid(f.get("{http://www.opengis.net/gml/3.2}id"))] = f

points = [f for f in obj.values() if loc(f.tag) == "EGB_PunktGraniczny"]
ids = {uuid(f.get("{http://www.opengis.net/gml/3.2}id")): text(f, "idPunktu") for f in points}
chosen = sys.argv[2:] if sys.argv[2:] != ["-"] else [text(f, "idPunktu") for f in points][::8][:20]
for c in chosen:
    print("L " + c)

parcels = [f for f in obj.values() if loc(f.tag) == "EGB_DzialkaEwidencyjna"]
of_point = {}
for d in parcels:
    for h in hrefs(d, "punktGranicyDzialki"):
        of_point.setdefault(ids.get(h, ""), set()).add(text(d, "idDzialki"))
met = set()
for c in chosen:
    met |= of_point.get(c, set())
    print("P " + c + ";" + ",".join(sorted(of_point.get(c, set()))))


def name(u):
    f = obj.get(u)
    if f is None:
        return ""
    k = loc(f.tag)
    if k == "EGB_OsobaFizyczna":
        return text(f, "pierwszyCzlonNazwiska")
    if k == "EGB_Instytucja":
        return text(f, "nazwaPelna")
    if k == "EGB_Malzenstwo":
        for x in f.iter():
            if loc(x.tag).startswith("osobaFizyczna") and x.get(XL):
                return name(uuid(x.get(XL)))
    return ""


subjects = {}
for d in parcels:
    idd = text(d, "idDzialki")
    if idd not in met:
        continue
    jr = hrefs(d, "JRG2")
    if not jr:
        continue
    for u in obj.values():
        if loc(u.tag) not in ("EGB_UdzialWlasnosci", "EGB_UdzialWeWladaniu"):
            continue
        if jr[0] not in hrefs(u, "JRG"):
            continue
        for part in u:
            if loc(part.tag) not in ("podmiotUdzialuWlasnosci", "podmiotUdzialuWeWladaniu"):
                continue
            for x in part.iter():
                if x.get(XL):
                    s = subjects.setdefault(uuid(x.get(XL)), [set(), set()])
                    s[0].add(idd)
                    s[1] |= {c for c in chosen if idd in of_point.get(c, set())}
                    break
for u, (dz, pk) in sorted(subjects.items()):
    print("S " + u + ";" + ",".join(sorted(dz)) + ";" + ",".join(sorted(pk)) + ";" + name(u))
    f = obj.get(u)
    if f is not None and loc(f.tag) == "EGB_Malzenstwo":
        osoby = [uuid(x.get(XL)) for x in f.iter() if loc(x.tag).startswith("osobaFizyczna") and x.get(XL)]
        print("M " + u + ";" + ",".join(osoby))
