// Letters' fields of other rows than the party's own: the main and neighbouring parcels of its
// group, the rows selected in the address list and the parcel list, user tables; then the
// county project's parcels touching on the map, against shapely's `touches` over the file.
#include <gtest/gtest.h>

#include <QImage>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "common/katalogi.h"
#include "common/konwersje.h"
#include "common/mapa_warstwy.h"
#include "correspondence/dodawanie_osob.h"
#include "correspondence/lista_adresowa.h"
#include "correspondence/pisma.h"
#include "exchange/projekt_powiatu.h"
#include "kit/db/connection.h"
#include "kit/db/store.h"
#include "kit/gis/layer.h"
#include "kit/io/process.h"
#include "model/dzialki.h"
#include "model/geometria_obj.h"
#include "model/project_model.h"
#include "model/teryt.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace fs = std::filesystem;
using kit::mem::ftype;
using kit::text::rich_document;

void lista(kit::mem::table& t) {
  t.define({{"id", ftype::int64},        {"nazwa", ftype::memo},   {"ulica", ftype::text, 100},
            {"nra", ftype::text, 20},    {"nrl", ftype::text, 20}, {"kod", ftype::text, 10},
            {"miasto", ftype::text, 60}, {"id_dz", ftype::memo},   {"nr_dz", ftype::memo},
            {"obreb", ftype::text, 60},  {"iddg", ftype::text, 60}, {"typ_adr", ftype::int32},
            {"koresp", ftype::boolean},  {"pismo", ftype::memo}});
  t.create();
}

void wiersz(kit::mem::table& t, std::map<std::string, kit::value> v) {
  t.append();
  for (const auto& [k, w] : v) t.set(k, w);
  t.post();
}

/// xmllint's complaints about an HTML value ("" when it is well-formed HTML).
std::string bledy_html(const std::string& h, const fs::path& dir) {
  const fs::path f = dir / "wartosc.html";
  std::ofstream(f, std::ios::binary) << h;
  const auto r = kit::io::run("xmllint", {"--html", "--noout", f.string()}, std::chrono::seconds(30), true);
  return r.exit_code == 0 ? r.err : "exit " + std::to_string(r.exit_code) + ": " + r.err;
}

struct grupa_bez_projektu : ::testing::Test {
  kit::mem::table tadr;
  kontekst k;
  zrodla_pisma z;
  test::temp_dir dir;
  void SetUp() override {
    lista(tadr);
    using S = std::string;
    // The main parcel 12 and its neighbours 13, 14 and 15 (14 named by two rows), one party
    // named only by a number.
    wiersz(tadr, {{"id", int64_t{1}}, {"nazwa", S("Kowalski & <Syn>")}, {"id_dz", S("141201_1.0001.12")},
                  {"nr_dz", S("12")}, {"obreb", S("Zalesie")}, {"iddg", S("G")}, {"typ_adr", int64_t{1}},
                  {"ulica", S("Długa")}, {"nra", S("5")}, {"kod", S("00-950")}, {"miasto", S("Łódź")}});
    wiersz(tadr, {{"id", int64_t{2}}, {"nazwa", S("Nowak Anna")}, {"id_dz", S("141201_1.0001.13,141201_1.0001.14")},
                  {"nr_dz", S("13,14")}, {"obreb", S("Zalesie")}, {"iddg", S("G")}, {"typ_adr", int64_t{0}}});
    wiersz(tadr, {{"id", int64_t{3}}, {"nazwa", S("Adamska Ewa")}, {"id_dz", S("141201_1.0001.14, 141201_1.0001.15")},
                  {"nr_dz", S("14,15")}, {"obreb", S("Zalesie")}, {"iddg", S("G")}, {"typ_adr", int64_t{0}}});
    wiersz(tadr, {{"id", int64_t{4}}, {"nazwa", S("Bez Identyfikatora")}, {"nr_dz", S("\r\n7/1\t")},
                  {"iddg", S("G")}, {"typ_adr", int64_t{0}}});
    wiersz(tadr, {{"id", int64_t{5}}, {"nazwa", S("Obca Grupa")}, {"id_dz", S("141201_1.0002.1")},
                  {"nr_dz", S("1")}, {"iddg", S("H")}, {"typ_adr", int64_t{1}}});
  }
  std::optional<wartosc_pola> pole(int64_t id, std::string_view n) {
    EXPECT_TRUE(tadr.locate("id", {id}));
    z.grupa = grupa_pisma(tadr, true);
    return pole_pisma(k, tadr, n, z);
  }
};

