// The anonymisation and the bulk repairs over a project file and a served project: the real
// county (29 persons, 21 of them with an identity document, parcels with electronic KW
// numbers) with archived copies of three persons and a parcel given both numbers; the code,
// TERYT and link repairs as tables of cases; one undo gives every row back; a refused write
// leaves the project as it was.

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/konwersje.h"
#include "gml/import_gml.h"
#include "kit/db/store.h"
#include "model/cofnij_wiersze.h"
#include "model/naprawy_danych.h"
#include "model/rekordy.h"
#include "support/odmowa_zapisu.h"
#include "support/projekt_testow.h"
#include "support/test_support.h"

namespace {

using dira::test::miejsce_projektu;

class Naprawy : public testing::Test {
 protected:
  void SetUp() override {
    if (dira::test::brak_serwera_testow()) GTEST_SKIP();
    m_db = m_miejsce.otworz(m_dir / "projekt.kk5");
    ASSERT_TRUE(m_db);
  }
  kit::db::store& db() { return *m_db; }

  std::string tekst(const std::string& sql, const kit::db::params& p = {}) {
    auto r = m_db->execute_list(sql, p);
    return r && !r->rows.empty() ? dira::var_txt(r->rows[0][0]) : std::string("<brak>");
  }
  int ile(const std::string& tabela, const std::string& where, const kit::db::params& p = {}) {
    auto r = m_db->execute_list("select count(*) from " + tabela + " where " + where, p);
    return r && !r->rows.empty() ? dira::var_int(r->rows[0][0]) : -1;
  }
  int64_t dodaj(const std::string& typ, const std::string& gml_id, const std::string& attr,
                const std::string& links = {}, const std::string& kod = {}) {
    auto r = m_db->new_record("Obj");
    r["Typ"] = typ;
    if (!gml_id.empty()) r["GML_Id"] = gml_id;
    if (!attr.empty()) r["Attr"] = attr;
    if (!links.empty()) r["Links"] = links;
    if (!kod.empty()) r["Kod"] = kod;
    return m_db->add("Obj", r);
  }
  /// Every row of the table as text, ordered by id: what an undo must give back.
  std::string zrzut(const std::string& tabela) {
    std::string out;
    auto r = m_db->execute_list("select id, typ, gml_id, kod, attr, links from " + tabela + " order by id");
    if (r)
      for (const auto& w : r->rows) {
        for (const auto& v : w) out += dira::var_txt(v) + "|";
        out += "\n";
      }
    return out;
  }

  dira::test::temp_dir m_dir;
  miejsce_projektu m_miejsce;
  std::unique_ptr<kit::db::store> m_db;
};

/// Every text of an element in the GML file (its own values, not the program's reading).
std::vector<std::string> wartosci_w_pliku(const std::string& gml, const std::string& element) {
  std::vector<std::string> out;
  const std::regex re("<egb:" + element + ">([^<]+)</egb:" + element + ">");
  for (auto it = std::sregex_iterator(gml.begin(), gml.end(), re); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1]);
  return out;
}

