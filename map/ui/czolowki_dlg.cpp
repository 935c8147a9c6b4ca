/*
 * Runs the form that edits the settings of the side-length labels. The constructor reads the
 * stored settings once and fills the widgets; from then on the widgets and m_bgr hold the state,
 * and ustawienia() rebuilds a settings value from them on demand. OK writes that value back to the
 * option store before closing, while Cancel leaves the store as it was. The store is held by
 * reference, so it has to outlive the dialog.
 */
#include "map/ui/czolowki_dlg.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "kit/gis/shape.h"

namespace dira {

Tetykieta_font_dlg::Tetykieta_font_dlg(magazyn_opcji& opcje, QWidget* parent) : QDialog(parent), m_opcje(opcje) {
  setWindowTitle(QString::fromUtf8("Wstaw czołówki"));
  const auto u = czytaj_ustawienia_czolowek(opcje);
  auto* l = new QVBoxLayout(this);
  auto* grupa = new QGroupBox(QString::fromUtf8("Nazwa warstwy:"), this);
  auto* lg = new QVBoxLayout(grupa);
  ed_w = new QLineEdit(QString::fromStdString(u.warstwa), grupa);
  lg->addWidget(ed_w);
  l->addWidget(grupa);

  auto* f = new QFormLayout;
  cx_kolor = new QToolButton(this);
  cx_kolor->setMinimumWidth(60);
  connect(cx_kolor, &QToolButton::clicked, this, [this] {
    // The picker works in Qt's RGB order and m_bgr in BGR, so the colour is converted on the way
    // in and on the way out. A cancelled picker returns an invalid colour, and the old one stays.
    const QColor c = QColorDialog::getColor(QColor::fromRgb(kit::gis::color_from_bgr(m_bgr)), this);
    if (c.isValid()) ustaw_kolor(kit::gis::color_to_bgr(c.rgb()));
  });
  ustaw_kolor(u.kolor);
  f->addRow(QString::fromUtf8("Kolor:"), cx_kolor);
  cx_size = new QComboBox(this);
  cx_size->setEditable(true);
  cx_size->addItems({"1.0", "1.5", "1.8", "2.5", "3.5", "5.0", "7.0", "10.0", "15.0", "20.0"});
  // Set as text, not by index, so a stored height outside the list, such as 2.2, is still shown as
  // it is.
  cx_size->setEditText(QString::fromStdString(u.wysokosc));
  f->addRow(QString::fromUtf8("Wysokość [mm]:"), cx_size);
  cx_dok = new QSpinBox(this);
  cx_dok->setRange(0, 6);
  cx_dok->setValue(u.miejsca);
  f->addRow(QString::fromUtf8("Ilość miejsc po kropce:"), cx_dok);
  cx_red_odzw = new QCheckBox(QString::fromUtf8("redukcja odwzorowawcza"), this);
  cx_red_odzw->setChecked(u.redukcja_odwz);
  f->addRow(QString(), cx_red_odzw);
  // The sea-level reduction is not offered; its height is kept for when it is.
  cx_red_npm = new QCheckBox(QString::fromUtf8("redukcja ze względu na wysokość n.p.m:"), this);
  cx_red_npm->setVisible(false);
  cx_red_h = new QDoubleSpinBox(this);
  cx_red_h->setDecimals(2);
  cx_red_h->setRange(-500, 9000);
  cx_red_h->setValue(u.wysokosc_npm);
  f->addRow(QString::fromUtf8("Redukcja ze względu na wysokość n.p.m:"), cx_red_h);
  l->addLayout(f);

  auto* przyciski = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  przyciski->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
  przyciski->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Anuluj"));
  connect(przyciski, &QDialogButtonBox::accepted, this, [this] { okClick(); });
  connect(przyciski, &QDialogButtonBox::rejected, this, &QDialog::reject);
  l->addWidget(przyciski);
}

// Sets the value and the button's background together; changing m_bgr elsewhere would leave the
// button showing another colour than the one saved.
void Tetykieta_font_dlg::ustaw_kolor(int bgr) {
  m_bgr = bgr;
  cx_kolor->setStyleSheet(QStringLiteral("background: %1").arg(QColor::fromRgb(kit::gis::color_from_bgr(bgr)).name()));
}

// Leaves epsg unset, as the dialog has no widget for it; the caller adds it. The height is passed
// on as typed, without a check that it is a number.
ustawienia_czolowek Tetykieta_font_dlg::ustawienia() const {
  ustawienia_czolowek u;
  u.warstwa = ed_w->text().trimmed().toStdString();
  // A name of spaces alone is trimmed to nothing and gets the default too, so the layer name
  // returned is not empty.
  if (u.warstwa.empty()) u.warstwa = "Etykieta_czolowki";
  u.wysokosc = cx_size->currentText().toStdString();
  u.kolor = m_bgr;
  u.miejsca = cx_dok->value();
  u.redukcja_odwz = cx_red_odzw->isChecked();
  u.redukcja_npm = cx_red_npm->isChecked();
  u.wysokosc_npm = cx_red_h->value();
  return u;
}

void Tetykieta_font_dlg::okClick() {
  ok = true;
  zapisz_ustawienia_czolowek(m_opcje, ustawienia());
  accept();
}

}  // namespace dira
