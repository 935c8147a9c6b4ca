// The extracts of many objects a file each, and of registration units: a file per parcel named
// by its identifier (namesakes apart, a stop or a failed write keeping and telling the files
// written), the units of the project or of the marked parcels in the order of their
// identifiers, found by their whole ids, each from a parcel that names it, nothing of the
// project's rows changed by a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kit/pdf/pdf.h"
#include "projekt_wypisu.h"
#include "registers/jednostki_wypisow.h"
#include "registers/wypis_raport.h"
#include "registers/wypisy_pdf.h"
#include "support/porzadek_polski.h"

namespace {

namespace fs = std::filesystem;
using namespace dira;

std::string tekst_pdf(const fs::path& plik) { return test::wyjscie("pdftotext -layout '" + plik.string() + "' -"); }

std::vector<std::string> linie(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  // pdftotext opens each page after the first with a form feed.
  for (std::string l; std::getline(in, l);)
    if (const auto a = l.find_first_not_of(" \f"); a != std::string::npos) out.push_back(l.substr(a));
  return out;
}

// A unit template as the server keeps them ("JR"): a page per unit, its id the first line.
fs::path szablon_jednostki_probny(const fs::path& katalog) {
  const auto plik = katalog / "jr.rpt.xml";
  test::write_file(plik, R"(<?xml version="1.0" encoding="UTF-8"?>
<report format="report" version="1" name="Wypis dla jednostki rejestrowej" description="JR" units="mm">
  <page paper="A4" orientation="portrait" margin-left="10" margin-top="10" margin-right="10" margin-bottom="10"/>
  <dataset name="frx_db_dz_jdr"/>
  <band kind="report-title" name="Tytul" height="10">
    <text left="0" top="0" width="150" height="8" font="Arial" size="10">[jedn_rej]</text>
  </band>
  <band kind="master-data" name="Dzialki" height="6" dataset="frx_db_dz_jdr">
    <text left="20" top="0" width="150" height="6" font="Arial" size="9">dz. [frx_db_dz_jdr."idd"]</text>
  </band>
</report>
)");
  return plik;
}

struct wypisy_powiatu : ::testing::Test {
  static void SetUpTestSuite() { p = new test::projekt_wypisu({gml()}); }
  static void TearDownTestSuite() {
    delete p;
    p = nullptr;
  }
  static fs::path gml() { return test::shared_data("gml/county-2015/poprawiony.gml"); }
  zadanie_wypisow dzialki(const kit::report::report_template& t) {
    zadanie_wypisow z{.szablon = &t};
    z.opcje.schemat = &kodek_obj::schemat_2015();
    for (const auto& idd : p->identyfikatory()) z.ids.push_back(p->dzialka(idd));
    return z;
  }
  static inline test::projekt_wypisu* p = nullptr;
  test::temp_dir dir;
};

TEST_F(wypisy_powiatu, a_file_per_parcel_named_by_its_id_each_clean_and_showing_it) {
  auto t = kit::report::report_template::load(szablon_domyslny(fs::path(DIRA_SOURCE_DIR) / "data", dira::kodek_obj(false)));
  ASSERT_TRUE(t);
  const auto idds = p->identyfikatory();
  ASSERT_EQ(idds.size(), 27u);
  const auto w = eksportuj_wypisy_pliki(p->k(), dzialki(*t), dir.path(), {});
  EXPECT_EQ(w.wynik, wynik_wypisow::zapisany);
  EXPECT_EQ(w.wszystkie, 27);
  ASSERT_EQ(w.zapisane.size(), 27u);
  bool ukosnik = false;
  for (size_t i = 0; i < idds.size(); ++i) {
    SCOPED_TRACE(idds[i]);
    std::string nazwa = idds[i];
    ukosnik = ukosnik || nazwa.find('/') != std::string::npos;
    std::replace(nazwa.begin(), nazwa.end(), '/', '_');
    const auto plik = dir.path() / (nazwa + ".pdf");
    EXPECT_EQ(w.zapisane[i], plik);
    EXPECT_EQ(std::system(("qpdf --check '" + plik.string() + "' >/dev/null 2>&1").c_str()), 0);
    EXPECT_NE(tekst_pdf(plik).find(idds[i]), std::string::npos);
  }
  EXPECT_TRUE(ukosnik) << "the county has parcels of numbers with \"/\"";
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 27);
}

