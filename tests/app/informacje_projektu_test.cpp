// The project's descriptive data, the user's own project fields (definitions on the account
// server, values in the project) and the list of GML files read into the project.
#include "app/informacje_projektu.h"

#include <gtest/gtest.h>

#include "common/session.h"
#include "kit/db/store.h"
#include "kit/json/iso8601.h"
#include "kit/memtable/table.h"
#include "konto_testowe.h"
#include "model/project_model.h"

namespace dira {
namespace {

// Adds an open project to the account fixture. The session gets only a plain pointer while m_db
// owns the store, so the pointer is set before the project options are read from it and cleared in
// TearDown, before the store is destroyed with the fixture.
class InformacjeProjektu : public KontoTestowe {
 protected:
  void SetUp() override {
    KontoTestowe::SetUp();
    auto db = kit::db::store::open(dir / "p.kk5", model_projektu());
    ASSERT_TRUE(db);
    m_db = std::move(*db);
    ustaw_projekt_sesji(m_db.get());
    opcje_sesji().wczytaj(miejsce_opcji::projekt);
  }
  void TearDown() override {
    ustaw_projekt_sesji(nullptr);
    KontoTestowe::TearDown();
  }
  /// The project's "infouser" row as stored ("" when none).
  std::string infouser() {
    const auto r = m_db->retrieve("Opcje", "nazwa=?", {std::string("infouser")}, "id,nazwa,opc");
    return r ? std::get<std::string>((*r)["Opc"]) : std::string();
  }
  std::unique_ptr<kit::db::store> m_db;
};

// The value is a count of days with no fraction, so it carries no time of day.
kit::date_time dzien(int r, int m, int d) { return {static_cast<double>(kit::json::days_from_civil(r, m, d))}; }

TEST_F(InformacjeProjektu, DataComeBackAndAnEmptiedScaleOrDateIsStoredAsNone) {
  auto info = czytaj_informacje_projektu();
  // A project without data reads as scale 500; this is a start value, not a stored one.
  EXPECT_EQ(info.skala, 500);
  EXPECT_TRUE(info.teryt.empty());
  info.skala = 1000;
  info.epsg = "2178";
  info.teryt = "146501_1.0001";
  info.kierownik = "Jan Kowalski";
  info.opis_prac = "wiersz 1\r\nwiersz 2";
  info.data_roz = dzien(2024, 3, 5);
  info.data_zak = dzien(2024, 4, 30);
  ASSERT_TRUE(zapisz_informacje_projektu(info));
  // Reads the options from the project again, so the checks below look at what was stored and not
  // at what the save left in memory.
  opcje_sesji().wczytaj(miejsce_opcji::projekt);
  auto z = czytaj_informacje_projektu();
  EXPECT_EQ(z.skala, 1000);
  EXPECT_EQ(z.epsg, "2178");
  EXPECT_EQ(z.teryt, "146501_1.0001");
  EXPECT_EQ(z.kierownik, "Jan Kowalski");
  EXPECT_EQ(z.opis_prac, "wiersz 1\r\nwiersz 2");
  EXPECT_EQ(z.data_roz, dzien(2024, 3, 5));
  EXPECT_EQ(opcje_sesji().czytaj_str(miejsce_opcji::projekt, "data_zak", ""), "2024-04-30");

  z.skala = -1;  // the row emptied
  z.data_zak = {};
  ASSERT_TRUE(zapisz_informacje_projektu(z));
  opcje_sesji().wczytaj(miejsce_opcji::projekt);
  // The fallback passed here is 0, so -1 can only be the stored value: an emptied scale stays
  // empty and does not return to 500.
  EXPECT_EQ(opcje_sesji().czytaj_int(miejsce_opcji::projekt, "skala", 0), -1);
  EXPECT_TRUE(kit::json::no_date(czytaj_informacje_projektu().data_zak));
  EXPECT_EQ(czytaj_informacje_projektu().data_roz, dzien(2024, 3, 5));
}

TEST(InformacjeProjektuLogika, TerytAndWorkFillOnlyWhatIsEmpty) {
  informacje_projektu info;
  info.epsg = "2180";
  info.woj = "mazowieckie";
  wstaw_teryt(info, "146501_1.0001", "", "powiat X", "", "Obręb 1");
  EXPECT_EQ(info.teryt, "146501_1.0001");
  EXPECT_EQ(info.epsg, "2180");  // a system already chosen is kept
  EXPECT_EQ(info.woj, "mazowieckie");  // an empty name does not clear one
  EXPECT_EQ(info.pow, "powiat X");
  EXPECT_EQ(info.obr, "Obręb 1");

  praca_zrodlowa praca;
  praca.numerroboty = "12/2024";
  praca.kierownik = "Anna Nowak";
  praca.obreb = "inny";
  praca.datarozpoczecia = dzien(2024, 1, 2);
  praca.datazakonczenia = dzien(2024, 2, 3);
  // The end date and obr are filled before the call while the number, manager and start date are
  // empty, so one call shows both sides: 2023-12-01 stays although the work brings 2024-02-03.
  info.data_zak = dzien(2023, 12, 1);
  wstaw_z_pracy(info, praca);
  EXPECT_EQ(info.nr_pracy, "12/2024");
  EXPECT_EQ(info.kierownik, "Anna Nowak");
  EXPECT_EQ(info.obr, "Obręb 1");  // never overwritten
  EXPECT_EQ(info.data_roz, dzien(2024, 1, 2));
  EXPECT_EQ(info.data_zak, dzien(2023, 12, 1));
}

TEST(PolaUzytkownika, DefinitionsItemsAndNamesAreReadAsStored) {
  // A list's items are stored under "l_" plus the field's name, not its number, so l_Rodzaj
  // belongs to naz1.
  auto d = kit::json::doc::parse(
      R"({"naz1":"Rodzaj","typ1":"Lista","l_Rodzaj":"mapa|#projekt|inne","naz2":"Kwota","typ2":"Kwota w zł",)"
      R"("naz4":"pominięte","typ4":"Tekst","l_Kwota":"x"})");
  ASSERT_TRUE(d);
  const auto pola = definicje_z_json(d->root());
  ASSERT_EQ(pola.size(), 2u);  // reading stops at the first missing number
  EXPECT_EQ(pola[0].lista, "mapa|#projekt|inne");
  EXPECT_TRUE(pola[1].lista.empty());  // only list types keep items
  // The # marks the default item. Reading strips it from the text and reports the item in
  // domyslna; writing puts it back, so the stored text survives the round trip.
  const auto l = czytaj_liste(pola[0].lista);
  EXPECT_EQ(l.pozycje, (std::vector<std::string>{"mapa", "projekt", "inne"}));
  EXPECT_EQ(l.domyslna, "projekt");
  EXPECT_EQ(zapisz_liste(l), "mapa|#projekt|inne");
  EXPECT_EQ(definicje_z_json(definicje_do_json(pola).root()).size(), 2u);
  EXPECT_EQ(definicje_do_json(pola).write(),
            R"({"naz1":"Rodzaj","typ1":"Lista","l_Rodzaj":"mapa|#projekt|inne","naz2":"Kwota","typ2":"Kwota w zł"})");

  const std::vector<pole_uzytkownika> lista{{"Rodzaj", "Lista", ""}, {"Łąka", "Tekst", ""}};
  // pomin is the index of the field being renamed, or -1 for a new one. "Rodzaj" with 0 meets only
  // itself and is good, while "RODZAJ" with 1 collides with entry 0. Outer spaces and letter case
  // are ignored, Polish letters included.
  const struct {
    const char* nazwa;
    int pomin;
    nazwa_pola wynik;
  } przypadki[] = {
      {"", -1, nazwa_pola::pusta},          {"   ", -1, nazwa_pola::pusta},
      {"rodzaj", -1, nazwa_pola::powtorzona}, {"ŁĄKA", -1, nazwa_pola::powtorzona},
      {" Rodzaj ", -1, nazwa_pola::powtorzona}, {"Rodzaj", 0, nazwa_pola::dobra},
      {"RODZAJ", 1, nazwa_pola::powtorzona},  {"Nowe", -1, nazwa_pola::dobra},
  };
  for (const auto& p : przypadki) EXPECT_EQ(sprawdz_nazwe(lista, p.nazwa, p.pomin), p.wynik) << p.nazwa;
}

TEST_F(InformacjeProjektu, DefinitionsAreTheAccountsRecordOnTheServer) {
  // An account without a record gives no result, which differs from a record with an empty list.
  EXPECT_FALSE(pobierz_definicje(*session().db_srv));
  const std::vector<pole_uzytkownika> pola{{"Rodzaj", "Lista edytowalna", "a|#b"}, {"Termin", "Data", ""}};
  ASSERT_TRUE(zapisz_definicje(*session().db_srv, pola, session().main_user_id));
  ASSERT_TRUE(zapisz_definicje(*session().db_srv, pola, session().main_user_id));  // the same record again
  const auto z = pobierz_definicje(*session().db_srv);
  ASSERT_TRUE(z);
  ASSERT_EQ(z->size(), 2u);
  EXPECT_EQ((*z)[0].lista, "a|#b");
  EXPECT_EQ((*z)[1].typ, "Data");
}

TEST_F(InformacjeProjektu, ValuesTravelByTheirTypesAndARenamedFieldKeepsItsValue) {
  const std::vector<pole_uzytkownika> pola{{"Rodzaj", "Lista", "mapa|#projekt"},
                                           {"Termin", "Data", ""},
                                           {"Sztuk", "Liczba całkowita", ""},
                                           {"Kwota", "Kwota w zł", ""},
                                           {"Uwagi", "Opis", ""}};
  kit::mem::table t;
  // A field's place in the list numbers its columns: n2 is the second field's name, t2 its type
  // and v2 its value, all in a single row.
  uloz_tabele_wartosci(t, pola);
  // A project without values gets a list's default.
  EXPECT_FALSE(wczytaj_wartosci(t, pola, *m_db, true));
  t.first();
  EXPECT_EQ(t.as_text("v1"), "projekt");
  EXPECT_EQ(t.as_text("n2"), "Termin");
  EXPECT_EQ(t.as_text("t3"), "Liczba całkowita");
  t.edit();
  t.set("v2", dzien(2024, 3, 5));
  t.set("v3", int64_t{7});
  t.set("v4", 1234.5);
  t.set("v5", std::string("dwa\r\nwiersze"));
  t.post();
  const auto zapisane = zapisz_wartosci(t, *m_db);
  ASSERT_TRUE(zapisane);
  // Dates are written as ISO text, and whole numbers and amounts as JSON numbers. In this raw
  // literal the \r\n are JSON escapes spelled out, whereas the value set above holds a real line
  // break.
  EXPECT_EQ(infouser(), R"({"Rodzaj":"projekt","Termin":"2024-03-05","Sztuk":7,"Kwota":1234.5,"Uwagi":"dwa\r\nwiersze"})");

  kit::mem::table z;
  uloz_tabele_wartosci(z, pola);
  ASSERT_TRUE(wczytaj_wartosci(z, pola, *m_db, true));
  z.first();
  EXPECT_EQ(std::get<kit::date_time>(z.get("v2")), dzien(2024, 3, 5));
  EXPECT_EQ(z.as_int("v3"), 7);
  EXPECT_DOUBLE_EQ(z.as_float("v4"), 1234.5);

  // "Termin" renamed to "Termin oddania": its value follows the new name.
  ASSERT_TRUE(zapisz_wartosci(z, *m_db, {{"Termin", "Termin oddania"}}));
  auto nowe = pola;
  nowe[1].nazwa = "Termin oddania";
  kit::mem::table po;
  uloz_tabele_wartosci(po, nowe);
  wczytaj_wartosci(po, nowe, *m_db, true);
  po.first();
  EXPECT_EQ(std::get<kit::date_time>(po.get("v2")), dzien(2024, 3, 5));

  // A date at or below day 100 and a null value are left out; a list default is not put back
  // into a project that has its values.
  po.edit();
  po.set("v1", kit::value{});
  po.set("v2", kit::date_time{50});
  po.post();
  zapisz_wartosci(po, *m_db);
  EXPECT_EQ(infouser(), R"({"Sztuk":7,"Kwota":1234.5,"Uwagi":"dwa\r\nwiersze"})");
  kit::mem::table bez;
  uloz_tabele_wartosci(bez, nowe);
  // The first load in this test gave v1 its default with the same arguments. Now the project has
  // values, so the missing "Rodzaj" stays null.
  wczytaj_wartosci(bez, nowe, *m_db, true);
  bez.first();
  EXPECT_TRUE(bez.is_null("v1"));

  // Without a value row nothing is written, so the stored values stay.
  kit::mem::table pusta;
  EXPECT_FALSE(zapisz_wartosci(pusta, *m_db));
  EXPECT_EQ(infouser(), R"({"Sztuk":7,"Kwota":1234.5,"Uwagi":"dwa\r\nwiersze"})");
}

TEST_F(InformacjeProjektu, TheUserInformationTableFeedsTheTemplateVariables) {
  kit::mem::table t;
  // Without definitions the table is still opened, with one field and no rows, so a lookup returns
  // an empty text.
  zaladuj_informacje_usera(t, std::nullopt, m_db.get());
  EXPECT_TRUE(t.active());
  EXPECT_EQ(t.record_count(), 0);
  EXPECT_EQ(t.field_count(), 1);
  EXPECT_EQ(wartosc_pola_usera(t, "Rodzaj"), "");

  const std::vector<pole_uzytkownika> pola{{"Rodzaj", "Lista", "#mapa"}, {"rodzaj2", "Tekst", ""}};
  zaladuj_informacje_usera(t, pola, m_db.get());
  ASSERT_EQ(t.record_count(), 1);
  EXPECT_EQ(wartosc_pola_usera(t, "Rodzaj"), "");  // no list default here
  EXPECT_EQ(t.as_text("n2"), "rodzaj2");

  t.edit();
  t.set("v1", std::string("mapa"));
  t.set("v2", std::string("opis"));
  t.post();
  zapisz_wartosci(t, *m_db);
  zaladuj_informacje_usera(t, pola, m_db.get());
  EXPECT_EQ(wartosc_pola_usera(t, "Rodzaj"), "mapa");
  EXPECT_EQ(wartosc_pola_usera(t, "rodzaj2"), "opis");
  // Unlike the check for repeated names, which ignores case, this lookup tells "RODZAJ" from
  // "Rodzaj".
  EXPECT_EQ(wartosc_pola_usera(t, "RODZAJ"), "");  // names match exactly
}

TEST(ZakresId, RecordsAreReadAndWrittenBackWithTheirIdRanges) {
  // zapis is the text expected after reading and writing back. It differs from tekst where reading
  // tidies the input: "x;c.gml;y;z;7" has no readable dates and no first number, so it returns as
  // ";c.gml;;0;7|".
  struct przypadek {
    const char* opis;
    const char* tekst;
    size_t wpisow;
    const char* zapis;
  } przypadki[] = {
      {"empty", "", 0, ""},
      {"whole day and a time", "2024-01-02T10:11:12;a.gml;2023-12-31;5;90|", 1,
       "2024-01-02T10:11:12;a.gml;2023-12-31;5;90|"},
      {"two records, empty pieces skipped", "2024-01-02;a.gml;;1;2||2024-02-01T08:00:00;b.gml;2024-01-15T12:30:00;3;4|",
       2, "2024-01-02;a.gml;;1;2|2024-02-01T08:00:00;b.gml;2024-01-15T12:30:00;3;4|"},
      {"fewer than five fields", "2024-01-02;a.gml", 1, "2024-01-02;a.gml;;0;0|"},
      {"no date and no number", "x;c.gml;y;z;7", 1, ";c.gml;;0;7|"},
  };
  for (const auto& p : przypadki) {
    const auto w = czytaj_zakres_id(p.tekst);
    EXPECT_EQ(w.size(), p.wpisow) << p.opis;
    EXPECT_EQ(zapisz_zakres_id(w), p.zapis) << p.opis;
  }
  auto w = czytaj_zakres_id("2024-01-02;a.gml;;11;22|");
  w[0].data_waz = dzien(2024, 3, 1);
  EXPECT_EQ(zapisz_zakres_id(w), "2024-01-02;a.gml;2024-03-01;11;22|");
  // Half a day is 12 hours, so the time part now appears; a whole day is written as a date alone.
  w[0].data_waz.days += 0.5;
  EXPECT_EQ(zapisz_zakres_id(w), "2024-01-02;a.gml;2024-03-01T12:00:00;11;22|");
}

}  // namespace
}  // namespace dira
