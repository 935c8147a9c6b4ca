// "Importuj dane transakcji z serwera" in the tab, against the server's registry in-process:
// the choice of the dialog counted, kept in opcje.ini and downloaded into the list.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QTableWidget>

#include "app/import_gml.h"
#include "kit/db/array_codec.h"
#include "kit/db/rest.h"
#include "kit/gis/layer.h"
#include "kit/gis/ui/viewer.h"
#include "kit/io/ini.h"
#include "model/registers/teryt_dat.h"
#include "price_register/plik_rcn.h"
#include "price_register/ui/rcw_new_frame.h"
#include "price_register/ui/rcw_new_serwer_dlg.h"
#include "server/konta.h"
#include "server/uslugi_konta.h"
#include "server/uslugi_rcn.h"
#include "support/test_support.h"

namespace dira {
namespace {

// SetUp writes a small registry into a temporary directory: one account, three transactions, one
// parcel outline and two counties. polacz signs a client in to that database, and r replaces the
// user by a function that works the dialog. The frames under test also use the directory, so an
// opcje.ini left by one frame is there for the next frame of the same test.
class PobieranieWZakladce : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = kit::db::store::open(dir / "rcn.db", model_serwera_rcn());
    ASSERT_TRUE(s);
    auto& b = **s;
    // The group goes in before the user, because what b.add returns for it is stored in the user's
    // GroupRights.
    auto g = b.new_record("AuthGroup");
    g["Ident"] = std::string("Rzeczoznawcy");
    g["AccessRights"] = std::string("rejestr_cen");
    auto k = b.new_record("AuthUser");
    k["LogonName"] = std::string("rzeczoznawca@biuro.pl");
    k["GroupRights"] = b.add("AuthGroup", g);
    // The hash is made from the same password that polacz signs in with, so the two literals must
    // change together.
    k["PasswordHashHexa"] = kit::db::hash_password("Tajne-haslo1", 1000);
    b.add("AuthUser", k);
    // The three rows differ so that both filters matter: voivodeship 14 leaves out 1001/1, and rr
    // 2 then leaves out 1412/2, so that 1412/1 alone remains.
    for (const auto& [tid, teryt, rr] : {std::tuple{"1412/1", "141201_1.0001", "2"}, {"1412/2", "141201_1.0002", "1"},
                                          {"1001/1", "100101_1.0001", "2"}}) {
      auto r = b.new_record("ObjRCN");
      r["TId"] = std::string(tid);
      r["GML_id"] = std::string(tid);
      r["Teryt"] = std::string(teryt);
      // The unit fields are not filled by hand; the call stands after Teryt is set, so the code is
      // already in the record.
      ustaw_jednostki_rcn(r);
      r["Data"] = std::string("2024-01-01");
      // The rr value is spliced into the JSON text, giving {"d":[],"n":[],"rr":"2"} for the first
      // row.
      r["Attr"] = std::string(R"({"d":[],"n":[],"rr":")") + rr + "\"}";
      b.add("ObjRCN", r);
    }
    // The outline of the fixture's first parcel, as the server keeps it.
    auto o = b.new_record("DzRCN");
    o["Idd"] = std::string("141201_1.0001.123/4");
    // After two leading values shared by both arrays come five points paired by index, the last
    // repeating the first to close the ring. X is the northing, 500000 to 500030, and Y the
    // easting, 600000 to 600040; the map clicks further down rely on this extent.
    const std::vector<double> x{1e20, 1, 500000, 500000, 500030, 500030, 500000},
        y{1e20, 1, 600000, 600040, 600040, 600000, 600000};
    o["X"] = kit::db::encode(x);
    o["Y"] = kit::db::encode(y);
    b.add("DzRCN", o);
    // The transaction counts are written by hand and agree with the rows above: two for 1412 and
    // one for 1001. A change to those rows has to be repeated here.
    for (const auto& [teryt, woj, nazwa, lt] : {std::tuple{"1412", "mazowieckie", "miński", 2}, {"1001", "łódzkie", "bełchatowski", 1}}) {
      auto p = b.new_record("PowiatRCN");
      p["Teryt"] = std::string(teryt);
      p["Woj"] = std::string(woj);
      p["Nazwa"] = std::string(nazwa);
      p["LTrans"] = int64_t{lt};
      p["DataLastTrans"] = std::string("2024-01-01");
      b.add("PowiatRCN", p);
    }
    dodaj_uslugi_serwera(uslugi, konta);
    dodaj_uslugi_rcn(uslugi);
  }
  // Gives the frame a function rather than an open connection: a client is made and signed in when
  // the frame calls it. The function holds this, so it must not be called after the fixture is
  // gone.
  Trcw_new_frame::polaczenie_rcn polacz() {
    return [this]() -> kit::result<std::unique_ptr<kit::db::rest_client>> {
      auto k = kit::db::make_inprocess(dir / "rcn.db", model_serwera_rcn(), uslugi, true);
      // The test of k comes first, so sign_in is not reached through a failed result. Either
      // failure reaches the frame as the same login error.
      if (!k || !k->sign_in("rzeczoznawca@biuro.pl", "Tajne-haslo1")) return std::unexpected(kit::error{"Błąd logowania!", 0});
      return k;
    };
  }
  // Messages and toasts are collected in the fixture's lists, and wykonaj runs wybor on the dialog
  // at once. The cast is unchecked, so this wykonaj suits runs whose only dialog is
  // Trcw_new_serwer_dlg; a test that opens another one must set its own.
  rozmowa r(std::function<void(Trcw_new_serwer_dlg&)> wybor) {
    rozmowa x;
    x.informacja = [this](const QString& t) { informacje << t; };
    x.toast = [this](const QString& t) { toasty << t; };
    x.wykonaj = [wybor](QDialog& d) { wybor(static_cast<Trcw_new_serwer_dlg&>(d)); };
    return x;
  }
  test::temp_dir dir;
  ustawienia_kont konta;
  kit::db::service_registry uslugi;
  // Both lists grow through the whole test and are not cleared between frames.
  QStringList informacje, toasty;
};

