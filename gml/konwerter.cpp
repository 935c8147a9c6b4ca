#include "gml/konwerter.h"

#include <regex>

#include "gml/import_gml.h"
#include "gml/konwerter_odczyt.h"
#include "gml/konwerter_zapis.h"
#include "gml/konwerter_zmiany.h"
#include "kit/db/store.h"
#include "kit/io/files.h"
#include "model/project_model.h"

namespace dira {

namespace fs = std::filesystem;

namespace {

constexpr int64_t k_skala = 1000;

// Each step reports into its own share of the whole run.
kit::progress czesc(const kit::progress& postep, int64_t od, int64_t do_) {
  if (!postep) return {};
  return [postep, od, do_](int64_t zrobione, int64_t razem) {
    const int64_t w = razem > 0 ? od + (do_ - od) * std::min(zrobione, razem) / razem : od;
    return postep(w, k_skala);
  };
}

raport_konwersji blad(raport_konwersji r, const kit::error& e) {
  r.wynik = e.text == "cancelled" ? wynik_konwersji::przerwano : wynik_konwersji::blad;
  r.szczegoly = e.text;
  return r;
}

// Written under a temporary name and renamed when complete, so that nobody ever reads a part.
kit::result<void> zapisz_calosc(kit::db::store& db, const fs::path& plik, std::string_view where,
                                const opcje_zapisu_konwertera& o, const kit::progress& postep) {
  fs::path tmp = plik;
  tmp += ".tmp";
  auto z = zapisz_gml2021(db, tmp, where, o, postep);
  std::error_code ec;
  if (z) fs::rename(tmp, plik, ec);
  if (!z || ec) {
    fs::remove(tmp, ec);
    if (z) return std::unexpected(kit::error{"Nie można zapisać pliku " + plik.string()});
  }
  return z;
}

// The copy in the schemas' form: the converted rows, replayed into a work file, are read into a
// work project as any 2021 file is, and the GML writer writes the copy from it. The work files
// live beside the work database and go with the run.
kit::result<void> przez_projekt(kit::db::store& db, const opcje_konwersji& opcje, const opcje_zapisu_konwertera& oz,
                                const kit::progress& postep, raport_konwersji& r) {
  fs::path robocza = r.file_db, projekt = r.file_db;
  robocza += ".gml";
  projekt += ".kk5";
  struct sprzatanie {
    fs::path a, b;
    ~sprzatanie() {
      std::error_code ec;
      fs::remove(a, ec);
      fs::remove(b, ec);
      fs::remove(fs::path(b.string() + "-journal"), ec);
    }
  } po{robocza, projekt};
  if (auto z = zapisz_calosc(db, robocza, "1=1 order by id", oz, czesc(postep, 0, 300)); !z) return z;
  if (postep && !postep(300, 1000)) return std::unexpected(kit::error{"cancelled"});
  auto p = kit::db::store::open(projekt, model_projektu());
  if (!p) return std::unexpected(p.error());
  ustawienia_importu u;
  u.katalog_tmp = opcje.sciezka_tmp;
  u.bez_redakcji = true;
  u.max_tekst = opcje.max_tekst;
  const auto w = czytaj_gml(**p, robocza, u);
  if (!w.ok) return std::unexpected(kit::error{w.komunikat});
  if (postep && !postep(600, 1000)) return std::unexpected(kit::error{"cancelled"});
  opcje_zapisu_gml o;
  o.epsg = w.epsg;
  zdarzenia_zapisu_gml z;
  int64_t pozycja = 600;
  if (postep) {
    z.postep = [&](int p, int maksimum) {
      if (maksimum > 0) pozycja = 600 + 400 * static_cast<int64_t>(p) / maksimum;
    };
    z.przerwij = [&] { return !postep(pozycja, 1000); };
  }
  r.zapis = zapisz_gml(**p, *opcje.schemat, opcje.plik_wy, o, z);
  switch (r.zapis.blad) {
    case blad_zapisu_gml::brak: return {};
    case blad_zapisu_gml::przerwano: return std::unexpected(kit::error{"cancelled"});
    case blad_zapisu_gml::brak_obiektow:
      return std::unexpected(kit::error{"Plik nie zawiera obiektów EGiB, GESUT ani BDOT500 - kopia nie została zapisana."});
    default:
      return std::unexpected(
          kit::error{"Nie można zapisać pliku " + opcje.plik_wy.string() + ": " + r.zapis.szczegoly});
  }
}

raport_konwersji przebieg(const opcje_konwersji& opcje, const tabele_konwersji& tabele, const kit::progress& postep,
                          raport_konwersji r) {
  kit::db::open_options oo;
  oo.exclusive = true;
  oo.cache_kib = 40000;
  auto otwarta = kit::db::store::open(r.file_db, model_obj1521(), oo);
  if (!otwarta) {
    r.wynik = wynik_konwersji::brak_dostepu_do_bazy;
    r.szczegoly = otwarta.error().text;
    return r;
  }
  auto& db = **otwarta;
  kit::db::sync_guard sync(db);
  if (auto n = konwersja(opcje.plik_gml, db, r.link_urn, czesc(postep, 0, 600), opcje.max_tekst); !n) return blad(r, n.error());
  if (auto z = zmiany2(db, tabele, opcje.reczny, czesc(postep, 600, 800)); !z) return blad(r, z.error());
  if (!usun_klasy_pomijane(db)) return blad(r, {db.db().last_error()});
  const auto t0 = std::chrono::steady_clock::now();
  const opcje_zapisu_konwertera oz{opcje.reczny, r.link_urn};
  if (opcje.schemat) {
    if (auto z = przez_projekt(db, opcje, oz, czesc(postep, 800, 1000), r); !z) return blad(r, z.error());
  } else if (auto z = zapisz_calosc(db, opcje.plik_wy, "1=1 order by id", oz, czesc(postep, 800, 1000)); !z) {
    return blad(r, z.error());
  }
  if (opcje.reczny) {
    fs::path tylko = opcje.plik_wy;
    tylko += "_";
    if (auto z = zapisz_calosc(db, tylko, "tag=1 order by id", oz, {}); !z) return blad(r, z.error());
  }
  r.czas_zapisu = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
  r.wynik = wynik_konwersji::skonwertowano;
  return r;
}

bool ta_sama_sciezka(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (fs::exists(b, ec)) return fs::equivalent(a, b, ec);
  return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

}  // namespace

bool plik_wolny(const fs::path& plik) {
  std::error_code ec;
  return !fs::exists(plik, ec) || !kit::io::file_in_use(plik);
}

void usun_wolne_bazy(const fs::path& folder) {
  // Only names of our own making: the folder is the user's and may hold other ".con" files.
  static const std::regex wzor(R"(tmp[0-9]+\.con(-journal)?)");
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    if (!e.is_regular_file(ec) || !std::regex_match(e.path().filename().string(), wzor)) continue;
    if (plik_wolny(e.path())) fs::remove(e.path(), ec);
  }
}

fs::path wolna_baza(const fs::path& folder) {
  for (int n = 1;; ++n) {
    fs::path p = folder / ("tmp" + std::to_string(n) + ".con");
    if (plik_wolny(p)) return p;
  }
}

raport_konwersji konwertuj(const opcje_konwersji& opcje, const tabele_konwersji& tabele, const kit::progress& postep) {
  raport_konwersji r;
  r.link_urn = opcje.link_urn;
  std::error_code ec;
  if (!fs::is_regular_file(opcje.plik_gml, ec)) {
    r.wynik = wynik_konwersji::brak_pliku_gml;
    return r;
  }
  const fs::path folder_wy = opcje.plik_wy.parent_path().empty() ? fs::path(".") : opcje.plik_wy.parent_path();
  if (!fs::is_directory(folder_wy, ec)) {
    r.wynik = wynik_konwersji::brak_katalogu;
    return r;
  }
  if (ta_sama_sciezka(opcje.plik_gml, opcje.plik_wy)) {
    r.wynik = wynik_konwersji::wyjscie_to_wejscie;
    return r;
  }
  if (fs::exists(opcje.plik_wy, ec)) {
    if (!plik_wolny(opcje.plik_wy)) {
      r.wynik = wynik_konwersji::wyjscie_zajete;
      return r;
    }
    // A stale copy of an earlier run must not pass for this run's result.
    fs::remove(opcje.plik_wy, ec);
  }
  usun_wolne_bazy(opcje.sciezka_tmp);
  r.file_db = wolna_baza(opcje.sciezka_tmp);
  r = przebieg(opcje, tabele, postep, std::move(r));
  usun_wolne_bazy(opcje.sciezka_tmp);
  return r;
}

}  // namespace dira
