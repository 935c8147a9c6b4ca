// Descriptions of parcel owners for the map: the texts of the standard arrangement and of
// templates over a small register project, the servitudes of stored land-register pages, the
// text file, and the label layer with its undo.

#include "map/opisy_wlascicieli.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "common/konwersje.h"
#include "kit/io/codepage.h"
#include "model/cofnij_wiersze.h"
#include "model/geometria_obj.h"
#include "model/registers/projekt_testowy.h"

namespace {

using dira::dzialka_opisu;
using dira::opcje_opisu_wlascicieli;
// Marks the head of the stored coordinate arrays: ksztalt writes M and 1 before an outline's
// points, and a saved label reads back as M and 0 before its single point.
constexpr double M = 1e20;

/// The register test project with three more parcels: D7 of a unit with one owner who has no
/// address and no KW, D8 of a unit missing from the project with only an ownership document,
/// and shapes for D12 (a square) and D123 (a U whose centroid lies in its gap).
class opisy : public testing::Test {
 protected:
  // Extends the project by links between records: parcel D7 points to unit JRG3, and share U4
  // joins JRG3 to person OS2 as sole owner, 1/1. The parcel rows must exist before ksztalt runs,
  // since it only updates rows it can find.
  void SetUp() override {
    const std::string pr = dira::test::projekt_testowy::prec;
    p.dodaj("EGB_JednostkaRejestrowaGruntow", "JRG3", R"({"idJednostkiRejestrowej":")" + pr + R"(.G30"})");
    p.dodaj("EGB_UdzialWeWlasnosci", "U4",
            R"({"licznikUlamkaOkreslajacegoWartoscUdzialu":"1","mianownikUlamkaOkreslajacegoWartoscUdzialu":"1","rodzajPrawa":"1"})",
            R"({"przedmiotUdzialuWlasnosci":["JRG3"],"podmiotUdzialuWlasnosci":["OS2"]})");
    p.dodaj("EGB_DzialkaEwidencyjna", "D7", R"({"idDzialki":")" + pr + R"(.7","poleEwidencyjne":"0.5000"})",
            R"({"JRG2":["JRG3"]})");
    // Nothing here adds JRG9, so this reference leads nowhere. The cases for parcel 8 rely on that
    // to get an empty unit number and no owners.
    p.dodaj("EGB_DzialkaEwidencyjna", "D8", R"({"idDzialki":")" + pr + R"(.8","dokumentWlasnosci":"Rep. A 5/2010"})",
            R"({"JRG2":["JRG9"]})");
    // A closed ring whose fifth point repeats the first: 20 by 20, so 400 square units with the
    // centre at (1010, 510). The label test expects both of these figures.
    ksztalt("PL.D." + pr + ".12", {1000, 1000, 1020, 1020, 1000}, {500, 520, 520, 500, 500});
    // A 30 by 30 square less a 20 by 10 notch open to the right: 900 - 200 = 700 square units. The
    // centroid is near (2013.6, 15), inside the notch, which spans x from 2010 and y from 10 to
    // 20.
    ksztalt("PL.D." + pr + ".123", {2000, 2000, 2030, 2030, 2010, 2010, 2030, 2030, 2000},
            {0, 30, 30, 20, 20, 10, 10, 0, 0});
  }
  // Stores an outline for a parcel already in the project. The vectors come by value because the
  // two head entries are put in front of them here.
  void ksztalt(const std::string& gml_id, std::vector<double> x, std::vector<double> y) {
    auto r = p.db().retrieve("Obj", p.id(gml_id));
    ASSERT_TRUE(r);
    // Both arrays get a head of the same length, so that an index still means the same point in X
    // and in Y.
    x.insert(x.begin(), {M, 1});
    y.insert(y.begin(), {M, 1});
    dira::ustaw_tablice_obj(*r, "X", x);
    dira::ustaw_tablice_obj(*r, "Y", y);
    ASSERT_TRUE(p.db().update("Obj", *r, "x,y"));
  }
  /// The parcels as the description reads them, by the end of their identifier.
  dzialka_opisu dzialka(const std::string& nr) {
    const auto lista = dira::dzialki_do_opisu(p.k(), dira::zakres_opisu::wszystkie);
    EXPECT_TRUE(lista);
    // The dot makes the whole last part of the identifier count: "7" finds "280608_5.0017.7" but
    // would not match an identifier ending in ".17".
    if (lista)
      for (const auto& d : *lista)
        if (d.idd.ends_with("." + nr)) return d;
    // An ASSERT macro returns without a value and so cannot stand in a function that returns one.
    // The failure is recorded, and the caller goes on with an empty parcel.
    ADD_FAILURE() << nr;
    return {};
  }
  /// The map's parcel layer built from the stored shapes.
  std::unique_ptr<kit::gis::vector_layer> warstwa() {
    // The layer's fields are added before the shapes are read in. The query gives only ids, so
    // each parcel's full record is fetched for its outline.
    auto w = std::make_unique<kit::gis::vector_layer>();
    auto& l = *w;
    l.name = "EGB_DzialkaEwidencyjna";
    dira::dodaj_pola_warstwy(l);
    const auto ids = p.db().execute_list("select id from obj where typ='EGB_DzialkaEwidencyjna'");
    for (const auto& r : ids->rows)
      if (auto o = p.db().retrieve("Obj", dira::var_int(r[0]))) dira::wczytaj_shp(*o, l, false);
    return w;
  }

