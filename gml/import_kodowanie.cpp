/*
 * Sets the map codes of objects in two passes. kodowanie_obiektow() copies code, angle and colour
 * from this run's presentation records to the objects they refer to; kodowanie_symboli() then runs
 * a fixed list of SQL updates that derive codes from class and JSON attributes across the whole
 * Obj table. It comes second because some of its updates fill in only a code that is still empty.
 * Neither pass opens a transaction, and both stop at the first database error, so undoing a
 * half-done pass is left to the caller's transaction.
 */
#include "gml/import_kodowanie.h"

#include <string>

#include "kit/db/array_codec.h"
#include "kit/db/store.h"
#include "model/rekordy.h"

namespace dira {

namespace {

using kit::db::step_result;

// The name is pasted into the SQL between quotes, so it must be a fixed attribute name without an
// apostrophe.
std::string a(std::string_view nazwa) { return "jsonget(Attr,'" + std::string(nazwa) + "')"; }
// coalesce makes an attribute that yields null count as empty; a bare comparison with null would
// be neither true nor false.
std::string niepusty(std::string_view nazwa) { return "coalesce(" + a(nazwa) + ",'')<>''"; }
std::string duze(std::string_view nazwa) { return "upper(" + a(nazwa) + ")"; }

// An unlisted letter or a missing attribute falls to else and gives 0, never null.
const std::string k_kolor_sieci = "case " + a("rodzajSieci") +
                                  " when 'w' then 16711680 when 't' then 37375 when 'k' then 13184 when 'e' then "
                                  "255 when 'g' then 49087 when 'c' then 13762770 else 0 end";

// Yields '' for a missing status, so joining it to a code cannot turn the code into null.
std::string status_p() { return "case when " + a("status") + "='p' then '_P' else '' end"; }

struct polecenie {
  std::string set;    // the SET list after "Kod="
  std::string where;  // extra condition, "" for none
  // kodowanie_symboli() binds the first entry, so the list must not be empty.
  std::vector<std::string> klasy;
};

std::vector<polecenie> polecenia_kodowania() {
  std::vector<polecenie> p;
  const std::pair<const char*, const char*> urzadzenia[] = {
      {"GES_UrzadzeniaSiecWodociagowa", "SUW"},       {"GES_UrzadzeniaSiecKanalizacyjna", "SUK"},
      {"GES_UrzadzeniaSiecElektroenergetyczna", "SUE"}, {"GES_UrzadzeniaSiecGazowa", "SUG"},
      {"GES_UrzadzeniaSiecCieplownicza", "SUC"},      {"GES_UrzadzeniaSiecTelekomunikacyjna", "SUT"},
      {"GES_UrzadzeniaSieciSpecjalnej", "SUS"}};
  // Joining text with null gives null in SQL, so without the condition an object lacking the
  // attribute would lose its code. With the value 'x', a GES_UrzadzeniaSiecWodociagowa object gets
  // "SUWX".
  for (const auto& [klasa, prefiks] : urzadzenia)
    p.push_back({std::string("'") + prefiks + "'||" + duze("rodzajUrzadzenia"), niepusty("rodzajUrzadzenia"), {klasa}});
  p.push_back({"'SUNU'", "", {"GES_UrzadzenieNiezidentyfikowane"}});
  // The colour is due for every object of the class, so the test for the attribute sits in the
  // case and not in the condition. Kind 'x' with shape 'K' gives "SUPXK"; without a kind the old
  // code stays.
  p.push_back({"case when " + niepusty("rodzajUrzadzenia") + " then 'SUP'||" + duze("rodzajUrzadzenia") +
                   "||case when " + a("ksztaltUrzadzenia") + " in ('K','P') then " + a("ksztaltUrzadzenia") +
                   " else '' end else Kod end, Kolor=" + k_kolor_sieci,
               "",
               {"GES_InneUrzadzeniaTowarzyszace"}});
  p.push_back({"case when " + niepusty("rodzajUrzadzenia") + " then 'SUL'||" + duze("rodzajUrzadzenia") +
                   " else Kod end, Kolor=" + k_kolor_sieci,
               "",
               {"GES_UrzadzeniaTowarzyszczaceLiniowe"}});
  // przebieg 'n', typPrzewodu 's' and status 'p' give "SUEPS_P". With another przebieg the type is
  // left out: "SUEP_P".
  const std::string suep = "(case when " + a("przebieg") + "='n' then 'SUEP'||coalesce(" + duze("typPrzewodu") +
                           ",'') else 'SUEP' end)||" + status_p();
  // Rows that already have the right code are left alone and keep their Time. Null is tested
  // separately because null<>x is not true, and collate binary makes a difference in letter case
  // count.
  p.push_back({suep, "Kod is null or Kod<>(" + suep + ") collate binary", {"GES_PrzewodElektroenergetyczny"}});
  const std::string sutp =
      "(case when " + a("przebieg") + "='n' then 'SUTPN' else 'SUTP' end)||" + status_p();
  p.push_back({sutp, "Kod is null or Kod<>(" + sutp + ") collate binary", {"GES_PrzewodTelekomunikacyjny"}});
  const std::pair<const char*, const char*> przewody[] = {{"GES_PrzewodWodociagowy", "SUWP"},
                                                          {"GES_PrzewodKanalizacyjny", "SUKP"},
                                                          {"GES_PrzewodGazowy", "SUGP"},
                                                          {"GES_PrzewodCieplowniczy", "SUCP"},
                                                          {"GES_PrzewodSpecjalny", "SUSP"}};
  for (const auto& [klasa, prefiks] : przewody) p.push_back({std::string("'") + prefiks + "'||" + status_p(), "", {klasa}});
  p.push_back({"'SUNP'", "", {"GES_PrzewodNiezidentyfikowany"}});

  // No storeys above ground and some below: '0' and '1' qualify, '1' and '1' do not.
  const std::string podziemny =
      a(kodek_obj::wspolna(czlon_rej::kondygnacje_nadziemne)) + "='0' and " + a(kodek_obj::wspolna(czlon_rej::kondygnacje_podziemne)) + ">'0'";
  // Buildings are coded only when they have no code yet, so one copied from a presentation record
  // survives.
  const std::string bez_kodu = "Kod='' or Kod is null";
  p.push_back({"case when " + podziemny + " then 'EGBUP' else 'EGBU' end", bez_kodu, {"EGB_Budynek"}});
  // Status 'b' is tested first and wins over an underground building.
  p.push_back({"case when " + a("status") + "='b' then 'OTBB' when " + podziemny +
                   " then 'OTBUP' else 'OTBU' end",
               bez_kodu,
               {"OT_BudynekNiewykazanyWEGIB"}});

  p.push_back({"'EGB'||" + duze(kodek_obj::wspolna(czlon_rej::rodzaj_bloku)), niepusty(kodek_obj::wspolna(czlon_rej::rodzaj_bloku)), {"EGB_BlokBudynku"}});
  p.push_back({"'OTB'||" + duze(kodek_obj::wspolna(czlon_rej::rodzaj_bloku)), niepusty(kodek_obj::wspolna(czlon_rej::rodzaj_bloku)), {"OT_BlokBudynku"}});
  p.push_back({"case when " + niepusty(kodek_obj::wspolna(czlon_rej::rodzaj_obiektu_zw)) + " then 'EGB'||" +
                   duze(kodek_obj::wspolna(czlon_rej::rodzaj_obiektu_zw)) + " else Kod end",
               "",
               {"EGB_ObiektTrwaleZwiazanyZBudynkiem"}});
  p.push_back({"case when " + niepusty("rodzajObiektu") + " then 'OTB'||" + duze("rodzajObiektu") + " else Kod end",
               "",
               {"OT_ObiektTrwaleZwiazanyZBudynkami"}});

  const std::tuple<const char*, const char*, const char*> topo[] = {
      {"OT_Budowle", "rodzajBudowli", "OTD"},       {"OT_Ogrodzenia", "rodzajOgrodzenia", "OTO"},
      {"OT_Komunikacja", "rodzajObiektu", "OTK"},   {"OT_ZagospodarowanieTerenu", "rodzajObiektu", "OTZ"},
      {"OT_SportIRekreacja", "rodzajObiektu", "OTS"}, {"OT_Wody", "rodzajObiektu", "OTW"},
      {"OT_Skarpa", "rodzajSkarpy", "OTR"},         {"OT_Rzedna", "rodzajRzednej", "OTR"}};
  // OT_Skarpa and OT_Rzedna share the prefix, so only the attribute value tells their codes apart;
  // a rodzajSkarpy of 'k' gives "OTRK".
  for (const auto& [klasa, atrybut, prefiks] : topo)
    p.push_back({std::string("'") + prefiks + "'||" + duze(atrybut), niepusty(atrybut), {klasa}});
  return p;
}

}  // namespace

bool kodowanie_obiektow(kit::db::store& db, int64_t id_karto_przed) {
  auto& c = db.db();
  // Rows come in ID order and each overwrites the last, so of several records for one object the
  // newest ID wins.
  auto rows = c.prepare("select Ref, Kod, Angle, Kolor from ObjKarto where Ref<>'' and ID>? order by ID");
  // When a GML_Id occurs more than once, the object with the lowest ID is taken.
  auto obj = c.prepare("select ID, Typ, Kod from Obj where GML_Id=? order by ID limit 1");
  auto upd = c.prepare("update Obj set Kod=?, Angle=?, Kolor=?, Time=? where ID=?");
  if (!rows.valid() || !obj.valid() || !upd.valid()) return false;
  rows.bind(1, id_karto_przed);
  step_result r;
  while ((r = rows.step()) == step_result::row) {
    obj.bind(1, rows.column(0));
    if (obj.step() == step_result::row) {
      const kit::value id = obj.column(0);
      const std::string typ = kit::to_text(obj.column(1));
      std::string kod = kit::to_text(rows.column(1));
      // An empty code or "EGBB01" does not replace the object's own code, though angle and colour
      // are still copied.
      if (kod.empty() || kod == "EGBB01") kod = kit::to_text(obj.column(2));
      // Frees the lookup before the same table is updated; id, typ and kod were taken from it
      // above.
      obj.reset();
      upd.bind(1, kod);
      upd.bind(2, rows.column(2));
      // Parcels get kolor_brak whatever colour the record holds.
      upd.bind(3, typ == "EGB_DzialkaEwidencyjna" ? kit::value(int64_t{kolor_brak}) : rows.column(3));
      upd.bind(4, kit::db::stamp_now());
      upd.bind(5, id);
      const bool ok = upd.step() == step_result::done;
      upd.reset();
      if (!ok) return false;
    } else {
      // A record that refers to no object in the project is passed over and is no error.
      obj.reset();
    }
  }
  // The loop also ends on a failed step, so only done means that the rows were read to the end.
  return r == step_result::done;
}

bool kodowanie_symboli(kit::db::store& db) {
  // Built once, on the first call, since the statements do not depend on the project.
  static const std::vector<polecenie> polecenia = polecenia_kodowania();
  for (const auto& p : polecenia) {
    std::string sql = "update Obj set Time=?, Kod=" + p.set + " where Typ=?";
    // The brackets are needed because some conditions contain "or": without them "Kod is null"
    // would apply to objects of every class.
    if (!p.where.empty()) sql += " and (" + p.where + ")";
    // Values are bound in the order of the question marks: the time first, then the class.
    if (!db.execute(sql, {kit::db::stamp_now(), p.klasy.front()})) return false;
  }
  return true;
}

}  // namespace dira
