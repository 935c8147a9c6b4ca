/*
 * Exercises a vector layer through filter text, box and relation queries, edits, commit and
 * revert, import, field changes and the style chosen for a shape. The grid tests start from a
 * layer filled in SetUp, so expected uids can be worked out by hand, and uids() turns a query into
 * a list that keeps the order of the result. Statement order matters in the editing tests: the
 * first query builds the spatial index, and later edits have to be reflected in it. The last test
 * puts that first query on two threads at once.
 */
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "kit/gis/layer.h"

namespace {

using namespace kit::gis;

// A layer of parcels: one unit square per cell of a 10 x 10 grid, uid = 1 + row * 10 + column.
class parcels : public ::testing::Test {
 protected:
  void SetUp() override {
    // Declaration order fixes the field positions that other tests rely on: kw is 1 and grupa_rej
    // is 2.
    l.add_field("id_obj", field_type::number, 10);
    l.add_field("kw", field_type::text, 30);
    l.add_field("grupa_rej", field_type::text, 10);
    l.add_field("del", field_type::number, 1);
    l.add_field("pow", field_type::floating, 12, 2);
    l.add_field("kolor", field_type::number, 10);
    // Rows run in the outer loop because uids follow creation order. With n = r * 10 + c, uid is n
    // + 1 and id_obj is 100 + n, so id_obj 123 belongs to n = 23, uid 24.
    for (int r = 0; r < 10; ++r)
      for (int c = 0; c < 10; ++c) {
        shape* s = l.create_shape(shape_type::polygon);
        for (point p : {point{double(c), double(r)}, point{c + 1.0, double(r)}, point{c + 1.0, r + 1.0},
                        point{double(c), r + 1.0}, point{double(c), double(r)}})
          s->add_point(p);
        int n = r * 10 + c;
        s->set_field("id_obj", int64_t{100 + n});
        s->set_field("kw", n == 5 ? std::string("AB1C/00001234/5") : n == 6 ? std::string("O'Brien") : std::string("x"));
        // Multiples of 3 in 0..99 number 34, which leaves 66 shapes with G12; the like and
        // equality rows count on this split.
        s->set_field("grupa_rej", n % 3 == 0 ? std::string("G7.2x") : std::string("G12"));
        // Even n leaves del unset instead of writing 0, so the del<>1 row also proves that a field
        // without a value counts as different from 1.
        if (n % 2) s->set_field("del", int64_t{1});
        s->set_field("pow", n * 0.5);
        // A single shape, uid 8, gets the odd value, which is why kolor<>536870911 must return 99
        // shapes.
        s->set_field("kolor", int64_t{n == 7 ? 536870911 : 255});
      }
  }
  // Keeps the order of the query result and does not sort, so comparisons against a list also
  // check uid order.
  std::vector<int64_t> uids(const shape_query& q) {
    std::vector<int64_t> out;
    for (shape* s : l.query(q)) out.push_back(s->uid());
    return out;
  }
  vector_layer l;
};

TEST_F(parcels, filter_grammar) {
  // The GIS_SELECTED rows below depend on these two: 2 shapes selected, 98 not.
  l.get_shape(3)->set_selected(true);
  l.get_shape(9)->set_selected(true);
  struct row {
    const char* where;
    std::vector<int64_t> expected;  // empty with count < 0: many
    int count = -1;
  };
  // The rows pin the grammar. Field names and like patterns ignore case, while = on text respects
  // it. A doubled quote stands for one quote, and "and" binds tighter than "or": without
  // parentheses uid 1 matches although its del is unset, with them just uid 2 is left. An unknown
  // field makes a comparison false, so its negation matches all 100 shapes.
  const row rows[] = {
      {"id_obj=123", {24}},
      {"ID_obj=123", {24}},
      {"ID_OBJ = 123", {24}},
      {"kw='AB1C/00001234/5'", {6}},
      {"kw='O''Brien'", {7}},
      {"del<>1", {}, 50},
      {"del=1", {}, 50},
      {"GIS_SELECTED=True", {3, 9}},
      {"gis_selected=false", {}, 98},
      {"grupa_rej like '%7.2%'", {}, 34},
      {"grupa_rej like '%7.2X'", {}, 34},
      {"grupa_rej like 'g1_'", {}, 66},
      {"grupa_rej like 'G1'", {}, 0},
      {"grupa_rej='G12'", {}, 66},
      {"grupa_rej='g12'", {}, 0},
      {"kolor<>536870911", {}, 99},
      {"id_obj>=195", {96, 97, 98, 99, 100}},
      {"id_obj<102 or id_obj>198", {1, 2, 100}},
      {"id_obj<105 and not id_obj<103", {4, 5}},
      {"id_obj=100 or id_obj=101 and del=1", {1, 2}},
      {"(id_obj=100 or id_obj=101) and del=1", {2}},
      {"pow>49", {100}},
      {"pow=1.5", {4}},
      {"missing=1", {}, 0},
      {"not missing=1", {}, 100},
      {"", {}, 100},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.where);
    auto got = uids({.where = r.where});
    // Rows with a count compare the size alone; the others compare the whole uid list.
    if (r.count >= 0)
      EXPECT_EQ(static_cast<int>(got.size()), r.count);
    else
      EXPECT_EQ(got, r.expected);
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
  }
}

