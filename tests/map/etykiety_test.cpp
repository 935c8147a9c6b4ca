/*
 * Checks how map labels get their text, size and colour, where leader lines run, and how rows tied
 * to an object are refreshed or deleted with it. The first tests call the rule and geometry
 * functions on plain values, without a database. The later ones use a small project whose Obj
 * table holds objects, labels, leaders and redaction rows alike. These rows are tied together by
 * two fields: Ref carries the GML id of the object, and Redakcja the row id of the object or
 * label. Coordinates follow the survey order, X to the north and Y to the east, so a line running
 * east grows in Y.
 */
#include "model/etykiety.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "common/konwersje.h"
#include "common/mapa_uslugi.h"
#include "model/cofnij.h"
#include "model/geometria_obj.h"
#include "model/helpers/maly_projekt.h"

namespace {

// Opens a part in a coordinate array. The number after it tells the kind of shape, here 0 for a
// point, 1 for a polygon and 2 for a line, and the coordinates start at index 2.
constexpr double M = 1e20;

// One row of the rule table: klasa, kod and attr go in, while tekst, size and kolor are what must
// come out. nazwa serves only to name the row when it fails.
struct regula {
  const char* nazwa;
  const char* klasa;
  const char* kod;
  const char* attr;
  const char* tekst;
  int size;
  int kolor;
};

// Size 99 and colour 77 are values that no rule in the table sets, so finding them afterwards
// shows that the rule left the field alone. An attribute text that doesn't parse is passed on as a
// null document, and there is no table of other objects.
dira::pola_etykiety ustal(const regula& r, const char* wejscie = "", dira::ustawienia_etykiet u = {}) {
  dira::pola_etykiety e{wejscie, 99, 77};
  const auto doc = kit::json::doc::parse(r.attr);
  dira::etykieta_obj_ustal(u, "g1", r.klasa, r.kod, doc ? &*doc : nullptr, nullptr, e);
  return e;
}

TEST(EtykietaObjUstal, LabelRulesByClassCodeAndAttributes) {
  const regula przypadki[] = {
      {"parcel number", "EGB_DzialkaEwidencyjna", "", R"({"IdDzialki":"146501_1.0001.123/4"})", "123/4", 20, 0},
      {"land use", "EGB_KonturUzytkuGruntowego", "", R"({"OFU":"R"})", "R", 20, 0x8000},
      {"classification", "EGB_KonturKlasyfikacyjny", "", R"({"OZU":"R","OZK":"IIIa"})", "RIIIa", 20, 0x24BC24},
      {"water pipe, projected and out of use", "GES_PrzewodWodociagowy", "",
       R"({"status":"p","typPrzewodu":"PE","zrodlo":"O","srednica":"110","eksploatacja":"n"})", "proj.wPE110-niecz.",
       15, 0xFF0000},
      {"electric pipe type in capitals", "GES_PrzewodElektroenergetyczny", "", R"({"typPrzewodu":"n","zrodlo":"I"})",
       "eNI", 15, 0x0000FF},
      {"telecom pipe of type i", "GES_PrzewodTelekomunikacyjny", "", R"({"typPrzewodu":"i"})", "t", 15, 0x0091FF},
      {"sewage with dimensions", "GES_PrzewodKanalizacyjny", "",
       R"({"typPrzewodu":"d","zrodlo":"I","wymiarPionowy":"60","wymiarPoziomy":"100","srednica":"300"})",
       "kdI60/100", 15, 0x003380},
      {"sewage with diameter", "GES_PrzewodKanalizacyjny", "", R"({"srednica":"300"})", "k300", 15, 0x003380},
      {"elevation top and bottom", "GES_Rzedna", "", R"({"rzednaGory":"101.5","rzednaDolu":"99.2"})",
       "101.5\r\n99.2", 15, 77},
      {"accompanying device SUPK", "GES_InneUrzadzeniaTowarzyszace", "SUPK", R"({"rodzajSieci":"g"})", "g", 15,
       0x00BFBF},
      {"accompanying device SUPB projected", "GES_InneUrzadzeniaTowarzyszace", "SUPB", R"({"status":"p"})",
       "proj.BP", 20, 0},
      {"transformer", "GES_UrzadzeniaSiecElektroenergetyczna", "SUET", "{}", "Tr", 15, 0x0000FF},
      {"other electric device", "GES_UrzadzeniaSiecElektroenergetyczna", "SUEX", "{}", "e", 15, 0x0000FF},
      {"water device with unlisted code, projected", "GES_UrzadzeniaSiecWodociagowa", "SUWX", R"({"status":"p"})",
       "proj.", 99, 77},
      {"water device with unlisted code", "GES_UrzadzeniaSiecWodociagowa", "SUWX", "{}", "", 99, 77},
      {"sewage manhole", "GES_UrzadzeniaSiecKanalizacyjna", "SUKM", "{}", "kl", 15, 0x003380},
      {"telecom well", "GES_UrzadzeniaSiecTelekomunikacyjna", "SUTW", "{}", "WT", 25, 0},
      {"special device projected", "GES_UrzadzeniaTechniczneSieciSpecjalnej", "", R"({"status":"p"})", "proj.s",
       15, 0},
      {"building below ground only", "EGB_Budynek", "",
       R"({"liczbaKondygnacjiNadziemnych":"0","liczbaKondygnacjiPodziemnych":"2","rodzajWgKST":"110"})", "m-2", 20, 0},
      {"building of one storey", "EGB_Budynek", "", R"({"liczbaKondygnacjiNadziemnych":"1","rodzajWgKST":"110"})",
       "m", 20, 0},
      {"building of three storeys", "EGB_Budynek", "", R"({"liczbaKondygnacjiNadziemnych":"3","rodzajWgKST":"110"})",
       "m3", 20, 0},
      {"spot height two decimals", "OT_Rzedna", "OTRS", R"({"rzedna":" 123.456m"})", "123.46", 15, 0},
      {"spot height one decimal", "OT_Rzedna", "OTRN", R"({"rzedna":"abc"})", "0.0", 15, 0},
      {"named river", "OT_Wody", "OTWS", "{}", "w.", 25, 0xFFD959},
      {"road surface", "OT_Komunikacja", "OTKC", R"({"rodzajNawierzchni":"b"})", "ch.b.", 15, 0},
      {"structure", "OT_Budowle", "OTDZ", "{}", "poż", 15, 0},
      {"block below ground", "EGB_BlokBudynku", "EGBP", R"({"numerNajnizszejKondygnacji":"1"})", "-1", 20, 0},
      {"block below ground already signed", "EGB_BlokBudynku", "EGBP", R"({"numerNajnizszejKondygnacji":"-1"})",
       "-1", 20, 0},
      {"block of storeys", "OT_BlokBudynku", "OTBA",
       R"({"numerNajnizszejKondygnacji":"1","numerNajwyzszejKondygnacji":"4"})", "1/4", 20, 0},
      {"block lowest zero", "EGB_BlokBudynku", "EGBY",
       R"({"numerNajnizszejKondygnacji":"0","numerNajwyzszejKondygnacji":"2"})", "2", 20, 0},
      {"precinct", "EGB_ObrebEwidencyjny", "", R"({"idObrebu":"146501_1.0001","nazwaWlasna":"Centrum"})",
       "0001 Centrum", 35, 0},
      {"unit", "EGB_JednostkaEwidencyjna", "", R"({"idJednostkiEwid":"146501_1","nazwaWlasna":"Miasto"})",
       "146501_1 Miasto", 35, 0},
      {"class without rule", "EGB_PunktGraniczny", "", "{}", "", 99, 77},
  };
  // Size and colour are compared even where no rule applies. A projected water device with an
  // unlisted code still gets "proj." but keeps 99 and 77, and an elevation sets its size while its
  // colour stays at 77, since no table was given to look it up in.
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    const auto e = ustal(p);
    EXPECT_EQ(e.etykieta, p.tekst);
    EXPECT_EQ(e.size, p.size);
    EXPECT_EQ(e.kolor, p.kolor);
  }
}

