/*
 * Runs the conversion of a 2015 GML file to the 2021 format from a dialog, with dira::konwertuj
 * working on a std::thread. Progress and the end of the run come back to the GUI thread as queued
 * calls. A joinable m_watek is the mark of a run in progress, from its start until po_konwersji
 * joins it. With mapak5 set the window starts the run by itself when shown and closes when it is
 * over; otherwise the user starts it with the button.
 */
#include "gml/ui/tgml1521mainfrm.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "common/katalogi.h"
#include "kit/memtable/table.h"
#include "model/xsd_schema.h"

namespace {

std::filesystem::path sciezka_z(const QString& s) { return std::filesystem::path(s.toStdString()); }

}  // namespace

// m_tabele keeps either the tables or the error of loading them; the error is shown only when a
// conversion is started. An empty path means the program's own data folder.
Tgml1521mainfrm::Tgml1521mainfrm(QWidget* parent, const QString& sciezka)
    : QDialog(parent),
      m_tabele(dira::tabele_konwersji::zaladuj(sciezka.isEmpty() ? std::filesystem::path(dira::dir_dane)
                                                                 : sciezka_z(sciezka))) {
  setWindowTitle("GML");
  auto* uklad = new QVBoxLayout(this);

  pnl1 = new QWidget(this);
  auto* siatka = new QGridLayout(pnl1);
  ed_gml = new QLineEdit(pnl1);
  ed_gml_wy = new QLineEdit(pnl1);
  m_btn2 = new QPushButton("Konwertuj", pnl1);
  siatka->addWidget(new QLabel("Plik GML wejściowy:", pnl1), 0, 0);
  siatka->addWidget(ed_gml, 0, 1);
  siatka->addWidget(new QLabel("Plik GML wyjściowy:", pnl1), 1, 0);
  siatka->addWidget(ed_gml_wy, 1, 1);
  siatka->addWidget(m_btn2, 2, 1, Qt::AlignRight);
  uklad->addWidget(pnl1);

  m_pnl2 = new QWidget(this);
  auto* uklad2 = new QVBoxLayout(m_pnl2);
  m_etykieta = new QLabel("Konwersja obiektów 2015 do formatu 2021 ...", m_pnl2);
  m_postep = new QProgressBar(m_pnl2);
  // The worker's progress number is put on the bar unscaled, against this fixed range.
  m_postep->setRange(0, 1000);
  m_anuluj = new QPushButton("Anuluj", m_pnl2);
  uklad2->addWidget(m_etykieta);
  uklad2->addWidget(m_postep);
  uklad2->addWidget(m_anuluj, 0, Qt::AlignRight);
  uklad->addWidget(m_pnl2);
  m_pnl2->hide();

  m_timer1 = new QTimer(this);
  // Fires once, 50 ms after the window is shown, so showEvent can return before the conversion
  // begins.
  m_timer1->setSingleShot(true);
  m_timer1->setInterval(50);
  connect(m_timer1, &QTimer::timeout, this, &Tgml1521mainfrm::timer1Timer);
  connect(m_btn2, &QPushButton::clicked, this, &Tgml1521mainfrm::btn2Click);
  // Only raises the flag; the run ends after a progress call has returned false to konwertuj.
  connect(m_anuluj, &QPushButton::clicked, this, [this] { m_przerwij = true; });

  pokaz_komunikat = [this](bool ostrzezenie, const QString& tekst) {
    if (ostrzezenie) {
      QMessageBox::warning(this, windowTitle(), tekst);
    } else {
      QMessageBox::information(this, windowTitle(), tekst);
    }
  };
}

Tgml1521mainfrm::~Tgml1521mainfrm() {
  // The worker uses the members, and destroying a std::thread that is still joinable terminates
  // the program.
  m_przerwij = true;
  if (m_watek.joinable()) m_watek.join();
}

void Tgml1521mainfrm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Puts the middle of the window on the middle of the free screen area. For a centre of (960,
  // 520) and a 400 by 200 window, whose own centre is (199, 99), the corner goes to (761, 421).
  if (const QScreen* ekran = screen()) move(ekran->availableGeometry().center() - rect().center());
  if (!mapak5) return;
  m_pnl2->show();
  setWindowTitle("Konwersja GML ...");
  m_timer1->start();
}

void Tgml1521mainfrm::reject() {
  // Closing while converting stops the run; the window closes when the worker has ended.
  if (m_watek.joinable()) {
    // po_konwersji finds this flag after the join and closes the window with accept.
    m_przerwij = true;
    return;
  }
  QDialog::reject();
}

void Tgml1521mainfrm::timer1Timer() {
  const QStringList argumenty = QCoreApplication::arguments();
  // This first argument on the command line suppresses the automatic start.
  if (argumenty.size() > 1 && argumenty[1] == "quoral") return;
  btn2Click();
}

