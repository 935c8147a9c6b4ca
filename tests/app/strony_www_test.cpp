// The WWW tab's land-register automation: the number read from a page's caption, the scripts
// it runs (values always as JSON string literals) and the timer-driven states over a fake
// viewer page.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "app/strony_www.h"
#include "common/konwersje.h"
#include "konto_testowe.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"
#include "model/project_model.h"
#include "support/test_support.h"

namespace dira {
namespace {

/// The text a JSON string literal stands for; nullopt when it is no single literal.
std::optional<std::string> odczytaj_literal(const std::string& lit) {
  auto d = kit::json::doc::parse("[" + lit + "]");
  if (!d || d->root().size() != 1) return std::nullopt;
  return kit::json::text_of(d->root().at(0));
}

TEST(StronyWww, TheNumberIsCutFromTheBracketsOfTheCaption) {
  struct przypadek {
    const char* podpis;
    std::optional<numer_kw> kw;
  };
  const przypadek przypadki[] = {
      {"[KR1P/00012345/6]", numer_kw{"KR1P", "00012345", "6"}},
      {"dz. 12/3 [KR1P/00012345/6]", numer_kw{"KR1P", "00012345", "6"}},
      // Blanks after each "/" and before "]" go; those after "[" stay, as the viewer gets them.
      {"dz. 5 [KR1P /  00012345 / 6 ]", numer_kw{"KR1P ", "00012345 ", "6"}},
      {"[ KR1P/1/2]", numer_kw{" KR1P", "1", "2"}},
      // Missing parts are empty; the "]" never ends up in a piece.
      {"[KR1P/00012345]", numer_kw{"KR1P", "00012345", ""}},
      {"[KR1P]", numer_kw{"KR1P", "", ""}},
      {"[]", numer_kw{"", "", ""}},
      {"dz. 7 [/00012345/6]", numer_kw{"", "00012345", "6"}},
      // Without "]" the rest of the caption is the number; after it nothing counts.
      {"[KR1P/00012345/6", numer_kw{"KR1P", "00012345", "6"}},
      {"[KR1P/1/2] [WA1M/3/4]", numer_kw{"KR1P", "1", "2"}},
      {"Geoportal", std::nullopt},
      {"", std::nullopt},
      {"dz. 12/3 KR1P/00012345/6", std::nullopt},
  };
  for (const auto& p : przypadki) EXPECT_EQ(kw_z_podpisu(p.podpis), p.kw) << p.podpis;
  EXPECT_EQ(kw_w_nawiasach("dz. 1 [KR1P/00012345/6] x"), "KR1P/00012345/6");
}

TEST(StronyWww, ValuesBecomeJsonStringLiteralsThatReadBackUnchanged) {
  const std::string teksty[] = {"KR1P",
                                "",
                                "\"",
                                "a\"+alert(1)+\"b",
                                "');alert(1);('",
                                "back\\slash\\",
                                "</script><script>alert(1)</script>",
                                "line\nbreak\r\ttab\x01\x1f",
                                "Łódź – \u2028sep\u2029"};
  for (const auto& t : teksty) {
    const std::string lit = literal_js(t);
    ASSERT_TRUE(lit.starts_with('"') && lit.ends_with('"')) << lit;
    EXPECT_EQ(odczytaj_literal(lit), t) << lit;
    // No raw line end that would end a script line, inside or outside the literal.
    for (char c : lit) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << lit;
    EXPECT_EQ(lit.find("\u2028"), std::string::npos);
  }
}

/// A viewer page: the elements it shows and what the automation did to it.
class strona_testowa : public przegladarka_www {
 public:
  std::set<std::string> elementy;
  std::vector<std::string> skrypty, klikniete;
  std::vector<std::pair<std::string, std::string>> wpisane;  ///< selector, value
  bool klik_wyszukaj_pokazuje_tresc = false;  ///< the search shows the current-content button
  std::function<void()> w_trakcie;             ///< runs inside each script's wait

