/*
 * Picks target layers, changes the map's selection by whether their shapes meet a set of cutters,
 * and turns a shape into a buffer stored as a new Obj row. The layer names and the buffer pass
 * between the functions through the caller, and nothing is kept between calls.
 */
#include "map/przeciecie.h"

#include <algorithm>

#include "kit/gis/layer.h"
#include "kit/gis/topology.h"
#include "model/archiwum.h"
#include "model/geometria_obj.h"

namespace dira {

namespace gis = kit::gis;

std::vector<QString> warstwy_docelowe(const QString& tekst, const std::vector<QString>& listowane,
                                      const QString& tnaca) {
  std::vector<QString> out;
  // Typed names keep their order and are not checked against tnaca: "A; ;B" gives A and B. Text
  // holding only separators and blanks falls through to the listed layers.
  if (tekst != wszystkie_warstwy)
    for (const auto& n : tekst.split(QLatin1Char(';'), Qt::SkipEmptyParts))
      if (!n.trimmed().isEmpty()) out.push_back(n.trimmed());
  if (!out.empty()) return out;
  for (const auto& n : listowane)
    if (tnaca.isEmpty() || n != tnaca) out.push_back(n);
  return out;
}

int zaznacz_przecieciem(gis::map& m, const std::vector<const gis::shape*>& tnace, const std::vector<QString>& cele,
                        bool przecinajace) {
  int n = 0;
  // Without cutters the inverse mode would otherwise select every shape of the target layers.
  if (tnace.empty()) return 0;
  gis::extent zasieg;
  for (const auto* t : tnace) zasieg = zasieg.united(t->bounds());
  for (const auto& nazwa : cele) {
    auto* l = m.get(nazwa);
    if (!l || !l->is_vector()) continue;
    auto* v = static_cast<gis::vector_layer*>(l);
    // Shapes away from every cutter's box miss them all: only the near ones are tested.
    for (auto* s : v->query({})) {
      bool trafia = false;
      if (s->bounds().meets(zasieg))
        trafia = std::any_of(tnace.begin(), tnace.end(), [&](const gis::shape* t) {
          return t->bounds().meets(s->bounds()) && t->intersects(*s);
        });
      // A shape outside the joint box keeps trafia false, so the inverse mode selects it without
      // an exact test.
      if (trafia != przecinajace) continue;
      // Shapes selected earlier stay selected but are not counted.
      if (!s->selected()) ++n;
      s->set_selected(true);
    }
  }
  return n;
}

std::unique_ptr<gis::shape> bufor(const gis::shape& s, double d, int punkty_luku) {
  if (s.point_count() == 0 || d == 0) return nullptr;
  return gis::topology{}.buffer(s, d, std::clamp(punkty_luku, 1, 32), true);
}

int64_t zapisz_bufor(const kontekst& k, const gis::shape& buf, const QString& warstwa) {
  auto* db = k.Database;
  if (!db || warstwa.isEmpty() || buf.point_count() == 0) return 0;
  auto r = db->new_record("Obj");
  r["Typ"] = warstwa.toStdString();
  r["Visible"] = true;
  r["Attr"] = std::string("{}");
  if (!shp_to_obj(buf, r)) return 0;
  // An object of a register class needs its own identity, as every new object of that class.
  for (const char* p : {"EGB_", "BDZ_", "OT_", "GES_"})
    if (warstwa.startsWith(QLatin1String(p))) {
      // The identity goes into the record before it is added, so the row is stored with it.
      nowy_gml_id(k, r);
      break;
    }
  const int64_t id = db->add("Obj", r);
  return id > 0 ? id : 0;
}

}  // namespace dira
