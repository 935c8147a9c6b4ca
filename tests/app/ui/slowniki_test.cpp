// User dictionaries against the in-process account server: which loads and which dialog
// answers write the option, counted at the server client.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTableWidget>
#include <string>
#include <vector>

#include "../konto_testowe.h"
#include "app/sesja.h"
#include "app/ui/slow_dlg.h"
#include "model/opcje.h"
#include "model/slowniki_uzytkownika.h"

namespace dira {
namespace {

/// The session's server client, counting the writes that pass through it.
class licznik_zapisow : public kit::db::rest_client {
 public:
  // Holds a reference and forwards to it, so the wrapped client has to outlive this one. The calls
  // still reach the real client, so a test sees its answers as well as the number of writes.
  explicit licznik_zapisow(kit::db::rest_client& k) : m_k(k) {}
  // Reads pass through uncounted, so loading the options again does not disturb a test's count.
  kit::db::call_result get(std::string_view m, const kit::db::query_list& q, std::string_view t, int64_t id) override {
    return m_k.get(m, q, t, id);
  }
  kit::db::call_result put(std::string_view m, std::string_view b, std::string_view t, int64_t id) override {
    // Counted before the call goes on, so a write that the server refuses raises the count too.
    ++zapisy;
    return m_k.put(m, b, t, id);
  }
  kit::db::call_result del(std::string_view m, std::string_view t, int64_t id) override {
    ++zapisy;
    return m_k.del(m, t, id);
  }
  bool time_sync() override { return m_k.time_sync(); }
  bool sign_in(std::string_view l, std::string_view p) override { return m_k.sign_in(l, p); }
  const kit::db::session_user& user() const override { return m_k.user(); }
  int zapisy = 0;

