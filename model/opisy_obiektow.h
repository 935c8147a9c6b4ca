#pragma once
// Short descriptions of stored objects made from their attributes by a rule of their class:
// subjects by their names, addresses by their parts, registration units by number and group,
// parcels, contours, buildings and points by their identifiers. The object editor's link
// targets and the links panel show objects by them.

#include <string>
#include <string_view>

#include "kit/db/store.h"
#include "kit/json/doc.h"

namespace dira {

/// The description of an object of class `klasa` from its attributes; "" for a class without
/// a rule.
std::string opis_wedlug_klasy(std::string_view klasa, const kit::json::doc* attr);

/// True for the subject classes (natural person, marriage, institution, group subject, land
/// community), which are described by opis_podmiotu.
bool klasa_podmiotu(std::string_view typ);
/// The description of a subject: a person's names, an institution's or group's full name, the
/// two persons of a marriage (read through its links from the project); "" for another class.
std::string opis_podmiotu(kit::db::store& db, const std::string& typ, const kit::json::doc* attr,
                          kit::json::doc* links);

/// The description of a stored row by the rule of its own class (subjects included).
std::string opis_obiektu(kit::db::store& db, const kit::db::record& r);

}  // namespace dira
