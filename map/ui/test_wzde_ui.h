#pragma once
// "Test WZDE arch" of the map menu: the change lists from the object archive started from the
// map, for the service accounts only (the account server's rights, read with the map).

class QAction;
class QMenu;

namespace dira {

class Tgis_frame;

/// Adds the entry to the map menu; it shows only to the service accounts and runs the frame's
/// map service's `test_wzde_arch` (registered by the reports).
QAction* dodaj_test_wzde_arch(Tgis_frame& f, QMenu* menu);

}  // namespace dira
