#pragma once
// The report kind of the parcel merging proposals (template code "19"): the scope asked, the
// proposals shown, and the merged polygons stored as a layer of the projected state when the
// surveyor wants it.

#include <functional>

#include <QString>

namespace dira {

class Trap_frame;

/// The questions the run asks after the report is shown; the defaults ask through message
/// boxes (a test answers them itself).
struct pytania_laczenia {
  /// A yes/no question; true for Yes.
  std::function<bool(const QString&)> tak_nie;
  /// The layer's name (default given); false when cancelled.
  std::function<bool(QString&)> nazwa_warstwy;
};

void dodaj_propozycje_laczenia(Trap_frame& f, pytania_laczenia p = {});

}  // namespace dira
