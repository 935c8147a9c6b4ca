// SWDE files imported into projects: the fixture of every record kind in every code page
// with its objects, attributes, references and coordinates; the identity and versions of the
// objects as GML imports give them (a second import adds nothing, a newer file replaces, the
// user's edits stay); a project of the 2015 model refused; a stopped run leaving the project
// and its connection as they were; the project's options; a county-size generated file; and
// the GML writer's file of an imported project against the official schemas.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>

#include "exchange/swde_import.h"
#include "exchange/swde_obiekty.h"
#include "gml_zapis_fixture.h"
#include "kit/db/array_codec.h"
#include "kit/json/doc.h"
#include "model/obj_geometry.h"

namespace dira::test {
namespace {

namespace fs = std::filesystem;
using para = std::pair<std::string, std::string>;

fs::path fixture(const std::string& rodzaj, const std::string& strona) {
  return fs::path(DIRA_SOURCE_DIR) / "tests/data/swde" / (rodzaj + "_" + strona + ".swd");
}

std::vector<double> tablica(const kit::value& v) {
  const auto* b = std::get_if<kit::blob>(&v);
  if (!b) return {};
  auto d = kit::db::decode_doubles(*b);
  return d ? *d : std::vector<double>{};
}

struct oczekiwany {
  const char* klasa;
  const char* klucz;                         ///< record kind + object id (+ "n")
  std::vector<para> attr;                    ///< members that must hold these values
  std::vector<para> linki;                   ///< every reference: role and the target's key
  int wierzcholki = -1;                      ///< vertices of all parts; -1 no geometry (invisible)
  std::vector<std::pair<double, double>> punkty;  ///< vertices it must have (northing, easting)
};

struct przypadek {
  const char* rodzaj;
  const char* przestrzen;
  std::vector<oczekiwany> obiekty;
};

const std::vector<oczekiwany> k_punkty{
    {"EGB_PunktGraniczny", "RPP1",
     {{"idPunktu", "143204_2.0033.1"}, {"oznWMaterialeZrodlowym", "Ślad 331128"}, {"sposobPozyskania", "1"},
      {"spelnienieWarunkowDokl", "1"}, {"rodzajStabilizacji", "3"}},
     {}, 1, {{5792100.10, 7478600.20}}},
    {"EGB_PunktGraniczny", "RPP2",
     {{"idPunktu", "143204_2.0033.2"}, {"sposobPozyskania", "2"}, {"spelnienieWarunkowDokl", "1"}, {"rodzajStabilizacji", "1"}},
     {}, 1, {{5792100.10, 7478650.20}}},
};

std::vector<oczekiwany> z_punktami(std::vector<oczekiwany> v) {
  v.insert(v.begin(), k_punkty.begin(), k_punkty.end());
  return v;
}

const przypadek k_przypadki[] = {
    // Points: a point without coordinates and one marked 2 give no object.
    {"rp", "PL.PZGiK.0000.EGiB", k_punkty},
    {"dze", "PL.PZGiK.1432.EGiB",
     z_punktami({
         {"EGB_DzialkaEwidencyjna", "DZED1",
          {{"idDzialki", "143204_2.0033.215/2"}, {"poleEwidencyjne", "0.1234"}, {"poleEwidencyjne#uom", "ha"},
           {"dokladnoscReprezentacjiPola", "1"}, {"numerKW", "WA1G/00012345/6"}, {"EGB_Klasouzytek_1", ""},
           {"OFU_1", "R"}, {"OZU_1", "R"}, {"OZK_1", "IVa"}, {"powierzchnia#uom_1", "ha"}, {"powierzchnia_1", "0.0900"},
           {"EGB_Klasouzytek_2", ""}, {"OFU_2", "Ł"}, {"powierzchnia_2", "0.0334"}},
          {{"JRG2", "JDRJR1"}, {"adresDzialki", "ADRA1n"}},
          // two points by reference, 19 on the arc over 50 m, one corner, the first again to close
          24,
          {{5792100.10, 7478600.20}, {5792100.10, 7478650.20}}},
         {"EGB_JednostkaRejestrowaGruntow", "JDRJR1", {{"idJednostkiRejestrowej", "143204_2.0033.G12"}}, {}},
         {"EGB_AdresZameldowania", "ADRA1", {{"miejscowosc", "Ożarów Mazowiecki"}, {"ulica", "Świętokrzyska"}}, {}},
         {"EGB_AdresNieruchomosci", "ADRA1n",
          {{"nazwaMiejscowosci", "Ożarów Mazowiecki"}, {"nazwaUlicy", "Świętokrzyska"}, {"numerPorzadkowy", "12"}},
          {}},
     })},
    {"uzg", "PL.PZGiK.0000.EGiB",
     {{"EGB_KonturUzytkuGruntowego", "UZGU1",
       {{"idUzytku", "143204_2.0033.215/2.1"}, {"OFU", "Ł"}, {"poleEwidencyjne", "0.1500"}},
       {}, 9, {{5792100, 7478600}, {5792100, 7478620}}}}},
    {"kkl", "PL.PZGiK.0000.EGiB",
     {{"EGB_KonturKlasyfikacyjny", "KKLKK1",
       {{"idKonturu", "143204_2.0033.215/2.1.RIVa"}, {"OZU", "R"}, {"OZK", "IVa"}, {"poleEwidencyjne", "0.2500"}},
       {}, 24, {{5792200, 7478700}, {5792200, 7478750}}}}},
    {"jdr", "PL.PZGiK.0000.EGiB",
     {{"EGB_JednostkaRejestrowaGruntow", "JDRJR1", {{"idJednostkiRejestrowej", "143204_2.0033.G12"}}, {}},
      {"EGB_JednostkaRejestrowaBudynkow", "JDRJR2", {{"idJednostkiRejestrowej", "143204_2.0033.B3"}}, {}},
      {"EGB_JednostkaRejestrowaLokali", "JDRJR3", {{"idJednostkiRejestrowej", "143204_2.0033.L4"}}, {}}}},
    {"udz", "PL.PZGiK.0000.EGiB",
     {{"EGB_JednostkaRejestrowaGruntow", "JDRJR1", {}, {}},
      {"EGB_OsobaFizyczna", "OSFO1", {{"pierwszyCzlonNazwiska", "Żółkiewska"}, {"pierwszeImie", "Łucja"}}, {}},
      {"EGB_Instytucja", "INSI1", {{"nazwaPelna", "Gmina Ożarów Mazowiecki"}}, {}},
      {"EGB_UdzialWeWlasnosci", "UDZUD1",
       {{"licznikUlamkaOkreslajacegoWartoscUdzialu", "1"}, {"mianownikUlamkaOkreslajacegoWartoscUdzialu", "4"},
        {"rodzajPrawa", "1"}},
       {{"JRG", "JDRJR1"}, {"osobaFizyczna", "OSFO1"}}},
      {"EGB_UdzialWeWlasnosci", "UDZUD2", {{"licznikUlamkaOkreslajacegoWartoscUdzialu", "3"}},
       {{"JRG", "JDRJR1"}, {"instytucja1", "INSI1"}}}}},
    {"udw", "PL.PZGiK.0000.EGiB",
     {{"EGB_JednostkaRejestrowaBudynkow", "JDRJR2", {}, {}},
      {"EGB_Instytucja", "INSI1", {{"nazwaPelna", "Skarb Państwa"}}, {}},
      {"EGB_UdzialWeWladaniu", "UDWUW1", {{"rodzajWladania", "4"}, {"mianownikUlamkaOkreslajacegoWartoscUdzialu", "1"}},
       {{"JRB", "JDRJR2"}, {"instytucja1", "INSI1"}}},
      {"EGB_UdzialWeWladaniu", "UDWUW2", {{"rodzajWladania", ""}}, {{"JRB", "JDRJR2"}}}}},
    {"osf", "PL.PZGiK.0000.EGiB",
     {{"EGB_OsobaFizyczna", "OSFO1",
       {{"pierwszyCzlonNazwiska", "Żółkiewska-Śląska"}, {"pierwszeImie", "Łucja"}, {"drugieImie", "Jadwiga"},
        {"imieOjca", "Józef"}, {"imieMatki", "Ewa"}, {"plec", "2"}, {"pesel", "00000000001"}},
       {{"adresOsobyFizycznej", "ADRA1"}}},
      {"EGB_AdresZameldowania", "ADRA1",
       {{"kraj", "Polska"}, {"miejscowosc", "Łódź"}, {"kodPocztowy", "90-001"}, {"ulica", "Żeromskiego"},
        {"numerPorzadkowy", "7"}, {"numerLokalu", "3"}},
       {}},
      {"EGB_AdresNieruchomosci", "ADRA1n",
       {{"nazwaMiejscowosci", "Łódź"}, {"kodPocztowy", "90-001"}, {"nazwaUlicy", "Żeromskiego"},
        {"numerPorzadkowy", "7"}, {"numerLokalu", "3"}},
       {}}}},
    {"mlz", "PL.PZGiK.0000.EGiB",
     {{"EGB_OsobaFizyczna", "OSFO1", {{"pierwszyCzlonNazwiska", "Kowalska"}}, {}},
      {"EGB_OsobaFizyczna", "OSFO2", {{"pierwszyCzlonNazwiska", "Kowalski"}}, {}},
      {"EGB_Malzenstwo", "MLZM1", {}, {{"osobaFizyczna2", "OSFO1"}, {"osobaFizyczna3", "OSFO2"}}}}},
    {"ins", "PL.PZGiK.0000.EGiB",
     {{"EGB_AdresZameldowania", "ADRA2", {{"ulica", "Kolejowa"}}, {}},
      {"EGB_AdresNieruchomosci", "ADRA2n", {{"nazwaUlicy", "Kolejowa"}}, {}},
      {"EGB_Instytucja", "INSI1",
       {{"nazwaPelna", "Gmina Ożarów Mazowiecki"}, {"nazwaSkrocona", "Gmina Ożarów"}, {"regon", "013269142"}},
       {{"adresInstytucji", "ADRA2"}}}}},
    {"osz", "PL.PZGiK.0000.EGiB",
     {{"EGB_AdresZameldowania", "ADRA3", {{"miejscowosc", "Józefów"}}, {}},
      {"EGB_AdresNieruchomosci", "ADRA3n", {{"nazwaMiejscowosci", "Józefów"}}, {}},
      {"EGB_PodmiotGrupowy", "OSZS1",
       {{"nazwaPelna", "Wspólnota Gruntowa wsi Józefów"}, {"nazwaSkrocona", "Wspólnota Józefów"}},
       {{"adresPodmiotuGrupowego", "ADRA3"}}}}},
    {"adr", "PL.PZGiK.0000.EGiB",
     {{"EGB_AdresZameldowania", "ADRA1",
       {{"kraj", "Polska"}, {"miejscowosc", "Ożarów Mazowiecki"}, {"kodPocztowy", "05-850"}, {"ulica", "Świętokrzyska"},
        {"numerPorzadkowy", "12"}, {"numerLokalu", "3"}},
       {}},
      {"EGB_AdresNieruchomosci", "ADRA1n",
       {{"nazwaMiejscowosci", "Ożarów Mazowiecki"}, {"kodPocztowy", "05-850"}, {"nazwaUlicy", "Świętokrzyska"},
        {"numerPorzadkowy", "12"}, {"numerLokalu", "3"}},
       {}}}},
    {"obr", "PL.PZGiK.0000.EGiB",
     {{"EGB_ObrebEwidencyjny", "OBROB1", {{"idObrebu", "143204_2.0033"}, {"nazwaWlasna", "Ożarów"}}, {}, 5,
       {{5792000, 7478500}, {5792000, 7478800}, {5792300, 7478800}, {5792300, 7478500}, {5792000, 7478500}}}}},
    {"jew", "PL.PZGiK.1432.EGiB",
     {{"EGB_JednostkaEwidencyjna", "JEWJE1",
       {{"idJednostkiEwid", "143204_2"}, {"nazwaWlasna", "Ożarów Mazowiecki - miasto"}}, {}, 5,
       {{5791000, 7477000}}}}},
    {"bud", "PL.PZGiK.0000.EGiB",
     {{"EGB_JednostkaRejestrowaBudynkow", "JDRJR2", {}, {}},
      {"EGB_AdresZameldowania", "ADRA1", {}, {}},
      {"EGB_AdresNieruchomosci", "ADRA1n", {}, {}},
      {"EGB_Budynek", "BUDB1",
       {{"idBudynku", "143204_2.0033.215/2.1_BUD"}, {"rodzajWgKST", "m"}, {"liczbaKondygnacjiNadziemnych", "2"},
        {"liczbaKondygnacjiPodziemnych", "1"}, {"powZabudowy", "153.00"}, {"powZabudowy#uom", "m2"},
        {"dokumentWlasnosci", "Rep. A nr 1234/2015"}},
       {{"dzialkaZabudowana", "DZED1"}, {"adresBudynku", "ADRA1n"}, {"JRBdlaBudynku", "JDRJR2"}},
       5, {{5792110, 7478610}, {5792110, 7478625.30}}},
      // A KŚT code outside the list stays as read.
      {"EGB_Budynek", "BUDB2", {{"rodzajWgKST", "11"}}, {}}}},
};

void sprawdz(kit::db::store& db, const przypadek& p) {
  const auto wiersze =
      db.execute_list("select Typ, GML_Id, Attr, Links, X, Y, Visible from Obj where Typ like 'EGB\\_%' escape '\\'");
  ASSERT_TRUE(wiersze);
  ASSERT_EQ(wiersze->rows.size(), p.obiekty.size());
  swde::tozsamosc t;
  t.przestrzen = p.przestrzen;
  std::map<std::string, const std::vector<kit::value>*> po_id;
  for (const auto& w : wiersze->rows) po_id[kit::to_text(w[1])] = &w;
  for (const auto& o : p.obiekty) {
    SCOPED_TRACE(o.klucz);
    const auto it = po_id.find(t.gml_id(o.klucz));
    ASSERT_NE(it, po_id.end());
    const auto& w = *it->second;
    EXPECT_EQ(kit::to_text(w[0]), o.klasa);
    auto attr = kit::json::doc::parse(kit::to_text(w[2]));
    ASSERT_TRUE(attr);
    for (const auto& [n, v] : o.attr) {
      const auto m = attr->root().find(n);
      ASSERT_TRUE(m) << n;
      EXPECT_EQ(kit::json::text_of(m), v) << n;
    }
    EXPECT_EQ(kit::json::text_of(attr->root().find("lokalnyId")), t.lokalny_id(o.klucz));
    EXPECT_EQ(kit::json::text_of(attr->root().find("przestrzenNazw")), p.przestrzen);
    std::map<std::string, std::vector<std::string>> linki, oczekiwane;
    for (const auto& [rola, cel] : o.linki) oczekiwane[rola].push_back(t.gml_id(cel));
    if (const std::string l = kit::to_text(w[3]); !l.empty()) {
      auto d = kit::json::doc::parse(l);
      ASSERT_TRUE(d);
      for (size_t i = 0; i < d->root().size(); ++i) {
        const auto cele = d->root().value(i);
        for (size_t k = 0; k < cele.size(); ++k) linki[std::string(d->root().name(i))].push_back(kit::json::text_of(cele.at(k)));
      }
    }
    EXPECT_EQ(linki, oczekiwane);
    const auto g = read_geometry(tablica(w[4]), tablica(w[5]));
    EXPECT_EQ(kit::to_text(w[6]), o.wierzcholki < 0 ? "false" : "true");
    if (o.wierzcholki < 0) {
      EXPECT_EQ(g.kind, geom_kind::none);
      continue;
    }
    std::vector<geom_vertex> v;
    for (const auto& cz : g.parts)
      for (const auto& run : cz.runs) v.insert(v.end(), run.points.begin(), run.points.end());
    EXPECT_EQ(g.kind, o.wierzcholki == 1 ? geom_kind::point : geom_kind::polygon);
    ASSERT_EQ(static_cast<int>(v.size()), o.wierzcholki);
    for (const auto& [x, y] : o.punkty)
      EXPECT_TRUE(std::any_of(v.begin(), v.end(), [&](const geom_vertex& g) { return g.x == x && g.y == y; })) << x << " " << y;
    // Polygons are stored as GML imports store them: rings closed, the first one clockwise.
    if (o.wierzcholki > 1) {
      const auto& pierscien = g.parts.at(0).runs.at(0).points;
      EXPECT_EQ(pierscien.front().x, pierscien.back().x);
      EXPECT_EQ(pierscien.front().y, pierscien.back().y);
      double s = 0;
      for (size_t i = 0; i + 1 < pierscien.size(); ++i)
        s += (pierscien[i + 1].y - pierscien[i].y) * (pierscien[i + 1].x + pierscien[i].x);
      EXPECT_GE(s, 0) << "clockwise";
    }
  }
}

TEST(ImportSwde, FixturesOfEveryRecordKindInEveryCodePage) {
  for (const auto& p : k_przypadki) {
    for (const char* strona : {"cp1250", "iso8859_2", "mazovia", "cp852"}) {
      SCOPED_TRACE(std::string(p.rodzaj) + " " + strona);
      projekt_gml projekt;
      const auto w = importuj_swd(projekt.db(), fixture(p.rodzaj, strona), {});
      ASSERT_TRUE(w.ok) << w.komunikat;
      sprawdz(projekt.db(), p);
    }
  }
}

std::string opcja(kit::db::store& db, const std::string& nazwa) {
  auto w = db.retrieve("Opcje", "Nazwa=?", {std::string("opc")}, "ID,Opc");
  if (!w) return {};
  auto d = kit::json::doc::parse(kit::to_text((*w)["Opc"]));
  return d ? kit::json::text_of(d->root().find(nazwa)) : std::string();
}

int64_t liczba(kit::db::store& db, const std::string& sql) {
  const auto r = db.execute_list(sql);
  return r && !r->rows.empty() && std::holds_alternative<int64_t>(r->rows[0][0]) ? std::get<int64_t>(r->rows[0][0]) : -1;
}

void ustaw_czas(const fs::path& plik, int sekundy) {
  fs::last_write_time(plik, fs::file_time_type::clock::now() - std::chrono::hours(48) + std::chrono::seconds(sekundy));
}

// Objects get the identity GML imports give them, made from the record's kind and object id:
// a second import of the file adds nothing, a newer file brings new versions (the old ones go
// to the archive) except of objects changed in the program, which stay.
TEST(ImportSwde, IdentityAndVersionsAsGmlImportsHaveThem) {
  projekt_gml p;
  const fs::path plik = p.katalog() / "powiat.swd";
  fs::copy_file(fixture("dze", "cp1250"), plik);
  ustaw_czas(plik, 0);
  const auto w1 = importuj_swd(p.db(), plik, {});
  ASSERT_TRUE(w1.ok) << w1.komunikat;
  auto& db = p.db();
  const int64_t ile = liczba(db, "select count(*) from Obj");
  EXPECT_EQ(ile, 6);
  // The national form: namespace "_" a GUID; every reference names an object of the project.
  const auto obiekty = db.execute_list("select GML_Id, jsonget(Attr,'przestrzenNazw'), jsonget(Attr,'lokalnyId'), Links from Obj");
  std::set<std::string> id;
  for (const auto& w : obiekty->rows) id.insert(kit::to_text(w[0]));
  for (const auto& w : obiekty->rows) {
    const std::string lid = kit::to_text(w[2]);
    EXPECT_EQ(kit::to_text(w[0]), kit::to_text(w[1]) + "_" + lid);
    EXPECT_EQ(lid.size(), 36u);
    EXPECT_EQ(lid[14], '5') << "a name-based GUID";
    if (const std::string l = kit::to_text(w[3]); !l.empty()) {
      auto d = kit::json::doc::parse(l);
      for (size_t i = 0; i < d->root().size(); ++i)
        for (size_t k = 0; k < d->root().value(i).size(); ++k)
          EXPECT_TRUE(id.contains(kit::json::text_of(d->root().value(i).at(k)))) << d->root().name(i);
    }
  }

  const auto w2 = importuj_swd(db, plik, {});
  ASSERT_TRUE(w2.ok);
  EXPECT_TRUE(w2.dodane.empty());
  EXPECT_EQ(w2.bez_zmian, 6);
  EXPECT_EQ(liczba(db, "select count(*) from Obj"), ile);
  EXPECT_EQ(liczba(db, "select count(distinct GML_Id) from Obj"), ile);

  // The user changed the unit in the program; then a newer file comes with another area.
  ASSERT_TRUE(db.execute("update Obj set zGML=3 where Typ='EGB_JednostkaRejestrowaGruntow'"));
  std::string tekst = read_file(plik);
  tekst.replace(tekst.find("G5PEW,,1234"), 11, "G5PEW,,1250");
  write_file(plik, tekst);
  ustaw_czas(plik, 3600);
  const auto w3 = importuj_swd(db, plik, {});
  ASSERT_TRUE(w3.ok);
  EXPECT_EQ(w3.nowe_wersje, 5);
  EXPECT_EQ(w3.zmienione_w_programie, 1);
  EXPECT_EQ(liczba(db, "select count(*) from Obj"), ile);
  EXPECT_EQ(liczba(db, "select count(*) from ArchObj"), 5);
  const auto pole = db.execute_list("select jsonget(Attr,'poleEwidencyjne') from Obj where Typ='EGB_DzialkaEwidencyjna'");
  EXPECT_EQ(kit::to_text(pole->rows.at(0).at(0)), "0.1250");
}

// Objects of the 2021 model beside 2015 ones would be read under the wrong names: a project of
// the 2015 model is refused and keeps its schema generation. A stopped run leaves the project
// and the connection's switches as they were.
TEST(ImportSwde, A2015ProjectIsRefusedAndAStoppedRunChangesNothing) {
  {
    projekt_gml p;
    ASSERT_TRUE(p.importuj(fs::path(DIRA_SOURCE_DIR) / "tests/data/gml/dzialka_2015.gml"));
    ASSERT_EQ(opcja(p.db(), "gml2021"), "0");
    const int64_t ile = liczba(p.db(), "select count(*) from Obj");
    const auto w = importuj_swd(p.db(), fixture("dze", "cp1250"), {});
    EXPECT_FALSE(w.ok);
    EXPECT_EQ(w.blad, blad_swd::model_2015);
    EXPECT_EQ(w.komunikat, msg_model_2015);
    EXPECT_EQ(liczba(p.db(), "select count(*) from Obj"), ile);
    EXPECT_EQ(opcja(p.db(), "gml2021"), "0");
  }
  projekt_gml p;
  auto& c = p.db().db();
  ASSERT_TRUE(c.exec("PRAGMA synchronous=NORMAL"));
  const auto pragma = [&c](const char* sql) {
    auto s = c.prepare(sql);
    return s.step() == kit::db::step_result::row ? kit::to_text(s.column(0)) : std::string();
  };
  const std::string blokada = pragma("PRAGMA locking_mode");
  int pytania = 0;
  zdarzenia_swd z;
  z.przerwij = [&] { return ++pytania > 3; };
  const auto w = importuj_swd(p.db(), fixture("dze", "mazovia"), {}, z);
  EXPECT_FALSE(w.ok);
  EXPECT_EQ(w.blad, blad_swd::przerwano);
  EXPECT_EQ(liczba(p.db(), "select count(*) from Obj"), 0);
  EXPECT_EQ(liczba(p.db(), "select count(*) from Opcje"), 0);
  EXPECT_EQ(pragma("PRAGMA synchronous"), "1");
  EXPECT_EQ(pragma("PRAGMA locking_mode"), blokada);
}

// What cannot be read is refused with the line where it shows, and the project keeps what an
// earlier import gave it: coordinates that are no number or past any system (in a point
// record, in a geometry block), an arc's radius that is no number, a file cut short, bytes
// that are no text, UTF-16.
TEST(ImportSwde, UnreadableFilesAreRefusedWhereTheyShowAndChangeNothing) {
  const std::string dze = read_file(fixture("dze", "cp1250"));
  const auto zamien = [&dze](std::string_view co, std::string_view na) {
    std::string t = dze;
    const auto p = t.find(co);
    EXPECT_NE(p, std::string::npos) << co;
    if (p != std::string::npos) t.replace(p, co.size(), na);
    return t;
  };
  const auto linia = [&dze](std::string_view co) {
    return std::to_string(1 + std::count(dze.begin(), dze.begin() + static_cast<std::ptrdiff_t>(dze.find(co)), '\n'));
  };
  const std::string punkt = "P,G,5792100.10,7478600.20", wierzcholek = "P,G,5792150.10,7478600.20";
  std::string losowe(4000, '\0');
  uint32_t z = 12345;
  for (char& c : losowe) c = static_cast<char>((z = z * 1103515245 + 12345) >> 16);
  std::string utf16 = "\xFF\xFE";
  for (const char c : dze) utf16 += {c, '\0'};
  const struct {
    const char* opis;
    std::string tekst;
    std::string w_komunikacie;
  } przypadki[] = {
      {"NaN in a point", zamien(punkt, "P,G,nan,7478600.20"), "linii " + linia(punkt)},
      {"inf in a point", zamien(punkt, "P,G,5792100.10,inf"), "linii " + linia(punkt)},
      {"1e300 in a point", zamien(punkt, "P,G,1e300,7478600.20"), "linii " + linia(punkt)},
      {"400 digits in a point", zamien(punkt, "P,G," + std::string(400, '7') + ",7478600.20"), "linii " + linia(punkt)},
      {"NaN in a vertex", zamien(wierzcholek, "P,G,NAN,7478600.20"), "linii " + linia(wierzcholek)},
      {"-inf in a vertex", zamien(wierzcholek, "P,G,5792150.10,-infinity"), "linii " + linia(wierzcholek)},
      {"text in a vertex", zamien(wierzcholek, "P,G,5792150.10,abc"), "linii " + linia(wierzcholek)},
      {"radius NaN", zamien("OAM,30.5", "OAM,nan"), "linii " + linia("OAM,30.5")},
      {"cut in half", dze.substr(0, dze.size() / 2), "niekompletny"},
      {"the end line only missing", dze.substr(0, dze.rfind("NE")), "„NE”"},
      {"random bytes", losowe, "nie jest plikiem tekstowym"},
      {"UTF-16", utf16, "UTF-16"},
      {"no record", "NS,DN,20240115\r\nNE\r\n", "żadnego rekordu"},
  };
  projekt_gml p;
  ASSERT_TRUE(importuj_swd(p.db(), fixture("rp", "cp1250"), {}).ok);
  const int64_t obiekty = liczba(p.db(), "select count(*) from Obj");
  const std::string opcje = opcja(p.db(), "plik_gml");
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.opis);
    const fs::path plik = p.katalog() / "zly.swd";
    write_file(plik, c.tekst);
    const auto w = importuj_swd(p.db(), plik, {});
    EXPECT_FALSE(w.ok);
    EXPECT_EQ(w.blad, blad_swd::plik);
    EXPECT_NE(w.komunikat.find(c.w_komunikacie), std::string::npos) << w.komunikat;
    EXPECT_TRUE(w.dodane.empty());
    EXPECT_EQ(liczba(p.db(), "select count(*) from Obj"), obiekty);
    EXPECT_EQ(opcja(p.db(), "plik_gml"), opcje);
  }
}

