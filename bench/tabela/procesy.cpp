// The program's runs that bench/tabela/tabela.py times as whole processes beside the tools they
// are compared with, one run per process (its wall clock and peak memory are the process's):
//   bench_procesy import FILE.gml PROJECT.kk5        the GML import as the batch run makes it
//   bench_procesy import FILE.gml - CONNINFO SCHEMA  the same into a served project (made when missing)
//   bench_procesy expat FILE.gml                     a bare expat pass over the file (the floor)
//   bench_procesy eksport_gml PROJECT.kk5 OUT.gml    the GML export of the whole project
//   bench_procesy laczenie PROJECT.kk5               merging by KW number (one KW per three parcels
//                                                    in the file's order), every group stored
//   bench_procesy rcn FOLDER N                       a price-register working file of N transactions
//   bench_procesy zakladka_rcn FOLDER                the tab "Rejestr Cen Nieruchomości" over it
//   bench_procesy logowanie HOME                     a remembered login of Admin for batch runs
//   bench_procesy usun_schemat CONNINFO SCHEMA       a served project dropped
// Runs that time a part of themselves (the import: without opening or making the project) print
// "sekundy <s>" and their counts on standard output; every run ends with exit code 0, or 1 and the reason on standard error.
#include <QApplication>
#include <expat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/mapa_glowna.h"
#include "bench/wspolne/transakcje_generowane.h"
#include "bench/wspolne/wsad_procesu.h"
#include "common/kontekst.h"
#include "common/konwersje.h"
#include "gml/gml_zapis.h"
#include "gml/import_gml.h"
#include "kit/db/connection.h"
#include "kit/db/schema.h"
#include "kit/db/store.h"
#include "kit/memtable/table.h"
#include "model/project_model.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "model/xsd_schema.h"
#include "price_register/plik_rcn.h"
#include "price_register/ui/rcw_new_frame.h"
#include "price_register/zapis_transakcji.h"
#include "topology/laczenie_auto.h"

