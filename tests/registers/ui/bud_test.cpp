// The panel "Budynki i lokale" over the county project: its bar and menus with the captions the
// surveyor knows, every building loaded at the project's opening; the extract's parcel marking
// the buildings standing on it (whole ids, the filter "zaznaczone" kept), the marked parcels of
// the parcel list doing so without marking anything in the project, the answers that leave
// things as they were (an existing id file kept, no building for new premises), the reports over
// the marked buildings; and over a generated block of flats the premises following the focused
// building and "Usuń lokal" answered No and Yes.
#include <gtest/gtest.h>

#include <QAction>
#include <QTimer>
#include <QMenu>
#include <QToolBar>
#include <fstream>
#include <map>
#include <optional>

#include "common/katalogi.h"
#include "common/session.h"
#include "common/ui/opcje_wzde_budynkow.h"
#include "common/ui/rejestr_ramek.h"
#include "kit/db/rest.h"
#include "kit/ui/grid_view.h"
#include "model/opcje.h"
#include "model/opcje_wzde.h"
#include "registers/budynki_panel.h"
#include "registers/budynki_szablon.h"
#include "registers/projekt_gml.h"
#include "registers/ui/bud_frame.h"
#include "registers/ui/dzialki_frame.h"
#include "registers/ui/dzialki_kontekst.h"
#include "registers/ui/dzialki_ramki.h"
#include "support/czekanie.h"

namespace {

using namespace dira;

class Bud : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program's templates of the source tree.
    stary_dir_dane = dir_dane;
    dir_dane = std::string(DIRA_SOURCE_DIR) + "/data/";
    opcje_sesji().ustaw_projekt(&p.db());
    opcje_sesji().wczytaj(miejsce_opcji::projekt);
    r = dodaj_ramki_rejestrow(ramki, {p.folder().path(), nullptr, {}, {}, [] { return true; }});
    ASSERT_NE(r.bud, nullptr);
    r.kontekst->toast = [this](const QString& t) { toasty.push_back(t); };
    r.kontekst->informacja = [this](const QString& t) { toasty.push_back(t); };
    r.kontekst->pytanie = [this](const QString& t) {
      pytania.push_back(t);
      return odpowiedz;
    };
    for (const char* n : {"fdzialki", "fbud"}) ramki.init(n, p.db());
  }
  void TearDown() override {
    ramki.zamykanie();
    opcje_sesji().wyczysc();
    dir_dane = stary_dir_dane;
  }
  std::vector<int64_t> zaznaczone() { return r.bud->lista_budynkow()->zaznaczone(kit::ui::selection_order::display); }
  std::vector<int64_t> pokazane() {
    auto* s = r.bud->lista_budynkow()->siatka();
    std::vector<int64_t> out;
    for (const int row : s->display_order_rows()) out.push_back(s->key_of(row));
    return out;
  }
  /// The row ids of the buildings whose parcel link names the parcel, by the project's links.
  std::vector<int64_t> budynki_na(const std::string& gml) {
    std::vector<int64_t> out;
    const auto w = p.db().execute_list(
        "select o.id from obj o, json_each(jsonget(o.links,'dzialkaZabudowanaBudynkiem')) j "
        "where o.typ='EGB_Budynek' and j.value=? order by o.id",
        {kit::value(gml)});
    for (const auto& row : w->rows) out.push_back(std::get<int64_t>(row[0]));
    return out;
  }

  test::projekt_gml p{{test::powiat()}};
  QWidget miejsce;
  rejestr_ramek ramki{uslugi_okna{.umiesc = [this](const std::string&, QWidget* w) {
    w->setParent(&miejsce);
    return true;
  }}};
  ramki_rejestrow r;
  std::vector<QString> toasty, pytania;
  bool odpowiedz = false;
  std::string stary_dir_dane;
};

