// The change lists from the object archive: the options and the date from which changes count,
// the old and new states collected into temporary objects (and never left behind), and the
// finishing and printing of the report tables.
#include "reports/wzde_archiwum.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "common/geometria_plaska.h"
#include "kit/json/iso8601.h"
#include "kit/report/engine.h"
#include "model/opcje.h"
#include "wzde_projekt.h"

namespace {

using namespace dira;

// The parse result is dereferenced unchecked, so this takes only literals known to be valid.
// Deliberately bad dates go into the options as text and never pass through here.
kit::date_time iso(const char* t) { return *kit::json::parse_iso8601(t); }

// Adds nothing of its own. The base fixture supplies the project database and the lookup helpers,
// and this class gives the suite its name.
class wzde_archiwum_test : public test::wzde_projekt {};

// The steps build on each other: every option stored stays in force for the checks after it, so
// their order matters. The current time is a fixed argument, which makes the last fallback a value
// that can be compared.
TEST_F(wzde_archiwum_test, the_date_comes_from_the_option_then_the_first_import_then_now) {
  const auto teraz = iso("2026-12-18T08:00:00");
  EXPECT_EQ(data_od_wzde_arch(opcje_sesji(), teraz), teraz);  // no stored date, no import
  // The import option holds several dates separated by semicolons. The first one, from 2023, is
  // expected, not the later one from 2024.
  ASSERT_TRUE(opcje_sesji().ustaw_str(miejsce_opcji::projekt, "data_imp", "2023-04-05T10:11:12; 2024-01-02T00:00:00"));
  EXPECT_EQ(data_od_wzde_arch(opcje_sesji(), teraz), iso("2023-04-05T10:11:12"));
  // A stored text that is not a date counts as no date at all: the result falls back to the first
  // import, not to the current time and not to an error.
  ASSERT_TRUE(opcje_sesji().ustaw_str(miejsce_opcji::projekt, "rap_wzde_arch_data_od", "nie data"));
  EXPECT_EQ(data_od_wzde_arch(opcje_sesji(), teraz), iso("2023-04-05T10:11:12"));
  // The basic form, without separators, is also the form in which the options are saved, so it has
  // to be readable here.
  ASSERT_TRUE(opcje_sesji().ustaw_str(miejsce_opcji::projekt, "rap_wzde_arch_data_od", "20240309T140500"));
  EXPECT_EQ(data_od_wzde_arch(opcje_sesji(), teraz), iso("2024-03-09T14:05:00"));
  ASSERT_TRUE(opcje_sesji().ustaw_str(miejsce_opcji::projekt, "rap_wzde_arch_data_od", "2024-03-10T08:00"));  // the extended form too
  EXPECT_EQ(data_od_wzde_arch(opcje_sesji(), teraz), iso("2024-03-10T08:00:00"));
}

TEST_F(wzde_archiwum_test, the_options_come_back_as_stored) {
  const auto teraz = iso("2026-12-18T08:00:00");
  // Read before this test has written anything, so the checks below pin the starting values of the
  // options.
  auto o = czytaj_opcje_wzde_arch(opcje_sesji(), teraz);
  EXPECT_DOUBLE_EQ(o.czulosc, 1.4);
  EXPECT_TRUE(o.przejsc && o.kw_dok_wl && o.takiesame && o.takiesame1m);
  EXPECT_FALSE(o.przejsc1m || o.idd2 || o.exp_pdf);
  o.data_od = iso("2024-03-09T14:05:00");
  o.czulosc = 2.5;
  o.takiesame = false;
  o.idd2 = true;
  o.dir_pdf = "/tmp/wykazy";
  o.exp_pdf = true;
  // The empty string means that the save succeeded; the same convention holds for the second save
  // below.
  EXPECT_EQ(zapisz_opcje_wzde_arch(opcje_sesji(), o), "");
  // The stored texts are checked as well as the values read back, because their form is fixed: the
  // date without separators and the sensitivity with two decimals, so 2.5 becomes "2.50".
  EXPECT_EQ(opcje_sesji().czytaj_str(miejsce_opcji::projekt, "rap_wzde_arch_data_od", ""), "20240309T140500");
  EXPECT_EQ(opcje_sesji().czytaj_str(miejsce_opcji::projekt, "rap_wzde_czulosc", ""), "2.50");
  const auto p = czytaj_opcje_wzde_arch(opcje_sesji(), teraz);
  EXPECT_EQ(p.data_od, o.data_od);
  EXPECT_DOUBLE_EQ(p.czulosc, 2.5);
  EXPECT_FALSE(p.takiesame);
  EXPECT_TRUE(p.idd2 && p.exp_pdf);
  EXPECT_EQ(p.dir_pdf, "/tmp/wykazy");
  // The stored "1.4" comes back as "1.40" after the first confirmation.
  ASSERT_TRUE(opcje_sesji().ustaw_str(miejsce_opcji::projekt, "rap_wzde_czulosc", "1.4"));
  // Reading and saving with no edit in between still rewrites the text in its two-decimal form.
  // The value is the same, but a comparison of the stored strings would see a change.
  EXPECT_EQ(zapisz_opcje_wzde_arch(opcje_sesji(), czytaj_opcje_wzde_arch(opcje_sesji(), teraz)), "");
  EXPECT_EQ(opcje_sesji().czytaj_str(miejsce_opcji::projekt, "rap_wzde_czulosc", ""), "1.40");
}

TEST_F(wzde_archiwum_test, the_new_state_is_the_parcels_begun_strictly_after_the_date) {
  const auto n = zbierz_stan_nowy(*m_db, iso(data_od));
  ASSERT_TRUE(n);
  // The numbers are expected in text order, not numeric order: "1/1" and "1/2" come before "10",
  // because the slash sorts before the digit 0, and "10" comes before "4".
  EXPECT_EQ(numery(typ_stan_nowy), (std::vector<std::string>{"1/1", "1/2", "10", "4", "5", "7"}));
  EXPECT_EQ(*n, 6);
  // A copy is the whole row under a new id with the parcel's GML id; the parcel is untouched.
  const auto kopia = m_db->retrieve("Obj", "(typ=?) and (gml_id=?)", {std::string(typ_stan_nowy), gml("5")});
  ASSERT_TRUE(kopia);
  const auto zrodlo = obj("5");
  // The copy can be found by GML id and temporary type together. The GML id alone matches the
  // source parcel as well, so the different row id shows that a second object was really made.
  EXPECT_NE(kopia->id, zrodlo.id);
  for (const char* k : {"Attr", "X", "Y", "zGML", "Visible"}) EXPECT_EQ((*kopia)[k], zrodlo[k]) << k;
  EXPECT_EQ(kit::to_text(zrodlo["Typ"]), "EGB_DzialkaEwidencyjna");
  // Nothing has begun after the current date.
  usun_stany_tymczasowe(*m_db);
  // With -1 standing for a failed call, a failure cannot pass for the expected empty result of 0.
  // An empty new state is a success.
  EXPECT_EQ(zbierz_stan_nowy(*m_db, iso("2026-12-18T08:00:00")).value_or(-1), 0);
}

TEST_F(wzde_archiwum_test, the_old_state_is_one_differing_version_per_parcel) {
  struct przypadek {
    // The two rounds differ only in parcel 10: with the tolerance its 1 m2 change does not count
    // and six parcels remain, without it there are seven. Parcel 7 is in neither list.
    bool tolerancja;
    std::vector<std::string> dot;
  } przypadki[] = {
      // 7 changed its land-register number only; 10 changed by 1 m2, which the tolerance forgives.
      {true, {"1", "2", "3", "5", "8", "9"}},
      {false, {"1", "10", "2", "3", "5", "8", "9"}},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.tolerancja);
    // Without this the copies of the previous round would still be in the database and would be
    // listed together with those of the present one.
    usun_stany_tymczasowe(*m_db);
    // The empty last argument means that there is no lookup of boundary points, so this test sees
    // the geometry before any vertex is moved.
    const auto d = zbierz_stan_dot(*m_db, p.tolerancja, {});
    ASSERT_TRUE(d);
    EXPECT_EQ(numery(typ_stan_dot), p.dot);
    EXPECT_EQ(*d, static_cast<int>(p.dot.size()));
  }
  // Reads what the last round above left in the database, the one without tolerance. A missing
  // parcel is reported and replaced by an empty record, so the later checks fail instead of
  // dereferencing nothing. An ASSERT cannot be used here because the lambda returns a value.
  auto stan = [&](const std::string& nr) {
    auto r = m_db->retrieve("Obj", "(typ=?) and (gml_id=?)", {std::string(typ_stan_dot), gml(nr)});
    EXPECT_TRUE(r) << nr;
    return r ? *r : m_db->new_record("Obj");
  };
  // Gives an empty text when the Attr column holds no readable JSON. The checks for an empty end
  // date therefore stand beside checks of non-empty attributes of the same record.
  auto attr = [](const kit::db::record& r, const char* k) {
    auto a = kol_json(r, "Attr");
    return a ? kit::json::text_of(a->root().find(k)) : std::string();
  };
  // A live parcel: the archived register data on the present geometry and land-register number.
  const auto s5 = stan("5");
  EXPECT_EQ(attr(s5, "poleEwidencyjne"), "1.0000");
  // The copy must carry no end date, although the register data come from a version that was
  // closed.
  EXPECT_EQ(attr(s5, "koniecWersjaObiekt"), "");
  EXPECT_EQ(s5["X"], obj("5")["X"]);
  const auto s8 = stan("8");
  EXPECT_EQ(attr(s8, "poleEwidencyjne"), "1.0000");
  // A removed parcel with several versions: the earliest-ended one, with the number and the
  // geometry of the version its removal closed.
  const auto s3 = stan("3");
  EXPECT_EQ(attr(s3, "numerKW"), "KW/3N");
  EXPECT_EQ(attr(s3, "koniecWersjaObiekt"), "");
  EXPECT_EQ(attr(s3, "startWersjaObiekt"), "2020-01-01T08:00:00");
  EXPECT_EQ(attr(stan("1"), "poleEwidencyjne"), "1.0000");
}

