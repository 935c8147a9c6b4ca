#!/usr/bin/env python3
"""Every program the tests, the benchmarks and the program start comes from deps/apt.txt.

Finds the programs started in the tree: C++ (kit::io::run, find_program, QProcess, std::system,
popen, exec*, and command lines in string literals), Python (subprocess, os.system), shell
scripts, the Makefile's recipes and CMake's add_test commands. Each is resolved on PATH (and in
the folders below where the test cluster's server programs live), the file's package asked of
`dpkg -S`, and that package must be listed in deps/apt.txt, or be pulled in by a listed one
through Depends/Pre-Depends (tools/install-deps.sh installs without Recommends), or belong to
every Debian system (Essential or Priority required).

The programs found are kept in deps/programy.txt, each with its package ("-" for a name a test
calls to see a missing program fail: it must stay missing). A program found but not listed
there, or listed but no longer called, fails the check, naming it and the files that call it,
until the list (and deps/apt.txt) say so; --wypisz prints the list as the tree now needs it.

  tools/sprawdz_programy.py [--korzen DIR] [--apt FILE] [--lista FILE] [--wypisz]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

# Programs are looked for as on a fresh Debian machine, on its PATH (this shell's may put
# programs installed by hand first), and where tools/pg-testowy.sh finds the server's programs.
SCIEZKA = ["/usr/local/sbin", "/usr/local/bin", "/usr/sbin", "/usr/bin", "/sbin", "/bin"] + \
    sorted(str(p) for p in Path("/usr/lib/postgresql").glob("*/bin"))

# packaging/ holds the Debian packages' maintainer scripts: dpkg runs them on the machine that
# installs a package, whose programs come from that package's Depends, not from deps/apt.txt.
POMIJANE_FOLDERY = {".git", "build", "node_modules", "docs", ".cache", "packaging"}
CPP = {".cpp", ".h", ".hpp", ".cc"}

# Words in a shell command's place that start no program of a package.
POWLOKA = set("""
  if then else elif fi for while until do done case esac in function select time ! { } [ [[ ]] ]
  echo printf cd exit return set unset trap local export readonly declare typeset read shift wait
  kill eval source . : true false test mapfile readarray break continue alias umask ulimit getopts exec command
  builtin type hash pushd popd dirs let jobs fg bg disown shopt caller enable help logout
