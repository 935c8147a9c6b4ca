# The sums a list of changes for divisions prints on its "Razem:" line, worked out with decimal
# arithmetic straight from a GML file of the 2015 model and a new-state text file: for each old
# parcel the file names one line "number|old area|old land uses|new area|new land uses", then
# "number|new parcel area" for each of its new parcels. Areas in hectares, each printed area
# rounded half up to its precision (2 decimals for ares, else 4) and the sums added from the
# printed areas; the old sums to the parcel's own precision, the new ones to 2 decimals only
# when every line of the parcel's new state ends in the are marker.
import re
import sys
from decimal import ROUND_HALF_UP, Decimal


def tekst(v, miejsca):
    return str(v.quantize(Decimal(1).scaleb(-miejsca), rounding=ROUND_HALF_UP))


gml = open(sys.argv[1], encoding="utf-8").read()
uzytki = {}
for m in re.finditer(r"<egb:EGB_Klasouzytek .*?</egb:EGB_Klasouzytek>", gml, re.S):
    b = m.group(0)
    uzytki[re.search(r"<bt:lokalnyId>([^<]*)", b).group(1)] = Decimal(
        re.search(r"<egb:powierzchniaEwidencyjnaKlasouzytku[^>]*>([^<]*)", b).group(1))
dzialki = {}
for m in re.finditer(r"<egb:EGB_DzialkaEwidencyjna .*?</egb:EGB_DzialkaEwidencyjna>", gml, re.S):
    b = m.group(0)
    idd = re.search(r"<egb:idDzialki>([^<]*)", b).group(1)
    pole = Decimal(re.search(r"<egb:powierzchniaEwidencyjna[^>]*>([^<]*)", b).group(1))
    d = re.search(r"<egb:informacjaODokladnReprezentacjiPola>([^<]*)", b)
    klasy = [uzytki[h.split(":")[-1]] for h in re.findall(r'<egb:klasouzytekWGranicachDzialki xlink:href="([^"]*)"', b)]
    dzialki[idd] = (pole, d.group(1) if d else "1", klasy)

stan = {}  # old idd -> [(new number, area m2, [land-use areas m2], ares)]
biezaca = None
for linia in open(sys.argv[2], encoding="utf-8").read().splitlines():
    linia = linia.strip()
    if not linia:
        continue
    if linia.startswith("["):
        biezaca = linia[1:linia.index("]")]
        stan.setdefault(biezaca, [])
        continue
    ary = linia.endswith((",a", ";a"))
    if ary or linia.endswith((",m", ";m")):
        linia = linia[:-2]
    if "=" in linia:
        nr, reszta = linia.split("=", 1)
        pola = reszta.split(";")
    else:
        pola = linia.split(",")
        nr, pola = pola[0], pola[1:]
    nr = nr.strip().rsplit(".", 1)[-1]
    pola = [p.strip() for p in pola]
    stan[biezaca].append((nr, Decimal(pola[0]), [Decimal(pola[i]) for i in range(4, len(pola), 4)], ary))

for idd, nowe in stan.items():
    pole, drp, klasy = dzialki[idd]
    stare = 2 if drp == "2" else 4
    nowe_miejsca = 2 if nowe and all(n[3] for n in nowe) else 4
    ha = Decimal(10000)
    druk = lambda m2, ary: Decimal(tekst(m2 / ha, 2 if ary else 4))
    numery = []
    pow2 = Decimal(0)
    for nr, p, _, ary in nowe:
        if nr not in numery:
            numery.append(nr)
            pow2 += druk(p, ary)
    kl2 = sum((druk(u, n[3]) for n in nowe for u in n[2]), Decimal(0))
    kl = sum((Decimal(tekst(u, stare)) for u in klasy), Decimal(0))
    print("|".join([idd.rsplit(".", 1)[1], tekst(pole, stare), tekst(kl, stare), tekst(pow2, nowe_miejsca),
                    tekst(kl2, nowe_miejsca)]))
    for nr, p, _, ary in nowe:
        print(nr + "|" + tekst(p / ha, 2 if ary else 4))
