/*
 * Exercises three things: giving an object a new GML identity with its version attributes, writing
 * rows to ArchObj when an object is copied, changed or removed, and finding the EPSG code of a
 * county. The fixture hands the code under test an in-memory county table and a scripted answer to
 * the teryt question, and points the common directory and the session options at the test's own
 * directory and database. Those two are global state, so tear-down puts them back. The archive
 * tests choose a schema in m_k first, because a 2015 project keeps no archive, and then read the
 * ArchObj row back by the id they were returned.
 */
#include "model/archiwum.h"

#include <regex>

#include "common/katalogi.h"
#include "common/konwersje.h"
#include "kit/json/doc.h"
#include "kit/json/iso8601.h"
#include "maly_projekt.h"
#include "support/odmowa_zapisu.h"
#include "model/opcje.h"

namespace {

// Upper-case hex only and no braces. The tests use regex_match, which must cover the whole string,
// so a lower-case GUID or any extra character fails.
const std::regex guid_re("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
// Ends at whole seconds: with regex_match a fraction or a zone suffix such as Z would fail.
const std::regex stamp_re(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2})");

class archiwum : public dira::test::maly_projekt {
 protected:
  // The base set-up runs first because the lines below already use its database and directory.
  void SetUp() override {
    maly_projekt::SetUp();
    m_powiaty.define({{"pow", kit::mem::ftype::text, 50},
                      {"ter", kit::mem::ftype::text, 4},
                      {"bdt", kit::mem::ftype::text, 20},
                      {"ges", kit::mem::ftype::text, 20},
                      {"egb", kit::mem::ftype::text, 20},
                      {"uk", kit::mem::ftype::text, 5}});
    m_powiaty.create();
    // Each row gives a county its own namespace per family, told apart by the last letter B, G or
    // E, so a test can see which column was read. The uk values 15, 18, 21 and 24 lead to a zone;
    // 19 in row 9999 does not. Only the first row spells out std::pair, and that fixes the element
    // type for the braced rows after it.
    for (auto [ter, uk] : {std::pair{"1465", "21"}, {"0201", "15"}, {"1261", "18"}, {"0661", "24"}, {"9999", "19"}}) {
      m_powiaty.append();
      m_powiaty.set("pow", std::string("powiat ") + ter);
      m_powiaty.set("ter", std::string(ter));
      m_powiaty.set("bdt", std::string("PL.PZGiK.") + ter + "B");
      m_powiaty.set("ges", std::string("PL.PZGiK.") + ter + "G");
      m_powiaty.set("egb", std::string("PL.PZGiK.") + ter + "E");
      m_powiaty.set("uk", std::string(uk));
      ASSERT_TRUE(m_powiaty.post());
    }
    auto& u = m_uslugi.archiwum;
    // A plain pointer: the fixture keeps ownership, so the table must stay alive as long as the
    // services may use it.
    u.teryt_csv = &m_powiaty;
    // Stands in for the dialog. Each call leaves its caption in m_pytania, so a test can prove
    // that a question was asked, or that none was.
    u.pytaj_teryt = [this](std::string_view caption) {
      m_pytania.emplace_back(caption);
      return m_odpowiedz;
    };
    // The old value has to be saved before the next line replaces it, as dir_common outlives the
    // test.
    m_old_common = dira::dir_common;
    dira::dir_common = m_dir.path().string() + "/";
    // The options need to know the project before the project-level ones can be loaded.
    dira::opcje_sesji().ustaw_projekt(m_db.get());
    dira::opcje_sesji().wczytaj(dira::miejsce_opcji::projekt);
  }
  void TearDown() override {
    dira::dir_common = m_old_common;
    // The options were given the raw m_db pointer, so they are cleared before the base class tears
    // its part down.
    dira::opcje_sesji().wyczysc();
    maly_projekt::TearDown();
  }

