#pragma once
// A new parcel's number on the map: one label row referring to the parcel by its GML identity,
// reading the number it was given, standing inside the parcel, and (when asked) in the size and
// colour of the project's other parcel numbers.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/konwersje.h"
#include "kit/db/store.h"
#include "kit/gis/shape.h"
#include "model/geometria_obj.h"

namespace dira::test {

/// The Size and Kolor of a label row.
struct wyglad_etykiety {
  int64_t size = 0, kolor = 0;
};

inline void ma_etykiete_numeru(kit::db::store& db, int64_t id, const std::string& numer,
                               std::optional<wyglad_etykiety> wyglad = std::nullopt) {
  SCOPED_TRACE("parcel " + numer);
  const auto d = db.retrieve("Obj", id);
  ASSERT_TRUE(d);
  const std::string gml_id = var_txt((*d)["GML_Id"]);
  ASSERT_FALSE(gml_id.empty());
  const auto t = db.execute_list("select id from Obj where typ='Etykieta' and ref=?", {gml_id});
  ASSERT_TRUE(t);
  ASSERT_EQ(t->rows.size(), 1u);
  const auto e = db.retrieve("Obj", var_int(t->rows[0][0]));
  ASSERT_TRUE(e);
  EXPECT_EQ(var_txt((*e)["Etykieta"]), numer);
  if (wyglad) {
    EXPECT_EQ(var_int((*e)["Size"]), wyglad->size);
    EXPECT_EQ(var_int((*e)["Kolor"]), wyglad->kolor);
  }
  const auto x = tablica_obj(*e, "X"), y = tablica_obj(*e, "Y");
  ASSERT_GE(x.size(), 3u);
  ASSERT_GE(y.size(), 3u);
  const auto obrys = obj_to_shp(*d);
  ASSERT_TRUE(obrys);
  kit::gis::shape p(kit::gis::shape_type::point);
  p.add_part();
  p.add_point({y[2], x[2]});  // x northing, y easting
  EXPECT_TRUE(obrys->contains(p)) << "label at N " << x[2] << " E " << y[2];
}

}  // namespace dira::test