TEST_F(PobieranieWZakladce, TheChoiceIsCountedKeptAndDownloadedIntoTheList) {
  Trcw_new_frame f(dir.path(), r([](Trcw_new_serwer_dlg& d) {
                     EXPECT_EQ(d.cx_woj->currentData().toString(), "02") << "the first choice's voivodeship";
                     d.cx_woj->setCurrentIndex(d.cx_woj->findData("14"));
                     d.cx_rr->setCurrentIndex(2);
                     d.zatwierdz();
                   }),
                   nullptr, polacz());
  f.mnu_wczytajClick();
  EXPECT_TRUE(informacje.isEmpty()) << informacje.join("\n").toStdString();
  EXPECT_EQ(toasty, QStringList{"Pobrano transakcji: 1, nowych: 1"});
  ASSERT_EQ(f.grid()->model()->rowCount(), 1);
  EXPECT_EQ(f.grid()->model()->index(0, 0).data().toString(), "1412/1");
  // The file is read back after the click, so these values come from the disk and not from the
  // dialog's state.
  const auto ini = kit::io::ini_file::load(dir / "opcje.ini");
  EXPECT_EQ(ini.read("RCN", "woj"), "14");
  EXPECT_EQ(ini.read("RCN", "rr1"), "2");

  // The next time the dialog opens with that choice; an empty voivodeship is told and stays.
  Trcw_new_frame g(dir.path(), r([](Trcw_new_serwer_dlg& d) {
                     // The second frame shares nothing with the first but the directory, so 14 and
                     // 2 can come only from opcje.ini.
                     EXPECT_EQ(d.cx_woj->currentData().toString(), "14");
                     EXPECT_EQ(d.cx_rr->currentIndex(), 2);
                     d.cx_woj->setCurrentIndex(0);
                     EXPECT_FALSE(d.zatwierdz());
                   }),
                   nullptr, polacz());
  g.mnu_wczytajClick();
  // An exact comparison works here because the first frame was shown to leave informacje empty.
  EXPECT_EQ(informacje, QStringList{msg_brak_wojewodztwa});
  EXPECT_EQ(g.grid()->model()->rowCount(), 0);
}

