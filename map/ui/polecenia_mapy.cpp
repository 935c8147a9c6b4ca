#include "map/ui/polecenia_mapy.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>

#include "common/session.h"
#include "common/ui/klepsydra.h"
#include "common/ui/rejestr_ramek.h"
#include "map/laczenie_dzialek.h"
#include "map/usuwanie.h"
#include "map/ui/mapa_rej_dlg.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/warstwy_kryteriow_ui.h"
#include "map/ui/wlasciciele_dlg.h"
#include "model/odczyty_obiektow.h"

namespace dira {

namespace {

/// "Usuń obiekty archiwalne": the count asked about, then the purge with its progress (which can
/// be stopped). True when rows went and the project is to be opened again.
bool usun_archiwalne_z_mapy(Tgis_frame& f) {
  if (!f.db()) return false;
  const kontekst kk = f.kontekst_zapisu();
  const int n = liczba_archiwalnych(kk);
  if (n < 0) {
    toast("Nie udało się policzyć obiektów archiwalnych.");
    return false;
  }
  const QString q = pytanie_archiwalnych(n);
  if (!(f.powloka().pytanie ? f.powloka().pytanie(q)
                            : QMessageBox::question(&f, QStringLiteral("Dira"), q, QMessageBox::Yes | QMessageBox::No) ==
                                  QMessageBox::Yes))
    return false;
  f.zatrzymaj_rysowanie();
  QProgressDialog postep(QString::fromUtf8("Usuwanie obiektów archiwalnych..."), QStringLiteral("Przerwij"), 0,
                         std::max(n, 1), &f);
  postep.setWindowModality(Qt::WindowModal);
  postep.setMinimumDuration(500);
  const int usuniete = usun_archiwalne(kk, [&postep](int zrobione, int) {
    postep.setValue(zrobione);
    return !postep.wasCanceled();
  });
  postep.reset();
  if (usuniete < 0) {
    toast("Nie udało się usunąć obiektów archiwalnych - projekt pozostał bez zmian.");
    return false;
  }
  return true;
}

}  // namespace

void dodaj_polecenia_mapy(rejestr_ramek& ramki, uslugi_polecen_mapy u) {
  ramki.dodaj({.menu = "Narzędzia",
               .tytul = QString::fromUtf8("Usuń obiekty archiwalne"),
               .nazwa = "mnu_usun_arch",
               .wykonaj =
                   [&ramki, u] {
                     auto* mapa = ramki.znajdz<Tgis_frame>("fgis");
                     if (!u.jest_projekt() || !mapa) return u.brak_projektu();
                     // The map and the panels are built anew on the purged project.
                     if (usun_archiwalne_z_mapy(*mapa)) u.otworz_ponownie();
                   },
               .po = "mnu_op_dane"});
  // Parcels imported twice, descriptive and graphic: one menu item in the topology's submenu and
  // its twin in the tools' second submenu, which is not shown.
  const auto polacz = [&ramki, u] {
    auto* mapa = ramki.znajdz<Tgis_frame>("fgis");
    if (!u.jest_projekt() || !mapa) return u.brak_projektu();
    klepsydra kl;
    const auto w = polacz_dzialki_opis_graf(mapa->kontekst_zapisu(), &mapa->mapa().odczyty());
    if (w.zmieniony > 0) {
      toast(msg_obiekt_zmieniony_mapa);
      mapa->refresh_one_obj(w.zmieniony);
      mapa->przerysuj();
      return;
    }
    if (!w) {
      toast("Nie udało się połączyć działek w projekcie.");
      return;
    }
    // The parcel list and the map are built anew on the joined parcels.
    u.otworz_ponownie();
  };
  const QString tytul_polacz =
      QString::fromUtf8("Połącz działki (jeśli wczytane zostały 2 pliki GML - jeden z grafiką drugi z bazą opisową)");
  ramki.dodaj({.menu = "Narzędzia/Operacje topologiczne", .tytul = tytul_polacz, .nazwa = "mnu_topo_polacz_graf_dz",
               .wykonaj = polacz});
  if (auto* ukryte = ramki.menu("Narzędzia/Narzędzia", "mnu_tools_tvex")) ukryte->menuAction()->setVisible(false);
  ramki.dodaj({.menu = "Narzędzia/Narzędzia", .tytul = tytul_polacz, .nazwa = "mnu_tool_2gml", .wykonaj = polacz});
  auto* narzedzia = ramki.menu("Narzędzia");
  if (!narzedzia) return;
  auto mapa = [&ramki] { return ramki.znajdz<Tgis_frame>("fgis"); };
  dodaj_warstwe_osob_menu(narzedzia, {mapa, u.brak_projektu, u.obreby});
  dodaj_mapy_rejestrowe(narzedzia, u.okno, mapa);
  dodaj_warstwy_kryteriow(narzedzia, mapa, u.brak_projektu, u.adres_pomocy);
}

}  // namespace dira
