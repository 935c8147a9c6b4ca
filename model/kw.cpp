/*
 * Builds the land-register text of an object from its JSON attributes and computes the check digit
 * of a register number. The text functions end in kw_txt_opc: it has kw_numery gather the
 * electronic and the older numbers, reads the ownership documents itself, and joins the parts as
 * the options ask. The lookups by row id or parcel identifier first fetch the row's attributes
 * from the project database. Missing input of any sort (no database, no row, no attributes, a root
 * that is no object) gives an empty text rather than an error. Nothing here writes to the
 * database.
 */
#include "model/kw.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/konwersje.h"
#include "kit/utf8.h"
#include "model/rejestr.h"

namespace dira {

namespace {

// The value follows from the place in `letters`, so the order of that string is part of the
// algorithm: X is 10, A is 11, B is 12 and Z is 33. Q, V and any other character that is not
// listed count as 0 instead of being refused.
int znak_wartosc(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (c >= '0' && c <= '9') return c - '0';
  static constexpr std::string_view letters = "XABCDEFGHIJKLMNOPRSTUWYZ";
  const auto p = letters.find(c);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 10;
}


// The search goes on behind the inserted text, so a replacement that itself contains `from` is not
// replaced again. `from` must not be empty, because an empty text matches at each position and the
// loop would not end.
std::string zamien(std::string text, std::string_view from, std::string_view to) {
  for (size_t p = 0; (p = text.find(from, p)) != std::string::npos; p += to.size()) text.replace(p, from.size(), to);
  return text;
}

std::string kw_z_tabeli(const kontekst& k, std::string_view table, std::string_view idd, opcje_kw o) {
  auto* db = k.Database;
  if (!db) return {};
  auto row = db->retrieve(table, "(typ=?) and (attr is not null) and (jsonget(attr,'idDzialki')=?)",
                          {kit::value(std::string("EGB_DzialkaEwidencyjna")), kit::value(std::string(idd))}, "id,attr");
  if (!row) return {};
  auto attr = kol_json(*row, "Attr");
  // `o` is taken by value so that the layout can be fixed here without touching the caller's
  // options.
  o.uklad = uklad_kw::przecinki;
  return kw_txt_opc(wsk(attr), o);
}

}  // namespace

// Only the first two parts enter the sum, so a digit already present as the third part has no
// effect. The weights run 1, 3, 7 from the left: "AB1C/00000001" gives 11*1 + 12*3 + 1*7 + 13*1 +
// 1*7 = 74, so the digit is 4. Leading zeros matter although they add nothing, as they shift the
// later positions: "AB1C/1" gives 70 and the digit 0.
int kw_cyfra_kontrolna(std::string_view kw) {
  std::string rest(kw);
  const std::string sad = wytnij_token(rest, '/');
  const std::string nr = wytnij_token(rest, '/');
  const std::string all = sad + nr;
  static constexpr int weights[3] = {7, 1, 3};  // position i (from 1): i mod 3 = 0, 1, 2
  int sum = 0;
  for (size_t i = 0; i < all.size(); ++i) sum += znak_wartosc(all[i]) * weights[(i + 1) % 3];
  return sum % 10;
}

// A digit given in `kw` is replaced by the computed one, not compared with it.
std::string kw_formatuj(std::string_view kw) {
  const int digit = kw_cyfra_kontrolna(kw);
  std::string rest(kw);
  const std::string sad = wytnij_token(rest, '/');
  const std::string nr = wytnij_token(rest, '/');
  return sad + "/" + nr + "/" + std::to_string(digit);
}

namespace {

/// How a member of that name is stored: 0 not at all, 1 plain (the name itself, or the name
/// with a number), 2 numbered as a 2021 import numbers a repeated member ("_1", "_2", ...,
/// the plain name then holding them joined by ", ").
int czlon_kw(std::string_view name, std::string_view base) {
  // For the base "numerKW": "numerKW" and "numerKW2" give 1, "numerKW_2" gives 2, while "numerKW_"
  // and "numerKWx" give 0.
  if (!name.starts_with(base)) return 0;
  std::string_view rest = name.substr(base.size());
  const bool podkreslnik = !rest.empty() && rest.front() == '_';
  if (podkreslnik) rest.remove_prefix(1);
  if (podkreslnik && rest.empty()) return 0;
  for (char c : rest)
    if (c < '0' || c > '9') return 0;
  return podkreslnik ? 2 : 1;
}

/// The values of a member however the import stored them: repeated under one name (a 2015
/// file), numbered with the joined copy under the plain name (a 2021 file), or one list text
/// cut at ";" and ","; each value once, in the order written.
std::vector<std::string> wartosci_czlonu(kit::json::node root, std::string_view base, bool listy = true) {
  std::vector<std::string> numerowane, zwykle;
  for (size_t i = 0; i < root.size(); ++i) {
    const int rodzaj = czlon_kw(root.name(i), base);
    if (rodzaj != 0) (rodzaj == 2 ? numerowane : zwykle).push_back(kit::json::text_of(root.value(i)));
  }
  std::vector<std::string> out;
  // One numbered member is enough to set the plain ones aside, since the plain text then repeats
  // the same values in joined form.
  for (const auto& v : numerowane.empty() ? zwykle : numerowane) {
    if (!listy) {
      if (!v.empty() && std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
      continue;
    }
    std::string cur;
    auto dodaj = [&] {
      const std::string t(kit::trim(cur));
      if (!t.empty() && std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
      cur.clear();
    };
    for (char c : v) {
      if (c == ';' || c == ',') dodaj();
      else cur += c;
    }
    // The last piece has no separator behind it and must be added here; an empty piece is dropped
    // by `dodaj`.
    dodaj();
  }
  return out;
}

std::string polacz(const std::vector<std::string>& v, std::string_view sep) {
  std::string out;
  for (const auto& x : v) out += (out.empty() ? "" : std::string(sep)) + x;
  return out;
}

}  // namespace

numery_kw_obiektu kw_numery(const kit::json::doc* attr) {
  numery_kw_obiektu n;
  if (!attr) return n;
  auto root = const_cast<kit::json::doc*>(attr)->root();
  if (root.type() != kit::json::kind::object) return n;
  n.elektroniczne = wartosci_czlonu(root, "numerElektronicznejKW");
  n.starsze = wartosci_czlonu(root, "numerKW");
  return n;
}

std::vector<std::string> numery_kw_obiektu::wszystkie() const {
  std::vector<std::string> out = elektroniczne;
  for (const auto& s : starsze)
    if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
  return out;
}

std::string kw_txt_opc(const kit::json::doc* attr, const opcje_kw& o) {
  if (!attr) return {};
  auto root = const_cast<kit::json::doc*>(attr)->root();
  if (root.type() != kit::json::kind::object || root.size() == 0) return {};
  const auto numery = kw_numery(attr);
  const std::string elektr = polacz(numery.elektroniczne, "; "), stare = polacz(numery.starsze, "; ");
  // A document's own text may hold commas: the values are taken whole.
  std::string dok = polacz(wartosci_czlonu(root, "dokumentWlasnosci", false), "; ");
  std::string text = !elektr.empty() ? elektr : stare;
  // Only an older number holds the documents back; an electronic number alone does not. With
  // `zawsze` they are added beside older numbers too.
  if (!o.z_dokumentami || dok.empty() || !(o.zawsze || stare.empty())) return text;
  switch (o.uklad) {
    case uklad_kw::wiersze:
      dok = zamien(dok, ", ", "\r\n");
      return text.empty() ? dok : text + "\r\n" + dok;
    case uklad_kw::przecinki: return text.empty() ? dok : text + ", " + dok;
    case uklad_kw::sredniki:
      dok = zamien(dok, ", ", "; ");
      return text.empty() ? dok : text + "; " + dok;
  }
  // Reached only with a value outside the enumeration, as each named layout returns above.
  return text;
}

std::string kw_txt(const kit::json::doc* attr) { return kw_txt_opc(attr, {}); }

std::string kw_txt_dok(const kit::json::doc* attr, bool z_dokumentami) {
  return kw_txt_opc(attr, {.z_dokumentami = z_dokumentami});
}

std::string kw_txt_id(const kontekst& k, int id, const opcje_kw& o) {
  auto* db = k.Database;
  if (!db) return {};
  auto row = db->retrieve("Obj", "id=?", {kit::value(int64_t{id})}, "id,attr");
  if (!row) return {};
  auto attr = kol_json(*row, "Attr");
  return kw_txt_opc(wsk(attr), o);
}

std::string kw_txt_idd(const kontekst& k, std::string_view idd, const opcje_kw& o, bool z_archiwum) {
  std::string text = kw_z_tabeli(k, "Obj", idd, o);
  // A current parcel that exists but yields no text also leads to the archive, not just a parcel
  // that is missing.
  if (text.empty() && z_archiwum) text = kw_z_tabeli(k, "ArchObj", idd, o);
  return text;
}

}  // namespace dira
