#include "exchange/kopia_obiektu.h"

#include <set>

#include "common/konwersje.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"
#include "model/archiwum.h"
#include "model/cofnij_wiersze.h"
#include "model/rejestr.h"

namespace dira {
namespace {

struct kopiowanie {
  kit::db::store& a;
  kit::db::store& b;
  wynik_kopii& w;
  std::set<std::string> w_a;  // GML_Ids copied in this run (A holds them now)

  bool jest_w_a(const std::string& gml_id) {
    if (w_a.contains(gml_id)) return true;
    return a.retrieve("Obj", "GML_Id=?", {kit::value(gml_id)}, "ID").has_value();
  }

  /// The row of B copied into A, then its links' targets A lacks; false when a write failed.
  bool kopiuj(kit::db::record r) {
    r.id = 0;
    const int64_t nowy = a.add("Obj", r);
    if (nowy <= 0) return false;
    w.dodane.push_back(nowy);
    w_a.insert(kol_txt(r, "GML_Id"));
    // Added before its links are followed: a link back to it finds it in A.
    auto linki = kol_json(r, "Links");
    if (!linki) return true;
    auto korzen = linki->root();
    for (size_t i = 0; i < korzen.size(); ++i) {
      const auto cele = korzen.value(i);
      if (cele.type() != kit::json::kind::array) continue;
      for (size_t j = 0; j < cele.size(); ++j) {
        const auto cel = cele.at(j).str();
        if (!cel || cel->empty() || jest_w_a(*cel)) continue;
        auto rb = b.retrieve("Obj", "GML_Id=?", {kit::value(*cel)});
        if (rb && !kopiuj(std::move(*rb))) return false;
      }
    }
    return true;
  }
};

}  // namespace

wynik_kopii zmien_obiekt(const kontekst& k, kit::db::store& b, int64_t id_a, int64_t id_b) {
  wynik_kopii w;
  if (!k.Database) return w;
  kit::db::store& a = *k.Database;
  auto rb = b.retrieve("Obj", id_b);
  if (!rb) {
    w.stan = stan_kopii::brak_w_b;
    return w;
  }
  const std::string gml_id = kol_txt(*rb, "GML_Id");
  kopiowanie kop{a, b, w, {}};
  // Adding an object A has would leave two rows of one GML_Id.
  if (id_a < 0 && !gml_id.empty() && kop.jest_w_a(gml_id)) {
    w.stan = stan_kopii::jest_w_a;
    return w;
  }
  w.widoczne = var_int((*rb)["Visible"]) != 0;
  operacja_wierszy op(a, nazwa_kopii, k.lokalnie);
  auto& g = op.grupa();
  if (!g.od_teraz_nowe("Obj") || !g.od_teraz_nowe("ArchObj")) op.blad();
  if (op.ok() && id_a >= 0) {
    // The replaced object is archived as removed before it goes, as every removal is.
    if (!g.przed("Obj", id_a) || !archiwizuj_id(k, id_a, tryb_archiwum::usuniecie, znacznik_czasu()) ||
        !a.remove("Obj", id_a))
      op.blad();
    // Its own GML_Id is the copy's: a link of the copy to it finds the copy.
  }
  if (op.ok() && !kop.kopiuj(std::move(*rb))) op.blad();
  if (op.ok() && !g.zamknij()) op.blad();
  if (!op.zakoncz()) {
    w = {};
    w.stan = stan_kopii::nieudana;
    return w;
  }
  w.stan = stan_kopii::skopiowany;
  w.kopia = w.dodane.front();
  w.grupa = g.klucz();
  return w;
}

}  // namespace dira