TEST_F(wzde_archiwum_test, a_removed_parcels_vertices_follow_the_boundary_points_that_moved) {
  // The callback is asked for the present position of a vertex, given its archived coordinates. It
  // captures the fixture by pointer and is used only within this call.
  const auto d = zbierz_stan_dot(*m_db, true, [this](double x, double y) { return punkt_obecny(x, y); });
  ASSERT_TRUE(d);
  const auto s3 = m_db->retrieve("Obj", "(typ=?) and (gml_id=?)", {std::string(typ_stan_dot), gml("3")});
  ASSERT_TRUE(s3);
  const auto xs = tablica_obj(*s3, "X"), ys = tablica_obj(*s3, "Y");
  int przesuniete = 0;
  // The comparison starts at index 2, so the first two entries of the arrays are not examined as
  // vertices.
  for (size_t i = 2; i < xs.size(); ++i) {
    EXPECT_FALSE(pkt_rowne(xs[i], ys[i], x0 + 100, y0 + 300)) << i;
    // The boundary point went from (x0+100, y0+300) to (x0+100.2, y0+300.1). The old position must
    // be gone from every examined vertex, and the new one must appear exactly once.
    if (pkt_rowne(xs[i], ys[i], x0 + 100.2, y0 + 300.1)) ++przesuniete;
  }
  EXPECT_EQ(przesuniete, 1);
  // The other removed parcels have no vertex there; without the point layer nothing moves.
  usun_stany_tymczasowe(*m_db);
  ASSERT_TRUE(zbierz_stan_dot(*m_db, true, {}));
  const auto bez = m_db->retrieve("Obj", "(typ=?) and (gml_id=?)", {std::string(typ_stan_dot), gml("3")});
  ASSERT_TRUE(bez);
  const auto bx = tablica_obj(*bez, "X");
  // The archived coordinate is searched for by exact equality, since without the lookup it must
  // come through unchanged.
  EXPECT_NE(std::find(bx.begin(), bx.end(), x0 + 100), bx.end());
}