TEST_F(Bud, TheBarsHoldTheCommandsInOrderAndTheListIsLoadedAtTheOpening) {
  auto* bar = r.bud->findChild<QToolBar*>("barm");
  ASSERT_NE(bar, nullptr);
  QStringList napisy;
  for (auto* a : bar->actions())
    if (!a->isSeparator()) napisy << a->text();
  EXPECT_EQ(napisy, (QStringList{"Menu", "Edytor GML", "Pokaż budynek", "Raporty", "Zaznaczanie", "Filtr"}));
  struct menu_ {
    const char* nazwa;
    QStringList pozycje;
  };
  for (const auto& m :
       {menu_{"mnu_zaznaczanie",
              {"Zaznaczaj automatycznie budynki leżące na wybranej działce", "Zaznacz budynki leżące na zaznaczonych działkach",
               "Zaznacz budynki posiadające wyodrębnione lokale", "", "Zaznacz w tabeli budynki zaznaczone na mapie",
               "Zaznaczone budynki w tabeli zaznacz na mapie", "", "Zaznacz wszystkie", "Odznacz wszystkie",
               "Zaznacz odwrotnie", "", "Zaznacz budynki leżące na więcej niż jednej działce (analiza geometrii)",
               "Zaznacz działki na których leżą zaznaczone budynki (analiza geometrii)"}},
        menu_{"mnu_filtr", {"wszystkie", "zaznaczone"}},
        menu_{"mnu_drukuj", {"Wykaz zmian danych ewidencyjnych budynku", "WZDE dla budynków"}}}) {
    SCOPED_TRACE(m.nazwa);
    auto* menu = r.bud->findChild<QMenu*>(m.nazwa);
    ASSERT_NE(menu, nullptr);
    Q_EMIT menu->aboutToShow();
    QStringList pozycje;
    for (auto* a : menu->actions()) pozycje << a->text();
    EXPECT_EQ(pozycje, m.pozycje);
  }
  QStringList lokale;
  for (auto* a : r.bud->findChild<QToolBar*>("bar_lok")->actions()) lokale << a->text();
  EXPECT_EQ(lokale, (QStringList{"Edytuj dane lokalu", "Dodaj nowy lokal", "Usuń lokal"}));
  EXPECT_EQ(r.bud->findChild<QAction*>("mnu_lok_dod")->toolTip(), "Dodaj nowy lokal do budynku");
  EXPECT_EQ(r.bud->tbud().record_count(), 15);
  // "Gł. funkcja" by its caption: the county file's codes 1110.Dj (8), 1274.In (4), 1242.Gr (2);
  // a building without one stays empty.
  const std::map<std::string, std::string> funkcje{{"1110.Dj", "budynek jednorodzinny"},
                                                   {"1274.In", "budynek nie określony innym atrybutem FSB"},
                                                   {"1242.Gr", "garaż"},
                                                   {"", ""}};
  auto* siatka = r.bud->lista_budynkow()->siatka();
  const int pole = r.bud->tbud().find_field("funkcja");
  ASSERT_GE(pole, 0);
  std::map<std::string, int> ile;
  for (const int w : siatka->display_order_rows()) {
    const std::string kod = kit::to_text(r.bud->tbud().cell(w, pole));
    ASSERT_TRUE(funkcje.contains(kod)) << kod;
    ++ile[kod];
    EXPECT_EQ(siatka->display_text(w, "funkcja").toStdString(), funkcje.at(kod));
  }
  EXPECT_EQ(ile["1110.Dj"], 8);
  EXPECT_EQ(ile["1242.Gr"], 2);
  EXPECT_TRUE(r.bud->findChild<QAction*>("mnu_zaz_bud_dz")->isChecked());
  EXPECT_TRUE(r.bud->findChild<QAction*>("mnu_kst_litera")->isChecked());
}

