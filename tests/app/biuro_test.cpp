// The surveyor's steps of the office that tests/biuro/biuro.sh sets up as the README says: the
// office's local project before it is served, then, as the role "jan" on his computer (the
// README's serwer.ini beside the program, his password in ~/.pgpass), the served project
// opened, a GML file imported into it and a parcel edited. Run by that script only (DIRA_BIURO:
// the program's folder); they skip elsewhere.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "app/import_gml.h"
#include "app/projekt.h"
#include "app/ustawienia.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "common/session.h"
#include "editor/edycja_obiektu.h"
#include "editor/zapis_obiektu.h"
#include "gml/import_gml.h"
#include "kit/json/doc.h"
#include "kit/memtable/table.h"
#include "model/xsd_schema.h"
#include "support/test_support.h"

namespace dira {
namespace {

std::filesystem::path folder_biura() {
  const char* b = std::getenv("DIRA_BIURO");
  return b ? std::filesystem::path(b) : std::filesystem::path();
}

TEST(Biuro, ProjektLokalny) {
  const auto biuro = folder_biura();
  if (biuro.empty()) GTEST_SKIP() << "a step of tests/biuro/biuro.sh";
  const auto w = import_gml_do_projektu(test::shared_data("gml/county-2015/poprawiony.gml"), biuro, "projekt", {});
  ASSERT_TRUE(w.ok) << w.komunikat;
}

TEST(Biuro, JanImportujeIEdytuje) {
  const auto biuro = folder_biura();
  if (biuro.empty()) GTEST_SKIP() << "a step of tests/biuro/biuro.sh";
  const auto plik = std::getenv("DIRA_BIURO_GML");
  ASSERT_TRUE(plik);
  const auto u = czytaj_ustawienia(biuro / "program", biuro / "jan_dane", true);
  const auto serwer = serwer_projektu(u);
  ASSERT_TRUE(serwer) << "[Serwer_dodi] of serwer.ini beside the program";
  projekt p;
  ASSERT_EQ(p.db_open(*serwer, ""), wynik_otwarcia::otwarty) << "the password of ~/.pgpass";
  const auto w = wczytaj_gml(p, {.plik = plik}, {});
  ASSERT_TRUE(w.ok) << w.komunikat;

  // A parcel's remark written by the object editor's save.
  auto& db = *p.Database();
  kit::mem::table txsd;
  wczytaj_all_xsd(txsd, biuro / "jan_dane", test::shared_data("datafolder"));
  kontekst_edycji k{db, txsd};
  k.schemat = &kodek(session());
  const auto id = db.one_field_value("Obj", "ID", "Typ=? order by ID", {std::string("EGB_DzialkaEwidencyjna")});
  ASSERT_TRUE(id && std::holds_alternative<int64_t>(*id));
  auto s = otworz_obiekt(k, std::get<int64_t>(*id));
  bool jest = false;
  for (auto& r : s.wiersze)
    if (r.nazwa == "dodatkoweInformacje") r.wartosc = "zmiana od Jana", jest = true;
  ASSERT_TRUE(jest);
  const auto z = zapisz_ob(k, s, {});
  ASSERT_TRUE(z.ok) << z.szczegoly;

  // What the other GIS programs are to list: the classes with shapes, and all objects.
  std::ofstream out(biuro / "klasy.txt");
  const auto t = db.execute_list("select Typ, count(*) from Obj group by Typ having max(length(X)) > 20 order by Typ");
  ASSERT_TRUE(t) << db.db().last_error();
  for (const auto& r : t->rows) out << kit::to_text(r[0]) << " " << kit::to_text(r[1]) << "\n";
  const auto razem = db.execute_list("select count(*) from Obj");
  ASSERT_TRUE(razem && !razem->rows.empty());
  out << "Obj " << kit::to_text(razem->rows[0][0]) << "\n";
  out << "zmiana " << std::get<int64_t>(*id) << "\n";
}

}  // namespace
}  // namespace dira
