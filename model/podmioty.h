#pragma once
// Subjects of the register (natural persons, institutions, marriages, group subjects, land
// communities) as rows or texts of an owners table (layout def_tab_wlasc): one party row per
// person or institution for letters and protocols, or the subject texts of one share row
// for extracts and owner lists; and the merge of rows that name the same subjects.

#include <optional>
#include <string>
#include <string_view>

#include "common/kontekst.h"
#include "kit/db/store.h"
#include "kit/json/doc.h"
#include "kit/memtable/table.h"

namespace dira {

/// 1 person, 2 institution, 3 marriage, 4 group subject, 5 land community, 0 any other class.
int podmiot_rodzaj(std::string_view typ);
/// Display name of a person from its attributes, by the user settings naz_imi and
/// dr_drugie_imie of the context ("Nowak-Kowalska Anna").
std::string osoba_nazwa(const kontekst& k, const kit::json::doc* attr);
std::string osoba_nazwa(const kontekst& k, const kit::db::record& person);
/// The father's and the mother's first names of the person with that row id of project `db`;
/// nothing when there is no such object.
struct imiona_rodzicow {
  std::string ojca, matki;
};
std::optional<imiona_rodzicow> rodzice_osoby(kit::db::store* db, int64_t id);

/// The party list being written by jr_strony.
struct strony_stan {
  const kontekst* k = nullptr;  ///< the project and the display settings
  kit::mem::table* table = nullptr;
  bool lacz_malzenstwa = false;  ///< spouses at one address share a row
  bool koresp = false;           ///< the correspondence address fills the main columns
  bool imiona_rodzicow = false;  ///< parents' names behind persons' names
  std::optional<kit::db::record> udzial;  ///< the share being processed
  std::string ud;
  int wlasnosc = 0;
  std::string rp;
  std::string adres_malzonka;  ///< address text of the last first spouse
};

/// Appends the party rows of one subject (kind 0: by its class).
void strony_dodaj_podmiot(strony_stan& s, std::string_view gml_id, int kind);

/// The share row being described by jr_wl_wd_ext.
struct udzialy_stan {
  const kontekst* k = nullptr;  ///< the project and the display settings
  kit::mem::table* table = nullptr;
  bool z_adresami = false;  ///< fill `adres`
  bool tylko_id = false;    ///< persons and institutions give their ids only
  const kit::db::record* udzial = nullptr;
};

/// Describes one subject of the share into the current row (kind 0: by its class). When the
/// row already names a subject, the texts of this one are added on new lines, so a share of
/// several subjects lists them all; id, typ and sti stay those of the first subject.
void podmiot_opis(udzialy_stan& u, std::string_view gml_id, int kind);

/// Deletes every later row whose `idos` lists the same subjects as an earlier row; rows
/// without subject ids are never taken for repeats.
void scal_powtorzone(kit::mem::table& table);

}  // namespace dira
