// The extract's data and values on small made-up projects, its pictures, and page accumulation
// over several parcels of the county file.
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "kit/gis/map.h"
#include "kit/pdf/pdf.h"
#include "kit/report/export.h"
#include "map_service/usluga_sceny.h"
#include "model/udzialy.h"
#include "projekt_wypisu.h"
#include "registers/wypis_raport.h"
#include "registers/wypis_rysunek.h"
#include "registers/zaznaczenia_dz.h"

namespace {

namespace fs = std::filesystem;
using namespace dira;

// An empty project with objects added by hand.
struct maly_projekt {
  test::projekt_wypisu p{{}};
  int64_t dodaj(const std::string& typ, const std::string& gml_id, const std::string& attr, const std::string& links) {
    EXPECT_TRUE(p.db()->execute("insert into Obj (Typ, GML_Id, Attr, Links, Dira) values (?,?,?,?,0)",
                                {typ, gml_id, attr, links}));
    auto r = p.db()->execute_list("select max(ID) from Obj");
    return r ? std::get<int64_t>(r->rows[0][0]) : 0;
  }
};

std::string dzialka_attr(const std::string& idd, const std::string& reszta = "") {
  return R"({"idDzialki":")" + idd + R"(","poleEwidencyjne":"0.1234","dokladnoscReprezentacjiPola":"1")" + reszta + "}";
}

// A unit's parcels are those whose link names the unit's whole id: "JR_1" takes nothing of
// "JR_12", whose id merely begins with it.
TEST(wypis_dane, a_units_parcels_are_found_by_the_whole_id_in_their_link) {
  maly_projekt m;
  m.dodaj("EGB_JednostkaRejestrowaGruntow", "JR_1", R"({"idJednostkiRejestrowej":"141201_1.0001.G0001"})", "null");
  m.dodaj("EGB_JednostkaRejestrowaGruntow", "JR_12", R"({"idJednostkiRejestrowej":"141201_1.0001.G0012"})", "null");
  const auto a = m.dodaj("EGB_DzialkaEwidencyjna", "DZ_A", dzialka_attr("141201_1.0001.1"), R"({"JRG2":["JR_1"]})");
  m.dodaj("EGB_DzialkaEwidencyjna", "DZ_B", dzialka_attr("141201_1.0001.2"), R"({"JRG2":["JR_12"]})");
  m.dodaj("EGB_DzialkaEwidencyjna", "DZ_C", dzialka_attr("141201_1.0001.3"), R"({"JRG2":["XJR_1"]})");
  dane_wypisu d;
  ASSERT_EQ(zbierz_wypis(m.p.k(), static_cast<int>(a), rodzaj_wypisu::jednostka, d), wynik_wypisu::dzialka);
  EXPECT_EQ(d.jr_gml_id, "JR_1");
  EXPECT_EQ(d.jrg, "141201_1.0001.G0001");
  ASSERT_EQ(d.tdz_jdr.record_count(), 1);
  d.tdz_jdr.first();
  EXPECT_EQ(d.tdz_jdr.as_text("idd"), "141201_1.0001.1");
  EXPECT_EQ(d.tdz_jdr.as_text("nr"), "1");
}

TEST(wypis_dane, only_a_parcel_is_taken_and_a_refused_object_leaves_the_data) {
  maly_projekt m;
  const auto dz = m.dodaj("EGB_DzialkaEwidencyjna", "DZ_A", dzialka_attr("141201_1.0001.1"), "null");
  const auto bud = m.dodaj("EGB_Budynek", "B_1", R"({"idBudynku":"141201_1.0001.1_BUD"})", "null");
  dane_wypisu d;
  ASSERT_EQ(zbierz_wypis(m.p.k(), static_cast<int>(dz), rodzaj_wypisu::dzialka, d), wynik_wypisu::dzialka);
  EXPECT_EQ(zbierz_wypis(m.p.k(), static_cast<int>(bud), rodzaj_wypisu::dzialka, d), wynik_wypisu::nie_dzialka);
  EXPECT_EQ(zbierz_wypis(m.p.k(), 999999, rodzaj_wypisu::dzialka, d), wynik_wypisu::brak_obiektu);
  EXPECT_EQ(d.id, dz);
  EXPECT_EQ(d.gml_id, "DZ_A");
  // No unit: empty owner tables and no unit number.
  EXPECT_EQ(d.t_wl.record_count(), 0);
  EXPECT_EQ(d.jrg, "");
}

// The variables of the extract, each case a parcel's attributes and what a name gives.
TEST(wypis_dane, values_of_the_template_variables) {
  maly_projekt m;
  m.dodaj("EGB_JednostkaRejestrowaGruntow", "JR_1", R"({"idJednostkiRejestrowej":"141201_1.0001.G0012"})", "null");
  const auto dz = m.dodaj("EGB_DzialkaEwidencyjna", "DZ_A",
                          dzialka_attr("141201_1.0001.123/4", R"(,"numerKW":"WA1G/00000001/1","dokumentWlasnosci_1":"Akt 12/2001","nrRejestruZabytkow":"A-77")"),
                          R"({"JRG2":["JR_1"]})");
  dane_wypisu d;
  ASSERT_EQ(zbierz_wypis(m.p.k(), static_cast<int>(dz), rodzaj_wypisu::dzialka, d), wynik_wypisu::dzialka);
  opcje_wypisu o;
  struct c {
    const char* name;
    std::string value;
  };
  for (const auto& [name, value] : {c{"g5idd", "141201_1.0001.123/4"},
                                    c{"o_numerKW", "WA1G/00000001/1"},
                                    c{"ozn_nr_dz", "123/4"},
                                    c{"ozn_nr_rej", "G.12"},
                                    c{"jedn_rej", "141201_1.0001.G0012"},
                                    c{"jedn_rej1", "141201_1.0001."},
                                    c{"jedn_rej2", "G0012"},
                                    c{"jedn_ew", "141201_1"},
                                    c{"obreb", "141201_1.0001"},
                                    c{"kw", "WA1G/00000001/1\r\nDok. własności: Akt 12/2001"},
                                    c{"uwagi", "Nr rej. zabytków: A-77"},
                                    c{"tyt_dz", "INFORMACJA Z REJESTRU GRUNTÓW"},
                                    c{"nieznana", ""},
                                    c{"G5IDD", ""}})
    EXPECT_EQ(wartosc_wypisu(m.p.k(), d, o, name), value) << name;
  // The corner marks come and go with the user's server option, read in one place.
  o.dod_ozn = false;
  EXPECT_EQ(wartosc_wypisu(m.p.k(), d, o, "ozn_nr_rej"), "");
  EXPECT_EQ(wartosc_wypisu(m.p.k(), d, o, "ozn_nr_dz"), "");
  // The footer: the own text, then the name of the GML file that brought the parcel in.
  o.stopka_tak = true;
  o.stopka_txt = "Biuro";
  o.stopka_naz_plik = true;
  o.zakres_id = "2024-01-01;stary.gml;2023-12-31;1;0|2024-02-01;nowy.gml;2024-01-15;1;" + std::to_string(dz);
  EXPECT_EQ(wartosc_wypisu(m.p.k(), d, o, "naz_pliku"), "Biuro; nowy.gml");
  o.data_gml = true;
  EXPECT_EQ(wartosc_wypisu(m.p.k(), d, o, "data"), "15.01.2024");
  o.zakres_id = "x;a.gml;2024-01-15;100;200";
  o.plik_gml = "ostatni.gml";
  EXPECT_EQ(wartosc_wypisu(m.p.k(), d, o, "naz_pliku"), "Biuro; ostatni.gml");
  EXPECT_EQ(wartosc_wypisu(m.p.k(), d, o, "data"), "");
}

// The header and the buildings of extracts of imported files: the administrative names from
// the file's own units (the voivodeship of a file without them from its code), a building's
// kind as text in either schema and its built-up area under "Pow. zabudowy".
TEST(wypis_dane, header_names_and_buildings_of_imported_parcels) {
  test::temp_dir dir;
  const auto gen = dir / "egib2021.gml";
  const std::string polecenie = "python3 '" + (test::shared_dir() / "tools" / "gen_gml.py").string() +
                                "' --quiet --model egib2021 --parcels 8 --seed 5 --precinct 143204_2.0033 --out '" +
                                gen.string() + "'";
  ASSERT_EQ(std::system(polecenie.c_str()), 0);
  struct wartosc {
    const char* nazwa;
    const char* oczekiwana;
  };
  const struct {
    fs::path plik;
    bool gml2021;
    const char* idd;
    std::vector<wartosc> wartosci;
  } przypadki[] = {
      {test::shared_data("gml/county-2015/poprawiony.gml"), false, "143204_2.0033.215",
       {{"adr_g5wjd", "mazowieckie"}, {"adr_g5pwj", "warszawski zachodni"}, {"adr_g5gmn", "Leszno"},
        {"funkcja_bud", "budynek transportu i łączności"}, {"PEZ", "27"}}},
      {gen, true, "143204_2.0033.1",
       {{"adr_g5wjd", "mazowieckie"}, {"funkcja_bud", "budynek mieszkalny"}, {"PEZ", "135"}}},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.plik.filename().string());
    test::projekt_wypisu proj({p.plik});
    kontekst k = proj.k();
    k.schemat = &kodek_obj::dla(p.gml2021);
    dane_wypisu d;
    ASSERT_EQ(zbierz_wypis(k, proj.dzialka(p.idd), rodzaj_wypisu::dzialka, d), wynik_wypisu::dzialka);
    opcje_wypisu o;
    o.schemat = &kodek_obj::dla(p.gml2021);
    for (const auto& [nazwa, oczekiwana] : p.wartosci) EXPECT_EQ(wartosc_wypisu(k, d, o, nazwa), oczekiwana) << nazwa;
  }
}

