#!/usr/bin/env python3
"""SWDE files for the tests and benchmarks of the SWDE import.

    gen_swde.py --fixtures DIR
        writes the small fixtures, one per record kind, each in the four code pages the
        format is met in: DIR/<kind>_cp1250.swd, <kind>_iso8859_2.swd, <kind>_mazovia.swd,
        <kind>_cp852.swd.
    gen_swde.py --parcels N --out FILE [--strona cp1250|iso8859_2|mazovia|cp852|utf8] [--seed S]
        writes a county-size file: N parcels on a grid in PL-2000 zone 7 with their boundary
        points, land-use classes, registration units, shares, parties, addresses, buildings,
        precincts and the cadastral unit; some parcel edges are arcs. Deterministic.

Standard library only. The Mazovia page is not among Python's codecs: its Polish letters are
given here.
"""

import argparse
import os
import random
import sys

MAZOVIA = {
    'ą': 0x86, 'ć': 0x8D, 'ę': 0x91, 'ł': 0x92, 'ń': 0xA4, 'ó': 0xA2, 'ś': 0x9E, 'ź': 0xA6, 'ż': 0xA7,
    'Ą': 0x8F, 'Ć': 0x95, 'Ę': 0x90, 'Ł': 0x9C, 'Ń': 0xA5, 'Ó': 0xA3, 'Ś': 0x98, 'Ź': 0xA0, 'Ż': 0xA1,
}


def koduj(tekst, strona):
    if strona == 'mazovia':
        out = bytearray()
        for c in tekst:
            if ord(c) < 0x80:
                out.append(ord(c))
            else:
                out.append(MAZOVIA[c])
        return bytes(out)
    if strona == 'utf8':
        return tekst.encode('utf-8')
    return tekst.encode({'cp1250': 'cp1250', 'iso8859_2': 'iso8859_2', 'cp852': 'cp852'}[strona])


GLOWA = "NS,DN,20240115\nNS,TR,G5\nNS,TY,G5/1.07\nNS,ZN,Starostwo Powiatowe w Ożarowie\n"
KONIEC = "NE\n"

# One fixture per record kind; each holds the records its records refer to. Lines follow the
# format: "RD"/"RP" headers with kind, object id and record id, data lines "D,code,,value",
# relations by record id "WL,code,id", geometry blocks "GL" ... "GX", "X" ending a record.
PUNKTY = """RP,,G5PKT,P1,101
P,G,5792100.10,7478600.20
D,G5NRP,,143204_2.0033.1
D,G5ZRD,,1
D,G5BPP,,1
D,G5STB,,3
D,G5OZR,,Ślad 331128
X
RP,,G5PKT,P2,102
P,G,5792100.10,7478650.20;
D,G5NRP,,143204_2.0033.2
D,G5ZRD,,4
D,G5BPP,,2
D,G5STB,,1
X
RP,,G5PKT,P3,103
C,komentarz bez współrzędnych
D,G5NRP,,143204_2.0033.3
X
RP,,G5PKT,P4,104,2
P,G,5792000.00,7478000.00
D,G5NRP,,143204_2.0033.4
X
"""

