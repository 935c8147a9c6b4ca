#include "gml/import_roznicowy.h"

#include <algorithm>
#include <fstream>
#include <unordered_set>

#include "kit/db/store.h"

namespace dira {

namespace {

using kit::db::step_result;

struct kandydat {
  int64_t id;
  std::string gml_id, ref, typ;
  int zgml;
};

}  // namespace

wynik_usuwania usun_brakujace(kit::db::store& db, const std::vector<wiersz_logu>& troz,
                              std::vector<wiersz_logu>& tdel, const potwierdz_usuniecie_fn& potwierdz) {
  std::unordered_set<std::string> w_pliku;
  w_pliku.reserve(troz.size());
  bool wspolne = false;
  for (const auto& r : troz) {
    w_pliku.insert(r.gml_id);
    if (r.status != status_importu::dodany) wspolne = true;
  }

  auto& c = db.db();
  auto sel = c.prepare(
      "select ID, GML_Id, Ref, Typ, zGML from Obj where (GML_Id<>'' or Ref<>'') and ID>? order by ID limit 8192");
  auto zgml_celu = c.prepare("select zGML from Obj where GML_Id=? order by ID limit 1");
  if (!sel.valid() || !zgml_celu.valid()) return wynik_usuwania::blad;

  // Decided first and removed afterwards, so that a label still finds the object it hangs on.
  std::vector<int64_t> do_usuniecia;
  std::vector<wiersz_logu> lista;
  int64_t ostatni = 0;
  for (;;) {
    std::vector<kandydat> porcja;
    sel.bind(1, ostatni);
    step_result r;
    while ((r = sel.step()) == step_result::row) {
      const kit::value z = sel.column(4);
      porcja.push_back({std::get<int64_t>(sel.column(0)), kit::to_text(sel.column(1)), kit::to_text(sel.column(2)),
                        kit::to_text(sel.column(3)), std::holds_alternative<int64_t>(z) ? int(std::get<int64_t>(z)) : -1});
    }
    sel.reset();
    if (r != step_result::done) return wynik_usuwania::blad;
    if (porcja.empty()) break;
    ostatni = porcja.back().id;
    for (const auto& k : porcja) {
      const bool brak = !k.gml_id.empty() && !w_pliku.contains(k.gml_id);
      if (k.zgml == 0) {
        if (brak) {
          lista.push_back({k.gml_id, k.typ, status_importu::usuniety});
          do_usuniecia.push_back(k.id);
          continue;
        }
        if (!k.ref.empty() && !w_pliku.contains(k.ref)) {
          zgml_celu.bind(1, k.ref);
          const bool usun = zgml_celu.step() == step_result::row && zgml_celu.column(0) == kit::value(int64_t{0});
          zgml_celu.reset();
          if (usun) do_usuniecia.push_back(k.id);
        }
      } else if (k.zgml == 3 && brak) {
        lista.push_back({k.gml_id, k.typ, status_importu::edytowany_usuniety_konflikt});
      }
    }
  }

  if (!do_usuniecia.empty() && !wspolne && !(potwierdz && potwierdz(static_cast<int>(do_usuniecia.size()))))
    return wynik_usuwania::odmowa;

  auto del = c.prepare("delete from Obj where ID=?");
  for (int64_t id : do_usuniecia) {
    del.bind(1, id);
    const bool ok = del.step() == step_result::done;
    del.reset();
    if (!ok) return wynik_usuwania::blad;
  }
  tdel.insert(tdel.end(), std::make_move_iterator(lista.begin()), std::make_move_iterator(lista.end()));
  return wynik_usuwania::wykonano;
}

std::string_view status_txt(int status) {
  switch (status) {
    case status_importu::nie_zmieniony: return "obiekt nie zmieniony";
    case status_importu::dodany: return "dodany nowy obiekt";
    case status_importu::nowa_wersja: return "wczytana nowa wersja obiektu";
    case status_importu::edytowany_bez_konfliktu: return "obiekt edytowany - brak konfliktu";
    case status_importu::edytowany_konflikt: return "obiekt edytowany - KONFLIKT";
    case status_importu::usuniety: return "obiekt usunięty";
    case status_importu::edytowany_usuniety_konflikt: return "obiekt edytowany i usunięty - KONFLIKT";
    default: return "";
  }
}

std::vector<wiersz_logu> log_importu(const std::vector<wiersz_logu>& troz, const std::vector<wiersz_logu>& tdel) {
  std::vector<wiersz_logu> out = troz;
  out.insert(out.end(), tdel.begin(), tdel.end());
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.status > b.status; });
  return out;
}

bool zapisz_log(const std::filesystem::path& file, const std::vector<wiersz_logu>& rows) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  for (const auto& r : rows) out << r.gml_id << ';' << r.typ << ';' << status_txt(r.status) << "\r\n";
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace dira
