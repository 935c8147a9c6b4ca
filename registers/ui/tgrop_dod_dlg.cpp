/*
 * Takes one attribute name and value and writes them to the shown object or to the map's
 * selection. The constructor prepares the fields for adding or editing; BitBtn1Click gathers them
 * into one change, passes it with the list of ids to zmien_atrybut and then redraws the map layers
 * affected. `ok` is set only after a successful write, and a failed one leaves the dialog open
 * with the input intact.
 */
#include "registers/ui/tgrop_dod_dlg.h"

#include <QComboBox>
#include <QCompleter>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "common/session.h"
#include "registers/atrybut_obiektu.h"
#include "registers/ui/dzialki_kontekst.h"

namespace dira {

// `k` and `typ` are moved into the members, so the body has to use m_k and m_typ; the parameters
// no longer hold the values.
Tgrop_dod_dlg::Tgrop_dod_dlg(std::shared_ptr<kontekst_rejestrow> k, bool edit, std::string typ, std::string naz,
                             int64_t ido, QWidget* parent)
    : QDialog(parent), m_k(std::move(k)), m_edit(edit), m_typ(std::move(typ)), m_ido(ido) {
  setObjectName("Tgrop_dod_dlg");
  setWindowTitle("Atrybut obiektu");
  cx_nazwa = new QComboBox(this);
  cx_nazwa->setObjectName("cx_nazwa");
  cx_nazwa->setEditable(true);
  // A name typed by hand is used as it is but is not added to the offered list.
  cx_nazwa->setInsertPolicy(QComboBox::NoInsert);
  for (const auto& n : nazwy_atrybutow(session().txsd, m_typ)) cx_nazwa->addItem(QString::fromStdString(n));
  // A combo box has a completer only while it is editable, so setEditable must come first.
  // Matching inside the text lets a fragment from the middle of a name find it.
  cx_nazwa->completer()->setFilterMode(Qt::MatchContains);
  cx_nazwa->completer()->setCompletionMode(QCompleter::PopupCompletion);
  // Has to follow the filling of the list, because adding the first item selects it and puts its
  // text in the field.
  cx_nazwa->setEditText(QString::fromStdString(naz));
  cx_nazwa->setMinimumWidth(280);
  ed_wartosc = new QLineEdit(this);
  ed_wartosc->setObjectName("ed_wartosc");
  if (m_edit) {
    if (m_k->db) ed_wartosc->setText(QString::fromStdString(wartosc_atrybutu(*m_k->db, m_ido, naz)));
    cx_nazwa->setEnabled(false);
  }
  auto* pola = new QFormLayout;
  pola->addRow("Nazwa:", cx_nazwa);
  pola->addRow("Wartość:", ed_wartosc);

  auto* zakres = new QGroupBox("Zastosuj do:", this);
  auto* lz = new QVBoxLayout(zakres);
  rb_1 = new QRadioButton("bieżący obiekt", zakres);
  rb_1->setObjectName("rb_1");
  rb_1->setChecked(true);
  rb_2 = new QRadioButton("obiekty zaznaczone na mapie", zakres);
  rb_2->setObjectName("rb_2");
  // The count is a snapshot for the caption; the selection is read again on OK.
  if (const size_t n = zaznaczone_na_mapie().size(); n > 0)
    rb_2->setText(rb_2->text() + " (" + QString::number(n) + " szt.)");
  else
    rb_2->setEnabled(false);
  lz->addWidget(rb_1);
  lz->addWidget(rb_2);

  auto* przyciski = new QDialogButtonBox(this);
  BitBtn1 = przyciski->addButton("OK", QDialogButtonBox::AcceptRole);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn1->setDefault(true);
  BitBtn2 = przyciski->addButton("Anuluj", QDialogButtonBox::RejectRole);
  BitBtn2->setObjectName("BitBtn2");
  connect(BitBtn1, &QPushButton::clicked, this, &Tgrop_dod_dlg::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

  auto* l = new QVBoxLayout(this);
  l->addLayout(pola);
  l->addWidget(zakres);
  l->addWidget(przyciski);
}

// In edit mode the name is disabled and cannot take the focus, so typing starts in the value.
void Tgrop_dod_dlg::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (m_edit)
    ed_wartosc->setFocus();
  else
    cx_nazwa->setFocus();
}

// Joins the selections layer by layer without removing repeats, so an id selected in two listed
// layers would occur twice.
std::vector<int64_t> Tgrop_dod_dlg::zaznaczone_na_mapie() const {
  std::vector<int64_t> ids;
  for (const auto& w : m_k->mapa.warstwy_legendy())
    for (const int64_t id : m_k->mapa.zaznaczone(w)) ids.push_back(id);
  return ids;
}

void Tgrop_dod_dlg::BitBtn1Click() {
  if (!m_k->db) return;
  zmiana_atrybutu z;
  z.edycja = m_edit;
  z.nazwa = cx_nazwa->currentText().toStdString();
  z.wartosc = ed_wartosc->text().toStdString();
  // One local time, without a zone, is taken for the whole change, so all the objects written
  // share it.
  z.czas = QDateTime::currentDateTime().toString("yyyy-MM-ddThh:mm:ss").toStdString();
  z.lokalnie = session().lokalnie;
  // Works on a copy of the session pointed at the panel's database, which leaves the session
  // itself unchanged.
  kontekst k = session();
  k.Database = m_k->db;
  const auto ids = rb_1->isChecked() ? std::vector<int64_t>{m_ido} : zaznaczone_na_mapie();
  const auto w = zmien_atrybut(k, ids, z);
  // Returning before accept() lets the user try again; the message is shown only if a toast
  // handler is set.
  if (!w.zapisano) {
    if (m_k->toast) m_k->toast("Wystąpił błąd połączenia z bazą danych!");
    return;
  }
  // A redrawn atlas sheet frame is drawn anew from the project.
  if (!w.ramki.empty()) {
    // Collects each class once, so a layer is refreshed a single time however many frames it has:
    // three ids of classes A, A and B give two layers. An id whose class cannot be read is
    // skipped.
    std::vector<std::string> warstwy;
    for (const int64_t id : w.ramki)
      if (const auto t = m_k->db->one_field_value("Obj", "Typ", "id=?", {kit::value(id)})) {
        const std::string typ = kit::to_text(*t);
        if (std::find(warstwy.begin(), warstwy.end(), typ) == warstwy.end()) warstwy.push_back(typ);
      }
    for (const auto& typ : warstwy) m_k->mapa.odswiez_warstwe(typ);
    // The general refresh comes once, after the separate layers have been renewed.
    m_k->mapa.odswiez();
  }
  ok = true;
  accept();
}

}  // namespace dira
