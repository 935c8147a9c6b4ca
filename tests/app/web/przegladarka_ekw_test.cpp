// The land-register run in the program's own web view (its module, as the program loads it)
// against a stand-in viewer served on 127.0.0.1: its form, its buttons and the made-up section
// pages of tests/data/app/kw. A viewer that answers with an empty page, a broken one or one too
// slow for the checks ends the run with the surveyor told where it stopped, nothing stored from
// the bad answer and nothing left armed.
#include <gtest/gtest.h>
#include <httplib.h>
#include <dlfcn.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include "app/dzialy_kw.h"
#include "app/listy_kw.h"
#include "app/pobieranie_kw.h"
#include "app/strony_www.h"
#include "app/ui/zakladka_www.h"
#include "kit/db/store.h"
#include "model/project_model.h"
#include "support/czekanie.h"
#include "support/test_support.h"

// The browser engine is built without the sanitizers: its own allocator pairs sizes that
// AddressSanitizer takes for mismatches, and it keeps objects until the process ends.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0:detect_leaks=0"; }

namespace dira {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The tests load only their own local pages; the engine's sandbox cannot start as root (CI).
const bool bez_piaskownicy = [] { return qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1"); }();
// The engine comes in with the module, after the application: it needs shared contexts set
// before, as the program's main sets them.
const bool wspolne_konteksty = [] {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  return true;
}();

/// The module's browser, as the program makes it for a page.
std::unique_ptr<przegladarka_strony> przegladarka_modulu(const fs::path& folder) {
  using nowa_fn = przegladarka_strony* (*)(const char*);
  static const nowa_fn nowa = [] {
    void* m = ::dlopen((fs::path(DIRAK5_EXE).parent_path() / "dirak5_web.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    return m ? reinterpret_cast<nowa_fn>(::dlsym(m, "dira_nowa_przegladarka_web")) : nullptr;
  }();
  return nowa ? std::unique_ptr<przegladarka_strony>(nowa(folder.c_str())) : nullptr;
}

/// The tab's events for the time the automation's timer would wait.
void czekaj(int ms) {
  QEventLoop petla;
  QTimer::singleShot(ms, &petla, &QEventLoop::quit);
  petla.exec();
}

/// The stand-in viewer: "/<rodzaj>/<plik>" serves the file of tests/data/app/kw, spoiled as
/// the kind says for the section II page (or for every page: "pusta"); the slow one ("wolna")
/// answers once the test lets it go.
class serwer_ekw {
 public:
  std::atomic<bool> puszczony{false};
  std::atomic<int> wolne_odpowiedzi{0};
  serwer_ekw() {
    m_srv.Get(R"(/(\w+)/([\w.]+))", [this](const httplib::Request& r, httplib::Response& w) {
      const std::string rodzaj = r.matches[1], plik = r.matches[2];
      std::string tresc = test::read_file(fs::path(DIRA_SOURCE_DIR) / "tests/data/app/kw" / plik);
      if (rodzaj == "pusta") tresc.clear();
      if (plik == "dzial_2.html" && rodzaj == "zla") {
        // An answer cut inside the section's title: markup left open, a title that is not the
        // section's.
        tresc = tresc.substr(0, tresc.find("WŁASNOŚĆ"));
      }
      const bool wolna = plik == "dzial_2.html" && rodzaj == "wolna";
      if (wolna) test::czekaj_na([this] { return puszczony.load(); });
      w.set_content(tresc, "text/html; charset=utf-8");
      wolne_odpowiedzi += wolna;
    });
    m_port = m_srv.bind_to_any_port("127.0.0.1");
    m_watek = std::thread([this] { m_srv.listen_after_bind(); });
    EXPECT_TRUE(test::czekaj_na([this] { return m_srv.is_running(); }));
  }
  ~serwer_ekw() {
    m_srv.stop();
    m_watek.join();
  }
  std::string adres(const std::string& rodzaj) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + "/" + rodzaj + "/ekw.html";
  }

 private:
  httplib::Server m_srv;
  std::thread m_watek;
  int m_port = 0;
};

/// The automation's timer as the tab runs it: the test waits each interval the automation asks
/// for before its next tick, so that a page has the time it has in the program (its tries
/// times the interval), however loaded the machine.
class zegar_testowy : public zegar_www {
 public:
  bool wlaczony = false;
  int interwal = 1000;
  void ustaw_interwal(int ms) override { interwal = ms; }
  void wlacz(bool w) override { wlaczony = w; }
};

/// A page of the tab: its browser from the module, and what is under way in it.
struct karta {
  std::unique_ptr<przegladarka_strony> p;
  strona_www s;
  int drukow = 0;  ///< prints whose completion has not come yet
};

/// Counts the page's prints so the test knows when the chain goes on.
class przegladarka_karty : public przegladarka_www {
 public:
  explicit przegladarka_karty(karta& k) : m_k(k) {}
  std::optional<std::string> uruchom_js(const std::string& s) override { return m_k.p->uruchom_js(s); }
  void drukuj_pdf(const fs::path& plik, std::function<void(bool)> gotowe) override {
    ++m_k.drukow;
    m_k.p->drukuj_pdf(plik, [this, g = std::move(gotowe)](bool ok) {
      --m_k.drukow;
      g(ok);
    });
  }

 private:
  karta& m_k;
};

class PrzegladarkaEkw : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = kit::db::store::open(dir / "p.kk5", model_projektu());
    ASSERT_TRUE(s);
    db = std::move(*s);
    std::ifstream csv(fs::path(DIRA_SHARED_DIR) / "data/kw/kw_test_vectors.csv");
    for (std::string l; std::getline(csv, l);)
      if (l.find(",true,") != std::string::npos) wektory.push_back(l.substr(0, l.find(',')));
    ASSERT_GE(wektory.size(), 3u);
    lista.assign(wektory.begin(), wektory.begin() + 3);
    fs::create_directories(dir / "user");
    o.klik1 = o.auto_get = true;
    pob = std::make_unique<pobieranie_kw>(
        a, z,
        uslugi_pobierania{.projekt = [this] { return db.get(); },
                          .opcje = [this] { return o; },
                          .plik_wydruku = dir / "user" / "www.pdf",
                          .teraz = {},
                          .wydrukowana = [this] { ++do_zapisu; },
                          .zapisana = {},
                          .blad_pliku = {},
                          .nastepny_kw = [this] { return ++wiersz < lista.size(); },
                          .otworz_kw = [this] { otworz(); },
                          .numery_lokali = {}});
    a.przerwany = [this](strona_www& s) { komunikaty.push_back(msg_przerwania_kw(s.podpis)); };
  }

  /// The page of the list's current row, at the stand-in of the kind that row is given.
  void otworz() {
    auto k = std::make_unique<karta>();
    k->p = przegladarka_modulu(dir / ("cache" + std::to_string(karty.size())));
    ASSERT_TRUE(k->p) << "the program's web view module";
    k->p->widget()->resize(1000, 800);
    k->s.podpis = "[" + lista[wiersz] + "]";
    auto* kk = k.get();
    k->p->po_dokumencie = [this, kk](bool) { a.dokument_gotowy(kk->s); };
    posrednicy.push_back(std::make_unique<przegladarka_karty>(*k));
    k->s.przegladarka = posrednicy.back().get();
    const auto r = rodzaje.find(wiersz);
    k->p->zaladuj(srv.adres(r == rodzaje.end() ? "dobra" : r->second));
    karty.push_back(std::move(k));
  }
  /// The tab's events until the run has nothing left under way (a bounded time).
  void dzialaj() {
    QElapsedTimer t;
    t.start();
    // A page is loading until its first document has completed (the automation's state is set).
    auto w_toku = [this] {
      const auto& k = *karty.back();
      return z.wlaczony || do_zapisu > 0 || k.drukow > 0 || k.s.stan.empty();
    };
    while (w_toku() && t.elapsed() < 600'000) {
      if (do_zapisu > 0) {
        --do_zapisu;
        pob->zapisz_wydruk(karty.back()->s);
      } else if (z.wlaczony) {
        czekaj(z.interwal);
        a.tik(&karty.back()->s, o.klik1, 0);
      } else {
        // A page loading or a print under way: until it has done, or the run has ended.
        test::czekaj_az([&] { return do_zapisu > 0 || z.wlaczony || !w_toku(); });
      }
    }
    ASSERT_FALSE(w_toku()) << "the run did not end";
  }
  std::vector<std::pair<std::string, std::string>> wiersze_dok() {
    std::vector<std::pair<std::string, std::string>> w;
    const auto wynik = db->execute_list("select nazwa,opis from dok where typ=3 order by sort");
    for (const auto& r : wynik->rows) w.emplace_back(std::get<std::string>(r[0]), std::get<std::string>(r[1]));
    return w;
  }
  std::string dane(const std::string& kw, std::string_view tytul) {
    const auto r = db->execute_list("select dane from dok where typ=3 and nazwa=? and opis=?", {kw, std::string(tytul)});
    return r && r->rows.size() == 1 ? std::get<std::string>(r->rows[0][0]) : "(" + std::to_string(r->rows.size()) + ")";
  }

  test::temp_dir dir;
  std::unique_ptr<kit::db::store> db;
  serwer_ekw srv;
  std::vector<std::string> wektory, lista, komunikaty;
  std::map<size_t, std::string> rodzaje;  ///< the list's rows served by a spoiled stand-in
  size_t wiersz = 0;
  std::vector<std::unique_ptr<przegladarka_karty>> posrednicy;
  std::vector<std::unique_ptr<karta>> karty;
  zegar_testowy z;
  automat_www a{z};
  opcje_www o;
  int do_zapisu = 0;
  std::unique_ptr<pobieranie_kw> pob;
};

/// The sections stored by default for a number (IV is not chosen).
std::vector<std::pair<std::string, std::string>> dzialy_kw_nr(const std::string& kw) {
  std::vector<std::pair<std::string, std::string>> w;
  for (auto t : {tytul_dzialu_1o, tytul_dzialu_1sp, tytul_dzialu_2, tytul_dzialu_3}) w.emplace_back(kw, std::string(t));
  return w;
}

TEST_F(PrzegladarkaEkw, ARunOverThreeNumbersStoresEverySectionReadFromTheServedPages) {
  ASSERT_TRUE(pob->start_auto());
  dzialaj();
  std::vector<std::pair<std::string, std::string>> oczekiwane;
  for (const auto& kw : lista) std::ranges::copy(dzialy_kw_nr(kw), std::back_inserter(oczekiwane));
  EXPECT_EQ(wiersze_dok(), oczekiwane);
  EXPECT_TRUE(komunikaty.empty());
  EXPECT_FALSE(a.tryb_auto);
  // What the page's own HTML (read back from the engine) gives equals the fixture's reading.
  auto fixture = [&](const char* plik, std::string_view tytul) {
    std::string html = test::read_file(fs::path(DIRA_SOURCE_DIR) / "tests/data/app/kw" / plik);
    for (size_t p; (p = html.find("PO1L/00012345/6")) != std::string::npos;) html.replace(p, 15, lista[2]);
    return dane_dzialu(html, tytul);
  };
  EXPECT_EQ(dane(lista[2], tytul_dzialu_1o), fixture("dzial_1o.html", tytul_dzialu_1o));
  EXPECT_EQ(dane(lista[2], tytul_dzialu_2), fixture("dzial_2.html", tytul_dzialu_2));
  EXPECT_EQ(dane(lista[2], tytul_dzialu_3), fixture("dzial_3.html", tytul_dzialu_3));
  EXPECT_NE(dane(lista[2], tytul_dzialu_2).find(R"("naz2":"NOWAK ANNA")"), std::string::npos);
  // Each stored page holds the engine's print of it.
  const auto id = db->execute_list("select id from dok where typ=3");
  ASSERT_EQ(id->rows.size(), 12u);
  for (const auto& r : id->rows) {
    const auto pdf = db->retrieve_blob("Dok", std::get<int64_t>(r[0]), "Dok");
    ASSERT_TRUE(pdf && pdf->size() > 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pdf->data()), 5), "%PDF-");
  }
}

