/*
 * Edits one label: text, height, colour, angle, leader line and position code. The caller passes a
 * label to ustaw, runs the dialog and, when ok is true, passes a label to odczytaj to get it back
 * with the widgets' values. The colour lives in m_bgr, since the button only displays it; the
 * other values are read straight from the widgets.
 */
#include "common/ui/ttxt_dlg.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "kit/gis/shape.h"

namespace dira {

namespace {
// Degrees in one radian (180/π): ustaw multiplies by it to show degrees and odczytaj divides by it
// to return radians.
constexpr double stopnie_na_radiany = 57.29577951308232;
}

Ttxt_dlg::Ttxt_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Etykieta"));
  auto* tekst = new QGroupBox(QStringLiteral("Tekst"), this);
  ed_txt = new QPlainTextEdit(tekst);
  ed_txt->setLineWrapMode(QPlainTextEdit::NoWrap);
  ed_txt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  (new QVBoxLayout(tekst))->addWidget(ed_txt);

  auto* atrybuty = new QGroupBox(QStringLiteral("Atrybuty"), this);
  auto* fa = new QFormLayout(atrybuty);
  cx_size = new QComboBox(atrybuty);
  cx_size->setEditable(true);
  cx_size->addItems({"1.5", "1.8", "2.0", "2.5", "3.5", "5.0", "7.0", "10.0", "15.0", "20.0"});
  cx_size->setEditText(QStringLiteral("1.8"));
  fa->addRow(QStringLiteral("Wysokość [mm]:"), cx_size);
  m_kolor = new QToolButton(atrybuty);
  m_kolor->setMinimumWidth(60);
  connect(m_kolor, &QToolButton::clicked, this, [this] {
    const QColor c = QColorDialog::getColor(QColor::fromRgb(kit::gis::color_from_bgr(m_bgr)), this);
    // A cancelled colour dialog returns an invalid colour, and the present one then stays.
    if (c.isValid()) ustaw_kolor(kit::gis::color_to_bgr(c.rgb()));
  });
  ustaw_kolor(0);
  fa->addRow(QStringLiteral("Kolor:"), m_kolor);
  cx_angle = new QDoubleSpinBox(atrybuty);
  // Three decimals also limit what is read back: 1 rad is shown as 57.296 and returns as about
  // 1.0000038 rad.
  cx_angle->setDecimals(3);
  cx_angle->setRange(-360000, 360000);
  fa->addRow(QStringLiteral("Kąt obrotu [°]:"), cx_angle);
  cx_odn = new QCheckBox(QStringLiteral("odnośnik"), atrybuty);
  fa->addRow(QString(), cx_odn);

  auto* polozenie = new QGroupBox(QStringLiteral("Położenie"), this);
  auto* g = new QGridLayout(polozenie);
  // Codes 1..9 by rows from the top; in each row right, centre, left.
  for (int kod = 1; kod <= 9; ++kod) {
    auto* r = new QRadioButton(polozenie);
    r->setAutoExclusive(true);
    m_pozycje[kod - 1] = r;
    // Code 1 lands in row 0, column 2 (top right), code 5 in row 1, column 1, and code 9 in row 2,
    // column 0 (bottom left).
    g->addWidget(r, (kod - 1) / 3, 2 - (kod - 1) % 3, Qt::AlignCenter);
  }

  auto* przyciski = new QDialogButtonBox(this);
  przyciski->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  przyciski->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
  connect(przyciski, &QDialogButtonBox::accepted, this, [this] {
    ok = true;
    accept();
  });
  connect(przyciski, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* dol = new QHBoxLayout;
  dol->addWidget(atrybuty, 2);
  dol->addWidget(polozenie, 1);
  auto* l = new QVBoxLayout(this);
  l->addWidget(tekst, 1);
  l->addLayout(dol);
  l->addWidget(przyciski);
  resize(460, 360);
}

// The one place that writes m_bgr after construction, so the stored colour and the button's
// background stay in step.
void Ttxt_dlg::ustaw_kolor(int bgr) {
  m_bgr = bgr;
  m_kolor->setStyleSheet(QStringLiteral("background: %1").arg(QColor::fromRgb(kit::gis::color_from_bgr(bgr)).name()));
}

void Ttxt_dlg::ustaw(const etykieta_edycji& e) {
  cx_odn->setChecked(e.odn);
  ed_txt->setPlainText(QString::fromStdString(e.etykieta));
  cx_size->setEditText(QString::fromStdString(wysokosc_txt(e.size)));
  ustaw_kolor(e.kolor);
  cx_angle->setValue(e.angle * stopnie_na_radiany);
  // An auto-exclusive radio button can't be unchecked while it is the checked one of its group, so
  // exclusivity is lifted for the moment of clearing.
  for (auto* r : m_pozycje) r->setAutoExclusive(false), r->setChecked(false), r->setAutoExclusive(true);
  if (e.align >= 1 && e.align <= 9) m_pozycje[e.align - 1]->setChecked(true);
}

// The label is taken by value and only the edited fields are overwritten, so its other fields pass
// through unchanged.
etykieta_edycji Ttxt_dlg::odczytaj(etykieta_edycji e) const {
  e.odn = cx_odn->isChecked();
  e.etykieta = ed_txt->toPlainText().toStdString();
  e.kolor = m_bgr;
  e.angle = cx_angle->value() / stopnie_na_radiany;
  e.size = wysokosc_etykiety(cx_size->currentText().toStdString());
  for (int i = 0; i < 9; ++i)
    if (m_pozycje[i]->isChecked()) e.align = i + 1;
  return e;
}

}  // namespace dira