  // GoogleTest makes a new fixture object for each test and runs SetUp again, so each test has its
  // own project object to add rows to.
  dira::test::projekt_testowy p;
};

// Whole texts are compared, so separators and spaces count as much as the words: "<BR>" parts the
// pieces and "\r\n" breaks a line inside one.
TEST_F(opisy, TheStandardArrangementPutsThePiecesInTheirOrder) {
  opcje_opisu_wlascicieli tylko;  // nothing ticked
  // These three choices are on by default, as the first case shows with its untouched options, so
  // they must be cleared to leave nothing ticked.
  tylko.kw = tylko.wl = tylko.wd = false;
  // Works on a copy of the empty choice, so that what one case ticks does not reach the next.
  const auto z = [&](auto f) {
    opcje_opisu_wlascicieli o = tylko;
    f(o);
    return o;
  };
  // Two shares of two people each. The names of a pair are parted by "\r\n", the share 1/2 stands
  // once after the second name, and "<BR>" parts the shares.
  const std::string wl12 = "Nowak-Kowalska Anna\r\nKowalski Piotr zmarł 1/2<BR>Wiśniewski Adam\r\nWiśniewska Ewa 1/2";
  // Empty pieces can still leave their mark. Parcel 7 with addresses and KW ticked gives "Kowalski
  // Piotr zmarł  1/1<BR>": two spaces where the address would stand, and a final "<BR>" before the
  // absent KW. Likewise the holder without a share ends in a space.
  const struct {
    const char* nazwa;
    const char* nr;
    opcje_opisu_wlascicieli o;
    std::string opis;
  } przypadki[] = {
      {"co-owners with shares, a holder without one, the electronic KW", "12", {},
       wl12 + "<BR>Gmina Testowa <BR>WA4M/00123456/4"},
      {"number and area only", "12", z([](auto& o) { o.nr = o.pow = true; }), "12 pow. ew. 0,1234"},
      {"number alone, then area alone", "123", z([](auto& o) { o.nr = true; }), "123"},
      {"area alone", "123", z([](auto& o) { o.pow = true; }), "12"},
      {"unit number and kinds of right", "12", z([](auto& o) { o.jr = o.wl = o.rwd = true; }),
       "280608_5.0017.G12<BR>Nowak-Kowalska Anna\r\nKowalski Piotr zmarł własność 1/2<BR>"
       "Wiśniewski Adam\r\nWiśniewska Ewa własność 1/2"},
      {"a holder with its address under the name and its kind", "12",
       z([](auto& o) { o.wd = o.adr2 = o.rwd = true; }), "Gmina Testowa<BR>Rynek 1; 11-010 Barczewo trwały zarząd "},
      {"addresses beside the names win over under", "12", z([](auto& o) { o.wd = o.adr = o.adr2 = true; }),
       "Gmina Testowa Rynek 1; 11-010 Barczewo "},
      {"one owner without an address, no KW: the empty pieces keep their line", "7",
       z([](auto& o) { o.wl = o.adr = o.kw = true; }), "Kowalski Piotr zmarł  1/1<BR>"},
      {"first names under the surname", "7", z([](auto& o) { o.wl = o.imie_pod = true; }),
       "Kowalski\r\nPiotr zmarł 1/1"},
      {"the older KW number", "123", z([](auto& o) { o.kw = true; }), "GD1W/00090409/1"},
      {"a unit missing from the project, the ownership document for the KW", "8",
       z([](auto& o) { o.jr = o.wl = o.wd = o.kw = true; }), "<BR>Rep. A 5/2010"},
      {"nothing ticked", "12", tylko, ""},
  };
  // The cases run one after another on the same project context, so a setting left changed by one
  // could spoil those after it. The check of separator_imion after the loop looks for just that.
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    EXPECT_EQ(dira::opis_dzialki(p.k(), dzialka(c.nr), c.o), c.opis);
  }
  // The names of other lists are not changed by the first-names-under choice.
  EXPECT_EQ(p.k().separator_imion, " ");
}