TEST_F(parcels, bad_filters_are_refused) {
  for (const char* bad : {"id_obj=", "id_obj 12", "(id_obj=1", "kw='open", "id_obj=1 and", "like 'x'", "a=1 b=2"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(filter::parse(bad));
    // A filter that does not parse must select nothing. Treating it like the empty filter would
    // return the full layer.
    EXPECT_TRUE(l.query({.where = bad}).empty());
  }
}

TEST_F(parcels, query_by_box_and_relation_in_uid_order) {
  // the box touches the cells around the point (2, 2): touching counts
  EXPECT_EQ(uids({.box = extent{2, 2, 2, 2}}), (std::vector<int64_t>{12, 13, 22, 23}));
  // The box overlaps uids 23 and 24; the filter then removes 24, whose id_obj is 123, so both
  // conditions have to hold.
  EXPECT_EQ(uids({.box = extent{2.5, 2.5, 3.5, 2.6}, .where = "id_obj<>123"}), (std::vector<int64_t>{23}));
  auto probe = shape::from_wkt("POLYGON ((0.5 0.5, 1.5 0.5, 1.5 1.5, 0.5 1.5, 0.5 0.5))");
  // The probe runs from 0.5 to 1.5 on both axes and so overlaps the four cells around (1, 1).
  EXPECT_EQ(uids({.relation_shape = probe.get()}), (std::vector<int64_t>{1, 2, 11, 12}));
  // cells that only touch the unit square (0..1, 0..1)
  auto cell = shape::from_wkt("POLYGON ((0 0, 1 0, 1 1, 0 1, 0 0))");
  // The pattern drops uid 1, the cell equal to the shape itself, and keeps the neighbours that
  // share an edge or the corner (1, 1).
  EXPECT_EQ(uids({.relation_shape = cell.get(), .pattern = "F***T"}), (std::vector<int64_t>{2, 11, 12}));
  // find_first / find_next walk the same order
  shape_query q{.box = extent{0, 0, 1, 1}};
  std::vector<int64_t> walked;
  // find_next takes no query, so it continues the walk that find_first started on the layer.
  for (shape* s = l.find_first(q); s; s = l.find_next()) walked.push_back(s->uid());
  EXPECT_EQ(walked, uids(q));
}

TEST_F(parcels, index_follows_adds_deletes_and_moves) {
  extent corner{0.2, 0.2, 0.8, 0.8};
  EXPECT_EQ(uids({.box = corner}), (std::vector<int64_t>{1}));  // builds the index
  ASSERT_TRUE(l.delete_shape(1));
  // Deleting the same uid again reports false.
  EXPECT_FALSE(l.delete_shape(1));
  EXPECT_TRUE(uids({.box = corner}).empty());
  // move cell 100 into the corner; the old place is empty afterwards
  l.get_shape(100)->transform({0, 0}, affine{1, 0, 0, 1, -9, -9});
  // Cell 100 covered 9..10 on both axes, so the shift by -9 puts it on 0..1, where uid 1 used to
  // be.
  EXPECT_EQ(uids({.box = corner}), (std::vector<int64_t>{100}));
  EXPECT_TRUE(uids({.box = extent{9.2, 9.2, 9.8, 9.8}}).empty());
  // a new shape gets the next uid (deleted ones are never reused) and is found at once
  auto p = shape::from_wkt("POINT (0.5 0.5)");
  shape* added = l.add_shape(*p);
  EXPECT_EQ(added->uid(), 101);
  EXPECT_EQ(uids({.box = corner}), (std::vector<int64_t>{100, 101}));
  // 100 shapes, less the deleted one, plus the new point.
  EXPECT_EQ(l.count(), 100u);
  EXPECT_EQ(l.locate({0.5, 0.5}, 0.001)->uid(), 100);  // inside the polygon: distance 0, lowest uid wins
  // The point lies 0.003 above the top edge of uid 96 (row 9, column 5), within the tolerance of
  // 0.005; at 10.01 the gap is 0.01 and nothing is found.
  EXPECT_EQ(l.locate({5.5, 10.003}, 0.005)->uid(), 96);
  EXPECT_EQ(l.locate({5.5, 10.01}, 0.005), nullptr);
}

// Compares the indexed query with a plain scan over all shapes after each batch of deletes, moves
// and adds.
TEST(gis_layer, index_stays_right_under_random_edits) {
  vector_layer l;
  // The fixed seed repeats the same generator sequence on each run, so a failing round can be
  // reproduced.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> coord(0, 1000);
  auto square = [&](double x, double y) {
    auto s = std::make_unique<shape>(shape_type::polygon);
    for (point p : {point{x, y}, point{x + 5, y}, point{x + 5, y + 5}, point{x, y + 5}}) s->add_point(p);
    return s;
  };
  for (int i = 0; i < 3000; ++i) l.add_shape(*square(coord(rng), coord(rng)));
  for (int round = 0; round < 20; ++round) {
    for (int k = 0; k < 150; ++k) {
      // Picks from the first 3000 uids, some of which earlier rounds have deleted, hence the null
      // check on the next line.
      int64_t uid = 1 + rng() % 3000;
      if (shape* s = l.get_shape(uid)) {
        // About one pick in three deletes; the rest move the square by up to 500 either way, which
        // can carry it outside the 0..1000 area.
        if (rng() % 3 == 0)
          l.delete_shape(uid);
        else
          s->transform({0, 0}, affine{1, 0, 0, 1, coord(rng) - 500, coord(rng) - 500});
      }
    }
    for (int k = 0; k < 50; ++k) l.add_shape(*square(coord(rng), coord(rng)));
    extent box{coord(rng), coord(rng), 0, 0};
    box.xmax = box.xmin + 100;
    box.ymax = box.ymin + 100;
    // The squares are axis-aligned, so testing their bounds gives the exact answer. The lists are
    // compared as they come, so the scan and the query must agree on order too.
    std::vector<int64_t> brute;
    l.for_each([&](const shape& s) {
      if (s.bounds().meets(box)) brute.push_back(s.uid());
    });
    std::vector<int64_t> got;
    for (shape* s : l.query({.box = box})) got.push_back(s->uid());
    ASSERT_EQ(got, brute) << "round " << round;
  }
}

TEST_F(parcels, selection_commit_revert_and_import) {
  l.get_shape(5)->set_selected(true);
  l.get_shape(2)->set_selected(true);
  // Selected in the order 5, 2 but reported by uid.
  EXPECT_EQ(l.selected_uids(), (std::vector<int64_t>{2, 5}));
  l.deselect_all();
  EXPECT_TRUE(l.selected_uids().empty());

  // Sets the state that revert_shapes returns to; the delete, the field change and the new point
  // after it must all be undone.
  l.commit();
  l.delete_shape(3);
  l.get_shape(4)->set_field("kw", std::string("changed"));
  l.create_shape(shape_type::point);
  l.revert_shapes();
  EXPECT_EQ(l.count(), 100u);
  ASSERT_TRUE(l.get_shape(3));
  EXPECT_EQ(std::get<std::string>(l.get_shape(4)->get_field("kw")), "x");
  EXPECT_FALSE(l.get_shape(101));
  EXPECT_EQ(l.create_shape(shape_type::point)->uid(), 102);  // 101 was given out before the revert

  vector_layer dst;
  // The box touches cells 1 to 4, the last one just along x = 3, and del=1 keeps uids 2 and 4.
  ASSERT_TRUE(dst.import_layer(l, extent{0, 0, 3, 0.5}, shape_filter::of({shape_type::polygon}), "del=1"));
  EXPECT_EQ(dst.count(), 2u);  // cells 2 and 4 of the first row
  EXPECT_EQ(dst.find_field("GRUPA_REJ"), 2);
  // Imported shapes are numbered afresh: uid 1 here is source uid 2, which carries id_obj 101.
  EXPECT_EQ(std::get<int64_t>(dst.get_shape(1)->get_field("id_obj")), 101);
  EXPECT_FALSE(dst.import_layer(l, extent{}, {}, "bad ="));
}

TEST_F(parcels, fields_rename_and_delete) {
  EXPECT_EQ(l.add_field("KW", field_type::number, 5), 1);  // existing name kept
  EXPECT_EQ(l.fields()[1].type, field_type::text);
  EXPECT_TRUE(l.rename_field("kw", "ksiega", 40));
  // Renaming onto a name already in use is refused.
  EXPECT_FALSE(l.rename_field("ksiega", "id_obj", 40));
  EXPECT_EQ(std::get<std::string>(l.get_shape(6)->get_field("KSIEGA")), "AB1C/00001234/5");
  EXPECT_TRUE(l.delete_field("ksiega"));
  // Removing field 1 must not make later fields read a neighbour's value.
  EXPECT_EQ(std::get<std::string>(l.get_shape(1)->get_field("grupa_rej")), "G7.2x");
  // A shape inside a layer accepts just the declared fields.
  EXPECT_FALSE(l.get_shape(1)->set_field("new_field", int64_t{1}));
  EXPECT_EQ(l.bounds(), (extent{0, 0, 10, 10}));
}

TEST(gis_layer, params_as_drawn_takes_the_last_matching_section) {
  vector_layer l;
  l.add_field("kolor", field_type::number, 10);
  l.add_field("rozmiar", field_type::number, 10);
  shape* s = l.create_shape(shape_type::line);
  s->add_point({0, 0});
  s->add_point({1, 0});
  s->set_field("kolor", int64_t{0x0000FF});
  s->set_field("rozmiar", int64_t{30});
  section& base = l.params().at(0);
  base.line.style.set_text("CODE:&FOR(100%)LINE(57T)MOVE(57T 0)END()");
  base.line.width.set_text("FIELD:rozmiar:1 twips");
  section& colour = l.params().add();
  // Skips shapes carrying this one value, which then fall back to the base section.
  colour.query = "kolor<>536870911";
  colour.line.color.set_text("FIELD:kolor");
  colour.line.width.set_text("SIZE:50 cm");
  colour.line.style.set_text("CODE:&FOR(100%)LINE(57T)MOVE(57T 0)END()");
  auto d = l.params_as_drawn(*s, 500);
  // The field holds red in its lowest byte, so 0x0000FF becomes opaque red in ARGB order.
  EXPECT_EQ(d.line_color, 0xFFFF0000u);
  EXPECT_NEAR(d.line_width_twips, 1440 / 25.4, 1e-6);  // 0.5 m at 1:500 is 1 mm
  EXPECT_NE(d.line_style.find("57T"), std::string::npos);
  s->set_field("kolor", int64_t{536870911});
  d = l.params_as_drawn(*s, 500);
  // The second section no longer matches, so the width comes from rozmiar: 30 times 1 twip.
  EXPECT_NEAR(d.line_width_twips, 30, 1e-9);
  EXPECT_EQ(d.line_width, "FIELD:rozmiar:1 twips");
}


// The viewer draws on a thread of its own while the main thread asks the same layer: the first
// question of each builds the index, which two threads did at once (a level's buffer was lost).
TEST(layer_threads, the_first_questions_of_two_threads_at_once_find_the_same_cells) {
  for (int round = 0; round < 200; ++round) {
    // A new layer per round is essential, since the index is built just once, by the first query;
    // repeating gives the threads many chances to collide.
    vector_layer l;
    for (int r = 0; r < 10; ++r)
      for (int c = 0; c < 10; ++c) {
        shape* s = l.create_shape(shape_type::polygon);
        for (point p : {point{double(c), double(r)}, point{c + 1.0, double(r)}, point{c + 1.0, r + 1.0},
                        point{double(c), r + 1.0}, point{double(c), double(r)}})
          s->add_point(p);
      }
    // cells (0..2) x (0..2) by hand: uids 1-3, 11-13, 21-23
    const shape_query q{.box = extent{0.2, 0.2, 2.8, 2.8}};
    size_t a = 0, b = 0;
    std::thread t([&] { a = l.query(q).size(); });
    b = l.query(q).size();
    // The join must come before a is read, as the other thread writes it.
    t.join();
    ASSERT_EQ(a, 9u) << round;
    ASSERT_EQ(b, 9u) << round;
  }
}

}  // namespace
