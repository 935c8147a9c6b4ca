/*
 * Builds the map of a project, or of one atlas sheet when dodi_map is not 0, from the visible rows
 * of Obj, and keeps it in step with the database. wczytaj_mape comes first, since it sets the
 * context, database and sheet the other methods work with; make_layer then creates the layers and
 * dodaj_war3 fills them. The refresh methods reread single objects or whole layers and renew the
 * stamps in m_odczyty as they go. While drawing, paint_shape reads the grey flags and the pictures
 * in m_obrazy, and save_opc stores the order, state and chosen styles for the next load.
 */
#include "map/mapa_projektu.h"

#include <QPainter>
#include <algorithm>

#include "common/katalogi.h"
#include "common/konwersje.h"
#include "kit/gis/sources.h"
#include "kit/gis/topology.h"
#include "kit/io/files.h"
#include "kit/io/ini.h"
#include "kit/utf8.h"
#include "map/opcje_wpisy.h"
#include "map_service/podklady.h"
#include "map_service/warstwy_pomoc.h"
#include "model/geometria_obj.h"
#include "model/opcje_wpisy.h"
#include "model/wiersze_redakcji.h"

namespace dira {

namespace gis = kit::gis;
namespace fs = std::filesystem;

namespace {

// The place of rasters in the drawing order. save_opc also uses it as a limit: layers from this
// value on get no stored place.
constexpr int z_rastra = 99998;
const char* const szary = "ARGB:FF969696";

std::string u8(const QString& s) { return s.toStdString(); }

bool starts(const QString& s, const char* prefix) { return s.startsWith(QLatin1String(prefix)); }

/// The fields the shapes of a layer need, and the stamp of when they were read.
constexpr const char* pola_ksztaltu = "id,visible,x,y,z,m,etykieta,kolor,size,angle,align,kod,style,linestyle,tagstr,time,ref";

}  // namespace

// Reads the sections war1, war2 and so on up to war256. The first one without a name ends the
// list, so entries after a gap in the numbering are not read.
std::vector<kolejnosc_warstwy> czytaj_kolejnosc(const fs::path& plik) {
  std::vector<kolejnosc_warstwy> r;
  const auto ini = kit::io::ini_file::load(plik);
  for (int i = 1; i <= 256; ++i) {
    const std::string sec = "war" + std::to_string(i);
    const std::string naz = ini.read(sec, "nazwa");
    if (naz.empty()) break;
    r.push_back({naz, ini.read_int(sec, "kolej", 0), ini.read_int(sec, "kolor", 0)});
  }
  return r;
}

// A type with a colon gives the trimmed text after the first one, so "A: B" becomes "B". With
// nothing after the colon, as in "A:", the type is returned whole.
QString nazwa_warstwy_typu(const QString& typ) {
  // An atlas's frames are found by their layer's name; the atlas's own name may hold a scale
  // ("Atlas A4 1:500"), which is no prefix.
  if (typ.startsWith(QLatin1String("ATLAS_"))) return typ;
  const int c = typ.indexOf(':');
  if (c >= 0) {
    const QString po = typ.mid(c + 1).trimmed();
    if (!po.isEmpty()) return po;
  }
  return typ;
}

mapa_projektu::mapa_projektu(gis::map& m) : m_map(m) {}
mapa_projektu::~mapa_projektu() = default;

// Sheet 7 gives "7_" and the main map an empty text, so the option names built with it differ from
// sheet to sheet.
std::string mapa_projektu::prefiks_mapy() const { return dodi_map != 0 ? std::to_string(dodi_map) + "_" : ""; }

// Returns the first group that lists the name, or an empty text when none does.
QString mapa_projektu::grupa_warstwy(const QString& nazwa) const {
  for (const auto& [g, names] : m_grupy)
    if (std::find(names.begin(), names.end(), nazwa) != names.end()) return g;
  return {};
}

bool mapa_projektu::jest_w_grupe_uslug_sieciowych(const QString& nazwa) const {
  return grupa_warstwy(nazwa) == grupa_net;
}

// A layer of the same name is taken off the map and out of its group first, so a repeated call
// replaces it. The name is copied beforehand because l is empty after the move.
void mapa_projektu::dodaj_warstwe_grupy(std::unique_ptr<kit::gis::layer> l, const QString& grupa, int z) {
  if (!l) return;
  const QString n = l->name;
  usun_warstwe(n);
  l->z_order = z;
  m_map.add(std::move(l));
  dodaj_do_grupy(grupa, n);
}

// The name leaves the groups as well as the map, so no group goes on listing a layer that is gone.
bool mapa_projektu::usun_warstwe(const QString& nazwa) {
  for (auto& [g, names] : m_grupy) std::erase(names, nazwa);
  return m_map.remove(nazwa);
}

// A group that does not exist is passed over silently and the layer stays without one.
void mapa_projektu::dodaj_do_grupy(const QString& grupa, const QString& warstwa) {
  for (auto& [g, names] : m_grupy)
    if (g == grupa) {
      names.push_back(warstwa);
      return;
    }
}

// The order of the steps matters: old state and layers are cleared, the object layers are made and
// filled, rasters and backgrounds added, then the working layers, and last comes the geometry
// repair, which needs the parcel and building layers already filled.
void mapa_projektu::wczytaj_mape(const kontekst& k, int dodi) {
  m_k = k;
  auto* db = k.Database;
  db_map = db;
  dodi_map = dodi;
  m_odczyty.wyczysc();
  if (!db) return;
  egb_szary = ges_szary = ot_szary = false;
  if (na_ladowanie) na_ladowanie(true);
  m_map.lock();
  {
    // paint_shape takes the same lock when it looks up a picture.
    std::lock_guard g(m_obrazy_lock);
    m_obrazy.clear();
  }
  m_style_wybrane.clear();  // the layers are made anew and styled again

  if (dodi != 0) {
    // A sheet keeps the network service layers already on the map and drops the rest. Names are
    // gathered before the removal, so no layer pointer is used once its layer is gone.
    std::vector<QString> names;
    for (auto* l : m_map.layers())
      if (!jest_w_grupe_uslug_sieciowych(l->name)) names.push_back(l->name);
    for (const auto& n : names) m_map.remove(n);
  } else {
    m_map.close();
  }

  // Rows without a sheet number count as sheet 0, the main map.
  auto typy = db->execute_list(
      "select min(id) as id, typ from obj where (visible=1) and (ifnull(Dira,0)=?) group by typ order by typ",
      {int64_t{dodi}});
  if (typy) {
    // The groups are made anew for the main map or when there are none yet. For a sheet they are
    // emptied except the network group, whose layers were kept above.
    if (dodi == 0 || m_grupy.empty()) {
      m_grupy.clear();
      for (const QString& g : {grupa_egb, grupa_ges, grupa_bdt})
        m_grupy.push_back({g, {}});
      if (konto_serwisowe) m_grupy.push_back({grupa_red, {}});
      for (const QString& g : {grupa_inne, grupa_net, grupa_rastry})
        m_grupy.push_back({g, {}});
    } else {
      for (auto& [g, names] : m_grupy)
        if (g != grupa_net) names.clear();
    }

    // Layers in ascending order value: later layers are drawn on top.
    fs::path plik = plik_kolejnosci;
    if (plik.empty()) {
      plik = fs::path(dir_common) / "Dodi_Zasadnicza_2015.SZ";
      std::error_code ec;
      if (!fs::exists(plik, ec)) plik = fs::path(dir_dane) / "Dodi_Zasadnicza_2015.SZ";
    }
    const auto kolejnosc = czytaj_kolejnosc(plik);
    struct wiersz {
      QString naz, typ;
      int kolej;
      int kolor;
      int zapisana = 0;  // the z-order the user gave the layer
    };
    std::vector<wiersz> rows;
    // The column is found by its name; the fallback 1 is its position in the query above.
    const int ityp = [&] {
      for (size_t i = 0; i < typy->names.size(); ++i)
        if (kit::same_name(typy->names[i], "typ")) return static_cast<int>(i);
      return 1;
    }();
    for (const auto& r : typy->rows) {
      const QString typ = QString::fromStdString(var_txt(r[static_cast<size_t>(ityp)]));
      const QString naz = nazwa_warstwy_typu(typ);
      // All types beginning with "Klasouzytki" share the stored place and the order file entry of
      // the land use contour.
      const QString szuk = starts(naz, "Klasouzytki") ? QStringLiteral("EGB_KonturUzytkuGruntowego") : naz;
      // 10000 is the value of a layer the order file does not list. Listed ones count down from
      // it: kolej 30 gives 9970 and kolej 10 gives 9990, so the second is made later and lies
      // higher, and an unlisted layer lies above both.
      wiersz w{naz, typ, 10000, 0};
      // The place the user gave the layer is its z-order below; the order of making stays
      // that of the order file, whose scale a stored place does not share.
      w.zapisana = opcje().czytaj(opc::zorder, u8(szuk));
      QString cut = szuk;
      // A sheet's layer is looked up in the order file under the name it has without "_ATLAS", so
      // it takes the place of its main map counterpart.
      if (int i = cut.indexOf(QLatin1String("_ATLAS")); i >= 0) cut = cut.left(i);
      const std::string c8 = u8(cut);
      for (const auto& k : kolejnosc)
        if (kit::same_name(k.nazwa, c8)) {
          w.kolej = 10000 - k.kolej;
          if (w.zapisana == 0) w.kolor = k.kolor;
          break;
        }
      // Above the 10000 of unlisted layers, so this one is made last.
      if (typ == QLatin1String("Grafika")) w.kolej = 100000;
      rows.push_back(std::move(w));
    }
    // The stable sort leaves layers with equal values in the order of the query, which is by type.
    std::stable_sort(rows.begin(), rows.end(), [](const wiersz& a, const wiersz& b) { return a.kolej < b.kolej; });
    int krok = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
      const auto& w = rows[i];
      // Types whose names come out alike, such as "A:X" and "X", share one layer: the second call
      // returns the existing one and its shapes are added there. Null means that the name belongs
      // to a layer that is not a vector one.
      auto* l = make_layer(w.naz, w.kolor);
      if (!l) continue;
      // Each layer its own place in the drawing order, the last made on top at 1 (the working
      // layers stay above at 0), so that a move up or down takes the neighbouring place; the
      // place the user gave a layer is kept.
      l->z_order = w.zapisana != 0 ? w.zapisana : static_cast<int>(rows.size() - i);
      if (!konto_serwisowe && wiersz_redakcji(w.naz.toStdString())) l->hide_from_legend = true;
      dodaj_war3(*l, w.typ);
      if (postep) postep(++krok, static_cast<int>(rows.size()));
    }
  }