  // Builds a record in memory only; nothing is stored, unlike with obiekt, whose result the tests
  // use as a row id. An empty gml_id or attr leaves the column unset instead of writing an empty
  // text.
  kit::db::record nowy(const std::string& typ, const std::string& gml_id = "", const std::string& attr = "") {
    auto r = m_db->new_record("Obj");
    r["Typ"] = typ;
    if (!gml_id.empty()) r["GML_Id"] = gml_id;
    if (!attr.empty()) r["Attr"] = attr;
    return r;
  }
  // Parses the Attr column anew on each call, so it sees what the code under test has just
  // written. Text that does not parse gives an empty string, and the caller's comparison then
  // fails instead of the test crashing.
  static std::string attr(const kit::db::record& r, std::string_view name) {
    auto d = kit::json::doc::parse(kit::to_text(r["Attr"]));
    return d ? kit::json::text_of(d->root().find(name)) : std::string();
  }

  kit::mem::table m_powiaty;
  // Without a value until a test sets one, which is how the prompt returns no answer.
  std::optional<std::string> m_odpowiedz;
  std::vector<std::string> m_pytania;
  std::string m_old_common;
};

// The old id lends its namespace: the part before the underscore, PL.PZGiK.994.EGiB, is kept and
// "stary" gives way to a new GUID. That is why no teryt is needed here and nobody is asked for
// one.
TEST_F(archiwum, a_new_identity_is_namespace_and_guid_with_version_attributes) {
  auto r = nowy("EGB_DzialkaEwidencyjna", "PL.PZGiK.994.EGiB_stary", R"({"idDzialki":"1"})");
  const auto w = dira::nowy_gml_id(m_k, r);
  const std::string gml_id = w.gml_id;

  // The GUID is random, so it is read back from the record and the expected id is built from it.
  const std::string guid = attr(r, "lokalnyId");
  EXPECT_TRUE(std::regex_match(guid, guid_re)) << guid;
  EXPECT_EQ(gml_id, "PL.PZGiK.994.EGiB_" + guid);
  EXPECT_EQ(kit::to_text(r["GML_Id"]), gml_id);
  EXPECT_EQ(attr(r, "przestrzenNazw"), "PL.PZGiK.994.EGiB");
  EXPECT_EQ(attr(r, "idDzialki"), "1");
  // One stamp serves wersjaId, startObiekt and startWersjaObiekt. Reading the clock separately for
  // each could make them differ when a second ticks over in between.
  const std::string stamp = attr(r, "wersjaId");
  EXPECT_TRUE(std::regex_match(stamp, stamp_re)) << stamp;
  EXPECT_EQ(attr(r, "startObiekt"), stamp);
  EXPECT_EQ(attr(r, "startWersjaObiekt"), stamp);
  // The date columns must hold the same moment as the JSON text, so the text is parsed and
  // compared as a value.
  EXPECT_EQ(r["startObiekt"], kit::value(*kit::json::parse_iso8601(stamp)));
  EXPECT_EQ(r["startWerObiekt"], r["startObiekt"]);
  // Kind 4 marks the object as new; a later removal turns it into 7 in the archive copy.
  EXPECT_EQ(r["zGML"], kit::value(int64_t{4}));
  EXPECT_TRUE(m_pytania.empty());
  EXPECT_FALSE(w.brak_teryt || w.brak_przestrzeni);
}

TEST_F(archiwum, the_namespace_comes_from_the_county_of_the_project) {
  // The option is longer than the table's key: 146501_1 finds county 1465 by its first four
  // digits.
  ASSERT_TRUE(dira::opcje_sesji().ustaw_str(dira::miejsce_opcji::projekt, "teryt", "146501_1"));
  // The class prefix picks both the county column and the ending: EGB_ takes egb and EGiB, GES_
  // takes ges and GESUT, while BDZ_ and OT_ share bdt and BDOT500.
  const struct {
    const char* typ;
    const char* przestrzen;
  } rows[] = {
      {"EGB_Budynek", "PL.PZGiK.1465E.EGiB"},
      {"BDZ_Budowla", "PL.PZGiK.1465B.BDOT500"},
      {"OT_Wody", "PL.PZGiK.1465B.BDOT500"},
      {"GES_PrzewodGazowy", "PL.PZGiK.1465G.GESUT"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.typ);
    // This id has an underscore too, but the text before it, "EGB", is not taken as a namespace,
    // so the county table decides.
    auto r = nowy(row.typ, "EGB_bez_przestrzeni");
    EXPECT_EQ(dira::przed_znakiem(dira::nowy_gml_id(m_k, r).gml_id, '_'), row.przestrzen);
    EXPECT_EQ(attr(r, "przestrzenNazw"), row.przestrzen);
  }
  // Punkty belongs to none of the families: the returned id is empty and the record must come back
  // untouched, its GML_Id "x_1" included.
  auto punkt = nowy("Punkty", "x_1", R"({"Numer":"5"})");
  const auto przed = punkt.v;
  EXPECT_EQ(dira::nowy_gml_id(m_k, punkt).gml_id, "");
  EXPECT_EQ(punkt.v, przed);
}

TEST_F(archiwum, without_a_county_row_the_project_gives_the_namespace) {
  // County 3001 has no row in m_powiaty, which forces the search among the objects of the project.
  ASSERT_TRUE(dira::opcje_sesji().ustaw_str(dira::miejsce_opcji::projekt, "teryt", "3001"));
  // A water pipe supplies the namespace for a gas pipe below: the family GES_ has to match, not
  // the exact class.
  obiekt("GES_PrzewodWodociagowy", "", "", "PL.PZGiK.3001.GESUT_abc");
  auto ges = nowy("GES_PrzewodGazowy");
  EXPECT_EQ(dira::przed_znakiem(dira::nowy_gml_id(m_k, ges).gml_id, '_'), "PL.PZGiK.3001.GESUT");

  auto egb = nowy("EGB_Budynek");  // no object of the family: an empty namespace, with a warning
  // The teryt number is set, so only the missing namespace is flagged. The id is still made, and
  // starts with the underscore because nothing stands before it.
  const auto w = dira::nowy_gml_id(m_k, egb);
  EXPECT_TRUE(w.gml_id.starts_with("_"));
  EXPECT_TRUE(w.brak_przestrzeni);
  EXPECT_FALSE(w.brak_teryt);
}

TEST_F(archiwum, a_missing_teryt_is_asked_for_when_teryt_dat_exists) {
  auto r = nowy("EGB_Budynek");
  const auto bez = dira::nowy_gml_id(m_k, r);
  EXPECT_TRUE(bez.gml_id.starts_with("_"));  // no teryt.dat: nobody is asked
  EXPECT_TRUE(m_pytania.empty());
  EXPECT_TRUE(bez.brak_teryt);
  EXPECT_TRUE(bez.brak_przestrzeni);

  // The presence of teryt.dat in the common directory is what turns the question on; the call
  // above, without it, stayed silent.
  dira::test::write_file(m_dir / "teryt.dat", "");
  m_odpowiedz = "146501_1";
  // The same record is used again. Its id from the first call starts with an underscore, and that
  // empty namespace is not reused: the answer 146501_1 leads to row 1465 and its egb value.
  EXPECT_TRUE(dira::nowy_gml_id(m_k, r).gml_id.starts_with("PL.PZGiK.1465E.EGiB_"));
  EXPECT_EQ(m_pytania, std::vector<std::string>{"Wprowadź numer teryt - jest on niezbędny przy dodawaniu obiektów"});
  // The answer is kept in the project options, where later calls can find it.
  EXPECT_EQ(dira::opcje_sesji().czytaj_str(dira::miejsce_opcji::projekt, "teryt", ""), "146501_1");
}

TEST_F(archiwum, a_copy_keeps_every_column_of_the_object) {
  m_k.schemat = &dira::kodek_obj::schemat_2021();
  const int64_t id = obiekt("EGB_Budynek", R"({"startWersjaObiekt":"2020-01-01T00:00:00","idBudynku":"B"})",
                            R"({"adresBudynku":["A1"]})", "PL.1_b");
  // The changes below stay in memory and are never saved to Obj. The copy can match them only if
  // archiving works from the record passed in, not from the stored row.
  auto r = wiersz("Obj", id);
  r["X"] = kit::db::encode(std::vector<double>{1e20, 0, 5.5});
  r["Kolor"] = int64_t{7};
  r["startObiekt"] = *kit::json::parse_iso8601("2020-01-01");
  r["zGML"] = int64_t{0};
  // Kind 3 is passed while the record says 0, so the check of zGML at the end shows which of the
  // two reaches the copy.
  const int64_t arch = dira::archiwizuj_obj(m_k, r, 3, dira::tryb_archiwum::kopia, "2024-03-05T14:07:00").value();
  ASSERT_GT(arch, 0);
  const auto kopia = wiersz("ArchObj", arch);
  // Walks the table definition instead of a fixed list, so a column added to the model later is
  // checked as well. The two stamps belong to the archive row itself, and zGML is compared
  // separately.
  for (const auto& c : r.def->columns) {
    if (c.name == "Created" || c.name == "Time" || c.name == "zGML") continue;
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kopia[c.name], r[c.name]);
  }
  EXPECT_EQ(kopia["zGML"], kit::value(int64_t{3}));
}