  std::optional<std::string> uruchom_js(const std::string& skrypt) override {
    skrypty.push_back(skrypt);
    if (w_trakcie) w_trakcie();
    for (const char* s : {"#kodWydzialuInput", "#numerKsiegiWieczystej", "#cyfraKontrolna", "#wyszukaj",
                          "#przyciskWydrukZwykly"}) {
      if (skrypt == skrypt_jest(s)) return elementy.contains(s) ? "1" : "0";
      if (skrypt == skrypt_klik(s)) {
        if (!elementy.contains(s)) return "0";
        klikniete.push_back(s);
        if (std::string(s) == "#wyszukaj" && klik_wyszukaj_pokazuje_tresc) elementy.insert("#przyciskWydrukZwykly");
        return "1";
      }
      const auto pola = skrypty_pola(s, "");
      const std::string przed = pola[1].substr(0, pola[1].size() - 3);  // without `"")`
      if (skrypt.starts_with(przed)) {
        const auto wartosc = odczytaj_literal(skrypt.substr(przed.size(), skrypt.size() - przed.size() - 1));
        EXPECT_TRUE(wartosc) << skrypt;
        wpisane.emplace_back(s, wartosc.value_or("?"));
        return "null";
      }
    }
    return "null";
  }
  void formularz() { elementy.insert({"#kodWydzialuInput", "#numerKsiegiWieczystej", "#cyfraKontrolna", "#wyszukaj"}); }
};

class zegar_testowy : public zegar_www {
 public:
  bool wlaczony = false;
  int interwal = 0;
  void ustaw_interwal(int ms) override { interwal = ms; }
  void wlacz(bool w) override { wlaczony = w; }
};

class AutomatWww : public ::testing::Test {
 protected:
  strona_testowa p;
  zegar_testowy z;
  automat_www a{z};
  strona_www s{.podpis = "dz. 12/3 [KR1P/00012345/6]", .kw_egib = "KR1P/00012345/6", .przegladarka = &p};
  /// Ticks while the timer runs (at most `n`); how many ran.
  int tykaj(bool klik, int n = 20) {
    int i = 0;
    for (; i < n && z.wlaczony; ++i) a.tik(&s, klik, 0);
    return i;
  }
};

TEST_F(AutomatWww, ACompletedDocumentStartsThePageAtAOnce) {
  s.stan = "c";
  s.licznik = 3;
  a.dokument_gotowy(s);
  EXPECT_EQ(s.stan, "a");
  EXPECT_TRUE(z.wlaczony);
  EXPECT_EQ(z.interwal, 1000);
  // A page already in "a" is left alone: the timer stays as it was.
  z.wlaczony = false;
  a.dokument_gotowy(s);
  EXPECT_FALSE(z.wlaczony);
  EXPECT_EQ(s.licznik, 3);
}

TEST_F(AutomatWww, WithoutClickingTheFormIsOnlyFilledIn) {
  p.formularz();
  a.dokument_gotowy(s);
  a.tik(&s, false, 123);
  EXPECT_EQ(z.interwal, 1023);
  EXPECT_FALSE(z.wlaczony);
  EXPECT_EQ(s.stan, "a");
  EXPECT_TRUE(p.klikniete.empty());
  const std::vector<std::pair<std::string, std::string>> oczekiwane = {
      {"#kodWydzialuInput", "KR1P"}, {"#numerKsiegiWieczystej", "00012345"}, {"#cyfraKontrolna", "6"}};
  EXPECT_EQ(p.wpisane, oczekiwane);
  // Each field gets its five scripts: focus, value, input, change, blur.
  EXPECT_EQ(p.skrypty.size(), 1u + 3 * 5);
  EXPECT_EQ(p.skrypty[1], skrypty_pola("#kodWydzialuInput", "KR1P")[0]);
  EXPECT_NE(p.skrypty[1].find("new Event('focus',{bubbles:true})"), std::string::npos);
  EXPECT_NE(p.skrypty[5].find("new Event('blur',{bubbles:true})"), std::string::npos);
}

TEST_F(AutomatWww, WithClickingTheSearchAndTheCurrentContentArePressed) {
  p.formularz();
  p.klik_wyszukaj_pokazuje_tresc = true;
  a.dokument_gotowy(s);
  // One tick: the form found and filled, the search pressed, and (within the same tick) the
  // current-content button found and pressed; the automation then stops in "c".
  EXPECT_EQ(tykaj(true), 1);
  EXPECT_EQ(s.stan, "c");
  EXPECT_EQ(s.licznik, 0);
  EXPECT_EQ(p.klikniete, (std::vector<std::string>{"#wyszukaj", "#przyciskWydrukZwykly"}));
  EXPECT_FALSE(z.wlaczony);
}

TEST_F(AutomatWww, ASlowResultIsCheckedAgainOnLaterTicks) {
  p.formularz();
  a.dokument_gotowy(s);
  a.tik(&s, true, 0);
  EXPECT_EQ(s.stan, "c");
  EXPECT_EQ(s.licznik, 1);  // the check right after the search counts
  EXPECT_TRUE(z.wlaczony);
  a.tik(&s, true, 0);
  EXPECT_EQ(s.licznik, 2);
  p.elementy.insert("#przyciskWydrukZwykly");
  a.tik(&s, true, 0);
  EXPECT_EQ(p.klikniete.back(), "#przyciskWydrukZwykly");
  EXPECT_FALSE(z.wlaczony);
}

TEST_F(AutomatWww, AMissingElementIsCheckedEightTimesThenTheAutomationStopsSilently) {
  for (const bool formularz : {false, true}) {
    SCOPED_TRACE(formularz ? "no current-content button" : "no search form");
    strona_testowa strona;
    if (formularz) strona.formularz();
    s = {.podpis = "[KR1P/00012345/6]", .przegladarka = &strona};
    a.dokument_gotowy(s);
    EXPECT_EQ(tykaj(true), www_proby);
    EXPECT_EQ(s.licznik, www_proby);
    EXPECT_EQ(s.stan, formularz ? "c" : "a");
    EXPECT_FALSE(z.wlaczony);
    // The next completed document starts a page stopped in "c" again at "a"; one stopped in
    // "a" stays stopped.
    a.dokument_gotowy(s);
    EXPECT_EQ(z.wlaczony, formularz);
    EXPECT_EQ(s.stan, "a");
  }
}

TEST_F(AutomatWww, PagesWithoutANumberOrBrowserAreNotDriven) {
  p.formularz();
  for (auto* przegladarka : {static_cast<przegladarka_www*>(&p), static_cast<przegladarka_www*>(nullptr)}) {
    s = {.podpis = przegladarka ? "Geoportal" : "[KR1P/1/2]", .przegladarka = przegladarka};
    a.dokument_gotowy(s);
    a.tik(&s, true, 0);
    EXPECT_FALSE(z.wlaczony);
    EXPECT_EQ(s.stan, "a");
  }
  EXPECT_TRUE(p.skrypty.empty());
  // No active page: the tick leaves the timer alone.
  z.wlaczony = true;
  a.tik(nullptr, true, 0);
  EXPECT_TRUE(z.wlaczony);
}

TEST_F(AutomatWww, ATickDuringAScriptsWaitReturnsAtOnce) {
  p.formularz();
  a.dokument_gotowy(s);
  int zagniezdzone = 0;
  p.w_trakcie = [&] {
    EXPECT_TRUE(a.w_tiku());
    const auto przed = p.skrypty.size();
    a.tik(&s, true, 0);
    EXPECT_EQ(p.skrypty.size(), przed);
    ++zagniezdzone;
  };
  a.tik(&s, true, 0);
  EXPECT_GT(zagniezdzone, 0);
  EXPECT_FALSE(a.w_tiku());
  EXPECT_EQ(p.klikniete, std::vector<std::string>{"#wyszukaj"});
}

TEST_F(AutomatWww, ACaptionCannotInjectScript) {
  p.formularz();
  s.podpis = "dz. 1 [KR1P\");document.title=(\"x/0001'+alert(1)+'/\\\"]";
  a.dokument_gotowy(s);
  a.tik(&s, false, 0);
  ASSERT_EQ(p.wpisane.size(), 3u);
  EXPECT_EQ(p.wpisane[0].second, "KR1P\");document.title=(\"x");
  EXPECT_EQ(p.wpisane[1].second, "0001'+alert(1)+'");
  EXPECT_EQ(p.wpisane[2].second, "\\\"");
}

TEST(StronyWww, AddressesAndCaptions) {
  EXPECT_EQ(adres_geoportalu("https://mapy.geoportal.gov.pl/", 566123.456, 244000, 567000.5, 245000.004),
            "https://mapy.geoportal.gov.pl/imap/Imgp_2.html?gpmap=gp0&bbox=566123.46,244000.00,567000.50,245000.00"
            "&variant=KATASTER");
  EXPECT_EQ(adres_opisu_www("https://dirak5.pl/"), "https://dirak5.pl/opis-programu/zakladka-www");
  EXPECT_EQ(adres_opisu_www(""), "");
  EXPECT_EQ(adres_opisu_www("file:///etc/passwd"), "");
  EXPECT_EQ(podpis_strony_kw("12/3", "KR1P/00012345/6", true), "dz. 12/3 [KR1P/00012345/6]");
  EXPECT_EQ(podpis_strony_kw("146501_1.0001.12", "KR1P/00012345/6", false), "146501_1.0001.12 [KR1P/00012345/6]");
}

using OpcjeWww = KontoTestowe;

TEST_F(OpcjeWww, ClickingIsTheAccountsOwnOptionOffByDefault) {
  const int uid = session().akt_user_id;
  EXPECT_FALSE(www_klik(uid));
  ASSERT_TRUE(opcje_sesji().ustaw_int(miejsce_opcji::serwer, "www_klik1_" + id(), 1));
  EXPECT_TRUE(www_klik(uid));
  // The option of another account is another key.
  EXPECT_FALSE(www_klik(uid + 1));
  ASSERT_TRUE(opcje_sesji().ustaw_int(miejsce_opcji::serwer, "www_klik1_" + id(), 0));
  EXPECT_FALSE(www_klik(uid));
}

}  // namespace
}  // namespace dira