// The register group of the header is the parcel's one group, the same that the marking by
// group finds it by: the subgroups of its unit's shares, or the group its commune owner's status
// gives a unit whose share names none.
TEST(wypis_dane, register_group_of_the_header_and_of_the_marking) {
  test::projekt_wypisu proj({test::shared_data("gml/county-2015/poprawiony.gml")});
  const struct {
    const char* idd;
    const char* grupa;
    std::vector<std::string> kody;  // the codes the marking by group finds it by
    std::vector<std::string> inne;  // and some it does not
  } przypadki[] = {
      {"143204_2.0033.215", "7.1 7.2", {"7.1", "7.2"}, {"7", "4"}},
      {"143204_2.0033.194", "4.2", {"4.2"}, {"4", "7.2"}},
      {"143204_2.0033.211/6", "4", {"4"}, {"4.1", "7.2"}},
      {"143204_2.0033.213/1", "4", {"4"}, {"7"}},
  };
  opcje_wypisu o;
  o.schemat = &kodek_obj::schemat_2015();
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.idd);
    const int id = proj.dzialka(p.idd);
    dane_wypisu d;
    ASSERT_EQ(zbierz_wypis(proj.k(), id, rodzaj_wypisu::dzialka, d), wynik_wypisu::dzialka);
    EXPECT_EQ(wartosc_wypisu(proj.k(), d, o, "gr_rej"), p.grupa);
    const std::string grupy = dz_grupy_rej(proj.k(), id);
    for (const auto& k : p.kody) EXPECT_TRUE(grupa_pasuje(grupy, k)) << k;
    for (const auto& k : p.inne) EXPECT_FALSE(grupa_pasuje(grupy, k)) << k;
  }
}

