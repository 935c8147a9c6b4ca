#include "map/zrzuty/wczytaj_gml_prosto.h"

#include <charconv>
#include <map>
#include <vector>

#include "common/identyfikatory.h"
#include "kit/io/sax.h"
#include "map/geometria_obj.h"
#include "model/obj_geometry.h"

namespace dira {

namespace {

std::string_view local(std::string_view q) {
  auto c = q.find(':');
  return c == std::string_view::npos ? q : q.substr(c + 1);
}

std::vector<double> numbers(std::string_view t) {
  std::vector<double> r;
  size_t i = 0;
  while (i < t.size()) {
    while (i < t.size() && (t[i] == ' ' || t[i] == '\n' || t[i] == '\r' || t[i] == '\t')) ++i;
    size_t j = i;
    while (j < t.size() && t[j] != ' ' && t[j] != '\n' && t[j] != '\r' && t[j] != '\t') ++j;
    if (j > i) {
      double v = 0;
      std::from_chars(t.data() + i, t.data() + j, v);
      r.push_back(v);
    }
    i = j;
  }
  return r;
}

class czytnik : public kit::io::sax_handler {
 public:
  explicit czytnik(kit::db::store& db) : m_db(db), m_batch(db.start_batch("Obj", 4096)) {}
  int dodane = 0;
  void koniec() { m_batch.send(); }

  void start(std::string_view q, std::span<const kit::io::xml_attr> attrs) override {
    ++m_depth;
    m_text.clear();
    const auto l = local(q);
    if (l == "featureMember") {
      m_feature_depth = m_depth + 1;
      reset();
      return;
    }
    if (m_depth == m_feature_depth) {
      m_klasa = std::string(l);
      for (const auto& a : attrs)
        if (a.qname == "gml:id") m_gml_id = a.value;
      return;
    }
    if (m_klasa.empty() || m_done) return;
    if (m_kind < 0) {
      if (l == "Point") m_kind = 0;
      else if (l == "LineString" || l == "Curve") m_kind = 2;
      else if (l == "Polygon" || l == "Surface") m_kind = 1;
    }
    if (l == "exterior" || l == "interior" || l == "LineString" || l == "Curve") m_new_part = true;
  }

  void text(std::string_view t) override { m_text = t; }

  void end(std::string_view q) override {
    const auto l = local(q);
    if (!m_klasa.empty() && !m_done && (l == "posList" || l == "pos")) {
      auto v = numbers(m_text);
      if (m_new_part || m_x.empty()) {
        m_x.push_back(geom_marker);
        m_y.push_back(geom_marker);
        const double code = m_x.size() == 1 ? m_kind : 9;
        m_x.push_back(code);
        m_y.push_back(code);
        m_new_part = false;
      }
      for (size_t i = 0; i + 1 < v.size(); i += 2) {
        m_x.push_back(v[i]);      // northing first in the national grids
        m_y.push_back(v[i + 1]);
      }
    } else if (m_depth > m_feature_depth && !m_klasa.empty()) {
      if (l == "Point" || l == "LineString" || l == "Polygon" || l == "Curve" || l == "Surface")
        if (m_depth == m_geom_depth || m_geom_depth == 0) m_done = !m_x.empty();
      if (m_attr.count(std::string(l)) == 0 && !m_text.empty()) m_attr[std::string(l)] = m_text;
    }
    if (m_depth == m_feature_depth && !m_klasa.empty()) zapisz();
    m_text.clear();
    --m_depth;
  }

 private:
  void reset() {
    m_klasa.clear();
    m_gml_id.clear();
    m_x.clear();
    m_y.clear();
    m_attr.clear();
    m_kind = -1;
    m_done = false;
    m_new_part = false;
  }
  void zapisz() {
    // Register classes only: presentation rows (KR_ObiektKarto) belong to another table.
    const bool rejestr = m_klasa.starts_with("EGB_") || m_klasa.starts_with("GES_") || m_klasa.starts_with("BDZ_") ||
                         m_klasa.starts_with("OT_");
    if (rejestr && m_x.size() >= 3 && m_kind >= 0) {
      auto r = m_db.new_record("Obj");
      r["Typ"] = m_klasa;
      r["GML_Id"] = m_gml_id;
      r["Visible"] = true;
      ustaw_tablice_obj(r, "X", m_x);
      ustaw_tablice_obj(r, "Y", m_y);
      std::string et;
      if (m_klasa == "EGB_DzialkaEwidencyjna") et = id_dz_czesc(m_attr["idDzialki"], 2);
      else if (m_klasa == "EGB_KonturUzytkuGruntowego") et = m_attr["OFU"];
      else if (m_klasa == "EGB_KonturKlasyfikacyjny") et = m_attr["OZU"] + m_attr["OZK"];
      if (!et.empty()) r["Etykieta"] = et;
      m_batch.add(r);
      ++dodane;
    }
    reset();
  }

  kit::db::store& m_db;
  kit::db::batch m_batch;
  int m_depth = 0, m_feature_depth = -1, m_geom_depth = 0;
  std::string m_klasa, m_gml_id, m_text;
  std::vector<double> m_x, m_y;
  std::map<std::string, std::string> m_attr;
  int m_kind = -1;
  bool m_done = false, m_new_part = false;
};

}  // namespace

int wczytaj_gml_prosto(const std::filesystem::path& gml, kit::db::store& db) {
  czytnik c(db);
  kit::io::sax_parse(gml, c);
  c.koniec();
  return c.dodane;
}

}  // namespace dira