TEST_F(wzde_archiwum_test, no_temporary_object_survives_a_run_that_ends_or_throws) {
  stan_raportu s;
  opcje_wzde_arch o;
  o.data_od = iso(data_od);
  // Leftovers of an earlier run are removed at the start.
  auto stary = m_db->new_record("Obj");
  // The leftover has the third temporary type, which the collecting steps do not produce
  // themselves. Only a cleanup by type can remove it.
  stary["Typ"] = std::string(typ_stan_przejsc);
  ASSERT_GT(m_db->add("Obj", stary), 0);
  // The number of real parcels before the runs. Each case compares against it, so a cleanup that
  // took more than the temporary types would show.
  const int64_t obiekty = ile("EGB_DzialkaEwidencyjna");

  struct przypadek {
    const char* nazwa;
    bool rzuca_w_klasyfikacji, rzuca_w_druku;
  } przypadki[] = {{"whole run", false, false}, {"classification throws", true, false}, {"printing throws", false, true}};
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    // The starting value of -1 tells a step that was never called from one that found no temporary
    // objects.
    int64_t w_trakcie = -1;
    bool drukowano = false;
    kroki_wzde_arch kroki;
    kroki.szukaj_powiazan = [&] {
      // This step runs after both states have been stored and before printing, so it is the place
      // where the temporary objects can be counted while they exist.
      w_trakcie = ile(typ_stan_dot) + ile(typ_stan_nowy);
      auto t = m_db->new_record("Obj");
      t["Typ"] = std::string(typ_stan_przejsc);
      m_db->add("Obj", t);
      // The throw comes after the extra object has been added, so the cleanup has all three
      // temporary types to remove on the failing path as well.
      if (p.rzuca_w_klasyfikacji) throw std::runtime_error("klasyfikacja");
    };
    kroki.drukuj = [&] {
      drukowano = true;
      if (p.rzuca_w_druku) throw std::runtime_error("druk");
    };
    if (p.rzuca_w_klasyfikacji || p.rzuca_w_druku) {
      // An exception from a step must reach the caller after the cleanup; it is not turned into an
      // error result.
      EXPECT_THROW((void)wzde_archiwum(m_k, s, o, {}, kroki), std::runtime_error);
    } else {
      EXPECT_TRUE(wzde_archiwum(m_k, s, o, {}, kroki));
    }
    // The total is 6 + 6 with the default options, which agrees with the old state collected under
    // the tolerance. Without the tolerance parcel 10 would be added, giving 13.
    EXPECT_EQ(w_trakcie, 12);  // six new parcels and six old ones while the run lasts
    // Printing follows classification, so it is reached in every case except the one where
    // classification throws. The flag is set before the printing step's own throw.
    EXPECT_EQ(drukowano, !p.rzuca_w_klasyfikacji);
    for (const char* typ : {typ_stan_dot, typ_stan_nowy, typ_stan_przejsc}) EXPECT_EQ(ile(typ), 0) << typ;
    EXPECT_EQ(ile("EGB_DzialkaEwidencyjna"), obiekty);
  }
}

