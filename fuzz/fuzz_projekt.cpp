// Another surveyor's project file read beside the open one (a comparison's project B): any bytes
// as a project file are refused with a message or read whole by the comparison, never crashing
// and never changed. `fuzz_projekt --ziarno FILE` writes a small project, a seed.
#include <cstdlib>
#include <cstring>

#include "exchange/porownanie_projektow.h"
#include "fuzz/wejscie.h"
#include "kit/db/array_codec.h"
#include "kit/db/store.h"
#include "kit/io/files.h"
#include "model/drugi_projekt.h"
#include "model/project_model.h"

namespace {

int ziarno(const char* plik) {
  auto s = kit::db::store::open(plik, dira::model_projektu(), {.page_size = 512});
  if (!s) return 1;
  auto& db = **s;
  struct wiersz {
    const char *typ, *gml_id, *attr, *links;
    std::vector<double> x, y;
  };
  const wiersz wiersze[] = {
      {"EGB_DzialkaEwidencyjna", "PL.1", R"({"idDzialki":"146501_1.0001.12","poleEwidencyjne":"0.1500"})",
       R"({"JRG2":["PL.2"]})", {1e20, 1, 100, 200, 100, 100}, {1e20, 1, 50, 50, 100, 50}},
      {"EGB_JednostkaRejestrowaGruntow", "PL.2", R"({"idJednostkiRejestrowej":"G1"})", "", {}, {}},
      {"EGB_PunktGraniczny", "PL.3", R"({"idPunktu":"P1"})", "", {1e20, 0, 100}, {1e20, 0, 50}},
  };
  for (const auto& w : wiersze) {
    auto r = db.new_record("Obj");
    r["Typ"] = std::string(w.typ);
    r["GML_Id"] = std::string(w.gml_id);
    r["Attr"] = std::string(w.attr);
    if (*w.links) r["Links"] = std::string(w.links);
    if (!w.x.empty()) {
      r["X"] = kit::db::encode(w.x);
      r["Y"] = kit::db::encode(w.y);
    }
    if (db.add("Obj", r) <= 0) return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc == 3 && std::strcmp(argv[1], "--ziarno") == 0) return ziarno(argv[2]);
  const std::string bajty = dira::fuzz::wejscie();
  const dira::fuzz::plik_wejscia plik(bajty, ".kk5");
  auto b = dira::otworz_drugi_projekt(plik.sciezka());
  if (!b) return 0;
  auto a = kit::db::store::open(":memory:", dira::model_projektu());
  if (!a) return 0;
  dira::kontekst k;
  k.Database = a->get();
  (void)dira::porownaj_projekty(k, **b, {}, "A", "B");
  b->reset();
  // Only read: the file is as it came.
  if (kit::io::read_file_bytes(plik.sciezka()) != std::optional<std::string>(bajty)) std::abort();
  return 0;
}