TEST_F(Bud, TheExtractsParcelMarksItsBuildingsAndTheFilterStaysOn) {
  auto& t = r.bud->tbud();
  ASSERT_TRUE(t.first());
  const std::string dzzab = t.as_text("dzzab");
  const std::string gml = dzzab.substr(0, dzzab.find(';'));
  const auto wzor = budynki_na(gml);
  ASSERT_FALSE(wzor.empty());

  r.bud->ustaw_filtr(1);
  EXPECT_TRUE(pokazane().empty()) << "nothing marked, nothing shown";
  r.bud->ustaw_bud_dz(gml);
  EXPECT_EQ(zaznaczone(), wzor);
  EXPECT_EQ(r.bud->filtr(), 1);
  EXPECT_EQ(pokazane(), wzor) << "the filter shows the marked buildings";
  r.bud->ustaw_filtr(0);
  EXPECT_EQ(pokazane().size(), 15u);

  // A parcel with no building empties the marks; the batch switch and the unticked item leave
  // them alone.
  r.bud->ustaw_bud_dz("brak");
  EXPECT_TRUE(zaznaczone().empty());
  r.bud->ustaw_bud_dz_tak = false;
  r.bud->ustaw_bud_dz(gml);
  EXPECT_TRUE(zaznaczone().empty());
  r.bud->ustaw_bud_dz_tak = true;
  r.bud->findChild<QAction*>("mnu_zaz_bud_dz")->trigger();
  EXPECT_FALSE(opcje_sesji().czytaj_bool(miejsce_opcji::projekt, "bud_zaz_bud_dz", true)) << "the project keeps the choice";
  r.bud->ustaw_bud_dz(gml);
  EXPECT_TRUE(zaznaczone().empty());
}

TEST_F(Bud, TheMarkedParcelsMarkTheirBuildingsAndNothingInTheProject) {
  auto& t = r.bud->tbud();
  std::set<std::string> gml;
  std::vector<int64_t> wzor;
  int i = 0;
  for (t.first(); !t.eof() && i < 3; t.next(), ++i) {
    const std::string d = t.as_text("dzzab");
    gml.insert(d.substr(0, d.find(';')));
  }
  for (const auto& g : gml)
    for (const int64_t b : budynki_na(g)) wzor.push_back(b);
  std::ranges::sort(wzor);
  wzor.erase(std::unique(wzor.begin(), wzor.end()), wzor.end());
  ASSERT_GE(wzor.size(), 3u);
  auto* dz = ramki.znajdz<Tdzialki_frame>("fdzialki");
  ASSERT_NE(dz, nullptr);
  for (const auto& g : gml)
    dz->zaznacz_kluczem(p.db().retrieve("Obj", "(gml_id=?)", {kit::value(g)}, "id")->id);
  // Marks of the project's own (Tag) are no business of the buildings.
  ASSERT_TRUE(p.db().execute("update obj set tag=5"));
  r.bud->ustaw_filtr(1);
  r.bud->findChild<QAction*>("mnu_zaz_bud_zaz_dz")->trigger();
  EXPECT_EQ(r.bud->filtr(), 0) << "this rule leaves the filter off";
  EXPECT_TRUE(r.bud->findChild<QAction*>("mnu_filtr_all")->isChecked());
  auto z = zaznaczone();
  std::ranges::sort(z);
  EXPECT_EQ(z, wzor);
  EXPECT_EQ(std::get<int64_t>(p.db().execute_list("select count(*) from obj where tag<>5")->rows[0][0]), 0);
}

