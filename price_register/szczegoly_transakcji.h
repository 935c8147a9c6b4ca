#pragma once
// The focused transaction of the working file taken apart for its report and its exports: its
// properties and documents, and the parcels, buildings and premises of the property the report
// stands on, as memory tables the report's bands walk.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kit/db/store.h"
#include "kit/json/doc.h"
#include "kit/memtable/table.h"
#include "kit/value.h"

namespace dira {

/// One transaction of the working file as its report and its exports read it: the list's own
/// columns and the attribute JSON the details come from.
struct transakcja_rcn {
  int64_t id = 0;
  std::string idt;
  std::string data;  ///< the oldest document's date, "yyyy-mm-dd"; "" without one
  std::string cena, vatk, rr, rt, sk, sp;
  std::string teryt;
  std::string attr;
  // Read from a project (its own register): the 2015 transaction's agreement date, right,
  // share and VAT rate; a valuation's purpose, approach, value kind and state date (cena
  // holds its value, idt its identifier, data its date).
  std::string data_umowy, rp, ud, stawka_vat;
  bool wycena = false;
  std::string cel, podejscie, rodzaj_wartosci, data_stanu;
};
/// The working file's row `id`; an error when the file cannot be read, an empty transaction
/// (id 0) when there is no such row.
kit::result<transakcja_rcn> czytaj_transakcje(kit::db::store& plik, int64_t id);

/// What a list of the price register stands for: the register's own working file, or the open
/// project's price-register objects - transactions of 2021 data, of 2015 data, or valuations
/// (2015 data only). The project's forms have the 2015 schema's fields, its address links
/// resolved and their own CSV columns.
enum class wariant_rcn { rejestr, projekt_2021, projekt_2015, wyceny };
/// The 2015 form: the VAT rates of parcels, buildings and premises, the function codes.
inline bool forma_2015(wariant_rcn w) { return w == wariant_rcn::projekt_2015 || w == wariant_rcn::wyceny; }

/// The separator of a column that holds several codes or texts (a repeated member).
inline constexpr char sep_listy_rcn = '\x1f';

/// The five detail tables of a transaction: tn its properties, tdok its documents, and td, tb,
/// tl the parcels, buildings and premises of the property tn stands on.
struct szczegoly_rcn {
  kit::mem::table tn, tdok, td, tb, tl;
  std::string attr;  ///< the transaction's attributes the tables were filled from
  /// attr read once for all its properties (nothing when it is no JSON).
  std::shared_ptr<kit::json::doc> dokument;
};

/// tn and tdok of the transaction's attributes, one row per property and per document in their
/// order, tn on its first row; td, tb and tl emptied. Areas are in hectares with their unit
/// "ha" (the file keeps square metres). Attributes that are no JSON object or have no
/// properties leave both tables empty.
void zaladuj_nieruchomosci(szczegoly_rcn& s, std::string_view attr);
/// td, tb and tl of the property tn stands on (its "lp"); empty when tn has no row.
void zaladuj_dzialki(szczegoly_rcn& s);

}  // namespace dira
