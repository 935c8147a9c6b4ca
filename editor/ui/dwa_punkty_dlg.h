#pragma once
// The dialogs of a row that holds two points, typed or picked on a small map of the object:
// "Polilinia kierunkowa" (a direction polyline, Ted_ob_gml_polikier_dlg) and "Początek i koniec
// skarpy" (an embankment's top edge with its hachures, Ted_ob_gml_skarpa_dlg). A click on the
// map sets the point whose editor has the focus (the map never takes it) and moves the focus to
// the other point. The value in and out is "x1 y1 x2 y2" (x the northing); the map's points are
// (y, x). Modal, UI thread only.

#include <QDialog>
#include <array>
#include <string>

#include "kit/db/store.h"
#include "kit/gis/shape.h"

class QDoubleSpinBox;
class QPushButton;

namespace kit::gis {
class viewer;
class vector_layer;
}  // namespace kit::gis

namespace dira {

class Tdwa_punkty_dlg : public QDialog {
 public:
  ~Tdwa_punkty_dlg() override;

  bool ok = false;
  /// The row's value at creation; after "OK" the four numbers with 2 decimals.
  std::string dane;
  /// The four coordinates as the editors hold them.
  const std::array<double, 4>& punkty() const { return m_v; }
  void ustaw(int i, double v);
  /// A press on the map at the map point p with the focus on point 1 (pole 1), point 2 (pole 2)
  /// or elsewhere (0): the point near p, snapped to an outline vertex; false when nothing changed.
  bool klik(kit::gis::point p, int pole);
  void zatwierdz();
  /// Redraws what the two points make.
  virtual void rysuj_linie() = 0;

  QDoubleSpinBox *cx_x1 = nullptr, *cx_y1 = nullptr, *cx_x2 = nullptr, *cx_y2 = nullptr;
  kit::gis::viewer* gis1 = nullptr;

 protected:
  /// obiekt: the object as edited (its shape becomes the layer "ob"); tolerancja: how near a
  /// vertex a click must be to be taken (else the click itself or nothing, see `tylko_wierzcholki`).
  Tdwa_punkty_dlg(const QString& tytul, const QString& punkt1, const QString& punkt2, const kit::db::record& obiekt,
                  const std::string& dane_, double tolerancja, bool tylko_wierzcholki, QWidget* parent);
  void showEvent(QShowEvent* e) override;
  /// The outline of the object; nullptr without one.
  const kit::gis::shape* obrys() const;
  /// A new layer on the map, drawn with the given line colour and width.
  kit::gis::vector_layer* warstwa(const char* nazwa, const char* kolor, const char* szerokosc);
  void dodaj_przyciski(QWidget* extra = nullptr);
  /// The editors are being written by the dialog (their change draws nothing).
  bool m_tag = true;
  std::array<double, 4> m_v{};

 private:
  void pokaz();
  double m_tolerancja;
  bool m_tylko_wierzcholki;
};

/// The line program of the direction polyline: the whole line, then an arrow head every 50
/// pixels and one at its end, each pointing along the line.
inline constexpr const char* styl_polilinii_kierunkowej =
    "CODE:&LINE(100%)GOTO(0)FOR(100%)MOVE(50S 0)FILL(-18S 9S 0 -18S)END()";

class Ted_ob_gml_polikier_dlg : public Tdwa_punkty_dlg {
 public:
  Ted_ob_gml_polikier_dlg(const kit::db::record& obiekt, const std::string& dane_, QWidget* parent = nullptr);
  void rysuj_linie() override;
  /// The polyline drawn (no line while a coordinate is empty or 0).
  bool narysowana() const;
};

class Ted_ob_gml_skarpa_dlg : public Tdwa_punkty_dlg {
 public:
  Ted_ob_gml_skarpa_dlg(const kit::db::record& obiekt, const std::string& dane_, QWidget* parent = nullptr);
  void rysuj_linie() override;
  /// "Odwróć": the start and the end change places.
  void odwroc();
  /// The hachures drawn.
  int kreski() const;

 protected:
  void wheelEvent(QWheelEvent* e) override;
};

}  // namespace dira