TEST_F(wzde_archiwum_test, a_copy_that_cannot_be_stored_fails_the_run_and_leaves_nothing) {
  // The refusal is made by a SQLite trigger; the server's own failures are the kit/db tests'.
  if (na_serwerze()) GTEST_SKIP() << "a SQLite trigger makes the refusal";
  // The old state's copies are refused after the new state's were stored.
  ASSERT_TRUE(m_db->execute(
      "create trigger odmowa before insert on obj when new.typ='_dz_stan_dot_' begin select raise(abort, 'odmowa'); end"));
  stan_raportu s;
  opcje_wzde_arch o;
  o.data_od = iso(data_od);
  bool klasyfikacja = false;
  kroki_wzde_arch kroki;
  kroki.szukaj_powiazan = [&] { klasyfikacja = true; };
  const auto w = wzde_archiwum(m_k, s, o, {}, kroki);
  // A database refusal comes back as an error value carrying the database's text, unlike an
  // exception thrown by a step, which passes through.
  ASSERT_FALSE(w);
  EXPECT_NE(w.error().text.find("odmowa"), std::string::npos) << w.error().text;
  EXPECT_FALSE(klasyfikacja);
  // The new state's copies were stored successfully before the failure, so this checks that they
  // too are taken back.
  for (const char* typ : {typ_stan_dot, typ_stan_nowy, typ_stan_przejsc}) EXPECT_EQ(ile(typ), 0) << typ;
}

// --- finishing and printing the tables ---

using kit::mem::ftype;