TEST_F(grupa_bez_projektu, MainNeighbourSelectionAndTableFieldsAsATable) {
  // The address list's selection: a group without a main parcel first (its 5 stays its own),
  // then two groups with one; 3 is named twice.
  z.zaznaczone_adr = {{"B", "0", "5"}, {"A", "1", "1"}, {"A", "0", "2, 3"}, {"C", "1", "9"}, {"C", "0", "3"}};
  z.zaznaczone_dz = {"141201_1.0001.12", "141201_1.0001.13"};
  const struct {
    const char* pole;
    std::optional<std::string> wartosc;
  } przypadki[] = {
      {"glowna_nr_dz", "12"},
      {"glowna_idd", "141201_1.0001.12"},
      {"glowna_obr", "Zalesie"},
      {"glowna_nr_obr", "0001"},
      {"glowna_nr_jed_ew", "141201_1"},
      {"glowna_kw", ""},
      {"glowna_jr", std::nullopt},
      {"glowna_dz_sas", "13, 14, 15, 7/1"},
      {"dz_zaz_adr_glowna", "1, 9"},
      {"dz_zaz_adr_sasiednia", "5, 2, 3"},
      {"dz_zaz_adr_tekst1",
       "działki ewidencyjnej <b>1</b> z działką sąsiednią nr: <b>2, 3</b>, "
       "działki ewidencyjnej <b>9</b> z działką sąsiednią nr: <b>3</b>"},
      {"dz_zaz_adr_inne", std::nullopt},
      {"dz_zaz_tab2", "12, 13"},
      {"dz_sas_nr", ""},
      {"dz_sas_kw_wl", ""},
      {"dz_sas_kw_wl_wd", ""},
      {"glowna_dz_sas9", std::nullopt},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.pole);
    const auto w = pole(2, p.pole);
    ASSERT_EQ(w.has_value(), p.wartosc.has_value());
    if (!w) continue;
    std::string t = w->text.toStdString();
    if (w->kind == wartosc_pola::kinds::html) {
      // The sentence's document: its body between the head and the end.
      const auto a = t.find("<body>") + 6;
      t = t.substr(a, t.rfind("</body>") - a);
    }
    EXPECT_EQ(t, *p.wartosc);
  }
}

TEST_F(grupa_bez_projektu, HtmlListsAndTablesAreWellFormedUtf8WithTheTextsEscaped) {
  if (!kit::io::find_program("xmllint")) GTEST_SKIP() << "libxml2-utils are not installed";
  z.zaznaczone_adr = {{"A", "1", "1 & 2"}, {"A", "0", "<3>"}};
  for (const char* n : {"glowna_dz_sas2", "glowna_dz_sas3", "glowna_dz_sas4", "glowna_dz_sas5", "inne_os_lista1",
                        "dz_zaz_adr_tekst1", "dz_zaz_tab1", "dz_sas_kw_wl_jed", "dz_sas_glowna_kw_wl_jed",
                        "tw_A|[lp]|20|1|0|^B|[nr_dzialki]|80|0|1|^", "two_Osoba|[nazwisko] & [adres]|60|1|1|^"}) {
    SCOPED_TRACE(n);
    const auto w = pole(1, n);
    ASSERT_TRUE(w);
    ASSERT_EQ(w->kind, wartosc_pola::kinds::html);
    const std::string h = w->text.toStdString();
    EXPECT_EQ(bledy_html(h, dir.path()), "");
    EXPECT_NE(h.find("charset=UTF-8"), std::string::npos);
    EXPECT_EQ(h.find("cellspacing=\"100\""), std::string::npos);
    EXPECT_EQ(h.find("<Syn>"), std::string::npos) << "a name is escaped";
    EXPECT_EQ(h.find("<3>"), std::string::npos);
    // Every list item is closed.
    size_t otwarte = 0, zamkniete = 0;
    for (size_t p = h.find("<li>"); p != std::string::npos; p = h.find("<li>", p + 1)) ++otwarte;
    for (size_t p = h.find("</li>"); p != std::string::npos; p = h.find("</li>", p + 1)) ++zamkniete;
    EXPECT_EQ(otwarte, zamkniete);
  }
  // The group's three neighbouring parcels with identifiers, each once, in the lists.
  const auto sas5 = pole(1, "glowna_dz_sas5")->text;
  EXPECT_EQ(sas5.count(QStringLiteral("<li>")), 3);
  EXPECT_TRUE(sas5.contains(QStringLiteral(" 13</li>")) && sas5.contains(QStringLiteral(" 14</li>")) && sas5.contains(QStringLiteral(" 15</li>")));
  // The persons' table: one row per party of the group, by name, "&" of the text kept.
  const auto two = pole(1, "two_Osoba|[nazwisko] & [adres]|60|1|1|^")->text;
  EXPECT_EQ(two.count(QStringLiteral("<tr")), 5);
  EXPECT_TRUE(two.contains(QStringLiteral("<b>Kowalski &amp; &lt;Syn&gt; &amp; Długa 5; 00-950 Łódź</b>"))) << two.toStdString();
}

