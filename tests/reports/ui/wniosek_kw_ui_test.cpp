// "Wniosek o wpis w księdze wieczystej" over the county project: one application per KW number
// of the chosen parcels in ascending order, four form pages and one KW-WU page per applicant
// after the second (counted by pdfinfo), the parcels' recorded areas on the form (also of a
// 2015 project), units given further owners, the forms edited in the template editor as the
// user's copies and the dialog's defaults put back into them.
#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <functional>
#include <map>

#include "../../registers/wypis/projekt_wypisu.h"
#include "common/json_attr.h"
#include "common/katalogi.h"
#include "common/session.h"
#include "kit/report/export.h"
#include "kit/report/ui/template_editor.h"
#include "model/opcje.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "reports/dane_raportu.h"
#include "reports/ui/trap_frame.h"
#include "reports/ui/wniosek_kw_ui.h"
#include "reports/wniosek_kw.h"
#include "support/pliki_pdf.h"
#include "support/sesja_testowa.h"

namespace {

using namespace dira;
namespace fs = std::filesystem;

/// The pages of a PDF as pdfinfo counts them.
int stron(const fs::path& pdf) {
  const std::string w = test::command_output("pdfinfo " + test::quoted(pdf) + " 2>/dev/null");
  const auto p = w.find("Pages:");
  return p == std::string::npos ? -1 : std::stoi(w.substr(p + 6));
}

/// Runs `w_edytorze` in the next template editor opened, then closes it.
void w_edytorze(std::function<void(kit::report::template_editor&)> w) {
  QTimer::singleShot(30, [=] {
    if (auto* e = dynamic_cast<kit::report::template_editor*>(QApplication::activeModalWidget())) {
      w(*e);
      e->reject();
    } else {
      w_edytorze(w);
    }
  });
}

class WniosekKw : public ::testing::Test {
 protected:
  void SetUp() override {
    session().Database = projekt.db();
    session().db_srv = nullptr;
    stary_user = dir_user;
    stare_dane = dir_dane;
    stare_docs = dir_docs;
    dir_user = (dir / "user").string() + "/";
    dir_docs = (dir / "docs").string() + "/";
    fs::create_directories(dir / "user");
    fs::create_directories(dir / "docs");
    dir_dane = std::string(DIRA_SOURCE_DIR) + "/data/";
    f.init2(projekt.db());
    f.kontekst_biegu() = projekt.k();
  }
  void TearDown() override {
    dir_user = stary_user;
    dir_dane = stare_dane;
    dir_docs = stare_docs;
  }
  /// The parcels of the county by number, and the owners of each one's unit.
  std::map<std::string, int64_t> dzialki() {
    std::map<std::string, int64_t> w;
    for (const auto& r : obj_lista(projekt.db(), "typ=?", {std::string("EGB_DzialkaEwidencyjna")}, "id,attr")) {
      const std::string idd = json_txt(nazwa_rej(czlon_rej::id_dzialki, false), wsk(kol_json(r, "Attr")));
      w[idd.substr(idd.rfind('.') + 1)] = r.id;
    }
    return w;
  }
  void ustaw_kw(int64_t id, const std::string& kw) {
    auto r = projekt.db()->retrieve("Obj", id, "attr");
    auto a = kol_json(*r, "Attr");
    a->root().set_text(nazwa_rej(czlon_rej::numer_ekw, false), kw);
    ASSERT_TRUE(projekt.db()->update_field("Obj", id, "Attr", a->write()));
  }
  /// Gives the unit of parcel `id` `ile` further owners: copies of its first share, each naming
  /// one more of the county's persons alone.
  void dodaj_wlascicieli(int64_t id, int ile) {
    auto* db = projekt.db();
    const auto dz = db->retrieve("Obj", id, "id,links");
    ASSERT_TRUE(dz);
    const std::string jrg = link_pierwszy(wsk(kol_json(*dz, "Links")), nazwa_rej(czlon_rej::jrg_dzialki, false));
    const auto udzialy = obj_lista(db, "(typ=?) and (links like ? escape '\\')",
                                   {std::string("EGB_UdzialWlasnosci"), link_wzorzec(jrg)});
    ASSERT_FALSE(udzialy.empty()) << jrg;
    const auto osoby = obj_lista(db, "typ=?", {std::string("EGB_OsobaFizyczna")}, "id,gml_id");
    ASSERT_GE(osoby.size(), size_t(dodane + ile));
    for (int i = 0; i < ile; ++i, ++dodane) {
      kit::db::record r = udzialy.front();
      auto l = kol_json(r, "Links");
      ASSERT_TRUE(l);
      for (const auto c : {czlon_rej::osoba_udzialu, czlon_rej::instytucja_udzialu, czlon_rej::malzenstwo_udzialu,
                           czlon_rej::grupa_udzialu})
        l->root().remove(nazwa_rej(c, false));
      auto cel = l->root();
      cel.set_null(nazwa_rej(czlon_rej::osoba_udzialu, false));
      const std::string osoba = kol_txt(osoby[osoby.size() - 1 - dodane], "GML_Id");
      cel.find(nazwa_rej(czlon_rej::osoba_udzialu, false))->push_back_text(osoba);
      r["Links"] = l->write();
      r["GML_Id"] = kol_txt(r, "GML_Id") + "_dodany" + std::to_string(dodane);
      r.id = 0;
      ASSERT_GT(db->add("Obj", r), 0);
    }
  }
  int dodane = 0;
  int stron_pdf() {
    const auto pdf = dir / "w.pdf";
    EXPECT_TRUE(kit::report::export_pdf(f.dokument(), pdf, {}));
    return stron(pdf);
  }
  test::projekt_wypisu projekt{{test::shared_data("gml/county-2015/poprawiony.gml")}};
  test::sesja_testowa sesja;
  test::temp_dir dir;
  std::string stary_user, stare_dane, stare_docs;
  Trap_frame f;
};

TEST_F(WniosekKw, OneApplicationPerNumberInOrderWithAPagePerFurtherApplicant) {
  auto dz = dzialki();
  stan_raportu& s = f.stan();
  // The owners each parcel's unit has, to find units of 1, 2 and more owners.
  std::map<int, int64_t> wg_wlascicieli;
  for (const auto& [nr, id] : dz) {
    // An application concerns a register: a parcel without a number gets one for the count.
    if (dzialki_wniosku_kw(f.kontekst_biegu(), s, {id}).numery.empty()) {
      ustaw_kw(id, "WA1G/00000" + std::to_string(100 + id % 900) + "/1");
      dzialki_wniosku_kw(f.kontekst_biegu(), s, {id});
    }
    const int n = wniosek_kw(f.kontekst_biegu(), s, s.trap.as_text("kw"));
    wg_wlascicieli.emplace(n, id);
  }
  ASSERT_TRUE(wg_wlascicieli.contains(2));
  ASSERT_TRUE(wg_wlascicieli.contains(4)) << "a unit of four owners: two KW-WU pages";
  for (const auto& [n, id] : wg_wlascicieli) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(przygotuj_wnioski_kw(f, {id}));
    EXPECT_EQ(stron_pdf(), stron_wniosku_kw(n));
  }
  EXPECT_EQ(stron_wniosku_kw(2), 4);
  EXPECT_EQ(stron_wniosku_kw(3), 5);
  EXPECT_EQ(stron_wniosku_kw(5), 7);

