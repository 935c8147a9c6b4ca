// Files written from projects read from real and generated GML: they pass the official
// schemas, read back into the same objects, and GDAL finds the project's coordinates in them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "exchange/projekt_powiatu.h"
#include "gml/konwerter.h"
#include "gml_zapis_fixture.h"
#include "kit/db/array_codec.h"
#include "kit/io/process.h"
#include "kit/json/doc.h"
#include "model/obj_geometry.h"

namespace dira::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* k_bazy = "(Typ like 'EGB_%' or Typ like 'GES_%' or Typ like 'OT_%')";

/// The references of a written file that name no gml:id of it, as Python's own XML reader walks
/// the file: "feature-id element href" a line, sorted; "!" alone when the file cannot be read.
std::vector<std::string> odniesienia_bez_celu(const fs::path& gml) {
  const temp_dir dir;
  write_file(dir / "linki.py", R"PY(
import sys
import xml.etree.ElementTree as ET
G = '{http://www.opengis.net/gml/3.2}id'
H = '{http://www.w3.org/1999/xlink}href'
root = ET.parse(sys.argv[1]).getroot()
ids = {e.get(G) for e in root.iter() if e.get(G)}
out = []
for m in root:
    for f in m:
        for e in f.iter():
            h = e.get(H)
            if h is not None and h.lstrip('#') not in ids:
                out.append(f.get(G) + ' ' + e.tag.split('}')[1] + ' ' + h)
print('\n'.join(sorted(out)))
)PY");
  const auto r = kit::io::run("/usr/bin/python3", {(dir / "linki.py").string(), gml.string()}, std::chrono::minutes(2), true);
  if (r.exit_code != 0) return {"!"};
  std::vector<std::string> out;
  std::string linia;
  for (const char c : r.out) {
    if (c != '\n') {
      linia += c;
    } else if (!linia.empty()) {
      out.push_back(linia);
      linia.clear();
    }
  }
  if (!linia.empty()) out.push_back(linia);
  return out;
}

/// The text of the first element `element` of the feature whose `klucz` element reads `wartosc`
/// (xmllint's XPath); "" when there is none.
std::string element_cechy(const fs::path& gml, const std::string& klasa, const std::string& klucz,
                          const std::string& wartosc, const std::string& element) {
  const auto r = kit::io::run("xmllint",
                              {"--xpath",
                               "string(//*[local-name()='" + klasa + "'][*[local-name()='" + klucz + "']='" + wartosc +
                                   "']/*[local-name()='" + element + "'])",
                               gml.string()},
                              std::chrono::seconds(120), true);
  if (r.exit_code != 0) return {};
  std::string t = r.out;
  while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
  return t;
}

std::vector<double> tablica(const kit::value& v) {
  const auto* b = std::get_if<kit::blob>(&v);
  if (!b) return {};
  auto d = kit::db::decode_doubles(*b);
  return d ? *d : std::vector<double>{};
}

std::string liczby(const std::vector<double>& v) {
  std::string s;
  char buf[40];
  for (double d : v) {
    std::snprintf(buf, sizeof buf, "%.17g ", d);
    s += buf;
  }
  return s;
}

/// A rotation in degrees as text, whole turns taken off: -1.5 and 358.5 are one rotation.
std::string obrot(const kit::value& v) {
  const auto* d = std::get_if<double>(&v);
  if (!d) return kit::to_text(v);
  double k = std::fmod(*d, 360.0);
  if (k < 0) k += 360.0;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.6f", k);
  return buf;
}

