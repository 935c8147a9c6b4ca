// "Łączenie działek" over the county project and a parcel list of its parcels: the marked
// identifiers and the prefix on opening, a refused choice disabling OK with its message, the
// number asked for and checked free, a paste naming a missing identifier, and the merge stored;
// "Łączenie działek automatyczne" with its groups in the grid, one unticked and one renumbered.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <string>
#include <vector>

#include "common/kontekst.h"
#include "common/konwersje.h"
#include "common/ui/panel_rejestru.h"
#include "model/dzialki.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "registers/projekt_gml.h"
#include "topology/ui/laczenie_auto_dlg.h"
#include "topology/ui/laczenie_dlg.h"
#include "lista_dzialek.h"

namespace dira {
namespace {

/// The parcel list; a marking replaces the marks before it.
struct lista : test::lista_dzialek {
  using lista_dzialek::lista_dzialek;
  void przed_zaznaczaniem(bool) override {
    for (int64_t id : zaznaczone()) siatka()->set_marked(id, false);
  }
};

class LaczenieOkno : public testing::Test {
 protected:
  void SetUp() override {
    p = std::make_unique<test::projekt_gml>(std::vector<std::filesystem::path>{test::powiat()});
    l = std::make_unique<lista>(p->k());
    k.projekt = [this] { return p->k(); };
  }
  int64_t id(const std::string& nr) { return dz_id_z_idd(p->k(), obr + nr); }
  /// The window over the marked parcels, shown, its messages collected.
  std::unique_ptr<Tdz_laczenie_dlg> okno(const std::vector<std::string>& nr) {
    for (const auto& n : nr) l->zaznacz_klucz(id(n));
    auto d = std::make_unique<Tdz_laczenie_dlg>(k, l.get());
    d->komunikat = [this](const QString& t, bool) { komunikaty.push_back(t.toStdString()); };
    d->show();
    return d;
  }
  const std::string obr = "143204_2.0033.";
  std::unique_ptr<test::projekt_gml> p;
  std::unique_ptr<lista> l;
  kontekst_analiz k;
  std::vector<std::string> komunikaty;
};

TEST_F(LaczenieOkno, TwoNeighboursMergeUnderAFreeNumber) {
  auto d = okno({"213/3", "213/2"});
  EXPECT_EQ(d->cxm1->toPlainText().toStdString(), obr + "213/2\n" + obr + "213/3");
  EXPECT_EQ(d->lb_nr->text().toStdString(), obr);
  EXPECT_TRUE(d->rb_suma->isChecked());
  EXPECT_TRUE(d->BitBtn1->isEnabled());
  EXPECT_TRUE(komunikaty.empty());

  d->BitBtn1Click();
  EXPECT_EQ(komunikaty, std::vector<std::string>{msg_numer_nowej_dzialki});
  d->ed_nr->setText("213/4");
  d->BitBtn1Click();
  EXPECT_EQ(komunikaty.back(), "Działka " + obr + "213/4 już istnieje w projekcie - wprowadź inny numer nowej działki.");
  EXPECT_FALSE(d->wynik.zapisano);

  d->ed_nr->setText("300");
  d->rb_rozlicz->setChecked(true);
  d->BitBtn1Click();
  ASSERT_TRUE(d->wynik.zapisano);
  EXPECT_EQ(d->result(), QDialog::Accepted);
  EXPECT_GT(id("300"), 0);
  EXPECT_EQ(id("213/3"), 0);
}

TEST_F(LaczenieOkno, ARefusedChoiceDisablesOkAndAPasteNamesWhatIsMissing) {
  auto d = okno({"214/2", "213/1"});
  EXPECT_FALSE(d->BitBtn1->isEnabled());
  EXPECT_EQ(komunikaty, std::vector<std::string>{"Działka " + obr + "213/1 nie przylega do żadnej działki!"});
  komunikaty.clear();
  d->wklej(QString::fromStdString(obr + "213/3\n  " + obr + "213/2 \n\n" + obr + "999"));
  EXPECT_EQ(komunikaty, std::vector<std::string>{"Brak niektórych identyfikatorów na liście działek: " + obr + "999"});
  EXPECT_EQ(l->zaznaczone().size(), 2u);
  EXPECT_TRUE(d->podglad().wynik) << "the pasted neighbours make one area";
  EXPECT_FALSE(d->BitBtn1->isEnabled()) << "OK stays disabled once refused";
}

}  // namespace
}  // namespace dira

