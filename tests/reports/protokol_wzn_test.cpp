// The boundary-point restoration protocol over the county file: twenty listed points with the
// parcels whose boundary-point links name them and the subjects of those parcels as a script
// of its own reads the file; the printed protocol as pdftotext reads it; the designation,
// operat and remarks of a point by the options; the options, the old list's move and the
// empty list.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "../registers/projekt_gml.h"
#include "common/konwersje.h"
#include "kit/json/doc.h"
#include "kit/report/engine.h"
#include "kit/report/export.h"
#include "kit/report/template.h"
#include "magazyn_testowy.h"
#include "model/opcje.h"
#include "reports/opcje_wpisy.h"
#include "reports/protokol_ust.h"
#include "reports/protokol_wzn.h"
#include "reports/zmienne_raportu.h"
#include "powiat_testowy.h"

namespace {

namespace fs = std::filesystem;
using namespace dira;

using test::wyjscie;

// Splits on a separator into a set, so order and repeats are lost: comparisons made with it cannot
// notice a value listed twice. Empty text gives an empty set, and a trailing separator adds no
// empty item, but two separators in a row do add one.
std::set<std::string> pozycje(const std::string& t, const std::string& sep) {
  std::set<std::string> out;
  for (size_t a = 0; a < t.size();) {
    size_t b = t.find(sep, a);
    if (b == std::string::npos) b = t.size();
    out.insert(t.substr(a, b - a));
    a = b + sep.size();
  }
  return out;
}

// Splits on CRLF but, unlike pozycje, keeps order and repeats. The tests rely on that when they
// compare the number of lines with the size of a set to find a point listed twice.
std::vector<std::string> linie(const std::string& t) {
  std::vector<std::string> out;
  for (size_t a = 0; a < t.size();) {
    size_t b = t.find("\r\n", a);
    if (b == std::string::npos) b = t.size();
    out.push_back(t.substr(a, b - a));
    a = b + 2;
  }
  return out;
}

// Returns the first lowercase UUID found anywhere in the text, or an empty string if there is
// none. Taking only the UUID lets identifiers be compared whatever text surrounds it.
std::string uuid(const std::string& t) {
  std::smatch m;
  static const std::regex r("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
  return std::regex_search(t, m, r) ? m.str() : std::string();
}

// The part after the last dot, as in "143204_2.0033.194" giving "194". Without a dot, rfind
// returns npos, adding 1 wraps to 0 and the whole text comes back.
std::string numer(const std::string& idd) { return idd.substr(idd.rfind('.') + 1); }

/// The script's reading of the county file for its twenty points.
struct odczyt_py {
  std::vector<std::string> lista;                     ///< the points chosen, in order
  std::map<std::string, std::set<std::string>> dzialki;  ///< per point its parcels
  struct podmiot {
    std::set<std::string> dzialki, punkty;
    // May be empty; the tests then skip the check of the subject's name.
    std::string nazwa;
  };
  std::map<std::string, podmiot> podmioty;  ///< by the subject's uuid
  std::map<std::string, std::vector<std::string>> malzenstwa;  ///< a marriage subject's persons
};
// Runs the script over the county file and sorts its output lines by their two-character prefix: L
// for a listed point, P for a point's parcels, S for a subject and M for a marriage. The result is
// the expected side of the comparisons, obtained without the program's own code.
odczyt_py czytaj_py() {
  odczyt_py o;
  std::istringstream in(wyjscie("python3 '" + std::string(DIRA_SOURCE_DIR) + "/tests/reports/dane/punkty_wznowienia.py' '" +
                                test::powiat().string() + "' -"));
  for (std::string l; std::getline(in, l);) {
    if (l.starts_with("L ")) o.lista.push_back(l.substr(2));
    // End of the key in P, S and M lines. The key starts after the two-character prefix, so its
    // length is c - 2: in "P ab;x,y" c is 4 and the key is the two characters "ab". L lines don't
    // use it.
    const auto c = l.find(';');
    // A point without parcels still gets an entry, with an empty set, so the tests can look up a
    // listed point with at().
    if (l.starts_with("P ")) o.dzialki[l.substr(2, c - 2)] = l.substr(c + 1).empty() ? std::set<std::string>{} : pozycje(l.substr(c + 1), ",");
    if (l.starts_with("S ")) {
      std::istringstream p(l.substr(c + 1));
      std::string dz, pk, naz;
      std::getline(p, dz, ';');
      std::getline(p, pk, ';');
      // Read to the end of the line rather than to the next semicolon, so a name containing
      // semicolons stays whole.
      std::getline(p, naz);
      o.podmioty[l.substr(2, c - 2)] = {pozycje(dz, ","), pozycje(pk, ","), naz};
    }
    if (l.starts_with("M ")) {
      // Going through a set leaves the persons sorted and without repeats.
      const auto osoby = pozycje(l.substr(c + 1), ",");
      o.malzenstwa[l.substr(2, c - 2)] = {osoby.begin(), osoby.end()};
    }
  }
  return o;
}

class ProtokolWzn : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The script runs once and its reading is shared by the whole suite. Without python3 the
    // pointer stays null, which SetUp takes as the sign to skip each test.
    if (!wyjscie("command -v python3").empty()) s_py = new odczyt_py(czytaj_py());
  }
  static void TearDownTestSuite() {
    delete s_py;
    s_py = nullptr;
  }
  void SetUp() override {
    if (!s_py) GTEST_SKIP() << "python3 is not installed";
    // Built anew for each test, because the tests add option rows and objects and set tags in the
    // project's database.
    m_p = std::make_unique<test::projekt_gml>(std::vector<fs::path>{test::powiat()});
    opcje_sesji().wczytaj(miejsce_opcji::projekt);
  }