/// Every register object and every label of a project as text: class, identity, attributes,
/// references, geometry to the last bit and rotation.
std::map<std::string, std::string> obraz(kit::db::store& db) {
  std::map<std::string, std::string> out;
  auto r = db.execute_list(std::string("select Typ, GML_Id, Attr, Links, X, Y, Angle from Obj where ") + k_bazy);
  EXPECT_TRUE(r);
  if (r)
    for (const auto& w : r->rows)
      out[kit::to_text(w[0]) + " " + kit::to_text(w[1])] = "attr=" + kit::to_text(w[2]) + "\nlinks=" +
                                                           kit::to_text(w[3]) + "\nX=" + liczby(tablica(w[4])) +
                                                           "\nY=" + liczby(tablica(w[5])) + "\nangle=" + obrot(w[6]);
  // Labels by their object and number, leader lines by their label.
  auto e = db.execute_list("select Ref, Align, Angle, Etykieta, X, Y, ID from Obj where Typ='Etykieta' order by ID");
  EXPECT_TRUE(e);
  std::map<int64_t, std::string> etykiety;
  if (e) {
    std::map<std::string, int> ile;
    for (const auto& w : e->rows) {
      const std::string ref = kit::to_text(w[0]);
      const std::string klucz = "Etykieta " + ref + " " + std::to_string(++ile[ref]);
      etykiety[std::get<int64_t>(w[6])] = klucz;
      out[klucz] = kit::to_text(w[1]) + " " + kit::to_text(w[2]) + " " + kit::to_text(w[3]) + " " +
                   liczby(tablica(w[4])) + liczby(tablica(w[5]));
    }
  }
  auto o = db.execute_list("select Tag, X, Y from Obj where Typ='Odnosnik'");
  EXPECT_TRUE(o);
  // A file carries the leader's point; the line to its label is the import's own drawing.
  if (o)
    for (const auto& w : o->rows) {
      const auto X = tablica(w[1]), Y = tablica(w[2]);
      if (X.size() >= 3 && Y.size() >= 3)
        out["Odnosnik " + etykiety[std::get<int64_t>(w[0])]] = liczby({X[2], Y[2]});
    }
  return out;
}

void porownaj(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
  EXPECT_EQ(a.size(), b.size());
  int pokazane = 0;
  for (const auto& [k, v] : a) {
    const auto it = b.find(k);
    if (it == b.end()) {
      ADD_FAILURE() << "not read back: " << k;
    } else if (it->second != v) {
      ADD_FAILURE() << k << "\nbefore:\n" << v << "\nafter:\n" << it->second;
    } else {
      continue;
    }
    if (++pokazane > 5) return;
  }
}

TEST(EksportGmlPliki, GeneratedModelsValidateAndReadBackUnchanged) {
  temp_dir dir;
  for (const char* model : {"egib2021", "gesut2021", "bdot2021", "mixed2021"}) {
    SCOPED_TRACE(model);
    const fs::path gml = generuj(dir.path(), model, 40);
    if (gml.empty()) GTEST_SKIP() << "python3 or gen_gml.py not available";
    projekt_gml zrodlo, powrot;
    ASSERT_TRUE(zrodlo.importuj(gml));
    const fs::path wynik = dir / (std::string("eksport-") + model + ".gml");
    const auto w = zrodlo.eksportuj(wynik);
    ASSERT_TRUE(w.ok) << w.szczegoly;
    EXPECT_EQ(w.pominiete_obiekty, 0);
    EXPECT_EQ(w.pominiete_wartosci, 0);
    const auto ile = zrodlo.db().execute_list(std::string("select count(*) from Obj where ") + k_bazy);
    EXPECT_EQ(kit::value(int64_t{w.obiekty}), ile->rows[0][0]) << "every object is written";
    const auto v = sprawdz_xmllint(wynik);
    if (!v.uruchomiona) GTEST_SKIP() << "xmllint not installed";
    EXPECT_TRUE(v.ok) << v.bledy;
    ASSERT_TRUE(powrot.importuj(wynik));
    porownaj(obraz(zrodlo.db()), obraz(powrot.db()));
  }
}