 private:
  kit::db::rest_client& m_k;
};

class Slowniki : public KontoTestowe {
 protected:
  void SetUp() override {
    KontoTestowe::SetUp();
    // The base SetUp runs first because the client wrapped here is taken from the session it
    // prepares. The session is pointed at the wrapper only afterwards: db_srv must still be the
    // real client when it is dereferenced, or the wrapper would have nothing to forward to.
    m_licznik = std::make_unique<licznik_zapisow>(*session().db_srv);
    ustaw_serwer_sesji(m_licznik.get());
    opcje_sesji().wczytaj(miejsce_opcji::serwer);
  }
  /// Stores a dictionary of these texts (k -1) and zeroes the count.
  void zapisz(const std::string& nazwa, const std::vector<std::string>& teksty) {
    // The keys are numbered from 1, so the texts A and B become
    // {"n1":"A","k1":-1,"n2":"B","k2":-1}. The texts go in unescaped and must therefore hold no
    // quote or backslash.
    std::string json = "{";
    for (size_t i = 0; i < teksty.size(); ++i) {
      const std::string n = std::to_string(i + 1);
      json += (i ? "," : "") + std::string("\"n") + n + "\":\"" + teksty[i] + "\",\"k" + n + "\":-1";
    }
    ASSERT_TRUE(opcje_sesji().ustaw_str(miejsce_opcji::serwer, nazwa, json + "}"));
    // The store above passes through the counting client too, so the count is cleared after it and
    // a test sees just its own writes.
    zapisy() = 0;
  }
  /// The dictionary as the server holds it now (the cache reloaded).
  std::vector<std::string> na_serwerze(const std::string& nazwa) {
    opcje_sesji().wczytaj(miejsce_opcji::serwer);
    kit::mem::table t;
    // This load can itself write defaults or a mended text, so a count taken after the call
    // includes such a write.
    slownik_wczytaj(opcje_sesji(), t, nazwa);
    std::vector<std::string> out;
    for (t.first(); !t.eof(); t.next()) out.push_back(t.as_text("n"));
    return out;
  }
  int& zapisy() { return m_licznik->zapisy; }
  static QPushButton* przycisk(Tslow_dlg& dlg, const QString& tekst) {
    // The text is compared with its mnemonic mark, so "&OK" matches and "OK" does not. The result
    // is null when no button matches; callers assert on it before they click.
    for (auto* b : dlg.findChildren<QPushButton*>())
      if (b->text() == tekst) return b;
    return nullptr;
  }
  std::unique_ptr<licznik_zapisow> m_licznik;
};

TEST_F(Slowniki, AUserWithoutTheOptionGetsTheDefaultsAndTheOptionIsCreated) {
  const struct {
    const char* nazwa;
    size_t ile;
    const char* pierwszy;
    const char* ostatni;
  } cases[] = {
      {"s_org_status", 5, "Zlecenie przyjęte", "Zakończona"},
      {"s_kat_pkt", 4, "Punkty niepodlegające modyfikacji", "Punkty usunięte z zasobu"},
      {"s_celpracy", 9, "sporządzenie mapy do celów projektowych",
       "wykonanie innych czynności niż wymienione powyżej lub dokumentacji geodezyjnej w postaci map, rejestrów lub "
       "wykazów..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nazwa);
    // The case before left the count at 1.
    zapisy() = 0;
    const auto lista = slownik_lista(opcje_sesji(), c.nazwa);
    ASSERT_EQ(lista.size(), c.ile);
    EXPECT_EQ(lista.front(), c.pierwszy);
    EXPECT_EQ(lista.back(), c.ostatni);
    // One write for the whole list, whether it has 4 entries or 9, not one write per entry.
    EXPECT_EQ(zapisy(), 1);
    EXPECT_EQ(na_serwerze(c.nazwa), lista);
    EXPECT_EQ(slownik_lista(opcje_sesji(), c.nazwa), lista);
    EXPECT_EQ(zapisy(), 1) << "stored once: the next load reads it";
  }
}

TEST_F(Slowniki, OnlyTheOldMisspeltCategoryMakesALoadWriteBack) {
  const std::string stary = "Punkty zmodyfikowanych w ramach realizacji prac geodezyjnych";
  const std::string nowy = "Punkty zmodyfikowane w ramach realizacji prac geodezyjnych";
  const struct {
    const char* name;
    const char* nazwa;
    std::vector<std::string> zapisane, oczekiwane;
    int zapisy;
  } cases[] = {
      {"misspelt category mended", "s_kat_pkt", {"A", stary}, {"A", nowy}, 1},
      {"categories without it", "s_kat_pkt", {"A", nowy}, {"A", nowy}, 0},
      {"the old text elsewhere is a text like any", "s_kierownik", {stary}, {stary}, 0},
      {"an absent dictionary without defaults", "s_wykonawca", {}, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty zapisane leaves the option absent instead of storing an empty dictionary, the state
    // the last case needs. The first two cases share s_kat_pkt, so the second stores over what the
    // first left.
    if (!c.zapisane.empty()) zapisz(c.nazwa, c.zapisane);
    zapisy() = 0;
    EXPECT_EQ(slownik_lista(opcje_sesji(), c.nazwa), c.oczekiwane);
    EXPECT_EQ(zapisy(), c.zapisy);
    EXPECT_EQ(na_serwerze(c.nazwa), c.oczekiwane);
  }
}

TEST_F(Slowniki, DeletingThenCancellingSavesNothingButAsksForAReload) {
  zapisz("s_kierownik", {"Jan Kowalski", "Anna Nowak"});
  Tslow_dlg dlg("Kierownik", "s_kierownik");
  dlg.grid->setCurrentCell(0, 0);
  dlg.usun();
  ASSERT_EQ(dlg.grid->rowCount(), 1);
  auto* anuluj = przycisk(dlg, "&Anuluj");
  ASSERT_TRUE(anuluj);
  anuluj->click();
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  // The deletion set refresh and the cancel does not take it back, although the stored list never
  // changed.
  EXPECT_TRUE(dlg.refresh);
  EXPECT_EQ(dlg.wynik, "");
  EXPECT_EQ(dlg.id, -1);
  EXPECT_EQ(dlg.tytul, "Kierownik");
  EXPECT_EQ(zapisy(), 0);
  EXPECT_EQ(slownik_lista(opcje_sesji(), "s_kierownik"), (std::vector<std::string>{"Jan Kowalski", "Anna Nowak"}))
      << "the caller's reload finds the list unchanged";
}

TEST_F(Slowniki, OkOnAnEmptyDictionaryGivesAnEmptyChoice) {
  Tslow_dlg dlg("Wykonawca", "s_wykonawca");
  ASSERT_EQ(dlg.grid->rowCount(), 0);
  auto* ok = przycisk(dlg, "&OK");
  ASSERT_TRUE(ok);
  ok->click();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.wynik, "");
  // Accepting with no row clears tytul and gives id 0, while a cancel keeps the constructor's
  // title and id -1, so a caller can tell an empty choice from no choice.
  EXPECT_EQ(dlg.tytul, "");
  EXPECT_EQ(dlg.id, 0);
  EXPECT_FALSE(dlg.refresh);
  EXPECT_EQ(zapisy(), 0);
  EXPECT_TRUE(na_serwerze("s_wykonawca").empty());
}

}  // namespace
}  // namespace dira
