/*
 * Builds databases from the project and server models in temporary SQLite files and compares what
 * SQLite itself reports with lists written out here. Small helpers turn the catalogue into
 * comparable values: a column list as one ordered string, index names as a set. Other tests run
 * the schema step again on a finished file and on one made from a cut-down model, to show that it
 * adds what is missing and keeps the rows. A change to a model's tables, columns or indexes has to
 * be repeated in these lists.
 */
#include "model/project_model.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "kit/db/connection.h"
#include "kit/db/store.h"
#include "support/test_support.h"

namespace {

using kit::db::connection;

// The function returns a value, so it cannot use the ASSERT macros, which return void. A failed
// open is recorded with EXPECT and handed on as null.
std::unique_ptr<connection> open_db(const std::filesystem::path& file) {
  auto db = connection::open(file);
  EXPECT_TRUE(db.has_value());
  return db ? std::move(*db) : nullptr;
}

// Collects the first column of the result as text, one entry per row; further columns are ignored.
// A statement that does not compile fails the test with its SQL and the database's message.
std::vector<std::string> strings(connection& db, const std::string& sql) {
  std::vector<std::string> out;
  auto st = db.prepare(sql);
  EXPECT_TRUE(st.valid()) << sql << ": " << db.last_error();
  while (st.step() == kit::db::step_result::row) out.push_back(kit::to_text(st.column(0)));
  return out;
}

std::string columns_of(connection& db, const std::string& table) {
  std::string out;
  // Ordering by cid keeps the order in which the table holds its columns, so a column moved within
  // the table fails the comparison just as a missing one does.
  for (const auto& c : strings(db, "select name from pragma_table_info('" + table + "') order by cid")) {
    if (!out.empty()) out += ",";
    out += c;
  }
  return out;
}

// Leaves out the sqlite_autoindex entries, which SQLite creates by itself for UNIQUE and PRIMARY
// KEY constraints and which the model does not name. A set is returned because the order of
// creation does not matter.
std::set<std::string> indexes_of(connection& db, const std::string& table) {
  auto v = strings(db, "select name from sqlite_master where type='index' and tbl_name='" + table +
                           "' and name not like 'sqlite_autoindex%'");
  return {v.begin(), v.end()};
}

// Shared by Obj, ArchObj and Undo, the last with its own columns appended, so the three must keep
// the same columns in the same order.
const std::string obj_cols =
    "ID,Created,Time,Typ,Layer,Visible,ZoomVisible,Attr,Links,X,Y,Idp,Xp,Yp,GML_Id,Kod,Etykieta,Ref,Kolor,"
    "Angle,Align,Size,Font,Bold,Italic,Underline,Redakcja,LineStyle,Style,Tag,TagStr,TagStr2,Z,startObiekt,"
    "koniecObiekt,startWerObiekt,koniecWerObiekt,gmlver,zGML,M,Dira,idOb";

// Joins "Index", the table and the column: Obj with Ref gives IndexObjRef. The comparison is
// case-sensitive, which is why ObjKarto's column is given as "ref".
std::set<std::string> prefixed(const std::string& table, std::initializer_list<const char*> cols) {
  std::set<std::string> out;
  for (auto c : cols) out.insert("Index" + table + c);
  return out;
}

TEST(project_model, creates_exactly_the_project_tables) {
  dira::test::temp_dir dir;
  auto db = open_db(dir / "p.kk5");
  ASSERT_TRUE(kit::db::ensure_schema(*db, dira::model_projektu()));

  const std::map<std::string, std::string> columns = {
      {"Obj", obj_cols},
      {"ArchObj", obj_cols},
      {"Undo", obj_cols + ",UndoId,UndoNazwa,UndoGrupa,UndoTyp,UndoTabela,UndoStan"},
      {"Obj_box", "ID,minX,maxX,minY,maxY"},
      {"ObjKarto", "ID,Ref,Kod,Angle,Kolor"},
      {"Opcje", "ID,Nazwa,Opc,OpcStr"},
      {"Adr",
       "ID,Typ,Id_os,Id_os2,Id_dz,Nr_dz,Obreb,Nazwa,Ulica,Nra,Nrl,Kod,Miasto,Kraj,Nip,Regon,Pesel,Udzial,RWD,"
       "Uwagi,Pismo,typ_os,Data,Godz,Nr_nadania,Status,Nr_poz,nazwa_sort,Powew,Nrdz_Daty,Inne,Inne2,Typ_adr,"
       "Inne3,Opis,Miejsce,KW,id_glowna,typ_osoby,IDDG,rez1,rez2,rez3,Data_odbioru,lp,osfiz,Koresp"},
      {"Dok",
       "ID,Time,Nazwa,Typ,Data,Data_mod,Dane,Dok,IdSzablonu,Grupa,Data_dok,Dir,Dostep,Opis,Rozmiar,Sort,Idd,"
       "User,Tag"},
      {"ZnacznikiObj", "ID,IdObj,Rola,Tag"},
  };
  for (const auto& [table, cols] : columns) {
    SCOPED_TRACE(table);
    EXPECT_EQ(columns_of(*db, table), cols);
  }

  // ArchObj has the indexes of Obj except the one on Dira, which makes 12 against 13. An empty
  // set, as for Opcje, demands that the table has no named index.
  const std::map<std::string, std::set<std::string>> indexes = {
      {"Obj", prefixed("Obj", {"GML_Id", "Ref", "Typ", "Kod", "Visible", "Layer", "ZoomVisible", "Redakcja", "Tag",
                               "koniecObiekt", "koniecWerObiekt", "gmlver", "Dira"})},
      {"ArchObj", prefixed("ArchObj", {"GML_Id", "Ref", "Typ", "Kod", "Visible", "Layer", "ZoomVisible", "Redakcja",
                                       "Tag", "koniecObiekt", "koniecWerObiekt", "gmlver"})},
      {"Undo", prefixed("Undo", {"GML_Id", "Ref", "Typ", "UndoGrupa"})},
      {"ObjKarto", prefixed("ObjKarto", {"ref"})},
      {"Dok", prefixed("Dok", {"Typ", "Idd"})},
      {"Adr", prefixed("Adr", {"Typ_adr", "id_glowna"})},
      {"Opcje", {}},
      {"ZnacznikiObj", prefixed("ZnacznikiObj", {"IdObj", "Rola"})},
  };
  for (const auto& [table, ix] : indexes) {
    SCOPED_TRACE(table);
    EXPECT_EQ(indexes_of(*db, table), ix);
  }

  // Obj_box is an R-tree, and nothing else is in the file.
  EXPECT_EQ(strings(*db, "select sql from sqlite_master where name='Obj_box'").at(0).find("rtree") != std::string::npos,
            true);
  // SQLite keeps an R-tree's data in helper tables named after it, such as Obj_box_node. The
  // pattern drops those but keeps Obj_box, because "_" in LIKE needs one more character after the
  // name.
  auto tables = strings(*db, "select name from sqlite_master where type='table' and name not like 'sqlite_%' "
                             "and name not like 'Obj_box_%' order by name");
  // The order is by byte value, so ObjKarto precedes Obj_box: "K" sorts before "_".
  EXPECT_EQ(tables, (std::vector<std::string>{"Adr", "ArchObj", "Dok", "Obj", "ObjKarto", "Obj_box", "Opcje", "Undo",
                                              "UndoDok", "ZnacznikiObj"}));
  // The one trigger, the stamp's.
  EXPECT_EQ(strings(*db, "select name from sqlite_master where type='trigger'"), std::vector<std::string>{"kit_stamp_Obj"});
}

TEST(project_model, second_run_keeps_one_index_per_column) {
  dira::test::temp_dir dir;
  auto db = open_db(dir / "p.kk5");
  ASSERT_TRUE(kit::db::ensure_schema(*db, dira::model_projektu()));
  // Running over a finished schema must succeed and add nothing; a second set of indexes would
  // show up in the counts below.
  ASSERT_TRUE(kit::db::ensure_schema(*db, dira::model_projektu()));
  EXPECT_EQ(indexes_of(*db, "Obj").size(), 13u);
  EXPECT_EQ(indexes_of(*db, "ArchObj").size(), 12u);
}

TEST(project_model, old_file_without_map_column_gains_it) {
  dira::test::temp_dir dir;
  auto db = open_db(dir / "old.kk5");
  // A project written before the map-number column existed, with one object.
  auto m = dira::model_projektu();
  // Makes the old layout by cutting Dira out of today's model. The index entry has to go with the
  // column, or the schema step would be asked to index a column that does not exist.
  for (auto& t : m.tables) {
    if (t.name != "Obj" && t.name != "ArchObj") continue;
    std::erase_if(t.columns, [](const auto& c) { return c.name == "Dira"; });
    std::erase(t.indexed, "Dira");
  }
  ASSERT_TRUE(kit::db::ensure_schema(*db, m));
  ASSERT_TRUE(db->exec("insert into Obj (Typ, GML_Id) values ('EGB_Budynek', 'PL.1')"));

  ASSERT_TRUE(kit::db::ensure_schema(*db, dira::model_projektu()));
  EXPECT_TRUE(columns_of(*db, "Obj").ends_with(",idOb,Dira"));  // added columns come last
  EXPECT_TRUE(columns_of(*db, "ArchObj").ends_with(",idOb,Dira"));
  EXPECT_EQ(indexes_of(*db, "Obj").count("IndexObjDira"), 1u);
  EXPECT_EQ(indexes_of(*db, "ArchObj").count("IndexArchObjDira"), 0u);
  // Without coalesce the whole concatenation would be NULL. The expected text shows that the old
  // object survived and that its new column is null rather than 0.
  EXPECT_EQ(strings(*db, "select coalesce(Dira, 'null') || ':' || GML_Id from Obj"),
            std::vector<std::string>{"null:PL.1"});
}

TEST(project_model, root_names) {
  EXPECT_EQ(dira::model_projektu().root, "root");
  EXPECT_EQ(dira::model_projektu("dodi").root, "dodi");
  EXPECT_EQ(dira::model_serwera().root, "dodi_k5");
  EXPECT_EQ(dira::model_serwera("dodi_konta").root, "dodi_konta");
}

TEST(server_model, tables_indexes_and_login_rule) {
  dira::test::temp_dir dir;
  auto conn = open_db(dir / "srv.db3");
  ASSERT_TRUE(kit::db::ensure_schema(*conn, dira::model_serwera()));
  EXPECT_EQ(columns_of(*conn, "AuthUser"),
            "ID,LogonName,DisplayName,PasswordHashHexa,GroupRights,Data,Created,NieAkt,Rej,MainUser,LastLogin,Inne,"
            "HasloNowe");
  EXPECT_EQ(columns_of(*conn, "Dane"), "ID,Created,Time,Typ,User,Dok,Dok2,Info,Uwagi,Opc");
  EXPECT_EQ(columns_of(*conn, "Dokument"),
            "ID,User,Time,Nazwa,Typ,Data,Data_mod,Dane,Dok,Grupa,Data_dok,Link,minVer,Visible,NazwaPliku,Active");
  EXPECT_EQ(indexes_of(*conn, "AuthUser"), prefixed("AuthUser", {"MainUser"}));
  EXPECT_EQ(indexes_of(*conn, "Dane"), prefixed("Dane", {"Typ"}));
  EXPECT_EQ(indexes_of(*conn, "Dokument"), prefixed("Dokument", {"Typ", "minVer"}));

  ASSERT_TRUE(conn->exec("insert into AuthUser (LogonName, NieAkt) values ('jan', 0), ('ewa', 1)"));
  // Closes the raw connection before the store opens the same file, so the two do not hold it at
  // once.
  conn.reset();
  auto store = kit::db::store::open(dir / "srv.db3", dira::model_serwera());
  ASSERT_TRUE(store.has_value());
  struct row {
    const char* login;
    bool allowed;
  };
  // Covers an active account, one with NieAkt set, and a login that has no row at all, which must
  // be refused like the inactive one.
  for (auto r : {row{"jan", true}, row{"ewa", false}, row{"nikt", false}}) {
    SCOPED_TRACE(r.login);
    EXPECT_EQ(dira::CanUserLog(**store, r.login), r.allowed);
  }
}

}  // namespace