// The graphic kind takes any object: parcel 215 of the county lists its parts and vertices
// (northing in x), each vertex with the boundary point standing on it and the side to the next
// one, the closing vertex once unless asked, and the plane and reduced areas; a redaction
// object stands for the object it was drawn for.
TEST(wypis_dane, graphic_gathering_of_any_object) {
  test::projekt_wypisu proj({test::shared_data("gml/county-2015/poprawiony.gml")});
  const int id = proj.dzialka("143204_2.0033.215");
  ASSERT_GT(id, 0);
  const struct {
    bool no_last_point;
    int wierzcholki;
  } przypadki[] = {{true, 14}, {false, 15}};
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.no_last_point);
    dane_wypisu d;
    ASSERT_EQ(zbierz_wypis(proj.k(), id, rodzaj_wypisu::graficzny, d, {.no_last_point = p.no_last_point, .epsg = "2178"}),
              wynik_wypisu::obiekt);
    EXPECT_EQ(d.tp2.record_count(), 1);
    ASSERT_EQ(d.tp1.record_count(), p.wierzcholki);
    EXPECT_GT(d.tp.record_count(), 0) << "the parcel's boundary points";
    d.tp1.first();
    EXPECT_DOUBLE_EQ(d.tp1.as_float("x"), 5792295.96);
    EXPECT_DOUBLE_EQ(d.tp1.as_float("y"), 7478548.38);
    EXPECT_NEAR(d.tp1.as_float("dl"), 41.18, 0.005);  // to 5792255.80 7478539.28, the ring as stored
    EXPECT_FALSE(d.tp1.as_text("nr").empty()) << "the corner is a boundary point";
    EXPECT_EQ(d.tp1.as_float("pow_mat"), 1888);
    EXPECT_EQ(d.pow_mat, 1888);
    EXPECT_NEAR(d.pow_geo, 1888, 2);
    EXPECT_NE(d.pow_geo, 0);
    d.tp1.last();
    EXPECT_EQ(d.tp1.is_null("dl"), !p.no_last_point) << "the last vertex of a part has no side";
  }
  // A building is taken by the graphic kind and refused by the parcel kind.
  const auto bud = proj.db()->execute_list("select id from obj where typ='EGB_Budynek' order by id limit 1");
  ASSERT_TRUE(bud && !bud->rows.empty());
  const int id_bud = static_cast<int>(std::get<int64_t>(bud->rows[0][0]));
  dane_wypisu d;
  EXPECT_EQ(zbierz_wypis(proj.k(), id_bud, rodzaj_wypisu::dzialka, d), wynik_wypisu::nie_dzialka);
  EXPECT_EQ(zbierz_wypis(proj.k(), id_bud, rodzaj_wypisu::graficzny, d), wynik_wypisu::obiekt);
  EXPECT_GE(d.tp1.record_count(), 3);
  // A redaction object drawn for the parcel gives the parcel's listing.
  ASSERT_TRUE(proj.db()->execute("update obj set redakcja=? where id=?", {int64_t{id}, int64_t{id_bud}}));
  EXPECT_EQ(zbierz_wypis(proj.k(), id_bud, rodzaj_wypisu::graficzny, d), wynik_wypisu::obiekt);
  EXPECT_EQ(d.id, id);
  EXPECT_EQ(d.tp1.record_count(), 14);
}

