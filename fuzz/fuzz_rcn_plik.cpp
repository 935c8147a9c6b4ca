// The price register's working file: any bytes chosen as a file to open ("Otwórz plik z bazą
// danych RCN") are refused with a message or become the transactions of the working file, and
// its transaction list is read, never crashing. `fuzz_rcn_plik --ziarno FILE` writes a small
// working file of two transactions, a seed.
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "fuzz/wejscie.h"
#include "kit/db/store.h"
#include "price_register/lista_transakcji.h"
#include "price_register/plik_rcn.h"
#include "price_register/zapis_transakcji.h"

namespace {

int ziarno(const char* plik) {
  auto s = kit::db::store::open(plik, dira::model_rcn_pliku(), {.page_size = 512});
  if (!s) return 1;
  std::vector<kit::db::record> t;
  for (int i = 0; i < 2; ++i) {
    auto r = (*s)->new_record("ObjRCN");
    r["TId"] = "T" + std::to_string(i + 1);
    r["Teryt"] = std::string("146501_1.0001");
    r["Data"] = kit::date_time{45000.0 + i};
    r["Attr"] = std::string(R"({"rr":"1","rt":"2","sk":"1","cena":125000.5,"dz":[{"idd":"146501_1.0001.12","pp":1500}]})");
    r["X"] = 500000.0 + i;
    r["Y"] = 600000.0;
    t.push_back(std::move(r));
  }
  return dira::zapisz_transakcje(**s, t) ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc == 3 && std::strcmp(argv[1], "--ziarno") == 0) return ziarno(argv[2]);
  const std::string bajty = dira::fuzz::wejscie();
  const dira::fuzz::plik_wejscia wybrany(bajty, ".rcn");
  const auto folder = std::filesystem::temp_directory_path() / ("dira_fuzz_rcn_" + std::to_string(::getpid()));
  struct sprzatanie {
    std::filesystem::path f;
    ~sprzatanie() {
      std::error_code ec;
      std::filesystem::remove_all(f, ec);
    }
  } const po_sobie{folder};
  std::filesystem::create_directories(folder);
  auto plik = dira::plik_rcn::otworz(folder / "db1.rcn");
  if (!plik) return 0;
  (void)plik->wczytaj_kopie(wybrany.sciezka());
  (void)dira::lista_transakcji(plik->baza());
  return 0;
}
