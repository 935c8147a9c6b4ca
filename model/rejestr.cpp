/*
 * Finds rows of the Obj table by GML_Id or by the target their Links name, and takes texts,
 * attribute values and link targets out of such rows. The look-ups that get a context try its
 * in-memory indexes first and turn to SQL when an index is absent or does not cover the question,
 * so both ways have to give the same rows in the same order. A missing store, column or document
 * ends in an empty result instead of an error. Two builders make the indexes those look-ups read,
 * and two lenient number readers serve texts with a number at their start.
 */
#include "model/rejestr.h"

#include <algorithm>
#include <cstdlib>

#include "kit/db/key_index.h"
#include "kit/db/ref_index.h"
#include "kit/utf8.h"

#include "common/json_attr.h"
#include "common/konwersje.h"

namespace dira {

std::optional<kit::db::record> obj_po_gml_id(kit::db::store* client, std::string_view gml_id,
                                             std::string_view fields) {
  if (!client || gml_id.empty()) return std::nullopt;
  return client->retrieve("Obj", "(gml_id=?)", {kit::value(std::string(gml_id))}, fields);
}

std::optional<kit::db::record> obj_po_gml_id(const kontekst& k, std::string_view gml_id, std::string_view fields) {
  if (!k.Database || gml_id.empty()) return std::nullopt;
  // Two different empty answers: no value from find means that the index cannot tell, and SQL is
  // asked below; an empty list means that no object has this id, and the search ends here.
  if (k.gml_ids)
    if (const auto ids = k.gml_ids->find(gml_id)) {
      if (ids->empty()) return std::nullopt;
      return k.Database->retrieve("Obj", ids->front(), fields);
    }
  return obj_po_gml_id(k.Database, gml_id, fields);
}

std::optional<kit::db::record> obj_klasy_po_gml_id(const kontekst& k, std::string_view typ, std::string_view gml_id,
                                                   std::string_view fields) {
  if (!k.Database) return std::nullopt;
  const auto ids = k.gml_ids ? k.gml_ids->find(gml_id) : std::nullopt;
  if (!ids) return obj_klasy_po_gml_id(k.Database, typ, gml_id, fields);
  std::string pola(fields);
  // The class is tested below even when the caller did not ask for it, so its column joins the
  // list: "id,attr" is read as "id,attr,typ". "*" holds it already.
  if (pola != "*") pola += ",typ";
  // Objects of different classes may share a GML_Id, so the candidates are read one by one in the
  // index's order until the class fits.
  for (const int64_t id : *ids)
    if (auto r = k.Database->retrieve("Obj", id, pola))
      if (const auto* t = std::get_if<std::string>(&(*r)["Typ"]); t && kit::same_name(*t, typ)) return r;
  return std::nullopt;
}

std::optional<kit::db::record> obj_klasy_po_gml_id(kit::db::store* client, std::string_view typ,
                                                   std::string_view gml_id, std::string_view fields) {
  if (!client) return std::nullopt;
  std::string pola(fields);
  if (pola != "*") pola += ",typ";
  auto c = client->fill_prepare("Obj", "(gml_id=?)", {kit::value(std::string(gml_id))}, pola);
  if (!c.valid()) return std::nullopt;
  kit::db::record r;
  // One record is refilled for each row. A row whose Typ is not a text gives a null pointer here
  // and is passed over.
  while (c.fill_one(r))
    if (const auto* t = std::get_if<std::string>(&r["Typ"]); t && kit::same_name(*t, typ)) return r;
  return std::nullopt;
}

std::vector<kit::db::record> obj_lista(kit::db::store* client, std::string_view where, const kit::db::params& p,
                                       std::string_view fields, std::string_view table) {
  std::vector<kit::db::record> out;
  if (!client) return out;
  auto c = client->fill_prepare(table, where, p, fields);
  // A condition that SQL refuses gives the same empty list as one that matches nothing; the caller
  // cannot tell them apart.
  if (!c.valid()) return out;
  kit::db::record r;
  while (c.fill_one(r)) out.push_back(r);
  return out;
}

namespace {

// NULL, a value that is no text and a text that is no JSON all end as "", the same as an absent
// member.
std::string attr_z(const std::optional<kit::value>& attr, std::string_view name) {
  if (!attr || !std::holds_alternative<std::string>(*attr)) return {};
  auto document = kit::json::doc::parse(std::get<std::string>(*attr));
  return document ? json_txt(name, &*document) : std::string();
}

}  // namespace

std::string attr_po_gml_id(kit::db::store* db, std::string_view gml_id, std::string_view name) {
  if (!db) return {};
  return attr_z(db->one_field_value("Obj", "Attr", "(gml_id=?)", {std::string(gml_id)}), name);
}

std::string attr_po_id(kit::db::store* db, int64_t id, std::string_view name) {
  if (!db) return {};
  return attr_z(db->one_field_value("Obj", "Attr", "(id=?)", {id}), name);
}

std::string kol_txt(const kit::db::record& r, std::string_view column) {
  // A record never filled has no column definition, so this test comes before the look-up by name.
  if (!r.def) return {};
  const int i = r.index_of(column);
  if (i < 0) return {};
  return var_txt(r.v[static_cast<size_t>(i)]);
}

std::optional<kit::json::doc> kol_json(const kit::db::record& r, std::string_view column) {
  const std::string text = kol_txt(r, column);
  if (text.empty()) return std::nullopt;
  return kit::json::doc::parse(text);
}

std::vector<std::string> link_cele(const kit::json::doc* links, std::string_view name) {
  std::vector<std::string> out;
  if (!links) return out;
  // root() is not const, hence the cast; the document is only read here.
  auto root = const_cast<kit::json::doc*>(links)->root();
  if (root.type() != kit::json::kind::object) return out;
  auto m = root.find(name);
  if (!m || m->type() != kit::json::kind::array) return out;
  for (size_t i = 0; i < m->size(); ++i) out.push_back(kit::json::text_of(m->at(i)));
  return out;
}

std::string link_pierwszy(const kit::json::doc* links, std::string_view name) {
  auto cele = link_cele(links, name);
  return cele.empty() ? std::string() : cele.front();
}

std::string like_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // The backslash has to be escaped as well, or one in the text would swallow the character
    // after it: a_b% becomes a\_b\%.
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// For the id A_1 the pattern is %"A\_1"%. The closing quote keeps it from matching A_12, the
// escape from matching AB1.
std::string link_wzorzec(std::string_view gml_id) { return "%\"" + like_escape(gml_id) + "\"%"; }

// The name is put into the SQL text as it is, so it has to be a member name without a quote. The
// one placeholder takes link_wzorzec's pattern.
std::string link_warunek(std::string_view name) {
  return "(jsonget(links,'" + std::string(name) + "') like ? escape '\\')";
}

std::vector<kit::db::record> obj_po_linku(const kontekst& k, const std::vector<std::string_view>& typy,
                                          const std::vector<std::string_view>& linki, std::string_view gml_id,
                                          std::string_view fields) {
  auto* db = k.Database;
  if (!db || typy.empty() || linki.empty()) return {};
  // One class and link pair outside the index sends the whole question to SQL, since a partial
  // answer would lose rows. An id with a quote goes there too, because the pattern works on the
  // text of the array, not on its elements.
  const bool z_indeksu = k.linki && gml_id.find('"') == std::string_view::npos &&
                         std::ranges::all_of(typy, [&](std::string_view t) {
                           return std::ranges::all_of(linki, [&](std::string_view l) { return k.linki->covers(t, l); });
                         });
  if (!z_indeksu) {
    std::string typ_sql, link_sql;
    kit::db::params p;
    // Parameters are bound by position: first all classes, then one pattern for each link, just as
    // the placeholders stand in the condition. Two classes and three links make five.
    for (auto t : typy) {
      typ_sql += (typ_sql.empty() ? "(typ=?)" : " or (typ=?)");
      p.push_back(kit::value(std::string(t)));
    }
    for (auto l : linki) {
      link_sql += (link_sql.empty() ? "" : " or ") + link_warunek(l);
      p.push_back(kit::value(link_wzorzec(gml_id)));
    }
    return obj_lista(db, "(" + typ_sql + ") and (links is not null) and (" + link_sql + ")", p, fields);
  }
  // SQL walks the class index: the classes in name order (its collation ignores ASCII case),
  // each by id.
  std::vector<std::string_view> kolejne = typy;
  // Compared as unsigned bytes, so that letters outside ASCII sort after the ASCII ones, not
  // before them.
  std::ranges::sort(kolejne, [](std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return static_cast<unsigned char>(kit::ascii_lower(x)) < static_cast<unsigned char>(kit::ascii_lower(y));
    });
  });
  kolejne.erase(std::unique(kolejne.begin(), kolejne.end()), kolejne.end());
  std::vector<kit::db::record> out;
  for (auto t : kolejne) {
    std::vector<int64_t> ids;
    for (auto l : linki) {
      const auto z = k.linki->find(t, l, gml_id);
      ids.insert(ids.end(), z.begin(), z.end());
    }
    // An object may name the target by more than one link, yet SQL would give its row once. Ids 7,
    // 3 from one link and 7 from another become 3, 7.
    std::ranges::sort(ids);
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (int64_t id : ids)
      if (auto r = db->retrieve("Obj", id, fields)) out.push_back(std::move(*r));
  }
  return out;
}