TEST_F(archiwum, a_change_opens_a_new_version) {
  m_k.schemat = &dira::kodek_obj::schemat_2021();
  auto r = wiersz("Obj", obiekt("EGB_Budynek", R"({"startWersjaObiekt":"2020-01-01T00:00:00","wersjaId":"v1"})",
                                "", "PL.1_b"));
  r["zGML"] = int64_t{0};
  // The copy closes the old version and keeps its kind 0 and wersjaId v1; the live record r is
  // changed in place to kind 3 with the given time as its new version.
  const int64_t arch = dira::archiwizuj_obj(m_k, r, 0, dira::tryb_archiwum::zmiana, "2024-03-05T14:07:00").value();
  ASSERT_GT(arch, 0);
  const auto kopia = wiersz("ArchObj", arch);
  EXPECT_EQ(kopia["zGML"], kit::value(int64_t{0}));
  EXPECT_EQ(attr(kopia, "koniecWersjaObiekt"), "2024-03-05T14:07:00");
  EXPECT_EQ(attr(kopia, "wersjaId"), "v1");
  EXPECT_EQ(kopia["koniecWerObiekt"], kit::value(*kit::json::parse_iso8601("2024-03-05T14:07:00")));

  EXPECT_EQ(r["zGML"], kit::value(int64_t{3}));
  EXPECT_EQ(attr(r, "wersjaId"), "2024-03-05T14:07:00");
  EXPECT_EQ(attr(r, "startWersjaObiekt"), "2024-03-05T14:07:00");
  // The new version starts at the very moment the old one ends, leaving no gap or overlap between
  // them.
  EXPECT_EQ(r["startWerObiekt"], kopia["koniecWerObiekt"]);
  EXPECT_TRUE(kit::is_null(r["koniecWerObiekt"]));

  // Read afresh, so this part does not depend on what the first call did to r in memory.
  auto zakonczony = wiersz("Obj", r.id);  // kind 2: the copy only
  const auto przed = zakonczony.v;
  EXPECT_GT(dira::archiwizuj_obj(m_k, zakonczony, 2, dira::tryb_archiwum::zmiana, "2024-03-05T14:07:00").value(), 0);
  EXPECT_EQ(zakonczony.v, przed);
}