TEST(EksportGmlPliki, PresentationsReadBackUnchanged) {
  temp_dir dir;
  const fs::path gml = generuj(dir.path(), "egib2021", 10);
  if (gml.empty()) GTEST_SKIP() << "python3 or gen_gml.py not available";
  projekt_gml zrodlo, powrot;
  ASSERT_TRUE(zrodlo.importuj(gml));
  // Labels of three parcels (the second with two, one with a leader line) and a turned building.
  auto& db = zrodlo.db();
  const auto dzialki = db.execute_list("select GML_Id from Obj where Typ='EGB_DzialkaEwidencyjna' order by ID limit 3");
  ASSERT_EQ(dzialki->rows.size(), 3u);
  int n = 0;
  for (const auto& w : dzialki->rows) {
    const std::string ref = kit::to_text(w[0]);
    for (int k = 0; k <= (n == 1 ? 1 : 0); ++k) {
      const int64_t id = zrodlo.dodaj({.typ = "Etykieta", .geometria = punkt(5792100.25 + n, 7478600.5 + k),
                                       .angle = 0.25 * n - 12.5 * k, .ref = ref, .align = 1 + n + k,
                                       .etykieta = "12/" + std::to_string(n + k)});
      if (n == 1 && k == 1) zrodlo.dodaj({.typ = "Odnosnik", .geometria = punkt(5792110.5, 7478610.75), .tag = id});
    }
    ++n;
  }
  ASSERT_TRUE(db.execute("update Obj set Angle=35.125 where ID=(select min(ID) from Obj where Typ='EGB_Budynek')"));
  const fs::path wynik = dir / "eksport.gml";
  ASSERT_TRUE(zrodlo.eksportuj(wynik).ok);
  const auto v = sprawdz_xmllint(wynik);
  if (!v.uruchomiona) GTEST_SKIP() << "xmllint not installed";
  EXPECT_TRUE(v.ok) << v.bledy;
  ASSERT_TRUE(powrot.importuj(wynik));
  const auto przed = obraz(zrodlo.db()), po = obraz(powrot.db());
  EXPECT_EQ(std::count_if(po.begin(), po.end(), [](auto& p) { return p.first.starts_with("Etykieta"); }), 4);
  EXPECT_EQ(std::count_if(po.begin(), po.end(), [](auto& p) { return p.first.starts_with("Odnosnik"); }), 1);
  porownaj(przed, po);
}

