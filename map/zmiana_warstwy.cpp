/*
 * Moves rows of Obj to another class, or adds copies of them, as one operacja_wierszy. The ids are
 * first reduced to those that need work, then each row is written, and the redactions are
 * refreshed in a second loop once all rows are done. A failing step calls op.blad() and leaves its
 * loop, and op.zakoncz() at the end tells whether the change was stored. Existing rows are handed
 * to the undo group with przed before they are written, and that order must be kept.
 */
#include "map/zmiana_warstwy.h"

#include <algorithm>
#include <set>

#include "common/konwersje.h"
#include "model/etykiety.h"
#include "map_service/warstwy_pomoc.h"
#include "model/archiwum.h"
#include "model/cofnij_wiersze.h"
#include "model/kody_sieci.h"
#include "model/odczyty_obiektow.h"

namespace dira {

QString pytanie_zmiany_warstwy(const QString& nowa, bool kopia) {
  return kopia ? QStringLiteral("Skopiować zaznaczone obiekty na \"%1\"?").arg(nowa)
               : QStringLiteral("Zmienić warstwę dla zaznaczonych obiektów (na \"%1\")?").arg(nowa);
}

std::vector<int64_t> do_zmiany(kit::db::store& db, const std::vector<int64_t>& ids, const QString& nowa) {
  std::vector<int64_t> r;
  const std::string n = nowa.toStdString();
  for (const int64_t id : ids) {
    const auto typ = db.one_field_value("Obj", "typ", "id=?", {id});
    // An id without a row is left out here, as is a repeated one: for 5, 5, 7 with 7 already in
    // the class, the result is 5.
    if (typ && var_txt(*typ) != n && std::find(r.begin(), r.end(), id) == r.end()) r.push_back(id);
  }
  return r;
}

std::vector<int64_t> usuniete_z_projektu(kit::db::store& db, const std::vector<int64_t>& ids) {
  std::vector<int64_t> r;
  std::set<int64_t> widziane;
  // The set takes the id before the lookup, so a repeated id costs one query and is reported once.
  for (const int64_t id : ids)
    if (widziane.insert(id).second && !db.one_field_value("Obj", "id", "id=?", {id})) r.push_back(id);
  return r;
}

QString komunikat_pominietych(size_t liczba) {
  return QString::fromUtf8("Pominięto obiekty usunięte w międzyczasie przez innego użytkownika: %1.").arg(liczba);
}

namespace {

bool klasa_rejestru(const std::string& t) {
  return t.starts_with("EGB_") || t.starts_with("BDZ_") || t.starts_with("OT_") || t.starts_with("GES_");
}

}  // namespace

wynik_zmiany_warstwy zmien_warstwe(const kontekst& k, const std::vector<int64_t>& ids, const QString& nowa, bool kopia,
                                   int dodi, const odczyty_obiektow* odczyty) {
  wynik_zmiany_warstwy w;
  auto* db = k.Database;
  if (!db || nowa.trimmed().isEmpty()) return w;
  const std::string n = nowa.toStdString();
  // Found before the early return below, so the caller learns of deleted objects even when nothing
  // is left to change. do_zmiany drops the same ids, which keeps them from being listed again in
  // the loop.
  w.pominiete = usuniete_z_projektu(*db, ids);
  const auto zmieniane = do_zmiany(*db, ids, nowa);
  if (zmieniane.empty()) return w;
  operacja_wierszy op(*db, nazwa_grupy_zmiany_warstwy, k.lokalnie);
  w.grupa = op.grupa().klucz();
  std::set<QString> klasy;
  const auto klasa = [&](const std::string& t) {
    if (klasy.insert(QString::fromStdString(t)).second) w.klasy << QString::fromStdString(t);
  };
  std::vector<std::pair<int64_t, std::string>> redakcje;
  for (const int64_t id : zmieniane) {
    // A failure while the references are rewritten only breaks out of that inner loop; this test
    // is what then stops the outer one.
    if (!op.ok()) break;
    auto o = db->retrieve("Obj", id);
    if (!o) {
      w.pominiete.push_back(id);  // deleted while the surveyor was asked
      continue;
    }
    const std::string stara = var_txt((*o)["Typ"]);
    // The row the rest of the step works on: the object itself when moving, the newly added row
    // when copying.
    int64_t cel = id;
    if (kopia) {
      auto c = db->new_record("Obj");
      c["Typ"] = n;
      c["Attr"] = std::string("{}");
      c["X"] = (*o)["X"];
      c["Y"] = (*o)["Y"];
      c["Visible"] = true;
      // A copy belongs to the map it was made on (an atlas sheet's copy stays on its sheet).
      c["Dira"] = int64_t{dodi};
      cel = db->add("Obj", c);
      if (cel <= 0) {
        op.blad();
        break;
      }
    } else {
      // Only a move takes something away from the old class's layer; a copy leaves the source
      // where it was.
      klasa(stara);
      if (odczyty && !obiekt_jak_odczytany(*db, id, odczyty->czas(id))) {
        w.zmieniony = id;
        op.blad();
        break;
      }
      if (!op.grupa().przed("Obj", id) || !db->update_field("Obj", id, "typ", n)) {
        op.blad();
        break;
      }
    }
    klasa(n);
    if (klasa_rejestru(n)) {
      // Read again because the record in o was fetched before the class was written and still
      // holds the old one; for a copy, o is the source and not the new row.
      auto r = db->retrieve("Obj", cel);
      if (!r) {
        op.blad();
        break;
      }
      // Kept before the field is cleared, since it serves twice: as the fallback when no new
      // identity comes, and to find the rows that refer to the object.
      const std::string stary_gml = var_txt((*r)["GML_Id"]);
      (*r)["GML_Id"] = kit::value{};
      kod_obj_ustal(*r);
      const auto t = nowy_gml_id(k, *r);
      if (t.brak_teryt) w.brak_teryt = true;
      // Without a new identity the object keeps its old one, so nothing that names it dangles.
      if (t.gml_id.empty() && !stary_gml.empty()) (*r)["GML_Id"] = stary_gml;
      (*r)["Style"] = int64_t{0};
      if (!db->update("Obj", *r)) {
        op.blad();
        break;
      }
      // The labels and leader lines of a moved object follow its new identity.
      const std::string nowy_gml = var_txt((*r)["GML_Id"]);
      // A copy is left out because its source keeps the old identity, and the labels go on naming
      // the source.
      if (!kopia && !stary_gml.empty() && nowy_gml != stary_gml) {
        // The ids are gathered first and the cursor goes out of scope before any update, because
        // the updates change the very column the query selects by.
        std::vector<int64_t> odwolania;
        {
          auto kursor = db->fill_prepare("Obj", "ref=?", {stary_gml}, "id,typ");
          kit::db::record q;
          while (kursor.fill_one(q)) {
            odwolania.push_back(q.id);
            klasa(var_txt(q["Typ"]));
          }
        }
        for (const int64_t e : odwolania)
          if (!op.grupa().przed("Obj", e) || !db->update_field("Obj", e, "ref", nowy_gml)) {
            op.blad();
            break;
          }
      }
      redakcje.emplace_back(cel, var_txt((*r)["Kod"]));
    }
    w.obiekty.push_back(cel);
  }
  for (const auto& [id, kod] : redakcje) {
    if (!op.ok()) break;
    if (!redakcja_obj_odswiez(k, op, id, kod, dodi)) {
      op.blad();
      break;
    }
  }
  w.zapisane = op.zakoncz();
  // Only the lists of changed objects and classes are emptied. The reasons, zmieniony, pominiete
  // and brak_teryt, stay filled so that the caller can explain the refusal.
  if (!w.zapisane) {
    w.obiekty.clear();
    w.klasy.clear();
  }
  return w;
}

QStringList cele_zmiany_warstwy(const std::vector<std::string>& klasy_schematu, const QStringList& warstwy_mapy) {
  QStringList r;
  // Schema classes come first and are not tested with war_systemowa; that test applies to map
  // layers only. Classes A, B and layers B, C give A, B, C.
  for (const auto& k : klasy_schematu) {
    const QString q = QString::fromStdString(k);
    if (!q.isEmpty() && !r.contains(q)) r << q;
  }
  for (const auto& l : warstwy_mapy)
    if (!l.isEmpty() && !r.contains(l) && !war_systemowa(l.toStdString())) r << l;
  return r;
}

}  // namespace dira
