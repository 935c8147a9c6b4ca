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

namespace dira {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string skala_auto_klucz() { return "wypis_skala_auto" + std::to_string(session().akt_user_id); }

/// Puts opc_wsad back however the save ends.
struct wsad {
  wsad() { opc_wsad = true; }
  ~wsad() { opc_wsad = false; }
};
}  // namespace

Topcje_dz_dlg::Topcje_dz_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Opcje");
  setObjectName("Topcje_dz_dlg");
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
                    opc_get_bool(opc_serwer, "dod_ozn", true));
  // Not shown: it writes back the value it was opened with.
  cb_nazwa_wlasna = pole("nazwa własna w adresie", opc_get_bool(opc_serwer, "nazwa_wlasna", true));
  cb_nazwa_wlasna->hide();
  ed_tyt_dz = new QLineEdit(q(opc_get_str(opc_serwer, "tyt_dz", "INFORMACJA Z REJESTRU GRUNTÓW")), this);
  ed_tyt_jed = new QLineEdit(q(opc_get_str(opc_serwer, "tyt_jed", "WYPIS DLA JEDNOSTKI REJESTROWEJ")), this);
  for (auto* e : {ed_tyt_dz, ed_tyt_jed}) {
    e->setMinimumWidth(330);
    e->setCursorPosition(0);
  }
  cb_szkic = pole("na wypisie dla działki drukuj szkic działki w postaci:", opc_get_bool(opc_serwer, "szkic", true));
  cx_szkic2 = new QComboBox(this);
  cx_szkic2->addItems({"zarys", "dodi"});
  cx_szkic2->setCurrentIndex(std::clamp(opc_get_int(opc_serwer, "szkic2", 0), 0, 1));
  cb_stopka_tak = pole("drukuj w stopce tekst:", opc_get_bool(opc_serwer, "wypis_stopka_txt_tak", false));
  ed_stopka = new QLineEdit(q(opc_get_str(opc_serwer, "wypis_stopka_txt", "")), this);
  cb_stopka_naz_plik = pole("drukuj w stopce nazwę pliku GML", opc_get_bool(opc_serwer, "wypis_stopka_naz_plik", false));
  cb_data_gml = pole("w polu \"data\" (\"Wydruk z dn.\") drukuj datę eksportu pozyskaną z pliku GML",
                     opc_get_bool(opc_serwer, "data_gml", false));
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
                          opc_get_bool(opc_serwer, "no_last_point", true));
  cx_skala = new QComboBox(this);
  for (int s : {500, 1000, 2000, 5000, 10000}) cx_skala->addItem(QString::number(s), s);
  cx_skala->setCurrentIndex(cx_skala->findText(QString::number(opc_get_int(opc_serwer, "skala_wyrysu", 500))));
  cb_skala_auto = pole("dopasuj automatycznie do działki", opc_get_bool(opc_serwer, skala_auto_klucz(), false));
  g->addRow(cb_no_last_point);
  g->addRow("Skala wyrysu 1:", cx_skala);
  g->addRow(cb_skala_auto);
  lay->addWidget(graf);

  auto* podglad = new QGroupBox("Podgląd wydruku", this);
  auto* p = new QVBoxLayout(podglad);
  rb_pdf = new QRadioButton("podgląd w formacie PDF (umożliwia zaznaczanie tesktów i kopiowanie do schowka)", podglad);
  rb_fr = new QRadioButton("podgląd w formacie FastReport", podglad);
  (opc_get_int(opc_serwer, "view_pdf_fr", 0) == 1 ? rb_fr : rb_pdf)->setChecked(true);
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
  if (auto w = opc_wczytaj(opc_serwer); !w) {
    if (blad) *blad = komunikat(w.error());
    return false;
  }
  wynik_opcji w;
  {
    wsad batch;
    opc_set_bool(opc_serwer, "data_gml", cb_data_gml->isChecked());
    opc_set_bool(opc_serwer, "dod_ozn", cb_dod_ozn->isChecked());
    opc_set_bool(opc_serwer, "nazwa_wlasna", cb_nazwa_wlasna->isChecked());
    opc_set_str(opc_serwer, "tyt_dz", ed_tyt_dz->text().toStdString());
    opc_set_str(opc_serwer, "tyt_jed", ed_tyt_jed->text().toStdString());
    opc_set_bool(opc_serwer, "szkic", cb_szkic->isChecked());
    opc_set_int(opc_serwer, "szkic2", cx_szkic2->currentIndex());
    opc_set_bool(opc_serwer, "no_last_point", cb_no_last_point->isChecked());
    opc_set_str(opc_serwer, "wypis_stopka_txt", ed_stopka->text().toStdString());
    opc_set_bool(opc_serwer, "wypis_stopka_txt_tak", cb_stopka_tak->isChecked());
    opc_set_bool(opc_serwer, "wypis_stopka_naz_plik", cb_stopka_naz_plik->isChecked());
    opc_set_bool(opc_serwer, skala_auto_klucz(), cb_skala_auto->isChecked());
    opc_set_int(opc_serwer, "view_pdf_fr", rb_fr->isChecked() ? 1 : 0);
    bool liczba = false;
    const int skala = cx_skala->currentText().toInt(&liczba);
    if (cx_skala->currentIndex() >= 0 && liczba) opc_set_int(opc_serwer, "skala_wyrysu", skala > 9 ? skala : 500);
    w = opc_zapisz(opc_serwer);
  }
  if (!w) {
    if (blad) *blad = w.blad ? komunikat(*w.blad) : "Brak połączenia z serwerem.";
    // The cache holds what was not stored: it is read again at the next use.
    opc_wczytaj(opc_serwer);
    return false;
  }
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
  ok = true;
  accept();
}

}  // namespace dira
