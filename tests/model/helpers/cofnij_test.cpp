/*
 * Exercises the undo log, in which snapshots of Obj rows are gathered in a group and written
 * together to the table Undo. The order is undo_start, then undo_dodaj or undo_dodaj_opis for an
 * object before it changes, then undo_wyslij. The group lives in a dira::cofanie object held by
 * the caller, so separate holders do not disturb each other. undo_start reports on the group that
 * was open before it, not on the new one, which is why a first start is expected to return
 * brak_grupy.
 */
#include "model/cofnij.h"

#include "kit/json/iso8601.h"
#include "maly_projekt.h"
#include "support/odmowa_zapisu.h"

namespace {

using dira::wynik_cofania;

class cofnij : public dira::test::maly_projekt {
 protected:
  dira::cofanie u;  ///< the test's open group
  // UndoId holds the id of the object, not of the snapshot. Sorting by the table's own id gives
  // the order of writing, and the tests use the columns by position: 0 UndoId, 1 UndoNazwa, 2
  // UndoGrupa, 3 UndoTyp.
  kit::db::result_table snapshots() {
    return *m_db->execute_list("select UndoId, UndoNazwa, UndoGrupa, UndoTyp from Undo order by id");
  }
};

TEST_F(cofnij, an_edit_is_undone_exactly) {
  // The record mixes text, numbers, flags, a date and encoded arrays, so that each kind of column
  // has to survive the way to Undo and back.
  auto r = m_db->new_record("Obj");
  r["Typ"] = std::string("EGB_DzialkaEwidencyjna");
  r["Layer"] = std::string("dz");
  r["Visible"] = true;
  r["Attr"] = std::string(R"({"idDzialki":"12/3","numerKW":"AB1"})");
  r["Links"] = std::string(R"({"punktGranicyDzialki":["P1","P2"]})");
  r["X"] = kit::db::encode(std::vector<double>{1e20, 1, 10.5, 11, 10.5});
  r["Y"] = kit::db::encode(std::vector<double>{1e20, 1, 20.25, 21, 20.25});
  r["Idp"] = kit::db::encode(std::vector<int32_t>{1, 2});
  r["GML_Id"] = std::string("PL.1_dz");
  r["Kolor"] = int64_t{255};
  r["Angle"] = 0.5;
  r["Bold"] = true;
  r["Redakcja"] = int64_t{0};
  r["startObiekt"] = *kit::json::parse_iso8601("2021-05-01T10:00:00");
  r["Dira"] = int64_t{0};
  const int64_t id = m_db->add("Obj", r);
  // Read back from the database, so that the final comparison sets one stored row against another.
  const auto przed = wiersz("Obj", id);

  ASSERT_EQ(dira::undo_start(u, *m_db, "Edycja"), wynik_cofania::brak_grupy);
  ASSERT_TRUE(dira::undo_dodaj(u, *m_db, id));
  ASSERT_EQ(dira::undo_wyslij(u, m_db.get()), wynik_cofania::zapisana);

  // Some columns get a new value and some become null; the restore has to bring back both.
  auto zmieniony = przed;
  zmieniony["Attr"] = std::string(R"({"idDzialki":"12/4"})");
  zmieniony["X"] = kit::db::encode(std::vector<double>{1e20, 0, 1});
  zmieniony["Kolor"] = kit::value{};
  zmieniony["Bold"] = false;
  zmieniony["Redakcja"] = kit::value{};
  zmieniony["startObiekt"] = kit::value{};
  ASSERT_TRUE(m_db->update("Obj", zmieniony));

  // Replaying the snapshot as the map frame does: every object column but the stamps.
  const auto snapshot = m_db->retrieve("Undo", "UndoId=?", {id});
  // The snapshot is found by the object's id, and only one was written for it, so there is no
  // choice between versions.
  ASSERT_TRUE(snapshot.has_value());
  auto przywrocony = wiersz("Obj", id);
  for (const auto& c : przywrocony.def->columns) {
    if (c.name == "Created" || c.name == "Time") continue;
    przywrocony[c.name] = (*snapshot)[c.name];
  }
  ASSERT_TRUE(m_db->update("Obj", przywrocony));

  const auto po = wiersz("Obj", id);
  for (const auto& c : po.def->columns) {
    // Created is compared here although the replay skipped it: the row was updated in place and
    // must still carry its first value.
    if (c.name == "Time") continue;
    SCOPED_TRACE(c.name);
    EXPECT_EQ(po[c.name], przed[c.name]);
  }
}

TEST_F(cofnij, snapshots_carry_the_group_and_the_object_keys) {
  const int64_t dz = obiekt("EGB_DzialkaEwidencyjna", R"({"idDzialki":"146101_1.0001.12/3"})");
  // Has attributes but no idDzialki, so its description is the bare name of the operation.
  const int64_t dz_bez = obiekt("EGB_DzialkaEwidencyjna", R"({"numerKW":"x"})");
  const int64_t bud = obiekt("EGB_Budynek", R"({"idBudynku":"B.1"})");
  const int64_t uz = obiekt("EGB_KonturUzytkuGruntowego", R"({"OFU":"Bz"})");
  const int64_t kl = obiekt("EGB_KonturKlasyfikacyjny", R"({"OZU":"R","OZK":"IIIa"})");
  const int64_t inny = obiekt("Punkty", R"({"Numer":"7"})");

  ASSERT_EQ(dira::undo_start(u, *m_db, "Przesunięcie"), wynik_cofania::brak_grupy);
  const std::string grupa = dira::undo_grupa(u);
  // 32 hex digits and 4 hyphens, the length of a GUID without braces.
  EXPECT_EQ(grupa.size(), 36u);
  // undo_dodaj_opis adds the object's key to the group name: idDzialki, idBudynku, OFU, or OZU and
  // OZK joined, so R and IIIa give RIIIa. Plain undo_dodaj below uses the name alone.
  for (int64_t id : {dz, dz_bez, bud, uz, kl, inny}) EXPECT_TRUE(dira::undo_dodaj_opis(u, *m_db, id));
  EXPECT_TRUE(dira::undo_dodaj(u, *m_db, dz));
  EXPECT_FALSE(dira::undo_dodaj(u, *m_db, 9999));  // no such row: nothing added
  ASSERT_EQ(dira::undo_wyslij(u, m_db.get()), wynik_cofania::zapisana);

  const auto t = snapshots();
  // In the order of the calls. The plot dz appears twice, as adding an object again makes a second
  // snapshot instead of replacing the first.
  const std::vector<std::pair<int64_t, std::string>> expected{
      {dz, "Przesunięcie 146101_1.0001.12/3"}, {dz_bez, "Przesunięcie"}, {bud, "Przesunięcie B.1"},
      {uz, "Przesunięcie Bz"}, {kl, "Przesunięcie RIIIa"}, {inny, "Przesunięcie"}, {dz, "Przesunięcie"}};
  // Seven rows from eight calls: the one for id 9999 left nothing. The size is asserted because
  // the loop indexes the rows.
  ASSERT_EQ(t.rows.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].second);
    EXPECT_EQ(t.rows[i][0], kit::value(expected[i].first));
    EXPECT_EQ(kit::to_text(t.rows[i][1]), expected[i].second);
    EXPECT_EQ(kit::to_text(t.rows[i][2]), grupa);
    EXPECT_EQ(t.rows[i][3], kit::value(int64_t{0}));
  }
}