TEST(TabelkiWlasne, DefinitionsKeepTheirSeparatorsInTextsAndReadDamagedWidthsAsTen) {
  const struct {
    const char* definicja;
    std::vector<kolumna_tabelki> kolumny;
  } przypadki[] = {
      {"A|[lp]|20|1|0|^B|[KW]|80|0|1|^", {{"A", "[lp]", 20, true, false}, {"B", "[KW]", 80, false, true}}},
      {"Lp.|[lp]|ab|1|0|^", {{"Lp.", "[lp]", 10, true, false}}},
      {" X | y |  | 2 | 1 ^", {{"X", "y", 10, false, true}}},
      {"", {}},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.definicja);
    EXPECT_EQ(kolumny_tabelki(p.definicja), p.kolumny);
  }
  // "|", "^" and a backslash of a text survive the definition.
  const std::vector<kolumna_tabelki> trudne = {{"a|b", "[lp]^x\\y", 30, true, true}, {"c", "d", 70, false, false}};
  const std::string d = definicja_tabelki(trudne);
  EXPECT_EQ(kolumny_tabelki(d), trudne) << d;
  EXPECT_EQ(definicja_tabelki({}), "");
}

// ---------------------------------------------------------------- the county project

/// The map's parcel layer as the map holds it: a vector layer of the project's parcels with its
/// box index.
class mapa_dzialek final : public mapa_uslugi, public mapa_warstwy {
 public:
  explicit mapa_dzialek(kit::db::store& db) {
    dodaj_pola_warstwy(m_warstwa);
    auto c = db.fill_prepare("Obj", "typ=? order by id", {std::string("EGB_DzialkaEwidencyjna")});
    for (auto r = db.new_record("Obj"); c.fill_one(r);) wczytaj_shp(r, m_warstwa, false);
  }
  static ksztalt_mapy ksztalt(const kit::gis::shape& s) {
    ksztalt_mapy k;
    for (int c = 0; c < s.part_count(); ++c) {
      auto& czesc = k.czesci.emplace_back();
      for (int i = 0; i < s.part_size(c); ++i) czesc.push_back({s.get_point(c, i).x, s.get_point(c, i).y});
    }
    return k;
  }
  std::optional<ksztalt_mapy> obj_to_shp(const kit::db::record& obj) override {
    const auto s = dira::obj_to_shp(obj);
    if (!s) return std::nullopt;
    return ksztalt(*s);
  }
  void refresh_layer(std::string_view, int) override {}
  void refresh_one_obj(int64_t) override {}
  std::vector<int64_t> zaznaczone(std::string_view) override { return {}; }
  std::optional<std::vector<ksztalt_warstwy>> w_zasiegu(std::string_view layer, const zasieg_mapy& box) override {
    if (layer != "EGB_DzialkaEwidencyjna") return std::nullopt;
    ++zapytan;
    std::vector<ksztalt_warstwy> out;
    for (auto* s : m_warstwa.query({.box = kit::gis::extent{box.xmin, box.ymin, box.xmax, box.ymax}}))
      out.push_back({var_int(s->get_field("id_obj")), ksztalt(*s)});
    return out;
  }
  int zapytan = 0;