TEST_F(archiwum, a_removal_ends_the_copy_with_its_removal_kind) {
  m_k.schemat = &dira::kodek_obj::schemat_2021();
  // Kind before removal and kind of the archive copy: 0 becomes 6, a new object's 4 becomes 7, and
  // both 3 and 2 become 5.
  const struct {
    int kind;
    int64_t zgml;
  } rows[] = {{0, 6}, {4, 7}, {3, 5}, {2, 5}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.kind);
    auto r = wiersz("Obj", obiekt("EGB_Budynek", R"({"startWersjaObiekt":"2020-01-01"})", "", "PL.1_b"));
    const int64_t arch =
        dira::archiwizuj_obj(m_k, r, row.kind, dira::tryb_archiwum::usuniecie, "2024-03-05T14:07:00").value();
    ASSERT_GT(arch, 0);
    const auto kopia = wiersz("ArchObj", arch);
    EXPECT_EQ(kopia["zGML"], kit::value(row.zgml));
    EXPECT_EQ(attr(kopia, "koniecObiekt"), "2024-03-05T14:07:00");
    EXPECT_EQ(attr(kopia, "koniecWersjaObiekt"), "2024-03-05T14:07:00");
    // Needed before the next comparison, since two null columns would also be equal.
    EXPECT_FALSE(kit::is_null(kopia["koniecObiekt"]));
    EXPECT_EQ(kopia["koniecObiekt"], kopia["koniecWerObiekt"]);
  }
  // archiwizuj_id gets no kind from the caller and takes it from the stored row: with 4 saved
  // there, the copy must say 7.
  auto r = wiersz("Obj", obiekt("EGB_Budynek", R"({"startWersjaObiekt":"2020-01-01"})", "", "PL.1_b"));
  ASSERT_TRUE(m_db->update_field("Obj", r.id, "zGML", int64_t{4}));
  EXPECT_EQ(wiersz("ArchObj", dira::archiwizuj_id(m_k, r.id, dira::tryb_archiwum::usuniecie, "2024-03-05").value())["zGML"],
            kit::value(int64_t{7}));
  // An unknown id is not an error: the result has a value, and that value is -1.
  EXPECT_EQ(dira::archiwizuj_id(m_k, 9999, dira::tryb_archiwum::usuniecie, "2024-03-05").value(), -1);
  // An object as the import wrote it has no kind yet: it is removed in its state read from GML.
  const auto wczytany = wiersz("Obj", obiekt("EGB_Budynek", R"({"startWersjaObiekt":"2020-01-01"})", "", "PL.1_c"));
  ASSERT_TRUE(kit::is_null(wczytany["zGML"]));
  EXPECT_EQ(wiersz("ArchObj", dira::archiwizuj_id(m_k, wczytany.id, dira::tryb_archiwum::usuniecie, "2024-03-05").value())["zGML"],
            kit::value(int64_t{6}));
}

