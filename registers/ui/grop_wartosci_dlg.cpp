/*
 * Asks for a field name and writes a computed value into that field for the shapes of one map
 * layer. The base dialog owns the name box, the buttons and the writing; the two derived dialogs
 * add their own inputs and, through wartosci, turn them into the request. On OK the base checks
 * the input, lets the derived dialog complete the request, collects the layer's shapes from the
 * map and passes both to wpisz_wartosci.
 */
#include "registers/ui/grop_wartosci_dlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "common/session.h"
#include "common/ui/klepsydra.h"
#include "map_service/usluga_mapy.h"
#include "model/opcje.h"
#include "registers/ui/dzialki_kontekst.h"
#include "registers/wartosci_warstwy.h"

namespace dira {

grop_wartosci_dlg::grop_wartosci_dlg(std::shared_ptr<kontekst_rejestrow> k, std::string war, QWidget* parent)
    : QDialog(parent), m_k(std::move(k)), m_war(std::move(war)) {
  auto* l = new QVBoxLayout(this);
  // Reads the member, because the parameter war has already been moved from.
  gb_dane = new QGroupBox("Warstwa: " + QString::fromStdString(m_war), this);
  l->addWidget(gb_dane);
  auto* f = new QFormLayout(gb_dane);
  cx_naz = new QLineEdit(gb_dane);
  cx_naz->setObjectName("cx_naz");
  f->addRow("Nazwa pola:", cx_naz);
}

// Called at the end of each derived constructor.
void grop_wartosci_dlg::przyciski() {
  auto* b = new QDialogButtonBox(this);
  // OK runs the handler instead of accepting directly, so the dialog stays open when the input
  // cannot be used.
  connect(b->addButton("OK", QDialogButtonBox::AcceptRole), &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  b->addButton("Anuluj", QDialogButtonBox::RejectRole);
  connect(b, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout()->addWidget(b);
}

void grop_wartosci_dlg::BitBtn1Click() {
  wartosci_warstwy u;
  u.atrybut = cx_naz->text().trimmed().toStdString();
  if (u.atrybut.empty() || !m_k->db) return;
  auto* m = m_k->mapa.frame();
  // Shapes come from the map, so there must be a map frame and the layer must be a vector one;
  // otherwise the dialog stays open with nothing written.
  if (!m || !m->wektorowa(m_war)) return;
  wartosci(u);
  // A copy of the session context, so setting the database and options here leaves the session's
  // own object unchanged.
  kontekst k = session();
  k.Database = m_k->db;
  k.opcje = &opcje_sesji();
  wynik_wartosci w;
  {
    // The block ends the life of kl before any message appears. Drawing is stopped before the
    // shapes are read.
    klepsydra kl;
    m->zatrzymaj_rysowanie();
    // The box spans -1e15 to 1e15 on both axes so that the whole layer falls inside, not just the
    // visible part. No result is treated as an empty list.
    const auto ksztalty = m->w_zasiegu(m_war, {-1e15, -1e15, 1e15, 1e15});
    w = wpisz_wartosci(k, ksztalty.value_or(std::vector<ksztalt_warstwy>{}), u);
  }
  if (!w.ok && m_k->toast) m_k->toast("Wystąpił błąd połączenia z bazą danych!");
  ok = true;
  accept();
}

Tgrop_policz_pow_dlg::Tgrop_policz_pow_dlg(std::shared_ptr<kontekst_rejestrow> k, std::string war, QWidget* parent)
    : grop_wartosci_dlg(std::move(k), std::move(war), parent) {
  setWindowTitle("Dodaj pole i wstaw wartość");
  setObjectName("Tgrop_policz_pow_dlg");
  // The cast relies on the base constructor having given gb_dane a form layout; the new rows go
  // below the field name.
  auto* f = static_cast<QFormLayout*>(gb_dane->layout());
  rb_pow = new QRadioButton("wstaw powierzchnię zredukowaną", gb_dane);
  rb_pow->setObjectName("rb_pow");
  // The two radio buttons share a parent and so exclude each other. With one checked from the
  // start, testing rb_dl alone settles the choice.
  rb_pow->setChecked(true);
  rb_dl = new QRadioButton("wstaw długość", gb_dane);
  rb_dl->setObjectName("rb_dl");
  cx_dok = new QSpinBox(gb_dane);
  cx_dok->setObjectName("cx_dok");
  cx_dok->setRange(-1, 10);
  cx_dok->setValue(2);
  f->addRow(rb_pow);
  f->addRow(rb_dl);
  f->addRow("Miejsc po kropce:", cx_dok);
  przyciski();
  // Height 0 lets the layout's minimum decide the real height.
  resize(360, 0);
}

void Tgrop_policz_pow_dlg::wartosci(wartosci_warstwy& u) {
  // The box accepts -1, which counts as 0 places: -1 becomes 0, while 2 stays 2.
  if (cx_dok->value() < 0) cx_dok->setValue(0);
  u.co = rb_dl->isChecked() ? wartosc_warstwy::dlugosc : wartosc_warstwy::powierzchnia;
  u.miejsc = cx_dok->value();
}

Tgrop_numeracja_dlg::Tgrop_numeracja_dlg(std::shared_ptr<kontekst_rejestrow> k, std::string war, QWidget* parent)
    : grop_wartosci_dlg(std::move(k), std::move(war), parent) {
  setWindowTitle("Zanumerowanie obiektów");
  setObjectName("Tgrop_numeracja_dlg");
  auto* f = static_cast<QFormLayout*>(gb_dane->layout());
  ed_przed = new QLineEdit(gb_dane);
  ed_przed->setObjectName("ed_przed");
  cx_nr = new QSpinBox(gb_dane);
  cx_nr->setObjectName("cx_nr");
  // Both limits fit in the spin box's int.
  cx_nr->setRange(-1000000000, 1000000000);
  cx_nr->setValue(1);
  ed_przyr = new QLineEdit(gb_dane);
  ed_przyr->setObjectName("ed_przyr");
  f->addRow("Przedrostek:", ed_przed);
  f->addRow("Zacznij nr od:", cx_nr);
  f->addRow("Przyrostek:", ed_przyr);
  przyciski();
  resize(360, 0);
}

// Prefix and suffix are taken as typed, so spaces in them are kept, unlike around the field name,
// which is trimmed.
void Tgrop_numeracja_dlg::wartosci(wartosci_warstwy& u) {
  u.co = wartosc_warstwy::numer;
  u.przedrostek = ed_przed->text().toStdString();
  u.przyrostek = ed_przyr->text().toStdString();
  u.od = cx_nr->value();
}

}  // namespace dira
