#pragma once
// The click tools of the map frame, each change one operation with its undo group: "Tekst" (the
// label dialog, then the text goes where the map is clicked), "Etykieta" (the labels of the
// objects of the chosen layers under each click), "Domiary" (offsets from a base line, with their
// own bar), "Punkt" (a survey point at each click), "Usługi" (a point with the national terrain
// height, the parcel the national parcel service finds under the click) and "Obraz" (a picture
// file, then the rectangle it goes into); and the double click that edits a label and its leader
// line.

#include <QPointF>
#include <string>

#include "kit/gis/shape.h"
#include "map/narzedzia.h"
#include "map/ui/narzedzie_mapy.h"

class QLineEdit;

namespace dira {

class narzedzia_klikniec final : public narzedzie_mapy {
 public:
  explicit narzedzia_klikniec(Tgis_frame& f);

  bool obsluguje(Tgis_tool t) const override;
  bool nacisniecie_dowolne(QMouseEvent* e) override;
  bool nacisniecie(QMouseEvent* e) override;
  bool klawisz(QKeyEvent* e) override;

  /// Shows the web-service tools by the account's right.
  void uslugi_sieciowe(bool prawo);
  /// A double click at a screen point on a label, or on a point showing one: the label dialog
  /// over its row, then the row and its leader line written as one undo group. True when the
  /// click was on a label (whether or not it was changed).
  bool etykieta_pod(QPointF ekran);

  /// The text the text tool places (a label edited gives the next text its look).
  napis_t napis;
  /// Where the terrain heights and the parcels by a click are asked.
  std::string adres_nmt, adres_uldk;

 private:
  void tekst();
  void etykiety();
  void domiary();
  void wstaw_tekst();
  void wstaw_etykiety();
  void pokaz_baze_domiarow();
  bool klik_domiaru(QPointF pos);

  kit::gis::point m_punkt;  ///< the map point of the press
};

}  // namespace dira