  // Rasters of the map.
  std::string rastry = opcje().czytaj(opc::rastry);
  while (!rastry.empty()) {
    fs::path p = wytnij_token(rastry, '|');
    if (p.empty()) continue;
    std::error_code ec;
    // A raster not found under its stored path is looked for by file name next to the project
    // file, which helps when the project was moved together with its rasters.
    if (!fs::exists(p, ec) && !plik_projektu.empty()) p = plik_projektu.parent_path() / p.filename();
    if (!fs::exists(p, ec)) continue;
    auto l = gis::open_layer(p);
    if (!l) continue;
    l->name = QString::fromStdString(p.filename().string());
    ustawienia_warstwy(*l);
    l->z_order = z_rastra;
    const QString n = l->name;
    m_map.add(std::move(l));
    dodaj_do_grupy(grupa_rastry, n);
  }
  // A sheet needs no loading of backgrounds here, as the clearing step above left the network
  // layers in place.
  if (dodi == 0) wczytaj_podklady();
  m_map.unlock();
  warstwy_robocze();
  fix_all_shape();

  // Without a stored choice the grey display is on for a sheet and off for the main map.
  // przelacz_szary passes the same default when it stores a change, so the two have to agree.
  const std::string tn = dodi_map > 0 ? "TAK" : "NIE";
  egb_szary = opcje().czytaj(opc::egb_szary, tn);
  ges_szary = opcje().czytaj(opc::ges_szary, tn);
  ot_szary = opcje().czytaj(opc::ot_szary, tn);
  if (na_ladowanie) na_ladowanie(false);
}

