// What an import writes, pinned: generated files of each model are imported (with the label
// rules and the redaction, then the same file once more on top) and every row of Obj,
// ObjKarto and ArchObj, the project's indexes and their consistency are compared with a
// golden dump. Work on the import's speed must leave this file as it is.
//
// DIRA_ZRZUT_ZAPISZ=1 writes the dump anew (only when the import's content is meant to change).

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "gml/redakcja_mapy.h"
#include "import_fixture.h"
#include "kit/json/doc.h"
#include "kit/utf8.h"
#include "model/etykiety_reguly.h"
#include "model/import_mapa.h"

namespace dira::test {
namespace {

const std::filesystem::path zloty_plik = std::filesystem::path(DIRA_SOURCE_DIR) / "tests/data/gml/zrzut_importu.txt";

struct redakcja_bez_serwera : mapa_importu {
  bool redakcja_mapy(kit::db::store& db, double skala, int dodi, int ob_id, const kodek_obj& schemat) override {
    ustawienia_redakcji u;
    u.skala_mapy = skala;
    u.dodi = dodi;
    u.ob_id = ob_id;
    u.schemat = &schemat;
    return dira::redakcja_mapy(db, u).ok;
  }
  void odswiez_po_imporcie() override {}
};

ustawienia_importu ustawienia(mapa_importu& mapa) {
  ustawienia_importu u;
  u.mapa = &mapa;
  u.etykieta_obj_ustal = [](std::string_view gml_id, std::string_view klasa, std::string_view kod,
                            std::string_view attr, kit::mem::table* rzedne, etykieta_rekord& r) {
    const auto doc = kit::json::doc::parse(attr);
    pola_etykiety e{r.etykieta, r.size, r.kolor};
    etykieta_obj_ustal({}, gml_id, klasa, kod, doc ? &*doc : nullptr, rzedne, e);
    r = {e.etykieta, e.size, e.kolor};
  };
  return u;
}

// FNV-1a: the dump keeps a digest per class, so a difference names the class it is in.
struct skrot {
  uint64_t h = 1469598103934665603ull;
  void dodaj(std::string_view s) {
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    h = (h ^ 0xFF) * 1099511628211ull;
  }
};

std::string hex(uint64_t v) {
  char b[17];
  std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(v));
  return b;
}

/// Every row of the table but its time stamps, in ID order, per value of grupa: "rows digest".
std::map<std::string, std::string> wiersze(kit::db::store& db, const std::string& tabela, const std::string& grupa) {
  auto r = db.execute_list("select * from " + tabela + " order by ID");
  std::map<std::string, std::pair<int, skrot>> g;
  if (!r) return {{"<błąd>", db.db().last_error()}};
  int kol_grupy = -1;
  for (size_t i = 0; i < r->names.size(); ++i)
    if (kit::same_name(r->names[i], grupa)) kol_grupy = static_cast<int>(i);
  for (const auto& row : r->rows) {
    auto& [ile, s] = g[kol_grupy < 0 ? std::string() : kit::to_text(row[static_cast<size_t>(kol_grupy)])];
    ++ile;
    for (size_t i = 0; i < row.size(); ++i) {
      if (kit::same_name(r->names[i], "Created") || kit::same_name(r->names[i], "Time")) continue;
      if (const auto* b = std::get_if<kit::blob>(&row[i])) {
        std::string h;
        for (std::byte x : *b) h += hex(static_cast<uint64_t>(x)).substr(14);
        s.dodaj(h);
      } else {
        s.dodaj(row[i].index() == 0 ? std::string("<null>") : kit::to_text(row[i]));
      }
    }
  }
  std::map<std::string, std::string> out;
  for (const auto& [k, v] : g) out[tabela + " " + (k.empty() ? "-" : k)] = std::to_string(v.first) + " " + hex(v.second.h);
  return out;
}

std::string zrzut(projekt_testowy& p) {
  std::string out;
  for (const auto& [tabela, grupa] : {std::pair{"Obj", "Typ"}, {"ObjKarto", "Kod"}, {"ArchObj", "Typ"}})
    for (const auto& [k, v] : wiersze(p.db(), tabela, grupa)) out += k + " " + v + "\n";
  auto ix = p.db().execute_list("select name, sql from sqlite_master where type='index' and sql is not null order by name");
  if (ix)
    for (const auto& row : ix->rows) out += "index " + kit::to_text(row[1]) + "\n";
  out += "integrity " + p.tekst("pragma integrity_check") + "\n";
  return out;
}

TEST(ZlotyZrzut, ImportOfGeneratedFilesWritesTheSameRows) {
  if (test::baza_testow_na_serwerze()) GTEST_SKIP() << "the dump holds SQLite's own index texts and integrity check";
  struct przypadek {
    const char* model;
    int dzialki;
    const char* opcje;
  };
  const przypadek przypadki[] = {
      {"egib2021", 40, ""}, {"mixed2021", 20, ""}, {"egib2015", 30, "--labels"}, {"mixed2015", 15, "--labels"}};
  temp_dir pliki;
  std::string wynik;
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.model);
    const auto gml = generuj_gml(pliki.path(), c.model, c.dzialki, 2178, c.opcje);
    if (gml.empty()) GTEST_SKIP() << "python3 or gen_gml.py missing";
    projekt_testowy p;
    redakcja_bez_serwera mapa;
    auto u = ustawienia(mapa);
    const auto pierwszy = p.importuj(gml, u);
    ASSERT_TRUE(pierwszy.ok) << pierwszy.komunikat;
    // The same file again, as a differential import: every feature meets its stored row.
    u.roznicowy = true;
    const auto drugi = p.importuj(gml, u);
    ASSERT_TRUE(drugi.ok) << drugi.komunikat;
    std::map<int, int> statusy;
    for (const auto& l : drugi.troz) ++statusy[l.status];
    wynik += std::string("# ") + c.model + " " + std::to_string(c.dzialki) + " features " +
             std::to_string(pierwszy.ile) + " ids " + std::to_string(pierwszy.id_first) + "-" +
             std::to_string(pierwszy.id_last) + " again " + std::to_string(drugi.ile) + " ids " +
             std::to_string(drugi.id_first) + "-" + std::to_string(drugi.id_last) + " status";
    for (const auto& [s, n] : statusy) wynik += " " + std::to_string(s) + ":" + std::to_string(n);
    wynik += "\n" + zrzut(p);
  }
  if (const char* z = std::getenv("DIRA_ZRZUT_ZAPISZ"); z && std::string(z) == "1") {
    write_file(zloty_plik, wynik);
    GTEST_SKIP() << "written " << zloty_plik;
  }
  const std::string zloty = read_file(zloty_plik);
  ASSERT_FALSE(zloty.empty()) << zloty_plik;
  EXPECT_EQ(wynik, zloty);
}

}  // namespace
}  // namespace dira::test
