#include "gml/ui/tgml_read_dlg.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "gml/import_etykiety.h"
#include "kit/db/store.h"
#include "model/project_model.h"

namespace dira {

Tgml_read_dlg::Tgml_read_dlg(QWidget* parent, int zadanie) : QDialog(parent), m_zadanie(zadanie) {
  setWindowTitle("GML");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(true);
  resize(419, 114);
  lb1 = new QLabel(this);
  lb1->setWordWrap(true);
  pb1 = new QProgressBar(this);
  m_linki = new QPlainTextEdit(this);
  m_linki->setReadOnly(true);
  m_linki->setLineWrapMode(QPlainTextEdit::NoWrap);
  m_linki->setVisible(false);
  m_przerwij = new QPushButton("Przerwij", this);
  BitBtn2 = new QPushButton("Zamknij", this);
  BitBtn2->setVisible(false);
  auto* przyciski = new QHBoxLayout;
  przyciski->addStretch();
  przyciski->addWidget(m_przerwij);
  przyciski->addWidget(BitBtn2);
  auto* l = new QVBoxLayout(this);
  l->addWidget(lb1);
  l->addWidget(pb1);
  l->addWidget(m_linki, 1);
  l->addLayout(przyciski);
  connect(m_przerwij, &QPushButton::clicked, this, [this] {
    m_stop = true;
    m_przerwij->setEnabled(false);
  });
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::accept);
}

Tgml_read_dlg::~Tgml_read_dlg() {
  if (m_watek) {
    m_stop = true;
    m_watek->wait();
  }
}

void Tgml_read_dlg::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (m_zadanie == 1 || m_trwa || m_watek) return;
  QTimer::singleShot(100, this, [this] { start(); });
}

bool Tgml_read_dlg::zapytaj_o_usuniecie(int ile) {
  bool tak = false;
  QMetaObject::invokeMethod(
      this,
      [&] {
        tak = QMessageBox::question(this, "Import różnicowy",
                                    QString("Plik nie zawiera żadnego z obiektów projektu. Jego wczytanie usunie %1 "
                                            "obiektów projektu. Czy kontynuować?")
                                        .arg(ile),
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
      },
      Qt::BlockingQueuedConnection);
  return tak;
}

void Tgml_read_dlg::start() {
  m_trwa = true;
  m_watek = QThread::create([this] {
    zdarzenia_importu z;
    z.krok = [this](const std::string& t) {
      QMetaObject::invokeMethod(this, [this, t] { lb1->setText(QString::fromStdString(t)); }, Qt::QueuedConnection);
    };
    z.postep = [this](int pozycja, int maks) {
      QMetaObject::invokeMethod(
          this,
          [this, pozycja, maks] {
            pb1->setMaximum(maks);
            pb1->setValue(pozycja);
          },
          Qt::QueuedConnection);
    };
    z.przerwij = [this] { return m_stop.load(); };
    z.potwierdz_usuniecie = [this](int ile) { return zapytaj_o_usuniecie(ile); };
    // The admin reads how long the labelling took in this window, which waits for them at the
    // end; the main window's title is the project's.
    if (admin)
      z.etykiety = [this](int ile, std::chrono::milliseconds czas) {
        const QString t = QString::fromStdString(tytul_etykietowania(ile, czas));
        QMetaObject::invokeMethod(this, [this, t] { m_czas_etykiet = t; }, Qt::QueuedConnection);
      };
    // The worker's own connection: a connection stays on the thread that opened it.
    kit::db::open_options o;
    o.cache_kib = 40000;
    auto db = kit::db::store::open(projekt, model_projektu(), o);
    if (!db) {
      m_wynik = {};
      m_wynik.blad = blad_importu::zapis;
      m_wynik.komunikat = "Nie można otworzyć projektu: " + db.error().text;
      m_wynik.tekst_konca = m_wynik.komunikat;
    } else {
      m_wynik = czytaj_gml(**db, file_name, ustawienia, z);
    }
  });
  connect(m_watek, &QThread::finished, this, [this] { koniec(); });
  m_watek->start();
}

void Tgml_read_dlg::koniec() {
  m_trwa = false;
  m_watek->deleteLater();
  m_watek = nullptr;
  // The end text says what went wrong, once: the window stays open on it until "Zamknij".
  lb1->setText(QString::fromStdString(m_wynik.tekst_konca) +
               (admin && !m_czas_etykiet.isEmpty() ? "\n" + m_czas_etykiet : QString()));
  m_przerwij->setVisible(false);
  BitBtn2->setVisible(true);
  // A long end text wraps: the window grows to show every line of it.
  if (QLayout* uklad = layout(); uklad && uklad->hasHeightForWidth()) {
    uklad->activate();
    if (const int h = uklad->totalHeightForWidth(width()); h > height()) resize(width(), h);
  }
  if (w_serii) {
    QTimer::singleShot(50, this, &QDialog::accept);
    return;
  }
  if (!m_wynik.ok) return;
  if (!m_wynik.linki_nierozwiazane.empty()) {
    // The user reads which references found no object before the window closes.
    QStringList linie;
    for (const auto& l : m_wynik.linki_nierozwiazane) linie << QString::fromStdString(opis_linku(l));
    m_linki->setPlainText(linie.join('\n'));
    m_linki->setVisible(true);
    // Grown for the list, the window stays on its screen: it grew rightwards from where it stood.
    const QRect ekran = screen() ? screen()->availableGeometry() : QRect(0, 0, 1150, 360);
    const QSize ramka = frameGeometry().size() - size();
    resize(std::min(std::max(width(), 1150), ekran.width() - ramka.width()),
           std::min(std::max(height(), 360), ekran.height() - ramka.height()));
    const QRect r = frameGeometry();
    move(std::clamp(r.left(), ekran.left(), ekran.right() + 1 - r.width()),
         std::clamp(r.top(), ekran.top(), ekran.bottom() + 1 - r.height()));
    return;
  }
  if (!admin) QTimer::singleShot(50, this, &QDialog::accept);
}

QString Tgml_read_dlg::linki() const { return m_linki->isVisibleTo(this) ? m_linki->toPlainText() : QString(); }

QString Tgml_read_dlg::tekst() const { return lb1->text(); }
bool Tgml_read_dlg::zakonczony() const { return !m_trwa && BitBtn2->isVisibleTo(this); }

void Tgml_read_dlg::closeEvent(QCloseEvent* e) {
  if (m_trwa) {
    e->ignore();
    return;
  }
  QDialog::closeEvent(e);
}

void Tgml_read_dlg::reject() {
  if (!m_trwa) QDialog::reject();
}

}  // namespace dira
