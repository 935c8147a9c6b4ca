/*
 * Gives a dialog test its own copy of the county project with a loaded map, and a context through
 * which the dialog reaches both. What the dialog would tell or ask the user is recorded in
 * vectors, and the test reads them afterwards. If the source project is absent db and mapa stay
 * null, so a test has to check db first.
 */
#pragma once
// The county project copied, so that the dialogs' workers open their own connections to it,
// with its main map, and the words and choices the dialogs hand to the window.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/konwersje.h"
#include "exchange/projekt_powiatu.h"
#include "exchange/ui/warstwy_dlg.h"
#include "map/ui/tgis_frame.h"
#include "model/project_model.h"

namespace dira::test {

struct mapa_powiatu {
  // The order of the members matters: the map is destroyed before the store it was loaded from,
  // and the store before the folder.
  test::temp_dir dir;
  std::unique_ptr<kit::db::store> db;
  std::unique_ptr<Tgis_frame> mapa;
  std::vector<std::pair<QString, bool>> komunikaty;
  std::vector<QString> powiadomienia;
  std::vector<std::pair<QString, QStringList>> pytania;
  // Left unset, it makes each layer question come back with no choice.
  std::function<std::optional<QString>(const QString&, const QStringList&, bool)> odpowiedz;

  mapa_powiatu() {
    auto* src = test::projekt_powiatu();
    if (!src) return;
    src->execute("vacuum into '" + (dir / "p.kk5").string() + "'");
    if (auto s = kit::db::store::open(dir / "p.kk5", model_projektu())) db = std::move(*s);
    mapa = std::make_unique<Tgis_frame>();
    mapa->init(db.get(), tryb_mapy::glowna);
    mapa->wczytaj_mape(db.get(), 0);
  }

  kontekst_warstw kontekst() {
    kontekst_warstw k;
    // The callbacks hold this object's address, so it has to outlive the context and each dialog
    // given it.
    k.projekt = [this] { return db.get(); };
    k.mapa = [this] { return mapa.get(); };
    k.dir_user = dir.path();
    k.tytul = "DIRA.k5";
    k.komunikat = [this](const QString& t, bool blad) { komunikaty.emplace_back(t, blad); };
    k.powiadomienie = [this](const QString& t) { powiadomienia.push_back(t); };
    k.wybor_warstwy = [this](const QString& tytul, const QStringList& lista, bool dodaj) -> std::optional<QString> {
      pytania.emplace_back(tytul + (dodaj ? " +Dodaj" : ""), lista);
      return odpowiedz ? odpowiedz(tytul, lista, dodaj) : std::nullopt;
    };
    return k;
  }

  int64_t liczba(const std::string& typ) {
    // A failed query gives -1, which cannot be mistaken for a count of 0.
    auto r = db->execute_list("select count(*) from obj where typ=?", {typ});
    return r ? var_int(r->rows[0][0]) : -1;
  }
};

}  // namespace dira::test
