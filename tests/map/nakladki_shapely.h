/*
 * Runs an embedded Python script on a GML file and hands its printed lines to the calling test.
 * The script first reads parcels, land-use contours, classification contours and class areas into
 * lists, then takes one of three branches by mode. Mode granice prints an L line per shared
 * boundary and a final N line; klasouzytki prints tab-separated K lines and uzupelnienie U lines.
 * An unknown mode prints nothing and still exits with 0, so a caller sees an empty list.
 */
#pragma once
// The county file's overlays computed by Python with shapely from the GML itself, for the
// tests of the derived layers: the boundaries parcel pairs share, the parcels cut by the
// land-use and classification contours with the register's class areas, and the gaps of
// parcels the land-use contours leave, cut by the classification contours.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "kit/io/process.h"

namespace dira::test {

// In klasouzytki each classification contour over 0.49 is cut out of the land-use piece before the
// next is tried, so file order decides overlaps; a remainder over 0.5 is printed under the land
// use alone. OFU R with OZU R and OZK II gives RII, OFU S with the same gives S-RII. A register
// area of 0,1234 becomes 1234.00, or 1200.00 when the parcel's precision code is 2, and 0 when the
// register has no such class. In uzupelnienie a parcel without any land use counts wholly as a
// gap. In granice, N counts pairs that touch only at points.
inline const char* const skrypt_nakladek = R"(
import sys, xml.etree.ElementTree as ET
from shapely.geometry import Polygon
from shapely.ops import linemerge, unary_union

def wsp(t):
    v = [float(c) for c in t.split()]
    return [(v[i], v[i + 1]) for i in range(0, len(v), 2)]

def poligon(e):
    rings = []
    for r in e.iter():
        if r.tag.endswith('}exterior') or r.tag.endswith('}interior'):
            rings.append((r.tag.endswith('}exterior'), wsp(r.find('.//{*}posList').text)))
    shell = [c for z, c in rings if z][0]
    return Polygon(shell, [c for z, c in rings if not z])

def tekst(e, n):
    t = e.find('.//{*}' + n)
    return (t.text or '').strip() if t is not None and t.text else ''

def czesci(g):
    return list(getattr(g, 'geoms', [g]))

def pole(g):
    return sum(x.area for x in czesci(g) if x.geom_type in ('Polygon', 'MultiPolygon')) if not g.is_empty else 0.0

def polygonalne(g):
    p = [x for x in czesci(g) if x.geom_type in ('Polygon', 'MultiPolygon')]
    return unary_union(p) if p else Polygon()

dzialki, uzytki, klasy, klu, usuniete = [], [], [], {}, set(sys.argv[3:])
for _, e in ET.iterparse(sys.argv[2]):
    t = e.tag.split('}')[-1]
    if t == 'EGB_DzialkaEwidencyjna':
        hrefs = [h.get('{http://www.w3.org/1999/xlink}href').split(':')[-1] for h in e if h.tag.endswith('}klasouzytekWGranicachDzialki')]
        dzialki.append((tekst(e, 'idDzialki'), poligon(e), hrefs, tekst(e, 'informacjaODokladnReprezentacjiPola')))
    elif t == 'EGB_KonturUzytkuGruntowego':
        if tekst(e, 'idUzytku') not in usuniete:
            uzytki.append((poligon(e), tekst(e, 'OFU')))
    elif t == 'EGB_KonturKlasyfikacyjny':
        klasy.append((poligon(e), tekst(e, 'OZU'), tekst(e, 'OZK')))
    elif t == 'EGB_Klasouzytek':
        klu[tekst(e, 'lokalnyId')] = (tekst(e, 'OFU'), tekst(e, 'OZU'), tekst(e, 'OZK'), tekst(e, 'powierzchniaEwidencyjnaKlasouzytku'))

tryb = sys.argv[1]
if tryb == 'granice':
    naroza = 0
    for i in range(len(dzialki)):
        for j in range(i + 1, len(dzialki)):
            a, b = dzialki[i][1], dzialki[j][1]
            if not a.envelope.intersects(b.envelope):
                continue
            c = a.boundary.intersection(b.boundary)
            if c.is_empty:
                continue
            linie = [g for g in czesci(c) if g.geom_type in ('LineString', 'MultiLineString')]
            if not linie:
                naroza += 1
                continue
            for g in czesci(linemerge(linie)):
                print('L %.4f' % g.length)
    print('N', naroza)
elif tryb == 'klasouzytki':
    for idd, d, hrefs, dzp in dzialki:
        rej = {}
        for h in hrefs:
            if h in klu:
                ofu, ozu, ozk, ha = klu[h]
                rej[(ofu, ozu, ozk)] = round(round(float(ha.replace(',', '.')), 2 if dzp == '2' else 4) * 10000, 2)
        for u, ofu in uzytki:
            if not u.envelope.intersects(d.envelope):
                continue
            p = polygonalne(d.intersection(u))
            if p.is_empty or pole(p) == 0:
                continue
            for k, ozu, ozk in klasy:
                if p.is_empty:
                    break
                if not k.envelope.intersects(d.envelope):
                    continue
                q = polygonalne(p.intersection(k))
                if q.is_empty or not pole(q) > 0.49:
                    continue
                p = polygonalne(p.difference(k))
                nr = ofu + ozk if (ozu == '' or ozu == ofu) else ofu + '-' + ozu + ozk
                print('K\t%s\t%s\t%.4f\t%.2f' % (idd, nr, pole(q), rej.get((ofu, ozu, ozk), 0)))
            if not p.is_empty and pole(p) > 0.5:
                print('K\t%s\t%s\t%.4f\t%.2f' % (idd, ofu, pole(p), rej.get((ofu, '', ''), 0)))
elif tryb == 'uzupelnienie':
    for idd, d, hrefs, dzp in dzialki:
        kawalki = [polygonalne(d.intersection(u)) for u, ofu in uzytki if u.envelope.intersects(d.envelope)]
        kawalki = [k for k in kawalki if not k.is_empty and pole(k) > 0]
        if kawalki:
            u = unary_union(kawalki)
            if abs(pole(u) - d.area) <= 0.4:
                continue
            luka = polygonalne(d.difference(u))
        else:
            luka = d
        for k, ozu, ozk in klasy:
            if luka.is_empty or not k.envelope.intersects(luka.envelope):
                continue
            q = polygonalne(luka.intersection(k))
            if not q.is_empty and pole(q) >= 0.01:
                print('U\t%s\t%s\t%.4f' % (idd, ozu, pole(q)))
)";