/// trap and trap2 with the columns these steps read and write.
void tabele(stan_raportu& s) {
  // Calling this again on filled tables starts them afresh: one test below relies on it to replace
  // the three lists with twenty-five.
  s.trap.define({{"id", ftype::int32}, {"idd", ftype::text, 50}, {"kw", ftype::text, 250}, {"typ_zmiany", ftype::text, 80}});
  s.trap.create();
  std::vector<kit::mem::field_def> p{{"i", ftype::autoinc}, {"id", ftype::int32}, {"sort", ftype::int32}};
  // The areas are text columns like the others, which is why "0.1234" and "0.12340" count as
  // different when unchanged lists are looked for.
  for (const char* k : {"lp", "idd", "nr_dz", "kw", "kw_all", "idd_all", "ofu", "ozu", "ozk", "pew", "kl_pew", "ofu2",
                        "ozu2", "ozk2", "pew2", "kl_pew2"})
    p.push_back({k, ftype::text, 60});
  for (const char* k : {"dz_dot", "dz_nowe", "dz_nowe_pow"}) p.push_back({k, ftype::memo});
  // The second argument declares the indexes by name. The tests locate rows through "id" and walk
  // them in the order of "sort".
  s.trap2.define(p, {{"id", "id"}, {"sort", "sort"}});
  s.trap2.create();
}

// Adds one list to trap. The id ties it to its rows in trap2, and the cursor is left on the new
// record.
void wykaz(stan_raportu& s, int64_t id, const std::string& idd, const std::string& kw, const std::string& typ) {
  s.trap.append();
  s.trap.set("id", id);
  s.trap.set("idd", idd);
  s.trap.set("kw", kw);
  s.trap.set("typ_zmiany", typ);
  s.trap.post();
}

// Columns that are not named stay unset and read back as empty text, which is how a row without a
// land-register number is made. The sort number is left unset too; dodaj_sort_do_trap2 fills it.
void wiersz(stan_raportu& s, int64_t id, std::vector<std::pair<const char*, std::string>> w) {
  s.trap2.append();
  s.trap2.set("id", id);
  for (const auto& [k, v] : w) s.trap2.set(k, v);
  s.trap2.post();
}

// Walks the table under whatever filter and order it has at the moment, and moves its cursor to
// the end. The record count guards against reading a row from an empty table.
std::vector<std::string> kolumna(kit::mem::table& t, const char* k) {
  std::vector<std::string> out;
  for (t.first(); !t.eof() && t.record_count() > 0; t.next()) out.push_back(t.as_text(k));
  return out;
}

class tabele_wykazow : public ::testing::Test {
 protected:
  void SetUp() override {
    tabele(s);
    // A division 12 -> 12/3, 12/4 (two old parcels in one list), a list that did not change,
    // and a merger 20, 21 -> 22.
    wykaz(s, 7, "146501_1.0001.12/1", "AB1C/00000001/2", "Podział działki");
    // The list ids 7, 9 and 11 have gaps, so a number taken from an id cannot be mistaken for one
    // counted from the position.
    wiersz(s, 7, {{"idd", "146501_1.0001.12/1"}, {"kw", "AB1C/00000001/2"}, {"ofu", "R"}, {"pew", "0.2000"},
                  {"kl_pew", "0.2000"}, {"nr_dz", "12/3"}, {"ofu2", "R"}, {"pew2", "0.1234"}, {"kl_pew2", "0.1234"}});
    wiersz(s, 7, {{"idd", "146501_1.0001.12/2"}, {"ofu", "R"}, {"kl_pew", "0.0001"}, {"nr_dz", "12/4"}, {"ofu2", "R"},
                  {"pew2", "0.0567"}, {"kl_pew2", "0.0567"}});
    wykaz(s, 9, "146501_1.0001.15", "", "Zmiana atrybutów / Brak zmian");
    wiersz(s, 9, {{"idd", "146501_1.0001.15"}, {"ofu", "B"}, {"pew", "0.1000"}, {"kl_pew", "0.1000"}, {"nr_dz", "15"},
                  {"ofu2", "B"}, {"pew2", "0.1000"}, {"kl_pew2", "0.1000"}});
    wykaz(s, 11, "146501_1.0001.20", "", "Scalenie działek");
    wiersz(s, 11, {{"idd", "146501_1.0001.20"}, {"ofu", "R"}, {"pew", "0.1000"}, {"kl_pew", "0.1000"}, {"nr_dz", "22"},
                   {"ofu2", "R"}, {"pew2", "0.2000"}, {"kl_pew2", "0.2000"}});
    // Two old parcels become one, so the second row has no new parcel. It is also the only row of
    // this list with a land-register number, which separates "the first row's" from "the first
    // non-empty".
    wiersz(s, 11, {{"idd", "146501_1.0001.21"}, {"kw", "KW/21"}, {"ofu", "R"}, {"pew", "0.1000"}, {"kl_pew", "0.1000"}});
  }
  stan_raportu s;
  kontekst k;
};

