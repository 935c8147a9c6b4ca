// "Raport zmian": the switch's caption by the template's code, the choices the dialog opens
// with, and OK with another project chosen but no file named doing nothing.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include "../../model/helpers/maly_projekt.h"
#include "common/session.h"
#include "kit/json/iso8601.h"
#include "model/opcje.h"
#include "reports/ui/trap_frame.h"
#include "reports/ui/trap_zmiany_dlg.h"
#include "support/czekanie.h"
#include "support/sesja_testowa.h"
#include "kit/db/array_codec.h"
#include "kit/db/rest.h"
#include "kit/db/server.h"
#include "kit/report/engine.h"
#include "server/konta.h"
#include "support/test_support.h"
#include "common/katalogi.h"

namespace {

using namespace dira;

// Points the global session at the test's own project. Each test starts with no account server;
// the one that needs it connects its own.
class raport_zmian_dlg : public test::maly_projekt {
 protected:
  void SetUp() override {
    // The base set-up comes first because the lines below use m_db.
    maly_projekt::SetUp();
    opcje_sesji().wczytaj(miejsce_opcji::projekt);
    session().Database = m_db.get();
    session().db_srv = nullptr;
  }
  test::sesja_testowa sesja;
};

// The three codes share one checkbox and differ only in its caption, so every pass builds a new
// dialog over the same frame and checks the same opening state.
TEST_F(raport_zmian_dlg, the_switch_is_named_by_the_code) {
  Trap_frame f;
  f.init2(m_db.get());
  const struct {
    const char* ui;
    const char* podpis;
  } przypadki[] = {
      {"22", "WZDE dla budynku generuj tylko wtedy, jeśli zmieniły się atrybuty budynku"},
      {"24", "tylko punkty ze zmienionymi współrzędnymi lub atrybutami"},
      {"25", "WZDE dla lokalu generuj tylko wtedy, jeśli zmieniły się atrybuty lokalu"},
  };
  for (const auto& p : przypadki) {
    Trap_zmiany_dlg d(nullptr, p.ui, f, m_db.get());
    EXPECT_EQ(d.cx_wzde_bud_tylko_zmiany->text().toStdString(), p.podpis) << p.ui;
    EXPECT_TRUE(d.cx_wzde_bud_tylko_zmiany->isEnabled());
    // Without stored choices: the archive against the open project, changes only, all precincts.
    EXPECT_TRUE(d.rb_proj_old_arch->isChecked());
    EXPECT_TRUE(d.rb_proj_new_akt->isChecked());
    EXPECT_TRUE(d.cx_wzde_bud_tylko_zmiany->isChecked());
    EXPECT_EQ(d.cx_obr->currentText().toStdString(), "-wszystkie-");
    EXPECT_TRUE(d.cx_proj_old->isReadOnly() && d.cx_proj_new->isReadOnly());
  }
}

TEST_F(raport_zmian_dlg, another_project_without_a_file_leaves_the_dialog_as_it_is) {
  Trap_frame f;
  f.init2(m_db.get());
  // Stored before the dialog is built, so that the dialog opens with it: 20240309T140500 must come
  // back as 2024-03-09 14:05:00.
  ASSERT_TRUE(opcje_sesji().ustaw_str(miejsce_opcji::projekt, "rap_zmn_data_od", "20240309T140500"));
  Trap_zmiany_dlg d(nullptr, "22", f, m_db.get());
  EXPECT_EQ(d.opcje().data, *kit::json::parse_iso8601("2024-03-09T14:05:00"));
  QString powiedziane;
  d.ostrzezenie = [&](const QString& t) { powiedziane = t; };
  d.rb_proj_old_inny->setChecked(true);
  // The dialog has to be shown first: isVisible() is false for one never shown, and the check
  // after OK would say nothing about it staying open.
  d.show();
  d.BitBtn1->click();
  EXPECT_TRUE(d.isVisible());
  EXPECT_FALSE(d.ok);
  EXPECT_TRUE(powiedziane.isEmpty());
  EXPECT_EQ(opcje_sesji().czytaj_str(miejsce_opcji::projekt, "rap_zmn_data_od", ""), "20240309T140500");
  EXPECT_EQ(d.opcje().stary, zrodlo_starego::inny);
}

// The program's templates of the changes reports reached from the tab: both states the open
// project, every object - each list prints its objects once, old beside new, in the order of
// their numbers.
TEST_F(raport_zmian_dlg, the_program_templates_print_the_lists) {
  if (na_serwerze()) GTEST_SKIP() << "the states are project files";
  // The choices are kept in the user's store of the account server.
  test::temp_dir konta;
  const ustawienia_kont u{kit::db::hash_password("poczatek1", 1000), {}, false};
  {
    // The block closes this store, once the accounts are prepared, before the in-process server is
    // made over the same file.
    auto s = kit::db::store::open(konta / "konta.db", model_serwera());
    ASSERT_TRUE(s && przygotuj_konta(**s, u));
  }
  kit::db::service_registry uslugi;
  dodaj_uslugi_serwera(uslugi, u);
  auto klient = kit::db::make_inprocess(konta / "konta.db", model_serwera(), uslugi, true);
  ASSERT_TRUE(klient->sign_in("User", "poczatek1"));
  ASSERT_EQ(klient->put("haslo_zmien", R"({"stare":"poczatek1","haslo":"haslo-nowe"})").status, 200);
  session().db_srv = klient.get();
  session().akt_user_id = static_cast<int>(klient->user().id);
  // The client is handed to the options before their server part is read, and before kst_litera is
  // set there below.
  opcje_sesji().ustaw_serwer(klient.get());
  opcje_sesji().wczytaj(miejsce_opcji::serwer);
  // Building 12.1 is added before 3.2, and as text "12" also sorts before "3", so only an order by
  // number gives the expected 3.2 first. The points 120 and 31 work the same way.
  for (const char* idb : {"146501_1.0001.12.1_BUD", "146501_1.0001.3.2_BUD"})
    ASSERT_GT(obiekt("EGB_Budynek",
                     std::string(R"({"idBudynku":")") + idb +
                         R"(","rodzajWgKST":"m","liczbaKondygnacjiNadziemnych":"3","startWersjaObiekt":"2020-01-01T00:00:00"})",
                     "", std::string("G_") + idb),
              0);
  for (const char* nr : {"146501_1.0001.120", "146501_1.0001.31"}) {
    auto r = m_db->new_record("Obj");
    r["Typ"] = std::string("EGB_PunktGraniczny");
    r["GML_Id"] = std::string("P_") + nr;
    r["Attr"] = std::string(R"({"idPunktu":")") + nr + R"(","startWersjaObiekt":"2020-01-01T00:00:00"})";
    // The last element is the one looked for in print: 5800100.25 is expected as "5800100,25",
    // with a decimal comma.
    r["X"] = kit::db::encode(std::vector<double>{1e20, 0, 5800100.25});
    r["Y"] = kit::db::encode(std::vector<double>{1e20, 0, 7400200.5});
    ASSERT_GT(m_db->add("Obj", r), 0);
  }
  // These are added in the expected order, but text order would put 10_LOK before 2_LOK. Both link
  // to building 12.1 by the GML id it was given above.
  for (const char* idl : {"146501_1.0001.12.1_BUD.2_LOK", "146501_1.0001.12.1_BUD.10_LOK"})
    ASSERT_GT(obiekt("EGB_LokalSamodzielny",
                     std::string(R"({"idLokalu":")") + idl +
                         R"(","rodzajLokalu":"1","startWersjaObiekt":"2020-01-01T00:00:00"})",
                     R"({"budynekZWyodrebnionymLokalem":["G_146501_1.0001.12.1_BUD"]})", std::string("G_") + idl),
              0);
  // The buildings panel's choice of the digit form of the building kind.
  ASSERT_TRUE(opcje_sesji().ustaw_int(miejsce_opcji::serwer, "kst_litera", 0));
  // pierwszy and drugi are the two objects' numbers in the order they must be printed; inny is a
  // value both objects have in common.
  const struct {
    const char *plik, *nazwa, *pierwszy, *drugi, *inny;
  } przypadki[] = {
      {"wzde_budynki.rpt.xml", "Wykaz zmian danych ewidencyjnych budynków - dwa stany projektu",
       "146501_1.0001.3.2_BUD", "146501_1.0001.12.1_BUD", "110"},
      {"zmiany_punktow.rpt.xml", "Raport zmian punktów granicznych - dwa stany projektu", "146501_1.0001.31",
       "146501_1.0001.120", "5800100,25"},
      {"wzde_lokale.rpt.xml", "Wykaz zmian danych ewidencyjnych lokali - dwa stany projektu",
       "146501_1.0001.12.1_BUD.2_LOK", "146501_1.0001.12.1_BUD.10_LOK", "mieszkalny"},
  };
  // The data directory is global. The loop below uses only EXPECT checks, which do not leave the
  // test, so the line after it puts the old value back.
  const std::string dane = dir_dane;
  dir_dane = std::string(DIRA_SOURCE_DIR) + "/data/";
  for (const auto& p : przypadki) {
    Trap_frame f;
    f.init2(m_db.get());
    std::string wynik;
    // start_rap is expected to open a modal dialog and return only when it closes, so the clicks
    // are queued beforehand. This function looks for the dialog and, if it is not up yet, queues
    // itself again after 30 ms with one try fewer, stopping at zero. It is a std::function because
    // it calls itself, and proby is captured by value because the parameter is gone when the timer
    // fires.
    std::function<void(int)> ok = [&](int proby) {
      if (auto* d = dynamic_cast<Trap_zmiany_dlg*>(QApplication::activeModalWidget())) {
        // A warning from the dialog lands in wynik, so the empty string checked after the run
        // means none was given.
        d->ostrzezenie = [&](const QString& t) { wynik = t.toStdString(); };
        d->rb_proj_old_akt->setChecked(true);
        d->rb_proj_new_akt->setChecked(true);
        // Both states are the same project, so nothing differs between them; with changes only
        // left on, unchanged objects could be left out.
        d->cx_wzde_bud_tylko_zmiany->setChecked(false);
        d->BitBtn1->click();
        if (d->isVisible()) d->BitBtn2->click();  // refused: the test fails, not hangs
      } else if (proby > 0) {
        QTimer::singleShot(30, [&, proby] { ok(proby - 1); });
      }
    };
    QTimer::singleShot(30, [&] { ok(test::proby_co(30)); });
    f.start_rap(0, p.nazwa, dir_dane + "raporty/zestawienia/" + p.plik);
    EXPECT_EQ(wynik, "") << p.plik;
    // One row per object, not per state: two objects give 2.
    EXPECT_EQ(f.stan().trap.record_count(), 2) << p.plik;
    const QStringList teksty = f.dokument().texts();
    // count() matches whole texts, so a building's number inside a longer text, such as that of
    // its premises, is not counted.
    EXPECT_EQ(teksty.count(p.pierwszy), 2) << p.plik << ": old beside new";
    EXPECT_EQ(teksty.count(p.drugi), 2) << p.plik;
    // indexOf() gives the first occurrence, or -1 when there is none; the counts above make sure
    // both numbers are present.
    EXPECT_LT(teksty.indexOf(p.pierwszy), teksty.indexOf(p.drugi)) << p.plik << ": in the order of the numbers";
    // Two objects in two states each: 2 x 2 = 4.
    EXPECT_EQ(teksty.count(p.inny), 4) << p.plik << ": " << p.inny << " twice in each";
  }
  dir_dane = dane;
}

}  // namespace
