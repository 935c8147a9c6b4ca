// Runs on worker threads while the main thread changes the options: a change list from the
// archive and the register export, each on a thread of its own with its own connection and the
// worker's copy of the session's context made on the main thread before they start, as the
// export's dialog makes it (the options copied, no map, no store of the main thread). Built
// with ThreadSanitizer by `make test-watki`, which must report nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "../reports/wzde_projekt.h"
#include "exchange/eksport_rejestru.h"
#include "kit/json/iso8601.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"
#include "reports/opcje_wpisy.h"
#include "reports/wzde_archiwum.h"
#include "reports/wzde_grupy.h"
#include "reports/wzde_podzial.h"
#include "support/test_support.h"

namespace {

using namespace dira;

class watki : public test::wzde_projekt {
 protected:
  std::unique_ptr<kit::db::store> polaczenie(const std::string& plik) {
    auto s = kit::db::store::open(m_dir / plik, model_projektu());
    EXPECT_TRUE(s.has_value());
    return s ? std::move(*s) : nullptr;
  }
};

TEST_F(watki, a_change_list_and_an_export_run_while_the_main_thread_changes_options) {
  // The run's own options, read on the main thread as the dialog reads them.
  ASSERT_TRUE(opcje_sesji().ustaw_str(miejsce_opcji::projekt, "rap_wzde_arch_data_od", "20240101T000000"));
  const opcje_wzde_arch o = czytaj_opcje_wzde_arch(opcje_sesji(), kit::json::now_local());
  // The session-like context of the fixture: the shell's option stores, the test's map.
  ASSERT_EQ(m_k.opcje, &opcje_sesji());
  const kontekst_watku dla_wykazu(m_k);
  // The export reads a copy of the project: the list writes its temporary objects meanwhile,
  // and SQLite's file lock is not what this test is about.
  std::filesystem::copy_file(m_dir / "p.kk5", m_dir / "kopia.kk5");
  auto db_wykazu = polaczenie("p.kk5");
  auto db_eksportu = polaczenie("kopia.kk5");
  ASSERT_TRUE(db_wykazu && db_eksportu);
  const kontekst k_wykazu = dla_wykazu.w_polaczeniu(*db_wykazu);
  // The register export's task as its dialog makes it from the session's context.
  const zadanie_eksportu_rejestru z =
      zadanie_rejestru(m_k, m_dir.path(), format_eksportu::dbf, strona_kodowa_dbf::plk852);

  std::atomic<int> skonczone{0};
  kit::result<void> wykaz = kit::result<void>{};
  int wykazow = -1;
  std::thread t1([&] {
    stan_raportu s;
    opcje_powiazan p;
    p.czulosc = o.czulosc;
    kroki_wzde_arch kroki;
    kroki.szukaj_powiazan = [&] { szukaj_powiazan(k_wykazu, s.trap, s.trap2, p); };
    kroki.drukuj = [&] { wykazow = static_cast<int>(s.trap.record_count()); };
    wykaz = wzde_archiwum(k_wykazu, s, o, {}, kroki);
    ++skonczone;
  });
  wynik_eksportu_rejestru eksport;
  std::thread t2([&] {
    const std::atomic<bool> stop{false};
    eksport = eksportuj_rejestr(*db_eksportu, z, stop);
    ++skonczone;
  });
  // Meanwhile the user changes options: the shell's caches change in one batch of its store
  // (the file the runs read is written once, at its end), over and over until both runs end.
  opcje_sesji().razem(miejsce_opcji::projekt, [&] {
    for (int i = 0; skonczone.load() < 2; ++i) {
      opcje_sesji().ustaw_str(miejsce_opcji::projekt, opc::rap_wzde_arch_data_od.klucz(), "2023010" + std::to_string(i % 9 + 1) + "T000000");
      opcje_sesji().ustaw_int(miejsce_opcji::projekt, opc::rap_prot_ust_lp.klucz(), i);
      opcje_sesji().ustaw_int(miejsce_opcji::projekt, opc::rap_wzde_przejsc.klucz(), (i % 2 == 0) ? 1 : 0);
      opcje_sesji().ustaw_str(miejsce_opcji::projekt, opc::teryt.klucz(), std::to_string(1400 + i % 99));
    }
  });
  t1.join();
  t2.join();

  EXPECT_TRUE(wykaz) << (wykaz ? "" : wykaz.error().text);
  EXPECT_GT(wykazow, 0) << "the lists were made";
  EXPECT_EQ(eksport.blad, blad_eksportu::brak) << eksport.szczegoly;
  EXPECT_TRUE(std::filesystem::exists(m_dir.path() / "dzialki.dbf"));
  EXPECT_EQ(dla_wykazu.opcje()->czytaj(opc::rap_wzde_arch_data_od), "20240101T000000") << "the runs' copy stayed as made";
  EXPECT_EQ(z.ustawienia.opcje()->czytaj(opc::rap_wzde_arch_data_od), "20240101T000000");
}

// The lists of changes for divisions: their land uses are paired by a task over copies of the
// report tables on its own connection while the caller waits - here changing options the whole
// time, as the shell's queued calls may - and the copies come back when it ends.
TEST_F(watki, the_land_uses_of_a_division_run_as_a_task_while_the_caller_waits) {
  test::write_file(m_dir / "stan.txt", "[" + std::string(prefiks) + "6]\n6/1=6000;R;;V;6000\n6/2=4000;R;;V;4000\n[" +
                                           std::string(prefiks) + "9]\n9/1,10000,Ł,,V,10000\n");
  stan_raportu s;
  opcje_wzde_podzial o;
  o.zakres = 3;
  o.plik = (m_dir / "stan.txt").string();
  std::atomic<bool> koniec{false};
  std::atomic<int> kroki{0};
  przebieg_wzde p;
  p.uzytki.krok = [&] { ++kroki; };
  p.uzytki.koniec = [&] { koniec = true; };
  p.uzytki.czekaj = [&] {
    opcje_sesji().razem(miejsce_opcji::projekt, [&] {
      for (int i = 0; !koniec.load(); ++i) opcje_sesji().ustaw_int(miejsce_opcji::projekt, opc::rap_prot_ust_lp.klucz(), i);
    });
  };
  ASSERT_TRUE(wzde_podzial(m_k, s, o, {}, 0, p).has_value());
  EXPECT_EQ(s.trap.record_count(), 2);
  std::string nowe;
  for (s.trap2.first(); !s.trap2.eof(); s.trap2.next()) nowe += s.trap2.as_text("nr_dz") + ":" + s.trap2.as_text("pew2") + " ";
  EXPECT_EQ(nowe, "6/1:0.6000 6/2:0.4000 9/1:1.0000 ");
}

}  // namespace
