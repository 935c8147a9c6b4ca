#pragma once
// The dialogs of the tab "Usługi pobierania": the check list of names ("Wskaż warstwę(y)"),
// and the project layers the features of a downloaded service's sub-layers are imported to.

#include <QDialog>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "kit/memtable/table.h"

class QListWidget;

namespace kit::gis {
class map;
}
namespace kit::ui {
class grid_view;
class table_model;
}  // namespace kit::ui

namespace dira {

/// "Wskaż warstwę(y)": names ticked in a check list. Purpose 0 lists the vector layers of a map
/// that a user may draw on or label (no working layers but the notes, no redaction layers);
/// purpose 1 starts empty for the caller's names.
class Tgis_war_multi_dlg : public QDialog {
  Q_OBJECT

 public:
  Tgis_war_multi_dlg(QWidget* owner, int typ, kit::gis::map* mapa = nullptr);
  ~Tgis_war_multi_dlg() override;

  /// Adds an unticked item.
  void dodaj(const QString& nazwa);
  /// Ticks every item whose text is one of the names of `lista` (each followed by "|").
  void zaznacz(const std::string& lista);
  /// The ticked names in list order.
  std::vector<QString> zaznaczone() const;

  int typ = 0;
  bool ok = false;
  QListWidget* cx_1 = nullptr;
};

/// The names purpose 0 offers of a map's layers, in its order.
std::vector<QString> warstwy_do_wyboru(kit::gis::map& mapa);

/// "Wprowadź nazwy warstw na jakie mają być importowane obiekty": one row per sub-layer of the
/// list text ("name;caption;" each), its caption and the proposed project layer, editable.
class Tpkt_wmsf_imp_dlg : public QDialog {
  Q_OBJECT

 public:
  Tpkt_wmsf_imp_dlg(QWidget* owner, std::string lista);
  ~Tpkt_wmsf_imp_dlg() override;

  /// The project layer of the sub-layer `naz` ("" when it has no row or its target was cleared).
  std::string cel(const std::string& naz);

  std::string ff;
  bool ok = false;
  kit::mem::table tt;
  kit::ui::grid_view* view = nullptr;

 private:
  std::unique_ptr<kit::ui::table_model> m_model;
};

}  // namespace dira
