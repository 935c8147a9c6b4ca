#pragma once
// Small pieces shared by the register queries: objects by GML_Id, the attribute and link
// documents of a row, link targets, and the LIKE pattern that finds the objects naming one
// target in a link array. The queries themselves read the project of the context they are
// handed (common/kontekst.h); without one they find nothing.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/kontekst.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"

namespace dira {

/// The first Obj row with that GML_Id; nothing for an empty id or no client.
std::optional<kit::db::record> obj_po_gml_id(kit::db::store* client, std::string_view gml_id,
                                             std::string_view fields = "*");

/// The same, from the context's project: by the run's GML_Id index (`kontekst::gml_ids`) when it
/// has one, otherwise as above.
std::optional<kit::db::record> obj_po_gml_id(const kontekst& k, std::string_view gml_id,
                                             std::string_view fields = "*");

/// The first Obj row (by id) of class `typ` with that GML_Id. The look-up goes by the GML_Id
/// index: with "(typ=?) and (gml_id=?)" SQLite walks every row of the class instead.
std::optional<kit::db::record> obj_klasy_po_gml_id(kit::db::store* client, std::string_view typ,
                                                   std::string_view gml_id, std::string_view fields = "*");
std::optional<kit::db::record> obj_klasy_po_gml_id(const kontekst& k, std::string_view typ, std::string_view gml_id,
                                                   std::string_view fields = "*");

/// json_txt of `name` in the Attr of the object of project `db` with that GML_Id / row id; ""
/// when there is no project or no object matches.
std::string attr_po_gml_id(kit::db::store* db, std::string_view gml_id, std::string_view name);
std::string attr_po_id(kit::db::store* db, int64_t id, std::string_view name);

/// All Obj (or another table's) rows of a condition, in the order SQL gives them.
std::vector<kit::db::record> obj_lista(kit::db::store* client, std::string_view where, const kit::db::params& p,
                                       std::string_view fields = "*", std::string_view table = "Obj");

/// A text column of a row ("" for NULL or a missing column).
std::string kol_txt(const kit::db::record& r, std::string_view column);
/// The row's Attr / Links parsed; nothing when NULL or not JSON.
std::optional<kit::json::doc> kol_json(const kit::db::record& r, std::string_view column);
inline const kit::json::doc* wsk(const std::optional<kit::json::doc>& d) { return d ? &*d : nullptr; }

/// The target GML_Ids of a link member, in array order; empty when absent, null or no array.
std::vector<std::string> link_cele(const kit::json::doc* links, std::string_view name);
/// The first target, or "".
std::string link_pierwszy(const kit::json::doc* links, std::string_view name);

/// The text with the LIKE wildcards "%" and "_" and the escape character "\" escaped by "\".
std::string like_escape(std::string_view text);
/// The pattern that matches a link array naming `gml_id` as one of its elements (whole
/// element, quotes included); use it with "like ? escape '\'".
std::string link_wzorzec(std::string_view gml_id);
/// The SQL condition "(jsonget(links,'name') like ? escape '\')" for a link name.
std::string link_warunek(std::string_view name);

/// The Obj rows of the classes `typy` with `fields` whose link `linki[0]`, or any other of
/// `linki`, names `gml_id`: what the condition of link_wzorzec and link_warunek finds, in the
/// order SQL gives it (by class name, then by id). A run that only reads answers it from the
/// context's link index (`kontekst::linki`) when that holds every class and link asked.
std::vector<kit::db::record> obj_po_linku(const kontekst& k, const std::vector<std::string_view>& typy,
                                          const std::vector<std::string_view>& linki, std::string_view gml_id,
                                          std::string_view fields = "*");
/// The link index of a run that only reads: the classes of shares, leases and buildings with
/// the links that name their units and parcels. nullptr when the project cannot be read.
std::shared_ptr<const kit::db::ref_index> indeks_linkow_rejestru(kit::db::store& db);
/// The GML_Id index of a run that only reads; nullptr when the project cannot be read or holds
/// an identifier outside ASCII.
std::shared_ptr<const kit::db::key_index> indeks_gml_id(kit::db::store& db);

/// The leading whole number of a text (leading blanks and a sign allowed); 0 when none.
int txt_int_wiodacy(std::string_view text);
/// The leading decimal number of a text ("." separator; the first "," read as "."); 0 when none.
double txt_float_wiodacy(std::string_view text);

}  // namespace dira