""".split())
# Commands that start the word after their own options.
PRZEDROSTKI = {"exec", "command", "nohup", "nice", "env", "sudo", "timeout", "xargs", "runuser", "unshare",
               "xvfb-run", "stdbuf", "setsid", "ionice", "flock"}


def czytaj(p):
    try:
        return p.read_text(encoding="utf-8", errors="replace")
    except OSError:
        return ""


def nr_linii(tekst, pozycja):
    return tekst.count("\n", 0, pozycja) + 1


# ---- C++ -------------------------------------------------------------------------------------

LITERAL = re.compile(r'R"([^(\s]{0,16})\((.*?)\)\1"|"((?:[^"\\\n]|\\.)*)"|\'(?:[^\'\\\n]|\\.)+\'|//[^\n]*|/\*.*?\*/',
                     re.S)


def literaly_cpp(tekst):
    """The code with each string literal put as "@N" and comments removed, and the literals."""
    lit, kod, poz = [], [], 0
    for m in LITERAL.finditer(tekst):
        kod.append(tekst[poz:m.start()])
        poz = m.end()
        s = m.group(0)
        if s.startswith("//") or s.startswith("/*"):
            kod.append(" " * 0 + "\n" * s.count("\n"))
            continue
        if s.startswith("'"):
            kod.append(s)
            continue
        if m.group(2) is not None:
            txt = m.group(2)
        else:
            txt = bytes(m.group(3), "utf-8").decode("unicode_escape", errors="replace") if "\\" in m.group(3) else m.group(3)
        lit.append((txt, m.start()))
        kod.append('"@%d"' % (len(lit) - 1) + "\n" * s.count("\n"))
    kod.append(tekst[poz:])
    return "".join(kod), lit


URUCHAMIA_CPP = re.compile(r"\b(?:io::run|find_program|QProcess|system|popen|exec[lv]p?e?|posix_spawnp?)\b")
# Calls whose first argument, a literal, names the program (the whole literal) ...
WYWOLANIE_PROGRAMU = re.compile(
    r'(?:\bio::run|\bfind_program|QProcess::execute|QProcess::startDetached|(?:\.|->)(?:start|setProgram)|'
    r'\bexec[lv]p?e?)\s*\(\s*"@(\d+)"')
NAZWA = re.compile(r"(?=.*[A-Za-z])(?:[\w.+-]+|(?:/[\w.+-]+)+)")
# ... or is a shell command line.
WYWOLANIE_POWLOKI = re.compile(r'\b(?:system|popen)\s*\(\s*"@(\d+)"')
# A literal that is an installed program's name, first in a braced list or first argument,
# followed by an option.
PIERWSZY = re.compile(r'(?:\{|\w\s*\()\s*"@(\d+)"\s*,\s*"@(\d+)"')
# A literal that reads as a command line: a command word, then an option, a quoted or redirected
# word; one of an installed program's name, or followed by an option.
LINIA_POLECENIA = re.compile(r"^\s*((?:/[\w.+-]+)+|[a-z][\w.+-]*)\s+(-|'|\"|>|<|\||&)")
# A later command of a pipe or list inside a literal.
NASTEPNE = re.compile(r"(?:\|\||&&|[|;]|\$\()\s*([a-z][\w.+-]*)\s+(?:-|'|\"|>|<|$)")


def programy_cpp(tekst, wynik, plik):
    kod, lit = literaly_cpp(tekst)
    if not URUCHAMIA_CPP.search(kod) and "subprocess" not in tekst:
        return
    def dodaj(nazwa, nr, pewny):
        wynik.append((nazwa, plik, nr_linii(tekst, lit[nr][1]), pewny))
    for m in WYWOLANIE_PROGRAMU.finditer(kod):
        n = int(m.group(1))
        if NAZWA.fullmatch(lit[n][0]):
            dodaj(lit[n][0], n, True)
    polecenia = set()
    for m in WYWOLANIE_POWLOKI.finditer(kod):
        polecenia.add(int(m.group(1)))
    for m in PIERWSZY.finditer(kod):
        n = int(m.group(1))
        if NAZWA.fullmatch(lit[n][0]) and lit[int(m.group(2))][0].startswith("-"):
            dodaj(lit[n][0], n, False)
    for n, (txt, _) in enumerate(lit):
        linia = LINIA_POLECENIA.match(txt)
        if n in polecenia or linia:
            slowa = slowa_polecen(txt)
            for nazwa in slowa:
                dodaj(nazwa, n, n in polecenia or (nazwa == slowa[0] and linia and linia.group(2) == "-"))
        else:
            for m in NASTEPNE.finditer(txt):
                if znajdz(m.group(1)) and not m.group(1) in POWLOKA:
                    dodaj(m.group(1), n, False)
        for nazwa, _ in programy_pythona(txt):
            dodaj(nazwa, n, True)


# ---- Python ----------------------------------------------------------------------------------

PY_LISTA = re.compile(r"subprocess\.(?:run|call|check_call|check_output|Popen)\(\s*\[\s*(['\"])([^'\"]+)\1")
PY_TEKST = re.compile(r"(?:subprocess\.(?:run|call|check_call|check_output|Popen)|os\.system|os\.popen)\(\s*(['\"])([^'\"]+)\1")
PY_WHICH = re.compile(r"shutil\.which\(\s*(['\"])([^'\"]+)\1")


def programy_pythona(tekst):
    w = []
    for m in PY_LISTA.finditer(tekst):
        w.append((m.group(2), m.start()))
    for m in PY_TEKST.finditer(tekst):
        for nazwa in slowa_polecen(m.group(2)):
            w.append((nazwa, m.start()))
    for m in PY_WHICH.finditer(tekst):
        w.append((m.group(2), m.start()))
    return w


# ---- shell -----------------------------------------------------------------------------------

def bez_cudzyslowow(linia):
    """A shell line with its quoted texts emptied, but for those that run a command ("$(...)")."""
    w, i = [], 0
    while i < len(linia):
        c = linia[i]
        if c in "'\"":
            j = i + 1
            while j < len(linia) and linia[j] != c:
                j += 2 if c == '"' and linia[j] == "\\" else 1
            tresc = linia[i + 1:j]
            uruchamia = "$(" in tresc or "`" in tresc or re.fullmatch(r"\$\{?\w+\}?/[\w.+-]+", tresc)
            w.append(c + (tresc if c == '"' and uruchamia else "") + c)
            i = j + 1
        else:
            w.append(c)
            i += 1
    return "".join(w)


def slowa_polecen(linia, funkcje=()):
    """The command words of a shell text: the first word of each simple command."""
    w = []
    # Quoted texts of `sh -c '...'` and `bash -c "..."` are commands too.
    for m in re.finditer(r"\b(?:ba)?sh\s+-c\s+(['\"])(.*?)\1", linia):
        w += slowa_polecen(m.group(2), funkcje)
    linia = bez_cudzyslowow(linia)
    linia = re.sub(r"\d*(?:>>?|<)&?\s*\d*(?=[\s;|&)]|$)", " ", linia)  # 2>&1, >&2
    linia = re.sub(r"\d*(?:>>?|<)\s*[^\s;|&)]+", " ", linia)  # > file, </dev/null
    for czesc in re.split(r"\|\||&&|[|;&(`]|\$\(|\bthen\b|\bdo\b|\belse\b|\bif\b|\bwhile\b|\buntil\b|!", linia):
        slowa = czesc.split()
        i = 0
        while i < len(slowa):
            s = slowa[i].strip('"')
            if re.fullmatch(r"[A-Za-z_]\w*=\S*", slowa[i]) or s in ("{", "}", "!"):
                i += 1
                continue
            if s in PRZEDROSTKI or s in funkcje:
                if s not in POWLOKA and s not in funkcje:
                    w.append(s)
                i += 1
                while i < len(slowa) and (slowa[i].startswith("-") or re.fullmatch(r"[\d.]+[smhd]?|\w+=\S*", slowa[i])
                                          or (s in ("runuser", "sudo") and i > 0 and slowa[i - 1] in ("-u", "-g"))):
                    if slowa[i] == "--":
                        i += 1
                        break
                    i += 1
                continue
            break
        if i >= len(slowa):
            continue
        s = slowa[i].strip('"')
        if s.startswith("$"):
            # "$bin/initdb": the program's name is known, its folder is not.
            m = re.fullmatch(r"\$\{?\w+\}?/([\w.+-]+)", s)
            if not m:
                continue
            s = m.group(1)
        if s in POWLOKA or s in funkcje or s.endswith(")") or s.startswith("-") or not re.fullmatch(r"[\w./+-]+", s):
            continue
        if s.startswith("./") or ("/" in s and not s.startswith("/")):
            continue  # the tree's own scripts and built programs
        w.append(s)
    return w


def programy_powloki(tekst, wynik, plik, makefile=False):
    linie = tekst.split("\n")
    funkcje = set(re.findall(r"^\s*([\w-]+)\s*\(\)\s*\{", tekst, re.M))
    i = 0
    while i < len(linie):
        nr = i + 1
        linia = linie[i]
        while linia.endswith("\\") and i + 1 < len(linie):
            i += 1
            linia = linia[:-1] + " " + linie[i]
        i += 1
        if makefile:
            if not linia.startswith("\t"):
                continue
            linia = re.sub(r"\$\([A-Z_]+\)", "$X", linia.lstrip("\t@-")).replace("$$", "$")
        linia = re.sub(r"(^|\s)#.*$", "", linia)
        if re.match(r"\s*[\w|*\"'-]+\)\s*$", linia):
            continue  # a case pattern
        for nazwa in slowa_polecen(linia, funkcje):
            wynik.append((nazwa, plik, nr, True))


# ---- CMake -----------------------------------------------------------------------------------

def programy_cmake(tekst, wynik, plik, cele):
    for m in re.finditer(r"add_test\s*\((?:[^()]|\([^()]*\))*?\bCOMMAND\s+(\S+)", tekst):
        s = m.group(1).strip('"')
        s = {"${CMAKE_COMMAND}": "cmake", "${CMAKE_CTEST_COMMAND}": "ctest"}.get(s, s)
        if s.startswith("$") or s in cele:
            continue
        wynik.append((s, plik, nr_linii(tekst, m.start(1)), True))


# ---- the tree --------------------------------------------------------------------------------

def pliki(korzen):
    for folder, podfoldery, nazwy in os.walk(korzen):
        podfoldery[:] = [d for d in podfoldery if d not in POMIJANE_FOLDERY and not d.startswith("build")]
        for n in nazwy:
            yield Path(folder) / n


def rodzaj(p):
    if p.suffix in CPP:
        return "cpp"
    if p.suffix == ".py":
        return "py"
    if p.name == "CMakeLists.txt" or p.suffix == ".cmake":
        return "cmake"
    if p.name == "Makefile":
        return "make"
    if p.suffix == ".sh":
        return "sh"
    if p.suffix == "" and os.access(p, os.X_OK):
        with open(p, "rb") as f:
            if re.match(rb"#!.*\b(ba|da)?sh\b", f.readline()):
                return "sh"
    return None


def znajdz(nazwa):
    """The file a program's name starts, or None."""
    if "/" in nazwa:
        return nazwa if os.path.isfile(nazwa) and os.access(nazwa, os.X_OK) else None
    for folder in SCIEZKA:
        kandydat = os.path.join(folder, nazwa)
        if os.path.isfile(kandydat) and os.access(kandydat, os.X_OK):
            return kandydat
    return None


