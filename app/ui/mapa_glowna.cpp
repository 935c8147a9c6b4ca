/*
 * Ties the main window's map frame to the life of a project and to imports: it registers the
 * frame, fills it on opening, empties it on closing and reloads it after an import. The functions
 * given the frame as a plain widget cast it unchecked, so it must come from nowa_mapa_glowna; null
 * makes them do nothing. Reloads run between zablokuj and odblokuj and end with one przerysuj.
 * Redaction takes its symbol definitions from the session's server: an import carries a copy read
 * beforehand, while the redaction of a single object reads them when asked.
 */
#include "app/ui/mapa_glowna.h"

#include <filesystem>

#include "app/import_gml.h"
#include "app/opcje_wpisy.h"
#include "app/ui/polecenia_powloki.h"
#include "app/ui/tmainfrm.h"
#include "common/katalogi.h"
#include "common/session.h"
#include "common/ui/operat_zastepczy.h"
#include "common/uslugi_programu.h"
#include "common/wms_obreb.h"
#include "editor/ui/otworz_edytor.h"
#include "gml/redakcja_mapy.h"
#include "kit/gis/topology.h"
#include "kit/io/ini.h"
#include "model/etykiety.h"
#include "map/style_zestawy.h"
#include "map/symbole_wkt.h"
#include "map/ui/atlas_gen_map_dlg.h"
#include "map/ui/druk_mapy_ui.h"
#include "map/ui/podklady_ui.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/widgety_mapy.h"
#include "model/kody_sieci.h"

