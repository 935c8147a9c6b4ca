#pragma once
// The register analyses and lists of the tab "Raporty": the parcel area analysis, the
// intersection report, the land-use summaries and analysis and the list of persons. Each asks
// its scope (the list of persons asks nothing), fills the frame's tables and shows the report.

namespace dira {

class Trap_frame;

/// Registers the kinds with the frame.
void dodaj_analizy(Trap_frame& f);

}  // namespace dira
