#!/usr/bin/env python3
"""The speed table of the program beside the tools a user would compare it with, from one run.

    python3 bench/tabela/tabela.py BUILD_DIR        (make bench runs it on build/bench)

Every figure is a whole process (its wall clock from start to end and its own peak resident
memory) but those that time only a part of themselves (merging, the price-register tab, the
import beside the served import, whose project exists before), which print their own seconds. Each round runs every process of a row once, the order turned from
round to round, so that a busy machine weighs on both sides alike; a row gives the medians of
its rounds and the median of the rounds' ratios.

Data: generated EGiB 2021 files (gen_gml.py, seed 7, EPSG 2178) of about 44 MB, 210 MB and
1 GB, each imported by the program; GDAL's ogr2ogr reads the same file into SQLite cold (no .gfs
beside the file before or after its run), and its database is the source of the anchors of the
exports. The 1 GB file and its project exist only while they are measured. A served project
goes to a PostgreSQL cluster of the run's own with fsync on (tools/pg-testowy.sh,
DIRA_PG_TRWALY=1). Everything generated is removed at the end.

Environment: DIRA_TABELA_RUNDY (rounds, default 3), DIRA_TABELA_DZIALKI (parcels of the three
files, default "2100,10000,47600"), DIRA_TABELA_WIERSZE (price-register transactions, default
"50000,200000"), DIRA_TABELA_BEZ (groups to leave out, comma separated: import_1gb, eksport,
serwer, laczenie, rcn), DIRA_BENCH_DIR (where the data go, default the temporary folder).
"""
import os
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time

ZRODLO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
GEN = os.path.join(ZRODLO, "..", "shared", "tools", "gen_gml.py")
PG = os.path.join(ZRODLO, "tools", "pg-testowy.sh")

# The layers of "-exp SHP2" and the tables of "-exp DBF", by the program's class names; ogr2ogr
# names them in lower case, and writes their texts in the code page the program's files have
# by default (CP1250 for the layers, 852 for the register tables): the same work.
WARSTWY = ["EGB_DzialkaEwidencyjna", "EGB_Budynek", "EGB_PunktGraniczny", "EGB_KonturUzytkuGruntowego",
           "EGB_KonturKlasyfikacyjny"]
TABELE = ["EGB_DzialkaEwidencyjna", "EGB_Budynek", "EGB_LokalSamodzielny", "EGB_Dokument", "EGB_UdzialWeWlasnosci",
          "EGB_UdzialWeWladaniu", "EGB_OsobaFizyczna", "EGB_Instytucja", "EGB_Malzenstwo",
          "EGB_JednostkaRejestrowaGruntow"]


class przebieg:
    def __init__(self, sekundy, mib, wyjscie):
        self.sekundy, self.mib, self.wyjscie = sekundy, mib, wyjscie

    def pole(self, nazwa):
        """A figure the process printed as "name value"."""
        slowa = self.wyjscie.split()
        return float(slowa[slowa.index(nazwa) + 1])


def uruchom(cmd, env=None):
    """One process, its wall clock and its own peak memory; a failure ends the run."""
    with tempfile.TemporaryFile() as wy, tempfile.TemporaryFile() as bl:
        t0 = time.perf_counter()
        p = subprocess.Popen(cmd, stdout=wy, stderr=bl, env=env, stdin=subprocess.DEVNULL)
        _, status, ru = os.wait4(p.pid, 0)
        sekundy = time.perf_counter() - t0
        p.returncode = os.waitstatus_to_exitcode(status)
        wy.seek(0)
        bl.seek(0)
        if p.returncode != 0:
            sys.exit("failed (%d): %s\n%s" % (p.returncode, " ".join(cmd), bl.read().decode(errors="replace")[-2000:]))
        return przebieg(sekundy, ru.ru_maxrss / 1024.0, wy.read().decode(errors="replace"))


