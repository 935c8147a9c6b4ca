// The section download and the 10-KW run over a stand-in of the land-register viewer: each
// number's page is searched, its current content shown, the chosen sections opened, printed
// and stored in the project, then the next number's page; a viewer that never shows a button
// ends the run with nothing left armed.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>

#include "app/dzialy_kw.h"
#include "app/listy_kw.h"
#include "app/pobieranie_kw.h"
#include "app/strony_www.h"
#include "common/konwersje.h"
#include "strony_kw_testowe.h"
#include "support/test_support.h"

namespace dira {
namespace {

namespace fs = std::filesystem;

/// The viewer as a page of the tab shows it: the search form, the search's result with its
/// current-content button, then the register's sections behind their buttons. Its pages are
/// the made-up section pages of tests/data/app/kw.
class przegladarka_ekw : public przegladarka_www {
 public:
  enum class ekran { formularz, wynik, tresc } e = ekran::formularz;
  std::string kw;        ///< the number typed into the form
  std::string tytul;     ///< the section shown
  bool bez_tresci = false;  ///< the current-content button never shows
  bool druk_udany = true;
  std::vector<std::string> klikniete;

  std::optional<std::string> uruchom_js(const std::string& s) override {
    if (s == skrypt_jest("#kodWydzialuInput")) return e == ekran::formularz ? "1" : "0";
    if (s == skrypt_klik("#wyszukaj")) {
      e = ekran::wynik;
      return "1";
    }
    if (s == skrypt_jest("#przyciskWydrukZwykly")) return e == ekran::wynik && !bez_tresci ? "1" : "0";
    if (s == skrypt_klik("#przyciskWydrukZwykly")) {
      e = ekran::tresc;
      tytul = tytul_dzialu_1o;
      return "1";
    }
    if (s == skrypt_txt_attr("class", "csTTytul") || s == skrypt_tytulu())
      return e == ekran::tresc ? literal_js(tytul) : "null";
    for (const auto& d : dzialy_kw())
      if (s == skrypt_klik_attr("value", d.przycisk)) {
        klikniete.emplace_back(d.przycisk);
        if (e == ekran::tresc) tytul = d.tytul;
        return "1";
      }
    if (s == skrypt_naglowka()) return literal_js("Księga wieczysta nr <b>" + kw + "</b>");
    if (s == skrypt_html()) return literal_js(html());
    // The form's fields: the check digit's value comes last.
    for (const char* pole : {"#kodWydzialuInput", "#numerKsiegiWieczystej", "#cyfraKontrolna"}) {
      const std::string przed = skrypty_pola(pole, "")[1];
      const std::string poczatek = przed.substr(0, przed.size() - 3);
      if (s.starts_with(poczatek)) {
        const std::string wartosc = s.substr(poczatek.size() + 1, s.size() - poczatek.size() - 3);
        kw += (kw.empty() ? "" : "/") + wartosc;
      }
    }
    return "null";
  }
  void drukuj_pdf(const fs::path& plik, std::function<void(bool)> gotowe) override {
    if (druk_udany) std::ofstream(plik, std::ios::binary) << test::pdf(1, kw + " " + kod());
    gotowe(druk_udany);
  }
  std::string kod() const {
    for (const auto& d : dzialy_kw())
      if (d.tytul == tytul) return std::string(d.kod);
    return "?";
  }
  std::string html() const {
    if (tytul == tytul_dzialu_1o) return test::html_strony("dzial_1o.html");
    if (tytul == tytul_dzialu_2) return test::html_strony("dzial_2.html");
    if (tytul == tytul_dzialu_3) return test::html_strony("dzial_3.html");
    return "<body><div class=\"csTTytul\">" + tytul + "</div></body>";
  }
};

class zegar_testowy : public zegar_www {
 public:
  bool wlaczony = false;
  void ustaw_interwal(int) override {}
  void wlacz(bool w) override { wlaczony = w; }
};

/// The tab: its pages (the last opened is the active one), the KW list and its current row.
class PobieranieKw : public test::ListyKw {
 protected:
  struct karta {
    std::unique_ptr<przegladarka_ekw> p = std::make_unique<przegladarka_ekw>();
    strona_www s;
  };
  void SetUp() override {
    test::ListyKw::SetUp();
    std::ifstream csv(fs::path(DIRA_SHARED_DIR) / "data/kw/kw_test_vectors.csv");
    for (std::string l; std::getline(csv, l);)
      if (l.find(",true,") != std::string::npos) wektory.push_back(l.substr(0, l.find(',')));
    ASSERT_GE(wektory.size(), 12u);
    fs::create_directories(dir / "user");
    pob = std::make_unique<pobieranie_kw>(
        a, z,
        uslugi_pobierania{.projekt = [this] { return db.get(); },
                          .opcje = [this] { return o; },
                          .plik_wydruku = dir / "user" / "www.pdf",
                          .teraz = {},
                          .wydrukowana = [this] { ++do_zapisu; },
                          .zapisana = [this](const zapisana_strona& zs) { zapisane.push_back(zs.nazwa + " " + zs.tytul); },
                          .blad_pliku = {},
                          .nastepny_kw = [this] { return ++wiersz < lista.size(); },
                          .otworz_kw = [this] { otworz("[" + lista[wiersz] + "]"); },
                          .numery_lokali = {}});
    o.klik1 = o.auto_get = true;
  }
  void otworz(const std::string& podpis) {
    auto k = std::make_unique<karta>();
    k->s = {.podpis = podpis, .przegladarka = k->p.get()};
    if (bez_tresci.contains(karty.size())) k->p->bez_tresci = true;
    const bool bez = bez_polaczenia.contains(karty.size());
    karty.push_back(std::move(k));
    if (bez) a.blad_ladowania(karty.back()->s);
    else a.dokument_gotowy(karty.back()->s);
  }
  /// The tab's timers until nothing is left to do (a bounded number of ticks).
  void dzialaj() {
    for (int i = 0; i < 2000 && (z.wlaczony || do_zapisu); ++i) {
      if (do_zapisu) {
        --do_zapisu;
        pob->zapisz_wydruk(karty.back()->s);
      } else {
        a.tik(&karty.back()->s, o.klik1, 0);
      }
    }
    ASSERT_FALSE(z.wlaczony || do_zapisu) << "the run did not end";
  }
  std::vector<std::pair<std::string, std::string>> wiersze_dok() {
    std::vector<std::pair<std::string, std::string>> w;
    const auto wynik = db->execute_list("select nazwa,opis from dok where typ=3 order by sort");
    for (const auto& r : wynik->rows)
      w.emplace_back(std::get<std::string>(r[0]), std::get<std::string>(r[1]));
    return w;
  }

