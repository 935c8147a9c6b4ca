#pragma once
// The boundary-point restoration protocol in the tab "Raporty" (templates of kind 11): the
// options asked, the project's point list read by the run, what is missing said, the list's
// date kept as the protocol's, the report shown.

namespace dira {

class Trap_frame;

/// Registers the kind with the frame.
void dodaj_protokol_wzn(Trap_frame& f);

}  // namespace dira