// Each case a run's end: what stays in the folder and what the run tells of it.
TEST_F(wypisy_powiatu, namesakes_apart_a_stop_and_a_failed_write_keep_and_tell_the_files_written) {
  auto t = kit::report::report_template::load(szablon_domyslny(fs::path(DIRA_SOURCE_DIR) / "data", dira::kodek_obj(false)));
  ASSERT_TRUE(t);
  const auto idds = p->identyfikatory();
  std::string pierwsza = idds[0];
  std::replace(pierwsza.begin(), pierwsza.end(), '/', '_');

  // The same parcel twice, a third time after another: three files, none covering another.
  auto z = dzialki(*t);
  z.ids = {z.ids[0], z.ids[0], z.ids[1], z.ids[0]};
  auto w = eksportuj_wypisy_pliki(p->k(), z, dir.path(), {});
  EXPECT_EQ(w.wynik, wynik_wypisow::zapisany);
  ASSERT_EQ(w.zapisane.size(), 4u);
  EXPECT_EQ(w.zapisane[0].filename(), pierwsza + ".pdf");
  EXPECT_EQ(w.zapisane[1].filename(), pierwsza + " (2).pdf");
  EXPECT_EQ(w.zapisane[3].filename(), pierwsza + " (3).pdf");
  for (const auto& f : w.zapisane) EXPECT_TRUE(kit::pdf::check(f)) << f;

  // Stopped at the 11th parcel: the ten before it are written and told.
  const auto stop = dir.path() / "stop";
  fs::create_directory(stop);
  w = eksportuj_wypisy_pliki(p->k(), dzialki(*t), stop, {}, [](int n, int) { return n < 10; });
  EXPECT_EQ(w.wynik, wynik_wypisow::przerwany);
  EXPECT_EQ(w.zapisane.size(), 10u);
  EXPECT_EQ(std::distance(fs::directory_iterator(stop), fs::directory_iterator()), 10);
  for (const auto& f : w.zapisane) EXPECT_TRUE(kit::pdf::check(f)) << f;

  // The second parcel's name taken by a folder: the run ends there, the first file kept, told.
  const auto zajety = dir.path() / "zajety";
  std::string druga = idds[1];
  std::replace(druga.begin(), druga.end(), '/', '_');
  fs::create_directories(zajety / (druga + ".pdf"));
  w = eksportuj_wypisy_pliki(p->k(), dzialki(*t), zajety, {});
  EXPECT_EQ(w.wynik, wynik_wypisow::blad_zapisu);
  EXPECT_EQ(w.zapisane, std::vector<fs::path>{zajety / (pierwsza + ".pdf")});
  EXPECT_EQ(w.niezapisany, zajety / (druga + ".pdf"));
}

TEST_F(wypisy_powiatu, every_unit_in_one_pdf_in_the_order_of_their_ids) {
  auto t = kit::report::report_template::load(szablon_jednostki_probny(dir.path()));
  ASSERT_TRUE(t) << t.error().text;
  // The ids as the file has them, in the Polish order of ICU (G4 before G10).
  const std::string el = "*[local-name()='EGB_JednostkaRejestrowaGruntow']/*[local-name()='idJednostkiRejestrowej']";
  std::vector<std::string> oczekiwane;
  const int ile = std::stoi("0" + test::xpath(gml(), "count(//" + el + ")"));
  for (int i = 1; i <= ile; ++i) oczekiwane.push_back(test::xpath(gml(), "string((//" + el + ")[" + std::to_string(i) + "])"));
  ASSERT_EQ(oczekiwane.size(), 17u);
  oczekiwane = test::porzadek_icu(oczekiwane);
  ASSERT_EQ(oczekiwane.size(), 17u);

  const auto jednostki = jednostki_wypisow(p->k());
  std::vector<std::string> idd;
  for (const auto& j : jednostki) idd.push_back(j.idd);
  EXPECT_EQ(idd, oczekiwane);

  zadanie_wypisow z{.szablon = &*t};
  z.opcje.schemat = &kodek_obj::schemat_2015();
  ustaw_jednostki(z, jednostki);
  const auto plik = dir.path() / "Jednostki.pdf";
  ASSERT_EQ(eksportuj_wypisy_pdf(p->k(), z, plik, {}), wynik_wypisow::zapisany);
  EXPECT_TRUE(kit::pdf::check(plik));
  EXPECT_EQ(kit::pdf::page_count(plik), 17);
  // Each page opens with its unit's id, in their order.
  std::vector<std::string> naglowki;
  for (const auto& l : linie(tekst_pdf(plik)))
    if (l.find("dz. ") == std::string::npos) naglowki.push_back(l);
  EXPECT_EQ(naglowki, oczekiwane);

  // The units of two marked parcels only; a file per unit named by its id.
  const std::vector<int64_t> zaz{p->dzialka(p->identyfikatory()[5]), p->dzialka(p->identyfikatory()[0])};
  const auto wybrane = jednostki_wypisow(p->k(), &zaz);
  ASSERT_FALSE(wybrane.empty());
  ASSERT_LE(wybrane.size(), 2u);
  ustaw_jednostki(z, wybrane);
  const auto folder = dir.path() / "jr";
  fs::create_directory(folder);
  const auto w = eksportuj_wypisy_pliki(p->k(), z, folder, {});
  ASSERT_EQ(w.wynik, wynik_wypisow::zapisany);
  ASSERT_EQ(w.zapisane.size(), wybrane.size());
  for (size_t i = 0; i < wybrane.size(); ++i) {
    EXPECT_EQ(w.zapisane[i].filename(), wybrane[i].idd + ".pdf");
    EXPECT_EQ(linie(tekst_pdf(w.zapisane[i])).front().find(wybrane[i].idd), 0u);
  }
}