TEST_F(tabele_wykazow, unchanged_lists_go_and_the_rest_are_numbered_without_a_gap) {
  wykaz(s, 13, "146501_1.0001.30", "", "Zmiana atrybutów / Brak zmian");  // no rows: dropped too
  // As texts 0.1234 and 0.12340 differ.
  wykaz(s, 14, "146501_1.0001.31", "", "Zmiana atrybutów / Brak zmian");
  wiersz(s, 14, {{"idd", "146501_1.0001.31"}, {"pew", "0.1234"}, {"pew2", "0.12340"}});
  usun_bez_zmian(s);
  EXPECT_EQ(kolumna(s.trap, "id"), (std::vector<std::string>{"7", "11", "14"}));
  // Dropping a list must remove its rows from trap2 as well, or they would be numbered and printed
  // without a list.
  EXPECT_FALSE(s.trap2.locate("id", {kit::value{int64_t{9}}}));
  numeruj_wykazy(s);
  // All rows have to be visible to the check, whatever filter the numbering used.
  s.trap2.set_filtered(false);
  // The number stands only on the first row of a list. Lists 7 and 11 have two rows each and list
  // 14 has one, which gives 1, blank, 2, blank, 3.
  EXPECT_EQ(kolumna(s.trap2, "lp"), (std::vector<std::string>{"1", "", "2", "", "3"}));
}

TEST_F(tabele_wykazow, every_row_of_a_list_describes_the_whole_list) {
  opisy_wykazow(k, s);
  EXPECT_FALSE(s.trap2.filtered());
  s.trap2.set_filter("id=7");
  s.trap2.set_filtered(true);
  for (s.trap2.first(); !s.trap2.eof(); s.trap2.next()) {
    // The short number is the part of the full identifier after its last dot: "146501_1.0001.12/1"
    // gives "12/1".
    EXPECT_EQ(s.trap2.as_text("dz_dot"), "12/1, 12/2");
    EXPECT_EQ(s.trap2.as_text("dz_nowe"), "12/3, 12/4");
    // The areas are those of the new parcels, taken from pew2 in the same order as the numbers.
    EXPECT_EQ(s.trap2.as_text("dz_nowe_pow"), "12/3 o pow. 0.1234, 12/4 o pow. 0.0567");
    EXPECT_EQ(s.trap2.as_text("kw_all"), "AB1C/00000001/2");
    EXPECT_EQ(s.trap2.as_text("idd_all"), "146501_1.0001.12/1");
  }
  // The filter is still switched on, so the new condition takes effect at once; only the cursor
  // has to be set to the first row again.
  s.trap2.set_filter("id=11");
  s.trap2.first();
  // The second row has no new parcel and adds nothing, not even a separator.
  EXPECT_EQ(s.trap2.as_text("dz_nowe"), "22");
  EXPECT_EQ(s.trap2.as_text("kw_all"), "");  // the first row's, not the merged parcel's KW/21
}