TEST_F(opisy, TemplatesReplaceTheirFields) {
  // Expected texts show the template's own rules: "\n" becomes "<BR>", and a field with no value
  // leaves its surrounding text, as in "Rep. A 5/2010; ; ". Only the last case loses its ending:
  // "7, " becomes "7".
  const struct {
    const char* nazwa;
    const char* nr;
    const char* szablon;
    bool adr, rwd;
    std::string opis;
  } przypadki[] = {
      {"number and owners after commas", "12", "[numer dz.] - [właściciele po przecinku]", false, false,
       "12 - Nowak-Kowalska Anna, Kowalski Piotr zmarł 1/2, Wiśniewski Adam, Wiśniewska Ewa 1/2"},
      {"owners one under the other without shares", "12", "[właściciele bez udziałów]", false, false,
       "Nowak-Kowalska Anna<BR>Kowalski Piotr zmarł<BR>Wiśniewski Adam<BR>Wiśniewska Ewa"},
      {"holders with their kind and address", "12", "[władający]", true, true,
       "Gmina Testowa Rynek 1; 11-010 Barczewo trwały zarząd "},
      {"unit without its TERYT part and the area by the extract rules", "123", "[numer JR bez terytu]\n[pow. ew.]",
       false, false, "G12<BR>0.12"},
      {"KW and unit number; a missing owner list is empty", "8", "[numer KW]; [numer JR]; [właściciele]", false, false,
       "Rep. A 5/2010; ; "},
      {"a trailing comma is dropped", "7", "[numer dz.], ", false, false, "7"},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    // The default choices for KW, owners and holders stay on here, yet only the template's fields
    // appear in the results: a template takes the place of the standard arrangement.
    opcje_opisu_wlascicieli o;
    o.szablon = c.szablon;
    o.adr = c.adr;
    // In these template cases the kind of right is switched on by this option, while the standard
    // cases use rwd.
    o.rwd_przy_osobach = c.rwd;
    EXPECT_EQ(dira::opis_dzialki(p.k(), dzialka(c.nr), o), c.opis);
  }
}