// The graphic extract's texts and variables of the county's objects, against the county file:
// a parcel, a land-use and a classification contour each by its own identifier and codes, a
// second line naming the units as the file's own objects name them (AD units 14, 1432, 1432042,
// precinct 0033 "Zaborów", cadastral unit "Leszno"); the parcel variables only for a parcel.
TEST(wypis_dane, graphic_descriptions_and_variables_of_parcels_and_contours) {
  test::projekt_wypisu proj({test::shared_data("gml/county-2015/poprawiony.gml")});
  const std::string jednostki = "woj.: mazowieckie;  powiat: warszawski zachodni;  gmina: Leszno;  obręb: Zaborów";
  const auto id_klasy = [&](const char* klasa, const char* czlon, const char* wartosc) {
    const auto r = proj.db()->execute_list(std::string("select id from obj where typ=? and jsonget(attr,'") + czlon + "')=?",
                                           {std::string(klasa), std::string(wartosc)});
    return r && !r->rows.empty() ? static_cast<int>(std::get<int64_t>(r->rows[0][0])) : 0;
  };
  struct przypadek {
    const char* nazwa;
    int id;
    std::string poczatek;  // of the first line
  };
  const przypadek przypadki[] = {
      {"parcel", proj.dzialka("143204_2.0033.215"), "Identyfikator działki: 143204_2.0033.215;  pow. ewidencyjna: "},
      {"land use", id_klasy("EGB_KonturUzytkuGruntowego", "idUzytku", "143204_2.0033.UG.483"),
       "Identyfikator użytku: 143204_2.0033.UG.483;  rodzaj użytku (OFU): dr; pow. mat.: "},
      {"classification", id_klasy("EGB_KonturKlasyfikacyjny", "idKonturu", "143204_2.0033.KL.445"),
       "Identyfikator konturu: 143204_2.0033.KL.445;  rodzaj użytku (OZU): R;  klasa bonitacyjna (OZK): IVa; pow. mat.: "},
  };
  opcje_wypisu o;
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    ASSERT_GT(c.id, 0);
    dane_wypisu d;
    ASSERT_EQ(zbierz_wypis(proj.k(), c.id, rodzaj_wypisu::graficzny, d, {.epsg = "2178"}), wynik_wypisu::obiekt);
    const std::string opis = wartosc_wypisu(proj.k(), d, o, "opis");
    const auto cr = opis.find("\r\n");
    ASSERT_NE(cr, std::string::npos) << opis;
    EXPECT_TRUE(opis.starts_with(c.poczatek)) << opis;
    EXPECT_EQ(opis.substr(cr + 2), jednostki);
    d.tp1.first();
    d.tp1.next();
    EXPECT_EQ(wartosc_wypisu(proj.k(), d, o, "lp"), "2") << "the vertex's number in its part";
  }
  dane_wypisu d;
  ASSERT_EQ(zbierz_wypis(proj.k(), przypadki[0].id, rodzaj_wypisu::graficzny, d, {.epsg = "2178"}), wynik_wypisu::obiekt);
  for (const auto& [n, v] : std::vector<std::pair<const char*, const char*>>{
           {"dz_nr", "215"}, {"id_dz", "143204_2.0033.215"}, {"id_jew", "143204_2"}, {"id_obr", "143204_2.0033"},
           {"id_obr4", "0033"}, {"nazwa_jew", "Leszno"}, {"nazwa_obr", "Zaborów"}, {"woj", "mazowieckie"},
           {"pow", "warszawski zachodni"}, {"gmi", "Leszno"}})
    EXPECT_EQ(wartosc_wypisu(proj.k(), d, o, n), v) << n;
  ASSERT_EQ(zbierz_wypis(proj.k(), przypadki[1].id, rodzaj_wypisu::graficzny, d, {.epsg = "2178"}), wynik_wypisu::obiekt);
  for (const char* n : {"dz_nr", "id_dz", "id_jew", "woj", "nazwa_obr"}) EXPECT_EQ(wartosc_wypisu(proj.k(), d, o, n), "") << n;
}

