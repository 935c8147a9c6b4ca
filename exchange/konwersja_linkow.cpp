/*
 * Rewrites the identifiers and link targets of the Obj table in two phases. The first reads each
 * row, computes its new GML_Id, Ref and Links and keeps them in memory; the second writes them in
 * one transaction. Unreadable links therefore stop the conversion before anything is written, and
 * a failed write returns with the transaction uncommitted.
 */
#include "exchange/konwersja_linkow.h"

#include <optional>
#include <vector>

#include "common/konwersje.h"
#include "kit/db/connection.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"

namespace dira {
namespace {

std::string_view przytnij(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

struct zmiana {
  int64_t id = 0;
  std::string gml_id, ref;
  std::optional<std::string> linki;  // set when an element changed
};

}  // namespace

// For "#PL.A.1: b2c3_2019" the colon step gives "#PL.A.1_b2c3_2019", the "#" goes, and the parts
// on either side of the first "_" join as "PL.A.1_b2c3". That result put through again comes back
// unchanged.
std::string id_bez_wersji(std::string_view id) {
  std::string t(id);
  if (const auto d = t.find(':'); d != std::string::npos)
    t = t.substr(0, d) + "_" + std::string(przytnij(std::string_view(t).substr(d + 1)));
  if (t.starts_with("#PL")) t.erase(0, 1);
  const auto p = t.find('_');
  const std::string pierwsza = t.substr(0, p);
  const std::string_view reszta = p == std::string::npos ? std::string_view() : przytnij(std::string_view(t).substr(p + 1));
  const std::string_view druga = reszta.substr(0, reszta.find('_'));
  return pierwsza + "_" + std::string(druga);
}

wynik_konwersji konwertuj_linki_na_bez_wersji(kit::db::store& db, bool lokalnie,
                                              const std::function<void(int64_t, int64_t)>& postep) {
  wynik_konwersji w;
  const auto t = db.execute_list("select ID, GML_Id, Ref, Links from Obj order by ID");
  if (!t) {
    w.blad = "odczyt obiektów";
    return w;
  }
  const auto ile = static_cast<int64_t>(t->rows.size());
  std::vector<zmiana> zmiany;
  zmiany.reserve(t->rows.size());
  int64_t nr = 0;
  for (const auto& r : t->rows) {
    if (++nr % 500 == 1 && postep) postep(nr, ile);
    zmiana z;
    z.id = var_int(r[0]);
    z.gml_id = kit::to_text(r[1]);
    z.ref = kit::to_text(r[2]);
    // Empty identifiers are left alone: id_bez_wersji would turn them into "_".
    if (!z.gml_id.empty()) z.gml_id = id_bez_wersji(z.gml_id);
    if (!z.ref.empty()) z.ref = id_bez_wersji(z.ref);
    if (const std::string tekst = kit::to_text(r[3]); !tekst.empty()) {
      auto d = kit::json::doc::parse(tekst);
      if (!d) {
        w.blad = "powiązania obiektu " + std::to_string(z.id);
        return w;
      }
      bool zmienione = false;
      auto korzen = d->root();
      for (size_t i = 0; i < korzen.size(); ++i) {
        auto cele = korzen.value(i);
        if (cele.type() != kit::json::kind::array) continue;
        for (size_t j = 0; j < cele.size(); ++j) {
          const auto cel = cele.at(j).str();
          if (!cel || cel->empty()) continue;
          if (const std::string nowy = id_bez_wersji(*cel); nowy != *cel) {
            // An array element is replaced through a copy of the array.
            auto kopia = kit::json::doc::array();
            auto k = kopia.root();
            for (size_t e = 0; e < cele.size(); ++e)
              if (e == j)
                k.push_back_text(nowy);
              else
                k.push_back(cele.at(e));
            korzen.set(korzen.name(i), k);
            // The member now holds the copy, so cele is fetched again before j goes on; the length
            // is the same.
            cele = korzen.value(i);
            zmienione = true;
          }
        }
      }
      if (zmienione) z.linki = d->write();
    }
    zmiany.push_back(std::move(z));
  }
  if (postep) postep(-1, ile);
  // Declared before the transaction, so it is destroyed after it: the write ends first and the
  // synchronous mode comes back last.
  std::optional<kit::db::sync_guard> sync;
  if (lokalnie) sync.emplace(db);
  auto tx = db.db().begin();
  if (!tx.active()) {
    w.blad = "zapis do bazy";
    return w;
  }
  for (const auto& z : zmiany) {
    // Links is written only where a target changed; other rows keep their stored text as it was.
    const bool ok = z.linki ? db.execute("update Obj set GML_Id=?, Ref=?, Links=? where ID=?",
                                         {z.gml_id, z.ref, *z.linki, z.id})
                            : db.execute("update Obj set GML_Id=?, Ref=? where ID=?", {z.gml_id, z.ref, z.id});
    if (!ok) {
      w.blad = "zapis obiektu " + std::to_string(z.id);
      return w;  // the transaction rolls back
    }
  }
  if (!tx.commit()) {
    w.blad = "zapis do bazy";
    return w;
  }
  w.ok = true;
  // Counts the rows read, including those whose identifiers had no version.
  w.obiekty = ile;
  return w;
}

}  // namespace dira
