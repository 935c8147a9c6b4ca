/*
 * Pins how parcel and point identifiers are cut into parts and turned into sort keys. A key here
 * is three fields of 20 characters set end to end, so a plain string comparison puts numbers in
 * numeric order. The expected keys are built with the two padding helpers, and the last test
 * checks the resulting order on whole comma lists.
 */
#include "common/identyfikatory.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace dira;

// Right-aligns a field. The text must not exceed 20 bytes: the unsigned subtraction would wrap and
// the string constructor would throw.
std::string r20(const std::string& s) { return std::string(20 - s.size(), ' ') + s; }
// Left-aligns a field, as the last field of a point key needs when it holds letters.
std::string l20(const std::string& s) { return s + std::string(20 - s.size(), ' '); }

TEST(identyfikatory, id_dz_czesc_by_mode) {
  struct row {
    const char* name;
    const char* id;
    czesc_id mode;
    bool sheet_flag;
    const char* expected;
  };
  // The flag matters for the number mode on an identifier with a sheet: "123/4" becomes
  // "AR_1.123/4". Without a sheet the same flag changes nothing.
  const row rows[] = {
      {"sheet prefix", "146501_1.0001.AR_1.123/4", czesc_id::prefiks, false, "146501_1.0001.AR_1."},
      {"sheet number, flag off", "146501_1.0001.AR_1.123/4", czesc_id::numer, false, "123/4"},
      {"sheet number, flag on", "146501_1.0001.AR_1.123/4", czesc_id::numer, true, "AR_1.123/4"},
      {"sheet precinct and number", "146501_1.0001.AR_1.123/4", czesc_id::obreb_i_numer, false, "0001.AR_1.123/4"},
      {"sheet precinct, flag plays no role", "146501_1.0001.AR_1.123/4", czesc_id::obreb_i_numer, true, "0001.AR_1.123/4"},
      {"number", "146501_1.0001.123/4", czesc_id::numer, true, "123/4"},
      {"precinct and number", "146501_1.0001.123/4", czesc_id::obreb_i_numer, false, "0001.123/4"},
      {"unchanged", "146501_1.0001.123/4", czesc_id::calosc, false, "146501_1.0001.123/4"},
      {"one dot, mode 2", "0001.12", czesc_id::numer, false, "12"},
      {"one dot, mode 3 takes after the first dot", "0001.12", czesc_id::obreb_i_numer, false, "12"},
      {"no dot, mode 1", "123", czesc_id::prefiks, false, "123"},
      {"no dot, mode 2", "123", czesc_id::numer, false, "123"},
      {"no dot, mode 3", "123", czesc_id::obreb_i_numer, false, "123"},
      {"empty", "", czesc_id::numer, false, ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(id_dz_czesc(r.id, r.mode, r.sheet_flag), r.expected);
  }
}

TEST(identyfikatory, klucz_sort_dz_fields) {
  EXPECT_EQ(klucz_sort_dz("146501_1.0001.12/3"), r20("146501_1.0001") + r20("12") + r20("3"));
  EXPECT_EQ(klucz_sort_dz(""), std::string(60, ' '));
  EXPECT_EQ(klucz_sort_dz("12/3/9"), r20("") + r20("12") + r20("3"));  // past the second "/" dropped
  // The cut is at the last dot, so "a.b" stays whole as the first field.
  EXPECT_EQ(klucz_sort_dz("a.b.7"), r20("a.b") + r20("7") + r20(""));
  EXPECT_EQ(klucz_sort_dz("0001.12G"), r20("0001") + r20("12G") + r20(""));

  struct order {
    const char* before;
    const char* after;
  };
  // Padding on the left makes these hold: "2" has a blank where "10" has its "1", and a blank
  // sorts below a digit. The blank third field likewise puts "12" before "12/1".
  for (const order& o : {order{"0001.2", "0001.10"}, order{"0001.12", "0001.12/1"}, order{"0001.12/2", "0001.12/10"},
                         order{"0001.99", "0002.1"}}) {
    SCOPED_TRACE(std::string(o.before) + " < " + o.after);
    EXPECT_LT(klucz_sort_dz(o.before), klucz_sort_dz(o.after));
  }
}

TEST(identyfikatory, klucz_sort_idd_ignores_g_and_reads_hash_keys) {
  EXPECT_EQ(klucz_sort_idd("12G"), klucz_sort_idd("12"));
  EXPECT_EQ(klucz_sort_idd("G12/G3"), klucz_sort_dz("12/3"));
  EXPECT_EQ(klucz_sort_idd("0001.12"), klucz_sort_dz("0001.12"));
  // "#" + kind + five characters of unit, then the parcel key itself.
  EXPECT_EQ(klucz_sort_idd("#D14650AR_1.12/3"), r20("14650DAR_1") + r20("12") + r20("3"));
  // The kind letter moves behind the unit, so such keys group by unit first. The remaining "12"
  // has no dot and adds nothing to the first field.
  EXPECT_EQ(klucz_sort_idd("#D1465012"), r20("14650D") + r20("12") + r20(""));
  EXPECT_EQ(klucz_sort_idd("#"), r20("") + r20("") + r20(""));
}

TEST(identyfikatory, klucz_sort_pkt_examples_and_order) {
  EXPECT_EQ(klucz_sort_pkt("12"), r20("") + r20("12") + l20(""));
  EXPECT_EQ(klucz_sort_pkt("P12a"), r20("P") + r20("12") + l20("a"));
  // The underscore shifts the fields: "ABC" goes to the middle and "12" is right-aligned in the
  // last one.
  EXPECT_EQ(klucz_sort_pkt("ABC_12"), r20("") + r20("ABC") + r20("12"));
  EXPECT_EQ(klucz_sort_pkt(""), std::string(60, ' '));
  EXPECT_LT(klucz_sort_pkt("P2"), klucz_sort_pkt("P10"));
  EXPECT_LT(klucz_sort_pkt("P10"), klucz_sort_pkt("P10a"));
}

TEST(identyfikatory, sortuj_nr_dz_txt) {
  struct row {
    const char* list;
    const char* expected;
  };
  // Repeats are dropped by text and not by key: "12,12" gives one item, while "12G" and "12" share
  // a key and both stay.
  const row rows[] = {
      {"12, 2, 1/3, 112,", "1/3, 2, 12, 112"},
      {"12,12", "12"},
      {"   ", ""},
      {"12G, 12, 3", "3, 12G, 12"},  // equal keys keep their order
      {"0001.10,0001.2", "0001.2, 0001.10"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.list);
    EXPECT_EQ(sortuj_nr_dz_txt(r.list), r.expected);
  }
}

}  // namespace