  // One row of the point list: the point's identifier, its date as typed and its sketch numbers.
  struct wiersz {
    std::string idd, d, nr;
  };
  // Stores the rows as the project's point list, one JSON object with keys numbered from 1: the
  // first row gives "idd1", "d1" and "nr1". Values are pasted in without escaping, so they must
  // not contain quotes or backslashes.
  void lista(const std::vector<wiersz>& w) {
    std::string json = "{";
    for (size_t i = 0; i < w.size(); ++i) {
      const std::string n = std::to_string(i + 1);
      json += (i ? "," : "") + std::string("\"idd") + n + "\":\"" + w[i].idd + "\",\"d" + n + "\":\"" + w[i].d +
              "\",\"nr" + n + "\":\"" + w[i].nr + "\"";
    }
    auto r = m_p->db().new_record("Opcje");
    r["Nazwa"] = std::string(nazwa_listy_punktow_prot_wzn);
    r["Opc"] = json + "}";
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_GT(m_p->db().add("Opcje", r), 0);
  }
  /// The county's twenty points, the first once more, and one the project lacks.
  void lista_powiatu() {
    std::vector<wiersz> w;
    for (const auto& p : s_py->lista) w.push_back({p, "", ""});
    // The two dates are written in different orders, year first here and day first in the next
    // row. As plain text "2023-05-10" sorts after "11-05-2023", so the later date can be found
    // only by reading them as dates.
    w[0].d = "2023-05-10";
    // The sketch numbers overlap and are spaced differently between rows: "3,4", "4, 5", "5" and
    // "9" must merge into "3, 4, 5, 9".
    w[0].nr = "3,4";
    w[1].d = "11-05-2023";
    w[1].nr = "4, 5";
    w.push_back({s_py->lista[0], "", "5"});
    w.push_back({"D.nie.ma.punktu", "", "9"});
    lista(w);
  }
  // The stored GML identifier of an object, or an empty string when there is no object with that
  // id.
  std::string gml_id(int64_t id) {
    const auto r = m_p->db().retrieve("Obj", id, "id,GML_Id");
    return r ? std::get<std::string>((*r)["GML_Id"]) : std::string();
  }
  // Counts the objects whose tag is not zero, by walking a cursor over them.
  int oznaczone() {
    int n = 0;
    auto c = m_p->db().fill_prepare("Obj", "tag<>0", {}, "id");
    for (auto r = m_p->db().new_record("Obj"); c.fill_one(r);) ++n;
    return n;
  }

  static inline odczyt_py* s_py = nullptr;
  std::unique_ptr<test::projekt_gml> m_p;
  stan_raportu m_s;
};