// The records wait in a scratch file of the folder given, which keeps no trace of it; a folder
// where none can be made refuses the file and leaves the project as it was.
TEST(ImportSwde, TheScratchFileOfTheRecordsGoesWhereToldAndLeavesNoTrace) {
  projekt_gml p;
  const fs::path folder = p.katalog() / "tmp";
  fs::create_directories(folder);
  ustawienia_swd u;
  u.katalog_tmp = folder;
  const auto w = importuj_swd(p.db(), fixture("dze", "cp852"), u);
  ASSERT_TRUE(w.ok) << w.komunikat;
  EXPECT_EQ(liczba(p.db(), "select count(*) from Obj"), 6);
  EXPECT_TRUE(fs::is_empty(folder));
  u.katalog_tmp = p.katalog() / "brak";
  const auto zly = importuj_swd(p.db(), fixture("rp", "cp852"), u);
  EXPECT_FALSE(zly.ok);
  EXPECT_EQ(zly.blad, blad_swd::plik);
  EXPECT_NE(zly.komunikat.find("pliku tymczasowego w folderze " + u.katalog_tmp.string()), std::string::npos)
      << zly.komunikat;
  EXPECT_EQ(liczba(p.db(), "select count(*) from Obj"), 6);
}

TEST(ImportSwde, TheProjectsOptionsOfTheImports) {
  projekt_gml p;
  ASSERT_TRUE(importuj_swd(p.db(), fixture("dze", "cp1250"), {}).ok);
  ASSERT_TRUE(importuj_swd(p.db(), fixture("obr", "iso8859_2"), {}).ok);
  auto& db = p.db();
  EXPECT_EQ(opcja(db, "ver"), "8");
  EXPECT_EQ(opcja(db, "gml2021"), "1");
  EXPECT_EQ(opcja(db, "EPSG"), "2178");  // the first vertex of the first file: PL-2000 zone 7
  EXPECT_EQ(opcja(db, "plik_gml"), "dze_cp1250.swd; obr_iso8859_2.swd");
  const std::string daty = opcja(db, "data_imp");
  EXPECT_EQ(std::count(daty.begin(), daty.end(), ';'), 1);
  EXPECT_EQ(opcja(db, "teryt"), "143204_2.0033");
  EXPECT_EQ(opcja(db, "obr"), "Ożarów");
  EXPECT_EQ(opcja(db, "wsp_etykiet"), "1.15");
  // A file without any vertex: the national system.
  projekt_gml bez;
  const auto w = importuj_swd(bez.db(), fixture("adr", "mazovia"), {});
  ASSERT_TRUE(w.ok);
  EXPECT_EQ(w.epsg, 2180);
  EXPECT_EQ(opcja(bez.db(), "EPSG"), "2180");
}