TEST_F(tabele_wykazow, rows_are_numbered_in_list_order_and_version_2_gives_each_list_one_kw) {
  dodaj_sort_do_trap2(s, 2);
  std::map<std::string, std::vector<std::string>> kw;
  // The rows are read through the sort index, so the order of the collected texts shows the
  // numbering as well as the values.
  s.trap2.set_index_fields("sort");
  for (s.trap2.first(); !s.trap2.eof(); s.trap2.next())
    kw[s.trap2.as_text("id")].push_back(s.trap2.as_text("sort") + ":" + s.trap2.as_text("kw"));
  EXPECT_EQ(kw["7"], (std::vector<std::string>{"1:AB1C/00000001/2", "2:AB1C/00000001/2"}));
  // A list with no land-register number in any row stays blank; nothing is carried over from the
  // list before it.
  EXPECT_EQ(kw["9"], (std::vector<std::string>{"3:"}));
  EXPECT_EQ(kw["11"], (std::vector<std::string>{"4:KW/21", "5:KW/21"}));  // the first non-empty one
}

TEST_F(tabele_wykazow, pdf_names_and_atlas_parcels) {
  s.trap.first();
  // The name is built from the record under the trap cursor, so the cursor has to be moved for
  // each list. Slashes become underscores, since they would otherwise split the path.
  EXPECT_EQ(plik_pdf_wykazu(k, "/w", s.trap), std::filesystem::path("/w/AB1C_00000001_2_dz_12_1.pdf"));
  // For a division the new number passed in is not used: the list keeps the identifier of the old
  // parcel.
  EXPECT_EQ(idd_atlasu(k, s.trap, "12/3"), "146501_1.0001.12/1");
  s.trap.next();
  EXPECT_EQ(plik_pdf_wykazu(k, "/w", s.trap), std::filesystem::path("/w/_dz_15.pdf"));
  // The prefix comes from the list's own identifier and only the parcel number is replaced:
  // "146501_1.0001.20" with "22" gives "146501_1.0001.22". A full identifier is accepted as it
  // stands.
  s.trap.next();
  // A merger is kept under the merged parcel.
  EXPECT_EQ(idd_atlasu(k, s.trap, "22"), "146501_1.0001.22");
  EXPECT_EQ(idd_atlasu(k, s.trap, "146501_1.0001.22"), "146501_1.0001.22");
}

/// The printing with a stand-in for the report engine: each list prepared is one page whose
/// text names the rows the filter let through.
struct drukarz {
  std::vector<std::string> etykiety;
  std::vector<std::filesystem::path> pdf;
  // Stays at -1 if the progress bar is never started, which differs from the valid maximum of 0.
  int max = -1;
  bool stop_oferowany = false;
  int stop_po = 0;  ///< the user presses "Przerwij" while this list is prepared (1-based)
  int przygotowane = 0;
  bool przerwij = false;

  // The callbacks hold this object by pointer and the tables by reference, so both must outlive
  // the returned value. The tests keep them as locals for the whole printing.
  druk_wykazow druk(stan_raportu& s, int wersja, bool mapa, std::filesystem::path katalog = {}) {
    druk_wykazow d;
    d.wersja = wersja;
    d.mapa_w_szablonie = mapa;
    d.katalog_pdf = std::move(katalog);
    d.przygotuj = [this, &s](kit::report::prepared_document& doc) {
      doc.clear();
      ++przygotowane;
      // The request is raised during the preparation, but it is seen only when the printing asks
      // przerwano, so the list in hand can still be finished.
      if (przygotowane == stop_po) przerwij = true;
      std::string t;
      // The walk sets no filter or order of its own. The text thus records exactly which rows the
      // printing made visible, and in what order.
      for (s.trap2.first(); !s.trap2.eof() && s.trap2.record_count() > 0; s.trap2.next())
        t += s.trap2.as_text("id") + "/" + s.trap2.as_text("sort") + ";";
      auto x = kit::report::report_template::parse(
          "<report format=\"report\"><page/><band kind=\"report-title\" height=\"10\"><text width=\"100\" height=\"10\">" +
          t + "</text></band></report>");
      kit::report::engine e;
      return x && e.prepare(*x, doc, false);
    };
    // Only the path is recorded and success is returned; no PDF is written.
    d.zapisz_pdf = [this](const kit::report::prepared_document&, const std::filesystem::path& p) {
      pdf.push_back(p);
      return true;
    };
    d.postep_start = [this](const std::string&, int m, bool stop) {
      max = m;
      stop_oferowany = stop;
    };
    d.postep_krok = [this](const std::string& e) { etykiety.push_back(e); };
    d.przerwano = [this] { return przerwij; };
    return d;
  }
};

