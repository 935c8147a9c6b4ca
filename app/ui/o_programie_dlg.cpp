#include "app/ui/o_programie_dlg.h"

#include <QDesktopServices>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/o_programie.h"
#include "app/ui/aktualizacja_dlg.h"
#include "app/ui/polecenia_powloki.h"
#include "app/ui/tmainfrm.h"
#include "common/katalogi.h"
#include "common/session.h"

namespace dira {

Tabout_dlg::Tabout_dlg(const std::string& strona, bool mini, int wersja_dostepna, QWidget* parent) : QDialog(parent) {
  setObjectName("Tabout_dlg");
  setWindowTitle("O programie");
  auto* l = new QVBoxLayout(this);
  auto* nazwa = new QLabel("Dira.k5", this);
  QFont f = nazwa->font();
  f.setPointSizeF(f.pointSizeF() * 1.8);
  f.setBold(true);
  nazwa->setFont(f);
  l->addWidget(nazwa);
  const auto t = o_programie(wersja_glowna(), mini, datacomp, strona, wersja_dostepna);
  lb_1 = new QLabel(QString::fromStdString(t.lb_1), this);
  lb_1->setObjectName("lb_1");
  lb_1->setTextInteractionFlags(Qt::TextSelectableByMouse);
  l->addWidget(lb_1);
  l->addStretch(1);
  auto* dol = new QHBoxLayout;
  cxButton1 = new QPushButton(QString::fromUtf8("Nowości"), this);
  const std::string nowosci = adres_nowosci(strona);
  cxButton1->setEnabled(!nowosci.empty());
  connect(cxButton1, &QPushButton::clicked, this,
          [nowosci] { QDesktopServices::openUrl(QUrl(QString::fromStdString(nowosci))); });
  btn_akt = new QPushButton("Aktualizuj program", this);
  btn_akt->setObjectName("btn_akt");
  btn_akt->setVisible(t.aktualizacja);
  BitBtn2 = new QPushButton("Zamknij", this);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  dol->addWidget(cxButton1);
  dol->addStretch(1);
  dol->addWidget(btn_akt);
  dol->addWidget(BitBtn2);
  l->addLayout(dol);
  resize(420, 220);
}

void dodaj_o_programie(Tmainfrm& okno, QMenuBar* pasek) {
  if (auto* pomoc = pasek->findChild<QMenu*>("mnu_pomoc"))
    pomoc->addAction("O programie", &okno, [&okno] {
           Tabout_dlg d(okno.ustawienia().strona, okno.ustawienia().wersja_mini, session().wersja_dostepna, &okno);
           QObject::connect(d.btn_akt, &QPushButton::clicked, &d, [&okno, &d] {
             // The box closes only itself, whatever came of the update.
             pobierz_i_instaluj(false, okno.dir_user(), session().wersja_rcn, okno.ustawienia().wersja_mini,
                                okno.ustawienia().strona, uslugi_aktualizacji_programu(&d), &d);
             d.accept();
           });
           d.exec();
         })
        ->setObjectName("mnu_o_programie");
}

}  // namespace dira
