#include "app/ui/polecenia_www.h"

#include <QMessageBox>
#include <QToolBar>

#include "app/opcje_wpisy.h"
#include "app/ui/mapa_www_panel.h"
#include "app/ui/tmainfrm.h"
#include "app/ui/zakladka_www.h"
#include "common/session.h"
#include "kit/gis/topology.h"
#include "kit/gis/ui/viewer.h"
#include "map_service/sekcje.h"
#include "map_service/usluga_mapy.h"
#include "model/opcje.h"
#include "registers/ui/dzialki_frame.h"
#include "registers/ui/info_dz_frame.h"
#include "registers/ui/polecenia_kw.h"

namespace dira {

namespace {

/// The main map's visible extent in EPSG:2180 (a map without a coordinate system is taken as
/// it stands).
std::optional<std::array<double, 4>> zasieg_mapy_2180(Tmainfrm& okno) {
  auto* mapa = usluga_mapy_z(okno.fgis());
  if (!mapa) return std::nullopt;
  const kit::gis::extent e = mapa->widok();
  if (e.empty()) return std::nullopt;
  kit::gis::point ll{e.xmin, e.ymin}, pp{e.xmax, e.ymax};
  const int epsg = mapa->uklad_epsg();
  if (epsg != 0 && epsg != 2180) {
    const auto z = kit::gis::coord_system::by_epsg(epsg);
    const auto do_2180 = kit::gis::coord_system::by_epsg(2180);
    if (!z || !do_2180) return std::nullopt;
    const kit::gis::transformer t(*z, *do_2180);
    const auto a = t.forward(ll), b = t.forward(pp);
    if (!a || !b) return std::nullopt;
    ll = *a;
    pp = *b;
  }
  return std::array<double, 4>{ll.x, ll.y, pp.x, pp.y};
}

/// "Sprawdź KW dla aktualnie wybranej działki": the viewer's page for the parcel the extract
/// panel shows; nothing without a project or a parcel.
void ekw_dzialki(Tmainfrm& okno, Twww_frame& f) {
  auto* db = okno.proj().Database();
  auto* wypis = okno.ramki().znajdz<Tinfo_dz_frame>("finfo_dz");
  if (!db || !wypis || wypis->last_id_dz < 1) return;
  auto kw = kw_dzialki_strony(*db, wypis->last_id_dz, session().ar_map);
  if (!kw) return;
  if (!kw->wyliczony.empty() &&
      QMessageBox::question(&okno, "DIRA.k5", msg_cyfra_kw) == QMessageBox::Yes)
    kw->roboczy = kw->wyliczony;
  f.otworz_kw(podpis_strony_kw(kw->etykieta, kw->roboczy, true), kw->zapisany);
}

}  // namespace

Twww_frame* dodaj_www(Tmainfrm& okno) {
  uslugi_www u;
  u.dir_tmp = okno.dir_user() / "tmp";
  u.strona = okno.ustawienia().strona;
  u.geoportal = geoportal_adres;
  u.ekw = okno.ustawienia().ekw;
  u.tytul = "DIRA.k5";
  u.projekt = [&okno] { return okno.proj().Database() != nullptr; };
  u.brak_projektu = [&okno] { okno.msg_brak_proj(); };
  u.zasieg_2180 = [&okno] { return zasieg_mapy_2180(okno); };
  u.klik = [] { return www_klik(session().akt_user_id); };
  u.pokaz = [&okno] { okno.ramki().pokaz_panel("tab_www"); };
  u.zmien_kw = [&okno](const std::string& kw_egib, const std::string& kw) {
    zmien_kw_ze_strony(&okno, QString::fromStdString(kw_egib), QString::fromStdString(kw));
  };
  u.panel.projekt = [&okno] { return okno.proj().Database(); };
  u.panel.brak_projektu = [&okno] { okno.msg_brak_proj(); };
  u.panel.dir_user = okno.dir_user();
  u.panel.zaznaczone_dzialki = [&okno] {
    auto* dz = okno.ramki().znajdz<Tdzialki_frame>("fdzialki");
    return dz ? dz->zaznaczone_id() : std::vector<int64_t>{};
  };
  u.opcje = [] { return czytaj_opcje_www(opcje_sesji(), session().akt_user_id); };
  u.zapisz_opcje = [](const opcje_www& o) {
    const bool ok = zapisz_opcje_www(opcje_sesji(), session().akt_user_id, o);
    if (!ok) toast("Opcje nie zostały zapisane.");
    return ok;
  };
  u.panel_widoczny = [] { return opcje_sesji().czytaj(opc::www_pdf, std::to_string(session().akt_user_id)); };
  u.zapisz_panel_widoczny = [](bool w) {
    opcje_sesji().razem(miejsce_opcji::serwer,
                        [w] { opcje_sesji().ustaw(opc::www_pdf, w, std::to_string(session().akt_user_id)); });
  };
  // The favourites are the account's record "www_ulu" + its id on the account server.
  u.ulubione = [] {
    std::optional<kit::json::node> opc;
    std::optional<rekord_dane> r;
    if (auto* srv = session().db_srv) {
      auto w = opc_srv_pobierz(*srv, "www_ulu" + std::to_string(session().akt_user_id), false);
      if (!w) toast(komunikat(w.error()));
      else if (w->id() > 0) r = std::move(*w);
    }
    if (!r) return ulubione_z_opc(std::nullopt, geoportal_adres);
    opc = r->opc();
    return opc ? ulubione_z_opc(opc, geoportal_adres) : std::vector<ulubiona>{};
  };
  u.zapisz_ulubione = [](const std::vector<ulubiona>& lista) {
    auto* srv = session().db_srv;
    if (!srv) return false;
    rekord_dane r;
    r.set_typ("www_ulu" + std::to_string(session().akt_user_id));
    auto d = opc_ulubionych(lista);
    auto cel = r.opc_obiekt();
    for (size_t i = 0; i < d.root().size(); ++i) cel.set(d.root().name(i), d.root().value(i));
    const auto w = opc_srv_zapisz(*srv, r);
    if (!w) toast(komunikat(w.error()));
    return static_cast<bool>(w);
  };
  dodaj_mape_www(okno);
  auto* f = dodaj_zakladke_www(okno.ramki(), std::move(u));
  if (!f) return nullptr;
  f->dodaj_ekw("mnu_www_ekw", "Sprawdź KW dla aktualnie wybranej działki", [&okno, f] { ekw_dzialki(okno, *f); });
  // The extract panel's own way to the viewer, before its zoom buttons.
  if (auto* wypis = okno.ramki().znajdz<Tinfo_dz_frame>("finfo_dz"))
    if (auto* bar = wypis->findChild<QToolBar*>("bar_wypis")) {
      QAction* przed = nullptr;
      for (QAction* a : bar->actions())
        if (a->isSeparator()) {
          przed = a;
          break;
        }
      auto* a = new QAction("EKW", bar);
      a->setObjectName("mnu_kw");
      a->setToolTip("Przejdź do serwisu elektronicznych ksiąg wieczystych");
      QObject::connect(a, &QAction::triggered, f, [&okno, f] { ekw_dzialki(okno, *f); });
      bar->insertAction(przed, a);
    }
  return f;
}

}  // namespace dira