 private:
  kit::gis::vector_layer m_warstwa;
};

/// Every parcel of the file with the parcels shapely says it touches (idDzialki).
std::map<std::string, std::set<std::string>> sasiedzi_shapely(const fs::path& gml) {
  static const char* const skrypt = R"(
import sys, xml.etree.ElementTree as ET
from shapely.geometry import Polygon
dz = {}
for _, e in ET.iterparse(sys.argv[1]):
    if e.tag.endswith('}EGB_DzialkaEwidencyjna'):
        pier = [[float(v) for v in p.text.split()] for p in e.iter() if p.tag.endswith('}posList')]
        pier = [list(zip(v[0::2], v[1::2])) for v in pier]
        dz[e.findtext('{*}idDzialki').strip()] = Polygon(pier[0], pier[1:])
for a in dz:
    print(a, *[b for b in dz if b != a and dz[a].touches(dz[b])])
)";
  std::map<std::string, std::set<std::string>> out;
  // Debian's interpreter, which has Debian's python3-shapely (deps/apt.txt).
  const auto r = kit::io::run("/usr/bin/python3", {"-c", skrypt, gml.string()}, std::chrono::minutes(1), true);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::istringstream s(r.out);
  for (std::string l; std::getline(s, l);) {
    std::istringstream w(l);
    std::string a, b;
    w >> a;
    auto& z = out[a];
    while (w >> b) z.insert(b);
  }
  return out;
}

struct powiat_na_mapie : ::testing::Test {
  test::temp_dir dir;
  std::unique_ptr<kit::db::store> db;
  std::unique_ptr<mapa_dzialek> mapa;
  kontekst k;
  test::cache_projektu cache;
  void SetUp() override {
    auto* src = test::projekt_powiatu();
    ASSERT_TRUE(src);
    src->execute("vacuum into '" + (dir / "p.kk5").string() + "'");
    db = std::move(*kit::db::store::open(dir / "p.kk5", model_projektu()));
    mapa = std::make_unique<mapa_dzialek>(*db);
    k.Database = db.get();
    k.mapa = mapa.get();
  }
  std::set<std::string> identyfikatory(const std::vector<sasiad_mapy>& s) {
    std::set<std::string> out;
    for (const auto& x : s) out.insert(dz_idd_z_id(k, static_cast<int>(x.id_obj)));
    return out;
  }
};

TEST_F(powiat_na_mapie, NeighboursAreShapelysTouchingParcelsEachOnceWithoutTheSearchedOnes) {
  const auto oczekiwane = sasiedzi_shapely(test::shared_data("gml/county-2015/poprawiony.gml"));
  ASSERT_GE(oczekiwane.size(), 20u);
  int z_sasiadami = 0;
  for (const auto& [p, sasiedzi] : oczekiwane) {
    SCOPED_TRACE(p);
    const auto s = sasiedzi_na_mapie(k, {p});
    EXPECT_EQ(identyfikatory(s), sasiedzi);
    EXPECT_EQ(s.size(), sasiedzi.size()) << "each once";
    z_sasiadami += !sasiedzi.empty();
  }
  EXPECT_GE(z_sasiadami, 10);
  // Two touching parcels searched together: neither is the other's neighbour, and a parcel
  // touching both comes once.
  for (const auto& [a, sa] : oczekiwane)
    for (const auto& b : sa) {
      std::set<std::string> razem = sa;
      razem.insert(oczekiwane.at(b).begin(), oczekiwane.at(b).end());
      razem.erase(a);
      razem.erase(b);
      const auto s = sasiedzi_na_mapie(k, {a, b});
      EXPECT_EQ(identyfikatory(s), razem) << a << " " << b;
      EXPECT_EQ(s.size(), razem.size());
    }
  // Without a map, or without its parcel layer, nothing.
  kontekst bez = k;
  bez.mapa = nullptr;
  EXPECT_TRUE(sasiedzi_na_mapie(bez, {oczekiwane.begin()->first}).empty());
}

