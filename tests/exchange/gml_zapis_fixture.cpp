/*
 * Builds small projects for GML export checks and reads back what the writer produced. Objects get
 * into a project's store either one by one, from hand-made geometry arrays and attribute JSON, or
 * through the GML import; the export then reads that same store. Each project keeps its store and
 * its text export in its own temporary folder, while the schema is shared by all projects in the
 * process.
 */
#include "gml_zapis_fixture.h"

#include "gml/import_gml.h"
#include "kit/db/array_codec.h"
#include "kit/io/process.h"
#include "kit/json/doc.h"
#include "kit/memtable/table.h"
#include "model/obj_geometry.h"
#include "model/project_model.h"
#include "model/xsd_schema.h"

namespace dira::test {

namespace fs = std::filesystem;

const schemat_zapisu& schemat_2021() {
  // Built on the first call only; the table is a local of the lambda, so just the finished schema
  // outlives it.
  static const schemat_zapisu s = [] {
    kit::mem::table t;
    wczytaj_all_xsd(t, "/nonexistent", shared_data("datafolder"));
    return schemat_zapisu::z_txsd(t);
  }();
  return s;
}

// Each ring starts with a marker and a code, 1 for the first ring and 9 for later ones, put in
// both arrays to keep their indexes aligned. A ring of 5 points thus takes 7 entries in X and 7 in
// Y. Rings are not closed here: the caller repeats the first point.
tablice wielokat(const std::vector<std::vector<std::pair<double, double>>>& ringi) {
  tablice t;
  for (size_t r = 0; r < ringi.size(); ++r) {
    t.X.insert(t.X.end(), {geom_marker, r == 0 ? 1.0 : 9.0});
    t.Y.insert(t.Y.end(), {geom_marker, r == 0 ? 1.0 : 9.0});
    for (auto [x, y] : ringi[r]) t.X.push_back(x), t.Y.push_back(y);
  }
  return t;
}

tablice punkt(double x, double y) { return {{geom_marker, 0, x}, {geom_marker, 0, y}}; }

tablice linia(const std::vector<std::pair<double, double>>& punkty) {
  tablice t{{geom_marker, 2}, {geom_marker, 2}};
  for (auto [x, y] : punkty) t.X.push_back(x), t.Y.push_back(y);
  return t;
}

projekt_gml::projekt_gml() {
  auto s = kit::db::store::open(m_dir / "projekt.kk5", model_projektu());
  if (s) m_db = std::move(*s);
}

int64_t projekt_gml::dodaj(const obiekt_testowy& o) {
  auto r = m_db->new_record(o.tabela);
  r["Typ"] = o.typ;
  if (!o.gml_id.empty()) r["GML_Id"] = o.gml_id;
  if (!o.attr.empty()) r["Attr"] = o.attr;
  if (!o.links.empty()) r["Links"] = o.links;
  // X alone decides whether geometry is stored, so a filled Y with an empty X is ignored.
  if (!o.geometria.X.empty()) {
    r["X"] = kit::db::encode(std::span<const double>(o.geometria.X));
    r["Y"] = kit::db::encode(std::span<const double>(o.geometria.Y));
  }
  r["Angle"] = o.angle;
  r["zGML"] = int64_t{o.zgml};
  r["Align"] = int64_t{o.align};
  r["Tag"] = o.tag;
  if (!o.ref.empty()) r["Ref"] = o.ref;
  if (!o.etykieta.empty()) r["Etykieta"] = o.etykieta;
  return m_db->add(o.tabela, r);
}

bool projekt_gml::importuj(const fs::path& gml) {
  ustawienia_importu u;
  u.katalog_tmp = m_dir.path();
  return czytaj_gml(*m_db, gml, u).ok;
}

wynik_zapisu_gml projekt_gml::eksportuj(const fs::path& plik, opcje_zapisu_gml o, const zdarzenia_zapisu_gml& z) {
  if (o.epsg.empty()) o.epsg = "2178";
  return zapisz_gml(*m_db, schemat_2021(), plik, o, z);
}

// Every call writes to the same wynik.gml, and a failed export gives an empty string.
std::string projekt_gml::tekst(opcje_zapisu_gml o) {
  o.jeden_plik = true;
  const auto plik = m_dir / "wynik.gml";
  const auto w = eksportuj(plik, o);
  return w.ok ? read_file(plik) : std::string();
}

std::string attr_obiektu(const std::string& lokalny_id, const std::string& wersja,
                         const std::vector<std::pair<std::string, std::string>>& czlony, const std::string& przestrzen) {
  // The identifiers are pasted in unescaped, so they must not contain quotes or backslashes; only
  // the extra members go through JSON quoting.
  std::string s = R"({"lokalnyId":")" + lokalny_id + R"(","przestrzenNazw":")" + przestrzen + R"(","wersjaId":")" +
                  wersja + R"(","startObiekt":")" + wersja + R"(","startWersjaObiekt":")" + wersja + "\"";
  for (const auto& [n, v] : czlony) {
    s += ",";
    kit::json::append_quoted(s, n);
    s += ":";
    kit::json::append_quoted(s, v);
  }
  return s + "}";
}

fs::path generuj(const fs::path& folder, const std::string& model, int dzialki) {
  const auto python = kit::io::find_program("python3");
  const auto tool = shared_dir() / "tools" / "gen_gml.py";
  if (!python || !fs::exists(tool)) return {};
  const fs::path out = folder / (model + ".gml");
  // The fixed seed keeps the generator's input the same from run to run.
  const auto r = kit::io::run(*python,
                              {tool.string(), "--quiet", "--model", model, "--parcels", std::to_string(dzialki),
                               "--seed", "5", "--epsg", "2178", "--out", out.string()},
                              std::chrono::seconds(300), true);
  return r.exit_code == 0 ? out : fs::path();
}

}  // namespace dira::test
