// The survey works' register of one account with 10,000 works (DIRA_BENCH_PRACE), beside another
// account's 10,000: BM_org_roboty is the list call the tab "Prace" makes ("org_roboty", through
// the in-process client: the server's query and its JSON); BM_lista_prac also reads the answer
// into the tab's table. Goal: under 300 ms for the list call.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "documents/prace.h"
#include "kit/db/rest.h"
#include "kit/db/server.h"
#include "kit/db/store.h"
#include "model/project_model.h"
#include "server/konta.h"

namespace {

namespace fs = std::filesystem;
using namespace dira;

int64_t ile() {
  const char* n = std::getenv("DIRA_BENCH_PRACE");
  return n ? std::atoll(n) : 10'000;
}

struct rejestr {
  fs::path dir = fs::temp_directory_path() / ("dira_bench_prace_" + std::to_string(getpid()));
  kit::db::service_registry uslugi;
  std::unique_ptr<kit::db::rest_client> klient;

  rejestr() {
    fs::create_directories(dir);
    const ustawienia_kont u{kit::db::hash_password("poczatek1", 1000), {}, false};
    {
      auto s = kit::db::store::open(dir / "konta.db", model_serwera());
      if (!s || !przygotuj_konta(**s, u)) std::abort();
      auto& b = **s;
      for (const char* login : {"jan", "ewa"}) {
        auto a = b.new_record("AuthUser");
        a["LogonName"] = std::string(login);
        a["PasswordHashHexa"] = kit::db::hash_password("Haslo-konta1", 1000);
        const int64_t user = b.add("AuthUser", a);
        auto batch = b.start_batch("Robota", 32768);
        for (int64_t i = 1; i <= ile(); ++i) {
          auto r = b.new_record("Robota");
          r["MainUser"] = user;
          r["NumerRoboty"] = "PG/" + std::to_string(i) + "/2026";
          r["NrZgloszenia"] = "GK.6640." + std::to_string(i) + ".2026";
          r["Rodzaj"] = std::string("wznowienie znaków granicznych");
          r["OpisRoboty"] = std::string("Wznowienie znaków granicznych działki ewidencyjnej\nw obrębie Dąbrowa");
          r["Status"] = std::string("w realizacji");
          r["DataRozpoczecia"] = kit::date_time{46000.0 + static_cast<double>(i % 300)};
          r["Kierownik"] = std::string("Jan Kowalski");
          r["Wykonawca"] = std::string("Biuro Geodezyjne");
          r["Zleceniodawca"] = std::string("Anna Nowak");
          r["Powiat"] = std::string("warszawski zachodni");
          r["Gmina"] = std::string("Leszno");
          r["Obreb"] = std::string("Wilkowa Wieś");
          r["Dzialki"] = std::to_string(i % 400) + "/" + std::to_string(i % 7 + 1);
          r["Teryt"] = std::string("143206_2.0021");
          r["Wojewodztwo"] = std::string("mazowieckie");
          r["UserData"] = std::string(R"({"a":[1,2,3]})");
          batch.add(r);
        }
        if (!batch.send()) std::abort();
      }
    }
    dodaj_uslugi_serwera(uslugi, u);
    klient = kit::db::make_inprocess(dir / "konta.db", model_serwera(), uslugi, true);
    if (!klient || !klient->sign_in("jan", "Haslo-konta1")) std::abort();
  }
  ~rejestr() {
    klient.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

rejestr& r() {
  static rejestr rej;
  return rej;
}

void BM_org_roboty(benchmark::State& state) {
  auto& rej = r();
  size_t bajty = 0;
  for (auto _ : state) {
    const auto w = rej.klient->get("org_roboty", {{"F", std::string(pola_prac)}});
    if (w.status != 200) state.SkipWithError("org_roboty");
    bajty = w.body.size();
  }
  state.counters["kB"] = static_cast<double>(bajty) / 1024.0;
}
BENCHMARK(BM_org_roboty)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_lista_prac(benchmark::State& state) {
  auto& rej = r();
  int wiersze = 0;
  for (auto _ : state) {
    kit::mem::table t;
    if (!zaladuj_prace(rej.klient.get(), t)) state.SkipWithError("prace_list");
    wiersze = t.record_count();
  }
  state.counters["prace"] = wiersze;
}
BENCHMARK(BM_lista_prac)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
