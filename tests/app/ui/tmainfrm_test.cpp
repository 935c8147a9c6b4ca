// The main window offscreen: title, panels, layout round trip, dialogs. With DIRA_SCREENSHOT
// set to a file name the restored window is also saved as a picture (tools/zrzut_ekranu.sh).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <map>
#include <sstream>
#include <tuple>

#include "app/start.h"
#include "app/ustawienia.h"
#include "kit/db/db_test_util.h"
#include "kit/db/schema.h"
#include "model/project_model.h"
#include "app/ui/logowanie_dlg.h"
#include "app/ui/slow_dlg.h"
#include "app/ui/tmainfrm.h"
#include "app/ui/zmiana_hasla_dlg.h"
#include "map/ui/atlas_frame.h"
#include "registers/ui/arch_obj_frame.h"
#include "common/session.h"
#include "common/ui/pasek_postepu.h"
#include "support/sesja_testowa.h"
#include "kit/db/rest.h"
#include "kit/db/server.h"
#include "model/opcje.h"
#include "support/test_support.h"

namespace dira {
namespace {

// Every window of these tests takes its settings and layout from a temporary folder, so a test can
// write opcje.ini or layout.ini before it builds the window and read them back after the close.
class MainWindow : public ::testing::Test {
 protected:
  konfiguracja_okna konf() const {
    konfiguracja_okna k;
    k.dir_user = dir.path();
    return k;
  }
  // The option cache belongs to the session and outlives the window, so it is emptied here to keep
  // one test's options out of the next.
  void TearDown() override { opcje_sesji().wyczysc(); }
  dira::test::temp_dir dir;
};

TEST_F(MainWindow, TitleFollowsTheProjectAndANewerProjectIsRefused) {
  Tmainfrm okno(konf());
  EXPECT_EQ(okno.windowTitle(), "DIRA.k5");
  ASSERT_TRUE(okno.db_open(dir / "dzialki.kk5", false));
  EXPECT_EQ(okno.windowTitle(), "dzialki.kk5 - DIRA.k5");
  EXPECT_EQ(okno.panel("pnl_map")->windowTitle().toStdString(),
            "Dira [dzialki.kk5; " + dir.path().string() + "/]");
  // The version is written into the open project itself, so the file is refused only when it is
  // opened again below. new_ui closes it first, and the title loses the project's name with it.
  ASSERT_TRUE(opcje_sesji().ustaw_int(miejsce_opcji::projekt, "ver", 12));
  okno.new_ui();
  EXPECT_EQ(okno.windowTitle(), "DIRA.k5");
  // The window would show the refusal in a modal box; the project object gives the outcome.
  EXPECT_FALSE(okno.proj().db_open(dir / "dzialki.kk5") == wynik_otwarcia::otwarty);
  // A refused opening leaves no project open, not a half-opened one.
  EXPECT_FALSE(okno.proj().otwarty());
}

TEST_F(MainWindow, PrzerwijBesideTheMenuBarsProgressStopsARun) {
  test::sesja_testowa sesja;
  Tmainfrm okno(konf());
  okno.show();
  QApplication::processEvents();
  auto* przycisk = okno.findChild<QPushButton*>("main_pb_cancel");
  ASSERT_NE(przycisk, nullptr);
  EXPECT_FALSE(przycisk->isVisible());
  auto postep = okno.pasek()->start();
  QApplication::processEvents();
  EXPECT_TRUE(przycisk->isVisible());
  // The count is raised before each report. At 5 the report returns true and the loop body queues
  // the click; the click is delivered while report 6 lets the event loop run, so that report
  // returns false and the loop ends with krok at 6. Without the cancel it would run to 100.
  int krok = 0;
  while (krok < 100 && postep(++krok, 100))
    if (krok == 5) QMetaObject::invokeMethod(przycisk, &QPushButton::click, Qt::QueuedConnection);
  EXPECT_EQ(krok, 6);
  // The run was stopped but not finished, and the button stays until koniec is called.
  okno.pasek()->koniec();
  EXPECT_FALSE(przycisk->isVisible());
}

TEST_F(MainWindow, LayoutSurvivesARestart) {
  {
    // The first window lives in its own block: it is closed, which writes layout.ini, and
    // destroyed before the second one reads the file.
    Tmainfrm okno(konf());
    okno.show();
    QApplication::processEvents();
    okno.panel("pnl_osoby")->hide();
    okno.panel("pnl_dz")->setFloating(true);
    okno.close();
  }
  const auto tekst = dira::test::read_file(dir / "layout.ini");
  EXPECT_NE(tekst.find("[ver]\nv=7"), std::string::npos);
  Tmainfrm znowu(konf());
  // isHidden is asked instead of isVisible because the second window has not been shown yet: no
  // child of it is visible, while isHidden still tells which panels the layout hides.
  EXPECT_TRUE(znowu.panel("pnl_osoby")->isHidden());
  EXPECT_TRUE(znowu.panel("pnl_dz")->isFloating());
  EXPECT_FALSE(znowu.panel("pnl_map")->isHidden());
  EXPECT_TRUE(znowu.panel("pnl_test")->isHidden());
  if (const char* plik = std::getenv("DIRA_SCREENSHOT")) {
    // A floating panel is a window of its own and would be left out of the grabbed picture, so it
    // is docked again first.
    znowu.panel("pnl_dz")->setFloating(false);
    znowu.show();
    QApplication::processEvents();
    znowu.grab().save(plik);
  }
}

TEST_F(MainWindow, OldLayoutIsUpgradedOnceAndSavedAsVersion7) {
  // The saved file names one panel and carries version 1, below the 7 that the close writes, so
  // the constructor has to upgrade it.
  dira::test::write_file(dir / "layout.ini", "[1]\nName=pnl_wypis_graf\n[ver]\nv=1\n");
  Tmainfrm okno(konf());
  // Version 1: every upgrade runs once; the documents panel is shown only with a map server.
  EXPECT_FALSE(okno.panel("pnl_arch")->isHidden());
  EXPECT_TRUE(okno.panel("pnl_dokumenty")->isHidden());
  okno.close();
  EXPECT_NE(dira::test::read_file(dir / "layout.ini").find("v=7"), std::string::npos);
}

TEST_F(MainWindow, HistoryGoesThroughUstawDane) {
  Tmainfrm okno(konf());
  okno.ustaw_dane(5, true);
  okno.ustaw_dane(5, true);
  okno.ustaw_dane(6, false);
  // Object 5 shown twice in a row makes one entry, and object 6 makes none because its second
  // argument is false.
  EXPECT_EQ(okno.historia().ile(), 1);
}

TEST_F(MainWindow, FramesRegisterIntoPanelsAndTabsAndHearTheProjectAndTheShownObject) {
  Tmainfrm okno(konf());
  ASSERT_TRUE(okno.fgis());
  EXPECT_EQ(okno.ramki().widget("fgis"), okno.fgis()) << "the main map is a registered frame";
  // Each test frame appends its name and the event here, so the comparisons below check both that
  // a frame was told and in what order.
  std::vector<std::string> slad;
  // The name is captured by value and the log by reference, so all the frames write to the same
  // list in the order the window calls them.
  auto ramka_testowa = [&](const char* nazwa, const char* panel) {
    return ramka{.nazwa = nazwa,
                 .panel = panel,
                 .widget = new QWidget,
                 .init = [&slad, nazwa](kit::db::store&) { slad.push_back(std::string(nazwa) + ":init"); },
                 .ustaw_dane = [&slad, nazwa](int32_t id) { slad.push_back(std::string(nazwa) + ":" + std::to_string(id)); },
                 .zamykanie = [&slad, nazwa] { slad.push_back(std::string(nazwa) + ":zamykanie"); }};
  };
  // The register panels are the window's own frames.
  EXPECT_EQ(okno.panel("pnl_dz")->widget(), okno.ramki().widget("fdzialki"));
  EXPECT_TRUE(okno.ramki().jest("fdane"));
  EXPECT_TRUE(okno.ramki().jest("flinki"));
  EXPECT_EQ(okno.panel("pnl_osoby")->widget(), okno.ramki().widget("fosoby"));
  EXPECT_EQ(okno.ramki().widget("fpkt")->parentWidget()->objectName(), "tab_pkt") << "the points tab";
  EXPECT_EQ(okno.ramki().widget("fwfs")->parentWidget()->objectName(), "tab_wfs") << "the download services";
  // The documents panel is the window's own frame.
  EXPECT_EQ(okno.panel("pnl_dokumenty")->widget(), okno.ramki().widget("fdok"));
  // The survey works are the window's own frame, inside their tab page.
  ASSERT_TRUE(okno.ramki().jest("fprace"));
  EXPECT_TRUE(okno.ramki().widget("fprace")->parentWidget()->objectName() == "tab_prace") << "inside the tab page";
  // Registered out of the window's order (a frame of its table after two of none); docked
  // panels.
  for (auto [nazwa, panel] : {std::pair{"fnowa", "pnl_rez1"}, {"fstara", "pnl_test"}, {"fgm", "pnl_google"}})
    ASSERT_TRUE(okno.ramki().dodaj(ramka_testowa(nazwa, panel))) << nazwa;
  // A refused frame's widget stays the caller's.
  for (auto [nazwa, panel, dlaczego] : {std::tuple{"fx", "pnl_brak", "a place the window lacks"},
                                        {"fdane", "pnl_rez1", "a name already taken"}}) {
    // The refused description is kept in a variable because its widget was created with new and
    // has to be deleted here.
    const auto odrzucona = ramka_testowa(nazwa, panel);
    EXPECT_FALSE(okno.ramki().dodaj(odrzucona)) << dlaczego;
    delete odrzucona.widget;
  }

  ASSERT_TRUE(okno.db_open(dir / "p.kk5", false));
  // The frames were added as fnowa, fstara, fgm, yet fgm hears the project first: the window's own
  // order decides, and frames outside it follow in the order they were added.
  EXPECT_EQ(slad, (std::vector<std::string>{"fgm:init", "fnowa:init", "fstara:init"}));
  slad.clear();
  // The archive panel is the window's own frame, among those that show the object first.
  auto* arch = okno.ramki().znajdz<Tarch_obj_frame>("farch");
  ASSERT_NE(arch, nullptr);
  EXPECT_EQ(okno.panel("pnl_arch")->widget(), arch);
  okno.ustaw_dane(9, true);
  // The order for a shown object differs from the one for init: here fgm comes last. A change to
  // one order must not be assumed to carry over to the other.
  EXPECT_EQ(slad, (std::vector<std::string>{"fnowa:9", "fstara:9", "fgm:9"}));
  EXPECT_EQ(arch->obiekt(), 9);
  EXPECT_EQ(okno.historia().ile(), 1);

  // A frame's click goes through the window's ustaw_dane (history and panels).
  slad.clear();
  // The call goes to the registry, not to the window, yet the history grows from 1 to 2 and the
  // frames hear the object.
  okno.ramki().pokaz_obiekt(10, true);
  EXPECT_EQ(okno.historia().ile(), 2);
  EXPECT_EQ(slad.front(), "fnowa:10");
  EXPECT_EQ(arch->obiekt(), 10);

  // Closing: every frame lets the project go, then the panels show nothing.
  slad.clear();
  okno.new_ui();
  // All the frames hear zamykanie before the first one gets -1, the id that stands for no object.
  // No frame is thus asked to clear itself while another still holds the project.
  EXPECT_EQ(slad, (std::vector<std::string>{"fnowa:zamykanie", "fstara:zamykanie", "fgm:zamykanie", "fnowa:-1",
                                            "fstara:-1", "fgm:-1"}));
  EXPECT_EQ(arch->obiekt(), -1);

  // A panel to the front brings its tab along.
  okno.ramki().pokaz_panel("tab_prace");
  EXPECT_EQ(okno.pg1()->currentWidget()->objectName(), "tab_prace");
  okno.ramki().pokaz_panel("pnl_dz");
  EXPECT_EQ(okno.pg1()->currentWidget()->objectName(), "dock");
}

// The skin of opcje.ini reaches the atlas tab through the registry, and so does a palette the
// surveyor changes later; the window names no tab for it.
TEST_F(MainWindow, TheSkinsColoursReachTheAtlasTabAndFollowAChange) {
  // The file is written before the window is built, because the constructor already applies the
  // skin found in it.
  test::write_file(dir / "opcje.ini", "[Wyglad]\nskin=TheBezier\n[Skin]\ncolor=Gloom Gloom\n");
  Tmainfrm okno(konf());
  auto* atlas = okno.ramki().znajdz<Tatlas_frame>("fatlas");
  ASSERT_NE(atlas, nullptr);
  // Copied by value, since okno.kolory is overwritten when the skin changes and the later checks
  // compare against the first colour.
  const QColor gloom = okno.kolory.skin_select_color;
  EXPECT_EQ(gloom, QApplication::palette().color(QPalette::Highlight));
  EXPECT_EQ(atlas->pnl_ramki->palette().color(QPalette::Window), gloom);
  EXPECT_EQ(atlas->pnl_ramki->palette().color(QPalette::WindowText), okno.kolory.skin_select_text_color);
  EXPECT_EQ(atlas->img_szkic->parentWidget()->palette().color(QPalette::Window), okno.kolory.skin_color);

  test::write_file(dir / "opcje.ini", "[Wyglad]\nskin=TheBezier\n[Skin]\ncolor=Inna\n");
  // Called without a name, it reads opcje.ini again. The new palette name has to give another
  // highlight colour, and the atlas has to be repainted without being built anew.
  okno.zastosuj_skorke();
  EXPECT_NE(okno.kolory.skin_select_color, gloom);
  EXPECT_EQ(atlas->pnl_atlasy->palette().color(QPalette::Window), okno.kolory.skin_select_color);
  EXPECT_EQ(atlas->img_wzde->parentWidget()->palette().color(QPalette::Window), okno.kolory.skin_color);
  // A name given here wins over the file, which still says Inna, so a palette can be tried without
  // being saved.
  okno.zastosuj_skorke("Gloom Gloom");
  EXPECT_EQ(atlas->pnl_atlasy->palette().color(QPalette::Window), gloom) << "the palette the options dialog tries";
}

TEST_F(MainWindow, LoginDialogCorrectsTheLoginAndForgetsAtOnce) {
  zapisz_zapamietane(dir.path(), {true, "stary", "token"});
  Tlogowanie_dlg dlg(dir.path());
  EXPECT_TRUE(dlg.save->isChecked());
  EXPECT_EQ(dlg.cx_user->text(), "stary");
  // The backslash is turned into a slash when the dialog is accepted, so firma\jan becomes
  // firma/jan both in the field and in akt_login.
  dlg.cx_user->setText("firma\\jan");
  dlg.cx_pass->setText("haslo");
  dlg.save->setChecked(false);
  dlg.BitBtn1Click();
  EXPECT_TRUE(dlg.ok);
  EXPECT_EQ(dlg.cx_user->text(), "firma/jan");
  EXPECT_EQ(dlg.akt_login, "firma/jan");
  // The remembered login is gone as soon as the dialog is accepted with the box unticked; no
  // sign-in has taken place yet.
  EXPECT_TRUE(czytaj_zapamietane(dir.path()).login.empty());

  Tlogowanie_dlg puste(dir.path());
  // A login of spaces alone counts as empty: the dialog is not accepted and ok stays false.
  puste.cx_user->setText("   ");
  puste.BitBtn1Click();
  EXPECT_FALSE(puste.ok);
}

TEST_F(MainWindow, LocationDialogChecksThePort) {
  Tlogowanie_konf_dlg dlg(dir.path());
  EXPECT_TRUE(dlg.rb1->isChecked());
  EXPECT_EQ(dlg.e_port->text(), "8080");
  dlg.rb2->setChecked(true);
  dlg.e_ip->setText("10.0.0.5");
  // Digits followed by a letter are refused as a whole, not read as 80. The click returns false
  // and the dialog can be corrected and accepted again.
  dlg.e_port->setText("80a");
  EXPECT_FALSE(dlg.BitBtn1Click());
  dlg.e_port->setText("8081");
  EXPECT_TRUE(dlg.BitBtn1Click());
  const auto p = czytaj_polozenie_bazy(dir.path());
  EXPECT_FALSE(p.lokalnie);
  EXPECT_EQ(p.adres, "10.0.0.5");
}

// The served project's database, project and role are kept with its address; "Odzyskaj
// hasło" tells whether the server answers and who gives a role a new password.
TEST_F(MainWindow, LocationDialogKeepsTheServedProjectAndRecoversNoPasswordItCannot) {
  {
    Tlogowanie_konf_dlg dlg(dir.path());
    EXPECT_EQ(dlg.e_baza->text(), "dirak5");
    dlg.rb2->setChecked(true);
    dlg.e_ip->setText("127.0.0.1");
    dlg.e_port->setText("5432");
    dlg.e_baza->setText("egib");
    dlg.e_projekt->setText("gmina_x");
    dlg.e_login->setText("jan");
    ASSERT_TRUE(dlg.BitBtn1Click());
  }
  const auto p = czytaj_polozenie_bazy(dir.path());
  EXPECT_EQ(p.baza, "egib");
  EXPECT_EQ(p.projekt, "gmina_x");
  EXPECT_EQ(p.login, "jan");
  Tlogowanie_konf_dlg dlg(dir.path());
  EXPECT_EQ(dlg.e_projekt->text(), "gmina_x");
  std::string pokazane;
  dlg.informuj = [&](const std::string& t) { pokazane = t; };
  // The lambda below captures this variable by reference, so assigning "jan" later changes the
  // answer without setting the callback again. An empty optional plays the user cancelling the
  // question.
  std::optional<std::string> login = std::nullopt;
  dlg.podaj_login = [&] { return login; };
  EXPECT_EQ(dlg.cxButton1Click(), "") << "cancelled: nothing shown";
  EXPECT_EQ(pokazane, "");
  login = "jan";
  // The login is already given here, so the missing address is what stops the call, before a
  // connection is tried.
  dlg.e_ip->setText("");
  EXPECT_EQ(dlg.cxButton1Click(), "Podaj adres serwera.");
  dlg.e_ip->setText("127.0.0.1");
  // Nothing is expected to listen on port 1, so the connection fails at once. The message names
  // the address without the port, and it is both returned and passed to informuj.
  dlg.e_port->setText("1");
  EXPECT_EQ(dlg.cxButton1Click(), "Nie mogę połączyć się z serwerem (IP: 127.0.0.1)!");
  EXPECT_EQ(pokazane, "Nie mogę połączyć się z serwerem (IP: 127.0.0.1)!");
  const char* klaster = std::getenv("DIRA_PG_TEST");
  if (!klaster || !*klaster) GTEST_SKIP() << "DIRA_PG_TEST is unset: the answering server is not tried";
  const std::string info = klaster;
  // Cuts the port out of the connection string: in "host=h port=5433 dbname=x" the key is found at
  // 7, the value starts at 12 and the next space is at 16, which leaves 5433. When the port comes
  // last there is no space, and substr stops at the end of the string.
  const size_t port = info.find("port=") + 5;
  dlg.e_port->setText(QString::fromStdString(info.substr(port, info.find(' ', port) - port)));
  EXPECT_EQ(dlg.cxButton1Click(), std::string(Tlogowanie_konf_dlg::msg_odzyskaj) + "jan\".");
}

// The location the sign-in's dialog set holds for this run; a served project asks for the
// role's password when ~/.pgpass has none: a refused one is asked again at once, saying so,
// until the server takes one or the surveyor cancels; a taken one is kept for the run.
TEST_F(MainWindow, AServedProjectAsksForThePasswordOnceAndNamesItsServer) {
  const std::string info = kit::db::test::test_server();
  if (info.empty()) GTEST_SKIP() << kit::db::test::no_server_message;
  // libpq looks for passwords in the file named here, so a missing one keeps the developer's own
  // entries from answering and the window has to ask.
  setenv("PGPASSFILE", "/nonexistent/pgpass", 1);
  std::map<std::string, std::string> pola;
  {
    std::istringstream in(info);
    // Splits the string at white space and each pair at its first equals sign, so "host=h
    // port=5433" fills host and port. A value may contain an equals sign but no space.
    for (std::string para; in >> para;)
      if (const size_t r = para.find('='); r != std::string::npos) pola[para.substr(0, r)] = para.substr(r + 1);
  }
  // Declared before the window, so it is destroyed after it and the schema's owner outlives the
  // window's connection.
  kit::db::test::server_schema schemat;
  {
    auto c = kit::db::connection::open_server(info, {.schema = schemat.name()});
    ASSERT_TRUE(c.has_value()) << c.error().text;
    // The tables are created over a separate connection, closed at the end of this block, so the
    // window finds a ready project in the schema.
    ASSERT_TRUE(kit::db::ensure_schema(**c, model_projektu())) << (*c)->last_error();
  }
  Tmainfrm okno(konf());
  EXPECT_FALSE(serwer_projektu(okno.ustawienia()));
  okno.ustaw_polozenie_bazy({true, pola["host"], pola["port"], pola["dbname"], schemat.name(), pola["user"]});
  EXPECT_FALSE(serwer_projektu(okno.ustawienia())) << "\"lokalnie\" with an address kept stays local";
  okno.ustaw_polozenie_bazy({false, pola["host"], pola["port"], pola["dbname"], schemat.name(), pola["user"]});
  ASSERT_TRUE(serwer_projektu(okno.ustawienia()));
  // Two openings use up these four answers: the first gets a wrong password and then a cancel, the
  // second a wrong password and then the right one. A fifth question would make at() throw and
  // fail the test.
  std::vector<std::optional<std::string>> odpowiedzi{"zle-haslo", std::nullopt, "znow-zle", pola["password"]};
  std::vector<bool> odrzucone;
  okno.pytaj_haslo_mapy = [&](const adres_serwera&, bool po_odmowie) {
    // Recorded before the answer is picked, so the size less one is the index of this question.
    // The flag is false for the first question of an opening and true after a refusal.
    odrzucone.push_back(po_odmowie);
    return odpowiedzi.at(odrzucone.size() - 1);
  };
  EXPECT_EQ(okno.otworz_projekt({}, false), wynik_otwarcia::bledne_haslo) << "cancelled after a refusal";
  EXPECT_FALSE(okno.proj().otwarty());
  EXPECT_EQ(odrzucone, (std::vector<bool>{false, true}));
  ASSERT_EQ(okno.otworz_projekt(dir / "inny.kk5", false), wynik_otwarcia::otwarty);
  EXPECT_EQ(odrzucone, (std::vector<bool>{false, true, false, true}));
  const size_t pytania = odrzucone.size();
  EXPECT_FALSE(std::filesystem::exists(dir / "inny.kk5")) << "every opening goes to the served project";
  EXPECT_EQ(okno.windowTitle(), " - DIRA.k5");
  EXPECT_EQ(okno.panel("pnl_map")->windowTitle().toStdString(),
            "Dira [" + schemat.name() + "; " + pola["host"] + ":" + pola["port"] + "/" + pola["dbname"] + "]");
  // Closing the project does not drop the accepted password, so the next opening asks nothing and
  // the number of questions stays at 4.
  okno.new_ui();
  ASSERT_EQ(okno.otworz_projekt({}, false), wynik_otwarcia::otwarty);
  EXPECT_EQ(odrzucone.size(), pytania) << "the password taken is not asked again";
  okno.new_ui();
  unsetenv("PGPASSFILE");
}

TEST_F(MainWindow, PasswordDialogReportsChecksAndRefusals) {
  ustawienia_programu u;
  // The server is started with this default password, which is why the account User can sign in
  // with it further down before any change.
  u.haslo_domyslne = kit::db::hash_password("pierwsze", 1000);
  auto p = polacz_z_serwerem(u, dir.path());
  ASSERT_TRUE(p.klient);
  // Nobody has signed in yet, so even a valid new password cannot be changed: the click returns
  // the failure message and ok stays false.
  Tzmiana_hasla_dlg przed_logowaniem(*p.klient, false, nullptr);
  EXPECT_FALSE(przed_logowaniem.BitBtn2->isEnabled());
  przed_logowaniem.cx_pass->setText("poprawne1");
  przed_logowaniem.cx_pass1->setText("poprawne1");
  EXPECT_EQ(przed_logowaniem.BitBtn1Click().toStdString(), msg_haslo_nie_zmienione);
  EXPECT_FALSE(przed_logowaniem.ok);

  ASSERT_TRUE(p.klient->sign_in("User", "pierwsze"));
  Tzmiana_hasla_dlg dlg(*p.klient, true, nullptr);
  dlg.cx_pass->setText("abcde");
  dlg.cx_pass1->setText("abcde");
  // Five letters are one too few. The current password is still empty here, so the length is
  // checked before it and the user hears about the length first.
  EXPECT_EQ(dlg.BitBtn1Click(), "Hasło za krótkie (min. 6 znaków)!");
  dlg.cx_pass_obecne->setText("zgadywane");
  dlg.cx_pass->setText("abcdef");
  dlg.cx_pass1->setText("abcdef");
  // Six letters pass the length check, and now the wrong current password is what stops the
  // change.
  EXPECT_EQ(dlg.BitBtn1Click().toStdString(), msg_zle_obecne_haslo);
  EXPECT_FALSE(dlg.ok);
  dlg.cx_pass_obecne->setText("pierwsze");
  dlg.cx_pass1->setText("abcdef");
  // An empty string means success; any other text is the message to show.
  EXPECT_EQ(dlg.BitBtn1Click(), "");
  EXPECT_TRUE(dlg.ok);
  // Signing in again with the new password shows that the server holds it, not just that the
  // dialog said so.
  EXPECT_TRUE(p.klient->sign_in("User", "abcdef"));
}

}  // namespace
}  // namespace dira

