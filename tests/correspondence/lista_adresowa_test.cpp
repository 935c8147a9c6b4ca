// The address list over table Adr: the load's order, rows stored as they are posted (a new
// row marked "Do wysyłki", a failed store said and not taken for stored), numbering, the
// layout's choice, postcodes, the list file brought back into a project, the selection file
// matched by whole lines, and the values put into chosen rows.
#include "correspondence/lista_adresowa.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/konwersje.h"
#include "common/sql_mem.h"
#include "kit/db/store.h"
#include "kit/io/codepage.h"
#include "kit/io/files.h"
#include "model/project_model.h"
#include "support/test_support.h"

namespace dira {
namespace {

struct projekt {
  test::temp_dir dir;
  std::unique_ptr<kit::db::store> db = std::move(*kit::db::store::open(dir / "p.kk5", model_projektu()));
  kit::mem::table tadr;
  std::vector<std::string> bledy;
  projekt() {
    tadr.before_post = [this](kit::mem::table& t) {
      if (zapisz_wiersz_adr(*db, t)) return true;
      bledy.push_back("zapis");
      return false;
    };
  }
  void dodaj(const std::string& nazwa, const std::string& iddg, kit::value koresp = true) {
    db->execute("insert into Adr (Nazwa, IDDG, Typ_adr, Koresp, Id_os, Id_dz) values (?,?,1,?,?,?)",
                {nazwa, iddg, koresp, int64_t{static_cast<int64_t>(nazwa.size())}, "D." + nazwa});
  }
  std::vector<std::string> nazwy() {
    std::vector<std::string> r;
    for (bool ok = tadr.first(); ok && !tadr.eof(); ok = tadr.next()) r.push_back(tadr.as_text("nazwa"));
    return r;
  }
  std::vector<int64_t> ids() {
    std::vector<int64_t> r;
    for (bool ok = tadr.first(); ok && !tadr.eof(); ok = tadr.next()) r.push_back(tadr.as_int("id"));
    return r;
  }
  std::string kolumna(int64_t id, const std::string& c) {
    return var_txt(*db->one_field_value("Adr", c, "id=?", {id}));
  }
};

using N = std::vector<std::string>;

TEST(ListaAdresowa, TheLoadOrdersByMainParcelThenTheSortedColumns) {
  const struct {
    std::vector<sortowanie_adr> s;
    const char* kolejnosc;
  } przypadki[] = {
      {{}, "iddg,id"},
      {{{"nazwa", true}}, "iddg asc,nazwa desc"},
      {{{"nazwa", false}, {"NR_DZ", true}}, "iddg asc,nazwa asc,nr_dz desc"},
      {{{"nazwa; drop table Adr", false}}, "iddg,id"},
  };
  for (const auto& c : przypadki) EXPECT_EQ(kolejnosc_adr(c.s), c.kolejnosc);

  projekt p;
  p.dodaj("Cezary", "B");
  p.dodaj("Adam", "B");
  p.dodaj("Zenon", "A");
  p.dodaj("Bogdan", "A", kit::value{});
  ASSERT_TRUE(zaladuj_adr(*p.db, p.tadr, "iddg,id"));
  EXPECT_EQ(p.nazwy(), (N{"Zenon", "Bogdan", "Cezary", "Adam"}));
  ASSERT_TRUE(zaladuj_adr(*p.db, p.tadr, kolejnosc_adr({{"nazwa", false}})));
  EXPECT_EQ(p.nazwy(), (N{"Bogdan", "Zenon", "Adam", "Cezary"}));
  // A row stored without "Do wysyłki" shows it; the load stores nothing.
  p.tadr.first();
  EXPECT_EQ(p.tadr.as_int("koresp"), 1);
  EXPECT_EQ(p.kolumna(p.tadr.as_int("id"), "Koresp"), "");
}

// The list's long columns (the names among them) are its load's own: a failed load (an order by
// a column the table lacks) leaves them to no later load of anything else.
TEST(ListaAdresowa, AFailedLoadLeavesItsColumnsToNoLaterLoad) {
  projekt p;
  p.dodaj("Adam", "A");
  EXPECT_FALSE(zaladuj_adr(*p.db, p.tadr, "brak_kolumny"));
  kit::mem::table t;
  ASSERT_TRUE(sql_do_mem(p.db.get(), t, "select nazwa, uwagi from Adr"));
  ASSERT_EQ(t.field_count(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(t.field(i).type, kit::mem::ftype::text) << t.field(i).name;
    EXPECT_EQ(t.field(i).size, 250) << t.field(i).name;
  }
  ASSERT_TRUE(zaladuj_adr(*p.db, p.tadr, "iddg,id"));
  EXPECT_EQ(p.tadr.field(p.tadr.find_field("nazwa")).type, kit::mem::ftype::memo);
}

TEST(ListaAdresowa, PostedRowsAreStoredAndAFailedStoreIsNotTakenForStored) {
  projekt p;
  p.dodaj("Adam", "A");
  ASSERT_TRUE(zaladuj_adr(*p.db, p.tadr, "iddg,id"));
  p.tadr.first();
  p.tadr.set("ulica", "Polna 1");
  ASSERT_TRUE(p.tadr.post());
  EXPECT_EQ(p.kolumna(p.tadr.as_int("id"), "Ulica"), "Polna 1");
  EXPECT_EQ(p.kolumna(p.tadr.as_int("id"), "Nazwa"), "Adam");

  p.tadr.append();
  p.tadr.set("nazwa", "Nowy");
  p.tadr.set("iddg", "U");
  ASSERT_TRUE(p.tadr.post());
  const int64_t id = p.tadr.as_int("id");
  ASSERT_GT(id, 0);
  EXPECT_EQ(p.kolumna(id, "Koresp"), "true");
  EXPECT_EQ(p.kolumna(id, "IDDG"), "U");

  // The project refuses rows: the post is refused and said, the row has no id, and nothing
  // was added behind the list's back.
  p.db->execute("create trigger nie before insert on Adr begin select raise(abort, 'nie'); end");
  p.tadr.append();
  p.tadr.set("nazwa", "Odrzucony");
  EXPECT_FALSE(p.tadr.post());
  EXPECT_EQ(p.bledy.size(), 1u);
  EXPECT_TRUE(p.tadr.is_null("id") || p.tadr.as_int("id") == 0);
  p.tadr.cancel();
  const auto ile = p.db->execute_list("select count(*) from Adr");
  EXPECT_EQ(var_int(ile->rows[0][0]), 2);
}

TEST(ListaAdresowa, RowsAreNumberedFromTheStartNumberInTheOrderShown) {
  projekt p;
  for (const char* n : {"A", "B", "C"}) p.dodaj(n, "X");
  ASSERT_TRUE(zaladuj_adr(*p.db, p.tadr, "iddg,id"));
  auto ids = p.ids();
  std::reverse(ids.begin(), ids.end());
  numeruj_adr(p.tadr, ids, 5);
  EXPECT_EQ(p.kolumna(ids[0], "lp"), "5");
  EXPECT_EQ(p.kolumna(ids[2], "lp"), "7");
  // Only two shown: the third keeps its number.
  numeruj_adr(p.tadr, {ids[2], ids[1]}, 1);
  EXPECT_EQ(p.kolumna(ids[2], "lp"), "1");
  EXPECT_EQ(p.kolumna(ids[1], "lp"), "2");
  EXPECT_EQ(p.kolumna(ids[0], "lp"), "5");
}

TEST(ListaAdresowa, LayoutAndPostcodeRules) {
  EXPECT_EQ(uklad_adr(0, 1, 1), 0);
  EXPECT_EQ(uklad_adr(1, 0, 9999), 1);
  EXPECT_EQ(uklad_adr(-1, 0, 1), 0);
  EXPECT_EQ(uklad_adr(-1, std::nullopt, 2143), 1);
  EXPECT_EQ(uklad_adr(-1, std::nullopt, 2144), 0);
  for (const char* k : {"00-950", "99-999"}) EXPECT_TRUE(kod_pocztowy_poprawny(k)) << k;
  for (const char* k : {"00950", "0-0950", "AB-123", "", "00-95a", "00-9500"}) EXPECT_FALSE(kod_pocztowy_poprawny(k)) << k;
}

TEST(ListaAdresowa, AListFileComesBackAsNewRows) {
  projekt p;
  for (const char* n : {"Żaneta Łęcka", "Bogdan"}) p.dodaj(n, "X");
  p.db->execute("update Adr set lp=id+6, Status='linia 1\r\nlinia 2'");
  ASSERT_TRUE(zaladuj_adr(*p.db, p.tadr, "iddg,id"));
  ASSERT_TRUE(zapisz_plik_adr(p.tadr, p.dir / "lista.adrk5"));
  auto w = otworz_plik_adr(*p.db, p.dir / "lista.adrk5");
  ASSERT_TRUE(w.ok) << w.blad;
  EXPECT_EQ(w.wiersze, 2);
  EXPECT_EQ(w.najmniejsze_lp, 7);
  w = otworz_plik_adr(*p.db, p.dir / "lista.adrk5");
  EXPECT_EQ(w.wiersze, 2);
  ASSERT_TRUE(zaladuj_adr(*p.db, p.tadr, "iddg,id"));
  EXPECT_EQ(p.nazwy(), (N{"Żaneta Łęcka", "Bogdan", "Żaneta Łęcka", "Bogdan", "Żaneta Łęcka", "Bogdan"}));
  const auto s = p.db->execute_list("select count(*) from Adr where Status=? and Koresp=1",
                                    {std::string("linia 1\r\nlinia 2")});
  EXPECT_EQ(var_int(s->rows[0][0]), 6);
  std::ofstream(p.dir / "zly.adrk5") << "nie lista";
  w = otworz_plik_adr(*p.db, p.dir / "zly.adrk5");
  EXPECT_FALSE(w.ok);
  EXPECT_FALSE(w.blad.empty());
}

TEST(ListaAdresowa, ASelectionFileMatchesWholeLines) {
  projekt p;
  const std::vector<std::string> klucze = {"1_0_146509_8.0003.12", "22_5_146509_8.0003.1/2", "3_0_Łąka Жук"};
  ASSERT_TRUE(zapisz_zaznaczenie(p.dir / "z.zazpoczta", klucze));
  const auto bajty = *kit::io::read_file_bytes(p.dir / "z.zazpoczta");
  EXPECT_EQ(bajty.substr(0, 3), "\xEF\xBB\xBF");  // "Ж" needs more than the page
  ASSERT_TRUE(zapisz_zaznaczenie(p.dir / "cp.zazpoczta", {klucze[0], klucze[1]}));
  EXPECT_EQ(*kit::io::read_file_bytes(p.dir / "cp.zazpoczta"), klucze[0] + "\r\n" + klucze[1] + "\r\n");
  const auto z = wczytaj_zaznaczenie(p.dir / "z.zazpoczta");
  ASSERT_TRUE(z);
  for (const auto& k : klucze) EXPECT_TRUE(z->contains(k)) << k;
  // Parts of a line match nothing: 1_0_146509_8.0003.1 is not 1_0_146509_8.0003.12.
  for (const char* k : {"1_0_146509_8.0003.1", "2_5_146509_8.0003.1/2", "0_146509_8.0003.12", ""})
    EXPECT_FALSE(z->contains(k)) << k;
  EXPECT_FALSE(wczytaj_zaznaczenie(p.dir / "brak.zazpoczta"));
}

TEST(ListaAdresowa, ValuesGoIntoTheChosenRowsInTheirOrder) {
  projekt p;
  for (const char* n : {"A", "B", "C", "D"}) p.dodaj(n, "X");
  ASSERT_TRUE(zaladuj_adr(*p.db, p.tadr, "iddg,id"));
  const auto ids = p.ids();
  numeruj_adr(p.tadr, ids, 1);
  p.db->execute("update Adr set Uwagi='abc'");
  ASSERT_TRUE(zaladuj_adr(*p.db, p.tadr, "iddg,id"));
  wartosci_adr w;
  w.godz = kit::date_time{0};
  w.miejsce = "Urząd";
  w.zpo = "nie";
  w.zpo_numeruj = true;
  w.zpo_przedrostek = "Z/";
  w.zpo_pierwszy = 5;
  w.uwagi_lp = true;
  w.uwagi_lp_na_koncu = true;
  EXPECT_EQ(wstaw_wartosci_adr(p.tadr, {ids[2], ids[0], ids[1], 999}, w), 3);
  EXPECT_EQ(p.kolumna(ids[2], "rez1"), "Z/5");
  EXPECT_EQ(p.kolumna(ids[0], "rez1"), "Z/6");
  EXPECT_EQ(p.kolumna(ids[1], "rez1"), "Z/7");
  EXPECT_EQ(p.kolumna(ids[3], "rez1"), "");
  EXPECT_EQ(p.kolumna(ids[2], "Uwagi"), "abc 3");
  EXPECT_EQ(p.kolumna(ids[2], "Miejsce"), "Urząd");
  EXPECT_EQ(p.kolumna(ids[3], "Miejsce"), "");
  EXPECT_EQ(p.kolumna(ids[2], "Godz"), "");
  w = {};
  w.uwagi_lp = true;
  w.uwagi_lp_sep = "-";
  wstaw_wartosci_adr(p.tadr, {ids[3]}, w);
  EXPECT_EQ(p.kolumna(ids[3], "Uwagi"), "4-abc");
  EXPECT_EQ(zmien_typ_adr(p.tadr, {ids[0], ids[3]}, 2), 2);
  EXPECT_EQ(p.kolumna(ids[3], "Typ_adr"), "2");
  EXPECT_EQ(p.kolumna(ids[1], "Typ_adr"), "1");
}

// A meeting hour is stored with the row and read back with the list, for a row with its
// meeting's day and for one without (a time of day alone was stored as NULL): the hours typed,
// 10:30 and 08:05, come back as they were, the day as well.
TEST(ListaAdresowa, AMeetingHourComesBackWithTheListWithAndWithoutItsDay) {
  projekt p;
  for (const char* n : {"A", "B"}) p.dodaj(n, "X");
  ASSERT_TRUE(zaladuj_adr(*p.db, p.tadr, "iddg,id"));
  const auto ids = p.ids();
  wartosci_adr w;
  w.godz = kit::date_time{(10 * 60 + 30) / (24.0 * 60)};
  ASSERT_EQ(wstaw_wartosci_adr(p.tadr, {ids[0]}, w), 1);
  ASSERT_TRUE(p.tadr.locate("id", {ids[1]}));
  p.tadr.edit();
  p.tadr.set("data", kit::date_time{46402});  // 2027-01-15
  p.tadr.set("godz", kit::date_time{(8 * 60 + 5) / (24.0 * 60)});
  ASSERT_TRUE(p.tadr.post());
  EXPECT_NE(p.kolumna(ids[0], "Godz"), "");
  EXPECT_NE(p.kolumna(ids[1], "Godz"), "");

  ASSERT_TRUE(zaladuj_adr(*p.db, p.tadr, "iddg,id"));
  const std::pair<int64_t, const char*> godziny[] = {{ids[0], "10:30"}, {ids[1], "08:05"}};
  for (const auto& [id, godz] : godziny) {
    ASSERT_TRUE(p.tadr.locate("id", {id}));
    EXPECT_EQ(godzina_spotkania(p.tadr.get("godz")), godz);
  }
  EXPECT_EQ(p.kolumna(ids[1], "Data").substr(0, 10), "2027-01-15");
  EXPECT_EQ(p.kolumna(ids[0], "Data"), "");
}

}  // namespace
}  // namespace dira

namespace dira {
namespace {

// Named sets of the values dialog: stored, replaced and listed by their exact prefix.
TEST(UstawieniaWartosci, ASetComesBackAsStoredAndASecondStoreReplacesIt) {
  projekt p;
  ustawienia_adr u;
  u.data = txt_data_iso("2024-03-05");
  u.godz = 10.5 / 24;
  u.miejsce = "Urząd \"Gminy\"";
  u.uwagi = "zabrać dokumenty";
  u.kod = "12-345";
  u.zpo = "Z/";
  ASSERT_TRUE(zapisz_ustawienia_adr(*p.db, "wiosna", u));
  ASSERT_TRUE(zapisz_ustawienia_adr(*p.db, "lato", {}));
  EXPECT_EQ(wczytaj_ustawienia_adr(*p.db, "wiosna"), u);
  EXPECT_EQ(wczytaj_ustawienia_adr(*p.db, "lato"), ustawienia_adr{});
  EXPECT_FALSE(wczytaj_ustawienia_adr(*p.db, "jesień"));
  EXPECT_TRUE(ustawienia_adr_istnieja(*p.db, "lato"));
  EXPECT_TRUE(ustawienia_adr_istnieja(*p.db, "LATO"));  // names ignore case
  EXPECT_FALSE(ustawienia_adr_istnieja(*p.db, "lat"));

  ustawienia_adr v;
  v.miejsce = "teren";
  ASSERT_TRUE(zapisz_ustawienia_adr(*p.db, "wiosna", v));
  EXPECT_EQ(wczytaj_ustawienia_adr(*p.db, "wiosna"), v);
  const auto ile = p.db->execute_list("select count(*) from Opcje where nazwa like 'adr%'");
  ASSERT_TRUE(ile);
  EXPECT_EQ(var_txt(ile->rows[0][0]), "2");

  // "_" of the prefix is no wildcard; the case is ignored as in every name of the project.
  for (const char* inna : {"adrXosobyXzazXobcy", "ADR_OSOBY_ZAZ_duze", "adr_osoby_za"})
    p.db->execute("insert into Opcje (Nazwa, Opc) values (?, '{}')", {std::string(inna)});
  EXPECT_EQ(nazwy_ustawien(*p.db, przedrostek_ustawien_adr), (std::vector<std::string>{"wiosna", "lato", "duze"}));
  EXPECT_EQ(nazwy_ustawien(*p.db, "rap_"), std::vector<std::string>{});
}

// What a stored set holds as the dialog reads it: an empty or no date keeps the date empty,
// a time that is no number keeps the time empty, missing members give empty texts.
TEST(UstawieniaWartosci, AStoredSetIsReadMemberByMember) {
  const struct {
    const char* opc;
    std::optional<double> dzien, godz;
    const char* miejsce;
  } przypadki[] = {
      {R"({"data":"2024-03-05T00:00:00","time":"0.2500000000","miejsce":"teren"})", 45356, 0.25, "teren"},
      {R"({"data":"","time":"około 10","miejsce":"x"})", std::nullopt, std::nullopt, "x"},
      {R"({"data":"wczoraj","time":0.5})", std::nullopt, 0.5, ""},
      {R"({"data":"2024-03-05T00:00:00","time":"0.0000000000"})", 45356, std::nullopt, ""},
      {R"({})", std::nullopt, std::nullopt, ""},
      {"to nie JSON", std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.opc);
    projekt p;
    p.db->execute("insert into Opcje (Nazwa, Opc) values ('adr_osoby_zaz_a', ?)", {std::string(c.opc)});
    const auto u = wczytaj_ustawienia_adr(*p.db, "a");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->data ? std::optional<double>(u->data->days) : std::nullopt, c.dzien);
    EXPECT_EQ(u->godz, c.godz);
    EXPECT_EQ(u->miejsce, c.miejsce);
    EXPECT_EQ(u->kod, "");
  }
}

}  // namespace
}  // namespace dira
