/*
 * Loads the project's objects into one memory table and then rewrites its idm column from JSON
 * lists into plain text. The rewriting touches the memory table alone, after a successful select.
 */
#include "reports/baza_obiektow.h"

#include "kit/json/doc.h"

#include "common/sql_mem.h"

namespace dira {

namespace {

/// The survey documents of a row as a surveyor reads them: an object of several keeps them as
/// a JSON list (["P.1432.2019.724","P.1432.2020.5"]), shown joined by ", ".
void operaty_czytelnie(kit::mem::table& t) {
  const int f = t.find_field("idm");
  if (f < 0) return;
  for (t.first(); !t.eof(); t.next()) {
    if (t.is_null("idm")) continue;
    const std::string v = t.as_text("idm");
    // A single document is stored as bare text and needs no change; a text that starts with a
    // bracket but does not parse is also left as it is.
    if (!v.starts_with('[')) continue;
    auto d = kit::json::doc::parse(v);
    if (!d) continue;
    const auto lista = d->root();
    std::string out;
    for (size_t i = 0; i < lista.size(); ++i) {
      const auto e = lista.at(i);
      // A string gives its bare text, null gives nothing and is dropped, and another value such as
      // the number 5 gives its JSON form.
      const std::string s = e.str().value_or(e.is_null() ? std::string() : e.write());
      if (!s.empty()) out += (out.empty() ? "" : ", ") + s;
    }
    t.edit();
    t.set("idm", out);
    t.post();
  }
  // The loop ends behind the last row, so the cursor goes back for the caller.
  t.first();
}

}  // namespace

bool zaladuj_baze(kit::db::store* db, kit::mem::table& t) {
  const bool ok = sql_do_mem(db, t,
                    "select id, typ, gml_id, kod, jsonget(attr,'idMaterialu') idm, "
                    "coalesce(jsonget(attr,'startObiekt'),'') start_ob, "
                    "coalesce(jsonget(attr,'startWersjaObiekt'),'') verstart, "
                    "coalesce(jsonget(attr,'koniecObiekt'),'') koniec_ob, "
                    "coalesce(jsonget(attr,'koniecWersjaObiekt'),'') verkoniec "
                    "from obj where typ not in ('Etykieta','Odnosnik') order by typ")
                      .ok;
  if (ok) operaty_czytelnie(t);
  return ok;
}

}  // namespace dira