TEST_F(Naprawy, AnonymisingTheCountyEmptiesPersonsKwAndArchiveAndOneUndoRestores) {
  const auto plik = dira::test::shared_data("gml/county-2015/poprawiony.gml");
  dira::ustawienia_importu u;
  u.katalog_tmp = m_dir.path();
  ASSERT_TRUE(dira::czytaj_gml(db(), plik, u, {}).ok);
  const std::string gml = dira::test::read_file(plik);
  const auto pesele = wartosci_w_pliku(gml, "pesel");
  const auto nazwiska = wartosci_w_pliku(gml, "pierwszyCzlonNazwiska");
  ASSERT_EQ(pesele.size(), 26u);  // of the file's 29 persons, 3 have no PESEL (nil)
  // Three persons edited: their earlier versions kept in the archive with names and PESEL.
  ASSERT_TRUE(db().execute("insert into ArchObj (Typ, GML_Id, Attr, Links) select Typ, GML_Id, Attr, Links from Obj "
                           "where id in (select id from Obj where typ='EGB_OsobaFizyczna' order by id limit 3)"));
  ASSERT_EQ(ile("ArchObj", "typ='EGB_OsobaFizyczna'"), 3);
  // A parcel with an electronic number also given the older one.
  const std::string dz = tekst("select min(id) from Obj where typ='EGB_DzialkaEwidencyjna' and "
                               "jsonget(attr,'numerElektronicznejKW')<>''");
  auto r = db().retrieve("Obj", std::stoll(dz), "id,attr");
  ASSERT_TRUE(r);
  auto attr = kit::json::doc::parse(dira::var_txt((*r)["Attr"]));
  ASSERT_TRUE(attr);
  attr->root().set_text("numerKW", "KW 12345");
  (*r)["Attr"] = attr->write();
  ASSERT_TRUE(db().update("Obj", *r, "Attr"));

  ASSERT_EQ(ile("Obj", "typ='EGB_OsobaFizyczna'"), 29);
  ASSERT_EQ(ile("Obj", "typ='EGB_OsobaFizyczna' and jsonget(attr,'oznDokumentuStwierdzajacegoTozsamosc')<>''"), 21);
  ASSERT_EQ(ile("Obj", "typ='EGB_DzialkaEwidencyjna' and jsonget(attr,'numerElektronicznejKW')<>''"), 20);
  ASSERT_EQ(ile("Obj", "typ='EGB_DzialkaEwidencyjna' and jsonget(attr,'numerKW')<>''"), 4 + 1);
  const int z_peselem = ile("Obj", "typ='EGB_OsobaFizyczna' and attr like ?", {std::string("%\"pesel\":%")});
  ASSERT_GE(z_peselem, 26);
  const std::string instytucje = tekst("select attr from Obj where typ='EGB_Instytucja' order by id");
  const std::string obj_przed = zrzut("Obj"), arch_przed = zrzut("ArchObj");

  const auto w = dira::anonimizuj(db(), true);
  ASSERT_TRUE(w.zapisano);
  // The persons and every parcel with a number: in the file 20 parcels with an electronic
  // number and 4 others with an older one.
  EXPECT_EQ(w.obiekty, 29 + 20 + 4);
  EXPECT_EQ(w.archiwum, 3);
  EXPECT_EQ(ile("Obj", "typ='EGB_OsobaFizyczna' and links='{}'"), 29);
  // The members stay, empty.
  EXPECT_EQ(ile("Obj", "typ='EGB_OsobaFizyczna' and attr like ?",
                {std::string("%\"oznDokumentuStwierdzajacegoTozsamosc\":\"\"%")}),
            21);
  EXPECT_EQ(ile("Obj", "typ='EGB_OsobaFizyczna' and attr like ?", {std::string("%\"pesel\":\"\"%")}), z_peselem);
  EXPECT_EQ(ile("Obj", "typ='EGB_OsobaFizyczna' and jsonget(attr,'pesel')<>''"), 0);
  EXPECT_EQ(ile("Obj", "(jsonget(attr,'numerKW')<>'') or (jsonget(attr,'numerElektronicznejKW')<>'')"), 0);
  for (const auto* tabela : {"Obj", "ArchObj"}) {
    for (const auto& p : pesele) EXPECT_EQ(ile(tabela, "attr like ?", {"%" + p + "%"}), 0) << tabela << " " << p;
    for (const auto& n : nazwiska) EXPECT_EQ(ile(tabela, "attr like ?", {"%\"" + n + "\"%"}), 0) << tabela << " " << n;
  }
  EXPECT_EQ(tekst("select attr from Obj where typ='EGB_Instytucja' order by id"), instytucje);
  // Nothing is left to do a second time.
  EXPECT_EQ(dira::anonimizuj(db(), true).obiekty, 0);

  ASSERT_TRUE(dira::przywroc_wiersze(db(), w.grupa));
  EXPECT_EQ(zrzut("Obj"), obj_przed);
  EXPECT_EQ(zrzut("ArchObj"), arch_przed);
}

