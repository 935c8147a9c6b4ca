/*
 * Builds the options window of the restoration protocol, fills it from the options passed in and
 * reads it back into a fresh options value. The constructor gives zapisz, ostrzezenie and otworz
 * working defaults that the owner can replace, and leaves lista_punktow empty. OK sends opcje()
 * through zapisz and closes only when the answer is empty. The protocol's number travels apart
 * from the options: it is read through numer() and never reaches zapisz.
 */
#include "reports/ui/trap_prot_wzn_pkt_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "kit/civil.h"
#include "reports/ui/naglowek_protokolu_ui.h"
#include "model/opcje.h"

namespace dira {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

Trap_prot_wzn_pkt_dlg::Trap_prot_wzn_pkt_dlg(const opcje_prot_wzn& o, const std::vector<std::string>& geodeci,
                                             QWidget* parent)
    : QDialog(parent) {
  setObjectName("Trap_prot_wzn_pkt_dlg");
  setWindowTitle("Raport");
  // The session's option store is looked up when OK is pressed, not when the window is built.
  zapisz = [](const opcje_prot_wzn& x) { return zapisz_opcje_prot_wzn(opcje_sesji(), x); };
  ostrzezenie = [this](const QString& t) { QMessageBox::warning(this, windowTitle(), t, QMessageBox::Ok); };
  otworz = [](const QString& a) { QDesktopServices::openUrl(QUrl(a)); };

  auto* lay = new QVBoxLayout(this);
  btn_pkt = new QPushButton("Punkty graniczne ...", this);
  btn_pkt->setObjectName("btn_pkt");
  connect(btn_pkt, &QPushButton::clicked, this, [this] { btn_pktClick(); });
  lay->addWidget(btn_pkt);

  // --- Dane ---
  auto* dane = new QGroupBox("Dane", this);
  auto* dl = new QGridLayout(dane);
  // The shared helper puts the date, surveyor and licence fields into this same grid. The number
  // field below takes row 3, so the helper's rows must stay above it.
  const pola_naglowka naglowek = dodaj_pola_naglowka(dl, dane, geodeci);
  cx_data_1 = naglowek.data;
  ed_geodeta = naglowek.geodeta;
  ed_nr = naglowek.nr_upraw;
  dl->addWidget(new QLabel("Numer protokołu (pole [nr] w szablonie):", dane), 3, 0);
  ed_nr1 = new QLineEdit(dane);
  ed_nr1->setObjectName("ed_nr1");
  dl->addWidget(ed_nr1, 3, 1);
  dl->setColumnStretch(1, 1);
  lay->addWidget(dane);

  // --- Opcje ---
  auto* opcje = new QGroupBox("Opcje:", this);
  auto* ol = new QVBoxLayout(opcje);
  // Each call appends to the group's layout, so the order of the calls below is the order on
  // screen.
  auto pole = [&](const char* nazwa, const QString& tekst) {
    auto* c = new QCheckBox(tekst, opcje);
    c->setObjectName(nazwa);
    ol->addWidget(c);
    return c;
  };
  cx_operat = pole("cx_operat",
                   "jeśli brak \"Dokumentu punktu\" (nr operatu) w pliku GML - pobierz go z zakładki \"Punkty\"");
  cx_operat2 = pole("cx_operat2",
                    "jeśli \"Dokument punktu\" (nr operatu) jest na zakładce \"Punkty\" - przyjmij tą wartość");
  cx_ozr = pole("cx_ozr", "jeśli brak \"oznaczenia punktu zgodnie ze szkicem\" - wstaw numer z identyfikatora");
  cx_ozr2 = pole("cx_ozr2",
                 "jeśli \"oznaczenie punktu zgodnie ze szkicem\" (OZR) jest na zakładce \"Punkty\" - przyjmij tą "
                 "wartość");
  cx_ozr_id = pole("cx_ozr_id", "zawsze wstawiaj numer z pobrany identyfikatora (nawet jeśli OZR jest obecne)");
  cx_malz = pole("cx_malz", "rozdziel małżeństwa do osobnych wierszy");
  cx_ud = pole("cx_ud", "drukuj udział i formę własności/władania");
  cx_dz_obr = pole("cx_dz_obr", "przy numerach działek umieszczaj identyfikator obrębu");
  lay->addWidget(opcje);

  auto* dol = new QHBoxLayout;
  btn_pomoc = new QPushButton("Pomoc", this);
  btn_pomoc->setObjectName("btn_pomoc");
  connect(btn_pomoc, &QPushButton::clicked, this, [this] { btn_pomocClick(); });
  btn_ok = new QPushButton("OK", this);
  btn_ok->setObjectName("btn_ok");
  btn_ok->setDefault(true);
  connect(btn_ok, &QPushButton::clicked, this, [this] { btn_okClick(); });
  btn_anuluj = new QPushButton("Anuluj", this);
  btn_anuluj->setObjectName("btn_anuluj");
  connect(btn_anuluj, &QPushButton::clicked, this, &QDialog::reject);
  dol->addWidget(btn_pomoc);
  dol->addStretch(1);
  dol->addWidget(btn_ok);
  dol->addWidget(btn_anuluj);
  lay->addLayout(dol);

  // --- the stored options ---
  cx_operat->setChecked(o.operat);
  cx_operat2->setChecked(o.operat2);
  cx_ozr->setChecked(o.ozr);
  cx_ozr2->setChecked(o.ozr2);
  cx_ozr_id->setChecked(o.ozr_id);
  cx_malz->setChecked(o.malz);
  cx_ud->setChecked(o.ud);
  cx_dz_obr->setChecked(o.dz_obr);
  // The temporary groups the three head controls in the order date, surveyor, licence number;
  // opcje() builds the same group to read them back, so both places must keep that order.
  pola_naglowka{cx_data_1, ed_geodeta, ed_nr}.ustaw(o.naglowek);
  // lista_punktow is still empty at this point, so the button starts disabled. Setting the handler
  // later does not enable it; whoever sets it must enable the button too.
  btn_pkt->setEnabled(false);
  setFixedSize(sizeHint());
}

// Mirrors the filling block of the constructor. An option left out here would keep its default
// value, and OK would store that default over the user's choice.
opcje_prot_wzn Trap_prot_wzn_pkt_dlg::opcje() const {
  opcje_prot_wzn o;
  o.operat = cx_operat->isChecked();
  o.operat2 = cx_operat2->isChecked();
  o.ozr = cx_ozr->isChecked();
  o.ozr2 = cx_ozr2->isChecked();
  o.ozr_id = cx_ozr_id->isChecked();
  o.malz = cx_malz->isChecked();
  o.ud = cx_ud->isChecked();
  o.dz_obr = cx_dz_obr->isChecked();
  pola_naglowka{cx_data_1, ed_geodeta, ed_nr}.czytaj(o.naglowek);
  return o;
}

std::string Trap_prot_wzn_pkt_dlg::numer() const { return ed_nr1->text().toStdString(); }

void Trap_prot_wzn_pkt_dlg::btn_okClick() {
  if (const std::string blad = zapisz(opcje()); !blad.empty()) {
    ostrzezenie(q(blad));
    return;
  }
  ok = true;
  accept();
}

void Trap_prot_wzn_pkt_dlg::btn_pktClick() {
  // Calling an empty std::function throws, so the handler is tested first.
  if (lista_punktow) lista_punktow(this);
}

void Trap_prot_wzn_pkt_dlg::btn_pomocClick() {
  // Works on a copy, so the shared setting stays as it is. Trailing slashes are cut off, so a site
  // ending in one or two slashes gives the same page address as one ending in none.
  std::string s = strona_pomocy;
  while (s.ends_with('/')) s.pop_back();
  otworz(q(s + strona_pomocy_prot_wzn));
}

}  // namespace dira