TEST_F(Bud, AnswersNoAndAMissingBuildingLeaveThingsAsTheyWere) {
  // "Dodaj nowy lokal" with no building.
  r.bud->zamknij();
  r.bud->mnu_lok_dodClick();
  EXPECT_EQ(toasty, (std::vector<QString>{"Brak budynku!"}));
  r.bud->zaladuj();

  // The id file: an existing one answered No stays as it was; Yes writes the list.
  test::temp_dir dir;
  const auto plik = dir / "idb.txt";
  { std::ofstream(plik) << "stary"; }
  EXPECT_FALSE(r.bud->save_idb(plik));
  EXPECT_EQ(pytania, (std::vector<QString>{"Plik istnieje. Zastąpić?"}));
  EXPECT_EQ(test::read_file(plik), "stary");
  odpowiedz = true;
  EXPECT_TRUE(r.bud->save_idb(plik));
  const std::string tekst = test::read_file(plik);
  EXPECT_EQ(std::ranges::count(tekst, '\n'), 15);
  EXPECT_EQ(tekst.rfind(r.bud->tbud().first() ? r.bud->tbud().as_text("idb") + "\r\n" : "", 0), 0u);
}

// A building the object editor saved elsewhere (the map) is on the list as it now is, the focus
// kept; an object of another class reloads nothing.
TEST_F(Bud, AnEditorsSaveOfABuildingReloadsTheList) {
  ASSERT_TRUE(r.po_zapisie_obiektu);
  auto& t = r.bud->tbud();
  ASSERT_TRUE(t.last());
  const int64_t id = t.as_int("id");
  ASSERT_TRUE(r.bud->lista_budynkow()->siatka()->locate_key(id));
  auto o = p.db().retrieve("Obj", id, "id,attr");
  ASSERT_TRUE(o);
  auto a = std::get<std::string>((*o)["Attr"]);
  const auto pos = a.find("\"powZabudowy\":\"");
  ASSERT_NE(pos, std::string::npos);
  a.insert(pos + 15, "9");
  ASSERT_TRUE(p.db().update_field("Obj", id, "Attr", a));
  const auto pole = [&] { return t.locate("id", {kit::value(id)}) ? t.as_text("pow_z") : std::string(); };
  const std::string przed = pole();
  r.po_zapisie_obiektu("EGB_DzialkaEwidencyjna");
  EXPECT_EQ(pole(), przed);
  r.po_zapisie_obiektu("EGB_Budynek");
  EXPECT_EQ(pole(), "9" + przed);
  EXPECT_EQ(r.bud->lista_budynkow()->siatka()->focused_key(), id);
}

TEST_F(Bud, AReportCoversTheMarkedBuildingsOrTheFocusedOne) {
  auto& t = r.bud->tbud();
  std::vector<int64_t> ids;
  std::vector<std::string> idb;
  for (t.last(); !t.bof() && ids.size() < 2; t.prior()) {
    ids.push_back(t.as_int("id"));
    idb.push_back(t.as_text("idb"));
  }
  auto* s = r.bud->lista_budynkow()->siatka();
  // Marked in this order, printed in it.
  for (const int64_t id : ids) s->set_marked(id, true);
  r.bud->start_druk(0, "Wykaz zmian danych ewidencyjnych budynku");
  ASSERT_EQ(r.bud->dokument_raportu().page_count(), 2);
  const QStringList teksty = r.bud->dokument_raportu().texts();
  EXPECT_LT(teksty.indexOf(QString::fromStdString(idb[0])), teksty.indexOf(QString::fromStdString(idb[1])));
  EXPECT_EQ(r.bud->nazwa_raportu(), "raport_bud");

  // None marked: the focused building, for this print only.
  s->clear_marks();
  ASSERT_TRUE(s->locate_key(ids[1]));
  r.bud->start_druk(0, "Wykaz zmian danych ewidencyjnych budynku");
  EXPECT_EQ(r.bud->dokument_raportu().page_count(), 1);
  EXPECT_EQ(r.bud->nazwa_raportu(), "raport_bud_" + plik_nazwa_czysta(idb[1], true));
  EXPECT_EQ(s->marked_count(), 0);
}