TEST(EtykietaObjUstal, UserLabelWinsWhenGmlEtykIsOnButSizeAndColourAreRecomputed) {
  // The last three fields are expected values that this test doesn't use; it compares the results
  // by hand.
  const regula r{"", "EGB_KonturUzytkuGruntowego", "", R"({"OFU":"B"})", "", 0, 0};
  // The typed "A1" survives only when the option is on and the text isn't empty. Size and colour
  // come from the land use rule in any case, so they must not be taken as typed by the user.
  const auto z_tekstem = ustal(r, "A1", {.gml_etyk = true});
  const auto bez_tekstu = ustal(r, "", {.gml_etyk = true});
  const auto wylaczone = ustal(r, "A1", {.gml_etyk = false});
  EXPECT_EQ(z_tekstem.etykieta, "A1");
  EXPECT_EQ(z_tekstem.size, 20);
  EXPECT_EQ(z_tekstem.kolor, 0x8000);
  EXPECT_EQ(bez_tekstu.etykieta, "B");
  EXPECT_EQ(wylaczone.etykieta, "B");
}

TEST(EtykietaObjUstal, ElevationTakesTheColourOfTheUtilityObjectThatRefersToIt) {
  kit::mem::table t;
  // The lookup finds the referring object by its rzedna field, which holds the GML id of the
  // elevation. The class in typ then gives the colour, or for an accompanying device the network
  // kind in attr.
  t.define({{"typ", kit::mem::ftype::text, 100}, {"rzedna", kit::mem::ftype::text, 100}, {"attr", kit::mem::ftype::memo}});
  t.create();
  for (auto [typ, rz, attr] : {std::tuple{"GES_PrzewodGazowy", "r1", "{}"},
                               std::tuple{"GES_InneUrzadzeniaTowarzyszace", "r2", R"({"rodzajSieci":"c"})"},
                               std::tuple{"GES_PrzewodSpecjalny", "r3", "{}"}}) {
    // The fields are set between append and post: the first opens a new row and the second stores
    // it.
    t.append();
    t.set("typ", std::string(typ));
    t.set("rzedna", std::string(rz));
    t.set("attr", std::string(attr));
    t.post();
  }
  const auto doc = kit::json::doc::parse(R"({"rzedna":"12.5"})");
  // Colour 5 is the starting value. It stays for r3, whose special pipe gives the elevation no
  // colour, and for "brak", which no row refers to.
  const struct {
    const char* gml_id;
    int kolor;
  } przypadki[] = {{"r1", 0x00BFBF}, {"r2", 0xD200D2}, {"r3", 5}, {"brak", 5}};
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.gml_id);
    dira::pola_etykiety e{"", 0, 5};
    dira::etykieta_obj_ustal({}, p.gml_id, "GES_Rzedna", "", &*doc, &t, e);
    EXPECT_EQ(e.etykieta, "12.5");
    EXPECT_EQ(e.kolor, p.kolor);
  }
}

