// "Szablony pism", "Pobieranie szablonów pism", "Edytor szablonu" and "Edytor tabelki" over the
// account server's own code in this process: templates made, renamed, deleted, copied from the
// shared list and edited; a server that cannot be reached lists, renames and removes nothing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

#include "common/ui/kontekst_panelu.h"
#include "correspondence/opcje_wpisy.h"
#include "correspondence/szablony_pism.h"
#include "correspondence/ui/szablony_pism_dlg.h"
#include "kit/db/rest.h"
#include "kit/db/rest_https.h"
#include "kit/db/server.h"
#include "kit/db/store.h"
#include "kit/text/spell_checker.h"
#include "kit/text/ui/rich_editor.h"
#include "model/opcje.h"
#include "model/project_model.h"
#include "server/konta.h"
#include "support/test_support.h"

namespace {

using namespace dira;

// Drives the template list, the template editor and the table editor against the account server's
// code, with a database in a temporary directory and two signed-in clients, admin and user. The
// hooks in kp record questions, messages and toasts, while hooks such as nazwa, wybor,
// lista_wspolnych and edytor_tabelki supply what a person would type or pick. The tests call the
// dialogs' methods directly, then load again or open a second dialog to see what was really kept.
// The accounts must be seeded before either client signs in.
class SzablonyUi : public ::testing::Test {
 protected:
  // A failed ASSERT here ends the setup, and GoogleTest then skips the test body, so the tests may
  // use admin and user without checking them.
  void SetUp() override {
    const ustawienia_kont u{kit::db::hash_password("haslo1", 1000), {}, false};
    {
      // The store lives only in this block: it is closed again before the in-process clients open
      // the same konta.db.
      auto s = kit::db::store::open(dir / "konta.db", model_serwera());
      ASSERT_TRUE(s && przygotuj_konta(**s, u));
    }
    // The registry is filled before the loop because both clients are made with it; it gets the
    // same settings the accounts were prepared with.
    dodaj_uslugi_serwera(uslugi, u);
    for (auto* k : {&admin, &user}) {
      *k = kit::db::make_inprocess(dir / "konta.db", model_serwera(), uslugi, true);
      // Both accounts start with the one password hashed above, so a single loop signs in either
      // of them and then changes haslo1 to haslo2.
      ASSERT_TRUE(*k && (*k)->sign_in(k == &admin ? "Admin" : "User", "haslo1"));
      ASSERT_EQ((*k)->put("haslo_zmien", R"({"stare":"haslo1","haslo":"haslo2"})").status, 200);
    }
    // Answers yes to every question, so deletions and overwrites go ahead; a test that needs a
    // refusal puts its own function here.
    kp.pytanie = [this](const QString& t) {
      pytania.push_back(t);
      return true;
    };
    kp.informacja = [this](const QString& t) { informacje.push_back(t); };
    kp.toast = [this](const QString& t) { toasty.push_back(t); };
    // Does not run the dialog it is given: a modal loop would wait for a user who is not there.
    kp.wykonaj = [](QDialog&) {};
  }
  // Makes a name prompt that ignores its three arguments and always returns t, as if the user had
  // typed it and confirmed.
  static pytanie_o_nazwe odpowiedz(QString t) {
    return [t](const QString&, const QString&, const QString&) { return std::optional<QString>(t); };
  }
  // Members are destroyed in reverse order: the clients go before the registry they were made
  // with, and the directory goes last, once nothing has its database open. Keep dir first and
  // uslugi ahead of the clients.
  test::temp_dir dir;
  kit::db::service_registry uslugi;
  std::unique_ptr<kit::db::rest_client> admin, user;
  kontekst_panelu kp;
  std::vector<QString> pytania, informacje, toasty;
};

// One list dialog, d, goes through the whole life of a template, and zaladuj_szablony after a
// change replaces the shown rows with the server's. Without that reload the checks would prove
// only what the dialog has in its own widget.
TEST_F(SzablonyUi, TheListMakesRenamesCopiesAndDeletesTemplatesAndKeepsWhatTheServerRefused) {
  const int64_t uid = user->user().id;
  Twzory_dlg d(kp, user.get(), "adr_pismo", uid);
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Szablony pism"));
  EXPECT_TRUE(Twzory_dlg::widoczny(d.btn_dod));
  EXPECT_TRUE(Twzory_dlg::widoczny(d.btn_pobierz));
  EXPECT_FALSE(Twzory_dlg::widoczny(d.BitBtn1));
  // The colon and the slash each become an underscore while the space stays: "a: b/2" is listed as
  // "a_ b_2".
  d.nazwa = odpowiedz(QStringLiteral("a: b/2"));
  d.dodaj_szablon_();
  EXPECT_EQ(d.nazwy(), (std::vector<QString>{QStringLiteral("a_ b_2")}));
  d.nazwa = odpowiedz(QStringLiteral("Zawiadomienie"));
  d.zmien_nazwe();
  d.zaladuj_szablony();
  EXPECT_EQ(d.nazwy(), (std::vector<QString>{QStringLiteral("Zawiadomienie")})) << "as the server keeps it";

  // The shared list: the administrator keeps it, the user only previews and chooses.
  const auto wsp = dodaj_szablon_pisma(admin.get(), "adr_pismo_pob", "Wspólny", 1);
  // The later steps dereference wsp, so the test must stop here when the shared template was not
  // made.
  ASSERT_TRUE(wsp);
  kit::text::rich_document tresc;
  QTextCursor c(&tresc.body());
  c.insertText(QStringLiteral("Treść wspólna & <ważna>"));
  ASSERT_TRUE(zapisz_tresc_szablonu(admin.get(), *wsp, tresc.save()));
  {
    // The last argument turns the same dialog into the chooser of shared templates: a different
    // title, BitBtn1 shown, and for the user no buttons to add, delete or edit. The
    // administrator's dialog below, opened the same way, still has the add button.
    Twzory_dlg w(kp, user.get(), "adr_pismo_pob", uid, nullptr, true);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Pobieranie szablonów pism"));
    EXPECT_FALSE(Twzory_dlg::widoczny(w.btn_dod) || Twzory_dlg::widoczny(w.btn_del) || Twzory_dlg::widoczny(w.btn_edit_txt));
    EXPECT_TRUE(Twzory_dlg::widoczny(w.BitBtn1));
    EXPECT_EQ(w.nazwy(), (std::vector<QString>{QStringLiteral("Wspólny")}));
    // The ampersand and the angle brackets must come back as typed, which shows that the text is
    // not taken for markup on its way through saving and preview.
    EXPECT_TRUE(w.wp_1->text_edit()->toPlainText().contains(QStringLiteral("Treść wspólna & <ważna>")));
    Twzory_dlg a(kp, admin.get(), "adr_pismo_pob", 1, nullptr, true);
    EXPECT_TRUE(Twzory_dlg::widoczny(a.btn_dod));
  }
  // Stands in for the chooser window and returns the id and name of the shared template. The check
  // on typ shows that a list of "adr_pismo" asks for shared templates of "adr_pismo_pob".
  d.lista_wspolnych = [&](const std::string& typ) -> std::optional<std::pair<int64_t, QString>> {
    EXPECT_EQ(typ, "adr_pismo_pob");
    return std::pair{*wsp, QStringLiteral("Wspólny")};
  };
  d.pobierz();
  EXPECT_EQ(toasty, (std::vector<QString>{QStringLiteral("Szablon został zapisany.")}));
  d.zaladuj_szablony();
  // The copy was made last yet comes first, so the reloaded list is not in the order of creation.
  EXPECT_EQ(d.nazwy(), (std::vector<QString>{QStringLiteral("Wspólny"), QStringLiteral("Zawiadomienie")}));
  EXPECT_TRUE(d.wp_1->text_edit()->toPlainText().contains(QStringLiteral("Treść wspólna")));

  // Deleting asks first.
  d.lista->setCurrentItem(d.lista->topLevelItem(1));
  // Acts on the current row, which the line above set to the second one, "Zawiadomienie"; the
  // question must name that template and not the copy.
  d.usun();
  EXPECT_EQ(pytania.back(), QStringLiteral("Na pewno usunąć szablon \"Zawiadomienie\"?"));
  d.zaladuj_szablony();
  EXPECT_EQ(d.nazwy(), (std::vector<QString>{QStringLiteral("Wspólny")}));

  // A server that cannot be reached: nothing added, renamed or removed, the list kept.
  auto brak = kit::db::make_https({.host = "127.0.0.1", .root = "dodi_k5", .port = 1, .tls = false});
  // A dialog over the working client still finds the one remaining template, so the empty lists of
  // zly below come from the connection and not from missing data.
  Twzory_dlg z(kp, user.get(), "adr_pismo", uid);
  ASSERT_EQ(z.nazwy().size(), 1u);
  // The constructor already loads the list, so the failed connection is reported here, before any
  // action is taken.
  Twzory_dlg zly(kp, brak.get(), "adr_pismo", uid);
  EXPECT_EQ(toasty.back(), QStringLiteral("Błąd połączenia z serwerem (dok_list)"));
  // Cleared so that the count below covers only the message from the failed addition.
  informacje.clear();
  zly.nazwa = odpowiedz(QStringLiteral("Nowy"));
  zly.dodaj_szablon_();
  EXPECT_TRUE(zly.nazwy().empty()) << "a template the server did not make is not listed";
  EXPECT_EQ(informacje.size(), 1u);
  // Counted after the constructor's own error toast; pobierz must add none, neither success nor
  // anything else.
  const size_t przed = toasty.size();
  zly.lista_wspolnych = [&](const std::string&) { return std::optional(std::pair{*wsp, QStringLiteral("Wspólny")}); };
  zly.pobierz();
  EXPECT_TRUE(zly.nazwy().empty());
  EXPECT_EQ(toasty.size(), przed) << "no copy told as saved";
}

// The editor's document is checked in three ways: the field names it holds, the plain text after a
// merge, and the saved form compared with that of a second editor opened on the same id.
TEST_F(SzablonyUi, TheEditorOffersTheFieldsThatHaveValuesAndSavesATemplateThatReopensEqual) {
  const auto id = dodaj_szablon_pisma(user.get(), "adr_pismo", "Zawiadomienie", user->user().id);
  ASSERT_TRUE(id);
  Tedit_wzor_dlg e(kp, user.get(), *id, 0);
  EXPECT_EQ(e.windowTitle(), QStringLiteral("Zawiadomienie"));
  std::vector<QString> pola;
  QMenu* sasiednie = nullptr;
  // Walks the insert menu one level deep: each action with a submenu gives its entries to pola,
  // and the submenu of neighbouring parcels is remembered by its exact text.
  for (auto* a : e.wstaw->actions())
    if (a->menu()) {
      if (a->text() == QStringLiteral("Działki sąsiednie (wyznaczane z mapy)")) sasiednie = a->menu();
      for (auto* b : a->menu()->actions()) pola.push_back(b->text());
    }
  ASSERT_TRUE(sasiednie);
  // Counts over all submenus together, so the custom table has to be offered in two places, while
  // the two owner lists must be in none.
  EXPECT_EQ(std::count(pola.begin(), pola.end(), QStringLiteral("tabelka własna ...")), 2);
  EXPECT_EQ(std::count(pola.begin(), pola.end(), QStringLiteral("właściciele (lista)")), 0) << "never has a value";
  EXPECT_EQ(std::count(pola.begin(), pola.end(), QStringLiteral("właściciele i władający (lista)")), 0);
  // Inserts the submenu's first field, which shows up below as dz_sas_kw.
  sasiednie->actions().front()->trigger();
  // Replaces the table editor window and gives a different definition for each kind, so the field
  // names show which kind was asked for. The parcels' definition is stored behind "tw_" and the
  // persons' behind "two_": "A|[lp]|20|1|0|^" becomes "tw_A|[lp]|20|1|0|^".
  e.edytor_tabelki = [](bool osoby) { return std::optional<std::string>(osoby ? "B|[nazwisko]|90|0|0|^" : "A|[lp]|20|1|0|^"); };
  e.wstaw_tabelke(false);
  e.wstaw_tabelke(true);
  EXPECT_EQ(e.dokument.field_names(),
            (std::vector<QString>{QStringLiteral("dz_sas_kw"), QStringLiteral("tw_A|[lp]|20|1|0|^"),
                                  QStringLiteral("two_B|[nazwisko]|90|0|0|^")}));
  // Typed behind a field, on its line or after a line break, text stays the letter's own.
  e.edytor->text_edit()->moveCursor(QTextCursor::End);
  e.edytor->text_edit()->insertPlainText(QStringLiteral(" dalej"));
  // Going to the start and back to the end makes the cursor arrive at the edge again instead of
  // staying where the typing left it, before the new paragraph is begun.
  e.edytor->text_edit()->moveCursor(QTextCursor::Start);
  e.edytor->text_edit()->moveCursor(QTextCursor::End);
  e.edytor->text_edit()->textCursor().insertBlock();
  e.edytor->text_edit()->moveCursor(QTextCursor::End);
  e.edytor->text_edit()->insertPlainText(QStringLiteral("Z mapy: "));
  EXPECT_EQ(e.dokument.field_names().size(), 3u);
  // Gives every field the value X, so field and typed text can be told apart: three fields side by
  // side give "XXX", and the typed " dalej" and "Z mapy: " must survive whole. Text swallowed by a
  // field would vanish with it.
  e.dokument.merge([](QStringView) { return std::optional(kit::text::rich_document::merge_value{.text = QStringLiteral("X")}); },
                   kit::text::rich_document::unknown_fields::dropped);
  EXPECT_EQ(e.dokument.body().toPlainText(), QStringLiteral("XXX dalej\nZ mapy: "));
  // The merge has used up the first set of fields, so the template is loaded again and the three
  // fields are inserted anew before saving.
  e.zaladuj();
  e.wstaw_pole(QStringLiteral("dz_sas_kw"), QStringLiteral("numer z KW (lista)"));
  e.wstaw_tabelke(false);
  e.wstaw_tabelke(true);
  ASSERT_TRUE(e.zapisz());
  EXPECT_EQ(toasty.back(), QStringLiteral("Szablon został zapisany."));
  // A second editor reads the template from the server, so equal save() results cover the whole
  // trip and not only the first editor's memory.
  Tedit_wzor_dlg znowu(kp, user.get(), *id, 0);
  EXPECT_EQ(znowu.dokument.save(), e.dokument.save());

  // The survey documentation's letters and the templates of no party offer fewer menus.
  auto widoczne = [](Tedit_wzor_dlg& d) {
    std::vector<QString> out;
    for (auto* a : d.wstaw->actions())
      if (a->isVisible() && !a->isSeparator()) out.push_back(a->text());
    return out;
  };
  Tedit_wzor_dlg operat(kp, user.get(), *id, 0);
  EXPECT_FALSE(operat.mnu_akt_data2->isVisible());
  // Switches an editor that is already built to the reduced menu, so it is a step after the
  // constructor; the same id and last argument without it give the ordinary menu.
  operat.dla_operatu();
  EXPECT_EQ(widoczne(operat),
            (std::vector<QString>{
                QStringLiteral("Działka oznaczona na liście osób jako \"główna\" (zakładka \"Poczta\")"),
                QStringLiteral("Działki oznaczone na liście osób jako \"sąsiednia\" (zakładka \"Poczta\")"),
                QStringLiteral("Działki osób zaznaczonych na liście adresowej"),
                QStringLiteral("Działki zaznaczone na liście działek"), QStringLiteral("Aktualna data"),
                QStringLiteral("Znak końca strony")}));
  // The same template opened with 1 as the last argument: only these four entries may stay
  // visible, and the current date is not among them.
  Tedit_wzor_dlg bez_osob(kp, user.get(), *id, 1);
  EXPECT_EQ(widoczne(bez_osob),
            (std::vector<QString>{QStringLiteral("Działki innych osób z listy"),
                                  QStringLiteral("Działki osób zaznaczonych na liście adresowej"),
                                  QStringLiteral("Rysunek mapy (dla pierwszej działki)"),
                                  QStringLiteral("Znak końca strony")}));

  auto brak = kit::db::make_https({.host = "127.0.0.1", .root = "dodi_k5", .port = 1, .tls = false});
  Tedit_wzor_dlg zly(kp, brak.get(), *id, 0);
  // Taken after the constructor, whose failed load may toast by itself, so that only zapisz is
  // measured.
  const size_t przed = toasty.size();
  EXPECT_FALSE(zly.zapisz());
  EXPECT_EQ(toasty.size(), przed) << "never toasted as saved";
  EXPECT_EQ(informacje.back(), QStringLiteral("Błąd przy próbie zapisu szablonu!"));
}

// Two ways of keeping columns are tested apart: named tables, saved and read through the client,
// and the last confirmed table, which a later editor of the same kind starts with.
TEST_F(SzablonyUi, TheTableEditorSavesByNameAndAnEmptyChoiceLeavesTheColumns) {
  Tadr_pisma_tabelki_dlg t(kp, user.get(), "dzialki");
  EXPECT_EQ(t.windowTitle(), QStringLiteral("Edytor tabelki"));
  // The title "A|1" and the content "[KW]^" hold the characters that separate the parts and end a
  // column in a definition, so these columns also test that such characters come back unchanged.
  const std::vector<kolumna_tabelki> k = {{"A|1", "[lp]", 20, true, false}, {"B", "[KW]^", 80, false, true}};
  t.ustaw_kolumny(k);
  EXPECT_EQ(t.kolumny(), k);
  // Nothing saved yet: OK on the empty list leaves the columns.
  std::vector<QString> pokazane;
  // Records the names offered and returns an empty string, which is a confirmed dialog with
  // nothing chosen; a cancelled one would be an empty optional.
  t.wybor = [&](const std::vector<QString>& n) {
    pokazane = n;
    return std::optional<QString>(QString());
  };
  t.wczytaj_nazwana();
  EXPECT_TRUE(pokazane.empty());
  EXPECT_EQ(t.kolumny(), k);
  t.nazwa = odpowiedz(QStringLiteral("moja"));
  t.zapisz_nazwana();
  t.ustaw_kolumny({{"X", "y", 100, false, false}});
  // The second save under "moja" must ask first; the fixture answers yes, so the X column replaces
  // the columns of k.
  t.zapisz_nazwana();
  EXPECT_EQ(pytania.back(), QStringLiteral("Tabelka o nazwie \"moja\" istnieje. Nadpisać?"));
  // Puts k back into the grid, so that finding the X column after the read proves that it came
  // from the saved table.
  t.ustaw_kolumny(k);
  pytania.clear();
  // Read back by name: the one saved last under it.
  t.wybor = [&](const std::vector<QString>& n) {
    pokazane = n;
    return std::optional<QString>(QStringLiteral("moja"));
  };
  // The list offers "moja" once only: overwriting replaced the entry and did not add a second one.
  t.wczytaj_nazwana();
  EXPECT_EQ(pokazane, (std::vector<QString>{QStringLiteral("moja")}));
  EXPECT_EQ(t.kolumny(), (std::vector<kolumna_tabelki>{{"X", "y", 100, false, false}}));
  t.ustaw_kolumny(k);
  EXPECT_TRUE(t.podglad->text_edit()->toPlainText().contains(QStringLiteral("A|1")));

  // A table confirmed is where the next one of its kind starts; the other kind starts anew.
  kp.dir_user = dir.path();
  {
    Tadr_pisma_tabelki_dlg pierwsza(kp, user.get(), "dzialki");
    pierwsza.ustaw_kolumny(k);
    // Confirms through the action a user would press, so everything tied to OK runs: the ok flag,
    // the definition in pole, and the table remembered for the next editor.
    for (QAction* a : pierwsza.findChildren<QAction*>())
      if (a->text() == QStringLiteral("OK")) a->trigger();
    EXPECT_TRUE(pierwsza.ok);
    EXPECT_EQ(pierwsza.pole, definicja_tabelki(k));
  }
  Tadr_pisma_tabelki_dlg nastepna(kp, user.get(), "dzialki");
  EXPECT_EQ(nastepna.kolumny(), k);
  // The remembered table belongs to "dzialki"; an editor for "otrzymuja" must not take it over and
  // starts with its single default column.
  Tadr_pisma_tabelki_dlg osoby(kp, user.get(), "otrzymuja");
  EXPECT_EQ(osoby.kolumny().size(), 1u);
}

// Options are written when an editor closes and read when the next one opens, so the test works in
// two editor sessions and looks at the stored options between and after them.
TEST_F(SzablonyUi, TheTemplateEditorKeepsItsOwnMarksTheLettersSpellingAndTheWholePage) {
  const auto id = dodaj_szablon_pisma(user.get(), "adr_pismo", "Ze stopką", user->user().id);
  ASSERT_TRUE(id);
  // The options on this server, as the program keeps them for its user.
  opcje_sesji().ustaw_serwer(user.get());
  struct bez_serwera {
    // Detaches the session-wide options from the client when the test body ends, also when an
    // ASSERT leaves it early. Otherwise they would still refer to a client that the fixture is
    // about to destroy.
    ~bez_serwera() { opcje_sesji().wyczysc(); }
  } sprzatanie;
  auto& o = opcje_sesji();
  kit::text::spell_checker pisownia;
  {
    Tedit_wzor_dlg e(kp, user.get(), *id, 0);
    // Marks shown unless turned off (the letter editor's start hidden); spelling only with the
    // program's checker, then as the letters have it.
    EXPECT_TRUE(e.robaki->isChecked());
    EXPECT_TRUE(e.edytor->control_marks());
    EXPECT_FALSE(e.spell->isEnabled());
    e.set_pisownia(&pisownia, {});
    EXPECT_TRUE(e.spell->isEnabled());
    EXPECT_TRUE(e.spell->isChecked());
    QToolButton* stopka = nullptr;
    // The footer button has no member to reach it by, so it is found by its tooltip; changing that
    // text breaks this search.
    for (auto* b : e.findChildren<QToolButton*>())
      if (b->toolTip() == QStringLiteral("Edycja stopki")) stopka = b;
    ASSERT_TRUE(stopka);
    stopka->click();
    EXPECT_EQ(e.edytor->target(), kit::text::edit_target::footer);
    e.edytor->text_edit()->insertPlainText(QStringLiteral("Stopka szablonu"));
    // Saved while the footer is edited: the whole template, the body edited again.
    ASSERT_TRUE(e.zapisz());
    // Saving leaves the footer and returns to the body, and the second session below reads the
    // footer text back.
    EXPECT_EQ(e.edytor->target(), kit::text::edit_target::body);
    e.robaki->setChecked(false);
    e.spell->setChecked(false);
    // done is virtual, so the call through QDialog still runs the editor's own closing code, which
    // asks about changes and writes the options.
    static_cast<QDialog&>(e).done(QDialog::Accepted);
    EXPECT_TRUE(pytania.empty()) << "nothing changed since saving";
  }
  EXPECT_FALSE(o.czytaj(opc::wzor_znaki));
  EXPECT_FALSE(o.czytaj(opc::pismo_pisownia));
  EXPECT_FALSE(o.czytaj(opc::pismo_znaki)) << "the letter editor's marks are its own";
  {
    Tedit_wzor_dlg znowu(kp, user.get(), *id, 0);
    EXPECT_EQ(znowu.dokument.footer().toPlainText(), QStringLiteral("Stopka szablonu"));
    EXPECT_FALSE(znowu.robaki->isChecked());
    EXPECT_FALSE(znowu.edytor->control_marks());
    znowu.set_pisownia(&pisownia, {});
    EXPECT_FALSE(znowu.spell->isChecked());
    // Both switches are set to the opposite of the stored options, so it can be seen whether a
    // close attempt wrote them.
    znowu.robaki->setChecked(true);
    znowu.spell->setChecked(true);
    // A changed template asks before it closes; "Nie" keeps it open and the options unwritten.
    znowu.edytor->text_edit()->insertPlainText(QStringLiteral("x"));
    kp.pytanie = [this](const QString& t) {
      pytania.push_back(t);
      return false;
    };
    static_cast<QDialog&>(znowu).done(QDialog::Rejected);
    ASSERT_EQ(pytania.size(), 1u);
    EXPECT_EQ(pytania[0], QStringLiteral("Dokument został zmodyfikowany. Na pewno zamknąć okno dokumentu bez zapisu?"));
    EXPECT_FALSE(o.czytaj(opc::wzor_znaki));
    // With the question answered yes the editor closes and both options are written, although the
    // dialog ends as Rejected and the typed text is dropped.
    kp.pytanie = [](const QString&) { return true; };
    static_cast<QDialog&>(znowu).done(QDialog::Rejected);
  }
  EXPECT_TRUE(o.czytaj(opc::wzor_znaki));
  EXPECT_TRUE(o.czytaj(opc::pismo_pisownia));
}

// Positions live in the spin boxes of grid column 5, and the order they give must be the same in
// kolumny, in the grid after uporzadkuj, in the preview and in the confirmed definition. All steps
// share one editor, so each starts from the order the previous one left.
TEST_F(SzablonyUi, TheTableEditorKeepsItsColumnsInTheOrderOfTheirPositions) {
  Tadr_pisma_tabelki_dlg t(kp, user.get(), "dzialki");
  const kolumna_tabelki a{"A", "[lp]", 20, true, false}, b{"B", "[obreb]", 30, false, false},
      c{"C", "[KW]", 50, false, true};
  t.ustaw_kolumny({a, b, c});
  // Rows of no position follow in the order they were made: each row's key and one.
  const auto start = t.pozycje();
  ASSERT_EQ(start.size(), 3u);
  EXPECT_LT(start[0], start[1]);
  EXPECT_LT(start[1], start[2]);
  // Looks the spin box up on every call, since ordering rebuilds the grid and a pointer kept from
  // before could be stale.
  auto pozycja = [&](int wiersz) { return qobject_cast<QSpinBox*>(t.tabela->cellWidget(wiersz, 5)); };
  ASSERT_TRUE(pozycja(0));
  EXPECT_EQ(t.tabela->horizontalHeaderItem(5)->text(), QStringLiteral("Pozycja"));
  EXPECT_EQ(pozycja(0)->maximum(), 100);
  // Joins the titles from top to bottom into one string, such as "CAB"; a column without a title
  // adds nothing.
  auto nazwy = [&] {
    QString out;
    for (int r = 0; r < t.tabela->rowCount(); ++r) out += t.tabela->item(r, 0)->text();
    return out;
  };
  struct przypadek {
    const char* co;
    int wiersz, poz;
    const char* pokazane;
    std::vector<kolumna_tabelki> kolumny;
  };
  // The cases build on each other. A, B and C start at 3, 4 and 5. C set to 1 gives C1 A3 B4; A
  // set to 100 gives C1 B4 A100; B set to 100 ties with A and stays before it; A set to 0 goes
  // back to its 3, giving C1 A3 B100.
  const przypadek przypadki[] = {
      {"the last row put first", 2, 1, "CAB", {c, a, b}},
      {"a row put behind the others", 1, 100, "CBA", {c, b, a}},
      {"an equal position keeps the shown order", 1, 100, "CBA", {c, b, a}},
      {"position 0 is the row's key and one again", 2, 0, "CAB", {c, a, b}},
  };
  for (const auto& p : przypadki) {
    pozycja(p.wiersz)->setValue(p.poz);
    // The case with 0 is checked only after ordering, when the row has its real position again.
    if (p.poz != 0) EXPECT_EQ(t.kolumny(), p.kolumny) << p.co << ": the definition before the grid is redrawn";
    t.uporzadkuj();
    EXPECT_EQ(nazwy(), QString::fromLatin1(p.pokazane)) << p.co;
    EXPECT_EQ(t.kolumny(), p.kolumny) << p.co;
    const auto pz = t.pozycje();
    // The positions themselves must rise from row to row, equal ones allowed, and no 0 may be left
    // in the grid.
    EXPECT_TRUE(std::is_sorted(pz.begin(), pz.end())) << p.co;
    EXPECT_TRUE(std::find(pz.begin(), pz.end(), 0) == pz.end()) << p.co;
  }
  // Typed in the shown window: the grid is ordered once the spin box is left, then stays as it
  // is (a spin box losing its focus to the rebuilt grid reordered it again and again).
  t.show();
  // Keyboard focus needs an active window, and the step depends on the spin box really having the
  // focus.
  QApplication::setActiveWindow(&t);
  pozycja(2)->setFocus();
  pozycja(2)->setValue(2);
  // Emits by hand the signal that leaving the box would send; the rounds of events after it let
  // any ordering put off until later take place. B at 2 now stands between C at 1 and A at 3.
  Q_EMIT pozycja(2)->editingFinished();
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(nazwy(), QStringLiteral("CBA"));
  QSpinBox* po = pozycja(2);
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  // The same pointer after five more rounds of events means that the grid was not rebuilt in
  // between.
  EXPECT_EQ(pozycja(2), po) << "the grid settles";
  pozycja(1)->setValue(100);
  t.uporzadkuj();
  EXPECT_EQ(nazwy(), QStringLiteral("CAB"));
  t.hide();
  // A column added takes its key and one; the preview and the confirmed field follow the positions.
  t.dodaj_kolumne();
  ASSERT_EQ(t.tabela->rowCount(), 4);
  EXPECT_EQ(t.tabela->item(2, 0)->text(), QString()) << "the new column between A and B";
  // Keys count every row the editor made, its first default one included.
  EXPECT_EQ(t.pozycje(), (std::vector<int>{1, 3, 6, 100}));
  // usun_kolumne removes the current row, so the untitled column is selected first; the other
  // three keep their order.
  t.tabela->setCurrentCell(2, 0);
  t.usun_kolumne();
  EXPECT_EQ(nazwy(), QStringLiteral("CAB"));
  const QString podglad = t.podglad->text_edit()->toPlainText();
  EXPECT_LT(podglad.indexOf(QLatin1Char('C')), podglad.indexOf(QLatin1Char('A'))) << podglad.toStdString();
  EXPECT_LT(podglad.indexOf(QLatin1Char('A')), podglad.indexOf(QLatin1Char('B'))) << podglad.toStdString();
  kp.dir_user = dir.path();
  for (QAction* x : t.findChildren<QAction*>())
    if (x->text() == QStringLiteral("OK")) x->trigger();
  // The definition holds no positions, only columns in their order: each has title, content,
  // number and two flags as 1 or 0, closed by "^".
  EXPECT_EQ(t.pole, "C|[KW]|50|0|1|^A|[lp]|20|1|0|^B|[obreb]|30|0|0|^");
}

}  // namespace