namespace dira {
namespace {

/// The server's symbol definitions ("" without a server); a failed call is told to the user.
std::string definicje_symboli() {
  auto d = definicje_symboli_serwera(session().db_srv);
  if (!d) {
    toast(komunikat(d.error()));
    return {};
  }
  return *d;
}

}  // namespace

QWidget* nowa_mapa_glowna(QWidget* parent) {
  auto* f = new Tgis_frame(parent);
  f->setObjectName("fgis");
  return f;
}

void dodaj_mape_glowna(rejestr_ramek& ramki, std::function<bool()> zapisz_opcje, std::string* warstwy_do_etykiet) {
  auto* f = nowa_mapa_glowna(nullptr);
  // The frame has no parent yet, so the callbacks call f->window() when they run and get the
  // window that holds the frame by then. For a drawn object, 0 in place of an id means that it was
  // not stored.
  static_cast<Tgis_frame*>(f)->zarejestruj({
      // A double click on an object, or the bar's "Edytuj obiekt", opens the object editor.
      .edytuj_obiekt = [f](int64_t id) { otworz_edytor(id, f->window()); },
      // An object drawn on a register layer is stored by the editor once it passes its checks.
      .nowy_obiekt_rejestrowy =
          [f](const kit::db::record& o) {
            const auto w = otworz_narysowany_obiekt(o, f->window());
            return w.ok ? w.id_nowy_ob : int64_t{0};
          },
      .geometria_obiektu = [f](int64_t id) { otworz_geometrie(id, {}, f->window()); },
      .warstwy_do_etykiet = warstwy_do_etykiet,
  });
  uslugi_operatu_druku = [](QWidget* okno, kit::db::store* db) { zapewnij_uslugi_operatu(okno, db); };
  ustaw_adresy_podkladow(plik_ustawien_programu(dir_prog));
  // The dynamic_cast makes the call do nothing for a null window or one that is not Tmainfrm.
  otworz_informacje_projektu = [](QWidget* okno) {
    if (auto* m = dynamic_cast<Tmainfrm*>(okno)) mnu_info_o_proj(*m);
  };
  // zapisz is asked at each closing, not at registration; an empty function counts as yes.
  const bool dodana = ramki.dodaj({.nazwa = "fgis",
               .panel = "pnl_map",
               .widget = f,
               .zamykanie = [f, zapisz = std::move(zapisz_opcje)] { mapa_zamknij_projekt(f, !zapisz || zapisz()); }});
  // A refused frame has no parent that would delete it, so it is freed here.
  if (!dodana) delete f;
}

void mapa_otworz_projekt(QWidget* fgis, kit::db::store* db) {
  if (!fgis || !db) return;
  auto& f = *static_cast<Tgis_frame*>(fgis);
  f.init(db, tryb_mapy::glowna);
  // The lock spans both the objects and the style set, so the map is not painted with one but not
  // the other.
  f.zablokuj();
  f.wczytaj_mape(db, 0);
  f.wczytaj_stylizacje("Dira", 0, false, {});
  f.odblokuj();
  f.przerysuj();
}

void mapa_zamknij_projekt(QWidget* fgis, bool zapisz) {
  if (!fgis) return;
  auto& f = *static_cast<Tgis_frame*>(fgis);
  // The order matters: the options are saved while the layers are still loaded, and drawing is
  // stopped before its data are taken away.
  if (zapisz) f.save_opc();
  f.zatrzymaj_rysowanie();
  f.wczytaj_mape(nullptr, 0);
  f.scena().close();
  f.widgety().GIS_ControlLegend1->clear_groups();
  f.przerysuj();
}

void mapa_po_imporcie(QWidget* fgis, kit::db::store* db, bool rcw) {
  if (!fgis || !db) return;
  auto& f = *static_cast<Tgis_frame*>(fgis);
  f.zablokuj();
  f.wczytaj_mape(db, 0);
  const std::string naz = rcw ? "Rejestr cen" : "Dira";
  // The folder holds one set at a time as far as this test goes: a name other than the one for naz
  // and the session's schema calls for a fetch.
  bool z_serwera = zestaw_w_folderze(f.style.folder) != nazwa_zestawu(naz, kodek(session()));
  if (!rcw) {
    opcje_z_ini ini(std::filesystem::path(dir_user) / "opcje.ini");
    // Only "Dira" follows the program version. The new version is written at once, so the next
    // import under it fetches only if the folder holds another set.
    if (ini.czytaj(opc::last_styl_ver) != wersja_glowna()) {
      z_serwera = true;
      ini.ustaw(opc::last_styl_ver, wersja_glowna());
    }
  }
  // Without a server the shipped sets stand in.
  f.wczytaj_stylizacje(naz, 0, z_serwera && session().db_srv, {});
  f.odblokuj();
  f.przerysuj();
}

// The settings are captured by value, so the returned function does not depend on the caller's u
// and can run on the import's thread.
etykieta_obj_ustal_fn etykiety_importu(const ustawienia_etykiet& u) {
  return [u](std::string_view gml_id, std::string_view klasa, std::string_view kod, std::string_view attr,
             kit::mem::table* rzedne, etykieta_rekord& r) {
    const auto doc = kit::json::doc::parse(attr);
    // Seeded from the record and copied back afterwards, so a field that the rules leave alone
    // keeps its value. Attributes that do not parse reach the rules as a null document.
    pola_etykiety e{r.etykieta, r.size, r.kolor};
    etykieta_obj_ustal(u, gml_id, klasa, kod, doc ? &*doc : nullptr, rzedne, e);
    r.etykieta = std::move(e.etykieta);
    r.size = e.size;
    r.kolor = e.kolor;
  };
}

bool mapa_importu_glowna::redakcja_mapy(kit::db::store& db, double skala_mapy, int dodi, int ob_id,
                                        const kodek_obj& schemat) {
  ustawienia_redakcji u;
  u.skala_mapy = skala_mapy;
  u.dodi = dodi;
  u.ob_id = ob_id;
  // Only the address is kept, so schemat must live until the redaction returns.
  u.schemat = &schemat;
  // Hands out the copy read before the import, so no server call is made from the import's thread.
  u.definicje_symboli = [s = m_symbole] { return s; };
  // The qualification is needed: inside the class the plain name would find this method, not the
  // free function.
  return dira::redakcja_mapy(db, u).ok;
}

void uslugi_mapy_importu(ustawienia_importu& u, mapa_importu* mapa) {
  // The import's worker gets a copy of the settings the rules read.
  u.etykieta_obj_ustal = etykiety_importu(ustawienia_etykiet_z(session()));
  u.mapa = mapa;
}

std::unique_ptr<mapa_importu> mapa_redakcji_importu(bool bez_redakcji) {
  return std::make_unique<mapa_importu_glowna>(bez_redakcji ? std::string() : definicje_symboli());
}

void ustaw_mape_importu_glownej() {
  // Runs for each import, so each gets freshly read definitions. The raw pointer put into u stays
  // valid when the unique_ptr is returned, but only as long as the receiver keeps that object.
  ustaw_mape_importu([](ustawienia_importu& u) -> std::unique_ptr<mapa_importu> {
    auto mapa = std::make_unique<mapa_importu_glowna>(u.bez_redakcji ? std::string() : definicje_symboli());
    uslugi_mapy_importu(u, mapa.get());
    return mapa;
  });
}

void ustaw_redakcje_jednego_obiektu() {
  // Unlike an import, this reads the definitions only when the redaction asks for them, and the
  // schema is the session's at the time of the call. The scale is fixed at 500, while the atlas
  // handler below uses the sheet's own.
  uslugi_sesji().redakcja = [](kit::db::store& db, int64_t id, const std::string& kod) {
    ustawienia_redakcji u;
    u.skala_mapy = 500;
    u.ob_id = id;
    u.kod_do_redakcji = kod;
    u.schemat = &kodek(session());
    u.definicje_symboli = [] { return definicje_symboli(); };
    return dira::redakcja_mapy(db, u).ok;
  };
  // The atlas sheets' overhead lines, made again at the sheet's scale.
  Tatlas_gen_map_dlg::redakcja_linii = [](kit::db::store& db, const linia_do_redakcji& l) {
    ustawienia_redakcji u;
    u.skala_mapy = l.skala;
    u.dodi = static_cast<int>(l.mapa);
    u.ob_id = l.id;
    u.kod_do_redakcji = l.kod;
    u.schemat = l.schemat;
    u.definicje_symboli = [] { return definicje_symboli(); };
    return dira::redakcja_mapy(db, u).ok;
  };
}

}  // namespace dira