TEST_F(archiwum, objects_outside_the_archive_rules_are_not_archived) {
  // Each row breaks one rule and meets the others, so a failure points at a single condition. The
  // last row does have a wersjaId, which does not replace startWersjaObiekt.
  const struct {
    const char* name;
    bool gml2021;
    const char* gml_id;
    const char* attr;
    int64_t dira;
  } rows[] = {
      {"2015 project", false, "PL.1_a", R"({"startWersjaObiekt":"2020"})", 0},
      {"no GML id", true, "", R"({"startWersjaObiekt":"2020"})", 0},
      {"bare underscore", true, "_", R"({"startWersjaObiekt":"2020"})", 0},
      {"atlas map copy", true, "PL.1_a", R"({"startWersjaObiekt":"2020"})", 3},
      {"no version start", true, "PL.1_a", R"({"wersjaId":"2020"})", 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    m_k.schemat = &dira::kodek_obj::dla(row.gml2021);
    auto r = nowy("EGB_Budynek", row.gml_id, row.attr);
    r["Dira"] = row.dira;
    EXPECT_EQ(dira::archiwizuj_obj(m_k, r, 0, dira::tryb_archiwum::zmiana, "2024-03-05").value(), -1);
  }
  // A result of -1 alone would not rule out a row written on the way, so the archive table is
  // checked too.
  EXPECT_TRUE(m_db->execute_list("select id from ArchObj")->rows.empty());
}

TEST_F(archiwum, a_failed_archive_insert_is_reported_and_keeps_the_live_version) {
  m_k.schemat = &dira::kodek_obj::schemat_2021();
  // From here on the database itself refuses inserts into ArchObj, while obiekt can still add to
  // Obj.
  ASSERT_TRUE(dira::test::odmow_zapisu(m_db->db(), {"pelny", "insert", "ArchObj", "x"})) << m_db->db().last_error();
  auto r = wiersz("Obj", obiekt("EGB_Budynek", R"({"startWersjaObiekt":"2020-01-01"})", "", "PL.1_b"));
  const auto przed = r.v;
  // Three outcomes must stay apart: a positive id for a written copy, -1 for an object that is not
  // archived, and no value for a failed write. On failure r must keep its old version, or the live
  // object would move on with no record of the one it replaced.
  const auto w = dira::archiwizuj_obj(m_k, r, 0, dira::tryb_archiwum::zmiana, "2024-03-05T14:07:00");
  EXPECT_FALSE(w.has_value()) << "the caller is told, to tell the user";
  EXPECT_EQ(r.v, przed);
}

// The variant for a caller with its own connection: the generation it is given counts, not
// the session's, and a failed insert comes back as an error with nothing shown.
TEST_F(archiwum, on_the_callers_connection_the_given_generation_counts_and_a_failure_is_returned) {
  auto drugi = kit::db::store::open(m_db->db().file(), dira::model_projektu());  // the same project, file or served
  ASSERT_TRUE(drugi.has_value());
  m_k.schemat = &dira::kodek_obj::schemat_2021();
  auto r = wiersz("Obj", obiekt("EGB_Budynek", R"({"startWersjaObiekt":"2020-01-01"})", "", "PL.1_b"));
  const auto przed = r.v;

  // The session is on the 2021 schema and the argument says 2015. The result -1 therefore comes
  // from the argument.
  auto w = dira::archiwizuj_obj(**drugi, dira::kodek_obj(false), r, 2, dira::tryb_archiwum::zmiana, "2024-03-05T14:07:00");
  ASSERT_TRUE(w.has_value());
  EXPECT_EQ(*w, -1) << "a 2015 project keeps no archive";

  // Now the other way round: the session says 2015, the argument 2021, and the copy is written.
  m_k.schemat = &dira::kodek_obj::schemat_2015();
  w = dira::archiwizuj_obj(**drugi, dira::kodek_obj(true), r, 2, dira::tryb_archiwum::zmiana, "2024-03-05T14:07:00");
  ASSERT_TRUE(w.has_value());
  ASSERT_GT(*w, 0);
  EXPECT_EQ(r.v, przed) << "kind 2 only copies";
  // Read through the fixture's connection, so the row written over the second one must already be
  // visible to others.
  const auto kopia = wiersz("ArchObj", *w);
  EXPECT_EQ(dira::var_int(kopia["zGML"]), 2);
  EXPECT_EQ(dira::var_txt(kopia["GML_Id"]), "PL.1_b");

  // The refusal is set up through the first connection but has to stop an insert made through the
  // second. Its last text, "pelny", is what the error message is searched for.
  ASSERT_TRUE(dira::test::odmow_zapisu(m_db->db(), {"pelny", "insert", "ArchObj", "pelny"})) << m_db->db().last_error();
  w = dira::archiwizuj_obj(**drugi, dira::kodek_obj(true), r, 0, dira::tryb_archiwum::zmiana, "2024-03-05T14:07:00");
  ASSERT_FALSE(w.has_value());
  EXPECT_NE(w.error().text.find("pelny"), std::string::npos) << w.error().text;
  EXPECT_EQ(r.v, przed);
}

TEST_F(archiwum, the_pl2000_zone_of_a_county) {
  // The uk column decides: 15, 18, 21 and 24 give 2176 to 2179, one step for every 3. So 0661 with
  // 24 gives 2179, and 9999 with 19 gives 0. County 1234 has no row and also gives 0. Longer
  // numbers such as 0201011 are looked up by their first four digits.
  const struct {
    const char* teryt;
    int epsg;
  } rows[] = {{"0201011", 2176}, {"1261", 2177}, {"146501_1", 2178}, {"0661", 2179}, {"9999", 0}, {"1234", 0}, {"", 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.teryt);
    EXPECT_EQ(dira::epsg_z_teryt(m_k, row.teryt), row.epsg);
  }
  // County 1465 gave 2178 a moment ago; with the table closed the answer is 0, not a failure.
  m_powiaty.close();
  EXPECT_EQ(dira::epsg_z_teryt(m_k, "1465"), 0);
}

}  // namespace
