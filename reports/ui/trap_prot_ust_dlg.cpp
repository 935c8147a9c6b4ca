/*
 * Edits the options shared by two printouts, a boundary-setting protocol and a list of persons,
 * and stores them on "OK". The constructor sets default hooks, builds the controls, loads the
 * passed options and uses `zest` to enable the check boxes that suit the printout. opcje() reads
 * the controls back, and BitBtn1Click() closes the dialog once `zapisz` has returned no message.
 * Hooks assigned before the constructor has finished would be overwritten, so callers set theirs
 * afterwards.
 */
#include "reports/ui/trap_prot_ust_dlg.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include "common/session.h"
#include "kit/civil.h"
#include "reports/ui/naglowek_protokolu_ui.h"
#include "reports/ui/przyciski_dialogu.h"
#include "model/opcje.h"

namespace dira {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

Trap_prot_ust_dlg::Trap_prot_ust_dlg(const opcje_prot_ust& o, bool zest, const QString& nr_dz, QWidget* parent)
    : QDialog(parent) {
  setObjectName("Trap_prot_ust_dlg");
  setWindowTitle("Raport");
  // Runs at "OK", so it uses the session's stores and user as they are at that moment.
  zapisz = [](const opcje_prot_ust& x) { return zapisz_opcje_prot_ust(opcje_sesji(), session().akt_user_id, x); };
  ostrzezenie = [this](const QString& t) { QMessageBox::warning(this, windowTitle(), t, QMessageBox::Ok); };
  wybierz_plik = [this](const QString& start) {
    QFileDialog d(this, "Otwórz", start.isEmpty() ? QString() : QFileInfo(start).path(),
                  "Pliki tekstowe (*.txt);;Wszystkie pliki (*.*)");
    d.setDefaultSuffix("txt");
    d.setFileMode(QFileDialog::ExistingFile);
    // Both a cancelled dialog and an empty selection come back as an empty string, which
    // plikPropertiesButtonClick() ignores.
    return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().front() : QString();
  };

  auto* lay = new QVBoxLayout(this);
  // --- Zakres ---
  auto* zakres = new QGroupBox("Zakres", this);
  auto* zl = new QVBoxLayout(zakres);
  // Goes into the captions of scopes 1 and 2 in place of " nr ": parcel 5/2 gives `działki "5/2" -
  // działki`, and an empty number leaves one space between the words.
  const QString nr = nr_dz.isEmpty() ? QString(" ") : " \"" + nr_dz + "\" ";
  // Only creates the button and leaves its placing to the caller, because rb_5 shares a row with
  // "Punkty ..." and rb_6 stands below that row. The common parent `zakres` makes the six
  // exclusive wherever they are laid out.
  auto radio = [&](const char* nazwa, QString tekst) {
    auto* r = new QRadioButton(tekst.replace(" nr ", nr), zakres);
    r->setObjectName(nazwa);
    return r;
  };
  rb_1 = radio("rb_1", "protokół dla działki nr - jako działki sąsiednie przyjmij działki zaznaczone na liście działek");
  rb_2 = radio("rb_2", "protokół dla działki nr - działki sąsiednie wyznacz z mapy");
  rb_3 = radio("rb_3", "protokoły dla zaznaczonych działek - działki sąsiednie wyznacz z mapy");
  rb_4 = radio("rb_4", "wyszukaj wszystkie wspólne granice wśród zaznaczonych działek");
  rb_5 = radio("rb_5", "wyszukaj na podstawie listy punktów granicznych:");
  rb_6 = radio("rb_6", "pary działek z pliku tekstowego (idd1;idd2, każda para w nowej linii):");
  for (auto* r : {rb_1, rb_2, rb_3, rb_4}) zl->addWidget(r);
  cx_1 = new QCheckBox("przy wyznaczaniu działek sąsiednich z mapy, dołączaj działki sąsiadujące jednym punktem", zakres);
  cx_1->setObjectName("cx_1");
  zl->addWidget(cx_1);
  auto* l5 = new QHBoxLayout;
  btn_pkt = new QPushButton("Punkty ...", zakres);
  btn_pkt->setObjectName("btn_pkt");
  connect(btn_pkt, &QPushButton::clicked, this, [this] { btn_pktClick(); });
  l5->addWidget(rb_5);
  l5->addWidget(btn_pkt);
  l5->addStretch(1);
  zl->addLayout(l5);
  zl->addWidget(rb_6);
  plik = new QLineEdit(zakres);
  plik->setObjectName("plik");
  // The path changes through the folder icon; typing into the field is blocked.
  plik->setReadOnly(true);
  QAction* wybor = plik->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
  wybor->setToolTip("Wskaż plik z parami działek");
  connect(wybor, &QAction::triggered, this, [this] { plikPropertiesButtonClick(); });
  zl->addWidget(plik);
  cx_id_dz = new QCheckBox(
      "tylko pary działek zawierające id. działki (można podać kilka oddzielając je przecinkiem):", zakres);
  cx_id_dz->setObjectName("cx_id_dz");
  zl->addWidget(cx_id_dz);
  ed_dz = new QLineEdit(zakres);
  ed_dz->setObjectName("ed_dz");
  zl->addWidget(ed_dz);
  lay->addWidget(zakres);

  // --- Dane ---
  auto* dane = new QGroupBox("Dane", this);
  auto* dl = new QGridLayout(dane);
  cx_data = new QCheckBox("Data ustalenia przebiegu granic: ", dane);
  cx_data->setObjectName("cx_data");
  cx_data_1 = new QDateEdit(dane);
  cx_data_1->setObjectName("cx_data_1");
  cx_data_1->setDisplayFormat("dd.MM.yyyy");
  cx_data_1->setCalendarPopup(true);
  connect(cx_data, &QCheckBox::toggled, cx_data_1, &QWidget::setEnabled);
  dl->addWidget(cx_data, 0, 0);
  dl->addWidget(cx_data_1, 0, 1);
  dl->addWidget(new QLabel("Lp. zacznij od numeru:", dane), 1, 0);
  cx_lp = new QSpinBox(dane);
  cx_lp->setObjectName("cx_lp");
  // The lower bound matches the correction applied when the stored number is loaded; a stored
  // number above 999999 is cut to that limit by the spin box.
  cx_lp->setRange(1, 999999);
  dl->addWidget(cx_lp, 1, 1);
  dl->setColumnStretch(2, 1);
  lay->addWidget(dane);

  // --- Opcje ---
  auto* opc = new QGroupBox("Opcje", this);
  auto* ol = new QVBoxLayout(opc);
  auto pole = [&](const char* nazwa, const QString& tekst) {
    auto* c = new QCheckBox(tekst, opc);
    c->setObjectName(nazwa);
    ol->addWidget(c);
    return c;
  };
  cx_all_lp = pole("cx_all_lp", "drukuj wszystkie lp osób z działek przedmiotowych (dot. zestawienia osób)");
  cx_grupuj = pole("cx_grupuj", "grupuj powtarzające się osoby (dot. zestawienia osób)");
  cx_grupuj_dz = pole("cx_grupuj_dz", "grupuj powtarzające się osoby w obrębie działki");
  cx_idd = pole("cx_idd", "drukuj Id. dz. zamiast numeru (dot. zestawienia osób)");
  cx_adr = pole("cx_adr", "drukuj adresy (dot. protokołu)");
  cx_kol5 = pole("cx_kol5", "wypełniaj kolumnę nr 5 (dot. protokołu)");
  cx_ud = pole("cx_ud", "drukuj udział (dot. protokołu)");
  cx_rp = pole("cx_rp", "drukuj rodzaj prawa (dot. protokołu)");
  cx_ios = pole("cx_ios", "drukuj zawartość pola \"InformacjeOSmierci\"");
  cx_wiersz = pole("cx_wiersz", "wstaw dodatkowy pusty wiersz oddzielający współwłaścicieli");
  cx_sort_prot = pole("cx_sort_prot", "sortowanie po numerze działki w protokole");
  cx_druk_dok_wla = pole("cx_druk_dok_wla", "drukuj dokumenty własności");
  auto* sl = new QHBoxLayout;
  sl->addWidget(new QLabel("Sortowanie zestawienia:", opc));
  cx_sort = new QComboBox(opc);
  cx_sort->setObjectName("cx_sort");
  cx_sort->addItems({"nazwisko/nazwa", "numer działki"});
  sl->addWidget(cx_sort);
  sl->addStretch(1);
  ol->addLayout(sl);
  // The two groupings exclude each other.
  connect(cx_grupuj, &QCheckBox::clicked, this, [this](bool on) {
    // `clicked` comes from the user and not from setChecked(), so clearing the other box does not
    // trigger its handler in turn. Unticking changes nothing else, which means both groupings may
    // be off. Since loading by setChecked() bypasses this rule, the constructor enforces it
    // separately.
    if (on) cx_grupuj_dz->setChecked(false);
  });
  connect(cx_grupuj_dz, &QCheckBox::clicked, this, [this](bool on) {
    if (on) cx_grupuj->setChecked(false);
  });
  lay->addWidget(opc);

  lay->addLayout(przyciski_ok_anuluj(this, [this] { BitBtn1Click(); }, BitBtn1, BitBtn2));

  // --- the stored options ---
  QRadioButton* rb[] = {rb_1, rb_2, rb_3, rb_4, rb_5, rb_6};
  // A stored 6 checks rb[5], which is rb_6. A number outside 1 to 6 checks nothing, and opcje()
  // reads that state back as scope 1.
  if (o.zakres >= 1 && o.zakres <= 6) rb[o.zakres - 1]->setChecked(true);
  std::error_code ec;
  // Drops a remembered path whose file is gone; thanks to the error_code a failing check has the
  // same effect and does not throw.
  plik->setText(o.plik.empty() || std::filesystem::exists(o.plik, ec) ? q(o.plik) : QString());
  cx_id_dz->setChecked(o.id_dz);
  ed_dz->setText(q(o.dz));
  cx_1->setChecked(o.jeden_pkt);
  // A day count of 100 or less is taken as "no date": with 0 the box is unticked and the date
  // field shows today, disabled. With a larger count the box is ticked and the stored date
  // appears.
  cx_data->setChecked(o.data.days > 100);
  cx_data_1->setDate(o.data.days > 100 ? data_qt(o.data) : QDate::currentDate());
  // Needed despite the connection to `toggled`: that signal is sent on a change of state, so a box
  // that was unticked and stays so would leave the date field enabled.
  cx_data_1->setEnabled(cx_data->isChecked());
  // Numbering starts from 1 at the lowest, so a stored 0 or negative number is shown as 1.
  cx_lp->setValue(std::max(1, o.lp));
  cx_all_lp->setChecked(o.all_lp);
  cx_grupuj->setChecked(o.grupuj);
  // If the stored options have both groupings on, the one over the whole list wins and this one is
  // loaded as off.
  cx_grupuj_dz->setChecked(o.grupuj_dz && !o.grupuj);
  cx_idd->setChecked(o.idd);
  cx_adr->setChecked(o.adr);
  cx_kol5->setChecked(o.kol5);
  cx_ud->setChecked(o.ud);
  cx_rp->setChecked(o.rp);
  cx_ios->setChecked(o.ios);
  cx_wiersz->setChecked(o.wiersz);
  cx_sort_prot->setChecked(o.sort_prot);
  cx_druk_dok_wla->setChecked(o.druk_dok_wla);
  // Any stored value other than 1 falls back to sorting by name.
  cx_sort->setCurrentIndex(o.sort == 1 ? 1 : 0);
  // The list of persons and the protocol each have options of their own.
  for (auto* c : {cx_adr, cx_kol5, cx_ud, cx_rp}) c->setEnabled(!zest);
  // Disabled boxes keep their ticks and opcje() still reads them, so saving from one printout
  // preserves the settings of the other. Boxes missing from both loops, such as cx_grupuj_dz, stay
  // enabled for either printout.
  for (auto* c : {cx_all_lp, cx_grupuj, cx_idd}) c->setEnabled(zest);
  btn_pkt->setEnabled(false);
  // Fixes the size after the captions are complete, since the parcel number affects the width they
  // need.
  setFixedSize(sizeHint());
}

// Reads enabled and disabled controls alike into a fresh opcje_prot_ust. The text of ed_dz is
// taken even when cx_id_dz is unticked, so a typed list of parcels is not lost by switching the
// filter off.
opcje_prot_ust Trap_prot_ust_dlg::opcje() const {
  opcje_prot_ust o;
  // Scope 1 doubles as the fallback when no button is checked, so the result lies between 1 and 6.
  o.zakres = rb_6->isChecked() ? 6 : rb_5->isChecked() ? 5 : rb_4->isChecked() ? 4
           : rb_3->isChecked() ? 3 : rb_2->isChecked() ? 2 : 1;
  o.plik = plik->text().toStdString();
  o.id_dz = cx_id_dz->isChecked();
  o.dz = ed_dz->text().toStdString();
  o.jeden_pkt = cx_1->isChecked();
  // With the box unticked the date keeps the default of opcje_prot_ust, and the day shown in the
  // disabled field is not stored.
  if (cx_data->isChecked()) o.data = data_z_qt(cx_data_1->date());
  o.lp = cx_lp->value();
  o.all_lp = cx_all_lp->isChecked();
  o.grupuj = cx_grupuj->isChecked();
  o.grupuj_dz = cx_grupuj_dz->isChecked();
  o.idd = cx_idd->isChecked();
  o.adr = cx_adr->isChecked();
  o.kol5 = cx_kol5->isChecked();
  o.ud = cx_ud->isChecked();
  o.rp = cx_rp->isChecked();
  o.ios = cx_ios->isChecked();
  o.wiersz = cx_wiersz->isChecked();
  o.sort_prot = cx_sort_prot->isChecked();
  o.druk_dok_wla = cx_druk_dok_wla->isChecked();
  // The row index is the stored value: 0 sorts by name, 1 by parcel number. The constructor maps
  // it back the same way, so the order of the two rows must not change.
  o.sort = cx_sort->currentIndex();
  return o;
}

// `ok` and accept() are reached after a successful store; otherwise the message is shown and the
// dialog stays open with the entries intact.
void Trap_prot_ust_dlg::BitBtn1Click() {
  if (const std::string blad = zapisz(opcje()); !blad.empty()) {
    ostrzezenie(q(blad));
    return;
  }
  ok = true;
  accept();
}

void Trap_prot_ust_dlg::plikPropertiesButtonClick() {
  const QString p = wybierz_plik(plik->text());
  // A cancelled choice leaves the earlier path in place, so the field cannot be emptied from here.
  if (!p.isEmpty()) plik->setText(p);
}

void Trap_prot_ust_dlg::btn_pktClick() {
  // Does nothing while no handler is set, as calling an empty std::function would throw. The
  // dialog passes itself as the parent for the window that the handler opens.
  if (lista_punktow) lista_punktow(this);
}

}  // namespace dira
