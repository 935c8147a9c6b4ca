/*
 * Edits the options of the boundary acceptance protocol and stores them on "OK". The constructor
 * installs default hooks for storing, warning and file choice, builds the controls and then loads
 * the passed options into them; opcje() makes the reverse trip from controls to options. "OK"
 * hands that result to `zapisz`, and the message it returns decides whether the dialog closes or
 * stays open. Replacement hooks have to be assigned after construction, since the constructor sets
 * its own.
 */
#include "reports/ui/trap_prot_przyj_gr_dlg.h"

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

Trap_prot_przyj_gr_dlg::Trap_prot_przyj_gr_dlg(const opcje_prot_przyj& o, const QString& nr_dz,
                                               const std::vector<std::string>& geodeci, QWidget* parent)
    : QDialog(parent) {
  setObjectName("Trap_prot_przyj_gr_dlg");
  setWindowTitle("Raport");
  // The session's stores and user id are looked up when "OK" is pressed, not when the dialog is
  // built.
  zapisz = [](const opcje_prot_przyj& x) { return zapisz_opcje_prot_przyj(opcje_sesji(), session().akt_user_id, x); };
  ostrzezenie = [this](const QString& t) { QMessageBox::warning(this, windowTitle(), t, QMessageBox::Ok); };
  wybierz_plik = [this](const QString& start) {
    // Opens in the folder of the file chosen before; with no such file no folder is passed.
    // Cancelling yields an empty string, which the caller takes as "keep the old path".
    QFileDialog d(this, "Otwórz", start.isEmpty() ? QString() : QFileInfo(start).path(),
                  "Pliki tekstowe (*.txt);;Wszystkie pliki (*.*)");
    d.setDefaultSuffix("txt");
    d.setFileMode(QFileDialog::ExistingFile);
    return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().front() : QString();
  };

  auto* lay = new QVBoxLayout(this);
  // --- Zakres ---
  auto* zakres = new QGroupBox("Zakres", this);
  auto* zl = new QVBoxLayout(zakres);
  // Replaces " nr " with its surrounding spaces: for parcel 12/3 the caption reads `działki "12/3"
  // - jako`, and with no current parcel a single space remains, giving `działki - jako`. Captions
  // without " nr " come out unchanged.
  const QString nr = nr_dz.isEmpty() ? QString(" ") : " \"" + nr_dz + "\" ";
  auto radio = [&](const char* nazwa, QString tekst) {
    auto* r = new QRadioButton(tekst.replace(" nr ", nr), zakres);
    r->setObjectName(nazwa);
    zl->addWidget(r);
    return r;
  };
  // Takes the parent and the layout as arguments because both group boxes of the dialog create
  // their check boxes with it.
  auto pole = [](const char* nazwa, const QString& tekst, QWidget* w, QBoxLayout* l) {
    auto* c = new QCheckBox(tekst, w);
    c->setObjectName(nazwa);
    l->addWidget(c);
    return c;
  };
  rb_1 = radio("rb_1", "protokół dla działki nr - jako działki sąsiednie przyjmij działki zaznaczone na liście działek");
  rb_2 = radio("rb_2", "protokoły dla działek zaznaczonych na liście - działki sąsiednie wyznacz z mapy");
  rb_3 = radio("rb_3",
               "protokół dla działki nr - działki sąsiednie wyznacz z mapy i odrzuć nie zaznaczone na liście działek");
  rb_4 = radio("rb_4",
               "protokoły dla działek zaznaczonych na liście - działki sąsiednie wyznacz z mapy i odrzuć nie "
               "występujące w pliku:");
  zl->addWidget(new QLabel("-plik z identyfikatorami działek (jeden pod drugim):", zakres));
  cx_plik = new QLineEdit(zakres);
  cx_plik->setObjectName("cx_plik");
  // Read-only, so the user changes the path through the folder icon and not by typing.
  cx_plik->setReadOnly(true);
  QAction* wybor = cx_plik->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
  wybor->setToolTip("Wskaż plik z identyfikatorami działek");
  connect(wybor, &QAction::triggered, this, [this] { cx_plikPropertiesButtonClick(); });
  zl->addWidget(cx_plik);
  auto* l5 = new QHBoxLayout;
  // Built without radio(), which would put it straight into the column; here it shares a row with
  // its button. Having the same parent as the other four keeps it in their exclusive group.
  rb_5 = new QRadioButton("wyszukaj na podstawie listy punktów granicznych:", zakres);
  rb_5->setObjectName("rb_5");
  btn_pkt = new QPushButton("Punkty ...", zakres);
  btn_pkt->setObjectName("btn_pkt");
  connect(btn_pkt, &QPushButton::clicked, this, [this] { btn_pktClick(); });
  l5->addWidget(rb_5);
  l5->addWidget(btn_pkt);
  l5->addStretch(1);
  zl->addLayout(l5);
  cx_pkt_glowne_zaz = pole("cx_pkt_glowne_zaz",
                           "jako działki przedmiotowe (główne) przyjmij działki zaznaczone na liście działek", zakres, zl);
  cx_zbiorczy = pole("cx_zbiorczy", "twórz jeden zbiorczy protokół dla wszystkich działek przedmiotowych (głównych)",
                     zakres, zl);
  cx_add_gl = pole("cx_add_gl", "umieść działkę przedmiotową (główną) na liście działek w tabeli", zakres, zl);
  lay->addWidget(zakres);

  // --- Opcje i dane ---
  auto* dane = new QGroupBox("Opcje i dane:", this);
  auto* dv = new QVBoxLayout(dane);
  auto* dl = new QGridLayout;
  // The helper creates the date, surveyor and licence-number controls in this grid. Their pointers
  // are kept in members so that the same trio can be wrapped again for loading and for reading.
  const pola_naglowka naglowek = dodaj_pola_naglowka(dl, dane, geodeci);
  cx_data_1 = naglowek.data;
  ed_geodeta = naglowek.geodeta;
  ed_nr = naglowek.nr_upraw;
  dl->addWidget(new QLabel("Powiatowy Ośrodek Dok. Geodezyjnej i Kartograficznej w:", dane), 3, 0);
  ed_osr = new QLineEdit(dane);
  ed_osr->setObjectName("ed_osr");
  dl->addWidget(ed_osr, 3, 1);
  dl->setColumnStretch(1, 1);
  dv->addLayout(dl);
  cx_adr = pole("cx_adr", "drukuj adresy osób", dane, dv);
  auto* og = new QGridLayout;
  og->addWidget(new QLabel("Opis granic:", dane), 0, 0, 1, 2);
  // Which neighbours get a sentence: all, those that are main parcels too, or the others.
  og->addWidget(new QLabel("zakres:", dane), 1, 0);
  cx_opis_granic = new QComboBox(dane);
  cx_opis_granic->setObjectName("cx_opis_granic");
  // The row index itself is what gets stored: 0 all parcels, 1 main ones, 2 neighbouring ones.
  // Reordering the rows would change the meaning of options already saved; the same holds for the
  // two boxes below.
  cx_opis_granic->addItems({"wszystkie działki", "tylko działki główne", "tylko sąsiednie"});
  og->addWidget(cx_opis_granic, 1, 1);
  og->addWidget(new QLabel("numery pkt.:", dane), 2, 0);
  cx_opis_granic_nr = new QComboBox(dane);
  cx_opis_granic_nr->setObjectName("cx_opis_granic_nr");
  cx_opis_granic_nr->addItems({"identyfikator punktu", "OZR - ozn. w mat. źródłowym (jeśli istnieje)",
                               "pełny identyfikator punktu", "pełny identyfikator punktu+operat"});
  og->addWidget(cx_opis_granic_nr, 2, 1);
  og->addWidget(new QLabel("styl:", dane), 3, 0);
  cx_opis_granic_styl = new QComboBox(dane);
  cx_opis_granic_styl->setObjectName("cx_opis_granic_styl");
  cx_opis_granic_styl->addItems(
      {"Granicę działki X przyjęto od punktu A przez punkty B, C do punktu D",
       "Granica pomiędzy działką X a działką Y łączy punkty A i D przez punkty B, C",
       "Granica pomiędzy działką X a działką Y ma w terenie następujący przebieg: od punktu A do punktu D przez "
       "punkty B, C",
       "Granica działki X z działką Y biegnie od punktu A do punktu D przez punkty B, C"});
  og->addWidget(cx_opis_granic_styl, 3, 1);
  og->setColumnStretch(1, 1);
  dv->addLayout(og);
  cx_druk_dok_wla = pole("cx_druk_dok_wla", "drukuj dokumenty własności", dane, dv);
  cx_all_dok = pole("cx_all_dok", "drukuj sygnatury wszystkich dokumentów", dane, dv);
  lay->addWidget(dane);

  // "OK" is wired to BitBtn1Click() and not directly to accept(), so that a failed store can keep
  // the dialog open.
  lay->addLayout(przyciski_ok_anuluj(this, [this] { BitBtn1Click(); }, BitBtn1, BitBtn2));

  // --- the stored options ---
  QRadioButton* rb[] = {rb_1, rb_2, rb_3, rb_4, rb_5};
  // Scopes count from 1 and the array from 0, so a stored 4 checks rb[3], which is rb_4. A value
  // outside 1 to 5 checks none, and opcje() then reports 0.
  if (o.zakres >= 1 && o.zakres <= 5) rb[o.zakres - 1]->setChecked(true);
  std::error_code ec;
  // A remembered file that no longer exists is shown as empty. The error_code overload makes a
  // failed check count as "does not exist" instead of throwing out of the constructor.
  cx_plik->setText(o.plik.empty() || std::filesystem::exists(o.plik, ec) ? q(o.plik) : QString());
  cx_add_gl->setChecked(o.add_gl);
  cx_pkt_glowne_zaz->setChecked(o.pkt_glowne_zaz);
  cx_zbiorczy->setChecked(o.zbiorczy);
  cx_adr->setChecked(o.adr);
  cx_druk_dok_wla->setChecked(o.druk_dok_wla);
  cx_all_dok->setChecked(o.all_dok);
  // A temporary wrapper over the three member controls loads the head data. The documentation
  // centre is not part of it and is set separately on the next line.
  pola_naglowka{cx_data_1, ed_geodeta, ed_nr}.ustaw(o.naglowek);
  ed_osr->setText(q(o.naglowek.osr));
  // Keeps a stored number within the rows of its box: 7 becomes 2 and -1 becomes 0. Adding a row
  // means raising the upper bound here too.
  cx_opis_granic->setCurrentIndex(std::clamp(o.opis_granic, 0, 2));
  cx_opis_granic_nr->setCurrentIndex(std::clamp(o.opis_granic_nr, 0, 3));
  cx_opis_granic_styl->setCurrentIndex(std::clamp(o.opis_granic_styl, 0, 3));
  btn_pkt->setEnabled(false);
  // Comes last because the size hint depends on the finished captions, including the parcel number
  // put into them.
  setFixedSize(sizeHint());
}

