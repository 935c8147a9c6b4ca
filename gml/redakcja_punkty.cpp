// Point symbols: at the vertices and in the centre of objects, and along the segments of lines.

#include <cmath>
#include <optional>

#include "common/geometria_plaska.h"
#include "gml/redakcja_wspolne.h"
#include "model/geometria_obj.h"

namespace dira::red {

namespace {

constexpr std::string_view wybor = "(visible=1) and (redakcja is null) and ";

/// A point redaction object of the source: Kod and Kolor copied, Tag the source.
kit::db::record symbol(kontekst& k, const kit::db::record& z, TPoint_d p) {
  auto r = k.nowy(tekst(z, "Kod"));
  r["Kod"] = z["Kod"];
  r["Kolor"] = z["Kolor"];
  r["Tag"] = z.id;
  ustaw_tablice_obj(r, "X", punkt(p.x));
  ustaw_tablice_obj(r, "Y", punkt(p.y));
  return r;
}

bool obrocony_w_wierzcholkach(std::string_view kod) { return kod.starts_with("SUPE0") || kod.starts_with("SUPT0"); }

}  // namespace

void symbole_w_wierzcholkach(kontekst& k) {
  kit::db::params p;
  const std::string kody =
      kontekst::kody_sql({"SUSM05_01", "SUSM06", "SUPE01", "SUPE02", "SUPE03", "SUPE04", "SUPT01"}, p);
  for (const auto& z : k.czytaj(std::string(wybor) + kody, p, "id,x,y,gml_id,kod,kolor")) {
    k.oznacz_na_koniec(z.id);
    const auto x = tablica_obj(z, "X"), y = tablica_obj(z, "Y");
    const size_t n = x.size();
    if (n < 3 || y.size() != n) continue;
    const size_t last = n - 1;
    const bool obrot = obrocony_w_wierzcholkach(tekst(z, "Kod"));
    const auto P = [&](size_t i) { return TPoint_d{x[i], y[i]}; };
    // A marker opens a new part and is followed by its code: neither is a vertex, and the
    // neighbours of a vertex are taken within its own part.
    const auto wierzcholek = [&](size_t i) { return i >= 2 && i <= last && !znacznik(x[i]) && !znacznik(x[i - 1]); };
    for (size_t i = 2; i <= last; ++i) {
      if (!wierzcholek(i)) continue;
      if (i == last && x[2] == x[last] && y[2] == y[last]) continue;  // closing vertex of a ring
      auto r = symbol(k, z, P(i));
      if (obrot) {
        const bool poprzedni = wierzcholek(i - 1), nastepny = i < last && wierzcholek(i + 1);
        if (poprzedni && nastepny) {
          r["Angle"] = kat_odcinka(P(i - 1), P(i));
          auto druga = r;
          k.dodaj(druga);
        }
        if (nastepny)
          r["Angle"] = kat_odcinka(P(i + 1), P(i));
        else if (poprzedni)
          r["Angle"] = kat_odcinka(P(i - 1), P(i));
      }
      k.dodaj(r);
    }
  }
}

void symbol_w_srodku(kontekst& k) {
  const auto jeden = [&k](const kit::db::record& z) {
    k.oznacz_na_koniec(z.id);
    const auto x = tablica_obj(z, "X"), y = tablica_obj(z, "Y");
    const size_t n = x.size();
    if (n < 3 || y.size() != n) return;
    const size_t last = n - 1;
    double sx = 0, sy = 0;
    size_t c = 0;
    for (size_t i = 2; i <= last; ++i) {
      if (znacznik(x[i])) break;  // only the first part counts
      if (i == last && std::fabs(x[i] - x[2]) < 0.01 && std::fabs(y[i] - y[2]) < 0.01) continue;
      sx += x[i];
      sy += y[i];
      ++c;
    }
    if (c < 2) return;
    const std::string kod = tekst(z, "Kod");
    const TPoint_d srodek{sx / c, sy / c}, pierwszy{x[2], y[2]}, ostatni{x[c + 1], y[c + 1]};
    const bool w_pierwszym = kod == "KTOK04" || kod == "OTOF";
    auto r = symbol(k, z, w_pierwszym ? pierwszy : srodek);
    r["Tag"] = z.id;
    if (w_pierwszym || kod == "KTOK02" || kod == "OTOB") r["Angle"] = kat_odcinka(ostatni, pierwszy);
    k.dodaj(r);
  };
  const std::string_view pola = "id,x,y,gml_id,kod,kolor,redakcja";
  kit::db::params p;
  const std::string kody = kontekst::kody_sql({"BUBS04", "BUBS05", "BUBS10", "BUBS03", "OTSP", "OTSZ"}, p);
  for (const auto& z : k.czytaj(std::string(wybor) + kody, p, pola)) jeden(z);
  kit::db::params p2;
  const std::string kody2 = kontekst::kody_sql({"KTOK02", "KTOK04", "OTOB", "OTOF"}, p2);
  for (const auto& z : k.czytaj(std::string(wybor) + kody2, p2, pola)) jeden(z);
}

// --- symbols along the segments of a line ---

namespace {

/// The points of the first part of the source's shape in the object's axes; nothing when the
/// source has no shape or fewer than two points there.
std::optional<std::vector<TPoint_d>> punkty_linii(const kit::db::record& z) {
  auto s = obj_to_shp(tablica_obj(z, "X"), tablica_obj(z, "Y"));
  if (!s || s->part_count() == 0 || s->part_size(0) < 2) return std::nullopt;
  std::vector<TPoint_d> v;
  for (int i = 0; i < s->part_size(0); ++i) {
    const auto q = s->get_point(0, i);
    v.push_back({q.y, q.x});
  }
  return v;
}

struct odstep {
  double pierwszy, kolejny;  // multiples of the scale denominator
};

std::optional<odstep> odstep_kodu(std::string_view kod) {
  if (kod.ends_with("_P")) kod.remove_suffix(2);
  if (kod == "SUEPN") return odstep{0.01, 0.02};
  if (kod == "SUEPS") return odstep{0.012, 0.024};
  if (kod == "SUEPW") return odstep{0.015, 0.03};
  if (kod == "SUEPWW") return odstep{0.02, 0.04};
  if (kod == "SUTPN") return odstep{0.015, 0.015};
  return std::nullopt;
}

}  // namespace

void symbole_linii_napowietrznych(kontekst& k) {
  // Every caller passes a positive scale; another one would never end the spacing loop, so the
  // stage leaves the lines unredacted for a run with a usable scale.
  if (!(k.u.skala_mapy > 0)) return;
  kit::db::params p;
  const std::string kody = kontekst::kody_sql({"SUEPN", "SUEPS", "SUEPW", "SUEPWW", "SUTPN", "SUEPN_P", "SUEPS_P",
                                               "SUEPW_P", "SUEPWW_P", "SUTPN_P"},
                                              p);
  for (const auto& z : k.czytaj(kody + " and (visible=1) and (redakcja is null)", p, "id,x,y,kod,kolor")) {
    k.oznacz(z.id);
    const auto pts = punkty_linii(z);
    const auto o = odstep_kodu(tekst(z, "Kod"));
    if (!pts || !o) continue;
    const double a = o->pierwszy * k.u.skala_mapy, d = o->kolejny * k.u.skala_mapy;
    const auto polowa = [&](TPoint_d od, TPoint_d ku, double h, double kat) {
      for (double s = a; s < h; s += d) {
        auto r = symbol(k, z, pkt_wzgl_linii(od, ku, s, 0, true));
        r["Tag"] = z.id;
        r["Angle"] = kat;
        k.dodaj(r);
      }
    };
    for (size_t i = 0; i + 1 < pts->size(); ++i) {
      const TPoint_d P = (*pts)[i], Q = (*pts)[i + 1];
      const double h = odl_pkt(P, Q) / 2, kat = kat_odcinka(Q, P);
      polowa(P, Q, h, kat);
      polowa(Q, P, h, kat + pi);
    }
  }
}

void symbole_przy_odcinkach(kontekst& k) {
  for (const auto& z : k.czytaj("(kod=?) and (visible=1) and (redakcja is null)", {std::string("OTDA")},
                                "id,x,y,kod,kolor")) {
    k.oznacz(z.id);
    const auto pts = punkty_linii(z);
    if (!pts) continue;
    for (size_t i = 0; i + 1 < pts->size(); ++i) {
      const TPoint_d P = (*pts)[i], Q = (*pts)[i + 1];
      // 0.25 m along the segment and 0.25 m to the right of its direction.
      auto r = symbol(k, z, pkt_wzgl_linii(P, Q, 0.25, 0.25, true));
      r["Angle"] = kat_odcinka(Q, P);
      k.dodaj(r);
    }
  }
}

}  // namespace dira::red