def przeszukaj(korzen):
    """(program, file, line) of every program started in the tree."""
    cele = set()
    zrodla = []
    for p in pliki(korzen):
        r = rodzaj(p)
        if r:
            zrodla.append((p, r))
        if r == "cmake":
            cele.update(re.findall(r"(?:add_executable|dira_tests|dira_bench)\s*\(\s*([\w-]+)", czytaj(p)))
    wynik = []
    for p, r in sorted(zrodla):
        tekst = czytaj(p)
        wzgl = str(p.relative_to(korzen))
        if r == "cpp":
            programy_cpp(tekst, wynik, wzgl)
        elif r == "py":
            for nazwa, poz in programy_pythona(tekst):
                wynik.append((nazwa, wzgl, nr_linii(tekst, poz), True))
        elif r in ("sh", "make"):
            programy_powloki(tekst, wynik, wzgl, makefile=(r == "make"))
        elif r == "cmake":
            programy_cmake(tekst, wynik, wzgl, cele)
    # A word only taken for a program because one is installed under that name must be one.
    return [(n, f, l) for n, f, l, pewny in wynik
            if os.path.basename(n) not in cele and (pewny or znajdz(n))]


# ---- packages --------------------------------------------------------------------------------

def pakiety_plikow(sciezki):
    """{path: package} as dpkg -S tells, for the paths it knows."""
    if not sciezki:
        return {}
    r = subprocess.run(["dpkg", "-S", *sorted(sciezki)], capture_output=True, text=True)
    w = {}
    for linia in r.stdout.splitlines():
        if linia.startswith("diversion ") or ": " not in linia:
            continue
        pakiet, sciezka = linia.split(": ", 1)
        w[sciezka] = pakiet.split(",")[0].split(":")[0].strip()
    return w


