// A second file read beside the open project: nothing of it changes, nothing is locked
// for longer than a read, and what is no file of the model is refused by its cause.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/db/store.h"
#include "support/test_support.h"

namespace kit::db {
namespace {

model obj_model() {
  model m;
  m.tables.push_back({"Obj",
                      {{"Created", col_type::create_stamp},
                       {"Time", col_type::mod_stamp},
                       {"Typ", col_type::text, "SYSTEMNOCASE"},
                       {"Tag", col_type::int32}},
                      {"Typ"}});
  m.tables.push_back({"Dok", {{"Nazwa", col_type::text}, {"Dok", col_type::blob}}, {}});
  return m;
}

class ReadOnlyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = store::open(file, obj_model());
    ASSERT_TRUE(s.has_value()) << s.error().text;
    for (const char* typ : {"EGB_DzialkaEwidencyjna", "EGB_Budynek"}) {
      record r = (*s)->new_record("Obj");
      r["Typ"] = std::string(typ);
      r["Tag"] = int64_t{7};
      ASSERT_GT((*s)->add("Obj", r), 0);
    }
  }
  dira::test::temp_dir dir;
  std::filesystem::path file = dir / "b.kk5";
};

TEST_F(ReadOnlyTest, ReadsWithoutChangingAByteAndRefusesEveryWrite) {
  const std::string before = dira::test::read_file(file);
  ASSERT_FALSE(before.empty());
  {
    auto ro = store::open_read_only(file, obj_model());
    ASSERT_TRUE(ro.has_value()) << ro.error().text;
    store& b = **ro;
    EXPECT_TRUE(b.db().read_only());
    const auto rows = b.execute_list("select Typ from Obj order by ID");
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->rows.size(), 2u);
    EXPECT_EQ(std::get<std::string>(rows->rows[1][0]), "EGB_Budynek");

    // Each way of writing fails and says why; none leaves a trace.
    record r = b.new_record("Obj");
    r["Typ"] = std::string("EGB_Budynek");
    EXPECT_EQ(b.add("Obj", r), 0);
    EXPECT_NE(b.db().last_error().find("readonly"), std::string::npos) << b.db().last_error();
    auto first = b.retrieve("Obj", 1);
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(b.update_field("Obj", 1, "Tag", int64_t{8}));
    EXPECT_FALSE(b.remove("Obj", 2));
    EXPECT_FALSE(b.execute("create table Nowa(x)"));
    {
      auto tx = b.db().begin();
      EXPECT_FALSE(b.execute("update Obj set Tag=9"));
    }
    const auto tags = b.execute_list("select count(*) from Obj where Tag=7");
    ASSERT_TRUE(tags.has_value());
    EXPECT_EQ(tags->rows.at(0).at(0), value(int64_t{2}));
  }
  EXPECT_EQ(dira::test::read_file(file), before);
  EXPECT_FALSE(std::filesystem::exists(dir / "b.kk5-journal"));
}

// The file's own program may have it open: the reader holds no lock between its reads,
// and a file its program holds locked for itself is told apart from a broken one.
TEST_F(ReadOnlyTest, HoldsNoLockAndTellsALockedFile) {
  auto ro = store::open_read_only(file, obj_model());
  ASSERT_TRUE(ro.has_value()) << ro.error().text;
  ASSERT_TRUE((*ro)->retrieve("Obj", 1).has_value());
  {
    auto owner = connection::open(file, {.create = false, .exclusive = true});
    ASSERT_TRUE(owner.has_value()) << owner.error().text;
    ASSERT_TRUE((*owner)->exec("update Obj set Tag=8 where ID=1")) << (*owner)->last_error();
    // Exclusive mode keeps the lock taken by that write until the connection closes.
    auto late = store::open_read_only(file, obj_model());
    ASSERT_FALSE(late.has_value());
    EXPECT_EQ(read_only_refusal_of(late.error()), read_only_refusal::busy) << late.error().text;
  }
  EXPECT_EQ((*ro)->one_field_value("Obj", "Tag", "ID=1", {}), value(int64_t{8}));
}

// What is no file of the model is refused, named by its cause, and left as it was: no
// file made where there was none, no table or column added to an older one.
TEST_F(ReadOnlyTest, RefusesWhatIsNoFileOfTheModel) {
  model extra = obj_model();
  extra.tables.push_back({"Adr", {{"Nazwa", col_type::text}}, {}});
  model wider = obj_model();
  wider.tables[0].columns.push_back({"GML_Id", col_type::text});
  dira::test::write_file(dir / "tekst.kk5", "To nie jest baza danych, tylko tekst.\n");
  dira::test::write_file(dir / "pusty.kk5", "");
  struct row {
    std::filesystem::path plik;
    model m;
    read_only_refusal why;
    std::string named;
  };
  const std::vector<row> rows = {
      {dir / "brak.kk5", obj_model(), read_only_refusal::missing, ""},
      {dir.path(), obj_model(), read_only_refusal::missing, ""},
      {dir / "tekst.kk5", obj_model(), read_only_refusal::not_database, ""},
      {dir / "pusty.kk5", obj_model(), read_only_refusal::not_model, "Obj, Dok"},
      {file, extra, read_only_refusal::not_model, "lacks Adr"},
      {file, wider, read_only_refusal::not_model, "lacks Obj.GML_Id"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.plik.string() + " " + r.named);
    const bool existed = std::filesystem::exists(r.plik);
    const std::string before = existed ? dira::test::read_file(r.plik) : "";
    auto o = store::open_read_only(r.plik, r.m);
    ASSERT_FALSE(o.has_value());
    EXPECT_EQ(read_only_refusal_of(o.error()), r.why) << o.error().text;
    EXPECT_NE(o.error().text.find(r.named), std::string::npos) << o.error().text;
    EXPECT_EQ(std::filesystem::exists(r.plik), existed);
    if (existed && !std::filesystem::is_directory(r.plik)) EXPECT_EQ(dira::test::read_file(r.plik), before);
  }
}

}  // namespace
}  // namespace kit::db