// "WZDE dla budynków" from the program's template: asked its options (the reports' dialog,
// stood in for here by what it stores), then the chosen range of the list against the chosen
// layer, a page per building; the archive of a project never changed has no records.
TEST_F(Bud, WzdeForBuildingsPrintsTheRangeItsOptionsChoose) {
  struct pytanie_opcji {
    decltype(pytaj_opcje_wzde_budynkow) stare = pytaj_opcje_wzde_budynkow;
    ~pytanie_opcji() { pytaj_opcje_wzde_budynkow = stare; }
  } przywroc;
  opcje_wzde wybor;
  bool ok = true;
  int zapytano = 0;
  pytaj_opcje_wzde_budynkow = [&](QWidget*) {
    ++zapytano;
    if (ok) EXPECT_EQ(zapisz_opcje_wzde(opcje_sesji(), wybor, session().akt_user_id), "");
    return ok;
  };
  auto* s = r.bud->lista_budynkow()->siatka();
  auto& t = r.bud->tbud();
  std::vector<int64_t> zaznaczone;
  for (t.last(); !t.bof() && zaznaczone.size() < 2; t.prior()) zaznaczone.push_back(t.as_int("id"));
  for (const int64_t id : zaznaczone) s->set_marked(id, true);
  ASSERT_TRUE(s->locate_key(zaznaczone[0]));
  const int wszystkie = t.record_count();

  const struct {
    const char* opis;
    bool ok;
    int dane, zakres;
    bool zmiany;
    std::vector<int64_t> rekordy;  ///< -1: every building of the list
  } przypadki[] = {
      {"cancelled", false, 2, 1, false, {}},
      {"the archive of a project never changed", true, 1, 1, false, {}},
      {"the building in focus", true, 2, 0, false, {zaznaczone[0]}},
      {"the marked ones, in the order marked", true, 2, 2, false, zaznaczone},
      {"every building", true, 2, 1, false, {-1}},
      {"against themselves, only the changed ones", true, 2, 1, true, {}},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.opis);
    ok = c.ok;
    wybor = {.war2 = "EGB_Budynek", .dane = c.dane, .zakres = c.zakres, .zmiany = c.zmiany};
    const int przed = zapytano;
    Q_EMIT r.bud->findChild<QMenu*>("mnu_drukuj")->aboutToShow();
    auto* a = r.bud->findChild<QAction*>("mnu_rap_wzde");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(), "WZDE dla budynków");
    a->trigger();
    EXPECT_EQ(zapytano, przed + 1);
    auto& w = r.bud->trap21();
    if (!c.ok) {
      EXPECT_EQ(r.bud->dokument_raportu().page_count(), 0);
      continue;
    }
    std::vector<int64_t> ids;
    for (w.first(); !w.eof(); w.next()) ids.push_back(w.as_int("id"));
    if (c.rekordy == std::vector<int64_t>{-1}) {
      EXPECT_EQ(static_cast<int>(ids.size()), wszystkie);
      for (w.first(); !w.eof(); w.next()) EXPECT_EQ(w.get("nowy_tvex"), kit::value(false));
    } else {
      EXPECT_EQ(ids, c.rekordy);
    }
    if (!ids.empty()) EXPECT_EQ(r.bud->dokument_raportu().page_count(), static_cast<int>(ids.size()));
  }
}

/// The account server as far as a template goes: the templates' files it holds by id, nothing
/// else answered.
class serwer_wzorow : public kit::db::rest_client {
 public:
  std::map<int64_t, std::string> wzory;
  kit::db::call_result get(std::string_view method, const kit::db::query_list&, std::string_view table,
                           int64_t id) override {
    if (method == "blob" && table == "Dokument")
      if (const auto it = wzory.find(id); it != wzory.end()) return {200, it->second};
    return {404, {}};
  }
  kit::db::call_result put(std::string_view, std::string_view, std::string_view, int64_t) override { return {404, {}}; }
  kit::db::call_result del(std::string_view, std::string_view, int64_t) override { return {404, {}}; }
  bool time_sync() override { return true; }
  bool sign_in(std::string_view, std::string_view) override { return true; }
  const kit::db::session_user& user() const override { return m_user; }