TEST_F(cofnij, groups_get_their_own_keys_and_an_empty_group_is_fine) {
  ASSERT_EQ(dira::undo_start(u, *m_db, "A"), wynik_cofania::brak_grupy);
  const std::string a = dira::undo_grupa(u);
  // A group with no snapshots still counts as written, though no row reaches Undo.
  EXPECT_EQ(dira::undo_wyslij(u, m_db.get()), wynik_cofania::zapisana);
  ASSERT_EQ(dira::undo_start(u, *m_db, "B"), wynik_cofania::brak_grupy);
  EXPECT_NE(dira::undo_grupa(u), a);
  EXPECT_EQ(dira::undo_wyslij(u, m_db.get()), wynik_cofania::zapisana);
  EXPECT_TRUE(snapshots().rows.empty());
  // The object exists; the call fails only because the last group was sent and none is open.
  EXPECT_FALSE(dira::undo_dodaj(u, *m_db, obiekt("Punkty")));  // no group open
  EXPECT_EQ(dira::undo_wyslij(u, m_db.get()), wynik_cofania::brak_grupy) << "nothing for the user to hear of";
}

TEST_F(cofnij, opening_a_group_writes_the_one_still_open) {
  const int64_t id = obiekt("EGB_Budynek", R"({"idBudynku":"B.1"})");
  ASSERT_EQ(dira::undo_start(u, *m_db, "Pierwsza"), wynik_cofania::brak_grupy);
  ASSERT_TRUE(dira::undo_dodaj(u, *m_db, id));
  // zapisana here speaks of "Pierwsza", which this start sends before it opens "Druga".
  ASSERT_EQ(dira::undo_start(u, *m_db, "Druga"), wynik_cofania::zapisana);
  ASSERT_TRUE(dira::undo_dodaj(u, *m_db, id));
  ASSERT_EQ(dira::undo_wyslij(u, m_db.get()), wynik_cofania::zapisana);
  const auto t = snapshots();
  ASSERT_EQ(t.rows.size(), 2u);
  EXPECT_EQ(kit::to_text(t.rows[0][1]), "Pierwsza");
  EXPECT_EQ(kit::to_text(t.rows[1][1]), "Druga");
  EXPECT_NE(t.rows[0][2], t.rows[1][2]);
}