// The shipped graphic extract of a building: its title and description, and under its one part
// every vertex with its coordinates to two places; a part's rows are only its own.
TEST(wypis_raport, the_graphic_extract_of_a_building) {
  test::projekt_wypisu proj({test::shared_data("gml/county-2015/poprawiony.gml")});
  auto t = kit::report::report_template::load(szablon_graficzny(fs::path(DIRA_SOURCE_DIR) / "data"));
  ASSERT_TRUE(t) << t.error().text;
  EXPECT_EQ(rodzaj_z_opisu(t->description.toStdString()), rodzaj_wypisu::graficzny);
  const auto bud = proj.db()->execute_list("select id from obj where typ='EGB_Budynek' order by id limit 1");
  ASSERT_TRUE(bud && !bud->rows.empty());
  dane_wypisu d;
  ASSERT_EQ(zbierz_wypis(proj.k(), static_cast<int>(std::get<int64_t>(bud->rows[0][0])), rodzaj_wypisu::graficzny, d,
                         {.epsg = "2178"}),
            wynik_wypisu::obiekt);
  // A second part: its rows must not print under the first.
  d.tp2.append();
  d.tp2.set("enklawa", int64_t{1});
  d.tp2.post();
  d.tp1.append();
  d.tp1.set("enklawa", int64_t{1});
  d.tp1.set("x", 1.0);
  d.tp1.set("y", 2.0);
  d.tp1.post();
  opcje_wypisu o;
  o.schemat = &kodek_obj::schemat_2015();
  kit::report::prepared_document doc;
  ASSERT_TRUE(przygotuj_wypis(proj.k(), d, o, *t, nullptr, doc, false));
  ASSERT_GE(doc.page_count(), 1);
  std::string teksty;
  for (const auto& it : doc.page(0)->items) teksty += it.text.toStdString() + "\n";
  EXPECT_NE(teksty.find("WYPIS Z CZĘŚCI GRAFICZNEJ"), std::string::npos);
  EXPECT_NE(teksty.find("pow. matematyczna: "), std::string::npos);
  EXPECT_NE(teksty.find("Enklawa 1"), std::string::npos);
  d.tp1.first();
  char xy[32];
  std::snprintf(xy, sizeof xy, "%.2f", d.tp1.as_float("x"));
  EXPECT_NE(teksty.find(xy), std::string::npos) << "the first vertex's northing";
  EXPECT_EQ(teksty.find("1.00\n2.00"), teksty.rfind("1.00\n2.00")) << "the enclave's vertex printed once";
  EXPECT_NE(teksty.find("1.00\n2.00"), std::string::npos);
}

