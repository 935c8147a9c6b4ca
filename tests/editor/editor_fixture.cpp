/*
 * Prepares the projects the editor tests work on and reads their contents back for comparison. A
 * generated sample is imported once per process, and each projekt_edycji then works on its own
 * copy, a local file or a served schema, so edits in one test do not reach the next. The county
 * project is instead one store shared by its callers. A failed generation or import leaves an
 * empty path or a null store, which has to be checked before use. The remaining helpers dump rows
 * as text, read member order from an XSD and turn stored objects into plain map shapes.
 */
#include "editor_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "common/konwersje.h"
#include "gml/import_gml.h"
#include "kit/io/sax.h"
#include "model/opcje.h"
#include "model/project_model.h"
#include "model/projekt_serwera.h"
#include "model/geometria_obj.h"
#include "model/xsd_schema.h"

namespace dira::test {

// The schemas are loaded on the first call and the same table is handed out until the program
// ends; the temporary user directory exists only while they load.
const kit::mem::table& txsd_oficjalne() {
  static const kit::mem::table txsd = [] {
    kit::mem::table t;
    temp_dir user;
    wczytaj_all_xsd(t, user.path(), shared_data("datafolder"));
    return t;
  }();
  return txsd;
}

namespace {

/// The generated project, imported once per test binary; empty path when it cannot be made.
const std::filesystem::path& wzor_projektu() {
  // Declared before plik because the lambda writes into it and the returned path points there. A
  // failure is remembered as well: the empty path stays, and later tests do not run the generator
  // again.
  static temp_dir dir;
  static const std::filesystem::path plik = [] {
    const auto tool = shared_dir() / "tools" / "gen_gml.py";
    const auto gml = dir / "mixed2021.gml";
    // The fixed seed and parcel count keep the generator's input the same on every run.
    const std::string cmd = "python3 '" + tool.string() +
                            "' --quiet --model mixed2021 --parcels 40 --seed 3 --epsg 2178 --out '" + gml.string() + "'";
    if (!std::filesystem::exists(tool) || std::system(cmd.c_str()) != 0) return std::filesystem::path();
    const auto kk5 = dir / "wzor.kk5";
    auto s = kit::db::store::open(kk5, model_projektu());
    if (!s) return std::filesystem::path();
    ustawienia_importu u;
    u.katalog_tmp = dir.path();
    if (!czytaj_gml(**s, gml, u).ok) return std::filesystem::path();
    // s is destroyed as the lambda returns, so the store is gone before a caller copies the file.
    return kk5;
  }();
  return plik;
}

}  // namespace

// m_plik is built from m_dir, so m_dir must be declared first in the class. Each early return
// below leaves m_db null.
projekt_edycji::projekt_edycji() : m_plik(m_dir / "projekt.kk5") {
  const auto& wzor = wzor_projektu();
  if (wzor.empty()) return;
  if (baza_testow_na_serwerze()) {
    // The same rows copied into a served project, as an office makes one from a local file.
    if (kit::db::test::test_server().empty()) return;
    m_schemat.emplace();
    if (!utworz_projekt_serwera({kit::db::test::test_server(), m_schemat->name(), wzor, {kit::db::test::surveyor_role}}).ok)
      return;
    // The project is created through test_server() but opened through surveyor_server(), whose
    // role was named at creation.
    auto c = kit::db::connection::open_server(kit::db::test::surveyor_server(), {.schema = m_schemat->name(), .create = false});
    if (!c) return;
    m_db = std::make_unique<kit::db::store>(std::move(*c), model_projektu());
    m_plik = m_db->db().file();  // opened again by this name, as the program's workers do
    return;
  }
  std::filesystem::copy_file(wzor, m_plik);
  if (auto s = kit::db::store::open(m_plik, model_projektu())) m_db = std::move(*s);
}

// Dereferences m_db, so call it only on a project that was set up. The constant time stamp makes
// saved dates predictable.
kontekst_edycji projekt_edycji::kontekst() {
  kontekst_edycji k{*m_db, txsd_oficjalne()};
  k.opcje = &opcje_sesji();  // the options a test sets through model/opcje
  k.schemat = &kodek_obj::schemat_2021();
  k.epsg = "2178";
  k.znacznik = [] { return std::string("2024-05-06T07:08:09"); };
  return k;
}

// Gives the lowest matching ID, or 0 when there is none. warunek is pasted into the SQL while
// klasa is bound; the parentheses keep an "or" inside warunek from widening the search to other
// classes.
int64_t projekt_edycji::pierwszy(const std::string& klasa, const std::string& warunek) {
  const auto v = m_db->one_field_value("Obj", "ID", "(typ=?) and (" + warunek + ") order by id", {klasa});
  return v ? static_cast<int64_t>(var_float(*v)) : 0;
}

// Reads the first column of the first row; -1 marks a failed query or no rows, which keeps it
// apart from a real count of 0.
int projekt_edycji::ile(const std::string& sql) {
  const auto t = m_db->execute_list(sql);
  return t && !t->rows.empty() ? var_int(t->rows[0][0]) : -1;
}

// A served project gives lines such as "Obj|1|...", a local one gives INSERT statements, so
// compare only dumps of the same kind.
std::string zrzut_tabel(const std::filesystem::path& plik) {
  if (plik.string().starts_with("pg:")) {
    // A served project: its rows in ID order through a connection of their own.
    auto c = kit::db::connection::open(plik);
    if (!c) return {};
    std::string out;
    for (const char* tabela : {"Obj", "ArchObj"}) {
      auto s = (*c)->prepare(std::string("select * from ") + tabela + " order by ID");
      while (s.valid() && s.step() == kit::db::step_result::row) {
        out += tabela;
        for (int i = 0; i < s.column_count(); ++i) out += "|" + kit::to_text(s.column(i));
        out += "\n";
      }
    }
    return out;
  }
  // A separate process reads the file, so changes in a transaction still open in the test do not
  // appear.
  const std::string cmd = "sqlite3 -readonly '" + plik.string() + "' '.dump Obj ArchObj' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  if (!p) return {};
  std::string wszystko;
  char buf[65536];
  while (size_t n = fread(buf, 1, sizeof buf, p.get())) wszystko.append(buf, n);
  // Only the rows: the sequence counter may keep the ids an undone operation used.
  std::istringstream in(wszystko);
  std::string linia, out;
  while (std::getline(in, linia))
    if (linia.starts_with("INSERT INTO Obj ") || linia.starts_with("INSERT INTO ArchObj ") ||
        linia.starts_with("INSERT INTO \"Obj\"") || linia.starts_with("INSERT INTO \"ArchObj\""))
      out += linia + "\n";
  return out;
}

namespace {

// Looks at direct children only; the pointer returned leads into schemat and is valid no longer
// than that tree.
const kit::io::xml_node* typ_zlozony(const kit::io::xml_node& schemat, const std::string& nazwa) {
  for (const auto& c : schemat.children)
    if (kit::io::local_name(c.qname) == "complexType")
      if (const auto* n = c.attr("name"); n && *n == nazwa) return &c;
  return nullptr;
}

// Base members come first, by recursion: "egb:XType" loses its prefix and its last four letters,
// and the call for "X" adds "Type" again. A base not defined in this schema adds nothing and ends
// the chain.
void czlonki_typu(const kit::io::xml_node& schemat, const std::string& klasa, std::vector<std::string>& out) {
  const auto* t = typ_zlozony(schemat, klasa + "Type");
  if (!t) return;
  const kit::io::xml_node* sekwencja = t->child("sequence");
  if (const auto* cc = t->child("complexContent"))
    if (const auto* ext = cc->child("extension")) {
      if (const auto* base = ext->attr("base")) {
        std::string b = *base;
        if (const auto p = b.find(':'); p != std::string::npos) b = b.substr(p + 1);
        if (b.ends_with("Type")) b.resize(b.size() - 4);
        czlonki_typu(schemat, b, out);
      }
      // An extended type keeps its own elements inside the extension. If it adds none, this is
      // null and the base members already collected stand.
      sekwencja = ext->child("sequence");
    }
  if (!sekwencja) return;
  for (const auto& e : sekwencja->children) {
    if (kit::io::local_name(e.qname) != "element") continue;
    const auto* n = e.attr("name");
    if (!n) continue;
    static const char* const pomijane[] = {"geometria", "idIIP", "startObiekt", "startWersjaObiekt",
                                           "koniecWersjaObiekt", "koniecObiekt"};
    if (std::find(std::begin(pomijane), std::end(pomijane), *n) != std::end(pomijane)) continue;
    // A repeated name keeps its first position, so a base member stays ahead of the derived ones.
    if (std::find(out.begin(), out.end(), *n) == out.end()) out.push_back(*n);
  }
}

}  // namespace

std::vector<std::string> kolejnosc_ze_schematu(const std::filesystem::path& xsd, const std::string& klasa) {
  std::vector<std::string> out;
  const auto dom = kit::io::xml_read_small(read_file(xsd));
  if (!dom) return out;
  czlonki_typu(*dom, klasa, out);
  return out;
}

// Callers share this store, so a change made by one is seen by the next. db is declared after dir
// and is therefore destroyed before it.
kit::db::store* projekt_powiatu() {
  static temp_dir dir;
  static const std::unique_ptr<kit::db::store> db = []() -> std::unique_ptr<kit::db::store> {
    auto s = kit::db::store::open(dir / "powiat.kk5", model_projektu());
    if (!s) return nullptr;
    ustawienia_importu u;
    u.katalog_tmp = dir.path();
    u.bez_redakcji = true;
    u.katalog_tabel = std::filesystem::path(DIRA_SOURCE_DIR) / "data";  // the converter's tables
    if (!czytaj_gml(**s, shared_data("gml/county-2015/poprawiony.gml"), u).ok) return nullptr;
    return std::move(*s);
  }();
  return db.get();
}

// The dira:: prefix is needed: this method hides the free function of the same name and would
// otherwise call itself.
std::optional<ksztalt_mapy> mapa_projektu::obj_to_shp(const kit::db::record& obj) {
  const auto s = dira::obj_to_shp(obj);
  if (!s) return std::nullopt;
  ksztalt_mapy k;
  k.linia = s->type() == kit::gis::shape_type::line;
  for (int c = 0; c < s->part_count(); ++c) {
    auto& czesc = k.czesci.emplace_back();
    for (int i = 0; i < s->part_size(c); ++i) czesc.push_back({s->get_point(c, i).x, s->get_point(c, i).y});
  }
  return k;
}

// nullopt means the layer has no objects at all; an empty vector means it has some, but none was
// found in the box.
std::optional<std::vector<ksztalt_warstwy>> mapa_projektu::w_zasiegu(std::string_view layer, const zasieg_mapy& box) {
  if (!m_db.one_field_value("Obj", "ID", "typ=?", {std::string(layer)})) return std::nullopt;
  std::vector<ksztalt_warstwy> out;
  auto c = m_db.fill_prepare("Obj", "typ=? order by id", {std::string(layer)}, "id,typ,x,y,z,m");
  kit::db::record r;
  const kit::gis::extent b{box.xmin, box.ymin, box.xmax, box.ymax};
  while (c.fill_one(r)) {
    const auto s = dira::obj_to_shp(r);
    // Only bounding rectangles are compared: a line from (0,0) to (10,10) is returned for a box of
    // x 8 to 9, y 1 to 2, though it never enters it.
    if (!s || !s->bounds().meets(b)) continue;
    if (auto k = obj_to_shp(r)) out.push_back({r.id, std::move(*k)});
  }
  return out;
}

}  // namespace dira::test