TEST(EksportGmlPliki, ConvertedCountyFileValidatesAndLeavesOutOnlyWhatTheFileLacks) {
  const auto tabele = tabele_konwersji::zaladuj(fs::path(DIRA_SOURCE_DIR) / "data");
  ASSERT_TRUE(tabele);
  projekt_gml zrodlo, powrot;
  const fs::path przeniesiony = zrodlo.katalog() / "poprawiony-2021.gml";
  const auto k = konwertuj({shared_data("gml/county-2015/poprawiony.gml"), przeniesiony, zrodlo.katalog().path(), 0, false},
                           *tabele);
  ASSERT_EQ(k.wynik, wynik_konwersji::skonwertowano) << k.szczegoly;
  ASSERT_TRUE(zrodlo.importuj(przeniesiony));
  const fs::path wynik = zrodlo.katalog() / "eksport.gml";
  const auto w = zrodlo.eksportuj(wynik);
  ASSERT_TRUE(w.ok) << w.szczegoly;
  const auto v = sprawdz_xmllint(wynik);
  if (!v.uruchomiona) GTEST_SKIP() << "xmllint not installed";
  EXPECT_TRUE(v.ok) << v.bledy;

  // Every object is either written or listed with its reason.
  const auto ile = zrodlo.db().execute_list(std::string("select count(*) from Obj where ") + k_bazy);
  EXPECT_EQ(kit::value(int64_t{w.obiekty + w.pominiete_obiekty}), ile->rows[0][0]);
  EXPECT_EQ(w.pominiete_wartosci, 1);
  // A reference of the file names no object left out, or its object is listed with the reason:
  // the survey records' own (optional, on the changes) are taken out, the required ones stay
  // and are listed. The 13 of the changes are those the county file gives.
  const std::string zrodlowy = read_file(shared_data("gml/county-2015/poprawiony.gml"));
  int w_zrodle = 0;
  for (size_t p = zrodlowy.find("<egb:operatTechniczny "); p != std::string::npos;
       p = zrodlowy.find("<egb:operatTechniczny ", p + 1))
    ++w_zrodle;
  EXPECT_EQ(w.pominiete_odniesienia, w_zrodle);
  std::vector<std::string> zostawione;
  for (const auto& u : w.uwagi)
    if (u.powod == powod_pominiecia::odniesienie_do_pominietego) {
      EXPECT_EQ(u.zostawione, u.element != "operatTechniczny1") << u.klasa << " " << u.element;
      if (u.zostawione) zostawione.push_back(u.element + " " + u.wartosc);
    }
  EXPECT_EQ(static_cast<int>(zostawione.size()), w.odniesienia_bez_celu);
  std::vector<std::string> bez_celu;
  for (const auto& l : odniesienia_bez_celu(wynik)) bez_celu.push_back(l.substr(l.find(' ') + 1));
  std::ranges::sort(zostawione);
  std::ranges::sort(bez_celu);
  EXPECT_EQ(bez_celu, zostawione) << "every reference without its object is listed";

  // What stays out is what the county file itself lacks; every 2015 code and class is mapped.
  struct pominiete {
    std::string klasa;
    powod_pominiecia powod;
    std::string element, wartosc;
    int ile;  // why:
  };
  const pominiete oczekiwane[] = {
      // the 2015 model has no network resource of a survey record, which 2021 requires
      {"EGB_OperatTechniczny", powod_pominiecia::brak_elementu, "zasobSieciowy", "", 29},
      // optional in 2015 and not given for these height points
      {"GES_Rzedna", powod_pominiecia::brak_elementu, "zrodlo", "", 11},
      // the 2015 kind 9 "inny" has no 2021 counterpart
      {"EGB_ObiektTrwaleZwiazanyZBudynkiem", powod_pominiecia::zla_wartosc, "rodzajObiektuZwiazanegoZBudynkiem", "9", 5},
      // the file gives their kind of device as an empty element
      {"GES_UrzadzeniaSiecKanalizacyjna", powod_pominiecia::brak_elementu, "rodzajUrzadzenia", "", 2},
      // the file gives "wiazka" as an empty element
      {"GES_PrzewodTelekomunikacyjny", powod_pominiecia::brak_elementu, "wiazka", "", 2},
      // no share of these units names a group or subgroup
      {"EGB_JednostkaRejestrowaGruntow", powod_pominiecia::brak_elementu, "grupaRejestrowa", "", 2},
      // their boundary points are given as nil references (the conversion drops the reasons)
      {"EGB_ObrebEwidencyjny", powod_pominiecia::brak_elementu, "punktGranicyObrebu", "", 1},
      {"EGB_JednostkaEwidencyjna", powod_pominiecia::brak_elementu, "punktGranicyJednEwid", "", 1},
  };
  std::map<std::string, int> spodziewane, listowane;
  auto klucz = [](std::string_view klasa, powod_pominiecia p, std::string_view e, std::string_view v) {
    return std::string(klasa) + " " + std::to_string(static_cast<int>(p)) + " " + std::string(e) + " " + std::string(v);
  };
  int razem = 0;
  for (const auto& o : oczekiwane) {
    spodziewane[klucz(o.klasa, o.powod, o.element, o.wartosc)] = o.ile;
    razem += o.ile;
  }
  for (const auto& u : w.uwagi) {
    if (u.powod == powod_pominiecia::odniesienie_do_pominietego) continue;  // above
    EXPECT_EQ(u.obiekt_pominiety, u.element != "lokalnyId") << u.klasa << " " << u.element;
    ++listowane[klucz(u.klasa, u.powod, u.element, u.wartosc)];
  }
  // A land-register number pasted into the middle of a parcel's lokalnyId: the parcel is written
  // under the identity of its identifier (as the building on it names it), the value noted.
  spodziewane[klucz("EGB_DzialkaEwidencyjna", powod_pominiecia::zla_wartosc, "lokalnyId",
                    "c67f831f-671a-4ca5-8f6c-1c1528676WA1G/00000001/1794")] = 1;
  EXPECT_EQ(listowane, spodziewane);
  EXPECT_EQ(w.pominiete_obiekty, razem);

  // What was written reads back with the same identity and, where its 2021 class has a
  // geometry, the same coordinates.
  ASSERT_TRUE(powrot.importuj(wynik));
  const auto przed = obraz(zrodlo.db()), po = obraz(powrot.db());
  EXPECT_EQ(po.size() - std::count_if(po.begin(), po.end(), [](auto& p) { return p.first.starts_with("Etykieta"); }),
            static_cast<size_t>(w.obiekty));
  for (const auto& [klucz_obiektu, tekst] : po) {
    if (klucz_obiektu.starts_with("Etykieta")) continue;
    // The parcel above comes back under its repaired identity.
    if (klucz_obiektu == "EGB_DzialkaEwidencyjna PL.PZGiK.179.EGiB_c67f831f-671a-4ca5-8f6c-1c1528676794") continue;
    const auto it = przed.find(klucz_obiektu);
    ASSERT_NE(it, przed.end()) << klucz_obiektu;
    const auto elementy = schemat_2021().elementy(klucz_obiektu.substr(0, klucz_obiektu.find(' ')));
    if (std::none_of(elementy.begin(), elementy.end(), [](const element_schematu& e) { return e.geometria(); })) continue;
    auto geometria = [](const std::string& t) { return t.substr(t.find("\nX=")); };
    EXPECT_EQ(geometria(it->second), geometria(tekst)) << klucz_obiektu;
  }
}

