/*
 * Reads the register extract options from the option store into the widgets while the dialog is
 * built, and writes them back when "OK" is pressed. The button goes through btn_okClick, which
 * calls zapisz and closes the dialog only when that returns true. zapisz sets all the options
 * inside one call of razem, then copies five of them into session().opcje_usera, so the session
 * changes only after the store has accepted the values. "Anuluj" goes straight to reject and
 * writes nothing.
 */
#include "registers/ui/opcje_dz_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/session.h"
#include "model/opcje.h"
#include "registers/opcje_wpisy.h"

namespace dira {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
// The per-user key of wypis_skala_auto. The constructor reads that option and zapisz writes it
// with this same text, so both must keep using it or the box would show a value from another key.
std::string id_usera() { return std::to_string(session().akt_user_id); }
}  // namespace

Topcje_dz_dlg::Topcje_dz_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Opcje");
  setObjectName("Topcje_dz_dlg");
  // Kept as a replaceable function, so whoever holds the dialog can take the warning without a
  // message box; btn_okClick reports a failed save through it.
  ostrzezenie = [this](const QString& t) { QMessageBox::warning(this, windowTitle(), t, QMessageBox::Ok); };
  auto* lay = new QVBoxLayout(this);
  auto pole = [this](const char* tekst, bool stan) {
    auto* c = new QCheckBox(QString::fromUtf8(tekst), this);
    c->setChecked(stan);
    return c;
  };
  auto* baza = new QGroupBox("Wypis z bazy danych", this);
  auto* f = new QFormLayout(baza);
  cb_dod_ozn = pole("drukuj dodatkowe oznaczenie grupy rejestrowej (w prawym górnym rogu)",
                    opcje_sesji().czytaj(opc::dod_ozn));
  // Not shown: it writes back the value it was opened with.
  cb_nazwa_wlasna = pole("nazwa własna w adresie", opcje_sesji().czytaj(opc::nazwa_wlasna));
  cb_nazwa_wlasna->hide();
  ed_tyt_dz = new QLineEdit(q(opcje_sesji().czytaj(opc::tyt_dz)), this);
  ed_tyt_jed = new QLineEdit(q(opcje_sesji().czytaj(opc::tyt_jed)), this);
  for (auto* e : {ed_tyt_dz, ed_tyt_jed}) {
    e->setMinimumWidth(330);
    // A title longer than the field would otherwise be shown from its end; with the cursor at 0
    // its beginning is visible.
    e->setCursorPosition(0);
  }
  cb_szkic = pole("na wypisie dla działki drukuj szkic działki w postaci:", opcje_sesji().czytaj(opc::szkic));
  cx_szkic2 = new QComboBox(this);
  cx_szkic2->addItems({"zarys", "dodi"});
  // The stored number is used as the index of "zarys" (0) or "dodi" (1), so the order of the items
  // is part of what is stored. A value out of range is pulled in: 7 selects 1 and -3 selects 0.
  cx_szkic2->setCurrentIndex(std::clamp(opcje_sesji().czytaj(opc::szkic2), 0, 1));
  cb_stopka_tak = pole("drukuj w stopce tekst:", opcje_sesji().czytaj(opc::wypis_stopka_txt_tak));
  ed_stopka = new QLineEdit(q(opcje_sesji().czytaj(opc::wypis_stopka_txt)), this);
  cb_stopka_naz_plik = pole("drukuj w stopce nazwę pliku GML", opcje_sesji().czytaj(opc::wypis_stopka_naz_plik));
  cb_data_gml = pole("w polu \"data\" (\"Wydruk z dn.\") drukuj datę eksportu pozyskaną z pliku GML",
                     opcje_sesji().czytaj(opc::data_gml));
  f->addRow(cb_dod_ozn);
  f->addRow("Tytuł wydruku informacji dla działki:", ed_tyt_dz);
  f->addRow("Tytuł wydruku informacji o jedn. rej.:", ed_tyt_jed);
  f->addRow(cb_szkic, cx_szkic2);
  f->addRow(cb_stopka_tak, ed_stopka);
  f->addRow(cb_stopka_naz_plik);
  f->addRow(cb_data_gml);
  lay->addWidget(baza);

  auto* graf = new QGroupBox("Wypis z części graficznej", this);
  auto* g = new QFormLayout(graf);
  cb_no_last_point = pole("nie drukuj ostatniego punktu jeśli jest taki sam jak pierwszy",
                          opcje_sesji().czytaj(opc::no_last_point));
  cx_skala = new QComboBox(this);
  for (int s : {500, 1000, 2000, 5000, 10000}) cx_skala->addItem(QString::number(s), s);
  // A stored scale that is not in the list, such as 750, makes findText return -1 and leaves the
  // box without a selection. zapisz relies on this to recognise that no listed scale was chosen.
  cx_skala->setCurrentIndex(cx_skala->findText(QString::number(opcje_sesji().czytaj(opc::skala_wyrysu))));
  cb_skala_auto = pole("dopasuj automatycznie do działki", opcje_sesji().czytaj(opc::wypis_skala_auto, id_usera()));
  g->addRow(cb_no_last_point);
  g->addRow("Skala wyrysu 1:", cx_skala);
  g->addRow(cb_skala_auto);
  lay->addWidget(graf);

  auto* podglad = new QGroupBox("Podgląd wydruku", this);
  auto* p = new QVBoxLayout(podglad);
  // Both radio buttons have the same parent, which makes them exclusive. Only a stored 1 selects
  // FastReport; any other number falls back to PDF.
  rb_pdf = new QRadioButton("podgląd w formacie PDF (umożliwia zaznaczanie tesktów i kopiowanie do schowka)", podglad);
  rb_fr = new QRadioButton("podgląd w formacie FastReport", podglad);
  (opcje_sesji().czytaj(opc::view_pdf_fr) == 1 ? rb_fr : rb_pdf)->setChecked(true);
  p->addWidget(rb_pdf);
  p->addWidget(rb_fr);
  lay->addWidget(podglad);

  auto* b = new QDialogButtonBox(this);
  b->addButton("OK", QDialogButtonBox::AcceptRole);
  b->addButton("Anuluj", QDialogButtonBox::RejectRole);
  connect(b, &QDialogButtonBox::accepted, this, [this] { btn_okClick(); });
  connect(b, &QDialogButtonBox::rejected, this, &QDialog::reject);
  lay->addWidget(b);
}

