// The parcel picker "Numer teryt" over a small base of precincts of the national list and one of
// a name with a quote: the levels chosen in turn give the precinct's identifier, a dot and the
// number typed; a commune of one unit lists its precincts at once; no precinct, no identifier.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include "model/registers/teryt_dat.h"
#include "registers/ui/teryt_idd_dlg.h"

namespace {

using namespace dira;

class TerytIdd : public ::testing::Test {
 protected:
  void SetUp() override {
    auto obreby = test::z_listy_krajowej({"020101_1.0001", "280608_5.0017", "280608_4.0001", "146507_8.0308"});
    obreby.push_back({"280608_5.0099", "O'Brien"});
    test::zapisz_teryt_dat(dir / "teryt.dat", obreby);
  }
  static int indeks(const QComboBox* cb, const std::string& kod) {
    for (int i = 0; i < cb->count(); ++i)
      if (cb->itemText(i).endsWith(QString::fromStdString("(" + kod + ")")) || cb->itemText(i) == QString::fromStdString(kod))
        return i;
    return -1;
  }
  test::temp_dir dir;
};

TEST_F(TerytIdd, TheChosenPrecinctAndTheNumberGiveTheIdentifier) {
  const struct {
    const char* id_obr;
    const char* numer;
    const char* nazwa;  ///< the precinct as the list shows it
  } przypadki[] = {
      {"020101_1.0001", "123/4", "Bolesławiec-1"},
      {"280608_5.0017", "12", "TROS"},
      {"146507_8.0308", "7/1", "3-03-08"},
      {"280608_5.0099", "1", "O'Brien"},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.id_obr);
    Tteryt_idd_dlg d(dir / "teryt.dat");
    const std::string id = c.id_obr;
    d.wybierz_woj(indeks(d.cb_woj, id.substr(0, 2)));
    d.wybierz_pow(indeks(d.cb_pow, id.substr(0, 4)));
    d.wybierz_gmi(indeks(d.cb_gmi, id.substr(0, 6)));
    if (d.cb_jew->currentIndex() < 0) d.wybierz_jew(indeks(d.cb_jew, id.substr(0, 8)));
    const int obr = indeks(d.cb_obr, id);
    ASSERT_GE(obr, 0);
    EXPECT_EQ(d.cb_obr->itemText(obr), QString::fromStdString(std::string(c.nazwa) + " (" + id + ")"));
    d.wybierz_obr(obr);
    d.cb_nr_dz->setText(c.numer);
    d.zatwierdz();
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(d.idd, id + "." + c.numer);
  }
}

TEST_F(TerytIdd, AOneUnitCommuneListsItsPrecinctsAndNoPrecinctGivesNothing) {
  Tteryt_idd_dlg d(dir / "teryt.dat");
  d.wybierz_woj(indeks(d.cb_woj, "02"));
  d.wybierz_pow(indeks(d.cb_pow, "0201"));
  d.wybierz_gmi(indeks(d.cb_gmi, "020101"));
  EXPECT_EQ(d.cb_jew->currentIndex(), 0) << "its one unit chosen";
  EXPECT_EQ(d.cb_obr->count(), 1);
  EXPECT_EQ(d.ed_teryt->text(), "020101");
  d.wybierz_obr(0);
  EXPECT_EQ(d.ed_teryt->text(), "020101_1.0001");
  // Another voivodeship: the code is what the boxes still show.
  d.wybierz_woj(indeks(d.cb_woj, "28"));
  EXPECT_EQ(d.ed_teryt->text(), "28");
  EXPECT_EQ(d.cb_obr->count(), 0);
  d.cb_nr_dz->setText("5");
  d.zatwierdz();
  EXPECT_TRUE(d.ok);
  EXPECT_EQ(d.idd, "");

  // Without a base the lists are empty and OK gives nothing.
  Tteryt_idd_dlg bez(dir / "brak.dat");
  EXPECT_EQ(bez.cb_woj->count(), 0);
  bez.zatwierdz();
  EXPECT_EQ(bez.idd, "");
}

}  // namespace