magazyn_opcji& mapa_projektu::opcje() const { return opcje_albo_brak(m_k.opcje); }

// A working layer is removed and made anew under its name, so running this after each load does
// not double it. All of them stay out of the legend.
void mapa_projektu::warstwy_robocze() {
  m_map.lock();
  auto robocza = [&](const char* name) {
    m_map.remove(QString::fromLatin1(name));
    auto l = std::make_unique<gis::vector_layer>();
    l->name = QLatin1String(name);
    l->hide_from_legend = true;
    return l;
  };
  {
    auto l = robocza("select_p");
    l->params().at(0).area.color.set_text("ARGB:FF0000FF");
    l->opacity = 50;
    m_map.add(std::move(l));
  }
  {
    auto l = robocza("select_b");
    l->params().at(0).area.color.set_text("ARGB:FF0000FF");
    l->params().at(0).area.outline_color.set_text("ARGB:FF0000FF");
    l->opacity = 60;
    m_map.add(std::move(l));
  }
  {
    auto l = robocza("l_tmp");
    l->params().at(0).area.color.set_text("ARGB:FF0000FF");
    l->params().at(0).area.outline_color.set_text("ARGB:FF0000FF");
    l->active = false;
    m_map.add(std::move(l));
  }
  {
    auto l = robocza("draw");
    auto& s = l->params().at(0);
    s.area.color.set_text("ARGB:FFFF0000");
    s.area.outline_color.set_text("ARGB:FF000000");
    l->opacity = 50;
    l->cached_paint = false;
    l->add_field("kolor", gis::field_type::number, 10);
    // The colour is taken from the field added just above, so each drawn point can have its own.
    s.marker.color.set_text("FIELD:kolor");
    s.marker.size.set_text("SIZE:" + std::to_string(2 * snap_margin) + " twips");
    s.marker.style.set_text("STOCK:CIRCLE");
    l->z_order = 0;
    m_map.add(std::move(l));
  }
  // This layer, like the notes, graphics and label ones below, is made only when absent, because
  // loading may already have created it and put shapes in it.
  if (!m_map.get(u"Ramka szablonu druku")) {
    if (auto* l = make_layer(QStringLiteral("Ramka szablonu druku"), 0)) {
      l->params().at(0).line.width.set_text("SIZE:3 dip");
      l->params().at(0).line.color.set_text("ARGB:AAAAAAAA");
      l->add_field("id_sz", gis::field_type::number, 10);
      l->add_field("nazwa", gis::field_type::text, 100);
    }
  }
  if (dodi_map != 0 && !m_map.get(u"Moje notatki_ATLAS")) make_layer(QStringLiteral("Moje notatki_ATLAS"), 0);
  for (const char* n : {"Moje notatki", "Grafika", "Etykieta"})
    if (!m_map.get(QString::fromLatin1(n))) make_layer(QString::fromLatin1(n), 0);
  {
    auto l = robocza("edtlayer");
    l->cached_paint = false;
    l->params().at(0).area.pattern.set_text("STOCK:CLEAR");
    l->params().at(0).area.outline_color.set_text("ARGB:FFFF0000");
    l->add_field("id_obj", gis::field_type::number, 10);
    m_map.add(std::move(l));
  }
  m_map.unlock();
}

