// The report option dialogs: the WZDE dialogs over a map's layers and a project's options, and
// the register extract's options in the user's server store - a choice that cannot be stored
// is said and the dialog stays open, not reporting ok.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <atomic>

#include "common/session.h"
#include "kit/db/rest.h"
#include "kit/db/server.h"
#include "kit/db/store.h"
#include "kit/gis/layer.h"
#include "map_service/usluga_sceny.h"
#include "model/opcje.h"
#include "model/opcje_wzde.h"
#include "model/project_model.h"
#include "registers/ui/opcje_dz_dlg.h"
#include "reports/ui/trap_bud_dlg.h"
#include "reports/ui/wzde_laczenie_ui.h"
#include "server/konta.h"
#include "support/komunikaty.h"
#include "support/sesja_testowa.h"
#include "support/test_support.h"

namespace {

using namespace dira;

// Gives the item texts in display order, so that one comparison with a QStringList checks content,
// order and the absence of extra items.
QStringList pozycje(const QComboBox* c) {
  QStringList out;
  for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
  return out;
}

// Two accounts share one in-process server database, beside a project store and a map of named
// layers. Each test starts signed in as "User", and `jako` switches the account, while the project
// and the map stay the same; this is how a test tells an option kept in the project from one kept
// for a user.
class OpcjeRaportow : public ::testing::Test {
 protected:
  void SetUp() override {
    auto p = kit::db::store::open(dir.path() / "p.kk5", model_projektu());
    ASSERT_TRUE(p);
    projekt = std::move(*p);
    opcje_sesji().ustaw_projekt(projekt.get());
    opcje_sesji().wczytaj(miejsce_opcji::projekt);

    const ustawienia_kont u{kit::db::hash_password("poczatek1", 1000), {}, false};
    {
      // The block ends the life of this store before the clients below open the same file.
      auto s = kit::db::store::open(dir.path() / "konta.db", model_serwera());
      ASSERT_TRUE(s && przygotuj_konta(**s, u));
    }
    // The full set of services is kept apart from the one the clients get, so that the "opc"
    // handler below can pass requests on to the real one.
    dodaj_uslugi_serwera(prawdziwe, u);
    // The user store's writes fail while `awaria` is set.
    uslugi.add("opc", kit::db::verbs(3u), [this](kit::db::request_ctx& ctx, kit::db::store& s) {
      // Only a put fails, so options can still be read while `awaria` is set. The flag is looked
      // at on each request, which lets a test turn the failure on and off with a dialog already
      // open.
      if (awaria && ctx.verb == kit::db::http_verb::put) return kit::db::call_result{500, kit::db::error_body(500, "x")};
      return prawdziwe.dispatch("opc", ctx, s);
    }, prawo_konto);
    // The failure tests depend on the "opc" handler added above still being the one that answers
    // after this call.
    dodaj_uslugi_serwera(uslugi, u);
    for (auto [login, k] : {std::pair{"Admin", &admin}, std::pair{"User", &user}}) {
      *k = kit::db::make_inprocess(dir.path() / "konta.db", model_serwera(), uslugi, true);
      ASSERT_TRUE((*k)->sign_in(login, "poczatek1"));
      ASSERT_EQ((*k)->put("haslo_zmien", R"({"stare":"poczatek1","haslo":"haslo-nowe"})").status, 200);
    }
    jako(user.get());

    // The names exercise the layer filters: "red_EGB" and "select_b" are offered in neither list
    // of the WZDE dialog, "Moje notatki" in one of them. They are out of order here, as the lists
    // are expected sorted.
    for (const char* n : {"EGB_Budynek", "nowe_dzialki", "red_EGB", "Moje notatki", "select_b", "Archiwum"}) {
      auto l = std::make_unique<kit::gis::vector_layer>();
      l->name = n;
      mapa.add(std::move(l));
    }
  }
  // Runs before the members are destroyed, while the project and the clients handed to the
  // session's options still exist.
  void TearDown() override { opcje_sesji().wyczysc(); }

  // The server is set before the options are read, so that they come from the account of `k`. The
  // client stays owned by the fixture.
  void jako(kit::db::rest_client* k) {
    session().db_srv = k;
    session().akt_user_id = static_cast<int>(k->user().id);
    opcje_sesji().ustaw_serwer(k);
    opcje_sesji().wczytaj(miejsce_opcji::serwer);
  }