def rundy(n, kroki):
    """kroki: {name: function giving a przebieg}; each round runs all once, the order turned."""
    nazwy = list(kroki)
    wyniki = {k: [] for k in nazwy}
    for r in range(n):
        kolejnosc = nazwy[r % len(nazwy):] + nazwy[:r % len(nazwy)]
        if r % 2:
            kolejnosc.reverse()
        for k in kolejnosc:
            wyniki[k].append(kroki[k]())
    return wyniki


def mediana(v):
    return statistics.median(v) if v else float("nan")


def ilorazy(a, b, pole=lambda p: p.sekundy):
    """The median of the rounds' ratios a/b."""
    return mediana([pole(x) / pole(y) for x, y in zip(a, b)])


def sek(v, pole=lambda p: p.sekundy):
    return mediana([pole(p) for p in v])


class tabela:
    def __init__(self):
        self.wiersze = []

    def dodaj(self, praca, nasz, kotwica, iloraz, cel, spelniony):
        self.wiersze.append((praca, nasz, kotwica, iloraz, cel, "yes" if spelniony else "**no**"))
        print("  %s | %s | %s | %s | %s" % (praca, nasz, kotwica, iloraz, cel), flush=True)

    def drukuj(self, rund):
        print("\nmedians of %d interleaved rounds (whole processes; ratio: median of the rounds' ratios)\n" % rund)
        print("| workload | ours | anchor | ratio | goal | met |")
        print("|---|---|---|---|---|---|")
        for w in self.wiersze:
            print("| " + " | ".join(w) + " |")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    procesy = os.path.join(build, "bench", "tabela", "bench_procesy")
    dirak5 = os.path.join(build, "app", "dirak5")
    rund = int(os.environ.get("DIRA_TABELA_RUNDY", "3"))
    dzialki = [int(x) for x in os.environ.get("DIRA_TABELA_DZIALKI", "2100,10000,47600").split(",")]
    wiersze_rcn = [int(x) for x in os.environ.get("DIRA_TABELA_WIERSZE", "50000,200000").split(",")]
    bez = set(filter(None, os.environ.get("DIRA_TABELA_BEZ", "").split(",")))
    for p in (procesy, dirak5):
        if not os.access(p, os.X_OK):
            sys.exit("missing %s: build the benches first (make bench)" % p)
    katalog = tempfile.mkdtemp(prefix="dira_tabela_", dir=os.environ.get("DIRA_BENCH_DIR"))
    klaster = []  # the served bench's cluster while it runs
    try:
        praca(procesy, dirak5, katalog, rund, dzialki, wiersze_rcn, bez, klaster)
    finally:
        for k in klaster:
            subprocess.run([PG, "stop", k], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(katalog, ignore_errors=True)


def praca(procesy, dirak5, katalog, rund, dzialki, wiersze_rcn, bez, klastry):
    t = tabela()
    sciezka = lambda *n: os.path.join(katalog, *n)
    env_wsadu = dict(os.environ, HOME=sciezka("dom"))
    if not env_wsadu.get("DISPLAY"):
        env_wsadu["QT_QPA_PLATFORM"] = "offscreen"
    env_qt = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    os.makedirs(sciezka("dom"))
    uruchom([procesy, "logowanie", sciezka("dom")], env_wsadu)

    def generuj(nazwa, n):
        plik = sciezka(nazwa + ".gml")
        subprocess.run([sys.executable, GEN, "--quiet", "--model", "egib2021", "--seed", "7", "--epsg", "2178",
                        "--parcels", str(n), "--out", plik], check=True)
        return plik

    def mb(plik):
        return os.path.getsize(plik) / 1e6

    def import_(gml, kk5):
        return lambda: uruchom([procesy, "import", gml, kk5], env_qt)

    def expat(gml):
        return lambda: uruchom([procesy, "expat", gml])

    def ogr_sqlite(gml, wynik):
        gfs = os.path.splitext(gml)[0] + ".gfs"

        def f():
            # Cold, as a user's first run: no .gfs before, and none left for the next run.
            for p in (gfs, wynik):
                if os.path.exists(p):
                    os.remove(p)
            p = uruchom(["ogr2ogr", "-f", "SQLite", wynik, gml])
            if os.path.exists(gfs):
                os.remove(gfs)
            return p
        return f

    def liczba_dzialek(kk5):
        with sqlite3.connect(kk5) as c:
            # The project's own collation, close enough for one class name.
            c.create_collation("SYSTEMNOCASE", lambda a, b: (a.lower() > b.lower()) - (a.lower() < b.lower()))
            return c.execute("select count(*) from Obj where Typ='EGB_DzialkaEwidencyjna'").fetchone()[0]

    # --- the import: 44 MB and 210 MB files ---
    print("GML import (files of %s parcels)" % ", ".join(map(str, dzialki)), flush=True)
    gml_s = generuj("s", dzialki[0])
    kk5_s = sciezka("s.kk5")
    r_s = rundy(rund, {"import": import_(gml_s, kk5_s), "expat": expat(gml_s)})
    gml_m = generuj("m", dzialki[1])
    kk5_m, ogr_m = sciezka("m.kk5"), sciezka("m_ogr.sqlite")
    r_m = rundy(rund, {"expat": expat(gml_m), "import": import_(gml_m, kk5_m), "ogr": ogr_sqlite(gml_m, ogr_m)})
    t.dodaj("GML import, %.0f MB" % mb(gml_m), "%.2f s" % sek(r_m["import"]), "bare expat pass %.2f s" % sek(r_m["expat"]),
            "%.2f×" % ilorazy(r_m["import"], r_m["expat"]), "≤ 2×", ilorazy(r_m["import"], r_m["expat"]) <= 2)
    t.dodaj("the same import, %.0f MB" % mb(gml_m), "%.2f s" % sek(r_m["import"]),
            "cold `ogr2ogr -f SQLite` %.2f s" % sek(r_m["ogr"]),
            "ours %.2f× faster" % ilorazy(r_m["ogr"], r_m["import"]), "ours ≥ 2× faster",
            ilorazy(r_m["ogr"], r_m["import"]) >= 2)
    pamiec = [("%.0f MB" % mb(gml_s), sek(r_s["import"], lambda p: p.mib)),
              ("%.0f MB" % mb(gml_m), sek(r_m["import"], lambda p: p.mib))]
    dz_s, dz_m = liczba_dzialek(kk5_s), liczba_dzialek(kk5_m)

    if "import_1gb" not in bez:
        gml_l = generuj("l", dzialki[2])
        kk5_l = sciezka("l.kk5")

        def import_l():
            p = import_(gml_l, kk5_l)()
            os.remove(kk5_l)  # the 1 GB file's project is kept no longer than its run
            return p
        r_l = rundy(rund, {"expat": expat(gml_l), "import": import_l})
        t.dodaj("GML import, %.0f MB" % mb(gml_l), "%.2f s" % sek(r_l["import"]),
                "bare expat pass %.2f s" % sek(r_l["expat"]), "%.2f×" % ilorazy(r_l["import"], r_l["expat"]), "≤ 2×",
                ilorazy(r_l["import"], r_l["expat"]) <= 2)
        pamiec.append(("%.0f MB" % mb(gml_l), sek(r_l["import"], lambda p: p.mib)))
        os.remove(gml_l)
    wzrost = pamiec[-1][1] - pamiec[0][1]
    t.dodaj("import peak memory " + " → ".join(n for n, _ in pamiec),
            " → ".join("%.0f MiB" % m for _, m in pamiec), "–", "+%.0f MiB" % wzrost, "≤ +64 MiB", wzrost <= 64)

    # --- the exports of the 210 MB project, beside ogr2ogr from its own database of that file ---
    if "eksport" not in bez:
        eksporty(t, rund, procesy, dirak5, sciezka, env_wsadu, env_qt, gml_m, kk5_s, kk5_m, ogr_m, dz_s, dz_m, generuj, mb)
    # --- the import into a served project ---
    if "serwer" not in bez:
        print("served import", flush=True)
        klaster = tempfile.mkdtemp(prefix="dira_tabela_pg_")
        klastry.append(klaster)
        p = subprocess.run([PG, "start", klaster], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                           env=dict(os.environ, DIRA_PG_TRWALY="1"), stdin=subprocess.DEVNULL)
        if p.returncode != 0:
            print("  no PostgreSQL cluster: " + p.stderr.strip())
        else:
            conninfo = p.stdout.strip().splitlines()[-1]
            licznik = [0]

            def serwer(gml):
                def f():
                    licznik[0] += 1
                    schemat = "tabela_%d" % licznik[0]
                    w = uruchom([procesy, "import", gml, "-", conninfo, schemat], env_qt)
                    uruchom([procesy, "usun_schemat", conninfo, schemat])
                    return w
                return f
            for gml, kk5 in ((gml_s, sciezka("s2.kk5")), (gml_m, sciezka("m2.kk5"))):
                r = rundy(rund, {"plik": import_(gml, kk5), "serwer": serwer(gml)})
                os.remove(kk5)
                # The import itself: a surveyor's served project exists before it.
                czas = lambda p: p.pole("sekundy")
                t.dodaj("import into a served project, %.0f MB" % mb(gml), "%.2f s" % sek(r["serwer"], czas),
                        "the same import into a `.kk5` %.2f s" % sek(r["plik"], czas),
                        "%.2f×" % ilorazy(r["serwer"], r["plik"], czas), "≤ 1.5×",
                        ilorazy(r["serwer"], r["plik"], czas) <= 1.5)
            subprocess.run([PG, "stop", klastry.pop()], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.remove(gml_s)
    os.remove(gml_m)

    # --- merging by KW number: a copy of the project each run ---
    if "laczenie" not in bez:
        laczenie_kw(t, rund, procesy, sciezka, kk5_s, kk5_m)

    for p in (kk5_s, kk5_m, ogr_m):
        if os.path.exists(p):
            os.remove(p)

    # --- the price-register tab ---
    if "rcn" not in bez:
        rejestr_cen(t, rund, procesy, sciezka, env_qt, wiersze_rcn)
    t.drukuj(rund)


def eksporty(t, rund, procesy, dirak5, sciezka, env_wsadu, env_qt, gml_m, kk5_s, kk5_m, ogr_m, dz_s, dz_m, generuj, mb):
    print("exports", flush=True)
    dz_ogr = sciezka("ogr_wynik")

    def ogr(*argumenty):
        def f():
            shutil.rmtree(dz_ogr, ignore_errors=True)
            if os.path.exists(sciezka("ogr.gml")):
                os.remove(sciezka("ogr.gml"))
            return uruchom(["ogr2ogr"] + list(argumenty))
        return f

    def wsad(eksport, kk5, *dalej):
        def f():
            shutil.rmtree(sciezka("wynik"), ignore_errors=True)
            os.makedirs(sciezka("wynik"))
            return uruchom([dirak5, "-exp", eksport, "-s", kk5, "-d", sciezka("wynik")] + list(dalej), env_wsadu)
        return f

    r = rundy(rund, {"nasz": lambda: uruchom([procesy, "eksport_gml", kk5_m, sciezka("eksport.gml")]),
                     "ogr": ogr("-f", "GML", sciezka("ogr.gml"), ogr_m)})
    t.dodaj("GML export, %.0f MB project" % mb(gml_m), "%.2f s" % sek(r["nasz"]),
            "`ogr2ogr -f GML` %.2f s" % sek(r["ogr"]), "%.2f×" % ilorazy(r["nasz"], r["ogr"]), "≤ 1×",
            ilorazy(r["nasz"], r["ogr"]) <= 1)

    war = ";".join(WARSTWY)
    male = sciezka("male.kk5")
    uruchom([procesy, "import", generuj("male", 10), male], env_qt)
    os.remove(sciezka("male.gml"))
    r = rundy(rund, {"nasz": wsad("SHP2", kk5_m, "-war", war), "nasz_s": wsad("SHP2", kk5_s, "-war", war),
                     "nasz_0": wsad("SHP2", male, "-war", war),
                     "ogr": ogr("-f", "ESRI Shapefile", "-lco", "ENCODING=CP1250", dz_ogr, ogr_m,
                                *[w.lower() for w in WARSTWY])})
    # The cost per parcel above a batch run's own start (a 10-parcel project's run).
    na_dzialke = lambda v, n: [(p.sekundy - z.sekundy) / n * 1000 for p, z in zip(v, r["nasz_0"])]
    ms_s, ms_m = mediana(na_dzialke(r["nasz_s"], dz_s)), mediana(na_dzialke(r["nasz"], dz_m))
    t.dodaj("`-exp SHP2`, %d layers, %.0f MB" % (len(WARSTWY), mb(gml_m)), "%.2f s" % sek(r["nasz"]),
            "ogr2ogr, same layers %.2f s" % sek(r["ogr"]), "%.2f×" % ilorazy(r["nasz"], r["ogr"]), "≤ 1.5×",
            ilorazy(r["nasz"], r["ogr"]) <= 1.5)
    t.dodaj("`-exp SHP2` per parcel, %d / %d parcels" % (dz_s, dz_m), "%.3f / %.3f ms" % (ms_s, ms_m), "–",
            "%.2f×" % (ms_m / ms_s), "linear (≤ 1.25×)", ms_m / ms_s <= 1.25)

    r = rundy(rund, {"nasz": wsad("DBF", kk5_m),
                     "ogr": ogr("-f", "ESRI Shapefile", "-lco", "ENCODING=CP852", dz_ogr, ogr_m,
                                *[w.lower() for w in TABELE])})
    t.dodaj("`-exp DBF`, %.0f MB" % mb(gml_m), "%.2f s" % sek(r["nasz"]),
            "ogr2ogr copying the same %d tables %.2f s" % (len(TABELE), sek(r["ogr"])),
            "%.2f×" % ilorazy(r["nasz"], r["ogr"]), "≤ 2×", ilorazy(r["nasz"], r["ogr"]) <= 2)
    os.remove(male)


def laczenie_kw(t, rund, procesy, sciezka, kk5_s, kk5_m):
    print("merging", flush=True)

    def laczenie(kk5):
        def f():
            kopia = sciezka("laczenie.kk5")
            shutil.copyfile(kk5, kopia)
            p = uruchom([procesy, "laczenie", kopia])
            os.remove(kopia)
            return p
        return f
    r = rundy(rund, {"s": laczenie(kk5_s), "m": laczenie(kk5_m)})
    s_s, s_m = sek(r["s"], lambda p: p.pole("sekundy")), sek(r["m"], lambda p: p.pole("sekundy"))
    n_s, n_m = r["s"][0].pole("dzialki"), r["m"][0].pole("dzialki")
    t.dodaj("merging by KW number, %d / %d parcels" % (n_s, n_m), "%.2f / %.2f s" % (s_s, s_m), "–",
            "×%.2f for ×%.2f parcels" % (s_m / s_s, n_m / n_s), "< 2 s at 10,000, linear",
            s_m < 2 and (s_m / s_s) / (n_m / n_s) <= 1.25)


def rejestr_cen(t, rund, procesy, sciezka, env_qt, wiersze_rcn):
    print("price register", flush=True)
    kroki = {}
    for n in wiersze_rcn:
        folder = sciezka("rcn_%d" % n)
        uruchom([procesy, "rcn", folder, str(n)])
        kroki[n] = (lambda folder: lambda: uruchom([procesy, "zakladka_rcn", folder], env_qt))(folder)
    r = rundy(rund, kroki)
    t.dodaj("price register tab, %s transactions" % " / ".join("%dk" % (n // 1000) for n in wiersze_rcn),
            " / ".join("%.2f s" % sek(r[n], lambda p: p.pole("sekundy")) for n in wiersze_rcn) + ", memory " +
            " → ".join("%.0f MiB" % sek(r[n], lambda p: p.mib) for n in wiersze_rcn), "–", "–",
            "memory ≤ 200 MiB at 200k", sek(r[wiersze_rcn[-1]], lambda p: p.mib) <= 200)


if __name__ == "__main__":
    main()