bool Topcje_dz_dlg::zapisz(std::string* blad) {
  auto& m = opcje_sesji();
  // The block reads the widgets directly, so it must cover each option shown by the constructor,
  // the hidden nazwa_wlasna included. The result is tested as a whole below, not after each single
  // ustaw.
  const auto w = m.razem(miejsce_opcji::serwer, [&] {
    m.ustaw(opc::data_gml, cb_data_gml->isChecked());
    m.ustaw(opc::dod_ozn, cb_dod_ozn->isChecked());
    m.ustaw(opc::nazwa_wlasna, cb_nazwa_wlasna->isChecked());
    m.ustaw(opc::tyt_dz, ed_tyt_dz->text().toStdString());
    m.ustaw(opc::tyt_jed, ed_tyt_jed->text().toStdString());
    m.ustaw(opc::szkic, cb_szkic->isChecked());
    m.ustaw(opc::szkic2, cx_szkic2->currentIndex());
    m.ustaw(opc::no_last_point, cb_no_last_point->isChecked());
    m.ustaw(opc::wypis_stopka_txt, ed_stopka->text().toStdString());
    m.ustaw(opc::wypis_stopka_txt_tak, cb_stopka_tak->isChecked());
    m.ustaw(opc::wypis_stopka_naz_plik, cb_stopka_naz_plik->isChecked());
    m.ustaw(opc::wypis_skala_auto, cb_skala_auto->isChecked(), id_usera());
    m.ustaw(opc::view_pdf_fr, rb_fr->isChecked() ? 1 : 0);
    bool liczba = false;
    const int skala = cx_skala->currentText().toInt(&liczba);
    // With no selection the index is -1 and nothing is set, so a stored scale of 750 survives "OK"
    // untouched. A selected "2000" is stored as 2000, while a number of 9 or less would be
    // replaced by the option's default.
    if (cx_skala->currentIndex() >= 0 && liczba) m.ustaw(opc::skala_wyrysu, skala > 9 ? skala : opc::skala_wyrysu.domyslna);
  });
  if (!w) {
    // The caller may pass null when it does not need the text. A failure that carries no error of
    // its own is reported as a missing connection.
    if (blad) *blad = w.blad ? komunikat(*w.blad) : "Brak połączenia z serwerem.";
    return false;
  }
  // Reached only after a successful save. An option that gains a copy in opcje_usera has to be
  // added here too, or the session would go on using the old value.
  auto& u = session().opcje_usera;
  u.tyt_dz = ed_tyt_dz->text().toStdString();
  u.tyt_jed = ed_tyt_jed->text().toStdString();
  u.nazwa_wlasna = cb_nazwa_wlasna->isChecked();
  u.no_last_point = cb_no_last_point->isChecked();
  u.wypis_skala_auto = cb_skala_auto->isChecked();
  return true;
}

void Topcje_dz_dlg::btn_okClick() {
  std::string blad;
  if (!zapisz(&blad)) {
    ostrzezenie("Opcje nie zostały zapisane.\n\n" + q(blad));
    return;
  }
  // Set before accept, so that code woken by the closing dialog already finds ok true.
  ok = true;
  accept();
}

}  // namespace dira
