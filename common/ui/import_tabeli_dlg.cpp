#include "common/ui/import_tabeli_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>

#include "kit/io/codepage.h"
#include "kit/io/files.h"
#include "kit/ui/table_model.h"

namespace dira {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

bool arkusz(const std::filesystem::path& p) {
  std::string e = p.extension().string();
  for (char& c : e)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return e == ".XLS" || e == ".XLSX";
}

/// The rows named in a message: the first ten, then "...".
QString lista_wierszy(const std::vector<int>& w) {
  QStringList l;
  for (size_t i = 0; i < w.size() && i < 10; ++i) l << QString::number(w[i]);
  if (w.size() > 10) l << QStringLiteral("...");
  return l.join(QStringLiteral(", "));
}

/// Numbers of the result as they were read, never with an exponent: 5792286.8, not 5.79229e+06.
class liczby_jak_w_pliku : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QString displayText(const QVariant& v, const QLocale& locale) const override {
    if (v.typeId() != QMetaType::Double) return QStyledItemDelegate::displayText(v, locale);
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v.toDouble(), std::chars_format::fixed);
    return r.ec == std::errc{} ? QString::fromLatin1(buf, static_cast<qsizetype>(r.ptr - buf))
                               : QStyledItemDelegate::displayText(v, locale);
  }
};

/// The result's numbers with the decimals the file writes them with (5792255.50, 7478575.00),
/// so that the preview reads as the file does.
class liczby_z_pliku : public QIdentityProxyModel {
 public:
  liczby_z_pliku(const wynik_importu_tabeli& w, kit::ui::table_model& m, QObject* parent)
      : QIdentityProxyModel(parent), m_w(w), m_m(m) {
    setSourceModel(&m);
  }
  QVariant data(const QModelIndex& i, int role) const override {
    QVariant v = QIdentityProxyModel::data(i, role);
    if (role != Qt::DisplayRole || v.typeId() != QMetaType::Double) return v;
    const int f = m_m.field_of(i.column());
    const auto r = static_cast<size_t>(i.row());
    if (f < 0 || r >= m_w.miejsca.size() || static_cast<size_t>(f) >= m_w.miejsca[r].size()) return v;
    const int miejsca = m_w.miejsca[r][static_cast<size_t>(f)];
    if (miejsca < 0) return v;
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, v.toDouble(), std::chars_format::fixed, miejsca);
    return res.ec == std::errc{} ? QVariant(QString::fromLatin1(buf, static_cast<qsizetype>(res.ptr - buf))) : v;
  }

 private:
  const wynik_importu_tabeli& m_w;
  kit::ui::table_model& m_m;
};

}  // namespace

Timport_tabeli_dlg::Timport_tabeli_dlg(importer_tabeli imp, int typ, std::filesystem::path file_name,
                                       std::filesystem::path folder_usera, QWidget* parent)
    : QDialog(parent), m_imp(imp), m_typ(typ), m_plik(std::move(file_name)), m_folder(std::move(folder_usera)) {
  setWindowTitle(QStringLiteral("Import z pliku tekstowego lub xls/xlsx"));
  setSizeGripEnabled(true);
  zbuduj();
}

Timport_tabeli_dlg::~Timport_tabeli_dlg() {
  // The model watches tt, which goes before the window's children do.
  DBGrid1->setModel(nullptr);
  delete m_podglad;
  delete m_model;
}