// The shipped unit template: each unit's extract lists the parcels the file links to that unit
// (read from the GML by another reader), their count, its owners and holders and its land uses
// summed; one PDF of every unit is clean, a unit's pages numbered "strona 1 z 1".
TEST_F(wypisy_powiatu, the_shipped_unit_template_lists_each_units_parcels_owners_and_land_uses) {
  auto t = kit::report::report_template::load(szablon_jednostki(fs::path(DIRA_SOURCE_DIR) / "data"));
  ASSERT_TRUE(t) << t.error().text;
  EXPECT_EQ(rodzaj_z_opisu(t->description.toStdString()), rodzaj_wypisu::jednostka);
  // Unit id -> its parcels' ids, as the file links them (JRG2 names the unit's lokalnyId).
  const std::string mapa = test::wyjscie(
      "/usr/bin/python3 -c \"import sys,xml.etree.ElementTree as E\n"
      "r=E.parse(sys.argv[1]).getroot()\nl=lambda e:e.tag.split('}')[-1]\n"
      "u={};d={}\n"
      "for e in r.iter():\n"
      " if l(e)=='EGB_JednostkaRejestrowaGruntow':\n"
      "  u[[x.text for x in e.iter() if l(x)=='lokalnyId'][0]]=[x.text for x in e.iter() if l(x)=='idJednostkiRejestrowej'][0]\n"
      " if l(e)=='EGB_DzialkaEwidencyjna':\n"
      "  d[[x.text for x in e.iter() if l(x)=='idDzialki'][0]]=[x.get('{http://www.w3.org/1999/xlink}href').split(':')[-1] for x in e.iter() if l(x)=='JRG2']\n"
      "for k in sorted(u):\n print(u[k],*sorted(p for p in d if k in d[p]))\" '" + gml().string() + "'");
  std::map<std::string, std::vector<std::string>> oczekiwane;
  {
    std::istringstream in(mapa);
    for (std::string l; std::getline(in, l);) {
      std::istringstream w(l);
      std::string jr, dz;
      w >> jr;
      while (w >> dz) oczekiwane[jr].push_back(dz);
    }
  }
  ASSERT_EQ(oczekiwane.size(), 17u) << mapa;
  const auto idds = p->identyfikatory();
  const std::set<std::string> dzialki_powiatu(idds.begin(), idds.end());

  zadanie_wypisow z{.szablon = &*t};
  z.opcje.schemat = &kodek_obj::schemat_2015();
  const auto jednostki = jednostki_wypisow(p->k());
  ustaw_jednostki(z, jednostki);
  std::map<std::string, std::vector<std::string>> wypisane;
  ASSERT_EQ(przygotuj_wypisy_z_danymi(p->k(), z, {},
                                      [&](const kit::report::prepared_document& doc, const dane_wypisu& d) {
                                        const QStringList teksty = doc.texts();
                                        auto& dz = wypisane[d.jrg];
                                        for (const auto& tx : teksty)
                                          if (dzialki_powiatu.count(tx.toStdString())) dz.push_back(tx.toStdString());
                                        std::sort(dz.begin(), dz.end());
                                        EXPECT_TRUE(teksty.contains(QString::fromStdString(d.jrg))) << d.jrg;
                                        EXPECT_TRUE(teksty.contains(QStringLiteral("Razem działek: %1, powierzchnia:")
                                                                        .arg(oczekiwane[d.jrg].size())))
                                            << d.jrg;
                                        EXPECT_TRUE(teksty.contains("WYPIS DLA JEDNOSTKI REJESTROWEJ"));
                                        EXPECT_TRUE(teksty.contains("1. Właściciele i władający")) << d.jrg;
                                        EXPECT_TRUE(teksty.contains("3. Klasoużytki jednostki rejestrowej")) << d.jrg;
                                        EXPECT_EQ(teksty.count(QStringLiteral("strona 1 z %1").arg(doc.page_count())), 1)
                                            << d.jrg;
                                        return true;
                                      }),
            wynik_wypisow::zapisany);
  // Every unit a parcel names has its extract; those of no parcel (none here) none.
  std::map<std::string, std::vector<std::string>> z_dzialkami;
  for (const auto& [jr, dz] : oczekiwane)
    if (!dz.empty()) z_dzialkami[jr] = dz;
  EXPECT_EQ(wypisane, z_dzialkami);
  const auto plik = dir.path() / "JR.pdf";
  ASSERT_EQ(eksportuj_wypisy_pdf(p->k(), z, plik, {}), wynik_wypisow::zapisany);
  EXPECT_TRUE(kit::pdf::check(plik));
}

