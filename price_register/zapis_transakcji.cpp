/*
 * Writes imported transactions to ObjRCN once each, and picks a precinct code from offered
 * identifiers. Each row is checked against the current call, then against the file, and only then
 * completed and batched; the last send decides success.
 */
#include "price_register/zapis_transakcji.h"

#include <charconv>
#include <unordered_set>

#include "price_register/plik_rcn.h"

namespace dira {

namespace {

int64_t liczba_lub_zero(std::string_view tekst) {
  int64_t n = 0;
  const auto [koniec, blad] = std::from_chars(tekst.data(), tekst.data() + tekst.size(), n);
  // Partly numeric text counts as 0, so it can't settle the precinct.
  return blad == std::errc{} && koniec == tekst.data() + tekst.size() ? n : 0;
}

std::string tekst(const kit::value& v) {
  const auto* s = std::get_if<std::string>(&v);
  return s ? *s : std::string();
}

}  // namespace

void teryt_transakcji::zaproponuj(std::string_view identyfikator) {
  if (m_pewny || identyfikator.size() <= 12) return;
  m_teryt = std::string(identyfikator.substr(0, 13));
  // "141201_1.0001" gives 1 and 1 and is final; "141201_1.0000" stays replaceable.
  m_pewny = liczba_lub_zero(identyfikator.substr(4, 2)) != 0 && liczba_lub_zero(identyfikator.substr(9, 4)) != 0;
}

kit::result<int64_t> zapisz_transakcje(kit::db::store& plik, std::vector<kit::db::record>& transakcje) {
  auto juz = plik.fill_prepare("ObjRCN", "GML_id = ?", {std::string()}, "id");
  if (!juz.valid()) return std::unexpected(kit::error{plik.db().last_error(), 1});
  std::unordered_set<std::string> w_tym_imporcie;
  auto b = plik.start_batch("ObjRCN", 16384);
  int64_t dodane = 0;
  for (auto& t : transakcje) {
    auto gml_id = tekst(t["GML_id"]);
    // The substitute must be in place before the duplicate checks, which both use gml_id.
    if (gml_id.empty()) t["GML_id"] = gml_id = tekst(t["TId"]);
    if (!w_tym_imporcie.insert(gml_id).second) continue;
    kit::db::record stary;
    if (!juz.restart({gml_id})) return std::unexpected(kit::error{plik.db().last_error(), 1});
    if (juz.fill_one(stary)) continue;
    ustaw_jednostki_rcn(t);
    b.add(t);
    ++dodane;
  }
  if (!b.send()) return std::unexpected(kit::error{plik.db().last_error(), 1});
  return dodane;
}

}  // namespace dira
