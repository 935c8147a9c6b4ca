/*
 * Builds the P-Nar export dialog, restores the last choices and carries out the export
 * synchronously when OK is pressed. eksportuj first settles the target, either a name registered
 * with the exchange box or a path the user picks, then writes the file with the map locked, and
 * last delivers it. The steps depend on that order, since registration supplies the file name and
 * the upload needs the finished file. The services in m_u feed every stage, and several have
 * built-in fallbacks when unset. Choices are stored in done, so cancelling keeps them too.
 */
#include "exchange/ui/pnar_dlg.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "common/opcje_wpisy.h"
#include "common/ui/klepsydra.h"
#include "common/ui/tpnar_dod_dlg.h"
#include "common/urzadzenia_pnar.h"
#include "exchange/opcje_wpisy.h"
#include "exchange/pnar_plik.h"
#include "exchange/pnar_skrzynka.h"
#include "exchange/ui/transfer_dlg.h"
#include "map_service/usluga_mapy.h"
#include "model/opcje_wpisy.h"

namespace dira {

namespace {

/// The map held still for the run and given back whatever way the run ends.
struct mapa_wstrzymana {
  // Not owned and may be null; both the constructor and the destructor test it, so a null map
  // makes the guard do nothing.
  usluga_mapy* m;
  explicit mapa_wstrzymana(usluga_mapy* mapa) : m(mapa) {
    if (!m) return;
    m->zatrzymaj_rysowanie();
    // Pairs with odblokuj in the destructor, which also runs when an exception leaves the scope.
    m->zablokuj();
  }
  ~mapa_wstrzymana() {
    if (m) m->odblokuj();
  }
  // A copy would call odblokuj a second time for a single zablokuj, so copying is disabled.
  mapa_wstrzymana(const mapa_wstrzymana&) = delete;
  mapa_wstrzymana& operator=(const mapa_wstrzymana&) = delete;
};

// The parent matters beyond ownership: Qt makes radio buttons exclusive among siblings, so the
// delivery and points choices stay independent because they sit in different group boxes.
QRadioButton* radio(const QString& t, QWidget* p, const char* nazwa) {
  auto* r = new QRadioButton(t, p);
  r->setObjectName(QString::fromLatin1(nazwa));
  return r;
}

}  // namespace

Tpnar_info_dlg::Tpnar_info_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Opis"));
  auto* l = new QVBoxLayout(this);
  auto* memo = new QPlainTextEdit(this);
  memo->setReadOnly(true);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo->setPlainText(QStringLiteral(
      "Identyfikator urządzenia można odczytać w aplikacji P-Nar v2 na system Android. \n"
      "Wyświetlany on jest po wybraniu z menu opcji \"O programie\" \n"
      "\n"
      "Wysłany plik można wczytać do P-Nar w opcji menu \"Wczytaj z serwera P-Nar\".\n"
      "Plik na serwerze P-Nar przechowywany jest 24 godziny."));
  memo->setMinimumSize(560, 130);
  l->addWidget(memo);
  auto* zamknij = new QPushButton(QStringLiteral("Zamknij"), this);
  connect(zamknij, &QPushButton::clicked, this, &QDialog::accept);
  l->addWidget(zamknij, 0, Qt::AlignRight);
}

