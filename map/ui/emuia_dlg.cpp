/*
 * Asks what address data to fetch for the visible part of the map and passes the answer to the
 * download registered on the map frame. The dialog fills its controls from the options file when
 * it is built and writes them back on "OK" only. The menu handler checks for an open project,
 * shows the dialog, then collects the kinds, the TERYT code and the visible extent. The last
 * function hooks that handler into the layer panel's menu, so the panel must exist before it is
 * called.
 */
#include "map/ui/emuia_dlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/katalogi.h"
#include "map/mapa_projektu.h"
#include "map/ui/tgis_frame.h"
#include "map/ui/warstwy_panel.h"
#include "map/ui/widgety_mapy.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"

namespace dira {

// The two radio buttons sit in layouts of their own for the indent but share the group box as
// parent, which is what makes them exclude each other. The options are read last, when the
// controls they set exist.
Temuia_dlg::Temuia_dlg(std::filesystem::path opcje_ini, QWidget* parent) : QDialog(parent), m_ini(std::move(opcje_ini)) {
  setObjectName("Temuia_dlg");
  setWindowTitle(QString::fromUtf8("Pobieranie danych adresowych"));
  auto* l = new QVBoxLayout(this);
  auto* g = new QGroupBox(QString::fromUtf8("Pobierz (w zakresie widocznego obszaru okna mapy):"), this);
  auto* gl = new QVBoxLayout(g);
  cx_nra = new QCheckBox(QString::fromUtf8("numery adresowe:"), g);
  cx_nra->setObjectName("cx_nra");
  rb_1 = new QRadioButton(QString::fromUtf8("wszystkie"), g);
  rb_1->setObjectName("rb_1");
  rb_2 = new QRadioButton(QString::fromUtf8("tylko dla budynków istniejących na mapie"), g);
  rb_2->setObjectName("rb_2");
  cx_ulc = new QCheckBox(QString::fromUtf8("nazwy ulic"), g);
  cx_ulc->setObjectName("cx_ulc");
  cx_plc = new QCheckBox(QString::fromUtf8("nazwy placów, skwerów, osiedli"), g);
  cx_plc->setObjectName("cx_plc");
  gl->addWidget(cx_nra);
  for (auto* r : {rb_1, rb_2}) {
    auto* w = new QHBoxLayout;
    w->addSpacing(20);
    w->addWidget(r);
    gl->addLayout(w);
  }
  gl->addWidget(cx_ulc);
  gl->addWidget(cx_plc);
  l->addWidget(g);
  auto* b = new QDialogButtonBox(this);
  auto* ok_btn = b->addButton("OK", QDialogButtonBox::AcceptRole);
  ok_btn->setObjectName("BitBtn1");
  auto* anuluj = b->addButton("Anuluj", QDialogButtonBox::RejectRole);
  anuluj->setObjectName("BitBtn2");
  l->addWidget(b);
  connect(ok_btn, &QPushButton::clicked, this, &Temuia_dlg::BitBtn1Click);
  connect(anuluj, &QPushButton::clicked, this, &QDialog::reject);

  const opcje_emuia o = czytaj_opcje_emuia(m_ini);
  cx_nra->setChecked(o.nra);
  cx_ulc->setChecked(o.ulc);
  cx_plc->setChecked(o.plc);
  (o.nra_all ? rb_1 : rb_2)->setChecked(true);
}

// The values are given by position: address numbers, streets, squares, then whether all numbers
// are wanted. The radio choice is returned even when the address numbers are unticked.
opcje_emuia Temuia_dlg::opcje() const {
  return {cx_nra->isChecked(), cx_ulc->isChecked(), cx_plc->isChecked(), rb_1->isChecked()};
}

// A failed write is only reported: the dialog still closes as accepted, and the choice serves this
// one download.
void Temuia_dlg::BitBtn1Click() {
  if (!zapisz_opcje_emuia(m_ini, opcje()))
    QMessageBox::information(this, QString::fromUtf8("Pobieranie danych adresowych"),
                             QString::fromUtf8("Nie udało się zapisać ustawień w pliku opcje.ini."));
  ok = true;
  accept();
}

// Both the shown dialog's answer and `ok` must be true to go on, so a `pokaz` that stands in for
// the user has to run BitBtn1Click as well as return true. The extent is read after the dialog
// closes. The result pobrano says that the choice was confirmed, not that any data arrived.
krok_emuia mnu_layer_add_emuiaClick(Tgis_frame& f, const std::function<bool(Temuia_dlg&)>& pokaz) {
  if (!f.mapa().db_map) {
    if (f.powloka().brak_projektu) f.powloka().brak_projektu();
    else
      QMessageBox::information(&f, "Dira", "Brak projektu - załóż projekt (Plik->Nowy) lub otwórz projekt istniejący.");
    return krok_emuia::brak_projektu;
  }
  // Made without an owner, shown modally and freed.
  Temuia_dlg d(std::filesystem::path(dir_user) / "opcje.ini");
  const bool tak = pokaz ? pokaz(d) : (d.exec(), d.ok);
  if (!tak || !d.ok) return krok_emuia::anulowano;
  const std::string teryt = opcje_sesji().czytaj(opc::teryt);
  const kit::gis::extent e = f.widgety().GIS->visible_extent();
  if (f.pobieranie_adresow()) f.pobieranie_adresow()(f, rodzaje_emuia(d.opcje()), teryt, e);
  return krok_emuia::pobrano;
}

// Does nothing when the frame has no layer panel or the panel no "add" menu. The frame is the
// context of the click's connection, so the handler cannot run after the frame is gone.
void dodaj_pobieranie_adresow(Tgis_frame& f) {
  auto* panel = panel_warstw(f);
  if (!panel || !panel->pop_layer) return;
  auto* a = panel->pop_layer->addAction(QString::fromUtf8("Pobierz numery adresowe, nazwy ulic, placów, osiedli"));
  a->setObjectName("mnu_layer_add_emuia");
  QObject::connect(a, &QAction::triggered, &f, [&f] { mnu_layer_add_emuiaClick(f); });
  // Only a map the download serves offers it (the main map, not an atlas sheet's).
  QObject::connect(panel->pop_layer, &QMenu::aboutToShow, a, [&f, a] { a->setVisible(static_cast<bool>(f.pobieranie_adresow())); });
}

}  // namespace dira
