#pragma once
// Object rows and map shapes: the geometry arrays of an Obj row (X northings, Y eastings, with
// the marker pairs of obj_geometry.h) turned into a shape of the map kit and back, and a row
// added to a layer with its attribute fields.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/uklady_typy.h"
#include "kit/db/store.h"
#include "kit/gis/layer.h"
#include "kit/gis/shape.h"

namespace dira {

/// Segments of each stroked arc and circle.
inline constexpr int segmenty_luku = 64;

/// The arrays of a row as numbers; an empty vector for NULL or a malformed blob.
std::vector<double> tablica_obj(const kit::db::record& o, std::string_view kolumna);
/// Stores numbers into an array column.
void ustaw_tablice_obj(kit::db::record& o, std::string_view kolumna, const std::vector<double>& v);
/// A whole-number column (integer, real cut toward zero, or boolean); 0 for anything else.
int64_t int_or0(const kit::value& v);

/// The shape of the arrays (kind 0 point, 1 polygon, 2 line, 5 circle stroked as a line); nullptr
/// when they hold nothing drawable. Arc runs are stroked; points left over after the last whole
/// arc of a run are not drawn. Z and M are carried when either holds two or more values.
std::unique_ptr<kit::gis::shape> obj_to_shp(const std::vector<double>& x, const std::vector<double>& y,
                                            const std::vector<double>& z = {}, const std::vector<double>& m = {});
/// The shape of a row (its X, Y, Z, M).
std::unique_ptr<kit::gis::shape> obj_to_shp(const kit::db::record& o);

/// The arrays of a shape: each part starts with 1e20 and the kind (first part) or 9 (further
/// parts), then northings in x and eastings in y. Arcs come back as their stroked vertices.
void shp_to_tablice(const kit::gis::shape& s, std::vector<double>& x, std::vector<double>& y);
/// Rewrites the row's X and Y from the shape; Z, M, Xp, Yp and Idp stay as they are.
bool shp_to_obj(const kit::gis::shape& s, kit::db::record& o);

/// The name of a justification number 1..9 ("UPRIGHT" ... "DOWNLEFT"); "" outside.
std::string just_nazwa(int nr);
/// Writes the name of the number into the shape's field "just"; 1..9 only.
void shp_just_ustaw(kit::gis::shape& shp, int nr);
/// The number of a justification name (case-sensitive, after an optional "...:" prefix); 1 when unknown.
int just_nr(std::string_view nazwa);

/// The attribute fields every object layer declares, in this order (grupa_rej only on parcels;
/// ref, the labelled object's GML identity, only on the label layers "Etykieta…").
void dodaj_pola_warstwy(kit::gis::vector_layer& l);
/// Sets the attribute fields of a layer shape from the row (kolor, kod, obrot, rozmiar, style,
/// linestyle, etykieta, just, grupa_rej, ref).
void fill_dod_fields(kit::gis::shape& shp, const kit::db::record& o);
/// Adds the row to the layer (hidden when ukryty) with id_obj and the other fields; the shape's
/// uid, or -1 when the row has nothing drawable.
int64_t wczytaj_shp(const kit::db::record& o, kit::gis::vector_layer& l, bool ukryty);

/// Some vertex of some part equals p to the centimetre (p in the grid's order: x northing).
bool shp_ma_pkt(const kit::gis::shape& shp, TPoint_d p);
/// The shape contains the point p (grid order); a point on the outline does not count.
bool pkt_w_shp(TPoint_d p, const kit::gis::shape& shp);

}  // namespace dira