void Timport_tabeli_dlg::zbuduj() {
  przygotuj_tabele(tt, m_imp, m_typ);
  const auto kol = kolumny_importu(m_imp, m_typ);

  // Clipboard text is kept as the file it is read from.
  if (m_imp == importer_tabeli::wyr && m_plik.empty()) {
    m_plik = m_folder / "tmp.txt";
    std::error_code ec;
    std::filesystem::remove(m_plik, ec);
    std::filesystem::create_directories(m_folder, ec);
    kit::io::write_file_atomic(m_plik, QApplication::clipboard()->text().toStdString());
  }

  auto* sep = new QGroupBox(QStringLiteral("Separator"), this);
  rt = new QRadioButton(QStringLiteral("&Tabulator"), sep);
  rs = new QRadioButton(QStringLiteral("Spacja"), sep);
  ri = new QRadioButton(QStringLiteral("&Inny"), sep);
  eznak = new QLineEdit(sep);
  eznak->setMaximumWidth(40);
  cx_kolejne = new QCheckBox(QStringLiteral("kolejne separatory traktuj jako jeden"), sep);
  auto* ls = new QGridLayout(sep);
  ls->addWidget(rt, 0, 0);
  ls->addWidget(rs, 1, 0);
  ls->addWidget(ri, 2, 0);
  ls->addWidget(eznak, 2, 1);
  ls->addWidget(cx_kolejne, 3, 0, 1, 2);
  cx_kolejne->setVisible(m_imp == importer_tabeli::pkt);

  auto* wiersze = new QGroupBox(QStringLiteral("Zignoruj początkowe wiersze:"), this);
  rxw = new QSpinBox(wiersze);
  rxw->setRange(0, 10);
  auto* lw = new QHBoxLayout(wiersze);
  lw->addWidget(new QLabel(QStringLiteral("Liczba wierszy:"), wiersze));
  lw->addWidget(rxw);

  auto* xls = new QGroupBox(QStringLiteral("Plik XLS, XLSX"), this);
  rx_nr_arkusza = new QSpinBox(xls);
  rx_nr_arkusza->setRange(1, 30);
  auto* lx = new QHBoxLayout(xls);
  lx->addWidget(new QLabel(QStringLiteral("Nr arkusza:"), xls));
  lx->addWidget(rx_nr_arkusza);

  auto* schematy = new QGroupBox(QStringLiteral("Schematy ustawień"), this);
  cb_zestaw = new QComboBox(schematy);
  cb_zestaw->setEditable(true);
  cb_zestaw->setInsertPolicy(QComboBox::NoInsert);
  cb_zestaw->setMinimumWidth(160);
  auto* sb_save = new QToolButton(schematy);
  sb_save->setText(QStringLiteral("Zapisz"));
  sb_save->setToolTip(QStringLiteral("Zapisz bieżące ustawienia jako schemat"));
  auto* sb_del = new QToolButton(schematy);
  sb_del->setText(QStringLiteral("Usuń"));
  sb_del->setToolTip(QStringLiteral("Usuń wybrany schemat"));
  auto* lz = new QHBoxLayout(schematy);
  lz->addWidget(cb_zestaw, 1);
  lz->addWidget(sb_save);
  lz->addWidget(sb_del);
  // The point lists keep no schemes of their own.
  schematy->setVisible(m_imp == importer_tabeli::wyr);

  cx_pkt_gr = new QCheckBox(QStringLiteral("utwórz nowe obiekty na EGB_PunktGraniczny (jeśli podane STB)"), this);
  cx_pkt_gr->setVisible(m_imp == importer_tabeli::pkt && m_typ == 1);

  kolumny = new QTableWidget(static_cast<int>(kol.size()), 2, this);
  kolumny->setHorizontalHeaderLabels({QStringLiteral("Nazwa kolumny"), QStringLiteral("Pozycja w pliku")});
  kolumny->verticalHeader()->setVisible(false);
  kolumny->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  QStringList pozycje;
  for (const auto& p : pozycje_importu()) pozycje << q(p);
  for (size_t i = 0; i < kol.size(); ++i) {
    const int r = static_cast<int>(i);
    auto* n = new QTableWidgetItem(q(kol[i].nazwa));
    n->setFlags(Qt::ItemIsEnabled);
    kolumny->setItem(r, 0, n);
    auto* c = new QComboBox(kolumny);
    c->addItems(pozycje);
    kolumny->setCellWidget(r, 1, c);
    connect(c, &QComboBox::currentIndexChanged, this, [this] { odswiez(); });
  }

  ed = new QPlainTextEdit(this);
  ed->setReadOnly(true);
  ed->setLineWrapMode(QPlainTextEdit::NoWrap);

  m_model = new kit::ui::table_model(tt, this);
  DBGrid1 = new QTableView(this);
  m_podglad = new liczby_z_pliku(m_wynik, *m_model, this);
  DBGrid1->setModel(m_podglad);
  DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  DBGrid1->setItemDelegate(new liczby_jak_w_pliku(DBGrid1));
  DBGrid1->verticalHeader()->setDefaultSectionSize(20);
  komunikat = new QLabel(this);
  komunikat->setWordWrap(true);
  // A red that reads on the dark skin and on a light one alike.
  komunikat->setStyleSheet(QStringLiteral("color: #e8585a"));
  komunikat->setVisible(false);

  auto* przyciski = new QDialogButtonBox(this);
  przyciski->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  przyciski->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
  connect(przyciski, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(przyciski, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* lewa = new QVBoxLayout;
  lewa->addWidget(sep);
  lewa->addWidget(wiersze);
  lewa->addWidget(xls);
  lewa->addWidget(schematy);
  lewa->addWidget(cx_pkt_gr);
  lewa->addWidget(new QLabel(QStringLiteral("Pozycja danych w pliku tekstowym:"), this));
  lewa->addWidget(kolumny, 1);
  auto* podglad = new QWidget(this);
  auto* lp = new QVBoxLayout(podglad);
  lp->setContentsMargins(0, 0, 0, 0);
  lp->addWidget(new QLabel(QStringLiteral("Podgląd pliku tekstowego:"), podglad));
  lp->addWidget(ed, 1);
  auto* wynik = new QWidget(this);
  auto* lr = new QVBoxLayout(wynik);
  lr->setContentsMargins(0, 0, 0, 0);
  lr->addWidget(new QLabel(QStringLiteral("Wynik importu:"), wynik));
  lr->addWidget(DBGrid1, 1);
  lr->addWidget(komunikat);
  auto* prawa = new QSplitter(Qt::Vertical, this);
  prawa->addWidget(podglad);
  prawa->addWidget(wynik);
  auto* gora = new QHBoxLayout;
  gora->addLayout(lewa);
  gora->addWidget(prawa, 1);
  auto* l = new QVBoxLayout(this);
  l->addLayout(gora, 1);
  l->addWidget(przyciski);
  resize(980, 640);

  // The settings of the mode, then the file.
  m_ust = czytaj_ustawienia_tabeli(kit::io::ini_file::load(plik_ustawien_importu(m_folder)), m_imp, m_typ);
  pokaz_ustawienia(m_ust);
  if (!arkusz(m_plik))
    if (const auto b = kit::io::read_file_bytes(m_plik))
      ed->setPlainText(q(kit::io::to_utf8(*b, kit::io::codepage::detect)));
  for (auto* r : {rt, rs, ri})
    connect(r, &QRadioButton::toggled, this, [this](bool on) {
      if (on) odswiez();
    });
  connect(eznak, &QLineEdit::textChanged, this, [this] { odswiez(); });
  connect(cx_kolejne, &QCheckBox::toggled, this, [this] { odswiez(); });
  connect(rxw, &QSpinBox::valueChanged, this, [this] { odswiez(); });
  connect(rx_nr_arkusza, &QSpinBox::valueChanged, this, [this] { odswiez(); });
  connect(cb_zestaw, &QComboBox::activated, this, [this](int i) { zastosuj_zestaw(cb_zestaw->itemText(i)); });
  connect(sb_save, &QToolButton::clicked, this, [this] {
    bool ok = false;
    const QString n = QInputDialog::getText(this, QStringLiteral("Zapis ustawień"), QStringLiteral("Podaj nazwę"),
                                            QLineEdit::Normal, cb_zestaw->currentText(), &ok);
    if (ok && !zapisz_zestaw(n) && !n.trimmed().isEmpty())
      QMessageBox::warning(this, QStringLiteral("Uwaga"),
                           QStringLiteral("Nie udało się zapisać schematu \"%1\".").arg(n));
  });
  connect(sb_del, &QToolButton::clicked, this, [this] {
    const QString n = cb_zestaw->currentText();
    const auto istniejace = zestawy_importu(m_folder, m_typ);
    if (std::find(istniejace.begin(), istniejace.end(), n.toStdString()) == istniejace.end()) return;
    if (QMessageBox::question(this, QStringLiteral("Pytanie"),
                              QStringLiteral("Na pewno usunąć schemat \"%1\"?").arg(n)) == QMessageBox::Yes)
      usun_zestaw(n);
  });

  wczytaj_zestawy();
  m_tag = 0;
  odswiez();
  if (m_imp == importer_tabeli::wyr && !m_ust.zestaw.empty() && cb_zestaw->findText(q(m_ust.zestaw)) >= 0) {
    cb_zestaw->setCurrentText(q(m_ust.zestaw));
    zastosuj_zestaw(q(m_ust.zestaw));
  } else {
    cb_zestaw->setCurrentText(q(m_ust.zestaw));
  }
}

void Timport_tabeli_dlg::pokaz_ustawienia(const ustawienia_tabeli& u) {
  const int tag = m_tag;
  m_tag = 1;
  (u.separator == separator_importu::tabulator ? rt
   : u.separator == separator_importu::spacja  ? rs
                                               : ri)
      ->setChecked(true);
  eznak->setText(q(u.znak));
  cx_kolejne->setChecked(u.kolejne);
  cx_pkt_gr->setChecked(u.pkt_gr);
  rxw->setValue(u.pomin);
  rx_nr_arkusza->setValue(u.arkusz);
  for (int r = 0; r < kolumny->rowCount(); ++r) {
    auto* c = static_cast<QComboBox*>(kolumny->cellWidget(r, 1));
    const QString p = r < static_cast<int>(u.poz.size()) ? q(u.poz[static_cast<size_t>(r)]) : QString();
    const int i = c->findText(p);
    // A position the list does not offer ("", "0") reads nothing, as "brak" does.
    c->setCurrentIndex(i >= 0 ? i : 0);
  }
  m_tag = tag;
}

ustawienia_tabeli Timport_tabeli_dlg::ustawienia() const {
  ustawienia_tabeli u = m_ust;
  u.separator = rt->isChecked()   ? separator_importu::tabulator
                : rs->isChecked() ? separator_importu::spacja
                                  : separator_importu::inny;
  u.znak = eznak->text().toStdString();
  u.kolejne = cx_kolejne->isChecked();
  u.pkt_gr = cx_pkt_gr->isChecked();
  u.pomin = rxw->value();
  u.arkusz = rx_nr_arkusza->value();
  u.zestaw = cb_zestaw->currentText().toStdString();
  u.poz.clear();
  for (int r = 0; r < kolumny->rowCount(); ++r)
    u.poz.push_back(static_cast<QComboBox*>(kolumny->cellWidget(r, 1))->currentText().toStdString());
  return u;
}

bool Timport_tabeli_dlg::pkt_gr() const { return cx_pkt_gr->isChecked(); }

void Timport_tabeli_dlg::ustaw_pozycje(int kolumna, const QString& poz) {
  if (kolumna < 0 || kolumna >= kolumny->rowCount()) return;
  auto* c = static_cast<QComboBox*>(kolumny->cellWidget(kolumna, 1));
  c->setCurrentIndex(std::max(0, c->findText(poz)));
}

void Timport_tabeli_dlg::odswiez() {
  if (m_tag == 1) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  m_wynik = czytaj_tabele(m_plik, m_imp, m_typ, ustawienia(), tt);
  DBGrid1->viewport()->update();  // the decimals came with the reading's end
  QApplication::restoreOverrideCursor();
  pokaz_komunikat();
}

void Timport_tabeli_dlg::pokaz_komunikat() {
  QString t;
  if (!m_wynik.blad.empty()) {
    t = QStringLiteral("Nie można odczytać pliku \"%1\".").arg(QString::fromStdString(m_plik.filename().string()));
  } else if (!m_wynik.bez_liczb.empty()) {
    const QString przyklad = q(m_wynik.pierwszy_bez_liczby);
    t = m_imp == importer_tabeli::wyr
            ? QStringLiteral("Pominięte wiersze, w których wartość kolumny liczbowej nie jest liczbą (np. \"%1\"): %2.")
                  .arg(przyklad, lista_wierszy(m_wynik.bez_liczb))
            : QStringLiteral(
                  "Wiersze, w których wartość kolumny liczbowej nie jest liczbą (np. \"%1\") - ta wartość "
                  "pozostaje pusta: %2.")
                  .arg(przyklad, lista_wierszy(m_wynik.bez_liczb));
  }
  komunikat->setText(t);
  komunikat->setVisible(!t.isEmpty());
}

void Timport_tabeli_dlg::wczytaj_zestawy() {
  const QString biezacy = cb_zestaw->currentText();
  cb_zestaw->clear();
  for (const auto& n : zestawy_importu(m_folder, m_typ)) cb_zestaw->addItem(q(n));
  cb_zestaw->setCurrentText(biezacy);
}

bool Timport_tabeli_dlg::zastosuj_zestaw(const QString& nazwa) {
  if (nazwa.isEmpty()) return false;
  const auto u = zastosuj_zestaw_importu(m_folder, nazwa.toStdString(), m_typ, ustawienia());
  if (!u) return false;
  m_ust.arkusz = u->arkusz;
  pokaz_ustawienia(*u);
  odswiez();
  return true;
}

bool Timport_tabeli_dlg::zapisz_zestaw(const QString& nazwa) {
  const auto plik = nazwa_pliku_zestawu(nazwa.toStdString());
  if (!plik || !zapisz_zestaw_importu(m_folder, *plik, m_typ, ustawienia())) return false;
  wczytaj_zestawy();
  cb_zestaw->setCurrentText(q(*plik));
  return true;
}

bool Timport_tabeli_dlg::usun_zestaw(const QString& nazwa) {
  if (!usun_zestaw_importu(m_folder, nazwa.toStdString(), m_typ)) return false;
  cb_zestaw->setCurrentText(QString());
  wczytaj_zestawy();
  return true;
}

void Timport_tabeli_dlg::zapisz_ustawienia() {
  const auto plik = plik_ustawien_importu(m_folder);
  auto ini = kit::io::ini_file::load(plik);
  zapisz_ustawienia_tabeli(ini, m_imp, m_typ, ustawienia());
  std::error_code ec;
  std::filesystem::create_directories(m_folder, ec);
  ini.save(plik);
}

void Timport_tabeli_dlg::done(int r) {
  // The point lists keep what the user chose only when it was used; "Anuluj" leaves them as they were.
  if (r == QDialog::Accepted || m_imp == importer_tabeli::wyr) zapisz_ustawienia();
  QDialog::done(r);
}

Twyr_txt_importer_frm::Twyr_txt_importer_frm(int typ_, const std::filesystem::path& file_name_,
                                             const std::filesystem::path& folder_usera, QWidget* parent)
    : Timport_tabeli_dlg(importer_tabeli::wyr, typ_, file_name_, folder_usera, parent) {}

Tpkt_txt_import_dlg::Tpkt_txt_import_dlg(int typ_, const std::filesystem::path& file_name_,
                                         const std::filesystem::path& folder_usera, QWidget* parent)
    : Timport_tabeli_dlg(importer_tabeli::pkt, typ_, file_name_, folder_usera, parent) {}

}  // namespace dira