def kandydaci_sciezek(plik):
    """A program's file as found, its link's target, and their merged-/usr twins."""
    k = [plik, os.path.realpath(plik)]
    for s in list(k):
        for a, b in (("/usr/bin/", "/bin/"), ("/usr/sbin/", "/sbin/"), ("/usr/lib/", "/lib/")):
            if s.startswith(a):
                k.append(b + s[len(a):])
            elif s.startswith(b):
                k.append(a + s[len(b):])
    return k


def pakiet_programu(plik, znane):
    return next((znane[k] for k in kandydaci_sciezek(plik) if k in znane), None)


def zainstalowane():
    """{package: (essential or required, provides, dependency groups)} of the installed packages."""
    r = subprocess.run(["dpkg-query", "-W", "-f",
                        "${db:Status-Abbrev}\t${Package}\t${Essential}\t${Priority}\t${Provides}\t${Pre-Depends}\t${Depends}\n"],
                       capture_output=True, text=True, check=True)
    w = {}
    for linia in r.stdout.splitlines():
        pola = linia.split("\t")
        if len(pola) < 7 or not pola[0].startswith("ii"):
            continue
        _, nazwa, essential, priorytet, provides, pre, dep = pola[:7]
        grupy = []
        for g in (pre + "," + dep).split(","):
            alternatywy = [re.sub(r"[\s(:].*", "", a.strip()) for a in g.split("|") if a.strip()]
            if alternatywy:
                grupy.append(alternatywy)
        dostarcza = [re.sub(r"[\s(:].*", "", p.strip()) for p in provides.split(",") if p.strip()]
        w[nazwa] = (essential == "yes" or priorytet == "required", dostarcza, grupy)
    return w


def domkniecie(korzenie, pakiety):
    """{package: the listed package that pulls it in} over Depends and Pre-Depends; the first
    alternative installed is the one taken, as on a fresh install."""
    dostawcy = {}
    for nazwa, (_, dostarcza, _) in sorted(pakiety.items()):
        for d in dostarcza:
            dostawcy.setdefault(d, nazwa)
    przez = {}
    kolejka = []
    for k in korzenie:
        if k in pakiety and k not in przez:
            przez[k] = k
            kolejka.append(k)
    while kolejka:
        p = kolejka.pop()
        for grupa in pakiety[p][2]:
            for a in grupa:
                cel = a if a in pakiety else dostawcy.get(a)
                if cel:
                    if cel not in przez:
                        przez[cel] = przez[p]
                        kolejka.append(cel)
                    break
    return przez