FIXTURES = {
    'rp': PUNKTY,
    'dze': PUNKTY + """RD,,G5JDR,JR1,301
D,G5IJR,,143204_2.0033.G12
D,G5TJR,,1
X
RD,,G5DOK,DK1,401
D,G5KDK,,5
D,G5SYG,,WA1G/00012345/6
X
RD,,G5ADR,A1,501
D,G5MSC,,Ożarów Mazowiecki
D,G5ULC,,Świętokrzyska
D,G5NRA,,12
X
RD,,G5KLU,K1,201
WL,G5RDZE,601
D,G5OFU,,R
D,G5OZU,,R
D,G5OZK,,IVa
D,G5PEW,,900
X
RD,,G5KLU,K2,202
D,G5RDZE,,D1
D,G5OFU,,Ł
D,G5PEW,,334
X
RD,,G5DZE,D1,601
D,G5IDD,,143204_2.0033.215/2
D,G5PEW,,1234
D,G5DZP,,1
WL,G5RJDR,301
WL,G5RADR,501
D,G5RPWL,,DK1
GL
P,P,,P1
P,K,102
OAM,30.5
P,G,5792150.10,7478650.20
P,G,5792150.10,7478600.20
P,P,,P1
GX
X
""",
    'uzg': """RD,,G5UZG,U1,701
D,G5IDT,,143204_2.0033.215/2.1
D,G5OFU,,Ł
D,G5PEW,,1500
GL
P,G,5792100.00,7478600.00
P,G,5792100.00,7478620.00
P,G,5792120.00,7478620.00
P,G,5792120.00,7478600.00
GX
GL
P,G,5792105.00,7478605.00
P,G,5792105.00,7478610.00
P,G,5792110.00,7478610.00
GX
X
""",
    'kkl': """RD,,G5KKL,KK1,801
D,G5IDK,,143204_2.0033.215/2.1.RIVa
D,G5OZU,,R
D,G5OZK,,IVa
D,G5PEW,,2500
GL
P,G,5792200.00,7478700.00
P,G,5792200.00,7478750.00
OAD,-25
P,G,5792250.00,7478750.00
P,G,5792250.00,7478700.00
GX
X
""",
    'jdr': """RD,,G5JDR,JR1,301
D,G5IJR,,143204_2.0033.G12
D,G5TJR,,1
X
RD,,G5JDR,JR2,302
D,G5IJR,,143204_2.0033.B3
D,G5TJR,,2
X
RD,,G5JDR,JR3,303
D,G5IJR,,143204_2.0033.L4
D,G5TJR,,3
X
""",
    'udz': """RD,,G5JDR,JR1,301
D,G5IJR,,143204_2.0033.G12
D,G5TJR,,1
X
RD,,G5OSF,O1,901
D,G5NZW,,Żółkiewska
D,G5PIM,,Łucja
X
RD,,G5INS,I1,951
D,G5NPE,,Gmina Ożarów Mazowiecki
X
RD,,G5UDZ,UD1,1001
D,G5UD,,1/4
D,G5RWL,,1
WL,G5RWLS,301
D,G5RPOD,G5OSF,O1
X
RD,,G5UDZ,UD2,1002
D,G5UD,,3/4
D,G5RWL,,1
WL,G5RWLS,301
WL,G5RPOD,951
X
""",
    'udw': """RD,,G5JDR,JR2,302
D,G5IJR,,143204_2.0033.B3
D,G5TJR,,2
X
RD,,G5INS,I1,951
D,G5NPE,,Skarb Państwa
X
RD,,G5UDW,UW1,1101
D,G5UD,,1/1
D,G5RWD,,5
WL,G5RWLD,302
WL,G5RPOD,951
X
RD,,G5UDW,UW2,1102
D,G5RWD,,6
WL,G5RWLD,302
X
""",
    'osf': """RD,,G5ADR,A1,501
D,G5KRJ,,Polska
D,G5MSC,,Łódź
D,G5KOD,,90-001
D,G5ULC,,Żeromskiego
D,G5NRA,,7
D,G5NRL,,3
X
RD,,G5OSF,O1,901
D,G5NZW,,Żółkiewska-Śląska
D,G5PIM,,Łucja
D,G5DIM,,Jadwiga
D,G5OIM,,Józef
D,G5MIM,,Ewa
D,G5PLC,,2
D,G5PSL,,00000000001
WL,G5RADR,501
X
""",
    'mlz': """RD,,G5OSF,O1,901
D,G5NZW,,Kowalska
D,G5PIM,,Anna
X
RD,,G5OSF,O2,902
D,G5NZW,,Kowalski
D,G5PIM,,Jan
X
RD,,G5MLZ,M1,1201
WL,G5RZONA,901
D,G5RMAZ,,O2
X
""",
    'ins': """RD,,G5ADR,A2,502
D,G5KRJ,,Polska
D,G5MSC,,Ożarów Mazowiecki
D,G5ULC,,Kolejowa
D,G5NRA,,2
X
RD,,G5INS,I1,951
D,G5NPE,,Gmina Ożarów Mazowiecki
D,G5NSK,,Gmina Ożarów
D,G5RGN,,013269142
WL,G5RADR,502
X
""",
    'osz': """RD,,G5ADR,A3,503
D,G5MSC,,Józefów
D,G5NRA,,1
X
RD,,G5OSZ,S1,1301
D,G5NPE,,Wspólnota Gruntowa wsi Józefów
D,G5NSK,,Wspólnota Józefów
D,G5RADR,,A3
X
""",
    'adr': """RD,,G5ADR,A1,501
D,G5KRJ,,Polska
D,G5MSC,,Ożarów Mazowiecki
D,G5KOD,,05-850
D,G5ULC,,Świętokrzyska
D,G5NRA,,12
D,G5NRL,,3
X
""",
    'obr': """RD,,G5OBR,OB1,1401
D,G5NRO,,143204_2.0033
D,G5NAZ,,Ożarów
GL
P,G,5792000.00,7478500.00
P,G,5792000.00,7478800.00
P,G,5792300.00,7478800.00
P,G,5792300.00,7478500.00
GX
X
""",
    'jew': """RD,,G5JEW,JE1,1501
D,G5IDJ,,143204_2
D,G5NAZ,,Ożarów Mazowiecki - miasto
GL
P,G,5791000.00,7477000.00
P,G,5791000.00,7480000.00
P,G,5794000.00,7480000.00
P,G,5794000.00,7477000.00
GX
X
""",
    'bud': """RD,,G5JDR,JR2,302
D,G5IJR,,143204_2.0033.B3
D,G5TJR,,2
X
RD,,G5DOK,DK2,402
D,G5KDK,,1
D,G5SYG,,Rep. A nr 1234/2015
X
RD,,G5ADR,A1,501
D,G5MSC,,Ożarów Mazowiecki
D,G5ULC,,Świętokrzyska
D,G5NRA,,12
X
RD,,G5BUD,B1,1601
D,G5IDB,,143204_2.0033.215/2.1_BUD
D,G5FUZ,,1
D,G5LKN,,2
D,G5LKP,,1
D,G5PEW,,153
D,G5RDZE,,D1
WL,G5RADR,501
D,G5RPWL,,DK2
WL,G5RWLS,302
GL
P,G,5792110.00,7478610.00
P,G,5792110.00,7478625.30
P,G,5792120.00,7478625.30
P,G,5792120.00,7478610.00
GX
X
RD,,G5BUD,B2,1602
D,G5IDB,,143204_2.0033.215/2.2_BUD
D,G5FUZ,,11
X
""",
}