TEST_F(opisy, ServitudesComeFromTheStoredRightsSectionOfTheKw) {
  // As the register viewer's page is stored: quotes escaped with a backslash.
  const std::string strona =
      R"(<html><table class=\"x\"><tr><td>Numer wpisu</td><td class=\"csBDane\" width=\"45%\" colspan=\"45\">1</td></tr>)"
      R"(<tr><td>Treść wpisu</td><td class=\"csBDane\">Służebność drogi koniecznej<BR>na rzecz działki 13</td></tr>)"
      R"(<tr><td>Numer wpisu</td><td class=\"csBDane\" width=\"45%\" colspan=\"45\">2</td></tr>)"
      R"(<tr><td>Treść wpisu</td><td class=\"csBDane\">Prawo przechodu</td></tr></table></html>)";
  // The two entries come out differently. The first has a "<BR>" in its text, which turns into
  // "\r\n", and the text follows its number after a space. The second is a single line and gets
  // "<BR>" between number and text. Both end with "<BR>".
  const std::string wpisy = "1) Służebność drogi koniecznej\r\nna rzecz działki 13<BR>2)<BR>Prawo przechodu<BR>";
  EXPECT_EQ(dira::sluzebnosci_strony("Dział III - PRAWA, ROSZCZENIA I OGRANICZENIA", strona), wpisy);
  // The section title decides: the same page under section II gives nothing. The next check has
  // the right title but a page without entries, which also gives an empty text and not an error.
  EXPECT_EQ(dira::sluzebnosci_strony("Dział II - WŁASNOŚĆ", strona), "");
  EXPECT_EQ(dira::sluzebnosci_strony("Dział III - PRAWA, ROSZCZENIA I OGRANICZENIA", "<table>nic</table>"), "");

  opcje_opisu_wlascicieli o;
  // The KW choice is left on, so its number comes first. With no page stored the servitudes add
  // nothing after it, not even a "<BR>".
  o.wl = o.wd = false;
  o.sluz = true;
  EXPECT_EQ(dira::opis_dzialki(p.k(), dzialka("12"), o), "WA4M/00123456/4") << "no page stored";
  // Both sections are stored under the same KW number with the same page, so only the title tells
  // them apart. If the lookup ignored it, the entries could come from the wrong section or appear
  // twice.
  for (const auto& [tytul, html] : {std::pair<std::string, std::string>{"Dział II - WŁASNOŚĆ", strona},
                                    {"Dział III - PRAWA, ROSZCZENIA I OGRANICZENIA", strona}}) {
    auto d = p.db().new_record("Dok");
    d["Typ"] = int64_t{3};
    // The page is tied to the parcel by this name, which equals the KW number printed for parcel
    // 12.
    d["Nazwa"] = std::string("WA4M/00123456/4");
    d["Opis"] = tytul;
    d["Tag"] = html;
    ASSERT_GT(p.db().add("Dok", d), 0);
  }
  EXPECT_EQ(dira::opis_dzialki(p.k(), dzialka("12"), o), "WA4M/00123456/4<BR>" + wpisy);
  // A template's text breaks its lines with "<BR>" only.
  o.szablon = "[służebność]";
  // The closing "<BR>" that the standard arrangement keeps is dropped here, and the "\r\n" inside
  // the first entry becomes "<BR>".
  EXPECT_EQ(dira::opis_dzialki(p.k(), dzialka("12"), o),
            "1) Służebność drogi koniecznej<BR>na rzecz działki 13<BR>2)<BR>Prawo przechodu");
}

