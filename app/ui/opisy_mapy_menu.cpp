/*
 * Collects what the label dialogs need into uslugi_opisow and hands it to dodaj_opisy_rejestru.
 * The lambdas look up the database and the address frame when called, so they follow the state of
 * the window at that moment; okno is held by reference and must outlive the menu items.
 */
#include "app/ui/opisy_mapy_menu.h"

#include "app/ui/tmainfrm.h"
#include "common/konwersje.h"
#include "correspondence/ui/adr_osoby_frame.h"
#include "kit/memtable/table.h"
#include "map/ui/opisy_rejestru_ui.h"
#include "registers/dzialki_lista.h"

namespace dira {

void dodaj_opisy_mapy(Tmainfrm& okno, QMenu* narzedzia) {
  uslugi_opisow u;
  u.mapa = mapa_z_ramek(okno.ramki());
  u.obreby = [&okno] {
    std::vector<std::pair<std::string, std::string>> r;
    auto* db = okno.proj().Database();
    kit::mem::table tobr;
    if (!db || !zaladuj_obreby(*db, tobr)) return r;
    for (bool jest = tobr.first(); jest && !tobr.eof(); jest = tobr.next())
      r.emplace_back(tobr.as_text("idobr"), tobr.as_text("nazwa"));
    return r;
  };
  // nullopt means that no address list is loaded; an empty vector means a list without an id_dz
  // column or without rows.
  u.lista_adresowa = [&okno]() -> std::optional<std::vector<std::string>> {
    auto* f = okno.ramki().znajdz<Tadr_osoby_frame>("fadr_oso");
    if (!f || !f->tadr.active() || f->tadr.record_count() < 0) return std::nullopt;
    const int kol = f->tadr.find_field("id_dz");
    std::vector<std::string> r;
    if (kol < 0) return r;
    for (int i = 0; i < f->tadr.record_count(); ++i) r.push_back(var_txt(f->tadr.cell(i, kol)));
    return r;
  };
  u.brak_projektu = [&okno] { okno.msg_brak_proj(); };
  dodaj_opisy_rejestru(narzedzia, u);
}

}  // namespace dira