 private:
  kit::db::session_user m_user{1, "Admin", "Admin"};
};

// A template of the server's prints the marked buildings; once it cannot be had (the server
// has it no more, or what came is no template) nothing is printed - not the copy downloaded
// before, still in the folder - and the surveyor is told.
TEST_F(Bud, AServersTemplateThatCannotBeHadPrintsNothing) {
  serwer_wzorow srv;
  const std::string wzor = test::read_file(szablon_wykazu_budynku(dir_dane));
  // The session's server back as it was however the test ends.
  struct serwer_sesji {
    kit::db::rest_client* stary = session().db_srv;
    ~serwer_sesji() { session().db_srv = stary; }
  } przywroc;
  session().db_srv = &srv;
  std::filesystem::create_directories(p.folder().path() / "tmp");
  auto* s = r.bud->lista_budynkow()->siatka();
  auto& t = r.bud->tbud();
  for (t.first(); !t.eof() && s->marked_count() < 2; t.next()) s->set_marked(t.as_int("id"), true);

  struct przypadek {
    const char* opis;
    std::optional<std::string> plik;  // what the server holds as template 7
  };
  for (const auto& c : {przypadek{"none any more", std::nullopt}, przypadek{"no template", std::string("to nie szablon")}}) {
    SCOPED_TRACE(c.opis);
    toasty.clear();
    srv.wzory = {{7, wzor}};
    r.bud->start_druk(7, "Wykaz z serwera");
    ASSERT_EQ(r.bud->dokument_raportu().page_count(), 2);
    EXPECT_TRUE(toasty.empty());
    EXPECT_EQ(test::read_file(p.folder().path() / "tmp" / "7.fr3"), wzor) << "downloaded into the user's folder";

    srv.wzory.clear();
    if (c.plik) srv.wzory[7] = *c.plik;
    r.bud->start_druk(7, "Wykaz z serwera");
    EXPECT_EQ(toasty, (std::vector<QString>{"Nie mogę pobrać dokumentu!"}));
    EXPECT_EQ(r.bud->dokument_raportu().page_count(), 0) << "nothing printed";
  }
}

// A template whose option "ui" is 1 asks for the layer of new parcels first: cancelled, nothing;
// a layer no building stands on, said.
TEST_F(Bud, ATemplateOfBuildingsOnNewParcelsAsksTheLayerFirst) {
  serwer_wzorow srv;
  std::string wzor = test::read_file(szablon_wykazu_budynku(dir_dane));
  const auto nazwa = wzor.find("name=");
  ASSERT_NE(nazwa, std::string::npos);
  wzor.insert(nazwa, "description=\"ui=1\" ");
  struct serwer_sesji {
    kit::db::rest_client* stary = session().db_srv;
    decltype(pytaj_warstwe_nowych_dzialek) stare = pytaj_warstwe_nowych_dzialek;
    ~serwer_sesji() {
      session().db_srv = stary;
      pytaj_warstwe_nowych_dzialek = stare;
    }
  } przywroc;
  session().db_srv = &srv;
  srv.wzory = {{8, wzor}};
  std::filesystem::create_directories(p.folder().path() / "tmp");
  std::string warstwa;
  int zapytano = 0;
  pytaj_warstwe_nowych_dzialek = [&](QWidget*) {
    ++zapytano;
    return warstwa;
  };
  r.bud->start_druk(8, "Budynki na nowych działkach");
  EXPECT_EQ(zapytano, 1);
  EXPECT_TRUE(toasty.empty());
  EXPECT_EQ(r.bud->dokument_raportu().page_count(), 0);
  warstwa = "nowe_dzialki";
  r.bud->start_druk(8, "Budynki na nowych działkach");
  EXPECT_EQ(zapytano, 2);
  EXPECT_EQ(toasty, (std::vector<QString>{"Brak budynków położonych na obiektach z warstwy \"nowe_dzialki\"."}));
  EXPECT_EQ(r.bud->dokument_raportu().page_count(), 0);
}

