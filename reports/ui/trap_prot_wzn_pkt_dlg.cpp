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
#include "model/opcje.h"

namespace dira {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QDate na_qt(kit::date_time d) {
  const auto c = kit::to_civil(d);
  return QDate(c.year, c.month, c.day);
}

kit::date_time z_qt(const QDate& d) { return kit::to_date_time({d.year(), d.month(), d.day(), 0, 0, 0, 0}); }

}  // namespace

Trap_prot_wzn_pkt_dlg::Trap_prot_wzn_pkt_dlg(const opcje_prot_wzn& o, const std::vector<std::string>& geodeci,
                                             QWidget* parent)
    : QDialog(parent) {
  setObjectName("Trap_prot_wzn_pkt_dlg");
  setWindowTitle("Raport");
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
  dl->addWidget(new QLabel("Data: ", dane), 0, 0);
  cx_data_1 = new QDateEdit(dane);
  cx_data_1->setObjectName("cx_data_1");
  cx_data_1->setDisplayFormat("dd.MM.yyyy");
  cx_data_1->setCalendarPopup(true);
  dl->addWidget(cx_data_1, 0, 1, Qt::AlignLeft);
  dl->addWidget(new QLabel("Geodeta:", dane), 1, 0);
  ed_geodeta = new QComboBox(dane);
  ed_geodeta->setObjectName("ed_geodeta");
  ed_geodeta->setEditable(true);
  for (const auto& g : geodeci) ed_geodeta->addItem(q(g));
  dl->addWidget(ed_geodeta, 1, 1);
  dl->addWidget(new QLabel("Nr uprawnień:", dane), 2, 0);
  ed_nr = new QLineEdit(dane);
  ed_nr->setObjectName("ed_nr");
  dl->addWidget(ed_nr, 2, 1);
  dl->addWidget(new QLabel("Numer protokołu (pole [nr] w szablonie):", dane), 3, 0);
  ed_nr1 = new QLineEdit(dane);
  ed_nr1->setObjectName("ed_nr1");
  dl->addWidget(ed_nr1, 3, 1);
  dl->setColumnStretch(1, 1);
  lay->addWidget(dane);

  // --- Opcje ---
  auto* opcje = new QGroupBox("Opcje:", this);
  auto* ol = new QVBoxLayout(opcje);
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
  cx_data_1->setDate(o.naglowek.data.days > 100 ? na_qt(o.naglowek.data) : QDate::currentDate());
  ed_geodeta->setCurrentText(q(o.naglowek.geodeta));
  ed_nr->setText(q(o.naglowek.nr_upraw));
  btn_pkt->setEnabled(false);
  setFixedSize(sizeHint());
}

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
  o.naglowek.data = cx_data_1->date().isValid() ? z_qt(cx_data_1->date()) : kit::date_time{};
  o.naglowek.geodeta = ed_geodeta->currentText().toStdString();
  o.naglowek.nr_upraw = ed_nr->text().toStdString();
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
  if (lista_punktow) lista_punktow(this);
}

void Trap_prot_wzn_pkt_dlg::btn_pomocClick() {
  std::string s = strona_pomocy;
  while (s.ends_with('/')) s.pop_back();
  otworz(q(s + strona_pomocy_prot_wzn));
}

}  // namespace dira
