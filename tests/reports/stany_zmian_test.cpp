// The two states of a changes report: the open project rolled back to a moment from a copy of
// it and its archive, the copy gone after the run, and other project files only read.
#include "reports/stany_zmian.h"

#include <gtest/gtest.h>

#include "../model/helpers/maly_projekt.h"
#include "kit/json/iso8601.h"
#include "model/archiwum.h"
#include "magazyn_testowy.h"
#include "model/opcje.h"
#include "support/porownanie_plikow.h"
#include "support/test_support.h"

namespace {

using namespace dira;

kit::date_time iso(const char* t) { return *kit::json::parse_iso8601(t); }

kit::value pierwsza(kit::db::store& db, const std::string& sql) {
  const auto t = db.execute_list(sql);
  return t && !t->rows.empty() && !t->rows[0].empty() ? t->rows[0][0] : kit::value(std::string("brak"));
}

class stany_zmian_test : public test::maly_projekt {
 protected:
  void SetUp() override {
    maly_projekt::SetUp();
    if (na_serwerze()) GTEST_SKIP() << "the states are project files";
    opcje_sesji().wczytaj(miejsce_opcji::projekt);
  }

  int64_t dodaj(const std::string& gml_id, const std::string& start, const std::string& pole) {
    auto r = m_db->new_record("Obj");
    r["Typ"] = std::string("EGB_DzialkaEwidencyjna");
    r["GML_Id"] = gml_id;
    r["Attr"] = R"({"poleEwidencyjne":")" + pole + R"(","startObiekt":")" + start + R"(","startWersjaObiekt":")" +
                start + R"("})";
    r["startObiekt"] = iso(start.c_str());
    r["startWerObiekt"] = iso(start.c_str());
    r["zGML"] = int64_t{0};
    const int64_t id = m_db->add("Obj", r);
    EXPECT_GT(id, 0);
    return id;
  }
  kit::db::record wiersz_gml(const std::string& gml_id) {
    auto r = m_db->retrieve("Obj", "GML_Id=?", {gml_id});
    EXPECT_TRUE(r) << gml_id;
    return *r;
  }
  void zmien(const std::string& gml_id, const std::string& kiedy, const std::string& pole) {
    auto r = wiersz_gml(gml_id);
    ASSERT_TRUE(archiwizuj_obj(*m_db, dira::kodek_obj(true), r, 0, tryb_archiwum::zmiana, kiedy));
    r["Attr"] = R"({"poleEwidencyjne":")" + pole + R"(","startWersjaObiekt":")" + kiedy + R"("})";
    ASSERT_TRUE(m_db->update("Obj", r));
  }
  void usun(const std::string& gml_id, const std::string& kiedy) {
    auto r = wiersz_gml(gml_id);
    ASSERT_TRUE(archiwizuj_obj(*m_db, dira::kodek_obj(true), r, 0, tryb_archiwum::usuniecie, kiedy));
    ASSERT_TRUE(m_db->remove("Obj", r.id));
  }
  /// The objects of a file as a table keyed by GML_Id, the version-end markers a restored row
  /// carries left out, so that the files compare as states.
  static void tabela_stanu(const std::filesystem::path& plik) {
    auto s = kit::db::store::open(plik, model_projektu());
    ASSERT_TRUE(s);
    ASSERT_TRUE((*s)->execute(
        "drop table if exists stan; create table stan (gml_id text primary key, typ, attr, x, y, links, "
        "startobiekt, startwerobiekt, ile) without rowid; insert into stan select gml_id, typ, "
        "json_remove(attr,'$.koniecWersjaObiekt','$.koniecObiekt'), x, y, links, startobiekt, startwerobiekt, count(*) "
        "from obj group by gml_id"));
  }
};

