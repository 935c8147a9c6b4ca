// The variables of report templates over a project of the county's GML, the moves through
// the report's datasets, and the running numbers of a prepared report.
#include <gtest/gtest.h>

#include <QLocale>

#include "gml/import_gml.h"
#include "kit/db/store.h"
#include "kit/report/engine.h"
#include "model/project_model.h"
#include "model/teryt.h"
#include "reports/atlas_raportu.h"
#include "reports/dane_raportu.h"
#include "reports/skorowidz.h"
#include "reports/zmienne_raportu.h"
#include "support/test_support.h"
#include "../model/helpers/maly_projekt.h"

namespace {

using namespace dira;
using kit::mem::field_def;
using kit::mem::ftype;

// Tests the texts that wartosc_zmiennej gives for report variable names, first over a GML import
// shared by the whole suite, then over hand-filled tables and small prepared templates, and last
// the saving of atlas sheets. The suite set-up leaves the static dir and db, which the tests read
// through k(), liczba and tekst. A report test fills trap and trap2 of a stan_raportu, stands on a
// row, lets db_rap_move or the engine move through the data, and then compares texts. The order
// matters: precincts are loaded before the index or the variables, and both tables are positioned
// before the move.
class projekt_powiatu : public ::testing::Test {
 protected:
  // Runs once for all tests of the fixture, so they share one imported store; a test that changed
  // its rows would change what the next one sees.
  static void SetUpTestSuite() {
    dir = new dira::test::temp_dir;
    auto s = kit::db::store::open(*dir / "p.kk5", model_projektu());
    ASSERT_TRUE(s);
    // Ownership passes from the smart pointer to the static raw pointer, which TearDownTestSuite
    // deletes.
    db = s->release();
    // Takes no store, so what it clears is shared by the whole process; it is called before the
    // import and again after the store is gone.
    czysc_cache_nazw_wszystkie();
    ustawienia_importu u;
    u.katalog_tmp = dir->path();
    u.bez_redakcji = true;
    czytaj_gml(*db, dira::test::shared_data("gml/county-2015/poprawiony.gml"), u, {});
  }
  static void TearDownTestSuite() {
    // The store goes first because its file p.kk5 lies in dir; the other order would drop the
    // directory while the database is still open.
    delete db;
    delete dir;
    czysc_cache_nazw_wszystkie();
  }
  kontekst k() const {
    kontekst c;
    c.Database = db;
    return c;
  }
  // Returns the first cell of the first row, and 0 both for a failed query and for no rows, so
  // callers check for an id above 0. The cell must hold an integer, since std::get throws on
  // another type.
  static int64_t liczba(const std::string& sql) {
    auto r = db->execute_list(sql);
    return r && !r->rows.empty() ? std::get<int64_t>(r->rows[0][0]) : 0;
  }
  // Like liczba but for a cell of whatever type, turned to text; a failed query and an empty
  // result both give an empty string.
  static std::string tekst(const std::string& sql) {
    auto r = db->execute_list(sql);
    return r && !r->rows.empty() ? kit::to_text(r->rows[0][0]) : std::string();
  }
  static inline dira::test::temp_dir* dir = nullptr;
  static inline kit::db::store* db = nullptr;
};

TEST_F(projekt_powiatu, variables_of_a_parcel_row) {
  stan_raportu s;
  const auto kk = k();
  ASSERT_TRUE(zaladuj_obreby(kk, s));
  EXPECT_EQ(s.tobr.record_count(), 1);
  // The ordering makes the pick repeatable: the expected texts below belong to this one parcel,
  // 143204_2.0033.176/7, the first by identifier among those with a JRG2 link.
  const int64_t id = liczba(
      "select o.ID from Obj o where o.Typ='EGB_DzialkaEwidencyjna' and jsonget(o.Links,'JRG2') is not null order by "
      "jsonget(o.Attr,'idDzialki') limit 1");
  ASSERT_GT(id, 0);
  s.trap.define({{"id", ftype::int32}, {"idd", ftype::text, 60}, {"jrg2", ftype::text, 100}, {"gml_id", ftype::text, 100},
                 {"grupa_rej", ftype::text, 10}, {"calosc", ftype::int32}, {"nr_szkicu", ftype::text, 60},
                 {"operat", ftype::text, 60}, {"data_poczta", ftype::text, 20}});
  s.trap.create();
  s.trap.append();
  s.trap.set("id", id);
  s.trap.set("idd", tekst("select jsonget(Attr,'idDzialki') from Obj where ID=" + std::to_string(id)));
  s.trap.set("jrg2", tekst("select json_extract(Links,'$.JRG2[0]') from Obj where ID=" + std::to_string(id)));
  s.trap.set("gml_id", tekst("select gml_id from Obj where ID=" + std::to_string(id)));
  // The spaces around the group are there to be trimmed: gruparej must give 7.1.
  s.trap.set("grupa_rej", std::string(" 7.1 "));
  s.trap.set("calosc", int64_t{1});
  // Unsorted and with a trailing separator: nr_szkicu must come out as 3, 7, 12. Sorting as text
  // would put 12 first.
  s.trap.set("nr_szkicu", std::string("12, 3, 7, "));
  s.trap.set("operat", std::string("P.1.2, "));
  s.trap.post();
  s.trap2.define({{"id", ftype::int32}, {"idd", ftype::text, 60}, {"nr_dz", ftype::text, 20}, {"idd2", ftype::text, 60},
                  {"woj", ftype::text, 20}, {"corobic", ftype::int32}, {"ofu", ftype::text, 5}, {"ozu", ftype::text, 5},
                  {"ozk", ftype::text, 5}, {"kw", ftype::text, 30}, {"opis_granic", ftype::text, 50}, {"data_poczta", ftype::text, 20}});
  s.trap2.create();
  s.trap2.append();
  s.trap2.set("id", id);
  // The added P marks the difference between two names: wzde_idd drops it, while akt_dz2_kw keeps
  // it and prints 176/7P.
  s.trap2.set("idd", s.trap.as_text("idd") + "P");
  s.trap2.set("nr_dz", std::string("5/2P"));
  s.trap2.set("idd2", std::string("141201_1.0001.AR_2.5/2"));
  // A decoy: were this column read, wzde_woj would print it instead of mazowieckie.
  s.trap2.set("woj", std::string("kolumna"));
  s.trap2.set("corobic", int64_t{4});
  // Equal ofu and ozu are printed once, so R, R and IIIa give RIIIa for wzde_ozn_uz, not RRIIIa.
  s.trap2.set("ofu", std::string("R"));
  s.trap2.set("ozu", std::string("R"));
  s.trap2.set("ozk", std::string("IIIa"));
  s.trap2.set("kw", std::string("KW1"));
  s.trap2.set("opis_granic", std::string("wg ustaleń"));
  // Only trap2 gets this date; the column of the same name in trap stays unset, so the expected
  // data_poczta has to come from trap2.
  s.trap2.set("data_poczta", std::string("2024-05-06"));
  s.trap2.post();
  // Variables answer for the current row, so both tables are placed on theirs before db_rap_move
  // runs.
  s.trap.first();
  s.trap2.first();
  s.laduj_osoby = true;
  s.laduj_klu = true;
  // Not a whole number, to tell rounding from cutting: skala must print 500, where cutting would
  // give 499.
  s.skala_wyr = 499.6;
  s.suma_pow_ew = 1.5;
  s.rap_nr = "R/7";
  // Must come after the rows are placed and the two load flags set. The owners and land uses
  // expected below are put into no table by this test, so they come from the project.
  db_rap_move(kk, s);
  // Parcel 176/7 of precinct Zaborów: owned whole by the commune, no holders, one land use.
  const std::pair<const char*, const char*> przypadki[] = {
      {"wlasciciel", "[1/1] GMINA LESZNO"},
      {"wlasciciel_rp", "1/1 [własność] GMINA LESZNO"},
      {"wlasciciel_ud", "1/1"},
      {"wladajacy", ""},
      {"klu", "dr"},
      {"pow_klu", "0.0049"},
      {"klu_ofu_ozu_ozk_pew", "dr 0.0049\r\n"},
      {"KLU_ofu_ozu_ozk_pew", ""},  // the prefix is compared with its case
      {"obreb", "Zaborów"},
      {"obr_nr", "0033"},
      {"am", ""},
      {"gruparej", "7.1"},
      {"dokumenty",
       "Inny dokument: Operat geodezyjny\r\nDecyzja administracyjna inna niż akt własności ziemi: Decyzja "
       "administracyjna inna niż akt własności ziemi DEC. NR 9356/2016"},
      {"dane_idDzialki", "143204_2.0033.176/7"},
      {"data_poczta", "2024-05-06"},
      {"nr_szkicu", "3, 7, 12"},
      {"operaty_pkt", "P.1.2"},
      {"skala", "500"},
      {"lp", "1"},
      {"suma_pow_ew", "1.5000"},
      {"jp", "ha"},
      {"nr", "R/7"},
      {"uwagi", "Działka przejmowana w całości."},
      {"kw-2", "KW1"},
      {"opis_granic", "wg ustaleń"},
      {"akt_dz2_kw", "176/7P KW1"},
      {"akt_obr2", "Zaborów"},
      // The change lists: a trailing P dropped; a column answers a name the list does not
      // compute, and never shadows one it does (the voivodeship, named by the county file's
      // own administrative unit 14, without TERYT names).
      {"wzde_idd", "143204_2.0033.176/7"},
      {"wzde_nr_dz", "5/2"},
      {"wzde_opis_granic", "wg ustaleń"},
      {"wzde_woj", "mazowieckie"},
      {"wzde_id_woj", "14"},
      {"wzde_id_obr_pelny", "143204_2.0033"},
      {"wzde_ozn_uz", "RIIIa"},
      {"wzde_idd_nowe", "141201_1.0001.AR_2.5/2"},
      {"wzde_wlasciciel_opis", "Właściciel: [1/1] GMINA LESZNO"},
      {"wzde_odjecie",
       "Wydzielana powierzchnia nie przekracza 33% powierzchni działki macierzystej pozostałej z podziału działki, "
       "dlatego obliczono ją jako różnicę pola powierzchni działki macierzystej i działek wydzielanych."},
      {"nieznana", ""},
  };
  // EXPECT lets the loop go on after a mismatch, and the streamed name tells which variable
  // failed.
  for (const auto& [nazwa, wartosc] : przypadki) EXPECT_EQ(wartosc_zmiennej(kk, s, nazwa), wartosc) << nazwa;
  // The land-use names reload the classes of the row's parcel; an unknown id gives nothing.
  s.trap.edit();
  // No object is expected to have this ID. db_rap_move is not repeated after the edit, so the
  // empty answers show that both names look the parcel up when asked, not from what was loaded for
  // 176/7.
  s.trap.set("id", int64_t{999999});
  s.trap.post();
  EXPECT_EQ(wartosc_zmiennej(kk, s, "klu_ofu_ozu_ozk"), "");
  EXPECT_EQ(wartosc_zmiennej(kk, s, "dokumenty"), "");
}

TEST_F(projekt_powiatu, the_parcel_index) {
  stan_raportu s;
  const auto kk = k();
  ASSERT_TRUE(zaladuj_obreby(kk, s));
  // Defines and fills trap by itself, unlike the test above; the empty options mean no precinct
  // filter.
  ASSERT_TRUE(skorowidz_dzialek(kk, s, {}));
  EXPECT_EQ(s.trap.record_count(), liczba("select count(*) from Obj where Typ='EGB_DzialkaEwidencyjna'"));
  // Numeric order of parcel numbers, the precinct's name, the area and its sum.
  std::vector<std::string> numery;
  double suma = 0;
  for (s.trap.first(); !s.trap.eof(); s.trap.next()) {
    numery.push_back(s.trap.as_text("nr_dz"));
    EXPECT_EQ(s.trap.as_text("obreb"), "Zaborów");
    suma += std::stod(s.trap.as_text("pow_ew"));
  }
  // The sum is added up again from the printed areas; the tolerance allows for rounding in
  // floating-point addition.
  EXPECT_NEAR(s.suma_pow_ew, suma, 1e-9);
  // stoi stops at the slash, so 176/7 counts as 176: parcels sharing a main number may stand in
  // whatever order, but 9 must precede 10.
  auto klucz = [](const std::string& n) { return std::stoi(n); };
  EXPECT_TRUE(std::is_sorted(numery.begin(), numery.end(), [&](auto& a, auto& b) { return klucz(a) < klucz(b); }));
  // Besides finding the row, locate makes it current, and the reads of jr and jrg2 below depend on
  // that.
  ASSERT_TRUE(s.trap.locate("idd", {kit::value{std::string("143204_2.0033.176/7")}}));
  EXPECT_EQ(s.trap.as_text("jr"), tekst("select jsonget(Attr,'idJednostkiRejestrowej') from Obj where gml_id='" +
                                        s.trap.as_text("jrg2") + "'"));
  // One precinct keeps its parcels; a name tobr lacks keeps none.
  ASSERT_TRUE(skorowidz_dzialek(kk, s, {.obreb = "Zaborów"}));
  // The same count as before, not twice as many: a new call replaces the rows of trap, and the
  // project's only precinct keeps them all.
  EXPECT_EQ(s.trap.record_count(), static_cast<int>(numery.size()));
  ASSERT_TRUE(skorowidz_dzialek(kk, s, {.obreb = "Nieznany"}));
  EXPECT_EQ(s.trap.record_count(), 0);
}

// Owners and holders as the navigation loads them: one table of names over hand-made rows.
TEST(zmienne_raportu, owners_holders_and_the_land_register_application) {
  stan_raportu s;
  // Appends one owner or holder row. The tables need no define here, as stan_raportu already gives
  // them their columns.
  auto osoba = [](kit::mem::table& t, const char* ud, const char* nazwa, const char* adres, int typ, const char* rp,
                  const char* msck) {
    t.append();
    t.set("ud", std::string(ud));
    t.set("nazwa", std::string(nazwa));
    t.set("adres", std::string(adres));
    t.set("typ", int64_t{typ});
    t.set("rp", std::string(rp));
    t.set("msck", std::string(msck));
    t.post();
  };
  osoba(s.t_wl, "1/2", "Jan Kowalski", "Leszno 1", 1, "1", "Leszno");
  // One share held by two people: names and addresses are split by line and paired, Anna Nowak
  // with Wola 2 and Piotr Nowak with Wola 3. wlasciciel_ud leaves an empty line for the second
  // name, so that shares stay level with the names.
  osoba(s.t_wl, "1/4", "Anna Nowak\r\nPiotr Nowak", "Wola 2\r\nWola 3", 3, "1", "");
  osoba(s.t_wl, "1/4", "Ewa Lis", "Zabór 4", 1, "1", "Zabór");
  osoba(s.t_wd, "1/1", "Gmina Leszno", "Leszno 5", 2, "2", "");
  osoba(s.t_wd, "1/1", "Adam Wiśniewski", "Leszno 6", 1, "2", "");
  s.trap.define({{"idd", ftype::text, 40}, {"pow", ftype::text, 20}, {"kw", ftype::text, 20}});
  s.trap.create();
  // Entered with 10 before 1/3, and kww_dzialki lists them in that order, so it follows the rows
  // and does not sort.
  for (const char* idd : {"143204_2.0033.10", "143204_2.0033.1/3"}) {
    s.trap.append();
    s.trap.set("idd", std::string(idd));
    s.trap.set("pow", std::string("0.1000"));
    s.trap.set("kw", std::string("WA1G/1/2"));
    s.trap.post();
  }
  // No Database is set, so the answers below have to come from the tables in s.
  kontekst k;
  const std::pair<const char*, const char*> przypadki[] = {
      {"wlasciciel_ud", "1/2\r\n1/4\r\n\r\n1/4"},
      {"wlasciciel_bez_ud", "Jan Kowalski\r\nAnna Nowak\r\nPiotr Nowak\r\nEwa Lis"},
      {"wlasciciel_adr", "[1/2] Jan Kowalski; Leszno 1\r\n\r\n[1/4] Anna Nowak; Wola 2\r\nPiotr Nowak; Wola 3\r\n\r\n"
                         "[1/4] Ewa Lis; Zabór 4\r\n"},
      {"wladajacy_bez_ud_nowa_linia", "\r\nGmina Leszno\r\nAdam Wiśniewski"},
      {"wladajacy_adres", "Leszno 5\r\nLeszno 6"},
      {"wladajacy_adr_x", "Władający: \r\n[1/1] Gmina Leszno; Leszno 5\r\n\r\n[1/1] Adam Wiśniewski; Leszno 6\r\n"},
      {"kww_kw-wu", "1"},
      {"kww_nr_kw", "WA1G/1/2"},
      {"kww_obr_id", "0033"},
      {"kww_dzialki", "działki nr 10 o pow. 0.1000 ha, nr 1/3 o pow. 0.1000 ha"},
      {"kww_os_nazwa3", "Jan Kowalski"},  // a digit other than 2 reads the first person
      {"kww_os_nazwa2", ""},              // the second person has no correspondence place
      {"kww_os_nazwa0", ""},              // "nazwa0" is no column
      {"kww_os_msck1", "Leszno"},
  };
  for (const auto& [nazwa, wartosc] : przypadki) EXPECT_EQ(wartosc_zmiennej(k, s, nazwa), wartosc) << nazwa;
  // The kind tag follows each row's own kind.
  const std::string rp = wartosc_zmiennej(k, s, "wladajacy_rp_typ_os");
  EXPECT_TRUE(rp.starts_with("1/1 [")) << rp;
  // Kind 2 gives OP and kind 1 gives OF. The text inside the first brackets is left unchecked;
  // only its place is.
  EXPECT_NE(rp.find("] Gmina Leszno [OP]\r\n1/1 ["), std::string::npos) << rp;
  EXPECT_TRUE(rp.ends_with("] Adam Wiśniewski [OF]")) << rp;
  // No holders: the "nowa_linia" form is empty.
  s.t_wd.empty();
  EXPECT_EQ(wartosc_zmiennej(k, s, "wladajacy_bez_ud_nowa_linia"), "");
  EXPECT_EQ(wartosc_zmiennej(k, s, "wladajacy_adr_x"), "");
  // Removes the rows but keeps the columns, so append works again without define.
  s.trap.empty();
  s.trap.append();
  s.trap.set("idd", std::string("143204_2.0033.7"));
  s.trap.set("pow", std::string("1.0000"));
  s.trap.post();
  // A single parcel takes the singular form "działkę nr", where the two above took "działki nr".
  EXPECT_EQ(wartosc_zmiennej(k, s, "kww_dzialki"), "działkę nr 7 o pow. 1.0000 ha");
}

// A report prepared with a second pass: "lpp_ust" numbers every printed row once, and each row
// of "raport" shows only its own rows of "raport2" (change lists, ui 9).
TEST(zmienne_raportu, running_numbers_and_detail_rows_in_a_prepared_report) {
  stan_raportu s;
  s.ui = "9";
  s.trap.define({{"id", ftype::int32}});
  s.trap.create();
  s.trap2.define({{"id", ftype::int32}, {"nr_dz", ftype::text, 10}});
  s.trap2.create();
  for (int i = 1; i <= 3; ++i) {
    s.trap.append();
    s.trap.set("id", int64_t{i});
    s.trap.post();
    // Row i gets i details, six in all, kept in one table and tied to their master only by id.
    for (int j = 1; j <= i; ++j) {
      s.trap2.append();
      s.trap2.set("id", int64_t{i});
      s.trap2.set("nr_dz", std::to_string(i) + "/" + std::to_string(j));
      s.trap2.post();
    }
  }
  // TotalPages is known only once the pages are laid out, hence the double pass. If the count went
  // on into the second pass, the rows would print 4, 5, 6.
  auto t = kit::report::report_template::parse(R"(<report format="report"><page double-pass="true"/>
    <band kind="master-data" name="M" dataset="raport" height="6"><text width="40" height="5">nr [lpp_ust] z [TotalPages]</text></band>
    <band kind="detail-data" name="D" dataset="raport2" master="M" height="5"><text width="40" height="5">- [raport2."nr_dz"]</text></band>
  </report>)");
  ASSERT_TRUE(t) << t.error().text;
  kit::report::engine e;
  kontekst k;
  // Nothing calls z later: constructing it ties the names raport and raport2 to the tables of s,
  // so it has to stand before prepare.
  zbiory_raportu z(k, s, e);
  // Answers bracketed names such as lpp_ust. It captures k and s by reference, so both must live
  // until prepare returns.
  e.set_values([&](QStringView v) -> std::optional<QString> {
    return QString::fromStdString(wartosc_zmiennej(k, s, v.toString().toStdString()));
  });
  kit::report::prepared_document doc;
  ASSERT_TRUE(e.prepare(*t, doc, false));
  EXPECT_EQ(doc.texts().join("|"), "nr 1 z 1|- 1/1|nr 2 z 1|- 2/1|- 2/2|nr 3 z 1|- 3/1|- 3/2|- 3/3");
  // The counter holds the next number to print: 4 after the rows 1, 2 and 3.
  EXPECT_EQ(s.lpp, 4);
}

// A land-use total prints like the rows above it (the engine's Polish decimal comma), also
// when the system's locale writes a point.
TEST(zmienne_raportu, a_total_prints_like_its_rows_whatever_the_system_locale) {
  // A default-constructed QLocale copies the current default, which is kept here to be put back.
  const QLocale dawny;
  QLocale::setDefault(QLocale::c());
  stan_raportu s;
  s.suma_kl = 1234.5;
  s.trap.define({{"pow_ew", ftype::float64}});
  s.trap.create();
  s.trap.append();
  s.trap.set("pow_ew", 1234.5);
  s.trap.post();
  // The row has its format in the template but the total has none, so suma_kl must bring its own
  // four decimals and comma.
  auto t = kit::report::report_template::parse(R"(<report format="report">
    <band kind="master-data" name="M" dataset="raport" height="6"><text width="40" height="5" format="0.0000">[raport."pow_ew"]</text></band>
    <band kind="report-summary" height="6"><text width="40" height="5">[suma_kl]</text></band>
  </report>)");
  ASSERT_TRUE(t) << t.error().text;
  kit::report::engine e;
  kontekst k;
  zbiory_raportu z(k, s, e);
  e.set_values([&](QStringView v) -> std::optional<QString> {
    return QString::fromStdString(wartosc_zmiennej(k, s, v.toString().toStdString()));
  });
  kit::report::prepared_document doc;
  const bool ok = e.prepare(*t, doc, false);
  // Restored before the check of ok, because a failed ASSERT leaves the test at once and later
  // tests would run with the C locale.
  QLocale::setDefault(dawny);
  ASSERT_TRUE(ok);
  EXPECT_EQ(doc.texts().join("|"), "1234,5000|1234,5000");
}

}  // namespace

