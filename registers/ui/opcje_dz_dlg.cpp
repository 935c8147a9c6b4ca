#include "registers/ui/opcje_dz_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "model/opcje.h"
#include "common/session.h"

namespace dira {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string skala_auto_klucz() { return "wypis_skala_auto" + std::to_string(session().akt_user_id); }
}  // namespace

Topcje_dz_dlg::Topcje_dz_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Opcje");
  auto* lay = new QVBoxLayout(this);
  auto* f = new QFormLayout;
  lay->addLayout(f);
  auto pole = [this](const char* tekst, bool stan) {
    auto* c = new QCheckBox(tekst, this);
    c->setChecked(stan);
    return c;
  };
  ed_tyt_dz = new QLineEdit(q(opc_get_str(opc_serwer, "tyt_dz", "INFORMACJA Z REJESTRU GRUNTÓW")), this);
  ed_tyt_jed = new QLineEdit(q(opc_get_str(opc_serwer, "tyt_jed", "WYPIS DLA JEDNOSTKI REJESTROWEJ")), this);
  f->addRow("Tytuł wypisu dla działki:", ed_tyt_dz);
  f->addRow("Tytuł wypisu dla jednostki:", ed_tyt_jed);
  cb_dod_ozn = pole("Oznaczenie jednostki rejestrowej i działki w nagłówku", opc_get_bool(opc_serwer, "dod_ozn", true));
  cb_nazwa_wlasna = pole("Nazwa własna w adresie", opc_get_bool(opc_serwer, "nazwa_wlasna", true));
  cb_szkic = pole("Szkic działki na wypisie", opc_get_bool(opc_serwer, "szkic", true));
  cx_szkic2 = new QComboBox(this);
  cx_szkic2->addItems({"zarys", "dodi"});
  cx_szkic2->setCurrentIndex(std::clamp(opc_get_int(opc_serwer, "szkic2", 0), 0, 1));
  cb_no_last_point = pole("Pomijaj ostatni punkt zamykający obwód", opc_get_bool(opc_serwer, "no_last_point", true));
  cb_data_gml = pole("Data wypisu z pliku GML", opc_get_bool(opc_serwer, "data_gml", false));
  cb_stopka_tak = pole("Tekst w stopce:", opc_get_bool(opc_serwer, "wypis_stopka_txt_tak", false));
  ed_stopka = new QLineEdit(q(opc_get_str(opc_serwer, "wypis_stopka_txt", "")), this);
  cb_stopka_naz_plik = pole("Nazwa pliku GML w stopce", opc_get_bool(opc_serwer, "wypis_stopka_naz_plik", false));
  cb_skala_auto = pole("Skala wyrysu dopasowana do działki", opc_get_bool(opc_serwer, skala_auto_klucz(), false));
  cx_skala = new QComboBox(this);
  for (int s : {500, 1000, 2000, 5000, 10000}) cx_skala->addItem(QString::number(s), s);
  const int skala = opc_get_int(opc_serwer, "skala_wyrysu", 500);
  cx_skala->setCurrentIndex(std::max(0, cx_skala->findData(skala < 10 ? 500 : skala)));
  cx_view_pdf = new QComboBox(this);
  cx_view_pdf->addItems({"przeglądarka PDF", "podgląd raportu"});
  cx_view_pdf->setCurrentIndex(opc_get_int(opc_serwer, "view_pdf_fr", 0) == 0 ? 0 : 1);
  f->addRow(cb_dod_ozn);
  f->addRow(cb_nazwa_wlasna);
  f->addRow(cb_szkic);
  f->addRow("Rodzaj szkicu:", cx_szkic2);
  f->addRow(cb_no_last_point);
  f->addRow(cb_data_gml);
  f->addRow(cb_stopka_tak, ed_stopka);
  f->addRow(cb_stopka_naz_plik);
  f->addRow(cb_skala_auto);
  f->addRow("Skala wyrysu 1:", cx_skala);
  f->addRow("Wyświetlanie wypisu:", cx_view_pdf);
  auto* b = new QDialogButtonBox(this);
  b->addButton("OK", QDialogButtonBox::AcceptRole);
  b->addButton("Anuluj", QDialogButtonBox::RejectRole);
  connect(b, &QDialogButtonBox::accepted, this, [this] {
    zapisz();
    accept();
  });
  connect(b, &QDialogButtonBox::rejected, this, &QDialog::reject);
  lay->addWidget(b);
}

void Topcje_dz_dlg::zapisz() {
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
  opc_set_bool(opc_serwer, "data_gml", cb_data_gml->isChecked());
  opc_set_int(opc_serwer, "view_pdf_fr", cx_view_pdf->currentIndex());
  opc_set_int(opc_serwer, "skala_wyrysu", cx_skala->currentData().toInt());
  auto& u = session().opcje_usera;
  u.tyt_dz = ed_tyt_dz->text().toStdString();
  u.tyt_jed = ed_tyt_jed->text().toStdString();
  u.nazwa_wlasna = cb_nazwa_wlasna->isChecked();
  u.no_last_point = cb_no_last_point->isChecked();
  u.wypis_skala_auto = cb_skala_auto->isChecked();
}

}  // namespace dira