  test::sesja_testowa sesja;
  // Members are destroyed in reverse order: the project and the clients, whose files lie in this
  // directory, go before it, and the clients before the registries declared above them.
  test::temp_dir dir;
  std::unique_ptr<kit::db::store> projekt;
  kit::db::service_registry prawdziwe, uslugi;
  std::unique_ptr<kit::db::rest_client> admin, user;
  bool awaria = false;
  kit::gis::map mapa;
  usluga_sceny usluga{&mapa};  // the dialogs' map
};

TEST_F(OpcjeRaportow, WzdeOpensOnItsDefaultsWithTheMapsOwnLayers) {
  Trap_bud21_dlg d(nullptr, &usluga);
  EXPECT_EQ(pozycje(d.cx_1), (QStringList{"-brak-", "Archiwum", "EGB_Budynek", "Moje notatki", "nowe_dzialki"}));
  EXPECT_EQ(pozycje(d.cx_war1), (QStringList{"Archiwum", "EGB_Budynek", "nowe_dzialki"}));
  EXPECT_EQ(d.cx_1->currentText(), "-brak-");
  EXPECT_EQ(d.cx_war1->currentText(), "EGB_Budynek");
  EXPECT_EQ(d.cx_war2->currentText(), "EGB_Budynek");
  EXPECT_TRUE(d.rb_1->isChecked());
  EXPECT_TRUE(d.rb_akt->isChecked());
  // The scope `rb_all` depends on the choice between `rb_1` and `rb_2`: disabled under the default
  // `rb_1`, enabled as soon as `rb_2` is checked.
  EXPECT_FALSE(d.rb_all->isEnabled());
  EXPECT_FALSE(d.gb_nowe->isEnabled());
  d.rb_2->setChecked(true);
  EXPECT_TRUE(d.rb_all->isEnabled());
}

TEST_F(OpcjeRaportow, WzdeKeepsTheProjectsChoiceAndEachUsersOwn) {
  {
    Trap_bud21_dlg d(nullptr, &usluga);
    d.rb_2->setChecked(true);
    d.cx_1->setCurrentText("nowe_dzialki");
    d.cx_war1->setCurrentText("Archiwum");
    d.rb_zaz->setChecked(true);
    d.cb_zmiany->setChecked(true);
    d.cb_tylko_zmiany->setChecked(true);
    d.btn_okClick();
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(d.war, "nowe_dzialki");
  }
  // The 2 stands for `rb_2` chosen above; the fallback -1 would show that nothing was stored.
  EXPECT_EQ(opcje_sesji().czytaj_int(miejsce_opcji::projekt, "rap_wzde_bud_zak", -1), 2);
  EXPECT_EQ(opcje_sesji().czytaj_str(miejsce_opcji::projekt, "rap_wzde_bud_war1", ""), "Archiwum");
  {
    Trap_bud21_dlg d(nullptr, &usluga);
    EXPECT_EQ(d.cx_1->currentText(), "nowe_dzialki");
    EXPECT_TRUE(d.rb_2->isChecked());
    EXPECT_TRUE(d.cb_tylko_zmiany->isChecked());
  }
  // Both checks were set and saved by "User". After the switch only `cb_zmiany` is still set,
  // since `cb_tylko_zmiany` goes with the account.
  jako(admin.get());
  {
    Trap_bud21_dlg d(nullptr, &usluga);
    EXPECT_TRUE(d.cb_zmiany->isChecked()) << "the project's";
    EXPECT_FALSE(d.cb_tylko_zmiany->isChecked()) << "another user's own";
  }
  // A stored layer the map no longer has leaves "-brak-".
  mapa.remove(u"nowe_dzialki");
  Trap_bud21_dlg d(nullptr, &usluga);
  EXPECT_EQ(d.cx_1->currentText(), "-brak-");

  // Without a project nothing can be stored: said, and the dialog stays.
  opcje_sesji().ustaw_projekt(nullptr);
  QString powiedziano;
  // Takes the warning's text in place of a window, so the click returns and the text can be
  // compared.
  d.ostrzezenie = [&](const QString& t) { powiedziano = t; };
  d.btn_okClick();
  EXPECT_FALSE(d.ok);
  EXPECT_TRUE(powiedziano.startsWith("Opcje nie zostały zapisane")) << powiedziano.toStdString();
}

TEST_F(OpcjeRaportow, TheNewParcelsLayerMustBeChosen) {
  Trap_bud_wzde_nowe_dz_dlg d(nullptr, &usluga);
  QString powiedziano;
  d.informacja = [&](const QString& t) { powiedziano = t; };
  EXPECT_EQ(d.cx_1->currentText(), "-brak-");
  // The refused click leaves the dialog usable: the same object accepts the choice made
  // afterwards.
  d.btn_okClick();
  EXPECT_FALSE(d.ok);
  EXPECT_EQ(powiedziano, "Proszę wskazać warstwę zawierającą granice nowych działek!");
  d.cx_1->setCurrentText("nowe_dzialki");
  d.btn_okClick();
  EXPECT_TRUE(d.ok);
  EXPECT_EQ(d.war, "nowe_dzialki");
  EXPECT_EQ(opcje_sesji().czytaj_str(miejsce_opcji::projekt, "rap_wzde_war_nowe", ""), "nowe_dzialki");
}

TEST_F(OpcjeRaportow, ExtractOptionsThatCannotBeStoredAreNotOk) {
  // Stored as 0 so that the last check, which reads with the fallback true, can get false only
  // from a stored value.
  ASSERT_TRUE(opcje_sesji().ustaw_int(miejsce_opcji::serwer, "nazwa_wlasna", 0));
  // Set in the session alone, not on the server, so "tyt_dz" has no stored value until the dialog
  // saves one.
  session().opcje_usera.tyt_dz = "STARY";
  {
    Topcje_dz_dlg d;
    EXPECT_TRUE(d.cb_nazwa_wlasna->isHidden());
    d.ed_tyt_dz->setText("NOWY");
    awaria = true;
    QString powiedziano;
    d.ostrzezenie = [&](const QString& t) { powiedziano = t; };
    d.btn_okClick();
    EXPECT_FALSE(d.ok);
    EXPECT_NE(powiedziano.indexOf("opc_srv-w"), -1) << powiedziano.toStdString();
    EXPECT_EQ(session().opcje_usera.tyt_dz, "STARY");
    // The fallback "?" comes back only if the failed save left no "NOWY" behind.
    EXPECT_EQ(opcje_sesji().czytaj_str(miejsce_opcji::serwer, "tyt_dz", "?"), "?") << "nothing stored, nothing left in the cache";

    awaria = false;
    d.cx_skala->setCurrentText("2000");
    d.rb_fr->setChecked(true);
    // A second try from the same dialog, with "NOWY" still in its field, now goes through.
    d.btn_okClick();
    EXPECT_TRUE(d.ok);
  }
  EXPECT_EQ(session().opcje_usera.tyt_dz, "NOWY");
  // Read again from the server, so the values below are those that were really stored and not ones
  // left in memory.
  ASSERT_TRUE(opcje_sesji().wczytaj(miejsce_opcji::serwer));
  EXPECT_EQ(opcje_sesji().czytaj_str(miejsce_opcji::serwer, "tyt_dz", "?"), "NOWY");
  EXPECT_EQ(opcje_sesji().czytaj_int(miejsce_opcji::serwer, "skala_wyrysu", 0), 2000);
  EXPECT_EQ(opcje_sesji().czytaj_int(miejsce_opcji::serwer, "view_pdf_fr", 0), 1);
  EXPECT_FALSE(opcje_sesji().czytaj_bool(miejsce_opcji::serwer, "nazwa_wlasna", true)) << "written back as it was opened";
}

TEST_F(OpcjeRaportow, TheMergerListsMethodIsEachUsersAndWrittenOnlyWhenChanged) {
  {
    Trap_wzde_laczenie_dlg d;
    EXPECT_TRUE(d.rb_suma->isChecked());
    d.rb_rozlicz->setChecked(true);
    // A choice the server cannot store is said, and the window stays.
    awaria = true;
    {
      test::komunikaty k;
      d.BitBtn1->click();
      ASSERT_EQ(k.teksty.size(), 1);
      EXPECT_TRUE(k.teksty.front().startsWith("Opcje nie zostały zapisane")) << k.teksty.front().toStdString();
    }
    EXPECT_FALSE(d.ok);
    awaria = false;
    d.BitBtn1->click();
    EXPECT_TRUE(d.ok);
  }
  ASSERT_TRUE(opcje_sesji().wczytaj(miejsce_opcji::serwer));
  // The 1 stands for `rb_rozlicz`; the fallback -1 would mean no stored method.
  EXPECT_EQ(opcje_sesji().czytaj_int(miejsce_opcji::serwer, "rap_wzde_laczenie_pow", -1), 1);
  {
    // Unchanged, nothing is written: a failing server does not stop it.
    Trap_wzde_laczenie_dlg d;
    EXPECT_TRUE(d.rb_rozlicz->isChecked());
    // Set once the dialog has read its options. An attempted write would now be refused and leave
    // `ok` false, as in the first block, so `ok` being true shows that none was made.
    awaria = true;
    d.BitBtn1->click();
    EXPECT_TRUE(d.ok);
    awaria = false;
  }
  jako(admin.get());
  // "Admin" has stored no method, so the dialog opens on its default although "User" saved the
  // other one.
  Trap_wzde_laczenie_dlg d;
  EXPECT_TRUE(d.rb_suma->isChecked()) << "another user's own";
}

}  // namespace