/// The number of features of a class in a written file (xmllint's XPath), -1 without xmllint.
int features(const fs::path& gml, const std::string& klasa) {
  const auto xmllint = kit::io::find_program("xmllint");
  if (!xmllint) return -1;
  const auto r = kit::io::run(*xmllint,
                              {"--xpath", "count(/*/*[local-name()='featureMember']/*[local-name()='" + klasa + "'])",
                               gml.string()},
                              std::chrono::seconds(120), true);
  return r.exit_code == 0 ? std::atoi(r.out.c_str()) : -1;
}

int obiekty_klasy(kit::db::store& db, const std::string& klasa) {
  const auto r = db.execute_list("select count(*) from Obj where Typ=?", {klasa});
  return r && !r->rows.empty() ? static_cast<int>(std::get<int64_t>(r->rows[0][0])) : -1;
}

// A project read from the county's 2015 file, as the import stores it (2015 names, 2015 BDOT500
// and document classes), is written through the converter's rules: the register's parcels,
// buildings and boundary points are all there, and only what the 2021 schemas cannot take from
// these data is left out, each object with the member it lacks.
TEST(EksportGmlPliki, CountyProjectOf2015DataIsWrittenInIts2021Form) {
  auto* db = projekt_powiatu();
  ASSERT_NE(db, nullptr);
  const auto tabele = tabele_konwersji::zaladuj(fs::path(DIRA_SOURCE_DIR) / "data");
  ASSERT_TRUE(tabele);
  temp_dir dir;
  const fs::path wynik = dir / "powiat-2021.gml";
  opcje_zapisu_gml o;
  o.epsg = "2178";
  o.tabele_2015 = &*tabele;
  const auto w = zapisz_gml(*db, schemat_2021(), wynik, o);
  ASSERT_TRUE(w.ok) << w.szczegoly;
  const auto v = sprawdz_xmllint(wynik);
  if (!v.uruchomiona) GTEST_SKIP() << "xmllint not installed";
  EXPECT_TRUE(v.ok) << v.bledy;

  struct klasa {
    std::string nazwa;
    int ile;
  };
  // Every parcel, building and boundary point (each point's source and accuracy map to the
  // 2021 codes); the 2015 BDOT500 classes under their 2021 classes.
  for (const klasa& k : {klasa{"EGB_DzialkaEwidencyjna", 27}, {"EGB_JednostkaRejestrowaGruntow", 17},
                         {"EGB_Budynek", 15}, {"EGB_PunktGraniczny", 166},
                         {"EGB_AdresNieruchomosci", 12}, {"EGB_AdresPodmiotu", 17}, {"EGB_Dokument", 59},
                         {"EGB_UdzialWeWlasnosci", 26}, {"OT_Rzedna", 19}, {"OT_Ogrodzenia", 13}})
    EXPECT_EQ(features(wynik, k.nazwa), k.ile) << k.nazwa;
  // The land-use classes are written inside their parcels.
  const std::string tekst = read_file(wynik);
  size_t klasouzytki = 0;
  for (size_t p = tekst.find("<egb:EGB_Klasouzytek>"); p != std::string::npos; p = tekst.find("<egb:EGB_Klasouzytek>", p + 1))
    ++klasouzytki;
  EXPECT_EQ(klasouzytki, 48u);

  struct pominiete {
    std::string klasa;
    powod_pominiecia powod;
    std::string element, wartosc;
    int ile;  // why:
  };
  const pominiete oczekiwane[] = {
      // a 2021 survey record needs its network resource, which 2015 does not know
      {"EGB_OperatTechniczny", powod_pominiecia::brak_elementu, "zasobSieciowy", "", 29},
      // the 2015 height points of the utility networks carry no source
      {"GES_Rzedna", powod_pominiecia::brak_elementu, "zrodlo", "", 11},
      // the 2015 kind 9 "inny" has no 2021 counterpart
      {"EGB_ObiektTrwaleZwiazanyZBudynkiem", powod_pominiecia::zla_wartosc, "rodzajObiektuZwiazanegoZBudynkiem", "9", 5},
      // the file gives their kind of device, and the bundle, as empty elements
      {"GES_UrzadzeniaSiecKanalizacyjna", powod_pominiecia::brak_elementu, "rodzajUrzadzenia", "", 2},
      {"GES_PrzewodTelekomunikacyjny", powod_pominiecia::brak_elementu, "wiazka", "", 2},
  };
  std::map<std::string, int> spodziewane, listowane;
  auto klucz = [](std::string_view klasa, powod_pominiecia p, std::string_view e, std::string_view v) {
    return std::string(klasa) + " " + std::to_string(static_cast<int>(p)) + " " + std::string(e) + " " + std::string(v);
  };
  int razem = 0;
  for (const auto& p : oczekiwane) {
    spodziewane[klucz(p.klasa, p.powod, p.element, p.wartosc)] = p.ile;
    razem += p.ile;
  }
  // The parcel whose lokalnyId has a land-register number pasted into it is written under the
  // identity of its identifier; the damaged value is noted.
  spodziewane[klucz("EGB_DzialkaEwidencyjna", powod_pominiecia::zla_wartosc, "lokalnyId",
                    "c67f831f-671a-4ca5-8f6c-1c1528676WA1G/00000001/1794")] = 1;
  int do_operatow = 0;
  for (const auto& u : w.uwagi) {
    // The changes' references to the survey records left out are taken out (optional).
    if (u.powod == powod_pominiecia::odniesienie_do_pominietego) {
      EXPECT_EQ(u.klasa + " " + u.element + (u.zostawione ? " zostawione" : ""), "EGB_Zmiana operatTechniczny1");
      ++do_operatow;
      continue;
    }
    ++listowane[klucz(u.klasa, u.powod, u.element, u.wartosc)];
  }
  EXPECT_EQ(listowane, spodziewane);
  EXPECT_EQ(w.pominiete_obiekty, razem);
  EXPECT_EQ(w.pominiete_wartosci, 1);
  // As many as the county file names, and no reference of the file lacks its object.
  int w_zrodle = 0;
  const std::string zrodlowy = read_file(shared_data("gml/county-2015/poprawiony.gml"));
  for (size_t p = zrodlowy.find("<egb:operatTechniczny "); p != std::string::npos;
       p = zrodlowy.find("<egb:operatTechniczny ", p + 1))
    ++w_zrodle;
  EXPECT_EQ(do_operatow, w_zrodle);
  EXPECT_EQ(w.pominiete_odniesienia, w_zrodle);
  EXPECT_EQ(w.odniesienia_bez_celu, 0);
  EXPECT_EQ(odniesienia_bez_celu(wynik), std::vector<std::string>{});
  // Both units of GMINA LESZNO are written, with the group the extract gives them: an
  // institution of the commune owns them, group 4.
  for (const char* jednostka : {"143204_2.0033.G4", "143204_2.0033.G390"})
    EXPECT_EQ(element_cechy(wynik, "EGB_JednostkaRejestrowaGruntow", "idJednostkiRejestrowej", jednostka,
                            "grupaRejestrowa"),
              "4")
        << jednostka;
  EXPECT_EQ(tekst.find("c67f831f-671a-4ca5-8f6c-1c1528676WA1G"), std::string::npos);
  EXPECT_NE(tekst.find("gml:id=\"PL.PZGiK.179.EGiB_c67f831f-671a-4ca5-8f6c-1c1528676794_2015-02-10T15-17-27\""),
            std::string::npos);

  // Nothing of the three registers is silently lost: every object of theirs (with the 2015
  // classes the rules take into them) is written, written inside its parcel, or listed.
  const auto ile = db->execute_list(
      "select count(*) from Obj where Typ like 'EGB\\_%' escape '\\' or Typ like 'GES\\_%' escape '\\' or "
      "Typ like 'OT\\_%' escape '\\' or Typ like 'BDZ\\_%' escape '\\' or Typ='BT_Dokument'");
  ASSERT_TRUE(ile);
  EXPECT_EQ(std::get<int64_t>(ile->rows[0][0]), w.obiekty + w.pominiete_obiekty + 48);

  // Read back, the project holds what the file holds.
  projekt_gml powrot;
  ASSERT_TRUE(powrot.importuj(wynik));
  for (const char* k : {"EGB_DzialkaEwidencyjna", "EGB_Budynek", "EGB_PunktGraniczny", "EGB_Dokument", "OT_Rzedna"})
    EXPECT_EQ(obiekty_klasy(powrot.db(), k), features(wynik, k)) << k;
  const auto wczytane = powrot.db().execute_list(std::string("select count(*) from Obj where ") + k_bazy);
  EXPECT_EQ(std::get<int64_t>(wczytane->rows[0][0]), w.obiekty);
}