TEST(OdnosnikPunkty, LeaderRunsAlongTheUnderlineOfTheLabelBox) {
  // "12" of size 20 at scale 1.15: box width 1.38.
  const double B = 1.38, H = 20 * 0.8 / 10000 * 500 * 1.15 + (1.6 - 80 * 0.01333333) * 1.15;
  // The first coordinate is the northing, so the box width B runs along y and the line height H
  // along x. The underline belongs to the first line of text: at anchor 1 it passes through the
  // point, at 5 it lies half a line lower and at 9 a whole line lower. A second line of text
  // pushes it up by H at anchor 1. The order of the ends matters too, since anchors 2, 6 and 9 run
  // the underline westwards.
  const struct {
    int align;
    const char* tekst;
    double x2, y2, x3, y3;
  } przypadki[] = {
      {1, "12", 100, 200, 100, 200 + B},
      {2, "12", 100, 200 + B / 2, 100, 200 - B / 2},
      {5, "12", 100 - H / 2, 200 - B / 2, 100 - H / 2, 200 + B / 2},
      {9, "12", 100 - H, 200, 100 - H, 200 - B},
      {1, "12\r\nab", 100 + H, 200, 100 + H, 200 + B},
      {6, "12\r\nab", 100, 200, 100, 200 - B},
      {1, "12\r  ", 100, 200, 100, 200 + B},  // only spaces after the break: one line
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.align);
    double x2, y2, x3, y3;
    ASSERT_TRUE(dira::odnosnik_punkty(100, 200, p.align, 20, p.tekst, 1.15, x2, y2, x3, y3));
    EXPECT_NEAR(x2, p.x2, 1e-9);
    EXPECT_NEAR(y2, p.y2, 1e-9);
    EXPECT_NEAR(x3, p.x3, 1e-9);
    EXPECT_NEAR(y3, p.y3, 1e-9);
  }
  double a, b, c, d;
  // Anchors run from 1 to 9. The values just outside that range are refused through the result, so
  // a caller has to check it before using the four output numbers.
  EXPECT_FALSE(dira::odnosnik_punkty(100, 200, 0, 20, "12", 1.15, a, b, c, d));
  EXPECT_FALSE(dira::odnosnik_punkty(100, 200, 10, 20, "12", 1.15, a, b, c, d));
}