  // Parcels with the numbers B, A, B: A's application first, then B's with both parcels.
  ustaw_kw(dz["212/2"], "WA1G/00000009/9");
  ustaw_kw(dz["194"], "KR1P/00000002/2");
  ustaw_kw(dz["212/3"], "WA1G/00000009/9");
  ASSERT_TRUE(przygotuj_wnioski_kw(f, {dz["212/2"], dz["194"], dz["212/3"]}));
  EXPECT_EQ(s.nazwa_raportu, "KR1P/00000002/2");
  const auto pdf = dir / "ab.pdf";
  ASSERT_TRUE(kit::report::export_pdf(f.dokument(), pdf, {}));
  const std::string a = test::page_text(pdf, 1);
  EXPECT_NE(a.find("KR1P/00000002/2"), std::string::npos) << a;
  EXPECT_NE(a.find("działkę nr 194 o pow. 0.30 ha"), std::string::npos) << "the 2015 area: " << a;
  int b = 0;
  for (int i = 2; i <= stron(pdf); ++i)
    if (test::page_text(pdf, i).find("WA1G/00000009/9") != std::string::npos && b == 0) b = i;
  ASSERT_GT(b, 4) << "B after A's four pages";
  const std::string tb = test::page_text(pdf, b);
  EXPECT_NE(tb.find("212/2 o pow. 0.0967 ha"), std::string::npos) << tb;
  EXPECT_NE(tb.find("212/3 o pow. 0.1000 ha"), std::string::npos) << tb;
}

