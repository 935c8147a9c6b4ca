#include "map_service/etykiety_warstw.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>

#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/json/doc.h"
#include "kit/memtable/table.h"
#include "model/etykiety_reguly.h"
#include "model/kody_sieci.h"
#include "model/rekordy.h"
#include "model/wiersze_redakcji.h"

namespace dira {

namespace gis = kit::gis;

bool warstwa_rejestru(const QString& n) {
  const QString p = n.left(3);
  return p == QLatin1String("EGB") || p == QLatin1String("GES") || p == QLatin1String("BDZ") ||
         p == QLatin1String("OT_");
}

std::vector<QString> ustaw_etykiety_redakcje(const kontekst& k, gis::map& m, const QString& warstwy, int dodi) {
  auto* db = k.Database;
  if (!db) return {};
  const QStringList nazwy = warstwy.split(QLatin1Char('|'), Qt::SkipEmptyParts);
  std::vector<gis::vector_layer*> obslugiwane;
  if (warstwy.isEmpty()) {
    for (auto* l : m.layers())
      if (l->is_vector()) obslugiwane.push_back(static_cast<gis::vector_layer*>(l));
  } else {
    for (const auto& n : nazwy)
      if (warstwa_rejestru(n))
        if (auto* l = m.get(n); l && l->is_vector()) obslugiwane.push_back(static_cast<gis::vector_layer*>(l));
    // No register layer named: nothing is read, changed or redrawn.
    if (std::none_of(nazwy.begin(), nazwy.end(), warstwa_rejestru)) return {};
  }
  const QString sufiks = dodi > 0 ? QStringLiteral("_ATLAS") : QString();
  const int64_t mapa = dodi;

  // The referencing rows of the map, by the GML_Id they name.
  std::unordered_multimap<std::string, int64_t> odwolania;
  {
    auto c = db->fill_prepare("Obj", "(ifnull(ref,'')<>'') and (ifnull(Dira,0)=?)", {mapa}, "id,ref");
    kit::db::record r;
    while (c.fill_one(r)) odwolania.emplace(var_txt(r["Ref"]), r.id);
  }
  std::optional<kit::db::sync_guard> sync;
  if (k.lokalnie) sync.emplace(*db);
  auto tx = db->db().begin();
  if (!tx.active()) return {};
  auto wsad = db->start_batch("Obj", 32768);
  std::vector<std::pair<QString, bool>> red;
  for (auto* l : obslugiwane) {
    const bool stan = l->active;
    const std::string typ = l->name.toStdString();
    std::set<std::string> kody;
    auto c = db->fill_prepare("Obj", "(typ=?) and (ifnull(Dira,0)=?)", {typ, mapa}, "id,gml_id,kod");
    kit::db::record r;
    const bool rejestr = warstwa_rejestru(l->name);
    while (c.fill_one(r)) {
      if (const auto kod = var_txt(r["Kod"]); !kod.empty()) kody.insert(kod);
      if (!rejestr) continue;
      const auto [od, do_] = odwolania.equal_range(var_txt(r["GML_Id"]));
      for (auto it = od; it != do_; ++it) {
        auto e = db->new_record("Obj");
        e.id = it->second;
        e["Visible"] = stan;
        wsad.update(e, "Visible");
      }
    }
    for (const auto& kod : kody) red.emplace_back(QString::fromStdString(klasa_redakcji(kod)) + sufiks, stan);
  }
  if (!wsad.send() || !tx.commit()) return {};
  for (const auto& [n, stan] : red)
    if (auto* l = m.get(n)) l->active = stan;
  return {QStringLiteral("Etykieta") + sufiks, QStringLiteral("Odnosnik") + sufiks};
}

std::string tekst_etykiety_dzialki(std::string_view id, etykieta_dzialki rodzaj) {
  if (rodzaj == etykieta_dzialki::pelny) return std::string(id);
  // The identifier's parts: unit, precinct, then the number (with its map sheet where it has
  // one), whatever their lengths.
  const auto p1 = id.find('.');
  if (p1 == std::string_view::npos) return {};
  std::string_view r = id.substr(p1 + 1);
  if (rodzaj == etykieta_dzialki::numer) {
    const auto p2 = r.find('.');
    if (p2 == std::string_view::npos) return {};
    r = r.substr(p2 + 1);
  }
  return QString::fromUtf8(r.data(), static_cast<qsizetype>(r.size())).left(20).toStdString();
}

bool etykiety_dzialek(const kontekst& k, const QString& warstwa, etykieta_dzialki rodzaj, int dodi) {
  auto* db = k.Database;
  if (!db) return false;
  std::optional<kit::db::sync_guard> sync;
  if (k.lokalnie) sync.emplace(*db);
  auto tx = db->db().begin();
  if (!tx.active()) return false;
  auto wsad = db->start_batch("Obj", 32768);
  {
    auto c = db->fill_prepare("Obj", "(typ=?) and (ifnull(Dira,0)=?)", {warstwa.toStdString(), int64_t{dodi}}, "id,attr");
    kit::db::record r;
    while (c.fill_one(r)) {
      const auto attr = kit::json::doc::parse(var_txt(r["Attr"]));
      auto e = db->new_record("Obj");
      e.id = r.id;
      e["Etykieta"] =
          tekst_etykiety_dzialki(kodek(k).txt(attr ? &*attr : nullptr, czlon_rej::id_dzialki), rodzaj);
      wsad.update(e, "Etykieta");
    }
  }
  return wsad.send() && tx.commit();
}

namespace {

std::string argb(uint32_t c) { return QStringLiteral("ARGB:%1").arg(c, 8, 16, QLatin1Char('0')).toUpper().toStdString(); }

std::optional<gis::shape_type> typ_pierwszego(const gis::vector_layer& l) {
  std::optional<gis::shape_type> t;
  l.for_each([&](const gis::shape& s) {
    if (!t) t = s.type();
  });
  return t;
}

uint32_t kolor_z(const gis::prop& p, uint32_t def) {
  const std::string t = p.text();
  if (t.rfind("ARGB:", 0) != 0) return def;
  bool ok = false;
  const uint32_t v = QString::fromStdString(t.substr(5)).toUInt(&ok, 16);
  return ok ? v : def;
}

}  // namespace

void ustaw_parametry_etykiet(gis::vector_layer& l, const parametry_etykiet& p) {
  const bool linia = typ_pierwszego(l) == gis::shape_type::line;
  for (size_t i = 0; i < l.params().count(); ++i) {
    auto& e = l.params().at(i).labels;
    e.color.set_text(argb(p.kolor));
    e.font_color.set_text(argb(p.kolor_czcionki));
    e.value = "{etykieta}";
    e.visible = true;
    e.allocator = p.nakladanie;
    e.pattern.set_text("STOCK:TRANSPARENT");
    e.font_size.set_text("SIZE:" + std::to_string(p.rozmiar_pt) + " pt");
    if (linia) e.alignment = "follow";
    e.position.set_text(gis::label_positions_text(p.pozycje));
  }
}

parametry_etykiet parametry_etykiet_warstwy(const gis::vector_layer& l) {
  parametry_etykiet p;
  const auto& e = l.params().at(0).labels;
  p.kolor = kolor_z(e.color, p.kolor);
  p.kolor_czcionki = kolor_z(e.font_color, p.kolor_czcionki);
  p.nakladanie = e.allocator;
  p.pozycje = gis::label_positions_from_text(e.position.text());
  return p;
}

QStringList warstwy_etykiet_dynamicznych(const gis::map& m) {
  QStringList r;
  for (auto* l : m.layers())
    if (l->is_vector() && !l->hide_from_legend &&
        (l->name.startsWith(QLatin1String("EGB")) || l->name.startsWith(QLatin1String("GES")) ||
         l->name.startsWith(QLatin1String("OT"))) &&
        !r.contains(l->name))
      r << l->name;
  return r;
}

std::optional<std::vector<etykieta_warstwy>> generuj_etykiety(const kontekst& k, const QStringList& warstwy) {
  std::vector<etykieta_warstwy> w;
  auto* db = k.Database;
  if (!db) return std::nullopt;
  if (warstwy.isEmpty()) return w;
  std::string warunek;
  kit::db::params p;
  for (const auto& n : warstwy) {
    warunek += (warunek.empty() ? "" : " or ") + std::string("(typ=?)");
    p.push_back(n.toStdString());
  }
  kit::mem::table rzedne;
  if (!tab_rzednych_ges(*db, rzedne)) tab_rzednych_pusta(rzedne);
  const auto u = ustawienia_etykiet_z(k);
  std::optional<kit::db::sync_guard> sync;
  if (k.lokalnie) sync.emplace(*db);
  auto tx = db->db().begin();
  if (!tx.active()) return std::nullopt;
  auto wsad = db->start_batch("Obj", 16384);
  std::set<std::string> znane;
  {
    auto c = db->fill_prepare("Obj", warunek, p, "id,typ,kod,gml_id,attr,etykieta,kolor,size");
    kit::db::record r;
    while (c.fill_one(r)) {
      const std::string typ = var_txt(r["Typ"]);
      etykieta_obj_ustal(u, var_txt(r["GML_Id"]), typ, var_txt(r["Kod"]), var_txt(r["Attr"]), &rzedne, r);
      if (znane.insert(typ).second)
        w.push_back({QString::fromStdString(typ), var_int(r["Size"]), var_int(r["Kolor"])});
      wsad.update(r, typ == "GES_Rzedna" ? "Etykieta,Kolor" : "Etykieta");
    }
  }
  if (!wsad.send() || !tx.commit()) return std::nullopt;
  return w;
}

void ustaw_parametry_etykiet_warstwy(gis::vector_layer& l, const etykieta_warstwy& e) {
  const bool rzedna = l.name == QLatin1String("GES_Rzedna");
  const auto t = typ_pierwszego(l);
  int poz = gis::middle_center;
  std::string wyrownanie = "single";
  if (t == gis::shape_type::line) {
    wyrownanie = "follow";
  } else if (t == gis::shape_type::polygon) {
    if (l.name.startsWith(QLatin1String("EGB")) && l.name != QLatin1String("EGB_Budynek")) poz |= gis::flow;
  } else if (t) {
    poz = rzedna ? gis::up_left : gis::up_right;
  }
  for (size_t i = 0; i < l.params().count(); ++i) {
    auto& p = l.params().at(i).labels;
    p.color.set_text("ARGB:FFFFFFFF");
    if (rzedna) {
      p.font_color.set_text("FIELD:kolor");
      p.allocator = false;
    } else {
      p.font_color.set_text(argb(gis::color_from_bgr(e.kolor)));
    }
    p.value = "{etykieta}";
    p.visible = true;
    p.pattern.set_text("STOCK:TRANSPARENT");
    p.font_size.set_text("SIZE:" + std::to_string(std::lround(e.rozmiar * 5.0)) + " cm");
    p.position.set_text(gis::label_positions_text(poz));
    p.alignment = wyrownanie;
  }
}

}  // namespace dira