namespace {

using namespace dira;

// Atlas sheets: the sheets of an atlas showing a parcel, and one document per sheet that a
// second save updates, its picture in the project (on a served one in the server's database,
// told by Dir 1).
class atlas_raportu : public dira::test::maly_projekt {};

TEST_F(atlas_raportu, a_sheet_keeps_one_document_in_the_project) {
  dira::test::temp_dir dir;
  auto& db = *m_db;
  ASSERT_TRUE(db.execute("insert into Obj (Typ, Attr) values (?, ?)",
                         {std::string("ATLAS_A1"), std::string(R"({"idDzialki":"1.0001.5","__idMapy":7})")}));
  // The same parcel in another atlas: its map 8 must not appear when the sheets of A1 are asked
  // for.
  ASSERT_TRUE(db.execute("insert into Obj (Typ, Attr) values (?, ?)",
                         {std::string("ATLAS_B"), std::string(R"({"idDzialki":"1.0001.5","__idMapy":8})")}));
  EXPECT_EQ(mapy_atlasu(db, "A1", "1.0001.5"), std::vector<int64_t>{7});
  EXPECT_TRUE(mapy_atlasu(db, "A1", "1.0001.6").empty());
  const bool serwer = na_serwerze();
  // Another sheet's document beside it stays its own.
  const auto png = dir / "a.png";
  dira::test::write_file(png, "PNG0");
  const int64_t inny = zapisz_arkusz_atlasu(db, 8, png, "1.0001.5", "{}", serwer);
  ASSERT_GT(inny, 0) << db.db().last_error();
  dira::test::write_file(png, "PNG1");
  const int64_t id = zapisz_arkusz_atlasu(db, 7, png, "1.0001.5", "{}", serwer);
  // A higher id than sheet 8's shows a new row was added, although the parcel and the picture's
  // path are the same.
  ASSERT_GT(id, inny) << db.db().last_error();
  dira::test::write_file(png, "PNG22");
  // The map number finds the existing document, so the second save returns its id again.
  EXPECT_EQ(zapisz_arkusz_atlasu(db, 7, png, "1.0001.5", "{\"v\":2}", serwer), id);
  // With a count of 1 each max is simply that row's value. Rozmiar must be 5, the bytes of PNG22,
  // not the 4 of the first save.
  auto r = db.execute_list("select count(*), max(Rozmiar), max(Opis), max(Nazwa), max(Dir), max(ID) from Dok where Typ=4 and Idd=7");
  ASSERT_TRUE(r);
  EXPECT_EQ(kit::to_text(r->rows[0][0]), "1");
  EXPECT_EQ(kit::to_text(r->rows[0][1]), "5");
  EXPECT_EQ(kit::to_text(r->rows[0][2]), "{\"v\":2}");
  EXPECT_EQ(kit::to_text(r->rows[0][3]), "1.0001.5");
  EXPECT_EQ(kit::to_text(r->rows[0][4]), serwer ? "1" : "0");
  EXPECT_EQ(kit::to_text(r->rows[0][5]), std::to_string(id));
  const std::string tresc = "PNG22";
  EXPECT_EQ(db.retrieve_blob("Dok", id, "Dok"),
            kit::blob(reinterpret_cast<const std::byte*>(tresc.data()), reinterpret_cast<const std::byte*>(tresc.data()) + tresc.size()));
  // This file was never written; 0 is the answer for a failed save, while saved documents have ids
  // above 0.
  EXPECT_EQ(zapisz_arkusz_atlasu(db, 7, dir / "brak.png", "1.0001.5", "", serwer), 0);
}

}  // namespace
