#pragma once
// The transactions of an RCN (or RCiWN) GML file, once the GML import has read it into a
// project, turned into rows of the working file: the columns the list filters and maps by,
// and the attribute JSON that packs the transaction with its documents, properties, parcels,
// buildings and premises under short keys.

#include <cstdint>
#include <functional>
#include <vector>

#include "common/kontekst.h"
#include "kit/db/store.h"
#include "kit/value.h"

namespace dira {

/// Told after every 100th transaction walked: the hundreds walked and the hundreds there are.
using postep_transakcji = std::function<void(int64_t setki, int64_t z_setek)>;

/// The ObjRCN rows of the project k.Database (its schema by its codec, kodek(k)), in the project's order:
/// one per transaction that has an identifier and at least one property found. Areas ("pp") are
/// in square metres whatever the user's area setting, so that one file reads alike for
/// everyone. A transaction whose elements name no precinct gets an empty Teryt. An error when
/// the project cannot be read (no rows then).
/// With `pelne` (the project's own register, which shows the 2015 schema's fields too) the rows
/// also carry the 2015 members, every address link's text apart from the place written on
/// the element, and the first linked address's parts.
kit::result<std::vector<kit::db::record>> transakcje_projektu(const kontekst& k, const kit::db::store& plik,
                                                             const postep_transakcji& postep = {},
                                                             bool pelne = false);

/// The project's valuations (2015 schema) as rows of the same form: TId the valuation's
/// identifier, Data its date, Attr its values ("w" 1, "ce" the value, "cw", "pd", "rw", "ds")
/// with its properties and documents packed as a transaction's (pelne). One per valuation
/// that has an identifier; none in a 2021 project.
kit::result<std::vector<kit::db::record>> wyceny_projektu(const kontekst& k, const kit::db::store& plik);

/// transakcje_projektu added to the working file by zapisz_transakcje (a transaction the file
/// holds already is not added again): the number of rows added.
kit::result<int64_t> importuj_transakcje(const kontekst& k, kit::db::store& plik, const postep_transakcji& postep = {},
                                         bool pelne = false);

}  // namespace dira