void mapa_projektu::wczytaj_podklady() {
  const auto& opcje = opcje_albo_brak(m_k.opcje);
  // Services that are switched off get no layer at all.
  for (const auto& u : czytaj_uslugi(opcje.czytaj(opc::uslugi_sieciowe)))
    if (u.wlaczona) dodaj_warstwe_grupy(warstwa_uslugi(u), grupa_net, z_podkladu);
  const std::string offline = opcje.czytaj(opc::mapa_offline);
  // A larger value lies lower in the drawing order, so the offline map goes beneath the network
  // services.
  if (!offline.empty())
    if (auto l = warstwa_offline(offline)) dodaj_warstwe_grupy(std::move(l), grupa_net, z_podkladu + 1);
}

gis::vector_layer* mapa_projektu::make_layer(const QString& naz, int kolor) {
  // An existing vector layer is returned as it is and kolor is ignored; a name held by another
  // kind of layer gives null.
  if (auto* e = m_map.get(naz)) return e->is_vector() ? static_cast<gis::vector_layer*>(e) : nullptr;
  auto l = std::make_unique<gis::vector_layer>();
  l->name = naz;
  // The layer's drawing calls back into this object, so the object must live for as long as the
  // map may paint the layer.
  l->paint_shape = [this](gis::paint_ctx& c, const gis::shape& s, gis::section& sec) { return paint_shape(c, s, sec); };
  auto& s = l->params().at(0);
  s.marker.show_legend = false;
  // wyglad_nowej_warstwy recognises an untouched layer by the values set from here on, so a change
  // to the fill pattern or the marker has to be made in both places.
  s.area.pattern.set_text("STOCK:CLEAR");
  s.area.outline_color.set_color(gis::color_from_bgr(kolor));
  s.line.color.set_color(gis::color_from_bgr(kolor));
  s.marker.style.set_text("STOCK:CIRCLE");
  s.marker.size.set_size_code(-6);
  s.marker.color.set_text("ARGB:FFC0C0C0");
  s.p3d.mode = "off";
  const int epsg = opcje().czytaj_liczbe(opc::epsg);
  // The project's coordinate system goes to the map as well as to the layer; a missing or unknown
  // code leaves both unchanged.
  if (epsg > 0) {
    if (auto cs = gis::coord_system::by_epsg(epsg)) {
      l->cs = *cs;
      m_map.set_cs(*cs);
    }
  }
  dodaj_pola_warstwy(*l);
  auto* raw = static_cast<gis::vector_layer*>(m_map.add(std::move(l)));
  // The first three letters choose the group. They are compared with case except for "RED", which
  // matches in any case and gets a group on the service account alone.
  const QString p3 = naz.left(3);
  if (p3 == QLatin1String("EGB"))
    dodaj_do_grupy(grupa_egb, naz);
  else if (p3 == QLatin1String("GES"))
    dodaj_do_grupy(grupa_ges, naz);
  else if (p3 == QLatin1String("BDZ") || p3 == QLatin1String("OT_"))
    dodaj_do_grupy(grupa_bdt, naz);
  else if (p3.toUpper() == QLatin1String("RED")) {
    if (konto_serwisowe) dodaj_do_grupy(grupa_red, naz);
  } else
    dodaj_do_grupy(grupa_inne, naz);
  return raw;
}

// True while a layer still has the look make_layer gave it. The outline and line colours are not
// compared, since they come from a parameter, and a second section already counts as a change.
bool mapa_projektu::wyglad_nowej_warstwy(const gis::params_list& p) {
  if (p.count() != 1) return false;
  const auto& s = p.at(0);
  return s.area.pattern.stock() == "CLEAR" && s.marker.style.stock() == "CIRCLE" && s.marker.size.size_code() == -6 &&
         s.marker.color.color() == 0xFFC0C0C0 && !s.labels.visible;
}

