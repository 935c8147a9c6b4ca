/*
 * Carries the areas settled in a division's lists back into the parcel objects and checks the
 * layer's parcel numbers beforehand. Both writers reduce the lists to a map from parcel key to new
 * state, look the keys up among the layer's objects and pass the matches to one shared writer,
 * which archives, changes and updates them in a single transaction. The keys must be formed alike
 * on both sides: the prefix and number built from a list row has to equal the number read from the
 * object. A key with no object is passed over, so the count returned can be below the number of
 * parcels listed.
 */
#include "reports/wzde_zapis.h"

#include <algorithm>
#include <map>
#include <optional>

#include "common/identyfikatory.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "model/archiwum.h"
#include "model/czlony_wlasne.h"
#include "model/geometria_obj.h"
#include "model/klasouzytki.h"
#include "model/rejestr.h"
#include "model/rekordy.h"
#include "reports/wzde_dane.h"

namespace dira {

namespace {

// Four decimals of a hectare hold a whole square metre (12345 m2 is 1.2345 ha), two hold a whole
// are (12300 m2 is 1.23 ha).
std::string ha_txt(int64_t m2, bool ary) { return liczba_txt(static_cast<double>(m2) / 10000.0, ary ? 2 : 4); }

/// The objects of a layer by their numbers; the first of a number wins.
std::map<std::string, kit::db::record> obiekty_po_numerze(const kontekst& k, const std::string& warstwa) {
  std::map<std::string, kit::db::record> out;
  for (auto& r : obj_lista(k.Database, "(typ=?)", {kit::value(warstwa)})) {
    const std::string nr = numer_nowej_dzialki(k, wsk(kol_json(r, "Attr")));
    // An object without a number is left out, since no list row could find it.
    if (!nr.empty()) out.try_emplace(nr, std::move(r));
  }
  return out;
}

/// A list's new-parcel key: the prefix of the parcel's full identifier and its number.
std::string klucz_nowej(const kontekst& k, const kit::mem::table& trap2, std::string nr) {
  // idd2 is read from the current row, so the cursor must stand on the row that names the parcel.
  return id_dz_czesc(trap2.as_text("idd2"), czesc_id::prefiks, k.ar_map) + nr;
}

/// Writes the objects changed by `zmien` (by object id, each once) as new versions in one
/// transaction; the first failure rolls everything back and is named.
template <class F>
wynik_zapisu_pow zapisz_wersje(const kontekst& k, std::vector<std::pair<std::string, kit::db::record>>& obiekty,
                           std::string_view stempel, F zmien) {
  wynik_zapisu_pow w;
  if (obiekty.empty()) return w;
  auto tx = k.Database->db().begin();
  // The count goes back to zero because the rollback also undoes the objects already written in
  // this run.
  auto nieudany = [&](const std::string& nazwa) {
    tx.rollback();
    w.zapisane = 0;
    w.nieudane = {nazwa};
    return w;
  };
  // When the transaction cannot start, or later cannot commit, no single parcel is the cause, so
  // the first one is named.
  if (!tx.active()) return nieudany(obiekty.front().first);
  for (auto& [nazwa, r] : obiekty) {
    // The archive copy is taken while `r` still holds the old content, so this has to come before
    // `zmien`.
    if (!archiwizuj_obj(k, r, rodzaj_wersji(r), tryb_archiwum::zmiana, stempel)) return nieudany(nazwa);
    auto attr = kol_json(r, "Attr");
    if (!attr) attr = kit::json::doc::object();
    zmien(nazwa, r, *attr);
    // The version members are set after `zmien`, which may replace the whole document and would
    // otherwise drop them.
    kodek(k).ustaw(*attr, czlon_rej::wersja_id, stempel);
    kodek(k).ustaw(*attr, czlon_rej::start_wersji, stempel);
    r["Attr"] = attr->write();
    if (!k.Database->update("Obj", r)) return nieudany(nazwa);
    ++w.zapisane;
  }
  if (!tx.commit()) return nieudany(obiekty.front().first);
  return w;
}

}  // namespace

std::string numer_nowej_dzialki(const kontekst& k, const kit::json::doc* attr) {
  if (std::string nr = kodek(k).txt(attr, czlon_rej::id_dzialki); !nr.empty()) return nr;
  if (std::string nr = json_txt(czl::id_dzialki_warstwy, attr); !nr.empty()) return nr;
  for (const auto n : czl::identyfikatory_dzialki_warstwy)
    if (std::string nr = json_txt(n, attr); !nr.empty()) return nr;
  return {};
}

std::string sprawdz_warstwe_nowych_dz(const kontekst& k, const std::string& warstwa) {
  struct nowa {
    std::string nr, dzielona;
  };
  std::vector<nowa> nowe;
  for (const auto& r : obj_lista(k.Database, "(typ=?)", {kit::value(warstwa)}, "id,Attr")) {
    const auto attr = kol_json(r, "Attr");
    nowe.push_back({numer_nowej_dzialki(k, wsk(attr)), json_txt(czl::dzialka_dzielona, wsk(attr))});
    if (nowe.back().nr.empty())
      return "Na warstwie nowych działek jest działka bez wprowadzonego numeru działki. Numery nowych działek są "
             "niezbędne do wykonania raportu.\r\nTworzenie raportu zostanie przerwane.";
  }
  std::map<std::string, int> ile;
  // Counting comes first and the search then follows the layer's order, so for 7/2, 7/1, 7/2 the
  // message names 7/2 although 7/1 sorts before it.
  for (const auto& n : nowe) ++ile[n.nr];
  for (const auto& n : nowe) {
    if (ile[n.nr] < 2) continue;
    std::string dzielone;
    for (const auto& m : nowe)
      if (m.nr == n.nr && !m.dzielona.empty()) dzielone += (dzielone.empty() ? "" : ", ") + m.dzielona;
    return "Na warstwie nowych działek numer \"" + n.nr + "\" jest użyty więcej niż jeden raz" +
           (dzielone.empty() ? "." : " (id. działek dzielonych: " + dzielone + ").") +
           "\r\nWykonywanie raportu zostanie przerwane.";
  }
  return {};
}

wynik_zapisu_pow zapisz_pow_wyrownana(const kontekst& k, kit::mem::table& trap2, const std::string& warstwa,
                                  jedn_wykazu j, std::string_view stempel) {
  if (!k.Database || warstwa.empty()) return {};
  auto obiekty = obiekty_po_numerze(k, warstwa);
  std::map<std::string, std::string> pow;  // key -> hectares, the last row naming it
  bez_filtra_list(trap2);
  for (trap2.first(); !trap2.eof(); trap2.next()) {
    const std::string nr = trap2.as_text("nr_dz");
    if (nr.empty()) continue;
    const std::string pew2 = trap2.as_text("pew2");
    // Four decimals are used even for a parcel determined to ares, so the text compared with the
    // stored member has one fixed form.
    pow[klucz_nowej(k, trap2, nr)] = ha_txt(m2_wykazu(pew2, j), false);
  }
  std::vector<std::pair<std::string, kit::db::record>> do_zapisu;
  // An object already holding its area gets no new version: a list made again changes nothing.
  for (const auto& [klucz, p] : pow)
    if (const auto o = obiekty.find(klucz);
        o != obiekty.end() && json_txt(czl::pow_wyrownana, wsk(kol_json(o->second, "Attr"))) != p)
      do_zapisu.emplace_back(klucz, o->second);
  // Each key in `do_zapisu` was taken from `pow`, so `at` finds it.
  return zapisz_wersje(k, do_zapisu, stempel, [&](const std::string& klucz, kit::db::record&, kit::json::doc& a) {
    json_ustaw(czl::pow_wyrownana, &a, kit::value(pow.at(klucz)));
  });
}

// Works in two passes: the lists are first gathered into one state per parcel, then each state is
// written through the record type. Unlike zapisz_pow_wyrownana it does not compare with the stored
// values, so each parcel found gets a new version.
wynik_zapisu_pow zapisz_pow_do_obiektow(const kontekst& k, kit::mem::table& trap, kit::mem::table& trap2,
                                    const std::string& typ, jedn_wykazu j, std::string_view stempel) {
  if (!k.Database) return {};
  struct stan {
    int64_t m2 = 0;
    bool ary = false;
    std::vector<klasa_uzytku> klasy;
  };
  std::map<std::string, stan> nowe;
  for (trap.first(); !trap.eof(); trap.next()) {
    if (trap.as_text("idd").empty()) continue;
    const bool drp_ary = trap.as_text("drp") == "2";
    filtruj_liste(trap2, trap.as_int("id"));
    // Reset for each list, so that rows ahead of its first new parcel do not add land uses to the
    // last parcel of the previous list.
    stan* biezaca = nullptr;
    for (trap2.first(); !trap2.eof() && trap2.record_count() > 0; trap2.next()) {
      if (const std::string pew2 = trap2.as_text("pew2"); !pew2.empty()) {
        std::string nr = trap2.as_text("nr_dz");
        // 12/3P is looked up as 12/3.
        if (!nr.empty() && nr.back() == 'P') nr.pop_back();
        stan s;
        s.m2 = m2_wykazu(pew2, j);
        // To the are as the list holds it: two decimals of hectares, or an old parcel's ares.
        const auto kropka = pew2.find('.');
        // In hectares "0.12" counts as ares and "0.1234" does not; in square metres an old parcel
        // with drp "2" gives ares for 1200 but not for 1234.
        s.ary = j == jedn_wykazu::ha ? kropka != std::string::npos && pew2.size() - kropka - 1 == 2
                                     : drp_ary && s.m2 % 100 == 0;
        // A later list naming the parcel again gives its state.
        biezaca = &(nowe[klucz_nowej(k, trap2, nr)] = std::move(s));
      }
      if (!biezaca) continue;
      const std::string ofu = trap2.as_text("ofu2"), ozu = trap2.as_text("ozu2"), ozk = trap2.as_text("ozk2"),
                        kl = trap2.as_text("kl_pew2");
      // The row that starts a parcel gets here too, as it may carry the first land use; a row with
      // nothing on the new side adds none.
      if (ofu.empty() && ozu.empty() && ozk.empty() && kl.empty()) continue;
      const int64_t m2 = m2_wykazu(kl, j);
      klasa_uzytku c;
      c.ofu = ofu;
      c.ozu = ozu;
      c.ozk = ozk;
      c.pole = static_cast<double>(m2) / 10000.0;
      c.pole_txt = ha_txt(m2, biezaca->ary);
      biezaca->klasy.push_back(std::move(c));
    }
  }
  bez_filtra_list(trap2);
  trap.first();
  auto obiekty = obiekty_po_numerze(k, typ);
  std::vector<std::pair<std::string, kit::db::record>> do_zapisu;
  for (const auto& [klucz, s] : nowe)
    if (const auto o = obiekty.find(klucz); o != obiekty.end()) do_zapisu.emplace_back(klucz, o->second);
  const kodek_obj& kd = kodek(k);
  return zapisz_wersje(k, do_zapisu, stempel, [&](const std::string& klucz, kit::db::record& r, kit::json::doc& a) {
    const stan& s = nowe.at(klucz);
    // czytaj_rekord reads from `r`, so the document goes back into it first, including one just
    // created for an object without attributes.
    r["Attr"] = a.write();
    auto rek = czytaj_rekord<dzialka_rek>(kd, r);
    rek.pole = ha_txt(s.m2, s.ary);
    rek.pole_uom = "ha";
    rek.dokladnosc = s.ary ? "2" : "1";
    // The record writes land-use groups only where the schema keeps them on the parcel: a 2015
    // parcel's are objects of their own, which the list does not write.
    rek.klasy = s.klasy;
    zapisz_rekord(kd, rek, r);
    // zapisz_wersje stamps `a` and writes it over the record's Attr, so the settled values must be
    // taken back into `a` or they would be lost.
    if (auto nowy = kol_json(r, "Attr")) a = std::move(*nowy);
  });
}

std::string msg_zapis_pow_nieudany(const std::vector<std::string>& dzialki) {
  std::string t = "Nie udało się zapisać powierzchni działek - żadna zmiana nie została zapisana. Działka: ";
  for (size_t i = 0; i < dzialki.size(); ++i) t += (i ? ", " : "") + dzialki[i];
  return t;
}

}  // namespace dira
