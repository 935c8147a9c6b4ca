#pragma once
// The boundary acceptance protocol in the tab "Raporty" (templates of kind 4): the options
// asked, the parcel list's current and marked parcels and the map's parcel layer handed to the
// run, what went wrong said, the report shown.

namespace dira {

class Trap_frame;

/// Registers the kind with the frame.
void dodaj_protokol_przyj(Trap_frame& f);

}  // namespace dira
