// The alphabetical list of persons of the protocol: a row per person of every owner and holder
// entry, the protocol's entry numbers and sketch numbers of its parcel in the pair layout and in
// the grouped one, and the rows of one person merged.

#include <gtest/gtest.h>

#include <map>

#include "reports/protokol_ust.h"

namespace {

using namespace dira;
using kit::mem::ftype;

// Checks the alphabetical list of persons without a project or a map. The tests fill trap2 with
// main parcels and trap with pairs by hand, start an empty trap3, add persons to it and let
// zestawienie_alf number, order and merge its rows. That order matters: the entry numbers are
// worked out from the rows of trap and trap2, so both must be complete before zestawienie_alf
// runs. The two merging functions and the lookup of a person's address row are tested directly,
// without that last step.
struct para_t {
  int64_t glowna, id;
  const char* szkic;
};

/// trap2 and trap of hand-made pairs (ids: parcels), trap3 made anew.
void tabele(stan_raportu& s, const std::vector<std::pair<int64_t, const char*>>& glowne,
            const std::vector<para_t>& pary, int prot_ust) {
  // The layout decides how entry numbers are counted later: the tests use 1 for the pair layout
  // and 3 for the grouped one.
  s.prot_ust = prot_ust;
  s.trap2.define({{"id", ftype::int64}, {"nr_szkicu", ftype::memo}});
  s.trap2.create();
  for (const auto& [id, sz] : glowne) {
    s.trap2.append();
    s.trap2.set("id", id);
    s.trap2.set("nr_szkicu", std::string(sz));
    s.trap2.post();
  }
  s.trap.define({{"id", ftype::int64}, {"glowna", ftype::int64}, {"nr_szkicu", ftype::memo}});
  s.trap.create();
  for (const auto& p : pary) {
    s.trap.append();
    s.trap.set("id", p.id);
    s.trap.set("glowna", p.glowna);
    s.trap.set("nr_szkicu", std::string(p.szkic));
    s.trap.post();
  }
}

/// A person (entry `wpis`) on parcel `id` ("P.<id>"), as a main parcel's or a neighbour's.
void osoba(stan_raportu& s, const opcje_prot_ust& o, int64_t wpis, int64_t id, bool glowna,
           const std::string& nazwa = "KOWALSKI JAN") {
  // With no address table passed, the row gets no delivery or meeting data. The identifier ends in
  // the id, so parcel 7 is listed as "P.1.7".
  dodaj_do_zestawienia(s.trap3, o, nullptr, {wpis, nazwa, "1,", glowna, id, "P.1." + std::to_string(id)}, false);
}

std::map<std::string, std::string> lp_osob(stan_raportu& s, const char* pole = "lp") {
  std::map<std::string, std::string> out;
  for (s.trap3.first(); !s.trap3.eof(); s.trap3.next())
    out[s.trap3.as_text("id_os") + "@" + s.trap3.as_text("idd")] = s.trap3.as_text(pole);
  return out;
}

TEST(ZestawienieOsob, EntryNumbersFollowTheLayout) {
  // In the pair layout an entry number is start + pair row - 1, so rows 3 and 7 with start 10 give
  // 12 and 16. The grouped layout counts each main parcel and then its neighbours: with start 5,
  // parcels 1, 2, 3, 4 and 5 get 5 to 9, so parcel 3 gets 7. Sketch numbers come out sorted and
  // distinct in the pair layout, but in first-seen order in the grouped one.
  const struct {
    const char* opis;
    int prot_ust, start;
    bool all_lp;
    std::vector<std::pair<int64_t, const char*>> glowne;
    std::vector<para_t> pary;
    int64_t dzialka;
    bool glowna;
    const char* lp;
    const char* szkice;
  } przypadki[] = {
      {"pairs: a neighbour at rows 3 and 7, start 10", 1, 10, true, {{1, ""}, {2, ""}},
       {{1, 11, "4, "}, {1, 12, ""}, {1, 20, "12, "}, {1, 13, ""}, {1, 14, ""}, {1, 15, ""}, {2, 20, "2, "}}, 20, false,
       "12, 16", "2, 12"},
      {"pairs: a main parcel with three pairs, all numbers", 1, 1, true, {{1, "12, 2, 12, "}},
       {{1, 11, ""}, {1, 12, ""}, {1, 13, ""}}, 1, true, "1, 2, 3", "2, 12"},
      {"pairs: a main parcel with three pairs, the first number", 1, 1, false, {{1, ""}},
       {{1, 11, ""}, {1, 12, ""}, {1, 13, ""}}, 1, true, "1", ""},
      {"grouped, start 5: main parcel A", 3, 5, true, {{1, ""}, {4, ""}}, {{1, 2, ""}, {1, 3, ""}, {4, 5, ""}}, 1, true,
       "5", ""},
      {"grouped, start 5: neighbour C", 3, 5, true, {{1, ""}, {4, ""}}, {{1, 2, ""}, {1, 3, ""}, {4, 5, ""}}, 3, false,
       "7", ""},
      {"grouped, start 5: neighbour E of D", 3, 5, true, {{1, ""}, {4, ""}}, {{1, 2, ""}, {1, 3, ""}, {4, 5, ""}}, 5,
       false, "9", ""},
      {"grouped: sketches in first-seen order", 3, 1, true, {{1, ""}, {4, ""}},
       {{1, 9, "12, "}, {4, 9, "2, "}, {4, 8, "12, "}}, 9, false, "2, 4", "12, 2"},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.opis);
    stan_raportu s;
    tabele(s, p.glowne, p.pary, p.prot_ust);
    opcje_prot_ust o;
    o.lp = p.start;
    // Without all_lp a parcel standing in several pairs gets just its first number, "1" instead of
    // "1, 2, 3".
    o.all_lp = p.all_lp;
    o.grupuj = false;
    nowe_zestawienie(s.trap3, true, 0);
    osoba(s, o, 100, p.dzialka, p.glowna);
    zestawienie_alf(s, o);
    ASSERT_EQ(s.trap3.record_count(), 1);
    s.trap3.first();
    EXPECT_EQ(s.trap3.as_text("lp"), p.lp);
    EXPECT_EQ(s.trap3.as_text("nr_szkicu"), p.szkice);
  }
}