def fixtures(folder):
    os.makedirs(folder, exist_ok=True)
    for rodzaj, tresc in FIXTURES.items():
        tekst = GLOWA + tresc + KONIEC
        for strona in ('cp1250', 'iso8859_2', 'mazovia', 'cp852'):
            with open(os.path.join(folder, f'{rodzaj}_{strona}.swd'), 'wb') as f:
                f.write(koduj(tekst.replace('\n', '\r\n'), strona))


NAZWISKA = ['Żółkiewski', 'Łęcki', 'Śliwa', 'Kowalczyk', 'Wróbel', 'Dąbrowski', 'Gęś', 'Źródłowski', 'Nowak']
IMIONA = ['Łucja', 'Józef', 'Ewa', 'Ścisław', 'Zdzisław', 'Małgorzata', 'Jan', 'Żaneta']
ULICE = ['Świętokrzyska', 'Żeromskiego', 'Łąkowa', 'Polna', 'Ogrodowa', 'Źródlana', 'Kościuszki']
UZYTKI = [('R', 'R', 'IVa'), ('R', 'R', 'IIIb'), ('B', '', ''), ('Ł', 'Ł', 'IV'), ('Ps', 'Ps', 'V'), ('Ls', 'Ls', 'VI')]


def powiat(parcels, out, strona, seed):
    rnd = random.Random(seed)
    kolumny = max(1, int(parcels ** 0.5))
    wiersze = (parcels + kolumny - 1) // kolumny
    n0, e0, szer, dl = 5790000.0, 7470000.0, 25.0, 60.0
    jednostka = '143204_2'
    obreby = max(1, parcels // 1500)
    idr = [0]

    def nowy_idr():
        idr[0] += 1
        return idr[0]

    with open(out, 'wb') as f:
        def pisz(t):
            f.write(koduj(t.replace('\n', '\r\n'), strona))

        pisz(GLOWA)
        # Points on the grid, shared by the parcels around them.
        pkt = {}
        for w in range(wiersze + 1):
            for k in range(kolumny + 1):
                i = nowy_idr()
                n = n0 + w * dl + rnd.uniform(-0.5, 0.5)
                e = e0 + k * szer + rnd.uniform(-0.5, 0.5)
                pkt[(w, k)] = (i, n, e)
                pisz(f"RP,,G5PKT,P{w}_{k},{i}\nP,G,{n:.2f},{e:.2f}\nD,G5NRP,,{jednostka}.0001.{w * 10000 + k}\n"
                     f"D,G5ZRD,,{rnd.choice('1256789')}\nD,G5BPP,,{rnd.choice('123')}\nD,G5STB,,{rnd.choice('1234')}\nX\n")
        for o in range(obreby):
            pisz(f"RD,,G5OBR,OB{o},{nowy_idr()}\nD,G5NRO,,{jednostka}.{o + 1:04d}\nD,G5NAZ,,Obręb Łąki {o + 1}\nX\n")
        pisz(f"RD,,G5JEW,JE1,{nowy_idr()}\nD,G5IDJ,,{jednostka}\nD,G5NAZ,,Ożarów Mazowiecki\nX\n")
        for d in range(parcels):
            w, k = divmod(d, kolumny)
            obr = min(obreby, d * obreby // parcels + 1)
            naz = rnd.choice(NAZWISKA)
            imie = rnd.choice(IMIONA)
            pisz(f"RD,,G5ADR,A{d},{nowy_idr()}\nD,G5KRJ,,Polska\nD,G5MSC,,Ożarów Mazowiecki\nD,G5KOD,,05-850\n"
                 f"D,G5ULC,,{rnd.choice(ULICE)}\nD,G5NRA,,{d + 1}\nX\n")
            pisz(f"RD,,G5OSF,O{d},{nowy_idr()}\nD,G5NZW,,{naz}\nD,G5PIM,,{imie}\nD,G5PLC,,{rnd.choice('12')}\n"
                 f"D,G5RADR,,A{d}\nX\n")
            pisz(f"RD,,G5JDR,J{d},{nowy_idr()}\nD,G5IJR,,{jednostka}.{obr:04d}.G{d + 1}\nD,G5TJR,,1\nX\n")
            pisz(f"RD,,G5UDZ,U{d},{nowy_idr()}\nD,G5UD,,1/1\nD,G5RWL,,1\nD,G5RWLS,,J{d}\n"
                 f"D,G5RPOD,G5OSF,O{d}\nX\n")
            pisz(f"RD,,G5DOK,K{d},{nowy_idr()}\nD,G5KDK,,5\nD,G5SYG,,WA1G/{d:08d}/1\nX\n")
            pole = 0
            for u in range(1 + d % 2):
                ofu, ozu, ozk = UZYTKI[(d + u) % len(UZYTKI)]
                m2 = int(szer * dl / (1 + d % 2))
                pole += m2
                linie = f"D,G5OFU,,{ofu}\n" + (f"D,G5OZU,,{ozu}\n" if ozu else "") + (f"D,G5OZK,,{ozk}\n" if ozk else "")
                pisz(f"RD,,G5KLU,KL{d}_{u},{nowy_idr()}\nD,G5RDZE,,D{d}\n{linie}D,G5PEW,,{m2}\nX\n")
            rogi = [pkt[(w, k)], pkt[(w, k + 1)], pkt[(w + 1, k + 1)], pkt[(w + 1, k)]]
            # An arc along the side a parcel shares with its right neighbour: both parcels run
            # on the same circle, the neighbour the other way round (the opposite sign).
            luk_prawy = d % 7 == 0 and k + 1 < kolumny
            luk_lewy = (d - 1) % 7 == 0 and k > 0
            geo = "GL\n"
            for i, r in enumerate(rogi):
                if i == 2 and luk_prawy:
                    geo += f"OAM,{dl * 5 / 3:.1f}\n"
                geo += f"P,K,{r[0]}\n"
            if luk_lewy:
                geo += f"OAM,-{dl * 5 / 3:.1f}\n"
            geo += f"P,K,{rogi[0][0]}\nGX\n"
            pisz(f"RD,,G5DZE,D{d},{nowy_idr()}\nD,G5IDD,,{jednostka}.{obr:04d}.{d + 1}\nD,G5PEW,,{pole}\n"
                 f"D,G5DZP,,1\nD,G5RJDR,,J{d}\nD,G5RADR,,A{d}\nD,G5RPWL,,K{d}\n{geo}X\n")
            if d % 3 == 0:
                n, e = rogi[0][1] + 5, rogi[0][2] + 5
                pisz(f"RD,,G5BUD,B{d},{nowy_idr()}\nD,G5IDB,,{jednostka}.{obr:04d}.{d + 1}.1_BUD\n"
                     f"D,G5FUZ,,{rnd.choice(['1', '1', '9', '10'])}\nD,G5LKN,,{rnd.randint(1, 3)}\nD,G5LKP,,0\n"
                     f"D,G5PEW,,120\nD,G5RDZE,,D{d}\nD,G5RADR,,A{d}\nGL\nP,G,{n:.2f},{e:.2f}\nP,G,{n:.2f},{e + 12:.2f}\n"
                     f"P,G,{n + 10:.2f},{e + 12:.2f}\nP,G,{n + 10:.2f},{e:.2f}\nGX\nX\n")
        pisz(KONIEC)


def main():
    a = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    a.add_argument('--fixtures')
    a.add_argument('--parcels', type=int)
    a.add_argument('--out')
    a.add_argument('--strona', default='cp1250', choices=['cp1250', 'iso8859_2', 'mazovia', 'cp852', 'utf8'])
    a.add_argument('--seed', type=int, default=1)
    o = a.parse_args()
    if o.fixtures:
        fixtures(o.fixtures)
    elif o.parcels and o.out:
        powiat(o.parcels, o.out, o.strona, o.seed)
    else:
        a.print_help()
        return 2
    return 0


if __name__ == '__main__':
    sys.exit(main())
