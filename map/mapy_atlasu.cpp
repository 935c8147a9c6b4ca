/*
 * Builds the maps of atlas frames as rows of the project's "Obj" table, copied from the active
 * vector layers of the main map. generuj_mapy_atlasu picks the frames and replaces the map of one
 * frame per transaction, with budowa_mapy doing the work for a frame. A row belongs to a frame's
 * map through "Dira", and the copy of an object keeps the source's id in "idOb". Ordinary layers
 * must be copied before redaction layers, because a redaction row is tied to the copy of its
 * object, which is looked up by those two columns. A step that returns false undoes the whole
 * frame, while a missing parcel, layer or unusable shape just leaves that item out.
 */
#include "map/mapy_atlasu.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "common/identyfikatory.h"
#include "common/json_attr.h"
#include "common/konwersje.h"
#include "kit/gis/clip.h"
#include "kit/gis/layer.h"
#include "kit/gis/topology.h"
#include "model/atlas.h"
#include "map/mapa_projektu.h"
#include "map/wybor.h"
#include "model/czlony_wlasne.h"
#include "model/geometria_obj.h"
#include "model/kody_sieci.h"
#include "model/rekordy.h"
#include "model/wiersze_redakcji.h"

namespace dira {

namespace {

using kit::gis::shape;
using kit::gis::shape_type;

// --- the scale table ---

/// One row: a class, its codes (none: the whole class), shown at 751-1499, 1500-3499, 3500+.
struct wiersz_skali {
  // The views point at string literals, which live as long as the program, so the static table can
  // hold them without copies.
  std::string_view klasa;
  std::vector<std::string_view> kody;
  bool s1, s2, s3;
};

// Built once, at the first call. A class may have several rows with different codes, and
// widoczny_w_skali takes the first row that fits, so a row without codes would hide later rows of
// the same class.
const std::vector<wiersz_skali>& tabela_skali() {
  static const std::vector<wiersz_skali> t = [] {
    std::vector<wiersz_skali> w;
    // The list of classes is taken by value so that the code vectors can be moved out of it into
    // the rows.
    const auto dodaj = [&](bool a, bool b, bool c, std::vector<std::pair<std::string_view, std::vector<std::string_view>>> klasy) {
      for (auto& [k, kody] : klasy) w.push_back({k, std::move(kody), a, b, c});
    };
    // Shown at all three ranges. For GES_UrzadzeniaSiecKanalizacyjna this group lists only SUKN;
    // its other codes stand in the two groups below, so SUKM is still shown at 1:2000 but not at
    // 1:5000.
    dodaj(true, true, true,
          {{"EGB_JednostkaEwidencyjna", {}},
           {"EGB_ObrebEwidencyjny", {}},
           {"EGB_DzialkaEwidencyjna", {}},
           {"EGB_KonturUzytkuGruntowego", {}},
           {"EGB_KonturKlasyfikacyjny", {}},
           {"EGB_Budynek", {}},
           {"GES_UrzadzeniaSiecWodociagowa", {"SUWR", "SUWH"}},
           {"GES_UrzadzeniaSiecKanalizacyjna", {"SUKN"}},
           {"GES_UrzadzeniaSiecElektroenergetyczna", {"SUEA"}},
           {"GES_UrzadzeniaSiecGazowa", {"SUGN"}},
           {"GES_UrzadzeniaSiecTelekomunikacyjna", {"SUTW"}},
           {"OT_BudynekNiewykazanyWEGIB", {}},
           {"OT_Budowle", {"OTDK", "OTDO", "OTDC", "OTDZ", "OTDS"}},
           {"OT_Komunikacja", {"OTKM", "OTKW", "OTKE"}},
           {"OT_SportIRekreacja", {"OTSB", "OTSW"}},
           {"OT_Wody", {"OTWP", "OTWS", "OTWW", "OTWG", "OTWZ"}}});
    // Shown up to 1:3499, gone from 1:3500.
    dodaj(true, true, false,
          {{"GES_PrzewodWodociagowy", {}},
           {"GES_PrzewodKanalizacyjny", {}},
           {"GES_UrzadzeniaSiecKanalizacyjna", {"SUKM"}},
           {"GES_PrzewodElektroenergetyczny", {}},
           {"GES_UrzadzeniaSiecElektroenergetyczna", {"SUEM"}},
           {"GES_PrzewodGazowy", {}},
           {"GES_PrzewodCieplowniczy", {}},
           {"GES_PrzewodTelekomunikacyjny", {}},
           {"GES_UrzadzeniaTowarzyszczaceLiniowe", {"SULL"}},
           {"OT_Budowle", {"OTDW", "OTDP"}},
           {"OT_Komunikacja", {"OTKJ"}},
           {"OT_ZagospodarowanieTerenu", {"OTZZ", "OTZK", "OTZC"}}});
    // Shown up to 1:1499. A listed class with a code found in no row is treated the same way by
    // widoczny_w_skali, whereas a class absent from the table is shown at every scale.
    dodaj(true, false, false,
          {{"EGB_PunktGraniczny", {}},
           {"EGB_BlokBudynku", {}},
           {"EGB_ObiektTrwaleZwiazanyZBudynkiem", {}},
           {"GES_UrzadzeniaSiecWodociagowa", {"SUWU", "SUWW", "SUWD", "SUWS", "SUWG"}},
           {"GES_UrzadzeniaSiecKanalizacyjna", {"SUKU", "SUKW", "SUKS", "SUKK", "SUKL", "SUKD", "SUKE"}},
           {"GES_UrzadzeniaSiecElektroenergetyczna", {"SUEU", "SUES", "SUET", "SUEO", "SUEL"}},
           {"GES_UrzadzeniaSiecGazowa", {"SUGU", "SUGW", "SUGS", "SUGV"}},
           {"GES_UrzadzeniaSiecCieplownicza", {}},
           {"GES_UrzadzeniaSiecTelekomunikacyjna", {"SUTU", "SUTS", "SUTK"}},
           {"GES_PrzewodSpecjalny", {}},
           {"GES_UrzadzeniaTechniczneSieciSpecjalnej", {}},
           {"GES_PrzewodNiezidentyfikowany", {}},
           {"GES_UrzadzenieNiezidentyfikowane", {}},
           {"GES_UrzadzeniaTowarzyszczaceLiniowe", {"SULO"}},
           {"GES_InneUrzadzeniaTowarzyszace", {}},
           {"OT_BlokBudynku", {}},
           {"OT_ObiektTrwaleZwiazanyZBudynkami", {}}});
    return w;
  }();
  return t;
}

// Kept out of the table because its visibility also depends on the pkt_adr option.
constexpr std::string_view adresy = "EGB_AdresNieruchomosci";

// A text shorter than the prefix gives a shorter substr, so the comparison is false and nothing is
// read past the end.
bool zaczyna(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Changes ASCII letters only, whatever the locale; the bytes of Polish letters in UTF-8 stay as
// they are. Both sides of a comparison must therefore pass through the same function.
std::string wielkie(std::string_view s) {
  std::string w(s);
  for (auto& c : w)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return w;
}

std::string male(std::string_view s) {
  std::string w(s);
  for (auto& c : w)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return w;
}

// The search goes on after the inserted text. Without that step the replacement of "_ATLAS" by
// "_Z_ATLAS" would find its own result again and never end. The searched text must not be empty.
std::string zamien_wszystkie(std::string s, std::string_view z, std::string_view na) {
  for (size_t p = 0; (p = s.find(z, p)) != std::string::npos; p += na.size()) s.replace(p, z.size(), na);
  return s;
}

// Text that does not parse gives an empty object, so callers read missing attributes instead of
// handling an error.
kit::json::doc atrybuty(const kit::value& v) {
  auto d = kit::json::doc::parse(var_txt(v));
  return d ? std::move(*d) : kit::json::doc::object();
}

/// A polygon of the vertices of a closed line (the frame's area).
std::unique_ptr<shape> obszar_linii(const shape& linia) {
  // Each part of the line becomes a part of the polygon with the same vertices; nothing here
  // closes an open line.
  auto p = std::make_unique<shape>(shape_type::polygon);
  for (int c = 0; c < linia.part_count(); ++c) {
    p->add_part();
    for (int i = 0; i < linia.part_size(c); ++i) p->add_point(linia.get_point(c, i));
  }
  return p;
}

// --- one frame's map ---

class budowa_mapy {
 public:
  // Options, frame row and line are kept as references, so they must outlive the object.
  // generuj_mapy_atlasu uses it as a temporary within one expression.
  budowa_mapy(kit::db::store& db, kit::gis::map& glowna, const opcje_map_atlasu& o, int64_t id_ramki,
              const kit::db::record& ramka, const shape& linia)
      : m_db(db), m_glowna(glowna), m_o(o), m_id(id_ramki), m_ramka(ramka), m_linia(linia) {}

  // Writes the whole map of the frame and returns false at the first step that fails. The caller
  // must have deleted the frame's earlier rows and must hold the transaction, since nothing is
  // undone here.
  bool zbuduj() {
    const auto a = atrybuty(m_ramka["Attr"]);
    // The scale is kept as its denominator, 1000 for 1:1000. Text without a leading number gives
    // 0, which the scale rules treat like a very large scale.
    m_skala = liczba_wiodaca(json_txt(czl::skala, &a));
    m_dzialka = json_txt(kodek_obj::schemat_2015().nazwa(czlon_rej::id_dzialki), &a);
    m_obszar_ramki = obszar_linii(m_linia);
    // The clip area starts as the whole frame, and przytnij_do_dzialki narrows it only when it
    // gets a usable polygon.
    m_obszar = m_obszar_ramki->copy(false);
    // With neighbouring parcels a buffer of zero or less is replaced by 0.01; without them it is
    // passed on as given, and przytnij_do_dzialki ignores a buffer that is not positive.
    if (m_o.przyciecie != przyciecie_mapy::do_ramki)
      przytnij_do_dzialki(m_o.przyciecie == przyciecie_mapy::do_sasiednich,
                          m_o.przyciecie == przyciecie_mapy::do_sasiednich && m_o.bufor <= 0 ? 0.01 : m_o.bufor);
    // Names stand between semicolons so that a search for ";NAME;" matches whole names only.
    // Labels and leader lines are left out because etykiety copies them together with their
    // object; copied here as well, they would appear twice.
    m_pomin = ";Ramka szablonu druku;Etykieta;Odnosnik;";
    // When division lines are drawn by linie_podzialu, their source layer is not copied too,
    // unless it is also the layer of the new parcels, which has to be read in the first pass.
    if (m_o.linia_podz && !m_o.podzial_war.empty() && m_o.podzial_war != m_o.war_nowe_dz)
      m_pomin += m_o.podzial_war + ";";
    // Upper case, because kopiuj_warstwe compares the upper-case layer name.
    m_pomin = wielkie(m_pomin);
    // Pass 0 copies ordinary layers, pass 1 redaction layers. In the second pass dodaj_obiekt asks
    // kopia_obiektu for the row of the copied object, which exists only once the first pass is
    // done.
    for (int przebieg = 0; przebieg < 2; ++przebieg) {
      for (auto* l : m_glowna.layers())
        if (auto* v = dynamic_cast<kit::gis::vector_layer*>(l); v && v->active)
          if (!kopiuj_warstwe(*v, przebieg)) return false;
      // Both steps work through m_nowe, which nowa_dzialka fills during pass 0, so they cannot run
      // earlier.
      if (przebieg == 0 && (!stare_z_archiwum() || !numery_nowych())) return false;
    }
    // Needs both passes finished: it removes the copied symbols of overhead lines and has new ones
    // made on the frame map's own rows.
    if (!linie_napowietrzne()) return false;
    if (m_o.siatka && !siatka(a)) return false;
    if (m_o.ramka && !linia_ramki("Ramka_ATLAS")) return false;
    if (m_o.polnoc && !polnoc(a)) return false;
    if (m_o.obwodka && !dzialka("Obwodka_dzialki")) return false;
    if (m_o.wypelnienie && !dzialka("Wypelnienie_dzialki")) return false;
    if ((m_o.linia_podz || m_o.pkt_gra) && !linie_podzialu()) return false;
    // Symbols are enlarged last, when the redaction rows of the frame map have been written.
    return linia_ramki("RED_Ramka_ATLAS") && powieksz_symbole();
  }

 private:
  /// The frame's parcel as it is, else its newest archived version; nullptr without either.
  std::unique_ptr<shape> ksztalt_dzialki(int64_t* id) {
    // The id is set only for a parcel found in "Obj". For an archived one the caller's value
    // stays, as the archive row's id belongs to another table.
    if (m_dzialka.empty()) return nullptr;
    // The attribute name comes from the schema and is part of the SQL text; the parcel's number is
    // bound as a parameter. Copies on frame maps end in "_ATLAS", so the exact type finds the
    // project's own parcel.
    const std::string warunek = "(typ=?) and (jsonget(attr,'" + kodek_obj::schemat_2015().nazwa(czlon_rej::id_dzialki) + "')=?)";
    const kit::db::params p{std::string("EGB_DzialkaEwidencyjna"), m_dzialka};
    auto r = m_db.retrieve("Obj", warunek, p);
    if (r && id) *id = r->id;
    if (!r) r = m_db.retrieve("ArchObj", warunek + " order by koniecwerobiekt desc", p);
    if (!r) return nullptr;
    auto dz = obj_to_shp(*r);
    return dz && dz->type() == shape_type::polygon ? std::move(dz) : nullptr;
  }

  /// The clip area: the frame's part around its parcel (and the parcels touching it).
  void przytnij_do_dzialki(bool sasiednie, double bufor) {
    int64_t id = 0;
    auto dz = ksztalt_dzialki(&id);
    // Without a parcel the clip area stays the whole frame.
    if (!dz) return;
    kit::gis::topology topo;
    std::unique_ptr<shape> obszar = dz->copy(false);
    // Contact is tested against the frame's parcel, not against the growing union, so neighbours
    // of neighbours are not drawn in. The query narrows the candidates by box first. A union that
    // fails leaves that neighbour out and keeps what was joined before.
    if (sasiednie)
      if (auto* l = dynamic_cast<kit::gis::vector_layer*>(m_glowna.get(u"EGB_DzialkaEwidencyjna"))) {
        kit::gis::shape_query q;
        q.box = dz->bounds();
        for (auto* s : l->query(q))
          if (var_int(s->get_field("id_obj")) != id && s->touches(*dz))
            if (auto u = topo.combine(*obszar, *s, kit::gis::combine_op::union_)) obszar = std::move(u);
      }
    if (bufor > 0)
      if (auto b = topo.buffer(*obszar, bufor)) obszar = std::move(b);
    // A result that is missing or is no polygon, as for a parcel outside the frame, is dropped,
    // and the whole frame remains the clip area.
    if (auto w = topo.combine(*m_obszar_ramki, *obszar, kit::gis::combine_op::intersection);
        w && w->type() == shape_type::polygon)
      m_obszar = std::move(w);
  }

  /// A drawing row of the frame map (no source object).
  kit::db::record rysunek(const char* typ) {
    // "Dira" makes the row part of this frame's map, so the next build of the frame deletes it.
    // The empty "Ref" and "GML_Id" keep it from being taken for a label or for an object with
    // labels.
    auto r = m_db.new_record("Obj");
    r["Typ"] = std::string(typ);
    r["Dira"] = m_id;
    r["Visible"] = true;
    r["Redakcja"] = int64_t{0};
    r["Ref"] = std::string();
    r["GML_Id"] = std::string();
    return r;
  }

  bool siatka(const kit::json::doc& a) {
    bool caly = false;
    const double s = liczba_wiodaca(json_txt(czl::skala, &a), &caly);
    // The grid is drawn only when the whole text is a number: "500" passes, while "1:500" has the
    // leading number 1 and is skipped. A skipped grid is not an error.
    if (!caly) return true;
    const auto g = siatka_krzyzy(s, *m_obszar_ramki, m_o.opis_krzyza);
    for (const auto& r : g.ramiona) {
      auto k = rysunek("siatka_krzyzy_ATLAS");
      k["Redakcja"] = kit::value{};
      k["Size"] = int64_t{15};
      k["Style"] = int64_t{0};
      k["Kolor"] = int64_t{0};
      shape l(shape_type::line);
      l.add_part();
      l.add_point({r.a.x, r.a.y});
      l.add_point({r.b.x, r.b.y});
      if (!zapisz(std::move(k), l)) return false;
    }
    for (const auto& o : g.opisy) {
      auto k = rysunek("siatka_krzyzy_ATLAS");
      k["Redakcja"] = kit::value{};
      k["Etykieta"] = o.tekst;
      k["Align"] = int64_t{o.align};
      k["Kolor"] = int64_t{0};
      // The label size follows the scale: 15 at 1:500, 30 at 1:1000.
      k["Size"] = static_cast<int64_t>(std::nearbyint(s / 500 * 15));
      shape p(shape_type::point);
      p.add_point({o.p.x, o.p.y});
      if (!zapisz(std::move(k), p)) return false;
    }
    return true;
  }

  bool polnoc(const kit::json::doc& a) {
    const auto x = tablica_obj(m_ramka, "X"), y = tablica_obj(m_ramka, "Y");
    std::vector<punkt_mapy> rogi;
    // Up to four corners are read from index 2 on. "X" holds northings and "Y" eastings, so they
    // change places to give the map's (easting, northing) order.
    for (size_t i = 2; i <= 5 && i < x.size() && i < y.size(); ++i) rogi.push_back({y[i], x[i]});
    const auto czesci = strzalka_polnocy(liczba_wiodaca(json_txt(czl::skala, &a)), liczba_wiodaca(json_txt(czl::wys_ramki, &a)),
                                         rogi, *m_obszar_ramki);
    if (czesci.empty()) return true;
    shape l(shape_type::line);
    for (const auto& c : czesci) {
      l.add_part();
      for (const auto& p : c) l.add_point({p.x, p.y});
    }
    return zapisz(rysunek("Strzalka_polnocy_ATLAS"), l);
  }

  /// The parcel's outline or fill, placed as a shape of a layer made only on the map.
  bool dzialka(const char* warstwa) {
    const auto dz = ksztalt_dzialki(nullptr);
    // With id 0 there is no source row: dodaj_obiekt makes a new row typed after the layer name,
    // and etykiety has nothing to copy.
    return !dz || umiesc(warstwa, 0, *dz, 0);
  }

  bool kopiuj_warstwe(kit::gis::vector_layer& l, int przebieg) {
    const std::string nazwa = l.name.toStdString();
    // Skips redaction layers in pass 0 and the other layers in pass 1.
    if ((przebieg == 0) == wiersz_redakcji(nazwa)) return true;
    if (nazwa.find("ATLAS_") != std::string::npos) return true;
    if (m_pomin.find(";" + wielkie(nazwa) + ";") != std::string::npos) return true;
    kit::gis::shape_query q;
    // A first selection by bounding box; umiesc does the exact clipping and drops shapes that only
    // meet the box.
    q.box = m_obszar->bounds();
    for (auto* s : l.query(q)) {
      const int64_t id = var_int(s->get_field("id_obj"));
      if (!widoczny(nazwa, id)) continue;
      // Claimed parcels are drawn later from m_nowe. The test comes after widoczny, but new
      // parcels always pass it, because that function accepts their layer at any scale.
      if (przebieg == 0 && nowa_dzialka(nazwa, id)) continue;
      if (!umiesc(nazwa, id, *s, przebieg)) return false;
    }
    return true;
  }

  // Layers of drawings and of new parcels have no scale limit. A shape without a source row is
  // shown below 1:1500.
  bool widoczny(const std::string& warstwa, int64_t id) {
    const std::string m = male(warstwa);
    if (warstwa == m_o.war_nowe_dz || m == "siatka_krzyzy" || m == "strzalka_polnocy" || m == "obwodka_dzialki" ||
        m == "wypelnienie_dzialki")
      return true;
    auto r = zrodlo(id);
    if (!r) return std::round(m_skala) < 1500;
    // Worked on as a copy, because kod_obj_ustal may change the row and the cached one is still to
    // be copied into the map.
    kit::db::record o = *r;
    // A redaction row is judged by the object it belongs to, so that a symbol disappears together
    // with its object.
    if (wiersz_redakcji(var_txt(o["Typ"])))
      if (auto w = zrodlo(var_int(o["Redakcja"]))) o = *w;
    kod_obj_ustal(o);
    return widoczny_w_skali(var_txt(o["Typ"]), var_txt(o["Kod"]), m_skala, m_o.pkt_adr);
  }

  /// The source row, read once per frame map.
  const std::optional<kit::db::record>& zrodlo(int64_t id) {
    // Misses are remembered as well, and an id of 0 or less never reaches the database. A std::map
    // does not move its elements, so the returned reference stays valid while further rows are
    // added.
    auto it = m_zrodla.find(id);
    if (it == m_zrodla.end()) it = m_zrodla.emplace(id, id > 0 ? m_db.retrieve("Obj", id) : std::nullopt).first;
    return it->second;
  }

  /// How a copy goes into the frame map.
  enum class czesc { cala, pole, krawedz };

  // Clips one shape and writes its pieces with their labels. All pieces share one GML id, which
  // the copied labels carry in "Ref". A shape with no piece in the area writes nothing and is no
  // error.
  bool umiesc(const std::string& warstwa, int64_t id, const shape& s, int przebieg) {
    const auto c = kit::gis::clip_to_area(s, *m_obszar);
    if (c.pieces.empty()) return true;
    const std::string guid = nowy_guid();
    // A labelled marker's size is on the sheet: it grows with the scale as the labels do.
    m_rozmiar_w_skali = s.type() == shape_type::point && znacznik_etykiety(s);
    // With this option a building crossing the edge is stored whole, and its labels are handled as
    // those of an uncut object, so they keep their places.
    if (c.cut && m_o.bud_ciecie && zaczyna(warstwa, "EGB_Bud"))
      return dodaj_obiekt(warstwa, id, s, czesc::cala, guid, przebieg) && etykiety(id, s, false, guid);
    // A cut area is drawn as its fill and its own edges, never along the cut.
    const bool obszar = s.type() == shape_type::polygon && c.cut && warstwa != "Wypelnienie_dzialki";
    for (const auto& p : c.pieces)
      if (!dodaj_obiekt(warstwa, id, *p, obszar ? czesc::pole : czesc::cala, guid, przebieg) ||
          !etykiety(id, *p, c.cut, guid))
        return false;
    if (obszar)
      for (const auto& e : c.edges)
        if (!dodaj_obiekt(warstwa, id, *e, czesc::krawedz, guid, przebieg)) return false;
    return true;
  }

  /// One copy of the source object, or of the shape of a layer made only on the map.
  bool dodaj_obiekt(const std::string& warstwa, int64_t id, const shape& geom, czesc jak, const std::string& guid,
                    int przebieg) {
    // No source row means a shape of a layer that exists only on the map; it gets a fresh row
    // below.
    const auto& src = zrodlo(id);
    kit::db::record k;
    if (src) {
      // A label's marker belongs to its object, which brings its labels along.
      if (geom.type() == shape_type::point && !var_txt((*src)["Ref"]).empty()) return true;
      k = *src;
      // Id 0 makes the copy a new row; the source keeps its own.
      k.id = 0;
      k["Typ"] = var_txt((*src)["Typ"]) + "_ATLAS";
      k["GML_Id"] = guid;
      k["idOb"] = id;
      // For example, a marker of size 20 becomes 40 at 1:1000 and 80 at 1:2000.
      if (m_rozmiar_w_skali) k["Size"] = static_cast<int64_t>(std::round(var_float((*src)["Size"]) * m_skala / 500));
      // A copy from pass 0 starts without a tie to a redaction. In pass 1 a positive tie is moved
      // from the project's object to its copy on this map, or to 0 when that object was not
      // copied.
      if (przebieg == 0) k["Redakcja"] = int64_t{0};
      else if (const int64_t red = var_int((*src)["Redakcja"]); red > 0) k["Redakcja"] = kopia_obiektu(red);
    } else {
      k = m_db.new_record("Obj");
      k["Typ"] = warstwa + "_ATLAS";
      k["Visible"] = true;
      k["Redakcja"] = int64_t{0};
      k["GML_Id"] = std::string();
    }
    k["Dira"] = m_id;
    k["Ref"] = std::string();
    if (jak != czesc::cala) {
      // Heights and measures of the whole do not fit a piece's vertices.
      k["Z"] = kit::value{};
      k["M"] = kit::value{};
    }
    if (jak == czesc::pole) {
      // Precincts and cadastral units keep only their boundary lines.
      const std::string typ = var_txt(k["Typ"]);
      // Redaction areas that were cut also lose their fill: in pass 1 just their edges are
      // written.
      if (przebieg != 0 || zaczyna(typ, "EGB_ObrebEw") || zaczyna(typ, "EGB_Jedn")) return true;
      // The fill gets a type of its own, for example "EGB_DzialkaEwidencyjna_Z_ATLAS", so that it
      // can be drawn without an outline beside the edges typed "EGB_DzialkaEwidencyjna_ATLAS".
      k["Typ"] = zamien_wszystkie(typ, "_ATLAS", "_Z_ATLAS");
    }
    return zapisz(std::move(k), geom);
  }

  bool zapisz(kit::db::record r, const shape& geom) {
    // A geometry that cannot be put into the row is skipped without failing the build; false means
    // that the database refused the row. The record comes by value, so a caller can use one record
    // for several pieces.
    if (!shp_to_obj(geom, r)) return true;
    return m_db.add("Obj", r) > 0;
  }

  // --- a divided or merged parcel's content ---

  /// A new parcel of a division or merger is claimed (not copied): its old parcels and its red
  /// number show it.
  bool nowa_dzialka(const std::string& warstwa, int64_t id) {
    // Applies to the layer of new parcels when their numbers are wanted. A parcel that names
    // neither a divided parcel nor merged ones is not claimed and is copied like any other.
    if (!m_o.nr_nowe_dz || warstwa != m_o.war_nowe_dz) return false;
    const auto& r = zrodlo(id);
    if (!r) return false;
    const auto a = atrybuty((*r)["Attr"]);
    const std::string idd_new = json_txt(kodek_obj::schemat_2015().nazwa(czlon_rej::id_dzialki), &a);
    bool wziete = false;
    if (const std::string dz = json_txt(czl::dzialka_dzielona, &a); !dz.empty()) {
      // A divided parcel concerns this frame when the old parcel is the frame's; in a merger,
      // below, it is the new parcel that must be the frame's.
      m_nowe.push_back({id, dz, idd_new, dz == m_dzialka, false});
      wziete = true;
    }
    const std::string l = json_txt(czl::dzialki_laczone, &a);
    // Takes the list apart at semicolons and trims spaces: "12/1; 12/2" gives two entries for the
    // same new parcel. Empty items are skipped, and a semicolon at the end gives one empty item,
    // because substr at the text's length is allowed.
    for (size_t p = 0; !l.empty() && p <= l.size();) {
      const size_t k = l.find(';', p);
      std::string t = l.substr(p, k == std::string::npos ? std::string::npos : k - p);
      t.erase(0, t.find_first_not_of(' '));
      t.erase(t.find_last_not_of(' ') + 1);
      if (!t.empty()) {
        m_nowe.push_back({id, t, idd_new, idd_new == m_dzialka, true});
        wziete = true;
      }
      if (k == std::string::npos) break;
      p = k + 1;
    }
    return wziete;
  }

  kit::db::record numer(const std::string& tekst, int kolor) {
    auto r = rysunek("Etykieta_ATLAS");
    r["Etykieta"] = tekst;
    r["Align"] = int64_t{5};
    r["Kolor"] = int64_t{kolor};
    // Size 20 at 1:500, 40 at 1:1000.
    r["Size"] = static_cast<int64_t>(std::nearbyint(m_skala / 500 * 20));
    return r;
  }

  bool zapisz_numer(const std::string& tekst, const shape& kawalek, int kolor) {
    // A point on the piece itself, since the centre of a bent parcel may lie outside it.
    const auto p = kawalek.point_on_shape();
    shape pt(shape_type::point);
    pt.add_point(p);
    return zapisz(numer(tekst, kolor), pt);
  }

  /// The old parcels of the claimed new ones, from the archive, with their numbers once each.
  bool stare_z_archiwum() {
    // Applies only when the new parcels stand in the parcel layer itself.
    if (m_o.war_nowe_dz != "EGB_DzialkaEwidencyjna") return true;
    std::string ostatni;
    const std::string warunek = "(typ=?) and (jsonget(attr,'" + kodek_obj::schemat_2015().nazwa(czlon_rej::id_dzialki) + "')=?)";
    for (const auto& n : m_nowe) {
      auto r = m_db.retrieve("ArchObj", warunek + " order by koniecwerobiekt desc",
                             {std::string("EGB_DzialkaEwidencyjna"), n.idd_old});
      if (!r) continue;
      const auto ksztalt = obj_to_shp(*r);
      if (!ksztalt) continue;
      const auto c = kit::gis::clip_to_area(*ksztalt, *m_obszar);
      // A record of "Obj" filled with the archived values, so that the old parcel is added to the
      // frame map and not to the archive.
      kit::db::record k = m_db.new_record("Obj");
      k.v = r->v;
      k.def = k.def ? k.def : r->def;
      k.id = 0;
      k["Dira"] = m_id;
      k["Typ"] = var_txt((*r)["Typ"]) + "_ATLAS";
      const auto a = atrybuty((*r)["Attr"]);
      for (const auto& p : c.pieces) {
        // As in umiesc, a cut parcel is drawn by its own edges and not along the cut; here no fill
        // is stored.
        if (c.cut && p->type() == shape_type::polygon) {
          for (const auto& e : c.edges)
            if (!zapisz(k, *e)) return false;
        } else if (!zapisz(k, *p)) {
          return false;
        }
        std::string nr = id_dz_czesc(n.idd_old, czesc_id::numer, false);
        // Only the last number written is remembered. This keeps the number to the first piece of
        // a parcel and avoids repeating it when several new parcels from one old parcel follow
        // each other.
        if (nr == ostatni) continue;
        ostatni = nr;
        if (m_o.pow_dot_dz && n.idd_old == m_dzialka)
          nr += "\r\n" + m_o.schemat->txt(&a, czlon_rej::pole_ewidencyjne) + " ha";
        // The old parcels that end with this change are marked: in a merger those joined into the
        // frame's parcel, in a division the frame's parcel itself. The mark is a "|" before the
        // number.
        const bool przekreslony = (n.laczenie ? n.idd_new : n.idd_old) == m_dzialka;
        if (przekreslony && m_o.nr_przekr) nr = "|" + nr;
        if (!zapisz_numer(nr, *p, 0)) return false;
      }
    }
    return true;
  }

  /// The red numbers of the frame's parcel's new parcels, one in each piece in the frame.
  bool numery_nowych() {
    for (const auto& n : m_nowe) {
      if (!n.dla_ramki) continue;
      const auto& r = zrodlo(n.id);
      if (!r) continue;
      const auto ksztalt = obj_to_shp(*r);
      if (!ksztalt) continue;
      const auto a = atrybuty((*r)["Attr"]);
      // The text has up to three lines: the number, the area in hectares when wanted and known,
      // and the land use when given.
      std::string t = id_dz_czesc(n.idd_new, czesc_id::numer, false);
      if (const std::string pw = json_txt(czl::pow_wyrownana, &a); m_o.pow_nowe_dz && !pw.empty()) t += "\r\n" + pw + " ha";
      if (const std::string ofu = json_txt(czl::ofu_projektu, &a); !ofu.empty()) t += "\r\n" + ofu;
      for (const auto& p : kit::gis::clip_to_area(*ksztalt, *m_obszar).pieces)
        if (!zapisz_numer(t, *p, 255)) return false;
    }
    return true;
  }

  /// The division lines within the frame's parcel and their vertices as new boundary points.
  bool linie_podzialu() {
    // Without a parcel or a division layer there is nothing to draw, and the build goes on.
    if (m_dzialka.empty() || m_o.podzial_war.empty()) return true;
    auto* l = dynamic_cast<kit::gis::vector_layer*>(m_glowna.get(QString::fromStdString(m_o.podzial_war)));
    const auto dz = ksztalt_dzialki(nullptr);
    if (!l || !dz) return true;
    kit::gis::topology topo;
    kit::gis::shape_query q;
    q.box = dz->bounds();
    for (auto* s : l->query(q)) {
      // Keeps the part of the line inside the parcel. Its end points on the parcel's boundary
      // count as vertices, so they become boundary points below too.
      const auto w = topo.combine(*s, *dz, kit::gis::combine_op::intersection);
      if (!w || w->point_count() == 0) continue;
      if (m_o.linia_podz && !zapisz(rysunek("Linia_tnaca_ATLAS"), *w)) return false;
      if (!m_o.pkt_gra) continue;
      for (int c = 0; c < w->part_count(); ++c)
        for (int i = 0; i < w->part_size(c); ++i) {
          const auto p = w->get_point(c, i);
          shape pt(shape_type::point);
          pt.add_point(p);
          // The type of the point depends on whether stabilizowany finds a stabilisation at that
          // place.
          if (!zapisz(rysunek(stabilizowany(p) ? "Nowe_punkty_graniczne_ATLAS" : "Nowe_punkty_graniczne_nie_stab_ATLAS"), pt))
            return false;
        }
    }
    return true;
  }

  /// A point stabilised by the survey points' "STB" (3 to 6), else, when none of those near it
  /// says, by the boundary points' kind of stabilisation.
  bool stabilizowany(kit::gis::point p) {
    // Asks one layer about the point. powiedzial becomes true as soon as some object there has a
    // value, which tells "not stabilised" apart from "not known". The first value from 3 to 6
    // settles the answer.
    const auto pyta = [&](const char16_t* warstwa, const std::function<std::string(const kit::json::doc&)>& pole,
                          bool& powiedzial) {
      auto* l = dynamic_cast<kit::gis::vector_layer*>(m_glowna.get(QStringView(warstwa)));
      if (!l) return false;
      kit::gis::shape_query q;
      // A box reaching 0.01 each way allows for small differences between the cut line's vertex
      // and the surveyed point.
      q.box = kit::gis::extent{p.x - 0.01, p.y - 0.01, p.x + 0.01, p.y + 0.01};
      for (auto* s : l->query(q)) {
        const auto& r = zrodlo(var_int(s->get_field("id_obj")));
        if (!r) continue;
        const auto a = atrybuty((*r)["Attr"]);
        const std::string v = pole(a);
        if (v.empty()) continue;
        powiedzial = true;
        if (v == "3" || v == "4" || v == "5" || v == "6") return true;
      }
      return false;
    };
    bool powiedzial = false;
    if (pyta(u"Punkty", [](const kit::json::doc& a) { return json_txt(czl::stb, &a); }, powiedzial)) return true;
    // The survey points gave a value outside 3 to 6; their word stands and the boundary points are
    // not asked.
    if (powiedzial) return false;
    const kodek_obj& kodek = *m_o.schemat;
    return pyta(u"EGB_PunktGraniczny", [&](const kit::json::doc& a) { return kodek.txt(&a, czlon_rej::stabilizacja); },
                powiedzial);
  }

  /// The main map's layer of a row's type is shown; a type without a layer counts as shown.
  bool warstwa_aktywna(const std::string& typ) {
    if (const auto it = m_aktywne.find(typ); it != m_aktywne.end()) return it->second;
    const auto* l = m_glowna.get(nazwa_warstwy_typu(QString::fromStdString(typ)));
    if (!l) return true;
    // Beyond nine types the answer is looked up each time; the result is the same, only the cache
    // stays small. Types without a layer are not stored.
    if (m_aktywne.size() < 9) m_aktywne.emplace(typ, l->active);
    return l->active;
  }

  /// The labels (and their leader lines) of the source object `id`, placed with the piece `geom`
  /// of its copy whose GML id is `guid`; `ciety`: the frame cut the object.
  bool etykiety(int64_t id, const shape& geom, bool ciety, const std::string& guid) {
    const auto& src = zrodlo(id);
    if (!src) return true;
    const std::string gml = var_txt((*src)["GML_Id"]), typ = var_txt((*src)["Typ"]);
    // An empty id would match the rows with an empty "Ref", which are not this object's labels.
    if (gml.empty()) return true;
    // No building labels on sheets smaller than 1:1500.
    if (m_skala > 1500 && (typ == "EGB_Budynek" || typ == "OT_BudynekNiewykazanyWEGIB")) return true;
    // Only labels of the main map: those on frame maps have a "Dira" and must not be copied from
    // one frame to another.
    auto kursor = m_db.fill_prepare("Obj", "(ref=?) and (ifnull(Dira,0)=0)", {gml});
    // The rows are read to the end before writing starts, because the loop below adds rows to the
    // same table.
    std::vector<kit::db::record> wiersze;
    for (kit::db::record r; kursor.fill_one(r);) wiersze.push_back(r);
    // Labels of these classes move into the remaining piece only if its area is above 2. In a
    // smaller piece a label stays at its own place and is kept just when that place is inside the
    // clip area.
    const bool pole = (typ == "EGB_DzialkaEwidencyjna" || typ == "EGB_KonturUzytkuGruntowego" ||
                       typ == "EGB_KonturKlasyfikacyjny" || typ == "Klasouzytki") &&
                      geom.area() > 2;
    for (auto& e : wiersze) {
      const std::string tekst = var_txt(e["Etykieta"]);
      if (tekst.empty() || !warstwa_aktywna(var_txt(e["Typ"]))) continue;
      auto punkt = obj_to_shp(e);
      if (!punkt) continue;
      if (ciety && (pole || typ == "EGB_Budynek")) {
        // Into the piece that remains: a point inside it, then off it by the class's rule.
        const auto p = geom.point_on_shape();
        double n = p.y;
        int align = 5;
        // The step is taken from the source label's size, before zapisz_etykiete scales it: size
        // 20 at 1:1000 gives 2 units on the ground.
        const double krok = var_float(e["Size"]) / 10000 * m_skala;
        const auto w_kawalku = [&](double nn) {
          shape t(shape_type::point);
          t.add_point({p.x, nn});
          return geom.contains(t);
        };
        // Labels of the three overlapping classes are set apart around the same inner point: this
        // one half a step up, the next up and the last down. The whole steps are made only if the
        // new point is still inside the piece.
        if (typ == "Klasouzytki") {
          align = 2;
          n += var_float(e["Size"]) / 20000 * m_skala;
        } else if (typ == "EGB_KonturUzytkuGruntowego") {
          if (tekst != "dr" && tekst != "Tp" && w_kawalku(n + krok)) n += krok;
          align = 1;
        } else if (typ == "EGB_KonturKlasyfikacyjny") {
          if (w_kawalku(n - krok)) n -= krok;
          align = 7;
        }
        punkt = std::make_unique<shape>(shape_type::point);
        punkt->add_point({p.x, n});
        e["Align"] = int64_t{align};
      } else if (ciety && !m_obszar->contains(*punkt)) {
        continue;
      }
      if (!zapisz_etykiete(e, *punkt, id, typ, guid)) return false;
    }
    return true;
  }

  bool zapisz_etykiete(kit::db::record e, const shape& punkt, int64_t id, const std::string& typ, const std::string& guid) {
    // Kept before the id is cleared, because the leader line is found by the source label's id.
    const int64_t id_zrodla = e.id;
    std::string tekst = var_txt(e["Etykieta"]);
    if (typ == "EGB_DzialkaEwidencyjna" && m_o.nr_przekr && !m_dzialka.empty()) {
      // The source row exists here: etykiety returns early without one.
      const auto a = atrybuty((*zrodlo(id))["Attr"]);
      if (json_txt(kodek_obj::schemat_2015().nazwa(czlon_rej::id_dzialki), &a) == m_dzialka) tekst = "|" + tekst;
    }
    e.id = 0;
    e["Etykieta"] = tekst;
    e["Dira"] = m_id;
    e["Typ"] = std::string("Etykieta_ATLAS");
    e["Redakcja"] = int64_t{0};
    e["Ref"] = guid;
    e["GML_Id"] = std::string();
    e["idOb"] = id;
    // From the size on the 1:500 map to this scale: 20 becomes 80 at 1:2000.
    e["Size"] = static_cast<int64_t>(std::nearbyint(var_float(e["Size"]) * m_skala / 500));
    if (!shp_to_obj(punkt, e)) return true;
    const int64_t nowa = m_db.add("Obj", e);
    // The new id is needed at once for the leader line, so a failed insert ends here.
    if (nowa <= 0) return false;
    // Its leader line, tied to the new label.
    auto o = m_db.retrieve("Obj", "(redakcja=?)", {id_zrodla});
    if (!o) return true;
    o->id = 0;
    (*o)["Redakcja"] = nowa;
    (*o)["Dira"] = m_id;
    (*o)["Typ"] = std::string("Odnosnik_ATLAS");
    (*o)["Ref"] = guid;
    (*o)["GML_Id"] = std::string();
    (*o)["idOb"] = id;
    return m_db.add("Obj", *o) > 0;
  }

  /// The overhead lines of the frame map get their symbols made again at its scale (a sheet
  /// within 100 of 1:500 keeps the copied ones). Only the frame map's rows are touched: the
  /// project's work marks (Tag) stay as the surveyor left them.
  bool linie_napowietrzne() {
    if (std::abs(m_skala - 500) < 100 || !m_o.redakcja_linii) return true;
    // The frame's id must stay the first parameter: the placeholders for the codes follow it in
    // the SQL, one "?" for each code added.
    kit::db::params p{m_id};
    std::string kody;
    for (const char* k : {"SUEPN", "SUEPS", "SUEPW", "SUEPWW", "SUTPN", "SUEPN_P", "SUEPS_P", "SUEPW_P", "SUEPWW_P",
                          "SUTPN_P"}) {
      kody += kody.empty() ? "?" : ",?";
      p.push_back(std::string(k));
    }
    const auto t = m_db.execute_list("select id, typ, kod from obj where (Dira=?) and (visible=1) and (kod in (" + kody + "))", p);
    if (!t) return false;
    for (const auto& w : t->rows) {
      if (wiersz_redakcji(var_txt(w[1]))) continue;
      const int64_t id = var_int(w[0]);
      // The old tie is cleared and the copied symbols of this line are deleted first; otherwise
      // the new symbols would lie over the old ones. The underscore is escaped because LIKE takes
      // a plain one for any character.
      if (!m_db.execute("update obj set redakcja=null where id=?", {id}) ||
          !m_db.execute("delete from obj where (Dira=?) and (redakcja=?) and (typ<>'Etykieta') and (typ<>'Odnosnik') and "
                        "(upper(typ) like 'RED\\_%' escape '\\')",
                        {m_id, id}))
        return false;
      if (!m_o.redakcja_linii(m_db, {.id = id, .kod = var_txt(w[2]), .skala = m_skala, .mapa = m_id, .schemat = m_o.schemat}))
        return false;
    }
    return true;
  }

 public:
  /// The map symbols of the frame map enlarged to its scale about their anchor points (1.5
  /// times at 1:1000, 3 times at 1:2000); nothing at 1:500 and larger.
  bool powieksz_symbole() {
    if (m_skala <= 500) return true;
    // With a factor of 1.5 and the anchor at 100, a vertex at 102 moves to 103; the anchor itself
    // does not move.
    const double k = m_skala / 500 * 0.75;
    const auto t = m_db.execute_list("select id from obj where (Dira=?) and " + std::string(sql_wiersz_redakcji), {m_id});
    if (!t) return false;
    for (const auto& w : t->rows) {
      auto r = m_db.retrieve("Obj", var_int(w[0]));
      if (!r) continue;
      const auto xp = tablica_obj(*r, "Xp"), yp = tablica_obj(*r, "Yp");
      // A row without an anchor point keeps its size.
      if (xp.size() < 3 || yp.size() < 3) continue;
      auto x = tablica_obj(*r, "X"), y = tablica_obj(*r, "Y");
      for (size_t i = 2; i < x.size() && i < y.size(); ++i) {
        // A value above 1e19 is a marker, not a coordinate, and takes two elements. The extra step
        // together with the loop's own passes both: a marker at 6 continues at 8. Scaling it would
        // destroy the marker.
        if (x[i] > 1e19) {
          ++i;  // a marker pair
          continue;
        }
        x[i] = xp[2] + k * (x[i] - xp[2]);
        y[i] = yp[2] + k * (y[i] - yp[2]);
      }
      ustaw_tablice_obj(*r, "X", x);
      ustaw_tablice_obj(*r, "Y", y);
      if (!m_db.update("Obj", *r, "X,Y")) return false;
    }
    return true;
  }

 private:
  /// The row id of the copy, on this frame map, of the object `id`; 0 when it was not copied.
  int64_t kopia_obiektu(int64_t id) {
    // An object cut into several pieces has several such rows, and one of them is taken.
    const auto t = m_db.execute_list("select id from obj where (idob=?) and (Dira=?) limit 1", {id, m_id});
    return t && !t->rows.empty() ? var_int(t->rows[0][0]) : 0;
  }

  bool linia_ramki(const char* typ) { return zapisz(rysunek(typ), m_linia); }

  kit::db::store& m_db;
  kit::gis::map& m_glowna;
  const opcje_map_atlasu& m_o;
  const int64_t m_id;
  const kit::db::record& m_ramka;
  const shape& m_linia;
  // The denominator of the scale; sizes made for 1:500 are multiplied by it and divided by 500.
  double m_skala = 0;
  bool m_rozmiar_w_skali = false;  // of the shape being placed
  std::string m_dzialka, m_pomin;
  // The whole frame and the part of it that gets content. Grid and north arrow are fitted to the
  // frame, copied objects are clipped to the second area.
  std::unique_ptr<shape> m_obszar_ramki, m_obszar;
  std::map<int64_t, std::optional<kit::db::record>> m_zrodla;
  std::map<std::string, bool> m_aktywne;  ///< the shown state of up to 9 label layers
  // One pair of an old and a new parcel; a merger of three parcels gives three entries with the
  // same id.
  struct nowa {
    int64_t id;
    std::string idd_old, idd_new;
    bool dla_ramki, laczenie;
  };
  std::vector<nowa> m_nowe;  ///< the new parcels claimed, in the order met
};

// Decides whether a frame belongs to the order. A frame whose row is gone counts as outdated and
// is then skipped by generuj_mapy_atlasu.
bool w_zakresie(kit::db::store& db, const shape& s, int64_t id, const zlecenie_map_atlasu& z) {
  switch (z.zakres) {
    case zakres_map_atlasu::wszystkie: return true;
    case zakres_map_atlasu::zaznaczone_na_mapie: return s.selected();
    case zakres_map_atlasu::zaznaczone_na_liscie:
    case zakres_map_atlasu::biezaca: return z.wybrane.contains(id);
    case zakres_map_atlasu::nieaktualne: {
      const auto r = db.retrieve("Obj", id, "id,attr");
      if (!r) return true;
      const auto a = atrybuty((*r)["Attr"]);
      const std::string mapy = json_txt(czl::data_mapy, &a);
      // A frame never built is outdated. The dates are compared as text, so both must be written
      // in one format that sorts by time; equal dates count as up to date.
      return mapy.empty() || json_txt(czl::data_zmiany, &a) > mapy;
    }
  }
  return true;
}

}  // namespace

siatka_ramki siatka_krzyzy(double skala, const shape& obszar_ramki, bool z_opisem) {
  siatka_ramki w;
  // Spacing, half an arm and label offset on the ground: at 1:500 these are 50, 2.5 and 0.25, at
  // 1:1000 twice as much.
  const double a = skala * 0.1, h = skala * 0.005, o = skala * 0.0005;
  const auto r = static_cast<int64_t>(std::nearbyint(a));
  // Also protects the integer division in q from a zero divisor.
  if (r <= 0) return w;
  const auto q = [r](double v) { return static_cast<int64_t>(std::nearbyint(v)) / r; };
  const auto e = obszar_ramki.bounds();
  // The grid starts at a round multiple of the spacing, at or below the frame's edge for positive
  // coordinates: with 50, a lower edge of 5512030 gives 5512000.
  const double n0 = static_cast<double>(q(e.ymin)) * a, e0 = static_cast<double>(q(e.xmin)) * a;
  // Starting before the edge may need one line more than the size suggests. A height of 120 from
  // 5512030 gives 3, so the rows run from 5512000 to 5512150, the upper edge.
  const int64_t wierszy = q(e.ymax - e.ymin) + 1, kolumn = q(e.xmax - e.xmin) + 1;
  // Starting as "already labelled" is what switches the labels off.
  bool opisany = !z_opisem;
  for (int64_t j = 0; j <= wierszy; ++j)
    for (int64_t i = 0; i <= kolumn; ++i) {
      const double n = n0 + static_cast<double>(j) * a, east = e0 + static_cast<double>(i) * a;
      int cale = 0;
      for (const auto& [p0, p1] : {std::pair{punkt_mapy{east - h, n}, punkt_mapy{east + h, n}},
                                   std::pair{punkt_mapy{east, n - h}, punkt_mapy{east, n + h}}}) {
        shape ramie(shape_type::line);
        ramie.add_part();
        ramie.add_point({p0.x, p0.y});
        ramie.add_point({p1.x, p1.y});
        const auto c = kit::gis::clip_to_area(ramie, obszar_ramki);
        if (c.pieces.empty()) continue;
        // One row per arm: the last piece inside (a straight arm in a convex frame has one).
        const auto& k = *c.pieces.back();
        const auto b0 = k.get_point(0, 0), b1 = k.get_point(0, k.part_size(0) - 1);
        w.ramiona.push_back({{b0.x, b0.y}, {b1.x, b1.y}});
        if (!c.cut && c.pieces.size() == 1) ++cale;
      }
      // One cross is labelled: the first from the south and then from the west whose two arms lie
      // wholly inside, so that the text has a complete cross beside it.
      if (!opisany && cale == 2 && n > e.ymin && east > e.xmin) {
        opisany = true;
        w.opisy.push_back({"X=" + liczba_txt(n, 0), {east + o, n + o}, 1});
        w.opisy.push_back({"Y=" + liczba_txt(east, 0), {east + o, n - o}, 7});
      }
    }
  return w;
}

std::vector<std::vector<punkt_mapy>> strzalka_polnocy(double skala, double wys_mm, const std::vector<punkt_mapy>& rogi,
                                                      const shape& obszar_ramki) {
  if (rogi.empty()) return {};
  // A tenth of the frame's height on the ground, but at most 30 mm on the sheet. A height of 400
  // mm at 1:1000 gives 40 and is reduced to 30.
  double d = wys_mm / 1000 * skala / 10;
  if (skala > 0 && d / skala > 0.03) d = skala * 0.03;
  const double g = d * 0.2;
  punkt_mapy top = rogi.front();
  for (const auto& p : rogi)
    if (p.y > top.y) top = p;
  // The tip lies 10 mm on the sheet below the northernmost corner.
  const double nt = top.y - skala * 0.01;
  double x = top.x - 2 * g;
  bool jest = false;
  // Tries 21 places in steps of a fifth of the width, from two widths left of the corner to two
  // widths right, and takes the first where a line of the arrow's width fits in the frame. Only
  // the level of the tip is tested.
  for (int i = 0; i <= 20 && !jest; ++i) {
    shape odc(shape_type::line);
    odc.add_part();
    odc.add_point({x + i * g / 5, nt});
    odc.add_point({x + i * g / 5 + g, nt});
    if (obszar_ramki.contains(odc)) {
      x += i * g / 5;
      jest = true;
    }
  }
  // Nothing fitted: the arrow goes to the last place tried, two widths right of the corner.
  if (!jest) x += 4 * g;
  // (easting, northing) pairs, the map's order.
  return {{{x + g / 2, nt - d}, {x + g / 2, nt}, {x, nt - d / 2}, {x + 4 * g / 5, nt - d / 2}},
          {{x + g / 4, nt - d}, {x + g / 4, nt - d + d / 4}, {x + 3 * g / 4, nt - d}, {x + 3 * g / 4, nt - d + d / 4}}};
}

double liczba_wiodaca(std::string_view tekst, bool* caly) {
  double v = 0;
  // from_chars ignores the locale and accepts no leading space or plus sign. "1000 m" gives 1000
  // with caly false; empty text gives 0 with caly false.
  const auto [p, ec] = std::from_chars(tekst.data(), tekst.data() + tekst.size(), v);
  if (ec != std::errc()) v = 0;
  if (caly) *caly = ec == std::errc() && p == tekst.data() + tekst.size();
  return v;
}

bool widoczny_w_skali(std::string_view typ, std::string_view kod, double skala, bool pkt_adr) {
  // Rounded first, so that 750.4 still counts as 750 and the limits fall between whole numbers.
  const double s = std::round(skala);
  if (s <= 750) return true;
  if (typ == adresy) return s < 1500 && pkt_adr;
  bool klasa = false;
  for (const auto& w : tabela_skali()) {
    if (w.klasa != typ) continue;
    klasa = true;
    // The class has other rows or none for this code; the search goes on, and klasa remembers that
    // the class is known.
    if (!w.kody.empty() && std::find(w.kody.begin(), w.kody.end(), kod) == w.kody.end()) continue;
    return s < 1500 ? w.s1 : s < 3500 ? w.s2 : w.s3;
  }
  return !klasa || s < 1500;
}

wynik_map_atlasu generuj_mapy_atlasu(kit::db::store& db, kit::gis::map& glowna, const zlecenie_map_atlasu& z,
                                     const opcje_map_atlasu& o) {
  wynik_map_atlasu w;
  // Synchronous writes off for the run, FULL again on every way out of it.
  std::optional<kit::db::sync_guard> sync;
  if (z.lokalnie) sync.emplace(db.db());
  auto* l = dynamic_cast<kit::gis::vector_layer*>(glowna.get(QString::fromStdString(typ_atlasu(z.atlas))));
  if (!l) {
    w.brak_warstwy = true;
    return w;
  }
  struct ramka {
    int64_t id;
    std::unique_ptr<shape> linia;
  };
  // The frames are gathered with copies of their lines before building starts, so the total for
  // the progress is known and the loop does not depend on the layer's shapes.
  std::vector<ramka> ramki;
  l->for_each([&](shape& s) {
    const int64_t id = var_int(s.get_field("id_obj"));
    if (w_zakresie(db, s, id, z)) ramki.push_back({id, s.copy(false)});
  });
  w.w_zakresie = static_cast<int>(ramki.size());
  int k = 0;
  for (const auto& r : ramki) {
    if (w.przerwano) break;
    ++k;
    // A true answer asks to stop. The frame just announced is still finished, and the loop ends
    // before the next one.
    if (z.postep && z.postep(k, w.w_zakresie)) w.przerwano = true;
    auto obj = db.retrieve("Obj", r.id);
    if (!obj) continue;
    auto a = atrybuty((*obj)["Attr"]);
    if (json_txt(czl::id_mapy, &a).empty()) continue;
    // Each frame has its own transaction: a failure or a stop leaves the frames already committed
    // in place, and a frame's old map is lost only if the new state is stored.
    auto tx = db.db().begin(kit::db::tx_kind::immediate);
    bool ok = tx.active() && db.execute("delete from obj where Dira=?", {r.id});
    // Without its picture name the frame has no map to show: the old one goes, none is built
    // and the frame does not count as built.
    const bool ma_okno = !json_txt(czl::ozn_ramki, &a).empty();
    if (ok && ma_okno) ok = budowa_mapy(db, glowna, o, r.id, *obj, *r.linia).zbuduj();
    if (ok && ma_okno) {
      // The build date is written in the same transaction as the rows. The frame then stops being
      // outdated until its change date becomes later.
      json_ustaw(czl::data_mapy, &a, kit::value(z.teraz));
      ok = db.update_field("Obj", r.id, "Attr", a.write());
    }
    if (!ok || !tx.commit()) {
      // The first failure ends the whole run, and this frame keeps the map it had.
      tx.rollback();
      w.blad = true;
      return w;
    }
    ++w.zbudowane;
  }
  return w;
}

}  // namespace dira
