/*
 * Exercises the codes worked out from an object's class and attributes: the codes of boundary
 * points, the colours and symbol codes of networks and other map objects, the way back from a
 * symbol code to a class, and the table of elevations that network objects refer to. Boundary
 * points are looked up among the survey points of the project first, and their own attributes,
 * whose names depend on the schema in m_k, come second. The elevation table is refilled by each
 * call, so what a previous call left in it must not show.
 */
#include "model/kody_punktow.h"
#include "model/kody_sieci.h"

#include "maly_projekt.h"

namespace {

using kody = dira::test::maly_projekt;

// For literals in the tests only: the text must parse, as the result is dereferenced unchecked.
kit::json::doc attr(const char* json) { return *kit::json::doc::parse(json); }

TEST_F(kody, boundary_point_codes_prefer_the_survey_point) {
  // Found through Numer 15, which equals idPunktu of the boundary point below. ISD is empty here
  // to test the fallback for a single value.
  obiekt("Punkty", R"({"Numer":"15","SPD":"2","ISD":"","STB":"2","OZR":"k15"})");
  obiekt("Punkty", R"({"Numer":"15","STB":"9"})");  // the first row wins
  const auto p = attr(R"({"idPunktu":"15","sposobPozyskania":"1","spelnienieWarunkowDokl":"1",)"
                      R"("rodzajStabilizacji":"1","oznWMaterialeZrodlowym":"w"})");
  EXPECT_EQ(dira::pkt_spd(m_k, &p), "2");
  EXPECT_EQ(dira::pkt_isd(m_k, &p), "1");  // an empty survey-point value does not hide the point's own
  EXPECT_EQ(dira::pkt_stb(m_k, &p), "2");
  EXPECT_EQ(dira::pkt_ozr(m_k, &p), "k15");
  // The _wl variants skip the survey point: sposobPozyskania gives 1 here, where pkt_spd gave 2.
  EXPECT_EQ(dira::pkt_spd_wl(m_k, &p), "1");
  EXPECT_EQ(dira::pkt_stb_wl(m_k, &p), "");  // a 2015 project names it kodStabilizacji
  EXPECT_EQ(dira::pkt_ozr_wl(m_k, &p), "w");
  // A null document is accepted and gives an empty code.
  EXPECT_EQ(dira::pkt_spd(m_k, nullptr), "");
}

TEST_F(kody, boundary_point_codes_follow_the_schema) {
  // No survey point 99 exists, so the values can come only from these attributes, which carry
  // their 2015 names.
  const auto p2015 = attr(R"({"idPunktu":"99","zrodloDanychZRD":"3","bladPolozeniaWzgledemOsnowy":"4",)"
                          R"("kodStabilizacji":"5"})");
  // Under the 2015 schema two values are converted, zrodloDanychZRD 3 to 1 and
  // bladPolozeniaWzgledemOsnowy 4 to 2, while kodStabilizacji 5 passes unchanged. Under the 2021
  // schema none of these names is read, and the codes are empty.
  const struct {
    bool gml2021;
    const char *spd, *isd, *stb, *stb_wl, *ozr;
  } rows[] = {{false, "1", "2", "5", "5", ""}, {true, "", "", "", "", ""}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.gml2021);
    m_k.schemat = &dira::kodek_obj::dla(r.gml2021);
    EXPECT_EQ(dira::pkt_spd(m_k, &p2015), r.spd);
    EXPECT_EQ(dira::pkt_isd(m_k, &p2015), r.isd);
    EXPECT_EQ(dira::pkt_stb(m_k, &p2015), r.stb);
    EXPECT_EQ(dira::pkt_stb_wl(m_k, &p2015), r.stb_wl);
    EXPECT_EQ(dira::pkt_ozr(m_k, &p2015), r.ozr);
  }
  // The schema is still the 2021 one set by the last row of the loop.
  const auto p2021 = attr(R"({"rodzajStabilizacji":"3"})");
  EXPECT_EQ(dira::pkt_stb_wl(m_k, &p2021), "3");
}

TEST(kody_sieci, network_colours) {
  // A code is exactly one lower-case letter. "G" and "gg" are unknown and give 0, like the empty
  // code.
  const struct {
    const char* kod;
    int32_t kolor;
  } rows[] = {{"w", 0xFF0000}, {"t", 0x0091FF}, {"k", 0x003380}, {"e", 0x0000FF}, {"g", 0x00BFBF},
              {"c", 0xD200D2}, {"G", 0},        {"", 0},          {"gg", 0}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.kod);
    EXPECT_EQ(dira::kolor_sieci(r.kod), r.kolor);
  }
}