// The marks kept here decide which styles save_opc stores; for an unmarked layer it saves order
// and state but no style.
void mapa_projektu::styl_wybrany(const QString& warstwa, bool wybrany) {
  if (wybrany)
    m_style_wybrane.insert(warstwa);
  else
    m_style_wybrane.erase(warstwa);
}

void mapa_projektu::wszystkie_style_wybrane() {
  for (auto* l : m_map.layers())
    if (l->name != QLatin1String("edtlayer")) m_style_wybrane.insert(l->name);
}

// The activity is read under the full name, opacity and coordinate system under the reduced one.
// The layer's present opacity and code serve as defaults, so without stored options these two do
// not change.
void mapa_projektu::ustawienia_warstwy(gis::layer& l) {
  const std::string pelna = u8(l.name);
  const std::string krotka = u8(nazwa_zredukowana(l.name));
  const std::string pre = prefiks_mapy();
  l.active = opcje().czytaj(opc::warstwa_aktywna, pre + pelna);
  l.opacity = opcje().czytaj(opc::warstwa_przezroczystosc, pre + krotka, l.opacity);
  const int epsg = opcje().czytaj(opc::warstwa_epsg, krotka, l.cs.epsg());
  // The coordinate system is replaced when the stored code is positive, differs from the present
  // one and is known to by_epsg.
  if (epsg > 0 && epsg != l.cs.epsg())
    if (auto cs = gis::coord_system::by_epsg(epsg)) l.cs = *cs;
}

// The shapes are read first and the stored settings applied after them, all under the layer's
// lock.
void mapa_projektu::dodaj_war3(gis::vector_layer& ll, const QString& typ) {
  if (!db_map) return;
  ll.lock();
  wczytaj_ksztalty(ll, typ);
  ustawienia_warstwy(ll);
  ll.unlock();
}

void mapa_projektu::wczytaj_ksztalty(gis::vector_layer& ll, const QString& typ) {
  const bool ukryte = starts(typ, "ATLAS_");
  std::vector<int64_t> obrazy;
  auto cur = db_map->fill_prepare("Obj", "(typ=?) and (ifnull(Dira,0)=?)", {u8(typ), int64_t{dodi_map}}, pola_ksztaltu);
  kit::db::record r;
  while (cur.fill_one(r)) {
    // The query does not ask for visibility, so hidden rows are dropped here, before they get a
    // stamp or a shape.
    if (int_or0(r["Visible"]) == 0) continue;
    m_odczyty.zapamietaj(r.id, r["Time"]);
    // Pictures are noted for graphics rows that gave a shape and are fetched after the loop, when
    // the cursor has finished.
    if (wczytaj_shp(r, ll, ukryte) > 0 && var_txt(r["Kod"]) == "GRAFIKA") obrazy.push_back(r.id);
  }
  wczytaj_obrazy(obrazy);
}

void mapa_projektu::wczytaj_obrazy(const std::vector<int64_t>& ids) {
  for (int64_t id : ids) {
    auto dok = db_map->retrieve("Dok", "(typ=2) and (idd=?)", {id}, "id");
    QImage img;
    if (dok) {
      if (auto b = db_map->retrieve_blob("Dok", dok->id, "Dok"))
        img.loadFromData(reinterpret_cast<const uchar*>(b->data()), static_cast<int>(b->size()));
    }
    // The lock is taken after the slow reading and decoding, so painting waits just for the change
    // in the map. A picture that is missing or cannot be decoded removes the one held before.
    std::lock_guard g(m_obrazy_lock);
    if (img.isNull())
      m_obrazy.erase(id);
    else
      m_obrazy[id] = std::move(img);
  }
}

gis::extent mapa_projektu::extent_wektorow() {
  gis::extent e;
  for (auto* l : m_map.layers()) {
    // Network layers are left out so that a background cannot widen the view beyond the project's
    // own data; inactive layers do not count either.
    if (!l->active || jest_w_grupe_uslug_sieciowych(l->name)) continue;
    l->recalc_extent();
    const auto b = l->projected_bounds();
    if (!b.empty()) e = e.united(b);
  }
  return e;
}

gis::extent mapa_projektu::extent_calosci() {
  const gis::extent e = extent_wektorow();
  if (e.empty()) return e;
  // A single point still gets a view around it.
  const double bok = std::max(e.width(), e.height());
  // The margin is a twentieth of the longer side: an extent of 200 by 100 is grown by 10. An
  // extent without size is grown by 1.
  return e.grown(bok > 0 ? bok * 0.05 : 1.0);
}