/// A map that records what it is asked to reload and restyle.
class mapa_zapis : public dira::mapa_uslugi {
 public:
  // No shape is ever made here, so code that asks for one has to cope with an empty result.
  std::optional<dira::ksztalt_mapy> obj_to_shp(const kit::db::record&) override { return std::nullopt; }
  // Names are kept in the order of the calls and with any repeats, which lets a test compare the
  // whole list and so catch a layer reloaded twice.
  void refresh_layer(std::string_view l, int) override { odswiezone.emplace_back(l); }
  void refresh_one_obj(int64_t id) override { obiekty.push_back(id); }
  // Reports that nothing is selected, whatever the layer.
  std::vector<int64_t> zaznaczone(std::string_view) override { return {}; }
  void styl_warstwy(std::string_view l) override { style.emplace_back(l); }
  std::vector<std::string> odswiezone, style;
  std::vector<int64_t> obiekty;
};

class EtykietyProjektu : public dira::test::maly_projekt {
 protected:
  void SetUp() override {
    maly_projekt::SetUp();
    // Set after the base class has prepared the project. The lengths expected for leaders depend
    // on this factor: the text "12" of size 20 is 1.38 m long with it.
    m_k.opcje_usera.wsp_etykiet = 1.15;
  }
  // Adds a visible row straight to Obj and returns its id. The shape is decided by the second
  // number of the arrays and not by the function, so the polygon of a parcel is added through it
  // as well.
  int64_t linia(const std::string& typ, std::vector<double> x, std::vector<double> y, const std::string& attr,
                const std::string& gml_id) {
    auto r = m_db->new_record("Obj");
    r["Typ"] = typ;
    r["Attr"] = attr;
    r["GML_Id"] = gml_id;
    r["Visible"] = true;
    dira::ustaw_tablice_obj(r, "X", x);
    dira::ustaw_tablice_obj(r, "Y", y);
    return m_db->add("Obj", r);
  }
  int64_t ile(const std::string& where) {
    auto t = m_db->execute_list("select count(*) from Obj where " + where);
    // A failed query gives -1, so it can't pass for a count of zero in the tests that expect no
    // rows.
    return t && !t->rows.empty() ? std::get<int64_t>(t->rows[0][0]) : -1;
  }
};

