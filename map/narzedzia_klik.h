#pragma once
// The map's click tools as operations: whatever a click stores is one operation with its undo
// group, so that the map's undo list takes it back whole; and the label tool, the register
// labels of the objects under a click.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/kontekst.h"
#include "common/mapa_warstwy.h"
#include "model/cofnij_wiersze.h"
#include "kit/db/rest.h"
#include "kit/gis/shape.h"

namespace dira {

/// A shape of the map's layers as the kit's shape: a line, a single point, or a polygon of its
/// parts.
std::unique_ptr<kit::gis::shape> na_ksztalt(const ksztalt_mapy& s);

/// What a click tool stored.
struct wynik_klikniecia {
  bool ok = false;              ///< the operation was committed (false: nothing stored)
  std::vector<int64_t> nowe;    ///< the rows added, in order
  std::vector<QString> warstwy; ///< their layers, each once
  std::string grupa;            ///< the key of the undo group
};

/// The account server lets the signed-in account use the map's web-service tools (its answer
/// to "prawa"); false without a server or a clear yes.
bool uslugi_sieciowe_dozwolone(kit::db::rest_client* srv);

/// What the account server's "prawa" grants the signed-in account; each a clear yes only.
struct prawa_konta {
  bool uslugi_sieciowe = false;  ///< the web-service tools
  bool serwis = false;           ///< the map menu's developer entries
  bool serwis_glowny = false;    ///< also the diagnostic texts in the window's caption
  bool administracja = false;    ///< the maker's administration: the menus "Admin" and "Zapisz params"
};
prawa_konta czytaj_prawa_konta(kit::db::rest_client* srv);

// --- labels of the objects under a click ---
/// Which shape of the label layers a click at p labels: a polygon holding the 10 cm square
/// around p, a line meeting it, a point inside it.
bool pod_kliknieciem(const ksztalt_mapy& s, kit::gis::point p);
/// The labels of the objects of the layers named in `warstwy` (each name followed by "|") that
/// lie under a click at p on the map `mapa`, in layer order: the register label of each object
/// (its text, height and colour by the label rules), centred, along the line under the click
/// for a line, referring to the object; each next label one and a half text heights below the
/// previous one. `skala` is the sheet's scale (500 on the main map), which also enlarges the
/// heights on an atlas sheet. One operation ("Wstawienie etykiet"); nothing stored when no
/// object is under the click.
wynik_klikniecia wstaw_etykiety_obiektow(const kontekst& k, mapa_warstwy& mapa, std::string_view warstwy,
                                         kit::gis::point p, int dodi = 0, double skala = 500);

}  // namespace dira