// An empty project with objects added by hand.
struct maly_projekt {
  test::projekt_wypisu p{{}};
  int64_t dodaj(const std::string& typ, const std::string& gml_id, const std::string& attr, const std::string& links) {
    EXPECT_TRUE(p.db()->execute("insert into Obj (Typ, GML_Id, Attr, Links, Dira, Tag) values (?,?,?,?,0,7)",
                                {typ, gml_id, attr, links}));
    auto r = p.db()->execute_list("select max(ID) from Obj");
    return r ? std::get<int64_t>(r->rows[0][0]) : 0;
  }
  std::string tagi() {
    auto r = p.db()->execute_list("select group_concat(coalesce(Tag,'-')) from Obj order by ID");
    return r ? kit::to_text(r->rows[0][0]) : "";
  }
};

// A parcel of two units brings both, each unit's extract its own; a unit whose id begins
// another's takes nothing of it; a unit no parcel names has no extract; the marks stay marks.
TEST(wypisy_jednostek, units_by_whole_ids_each_of_its_own_and_the_rows_untouched) {
  test::temp_dir dir;
  maly_projekt m;
  auto jr = [](const std::string& id) { return R"({"idJednostkiRejestrowej":")" + id + R"("})"; };
  auto dz = [](const std::string& idd) { return R"({"idDzialki":")" + idd + R"(","poleEwidencyjne":"0.1"})"; };
  m.dodaj("EGB_JednostkaRejestrowaGruntow", "JR_12", jr("141201_1.0001.G0012"), "null");
  m.dodaj("EGB_JednostkaRejestrowaGruntow", "JR_1", jr("141201_1.0001.G0001"), "null");
  m.dodaj("EGB_JednostkaRejestrowaGruntow", "JR_3", jr("141201_1.0001.G0003"), "null");
  m.dodaj("EGB_JednostkaRejestrowaGruntow", "JR_9", jr("141201_1.0001.G0009"), "null");
  const auto a = m.dodaj("EGB_DzialkaEwidencyjna", "DZ_A", dz("141201_1.0001.1"), R"({"JRG2":["JR_12","JR_3"]})");
  const auto b = m.dodaj("EGB_DzialkaEwidencyjna", "DZ_B", dz("141201_1.0001.2"), R"({"JRG2":["JR_1"]})");
  const auto c = m.dodaj("EGB_DzialkaEwidencyjna", "DZ_C", dz("141201_1.0001.3"), R"({"JRG2":["JR_3"]})");
  const std::string tagi = m.tagi();

  struct przypadek {
    const char* opis;
    std::vector<int64_t> zaz;
    bool wszystkie;
    std::vector<std::pair<std::string, int64_t>> jednostki;  // idd and the parcel of its extract
  };
  const std::vector<przypadek> przypadki = {
      {"all", {}, true, {{"141201_1.0001.G0001", b}, {"141201_1.0001.G0003", a}, {"141201_1.0001.G0012", a}}},
      {"a parcel of two units", {a}, false, {{"141201_1.0001.G0003", a}, {"141201_1.0001.G0012", a}}},
      {"JR_1 alone, not JR_12", {b}, false, {{"141201_1.0001.G0001", b}}},
      {"a unit once for two parcels", {c, a}, false, {{"141201_1.0001.G0003", a}, {"141201_1.0001.G0012", a}}},
      {"no mark", {}, false, {}},
  };
  auto t = kit::report::report_template::load(szablon_jednostki_probny(dir.path()));
  ASSERT_TRUE(t);
  for (const auto& pr : przypadki) {
    SCOPED_TRACE(pr.opis);
    const auto j = jednostki_wypisow(m.p.k(), pr.wszystkie ? nullptr : &pr.zaz);
    std::vector<std::pair<std::string, int64_t>> jest;
    for (const auto& x : j) jest.emplace_back(x.idd, x.dzialka);
    EXPECT_EQ(jest, pr.jednostki);
    // Each unit's extract names that unit and its parcels, whichever unit its parcel names first.
    zadanie_wypisow z{.szablon = &*t};
    ustaw_jednostki(z, j);
    std::vector<std::string> tytuly;
    ASSERT_EQ(przygotuj_wypisy(m.p.k(), z, {}, [&](const kit::report::prepared_document& d) {
                tytuly.push_back(d.texts().value(0).toStdString());
                return true;
              }),
              wynik_wypisow::zapisany);
    std::vector<std::string> idd;
    for (const auto& x : pr.jednostki) idd.push_back(x.first);
    EXPECT_EQ(tytuly, idd);
  }
  EXPECT_EQ(m.tagi(), tagi) << "a run marks nothing in the project";
}

}  // namespace

