/*
 * Copies Obj rows into Undo records and collects them in a batch, which undo_wyslij sends as the
 * group is closed. The caller's cofanie holds the batch, the group's name and key, and a pointer
 * to its project, which later calls compare with the project they are given. A row must be added
 * before it is changed, because the copy is read from the database at that moment.
 */
#include "model/cofnij.h"

#include <memory>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/db/store.h"

namespace dira {
namespace {

constexpr int wierszy_na_transakcje = 16384;


/// The object's key by its class; "" for classes without one.
std::string klucz_obiektu(const kit::db::record& obj) {
  const std::string typ = var_txt(obj["Typ"]);
  const auto attr = kit::json::doc::parse(var_txt(obj["Attr"]));
  const kit::json::doc* a = attr ? &*attr : nullptr;
  if (typ == "EGB_DzialkaEwidencyjna") return json_txt("idDzialki", a);
  if (typ == "EGB_Budynek") return json_txt("idBudynku", a);
  if (typ == "EGB_KonturUzytkuGruntowego") return json_txt("OFU", a);
  // The two codes are joined without a separator: OZU "R" and OZK "IIIa" give "RIIIa".
  if (typ == "EGB_KonturKlasyfikacyjny") return json_txt("OZU", a) + json_txt("OZK", a);
  return {};
}

}  // namespace

struct cofanie::grupa {
  kit::db::store* projekt = nullptr;
  kit::db::batch paczka;
  std::string nazwa;
  std::string klucz;
  bool dodanie_nieudane = false;
};

// These are defaulted here, not in the header, because unique_ptr needs the complete type grupa to
// destroy it.
cofanie::cofanie() = default;
cofanie::~cofanie() = default;
cofanie::cofanie(cofanie&&) noexcept = default;
cofanie& cofanie::operator=(cofanie&&) noexcept = default;

wynik_cofania undo_start(cofanie& u, kit::db::store& projekt, std::string_view nazwa) {
  // The old group must be sent before m_otwarta is overwritten. If it belongs to another project
  // it is dropped, and niezapisana comes back.
  const auto poprzednia = undo_wyslij(u, &projekt);
  u.m_otwarta = std::make_unique<cofanie::grupa>(cofanie::grupa{
      &projekt, projekt.start_batch("Undo", wierszy_na_transakcje), std::string(nazwa), nowy_guid(), false});
  return poprzednia;
}

bool undo_dodaj(cofanie& u, kit::db::store& projekt, int64_t id, bool z_kluczem) {
  auto& g = u.m_otwarta;
  if (!g || g->projekt != &projekt) return false;
  const auto obj = g->projekt->retrieve("Obj", "id=?", {id});
  if (!obj) return false;
  auto snapshot = g->projekt->new_record("Undo");
  // Without a table definition no snapshot can be built; the flag makes undo_wyslij report
  // niezapisana even if the rest of the batch is written.
  if (!snapshot.def) {
    g->dodanie_nieudane = true;
    return false;
  }
  // Columns are matched by name, so their order in the two tables may differ, and a column Undo
  // lacks is skipped.
  for (size_t i = 0; i < obj->def->columns.size() && i < obj->v.size(); ++i)
    if (const int j = snapshot.index_of(obj->def->columns[i].name); j >= 0) snapshot.v[static_cast<size_t>(j)] = obj->v[i];
  std::string nazwa = g->nazwa;
  if (z_kluczem)
    if (const std::string klucz = klucz_obiektu(*obj); !klucz.empty()) nazwa += " " + klucz;
  snapshot["UndoId"] = obj->id;
  snapshot["UndoNazwa"] = nazwa;
  snapshot["UndoGrupa"] = g->klucz;
  snapshot["UndoTyp"] = int64_t{0};
  g->paczka.add(snapshot);
  return true;
}

bool undo_dodaj_opis(cofanie& u, kit::db::store& projekt, int64_t id) { return undo_dodaj(u, projekt, id, true); }

wynik_cofania undo_wyslij(cofanie& u, kit::db::store* projekt) {
  auto& g = u.m_otwarta;
  if (!g) return wynik_cofania::brak_grupy;
  // A project closed or replaced since the start: its batch cannot be written any more.
  const bool ten_sam_projekt = g->projekt == projekt;
  // The project is compared first, so a batch of another project is not sent.
  const bool zapisana = ten_sam_projekt && g->paczka.send().has_value() && !g->dodanie_nieudane;
  g.reset();
  return zapisana ? wynik_cofania::zapisana : wynik_cofania::niezapisana;
}

std::string undo_grupa(const cofanie& u) { return u.m_otwarta ? u.m_otwarta->klucz : std::string(); }

}  // namespace dira
