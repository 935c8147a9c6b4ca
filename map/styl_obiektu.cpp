/*
 * Reads one object's look for the style bar and writes the bar's values back to the selected
 * objects. Reading chooses between the object's own row and its layer's drawing parameters and
 * converts stored sizes to millimetre text. Writing converts that text back, so zapisz_atrybuty
 * has to mirror the units of odczytaj_styl. A label's Size is in tenths of a millimetre, another
 * object's in twips, and the layer name "Etykieta" decides which applies.
 */
#include "map/styl_obiektu.h"

#include <cmath>

#include "common/geometria_plaska.h"
#include "common/konwersje.h"
#include "kit/db/store.h"

namespace dira {

namespace gis = kit::gis;

QStringList grubosci_linii() {
  return {"0.10", "0.18", "0.25", "0.35", "0.50", "0.70", "1.00", "1.50", "2.00", "3.00", "4.00", "5.00"};
}
QStringList wysokosci_tekstu() { return {"1.50", "1.80", "2.50", "3.50", "5.00", "7.00", "10.0", "15.0", "20.0"}; }
QStringList style_linii() {
  return {QString::fromUtf8("ciągła"),
          QStringLiteral("przerywana 1/1"),
          QStringLiteral("przerywana 2/1"),
          QStringLiteral("przerywana 3/1"),
          QStringLiteral("ogrodzenie"),
          QString::fromUtf8("strzałka"),
          QString::fromUtf8("obowiązująca linia zabudowy"),
          QStringLiteral("nieprzekraczalna linia zabudowy"),
          QString::fromUtf8("skreślenia granicy")};
}

namespace {

QString mm(double v) { return QString::fromStdString(liczba_txt(v, 2)); }
// Red goes into the low byte and alpha is dropped: red 255, green 128, blue 0 gives 255 + 128 *
// 256 = 33023.
int bgr(QRgb c) { return qRed(c) | (qGreen(c) << 8) | (qBlue(c) << 16); }

}  // namespace

std::optional<pasek_stylu> odczytaj_styl(kit::db::store& db, int64_t id, const gis::shape& s, double skala) {
  const auto o = db.retrieve("Obj", id, "id,typ,style,linestyle,kolor,size");
  if (!o) return std::nullopt;
  pasek_stylu p;
  p.warstwa = QString::fromStdString(var_txt((*o)["Typ"]));
  p.etykieta = s.layer() && s.layer()->name == QLatin1String("Etykieta");
  int style = var_int((*o)["Style"]);
  const int size = var_int((*o)["Size"]);
  if (p.etykieta) {
    style = 1;  // a label always has a look of its own
    // A stored 25 is shown as 2.5 mm; the twip conversion of the other branches does not apply
    // here.
    p.wys_tekstu = mm(size / 10.0);
    p.styl_linii = var_int((*o)["LineStyle"]);
    p.kolor = var_int((*o)["Kolor"]);
  } else if (style > 0) {
    p.grubosc = mm(twipy_na_mm(size));
    p.styl_linii = var_int((*o)["LineStyle"]);
    p.kolor = var_int((*o)["Kolor"]);
  } else if (s.type() == gis::shape_type::polygon || s.type() == gis::shape_type::line) {
    // The object follows its layer, so the row's size and colour are passed over in favour of what
    // the layer draws for this shape at this scale. A shape without a layer gets the defaults of
    // drawn_params.
    const auto d = s.layer() ? s.layer()->params_as_drawn(s, skala) : gis::drawn_params{};
    const bool pol = s.type() == gis::shape_type::polygon;
    p.grubosc = mm(twipy_na_mm(static_cast<int>(std::lround(pol ? d.area_outline_width_twips : d.line_width_twips))));
    p.kolor = bgr(pol ? d.area_outline_color : d.line_color);
    p.styl_linii = 1;
  } else if (s.type() == gis::shape_type::point) {
    // A point shows its row's values even with style 0. Any other shape type with style 0 leaves
    // the editors empty.
    p.grubosc = mm(twipy_na_mm(size));
    p.styl_linii = var_int((*o)["LineStyle"]);
    p.kolor = var_int((*o)["Kolor"]);
  }
  // Exactly 1 means a look of its own. Labels were set to 1 above, so they are never shown as
  // following the layer.
  p.domyslne = style != 1;
  return p;
}

edytory_stylu ustaw_atr_enabled(bool domyslne, std::optional<bool> etykieta) {
  edytory_stylu e;
  if (domyslne) return e;
  e.styl_linii = e.kolor = e.grubosc = true;
  // Without a clicked shape, width, line style and colour stay on and the text height stays off. A
  // label swaps width and line style for the height; colour is on either way.
  if (etykieta) {
    e.wys_tekstu = *etykieta;
    e.grubosc = e.styl_linii = !*etykieta;
  }
  return e;
}

std::optional<int> zapisz_atrybuty(const kontekst& k, gis::map& m, atrybut_stylu a, const wartosci_stylu& w) {
  auto* db = k.Database;
  if (!db) return std::nullopt;
  std::optional<kit::db::sync_guard> sync;
  // Taken before the transaction begins and, being declared first, released only after the
  // transaction object is gone.
  if (k.lokalnie) sync.emplace(*db);
  auto tx = db->db().begin();
  if (!tx.active()) return std::nullopt;
  const auto rozmiar = [&](bool etykieta) -> int64_t {
    if (etykieta) {
      const double h = txt_float(w.wys_tekstu.toStdString());
      // 2.5 mm is stored as 25; empty, zero or negative text falls back to 1.8 mm, stored as 18.
      return std::lround((h > 0 ? h : 1.8) * 10);
    }
    const double g = txt_float(w.grubosc.toStdString());
    return mm_na_twipy(g > 0 ? g : 0.18);
  };
  int n = 0;
  for (auto* l : m.layers()) {
    if (!l->is_vector() || !l->active || l->hide_from_legend) continue;
    auto* v = static_cast<gis::vector_layer*>(l);
    const bool etykieta = l->name == QLatin1String("Etykieta");
    // The selection is gathered first, so no shape is changed while for_each is still walking the
    // layer.
    std::vector<gis::shape*> wybrane;
    v->for_each([&](const gis::shape& s) {
      if (s.selected()) wybrane.push_back(const_cast<gis::shape*>(&s));
    });
    for (auto* s : wybrane) {
      const int64_t id = var_int(s->get_field("id_obj"));
      const auto pisz = [&](atrybut_stylu x) {
        const char* pole = nullptr;
        const char* kol = nullptr;
        kit::value val;
        switch (x) {
          case atrybut_stylu::style: pole = "style"; kol = "Style"; val = int64_t{w.domyslne ? 0 : 1}; break;
          case atrybut_stylu::rozmiar: pole = "rozmiar"; kol = "Size"; val = rozmiar(etykieta); break;
          case atrybut_stylu::linestyle: pole = "linestyle"; kol = "LineStyle"; val = int64_t{w.styl_linii}; break;
          case atrybut_stylu::kolor: pole = "kolor"; kol = "Kolor"; val = int64_t{w.kolor}; break;
        }
        // The row is written before the shape's field, so a refused update leaves that field as it
        // was. A shape with no positive id_obj has no row to update and only its field changes.
        if (id > 0 && !db->update_field("Obj", id, kol, val)) return false;
        s->set_field(pole, val);
        return true;
      };
      bool ok = pisz(a);
      // Going over to an own look also stores size, line style and colour, since from then on
      // these are read from the object and not from the layer.
      if (a == atrybut_stylu::style && !w.domyslne)
        ok = ok && pisz(atrybut_stylu::rozmiar) && pisz(atrybut_stylu::linestyle) && pisz(atrybut_stylu::kolor);
      if (!ok) return std::nullopt;  // the transaction rolls back
      s->revert_params();
      ++n;
    }
  }
  if (!tx.commit()) return std::nullopt;
  return n;
}

}  // namespace dira
