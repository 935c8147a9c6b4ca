/*
 * Turns the lines typed on the page in front into one download request, runs it on the UI thread
 * and closes the dialog with the outcome in its public fields. btn_1Click appends an identifier
 * through wybierz_z_teryt, which the constructor fills with the default picker. pobieraj settles
 * the coordinate system, then gives pobierz_dzialki_uldk a callback that moves the progress bar
 * and pumps events, so the buttons still answer. m_trwa and m_przerwij tie a run to reject(),
 * which during a run only asks it to stop.
 */
#include "registers/ui/uldk_id_dlg.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/session.h"
#include "common/ui/klepsydra.h"
#include "common/ui/rejestr_ramek.h"
#include "map_service/usluga_mapy.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"
#include "registers/ui/dzialki_frame.h"
#include "registers/ui/dzialki_kontekst.h"
#include "registers/ui/teryt_idd_dlg.h"

namespace dira {

namespace {

QPlainTextEdit* strona(QTabWidget* pg, const char* tytul, const char* grupa, QWidget** miejsce = nullptr) {
  auto* s = new QWidget(pg);
  auto* gb = new QGroupBox(QString::fromUtf8(grupa), s);
  auto* m = new QPlainTextEdit(gb);
  auto* lg = new QHBoxLayout(gb);
  lg->addWidget(m, 1);
  if (miejsce) *miejsce = gb;
  auto* l = new QVBoxLayout(s);
  l->addWidget(gb);
  pg->addTab(s, QString::fromUtf8(tytul));
  return m;
}

// Empty lines are kept, so an empty box gives one empty string and not an empty list.
std::vector<std::string> linie(const QPlainTextEdit* m) {
  std::vector<std::string> out;
  for (const auto& l : m->toPlainText().split('\n')) out.push_back(l.toStdString());
  return out;
}

}  // namespace

Tuldk_id_dlg::Tuldk_id_dlg(std::shared_ptr<kontekst_rejestrow> k, std::filesystem::path teryt_dat, QWidget* parent)
    : QDialog(parent), m_k(std::move(k)), m_teryt_dat(std::move(teryt_dat)) {
  setObjectName("Tuldk_id_dlg");
  setWindowTitle("Pobierz geometrię działki");
  wybierz_z_teryt = [](QWidget* rodzic, const std::filesystem::path& plik) {
    Tteryt_idd_dlg d(plik, rodzic);
    d.exec();
    return d.ok ? d.idd : std::string();
  };
  pg_1 = new QTabWidget(this);
  QWidget* grupa = nullptr;
  mem = strona(pg_1, "Identyfikatory działek", "Identyfikator(y) działek (jeden pod drugim)", &grupa);
  mem->setObjectName("mem");
  btn_1 = new QPushButton("...", grupa);
  btn_1->setObjectName("btn_1");
  btn_1->setToolTip("Dodaj identyfikator działki przez wybranie ze słownika TERYT");
  // The cast relies on strona() having given the group box a QHBoxLayout; another layout there
  // would break it.
  static_cast<QHBoxLayout*>(grupa->layout())->addWidget(btn_1, 0, Qt::AlignTop);
  connect(btn_1, &QPushButton::clicked, this, [this] { btn_1Click(); });
  mem2 = strona(pg_1, "Współrzędne punktów", "X,Y (jeden pod drugim; oddzielone przecinkiem)");
  mem2->setObjectName("mem2");

  auto* dol = new QHBoxLayout;
  pb1 = new QProgressBar(this);
  pb1->setValue(0);
  BitBtn1 = new QPushButton("Pobierz", this);
  auto* BitBtn2 = new QPushButton("Anuluj", this);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { pobieraj(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { reject(); });
  dol->addWidget(pb1, 1);
  dol->addWidget(BitBtn1);
  dol->addWidget(BitBtn2);
  auto* l = new QVBoxLayout(this);
  l->addWidget(pg_1, 1);
  l->addLayout(dol);
  resize(520, 400);
}

void Tuldk_id_dlg::btn_1Click() {
  if (!wybierz_z_teryt) return;
  const std::string idd = wybierz_z_teryt(this, m_teryt_dat);
  if (idd.empty()) return;
  mem->appendPlainText(QString::fromStdString(idd));
}

void Tuldk_id_dlg::reject() {
  // A run stops before its next line; what it found is stored all the same.
  if (m_trwa) {
    m_przerwij = true;
    return;
  }
  QDialog::reject();
}

void Tuldk_id_dlg::pobieraj() {
  if (m_trwa || !m_k->db) return;
  const bool punkty = pg_1->currentIndex() == 1;
  zlecenie_uldk z{.adres = adres, .linie = linie(punkty ? mem2 : mem), .punkty = punkty};
  z.epsg = opcje_sesji().czytaj(opc::epsg);
  if (z.epsg.empty()) {
    // A project without a system takes the service's, PL-1992.
    z.epsg = "2180";
    // The default goes to the session's options and the open map frame as well as into the
    // request, so that all three name the same system.
    opcje_sesji().ustaw(opc::epsg, z.epsg);
    if (auto* f = m_k->mapa.frame()) f->ustaw_uklad(2180);
  }
  // The callback below pumps events, so another click could enter pobieraj again; m_trwa turns it
  // away at the top.
  m_trwa = true;
  m_przerwij = false;
  BitBtn1->setEnabled(false);
  kontekst k = session();
  k.Database = m_k->db;
  // `i` counts from 0: with n = 4 and i = 1 the bar shows 2 of 4. processEvents lets "Anuluj"
  // reach reject() before m_przerwij is read; a false result asks the run to stop.
  wynik = pobierz_dzialki_uldk(k, z, [this](int i, int n) {
    pb1->setMaximum(n);
    pb1->setValue(i + 1);
    QApplication::processEvents();
    return !m_przerwij;
  });
  m_trwa = false;
  BitBtn1->setEnabled(true);
  // ok tells only that parcels were found; id_obj and the refresh of the map and the parcel list
  // also need the run to have been saved.
  ok = !wynik.dodane.empty();
  if (wynik.zapisano && ok) {
    id_obj = wynik.dodane.front();
    m_k->mapa.odswiez_warstwe("EGB_DzialkaEwidencyjna");
    m_k->mapa.odswiez();
    if (auto* dz = m_k->ramki ? m_k->ramki->znajdz<Tdzialki_frame>("fdzialki") : nullptr) dz->load();
  }
  const std::string opis = opis_bez_dzialki(wynik);
  if (!opis.empty() && m_k->informacja) m_k->informacja(QString::fromStdString(opis));
  // An interrupted run ends here too, so the dialog's result code is "accepted" even then.
  accept();
}

}  // namespace dira
