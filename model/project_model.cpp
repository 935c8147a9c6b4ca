/*
 * Describes the tables of a project database and of the server database as kit::db::model values,
 * and tells whether an account may log in. Short lists of names and types pass through cols and
 * col, which add the collation, and one shared object layout serves the live, archived and undo
 * tables. The model functions only build descriptions; creating the tables is left to whoever
 * receives the model. In the project model some tables are derived from others, so the order of
 * the steps there matters.
 */
#include "model/project_model.h"

#include <initializer_list>

#include "kit/db/store.h"
#include "model/geometria_serwera.h"
#include "model/znaczniki.h"

namespace dira {

using kit::db::col_type;
using kit::db::column_def;
using kit::db::table_def;

namespace {

// Texts compare as the program always has (case folded, Polish letters too);
// dates compare chronologically.
column_def col(const char* name, col_type type) {
  // The collation follows from the type alone, so a column gets the right comparison simply by
  // being declared as text or date. The database has to know both collations under exactly these
  // names.
  switch (type) {
    case col_type::text: return {name, type, "SYSTEMNOCASE"};
    case col_type::date_time: return {name, type, "ISO8601"};
    default: return {name, type, ""};
  }
}

// Columns keep the order of the list. Going through here, instead of filling column_def by hand,
// is what gives each column its collation.
std::vector<column_def> cols(std::initializer_list<std::pair<const char*, col_type>> list) {
  std::vector<column_def> out;
  out.reserve(list.size());
  for (const auto& [name, type] : list) out.push_back(col(name, type));
  return out;
}

// Short names keep the column lists below readable. D is a plain date, while C and M are the
// separate creation and modification stamp types, so they are not interchangeable with it.
constexpr col_type T = col_type::text, I = col_type::int32, B = col_type::boolean, F = col_type::floating,
                   D = col_type::date_time, C = col_type::create_stamp, M = col_type::mod_stamp,
                   J = col_type::json, DA = col_type::double_array, IA = col_type::int32_array,
                   BL = col_type::blob, R = col_type::ref;

/// The columns of an object row, shared by Obj, ArchObj and Undo.
std::vector<column_def> obj_columns() {
  // A column added here appears in all three tables at once, which keeps their object parts alike.
  // The row id that queries read is not declared in this list.
  return cols({{"Created", C},        {"Time", M},         {"Typ", T},          {"Layer", T},
               {"Visible", B},        {"ZoomVisible", I},  {"Attr", J},         {"Links", J},
               {"X", DA},             {"Y", DA},           {"Idp", IA},         {"Xp", DA},
               {"Yp", DA},            {"GML_Id", T},       {"Kod", T},          {"Etykieta", T},
               {"Ref", T},            {"Kolor", I},        {"Angle", F},        {"Align", I},
               {"Size", I},           {"Font", T},         {"Bold", B},         {"Italic", B},
               {"Underline", B},      {"Redakcja", I},     {"LineStyle", I},    {"Style", I},
               {"Tag", I},            {"TagStr", T},       {"TagStr2", T},      {"Z", DA},
               {"startObiekt", D},    {"koniecObiekt", D}, {"startWerObiekt", D},
               {"koniecWerObiekt", D}, {"gmlver", I},      {"zGML", I},         {"M", DA},
               {"Dira", I},           {"idOb", I}});
}

// Obj and ArchObj have the same columns, but only Obj asks for the "Dira" index; Undo does not use
// this list and names a shorter one of its own.
std::vector<std::string> obj_indexes(bool with_dira) {
  std::vector<std::string> ix = {"GML_Id",    "Ref",   "Typ",          "Kod",
                                 "Visible",   "Layer", "ZoomVisible",  "Redakcja",
                                 "Tag",       "koniecObiekt", "koniecWerObiekt", "gmlver"};
  if (with_dira) ix.push_back("Dira");
  return ix;
}

}  // namespace

kit::db::model model_projektu(std::string_view root) {
  kit::db::model m;
  // An empty name falls back to "root", so the model always has a root name.
  m.root = root.empty() ? "root" : std::string(root);
  // Whole-table passes (an import's index builds and link resolution, the register runs) read
  // a page per call: at 16 KiB a county's project is read in a quarter of the calls.
  m.page_size = 16384;

  // The stale-edit check's stamp moves with every change of an object, whoever writes it; Tag,
  // the redaction's links and the import's working marks, is no change (model/znaczniki.h).
  m.tables.push_back({"Obj", obj_columns(), obj_indexes(true), false, true, {"Tag"}});
  // The true after the empty index list is set for this table alone. Obj spells the same member
  // out as false only to reach the two that follow it, since the members are given by position.
  m.tables.push_back({"Obj_box", cols({{"minX", F}, {"maxX", F}, {"minY", F}, {"maxY", F}}), {}, true});
  m.tables.push_back({"ObjKarto", cols({{"Ref", T}, {"Kod", T}, {"Angle", F}, {"Kolor", I}}), {"ref"}});
  m.tables.push_back({"Opcje", cols({{"Nazwa", T}, {"Opc", J}, {"OpcStr", T}}), {}});
  // Typ, Typ_adr, typ_os and typ_osoby are four separate columns with similar names; typ_os is
  // text and the others are integers. The index is on Typ_adr, not on Typ.
  m.tables.push_back(
      {"Adr",
       cols({{"Typ", I},        {"Id_os", I},       {"Id_os2", I},     {"Id_dz", T},      {"Nr_dz", T},
             {"Obreb", T},      {"Nazwa", T},       {"Ulica", T},      {"Nra", T},        {"Nrl", T},
             {"Kod", T},        {"Miasto", T},      {"Kraj", T},       {"Nip", T},        {"Regon", T},
             {"Pesel", T},      {"Udzial", T},      {"RWD", T},        {"Uwagi", T},      {"Pismo", T},
             {"typ_os", T},     {"Data", D},        {"Godz", D},       {"Nr_nadania", T}, {"Status", T},
             {"Nr_poz", I},     {"nazwa_sort", T},  {"Powew", F},      {"Nrdz_Daty", T},  {"Inne", J},
             {"Inne2", J},      {"Typ_adr", I},     {"Inne3", T},      {"Opis", T},       {"Miejsce", T},
             {"KW", T},         {"id_glowna", I},   {"typ_osoby", I},  {"IDDG", T},       {"rez1", T},
             {"rez2", T},       {"rez3", I},        {"Data_odbioru", D}, {"lp", I},       {"osfiz", B},
             {"Koresp", B}}),
       {"Typ_adr", "id_glowna"}});
  // These columns are copied into UndoDok further down, so a column added here reaches that table
  // too. Time is a modification stamp, while Data, Data_mod and Data_dok are plain dates.
  m.tables.push_back({"Dok",
                      cols({{"Time", M},      {"Nazwa", T},   {"Typ", I},    {"Data", D},      {"Data_mod", D},
                            {"Dane", J},      {"Dok", BL},    {"IdSzablonu", I}, {"Grupa", T}, {"Data_dok", D},
                            {"Dir", I},       {"Dostep", I},  {"Opis", T},   {"Rozmiar", I},   {"Sort", F},
                            {"Idd", I},       {"User", T},    {"Tag", T}}),
                      {"Typ", "Idd"}});
  // Members after the index list are left at their defaults, so the stamp settings given for Obj
  // are not repeated for archived rows.
  m.tables.push_back({"ArchObj", obj_columns(), obj_indexes(false)});

  // Starts as a full copy of the object columns, so an entry can hold a whole object row; the undo
  // columns are then added behind them.
  auto undo = obj_columns();
  // UndoTabela and UndoStan mark the entries of groups kept row for row (model/cofnij_wiersze.h).
  for (auto c : cols({{"UndoId", I}, {"UndoNazwa", T}, {"UndoGrupa", T}, {"UndoTyp", I}, {"UndoTabela", T},
                      {"UndoStan", I}}))
    undo.push_back(c);
  // The list is moved into the model, so undo must not be used after this line.
  m.tables.push_back({"Undo", std::move(undo), {"GML_Id", "Ref", "Typ", "UndoGrupa"}});
  // Document rows an undo group kept row for row put back (a deleted picture's or atlas sheet's).
  std::vector<kit::db::column_def> undo_dok;
  // Searches the tables pushed so far, so Dok has to be in the model already. If it were pushed
  // later, or renamed only there, the loop would find nothing and UndoDok would silently be left
  // with just the four undo columns.
  for (const auto& t : m.tables)
    if (t.name == "Dok") undo_dok = t.columns;
  // Fewer columns than Undo gets: neither UndoNazwa nor UndoTabela is added here.
  for (auto c : cols({{"UndoId", I}, {"UndoGrupa", T}, {"UndoTyp", I}, {"UndoStan", I}})) undo_dok.push_back(c);
  m.tables.push_back({"UndoDok", std::move(undo_dok), {"UndoGrupa"}});
  // Each surveyor's selection marks (model/znaczniki.h).
  m.tables.push_back({"ZnacznikiObj", cols({{"IdObj", R}, {"Rola", T}, {"Tag", I}}), {"IdObj", "Rola"}});
  // A served project shows its objects to the office's other GIS tools too.
  m.server_extras = [](kit::db::connection& db) { return przygotuj_geometrie_serwera(db) && przygotuj_znaczniki(db); };
  // The server_extras callback is only stored at this point. When it is called, a failure of
  // przygotuj_geometrie_serwera makes it return false without trying przygotuj_znaczniki.
  return m;
}

// Unlike the project model, this one leaves page_size and server_extras at their defaults, and no
// table is built from the columns of another.
kit::db::model model_serwera(std::string_view root) {
  kit::db::model m;
  m.root = root.empty() ? "dodi_k5" : std::string(root);
  m.tables.push_back({"AuthGroup", cols({{"Ident", T}, {"SessionTimeout", I}, {"AccessRights", T}}), {}});
  // LogonName and NieAkt are read by name in CanUserLog, so renaming either column means changing
  // that query as well. NieAkt may stay NULL, which counts there as an active account.
  m.tables.push_back({"AuthUser",
                      cols({{"LogonName", T},
                            {"DisplayName", T},
                            {"PasswordHashHexa", T},
                            {"GroupRights", R},
                            {"Data", BL},
                            {"Created", D},
                            {"NieAkt", B},
                            {"Rej", D},
                            {"MainUser", I},
                            {"LastLogin", D},
                            {"Inne", J},
                            {"HasloNowe", T}}),
                      {"MainUser"}});
  // Carries both a creation and a modification stamp, whereas Dokument below declares only the
  // latter.
  m.tables.push_back({"Dane",
                      cols({{"Created", C},
                            {"Time", M},
                            {"Typ", T},
                            {"User", R},
                            {"Dok", BL},
                            {"Dok2", BL},
                            {"Info", J},
                            {"Uwagi", T},
                            {"Opc", J}}),
                      {"Typ"}});
  // Dok is the current content; a replaced one goes to DokumentWersja, whose Dokument column is a
  // plain integer, not a ref column like User here. Typ and minVer are each named in the index
  // list.
  m.tables.push_back({"Dokument",
                      cols({{"User", R},
                            {"Time", M},
                            {"Nazwa", T},
                            {"Typ", T},
                            {"Data", D},
                            {"Data_mod", D},
                            {"Dane", J},
                            {"Dok", BL},
                            {"Grupa", T},
                            {"Data_dok", D},
                            {"Link", T},
                            {"minVer", I},
                            {"Visible", B},
                            {"NazwaPliku", T},
                            {"Active", B}}),
                      {"Typ", "minVer"}});
  // Earlier contents of Dokument records, kept by the server when a content is replaced.
  m.tables.push_back({"DokumentWersja", cols({{"Dokument", I}, {"Data", D}, {"Dok", BL}}), {"Dokument"}});
  // The survey works of each account and the files of each work (server/uslugi_prac.h); the
  // files themselves stay on the surveyor's disk.
  m.tables.push_back(
      {"Robota",
       cols({{"Time", M},          {"MainUser", I},        {"NumerRoboty", T},      {"Wykonawca", T},
             {"Kierownik", T},     {"Zleceniodawca", T},   {"IdWykonawcy", I},      {"IdZleceniodawcy", I},
             {"OpisRoboty", T},    {"OpiekunRoboty", T},   {"Teryt", T},            {"Wojewodztwo", T},
             {"Powiat", T},        {"Gmina", T},           {"Obreb", T},            {"Uwagi", T},
             {"Zakonczona", B},    {"DataRozpoczecia", D}, {"DataZakonczenia", D},  {"DataPlanZakonczenia", D},
             {"IdOsrodek", I},     {"DokMiejsc", T},       {"Status", T},           {"UserData", J},
             {"Miejsc", T},        {"Ulica", T},           {"Koszty", J},           {"NrZgloszenia", T},
             {"Opcje", J},         {"Dzialki", T},         {"CenaUzgodniona", F},   {"Kolor", I},
             {"Obmiar", J},        {"Kosztorys", T},       {"KosztorysTab", J},     {"Rodzaj", T},
             {"LastStatus", D},    {"DataStatus", J},      {"czynnosci", J},        {"czas", F},
             {"Weryfikacja", I},   {"Etapy", J},           {"Akt_etap", T},         {"Akt_etap_p", D},
             {"Akt_etap_k", D},    {"Akt_etap_nr", I},     {"Etap_ilosc", I},       {"IdKierownik", I}}),
       {"MainUser"}});
  // Resembles the project's Dok table but is declared on its own, so a change made there does not
  // reach it. It adds MainUser, Robota and Katalog, and has no Sort, Idd, User or Tag.
  m.tables.push_back({"DokumentOrg",
                      cols({{"MainUser", I}, {"Robota", R},    {"Nazwa", T},      {"Typ", I},      {"Data", D},
                            {"Data_mod", D}, {"Time", M},      {"Dane", J},       {"Dok", BL},     {"IdSzablonu", I},
                            {"Grupa", T},    {"Data_dok", D},  {"Dir", I},        {"Dostep", I},   {"Opis", T},
                            {"Rozmiar", I},  {"Katalog", T}}),
                      {"MainUser", "Robota"}});
  // The last number the automatic numbering gave, per account and template.
  m.tables.push_back({"RobotaNumer", cols({{"MainUser", I}, {"Szablon", T}, {"Numer", I}}), {"MainUser"}});
  // The mobile app's note box: the entries each device left (server/uslugi_notatek.h).
  m.tables.push_back({"NotatkiPnar", cols({{"Created", C}, {"IdDev", T}, {"Proj", T}, {"Data", T}, {"Mapa", T}}), {"IdDev"}});
  return m;
}

// Looks only at whether the account exists and is not marked inactive; no password column is read,
// so checking the password is a separate matter for the caller. An unknown name gives false.
bool CanUserLog(kit::db::store& server, std::string_view user_name) {
  auto row = server.retrieve("AuthUser", "logonname=?", {kit::value(std::string(user_name))}, "ID,NieAkt");
  if (!row) return false;
  // The flag may arrive as a boolean or as an integer, so both forms are tested: false or 0 lets
  // the user log in, true or 1 does not. A value of neither form reaches the last return.
  const auto& v = (*row)["NieAkt"];
  if (const auto* b = std::get_if<bool>(&v)) return !*b;
  if (const auto* i = std::get_if<int64_t>(&v)) return *i == 0;
  return true;  // NULL: never set inactive
}

}  // namespace dira
