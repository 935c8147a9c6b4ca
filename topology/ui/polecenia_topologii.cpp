/*
 * Registers the parcel division, topology and joining commands with the main window. One set of
 * callbacks is built first and passed to each registration call, so the commands share the same
 * route to the session, the map, messages and list reloading.
 */
#include "topology/ui/polecenia_topologii.h"

#include "common/session.h"
#include "common/ui/panel_rejestru.h"
#include "common/ui/rejestr_ramek.h"
#include "map_service/usluga_mapy.h"
#include "topology/ui/analizy_dlg.h"
#include "topology/ui/laczenie_auto_dlg.h"
#include "topology/ui/laczenie_dlg.h"
#include "topology/ui/naprawa_dlg.h"
#include "topology/ui/operacje_dlg.h"
#include "topology/ui/podzial_dlg.h"
#include "topology/ui/podzial_pow_dlg.h"

namespace dira {

void dodaj_polecenia_topologii(rejestr_ramek& ramki, const QString& adres_pomocy) {
  // The callbacks look up the session and the "fgis" frame when called, not at registration. They
  // hold ramki by reference, so it must outlive every copy of k.
  const kontekst_analiz k{[] { return static_cast<const kontekst&>(session()); },
                          [&ramki] { return ramki.znajdz<usluga_mapy>("fgis"); },
                          [&ramki](int64_t id) { ramki.pokaz_obiekt(static_cast<int32_t>(id), true); },
                          [](const QString& tekst, bool) { toast(tekst.toStdString()); },
                          adres_pomocy,
                          [&ramki](const std::string& panel) {
                            // A panel that is not found is skipped silently.
                            if (auto* p = ramki.znajdz<panel_rejestru>(panel)) p->zaladuj_liste();
                          }};
  dodaj_podzial_dzialek(ramki, k);
  auto* topo = ramki.menu("Narzędzia/Operacje topologiczne", "mnu_topo");
  // Behind "Operacje topologiczne": the divisions' submenu comes there.
  dodaj_podzial_na_powierzchnie(ramki, k);
  // Without this menu the joining commands are skipped too, though they take ramki; both divisions
  // are already added.
  if (!topo) return;
  dodaj_operacje_topologiczne(topo, k);
  dodaj_naprawe_topologii(topo, k);
  dodaj_analizy_przylegania(topo, k);
  dodaj_laczenie_dzialek(ramki, k);
  dodaj_laczenie_auto(ramki, k);
}

}  // namespace dira