TEST(ZestawienieOsob, RowsOfOnePersonAreMergedAsTheOptionSays) {
  // Parcel 7 is the pair at row 7, parcel 3 the one at row 3 (parcel n at row n).
  std::vector<para_t> pary;
  // All eight pairs share main parcel 100. Only rows 3 and 7 have sketches, chosen so that numeric
  // order (2, 12) differs from row order (12, 2).
  for (int64_t i = 1; i <= 8; ++i) pary.push_back({100, i, i == 3 ? "12, " : i == 7 ? "2, " : ""});
  for (const bool w_dzialce : {false, true}) {
    SCOPED_TRACE(w_dzialce ? "within a parcel" : "across parcels");
    stan_raportu s;
    tabele(s, {{100, ""}}, pary, 1);
    opcje_prot_ust o;
    o.grupuj = !w_dzialce;
    o.grupuj_dz = w_dzialce;
    nowe_zestawienie(s.trap3, true, 1);  // by parcel
    // Parcel 7 is added before parcel 3, so a result of "3, 7" comes from the list's own order and
    // not from the order of adding. The two name lines become two persons, 500_1 and 500_2.
    osoba(s, o, 500, 7, false, "NOWAK ANNA\r\nNOWAK PIOTR");
    osoba(s, o, 500, 3, false, "NOWAK ANNA\r\nNOWAK PIOTR");
    osoba(s, o, 600, 7, false);
    zestawienie_alf(s, o);
    const auto lp = lp_osob(s);
    if (w_dzialce) {
      EXPECT_EQ(lp, (std::map<std::string, std::string>{{"500_1@P.1.3", "3"}, {"500_1@P.1.7", "7"},
                                                          {"500_2@P.1.3", "3"}, {"500_2@P.1.7", "7"},
                                                          {"600_1@P.1.7", "7"}}));
      continue;
    }
    // The first row in the list's order (by parcel: P.1.3) keeps the others.
    EXPECT_EQ(lp, (std::map<std::string, std::string>{{"500_1@P.1.3, P.1.7", "3, 7"}, {"500_2@P.1.3, P.1.7", "3, 7"},
                                                        {"600_1@P.1.7", "7"}}));
    // Sketches merge as texts: parcel 3's "12" comes first because its row is the one kept, and
    // parcel 7's "2" is appended after it.
    EXPECT_EQ(lp_osob(s, "nr_szkicu").at("500_1@P.1.3, P.1.7"), "12, 2");
  }
}

