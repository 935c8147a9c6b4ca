/*
 * Lines up a live and an archived version of an object so that what differs can be shown row by
 * row. The two JSON comparisons share one path: live members become rows first, archived members
 * are then matched to those rows or appended, and a last pass flags each row and drops the equal
 * ones if only changes are wanted. The vertex comparison works apart from them and in one
 * direction, so seeing both sides takes two calls with the arguments swapped.
 */
#include "registers/porownanie_wersji.h"

#include <optional>

#include "common/geometria_plaska.h"
#include "kit/json/doc.h"

namespace dira {

namespace {

// Values are compared as text: null gives an empty text, a string its bare content, and other
// kinds their JSON. So null equals "", and the number 5 equals the string "5".
std::string tekst(const kit::json::node& n) {
  if (n.is_null()) return {};
  if (auto s = n.str()) return *s;
  return n.write();
}

/// "naz#gml:id" names an identity, not an attribute.
bool tozsamosc(std::string_view nazwa) {
  const auto p = nazwa.find('#');
  return p != std::string_view::npos && nazwa.substr(p + 1) == "gml:id";
}

// Names count as well as values: a member that one side lacks differs even if its value is empty.
// The order of the kept rows stays as it was.
void oznacz(std::vector<wiersz_porownania>& w, bool tylko_zmiany) {
  std::vector<wiersz_porownania> out;
  for (auto& r : w) {
    r.rozne = r.atr1 != r.atr2 || r.war1 != r.war2;
    if (r.rozne || !tylko_zmiany) out.push_back(std::move(r));
  }
  w = std::move(out);
}

template <class F>
void czlonki(std::string_view json, F&& f) {
  if (json.empty()) return;
  auto d = kit::json::doc::parse(json);
  if (!d) return;
  auto root = d->root();
  if (root.type() != kit::json::kind::object) return;
  for (size_t i = 0; i < root.size(); ++i) f(root.name(i), root.value(i));
}

}  // namespace

std::vector<wiersz_porownania> porownaj_atrybuty(std::string_view attr_akt, std::string_view attr_arch,
                                                 bool tylko_zmiany) {
  std::vector<wiersz_porownania> w;
  // The count of live rows is taken before the archived ones are appended, so the search below
  // looks at live rows alone.
  const size_t akt = [&] {
    czlonki(attr_akt, [&](std::string_view n, const kit::json::node& v) {
      if (!tozsamosc(n)) w.push_back({.atr1 = std::string(n), .war1 = tekst(v)});
    });
    return w.size();
  }();
  czlonki(attr_arch, [&](std::string_view n, const kit::json::node& v) {
    if (tozsamosc(n)) return;
    for (size_t i = 0; i < akt; ++i)
      if (w[i].atr1 == n) {
        w[i].atr2 = std::string(n);
        w[i].war2 = tekst(v);
        return;
      }
    w.push_back({.atr2 = std::string(n), .war2 = tekst(v)});
  });
  oznacz(w, tylko_zmiany);
  return w;
}

std::vector<wiersz_porownania> porownaj_linki(std::string_view links_akt, std::string_view links_arch,
                                              bool tylko_zmiany) {
  std::vector<wiersz_porownania> w;
  czlonki(links_akt, [&](std::string_view n, const kit::json::node& v) {
    for (size_t i = 0; i < v.size(); ++i) w.push_back({.atr1 = std::string(n), .war1 = tekst(v.at(i))});
  });
  const size_t akt = w.size();
  // Each live row can be paired once, so repeated targets are counted: live A, A against archived
  // A leaves the second live A as a difference.
  std::vector<bool> sparowany(akt, false);
  czlonki(links_arch, [&](std::string_view n, const kit::json::node& v) {
    for (size_t j = 0; j < v.size(); ++j) {
      const std::string cel = tekst(v.at(j));
      bool jest = false;
      for (size_t i = 0; i < akt && !jest; ++i)
        if (!sparowany[i] && w[i].atr1 == n && w[i].war1 == cel) {
          w[i].atr2 = std::string(n);
          w[i].war2 = cel;
          sparowany[i] = jest = true;
        }
      if (!jest) w.push_back({.atr2 = std::string(n), .war2 = cel});
    }
  });
  oznacz(w, tylko_zmiany);
  return w;
}

namespace {

/// The vertices only: each element's marker (above 1e15) and the kind code after it left out.
std::vector<wierzcholek_wersji> wierzcholki(const std::vector<double>& x, const std::vector<double>& y) {
  std::vector<wierzcholek_wersji> out;
  const size_t n = std::min(x.size(), y.size());
  for (size_t i = 0; i < n; ++i) {
    if (x[i] > 1e15) {
      ++i;  // the kind code
      continue;
    }
    out.push_back({x[i], y[i]});
  }
  return out;
}

}  // namespace

std::vector<wierzcholek_wersji> wierzcholki_bez_pary(const std::vector<double>& xa, const std::vector<double>& ya,
                                              const std::vector<double>& xb, const std::vector<double>& yb) {
  std::vector<wierzcholek_wersji> out;
  // A missing geometry on either side gives no vertices here, instead of marking the whole of the
  // other shape as changed.
  if (xa.size() < 2 || xb.size() < 2) return out;
  const auto b = wierzcholki(xb, yb);
  for (const auto& p : wierzcholki(xa, ya)) {
    bool para = false;
    for (const auto& q : b)
      if (pkt_rowne(p.x, p.y, q.x, q.y)) {
        para = true;
        break;
      }
    if (!para) out.push_back(p);
  }
  return out;
}

}  // namespace dira
