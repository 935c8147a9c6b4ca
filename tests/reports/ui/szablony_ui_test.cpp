// The template manager and the template editor dialog over the account server's own services
// in this process: a new template is stored only by "OK", a default template opened by an
// ordinary user changes only the user's menu option, a design run that saved nothing stores
// nothing, and the manager's roles.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include "common/katalogi.h"
#include "common/session.h"
#include "kit/db/rest.h"
#include "kit/db/server.h"
#include "kit/db/store.h"
#include "kit/report/ui/template_editor.h"
#include "model/opcje.h"
#include "model/project_model.h"
#include "reports/szablony.h"
#include "reports/ui/traport_man_dlg.h"
#include "reports/ui/traport_man_edit_dlg.h"
#include "server/konta.h"
#include "support/sesja_testowa.h"
#include "support/test_support.h"

namespace {

using namespace dira;

/// Closes the next modal window: a template editor (after `w_edytorze`), or a message box.
void zamknij_okno(std::function<void(kit::report::template_editor&)> w_edytorze = {}, int *komunikaty = nullptr) {
  // Polls every 30 ms without a limit until an editor or a message box is on top, so a window has
  // to follow each call. One call closes one window. `komunikaty` is kept as a pointer, so its
  // target must live until then.
  QTimer::singleShot(30, [=] {
    QWidget* w = QApplication::activeModalWidget();
    if (auto* e = dynamic_cast<kit::report::template_editor*>(w)) {
      // The callback works on the editor while it is still open; reject() follows in any case, so
      // only what the callback saved can outlast the window.
      if (w_edytorze) w_edytorze(*e);
      e->reject();
    } else if (auto* m = dynamic_cast<QMessageBox*>(w)) {
      if (komunikaty) ++*komunikaty;
      m->accept();
    } else {
      zamknij_okno(w_edytorze, komunikaty);
    }
  });
}

class SzablonyUi : public ::testing::Test {
 protected:
  void SetUp() override {
    const ustawienia_kont u{kit::db::hash_password("poczatek1", 1000), {}, false};
    {
      // The store that sets up the accounts lives in its own block, so it is closed before the
      // clients open the same file.
      auto s = kit::db::store::open(dir.path() / "konta.db", model_serwera());
      ASSERT_TRUE(s && przygotuj_konta(**s, u));
    }
    // `prawdziwe` holds the server's services unchanged, for the wrapper below to pass calls on
    // to.
    dodaj_uslugi_serwera(prawdziwe, u);
    // Contents are refused while `awaria` is set.
    kit::db::method_options tresc;
    tresc.rights = prawo_konto;
    tresc.raw_body = true;
    tresc.max_body = size_t{1} << 20;
    // Only a PUT fails, and only while `awaria` is set; other calls reach the real service. The
    // record goes through another service, so a test can have a record stored and its content
    // refused. The flag is read at each call and can be switched after sign-in.
    uslugi.add("blob", kit::db::verbs(7u), [this](kit::db::request_ctx& ctx, kit::db::store& s) {
      if (awaria && ctx.verb == kit::db::http_verb::put) return kit::db::call_result{500, kit::db::error_body(500, "x")};
      return prawdziwe.dispatch("blob", ctx, s);
    }, tresc);
    // The wrapper is registered before the server's own services go into the same registry; the
    // test that sets `awaria` depends on the wrapper being the one that answers for "blob".
    dodaj_uslugi_serwera(uslugi, u);
    // Both clients work on the same konta.db, so what the administrator stores is there for the
    // ordinary user. Each signs in with the starting password and changes it before any test
    // begins.
    for (auto [login, k] : {std::pair{"Admin", &admin}, std::pair{"User", &user}}) {
      *k = kit::db::make_inprocess(dir.path() / "konta.db", model_serwera(), uslugi, true);
      ASSERT_TRUE((*k)->sign_in(login, "poczatek1"));
      ASSERT_EQ((*k)->put("haslo_zmien", R"({"stare":"poczatek1","haslo":"haslo-nowe"})").status, 200);
    }
    // The checks read the database straight through `baza`, past the services and their rights, so
    // they see what was really stored.
    baza = admin->local_store();
    ASSERT_TRUE(baza);
    stary_dir_user = dir_user;
    stary_dir_docs = dir_docs;
    dir_user = dir.path().string() + "/";
    // Keeps the backup copies of edited templates, written under dir_docs, inside the temporary
    // directory.
    dir_docs = dir.path().string() + "/dok/";
  }
  void TearDown() override {
    dir_user = stary_dir_user;
    dir_docs = stary_dir_docs;
    opcje_sesji().wyczysc();
  }

  // Makes `k` the signed-in user for the dialogs, which take no client of their own, so it has to
  // come before a dialog is built. The options get their server before they are loaded from it.
  void jako(kit::db::rest_client* k) {
    session().db_srv = k;
    session().main_user_id = static_cast<int>(k->user().id);
    opcje_sesji().ustaw_serwer(k);
    opcje_sesji().wczytaj(miejsce_opcji::serwer);
  }