/// A county file of the generator in a code page; empty when python3 is missing.
fs::path powiat(const fs::path& folder, int dzialki, const std::string& strona) {
  const fs::path out = folder / ("powiat_" + strona + ".swd");
  const std::string cmd = "python3 '" + (fs::path(DIRA_SOURCE_DIR) / "tools/gen_swde.py").string() + "' --parcels " +
                          std::to_string(dzialki) + " --strona " + strona + " --out '" + out.string() + "'";
  return std::system(cmd.c_str()) == 0 ? out : fs::path();
}

TEST(ImportSwde, CountySizeFileOfTheGenerator) {
  projekt_gml p;
  constexpr int dzialki = 2500;
  const fs::path plik = powiat(p.katalog().path(), dzialki, "mazovia");
  if (plik.empty()) GTEST_SKIP() << "python3 not available";
  const auto w = importuj_swd(p.db(), plik, {});
  ASSERT_TRUE(w.ok) << w.komunikat;
  EXPECT_EQ(w.strona_kodowa, kit::io::codepage::mazovia);
  EXPECT_EQ(w.epsg, 2178);
  const int kolumny = 50, wiersze = dzialki / kolumny;
  EXPECT_EQ(w.dodane.at("EGB_DzialkaEwidencyjna"), dzialki);
  EXPECT_EQ(w.dodane.at("EGB_PunktGraniczny"), (kolumny + 1) * (wiersze + 1));
  EXPECT_EQ(w.dodane.at("EGB_Budynek"), (dzialki + 2) / 3);
  EXPECT_EQ(w.dodane.at("EGB_UdzialWeWlasnosci"), dzialki);
  auto& db = p.db();
  // Every parcel has its land-use classes, its polygon and its unit; every seventh shares an
  // arc over its 60 m side with its right neighbour.
  EXPECT_EQ(liczba(db, "select count(*) from Obj where Typ='EGB_DzialkaEwidencyjna' and jsonget(Attr,'OFU_1')<>'' "
                       "and Visible and jsonget(Links,'JRG2')<>''"),
            dzialki);
  const auto d = db.execute_list("select X, Y, jsonget(Attr,'idDzialki') from Obj where Typ='EGB_DzialkaEwidencyjna'");
  int luki = 0;
  for (const auto& r : d->rows) {
    const auto g = read_geometry(tablica(r[0]), tablica(r[1]));
    ASSERT_EQ(g.kind, geom_kind::polygon);
    const size_t n = g.parts.at(0).runs.at(0).points.size();
    EXPECT_TRUE(n == 5 || n == 24) << kit::to_text(r[2]);
    luki += n == 24;
  }
  int oczekiwane = 0;
  for (int d = 0; d < dzialki; ++d) oczekiwane += (d % 7 == 0 && d % kolumny + 1 < kolumny) ? 2 : 0;
  EXPECT_EQ(luki, oczekiwane);
}

