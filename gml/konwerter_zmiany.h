#pragma once
// The conversion rules: each 2015 row of the work table takes the 2021 class and the attribute
// rules of the 2015 code it carries (driven by the conversion tables), then the owner records of
// utility objects become one text element "wladajacy".

#include "gml/konwerter_czlony.h"
#include "gml/konwerter_tabele.h"
#include "kit/db/store.h"
#include "kit/value.h"

namespace dira {

/// Geometry kind of a member list: "A" area, "P" point, "E" arc, "L" anything else.
std::string rodzaj_geometrii(const lista_czlonow& attr);

/// Converts the rows of the work table in place (three passes over the code table, then the
/// owner records). reczny: the manual mode of the converter window, whose local identifiers get
/// a leading "*". progress gets (steps done, steps); false stops between steps. Database errors
/// come back as the error text.
kit::result<void> zmiany2(kit::db::store& db, const tabele_konwersji& tabele, bool reczny,
                          const kit::progress& postep = {});

}  // namespace dira
