/*
 * Finishes labels and their leader lines once the objects are stored in the project. One pass
 * drops the labels of boundary points, gives the rest a common size, and lets a caller's rule set
 * each label's text, size and colour from the object it refers to. The other pass turns each
 * undrawn leader line into a three-point line reaching its label, using the label's stored
 * position, alignment, size and text. Since it reads those stored values, it has to follow the
 * labelling pass for the lines to fit the final labels. Both walk Obj by rising ID in portions and
 * stop at the first failed statement; neither opens a transaction, so undoing earlier updates is
 * up to the caller.
 */
#include "gml/import_etykiety.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "kit/db/array_codec.h"
#include "kit/db/store.h"
#include "kit/memtable/table.h"
#include "model/etykiety_reguly.h"
#include "model/kody_sieci.h"
#include "model/obj_geometry.h"

namespace dira {

namespace {

using kit::db::step_result;
constexpr int k_porcja = 4096;

// Fractions are cut toward zero, so 18.9 gives 18; null, text and blobs give 0.
int64_t liczba(const kit::value& v) {
  if (auto* i = std::get_if<int64_t>(&v)) return *i;
  if (auto* d = std::get_if<double>(&v)) return static_cast<int64_t>(*d);
  return 0;
}

// Anything but a decodable blob comes back as an empty vector, so callers check the size before
// indexing.
std::vector<double> tablica(const kit::value& v) {
  if (auto* b = std::get_if<kit::blob>(&v)) {
    if (auto d = kit::db::decode_doubles(std::span<const std::byte>(b->data(), b->size()))) return *d;
  }
  return {};
}

struct etykieta_do_zmiany {
  int64_t id = 0;
  std::string klasa, gml_id, kod, attr;
  etykieta_rekord r;
};

}  // namespace

// The time is seconds within the minute and milliseconds, zero-padded: 5042 ms gives "05.042".
std::string tytul_etykietowania(int ile, std::chrono::milliseconds czas) {
  const long long ms = czas.count();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02lld.%03lld", (ms / 1000) % 60, ms % 1000);
  return "Czas etykiet - ile: " + std::to_string(ile) + "; czas: " + buf;
}

// ok is set only when a portion comes back empty, after all labels are done; on an early return
// ile still counts the labels updated so far.
wynik_etykietowania etykietowanie(kit::db::store& db, const etykieta_obj_ustal_fn& ustal) {
  const auto start = std::chrono::steady_clock::now();
  wynik_etykietowania w;
  if (!db.execute("delete from Obj where Typ='Etykieta' and (select o2.Typ from Obj as o2 where "
                  "o2.GML_Id=Obj.Ref order by o2.ID limit 1)='EGB_PunktGraniczny'"))
    return w;
  // Runs before the labels are read, so the rule sees 18 as the starting size.
  if (!db.execute("update Obj set Size=18 where Typ='Etykieta'")) return w;
  // Elevations take the colour of the network that refers to them, this run's objects included.
  kit::mem::table rzedne;
  if (ustal && !tab_rzednych_ges(db, rzedne)) return w;

  auto& c = db.db();
  auto sel = c.prepare(
      // One labelled object per label, the last stored under its identifier, in SQL a served
      // project takes too (no bare columns beside a GROUP BY).
      "select o1.ID, o2.Typ, o1.Etykieta, o2.Attr, o2.GML_Id, o2.Kod, o1.Size, o1.Kolor from Obj as o1 left "
      "outer join Obj as o2 on (o2.ID=(select max(o3.ID) from Obj as o3 where o3.GML_Id=o1.Ref)) "
      "where o1.Typ='Etykieta' and o1.ID>? order by o1.ID limit ?");
  // ID is not among the updated columns, so paging by ID neither skips nor repeats a label.
  auto upd = c.prepare("update Obj set Etykieta=?, Size=?, Kolor=?, Kod=?, Time=? where ID=?");
  if (!sel.valid() || !upd.valid()) return w;
  int64_t ostatni = 0;
  for (;;) {
    // In portions, so that the updates never run under an open read of the same rows.
    std::vector<etykieta_do_zmiany> porcja;
    sel.bind(1, ostatni);
    sel.bind(2, int64_t{k_porcja});
    step_result r;
    while ((r = sel.step()) == step_result::row) {
      etykieta_do_zmiany e;
      e.id = liczba(sel.column(0));
      e.klasa = kit::to_text(sel.column(1));
      e.r.etykieta = kit::to_text(sel.column(2));
      e.attr = kit::to_text(sel.column(3));
      e.gml_id = kit::to_text(sel.column(4));
      e.kod = kit::to_text(sel.column(5));
      e.r.size = static_cast<int>(liczba(sel.column(6)));
      e.r.kolor = static_cast<int>(liczba(sel.column(7)));
      porcja.push_back(std::move(e));
    }
    sel.reset();
    // The loop also ends on an error, and only done proves that the portion is whole.
    if (r != step_result::done) return w;
    if (porcja.empty()) {
      w.ok = true;
      w.czas = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
      return w;
    }
    for (auto& e : porcja) {
      // Without a rule the text, size and colour are written back as read, while Kod and Time
      // still change.
      if (ustal) ustal(e.gml_id, e.klasa, e.kod, e.attr, &rzedne, e.r);
      upd.bind(1, e.r.etykieta);
      upd.bind(2, int64_t{e.r.size});
      upd.bind(3, int64_t{e.r.kolor});
      // Kod becomes the first character of the labelled object's class, "E" for
      // "EGB_PunktGraniczny"; an empty class gives an empty Kod.
      upd.bind(4, e.klasa.substr(0, 1));
      upd.bind(5, kit::db::stamp_now());
      upd.bind(6, e.id);
      const bool ok = upd.step() == step_result::done;
      upd.reset();
      if (!ok) return w;
      ++w.ile;
    }
    ostatni = porcja.back().id;
  }
}

// Both arrays are empty when odnosnik_punkty finds no points, which the caller takes as nothing to
// draw.
linia_odnosnika odnosnik_do_etykiety(double x0, double y0, double ax, double ay, int align, int s,
                                     std::string_view tekst, double k, double kat) {
  double x2 = 0, y2 = 0, x3 = 0, y3 = 0;
  if (!odnosnik_punkty(ax, ay, align, s, tekst, k, x2, y2, x3, y3, kat)) return {};
  return {{geom_marker, 2, x0, x2, x3}, {geom_marker, 2, y0, y2, y3}};
}

bool odnosniki(kit::db::store& db, double k) {
  auto& c = db.db();
  auto sel = c.prepare("select ID, X, Y, Tag from Obj where Typ='Odnosnik' and ID>? order by ID limit ?");
  auto etyk = c.prepare(
      "select ID, X, Y, Kod, Align, Size, Etykieta, Ref, Angle from Obj where ID=? and Typ='Etykieta'");
  auto upd = c.prepare("update Obj set X=?, Y=?, Kod=?, Ref=?, Redakcja=?, Time=? where ID=?");
  if (!sel.valid() || !etyk.valid() || !upd.valid()) return false;
  struct odnosnik {
    int64_t id, tag;
    std::vector<double> x, y;
  };
  int64_t ostatni = 0;
  for (;;) {
    std::vector<odnosnik> porcja;
    sel.bind(1, ostatni);
    sel.bind(2, int64_t{k_porcja});
    step_result r;
    int64_t ostatni_w_porcji = ostatni;
    while ((r = sel.step()) == step_result::row) {
      // Moves on before the filter below, so a portion made up wholly of drawn lines still
      // advances the paging instead of looking like the end.
      ostatni_w_porcji = liczba(sel.column(0));
      auto x = tablica(sel.column(1));
      // A finished line holds 2 in this element, so running the pass again leaves it alone.
      if (x.size() < 3 || std::lround(x[1]) != 0) continue;  // already drawn
      porcja.push_back({ostatni_w_porcji, liczba(sel.column(3)), std::move(x), tablica(sel.column(2))});
    }
    sel.reset();
    if (r != step_result::done) return false;
    if (ostatni_w_porcji == ostatni) return true;
    ostatni = ostatni_w_porcji;
    for (const auto& o : porcja) {
      if (o.y.size() < 3) continue;
      // Tag holds the ID of the label the line belongs to; a line whose label is not found stays
      // undrawn.
      etyk.bind(1, o.tag);
      if (etyk.step() != step_result::row) {
        etyk.reset();
        continue;
      }
      const auto ex = tablica(etyk.column(1)), ey = tablica(etyk.column(2));
      // Everything needed is taken out of the row before the reset, which frees the statement for
      // the next line.
      const kit::value id_etyk = etyk.column(0), kod = etyk.column(3), ref = etyk.column(7);
      const int align = static_cast<int>(liczba(etyk.column(4))), size = static_cast<int>(liczba(etyk.column(5)));
      const std::string tekst = kit::to_text(etyk.column(6));
      const double kat = liczba(etyk.column(8));
      etyk.reset();
      if (ex.size() < 3 || ey.size() < 3) continue;
      auto linia = odnosnik_do_etykiety(o.x[2], o.y[2], ex[2], ey[2], align, size, tekst, k, kat);
      if (linia.X.empty()) continue;
      upd.bind(1, kit::db::encode(std::span<const double>(linia.X)));
      upd.bind(2, kit::db::encode(std::span<const double>(linia.Y)));
      upd.bind(3, kod);
      upd.bind(4, ref);
      // Redakcja ties the line to its label by ID, while Kod and Ref are copied from the label.
      upd.bind(5, id_etyk);
      upd.bind(6, kit::db::stamp_now());
      upd.bind(7, o.id);
      const bool ok = upd.step() == step_result::done;
      upd.reset();
      if (!ok) return false;
    }
  }
}

}  // namespace dira