TEST_F(PobieranieWZakladce, WithoutServerSettingsNothingIsAssumed) {
  Trcw_new_frame f(dir.path(), r([](Trcw_new_serwer_dlg& d) {
    // A voivodeship is chosen first, so that the refusal cannot be the one for an empty
    // voivodeship.
    d.cx_woj->setCurrentIndex(d.cx_woj->findData("14"));
    EXPECT_FALSE(d.zatwierdz()) << "OK finds no server to count on";
  }));
  f.mnu_wczytajClick();
  EXPECT_EQ(f.grid()->model()->rowCount(), 0);
  // The size is asserted before the first message is read; it also shows that the user is told
  // once, not by both the count and the download.
  ASSERT_EQ(informacje.size(), 1);
  EXPECT_TRUE(informacje[0].startsWith("Brak ustawień serwera rejestru cen")) << informacje[0].toStdString();
}

TEST_F(PobieranieWZakladce, TheDataStateListsTheServersCounties) {
  QStringList wiersze;
  rozmowa x = r([&](Trcw_new_serwer_dlg& d) { d.pokaz_stan_danych(); });
  // The handler is entered twice, the second time from inside the first: the server dialog comes
  // first, its pokaz_stan_danych runs the table dialog through the same handler, and the rows are
  // copied there.
  x.wykonaj = [&](QDialog& d) {
    if (auto* s = dynamic_cast<Trcw_new_stan_danych_dlg*>(&d)) {
      for (int i = 0; i < s->view_pow->rowCount(); ++i) {
        QStringList w;
        for (int c = 0; c < s->view_pow->columnCount(); ++c) w << s->view_pow->item(i, c)->text();
        wiersze << w.join("|");
      }
    } else if (auto* k = dynamic_cast<Trcw_new_serwer_dlg*>(&d)) {
      k->pokaz_stan_danych();
    }
  };
  Trcw_new_frame f(dir.path(), x, nullptr, polacz());
  f.mnu_wczytajClick();
  EXPECT_TRUE(informacje.isEmpty()) << informacje.join("\n").toStdString();
  // An empty cell shows as two bars together: in the first row the fourth column is blank and the
  // 2 after it is the county's LTrans.
  EXPECT_EQ(wiersze, (QStringList{"mazowieckie|miński|1412||2|2024-01-01", "łódzkie|bełchatowski|1001||1|2024-01-01"}));
}

QStringList pozycje(const QComboBox* c) {
  QStringList p;
  for (int i = 0; i < c->count(); ++i) p << c->itemText(i);
  return p;
}

// Index 0 is the empty entry and findData gives -1 for an unknown code, so both fail the check.
// The assertion leaves this helper alone; the calling test goes on with the former choice.
void wybierz(QComboBox* c, const char* kod) {
  const int i = c->findData(QString(kod));
  ASSERT_GT(i, 0) << kod;
  c->setCurrentIndex(i);
}