TEST_F(powiat_na_mapie, EveryFieldMergedForAGroupPrintsTheExpectedValues) {
  if (!kit::io::find_program("pdftotext") || !kit::io::find_program("xmllint")) GTEST_SKIP() << "tools missing";
  const auto shapely = sasiedzi_shapely(test::shared_data("gml/county-2015/poprawiony.gml"));
  // The main parcel with the most neighbours; two of them as neighbouring parcels of its group.
  std::string glowna;
  for (const auto& [p, s] : shapely)
    if (glowna.empty() || s.size() > shapely.at(glowna).size()) glowna = p;
  ASSERT_GE(shapely.at(glowna).size(), 2u);
  const std::vector<std::string> sas(shapely.at(glowna).begin(), std::next(shapely.at(glowna).begin(), 2));
  auto parcel = [&](const std::string& idd) {
    for (const auto& d : dzialki_adr(*db, "*"))
      if (d.idd == idd) return d;
    ADD_FAILURE() << idd;
    return dzialka_adr{};
  };
  ASSERT_FALSE(dodaj_osoby_dzialki(k, parcel(glowna), {}, true, true).blad_zapisu);
  for (const auto& s : sas) ASSERT_FALSE(dodaj_osoby_dzialki(k, parcel(s), {}, true, false, glowna).blad_zapisu);
  db->execute("update Adr set Nazwa = Nazwa || ' & <Spółka>' where id = (select min(id) from Adr)");
  kit::mem::table tadr;
  ASSERT_TRUE(zaladuj_adr(*db, tadr, "iddg,id"));
  ASSERT_TRUE(tadr.locate("typ_adr", {int64_t{1}}));
  zrodla_pisma z;
  z.grupa = grupa_pisma(tadr, true);
  z.zaznaczone_dz = {sas[0]};

  auto wartosc = [&](const std::string& n) {
    const auto w = pole_pisma(k, tadr, n, z);
    return w ? *w : wartosc_pola{};
  };
  auto numery = [&](const std::set<std::string>& ids) {
    std::vector<std::string> out;
    for (const auto& i : ids) out.push_back(i.substr(i.rfind('.') + 1));
    std::sort(out.begin(), out.end());
    return out;
  };
  auto posortowane = [](std::string lista) {
    std::vector<std::string> out;
    while (!lista.empty()) out.push_back(obetnij_spacje(wytnij_token(lista, ',')));
    std::sort(out.begin(), out.end());
    return out;
  };
  // The map neighbours of the party's parcel as shapely finds them.
  const auto sasiedzi = numery(shapely.at(glowna));
  EXPECT_EQ(posortowane(wartosc("dz_sas_nr").text.toStdString()), sasiedzi);
  const std::string kw = wartosc("dz_sas_kw").text.toStdString();
  EXPECT_EQ(std::count(kw.begin(), kw.end(), '\n'), static_cast<long>(sasiedzi.size()));
  EXPECT_TRUE(kw.ends_with(")\r\n"));
  EXPECT_EQ(wartosc("dz_sas_nr_bez_nzaz").text.toStdString(), sas[0].substr(sas[0].rfind('.') + 1));
  // The neighbouring rows' parcels, each once, in the rows' order.
  std::vector<std::string> sas_nr;
  for (const auto& s : sas) sas_nr.push_back(s.substr(s.rfind('.') + 1));
  EXPECT_EQ(posortowane(wartosc("glowna_dz_sas").text.toStdString()), numery({sas.begin(), sas.end()}));
  EXPECT_EQ(wartosc("glowna_idd").text.toStdString(), glowna);
  EXPECT_EQ(wartosc("glowna_nr_jed_ew").text.toStdString(), glowna.substr(0, 8));
  // The commune as the county file's own administrative unit 1432042 names it.
  EXPECT_EQ(wartosc("glowna_gmi").text.toStdString(), "Leszno");

  // Every HTML value is well-formed; the letter of all of them printed holds each plain value.
  const std::vector<std::string> html = {"glowna_dz_sas2", "glowna_dz_sas3", "glowna_dz_sas4", "glowna_dz_sas5",
                                         "otrzymuja_lista", "inne_os_lista1", "dz_zaz_tab1", "dz_sas_kw_wl_jed",
                                         "dz_sas_glowna_kw_wl_jed", "dz_sas_glowna_kw_wl_jed_adr",
                                         "tw_A|[lp]|20|1|0|^B|[KW]|80|0|1|^", "two_Lp|[lp]|10|1|0|^Kto|[nazwisko]|90|0|0|^"};
  for (const auto& n : html) {
    const auto w = wartosc(n);
    EXPECT_EQ(w.kind, wartosc_pola::kinds::html) << n;
    EXPECT_EQ(bledy_html(w.text.toStdString(), dir.path()), "") << n;
  }
  const std::vector<std::string> zwykle = {"glowna_nr_dz", "glowna_obr", "glowna_kw", "glowna_jr", "glowna_wl",
                                           "glowna_dz_sas6", "dz_sas_gm_obr", "dz_zaz_tab2", "otrzymuja2"};
  rich_document d;
  QTextCursor c(&d.body());
  for (const auto& n : zwykle) {
    c.insertText(QString::fromStdString(n + "="));
    rich_document::insert_field(c, QString::fromStdString(n), QString::fromStdString(n));
    c.insertBlock();
  }
  for (const auto& n : html) {
    rich_document::insert_field(c, QString::fromStdString(n), QString::fromStdString(n));
    c.insertBlock();
  }
  d.merge([&](QStringView n) { return pole_pisma(k, tadr, n.toString().toStdString(), z); });
  const fs::path pdf = dir / "pismo.pdf";
  ASSERT_TRUE(d.export_pdf(pdf));
  const auto r = kit::io::run("pdftotext", {pdf.string(), "-"}, std::chrono::seconds(60), true);
  // Lines and their ends as single blanks, on both sides.
  auto jednym_odstepem = [](std::string t) {
    std::string out;
    for (char ch : t) {
      if (ch == '\r' || ch == '\n' || ch == '\f') ch = ' ';
      if (ch != ' ' || out.empty() || out.back() != ' ') out += ch;
    }
    return out;
  };
  const std::string tekst = jednym_odstepem(r.out);
  for (const auto& n : zwykle) {
    std::string v = obetnij_spacje(jednym_odstepem(wartosc(n).text.toStdString()));
    if (v.size() > 60) v = v.substr(0, 60);
    while (!v.empty() && (static_cast<unsigned char>(v.back()) & 0xC0) == 0x80) v.pop_back();
    if (!v.empty() && static_cast<unsigned char>(v.back()) >= 0xC0) v.pop_back();
    EXPECT_NE(tekst.find(n + "=" + v), std::string::npos) << n << "=" << v;
  }
  EXPECT_NE(tekst.find("& <Spółka>"), std::string::npos) << "\"&\" and \"<\" print as typed";
  // The same fields against what the file says, read from it by hand (xmllint and Python over
  // poprawiony.gml): the main parcel 212/3 of the precinct Zaborów (0033) in Leszno, KW
  // WA1G/00000001/1, unit G334 owned by the spouses JXXX M and JXXX M (ŚRODKOWA 4, 05-083
  // Zaborów); its group's neighbours 211/5 (the same unit and KW) and 211/6 (unit G4 owned by
  // GMINA LESZNO, AL.WOJSKA POLSKIEGO 2, 05-084 Leszno; the same KW as its electronic number);
  // on the map it touches nine parcels, in the file's order. The commune's name is TERYT's, in
  // a teryt.dat of the one unit (the file's addresses name it).
  ASSERT_EQ(glowna, "143204_2.0033.212/3") << "the file the table below was read from";
  const std::string common_przed = dir_common;
  dir_common = (dir / "wspolne").string() + "/";
  fs::create_directories(dir / "wspolne");
  {
    auto t = kit::db::connection::open(dir / "wspolne/teryt.dat");
    ASSERT_TRUE(t);
    ASSERT_EQ((*t)->prepare("create table obreby (kod_woj text, nazwa_woj text, kod_pow2 text, nazwa_pow text, "
                            "kod_gmi2 text, nazwa_gmi text, kod_jed text, jedn_ewid text, id_obr text, nazwa_obr text)")
                  .step(),
              kit::db::step_result::done);
    ASSERT_EQ((*t)->prepare("insert into obreby values ('14', 'mazowieckie', '1432', 'warszawski zachodni', '143204', "
                            "'Leszno', '143204_2', 'Leszno', '143204_2.0033', 'Zaborów')")
                  .step(),
              kit::db::step_result::done);
  }
  czysc_cache_nazw_wszystkie();
  struct przywroc {
    std::string dir;
    ~przywroc() {
      dir_common = dir;
      czysc_cache_nazw_wszystkie();
    }
  } po_tabeli{common_przed};
  const std::string mapa_nr = "212/2, 212/4, 211/6, 213/5, 211/5, 211/8, 213/3, 213/4, 211/7";
  std::string mapa_gm_obr, mapa_nr1, mapa_kw;
  for (const char* n : {"212/2", "212/4", "211/6", "213/5", "211/5", "211/8", "213/3", "213/4", "211/7"}) {
    mapa_gm_obr += std::string(n) + " gmina Leszno, obręb Zaborów ";
    // Every one of them has the KW, as numerKW or as numerElektronicznejKW.
    mapa_kw += (mapa_kw.empty() ? "" : " ") + std::string(n) + " (WA1G/00000001/1)";
    mapa_nr1 += (mapa_nr1.empty() ? "" : ", ") + std::string("143204_2.0033.") + n;
  }
  const std::vector<std::pair<std::string, std::string>> z_pliku = {
      {"glowna_nr_dz", "212/3"},
      {"glowna_idd", "143204_2.0033.212/3"},
      {"glowna_obr", "Zaborów"},
      {"glowna_nr_obr", "0033"},
      {"glowna_nr_jed_ew", "143204_2"},
      {"glowna_gmi", "Leszno"},
      {"glowna_jed_ew", "Leszno"},
      {"glowna_powew", "0.1000"},
      {"glowna_kw", "WA1G/00000001/1"},
      {"glowna_jr", "143204_2.0033.G334"},
      {"glowna_jr_bez_teryt", "G334"},
      {"glowna_wl", "JXXX M"},
      {"glowna_dz_sas", "211/5, 211/6"},
      {"glowna_dz_sas6", "Zaborów 211/5, Zaborów 211/6"},
      {"glowna_dz_sas7", "Zaborów 211/5 własność JXXX M, JXXX M Zaborów 211/6 własność GMINA LESZNO"},
      {"dz_sas_nr", mapa_nr},
      {"dz_sas_nr1", mapa_nr1},
      {"dz_sas_gm_obr", obetnij_spacje(mapa_gm_obr)},
      {"dz_sas_nr_bez_nzaz", "211/5"},
      {"dz_zaz_tab2", "211/5"},
      {"glowna_dz_sas2",
       "1. 211/5 własność JXXX M, JXXX M, Nr jedn. rej. 143204_2.0033.G334; WA1G/00000001/1 "
       "2. 211/6 własność GMINA LESZNO, Nr jedn. rej. 143204_2.0033.G4; WA1G/00000001/1"},
      {"glowna_dz_sas4", "1. Zaborów; 211/5; WA1G/00000001/1 2. Zaborów; 211/6; WA1G/00000001/1"},
      {"dz_sas_kw", mapa_kw},
      // The other parties of the group: the spouses of 212/3, again for 211/5, and the commune
      // of 211/6; the list names the party itself too, by name with its address.
      {"otrzymuja2", "GMINA LESZNO, JXXX M, JXXX M, JXXX M"},
      {"otrzymuja_lista",
       "1. GMINA LESZNO; AL.WOJSKA POLSKIEGO 2; 05-084 Leszno 2. JXXX M; ŚRODKOWA 4; 05-083 Zaborów "
       "3. JXXX M; ŚRODKOWA 4; 05-083 Zaborów 4. JXXX M; ŚRODKOWA 4; 05-083 Zaborów "
       "5. JXXX M & <Spółka>; ŚRODKOWA 4; 05-083 Zaborów"},
  };
  // Letters of a few fields each, one page apiece: a line that crosses a page end comes out
  // of pdftotext on both pages.
  for (size_t od_pola = 0; od_pola < z_pliku.size(); od_pola += 6) {
    const std::vector<std::pair<std::string, std::string>> czesc(
        z_pliku.begin() + static_cast<long>(od_pola), z_pliku.begin() + static_cast<long>(std::min(od_pola + 6, z_pliku.size())));
    rich_document wg_pliku;
    QTextCursor wc(&wg_pliku.body());
    for (const auto& [n, v] : czesc) {
      wc.insertText(QString::fromStdString(n + "="));
      rich_document::insert_field(wc, QString::fromStdString(n), QString::fromStdString(n));
      wc.insertBlock();
      wc.insertText(QStringLiteral("|"));
      wc.insertBlock();
    }
    wg_pliku.merge([&](QStringView n) { return pole_pisma(k, tadr, n.toString().toStdString(), z); });
    ASSERT_TRUE(wg_pliku.export_pdf(dir / "wg_pliku.pdf"));
    const std::string surowy =
        kit::io::run("pdftotext", {(dir / "wg_pliku.pdf").string(), "-"}, std::chrono::seconds(60), true).out;
    ASSERT_EQ(surowy.find('\f'), surowy.size() - 1) << "one page";
    const std::string wydruk = jednym_odstepem(surowy);
    for (const auto& [n, v] : czesc) {
      const auto od = wydruk.find(n + "=");
      ASSERT_NE(od, std::string::npos) << n;
      const auto start = od + n.size() + 1;
      const auto koniec = wydruk.find('|', start);
      EXPECT_EQ(obetnij_spacje(wydruk.substr(start, koniec - start)), v) << n;
    }
  }

  // The user table over the party's parcels: a bold header, the row numbered 1 with its KW.
  const std::string tw = wartosc("tw_A|[lp]|20|1|0|^B|[KW]|80|0|1|^").text.toStdString();
  EXPECT_NE(tw.find("<b>A</b>"), std::string::npos);
  EXPECT_NE(tw.find(">1</td>"), std::string::npos);
  EXPECT_NE(tw.find("<b>" + wartosc("glowna_kw").text.toStdString() + "</b>"), std::string::npos) << tw;
}

