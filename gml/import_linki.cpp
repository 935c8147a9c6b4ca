#include "gml/import_linki.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "gml/import_atrybuty.h"
#include "kit/json/doc.h"
#include "kit/json/member.h"
#include "model/rekordy.h"

namespace dira {

namespace {

/// The identities a reference may give an object by: its full identifier without the version
/// ("urn:pzgik:id:NS:LID:VER" names it as "NS_LID") and its gml:id.
std::vector<std::string> klucze_obiektu(const kit::json::doc* attr) {
  std::vector<std::string> out;
  if (!attr) return out;
  if (const std::string id = json_txt(kodek_obj::wspolna(czlon_rej::identyfikator), attr); id.starts_with("urn:")) {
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

// The first member of an object's text when its name and its string are written without
// escapes, as the reader writes the gml:id it puts first; nothing otherwise.
std::optional<std::pair<std::string_view, std::string_view>> pierwszy_czlon(std::string_view t) {
  if (!t.starts_with("{\"")) return std::nullopt;
  const size_t k = t.find('"', 2);
  if (k == std::string_view::npos || t.compare(k, 3, "\":\"") != 0) return std::nullopt;
  const size_t w = t.find('"', k + 3);
  if (w == std::string_view::npos) return std::nullopt;
  const auto nazwa = t.substr(2, k - 2), tekst = t.substr(k + 3, w - k - 3);
  if (nazwa.find('\\') != std::string_view::npos || tekst.find('\\') != std::string_view::npos) return std::nullopt;
  return std::pair{nazwa, tekst};
}

/// Where the first quote, backslash or control byte of t lies from `od` on (t.size(): none).
/// Attribute texts run to kilobytes of plain bytes, passed over eight at a time.
size_t do_znaku_specjalnego(std::string_view t, size_t od) {
  constexpr uint64_t jedynki = 0x0101010101010101ull, wysokie = 0x8080808080808080ull;
  const auto zerowy = [](uint64_t v) { return (v - jedynki) & ~v & wysokie; };
  size_t k = od;
  while (k + 8 <= t.size()) {
    uint64_t v;
    std::memcpy(&v, t.data() + k, 8);
    const uint64_t ponizej_spacji = (v - jedynki * 0x20) & ~v & wysokie;
    if (ponizej_spacji | zerowy(v ^ (jedynki * '"')) | zerowy(v ^ (jedynki * '\\'))) break;
    k += 8;
  }
  for (; k < t.size(); ++k) {
    const auto c = static_cast<unsigned char>(t[k]);
    if (c == '"' || c == '\\' || c < 0x20) return k;
  }
  return k;
}

/// The string of the first top-level member of that name (case-blind) of a text whose members
/// before it are all name and string written as the reader writes them ("name":"value", no
/// blanks, escapes or control bytes); nullopt when it is not so shaped there, for top_member
/// to read it. found is false when the text ends first.
std::optional<std::string_view> czlon_tekstowy(std::string_view t, std::string_view nazwa, bool& znaleziony) {
  znaleziony = false;
  const auto tekst = [&t](size_t& p, std::string_view& out) {
    if (p >= t.size() || t[p] != '"') return false;
    const size_t k = do_znaku_specjalnego(t, p + 1);
    if (k == t.size() || t[k] != '"') return false;
    out = t.substr(p + 1, k - p - 1);
    p = k + 1;
    return true;
  };
  if (!t.starts_with('{')) return std::nullopt;
  size_t p = 1;
  for (;;) {
    std::string_view n, w;
    if (!tekst(p, n) || p >= t.size() || t[p++] != ':' || !tekst(p, w)) return std::nullopt;
    if (kit::json::same_name(n, nazwa)) {
      znaleziony = true;
      return w;
    }
    if (p < t.size() && t[p] == '}') return w.substr(0, 0);  // no such member
    if (p >= t.size() || t[p++] != ',') return std::nullopt;
  }
}

/// klucze_obiektu of an attribute text: a text that begins with its gml:id member is read up to
/// its identifier only, without a document of all of it.
std::vector<std::string> klucze_tekstu(std::string_view attr) {
  const auto pierwszy = pierwszy_czlon(attr);
  if (!pierwszy || !pierwszy->first.ends_with("#gml:id")) {
    const auto doc = kit::json::doc::parse(attr);
    return klucze_obiektu(doc ? &*doc : nullptr);
  }
  std::vector<std::string> out;
  // The identifier comes third as the reader writes it: a document parser is spared for nearly
  // every row.
  bool znaleziony = false;
  std::optional<std::string_view> szybko = czlon_tekstowy(attr, "identifier", znaleziony);
  std::optional<kit::json::member_value> id;
  if (!szybko) id = kit::json::top_member(attr, "identifier");
  const std::string* z_dokumentu = id ? std::get_if<std::string>(&*id) : nullptr;
  const std::optional<std::string_view> t =
      szybko ? (znaleziony ? szybko : std::nullopt) : (z_dokumentu ? std::optional<std::string_view>(*z_dokumentu) : std::nullopt);
  if (t && t->starts_with("urn:")) {
    std::string k = normalizuj_link(*t);
    if (const auto p = k.find(':'); p != std::string::npos) k.resize(p);
    out.push_back(std::move(k));
  }
  out.push_back(normalizuj_link("#" + std::string(pierwszy->second)));
  return out;
}

/// The members of a links text, each with its targets, read without a document when the text
/// is as the reader writes it ({"member":["target",...],...} without escapes or blanks);
/// false when it is not, and then a document reads it.
bool czlony_linkow(std::string_view t,
                   const std::function<void(std::string_view czlon, std::string_view cel)>& f) {
  if (t.find('\\') != std::string_view::npos || !t.starts_with('{') || !t.ends_with('}')) return false;
  std::vector<std::pair<std::string_view, std::string_view>> pary;
  size_t p = 1;
  const auto tekst = [&](std::string_view& out) {
    if (p >= t.size() || t[p] != '"') return false;
    const size_t k = t.find('"', p + 1);
    if (k == std::string_view::npos) return false;
    out = t.substr(p + 1, k - p - 1);
    p = k + 1;
    return true;
  };
  const auto znak = [&](char c) {
    if (p >= t.size() || t[p] != c) return false;
    ++p;
    return true;
  };
  if (!znak('}')) {
    do {
      std::string_view czlon, cel;
      if (!tekst(czlon) || !znak(':') || !znak('[')) return false;
      if (!znak(']')) {
        do {
          if (!tekst(cel)) return false;
          pary.emplace_back(czlon, cel);
        } while (znak(','));
        if (!znak(']')) return false;
      }
    } while (znak(','));
    if (!znak('}')) return false;
  }
  if (p != t.size()) return false;
  for (const auto& [czlon, cel] : pary) f(czlon, cel);
  return true;
}

/// A column's text moved out of its value (a text that is no string is written as one).
std::string tekst_kolumny(const kit::db::statement& q, int i) {
  kit::value v = q.column(i);
  if (auto* t = std::get_if<std::string>(&v)) return std::move(*t);
  return var_txt(v);
}

/// The project's identities, found by a hash of their bytes: every target of every link is looked
/// up, mostly in one probe. Slots hold the index of an identity plus one (0: empty), 4 bytes
/// each, at most half of them used.
class tozsamosci_projektu {
 public:
  explicit tozsamosci_projektu(std::vector<std::string_view> ids) : m_ids(std::move(ids)) {
    size_t n = 16;
    while (n < m_ids.size() * 2) n *= 2;
    m_sloty.assign(n, 0);
    for (size_t i = 0; i < m_ids.size(); ++i) {
      size_t k = skrot(m_ids[i]) & (n - 1);
      while (m_sloty[k] != 0) k = (k + 1) & (n - 1);
      m_sloty[k] = static_cast<uint32_t>(i + 1);
    }
  }
  bool zawiera(std::string_view id) const {
    const size_t maska = m_sloty.size() - 1;
    for (size_t k = skrot(id) & maska; m_sloty[k] != 0; k = (k + 1) & maska)
      if (m_ids[m_sloty[k] - 1] == id) return true;
    return false;
  }

 private:
  static size_t skrot(std::string_view t) { return std::hash<std::string_view>{}(t); }
  std::vector<std::string_view> m_ids;
  std::vector<uint32_t> m_sloty;
};

std::string zamien_cel(std::string tekst, const std::string& z, const std::string& na) {
  const std::string a = "\"" + z + "\"", b = "\"" + na + "\"";
  for (size_t p = 0; (p = tekst.find(a, p)) != std::string::npos; p += b.size()) tekst.replace(p, a.size(), b);
  return tekst;
}

/// Every query is read row by row: a county's run holds far more attributes and links than the
/// import's memory may grow by.
template <class F>
bool kazdy_wiersz(kit::db::statement& s, const F& f) {
  if (!s.valid()) return false;
  kit::db::step_result r;
  while ((r = s.step()) == kit::db::step_result::row) f(s);
  s.reset();
  return r == kit::db::step_result::done;
}

/// The project's identities, one after another in one buffer, with views of them in a hash
/// table: a set of strings took three times their bytes.
class identyfikatory_projektu {
 public:
  identyfikatory_projektu() = default;
  identyfikatory_projektu(const identyfikatory_projektu&) = delete;
  identyfikatory_projektu& operator=(const identyfikatory_projektu&) = delete;

  bool wczytaj(kit::db::connection& c) {
    std::vector<std::pair<size_t, size_t>> polozenia;
    auto s = c.prepare("select gml_id from obj where gml_id is not null");
    const bool ok = kazdy_wiersz(s, [&](kit::db::statement& q) {
      const std::string id = tekst_kolumny(q, 0);
      polozenia.emplace_back(m_bufor.size(), id.size());
      m_bufor += id;
    });
    if (!ok) return false;
    std::vector<std::string_view> tozsamosci;
    tozsamosci.reserve(polozenia.size());
    for (const auto& [od, ile] : polozenia) tozsamosci.push_back(std::string_view(m_bufor).substr(od, ile));
    m_tabela.emplace(std::move(tozsamosci));
    return true;
  }
  bool zawiera(std::string_view id) const { return m_tabela && m_tabela->zawiera(id); }

 private:
  std::string m_bufor;
  std::optional<tozsamosci_projektu> m_tabela;
};

/// What the links of the statement's row (its columns typ, gml_id and links) name that is no
/// object of the project.
void dopisz_nierozwiazane(kit::db::statement& q, int typ, int gml_id, int links, const identyfikatory_projektu& projekt,
                          std::vector<link_nierozwiazany>& out) {
  const std::string tekst = tekst_kolumny(q, links);
  const auto dodaj = [&](std::string_view czlon, std::string cel) {
    out.push_back({var_txt(q.column(typ)), var_txt(q.column(gml_id)), std::string(czlon), std::move(cel)});
  };
  const bool przeczytany = czlony_linkow(tekst, [&](std::string_view czlon, std::string_view cel) {
    if (!cel.empty() && !projekt.zawiera(cel)) dodaj(czlon, std::string(cel));
  });
  if (przeczytany) return;
  const auto doc = kit::json::doc::parse(tekst);
  if (!doc) return;
  auto root = const_cast<kit::json::doc&>(*doc).root();
  if (root.type() != kit::json::kind::object) return;
  for (size_t i = 0; i < root.size(); ++i) {
    const auto cele = root.value(i);
    if (cele.type() != kit::json::kind::array) continue;
    for (size_t j = 0; j < cele.size(); ++j) {
      std::string cel = kit::json::text_of(cele.at(j));
      if (!cel.empty() && !projekt.zawiera(cel)) dodaj(root.name(i), std::move(cel));
    }
  }
}

/// The references to `klucz` rewritten to `gml_id`, counted in `poprawione`; false when a row
/// could not be read or written. The rows to rewrite are gathered first, so that no row is
/// written under the reading query.
bool przepisz_cel(kit::db::store& db, const std::string& klucz, const std::string& gml_id, int& poprawione) {
  std::vector<std::pair<int64_t, std::string>> do_zmiany;
  auto s = db.db().prepare("select id, links from obj where links like ?");
  if (s.valid()) s.bind(1, kit::value("%\"" + klucz + "\"%"));
  const bool ok = kazdy_wiersz(s, [&](kit::db::statement& q) {
    const std::string stare = var_txt(q.column(1));
    std::string nowe = zamien_cel(stare, klucz, gml_id);
    if (nowe != stare) do_zmiany.emplace_back(std::get<int64_t>(q.column(0)), std::move(nowe));
  });
  if (!ok) return false;
  for (auto& [id, nowe] : do_zmiany) {
    if (!db.execute("update obj set links=? where id=?", {kit::value(std::move(nowe)), kit::value(id)})) return false;
    ++poprawione;
  }
  return true;
}

}  // namespace

wynik_linkow rozwiaz_linki(kit::db::store& db, int64_t id_first, int64_t id_last) {
  wynik_linkow w;
  if (id_first <= 0 || id_last < id_first) return w;
  auto& c = db.db();
  const auto przebiegu = [&](const char* kolumny) {
    auto s = c.prepare(std::string("select ") + kolumny + " from obj where id between ? and ?");
    if (s.valid()) {
      s.bind(1, id_first);
      s.bind(2, id_last);
    }
    return s;
  };
  identyfikatory_projektu projekt;
  if (!projekt.wczytaj(c)) return {.ok = false};

  // Identities under which references name objects stored under another one. The same pass
  // lists what names no object: that holds unless some references are rewritten.
  std::unordered_map<std::string, std::string> inne;
  {
    auto s = przebiegu("gml_id, attr, typ, links");
    const bool ok = kazdy_wiersz(s, [&](kit::db::statement& q) {
      const std::string gml_id = tekst_kolumny(q, 0);
      if (!gml_id.empty())
        for (auto& k : klucze_tekstu(tekst_kolumny(q, 1)))
          if (!k.empty() && k != gml_id && !projekt.zawiera(k)) inne.emplace(std::move(k), gml_id);
      dopisz_nierozwiazane(q, 2, 0, 3, projekt, w.nierozwiazane);
    });
    if (!ok) return {.ok = false};
  }
  for (const auto& [klucz, gml_id] : inne)
    if (!przepisz_cel(db, klucz, gml_id, w.poprawione)) return {.ok = false};

  if (w.poprawione > 0) {
    w.nierozwiazane.clear();
    auto s = przebiegu("typ, gml_id, links");
    if (!kazdy_wiersz(s, [&](kit::db::statement& q) { dopisz_nierozwiazane(q, 0, 1, 2, projekt, w.nierozwiazane); }))
      return {.ok = false};
  }
  return w;
}

std::string opis_linku(const link_nierozwiazany& l) {
  return "obiekt " + l.typ + " " + (l.gml_id.empty() ? std::string("(bez identyfikatora)") : l.gml_id) + ": " + l.czlon +
         " → " + l.cel;
}

std::string opis_linkow(const std::vector<link_nierozwiazany>& linki) {
  if (linki.empty()) return {};
  std::string t = "Powiązania bez obiektu docelowego w projekcie: " + std::to_string(linki.size());
  for (const auto& l : linki) t += "\n" + opis_linku(l);
  return t;
}

}  // namespace dira