// The location is picked by name from the TERYT base, each list narrowed by the level above
// it and emptied when that level changes; the choice gives the codes the server is asked for,
// and the next time the voivodeship, county and commune come back, not the precinct.
TEST_F(PobieranieWZakladce, TheLocationIsPickedByNameFromTheTerytBase) {
  test::zapisz_teryt_dat(dir / "teryt.dat",
                         {{"141201_1.0001", "OBRĘB 1", "MAZOWIECKIE", "miński", "Mińsk Mazowiecki", "Mińsk Mazowiecki"},
                          // the rural commune round the town has the town's name
                          {"141208_3.0002", "ANIELINEK", "MAZOWIECKIE", "miński", "Mińsk Mazowiecki", "Mińsk Maz. gm."},
                          {"141208_2.0001", "ZAMOŚCIE", "MAZOWIECKIE", "miński", "Mińsk Mazowiecki", "Mińsk Maz. gm."},
                          {"141205_2.0004", "WIELGOLAS", "MAZOWIECKIE", "miński", "Latowicz", "Latowicz"},
                          {"100101_1.0001", "BEŁCHATÓW 1", "ŁÓDZKIE", "bełchatowski", "Bełchatów", "Bełchatów"},
                          // as the national list has it: the precinct's name alone
                          {"200101_1.0001", "BIAŁYSTOK 1", "", "", "", ""}});
  std::vector<filtr_rcn> policzone;
  // The count is always 5 and needs no server; what matters is the filter recorded at each call.
  const auto licz = [&](const filtr_rcn& f) -> kit::result<int64_t> {
    policzone.push_back(f);
    return 5;
  };
  {
    Trcw_new_serwer_dlg d(dir / "opcje.ini", licz, r({}), nullptr, {}, dir / "teryt.dat");
    // The first two names come from the base in its own capitals; the row of 200101 has no
    // voivodeship name, so code 20 falls back to the fixed one.
    EXPECT_EQ(pozycje(d.cx_woj), (QStringList{"", "ŁÓDZKIE", "MAZOWIECKIE", "podlaskie"}))
        << "a voivodeship the base does not name by its fixed name";
    EXPECT_EQ(d.cx_woj->currentIndex(), 0) << "the default voivodeship is not in this base";
    EXPECT_FALSE(d.cx_pow->isEnabled());
    wybierz(d.cx_woj, "14");
    EXPECT_EQ(pozycje(d.cx_pow), (QStringList{"", "miński"}));
    wybierz(d.cx_pow, "1412");
    // Two communes share a name, so their codes are added to tell them apart, while Latowicz is
    // unique and stays plain. 141208_2 and 141208_3 make one entry, since the commune's code is
    // the six digits.
    EXPECT_EQ(pozycje(d.cx_gmi),
              (QStringList{"", "Latowicz", "Mińsk Mazowiecki (141201)", "Mińsk Mazowiecki (141208)"}));
    wybierz(d.cx_gmi, "141208");
    EXPECT_EQ(pozycje(d.cx_obr), (QStringList{"", "ANIELINEK", "ZAMOŚCIE"})) << "both units' precincts";
    wybierz(d.cx_obr, "141208_2.0001");
    ASSERT_TRUE(d.zatwierdz());
    ASSERT_EQ(policzone.size(), 1u);
    EXPECT_EQ((std::vector{policzone[0].woj, policzone[0].pow, policzone[0].gmi, policzone[0].obreb}),
              (std::vector<std::string>{"14", "1412", "141208", "141208_2.0001"}));

    // Another county empties the commune and the precinct; another voivodeship all below it.
    wybierz(d.cx_pow, "1412");
    d.cx_pow->setCurrentIndex(0);
    EXPECT_EQ(pozycje(d.cx_gmi), QStringList{""});
    EXPECT_EQ(pozycje(d.cx_obr), QStringList{""});
    // County and commune are filled again first, so that the change of voivodeship has something
    // to empty at every level.
    wybierz(d.cx_pow, "1412");
    wybierz(d.cx_gmi, "141205");
    wybierz(d.cx_woj, "10");
    EXPECT_EQ(pozycje(d.cx_pow), (QStringList{"", "bełchatowski"}));
    EXPECT_EQ(d.cx_pow->currentIndex(), 0);
    EXPECT_EQ(pozycje(d.cx_gmi), QStringList{""});
    const auto f = d.filtr();
    EXPECT_EQ((std::vector{f.woj, f.pow, f.gmi, f.obreb}), (std::vector<std::string>{"10", "", "", ""}));
    wybierz(d.cx_woj, "20");
    EXPECT_EQ(pozycje(d.cx_pow), (QStringList{"", "2001"})) << "a county the base does not name by its code";
  }
  // The first dialog went on to voivodeships 10 and 20 after it was accepted, yet 14 comes back:
  // the choice is kept by zatwierdz, not by changes in the lists.
  Trcw_new_serwer_dlg d(dir / "opcje.ini", licz, r({}), nullptr, {}, dir / "teryt.dat");
  EXPECT_EQ(d.cx_gmi->currentText(), "Mińsk Mazowiecki (141208)");
  EXPECT_EQ(d.cx_obr->currentIndex(), 0);
  EXPECT_EQ(pozycje(d.cx_obr), (QStringList{"", "ANIELINEK", "ZAMOŚCIE"}));
  const auto f = d.filtr();
  EXPECT_EQ((std::vector{f.woj, f.pow, f.gmi, f.obreb}), (std::vector<std::string>{"14", "1412", "141208", ""}));

  // Without the base the voivodeships are the fixed sixteen and nothing below can be picked.
  Trcw_new_serwer_dlg bez(dir / "opcje.ini", licz, r({}), nullptr, {}, dir / "brak.dat");
  // Seventeen is the sixteen voivodeships and the empty entry.
  EXPECT_EQ(bez.cx_woj->count(), 17);
  EXPECT_EQ(bez.cx_woj->currentData().toString(), "14");
  EXPECT_FALSE(bez.cx_pow->isEnabled());
  // opcje.ini still holds county 1412, but it must not reach the filter when the list cannot show
  // it.
  EXPECT_EQ(bez.filtr().pow, "");
}