// Starts from a default opcje_prot_przyj and overwrites it with what the controls show. Loading
// and reading back is not always an identity: a missing file comes back as "" and an index out of
// range as the clamped one.
opcje_prot_przyj Trap_prot_przyj_gr_dlg::opcje() const {
  opcje_prot_przyj o;
  // The buttons exclude each other, so the order of the tests does not matter; 0 is the result
  // when none is checked.
  o.zakres = rb_5->isChecked() ? 5 : rb_4->isChecked() ? 4 : rb_3->isChecked() ? 3 : rb_2->isChecked() ? 2
           : rb_1->isChecked() ? 1 : 0;
  o.plik = cx_plik->text().toStdString();
  o.add_gl = cx_add_gl->isChecked();
  o.pkt_glowne_zaz = cx_pkt_glowne_zaz->isChecked();
  o.zbiorczy = cx_zbiorczy->isChecked();
  o.adr = cx_adr->isChecked();
  o.opis_granic = cx_opis_granic->currentIndex();
  o.opis_granic_nr = cx_opis_granic_nr->currentIndex();
  o.opis_granic_styl = cx_opis_granic_styl->currentIndex();
  o.druk_dok_wla = cx_druk_dok_wla->isChecked();
  o.all_dok = cx_all_dok->isChecked();
  pola_naglowka{cx_data_1, ed_geodeta, ed_nr}.czytaj(o.naglowek);
  o.naglowek.osr = ed_osr->text().toStdString();
  return o;
}

// Stores first and closes afterwards. A non-empty message from `zapisz` is shown and the method
// returns with `ok` still false, so the entries stay on screen for another try.
void Trap_prot_przyj_gr_dlg::BitBtn1Click() {
  if (const std::string blad = zapisz(opcje()); !blad.empty()) {
    ostrzezenie(q(blad));
    return;
  }
  ok = true;
  accept();
}

void Trap_prot_przyj_gr_dlg::cx_plikPropertiesButtonClick() {
  const QString p = wybierz_plik(cx_plik->text());
  // An empty result means the choice was cancelled, and the path shown before is kept.
  if (!p.isEmpty()) cx_plik->setText(p);
}

void Trap_prot_przyj_gr_dlg::btn_pktClick() {
  // The test is needed because calling an empty std::function throws std::bad_function_call.
  if (lista_punktow) lista_punktow(this);
}

}  // namespace dira