  std::vector<std::string> wektory, lista, zapisane;
  size_t wiersz = 0;
  std::set<size_t> bez_tresci;  ///< the pages (by opening order) whose viewer never shows the content
  std::set<size_t> bez_polaczenia;  ///< the pages (by opening order) whose address cannot be reached
  std::vector<std::unique_ptr<karta>> karty;
  zegar_testowy z;
  automat_www a{z};
  opcje_www o;
  int do_zapisu = 0;
  std::unique_ptr<pobieranie_kw> pob;
};

TEST_F(PobieranieKw, ARunOverThreeNumbersStoresEachChosenSectionOnce) {
  lista.assign(wektory.begin(), wektory.begin() + 3);
  ASSERT_TRUE(pob->start_auto());
  dzialaj();
  // Sections I-O, I-Sp, II and III of each number (IV is not chosen by default), in order.
  std::vector<std::pair<std::string, std::string>> oczekiwane;
  for (const auto& kw : lista)
    for (auto t : {tytul_dzialu_1o, tytul_dzialu_1sp, tytul_dzialu_2, tytul_dzialu_3})
      oczekiwane.emplace_back(kw, std::string(t));
  EXPECT_EQ(wiersze_dok(), oczekiwane);
  EXPECT_EQ(karty.size(), 3u);
  EXPECT_EQ(karty[0]->p->klikniete, (std::vector<std::string>{"Dział I-O", "Dział I-Sp", "Dział II", "Dział III"}));
  EXPECT_FALSE(a.tryb_auto) << "the end of the list ends the run";
  EXPECT_FALSE(fs::exists(dir / "user" / "www.pdf"));
  // The data read from each stored page, and its print.
  const auto r = db->execute_list("select dane,id from dok where typ=3 and nazwa=? order by sort", {lista[1]});
  ASSERT_EQ(r->rows.size(), 4u);
  const std::string dane[] = {dane_dzialu(test::html_strony("dzial_1o.html"), tytul_dzialu_1o), "{}",
                              dane_dzialu(test::html_strony("dzial_2.html"), tytul_dzialu_2),
                              dane_dzialu(test::html_strony("dzial_3.html"), tytul_dzialu_3)};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(std::get<std::string>(r->rows[i][0]), dane[i]) << i;
  EXPECT_NE(dane[0].find(R"("nr1":"212/2")"), std::string::npos);
  const auto pdf = db->retrieve_blob("Dok", std::get<int64_t>(r->rows[2][1]), "Dok");
  ASSERT_TRUE(pdf);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(pdf->data()), pdf->size()), test::pdf(1, lista[1] + " 2"));
}