TEST_F(powiat_na_mapie, MapPicturesAreSizedFromTheFieldNameAndNeverAskedOfNoSize) {
  kit::mem::table tadr;
  lista(tadr);
  wiersz(tadr, {{"id", int64_t{1}}, {"id_dz", dzialki_adr(*db, "*").front().idd}});
  std::vector<std::pair<double, double>> zapytania;
  zrodla_pisma z;
  z.rysunek_mapy = [&](const std::vector<int64_t>&, double sz, double wy, bool) -> std::optional<fs::path> {
    zapytania.emplace_back(sz, wy);
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::gray);
    img.save(QString::fromStdString((dir / "rys.png").string()));
    return dir / "rys.png";
  };
  const struct {
    const char* pole;
    std::optional<std::pair<int, int>> twipy;
  } przypadki[] = {{"dodi_15_10_1", std::pair{8504, 5669}}, {"dodi_15_10_0", std::pair{8504, 5669}},
                   {"dodi_0_10_1", std::nullopt},          {"dodi_15_0_1", std::nullopt},
                   {"dodi_ab_10_1", std::nullopt}};
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.pole);
    zapytania.clear();
    const auto w = pole_pisma(k, tadr, p.pole, z);
    ASSERT_EQ(w.has_value(), p.twipy.has_value());
    EXPECT_EQ(zapytania.size(), p.twipy ? 1u : 0u) << "no picture of no size is asked for";
    if (!w) continue;
    EXPECT_EQ(w->kind, wartosc_pola::kinds::image);
    EXPECT_EQ(std::pair(w->width_tw, w->height_tw), *p.twipy);
    EXPECT_EQ(zapytania.front(), std::pair(0.15, 0.1));
  }
}

}  // namespace
}  // namespace dira