// These lists decide when obj_po_linku can do without SQL. They hold the names of both schemas,
// such as EGB_UdzialWlasnosci and EGB_UdzialWeWlasnosci, so one index serves either kind of
// project.
std::shared_ptr<const kit::db::ref_index> indeks_linkow_rejestru(kit::db::store& db) {
  return kit::db::ref_index::build(
      db, "Obj", "Typ", "Links",
      {"EGB_UdzialWlasnosci", "EGB_UdzialWeWlasnosci", "EGB_UdzialWeWladaniu", "EGB_UdzialWeWladaniuNieruchomosciaSPLubJST",
       "EGB_UdzialGospodarowaniaNieruchomosciaSPLubJST", "EGB_Dzierzawa", "EGB_UdzialDzierzawy", "EGB_Budynek"},
      {"przedmiotUdzialuWlasnosci", "przedmiotUdzialuWladania", "JR", "JRG", "JRB", "JRL", "dzialkaObjetaDzierzawa",
       "przedmiotUdzialuDzierzawy", "dzialkaZabudowana", "dzialkaZabudowanaBudynkiem"});
}

std::shared_ptr<const kit::db::key_index> indeks_gml_id(kit::db::store& db) {
  return kit::db::key_index::build(db, "Obj", "GML_Id");
}