TEST_F(PobieranieKw, ARunOpensTenPagesAtMostAndSectionIvWhenChosen) {
  lista.assign(wektory.begin(), wektory.begin() + 12);
  o.dzial[0] = o.dzial[1] = o.dzial[3] = false;
  o.dzial[4] = true;
  ASSERT_TRUE(pob->start_auto());
  dzialaj();
  EXPECT_EQ(karty.size(), 10u);
  EXPECT_EQ(wiersz, 10u) << "the list stands on the row after the last page opened";
  EXPECT_FALSE(a.tryb_auto);
  const auto w = wiersze_dok();
  ASSERT_EQ(w.size(), 20u);
  EXPECT_EQ(w[0], (std::pair<std::string, std::string>{lista[0], std::string(tytul_dzialu_2)}));
  EXPECT_EQ(w[1], (std::pair<std::string, std::string>{lista[0], std::string(tytul_dzialu_4)}));
  EXPECT_EQ(w[19].first, lista[9]);
}

// Offline: the second number's page cannot be reached. The run ends there at once, told in
// Polish, with nothing left armed, instead of eight checks of a page that never comes.
TEST_F(PobieranieKw, APageThatCannotBeLoadedEndsTheRunAtOnceAndSaysWhy) {
  lista.assign(wektory.begin(), wektory.begin() + 3);
  bez_polaczenia = {1};
  std::vector<std::string> powiedziane;
  a.bez_polaczenia = [&](strona_www& s) { powiedziane.push_back(msg_brak_polaczenia_kw(s.podpis)); };
  a.przerwany = [&](strona_www&) { ADD_FAILURE() << "no waiting for a page that cannot come"; };
  ASSERT_TRUE(pob->start_auto());
  dzialaj();
  ASSERT_EQ(karty.size(), 2u);
  EXPECT_EQ(karty[1]->s.stan, "blad");
  EXPECT_EQ(karty[1]->s.licznik, 0) << "not one check of the missing page";
  EXPECT_FALSE(a.tryb_auto);
  EXPECT_EQ(wiersze_dok().size(), 4u) << "the first number's sections";
  EXPECT_EQ(powiedziane, std::vector<std::string>{
                             "Pobieranie KW przerwane na księdze " + lista[1] +
                             ": nie mogę otworzyć przeglądarki ksiąg wieczystych - brak połączenia z internetem albo "
                             "serwer nie odpowiada. Kolejne księgi z listy nie zostały pobrane."});
  // Outside a run nothing is said: the page itself tells why.
  otworz("[" + lista[2] + "]");
  a.blad_ladowania(karty.back()->s);
  EXPECT_EQ(powiedziane.size(), 1u);
}

