#pragma once
// The lists of changes for divided parcels in the tab "Raporty": the report kind its templates
// name ("ui" 9, 16 or 20 without "arch" 1).

namespace dira {

class Trap_frame;

/// Registers the kind with the frame.
void dodaj_wzde_podzial(Trap_frame& f);

/// A run: the options dialog, then the lists in the frame's preview (wersja 0 one report per
/// parcel, kept for the atlas and written as PDFs when asked; 1 one combined report; 2 combined
/// by land-register number). A failure is said.
void rap_wzde(Trap_frame& f, int wersja);

}  // namespace dira
