/*
 * Fetches the entries a device left in the box, shows them in a sortable table and imports the
 * selected one into the project. Each reading runs through czytaj_liste, which replaces m_tt and
 * rebuilds the rows. A row's first cell carries the index of its entry in m_tt, and biezacy
 * follows that index back for wczytaj. The device list is loaded in the constructor and written
 * back in done, under the same option.
 */
#include "map/ui/tpnar_import_dlg.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "common/mapa_uslugi.h"
#include "common/opcje_wpisy.h"
#include "common/ui/klepsydra.h"
#include "common/ui/tpnar_dod_dlg.h"
#include "map/opcje_wpisy.h"

namespace dira {

Tpnar_import_dlg::Tpnar_import_dlg(const kontekst& k, czytanie_skrzynki czytaj, rozmowa r, QWidget* parent)
    : QDialog(parent), m_k(k), m_czytaj(std::move(czytaj)), m_r(std::move(r)) {
  setWindowTitle(QString::fromUtf8("Import notatek z programu P-Nar"));
  setObjectName(QStringLiteral("Tpnar_import_dlg"));
  resize(460, 420);
  auto* l = new QVBoxLayout(this);

  auto* gu = new QGroupBox(QString::fromUtf8("Id. urządzenia (wyświetlany po eksporcie):"), this);
  auto* lu = new QVBoxLayout(gu);
  urzadzenie = new wybor_urzadzenia(m_r.wykonaj, gu);
  lu->addWidget(urzadzenie);
  l->addWidget(gu);

  auto* gn = new QGroupBox(QString::fromUtf8("Notatki:"), this);
  auto* ln = new QVBoxLayout(gn);
  grid = new QTableWidget(0, 2, gn);
  grid->setObjectName(QStringLiteral("grid"));
  grid->setHorizontalHeaderLabels({QStringLiteral("Data"), QStringLiteral("Projekt")});
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->verticalHeader()->hide();
  grid->horizontalHeader()->setStretchLastSection(true);
  grid->setColumnWidth(0, 150);
  ln->addWidget(grid);
  l->addWidget(gn, 1);

  auto* przyciski = new QHBoxLayout;
  cxButton1 = new QPushButton(QString::fromUtf8("Odśwież"), this);
  cxButton1->setObjectName(QStringLiteral("cxButton1"));
  przyciski->addWidget(cxButton1);
  przyciski->addStretch(1);
  BitBtn1 = new QPushButton(QString::fromUtf8("Wczytaj"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setDefault(true);
  przyciski->addWidget(BitBtn1);
  BitBtn2 = new QPushButton(QString::fromUtf8("Zamknij"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  przyciski->addWidget(BitBtn2);
  l->addLayout(przyciski);

  connect(cxButton1, &QPushButton::clicked, this, [this] { odswiez(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { wczytaj(); });
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

  // The reading is synchronous, so it starts from a short one-shot timer, which lets the window
  // appear first. The false passed to czytaj_liste keeps a missing device silent here.
  Timer1 = new QTimer(this);
  Timer1->setInterval(100);
  Timer1->setSingleShot(true);
  connect(Timer1, &QTimer::timeout, this, [this] { czytaj_liste(false); });

  urzadzenie->ustaw(czytaj_urzadzenia(opcje_albo_brak(m_k.opcje), opc::pnar_id));
}

void Tpnar_import_dlg::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Spontaneous show events come from the window system, for instance on restoring a minimised
  // window, and must not start another reading.
  if (!e->spontaneous()) Timer1->start();
}

void Tpnar_import_dlg::odswiez() { czytaj_liste(true); }

void Tpnar_import_dlg::czytaj_liste(bool na_zadanie) {
  // Without a device there is nothing to ask the box about; only a click is told so.
  if (id_urzadzenia(urzadzenie->tekst().toStdString()).empty()) {
    if (na_zadanie && m_r.informacja) m_r.informacja(QString::fromUtf8(msg_brak_urzadzenia));
    return;
  }
  // Declared outside the block so that k has ended before a message is shown.
  odpowiedz_skrzynki o;
  {
    klepsydra k;
    // Without a reader function the answer is made up as "no connection", which then takes the
    // ordinary error path.
    o = m_czytaj ? m_czytaj(id_urzadzenia(urzadzenie->tekst().toStdString()))
                 : odpowiedz_skrzynki{stan_skrzynki::brak_polaczenia, {}};
  }
  // Returns before m_tt and the rows are touched. The message appears for the automatic reading
  // too, since na_zadanie only matters for a missing device.
  if (o.stan != stan_skrzynki::ok) {
    if (m_r.informacja) m_r.informacja(QString::fromStdString(komunikat(o.stan)));
    return;
  }
  // Replaces the vector, so a pointer obtained earlier from biezacy is no longer valid.
  m_tt = std::move(o.wpisy);
  // With sorting on, setting a date could move the row at once, and the project name would then
  // land in another row.
  grid->setSortingEnabled(false);
  grid->setRowCount(static_cast<int>(m_tt.size()));
  for (size_t i = 0; i < m_tt.size(); ++i) {
    auto* d = new QTableWidgetItem(QString::fromStdString(m_tt[i].data));
    // Sorting moves rows but not entries, so the index travels with the cell.
    d->setData(Qt::UserRole, static_cast<int>(i));
    grid->setItem(static_cast<int>(i), 0, d);
    grid->setItem(static_cast<int>(i), 1, new QTableWidgetItem(QString::fromStdString(m_tt[i].proj)));
  }
  grid->setSortingEnabled(true);
  grid->sortItems(0, Qt::DescendingOrder);
  // The last entry of the answer becomes the current one.
  for (int r = 0; r < grid->rowCount(); ++r)
    if (grid->item(r, 0)->data(Qt::UserRole).toInt() == static_cast<int>(m_tt.size()) - 1) grid->selectRow(r);
}

// The pointer leads into m_tt and holds until the next successful reading. With three entries
// sorted so that the last one is on top, row 0 carries index 2 and the result is &m_tt[2].
const wpis_skrzynki* Tpnar_import_dlg::biezacy() const {
  const int r = grid->currentRow();
  if (r < 0 || r >= grid->rowCount() || !grid->item(r, 0)) return nullptr;
  const int i = grid->item(r, 0)->data(Qt::UserRole).toInt();
  return i >= 0 && i < static_cast<int>(m_tt.size()) ? &m_tt[static_cast<size_t>(i)] : nullptr;
}

void Tpnar_import_dlg::wczytaj() {
  const auto* w = biezacy();
  if (!w) return;
  wynik_importu_notatek r;
  {
    klepsydra k;
    r = importuj_notatki(m_k, *w);
    // The map is touched only after a successful import and only if the context has one; the
    // result message below comes in either case.
    if (r.stan == stan_importu_notatek::ok && m_k.mapa) {
      for (const auto& l : warstwy_notatek) m_k.mapa->refresh_layer(l.nazwa, l.kolor);
      if (po_imporcie) po_imporcie();
      m_k.mapa->przerysuj();
    }
  }
  if (m_r.informacja) m_r.informacja(QString::fromStdString(komunikat(r)));
}

// QDialog's accept and reject both end here, and closing the window goes through reject. A failed
// save gives at most a toast and does not keep the dialog open.
void Tpnar_import_dlg::done(int r) {
  const auto w = zapisz_urzadzenia(opcje_albo_brak(m_k.opcje), opc::pnar_id, urzadzenie->lista());
  if (!w && w.blad && m_r.toast) m_r.toast(QString::fromStdString(blad_zapisu_opcji(w)));
  QDialog::done(r);
}

// The choice is made once, when the reader is built, so a later change of the setting needs a new
// reader. The address is copied into the function, but the server is held as a plain pointer and
// must outlive it.
Tpnar_import_dlg::czytanie_skrzynki skrzynka_programu(const kontekst& k) {
  const std::string adres = opcje_albo_brak(k.opcje).czytaj(opc::pnar_skrzynka);
  if (!adres.empty()) return [adres](const std::string& id) { return czytaj_skrzynke(adres, id); };
  auto* serwer = k.db_srv;
  return [serwer](const std::string& id) {
    return serwer ? czytaj_skrzynke_serwera(*serwer, id) : odpowiedz_skrzynki{stan_skrzynki::brak_polaczenia, {}};
  };
}

}  // namespace dira
