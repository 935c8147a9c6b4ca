/*
 * Checks how the operat identifiers of an object are gathered into one text, and how a file is put
 * into an operat. For the first, the fixture stores objects that the code reaches through links
 * and a point number; for the second, the test lends the program's services as lambdas and records
 * what they receive. Both go through m_k, which the base fixture fills in.
 */
#include "model/operat_linki.h"
#include "model/rekordy.h"

#include "maly_projekt.h"

namespace {

class operat_linki : public dira::test::maly_projekt {
 protected:
  void SetUp() override {
    maly_projekt::SetUp();
    obiekt("Punkty", R"({"Numer":"77","Operat":"P.1465.2019.12"})");
    obiekt("EGB_OperatTechniczny", R"({"identyfikatorOperatuWgPZGIK":"P.1465.2020.5"})", "", "OP1");
    obiekt("EGB_OperatTechniczny", R"({"identyfikatorOperatuWgPZGIK":"1465.2020.5"})", "", "OP2");
    obiekt("EGB_OperatTechniczny", R"({"identyfikatorOperatuWgPZGIK":"P.1465.2015.1"})", "", "OP3");
    // The document names operats under two link keys, so the schema decides which are followed:
    // operatTechniczny1 leads to OP1 and OP2 for 2021, operatTechniczny to OP3 for 2015.
    obiekt("EGB_Dokument", "{}", R"({"operatTechniczny1":["OP1","OP2"],"operatTechniczny":["OP3"]})", "DOK");
  }
  // Builds the record in memory without adding it to the project; an empty text leaves its field
  // unset, which gives the null cases.
  kit::db::record rekord(const std::string& attr, const std::string& links) {
    auto r = m_db->new_record("Obj");
    if (!attr.empty()) r["Attr"] = attr;
    if (!links.empty()) r["Links"] = links;
    return r;
  }
};

TEST_F(operat_linki, identifiers_of_an_object) {
  const std::string punkt = R"({"idPunktu":"77","numerOperatuTechnicznego":"P.1465.2024.1"})";
  // OP1 is reached twice, directly and through DOK, yet must be listed once; BRAK matches no
  // stored GML id and adds nothing.
  const std::string linki = R"({"operatTechniczny2":["OP1","BRAK"],"podstawaUtworzeniaWersjiObiektu":["DOK"],)"
                            R"("podstawaPrawnaUtworzeniaWersjiObiektu":["DOK"]})";
  const struct {
    const char* name;
    bool gml2021;
    std::string attr, links;
    bool bez_punktu;
    const char* expected;
  } rows[] = {
      {"the survey point's operat alone", true, punkt, linki, false, "P.1465.2019.12"},
      {"own and basis operats, each once", true, punkt, linki, true,
       "P.1465.2024.1, P.1465.2020.5, 1465.2020.5"},
      {"2015: only the basis document's operat", false, punkt, linki, true, "P.1465.2015.1"},
      {"no links", true, R"({"numerOperatuTechnicznego":"X.1"})", "", false, "X.1"},
      {"null attributes", true, "", linki, false, ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    m_k.schemat = &dira::kodek_obj::dla(r.gml2021);
    EXPECT_EQ(dira::operaty_txt(m_k, rekord(r.attr, r.links), r.bez_punktu), r.expected);
  }
}

TEST_F(operat_linki, a_file_goes_after_the_last_document) {
  struct zapis {
    std::string file, name, description;
    double sort;
  };
  std::vector<zapis> zapisy;
  std::vector<int64_t> zaladowane;
  std::optional<double> ostatni;
  std::optional<dira::opis_dokumentu> odpowiedz;
  std::string zaproponowana;
  auto& u = m_uslugi.operat;
  // The lambdas hold odpowiedz and ostatni by reference, so assigning those variables between
  // calls changes what the next call is told.
  u.dialog = [&](std::string_view proposed) {
    zaproponowana = proposed;
    return odpowiedz;
  };
  u.ostatni_sort = [&] { return ostatni; };
  u.zapisz_plik = [&](std::string_view f, std::string_view n, std::string_view d, double s, std::string_view tag) {
    EXPECT_EQ(tag, "");
    zapisy.push_back({std::string(f), std::string(n), std::string(d), s});
    return static_cast<int64_t>(100 + zapisy.size());
  };
  u.zaladuj_operat = [&](int64_t id) { zaladowane.push_back(id); };

  EXPECT_EQ(dira::plik_do_operatu(m_k, "/tmp/a.pdf", "arkusz 1"), 0);  // cancelled
  EXPECT_EQ(zaproponowana, "arkusz 1");
  EXPECT_TRUE(zapisy.empty());

  odpowiedz = dira::opis_dokumentu{"mapa 1:500", "Mapa do celów projektowych"};
  EXPECT_EQ(dira::plik_do_operatu(m_k, "/tmp/a.pdf", "arkusz 1"), 101);
  ostatni = 40;
  EXPECT_EQ(dira::plik_do_operatu(m_k, "/tmp/b.pdf", "arkusz 2"), 102);
  ASSERT_EQ(zapisy.size(), 2u);
  // The colon becomes an underscore in the name, while the description is stored as entered.
  EXPECT_EQ(zapisy[0].name, "mapa 1_500");
  EXPECT_EQ(zapisy[0].description, "Mapa do celów projektowych");
  EXPECT_EQ(zapisy[0].sort, 10);
  EXPECT_EQ(zapisy[1].file, "/tmp/b.pdf");
  // With no last document the first file got sort 10; after a last sort of 40 the next one gets
  // 50.
  EXPECT_EQ(zapisy[1].sort, 50);
  EXPECT_EQ(zaladowane, (std::vector<int64_t>{101, 102}));
}

}  // namespace