void Tgml1521mainfrm::btn2Click() {
  // Also covers the gap between the worker's end and the queued po_konwersji, when the result has
  // not been taken yet.
  if (m_watek.joinable()) return;
  if (!m_tabele) {
    pokaz_komunikat(true, QString::fromStdString(m_tabele.error().text));
    // Called although no thread ran, so that zakonczono is still emitted and a mapak5 window still
    // closes.
    po_konwersji();
    return;
  }
  m_pnl2->show();
  m_btn2->setEnabled(false);
  m_postep->setValue(0);
  m_przerwij = false;
  {
    kit::mem::table txsd;
    dira::wczytaj_all_xsd(txsd, dira::dir_user, dira::foldery_xsd());
    m_schemat = dira::schemat_zapisu::z_txsd(txsd);
  }
  dira::opcje_konwersji opcje{sciezka_z(ed_gml->text()), sciezka_z(ed_gml_wy->text()), sciezka_z(sciezka_tmp),
                              link_urn, !mapak5};
  // Points to a member because the worker uses it after this method has returned; without schemas
  // the field keeps its default.
  if (!m_schemat.pusty()) opcje.schemat = &m_schemat;
  // The options are captured by copy, as the local object is gone once the click handler returns.
  m_watek = std::thread([this, opcje] {
    const auto postep = [this](int64_t zrobione, int64_t) {
      QMetaObject::invokeMethod(m_postep, [bar = m_postep, zrobione] { bar->setValue(static_cast<int>(zrobione)); },
                                Qt::QueuedConnection);
      return !m_przerwij.load();
    };
    m_wynik_watku = dira::konwertuj(opcje, *m_tabele, postep);
    // Queued after the result is stored, so po_konwersji runs on the GUI thread and finds it
    // there.
    QMetaObject::invokeMethod(this, &Tgml1521mainfrm::po_konwersji, Qt::QueuedConnection);
  });
}

void Tgml1521mainfrm::po_konwersji() {
  // Joining comes first: it guarantees that the worker has finished writing the result, and it
  // lets btn2Click start another run.
  if (m_watek.joinable()) m_watek.join();
  m_btn2->setEnabled(true);
  if (m_wynik_watku) {
    m_raport = std::move(m_wynik_watku);
    m_wynik_watku.reset();
    // The value from the report replaces the member, so the next run starts with it.
    link_urn = m_raport->link_urn;
    pokaz_wynik(*m_raport);
  }
  Q_EMIT zakonczono();
  if (mapak5 || m_przerwij) QDialog::accept();
}

void Tgml1521mainfrm::pokaz_wynik(const dira::raport_konwersji& r) {
  using dira::wynik_konwersji;
  switch (r.wynik) {
    case wynik_konwersji::skonwertowano:
      // What the schemas could not take is not in the copy: the user is told.
      if (r.zapis.pominiete_obiekty > 0) {
        QStringList lista;
        for (const auto& u : r.zapis.uwagi)
          if (u.obiekt_pominiety)
            lista << QString::fromStdString(u.klasa + " " + u.gml_id + ": " + (u.element.empty() ? "" : u.element));
        // At most 20 objects are listed, and "..." follows when there are more; the count in the
        // first line covers them all.
        pokaz_komunikat(false, QString("Pominięto obiekty, których nie przyjąłby schemat GML: %1.\n")
                                       .arg(r.zapis.pominiete_obiekty) +
                                   lista.mid(0, 20).join("\n") + (lista.size() > 20 ? "\n..." : ""));
      }
      if (!mapak5) {
        // Minutes, seconds and milliseconds: 83456 ms gives 1, 83 % 60 = 23 and 456, shown as
        // 01:23.456.
        setWindowTitle(windowTitle() + QString("  Zapis: %1:%2.%3")
                                           .arg(r.czas_zapisu.count() / 60000, 2, 10, QChar('0'))
                                           .arg(r.czas_zapisu.count() / 1000 % 60, 2, 10, QChar('0'))
                                           .arg(r.czas_zapisu.count() % 1000, 3, 10, QChar('0')));
      }
      return;
    // The user asked for the stop, so no message is needed.
    case wynik_konwersji::przerwano: return;
    case wynik_konwersji::brak_pliku_gml: pokaz_komunikat(false, "Brak pliku GML"); return;
    case wynik_konwersji::brak_katalogu: pokaz_komunikat(false, "Brak katalogu docelowego"); return;
    // The input itself as the output is refused like an output held by another program.
    case wynik_konwersji::wyjscie_zajete:
    case wynik_konwersji::wyjscie_to_wejscie:
      pokaz_komunikat(false, "Plik wyjściowy istnieje i brak do niego dostępu.");
      return;
    case wynik_konwersji::brak_dostepu_do_bazy:
      pokaz_komunikat(true, "Brak dostępu do pliku \"" + QString::fromStdString(r.file_db.string()) + "\"");
      return;
    case wynik_konwersji::blad: pokaz_komunikat(true, QString::fromStdString(r.szczegoly)); return;
  }
}