TEST_F(EtykietyProjektu, LabelOfALineFollowsItsDirectionAndIsUpdatedInPlace) {
  // The angle is counted against the map's sense: a line going north gives -90 degrees. A line
  // going west would put its text upside down, so it is turned by half a circle and reads like one
  // going east.
  const struct {
    const char* nazwa;
    std::vector<double> x, y;
    double angle;
  } przypadki[] = {
      {"running east", {M, 2, 0, 0}, {M, 2, 0, 100}, 0},
      {"running north", {M, 2, 0, 100}, {M, 2, 0, 0}, -std::numbers::pi / 2},
      {"running west reads upright", {M, 2, 0, 0}, {M, 2, 100, 0}, 0},
  };
  int n = 0;
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    // Each case has its own GML id because the label is tied to its object by Ref; with a shared
    // id the cases would meet in one label.
    const std::string gml = "p" + std::to_string(++n);
    const int64_t id = linia("GES_PrzewodGazowy", p.x, p.y, R"({"srednica":"50"})", gml);
    const int64_t et = dira::etykieta_obj_zapisz(m_k, id).id;
    ASSERT_GT(et, 0);
    auto r = wiersz("Obj", et);
    EXPECT_EQ(dira::var_txt(r["Etykieta"]), "g50");
    EXPECT_EQ(dira::var_txt(r["Ref"]), gml);
    EXPECT_EQ(std::get<int64_t>(r["Align"]), 4);
    EXPECT_EQ(std::get<int64_t>(r["Size"]), 15);
    EXPECT_NEAR(std::get<double>(r["Angle"]), p.angle, 1e-9);
    const auto x = dira::tablica_obj(r, "X");
    ASSERT_EQ(x.size(), 3u);
    // Kind 0 with three numbers in the array: the label of a line is itself a point.
    EXPECT_EQ(x[1], 0);
    // A second run updates the same row.
    m_db->update_field("Obj", id, "Attr", std::string(R"({"srednica":"80"})"));
    // The same id must come back. The text follows the new diameter while anything that refers to
    // the label row stays valid.
    EXPECT_EQ(dira::etykieta_obj_zapisz(m_k, id).id, et);
    EXPECT_EQ(dira::var_txt(wiersz("Obj", et)["Etykieta"]), "g80");
  }
  // Six calls for three pipes leave three labels.
  EXPECT_EQ(ile("Typ='Etykieta'"), 3);
}

TEST_F(EtykietyProjektu, NoLabelRowForAnEmptyTextOrAMissingObject) {
  const int64_t id = punkt("EGB_PunktGraniczny", 10, 20, "pg1");
  // A boundary point has no label rule, so its text is empty. This and an unknown id both give 0
  // instead of a row id, and neither leaves a row behind.
  EXPECT_EQ(dira::etykieta_obj_zapisz(m_k, id).id, 0);
  EXPECT_EQ(dira::etykieta_obj_zapisz(m_k, 9999).id, 0);
  EXPECT_EQ(ile("Typ='Etykieta'"), 0);
}

TEST_F(EtykietyProjektu, LayerLabelsJoinTwoAttributesAndReadTheHeightText) {
  // The ring is closed, with the first corner repeated at the end. The square from 0 to 10 makes
  // it easy to tell below whether the label fell inside.
  linia("EGB_DzialkaEwidencyjna", {M, 1, 0, 0, 10, 10, 0}, {M, 1, 0, 10, 10, 0, 0}, R"({"a":"12","b":"X"})", "d1");
  obiekt("EGB_DzialkaEwidencyjna", R"({"a":"13"})", "", "d2");  // no shape: skipped
  // The height is typed in millimetres and stored in tenths, with a comma or a point: "2,5" gives
  // 25. Zero and text that is no number fall back to 18. "1.25" would be 12.5 and is stored as 12.
  const struct {
    const char* wysokosc;
    int64_t size;
  } przypadki[] = {{"2,5", 25}, {"0", 18}, {"abc", 18}, {"1.25", 12}};
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.wysokosc);
    ASSERT_TRUE(dira::etykiety_dla_warstwy(m_k, "EGB_DzialkaEwidencyjna", "a", "b", " / ", p.wysokosc, 255, 5));
    // The newest label is read, because each run adds a row. Unlike etykieta_obj_zapisz this
    // function doesn't look for an earlier label, hence the four rows counted at the end.
    auto r = m_db->retrieve("Obj", "typ='Etykieta' order by id desc", {});
    ASSERT_TRUE(r);
    // The separator is put between the two attributes. The parcel d2 has only "a", but without a
    // shape it gets no label at all.
    EXPECT_EQ(dira::var_txt((*r)["Etykieta"]), "12 / X");
    EXPECT_EQ(dira::var_txt((*r)["Ref"]), "d1");
    EXPECT_EQ(std::get<int64_t>((*r)["Size"]), p.size);
    EXPECT_EQ(std::get<int64_t>((*r)["Kolor"]), 255);
    const auto x = dira::tablica_obj(*r, "X"), y = dira::tablica_obj(*r, "Y");
    ASSERT_EQ(x.size(), 3u);
    EXPECT_GT(x[2], 0);
    EXPECT_LT(x[2], 10);
    EXPECT_GT(y[2], 0);
    EXPECT_LT(y[2], 10);
  }
  EXPECT_EQ(ile("Typ='Etykieta'"), 4);
}