// An application concerns one register: a parcel of two numbers is in two applications, each
// naming its own; a parcel without a number makes none and is named; the place names are the
// county file's own (its AD units and cadastral unit), as the extract prints them; an applicant
// without a correspondence address gets no line of it.
TEST_F(WniosekKw, OneRegisterAnApplicationNoFormWithoutANumberAndThePlaceNames) {
  auto dz = dzialki();
  // Two numbers of one member, as the import joins a repeated one.
  ustaw_kw(dz["212/2"], "WA1G/00000011/1; WA1G/00000022/2");
  // No number at all on 194.
  auto r = projekt.db()->retrieve("Obj", dz["194"], "attr");
  auto a = kol_json(*r, "Attr");
  for (const auto c : {czlon_rej::numer_ekw, czlon_rej::numer_kw}) {
    a->root().remove(nazwa_rej(c, false));
    a->root().remove(nazwa_rej(c, false) + "_1");
  }
  ASSERT_TRUE(projekt.db()->update_field("Obj", dz["194"], "Attr", a->write()));

  const auto d = przygotuj_wnioski_kw(f, {dz["212/2"], dz["194"]});
  ASSERT_TRUE(d);
  EXPECT_EQ(d->numery, (std::vector<std::string>{"WA1G/00000011/1", "WA1G/00000022/2"}));
  EXPECT_EQ(d->bez_kw, std::vector<std::string>{"194"});
  EXPECT_EQ(msg_dzialki_bez_kw(d->bez_kw),
            "Działka 194 nie ma numeru księgi wieczystej - wniosek o wpis nie został dla niej przygotowany.");
  const auto pdf = dir / "dwa.pdf";
  ASSERT_TRUE(kit::report::export_pdf(f.dokument(), pdf, {}));
  const int n = stron(pdf);
  ASSERT_EQ(n % 4, 0);
  std::vector<std::string> pierwsze;
  for (int i = 1; i <= n; i += 4) pierwsze.push_back(test::page_text(pdf, i));
  ASSERT_EQ(pierwsze.size(), 2u) << "one application per register";
  EXPECT_NE(pierwsze[0].find("WA1G/00000011/1"), std::string::npos);
  EXPECT_EQ(pierwsze[0].find("WA1G/00000022/2"), std::string::npos) << "each names its own register";
  EXPECT_NE(pierwsze[1].find("WA1G/00000022/2"), std::string::npos);
  for (const auto& t : pierwsze) {
    for (const char* nazwa : {"mazowieckie", "warszawski zachodni", "Leszno", "Zaborów"})
      EXPECT_NE(t.find(nazwa), std::string::npos) << nazwa << "\n" << t;
    EXPECT_EQ(t.find("194"), std::string::npos) << "no form for the parcel without a number";
  }
  std::string wszystko;
  for (int i = 1; i <= n; ++i) wszystko += test::page_text(pdf, i);
  EXPECT_EQ(wszystko.find("Adres do korespondencji: ,"), std::string::npos) << wszystko;
}

// The request on the second page names the register after the first page has listed the
// parcels (the list left the number empty: "w księdze wieczystej nr  zmian"), for one parcel and
// for two of one register; 212/2 and 212/3 are both in WA1G/00000001/1 in the county file.
TEST_F(WniosekKw, TheRequestNamesItsRegisterAfterTheParcelList) {
  auto dz = dzialki();
  const std::vector<std::vector<std::string>> przypadki = {{"212/3"}, {"212/2", "212/3"}};
  for (const auto& numery : przypadki) {
    SCOPED_TRACE(numery.size());
    std::vector<int64_t> ids;
    for (const auto& n : numery) ids.push_back(dz.at(n));
    ASSERT_TRUE(przygotuj_wnioski_kw(f, ids));
    const auto pdf = dir / "zadanie.pdf";
    ASSERT_TRUE(kit::report::export_pdf(f.dokument(), pdf, {}));
    // The page's text with each run of blanks of pdftotext's layout as one space.
    std::string tekst;
    for (const char c : test::page_text(pdf, 2)) {
      const bool odstep = std::isspace(static_cast<unsigned char>(c)) != 0;
      if (!odstep) tekst += c;
      else if (!tekst.empty() && tekst.back() != ' ') tekst += ' ';
    }
    EXPECT_NE(tekst.find("w księdze wieczystej nr WA1G/00000001/1 zmian oznaczenia"), std::string::npos) << tekst;
    for (const auto& n : numery) EXPECT_NE(tekst.find("nr " + n + " o pow."), std::string::npos) << tekst;
  }
}