TEST(ZestawienieOsob, MergedListsKeepWholeItems) {
  // Numbers are merged sorted and distinct, and items that are not numbers are dropped; texts keep
  // first-seen order. Blank items vanish from both. "12" with "2" must give two items, which a
  // plain substring search would miss.
  const struct {
    const char *a, *b, *numery, *teksty;
  } przypadki[] = {
      {"12", "2", "2, 12", "12, 2"},
      {"3, 7", "7, 1", "1, 3, 7", "3, 7, 1"},
      {"12, x", "2, , 12", "2, 12", "12, x, 2"},
      {"", "5", "5", "5"},
  };
  for (const auto& p : przypadki) {
    EXPECT_EQ(scal_numery(p.a, p.b), p.numery) << p.a << " + " << p.b;
    EXPECT_EQ(scal_teksty(p.a, p.b), p.teksty) << p.a << " + " << p.b;
  }
}

TEST(ZestawienieOsob, APersonTakesTheZpoAndMeetingOfItsAddressListRow) {
  kit::mem::table tadr;
  tadr.define({{"id_os", ftype::int64}, {"id_os2", ftype::int64}, {"rez1", ftype::text}, {"data", ftype::date_time},
               {"godz", ftype::date_time}});
  tadr.create();
  const struct {
    int64_t os, os2;
    const char* zpo;
    double data, godz;
  } wiersze[] = {{11, 0, "ZPO 1", 46010, 0.4375}, {0, 12, "ZPO 2", 46011, 0}, {13, 0, "ZPO 3", 50, 0}};
  // The second row holds its person in id_os2 only, so a match must look at both id columns. Day
  // 50 lies in 1900 and is expected to print as no date at all.
  for (const auto& w : wiersze) {
    tadr.append();
    tadr.set("id_os", w.os);
    tadr.set("id_os2", w.os2);
    tadr.set("rez1", std::string(w.zpo));
    tadr.set("data", kit::date_time{w.data});
    tadr.set("godz", kit::date_time{w.godz});
    tadr.post();
  }
  stan_raportu s;
  nowe_zestawienie(s.trap3, true, 0);
  opcje_prot_ust o;
  o.idd = false;
  // The ids pair with the name lines by position: A is 11, B is 12, C is 13, and D is 99, which
  // has no address row and so gets empty fields.
  dodaj_do_zestawienia(s.trap3, o, &tadr, {7, "A\r\nB\r\nC\r\nD", "11,12,13,99,", true, 5, "P.1.12/3"}, false);
  ASSERT_EQ(s.trap3.record_count(), 4);
  const struct {
    // The time is printed only when set: 46010 with 0.4375 of a day gives "19.12.2025 10:30",
    // while 46011 with 0 gives the date alone.
    const char *id_os, *zpo, *data;
  } oczek[] = {{"7_1", "ZPO 1", "19.12.2025 10:30"}, {"7_2", "ZPO 2", "20.12.2025"}, {"7_3", "ZPO 3", ""}, {"7_4", "", ""}};
  s.trap3.set_index_name("");
  s.trap3.first();
  for (const auto& w : oczek) {
    EXPECT_EQ(s.trap3.as_text("id_os"), w.id_os);
    EXPECT_EQ(s.trap3.as_text("zpo"), w.zpo) << w.id_os;
    EXPECT_EQ(s.trap3.as_text("data_poczta"), w.data) << w.id_os;
    // With the idd option off the list holds just the parcel number, "12/3" out of "P.1.12/3".
    EXPECT_EQ(s.trap3.as_text("idd"), "12/3");
    EXPECT_EQ(s.trap3.as_int("id_rap2"), 5);
    s.trap3.next();
  }
}

}  // namespace
