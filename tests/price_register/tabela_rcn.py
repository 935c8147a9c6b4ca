#!/usr/bin/env python3
"""The rows an RCN file (2021 or 2015 schema) must give in the working file, read from the file
by xmllint's XPath alone, compared with what SQLite's own shell shows of the working file.

Usage: tabela_rcn.py FILE.gml WORKING.rcn
Prints every difference and exits 1 when there is one."""
import json
import subprocess
import sys

GML, RCN = sys.argv[1], sys.argv[2]
M2 = {"m2": 1.0, "a": 100.0, "ha": 10000.0}

# The members each schema names its own way (the 2015 file links its objects by numbered members).
NAZWY = {
    2021: {"transakcja": "RCN_Transakcja", "oznaczenie": "oznaczenieTransakcji", "cena": "cenaTransakcjiBrutto",
           "nieruchomosc": "nieruchomosc", "podstawa": "podstawaPrawna", "dok_oz": "oznaczenieDokumentu",
           "dok_tw": "tworcaDokumentu", "dok_da": "dataSporzadzeniaDokumentu", "lokal": "lokal",
           "budynek": "budynek", "dzialka": "dzialka", "cena_n": "cenaNieruchomosciBrutto",
           "cena_l": "cenaLokaluBrutto", "cena_b": "cenaBudynkuBrutto", "cena_d": "cenaDzialkiEwidencyjnejBrutto",
           "pow_b": "powierzchniaUzytkowaBudynku", "pow_d": "polePowierzchniEwidencyjnej",
           "adres_l": "adresBudynkuZLokalem"},
    2015: {"transakcja": "RCW_Transakcja", "oznaczenie": "idTransakcji", "cena": "cenaTransakcji",
           "nieruchomosc": "nieruchomosc1", "podstawa": "podstawaPrawna1", "dok_oz": "tytul",
           "dok_tw": "nazwaTworcyDokumentu", "dok_da": "dataDokumentu", "lokal": "opisLokalu1",
           "budynek": "opisBudynku1", "dzialka": "opisDzialki1", "cena_n": "cenaNieruchomosci",
           "cena_l": "cenaLokalu", "cena_b": "cenaBudynku", "cena_d": "cenaDzialkiEwidencyjnej",
           "pow_b": "powierzchniaUzytkowaBudynkuZObmiarow", "pow_d": "powierzchniaEwidencyjna",
           "adres_l": "adresLokalu"},
}


def xp(expr):
    out = subprocess.run(["xmllint", "--nonet", "--xpath", "string(" + expr + ")", GML],
                         capture_output=True, text=True)
    return out.stdout.strip()


def ile(expr):
    return int(float(xp("count(" + expr + ")") or 0))


def el(name):
    return "*[local-name()='" + name + "']"


def po_id(gid):
    return "//*[@*[local-name()='id']='" + gid + "']"


def txt(obj, name):
    return xp(obj + "/" + el(name))


def lista(obj, name):
    return [xp("(" + obj + "/" + el(name) + ")[" + str(i) + "]") for i in range(1, ile(obj + "/" + el(name)) + 1)]


def odnosniki(obj, name):
    """The objects the links of `name` lead to, those missing from the file left out."""
    out = []
    for i in range(1, ile(obj + "/" + el(name)) + 1):
        gid = xp("(" + obj + "/" + el(name) + ")[" + str(i) + "]/@*[local-name()='href']").lstrip("#")
        if ile(po_id(gid)) == 1:
            out.append(po_id(gid))
    return out


def m2(obj, name):
    v = txt(obj, name)
    return float(v) * M2[xp(obj + "/" + el(name) + "/@uom") or "m2"] if v else 0.0


def adres(obj, link):
    linie = []
    for a in odnosniki(obj, link):
        ulica = " ".join(x for x in (txt(a, "ulica"), txt(a, "numerPorzadkowy")) if x)
        linie.append("; ".join(x for x in (ulica, txt(a, "miejscowosc")) if x))
    return ", ".join(linie)


def wspolne(obj, cena, link):
    return {"ce": txt(obj, cena), "va": txt(obj, "kwotaPodatkuVAT"), "di": txt(obj, "dodatkoweInformacje"),
            "ad": adres(obj, link)}


def pole_obrysu(obj):
    p = [float(v) for v in xp(obj + "//" + el("posList")).split()]
    xy = list(zip(p[0::2], p[1::2]))
    return abs(sum(a[0] * b[1] - b[0] * a[1] for a, b in zip(xy, xy[1:]))) / 2


class Teryt:
    """The precinct of the first identifier naming a commune and a precinct, else of the last one."""

    def __init__(self):
        self.teryt, self.pewny = "", False

    def zaproponuj(self, ident):
        if self.pewny or len(ident) <= 12:
            return
        self.teryt = ident[:13]
        self.pewny = int(ident[4:6]) != 0 and int(ident[9:13]) != 0