// The GML writer's file of an imported project passes the official schemas. What it leaves
// out is what the SWDE records do not carry for the 2021 model; what it writes reads back with
// the same identity and coordinates.
TEST(ImportSwde, AnImportedProjectExportsAsValidGml) {
  projekt_gml p, powrot;
  const fs::path plik = powiat(p.katalog().path(), 30, "cp1250");
  if (plik.empty()) GTEST_SKIP() << "python3 not available";
  ASSERT_TRUE(importuj_swd(p.db(), plik, {}).ok);
  const fs::path gml = p.katalog() / "eksport.gml";
  const auto w = p.eksportuj(gml);
  ASSERT_TRUE(w.ok) << w.szczegoly;
  const auto v = sprawdz_xmllint(gml);
  if (!v.uruchomiona) GTEST_SKIP() << "xmllint not installed";
  EXPECT_TRUE(v.ok) << v.bledy;

  std::map<std::string, int> pominiete;
  for (const auto& u : w.uwagi) pominiete[u.klasa + " " + std::to_string(static_cast<int>(u.powod)) + " " + u.element]++;
  const std::map<std::string, int> oczekiwane{
      // the registration address of 2021 is EGB_AdresPodmiotu in the EGiB schema in force
      {"EGB_AdresZameldowania 0 ", 30},
      // the records give parcels, precincts and the unit no boundary-point references
      {"EGB_DzialkaEwidencyjna 1 punktGranicyDzialki", 30},
      {"EGB_ObrebEwidencyjny 1 punktGranicyObrebu", 1},
      {"EGB_JednostkaEwidencyjna 1 punktGranicyJednEwid", 1},
      // nor a register group to units, nor a status to persons
      {"EGB_JednostkaRejestrowaGruntow 1 grupaRejestrowa", 30},
      {"EGB_OsobaFizyczna 1 status", 30},
      // what needs the objects left out keeps its references to them, and is listed: the
      // buildings' parcels, the shares' persons and units
      {"EGB_Budynek 5 dzialkaZabudowana", 10},
      {"EGB_UdzialWeWlasnosci 5 podmiotUdzialuWlasnosci", 30},
      {"EGB_UdzialWeWlasnosci 5 przedmiotUdzialuWlasnosci", 30},
  };
  EXPECT_EQ(pominiete, oczekiwane);
  EXPECT_EQ(w.odniesienia_bez_celu, 10 + 30 + 30);
  EXPECT_EQ(w.pominiete_odniesienia, 0);
  EXPECT_EQ(w.obiekty, 42 + 30 + 10 + 30) << "points, property addresses, buildings, shares";

  ASSERT_TRUE(powrot.importuj(gml));
  const auto przed = p.db().execute_list("select GML_Id, X, Y from Obj");
  std::map<std::string, std::pair<std::vector<double>, std::vector<double>>> obiekty;
  for (const auto& r : przed->rows) obiekty[kit::to_text(r[0])] = {tablica(r[1]), tablica(r[2])};
  const auto po = powrot.db().execute_list("select GML_Id, X, Y from Obj where Typ like 'EGB\\_%' escape '\\'");
  ASSERT_EQ(po->rows.size(), static_cast<size_t>(w.obiekty));
  for (const auto& r : po->rows) {
    const auto it = obiekty.find(kit::to_text(r[0]));
    ASSERT_NE(it, obiekty.end()) << kit::to_text(r[0]);
    const auto X = tablica(r[1]), Y = tablica(r[2]);
    ASSERT_EQ(X.size(), it->second.first.size()) << kit::to_text(r[0]);
    for (size_t i = 0; i < X.size(); ++i) {
      EXPECT_NEAR(X[i], it->second.first[i], 0.005);
      EXPECT_NEAR(Y[i], it->second.second[i], 0.005);
    }
  }
}

}  // namespace
}  // namespace dira::test