// Repairs faulty geometry once per project: the option set at the end makes later loads return at
// once. Four layers are gone through, and one that is missing or not a vector layer is skipped.
void mapa_projektu::fix_all_shape() {
  if (!db_map || opcje().czytaj(opc::fix_shape)) return;
  {
    std::unique_ptr<kit::db::sync_guard> sg;
    if (m_k.lokalnie) sg = std::make_unique<kit::db::sync_guard>(*db_map);
    gis::topology topo;
    topo.force_fixing = true;
    for (const char* n : {"EGB_DzialkaEwidencyjna", "EGB_KonturKlasyfikacyjny", "EGB_KonturUzytkuGruntowego",
                          "EGB_Budynek"}) {
      auto* base = m_map.get(QString::fromLatin1(n));
      if (!base || !base->is_vector()) continue;
      auto* l = static_cast<gis::vector_layer*>(base);
      auto b = db_map->start_batch("Obj", 32768);
      std::vector<gis::shape*> shapes = l->query({});
      for (auto* s : shapes) {
        // Correct shapes are left alone, so a row is written only where the repair really changed
        // something.
        if (topo.check(*s) == gis::check_result::ok) continue;
        bool changed = false;
        auto fixed = topo.fix(*s, &changed);
        if (!fixed || !changed) continue;
        const int64_t id = int_or0(s->get_field("id_obj"));
        auto row = db_map->retrieve("Obj", id, "id,x,y");
        // A shape whose row can no longer be read keeps its geometry on the map as well.
        if (!row) continue;
        shp_to_obj(*fixed, *row);
        // The repaired geometry goes both to the row and to the shape on the map, so the two stay
        // alike without reloading the layer.
        b.update(*row, "x,y");
        s->copy_geometry(*fixed);
      }
      b.send();
    }
  }
  opcje().ustaw(opc::fix_shape, true);
}

// Deletes the first shape carrying this id_obj and does nothing when there is none.
void mapa_projektu::usun_ksztalt_obj(gis::vector_layer& l, int64_t id_obj) {
  if (auto* s = l.find_first({.where = "id_obj=" + std::to_string(id_obj)})) l.delete_shape(s->uid());
}

void mapa_projektu::refresh_layer(const QString& naz, int kolor) {
  auto* e = m_map.get(naz);
  if (e && e->is_vector()) {
    // Refilled in place: the layer keeps its look, its place in the drawing order, its state
    // and its legend entry, and whoever holds it (the legend, a tool) still holds a live layer.
    if (!db_map) return;
    auto* l = static_cast<gis::vector_layer*>(e);
    l->lock();
    l->clear_shapes();
    // naz serves as the object type here, so the refill reads the rows whose type equals the
    // layer's name.
    wczytaj_ksztalty(*l, naz);
    l->unlock();
    return;
  }
  // Reached when there is no such layer or it is not a vector one. A replaced layer hands its
  // place in the drawing order to the new one; otherwise the new one gets 0.
  int z = 0;
  if (e) {
    z = e->z_order;
    // Copied before the removal, because e must not be used once its layer is gone.
    const QString name = e->name;
    m_map.remove(name);
    for (auto& [g, names] : m_grupy) std::erase(names, name);
  }
  auto* l = make_layer(naz, kolor);
  if (!l) return;
  l->z_order = z;
  dodaj_war3(*l, naz);
}

// There are three outcomes: the row is gone and its shape is deleted, the layer of its type exists
// and the one shape is replaced, or that layer is missing and is made with all objects of the
// type.
void mapa_projektu::refresh_one_obj(int64_t id_obj) {
  if (!db_map) return;
  auto row = db_map->retrieve("Obj", id_obj);
  if (!row) {
    // Gone from the project (deleted by someone else): gone from the map too.
    m_odczyty.zapomnij(id_obj);
    // Without the row the type is unknown, so each vector layer with a field id_obj is searched.
    for (auto* e : m_map.layers())
      if (e->is_vector() && static_cast<gis::vector_layer*>(e)->find_field("id_obj") >= 0)
        usun_ksztalt_obj(*static_cast<gis::vector_layer*>(e), id_obj);
    return;
  }
  const QString typ = QString::fromStdString(var_txt((*row)["Typ"]));
  if (auto* e = m_map.get(typ); e && !typ.isEmpty()) {
    if (!e->is_vector()) return;
    auto* l = static_cast<gis::vector_layer*>(e);
    // The old shape goes before the new one is read in, otherwise the object would be on the map
    // twice.
    usun_ksztalt_obj(*l, id_obj);
    m_odczyty.zapomnij(id_obj);
    if (row) {
      m_odczyty.zapamietaj(id_obj, (*row)["Time"]);
      wczytaj_shp(*row, *l, false);
      if (var_txt((*row)["Kod"]) == "GRAFIKA") wczytaj_obrazy({id_obj});
    }
    return;
  }
  refresh_layer(typ, 0);
  // refresh_layer builds the layer with the basic look, so the callback is asked to style it
  // afterwards.
  if (styl_warstwy) styl_warstwy(typ);
}