TEST_F(Naprawy, ARefusedWriteLeavesEveryRowAsItWas) {
  dodaj("EGB_OsobaFizyczna", "PL.X_1", R"({"pierwszeImie":"Jan","pesel":"12345678901"})", R"({"adres":["PL.X_9"]})");
  dodaj("EGB_OsobaFizyczna", "PL.X_2", R"({"pierwszeImie":"Anna","pesel":"98765432109"})");
  dodaj("EGB_DzialkaEwidencyjna", "PL.X_3", R"({"idDzialki":"1.5","numerKW":"KW1"})");
  const std::string przed = zrzut("Obj");
  ASSERT_TRUE(dira::test::odmow_zapisu(db().db(), {.nazwa = "bez_pl_x_3", .kiedy = "update", .tabela = "Obj",
                                                  .komunikat = "odmowa", .kolumna = "GML_Id", .wartosc = "PL.X_3"}));
  const auto w = dira::anonimizuj(db(), true);
  EXPECT_FALSE(w.zapisano);
  EXPECT_EQ(w.obiekty, 0);
  EXPECT_EQ(zrzut("Obj"), przed);
  EXPECT_EQ(ile("Undo", "1=1"), 0);
}

TEST_F(Naprawy, DesignedUtilityLinesGetTheirSuffixOnce) {
  const struct {
    const char* typ;
    const char* kod;
    const char* status;
    const char* po;
  } przypadki[] = {
      {"GES_PrzewodWodociagowy", "SUGP", "p", "SUGP_P"},
      {"GES_PrzewodGazowy", "SUGP_P", "p", "SUGP_P"},       // already designed
      {"GES_PrzewodKanalizacyjny", "SUKP", "e", "SUKP"},    // existing, not designed
      {"GES_PrzewodCieplowniczy", "SUCP", "P", "SUCP"},     // the status as stored: "p" only
      {"GESXPrzewodWodociagowy", "SUGP", "p", "SUGP"},      // "_" is no wildcard
      {"ges_PrzewodWodociagowy", "SUGP", "p", "SUGP"},      // the class as spelled
      {"GES_UrzadzenieTowarzyszace", "SUGU", "p", "SUGU"},  // no line
  };
  std::vector<int64_t> ids;
  for (const auto& p : przypadki)
    ids.push_back(dodaj(p.typ, {}, std::string(R"({"status":")") + p.status + "\"}", {}, p.kod));
  const std::string przed = zrzut("Obj");
  const auto w = dira::popraw_kody_ges(db(), true);
  ASSERT_TRUE(w.zapisano);
  EXPECT_EQ(w.obiekty, 1);
  for (size_t i = 0; i < ids.size(); ++i)
    EXPECT_EQ(tekst("select kod from Obj where id=?", {ids[i]}), przypadki[i].po) << przypadki[i].typ;
  EXPECT_EQ(dira::popraw_kody_ges(db(), true).obiekty, 0);
  ASSERT_TRUE(dira::przywroc_wiersze(db(), w.grupa));
  EXPECT_EQ(zrzut("Obj"), przed);
}

