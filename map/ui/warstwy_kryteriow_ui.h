#pragma once
// The dialogs of the tools menu that build layers from the codes of the boundary points:
// "Punkty graniczne" (the points that meet chosen ISD, SPD and STB codes) and "Oznaczenie
// granic działek" (the parcel boundary segments whose end points are settled or not). The rules
// are in map/punkty_kryteriow and map/oznaczenie_granic; the dialogs read the choices, run the
// rule with the viewer locked and give the new layer its look.

#include <QDialog>
#include <QString>
#include <functional>

class QComboBox;
class QMenu;
class QRadioButton;

namespace dira {

class Tgis_frame;
class wybor_koloru_opisu;

/// "Punkty graniczne": the boundary-point criteria layer.
class Tpkt_gra_war_dlg : public QDialog {
 public:
  explicit Tpkt_gra_war_dlg(Tgis_frame& f, QWidget* parent = nullptr);
  QComboBox *cx_isd1 = nullptr, *cx_spd1 = nullptr, *cx_stb1 = nullptr;
  wybor_koloru_opisu* cx_kolor = nullptr;
  QString nazwa_war;
  bool ok = false;
  /// A short message (unset: the program's toast).
  std::function<void(const QString&)> informacja;
  /// "OK": the layer replaced and shown with circle markers; stays open without a criterion.
  void BitBtn1Click();

 private:
  Tgis_frame& m_f;
};

/// "Oznaczenie granic działek": the boundary-marking layer.
class Tgranice_dlg : public QDialog {
 public:
  /// `pomoc`: the maker's help pages, under which "Pomoc" opens the page of this dialog.
  Tgranice_dlg(Tgis_frame& f, QString pomoc, QWidget* parent = nullptr);
  QComboBox* cx_1 = nullptr;
  QRadioButton *rb_all = nullptr, *rb_zaz = nullptr, *rb_przec = nullptr, *rb_gra = nullptr;
  wybor_koloru_opisu* cx_kolor = nullptr;
  bool ok = false;
  std::function<void(const QString&)> informacja;
  /// "OK": the layer of the criterion built and shown, the criterion and scope kept; closes.
  void BitBtn1Click();
  /// The help page's address ("" without a help address).
  QString adres_pomocy() const;

 private:
  Tgis_frame& m_f;
  QString m_pomoc;
};

/// Adds "Utwórz warstwę z oznaczeniem granic działek (ISD, SPD)" and "Utwórz warstwę z punktami
/// granicznymi spełniającymi kryteria (ISD, SPD, STB)" to the tools menu.
void dodaj_warstwy_kryteriow(QMenu* narzedzia, std::function<Tgis_frame*()> mapa, std::function<void()> brak_projektu,
                             QString pomoc);

}  // namespace dira