// A parcel changed twice, one removed, one begun, and a second live row of a changed parcel,
// all after the moment: the rolled-back copy is the project as it was then, and it is gone
// once the states are.
TEST_F(stany_zmian_test, the_archive_state_equals_the_project_as_it_was_at_the_moment) {
  dodaj("PL.1", "2020-01-01T08:00:00", "1.0000");
  dodaj("PL.2", "2020-01-01T08:00:00", "2.0000");
  dodaj("PL.3", "2021-05-05T08:00:00", "3.0000");
  zmien("PL.3", "2022-02-02T10:00:00", "3.1000");  // before the moment: stays as it is
  dodaj("PL.4", "2024-03-09T11:00:00", "4.0000");  // begun the day of the moment, before it
  const auto migawka = m_dir / "migawka.kk5";
  ASSERT_TRUE(m_db->db().backup_to(migawka));

  zmien("PL.1", "2024-04-01T10:00:00", "1.1000");
  zmien("PL.1", "2024-05-01T10:00:00", "1.2000");
  usun("PL.2", "2024-04-02T10:00:00");
  dodaj("PL.5", "2024-04-03T10:00:00", "5.0000");
  dodaj("PL.1", "2020-01-01T08:00:00", "1.2000");  // a second live row of one identifier
  zmien("PL.4", "2024-06-01T10:00:00", "4.1000");

  opcje_stanow o;
  o.data = iso("2024-03-09T12:00:00");
  std::filesystem::path kopia;
  {
    auto s = otworz_stany(*m_db, o, m_dir.path());
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(&s->nowy(), m_db.get());
    kopia = s->kopia();
    ASSERT_TRUE(std::filesystem::exists(kopia));
    EXPECT_EQ(kopia.parent_path(), m_dir.path());
    EXPECT_EQ(pierwsza(s->stary(), "select count(*) from obj"), kit::value(int64_t{4}));
  }
  EXPECT_FALSE(std::filesystem::exists(kopia));

  // The same rollback on a copy kept for the comparison.
  const auto cofniety = m_dir / "cofniety.kk5";
  ASSERT_TRUE(m_db->db().backup_to(cofniety));
  {
    auto c = kit::db::store::open(cofniety, model_projektu());
    ASSERT_TRUE(c);
    const auto n = cofnij_do_daty(**c, o.data);
    ASSERT_TRUE(n) << n.error().text;
    EXPECT_EQ(*n, 3);  // PL.1, PL.2, PL.4
    EXPECT_EQ(pierwsza(**c, "pragma integrity_check"), kit::value(std::string("ok")));
  }
  tabela_stanu(migawka);
  tabela_stanu(cofniety);
  EXPECT_EQ(test::roznice_plikow(migawka, cofniety, {"stan"}), "");
}

// Moments compared as moments: a version end or a start written as a date alone is that day's
// midnight, not a text sorting before the whole day.
TEST_F(stany_zmian_test, dates_alone_count_as_their_midnight) {
  const struct {
    const char* koniec;  ///< the archived version's end as stored
    const char* data;    ///< the moment rolled back to
    bool przywrocona;    ///< that version is restored
  } przypadki[] = {
      {"2024-03-09", "2024-03-09T00:00:00", true},            // ends exactly then
      {"2024-03-09", "2024-03-09T00:00:01", false},           // ended before
      {"2024-03-09T00:00:00", "2024-03-09T00:00:00", true},
      {"2024-03-10", "2024-03-09T23:59:59", true},
      {"2024-03-09T10:00:00.500", "2024-03-09T10:00:00", true},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(std::string(p.koniec) + " / " + p.data);
    ASSERT_TRUE(m_db->execute("delete from obj; delete from archobj"));
    dodaj("PL.1", "2020-01-01T08:00:00", "1.2000");
    ASSERT_TRUE(m_db->execute(
        "insert into archobj (typ, gml_id, attr, startobiekt, koniecwerobiekt) values "
        "('EGB_DzialkaEwidencyjna', 'PL.1', '{\"poleEwidencyjne\":\"1.0000\"}', '2020-01-01T08:00:00', ?)",
        {std::string(p.koniec)}));
    ASSERT_TRUE(cofnij_do_daty(*m_db, iso(p.data)));
    EXPECT_EQ(pierwsza(*m_db, "select json_extract(attr,'$.poleEwidencyjne') from obj"),
              kit::value(std::string(p.przywrocona ? "1.0000" : "1.2000")));
  }
  // A start written as the date alone: begun at that midnight, kept at it, gone before it.
  for (const auto& [data, zostaje] : {std::pair{"2024-03-09T00:00:00", true}, std::pair{"2024-03-08T23:59:59", false}}) {
    ASSERT_TRUE(m_db->execute("delete from obj; delete from archobj"));
    ASSERT_TRUE(m_db->execute("insert into obj (typ, gml_id, startobiekt) values ('EGB_DzialkaEwidencyjna', 'PL.9', "
                              "'2024-03-09')"));
    ASSERT_TRUE(cofnij_do_daty(*m_db, iso(data)));
    EXPECT_EQ(pierwsza(*m_db, "select count(*) from obj"), kit::value(int64_t{zostaje ? 1 : 0})) << data;
  }
}