def oczekiwane():
    wiersze = []
    N = NAZWY[2015 if ile("//" + el(NAZWY[2015]["transakcja"])) else 2021]
    transakcje = "//" + el(N["transakcja"])
    for i in range(1, ile(transakcje) + 1):
        t = "(" + transakcje + ")[" + str(i) + "]"
        nieruchomosci = odnosniki(t, N["nieruchomosc"])
        if not nieruchomosci:
            continue
        dok = [{"oz": txt(d, N["dok_oz"]), "tw": txt(d, N["dok_tw"]),
                "da": txt(d, N["dok_da"])} for d in odnosniki(t, N["podstawa"])]
        teryt = Teryt()
        n = []
        for o in nieruchomosci:
            lokale = []
            for lo in odnosniki(o, N["lokal"]):
                lokale.append({"id": txt(lo, "idLokalu"), "fu": txt(lo, "funkcjaLokalu"), "li": txt(lo, "liczbaIzb"),
                               "nk": txt(lo, "nrKondygnacji"), "pp": "%.2f" % m2(lo, "powUzytkowaLokalu"),
                               "pn": txt(lo, "powUzytkowaPomieszczenPrzynal"),
                               **wspolne(lo, N["cena_l"], N["adres_l"])})
                teryt.zaproponuj(txt(lo, "idLokalu"))
            budynki = []
            for b in odnosniki(o, N["budynek"]):
                budynki.append({"id": txt(b, "idBudynku"), "rb": txt(b, "rodzajBudynku"),
                                "pp": "%.2f" % m2(b, N["pow_b"]),
                                **wspolne(b, N["cena_b"], "adresBudynku"), "pz": "%d" % pole_obrysu(b)})
                teryt.zaproponuj(txt(b, "idBudynku"))
            dzialki = []
            for d in odnosniki(o, N["dzialka"]):
                dzialki.append({"id": txt(d, "idDzialki"), "pz": ", ".join(lista(d, "przeznaczenieWMPZP")),
                                "pp": "%.4f" % m2(d, N["pow_d"]), "su": txt(d, "sposobUzytkowania"),
                                **wspolne(d, N["cena_d"], "adresDzialki")})
                teryt.zaproponuj(txt(d, "idDzialki"))
            n.append({"ro": txt(o, "rodzajNieruchomosci"), "rp": txt(o, "rodzajPrawaDoNieruchomosci"),
                      "ud": txt(o, "udzialWPrawieDoNieruchomosci"),
                      "pp": round(m2(o, "polePowierzchniNieruchomosciGruntowej")), "op": txt(o, "opis"),
                      "ce": txt(o, N["cena_n"]), "va": txt(o, "kwotaPodatkuVAT"),
                      "d": dzialki, "b": budynki, "l": lokale})
        attr = {"d": dok, "n": n, "rt": txt(t, "rodzajTransakcji"), "rr": txt(t, "rodzajRynku"),
                "ss": txt(t, "stronaSprzedajaca"), "sk": txt(t, "stronaKupujaca"),
                "ce": txt(t, N["cena"]), "va": txt(t, "kwotaPodatkuVAT")}
        w = teryt.teryt
        wiersze.append({"TId": txt(t, N["oznaczenie"]), "GML_id": xp(t + "/@*[local-name()='id']"),
                        "Teryt": w, "Woj": int(w[:2]), "Pow": int(w[:4]), "Gmi": int(w[:6]),
                        "Data": dok[0]["da"] if dok else None, "Attr": attr})
    return wiersze


def sqlite(sql, json_out=False):
    out = subprocess.run(["sqlite3", "-readonly"] + (["-json"] if json_out else []) + [RCN, sql],
                         capture_output=True, text=True, check=True).stdout
    return json.loads(out or "[]") if json_out else out.strip()


def main():
    bledy = []
    zapisane = sqlite("select TId, GML_id, Teryt, Woj, Pow, Gmi, substr(Data, 1, 10) as Data, Attr "
                      "from ObjRCN order by ID", True)
    for w in zapisane:
        w["Attr"] = json.loads(w["Attr"])
    tabela = oczekiwane()
    if zapisane != tabela:
        bledy.append("stored:   " + json.dumps(zapisane, ensure_ascii=False, sort_keys=True))
        bledy.append("expected: " + json.dumps(tabela, ensure_ascii=False, sort_keys=True))
    kolumny = sqlite("select count(*) from pragma_table_info('ObjRCN')")
    indeksy = sqlite("select count(*) from sqlite_master where type = 'index' and tbl_name = 'ObjRCN'")
    if (kolumny, indeksy) != ("13", "10"):
        bledy.append("ObjRCN has %s columns and %s indexes" % (kolumny, indeksy))
    print("\n".join(bledy))
    return 1 if bledy else 0


sys.exit(main())