// The argument is moved into m_u before the body runs, so everything below must read m_u and not
// u.
Tpnar_dlg::Tpnar_dlg(uslugi_pnar u, QWidget* parent) : QDialog(parent), m_u(std::move(u)) {
  setWindowTitle(QStringLiteral("Eksport mapy do aplikacji P-Nar v2"));
  auto* l = new QVBoxLayout(this);
  auto* wysylka = new QGroupBox(this);
  auto* lw = new QVBoxLayout(wysylka);
  rb_1 = radio(QStringLiteral("wyślij na serwer P-Nar"), wysylka, "rb_1");
  rb_2 = radio(QStringLiteral("zapisz do pliku i wyślij na urządzenie przez WiFi"), wysylka, "rb_2");
  rb_3 = radio(QStringLiteral("zapisz do pliku"), wysylka, "rb_3");
  // The default that stays when there are no options or the stored number is outside 1 to 3.
  rb_1->setChecked(true);
  for (auto* r : {rb_1, rb_2, rb_3}) lw->addWidget(r);
  l->addWidget(wysylka);

  auto* f = new QFormLayout;
  auto* wiersz_id = new QHBoxLayout;
  urzadzenia = new wybor_urzadzenia(m_u.r.wykonaj, this);
  wiersz_id->addWidget(urzadzenia, 1);
  btn_info = new QToolButton(this);
  btn_info->setObjectName(QStringLiteral("btn_info"));
  btn_info->setText(QStringLiteral("?"));
  btn_info->setToolTip(QStringLiteral("Opis"));
  wiersz_id->addWidget(btn_info);
  f->addRow(QStringLiteral("Id. urządzenia:"), wiersz_id);
  ed_proj = new QLineEdit(this);
  ed_proj->setObjectName(QStringLiteral("ed_proj"));
  f->addRow(QStringLiteral("Nazwa projektu:"), ed_proj);
  l->addLayout(f);

  auto* punkty = new QGroupBox(QStringLiteral("Eksport punktów:"), this);
  auto* lp = new QHBoxLayout(punkty);
  rb_p_all = radio(QStringLiteral("wszystkie"), punkty, "rb_p_all");
  rb_p_zaz = radio(QStringLiteral("zaznaczone"), punkty, "rb_p_zaz");
  rb_p_brak = radio(QStringLiteral("brak"), punkty, "rb_p_brak");
  rb_p_all->setChecked(true);
  for (auto* r : {rb_p_all, rb_p_zaz, rb_p_brak}) lp->addWidget(r);
  l->addWidget(punkty);

  lb1 = new QLabel(this);
  pb1 = new QProgressBar(this);
  pb1->setValue(0);
  l->addWidget(lb1);
  l->addWidget(pb1);

  auto* przyciski = new QHBoxLayout;
  btn_1 = new QPushButton(QStringLiteral("P-Nar w sklepie Play"), this);
  BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
  BitBtn2 = new QPushButton(QStringLiteral("Anuluj"), this);
  przyciski->addWidget(btn_1);
  przyciski->addStretch();
  przyciski->addWidget(BitBtn1);
  przyciski->addWidget(BitBtn2);
  l->addLayout(przyciski);

  connect(btn_info, &QToolButton::clicked, this, [this] {
    Tpnar_info_dlg d(this);
    // d lives on the stack, so wykonaj has to be finished with the dialog by the time it returns.
    if (m_u.r.wykonaj) m_u.r.wykonaj(d);
    else d.exec();
  });
  connect(btn_1, &QPushButton::clicked, this,
          [] { QDesktopServices::openUrl(QUrl(QString::fromLatin1(strona_sklepu_pnar.data()))); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] {
    // Runs while the dialog is still open, so the label and the progress bar stay visible; accept
    // then reaches done, which stores the choices.
    eksportuj();
    ok = true;
    accept();
  });
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

  // The user's choices as last closed.
  if (m_u.opcje) {
    urzadzenia->ustaw(czytaj_urzadzenia(*m_u.opcje, opc::pnar_id));
    const int typ = m_u.opcje->czytaj(opc::pnar_typ);
    // The numbers are those done writes: 2 checks rb_2, while 0 or 4 leaves the default checked.
    if (typ >= 1 && typ <= 3) (typ == 1 ? rb_1 : typ == 2 ? rb_2 : rb_3)->setChecked(true);
    const int pkt = m_u.opcje->czytaj(opc::pnar_pkt);
    if (pkt >= 1 && pkt <= 3) (pkt == 1 ? rb_p_all : pkt == 2 ? rb_p_zaz : rb_p_brak)->setChecked(true);
  }
  // The proposed name is the project file's name without folder and extension: "dane/wola.abc"
  // gives "wola".
  ed_proj->setText(QString::fromStdString(m_u.plik_projektu.stem().string()));
}

Tpnar_dlg::~Tpnar_dlg() = default;

void Tpnar_dlg::informacja(const QString& t) {
  if (m_u.r.informacja) m_u.r.informacja(t);
  else QMessageBox::information(this, windowTitle(), t);
}

// Without a callback the text is dropped; unlike informacja there is no message box to fall back
// on.
void Tpnar_dlg::toast(const QString& t) {
  if (m_u.r.toast) m_u.r.toast(t);
}

// An empty result means cancelled, whichever way the path was asked for, and eksportuj stops on
// it.
QString Tpnar_dlg::plik_zapisu(const QString& nazwa) {
  if (m_u.plik_zapisu) return m_u.plik_zapisu(nazwa);
  QFileDialog d(this, {}, QString::fromStdString(m_u.plik_projektu.parent_path().string()),
                QStringLiteral("Pliki P-Nar (*.pnar)"));
  d.setAcceptMode(QFileDialog::AcceptSave);
  // Added by the file dialog when the user types a name without an extension: "mapa" becomes
  // "mapa.pnar".
  d.setDefaultSuffix(QStringLiteral("pnar"));
  d.selectFile(nazwa);
  return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().front() : QString();
}

// accept, reject and closing the window all pass through here, so this one override catches every
// way out. The widgets must still exist, hence the options are read before the base call.
void Tpnar_dlg::done(int r) {
  if (m_u.opcje) {
    zapisz_urzadzenia(*m_u.opcje, opc::pnar_id, urzadzenia->lista());
    m_u.opcje->ustaw(opc::pnar_typ, rb_1->isChecked() ? 1 : rb_2->isChecked() ? 2 : 3);
    m_u.opcje->ustaw(opc::pnar_pkt, rb_p_all->isChecked() ? 1 : rb_p_zaz->isChecked() ? 2 : 3);
  }
  QDialog::done(r);
}