namespace dira {

void mapa_styl_dira(QWidget* fgis) {
  if (!fgis) return;
  auto& f = *static_cast<Tgis_frame*>(fgis);
  f.wczytaj_stylizacje("Dira", 0, false, {});
  f.przerysuj();
}

void mapa_uklad_projektu(QWidget* fgis, int epsg) {
  if (!fgis) return;
  auto& f = *static_cast<Tgis_frame*>(fgis);
  f.zablokuj();
  // The second call runs only when the first refuses the code, so the map does not keep the former
  // system.
  if (!f.widgety().GIS->set_coord_system(epsg)) f.widgety().GIS->set_coord_system(0);
  // The old view was given in the former system's coordinates, so the extent is set again after
  // the change.
  f.widgety().GIS->zoom_to_full();
  f.odblokuj();
}

std::string obreb_pod_srodkiem_mapy(QWidget* fgis, int epsg) {
  if (!fgis || epsg <= 0) return {};
  auto& f = *static_cast<Tgis_frame*>(fgis);
  const auto e = f.widok();
  if (e.empty()) return {};
  // The middle of the view: x from 500000 to 500200 and y from 600000 to 600100 give (500100,
  // 600050).
  kit::gis::point p{(e.xmin + e.xmax) / 2, (e.ymin + e.ymax) / 2};
  // The query is made in EPSG:2180, so a centre in another system is transformed first. An unknown
  // system or a failed transformation returns "" instead of asking about a wrong place.
  if (epsg != 2180) {
    const auto z = kit::gis::coord_system::by_epsg(epsg);
    const auto do_ = kit::gis::coord_system::by_epsg(2180);
    if (!z || !do_) return {};
    const kit::gis::transformer t(*z, *do_);
    const auto w = t.valid() ? t.forward(p) : std::nullopt;
    if (!w) return {};
    p = *w;
  }
  return obreb_z_wms(p.x, p.y);
}

}  // namespace dira
