/*
 * Reads and writes named lists of short texts through the option store, with a memory table as the
 * step between the stored JSON and its rows. The main path is slownik_lista: it reads the option,
 * seeds it from a built-in list when the text is empty, mends one known entry and copies column
 * "n" out in row order. The table layout in spec is shared by reading and seeding. The built-in
 * lists are function-local statics, so a pointer or reference to one stays valid after the call.
 */
#include "model/slowniki_uzytkownika.h"

#include "common/mem_json.h"
#include "model/opcje_wpisy.h"

namespace dira {
namespace {

constexpr std::string_view spec = "n#m,k#i";

// A null result means the name has no built-in list; slownik_lista then gives an empty table and
// saves nothing.
const std::vector<std::string>* domyslne(std::string_view nazwa) {
  static const std::vector<std::string> kat_pkt = {
      "Punkty niepodlegające modyfikacji", "Punkty zmodyfikowane w ramach realizacji prac geodezyjnych",
      "Punkty projektowane i nowo utworzone w ramach realizacji prac geodezyjnych", "Punkty usunięte z zasobu"};
  static const std::vector<std::string> org_status = {"Zlecenie przyjęte", "Kompletowanie materiałów", "W trakcie",
                                                      "W weryfikacji", "Zakończona"};
  if (nazwa == "s_kat_pkt") return &kat_pkt;
  if (nazwa == "s_org_status") return &org_status;
  if (nazwa == "s_celpracy") return &cele_pracy();
  return nullptr;
}

void z_listy(kit::mem::table& t, const std::vector<std::string>& teksty) {
  // Loading without a JSON root prepares the columns "n" and "k" first, as the rows appended below
  // need them.
  json_do_mem(t, std::nullopt, spec);
  for (const auto& tekst : teksty) {
    t.append();
    t.set("n", tekst);
    t.set("k", int64_t{-1});
    t.post();
  }
}

}  // namespace

void slownik_wczytaj(const magazyn_opcji& opcje, kit::mem::table& tabela, std::string_view nazwa) {
  auto d = kit::json::doc::parse(opcje.czytaj(opc::slownik, nazwa));
  json_do_mem(tabela, d ? std::optional(d->root()) : std::nullopt, spec);
}

wynik_opcji slownik_zapisz(magazyn_opcji& opcje, kit::mem::table& tabela, std::string_view nazwa) {
  return opcje.ustaw(opc::slownik, mem_do_json(tabela).write(), nazwa);
}

const std::vector<std::string>& cele_pracy() {
  static const std::vector<std::string> c = {
      "sporządzenie mapy do celów projektowych",
      "geodezyjna inwentaryzacja powykonawcza obiektów budowlanych",
      "wznowienie znaków granicznych, wyznaczenie punktów granicznych lub ustalenie przebiegu granic działek "
      "ewidencyjnych",
      "sporządzenie mapy z projektem podziału nieruchomości",
      "sporządzenie projektu scalenia i podziału nieruchomości",
      "sporządzenie innej mapy do celów prawnych",
      "sporządzenie projektu scalenia lub wymiany gruntów",
      "sporządzenie dokumentacji geodezyjnej na potrzeby rozgraniczenia nieruchomości",
      "wykonanie innych czynności niż wymienione powyżej lub dokumentacji geodezyjnej w postaci map, rejestrów lub "
      "wykazów..."};
  return c;
}

std::vector<std::string> slownik_lista(magazyn_opcji& opcje, std::string_view nazwa) {
  kit::mem::table t;
  // Empty text is what counts as "never stored". Text that is present but does not parse goes to
  // the last branch and yields an empty list, so the defaults do not overwrite it.
  if (opcje.czytaj(opc::slownik, nazwa).empty()) {
    if (const auto* d = domyslne(nazwa)) {
      z_listy(t, *d);
      slownik_zapisz(opcje, t, nazwa);
    } else {
      json_do_mem(t, std::nullopt, spec);
    }
  } else {
    slownik_wczytaj(opcje, t, nazwa);
  }
  if (nazwa == "s_kat_pkt") {
    bool zmiana = false;
    for (t.first(); !t.eof(); t.next()) {
      // The whole text must match, so a list already mended passes through untouched and is not
      // written to the store again.
      if (t.as_text("n") != "Punkty zmodyfikowanych w ramach realizacji prac geodezyjnych") continue;
      t.edit();
      t.set("n", std::string("Punkty zmodyfikowane w ramach realizacji prac geodezyjnych"));
      t.post();
      zmiana = true;
    }
    if (zmiana) slownik_zapisz(opcje, t, nazwa);
  }
  std::vector<std::string> out;
  for (t.first(); !t.eof(); t.next()) out.push_back(t.as_text("n"));
  return out;
}

std::string pytanie_usun_pozycje(std::string_view tekst) {
  return "Na pewno usunąć pozycję \"" + std::string(tekst) + "\"?";
}

}  // namespace dira