// The open group is its holder's: two holders (say an operation on a worker and one on the
// main thread) keep their own groups, and neither start writes the other's.
TEST_F(cofnij, each_holder_keeps_its_own_group) {
  const int64_t id = obiekt("EGB_Budynek", R"({"idBudynku":"B.1"})");
  dira::cofanie v;
  ASSERT_EQ(dira::undo_start(u, *m_db, "Pierwsza"), wynik_cofania::brak_grupy);
  ASSERT_EQ(dira::undo_start(v, *m_db, "Druga"), wynik_cofania::brak_grupy);
  EXPECT_NE(dira::undo_grupa(u), dira::undo_grupa(v));
  ASSERT_TRUE(dira::undo_dodaj(u, *m_db, id));
  ASSERT_TRUE(dira::undo_dodaj(v, *m_db, id));
  // The second holder sends first. The rows below follow the order of sending, so "Druga" comes
  // before "Pierwsza" although it was opened later.
  ASSERT_EQ(dira::undo_wyslij(v, m_db.get()), wynik_cofania::zapisana);
  EXPECT_FALSE(dira::undo_grupa(u).empty()) << "the other holder's group stays open";
  ASSERT_EQ(dira::undo_wyslij(u, m_db.get()), wynik_cofania::zapisana);
  const auto t = snapshots();
  ASSERT_EQ(t.rows.size(), 2u);
  EXPECT_EQ(kit::to_text(t.rows[0][1]), "Druga");
  EXPECT_EQ(kit::to_text(t.rows[1][1]), "Pierwsza");
  EXPECT_NE(t.rows[0][2], t.rows[1][2]);
}

TEST_F(cofnij, a_failed_write_is_reported) {
  const int64_t id = obiekt("Punkty");
  ASSERT_TRUE(dira::test::odmow_zapisu(m_db->db(), {"pelny", "insert", "Undo", "pelny"})) << m_db->db().last_error();
  ASSERT_EQ(dira::undo_start(u, *m_db, "Usunięcie"), wynik_cofania::brak_grupy);
  // Adding succeeds even though inserts into Undo are refused: the rows are written only when the
  // group is sent, so that is where the failure shows.
  ASSERT_TRUE(dira::undo_dodaj(u, *m_db, id));
  EXPECT_EQ(dira::undo_wyslij(u, m_db.get()), wynik_cofania::niezapisana);

  // The same when the failing group is the one a new start writes.
  ASSERT_EQ(dira::undo_start(u, *m_db, "Pierwsza"), wynik_cofania::brak_grupy);
  ASSERT_TRUE(dira::undo_dodaj(u, *m_db, id));
  EXPECT_EQ(dira::undo_start(u, *m_db, "Druga"), wynik_cofania::niezapisana);
  EXPECT_FALSE(dira::undo_grupa(u).empty());  // the new group is open all the same
  // Closes "Druga", so that the next start finds no open group.
  dira::undo_wyslij(u, m_db.get());

  // A group of a project closed meanwhile is not written either.
  ASSERT_EQ(dira::undo_start(u, *m_db, "Zamknięty"), wynik_cofania::brak_grupy);
  // The group is empty, which with a database would give zapisana; the null store alone makes the
  // result niezapisana.
  EXPECT_EQ(dira::undo_wyslij(u, nullptr), wynik_cofania::niezapisana);
}

}  // namespace