TEST_F(tabele_wykazow, version_0_prints_one_report_per_list_kept_for_the_atlas) {
  test::temp_dir dir;
  drukarz d;
  kit::report::prepared_document suma;
  EXPECT_EQ(drukuj_wykazy(k, s, d.druk(s, 0, false, dir.path()), suma), 3);
  // Nothing follows the slash because version 0 does not number the rows. Each list is a separate
  // text holding its own rows only.
  EXPECT_EQ(suma.texts(), (QStringList{"7/;7/;", "9/;", "11/;11/;"}));
  // The last list is kept under the merged parcel 22, while its PDF below is named after the old
  // parcel 20. The two names follow different rules.
  EXPECT_EQ(kolumna(s.tatlas, "idd"),
            (std::vector<std::string>{"146501_1.0001.12/1", "146501_1.0001.15", "146501_1.0001.22"}));
  s.tatlas.first();
  // The atlas table keeps each report in serialised form, so it is loaded again to show that it
  // holds this list's page alone and not the running total.
  const auto strony = kit::report::prepared_document::load(s.tatlas.as_text("raport"));
  ASSERT_TRUE(strony);
  EXPECT_EQ(strony->texts(), QStringList{"7/;7/;"});
  EXPECT_EQ(d.pdf, (std::vector<std::filesystem::path>{dir / "AB1C_00000001_2_dz_12_1.pdf", dir / "_dz_15.pdf",
                                                       dir / "_dz_20.pdf"}));
  // Without a map picture the bar moves every tenth list and nothing can be stopped.
  EXPECT_EQ(d.max, 0);
  EXPECT_FALSE(d.stop_oferowany);
  EXPECT_TRUE(d.etykiety.empty());
  EXPECT_TRUE(s.trap2.filtered());  // left on the last list
}

TEST_F(tabele_wykazow, with_a_map_picture_each_list_moves_the_bar_and_a_stop_keeps_what_was_made) {
  drukarz d;
  d.stop_po = 2;
  kit::report::prepared_document suma;
  // The stop arrives while list 2 is prepared. That list is still added to the total and to the
  // atlas, and list 3 is never begun.
  EXPECT_EQ(drukuj_wykazy(k, s, d.druk(s, 0, true), suma), 2);
  EXPECT_EQ(suma.page_count(), 2);
  EXPECT_EQ(s.tatlas.record_count(), 2);
  EXPECT_EQ(d.max, 3);
  EXPECT_TRUE(d.stop_oferowany);
  EXPECT_EQ(d.etykiety, (std::vector<std::string>{"Tworzenie raportu (1/3)", "Tworzenie raportu (2/3)"}));
  // Twenty-five lists without a picture: the bar's maximum is 2 and it moves on the 10th and 20th.
  tabele(s);
  // These lists have no rows in trap2, yet each still counts as a printed report.
  for (int i = 1; i <= 25; ++i) wykaz(s, i, "146501_1.0001." + std::to_string(i), "", "Zmiana atrybutów / Brak zmian");
  drukarz e;
  EXPECT_EQ(drukuj_wykazy(k, s, e.druk(s, 0, false), suma), 25);
  EXPECT_EQ(e.max, 2);
  EXPECT_EQ(e.etykiety, (std::vector<std::string>{"Tworzenie raportu (10/25)", "Tworzenie raportu (20/25)"}));
}

TEST_F(tabele_wykazow, versions_1_and_2_print_one_report_over_all_rows_in_list_order) {
  for (int wersja : {1, 2}) {
    SCOPED_TRACE(wersja);
    // Closing the table first makes the check below meaningful: it can be active afterwards only
    // if this run opened it.
    s.tatlas.close();
    drukarz d;
    kit::report::prepared_document suma;
    drukuj_wykazy(k, s, d.druk(s, wersja, false), suma);
    // One text holds all five rows, with sort numbers running on across the lists from 1 to 5
    // instead of starting again in each.
    EXPECT_EQ(suma.texts(), QStringList{"7/1;7/2;9/3;11/4;11/5;"});
    EXPECT_EQ(d.przygotowane, 1);
    EXPECT_FALSE(s.tatlas.active());  // kept only by the per-list version
    EXPECT_FALSE(s.trap2.filtered());
  }
}

}  // namespace
