#include "model/kw.h"

#include <string>

#include "common/konwersje.h"
#include "model/rejestr.h"

namespace dira {

namespace {

int znak_wartosc(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (c >= '0' && c <= '9') return c - '0';
  static constexpr std::string_view letters = "XABCDEFGHIJKLMNOPRSTUWYZ";
  const auto p = letters.find(c);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 10;
}

std::string dolacz(const std::string& a, const std::string& b) { return a.empty() ? b : a + "; " + b; }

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
  o.uklad = uklad_kw::przecinki;
  return kw_txt_opc(wsk(attr), o);
}

}  // namespace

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

std::string kw_formatuj(std::string_view kw) {
  const int digit = kw_cyfra_kontrolna(kw);
  std::string rest(kw);
  const std::string sad = wytnij_token(rest, '/');
  const std::string nr = wytnij_token(rest, '/');
  return sad + "/" + nr + "/" + std::to_string(digit);
}

std::string kw_txt_opc(const kit::json::doc* attr, const opcje_kw& o) {
  if (!attr) return {};
  auto root = const_cast<kit::json::doc*>(attr)->root();
  if (root.type() != kit::json::kind::object || root.size() == 0) return {};
  std::string elektr, stare, dok;
  for (size_t i = 0; i < root.size(); ++i) {
    const std::string_view name = root.name(i);
    const std::string v = kit::json::text_of(root.value(i));
    if (name == "numerElektronicznejKW") elektr = v;
    else if (name.starts_with("numerKW")) stare = dolacz(stare, v);
    else if (name.starts_with("dokumentWlasnosci")) dok = dolacz(dok, v);
  }
  std::string text = !elektr.empty() ? elektr : stare;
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
  if (text.empty() && z_archiwum) text = kw_z_tabeli(k, "ArchObj", idd, o);
  return text;
}

}  // namespace dira