TEST_F(kody, symbol_codes_from_class_and_attributes) {
  // A code grows from the class prefix and attribute values in upper case. A power line with
  // przebieg n, typPrzewodu wn and status p gives SUEP + WN + _P; with przebieg p the voltage is
  // left out. The unidentified line gets no _P. A building gains the final P only with 0 storeys
  // above ground and some below: 0 and 2 give EGBUP, 1 and 2 give EGBU. In "ąb" only the b is
  // raised, giving OTWąB.
  const struct {
    const char* typ;
    const char* attr;
    const char* kod;
    int64_t kolor;  // -1: left alone
  } rows[] = {
      {"GES_PrzewodGazowy", R"({"status":"p"})", "SUGP_P", -1},
      {"GES_PrzewodGazowy", R"({"status":"e"})", "SUGP", -1},
      {"GES_PrzewodElektroenergetyczny", R"({"przebieg":"n","typPrzewodu":"wn","status":"p"})", "SUEPWN_P", -1},
      {"GES_PrzewodElektroenergetyczny", R"({"przebieg":"p","typPrzewodu":"wn"})", "SUEP", -1},
      {"GES_PrzewodTelekomunikacyjny", R"({"przebieg":"n"})", "SUTPN", -1},
      {"GES_PrzewodSpecjalny", R"({"status":"p"})", "SUSP_P", -1},
      {"GES_PrzewodNiezidentyfikowany", R"({"status":"p"})", "SUNP", -1},
      {"GES_InneUrzadzeniaTowarzyszace", R"({"rodzajUrzadzenia":"st","ksztaltUrzadzenia":"k","rodzajSieci":"g"})",
       "SUPSTK", 0x00BFBF},
      {"GES_InneUrzadzeniaTowarzyszace", R"({"rodzajUrzadzenia":"st","ksztaltUrzadzenia":"o","rodzajSieci":"x"})",
       "SUPST", 0},
      {"GES_UrzadzeniaTowarzyszczaceLiniowe", R"({"rodzajUrzadzenia":"rk","rodzajSieci":"w"})", "SULRK", 0xFF0000},
      {"GES_UrzadzeniaSiecWodociagowa", "{}", "SUW", -1},
      {"GES_UrzadzeniaTechniczneSieciSpecjalnej", R"({"rodzajUrzadzenia":"z"})", "SUSZ", -1},
      {"GES_UrzadzenieNiezidentyfikowane", "{}", "SUNU", -1},
      {"EGB_Budynek", R"({"liczbaKondygnacjiNadziemnych":"0","liczbaKondygnacjiPodziemnych":"2"})", "EGBUP", -1},
      {"EGB_Budynek", R"({"liczbaKondygnacjiNadziemnych":"0"})", "EGBU", -1},
      {"EGB_Budynek", R"({"liczbaKondygnacjiNadziemnych":"1","liczbaKondygnacjiPodziemnych":"2"})", "EGBU", -1},
      {"OT_BudynekNiewykazanyWEGIB", R"({"liczbaKondygnacjiNadziemnych":"0","liczbaKondygnacjiPodziemnych":"1"})",
       "OTBUP", -1},
      {"OT_BudynekNiewykazanyWEGIB", R"({"status":"b","liczbaKondygnacjiNadziemnych":"0"})", "OTBB", -1},
      {"EGB_PunktGraniczny", R"({"rodzajStabilizacji":"4"})", "EGPGS", -1},
      {"EGB_PunktGraniczny", R"({"rodzajStabilizacji":"1"})", "EGPGN", -1},
      {"EGB_PunktGraniczny", "", "EGPGN", -1},
      {"EGB_DzialkaEwidencyjna", "", "EGDE", -1},
      {"EGB_ObiektTrwaleZwiazanyZBudynkiem", R"({"rodzajObiektuZwiazanegoZBudynkiem":"t"})", "EGBT", -1},
      {"OT_SportIRekreacja", R"({"RodzajObiektu":"b"})", "OTSB", -1},
      {"OT_Skarpa", R"({"rodzajSkarpy":"n"})", "OTRN", -1},
      {"OT_Rzedna", R"({"rodzajRzednej":"s"})", "OTRS", -1},
      {"OT_Wody", R"({"rodzajObiektu":"ąb"})", "OTWąB", -1},
      {"Punkty", R"({"rodzajObiektu":"x"})", "STARY", -1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.typ) + " " + r.attr);
    auto obj = m_db->new_record("Obj");
    obj["Typ"] = std::string(r.typ);
    // An empty attr in the table leaves the column unset, so a class must also cope with an object
    // that has no attributes.
    if (*r.attr) obj["Attr"] = std::string(r.attr);
    // Starting values that the expected results can be told from: STARY must survive for Punkty,
    // and -1 separates a colour left alone from one set to 0 for an unknown network.
    obj["Kod"] = std::string("STARY");
    obj["Kolor"] = int64_t{-1};
    dira::kod_obj_ustal(obj);
    EXPECT_EQ(kit::to_text(obj["Kod"]), r.kod);
    EXPECT_EQ(obj["Kolor"], kit::value(r.kolor));
  }
}