// The page the browser shows for an address it cannot reach: Polish, the address escaped.
TEST(StronaBleduWww, SaysInPolishWhatWentWrongAndWhatToDo) {
  const std::string s = strona_bledu_www("https://ekw.example/?a=1&b=<2>");
  EXPECT_NE(s.find("lang=\"pl\""), std::string::npos);
  EXPECT_NE(s.find("Nie mogę otworzyć strony"), std::string::npos);
  EXPECT_NE(s.find("Brak połączenia z internetem albo serwer nie odpowiada."), std::string::npos);
  EXPECT_NE(s.find("https://ekw.example/?a=1&amp;b=&lt;2&gt;"), std::string::npos);
  EXPECT_EQ(s.find("<2>"), std::string::npos);
}

// The second page's viewer never shows the current-content button: eight checks, then the run
// is over; a page the surveyor opens later stops at the current content as outside a run.
TEST_F(PobieranieKw, AMissingElementStopsTheRunAfterEightChecksWithNothingLeftArmed) {
  lista.assign(wektory.begin(), wektory.begin() + 3);
  bez_tresci = {1};
  ASSERT_TRUE(pob->start_auto());
  dzialaj();
  EXPECT_EQ(karty.size(), 2u);
  EXPECT_EQ(karty[1]->s.stan, "c");
  EXPECT_EQ(karty[1]->s.licznik, www_proby);
  EXPECT_FALSE(a.tryb_auto);
  EXPECT_EQ(wiersze_dok().size(), 4u) << "the first number's sections";

  otworz("[" + lista[2] + "]");
  dzialaj();
  EXPECT_EQ(karty.back()->s.stan, "c");
  EXPECT_EQ(karty.back()->p->e, przegladarka_ekw::ekran::tresc);
  EXPECT_EQ(wiersze_dok().size(), 4u) << "nothing downloaded unasked";
}

TEST_F(PobieranieKw, PobierzPdfWithoutTheSectionDownloadStoresTheShownPageAlone) {
  struct przypadek {
    bool auto_get;
    bool dzialy;
    bool druk_udany;
    size_t wierszy;
  };
  const przypadek przypadki[] = {
      {false, true, true, 1},    // the page as shown
      {true, false, true, 0},    // no section ticked: nothing happens
      {false, true, false, 0},   // a failed print stores nothing
      {true, true, true, 4},     // the four default sections
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(testing::Message() << p.auto_get << p.dzialy << p.druk_udany);
    db->execute("delete from dok");
    o = {};
    o.klik1 = true;
    o.auto_get = p.auto_get;
    if (!p.dzialy) std::fill(std::begin(o.dzial), std::end(o.dzial), false);
    otworz("[" + wektory[0] + "]");
    karty.back()->p->druk_udany = p.druk_udany;
    dzialaj();
    ASSERT_EQ(karty.back()->s.stan, "c");
    pob->pobierz_pdf(karty.back()->s);
    dzialaj();
    EXPECT_EQ(wiersze_dok().size(), p.wierszy);
  }
  EXPECT_FALSE(a.tryb_auto);
}

TEST_F(PobieranieKw, TheRunNeedsBothOptions) {
  lista.assign(wektory.begin(), wektory.begin() + 3);
  for (const auto& [klik, get] : {std::pair{false, true}, {true, false}, {false, false}}) {
    o.klik1 = klik;
    o.auto_get = get;
    EXPECT_FALSE(pob->start_auto());
    EXPECT_FALSE(a.tryb_auto);
    EXPECT_TRUE(karty.empty());
  }
}

}  // namespace
}  // namespace dira