// Runs the protocol with default options and checks its two result tables against the script's
// reading: trap2 holds a row per listed point, trap a row per subject. The project's tags, the
// protocol number, the title and the list's date are checked as well.
TEST_F(ProtokolWzn, TwentyCountyPointsWithTheParcelsNamingThemAndTheirSubjectsOnce) {
  ASSERT_EQ(s_py->lista.size(), 20u);
  lista_powiatu();
  // A mark the run must neither clear nor add to.
  const auto bud = m_p->db().retrieve("Obj", "typ='EGB_Budynek'", {}, "id");
  ASSERT_TRUE(bud);
  m_p->db().execute("update obj set tag=1 where id=" + std::to_string(bud->id));
  const auto w = protokol_wzn_pkt(m_p->k(), m_s, {}, "7/2024");
  EXPECT_FALSE(w.brak_punktow || w.brak_wlascicieli);
  // Still exactly the one building tagged above: a run that cleared tags would give 0, one that
  // left its own behind would give more.
  EXPECT_EQ(oznaczone(), 1);
  EXPECT_EQ(m_s.rap_nr, "7/2024");
  EXPECT_EQ(m_s.nazwa_raportu, "Protokół wznowienia punktów granicznych");
  ASSERT_TRUE(w.data_listy);
  EXPECT_EQ(*w.data_listy, txt_data("2023-05-11")) << "the later row's date";

  // The points: in the list's order, the repeated one twice, the unknown one left out.
  std::vector<std::string> kolejnosc(s_py->lista);
  // The list has 22 rows, but 21 are expected: the twenty points and the repeated first one, with
  // no row for the identifier the project lacks.
  kolejnosc.push_back(s_py->lista[0]);
  ASSERT_EQ(m_s.trap2.record_count(), static_cast<int>(kolejnosc.size()));
  std::set<std::string> numery;
  size_t i = 0;
  for (m_s.trap2.first(); !m_s.trap2.eof(); m_s.trap2.next(), ++i) {
    const std::string idp = m_s.trap2.as_text("idp");
    SCOPED_TRACE(idp);
    EXPECT_EQ(idp, kolejnosc[i]);
    const auto& oczek = s_py->dzialki.at(idp);
    EXPECT_EQ(m_s.trap2.as_text("idd").empty() ? std::set<std::string>{} : pozycje(m_s.trap2.as_text("idd"), ", "), oczek);
    std::set<std::string> nr;
    // The inner insert returns an iterator to the number whether or not it was new, so one
    // statement fills both this point's set and the set for the whole protocol.
    for (const auto& d : oczek) numery.insert(*nr.insert(numer(d)).first);
    EXPECT_EQ(m_s.trap2.as_text("dzialki").empty() ? std::set<std::string>{} : pozycje(m_s.trap2.as_text("dzialki"), ", "), nr);
    EXPECT_EQ(uuid(m_s.trap2.as_text("gml_id")), uuid(gml_id(m_s.trap2.as_int("ido"))));
  }
  EXPECT_EQ(pozycje(m_s.numery_dzialek, ", "), numery);
  // The set comparison above cannot see repeats, so the length is checked too. Numbers joined by
  // ", " take the sum of their lengths plus 2 each, less the 2 missing after the last: "194, 195"
  // has 8 characters, and 8 + 2 equals 5 + 5.
  EXPECT_EQ(m_s.numery_dzialek.size() + 2, [&] {
    size_t n = 0;
    for (const auto& x : numery) n += x.size() + 2;
    return n;
  }()) << "each number once: " << m_s.numery_dzialek;

  // The subjects: one row each, with every parcel, land-register number and listed point once.
  std::set<std::string> widziane;
  for (m_s.trap.first(); !m_s.trap.eof(); m_s.trap.next()) {
    const std::string u = uuid(gml_id(m_s.trap.as_int("ido")));
    SCOPED_TRACE(m_s.trap.as_text("wlasc") + " " + u);
    EXPECT_TRUE(widziane.insert(u).second) << "a subject twice";
    // Stops the test before the at() below, which would throw for a subject the script doesn't
    // know.
    ASSERT_TRUE(s_py->podmioty.contains(u));
    const auto& oczek = s_py->podmioty.at(u);
    std::set<std::string> nr;
    for (const auto& d : oczek.dzialki) nr.insert(numer(d));
    EXPECT_EQ(pozycje(m_s.trap.as_text("dzialki"), ", "), nr);
    // A land-register text for each parcel (the county's are all one number).
    const auto przecinki = [](const std::string& t) { return std::count(t.begin(), t.end(), ','); };
    // Compares counts, not contents: three parcels have two commas, and so must their
    // land-register texts.
    EXPECT_EQ(przecinki(m_s.trap.as_text("kw")), przecinki(m_s.trap.as_text("dzialki")));
    const auto pkt = linie(m_s.trap.as_text("punkty"));
    EXPECT_EQ(std::set<std::string>(pkt.begin(), pkt.end()), oczek.punkty);
    EXPECT_EQ(pkt.size(), oczek.punkty.size()) << "a point twice";
    const auto op = linie(m_s.trap.as_text("punkty_operaty"));
    EXPECT_EQ(op.size(), pkt.size());
    // Both columns must list the points in the same order, since line j of one has to begin with
    // line j of the other, followed by " / ". The bound on both sizes keeps the loop in range if
    // the size check above failed.
    for (size_t j = 0; j < op.size() && j < pkt.size(); ++j) EXPECT_TRUE(op[j].starts_with(pkt[j] + " / ")) << op[j];
    if (!oczek.nazwa.empty()) EXPECT_NE(m_s.trap.as_text("wlasc").find(oczek.nazwa), std::string::npos);
    // Every subject's row carries the sketch numbers of the whole list, including the 9 that was
    // entered only with the unknown point.
    EXPECT_EQ(m_s.trap.as_text("nr_szkicu"), "3, 4, 5, 9");
  }
  // Each row was a distinct subject known to the script, so equal counts mean that none is
  // missing.
  EXPECT_EQ(widziane.size(), s_py->podmioty.size());
}