TEST(kody_sieci, class_of_a_symbol_code) {
  // After SU and the network letter, P means a line and other letters mean a device: SUEP against
  // SUEX. Whatever follows is ignored, as in SUEPWN_P. Unknown endings can fall back to a default
  // class, so OTRX gives OT_Skarpa and EGBX gives EGB_BlokBudynku. Lower case, or a code as short
  // as SU, gives an empty class.
  const struct {
    const char* kod;
    const char* klasa;
  } rows[] = {
      {"SUEP", "GES_PrzewodElektroenergetyczny"},
      {"SUEPWN_P", "GES_PrzewodElektroenergetyczny"},
      {"SUEX", "GES_UrzadzeniaSiecElektroenergetyczna"},
      {"SUCP", "GES_PrzewodCieplowniczy"},
      {"SUSZ", "GES_UrzadzeniaTechniczneSieciSpecjalnej"},
      {"OTRS", "OT_Rzedna"},
      {"OTRX", "OT_Skarpa"},
      {"EGBD", "EGB_ObiektTrwaleZwiazanyZBudynkiem"},
      {"EGBX", "EGB_BlokBudynku"},
      {"OTBB", "OT_BudynekNiewykazanyWEGIB"},
      {"SUN", "GES_UrzadzenieNiezidentyfikowane"},
      {"suep", ""},
      {"XYZ", ""},
      {"SU", ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.kod);
    EXPECT_EQ(dira::klasa_z_kodu(r.kod), r.klasa);
  }
}

TEST_F(kody, elevation_table_lists_every_referred_elevation) {
  // One object with two links makes two rows, each repeating its typ and attr. The leading # is
  // dropped, and the rows come out sorted by rzedna, so PL.R_1 precedes PL.R_2 although it is
  // listed second.
  obiekt("GES_PrzewodGazowy", R"({"status":"e"})", R"({"rzednaObiektu":["#PL.R_2","PL.R_1"]})");
  obiekt("GES_UrzadzeniaSiecGazowa", R"({"a":1})", R"({"rzednaObiektu":["PL.R_3"]})");
  // Neither this object nor the next one adds a row: this one has no rzednaObiektu link, and the
  // next has the link but is not of a GES_ class.
  obiekt("GES_PrzewodWodociagowy", "{}", R"({"innyLink":["PL.R_9"]})");
  obiekt("OT_Budowle", "{}", R"({"rzednaObiektu":["PL.R_8"]})");
  kit::mem::table t;
  ASSERT_TRUE(dira::tab_rzednych_ges(*m_db, t));
  ASSERT_EQ(t.record_count(), 3);
  const struct {
    const char *rzedna, *typ, *attr;
  } rows[] = {{"PL.R_1", "GES_PrzewodGazowy", R"({"status":"e"})"},
              {"PL.R_2", "GES_PrzewodGazowy", R"({"status":"e"})"},
              {"PL.R_3", "GES_UrzadzeniaSiecGazowa", R"({"a":1})"}};
  // The table is read through a cursor; the loop moves it on by one after each expected row.
  ASSERT_TRUE(t.first());
  for (const auto& r : rows) {
    SCOPED_TRACE(r.rzedna);
    EXPECT_EQ(t.as_text("rzedna"), r.rzedna);
    EXPECT_EQ(t.as_text("typ"), r.typ);
    EXPECT_EQ(t.as_text("attr"), r.attr);
    t.next();
  }

  // The same table object is filled again from an empty Obj: the three old rows must go while the
  // columns stay, with rzedna still at index 2.
  ASSERT_TRUE(m_db->execute("delete from obj"));
  ASSERT_TRUE(dira::tab_rzednych_ges(*m_db, t));
  EXPECT_EQ(t.record_count(), 0);
  EXPECT_EQ(t.find_field("rzedna"), 2);
}

// A worker's own connection: the table comes from the store given; without a project it is
// laid out empty.
TEST_F(kody, elevation_table_reads_the_store_given) {
  obiekt("GES_PrzewodWodociagowy", R"({"status":"e"})", R"({"rzednaObiektu":["#PL.R_1"]})");
  kit::mem::table t;
  // Lays out the columns without any database; the fill that follows works on this same table.
  dira::tab_rzednych_pusta(t);
  EXPECT_EQ(t.record_count(), 0);
  EXPECT_EQ(t.find_field("rzedna"), 2);

  ASSERT_TRUE(dira::tab_rzednych_ges(*m_db, t));
  ASSERT_EQ(t.record_count(), 1);
  // The lookup uses the id without the #, which is how links are stored in the table.
  ASSERT_TRUE(t.locate("rzedna", {kit::value(std::string("PL.R_1"))}));
  EXPECT_EQ(t.as_text("typ"), "GES_PrzewodWodociagowy");
}

TEST_F(kody, elevation_table_failed_select) {
  obiekt("GES_PrzewodWodociagowy", "{}", R"({"rzednaObiektu":["PL.R_1"]})");
  kit::mem::table t;
  // Fills the table first, so that the last check can show a failed select leaving no stale row
  // behind.
  ASSERT_TRUE(dira::tab_rzednych_ges(*m_db, t));
  // The server's geometry views depend on the table.
  if (na_serwerze()) ASSERT_TRUE(kit::db::test::owner_of(m_db->db())->exec("drop table obj cascade"));
  else ASSERT_TRUE(m_db->execute("drop table obj"));
  // Reported to the caller, whose ui/ code tells the user.
  EXPECT_FALSE(dira::tab_rzednych_ges(*m_db, t));
  EXPECT_EQ(t.record_count(), 0);
}

}  // namespace