// The second number's viewer answers badly; the first number's sections stay as stored, the
// third is never opened, and the surveyor is told at which number the run stopped.
TEST_F(PrzegladarkaEkw, AnEmptyBrokenOrSlowAnswerEndsTheRunWithNothingStoredFromIt) {
  for (const char* rodzaj : {"pusta", "zla", "wolna"}) {
    SCOPED_TRACE(rodzaj);
    db->execute("delete from dok");
    karty.clear();
    posrednicy.clear();
    komunikaty.clear();
    wiersz = 0;
    rodzaje = {{1, rodzaj}};
    ASSERT_TRUE(pob->start_auto());
    dzialaj();
    auto oczekiwane = dzialy_kw_nr(lista[0]);
    if (std::string_view(rodzaj) != "pusta") {
      // Sections I-O and I-Sp came before section II's answer.
      const auto d = dzialy_kw_nr(lista[1]);
      oczekiwane.insert(oczekiwane.end(), d.begin(), d.begin() + 2);
    }
    EXPECT_EQ(karty.size(), 2u) << "the third number is not opened";
    EXPECT_FALSE(a.tryb_auto);
    EXPECT_EQ(komunikaty, std::vector<std::string>{msg_przerwania_kw("[" + lista[1] + "]")});
    EXPECT_EQ(karty[1]->s.licznik, www_proby);
    // A slow answer that comes after the checks gave up starts nothing.
    if (std::string_view(rodzaj) == "wolna") {
      srv.puszczony = true;
      ASSERT_TRUE(test::czekaj_az([&] { return srv.wolne_odpowiedzi > 0; }));
    }
    test::zdarzenia_biezace();
    EXPECT_FALSE(z.wlaczony);
    EXPECT_EQ(do_zapisu, 0);
    EXPECT_EQ(wiersze_dok(), oczekiwane);
    EXPECT_FALSE(fs::exists(dir / "user" / "www.pdf"));
  }
  EXPECT_NE(msg_przerwania_kw("[" + lista[1] + "]").find(lista[1]), std::string::npos);
}

}  // namespace
}  // namespace dira