/// x east, y north, in the order GDAL gives them.
void wspolrzedne(const kit::json::node& n, std::vector<std::pair<double, double>>& out) {
  if (n.type() != kit::json::kind::array) return;
  if (n.size() >= 2 && n.at(0).type() != kit::json::kind::array) {
    out.push_back({*n.at(0).as_double(), *n.at(1).as_double()});
    return;
  }
  for (size_t i = 0; i < n.size(); ++i) wspolrzedne(n.at(i), out);
}

TEST(EksportGmlPliki, GdalReadsTheProjectsCoordinates) {
  const auto ogr2ogr = kit::io::find_program("ogr2ogr");
  if (!ogr2ogr) GTEST_SKIP() << "ogr2ogr not installed";
  temp_dir dir;
  const fs::path gml = generuj(dir.path(), "mixed2021", 30);
  if (gml.empty()) GTEST_SKIP() << "python3 or gen_gml.py not available";
  projekt_gml p;
  ASSERT_TRUE(p.importuj(gml));
  const fs::path wynik = dir / "eksport.gml";
  ASSERT_TRUE(p.eksportuj(wynik).ok);

  // The project's vertices per written gml:id, easting first.
  std::map<std::string, std::vector<std::pair<double, double>>> projekt;
  auto r = p.db().execute_list("select GML_Id, jsonget(Attr,'wersjaId'), X, Y from Obj");
  for (const auto& w : r->rows) {
    std::string wersja = kit::to_text(w[1]);
    std::replace(wersja.begin(), wersja.end(), ':', '-');
    const auto X = tablica(w[2]), Y = tablica(w[3]);
    auto& v = projekt[kit::to_text(w[0]) + "_" + wersja];
    for (size_t i = 0; i < X.size(); ++i)
      if (!is_geom_marker(X[i]) && !(i > 0 && is_geom_marker(X[i - 1]))) v.push_back({Y[i], X[i]});
  }
  for (const char* warstwa : {"EGB_DzialkaEwidencyjna", "EGB_Budynek", "EGB_PunktGraniczny", "GES_PrzewodWodociagowy",
                              "OT_Ogrodzenia", "OT_Komunikacja"}) {
    SCOPED_TRACE(warstwa);
    const fs::path json = dir / (std::string(warstwa) + ".geojson");
    const auto run = kit::io::run(*ogr2ogr, {"-f", "GeoJSON", json.string(), wynik.string(), warstwa},
                                  std::chrono::seconds(120), true);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    auto d = kit::json::doc::parse(read_file(json));
    ASSERT_TRUE(d);
    auto cechy = *d->root().find("features");
    ASSERT_GT(cechy.size(), 0u);
    for (size_t i = 0; i < cechy.size(); ++i) {
      const std::string id = kit::json::text_of(cechy.at(i).find("properties")->find("gml_id"));
      std::vector<std::pair<double, double>> gdal;
      wspolrzedne(*cechy.at(i).find("geometry")->find("coordinates"), gdal);
      ASSERT_TRUE(projekt.contains(id)) << id;
      EXPECT_EQ(gdal, projekt[id]) << id;
    }
  }
}

}  // namespace
}  // namespace dira::test