TEST_F(ProtokolWzn, SpousesInRowsOfTheirOwnEachPersonOnceWithAllItsParcels) {
  // Without a marriage in the data the option would change nothing and the test would prove
  // nothing.
  ASSERT_FALSE(s_py->malzenstwa.empty());
  lista_powiatu();
  // The script's subjects with each marriage replaced by its two persons, merged per person.
  std::map<std::string, std::pair<std::set<std::string>, std::set<std::string>>> oczek;
  for (const auto& [u, p] : s_py->podmioty) {
    const auto m = s_py->malzenstwa.find(u);
    // A subject that is not a marriage stands for itself; a marriage passes its parcels and points
    // to each of its persons. Someone who also holds parcels alone, or in another marriage,
    // gathers them all under one key.
    for (const auto& x : m == s_py->malzenstwa.end() ? std::vector<std::string>{u} : m->second) {
      for (const auto& d : p.dzialki) oczek[x].first.insert(numer(d));
      oczek[x].second.insert(p.punkty.begin(), p.punkty.end());
    }
  }
  protokol_wzn_pkt(m_p->k(), m_s, {.malz = true});
  std::map<std::string, std::pair<std::set<std::string>, std::set<std::string>>> wiersze;
  for (m_s.trap.first(); !m_s.trap.eof(); m_s.trap.next()) {
    const std::string u = uuid(gml_id(m_s.trap.as_int("ido")));
    // Checked before the assignment below, which would silently overwrite an earlier row of the
    // same person.
    EXPECT_FALSE(wiersze.contains(u)) << "a person twice: " << m_s.trap.as_text("wlasc");
    const auto pkt = linie(m_s.trap.as_text("punkty"));
    wiersze[u] = {pozycje(m_s.trap.as_text("dzialki"), ", "), {pkt.begin(), pkt.end()}};
  }
  EXPECT_EQ(wiersze, oczek);
}