// Compares the Time stored now with the stamp kept when the map read the object, and rereads it
// when they differ. When no Time comes back the refresh runs too, which removes the shape of a
// deleted object. True means that a refresh was made.
bool mapa_projektu::odswiez_zmieniony(int64_t id_obj) {
  if (!db_map || id_obj <= 0) return false;
  const auto czas = db_map->one_field_value("Obj", "Time", "id=?", {id_obj});
  if (czas && *czas == m_odczyty.czas(id_obj)) return false;
  refresh_one_obj(id_obj);
  return true;
}

void mapa_projektu::refresh_one_obj_by_typ(const QString& typ, int64_t id_obj) {
  auto* e = m_map.get(typ);
  if (!e || !e->is_vector() || !db_map) return;
  auto* l = static_cast<gis::vector_layer*>(e);
  usun_ksztalt_obj(*l, id_obj);
  m_odczyty.zapomnij(id_obj);
  // The row is read back only if it still has this type, so an object moved to another type
  // disappears from this layer.
  if (auto row = db_map->retrieve("Obj", "(id=?) and (typ=?)", {id_obj, u8(typ)})) {
    m_odczyty.zapamietaj(id_obj, (*row)["Time"]);
    wczytaj_shp(*row, *l, false);
  }
}

QString mapa_projektu::get_dz_sas(int64_t id) {
  auto* e = m_map.get(u"EGB_DzialkaEwidencyjna");
  if (!e || !e->is_vector()) return {};
  auto* l = static_cast<gis::vector_layer*>(e);
  auto* dz = l->find_first({.where = "id_obj=" + std::to_string(id)});
  if (!dz) return {};
  auto kopia = dz->copy();
  QString r;
  // The box narrows the search to shapes nearby, and touches then decides; the parcel itself is
  // recognised by its uid and left out.
  for (auto* s : l->query({.box = kopia->bounds()})) {
    if (s->uid() == dz->uid() || !s->touches(*kopia)) continue;
    r += QString::fromStdString(var_txt(s->get_field("etykieta"))) + QStringLiteral(", ");
  }
  // Takes off the last separator: "12/1, 12/2, " becomes "12/1, 12/2". With no neighbours the text
  // is empty and stays so.
  r.chop(2);
  return r;
}

// Turns the grey display of one group over and stores it. An unknown tag changes nothing and gives
// false.
bool mapa_projektu::przelacz_szary(int tag) {
  bool* flag = nullptr;
  const wpis_opcji<bool>* opcja = nullptr;
  const char *klasa = nullptr, *red = nullptr;
  switch (tag) {
    case 0: flag = &egb_szary, opcja = &opc::egb_szary, klasa = "EGB_", red = "RED_E"; break;
    case 1: flag = &ot_szary, opcja = &opc::ot_szary, klasa = "OT_", red = "RED_O"; break;
    case 2: flag = &ges_szary, opcja = &opc::ges_szary, klasa = "GES_", red = "RED_S"; break;
    default: return false;
  }
  *flag = !*flag;
  opcje().ustaw(*opcja, *flag, dodi_map > 0 ? "TAK" : "NIE");
  // Switching on needs no pass over the shapes, because paint_shape tests the flag itself.
  // Switching off drops the shapes' own parameters in the layers of the group and in all label and
  // leader line layers, whatever their kod.
  if (!*flag) {
    m_map.lock();
    for (auto* l : m_map.layers()) {
      if (!l->is_vector()) continue;
      if (!(starts(l->name, klasa) || starts(l->name, "Etykieta") || starts(l->name, "Odnosnik") ||
            starts(l->name, red)))
        continue;
      static_cast<gis::vector_layer*>(l)->for_each([](const gis::shape& s) {
        if (s.own_params_if_any()) const_cast<gis::shape&>(s).revert_params();
      });
    }
    m_map.unlock();
  }
  return true;
}