namespace {

using namespace dira;

// The graphic kind takes any object: each extract is gathered from its own object and keeps it
// until its pages are made, a building as well as a parcel.
TEST_F(wypisy_powiatu, the_graphic_kind_makes_an_extract_of_every_object_from_its_own_object) {
  auto t = kit::report::report_template::load(szablon_graficzny(fs::path(DIRA_SOURCE_DIR) / "data"));
  ASSERT_TRUE(t);
  const auto idds = p->identyfikatory();
  auto bud = p->db()->execute_list("select min(ID) from Obj where Typ='EGB_Budynek'");
  ASSERT_TRUE(bud && !bud->rows.empty());
  zadanie_wypisow z{.szablon = &*t};
  z.opcje.schemat = &kodek_obj::schemat_2015();
  z.ids = {p->dzialka(idds[2]), std::get<int64_t>(bud->rows[0][0]), p->dzialka(idds[7])};
  std::vector<QString> teksty;
  std::vector<int> obiekty;
  ASSERT_EQ(przygotuj_wypisy_z_danymi(p->k(), z, {},
                                      [&](const kit::report::prepared_document& doc, const dane_wypisu& d) {
                                        teksty.push_back(doc.texts().join("\n"));
                                        obiekty.push_back(d.o ? static_cast<int>(d.o->id) : -1);
                                        return true;
                                      }),
            wynik_wypisow::zapisany);
  ASSERT_EQ(teksty.size(), 3u);
  EXPECT_EQ(obiekty, (std::vector<int>{static_cast<int>(z.ids[0]), static_cast<int>(z.ids[1]), static_cast<int>(z.ids[2])}));
  for (const auto& tx : teksty) EXPECT_TRUE(tx.contains("WYPIS Z CZĘŚCI GRAFICZNEJ")) << tx.toStdString();
  EXPECT_TRUE(teksty[0].contains("Identyfikator działki: " + QString::fromStdString(idds[2])));
  EXPECT_TRUE(teksty[1].contains("pow. matematyczna: ")) << teksty[1].toStdString();
  EXPECT_TRUE(teksty[2].contains("Identyfikator działki: " + QString::fromStdString(idds[7])));
}

}  // namespace