// The moment: stored, else the first import's, else now; the choices come back as confirmed.
TEST(stany_zmian_opcje, the_choices_come_back_as_confirmed) {
  test::magazyn_testowy m;
  const auto teraz = iso("2026-12-18T08:00:00");
  auto o = czytaj_opcje_stanow(m, "7", teraz);
  EXPECT_EQ(o.stary, zrodlo_starego::archiwum);
  EXPECT_EQ(o.nowy, zrodlo_nowego::projekt);
  EXPECT_TRUE(o.tylko_zmiany);
  EXPECT_EQ(o.data, teraz);
  m.v[{miejsce_opcji::projekt, "data_imp"}] = std::string("2023-04-05T10:11:12;2024-01-02T00:00:00");
  EXPECT_EQ(czytaj_opcje_stanow(m, "7", teraz).data, iso("2023-04-05T10:11:12"));
  m.v[{miejsce_opcji::projekt, "rap_zmn_data_od"}] = std::string("18991231T000000");  // a day count below 100
  EXPECT_EQ(czytaj_opcje_stanow(m, "7", teraz).data, iso("2023-04-05T10:11:12"));

  o.stary = zrodlo_starego::inny;
  o.nowy = zrodlo_nowego::inny;
  o.tylko_zmiany = false;
  o.plik_stary = "/dane/a.kk5";
  o.plik_nowy = "/dane/b.kk5";
  o.data = iso("2024-03-09T14:05:00");
  ASSERT_EQ(zapisz_opcje_stanow(m, "7", o), "");
  EXPECT_EQ(m.czytaj_str(miejsce_opcji::projekt, "rap_zmn_data_od", ""), "20240309T140500");
  EXPECT_EQ(m.czytaj_int(miejsce_opcji::serwer, "rap_zmn_old7", -1), 1);
  EXPECT_EQ(m.zapisy, 2);  // one write per store
  const auto z = czytaj_opcje_stanow(m, "7", teraz);
  EXPECT_EQ(z.stary, zrodlo_starego::inny);
  EXPECT_EQ(z.nowy, zrodlo_nowego::inny);
  EXPECT_FALSE(z.tylko_zmiany);
  EXPECT_EQ(z.plik_stary, "/dane/a.kk5");
  EXPECT_EQ(z.plik_nowy, "/dane/b.kk5");
  EXPECT_EQ(z.data, o.data);
  // Per user: another account starts from the defaults.
  EXPECT_EQ(czytaj_opcje_stanow(m, "8", teraz).stary, zrodlo_starego::archiwum);
}

// Another project file is only read, whichever state it is; a missing one is said.
TEST_F(stany_zmian_test, other_files_are_read_as_they_are) {
  dodaj("PL.1", "2020-01-01T08:00:00", "1.0000");
  const auto b = m_dir / "b.kk5";
  ASSERT_TRUE(m_db->db().backup_to(b));
  const auto przed = test::read_file(b);
  {
    opcje_stanow o;
    o.stary = zrodlo_starego::inny;
    o.plik_stary = b;
    o.nowy = zrodlo_nowego::inny;
    o.plik_nowy = b;
    auto s = otworz_stany(*m_db, o, m_dir.path());
    ASSERT_TRUE(s) << s.error();
    EXPECT_TRUE(s->kopia().empty());
    EXPECT_NE(&s->stary(), m_db.get());
    EXPECT_EQ(pierwsza(s->stary(), "select count(*) from obj"), kit::value(int64_t{1}));
    EXPECT_FALSE(s->nowy().execute("delete from obj"));
  }
  EXPECT_EQ(test::read_file(b), przed);
  opcje_stanow o;
  o.stary = zrodlo_starego::inny;
  o.plik_stary = m_dir / "brak.kk5";
  const auto s = otworz_stany(*m_db, o, m_dir.path());
  ASSERT_FALSE(s);
  EXPECT_NE(s.error().find("brak.kk5"), std::string::npos);
}

}  // namespace