TEST_F(WniosekKw, UnitsOfThreeAndFiveOwnersGiveFiveAndSevenPages) {
  stan_raportu& s = f.stan();
  auto wlascicieli = [&](int64_t id) {
    dzialki_wniosku_kw(f.kontekst_biegu(), s, {id});
    return wniosek_kw(f.kontekst_biegu(), s, s.trap.as_text("kw"));
  };
  int64_t dwoch = 0;
  for (const auto& [nr, id] : dzialki())
    if (!dwoch && wlascicieli(id) == 2) dwoch = id;
  ASSERT_GT(dwoch, 0) << "a unit of two owners";
  // The unit's owners grown from 2 to 3 and to 5: each further one adds a KW-WU page.
  const struct {
    int dodaj, wlascicieli, stron;
  } przypadki[] = {{0, 2, 4}, {1, 3, 5}, {2, 5, 7}};
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.wlascicieli);
    dodaj_wlascicieli(dwoch, p.dodaj);
    ASSERT_EQ(wlascicieli(dwoch), p.wlascicieli);
    ASSERT_TRUE(przygotuj_wnioski_kw(f, {dwoch}));
    EXPECT_EQ(stron_pdf(), p.stron);
  }
}

TEST_F(WniosekKw, TheFormsAreEditedInTheTemplateEditorAsTheUsersCopies) {
  Trap_kwwpis_dlg dlg;
  for (const auto& [przycisk, plik] : {std::pair{"btn_2", "kw_wpis.rpt.xml"}, std::pair{"btn_3", "kw_wu.rpt.xml"}}) {
    SCOPED_TRACE(przycisk);
    const std::string wspolny = test::read_file(dir / "docs" / plik);
    const auto t = kit::report::report_template::parse(wspolny);
    ASSERT_TRUE(t);
    const size_t pasma = t->bands.size();
    size_t otwarte = 0;
    w_edytorze([&](kit::report::template_editor& e) {
      otwarte = e.current().bands.size();
      e.add_band(kit::report::band_kind::page_footer);
      e.save_file();
    });
    dlg.findChild<QPushButton*>(przycisk)->click();
    EXPECT_EQ(otwarte, pasma) << "the form itself opened";
    const auto zapisany = kit::report::report_template::load(dir / "user" / plik);
    ASSERT_TRUE(zapisany) << "saved as the user's copy";
    EXPECT_EQ(zapisany->bands.size(), pasma + 1);
    EXPECT_EQ(test::read_file(dir / "docs" / plik), wspolny) << "the shared copy unchanged";
    // Opened again, the editor shows the user's changed copy, not the shared form.
    w_edytorze([&](kit::report::template_editor& e) { otwarte = e.current().bands.size(); });
    dlg.findChild<QPushButton*>(przycisk)->click();
    EXPECT_EQ(otwarte, pasma + 1);
  }
  EXPECT_EQ(pliki_wniosku_kw().wu, dir / "user" / "kw_wu.rpt.xml");
}

TEST_F(WniosekKw, TheDefaultFormsComeBackAsTheUsersCopies) {
  Trap_kwwpis_dlg dlg;
  EXPECT_TRUE(fs::exists(dir / "docs" / "kw_wpis.rpt.xml")) << "the defaults in the shared documents";
  std::ofstream(dir / "user" / "kw_wpis.rpt.xml") << "zmieniony";
  EXPECT_EQ(pliki_wniosku_kw().wpis, dir / "user" / "kw_wpis.rpt.xml") << "the user's copy comes first";
  dlg.pytaj = [] { return false; };
  dlg.btn_4Click();
  EXPECT_EQ(test::read_file(dir / "user" / "kw_wpis.rpt.xml"), "zmieniony");
  dlg.pytaj = [] { return true; };
  dlg.btn_4Click();
  EXPECT_EQ(test::read_file(dir / "user" / "kw_wpis.rpt.xml"), test::read_file(dir / "docs" / "kw_wpis.rpt.xml"));
  EXPECT_TRUE(fs::exists(dir / "user" / "kw_wu.rpt.xml"));
  for (const char* b : {"btn_2", "btn_3", "btn_4", "BitBtn1", "BitBtn2"}) EXPECT_TRUE(dlg.findChild<QPushButton*>(b)) << b;
}

}  // namespace