/// The script's lines for a mode over a GML file (further arguments after the file).
inline std::vector<std::string> nakladki_shapely(const std::string& tryb, const std::filesystem::path& gml,
                                                 const std::vector<std::string>& dalej = {}) {
  // With -c Python puts "-c" itself in sys.argv[0], so the mode is argv[1] and the file argv[2].
  // Whatever follows is taken as idUzytku values of land-use contours to leave out, which is why
  // dalej has to come last.
  std::vector<std::string> arg{"-c", skrypt_nakladek, tryb, gml.string()};
  arg.insert(arg.end(), dalej.begin(), dalej.end());
  // Debian's interpreter, which has Debian's python3-shapely (deps/apt.txt).
  const auto r = kit::io::run("/usr/bin/python3", arg, std::chrono::minutes(2), true);
  // ASSERT_EQ would not compile here, since it returns void from the function. After a failed
  // script the test is marked failed with the script's error text, but the caller still gets the
  // lines printed so far and should expect a short or empty list.
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> out;
  std::istringstream s(r.out);
  // Lines keep the order in which the script printed them and lose their line end; fields are left
  // unsplit, so callers split K and U lines at tabs, L and N lines at the space.
  for (std::string l; std::getline(s, l);)
    if (!l.empty()) out.push_back(l);
  return out;
}

}  // namespace dira::test