// Takes the protocol all the way to paper: it fills the tables, prepares the template, exports a
// PDF and searches the text that pdftotext extracts from it.
TEST_F(ProtokolWzn, ThePrintedProtocolShowsEveryPointItsParcelsAndEverySubjectsParcels) {
  if (wyjscie("command -v pdftotext").empty()) GTEST_SKIP() << "pdftotext is not installed";
  lista_powiatu();
  kontekst k = m_p->k();
  ASSERT_FALSE(protokol_wzn_pkt(k, m_s, {}, "12").brak_punktow);
  m_s.ui = "11";
  auto t = kit::report::report_template::load(std::string(DIRA_SOURCE_DIR) +
                                              "/data/raporty/zestawienia/protokol_wznowienia_punktow.rpt.xml");
  ASSERT_TRUE(t);
  kit::report::engine e;
  zbiory_raportu zb(k, m_s, e);
  // The engine asks for the template's named values through this callback, which answers from the
  // same state the protocol filled.
  e.set_values([&](QStringView v) -> std::optional<QString> {
    return QString::fromStdString(wartosc_zmiennej(k, m_s, v.toString().toStdString()));
  });
  kit::report::prepared_document doc;
  ASSERT_TRUE(e.prepare(*t, doc, false));
  const fs::path pdf = m_p->folder().path() / "wznowienie.pdf";
  ASSERT_TRUE(kit::report::export_pdf(doc, pdf, {}));
  // Unbroken lines: the columns' wrapping cuts no word that is looked for.
  std::string tekst = wyjscie("pdftotext -raw '" + pdf.string() + "' -");
  // Replaced with a space, not removed, so that the last word of a line doesn't run into the first
  // word of the next.
  for (size_t p; (p = tekst.find('\n')) != std::string::npos;) tekst[p] = ' ';
  EXPECT_NE(tekst.find("PROTOKÓŁ WZNOWIENIA PUNKTÓW GRANICZNYCH nr 12"), std::string::npos);
  for (const auto& idp : s_py->lista) {
    EXPECT_NE(tekst.find(idp), std::string::npos) << idp;
    for (const auto& d : s_py->dzialki.at(idp)) EXPECT_NE(tekst.find(numer(d)), std::string::npos) << d;
  }
  int nazwy = 0;
  for (const auto& [u, p] : s_py->podmioty) {
    if (p.nazwa.empty()) continue;
    ++nazwy;
    // Looks for the first 20 bytes of the name, or the whole name if it is shorter.
    EXPECT_NE(tekst.find(p.nazwa.substr(0, 20)), std::string::npos) << p.nazwa;
  }
  // Makes sure the loop above really compared names; if nearly all were empty it would pass
  // without testing anything.
  EXPECT_GT(nazwy, 5);
}

TEST_F(ProtokolWzn, DesignationOperatAndRemarksOfAPointByTheOptions) {
  // 1128 has only its own designation; 1146 a survey point with a designation, an operat and a remark.
  const std::string a = "D.143204_2.0033.1128", b = "D.143204_2.0033.1146";
  auto r = m_p->db().new_record("Obj");
  r["Typ"] = std::string("Punkty");
  // The survey point is tied to the listed point by its Numer, which equals the identifier in b.
  // Point a gets no such object, so it shows what happens without one.
  r["Attr"] = std::string(R"({"Numer":")" + b + R"(","OZR":"S7","Operat":"P.1432.2020.77"})");
  r["TagStr"] = std::string("pod płotem");
  ASSERT_GT(m_p->db().add("Obj", r), 0);
  lista({{a, "", ""}, {b, "", ""}});
  // One set of options with the designations expected for both points and the operat expected for
  // b.
  struct przypadek {
    const char* nazwa;
    opcje_prot_wzn o;
    std::string ozr_a, ozr_b, operat_b;
  };
  const przypadek przypadki[] = {
      {"no option: the file's and the survey point's", {}, "331128", "S7", "P.1432.2020.77"},
      {"always the identifier's number", {.ozr_id = true}, "1128", "1146", "P.1432.2020.77"},
      {"the survey point's designation and operat asked for", {.operat2 = true, .ozr2 = true}, "331128", "S7", "P.1432.2020.77"},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.nazwa);
    // The same state serves all the cases, so each run must replace the previous rows; the count
    // of 2 would otherwise grow.
    protokol_wzn_pkt(m_p->k(), m_s, c.o);
    ASSERT_EQ(m_s.trap2.record_count(), 2);
    m_s.trap2.first();
    EXPECT_EQ(m_s.trap2.as_text("ozr"), c.ozr_a);
    EXPECT_EQ(m_s.trap2.as_text("uwagi"), "");
    m_s.trap2.next();
    EXPECT_EQ(m_s.trap2.as_text("ozr"), c.ozr_b);
    EXPECT_EQ(m_s.trap2.as_text("operat"), c.operat_b);
    // The remark is the survey point's TagStr; a, having no survey point, has an empty one above.
    EXPECT_EQ(m_s.trap2.as_text("uwagi"), "pod płotem");
  }
  // The share and kind of right before the name; the precinct before the number.
  protokol_wzn_pkt(m_p->k(), m_s, {.ud = true, .dz_obr = true});
  m_s.trap.first();
  ASSERT_FALSE(m_s.trap.eof());
  // The file's share of parcel 194: 1/1, right 2.
  EXPECT_EQ(m_s.trap.as_text("wlasc"), "1/1 [władanie samoistne] URZĄD GMINY LESZNO - DROGI POWSZECHNEGO KORZYSTANIA");
  m_s.trap2.first();
  // The option puts the precinct before the number here and in numery_dzialek, while idd keeps the
  // full identifier.
  EXPECT_EQ(m_s.trap2.as_text("dzialki"), "0033.194");
  EXPECT_EQ(m_s.trap2.as_text("idd"), "143204_2.0033.194");
  EXPECT_EQ(m_s.numery_dzialek, "0033.194");
}