int txt_int_wiodacy(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  bool neg = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    neg = s.front() == '-';
    s.remove_prefix(1);
  }
  long long v = 0;
  for (char c : s) {
    // The limit stops the reading long before v could overflow: at most 100'000'000'000 is
    // multiplied by ten once more.
    if (c < '0' || c > '9' || v > 100'000'000'000LL) break;
    v = v * 10 + (c - '0');
  }
  // Too large a number is cut to the int range, not wrapped: 99999999999 gives 2147483647, and
  // with a minus -2147483647.
  if (v > 2147483647LL) v = 2147483647LL;
  return static_cast<int>(neg ? -v : v);
}

double txt_float_wiodacy(std::string_view s) {
  std::string t(s);
  if (auto p = t.find(','); p != std::string::npos) t[p] = '.';
  size_t start = 0;
  while (start < t.size() && t[start] == ' ') ++start;
  size_t i = start;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  bool digits = false, dot = false;
  // Takes digits and one dot, and stops at anything else: "12,5 ha" gives 12.5, "1e5" gives 1 and
  // "1,2,3" gives 1.2.
  for (; i < t.size(); ++i) {
    if (t[i] >= '0' && t[i] <= '9') digits = true;
    else if (t[i] == '.' && !dot) dot = true;
    else break;
  }
  if (!digits) return 0;
  // Only the scanned part is handed over, so strtod sees no exponent, hexadecimal form or "inf"
  // that it would otherwise accept.
  return std::strtod(t.substr(start, i - start).c_str(), nullptr);
}

}  // namespace dira