TEST_F(opisy, RangesPickTheirParcels) {
  // Returns the last part of each identifier in the order of the list, so the comparisons below
  // check order and repeats as well as membership.
  const auto idd = [&](dira::zakres_opisu z, std::string_view obreb = {}) {
    std::vector<std::string> r;
    const auto lista = dira::dzialki_do_opisu(p.k(), z, obreb);
    EXPECT_TRUE(lista);
    if (lista)
      for (const auto& d : *lista) r.push_back(d.idd.substr(d.idd.rfind('.') + 1));
    return r;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(idd(dira::zakres_opisu::wszystkie), (V{"12", "123", "7", "8"}));
  EXPECT_EQ(idd(dira::zakres_opisu::obreb, "280608_5.0017"), (V{"12", "123", "7", "8"}));
  // A precinct without parcels gives an empty list that still counts as success, since idd also
  // expects the result itself to hold a value.
  EXPECT_EQ(idd(dira::zakres_opisu::obreb, "280608_5.0008"), V{});
  // "_" is no wildcard in a precinct identifier.
  EXPECT_EQ(idd(dira::zakres_opisu::obreb, "280608_5_0017"), V{});
  // The address list names parcels by identifier in comma lists.
  auto a = p.db().new_record("Adr");
  // The two address rows cover a comma with and without a space, parcel 7 named twice, and an
  // identifier that no parcel has. The result must hold 7 once and leave the unknown one out.
  a["Id_dz"] = std::string("280608_5.0017.123, 280608_5.0017.7");
  ASSERT_GT(p.db().add("Adr", a), 0);
  auto b = p.db().new_record("Adr");
  b["Id_dz"] = std::string("280608_5.0017.7,999999_9.0001.1");
  ASSERT_GT(p.db().add("Adr", b), 0);
  EXPECT_EQ(idd(dira::zakres_opisu::lista_adresowa), (V{"123", "7"}));
}

TEST_F(opisy, TheTextFileHoldsOneBlockPerParcelInWindows1250) {
  const dira::test::temp_dir dir;
  const auto plik = dir / "opisy.txt";
  const std::vector<dira::opis_na_mapie> o{{1, 0, 0, "123/4<BR>Łąkowa Żaneta 1/2"}, {2, 0, 0, "Gmina Testowa"}};
  ASSERT_TRUE(dira::zapisz_opisy_txt(plik, o));
  // Binary mode keeps "\r\n" as it is in the file; text mode on Windows would turn it into "\n"
  // and the comparison would fail.
  std::ifstream f(plik, std::ios::binary);
  const std::string bajty((std::istreambuf_iterator<char>(f)), {});
  // Each "<BR>" becomes a line end, and each block, the last one too, is closed by a line of
  // "---".
  const auto chciane = kit::io::from_utf8("123/4\r\nŁąkowa Żaneta 1/2\r\n---\r\nGmina Testowa\r\n---\r\n",
                                          kit::io::codepage::cp1250);
  EXPECT_EQ(bajty, std::string(reinterpret_cast<const char*>(chciane.data()), chciane.size()));
  // "123/4" fills bytes 0 to 4 and "\r\n" bytes 5 and 6, so byte 7 is the first letter of the
  // second line. Checking it against a fixed value does not depend on the converter used above.
  EXPECT_EQ(static_cast<unsigned char>(bajty[7]), 0xA3) << "Ł in Windows-1250";
  // The folder "brak" does not exist, and the failure to write there must come back as a false
  // result.
  EXPECT_FALSE(dira::zapisz_opisy_txt(dir / "brak" / "opisy.txt", o));
}

TEST_F(opisy, TheLayerHoldsOneLabelPerParcelWithAShapeAndIsOneUndoStep) {
  auto wl = warstwa();
  auto& l = *wl;
  opcje_opisu_wlascicieli o;
  o.wl = o.wd = false;
  o.nr = true;
  // The area is taken from the shape, not from the register: 400 / 10000 gives "0.0400" for the
  // square and 700 / 10000 gives "0.0700" for the U.
  o.szablon = "[numer dz.] [pow. mat. zred.]";
  const auto lista = dira::dzialki_do_opisu(p.k(), dira::zakres_opisu::wszystkie).value();
  int kroki = 0;
  // The callback counts its calls and returns true each time. With four parcels in the list the
  // count must still be zero afterwards.
  const auto opisy = dira::opisy_dzialek(p.k(), l, lista, o, [&](int64_t, int64_t) { return ++kroki, true; });
  ASSERT_TRUE(opisy);
  // D7 and D8 have no shape; the U gets a point inside it, not its centroid in the gap.
  ASSERT_EQ(opisy->size(), 2u);
  EXPECT_EQ((*opisy)[0].tekst, "12 0.0400");
  EXPECT_DOUBLE_EQ((*opisy)[0].x, 1010);
  EXPECT_DOUBLE_EQ((*opisy)[0].y, 510);
  EXPECT_EQ((*opisy)[1].tekst, "123 0.0700");
  // The parcel's shape is found again in the layer through id_obj, which holds the same id as
  // id_dzialki in the description.
  EXPECT_TRUE(dira::pkt_w_shp({(*opisy)[1].x, (*opisy)[1].y}, *l.find_first({.where = "id_obj=" + std::to_string((*opisy)[1].id_dzialki)})));
  EXPECT_EQ(kroki, 0) << "the bar moves every 100 parcels";

  // Reads the labels afresh at each call. The id sets the order but is not among the compared
  // columns, so two results are equal when the labels' contents are.
  const auto wiersze = [&] {
    return p.db()
        .execute_list("select typ, visible, kolor, align, size, etykieta, x, y, dira from obj where typ='Etykieta_osoby' "
                      "order by id")
        ->rows;
  };
  auto w = dira::zapisz_warstwe_opisow(p.k(), "Etykieta_osoby", false, *opisy, 255, 25);
  ASSERT_TRUE(w);
  EXPECT_EQ(w.dodane, 2);
  // Kept as the state that undoing the second save must bring back.
  const auto pierwsze = wiersze();
  ASSERT_EQ(pierwsze.size(), 2u);
  const auto r = p.db().retrieve("Obj", "typ='Etykieta_osoby'", {}).value();
  EXPECT_EQ(dira::var_int(r["Visible"]), 1);
  EXPECT_EQ(dira::var_int(r["Kolor"]), 255);
  EXPECT_EQ(dira::var_int(r["Align"]), 5);
  EXPECT_EQ(dira::var_int(r["Size"]), 25);
  EXPECT_EQ(dira::var_txt(r["Etykieta"]), "12 0.0400");
  // The label's point is stored in the same array form as an outline, but with 0 after M where
  // ksztalt writes 1.
  EXPECT_EQ(dira::tablica_obj(r, "X"), (std::vector<double>{M, 0, 1010}));
  EXPECT_EQ(dira::tablica_obj(r, "Y"), (std::vector<double>{M, 0, 510}));

  // Made again over the old: the old rows go, the new come, one undo step takes it all back.
  const std::vector<dira::opis_na_mapie> nowe{{1, 5, 6, "nowy"}};
  // With true the labels already stored under this type are removed first: two go and one comes,
  // and w2.grupa covers both changes.
  auto w2 = dira::zapisz_warstwe_opisow(p.k(), "Etykieta_osoby", true, nowe, 0, 18);
  ASSERT_TRUE(w2);
  EXPECT_EQ(w2.usuniete, 2);
  ASSERT_EQ(wiersze().size(), 1u);
  // Counted before the undo, so that the comparison after it shows that rows of other types were
  // neither added nor lost.
  const auto inne = p.db().execute_list("select count(*) from obj where typ<>'Etykieta_osoby'")->rows;
  ASSERT_TRUE(dira::przywroc_wiersze(p.db(), w2.grupa));
  EXPECT_EQ(wiersze(), pierwsze);
  EXPECT_EQ(p.db().execute_list("select count(*) from obj where typ<>'Etykieta_osoby'")->rows, inne);
  // And the first undo step leaves no label at all.
  ASSERT_TRUE(dira::przywroc_wiersze(p.db(), w.grupa));
  EXPECT_TRUE(wiersze().empty());
}

TEST(OpisyWlascicieli, TemplateListsAndTheLayersLook) {
  EXPECT_EQ(dira::dodaj_szablon_do_listy("", "a"), "a");
  // "^" parts the names. Empty names at the ends are dropped before the new one is added, so the
  // result has no stray separators.
  EXPECT_EQ(dira::dodaj_szablon_do_listy("^a^b^", "c"), "a^b^c");
  EXPECT_EQ(dira::dodaj_szablon_do_listy("a^b", "a"), "a^b") << "a name already listed is kept once";
  EXPECT_EQ(dira::nazwy_szablonow("a^^b^"), (std::vector<std::string>{"a", "b"}));

  kit::gis::vector_layer l;
  // With true the size, rotation, position and colour are bound to fields of each label. The
  // second call, with false, gives a fixed size of 14 px instead and turns the allocator on.
  dira::ustaw_wyglad_warstwy_opisow(l, true, 10, 1.15);
  const auto& s = l.params().last();
  EXPECT_EQ(l.z_order, 1);
  EXPECT_EQ(s.labels.field, "etykieta");
  EXPECT_TRUE(s.labels.visible);
  EXPECT_FALSE(s.labels.allocator);
  EXPECT_EQ(s.labels.font_size.text(), "FIELD:rozmiar:57.50 mm");
  EXPECT_EQ(s.labels.rotate.text(), "FIELD:obrot:1 rad");
  EXPECT_EQ(s.labels.position.text(), "FIELD:just");
  EXPECT_EQ(s.labels.font_color.text(), "FIELD:kolor");
  EXPECT_EQ(s.marker.style.text(), "STOCK:DIAGCROSS");
  EXPECT_FALSE(s.marker.show_legend);
  // Applied to the same layer again, so the new settings must replace those of the first call.
  dira::ustaw_wyglad_warstwy_opisow(l, false, 14, 1.0);
  EXPECT_TRUE(l.params().last().labels.allocator);
  EXPECT_EQ(l.params().last().labels.font_size.text(), "SIZE:14 px");
  EXPECT_EQ(l.params().last().labels.width.size_code(), -10000);
}

}  // namespace