TEST_F(Naprawy, TerytPrefixGoesBeforeIdentifiersWithAtMostOneDot) {
  const struct {
    const char* idd;
    const char* po;
  } przypadki[] = {
      {"123", "146501_1.0001.123"},
      {"0001.123", "146501_1.0001.0001.123"},
      {"146501_1.0001.5", "146501_1.0001.5"},  // two dots: complete already
      {"", ""},  // no identifier: nothing to complete
  };
  std::vector<int64_t> ids;
  for (const auto& p : przypadki)
    ids.push_back(dodaj("EGB_DzialkaEwidencyjna", {}, std::string(R"({"idDzialki":")") + p.idd + "\"}"));
  const int64_t budynek = dodaj("EGB_Budynek", {}, R"({"idDzialki":"7"})");
  auto z_lista = ids;
  z_lista.push_back(budynek);
  z_lista.push_back(999999);  // gone from the project
  z_lista.push_back(ids[0]);  // chosen twice: prefixed once
  const std::string przed = zrzut("Obj");
  for (const char* teryt : {"146501_1.0001", " 146501_1.0001. "}) {
    const auto w = dira::uzupelnij_teryt(db(), dira::kodek_obj::schemat_2015(), teryt, z_lista, true);
    ASSERT_TRUE(w.zapisano);
    EXPECT_EQ(w.obiekty, 2) << teryt;
    for (size_t i = 0; i < ids.size(); ++i)
      EXPECT_EQ(tekst("select jsonget(attr,'idDzialki') from Obj where id=?", {ids[i]}), przypadki[i].po) << teryt;
    EXPECT_EQ(tekst("select jsonget(attr,'idDzialki') from Obj where id=?", {budynek}), "7");
    ASSERT_TRUE(dira::przywroc_wiersze(db(), w.grupa));
    EXPECT_EQ(zrzut("Obj"), przed);
  }
  EXPECT_EQ(dira::uzupelnij_teryt(db(), dira::kodek_obj::schemat_2015(), "  ", ids, true).obiekty, 0);
  EXPECT_EQ(zrzut("Obj"), przed);
}

TEST_F(Naprawy, ShortenedLinksTakeTheOneGmlIdTheyNameWhole) {
  dodaj("EGB_PunktGraniczny", "PL.X_123", "{}");
  dodaj("EGB_PunktGraniczny", "PL.X_12_2020-01-01T00-00-00", "{}");
  dodaj("EGB_PunktGraniczny", "PL.X_77", "{}");
  dodaj("EGB_PunktGraniczny", "PL.A_55", "{}");
  dodaj("EGB_PunktGraniczny", "PL.B_55", "{}");
  dodaj("EGB_PunktGraniczny", "PL.X_abc", "{}");
  const struct {
    const char* link;
    const char* po;
  } przypadki[] = {
      {"urn:12", "PL.X_12_2020-01-01T00-00-00"},  // never PL.X_123, which merely holds "12"
      {"urn:123", "PL.X_123"},
      {"urn: 77 ", "PL.X_77"},
      {"urn:55", "urn:55"},        // two objects: neither
      {"urn:99", "urn:99"},        // none
      {"urn:", "urn:"},            // nothing to look for
      {"77", "77"},                // no ":"
      {"urn:PL.X_77", "urn:PL.X_77"},  // a GML id already
      {"urn:ABC", "urn:ABC"},      // the case as written
      {"urn:PL.X", "urn:PL.X"},    // the namespace is no identifier
  };
  std::vector<int64_t> ids;
  for (const auto& p : przypadki)
    ids.push_back(dodaj("EGB_DzialkaEwidencyjna", {}, "{}",
                        std::string(R"({"punktGranicyDzialki":[")") + p.link + R"(","PL.X_123"],"n":5})"));
  const std::string przed = zrzut("Obj");
  const auto w = dira::popraw_linki_urn(db(), true);
  ASSERT_TRUE(w.zapisano);
  EXPECT_EQ(w.obiekty, 3);
  for (size_t i = 0; i < ids.size(); ++i)
    EXPECT_EQ(tekst("select links from Obj where id=?", {ids[i]}),
              std::string(R"({"punktGranicyDzialki":[")") + przypadki[i].po + R"(","PL.X_123"],"n":5})")
        << przypadki[i].link;
  ASSERT_TRUE(dira::przywroc_wiersze(db(), w.grupa));
  EXPECT_EQ(zrzut("Obj"), przed);
}

}  // namespace
