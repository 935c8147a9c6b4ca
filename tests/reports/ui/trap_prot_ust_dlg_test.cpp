// The options of the boundary establishment protocol: stored where they belong (per user on the
// server, some under the user's id; the file, filter, date and first number in the project)
// and read back whole; the dialog shows them, empties a file name that no longer exists, keeps
// the two groupings apart and disables the options of the other mode.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <map>

#include "common/magazyn_opcji.h"
#include "reports/ui/trap_prot_ust_dlg.h"
#include "support/test_support.h"

namespace {

using namespace dira;

/// Options kept in memory, by store and key.
class magazyn_testowy final : public magazyn_opcji {
 public:
  std::map<std::pair<miejsce_opcji, std::string>, kit::value> v;
  int zapisy = 0;

  int czytaj_int(miejsce_opcji m, std::string_view k, int def) const override {
    const auto i = v.find({m, std::string(k)});
    return i == v.end() ? def : static_cast<int>(std::get<int64_t>(i->second));
  }
  std::string czytaj_str(miejsce_opcji m, std::string_view k, std::string_view def) const override {
    const auto i = v.find({m, std::string(k)});
    return i == v.end() ? std::string(def) : std::get<std::string>(i->second);
  }
  bool czytaj_bool(miejsce_opcji m, std::string_view k, bool def) const override {
    const auto i = v.find({m, std::string(k)});
    return i == v.end() ? def : std::get<int64_t>(i->second) != 0;
  }
  kit::date_time czytaj_date(miejsce_opcji m, std::string_view k, kit::date_time def) const override {
    const auto i = v.find({m, std::string(k)});
    return i == v.end() ? def : std::get<kit::date_time>(i->second);
  }
  wynik_opcji ustaw_int(miejsce_opcji m, std::string_view k, int x) override { return ustaw(m, k, int64_t{x}); }
  wynik_opcji ustaw_str(miejsce_opcji m, std::string_view k, std::string_view x) override {
    return ustaw(m, k, std::string(x));
  }
  wynik_opcji ustaw_date(miejsce_opcji m, std::string_view k, kit::date_time x) override { return ustaw(m, k, x); }
  std::unique_ptr<magazyn_opcji> kopia() const override { return std::make_unique<magazyn_testowy>(*this); }
  wynik_opcji razem(miejsce_opcji, const std::function<void()>& zmiany) override {
    zmiany();
    ++zapisy;
    return {.zapisane = true};
  }

 private:
  wynik_opcji ustaw(miejsce_opcji m, std::string_view k, kit::value x) {
    v[{m, std::string(k)}] = std::move(x);
    return {.zapisane = true};
  }
};

opcje_prot_ust inne_niz_domyslne() {
  opcje_prot_ust o;
  o.zakres = 6;
  o.plik = "/x/pary.txt";
  o.id_dz = true;
  o.dz = "P.1, P.2";
  o.jeden_pkt = true;
  o.data = kit::date_time{46000};
  o.lp = 12;
  o.all_lp = false;
  o.grupuj = false;
  o.grupuj_dz = true;
  o.idd = false;
  o.adr = false;
  o.kol5 = false;
  o.ud = true;
  o.rp = true;
  o.ios = false;
  o.wiersz = true;
  o.sort_prot = false;
  o.druk_dok_wla = false;
  o.sort = 1;
  return o;
}

TEST(OpcjeProtUst, StoredInTheirPlacesAndReadBackWhole) {
  magazyn_testowy m;
  EXPECT_EQ(czytaj_opcje_prot_ust(m, 7), opcje_prot_ust{});
  const opcje_prot_ust o = inne_niz_domyslne();
  EXPECT_EQ(zapisz_opcje_prot_ust(m, 7, o), "");
  EXPECT_EQ(m.zapisy, 2);  // the user's in one save, the project's in one
  EXPECT_EQ(czytaj_opcje_prot_ust(m, 7), o);
  using enum miejsce_opcji;
  for (const char* k : {"rap_prot_ust_zakres", "rap_prot_ust_ios7", "rap_prot_ust_sort7", "rap_prot_ust_1pkt",
                        "rap_prot_ust_grupuj_dz", "rap_prot_ust_druk_dok_wla"})
    EXPECT_TRUE(m.v.contains({serwer, k})) << k;
  for (const char* k : {"rap_prot_ust_plik", "rap_prot_ust_id_dz", "rap_prot_ust_dz", "rap_prot_ust_data",
                        "rap_prot_ust_lp"})
    EXPECT_TRUE(m.v.contains({projekt, k})) << k;
  // Another user keeps the defaults of the per-user two.
  const opcje_prot_ust inny = czytaj_opcje_prot_ust(m, 8);
  EXPECT_TRUE(inny.ios);
  EXPECT_EQ(inny.sort, 0);
}

TEST(TrapProtUstDlg, ShowsTheOptionsAndGivesThemBack) {
  test::temp_dir dir;
  opcje_prot_ust o = inne_niz_domyslne();
  o.plik = (dir.path() / "pary.txt").string();
  test::write_file(o.plik, "A;B\n");
  {
    Trap_prot_ust_dlg d(o, false, "12/3");
    EXPECT_EQ(d.opcje(), o);
    EXPECT_TRUE(d.rb_1->text().startsWith("protokół dla działki \"12/3\" - jako"));
    EXPECT_TRUE(d.rb_2->text().startsWith("protokół dla działki \"12/3\" - działki"));
    // The protocol's own options on, the list's off.
    EXPECT_TRUE(d.cx_adr->isEnabled() && d.cx_rp->isEnabled());
    EXPECT_FALSE(d.cx_all_lp->isEnabled() || d.cx_grupuj->isEnabled() || d.cx_idd->isEnabled());
    // OK stores what the controls show.
    opcje_prot_ust zapisane;
    d.zapisz = [&](const opcje_prot_ust& x) {
      zapisane = x;
      return std::string();
    };
    d.cx_lp->setValue(3);
    d.BitBtn1->click();
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(zapisane.lp, 3);
  }
  {
    // A file gone since: the name comes back empty; no date: the date box off.
    opcje_prot_ust p = o;
    p.plik = (dir.path() / "nie_ma.txt").string();
    p.data = {};
    p.grupuj = true;
    p.grupuj_dz = false;
    Trap_prot_ust_dlg d(p, true, "");
    EXPECT_EQ(d.plik->text(), "");
    EXPECT_FALSE(d.cx_data->isChecked());
    EXPECT_EQ(d.opcje().data, kit::date_time{});
    EXPECT_FALSE(d.cx_adr->isEnabled() || d.cx_kol5->isEnabled() || d.cx_ud->isEnabled() || d.cx_rp->isEnabled());
    EXPECT_TRUE(d.cx_grupuj->isEnabled());
    d.cx_grupuj_dz->click();
    EXPECT_TRUE(d.cx_grupuj_dz->isChecked());
    EXPECT_FALSE(d.cx_grupuj->isChecked());
    d.cx_grupuj->click();
    EXPECT_FALSE(d.cx_grupuj_dz->isChecked());
    // A failed store is said and the dialog stays without ok.
    QString powiedziano;
    d.ostrzezenie = [&](const QString& t) { powiedziano = t; };
    d.zapisz = [](const opcje_prot_ust&) { return std::string("Opcje nie zostały zapisane."); };
    d.BitBtn1->click();
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(powiedziano, "Opcje nie zostały zapisane.");
  }
}

}  // namespace
