#pragma once
// Small projects of the KW and new-parcel-number tests (logic and dialogs): a few objects each,
// written as the GML import writes them.

#include <memory>
#include <string>

#include "common/json_attr.h"
#include "kit/db/store.h"
#include "model/geometria_obj.h"
#include "model/project_model.h"
#include "model/rejestr.h"
#include "support/test_support.h"

namespace dira::test {

/// Parcels of two cadastral units with their KW numbers in the forms EGiB data hold them.
class projekt_kw {
 public:
  projekt_kw() {
    auto o = kit::db::store::open(m_dir / "kw.kk5", model_projektu());
    if (!o) throw std::runtime_error("project file");
    m_db = std::move(*o);
    // The other unit comes first: a bare number must still take its own unit's court code.
    inny = dz("141202_2.0002.6", R"("numerKW":"KR1P/00000077/9")");
    d1 = dz("141201_1.0001.1", R"("numerElektronicznejKW":"WA1M/00001111/2")");
    d2 = dz("141201_1.0001.2", R"("numerKW":"12345")");
    d3 = dz("141201_1.0001.3", R"("numerElektronicznejKW":"WA1M/00001111/2")");
    d4 = dz("141201_1.0001.4", R"("numerKW_1":"WA1M/00000001/7","numerKW_2":"WA1M/00000002/4")");
    d5 = dz("141201_1.0001.5", R"("dokumentWlasnosci":"AN 1/2001")");
    d6 = dz("141201_1.0001.6", R"("numerElektronicznejKW":"WA1M/1111/9")");
    d7 = dz("141203_3.0003.7", R"("numerKW":"555")");
    b1 = obj("EGB_Budynek", R"({"idBudynku":"141201_1.0001.1.1_BUD","numerKW":"777"})");
    b2 = obj("EGB_Budynek", R"({"idBudynku":"141201_1.0001.2.1_BUD","numerKW":"WA1M/00000777/1",)"
                            R"("numerElektronicznejKW":"WA1M/00000777/1"})");
    obj("EGB_Budynek", R"({"idBudynku":"141201_1.0001.3.1_BUD"})");
    l1 = obj("EGB_LokalSamodzielny", R"({"idLokalu":"141201_1.0001.1.1_BUD.1_LOK","numerElektronicznejKW":"WA1M/00000888/5"})");
    // Saved register pages: one named exactly as a number, one with a trailing blank.
    for (const char* nazwa : {"WA1M/00001111/2", "12345 "}) {
      auto r = m_db->new_record("Dok");
      r["Typ"] = int64_t{3};
      r["Nazwa"] = std::string(nazwa);
      m_db->add("Dok", r);
    }
  }
  kit::db::store& db() { return *m_db; }
  int64_t inny = 0, d1 = 0, d2 = 0, d3 = 0, d4 = 0, d5 = 0, d6 = 0, d7 = 0, b1 = 0, b2 = 0, l1 = 0;

 private:
  int64_t obj(const std::string& typ, const std::string& attr) {
    auto r = m_db->new_record("Obj");
    r["Typ"] = typ;
    r["Attr"] = attr;
    return m_db->add("Obj", r);
  }
  int64_t dz(const std::string& idd, const std::string& kw) {
    return obj("EGB_DzialkaEwidencyjna", R"({"idDzialki":")" + idd + "\"," + kw + "}");
  }
  temp_dir m_dir;
  std::unique_ptr<kit::db::store> m_db;
};

/// The layer "Nowe" after a division of parcels 12 and 15 of precinct 141201_1.0001: four new
/// parcels with temporary identifiers (one without the precinct prefix), a parcel that was not
/// divided, and a new parcel of another layer.
class warstwa_podzialu {
 public:
  warstwa_podzialu() {
    auto o = kit::db::store::open(m_dir / "p.kk5", model_projektu());
    if (!o) throw std::runtime_error("project file");
    m_db = std::move(*o);
    x2 = dodaj("Nowe", "141201_1.0001.X2", "141201_1.0001.12", 10, 12.34);
    x1 = dodaj("Nowe", "141201_1.0001.X1", "141201_1.0001.12", 10, 10.05);
    x3 = dodaj("Nowe", "141201_1.0001.X3", "141201_1.0001.15", 0, 0);
    x4 = dodaj("Nowe", "X4", "141201_1.0001.15", 5, 5);
    dodaj("Nowe", "141201_1.0001.20", "", 5, 5);
    dodaj("Inne", "141201_1.0001.X9", "141201_1.0001.30", 5, 5);
  }
  const std::filesystem::path& folder() const { return m_dir.path(); }
  kit::db::store& db() { return *m_db; }
  int64_t x1 = 0, x2 = 0, x3 = 0, x4 = 0;

  std::string idd(int64_t id) {
    const auto r = m_db->retrieve("Obj", id, "id,attr");
    return json_txt("idDzialki", wsk(kol_json(*r, "Attr")));
  }
  /// Every column of every Obj row.
  std::string zrzut() {
    std::string kolumny = "quote(id)";
    for (const auto& t : model_projektu().tables)
      if (t.name == "Obj")
        for (const auto& c : t.columns) kolumny += "||'|'||quote(\"" + c.name + "\")";
    std::string out;
    const auto wiersze = m_db->execute_list("select " + kolumny + " from obj order by id");
    for (const auto& w : wiersze->rows) out += std::get<std::string>(w[0]) + "\n";
    return out;
  }

 private:
  int64_t dodaj(const std::string& typ, const std::string& idd, const std::string& dzielona, double a, double b) {
    auto r = m_db->new_record("Obj");
    r["Typ"] = typ;
    std::string attr = R"({"idDzialki":")" + idd + "\"";
    if (!dzielona.empty()) attr += R"(,"idDzialkiDzielonej":")" + dzielona + "\"";
    r["Attr"] = attr + "}";
    if (a > 0) {
      // A rectangle a by b (northings first, as the arrays hold them).
      ustaw_tablice_obj(r, "X", {1e20, 1, 0, a, a, 0, 0});
      ustaw_tablice_obj(r, "Y", {1e20, 1, 0, 0, b, b, 0});
    }
    return m_db->add("Obj", r);
  }
  temp_dir m_dir;
  std::unique_ptr<kit::db::store> m_db;
};

}  // namespace dira::test