namespace {

namespace fs = std::filesystem;
using zegar = std::chrono::steady_clock;

int blad(const std::string& t) {
  std::fprintf(stderr, "%s\n", t.c_str());
  return 1;
}

double od(zegar::time_point t0) { return std::chrono::duration<double>(zegar::now() - t0).count(); }

// The batch run's import: the label rules and the map's redaction of the shell, no symbol
// definitions (a fresh account server has none).
int import(const fs::path& gml, const std::string& projekt, const char* conninfo, const char* schemat) {
  std::unique_ptr<kit::db::store> db;
  dira::ustawienia_importu u;
  if (conninfo) {
    auto c = kit::db::connection::open_server(conninfo, {.schema = schemat});
    if (!c) return blad("serwer: " + c.error().text);
    if (!kit::db::ensure_schema(**c, dira::model_projektu())) return blad("schemat projektu");
    db = std::make_unique<kit::db::store>(std::move(*c), dira::model_projektu());
    u.lokalnie = false;
  } else {
    fs::remove(projekt);
    kit::db::open_options o;
    o.cache_kib = 40000;
    auto s = kit::db::store::open(projekt, dira::model_projektu(), o);
    if (!s) return blad("projekt: " + s.error().text);
    db = std::move(*s);
  }
  u.katalog_tmp = fs::path(projekt).parent_path();
  u.etykieta_obj_ustal = dira::etykiety_importu({});
  dira::mapa_importu_glowna mapa("");
  u.mapa = &mapa;
  const auto t0 = zegar::now();
  const auto w = dira::czytaj_gml(*db, gml, u);
  std::printf("sekundy %.3f obiekty %d\n", od(t0), w.ile);
  return w.ok ? 0 : blad(w.komunikat);
}

int expat(const fs::path& gml) {
  XML_Parser p = XML_ParserCreate(nullptr);
  long elementy = 0;
  XML_SetUserData(p, &elementy);
  XML_SetStartElementHandler(p, [](void* d, const XML_Char*, const XML_Char**) { ++*static_cast<long*>(d); });
  std::ifstream in(gml, std::ios::binary);
  std::vector<char> buf(1 << 16);
  bool ok = static_cast<bool>(in);
  while (ok && in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    ok = XML_Parse(p, buf.data(), static_cast<int>(in.gcount()), in.eof()) == XML_STATUS_OK;
  }
  XML_ParserFree(p);
  return ok && elementy > 0 ? 0 : blad("expat");
}

int eksport_gml(const fs::path& projekt, const fs::path& wynik) {
  // The page cache the export window's connection has.
  auto db = kit::db::store::open(projekt, dira::model_projektu(), {.create = false, .cache_kib = 40000});
  if (!db) return blad("projekt: " + db.error().text);
  kit::mem::table t;
  dira::wczytaj_all_xsd(t, "/nonexistent", fs::path(DIRA_SHARED_DIR) / "data" / "datafolder");
  const auto schemat = dira::schemat_zapisu::z_txsd(t);
  const auto w = dira::zapisz_gml(**db, schemat, wynik, {});
  if (!w.ok) return blad("eksport GML");
  std::printf("obiekty %d\n", w.obiekty);
  return 0;
}

int laczenie(const fs::path& projekt) {
  // The page cache of a project the program opens.
  auto db = kit::db::store::open(projekt, dira::model_projektu(), {.create = false, .cache_kib = 40000});
  if (!db) return blad("projekt: " + db.error().text);
  // One KW number for every three parcels in the file's order: runs of neighbours.
  std::vector<int64_t> ids;
  {
    const dira::kodek_obj kod(true);
    const auto t = (*db)->execute_list("select id from Obj where typ='EGB_DzialkaEwidencyjna' order by id");
    if (!t) return blad("działki");
    auto tx = (*db)->db().begin(kit::db::tx_kind::immediate);
    size_t n = 0;
    for (const auto& r : t->rows) {
      auto o = *(*db)->retrieve("Obj", dira::var_int(r[0]));
      auto a = dira::kol_json(o, "Attr");
      if (!a) continue;
      kod.ustaw(*a, dira::czlon_rej::numer_kw, "KW/" + std::to_string(n++ / 3));
      o["Attr"] = a->write();
      (*db)->update("Obj", o);
      ids.push_back(o.id);
    }
    if (!tx.commit()) return blad("numery KW");
  }
  dira::kontekst k;
  k.Database = db->get();
  k.schemat = &dira::kodek_obj::schemat_2021();
  const auto t0 = zegar::now();
  const auto g = dira::grupuj_po_kw(k, ids);
  const auto w = dira::polacz_grupy(k, g);
  const double s = od(t0);
  if (!w.zapisano) return blad("łączenie nie zapisane");
  std::printf("sekundy %.3f dzialki %zu grupy %zu laczone %zu\n", s, ids.size(), g.size(), w.usuniete.size());
  return 0;
}

// Transactions of two properties of two parcels each, with codes, price and a place.
int rcn(const fs::path& folder, int64_t ile) {
  fs::create_directories(folder);
  auto plik = dira::plik_rcn::otworz(folder / "db1.rcn");
  if (!plik) return blad("plik rejestru cen");
  std::vector<kit::db::record> w;
  const auto zapisz = [&] {
    const bool ok = dira::zapisz_transakcje(plik->baza(), w).has_value();
    w.clear();
    return ok;
  };
  for (int64_t i = 0; i < ile; ++i) {
    w.push_back(bench_rcn::transakcja(plik->baza(), i));
    if (w.size() == 10000 && !zapisz()) return blad("zapis transakcji");
  }
  return zapisz() ? 0 : blad("zapis transakcji");
}

int zakladka_rcn(int argc, char** argv, const fs::path& folder) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const auto t0 = zegar::now();
  dira::Trcw_new_frame z(folder, {});
  const double s = od(t0);
  std::printf("sekundy %.3f transakcje %zu\n", s, z.wiersze().size());
  return z.wiersze().empty() ? blad("pusta lista") : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  const auto jest = [&](const char* co, size_t ile) { return !a.empty() && a[0] == co && a.size() >= ile + 1; };
  if (jest("import", 2)) {
    const bool serwer = a[2] == "-" && a.size() >= 5;
    return import(a[1], a[2], serwer ? a[3].c_str() : nullptr, serwer ? a[4].c_str() : nullptr);
  }
  if (jest("expat", 1)) return expat(a[1]);
  if (jest("eksport_gml", 2)) return eksport_gml(a[1], a[2]);
  if (jest("laczenie", 1)) return laczenie(a[1]);
  if (jest("rcn", 2)) return rcn(a[1], std::atoll(a[2].c_str()));
  if (jest("zakladka_rcn", 1)) return zakladka_rcn(argc, argv, a[1]);
  if (jest("logowanie", 1)) return bench_wsad::zapamietaj_logowanie(a[1]) ? 0 : blad("logowanie");
  if (jest("usun_schemat", 2)) {
    auto c = kit::db::connection::open_server(a[1], {.schema = "public", .create = false});
    return c && (*c)->exec("DROP SCHEMA IF EXISTS " + a[2] + " CASCADE") ? 0 : blad("usun_schemat");
  }
  return blad("bench_procesy import|expat|eksport_gml|laczenie|rcn|zakladka_rcn|logowanie|usun_schemat ... (see the source's head)");
}
