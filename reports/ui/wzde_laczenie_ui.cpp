/*
 * Makes the change lists for merged parcels from one of two sources: a merge file chosen in the
 * window, or the archive when no file is named. The window stores the method for the areas and
 * sets ok, and the run then reads the path and the method from its widgets. The run defines the
 * tables, fills them, numbers the rows and prints, in this order, with the frame's stan_raportu
 * passed from step to step. What goes wrong is gathered in one text and shown once the cursor is
 * back.
 */
#include "reports/ui/wzde_laczenie_ui.h"

#include <QAction>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>
#include <exception>

#include "common/magazyn_opcji.h"
#include "common/ui/klepsydra.h"
#include "map_service/usluga_mapy.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"
#include "reports/opcje_wpisy.h"
#include "reports/ui/przyciski_dialogu.h"
#include "reports/ui/trap_frame.h"
#include "reports/wzde_laczenie.h"

namespace dira {

namespace {

constexpr const char* tytul = "DIRA.k5";

}  // namespace

// The base class is given the description of the merge file; only the object name and the size are
// set here.
Twzde_lacz_opis_pliku_dlg::Twzde_lacz_opis_pliku_dlg(QWidget* parent)
    : Twzde_opis_pliku_dlg(parent, &opis_pliku_laczenia()) {
  setObjectName("Twzde_lacz_opis_pliku_dlg");
  resize(640, 300);
}

Trap_wzde_laczenie_dlg::Trap_wzde_laczenie_dlg(QWidget* parent) : QDialog(parent) {
  setObjectName("Trap_wzde_laczenie_dlg");
  setWindowTitle("WZDE łączenie działek");
  // The click handler below reads this member at the time of the click, so a chooser set after
  // construction is the one that runs.
  wybierz_plik = [this] {
    return QFileDialog::getOpenFileName(this, "Otwórz", QString(), "Pliki tekstowe (*.txt);;Wszystkie pliki (*.*)");
  };
  auto* lay = new QVBoxLayout(this);
  auto* gb_1 = new QGroupBox("Obliczenie nowych powierzchni:", this);
  gb_1->setObjectName("gb_1");
  auto* l1 = new QVBoxLayout(gb_1);
  rb_suma = new QRadioButton("suma powierzchni ewidencyjnych (działek i klasoużytków)", gb_1);
  rb_suma->setObjectName("rb_suma");
  rb_rozlicz = new QRadioButton("rozliczenie matematyczne na podstawie nowej granicy połączonej działki", gb_1);
  rb_rozlicz->setObjectName("rb_rozlicz");
  l1->addWidget(rb_suma);
  l1->addWidget(rb_rozlicz);
  lay->addWidget(gb_1);
  auto* gb_2 = new QGroupBox("Plik z danymi dla stanu nowego", this);
  gb_2->setObjectName("cxGroupBox1");
  auto* l2 = new QHBoxLayout(gb_2);
  plik = new QLineEdit(gb_2);
  plik->setObjectName("plik");
  // Typing is off, so the user names a file through the chooser. A field left empty sends the run
  // to the archive.
  plik->setReadOnly(true);
  QAction* a = plik->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
  connect(a, &QAction::triggered, this, [this] {
    // A cancelled chooser gives an empty string, and the path chosen earlier then stays.
    if (const QString p = wybierz_plik(); !p.isEmpty()) plik->setText(p);
  });
  btn_1 = new QPushButton("Opis formatu pliku", gb_2);
  btn_1->setObjectName("btn_1");
  connect(btn_1, &QPushButton::clicked, this, [this] {
    Twzde_lacz_opis_pliku_dlg d(this);
    d.exec();
  });
  l2->addWidget(plik, 1);
  l2->addWidget(btn_1);
  lay->addWidget(gb_2);
  // OK goes through BitBtn1Click and not straight to accept(), because storing the method can fail
  // and must then keep the window open.
  lay->addLayout(przyciski_ok_anuluj(this, [this] { BitBtn1Click(); }, BitBtn1, BitBtn2));
  // The method tells how the mergers found in the archive (no file named) get their new
  // areas; a merge file gives them itself.
  nn = opcje_sesji().czytaj(opc::rap_wzde_lacz_pow);
  // Only a stored 1 means the settlement; every other value counts as the sum, so one of the two
  // buttons is set in any case.
  rb_suma->setChecked(nn != 1);
  rb_rozlicz->setChecked(nn == 1);
  resize(620, 200);
}

void Trap_wzde_laczenie_dlg::BitBtn1Click() {
  // The user's store on the server is written only when the choice changed.
  if (const int v = rb_suma->isChecked() ? 0 : 1; v != nn) {
    // On failure nn and ok keep their values, so pressing OK again repeats the attempt to write.
    if (const auto w = opcje_sesji().ustaw(opc::rap_wzde_lacz_pow, v); !w) {
      QMessageBox::warning(this, windowTitle(), QString::fromStdString(blad_zapisu_opcji(w)));
      return;
    }
    // From here on nn is the value in the store, against which the next choice is compared.
    nn = v;
  }
  ok = true;
  accept();
}

void dodaj_wzde_laczenie(Trap_frame& f) {
  f.dodaj_rodzaj(rodzaj_raportu::wzde_laczenie,
                 [](Trap_frame& ramka, const wywolanie_raportu& w) { rap_wzde_laczenie(ramka, w.wersja); });
}

void rap_wzde_laczenie(Trap_frame& f, int wersja) {
  usluga_mapy* m = f.mapa ? f.mapa() : nullptr;
  // The layer is required for both sources, so a run over a merge file stops here too, before the
  // window opens.
  if (!m || !m->warstwa(u"EGB_DzialkaEwidencyjna")) {
    QMessageBox::information(&f, tytul, "Brak warstwy EGB_DzialkaEwidencyjna");
    return;
  }
  std::filesystem::path plik;
  opcje_laczenia_archiwum oa;
  {
    Trap_wzde_laczenie_dlg dlg(&f);
    dlg.exec();
    if (!dlg.ok) return;
    plik = dlg.plik->text().toStdString();
    // Reaches zbierz_polaczone only: with a merge file the chosen method is stored but does not
    // change the lists.
    oa.rozlicz = dlg.rb_rozlicz->isChecked();
  }
  // Zero or less counts as not set and leaves oa.epsg at its default; 2180 becomes the text
  // "2180".
  if (const int e = opcje_sesji().czytaj_liczbe(opc::epsg); e > 0) oa.epsg = std::to_string(e);
  klepsydra_przelaczana kursor;
  kursor.wlacz();
  QString blad;
  try {
    kontekst& k = f.kontekst_biegu();
    stan_raportu& s = f.stan();
    // Comes before either source is read, as both calls below are handed this same s.
    definiuj_tabele_laczenia(s);
    const auto n = plik.empty() ? zbierz_polaczone(k, s, oa) : wczytaj_plik_laczenia(k, plik, s);
    if (!n) {
      blad = QString::fromStdString(n.error());
    } else {
      // The rows must be in place before they are numbered, and numbered before they are printed.
      numeruj_lp(s, wersja);
      drukuj_wykazy_laczenia(s, wersja, [&f](kit::report::prepared_document& d) { return f.przygotuj(d); },
                             f.dokument_raportu());
      f.pokaz_dokument();
    }
  } catch (const std::exception& e) {
    blad = QString::fromUtf8(e.what());
  }
  // Runs after a caught exception as well, so the message does not appear under the hourglass.
  kursor.wylacz();
  if (!blad.isEmpty()) QMessageBox::warning(&f, tytul, blad);
}

}  // namespace dira