bool mapa_projektu::paint_shape(gis::paint_ctx& ctx, const gis::shape& s, gis::section& sec) {
  // A style above 0 means that the object has its own line style, width and colour, which then
  // replace the layer's: on the outline of a polygon, on the line itself for a line.
  if (int_or0(s.get_field("style")) > 0) {
    const std::string styl = linia_styl_kod(static_cast<int>(int_or0(s.get_field("linestyle"))));
    if (s.type() == gis::shape_type::polygon) {
      if (var_txt(s.get_field("kod")) == "GRAFIKA") {
        QImage img;
        {
          std::lock_guard g(m_obrazy_lock);
          // The picture is copied under the lock and drawn after it is released. A QImage shares
          // its data, so the copy costs little.
          if (auto it = m_obrazy.find(int_or0(s.get_field("id_obj"))); it != m_obrazy.end()) img = it->second;
        }
        if (!img.isNull()) {
          const auto b = s.bounds();
          // Map y grows upwards and screen y downwards, so the upper left corner is made of xmin
          // and ymax.
          const QPointF tl = ctx.view.to_screen({b.xmin, b.ymax});
          const QPointF br = ctx.view.to_screen({b.xmax, b.ymin});
          ctx.painter.drawImage(QRectF(tl, br).normalized(), img);
        }
      }
      sec.area.outline_style.set_text(styl);
      sec.area.outline_width.set_text("FIELD:rozmiar:1 twips");
      sec.area.outline_color.set_text("FIELD:kolor");
    } else if (s.type() == gis::shape_type::line) {
      sec.line.style.set_text(styl);
      sec.line.width.set_text("FIELD:rozmiar:1 twips");
      sec.line.color.set_text("FIELD:kolor");
    }
  }
  struct grupa {
    bool on;
    const char *klasa, *red, *litera;
  };
  // Layers belong to a group by the beginning of their name. Labels and leader lines of all groups
  // share their layers, so for them the letter in the shape's field kod decides.
  const grupa grupy[] = {{ges_szary, "GES_", "RED_S", "G"}, {egb_szary, "EGB_", "RED_E", "E"},
                         {ot_szary, "OT_", "RED_O", "O"}};
  const QString& n = ctx.lyr.name;
  // Runs after the object's own style was set above, so grey replaces the colour taken from the
  // field.
  for (const auto& g : grupy) {
    if (!g.on) continue;
    if (starts(n, g.klasa) || starts(n, g.red)) {
      // Layers beginning with "RED_EGPGS" keep their fill colour while their lines, outlines and
      // markers turn grey.
      if (!starts(n, "RED_EGPGS")) sec.area.color.set_text(szary);
      sec.area.outline_color.set_text(szary);
      sec.line.color.set_text(szary);
      sec.marker.color.set_text(szary);
    } else if ((starts(n, "Etykieta") || starts(n, "Odnosnik")) && var_txt(s.get_field("kod")) == g.litera) {
      sec.line.color.set_text(szary);
      sec.labels.font_color.set_text(szary);
    }
  }
  return true;
}

void mapa_projektu::save_opc(bool v_egib, bool v_bdot, bool v_gesut) {
  if (!db_map) return;
  auto& o = opcje();
  o.razem(miejsce_opcji::projekt, [&] {
    auto b = db_map->start_batch("Opcje", 100);
    // The drawing order as the legend shows it now, one place per layer: a layer made in the
    // session (drawn on top) and those never moved come back where they stood, not where the
    // order file and the number of layers would put them.
    int miejsce = 0;
    // Counting starts at 1 because wczytaj_mape takes a stored 0 as no place given. Skipped layers
    // use up no number, so the places have no gaps.
    for (auto* l : m_map.layers())
      if (l->is_vector() && !l->name.isEmpty() && l->z_order < z_rastra)
        o.ustaw(opc::zorder, ++miejsce, u8(l->name));
    for (auto* l : m_map.layers()) {
      const std::string n = u8(l->name);
      o.ustaw(opc::warstwa_na_wierzchu, l->topmost, n);
      o.ustaw(opc::warstwa_aktywna, l->active, n);
      o.ustaw(opc::warstwa_przezroczystosc, l->opacity, n);
      o.ustaw(opc::warstwa_epsg, l->cs.epsg(), n);
      // Layers whose style was not chosen are passed over here, which leaves a style stored
      // earlier as it is.
      if (!czy_styl_wybrany(l->name)) continue;
      auto& p = l->params();
      p.layer_name = n;
      const std::string doc = p.save();
      if (m_k.akt_user_id == 1 && !folder_stylow.empty()) {
        // The administrator's own style folder follows the project (it becomes the set he exports).
        std::error_code ec;
        fs::create_directories(folder_stylow, ec);
        kit::io::write_file_atomic(folder_stylow / (n + ".style.json"), std::string_view(doc));
      }
      const std::string klucz = "styl_ttk_" + n;
      // An existing row is updated and a new one added only when there is none, so saving again
      // does not add a second row for the layer.
      if (auto row = db_map->retrieve("Opcje", "nazwa=?", {klucz}, "id,nazwa")) {
        (*row)["OpcStr"] = doc;
        b.update(*row, "OpcStr");
      } else {
        auto r = db_map->new_record("Opcje");
        r["Nazwa"] = klucz;
        r["OpcStr"] = doc;
        b.add(r);
      }
    }
    b.send();
    o.ustaw(opc::v_egib, v_egib);
    o.ustaw(opc::v_bdot, v_bdot);
    o.ustaw(opc::v_gesut, v_gesut);
  });
}

}  // namespace dira