def lista_apt(plik):
    return [l.split("#")[0].strip() for l in czytaj(plik).splitlines() if l.split("#")[0].strip()]


def lista_programow(plik):
    w = {}
    for l in czytaj(plik).splitlines():
        l = l.split("#")[0].strip()
        if l:
            nazwa, _, pakiet = l.partition("\t") if "\t" in l else l.partition(" ")
            w[nazwa.strip()] = pakiet.strip()
    return w


def main():
    a = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    korzen_domyslny = Path(__file__).resolve().parent.parent
    a.add_argument("--korzen", type=Path, default=korzen_domyslny)
    a.add_argument("--apt", type=Path)
    a.add_argument("--lista", type=Path)
    a.add_argument("--wypisz", action="store_true", help="print the list of programs as the tree needs it")
    arg = a.parse_args()
    korzen = arg.korzen.resolve()
    apt = arg.apt or korzen / "deps" / "apt.txt"
    lista_plik = arg.lista or korzen / "deps" / "programy.txt"

    wywolania = {}
    for nazwa, plik, linia in przeszukaj(korzen):
        wywolania.setdefault(nazwa, []).append("%s:%d" % (plik, linia))

    pakiety = zainstalowane()
    wymienione = lista_apt(apt)
    bledy = []
    for p in wymienione:
        if p not in pakiety:
            bledy.append("%s: listed in %s but not installed (tools/install-deps.sh installs it)" % (p, apt.name))
    baza = [p for p, (podstawowy, _, _) in pakiety.items() if podstawowy]
    z_listy = domkniecie(wymienione, pakiety)
    z_bazy = domkniecie(baza, pakiety)

    pliki_programow = {n: znajdz(n) for n in wywolania}
    znane = pakiety_plikow(set().union(*[kandydaci_sciezek(f) for f in pliki_programow.values() if f]))

    lista = lista_programow(lista_plik)
    nowa = {}
    for nazwa in sorted(wywolania):
        gdzie = ", ".join(wywolania[nazwa][:3]) + (" and %d more" % (len(wywolania[nazwa]) - 3)
                                                   if len(wywolania[nazwa]) > 3 else "")
        plik = pliki_programow[nazwa]
        zapisany = lista.get(nazwa)
        if zapisany is None:
            bledy.append("%s (called in %s) is a program not in %s: add it there, and its package to %s"
                         % (nazwa, gdzie, lista_plik.name, apt.name))
        if zapisany == "-":
            nowa[nazwa] = "-"
            if plik:
                bledy.append("%s (called in %s) is to be missing, but %s is there" % (nazwa, gdzie, plik))
            continue
        if not plik:
            bledy.append("%s (called in %s): no such program on this machine; no package of %s installs it"
                         % (nazwa, gdzie, apt.name))
            nowa[nazwa] = "?"
            continue
        pakiet = pakiet_programu(plik, znane)
        nowa[nazwa] = pakiet or "?"
        if not pakiet:
            bledy.append("%s (called in %s): %s belongs to no Debian package (put there by hand?)" % (nazwa, gdzie, plik))
        elif pakiet not in z_listy and pakiet not in z_bazy:
            bledy.append("%s (called in %s): %s comes from %s, which %s neither lists nor pulls in"
                         % (nazwa, gdzie, plik, pakiet, apt.name))
        elif zapisany not in (None, pakiet):
            bledy.append("%s (called in %s): %s lists package %s, but %s comes from %s"
                         % (nazwa, gdzie, lista_plik.name, zapisany, plik, pakiet))
    for nazwa in sorted(set(lista) - set(wywolania)):
        bledy.append("%s is listed in %s, but nothing calls it any more" % (nazwa, lista_plik.name))

    if arg.wypisz:
        for nazwa in sorted(nowa):
            print("%s\t%s" % (nazwa, nowa[nazwa]))
        return 0
    for b in bledy:
        print("sprawdz_programy: " + b)
    print("sprawdz_programy: %d programs, %d faults" % (len(wywolania), len(bledy)))
    return 1 if bledy else 0


if __name__ == "__main__":
    sys.exit(main())