// The premises follow the focused building once it rests, and "Usuń lokal" asks before it
// deletes one: a generated block of flats.
TEST(BudBlok, ThePremisesOfTheFocusedBuildingFollowItsLinks) {
  test::temp_dir dir;
  const auto gml = dir / "blok.gml";
  const std::string gen = "python3 '" + (test::shared_dir() / "tools/gen_gml.py").string() +
                          "' --model egib2015 --parcels 30 --seed 7 --with-subjects --quiet --out '" + gml.string() + "'";
  ASSERT_EQ(std::system(gen.c_str()), 0);
  test::projekt_gml p({gml});
  QWidget miejsce;
  rejestr_ramek ramki{uslugi_okna{.umiesc = [&](const std::string&, QWidget* w) {
    w->setParent(&miejsce);
    return true;
  }}};
  auto r = dodaj_ramki_rejestrow(ramki, {p.folder().path(), nullptr, {}, {}, [] { return true; }});
  for (const char* n : {"fdzialki", "fbud"}) ramki.init(n, p.db());
  // Each premises by the building its link names, as the project stores the link.
  std::map<std::string, std::vector<std::string>> wzor;
  const auto wiersze = p.db().execute_list(
      "select j.value, jsonget(o.attr,'idLokalu') from obj o, "
      "json_each(json_extract(o.links,'$.budynekZWyodrebnionymLokalem')) j "
      "where o.typ='EGB_LokalSamodzielny' order by 2");
  ASSERT_TRUE(wiersze);
  for (const auto& row : wiersze->rows)
    wzor[std::get<std::string>(row[0])].push_back(std::get<std::string>(row[1]));
  ASSERT_FALSE(wzor.empty());
  auto* s = r.bud->lista_budynkow()->siatka();
  for (const auto& [bud, lokale] : wzor) {
    SCOPED_TRACE(bud);
    const auto b = p.db().retrieve("Obj", "(gml_id=?)", {kit::value(bud)}, "id");
    ASSERT_TRUE(b);
    ASSERT_TRUE(s->locate_key(b->id));
    auto w = lokale;
    std::ranges::sort(w);
    const auto lista = [&] {
      std::vector<std::string> idl;
      auto& t = r.bud->tlok();
      for (t.first(); !t.eof(); t.next()) idl.push_back(t.as_text("idl"));
      std::ranges::sort(idl);
      return idl;
    };
    // The premises load once the focus rests.
    test::czekaj_az([&] { return lista() == w; });
    EXPECT_EQ(lista(), w);
  }

  // "Usuń lokal" of the focused premises: No keeps it, Yes takes it off the list and the project.
  bool odpowiedz = false;
  std::vector<QString> pytania;
  r.kontekst->pytanie = [&](const QString& t) {
    pytania.push_back(t);
    return odpowiedz;
  };
  auto& t = r.bud->tlok();
  ASSERT_GE(t.record_count(), 1);
  const int ile = t.record_count();
  const int64_t id = r.bud->lista_lokali()->siatka()->focused_key();
  ASSERT_TRUE(t.locate("id", {kit::value(id)}));
  const QString idl = QString::fromStdString(t.as_text("idl"));
  r.bud->mnu_lokal_delClick();
  EXPECT_EQ(pytania, (std::vector<QString>{"Na pewno chcesz usunąć lokal \"" + idl + "\"?"}));
  EXPECT_EQ(t.record_count(), ile);
  EXPECT_TRUE(p.db().retrieve("Obj", id, "id"));
  odpowiedz = true;
  r.bud->mnu_lokal_delClick();
  EXPECT_EQ(t.record_count(), ile - 1);
  EXPECT_FALSE(p.db().retrieve("Obj", id, "id"));
  ramki.zamykanie();
  opcje_sesji().wyczysc();
}

}  // namespace