TEST_F(EtykietyProjektu, LeaderGeometryFromItsLabel) {
  auto et = m_db->new_record("Obj");
  et["Typ"] = std::string("Etykieta");
  et["Etykieta"] = std::string("12");
  et["Size"] = int64_t{20};
  et["Align"] = int64_t{1};
  dira::ustaw_tablice_obj(et, "X", {M, 0, 100});
  dira::ustaw_tablice_obj(et, "Y", {M, 0, 200});
  const int64_t id_et = m_db->add("Obj", et);
  auto odn = m_db->new_record("Obj");
  // The leader finds its label through this field, so the label has to be stored in the database
  // before the geometry is computed.
  odn["Redakcja"] = id_et;
  dira::odnosnik_geometria(m_k, odn, 90, 190);
  // The leader has three points: the given start (90, 190) and the two ends of the underline. Both
  // ends have northing 100, as the label isn't turned and anchor 1 puts the underline at its own
  // point.
  EXPECT_EQ(dira::tablica_obj(odn, "X"), (std::vector<double>{M, 2, 90, 100, 100}));
  const auto y = dira::tablica_obj(odn, "Y");
  ASSERT_EQ(y.size(), 5u);
  EXPECT_NEAR(y[4], 201.38, 1e-9);

  // A turned label turns its underline about its point, counter-clockwise as the map turns the
  // label: the 1.38 m eastward underline, starting at the label's point, points north at 90
  // degrees, 30 degrees up at 30. Turned by more than a right angle the map draws the label half
  // round, its box mirrored about the point: "12" then hangs below the point reading west to east,
  // and its underline is one line height H below the point (H = 20*0.8/10000*500*1.15 +
  // (1.6 - 80*0.01333333)*1.15 = 1.53333364 m), from the point's easting 1.38 m west; at 150
  // degrees that line is turned by -30 degrees about the point.
  const double H = 1.53333364, r3 = std::sqrt(3.0) / 2;
  const struct {
    double kat, n2, e2, n3, e3;
  } obrocone[] = {
      {std::numbers::pi / 2, 100, 200, 101.38, 200},
      {std::numbers::pi / 6, 100, 200, 100.69, 200 + 1.38 * r3},
      {std::numbers::pi, 100 - H, 200, 100 - H, 198.62},
      {5 * std::numbers::pi / 6, 100 - H * r3, 200 - H / 2, 100 + 0.69 - H * r3, 200 - 1.38 * r3 - H / 2},
  };
  for (const auto& o : obrocone) {
    SCOPED_TRACE(o.kat);
    // The angle is written to the database and not to a record in memory, because
    // odnosnik_geometria reads the label by its id. The leader record is the opposite case: it is
    // changed in memory and isn't stored here.
    ASSERT_TRUE(m_db->update_field("Obj", id_et, "Angle", o.kat));
    auto r = m_db->new_record("Obj");
    r["Redakcja"] = id_et;
    dira::odnosnik_geometria(m_k, r, 90, 190);
    const auto rx = dira::tablica_obj(r, "X"), ry = dira::tablica_obj(r, "Y");
    ASSERT_EQ(rx.size(), 5u);
    ASSERT_EQ(ry.size(), 5u);
    // The start stays as given for each angle; only the two ends of the underline turn with the
    // label.
    EXPECT_DOUBLE_EQ(rx[2], 90);
    EXPECT_DOUBLE_EQ(ry[2], 190);
    EXPECT_NEAR(rx[3], o.n2, 1e-9);
    EXPECT_NEAR(ry[3], o.e2, 1e-9);
    EXPECT_NEAR(rx[4], o.n3, 1e-9);
    EXPECT_NEAR(ry[4], o.e3, 1e-9);
  }

  // With no label to follow, the record keeps the array it came with instead of getting an empty
  // one.
  auto bez = m_db->new_record("Obj");
  bez["Redakcja"] = int64_t{9999};
  dira::ustaw_tablice_obj(bez, "X", {M, 0, 1});
  dira::odnosnik_geometria(m_k, bez, 90, 190);
  EXPECT_EQ(dira::tablica_obj(bez, "X"), (std::vector<double>{M, 0, 1}));
}