namespace dira {
namespace {

/// Parcels of cadastral unit 146501_1 and one of another unit whose identifier the unit's "_"
/// would match as a LIKE wildcard; numbers checked against the published test vectors.
class KwDzialki : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = kit::db::store::open(dir / "p.kk5", model_projektu());
    ASSERT_TRUE(s);
    db = std::move(*s);
    dodaj("146501X1.0001.1", R"("numerKW":"KR1P/99999999/3")");  // another unit, found first
    sasiad = dodaj("146501_1.0001.2", R"("numerKW":"WA4M/00000007/0")");
  }
  int64_t dodaj(const std::string& idd, const std::string& kw) {
    auto r = db->new_record("Obj");
    r["Typ"] = std::string("EGB_DzialkaEwidencyjna");
    r["Attr"] = "{\"idDzialki\":\"" + idd + "\"" + (kw.empty() ? "" : "," + kw) + "}";
    return db->add("Obj", r);
  }
  test::temp_dir dir;
  std::unique_ptr<kit::db::store> db;
  int64_t sasiad = 0;
};

TEST_F(KwDzialki, TheParcelsNumberIsTakenCheckedOrCompletedFromItsUnit) {
  struct przypadek {
    const char* kw;
    const char* zapisany;
    const char* roboczy;
    const char* wyliczony;
  };
  const przypadek przypadki[] = {
      {R"("numerElektronicznejKW":"WA4M/00123456/4")", "WA4M/00123456/4", "WA4M/00123456/4", ""},
      // A wrong check digit: the stored number stays the working one, the computed is offered.
      {R"("numerElektronicznejKW":"WA4M/00123456/5")", "WA4M/00123456/5", "WA4M/00123456/5", "WA4M/00123456/4"},
      // Only the first of several numbers counts.
      {R"("numerKW":"CIKW/00000001/5", "numerKW2":"X/1/1")", "CIKW/00000001/5", "CIKW/00000001/5", ""},
      // Incomplete: the digits padded to 8, the court code of the unit's first complete number.
      {R"("numerKW":"123456")", "123456", "WA4M/00123456/4", ""},
      {R"("numerKW":"WA4M/123456")", "WA4M/123456", "WA4M/00123456/4", ""},
      {"", "", "WA4M/00000000/5", ""},
  };
  for (const auto& p : przypadki) {
    const int64_t id = dodaj("146501_1.0001.12", p.kw);
    const auto w = kw_dzialki_strony(*db, id, false);
    ASSERT_TRUE(w) << p.kw;
    EXPECT_EQ(w->etykieta, "12");
    EXPECT_EQ(w->zapisany, p.zapisany) << p.kw;
    EXPECT_EQ(w->roboczy, p.roboczy) << p.kw;
    EXPECT_EQ(w->wyliczony, p.wyliczony) << p.kw;
    db->remove("Obj", id);
  }
  // Without a complete number in the unit the court code stays empty.
  db->remove("Obj", sasiad);
  const auto w = kw_dzialki_strony(*db, dodaj("146501_1.0001.12", R"("numerKW":"123456")"), false);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->roboczy, "/00123456/9");
  EXPECT_FALSE(kw_dzialki_strony(*db, 999, false));
  EXPECT_FALSE(kw_dzialki_strony(*db, 0, false));
}

}  // namespace
}  // namespace dira