  // Stores a template as the administrator, record first and content second, because the content
  // is sent under the record's id. `user` keeps its default, and an ordinary user then meets the
  // template as a default one. Returns 0 if the record was not stored.
  int64_t szablon(const std::string& nazwa, const std::string& tresc) {
    dane_szablonu d;
    d.nazwa = nazwa;
    d.typ = "raport";
    const auto id = zapisz_rekord(admin.get(), d);
    EXPECT_TRUE(id && wyslij_tresc(admin.get(), *id, tresc));
    return id.value_or(0);
  }
  int64_t ile_rekordow() { return std::get<int64_t>(baza->execute_list("select count(*) from Dokument")->rows[0][0]); }
  std::string pole(int64_t id, const char* kolumna) {
    const auto r = baza->retrieve("Dokument", id, std::string("ID,") + kolumna);
    // A missing record gives "?", which keeps it apart from a record with an empty field.
    return r ? kit::to_text((*r)[kolumna]) : "?";
  }

  test::sesja_testowa sesja;
  test::temp_dir dir;
  kit::db::service_registry prawdziwe, uslugi;
  bool awaria = false;
  // Members are destroyed in reverse order, so the clients go before the registries and the
  // directory with their database.
  std::unique_ptr<kit::db::rest_client> admin, user;
  kit::db::store* baza = nullptr;
  std::string stary_dir_user, stary_dir_docs;
};

TEST_F(SzablonyUi, ANewTemplateIsStoredOnlyByOk) {
  const int64_t baza_id = szablon("Zestawienie", "<report format=\"report\"/>");
  jako(user.get());
  const int64_t przed = ile_rekordow();
  {
    // An id of -1 opens the dialog for a new template based on `baza_id`.
    Traport_man_edit_dlg d(nullptr, -1, baza_id, "raport");
    EXPECT_EQ(ile_rekordow(), przed) << "opening stores nothing";
    d.reject();
    EXPECT_FALSE(d.ok);
  }
  EXPECT_EQ(ile_rekordow(), przed);

  Traport_man_edit_dlg d(nullptr, -1, baza_id, "raport");
  d.ed_nazwa->setText("Moje zestawienie");
  // The handler is called directly, with no modal loop, so the dialog's fields can be read
  // straight after it. By then `d.id` has changed from -1 to the id of the new record.
  d.btn_okClick();
  ASSERT_TRUE(d.ok);
  ASSERT_GT(d.id, 0);
  EXPECT_EQ(ile_rekordow(), przed + 1);
  // Only the name was entered; the content has to come from the base template.
  EXPECT_EQ(pobierz_tresc(user.get(), d.id).value_or("?"), "<report format=\"report\"/>");
  EXPECT_EQ(pole(d.id, "User"), std::to_string(user->user().id));
  // The fallback is false, so true can only come from a stored option.
  EXPECT_TRUE(opcje_sesji().czytaj_bool(miejsce_opcji::serwer, "rap_vis_" + std::to_string(d.id), false));
}

TEST_F(SzablonyUi, ANewTemplatesContentThatTheServerRefusedGoesWithTheNextOk) {
  const int64_t baza_id = szablon("Zestawienie", "<report format=\"report\"/>");
  jako(user.get());
  Traport_man_edit_dlg d(nullptr, -1, baza_id, "raport");
  QString powiedziano;
  // The warning lands in a string instead of a window, so nothing has to be closed here.
  d.ostrzezenie = [&](const QString& t) { powiedziano = t; };
  d.ed_nazwa->setText("Moje");
  awaria = true;
  // The first try gets halfway: the record is stored and `d.id` set, then the content is refused.
  // The dialog has to remember both for the next OK.
  d.btn_okClick();
  EXPECT_FALSE(d.ok) << "the dialog stays";
  ASSERT_GT(d.id, 0) << "the record is there";
  EXPECT_TRUE(powiedziano.startsWith(msg_nie_zapisano_bazowego)) << powiedziano.toStdString();
  EXPECT_NE(powiedziano.indexOf("(500)"), -1);
  EXPECT_EQ(pobierz_tresc(user.get(), d.id).value_or(""), "") << "no content on the server yet";

  // Counted after the first try, so the count already includes the new record; the second OK must
  // send the content under the same id and leave the number as it is.
  const int64_t przed = ile_rekordow();
  awaria = false;
  d.btn_okClick();
  EXPECT_TRUE(d.ok);
  EXPECT_EQ(ile_rekordow(), przed) << "no second record";
  EXPECT_EQ(pobierz_tresc(user.get(), d.id).value_or("?"), "<report format=\"report\"/>");
}

TEST_F(SzablonyUi, ADefaultTemplateOpenedByAUserChangesOnlyTheUsersOption) {
  const int64_t id = szablon("Zestawienie", "<report format=\"report\"/>");
  // The modification date is kept to show at the end that the record was not written at all, not
  // even with the same values.
  const std::string data = pole(id, "Data_mod");
  jako(user.get());
  Traport_man_edit_dlg d(nullptr, id, 0, "raport");
  EXPECT_FALSE(d.ed_nazwa->isEnabled());
  EXPECT_FALSE(d.btn_edit->isEnabled());
  EXPECT_FALSE(d.lb_info->isHidden());
  EXPECT_EQ(d.windowTitle(), "Szablon domyślny - brak możliwości edycji danych");
  // setText works on a disabled field too, so this puts a changed name in the dialog, and OK
  // itself has to leave it out.
  d.ed_nazwa->setText("Zmieniona");
  d.cx_vis->setChecked(false);
  d.btn_okClick();
  EXPECT_TRUE(d.ok);
  EXPECT_EQ(pole(id, "Nazwa"), "Zestawienie");
  EXPECT_EQ(pole(id, "Data_mod"), data);
  // The fallback is true this time, so false proves that the user's option was stored.
  EXPECT_FALSE(opcje_sesji().czytaj_bool(miejsce_opcji::serwer, "rap_vis_" + std::to_string(id), true));
}

TEST_F(SzablonyUi, ADesignRunStoresOnlyWhatWasSaved) {
  jako(user.get());
  dane_szablonu d;
  d.nazwa = "Własne";
  d.typ = "raport";
  // With the user's own id on the record this is not a default template, so the user may edit it.
  d.user = user->user().id;
  const auto id = zapisz_rekord(user.get(), d);
  ASSERT_TRUE(id);
  ASSERT_TRUE(wyslij_tresc(user.get(), *id, "<report format=\"report\" name=\"Własne\"/>"));
  const std::string data = pole(*id, "Data_mod");

  Traport_man_edit_dlg dlg(nullptr, *id, 0, "raport");
  // Armed before btn_editClick, which returns only when the modal editor has been closed.
  zamknij_okno();
  dlg.btn_editClick();
  EXPECT_EQ(pole(*id, "Data_mod"), data) << "closed without saving";
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "dok/szablony_bkp"));

  // The text object goes into the band added just before it. The editor is still closed by
  // reject() afterwards, so the save alone must be enough for the template to be stored.
  zamknij_okno([](kit::report::template_editor& e) {
    e.add_band(kit::report::band_kind::page_footer);
    e.add_object(kit::report::object_kind::text);
    e.save_file();
  });
  dlg.btn_editClick();
  EXPECT_NE(pole(*id, "Data_mod"), data);
  // The content is fetched from the server and parsed again, which shows that the editor's save
  // travelled all the way there.
  const auto t = kit::report::report_template::parse(pobierz_tresc(user.get(), *id).value_or(""));
  ASSERT_TRUE(t);
  ASSERT_EQ(t->bands.size(), 1u);
  EXPECT_EQ(t->bands[0].kind, kit::report::band_kind::page_footer);
  EXPECT_EQ(t->bands[0].objects.size(), 1u);
  int kopie = 0;
  // A copy's name starts with the record's id and an underscore, so for id 5 it is "5_" and more.
  // One copy after two editor runs means that the run without a save made none.
  for (const auto& e : std::filesystem::directory_iterator(dir.path() / "dok/szablony_bkp")) {
    EXPECT_TRUE(e.path().filename().string().starts_with(std::to_string(*id) + "_"));
    ++kopie;
  }
  EXPECT_EQ(kopie, 1);
}

TEST_F(SzablonyUi, TheManagerShowsEachRoleItsColumnsAndKeepsDefaultsFromUsers) {
  const int64_t id = szablon("Zestawienie", "<a/>");
  jako(admin.get());
  {
    // The manager is built for the user set by jako(), so each role needs a new one after the
    // switch.
    Traport_man_dlg m(nullptr, "raport");
    EXPECT_FALSE(m.grid->isColumnHidden(3)) << "Typ";
    EXPECT_EQ(m.grid->rowCount(), 1);
  }
  jako(user.get());
  Traport_man_dlg m(nullptr, "raport");
  EXPECT_TRUE(m.grid->isColumnHidden(3));
  ASSERT_EQ(m.grid->rowCount(), 1);
  EXPECT_EQ(m.grid->item(0, 5)->text(), "domyślny");
  int komunikaty = 0;
  // Counts the message boxes closed. An ordinary user who tries to delete a default template gets
  // one, and the record has to survive it.
  zamknij_okno({}, &komunikaty);
  m.usun();
  EXPECT_EQ(komunikaty, 1) << "the information, no question";
  EXPECT_EQ(pole(id, "Nazwa"), "Zestawienie");
}

}  // namespace
