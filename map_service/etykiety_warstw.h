#pragma once
// Labels of whole layers: the stored labels, leader lines and redaction layers that follow the
// visibility of the register layer they belong to, and the dynamic labels the map draws from a
// shape's own text (parcel numbers, or the cartographic label texts of register layers).

#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

#include "common/kontekst.h"
#include "kit/gis/layer.h"
#include "kit/gis/map.h"

namespace dira {

/// A register layer: the name begins with "EGB", "GES", "BDZ" or "OT_".
bool warstwa_rejestru(const QString& nazwa);

/// Makes the labels and leader lines of the map `dodi` follow the visibility of the layers of
/// the objects they name: `warstwy` is one layer name, names each followed by "|", or "" for
/// every vector layer of the map. For each register layer handled, the Visible column of the
/// rows whose Ref is the GML_Id of one of its objects (on that map) becomes the layer's state;
/// for every layer handled the layers "RED_" + symbol code (+ "_ATLAS" on an atlas sheet) of its
/// objects are switched with it. Returns the label layers to rebuild ("Etykieta", "Odnosnik",
/// with the suffix); empty when nothing was to be done (no register layer named) or a write
/// failed (then nothing was written).
std::vector<QString> ustaw_etykiety_redakcje(const kontekst& k, kit::gis::map& m, const QString& warstwy, int dodi);

// --- dynamic parcel labels ---

enum class etykieta_dzialki { numer = 0, obreb_numer = 1, pelny = 2 };
/// The text of a parcel's label from its identifier ("141201_1.0001.123/4"): the number
/// ("123/4"), the precinct and number ("0001.123/4") or the whole identifier, cut at 20
/// characters; an identifier of another form is given whole for the last, else "".
std::string tekst_etykiety_dzialki(std::string_view id_dzialki, etykieta_dzialki rodzaj);
/// Writes that text into Etykieta of the parcels (class `warstwa`) of the map `dodi`, in one
/// transaction; false when a write failed (nothing written then).
bool etykiety_dzialek(const kontekst& k, const QString& warstwa, etykieta_dzialki rodzaj, int dodi);

/// What the parcel label dialog sets on the layer's label parameters.
struct parametry_etykiet {
  uint32_t kolor = 0xFFFFFFFF;        ///< the box (ARGB)
  uint32_t kolor_czcionki = 0xFF000000;
  int rozmiar_pt = 10;
  int pozycje = 0;                    ///< kit::gis::label_position bits
  bool nakladanie = true;             ///< the allocator
};
void ustaw_parametry_etykiet(kit::gis::vector_layer& l, const parametry_etykiet& p);
/// The dialog's start values from the layer's default section.
parametry_etykiet parametry_etykiet_warstwy(const kit::gis::vector_layer& l);

// --- dynamic labels of register layers ---

/// The layers offered: vector layers listed in the legend whose names begin with "EGB", "GES"
/// or "OT", each once.
QStringList warstwy_etykiet_dynamicznych(const kit::gis::map& m);

struct etykieta_warstwy {
  QString warstwa;
  int rozmiar = 0;  ///< the label size of the class's first object (cartographic units)
  int kolor = 0;    ///< its colour (Windows value)
};
/// Computes the cartographic label of every object of the classes `warstwy` and stores it
/// (with its colour for elevations) in one transaction; the classes with their first object's
/// size and colour. Nothing for no class; nullopt when a write failed.
std::optional<std::vector<etykieta_warstwy>> generuj_etykiety(const kontekst& k, const QStringList& warstwy);
/// The label parameters of a labelled register layer: "{etykieta}" in the class's colour and
/// size × 5 cm, centred; lines follow their line, areas of "EGB" layers other than buildings
/// may move, points sit up right (elevations up left, in each shape's own colour).
void ustaw_parametry_etykiet_warstwy(kit::gis::vector_layer& l, const etykieta_warstwy& e);

}  // namespace dira