TEST_F(EtykietyProjektu, RedactionRefreshReplacesOnlyRedRowsOfTheMapAndReloadsTheirLayers) {
  const int64_t id = punkt("GES_UrzadzeniaSiecWodociagowa", 10, 20, "u1");
  // Adds a row that points to object red on map dira_nr, where 0 is the main map.
  auto dodaj = [&](const std::string& typ, int64_t red, int64_t dira_nr) {
    auto r = m_db->new_record("Obj");
    r["Typ"] = typ;
    r["Redakcja"] = red;
    r["Dira"] = dira_nr;
    return m_db->add("Obj", r);
  };
  // Of the six rows only this one and the next may go. The prefix is matched without regard to
  // case, and the map number must agree as well as the object.
  const int64_t stary = dodaj("RED_SUWW", id, 0);
  dodaj("red_SUWX", id, 0);
  const int64_t inna_mapa = dodaj("RED_SUWW", id, 3);
  const int64_t etykieta = dodaj("Etykieta", id, 0);
  const int64_t odnosnik = dodaj("Odnosnik", id, 0);
  const int64_t cudzy = dodaj("RED_SUWW", id + 100, 0);
  m_db->update_field("Obj", id, "Tag", int64_t{7});
  // A stored 0 is a mark, unlike an empty field. The refresh has to clear it to null before it
  // calls the redaction, or the object would be passed over.
  m_db->update_field("Obj", id, "Redakcja", int64_t{0});  // redacted before

  mapa_zapis mapa;
  m_k.mapa = &mapa;
  std::vector<std::pair<int64_t, std::string>> wywolania;
  // Stands in for the redaction service: it notes the call, checks the mark at that very moment
  // and adds one row of a new class, so that the refresh has a new layer to report.
  m_uslugi.redakcja = [&](kit::db::store& db, int64_t ob, const std::string& kod) {
    wywolania.emplace_back(ob, kod);
    // The redaction takes only objects without a mark.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(db.retrieve("Obj", ob, "id,redakcja")->operator[]("Redakcja")));
    auto r = db.new_record("Obj");
    r["Typ"] = std::string("RED_SUWU");
    r["Redakcja"] = ob;
    return db.add("Obj", r) > 0;
  };
  dira::redakcja_obj_odswiez(m_k, id, "SUWU", 0);

  // The old row is gone, while the other map's row, the label, the leader and the row of another
  // object are still there, although most of them carry the same Redakcja.
  EXPECT_FALSE(m_db->retrieve("Obj", stary));
  for (int64_t zostaje : {inna_mapa, etykieta, odnosnik, cudzy}) EXPECT_TRUE(m_db->retrieve("Obj", zostaje)) << zostaje;
  EXPECT_EQ(ile("Typ='red_SUWX'"), 0);
  EXPECT_EQ(ile("Typ='RED_SUWU'"), 1);
  EXPECT_EQ(std::get<int64_t>(wiersz("Obj", id)["Tag"]), 0);
  EXPECT_EQ(wywolania, (std::vector<std::pair<int64_t, std::string>>{{id, "SUWU"}}));
  // The layers of the deleted rows come first and the layer of the new row last. Layers that lost
  // rows must be reloaded as well, or the map would go on showing them.
  EXPECT_EQ(mapa.odswiezone, (std::vector<std::string>{"RED_SUWW", "red_SUWX", "RED_SUWU"}));
  // Styles are renewed for the same layers and then for the object's own one. That layer isn't
  // reloaded as a whole: only the one object is refreshed in it.
  EXPECT_EQ(mapa.style, (std::vector<std::string>{"RED_SUWW", "red_SUWX", "RED_SUWU", "GES_UrzadzeniaSiecWodociagowa"}));
  EXPECT_EQ(mapa.obiekty, (std::vector<int64_t>{id}));
  EXPECT_EQ(dira::red_obj_id(m_k, id), inna_mapa);  // the first left is the other map's
}