namespace dira {
namespace {

TEST(SlowDlg, EditsStayLocalUntilOk) {
  // No server client: the dictionary starts empty and saving is refused quietly.
  Tslow_dlg dlg("Kierownik", "s_kierownik");
  EXPECT_EQ(dlg.windowTitle(), "Kierownik");
  EXPECT_EQ(dlg.grid->rowCount(), 0);
  dlg.dodaj("Jan Kowalski", -1);
  dlg.dodaj("Anna Nowak", -1);
  // The edit and the deletion act on the grid's current row, so it is set before each: row 0 is
  // renamed, row 1 is removed, and one row is left.
  dlg.grid->setCurrentCell(0, 0);
  dlg.edytuj("Jan Kowalski-Nowak", -1);
  dlg.grid->setCurrentCell(1, 0);
  dlg.usun();
  EXPECT_TRUE(dlg.refresh);
  ASSERT_EQ(dlg.grid->rowCount(), 1);
  dlg.grid->setCurrentCell(0, 0);
  EXPECT_EQ(dlg.grid->verticalHeaderItem(0)->text(), "1");
  EXPECT_TRUE(dlg.grid->verticalHeaderItem(0)->font().bold()) << "the current row's number in bold";
  // The saving is refused here, yet the dialog still gives the chosen text and a positive id.
  dlg.zatwierdz();
  EXPECT_EQ(dlg.wynik, "Jan Kowalski-Nowak");
  EXPECT_EQ(dlg.tytul, dlg.wynik);
  EXPECT_GT(dlg.id, 0);

  Tslow_pyt_dlg zwykly(false), etap(true);
  // The dialogs are never shown, so isHidden is used: it tells whether the colour box was hidden
  // on purpose, which depends on the constructor's flag.
  EXPECT_TRUE(zwykly.gb_kolor->isHidden());
  EXPECT_FALSE(etap.gb_kolor->isHidden());
  EXPECT_EQ(zwykly.windowTitle(), "Wprowadź treść");
}

}  // namespace
}  // namespace dira
