#include "gml/import_linki.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "gml/import_atrybuty.h"
#include "kit/json/doc.h"

namespace dira {

namespace {

/// The identities a reference may give an object by: its full identifier without the version
/// ("urn:pzgik:id:NS:LID:VER" names it as "NS_LID") and its gml:id.
std::vector<std::string> klucze_obiektu(const kit::json::doc* attr) {
  std::vector<std::string> out;
  if (!attr) return out;
  if (const std::string id = json_txt("identifier", attr); id.starts_with("urn:")) {
    std::string k = normalizuj_link(id);
    if (const auto p = k.find(':'); p != std::string::npos) k.resize(p);
    out.push_back(std::move(k));
  }
  auto root = const_cast<kit::json::doc*>(attr)->root();
  for (size_t i = 0; i < root.size(); ++i)
    if (root.name(i).ends_with("#gml:id")) {
      out.push_back(normalizuj_link("#" + kit::json::text_of(root.value(i))));
      break;
    }
  return out;
}

std::string zamien_cel(std::string tekst, const std::string& z, const std::string& na) {
  const std::string a = "\"" + z + "\"", b = "\"" + na + "\"";
  for (size_t p = 0; (p = tekst.find(a, p)) != std::string::npos; p += b.size()) tekst.replace(p, a.size(), b);
  return tekst;
}

}  // namespace

wynik_linkow rozwiaz_linki(kit::db::store& db, int64_t id_first, int64_t id_last) {
  wynik_linkow w;
  if (id_first <= 0 || id_last < id_first) return w;
  std::unordered_set<std::string> tozsamosci;
  if (auto r = db.execute_list("select gml_id from obj where gml_id is not null"))
    for (const auto& row : r->rows) tozsamosci.insert(var_txt(row[0]));
  const auto wczytaj = [&] {
    return db.execute_list("select id, typ, gml_id, attr, links from obj where id between ? and ?",
                           {kit::value(id_first), kit::value(id_last)});
  };

  // Identities under which references name objects stored under another one.
  auto run = wczytaj();
  if (!run) return {.ok = false};
  std::unordered_map<std::string, std::string> inne;
  for (const auto& row : run->rows) {
    const std::string gml_id = var_txt(row[2]);
    if (gml_id.empty()) continue;
    const auto attr = kit::json::doc::parse(var_txt(row[3]));
    for (auto& k : klucze_obiektu(attr ? &*attr : nullptr))
      if (!k.empty() && k != gml_id && !tozsamosci.contains(k)) inne.emplace(std::move(k), gml_id);
  }
  for (const auto& [klucz, gml_id] : inne) {
    auto r = db.execute_list("select id, links from obj where links like ?", {"%\"" + klucz + "\"%"});
    if (!r) return {.ok = false};
    for (const auto& row : r->rows) {
      const std::string stare = var_txt(row[1]);
      const std::string nowe = zamien_cel(stare, klucz, gml_id);
      if (nowe == stare) continue;
      if (!db.execute("update obj set links=? where id=?", {nowe, row[0]})) return {.ok = false};
      ++w.poprawione;
    }
  }

  if (!inne.empty()) run = wczytaj();
  if (!run) return {.ok = false};
  for (const auto& row : run->rows) {
    const auto links = kit::json::doc::parse(var_txt(row[4]));
    if (!links) continue;
    auto root = const_cast<kit::json::doc&>(*links).root();
    if (root.type() != kit::json::kind::object) continue;
    for (size_t i = 0; i < root.size(); ++i) {
      const auto cele = root.value(i);
      if (cele.type() != kit::json::kind::array) continue;
      for (size_t j = 0; j < cele.size(); ++j) {
        std::string cel = kit::json::text_of(cele.at(j));
        if (cel.empty() || tozsamosci.contains(cel)) continue;
        w.nierozwiazane.push_back({var_txt(row[1]), var_txt(row[2]), std::string(root.name(i)), std::move(cel)});
      }
    }
  }
  return w;
}

std::string opis_linku(const link_nierozwiazany& l) {
  return "obiekt " + l.typ + " " + (l.gml_id.empty() ? std::string("(bez identyfikatora)") : l.gml_id) + ": " + l.czlon +
         " → " + l.cel;
}

}  // namespace dira