TEST(wypis_dane, marks_and_splits_of_identifiers) {
  EXPECT_EQ(oznaczenie_jednostki("141201_1.0001.G0012"), "G.12");
  EXPECT_EQ(oznaczenie_jednostki("0034"), "34");
  EXPECT_EQ(oznaczenie_jednostki(""), "");
  EXPECT_EQ(po_ostatniej_kropce("141201_1.0001.123/4"), "123/4");
  EXPECT_EQ(do_ostatniej_kropki("141201_1.0001.G0012"), "141201_1.0001.");
  EXPECT_EQ(po_ostatniej_kropce("bez"), "bez");
  EXPECT_EQ(rodzaj_z_opisu("GR wypis graficzny"), rodzaj_wypisu::graficzny);
  EXPECT_EQ(rodzaj_z_opisu("JR"), rodzaj_wypisu::jednostka);
  EXPECT_EQ(rodzaj_z_opisu("gr"), rodzaj_wypisu::dzialka);
}

// The resolution rule of report pictures, pinned: frame size in mm -> dpi and pixels.
TEST(wypis_rysunek, the_dpi_table_of_picture_frames) {
  struct c {
    double w, h;
    int dpi, px_w, px_h;
  };
  for (auto [w, h, dpi, px_w, px_h] : {c{44, 36, 400, 693, 567},
                                       c{180, 120, 400, 2835, 1890},
                                       c{185, 250, 400, 2913, 3937},
                                       c{635, 635, 400, 10000, 10000},
                                       c{1000, 700, 304, 11952, 8367},
                                       c{841, 1189, 254, 8410, 11890}}) {
    const auto r = rozdzielczosc_rysunku(w, h);
    EXPECT_EQ(r.dpi_calk, dpi) << w << "x" << h;
    EXPECT_EQ(r.szer_px, px_w) << w << "x" << h;
    EXPECT_EQ(r.wys_px, px_h) << w << "x" << h;
    EXPECT_LE(static_cast<double>(r.szer_px) * r.wys_px, 1.0001e8);
  }
  EXPECT_EQ(rozdzielczosc_rysunku(0, 36).szer_px, 0);
}

TEST(wypis_rysunek, the_outline_sketch_in_png_and_svg) {
  test::temp_dir dir;
  // A parcel twice as wide as tall: 440 units wide, 220 tall, north up.
  auto s = kit::gis::shape::from_wkt("POLYGON((100 200,300 200,300 300,100 300,100 200))");
  ASSERT_TRUE(s);
  auto z = przygotuj_zarys(*s);
  ASSERT_TRUE(z);
  EXPECT_EQ(z->szer, 440);
  EXPECT_EQ(z->wys, 220);
  EXPECT_EQ(z->plik_szer, 500);
  EXPECT_EQ(z->plik_wys, 240);
  EXPECT_EQ(z->czesci.at(0).at(0), QPoint(5, 225));  // south-west corner at the bottom left
  EXPECT_EQ(z->czesci.at(0).at(2), QPoint(445, 5));  // north-east at the top right
  ASSERT_TRUE(zapisz_zarys_png(*z, dir / "rys_tmp.png"));
  QImage png(QString::fromStdString((dir / "rys_tmp.png").string()));
  EXPECT_EQ(png.size(), QSize(500, 240));
  EXPECT_GT(png.pixelColor(5, 120).black(), 100);  // the west side is drawn
  EXPECT_EQ(png.pixelColor(200, 120), QColor(Qt::white));
  ASSERT_TRUE(zapisz_zarys_svg(*z, dir / "rys_tmp.svg"));
  QSvgRenderer svg(QString::fromStdString((dir / "rys_tmp.svg").string()));
  EXPECT_TRUE(svg.isValid());
  EXPECT_EQ(svg.viewBox(), QRect(0, 0, 500, 240));
  // A line along an axis has no width: it still draws.
  auto pion = kit::gis::shape::from_wkt("LINESTRING(10 0,10 50)");
  auto zp = przygotuj_zarys(*pion);
  ASSERT_TRUE(zp);
  EXPECT_GT(zp->wys, 0);
  EXPECT_FALSE(przygotuj_zarys(kit::gis::shape(kit::gis::shape_type::polygon)));
  // Sized for a frame by the resolution rule, and carrying its dpi.
  auto ramka = zarys_do_ramki(*s, 44, 36);
  ASSERT_TRUE(ramka);
  EXPECT_LE(ramka->width(), 693);
  EXPECT_LE(ramka->height(), 567);
  EXPECT_TRUE(ramka->width() == 693 || ramka->height() == 567);
  EXPECT_EQ(std::lround(ramka->dotsPerMeterX() * 0.0254), 400);
}

