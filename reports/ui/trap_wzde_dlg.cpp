/*
 * Builds and drives the settings dialog of a report on divided parcels, with a small read-only
 * window for the description of the input file's format. The constructor creates the controls,
 * then overlays them with the options stored for the session's user. The caller next supplies the
 * layer names through ustaw_warstwy and fills cx_obr before showing the dialog, since the stored
 * precinct is selected at show time. On OK the input is checked, opcje() turns the controls back
 * into an option record, and the record is stored before the dialog closes with ok set. Messages
 * and choosers run through replaceable function members.
 */
#include "reports/ui/trap_wzde_dlg.h"
#include "reports/ui/przyciski_dialogu.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include "common/filtry_plikow.h"
#include "common/ui/pole_pliku.h"
#include "common/konwersje.h"
#include "common/session.h"
#include "common/ui/tgis_war_dlg.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"
#include "reports/opcje_wpisy.h"
#include "reports/wzde_stan_nowy.h"

namespace dira {

namespace {

// The bytes are taken as UTF-8, so the Polish letters in options and messages survive only while
// the std::string side holds UTF-8 too.
QString q(const std::string& s) { return QString::fromStdString(s); }

// The edit belongs to w, and w is also the context of the connection, so klik is no longer called
// once w is destroyed. The button is an action inside the field, which keeps it clickable when the
// caller makes the text read-only.
QLineEdit* edycja_z_przyciskiem(QWidget* w, const char* nazwa, const QIcon& ikona, std::function<void()> klik) {
  auto* e = new QLineEdit(w);
  e->setObjectName(nazwa);
  QAction* a = e->addAction(ikona, QLineEdit::TrailingPosition);
  QObject::connect(a, &QAction::triggered, w, std::move(klik));
  return e;
}

}  // namespace

// The pointer is read only during construction, so the caller's lines need not outlive the dialog.
// Null selects the built-in description, while a non-null empty vector gives an empty memo.
Twzde_opis_pliku_dlg::Twzde_opis_pliku_dlg(QWidget* parent, const std::vector<std::string>* opis) : QDialog(parent) {
  setObjectName("Twzde_opis_pliku_dlg");
  setWindowTitle("Opis");
  auto* lay = new QVBoxLayout(this);
  memo = new QPlainTextEdit(this);
  memo->setObjectName("memo");
  memo->setReadOnly(true);
  // Without wrapping, one line of the description stays one line on screen and long ones are
  // scrolled sideways.
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  QStringList linie;
  for (const auto& l : opis ? *opis : opis_pliku_stanu_nowego()) linie << q(l);
  memo->setPlainText(linie.join('\n'));
  lay->addWidget(memo, 1);
  auto* dol = new QHBoxLayout;
  BitBtn1 = new QPushButton("OK", this);
  BitBtn1->setObjectName("BitBtn1");
  // Hidden by default, so the plain description can only be closed, which leaves ok false. A
  // caller that wants the text confirmed has to make this button visible; its click is the one
  // place that sets ok here.
  BitBtn1->setVisible(false);
  connect(BitBtn1, &QPushButton::clicked, this, [this] {
    ok = true;
    accept();
  });
  BitBtn2 = new QPushButton("Zamknij", this);
  BitBtn2->setObjectName("BitBtn2");
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  dol->addStretch(1);
  dol->addWidget(BitBtn1);
  dol->addWidget(BitBtn2);
  lay->addLayout(dol);
  resize(760, 620);
}

Trap_wzde_dlg::Trap_wzde_dlg(const QString& nr_dz, QWidget* parent) : QDialog(parent) {
  setObjectName("Trap_wzde_dlg");
  setWindowTitle("Raport");
  // The function members get their interactive defaults here, so a caller replaces them after
  // construction. The handlers look them up at the moment of use, and a replacement therefore
  // works at once.
  ostrzezenie = [this](const QString& t) { QMessageBox::information(this, windowTitle(), t, QMessageBox::Ok); };
  wybierz_plik = [this](const QString& tytul, const QString& filtr) {
    return QFileDialog::getOpenFileName(this, tytul, QString(), filtr);
  };
  wybierz_katalog = [this](const QString& tytul, const QString& start) {
    return QFileDialog::getExistingDirectory(this, tytul, start, QFileDialog::ShowDirsOnly);
  };
  // The default answer comes from the items of cx_1, so it is false for every name until
  // ustaw_warstwy has filled that box. An empty name is refused before the search.
  jest_warstwa = [this](const QString& n) { return !n.isEmpty() && cx_1->findText(n, Qt::MatchExactly) >= 0; };
  // An empty string stands for "nothing chosen"; callers test for that and leave their fields
  // alone.
  wybierz_warstwe = [this](const QStringList& w) {
    Tgis_war_dlg d("", w, 0, false, this);
    d.exec();
    return d.ok ? d.wybrana() : QString();
  };
  // Read before any control exists but applied at the end of the constructor, where the stored
  // values replace most of the initial texts and ticks set in between.
  const auto o = czytaj_opcje_wzde_podzial(opcje_sesji(), session().akt_user_id);
  const QIcon folder = style()->standardIcon(QStyle::SP_DirOpenIcon);
  auto* lay = new QVBoxLayout(this);

  // Scope.
  auto* gz = new QGroupBox("Zakres:", this);
  auto* lz = new QGridLayout(gz);
  // No button group is needed: radio buttons with the same parent exclude one another. The scope,
  // sorting and list-range radios therefore need their separate group boxes as parents; a shared
  // parent would merge them into a single choice.
  auto radio = [&](const char* n, const QString& t) {
    auto* r = new QRadioButton(t, gz);
    r->setObjectName(n);
    return r;
  };
  QString c1 = "wykaz dla działki nr";
  // Replaces the three characters " nr" by the quoted number: for parcel 12/3 the caption becomes:
  // wykaz dla działki "12/3", followed by a space. Without a current parcel the general caption
  // stays.
  if (!nr_dz.isEmpty()) c1.replace(c1.indexOf(" nr"), 3, " \"" + nr_dz + "\" ");
  rb_1 = radio("rb_1", c1);
  rb_2 = radio("rb_2", "wykazy dla zaznaczonych działek");
  rb_3 = radio("rb_3", "wykazy dla działek z pliku dla stanu nowego:");
  rb_4 = radio("rb_4", "rozliczenie automatyczne; warstwa z granicami nowych działek:");
  rb_5 = radio("rb_5", "wykaz dla działek zmodyfikowanych (na podstawie archiwum ob.)");
  rb_kk5 = radio("rb_kk5", "stan nowy z innego projektu (pliku .kk5):");
  cx_1 = new QComboBox(gz);
  cx_1->setObjectName("cx_1");
  cx_obr = new QComboBox(gz);
  cx_obr->setObjectName("cx_obr");
  cx_zaz = new QCheckBox("tylko zaznaczone działki", gz);
  cx_zaz->setObjectName("cx_zaz");
  cx_arch = new QComboBox(gz);
  cx_arch->setObjectName("cx_arch");
  // The item order is part of the stored format: index 0 is written as arch 0 and index 1 as arch
  // 1. Reordering the items would change the meaning of saved options.
  cx_arch->addItems({"wszystkie zmiany", "tylko podziały"});
  cx_arch->setCurrentIndex(1);
  // The file names are typed or chosen: what a field holds is the file the run reads.
  plik_proj = pole_pliku(gz, "plik_proj", [this](const QString&) {
    return wybierz_plik("Otwórz", QString(filtr_projektu) + ";;Wszystkie pliki (*.*)");
  });
  plik = pole_pliku(gz, "plik", [this](const QString&) {
    return wybierz_plik("Otwórz", "Pliki tekstowe (*.txt);;Wszystkie pliki (*.*)");
  });
  btn_1 = new QPushButton("Opis formatu pliku", gz);
  btn_1->setObjectName("btn_1");
  connect(btn_1, &QPushButton::clicked, this, [this] { btn_1Click(); });
  // Row counter of the grid: w stays the same while a row is being filled and is incremented with
  // the row's last widget. The rb_3 row, for example, uses 2 for the radio and the field, and its
  // button moves w on to 3.
  int w = 0;
  lz->addWidget(rb_1, w++, 0, 1, 3);
  lz->addWidget(rb_2, w++, 0, 1, 3);
  lz->addWidget(rb_3, w, 0);
  lz->addWidget(plik, w, 1);
  lz->addWidget(btn_1, w++, 2);
  lz->addWidget(rb_4, w, 0);
  lz->addWidget(cx_1, w++, 1, 1, 2);
  lz->addWidget(new QLabel("zakres działek (obręb):", gz), w, 0, Qt::AlignRight);
  lz->addWidget(cx_obr, w, 1);
  lz->addWidget(cx_zaz, w++, 2);
  lz->addWidget(rb_5, w, 0);
  lz->addWidget(new QLabel("zakres działek:", gz), w, 1, Qt::AlignRight);
  lz->addWidget(cx_arch, w++, 2);
  lz->addWidget(rb_kk5, w, 0);
  lz->addWidget(plik_proj, w++, 1, 1, 2);
  lay->addWidget(gz);

  // New state and settlement of the contours.
  auto* gn = new QGroupBox("Stan nowy/rozliczenie konturów klasoużytków:", gz->parentWidget());
  auto* ln = new QGridLayout(gn);
  // Takes the parent as an argument because the option and list-range groups further down use it
  // as well.
  auto pole = [&](QWidget* g, const char* n, const char* t) {
    auto* c = new QCheckBox(t, g);
    c->setObjectName(n);
    return c;
  };
  cb_uz = pole(gn, "cb_uz", "użytki gruntowe:");
  // Bound to clicked, not toggled, so ticking the box from code, as the restoring below and the
  // layer chooser do, does not run cb_uzClick.
  connect(cb_uz, &QCheckBox::clicked, this, [this] { cb_uzClick(); });
  ed_nowe_uz = edycja_z_przyciskiem(gn, "ed_nowe_uz", folder, [this] { ed_nowePropertiesButtonClick(true); });
  // The name can be changed through the chooser but not typed, which keeps it to names from the
  // list given to ustaw_warstwy.
  ed_nowe_uz->setReadOnly(true);
  ed_nowe_uz->setText("EGB_KonturUzytkuGruntowego");
  cb_kl = pole(gn, "cb_kl", "klasyfikacja gruntów:");
  ed_nowe_kl = edycja_z_przyciskiem(gn, "ed_nowe_kl", folder, [this] { ed_nowePropertiesButtonClick(false); });
  ed_nowe_kl->setReadOnly(true);
  ed_nowe_kl->setText("EGB_KonturKlasyfikacyjny");
  cx_nie_zmieniaj_pow_dz = pole(gn, "cx_nie_zmieniaj_pow_dz", "nie zmieniaj powierzchni ewidencyjnej działki");
  cx_nie_zmieniaj_dok = pole(gn, "cx_nie_zmieniaj_dok", "nie zmieniaj dokładności wyznaczenia powierzchni (a/m2)");
  cx_zmien_na_tp = pole(gn, "cx_zmien_na_tp",
                        "zmień użytki na wartość z pola OFU_PROJ (edycja pola w oknie \"Dane\" w widoku mapy)");
  cx_idd2 = pole(gn, "cx_idd2", "drukuj pełny identyfikator zamiast numeru działki");
  cx_wyr_dz = pole(gn, "cx_wyr_dz", "wyrównaj pow. działek do działki dotychczasowej");
  cx_wyr_uz = pole(gn, "cx_wyr_uz", "wyrównaj pow. użytków do pow. działki");
  cx_nie_zmieniaj_1m = pole(gn, "cx_nie_zmieniaj_1m", "nie zmieniaj pow. ew. działki i użytków jeśli różnią się o 1m2");
  cx_klu_ignore = new QDoubleSpinBox(gn);
  cx_klu_ignore->setObjectName("cx_klu_ignore");
  // The decimals and the range also shape a restored threshold: 1.234 is shown, and later stored,
  // as 1.23, and a negative value becomes 0.
  cx_klu_ignore->setDecimals(2);
  cx_klu_ignore->setRange(0, 1e6);
  cx_klu_ignore->setValue(1.0);
  w = 0;
  ln->addWidget(cb_uz, w, 0);
  ln->addWidget(ed_nowe_uz, w++, 1);
  ln->addWidget(cb_kl, w, 0);
  ln->addWidget(ed_nowe_kl, w++, 1);
  for (QCheckBox* c : {cx_nie_zmieniaj_pow_dz, cx_nie_zmieniaj_dok, cx_zmien_na_tp, cx_idd2, cx_wyr_dz, cx_wyr_uz,
                       cx_nie_zmieniaj_1m})
    ln->addWidget(c, w++, 0, 1, 2);
  ln->addWidget(new QLabel("przy rozliczaniu pomijaj klasoużytki mniejsze niż [m2]:", gn), w, 0);
  ln->addWidget(cx_klu_ignore, w++, 1);
  cx_wyr_dz->setChecked(true);
  cx_wyr_uz->setChecked(true);
  lay->addWidget(gn);

  // Options.
  auto* go = new QGroupBox("Opcje:", this);
  auto* lo = new QGridLayout(go);
  auto* sortowanie = new QHBoxLayout;
  sortowanie->addWidget(new QLabel("Sortowanie:", go));
  rb_sort1 = new QRadioButton("nr działki", go);
  rb_sort1->setObjectName("rb_sort1");
  rb_sort2 = new QRadioButton("nr KW", go);
  rb_sort2->setObjectName("rb_sort2");
  rb_sort3 = new QRadioButton("nr JR", go);
  rb_sort3->setObjectName("rb_sort3");
  sortowanie->addWidget(rb_sort1);
  sortowanie->addWidget(rb_sort2);
  sortowanie->addWidget(rb_sort3);
  sortowanie->addStretch(1);
  cx_wyr = pole(go, "cx_wyr", "drukuj informacje dotyczące wyrównania działek i użytków");
  cx_wyr->setChecked(true);
  cx_kw_dok_wl = pole(go, "cx_kw_dok_wl", "drukuj dokument własności jeśli brak numeru KW");
  cx_kl_odjecie = new QComboBox(go);
  cx_kl_odjecie->setObjectName("cx_kl_odjecie");
  // The index itself is the stored value: 0 settles mathematically, 1 subtracts. New entries
  // belong at the end, and the restoring below would have to accept them, as it maps everything
  // but 1 to 0.
  cx_kl_odjecie->addItems({"rozlicz matematycznie", "wykonaj odjęcie"});
  cx_pyt = pole(go, "cx_pyt",
                "po wykonaniu raportu pytaj czy zapisać rozliczone powierzchnie do atrybutów działek");
  cx_exp_pdf1 = pole(go, "cx_exp_pdf1", "zapisz każdy raport do oddzielnego pliku PDF w katalogu:");
  dir_pdf = edycja_z_przyciskiem(go, "dir_pdf", folder, [this] { dirPropertiesButtonClick(); });
  w = 0;
  lo->addLayout(sortowanie, w++, 0, 1, 2);
  lo->addWidget(cx_wyr, w++, 0, 1, 2);
  lo->addWidget(cx_kw_dok_wl, w++, 0, 1, 2);
  lo->addWidget(new QLabel("Rozliczenie klasoużytków w dz. > 2/3 (przy podziale przez odjęcie):", go), w, 0);
  lo->addWidget(cx_kl_odjecie, w++, 1);
  lo->addWidget(cx_pyt, w++, 0, 1, 2);
  lo->addWidget(cx_exp_pdf1, w, 0);
  lo->addWidget(dir_pdf, w++, 1);
  lay->addWidget(go);

  // Which lists.
  auto* gw = new QGroupBox("Zakres wykazów:", this);
  auto* lw = new QHBoxLayout(gw);
  rb_zak_all = new QRadioButton("wszystkie", gw);
  rb_zak_all->setObjectName("rb_zak_all");
  rb_zak_przejsc = new QRadioButton("tylko przejściowe", gw);
  rb_zak_przejsc->setObjectName("rb_zak_przejsc");
  rb_zak_podz = new QRadioButton("tylko podziałowe", gw);
  rb_zak_podz->setObjectName("rb_zak_podz");
  rb_zak_all->setChecked(true);
  cx_takiesame = pole(gw, "cx_takiesame",
                      "nie generuj WZDE jeśli powierzchnie w stanie nowym są takie same jak w stanie dotychczasowym");
  lw->addWidget(rb_zak_all);
  lw->addWidget(rb_zak_przejsc);
  lw->addWidget(rb_zak_podz);
  lw->addWidget(cx_takiesame, 1);
  lay->addWidget(gw);

  btn_help = new QPushButton("Pomoc", this);
  btn_help->setObjectName("btn_help");
  btn_help->setToolTip("Pomoc");
  // The address is put together on each click, so a strona_pomocy changed after the dialog was
  // built is still respected.
  connect(btn_help, &QPushButton::clicked, this,
          [] { QDesktopServices::openUrl(QUrl(q(strona_pomocy + "/porady/wykaz-zmian-danych-ewidencyjnych"))); });
  lay->addLayout(przyciski_ok_anuluj(this, [this] { BitBtn1Click(); }, BitBtn1, BitBtn2, btn_help));

  // The equalisation switches of their own are not offered yet.
  for (QWidget* x : std::initializer_list<QWidget*>{cx_wyr_dz, cx_wyr_uz, cx_takiesame}) x->setEnabled(false);
  cx_1->setMaxVisibleItems(28);

  (o.zakres == 2   ? rb_2
   : o.zakres == 3 ? rb_3
   : o.zakres == 4 ? rb_4
   : o.zakres == 5 ? rb_5
   : o.zakres == 6 ? rb_kk5
                   : rb_1)
      ->setChecked(true);
  // Any stored value other than 0 selects the second entry, the same rule opcje() uses when
  // reading the box back.
  cx_arch->setCurrentIndex(o.arch == 0 ? 0 : 1);
  plik_proj->setText(q(o.plik_proj));
  // The stored names replace the layer names set above, even when they are empty.
  ed_nowe_uz->setText(q(o.nowe_uz));
  ed_nowe_kl->setText(q(o.nowe_kl));
  cb_uz->setChecked(o.nowe_uz_chk);
  cb_kl->setChecked(o.nowe_kl_chk);
  cx_klu_ignore->setValue(o.klu_ignore);
  cx_nie_zmieniaj_pow_dz->setChecked(o.nie_zmieniaj_pow_dz);
  cx_nie_zmieniaj_1m->setChecked(o.nie_zmieniaj_1m);
  cx_nie_zmieniaj_dok->setChecked(o.nie_zmieniaj_dok);
  cx_zmien_na_tp->setChecked(o.zmien_na_tp);
  cx_pyt->setChecked(o.pyt);
  (o.zak_wyk == 2 ? rb_zak_przejsc : o.zak_wyk == 3 ? rb_zak_podz : rb_zak_all)->setChecked(true);
  cx_kl_odjecie->setCurrentIndex(o.kl_odjecie == 1 ? 1 : 0);
  // Only remembered here, because cx_obr has no items yet; FormShow selects it once the caller has
  // filled the box.
  m_obr = o.obr;
  (o.sort == 2 ? rb_sort2 : o.sort == 3 ? rb_sort3 : rb_sort1)->setChecked(true);
  cx_idd2->setChecked(o.idd2);
  cx_kw_dok_wl->setChecked(o.kw_dok_wl);
  dir_pdf->setText(q(o.dir_pdf));
  cx_exp_pdf1->setChecked(o.exp_pdf);
}

// Starts from a default record, so a field that no line below sets keeps its default. BitBtn1Click
// calls this both for checking the PDF folder and for storing, so it must stay free of side
// effects.
opcje_wzde_podzial Trap_wzde_dlg::opcje() const {
  opcje_wzde_podzial o;
  // The scope is settled in steps: this line yields 2, 3 or the fallback 1, and the later tests
  // overwrite it with 4, 6 or 5. With rb_kk5 checked it is first 1, then 6. The radios exclude one
  // another, so the order of the tests does not matter. The numbers must match those the
  // constructor restores from.
  o.zakres = rb_2->isChecked() ? 2 : rb_3->isChecked() ? 3 : 1;
  o.sort = rb_sort2->isChecked() ? 2 : rb_sort3->isChecked() ? 3 : 1;
  o.idd2 = cx_idd2->isChecked();
  o.kw_dok_wl = cx_kw_dok_wl->isChecked();
  // Read through the same helper as the check in BitBtn1Click, so the path that was tested is the
  // path that is stored.
  o.plik = sciezka_pola(plik).toStdString();
  o.exp_pdf = cx_exp_pdf1->isChecked();
  o.dir_pdf = dir_pdf->text().toStdString();
  if (rb_4->isChecked()) o.zakres = 4;
  if (rb_kk5->isChecked()) o.zakres = 6;
  o.arch = cx_arch->currentIndex() == 0 ? 0 : 1;
  o.plik_proj = sciezka_pola(plik_proj).toStdString();
  // With no layer selected the text is empty, and so is the stored name.
  o.war_nowe = cx_1->currentText().toStdString();
  o.obr = cx_obr->currentText().toStdString();
  o.tylko_zaznaczone = cx_zaz->isChecked();
  o.nowe_uz_chk = cb_uz->isChecked();
  o.nowe_kl_chk = cb_kl->isChecked();
  o.nowe_uz = ed_nowe_uz->text().toStdString();
  o.nowe_kl = ed_nowe_kl->text().toStdString();
  o.klu_ignore = cx_klu_ignore->value();
  o.nie_zmieniaj_pow_dz = cx_nie_zmieniaj_pow_dz->isChecked();
  o.nie_zmieniaj_1m = cx_nie_zmieniaj_1m->isChecked();
  o.nie_zmieniaj_dok = cx_nie_zmieniaj_dok->isChecked();
  o.zmien_na_tp = cx_zmien_na_tp->isChecked();
  o.pyt = cx_pyt->isChecked();
  o.zak_wyk = rb_zak_przejsc->isChecked() ? 2 : rb_zak_podz->isChecked() ? 3 : 1;
  o.wyr = cx_wyr->isChecked();
  o.kl_odjecie = cx_kl_odjecie->currentIndex();
  // Not backed by a control: the caller may change the public member, and its value is passed on
  // as it is.
  o.war_dzialki = war_dzialki;
  // The removed parcels of the archive against the present ones (the run's own new state: the
  // stored layer of new parcels stays for scope 4).
  if (rb_5->isChecked()) o.zakres = 5;
  return o;
}

// Can be called again when the layers change: the box is emptied first and the selection is taken
// anew from the stored options, so a choice not yet confirmed with OK is lost.
void Trap_wzde_dlg::ustaw_warstwy(const QStringList& nowe_dzialki, const QStringList& wektorowe) {
  QStringList w = nowe_dzialki;
  w.sort();
  cx_1->clear();
  cx_1->addItems(w);
  const QString zapisana = q(opcje_sesji().czytaj(opc::rap_wzde_war_nowe));
  // The index has to be set explicitly, since adding items to an empty combo box selects the first
  // one. A missing or unknown stored name gives -1, so nothing is selected and OK in scope 4 asks
  // for a layer instead of running with an arbitrary one.
  cx_1->setCurrentIndex(zapisana.isEmpty() ? -1 : cx_1->findText(zapisana, Qt::MatchExactly));
  m_wektorowe = wektorowe;
}

// Depends on the caller having filled cx_obr before the dialog is shown. If the stored precinct is
// not among the items, the current selection stays.
void Trap_wzde_dlg::FormShow() {
  if (!m_obr.empty())
    if (const int i = cx_obr->findText(q(m_obr), Qt::MatchExactly); i >= 0) cx_obr->setCurrentIndex(i);
}

void Trap_wzde_dlg::showEvent(QShowEvent* e) {
  FormShow();
  QDialog::showEvent(e);
}

// A cancelled chooser changes neither the name nor the tick. The list offered is the one last
// given to ustaw_warstwy, and it is empty before that call.
void Trap_wzde_dlg::ed_nowePropertiesButtonClick(bool uz) {
  const QString w = wybierz_warstwe(m_wektorowe);
  if (w.isEmpty()) return;
  (uz ? ed_nowe_uz : ed_nowe_kl)->setText(w);
  (uz ? cb_uz : cb_kl)->setChecked(true);
}

void Trap_wzde_dlg::cb_uzClick() {
  if (!cb_uz->isChecked() && !cb_kl->isChecked()) cx_takiesame->setChecked(false);
}

// The order matters: checks that refuse the input come first and return with the dialog still
// open, then the notes that do not stop anything, then the storing. ok is set only after the
// options were stored, so a caller seeing it true can rely on them having been saved.
void Trap_wzde_dlg::BitBtn1Click() {
  // An empty selection fails as well, because the default jest_warstwa refuses an empty name.
  if (rb_4->isChecked() && !jest_warstwa(cx_1->currentText())) {
    ostrzezenie("Proszę wskazać warstwę zawierającą granice nowych działek!");
    return;
  }
  if (rb_3->isChecked() && sciezka_pola(plik).isEmpty()) {
    ostrzezenie("Proszę wskazać plik z danymi dla nowego stanu!");
    return;
  }
  if (rb_kk5->isChecked() && sciezka_pola(plik_proj).isEmpty()) {
    ostrzezenie("Proszę wskazać plik projektu (.kk5) ze stanem nowym!");
    return;
  }
  // The folder is worked out from the complete options and not from the field alone; an empty
  // result means there is none to write to. Without the tick the field's content is not examined.
  if (cx_exp_pdf1->isChecked() && katalog_pdf_podzialu(opcje()).empty()) {
    ostrzezenie("Brak katalogu dla plików PDF (" + dir_pdf->text() + ")!");
    return;
  }
  // A contour layer the map lacks is only noted, checked or not: the run settles against what
  // there is. A sub-layer is looked for by its layer.
  const auto bez_podwarstwy = [](const QString& n) { return n.section('|', 0, 0); };
  // Only the part before the first "|" is looked up: "EGB_KonturUzytkuGruntowego|A" is searched as
  // "EGB_KonturUzytkuGruntowego", and a name without the separator is used whole. An empty field
  // counts as a missing layer and brings up the note too.
  if (!jest_warstwa(bez_podwarstwy(ed_nowe_uz->text())))
    ostrzezenie("Na mapie brak warstwy z konturami użytków (" + ed_nowe_uz->text() + ")!");
  if (!jest_warstwa(bez_podwarstwy(ed_nowe_kl->text())))
    ostrzezenie("Na mapie brak warstwy z konturami klasyfikacji (" + ed_nowe_kl->text() + ")!");
  // A non-empty result is the error text; it is shown and the dialog stays open, so the entries
  // are not lost and OK can be tried again.
  if (const std::string blad = zapisz_opcje_wzde_podzial(opcje_sesji(), opcje(), session().akt_user_id); !blad.empty()) {
    ostrzezenie(q(blad));
    return;
  }
  ok = true;
  accept();
}

void Trap_wzde_dlg::btn_1Click() {
  // No lines are passed, so the window falls back to the description of the new-state file.
  Twzde_opis_pliku_dlg d(this);
  d.exec();
}

// Triggers the field's first action, taking the same path as a click on its icon. It relies on the
// file button being the first action added to the field; a field without actions is left alone.
void Trap_wzde_dlg::plikPropertiesButtonClick() {
  if (!plik->actions().isEmpty()) plik->actions().front()->trigger();
}

void Trap_wzde_dlg::plik_projPropertiesButtonClick() {
  if (!plik_proj->actions().isEmpty()) plik_proj->actions().front()->trigger();
}

// The present text serves as the starting folder, and a cancelled choice keeps it.
void Trap_wzde_dlg::dirPropertiesButtonClick() {
  const QString k = wybierz_katalog("Wskaż katalog dla plików PDF", dir_pdf->text());
  if (!k.isEmpty()) dir_pdf->setText(k);
}

}  // namespace dira