void Tpnar_dlg::eksportuj() {
  if (!m_u.projekt || !m_u.mapa) return;
  // Worked out for each kind of delivery, but used only for the exchange box: once to register the
  // name and once to announce the file.
  const std::string id = id_urzadzenia_wysylki(urzadzenia->tekst().toStdString());
  skrzynka_pnar skrzynka;
  skrzynka.czas = m_u.czas_skrzynki;
  if (m_u.opcje) skrzynka.adres = std::string(m_u.opcje->czytaj(opc::pnar_wymiana));
  // Makes a non-empty address end with a slash so that paths can be appended; an empty one stays
  // empty, and testing that first keeps back() valid.
  if (!skrzynka.adres.empty() && skrzynka.adres.back() != '/') skrzynka.adres += '/';
  std::string nazwa;
  std::filesystem::path plik;
  if (rb_1->isChecked()) {
    if (urzadzenia->tekst().isEmpty()) return informacja(msg_pnar_bez_id);
    wynik_rejestracji w;
    {
      klepsydra k;
      w = rejestruj_nazwe(skrzynka, id, ed_proj->text().toStdString());
    }
    if (w.stan == stan_wymiany::brak_polaczenia) return informacja(msg_pnar_komunikacja);
    if (w.stan == stan_wymiany::odmowa) return informacja(msg_pnar_odmowa);
    if (w.stan != stan_wymiany::ok) return;
    // The name returned by the registration, not the typed one, decides the local file and is
    // later passed to oglos_plik.
    nazwa = w.nazwa;
    plik = plik_skrzynki(m_u.dir_user, nazwa);
  } else {
    // A project name "Wola" is proposed as "Wola.pnar".
    const QString wybrany = plik_zapisu(ed_proj->text() + QStringLiteral(".pnar"));
    if (wybrany.isEmpty()) return;
    plik = wybrany.toStdString();
  }

  opcje_pnar o;
  if (m_u.opcje) {
    o.teryt = m_u.opcje->czytaj(opc::teryt);
    o.powiat = m_u.opcje->czytaj(opc::powiat);
    o.gmina = m_u.opcje->czytaj(opc::gmina);
    o.obreb = m_u.opcje->czytaj(opc::obreb);
    o.epsg = m_u.opcje->czytaj_liczbe(opc::epsg);
  }
  o.punkty = rb_p_all->isChecked() ? punkty_pnar::wszystkie : rb_p_zaz->isChecked() ? punkty_pnar::zaznaczone : punkty_pnar::brak;
  // The selection is asked for only when it is needed, at the moment of export, so it reflects the
  // list as it is now.
  if (o.punkty == punkty_pnar::zaznaczone && m_u.zaznaczone_punkty) o.zaznaczone_punkty = m_u.zaznaczone_punkty();
  wynik_pnar w;
  {
    // The guard's block covers just the writing; the map is unlocked again before an error message
    // or the delivery.
    mapa_wstrzymana wstrzymana(m_u.mapa);
    klepsydra k;
    postep_pnar p;
    // The export occupies this thread, so the event loop does not get to paint; repaint draws the
    // new text at once.
    p.etykieta = [this](const QString& t) {
      lb1->setText(t);
      lb1->repaint();
    };
    p.pasek = [this](int poz, int maks) {
      // The maximum is kept at 1 or more because a range of 0 to 0 turns a QProgressBar into a
      // busy indicator. The value is capped to it: poz 120 with maks 100 shows 100, and poz 5 with
      // maks 0 shows 1 of 1.
      pb1->setMaximum(std::max(maks, 1));
      pb1->setValue(std::min(poz, pb1->maximum()));
      pb1->repaint();
    };
    w = zapisz_pnar(plik, *m_u.projekt, *m_u.mapa, o, p);
  }
  // Any error returns here, so nothing is sent or announced unless the file was written.
  switch (w.blad) {
    case blad_pnar::brak: break;
    case blad_pnar::uklad: return informacja(msg_pnar_uklad);
    case blad_pnar::transformacja: return informacja(msg_pnar_transformacja);
    case blad_pnar::zapis:
      return informacja(QStringLiteral("Nie mogę zapisać pliku ") + QString::fromStdString(plik.string()) +
                        QStringLiteral(": ") + QString::fromStdString(w.tekst));
  }

  if (rb_1->isChecked()) {
    bool wyslany = false;
    {
      klepsydra k;
      wyslany = wyslij_plik(skrzynka, plik);
    }
    // Leaves before the announcement and the removal, so the device is not told of a file that did
    // not arrive, and the local file stays in dir_user.
    if (!wyslany) return toast(msg_pnar_blad_wysylania);
    oglos_plik(skrzynka, id, nazwa);
    toast(msg_pnar_wyslany);
    std::error_code ec;
    // The local copy served only the upload. The error_code overload keeps a failed removal from
    // throwing after the user has been told of success.
    std::filesystem::remove(plik, ec);
  } else if (rb_2->isChecked()) {
    toast(msg_pnar_zapisany(plik));
    if (m_u.transfer) m_u.transfer(plik);
    else {
      Ttransfer_dlg d(m_u.dir_user, this);
      d.filename = plik;
      d.exec();
    }
  } else {
    toast(msg_pnar_zapisany(plik));
  }
}

}  // namespace dira