TEST_F(EtykietyProjektu, RedObjIdGivesTheFirstRowOrMinusOne) {
  const int64_t id = punkt("EGB_PunktGraniczny", 1, 2);
  // Absence is -1 here, while etykieta_obj_zapisz uses 0, so the two results can't be tested in
  // the same way.
  EXPECT_EQ(dira::red_obj_id(m_k, id), -1);
  auto r = m_db->new_record("Obj");
  r["Typ"] = std::string("RED_X");
  r["Redakcja"] = id;
  const int64_t red = m_db->add("Obj", r);
  EXPECT_EQ(dira::red_obj_id(m_k, id), red);
}

TEST_F(EtykietyProjektu, DeletingAnObjectTakesItsLabelLeaderAndRedactionWithIt) {
  const int64_t id = punkt("EGB_Budynek", 10, 20, "b1");
  const int64_t et = punkt("Etykieta", 11, 21);
  // The label belongs to the building only through Ref, equal to the building's GML id. The leader
  // below has the same Ref and also points to the label by row id.
  m_db->update_field("Obj", et, "Ref", std::string("b1"));
  const int64_t odn = punkt("Odnosnik", 11, 21);
  m_db->update_field("Obj", odn, "Ref", std::string("b1"));
  m_db->update_field("Obj", odn, "Redakcja", et);
  const int64_t obcy = punkt("Etykieta", 1, 1);
  m_db->update_field("Obj", obcy, "Ref", std::string("b2"));

  std::string warstwy;
  ASSERT_TRUE(dira::usun_obj_red(m_k, id, warstwy));
  // Lists the classes whose layers need a reload, each closed by a bar. The deleted object's own
  // class isn't among them, so the caller has to see to that layer itself.
  EXPECT_EQ(warstwy, "Etykieta|Odnosnik|");
  for (int64_t i : {id, et, odn}) EXPECT_FALSE(m_db->retrieve("Obj", i)) << i;
  EXPECT_TRUE(m_db->retrieve("Obj", obcy));

  // With undo the object's snapshot joins the open group; the list keeps each class once.
  const int64_t id2 = punkt("EGB_Budynek", 30, 40, "b3");
  auto r = m_db->new_record("Obj");
  r["Typ"] = std::string("RED_EGBB");
  r["Redakcja"] = id2;
  m_db->add("Obj", r);
  dira::cofanie grupa;
  // The group must be open before the deletion, as the snapshot is taken while the row still
  // exists. Nothing counts as stored until undo_wyslij sends the group.
  ASSERT_NE(dira::undo_start(grupa, *m_db, "Usuń"), dira::wynik_cofania::niezapisana);
  ASSERT_TRUE(dira::usun_obj_red_undo(m_k, id2, warstwy, &grupa));
  ASSERT_EQ(dira::undo_wyslij(grupa, m_db.get()), dira::wynik_cofania::zapisana);
  // The list is added to and not started afresh: the first two classes are left from the earlier
  // call, since this building has neither a label nor a leader. A caller that wants just one
  // deletion's layers has to pass an empty string.
  EXPECT_EQ(warstwy, "Etykieta|Odnosnik|RED_EGBB|");
  EXPECT_EQ(ile("Redakcja=" + std::to_string(id2)), 0);
  auto u = m_db->execute_list("select count(*) from Undo");
  ASSERT_TRUE(u);
  // One row, for the building alone. The first deletion ran without undo and left nothing, and the
  // redaction row deleted with the second doesn't add a snapshot.
  EXPECT_EQ(std::get<int64_t>(u->rows[0][0]), 1);
}

}  // namespace