// The letters' map picture of a parcel: the sheet's size by the resolution rule, the parcel in
// its middle, and no file without a parcel.
TEST(wypis_rysunek, the_letters_map_picture_of_a_parcel) {
  test::temp_dir dir;
  kit::gis::map m;
  auto l = std::make_unique<kit::gis::vector_layer>();
  l->params().at(0).area.color.set_text("ARGB:FFFF0000");
  auto dz = kit::gis::shape::from_wkt("POLYGON((1000 2000,1040 2000,1040 2020,1000 2020,1000 2000))");
  l->add_shape(*dz);
  m.add(std::move(l));
  usluga_sceny mapa(&m);
  const auto plik = dir / "rys_tmp2.png";
  ASSERT_TRUE(make_rys_dodi(mapa, dz.get(), 0.08, 0.05, plik));
  QImage img(QString::fromStdString(plik.string()));
  const auto r = rozdzielczosc_rysunku(80, 50);
  EXPECT_EQ(img.size(), QSize(r.szer_px, r.wys_px));
  EXPECT_EQ(std::lround(img.dotsPerMeterX() * 0.0254), r.dpi_calk);
  EXPECT_EQ(img.pixelColor(img.width() / 2, img.height() / 2), QColor(Qt::red));
  EXPECT_FALSE(make_rys_dodi(mapa, nullptr, 0.08, 0.05, plik));
  EXPECT_FALSE(std::filesystem::exists(plik));  // the old picture does not stay behind
}

// Three extracts in one run give as many pages as three single runs, and the sketch frame
// receives a picture of its size in mm at its dpi.
TEST(wypis_raport, three_parcels_accumulate_into_one_pdf) {
  const auto gml = test::shared_data("gml/county-2015/poprawiony.gml");
  test::projekt_wypisu p({gml});
  auto t = kit::report::report_template::load(szablon_domyslny(fs::path(DIRA_SOURCE_DIR) / "data", dira::kodek_obj(false)));
  ASSERT_TRUE(t) << t.error().text;
  const auto ids = p.identyfikatory();
  ASSERT_GE(ids.size(), 3u);
  opcje_wypisu o;
  o.schemat = &kodek_obj::schemat_2015();
  kit::report::prepared_document razem;
  int suma = 0;
  for (int i = 0; i < 3; ++i) {
    dane_wypisu d;
    ASSERT_EQ(zbierz_wypis(p.k(), p.dzialka(ids[static_cast<size_t>(i)]), rodzaj_wypisu::dzialka, d),
              wynik_wypisu::dzialka);
    kit::report::prepared_document jeden;
    ASSERT_TRUE(przygotuj_wypis(p.k(), d, o, *t, nullptr, jeden, false));
    const auto f = p.katalog() / ("jeden" + std::to_string(i) + ".pdf");
    ASSERT_TRUE(kit::report::export_pdf(jeden, f));
    suma += kit::pdf::page_count(f).value_or(-100);
    ASSERT_TRUE(przygotuj_wypis(p.k(), d, o, *t, nullptr, razem, true));
    if (i == 0) {
      int obrazki = 0;
      for (const auto& it : jeden.page(0)->items)
        if (it.kind == kit::report::object_kind::picture && !it.image.isNull()) {
          ++obrazki;
          EXPECT_DOUBLE_EQ(it.rect_mm.width(), 44);
          EXPECT_DOUBLE_EQ(it.rect_mm.height(), 36);
          EXPECT_EQ(std::lround(it.image.dotsPerMeterX() * 0.0254), 400);
          EXPECT_TRUE(it.image.width() == 693 || it.image.height() == 567);
        }
      EXPECT_EQ(obrazki, 1);
    }
  }
  const auto f = p.katalog() / "razem.pdf";
  ASSERT_TRUE(kit::report::export_pdf(razem, f));
  EXPECT_EQ(kit::pdf::page_count(f), suma);
  EXPECT_GE(suma, 3);
  EXPECT_TRUE(kit::pdf::check(f));
}

}  // namespace
