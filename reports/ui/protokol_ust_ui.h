#pragma once
// The boundary establishment protocol and its list of persons in the tab "Raporty" (templates
// of kinds 5 to 8): the options asked, the parcel list's current and marked parcels and the
// map's parcel layer handed to the run, what it found said, the report shown.

namespace dira {

class Trap_frame;

/// Registers the kind with the frame.
void dodaj_protokol_ust(Trap_frame& f);

}  // namespace dira