// No list is stored at all. Both flags are set and no date is given, yet the two tables are still
// open, only without rows.
TEST_F(ProtokolWzn, AnEmptyListGivesNoPointsAndNoOwners) {
  const auto w = protokol_wzn_pkt(m_p->k(), m_s, {});
  EXPECT_TRUE(w.brak_punktow && w.brak_wlascicieli);
  EXPECT_FALSE(w.data_listy);
  EXPECT_TRUE(m_s.trap.active() && m_s.trap2.active());
}

TEST_F(ProtokolWzn, TheOldListBecomesThePointListOnceEmptyLinesIncluded) {
  test::magazyn_testowy m;
  EXPECT_FALSE(przenies_stara_liste_prot_wzn(m_p->db(), m)) << "no old list";
  // Three lines with the middle one empty. It must survive the move as a row with an empty
  // identifier, so the rows after it keep their places.
  static_cast<magazyn_opcji&>(m).ustaw(opc::rap_wzn_pkt_id, std::string_view("D.143204_2.0033.1128\r\n\r\nD.143204_2.0033.1146"));
  ASSERT_TRUE(przenies_stara_liste_prot_wzn(m_p->db(), m));
  const auto p = punkty_listy_protokolu(m_p->db(), nazwa_listy_punktow_prot_wzn);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].idd, "D.143204_2.0033.1128");
  EXPECT_EQ(p[1].idd, "");
  EXPECT_EQ(p[2].idd, "D.143204_2.0033.1146");
  // A second call must refuse, so a point list that already exists is not replaced by the old one.
  EXPECT_FALSE(przenies_stara_liste_prot_wzn(m_p->db(), m)) << "a list is there already";
}

TEST(OpcjeProtWzn, DefaultsAndEveryChoiceReadBackTheHeadInBothStores) {
  test::magazyn_testowy m;
  // The current day is passed in rather than read from the clock, so the default date can be
  // checked against a fixed value.
  const kit::date_time dzis{46000};
  auto o = czytaj_opcje_prot_wzn(m, dzis);
  EXPECT_EQ(o, (opcje_prot_wzn{.naglowek = {.data = dzis}}));
  // Neighbouring flags have opposite values, so a mix-up of two adjacent options in saving or
  // reading would show.
  o = {true, false, true, false, true, false, true, false, {kit::date_time{45000}, "Jan Kowalski", "1234", ""}};
  // An empty result means the save succeeded; otherwise the text would appear in the failure
  // message.
  ASSERT_EQ(zapisz_opcje_prot_wzn(m, o), "");
  EXPECT_EQ(czytaj_opcje_prot_wzn(m, dzis), o);
  // The surveyor's name and licence number can also be read directly under their own option keys,
  // not only through czytaj_opcje_prot_wzn.
  EXPECT_EQ(m.czytaj(opc::rap_prot_geodeta), "Jan Kowalski");
  EXPECT_EQ(m.czytaj(opc::geodeta_nr_upraw_projektu), "1234");
  // A cleared date keeps the stored one; the list's date replaces it.
  o.naglowek.data = {};
  ASSERT_EQ(zapisz_opcje_prot_wzn(m, o), "");
  EXPECT_EQ(czytaj_opcje_prot_wzn(m, dzis).naglowek.data, kit::date_time{45000});
  // Writes the date by itself, without saving the other options again.
  ASSERT_EQ(zapisz_date_prot_wzn(m, kit::date_time{45100}), "");
  EXPECT_EQ(czytaj_opcje_prot_wzn(m, dzis).naglowek.data, kit::date_time{45100});
}

}  // namespace