namespace dira {
namespace {

TEST_F(LaczenieOkno, TheAutomaticWindowMergesTheTickedGroupsUnderTheirEditedNumbers) {
  // A second KW run beside the county's own (211/5, 212/3, 213/3 of WA1G/00000001/1).
  for (const char* nr : {"214/3", "214/4"}) {
    auto r = *p->db().retrieve("Obj", id(nr));
    auto a = kol_json(r, "Attr");
    kodek_obj(false).ustaw(*a, czlon_rej::numer_kw, "KW/2");
    r["Attr"] = a->write();
    ASSERT_TRUE(p->db().update("Obj", r));
  }
  const auto t = p->db().execute_list("select id from Obj where typ='EGB_DzialkaEwidencyjna'");
  for (const auto& w : t->rows) l->zaznacz_klucz(std::get<int64_t>(w[0]));
  Tdz_laczenie_auto_dlg d(k, l.get());
  d.komunikat = [this](const QString& m, bool) { komunikaty.push_back(m.toStdString()); };
  d.show();
  ASSERT_EQ(d.view->rowCount(), 2);
  EXPECT_EQ(d.view->item(0, 0)->text().toStdString(), obr + "211/5\n" + obr + "212/3\n" + obr + "213/3");
  EXPECT_EQ(d.view->item(0, 1)->text().toStdString(), "WA1G/00000001/1");
  EXPECT_EQ(d.view->item(0, 2)->text().toStdString(), "X1");
  EXPECT_EQ(d.view->item(1, 2)->text().toStdString(), "X2");

  // Both groups unticked: said so, nothing merged, the list keeps its ticks.
  const auto zaznaczone = l->zaznaczone(kit::ui::selection_order::display);
  d.view->item(0, 3)->setCheckState(Qt::Unchecked);
  d.view->item(1, 3)->setCheckState(Qt::Unchecked);
  d.BitBtn1Click();
  ASSERT_EQ(komunikaty.size(), 1u);
  EXPECT_EQ(komunikaty[0], "Nie zaznaczono do połączenia żadnej grupy działek - zaznacz ją w kolumnie \"Połącz\".");
  EXPECT_FALSE(d.wynik.zapisano);
  EXPECT_GT(id("214/3"), 0);
  EXPECT_EQ(l->zaznaczone(kit::ui::selection_order::display), zaznaczone);
  komunikaty.clear();

  d.view->item(1, 3)->setCheckState(Qt::Checked);
  d.view->item(1, 2)->setText("500");
  d.BitBtn1Click();
  ASSERT_TRUE(d.wynik.zapisano);
  EXPECT_TRUE(komunikaty.empty());
  for (const char* nr : {"211/5", "212/3", "213/3"}) EXPECT_GT(id(nr), 0) << nr << " of the unticked group stays";
  EXPECT_EQ(id("214/3"), 0);
  const int64_t nowa = id("500");
  ASSERT_GT(nowa, 0);
  const auto g = p->db().one_field_value("Obj", "GML_Id", "id=?", {nowa});
  const auto e = p->db().retrieve("Obj", "(typ=?) and (ref=?)", {std::string("Etykieta"), var_txt(*g)});
  ASSERT_TRUE(e);
  EXPECT_EQ(var_txt((*e)["Etykieta"]), "500");
}

}  // namespace
}  // namespace dira