// Returns -1 when the layer is absent or not a vector layer, which keeps that apart from 0 for an
// empty one.
int ksztalty(Trcw_new_frame& f, const char16_t* warstwa) {
  auto* l = dynamic_cast<kit::gis::vector_layer*>(f.gis()->scene().get(warstwa));
  int n = 0;
  if (l) l->for_each([&](const kit::gis::shape&) { ++n; });
  return l ? n : -1;
}

TEST_F(PobieranieWZakladce, OutlinesComeOnceAndClicksCyclePointOutlinePoint) {
  rozmowa x = r([](Trcw_new_serwer_dlg&) {});
  x.plik_odczytu = [](const QString&, const QString&) {
    return QString::fromStdString((std::filesystem::path(DIRA_SOURCE_DIR) / "tests/data/price_register/transakcje_2021.gml").string());
  };
  Trcw_new_frame f(dir.path(), x, nullptr, polacz());
  f.resize(1200, 800);
  f.czytaj_gml = czytaj_gml_rcn;  // the program's GML import, as the shell lends it
  f.mnu_wczytaj_gmlClick();
  ASSERT_EQ(f.wiersze().size(), 2u);
  f.grid()->setCurrentIndex(f.grid()->model()->index(0, 0));
  ASSERT_EQ(f.biezacy_id(), f.wiersze()[0].id);
  f.mnu_dzClick();
  f.mnu_dzClick();
  EXPECT_TRUE(informacje.isEmpty()) << informacje.join("\n").toStdString();
  EXPECT_EQ(ksztalty(f, u"dz"), 1) << "the parcel's outline, once; the server knows no outline of the building";

  // T1 lies at easting 600014, northing 500014, inside its parcel; the click 21 m east of it is
  // still on the point and inside the parcel (30 m north-south, 40 m east-west).
  const QStringList oczekiwane = {"Transakcje", "dz", "Transakcje"};
  for (const auto& warstwa : oczekiwane) {
    // The focus is moved to the other row before each click, so finding T1 current afterwards
    // proves that the click itself selected it.
    f.grid()->setCurrentIndex(f.grid()->model()->index(1, 0));
    ASSERT_TRUE(f.wybierz_na_mapie(600035, 500014));
    EXPECT_EQ(f.ostatni_wybor().first, warstwa);
    EXPECT_EQ(f.biezacy_id(), f.wiersze()[0].id) << "either shape is T1's";
  }
  EXPECT_EQ(f.ostatni_wybor().second, QString::number(f.wiersze()[0].id));

  // Without a focused transaction there is nothing to outline.
  f.grid()->setCurrentIndex({});
  f.mnu_dzClick();
  // Earlier steps may have left toasts of their own, so the last one alone is compared.
  EXPECT_EQ(toasty.back(), "Brak danych!");
}

}  // namespace
}  // namespace dira
