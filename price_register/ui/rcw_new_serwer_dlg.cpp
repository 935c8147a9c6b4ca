/*
 * Lets the user set the conditions of a download from the price-register server and holds the
 * dialog open until the server's count allows it. The fields are the only store of the choice:
 * filtr turns them into a filter, where an empty string stands for no condition. A change in a
 * location list refills the list below through zawez, by hand or while the saved choice is being
 * restored. OK goes through zatwierdz, which checks the filter, counts its transactions, compares
 * the count with the limit and only then saves to the ini file. A second window shows the
 * counties' state as a searchable table.
 */
#include "price_register/ui/rcw_new_serwer_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/ui/klepsydra.h"
#include "kit/io/ini.h"
#include "model/teryt.h"
#include "price_register/slowniki_rcn.h"

namespace dira {

namespace {

constexpr const char* sekcja = "RCN";

// The item's data holds the dictionary code that goes into the filter, while wczytaj and zapisz
// keep the item's index. A changed order in the dictionary therefore changes what a saved choice
// restores.
QComboBox* lista_kodow(slownik_rcn s, QWidget* rodzic) {
  auto* c = new QComboBox(rodzic);
  // An empty first item: the index is the code, 0 asks for none.
  c->addItem(QString());
  for (const auto& [kod, opis] : kody(s)) c->addItem(QString::fromStdString(opis), QString::fromStdString(kod));
  return c;
}

// Both the empty first item (index 0) and no current item (-1) give an empty string.
std::string kod(const QComboBox* c) { return c->currentIndex() > 0 ? c->currentData().toString().toStdString() : std::string(); }

/// Replaces the items of a location list by `lista`, an empty item first. A name that two
/// entries share (a town's commune and the rural one around it) is told apart by its code.
void wypelnij(QComboBox* c, const std::vector<pozycja_teryt>& lista) {
  // Clearing and adding items moves the current index, which would run zawez on a half-built list.
  // As the signals are blocked, a refill does not cascade, and zawez has to empty the deeper
  // levels itself.
  const QSignalBlocker b(c);
  c->clear();
  c->addItem(QString());
  // Repeated names are gathered in a pass of their own, so that the first entry of a pair gets its
  // code too: two entries "A" with codes 1 and 2 become "A (1)" and "A (2)".
  QSet<QString> nazwy, podwojne;
  for (const auto& p : lista)
    if (const auto n = QString::fromStdString(p.nazwa); nazwy.contains(n)) podwojne.insert(n);
    else nazwy.insert(n);
  for (const auto& p : lista) {
    auto n = QString::fromStdString(p.nazwa);
    if (podwojne.contains(n)) n += " (" + QString::fromStdString(p.kod) + ")";
    c->addItem(n, QString::fromStdString(p.kod));
  }
  // A list holding only the empty item offers no choice and is disabled.
  c->setEnabled(c->count() > 1);
}

/// The voivodeships when the TERYT base is missing: the fixed list, by name.
std::vector<pozycja_teryt> wojewodztwa_stale() {
  std::vector<pozycja_teryt> w;
  // The codes are the even numbers from 02 to 32, sixteen in all, padded to two digits: 8 gives
  // "08", 10 gives "10".
  for (int k = 2; k <= 32; k += 2) {
    const std::string kod = (k < 10 ? "0" : "") + std::to_string(k);
    w.push_back({kod, woj_nazwa(kod)});
  }
  sortuj_po_nazwie(w);
  return w;
}

// True only when a real item was selected; an empty or unknown code leaves the list as it stands.
// Selecting a location emits currentIndexChanged, so zawez has filled the level below by the time
// this returns.
bool wybierz(QComboBox* c, const std::string& kod) {
  const int i = kod.empty() ? -1 : c->findData(QString::fromStdString(kod));
  if (i > 0) c->setCurrentIndex(i);
  return i > 0;
}

}  // namespace

// Fills the table once from the given counties, then only hides and shows its rows. Every cell
// gets an item, which the search relies on when it reads the texts without a null check.
Trcw_new_stan_danych_dlg::Trcw_new_stan_danych_dlg(const std::vector<powiat_rcn>& powiaty, QWidget* parent)
    : QDialog(parent) {
  setObjectName("Trcw_new_stan_danych_dlg");
  setWindowTitle("Informacje o stanie danych w bazie programu Dira.k5");
  auto* uklad = new QVBoxLayout(this);
  auto* szukaj = new QLineEdit(this);
  szukaj->setPlaceholderText("Szukaj ...");
  uklad->addWidget(szukaj);
  view_pow = new QTableWidget(static_cast<int>(powiaty.size()), 6, this);
  view_pow->setObjectName("view_pow");
  view_pow->setHorizontalHeaderLabels({"Województwo", "Powiat", "Teryt", "Data ost. importu", "Liczba transakcji",
                                       "Data najnowszej transakcji"});
  view_pow->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_pow->setSelectionBehavior(QAbstractItemView::SelectRows);
  for (int r = 0; r < static_cast<int>(powiaty.size()); ++r) {
    const auto& p = powiaty[static_cast<size_t>(r)];
    // The dates are cut to their first ten characters, the length of yyyy-MM-dd; a shorter or
    // empty text stays whole.
    const QString kolumny[] = {QString::fromStdString(p.woj), QString::fromStdString(p.nazwa),
                               QString::fromStdString(p.teryt), QString::fromStdString(p.data.substr(0, 10)),
                               QString::number(p.transakcje), QString::fromStdString(p.data_najnowszej.substr(0, 10))};
    for (int c = 0; c < 6; ++c) {
      auto* i = new QTableWidgetItem(kolumny[c]);
      if (c == 2 || c == 3 || c == 5) i->setTextAlignment(Qt::AlignCenter);
      if (c == 4) i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      view_pow->setItem(r, c, i);
    }
  }
  view_pow->resizeColumnsToContents();
  uklad->addWidget(view_pow, 1);
  // The find box keeps the counties with the text in any column.
  connect(szukaj, &QLineEdit::textChanged, this, [this](const QString& t) {
    for (int r = 0; r < view_pow->rowCount(); ++r) {
      // An empty search text counts as a match, so clearing the box brings all rows back.
      bool jest = t.isEmpty();
      for (int c = 0; c < view_pow->columnCount() && !jest; ++c) jest = view_pow->item(r, c)->text().contains(t, Qt::CaseInsensitive);
      view_pow->setRowHidden(r, !jest);
    }
  });
  auto* bb = new QDialogButtonBox(this);
  bb->addButton("Zamknij", QDialogButtonBox::RejectRole);
  connect(bb, &QDialogButtonBox::rejected, this, &QDialog::reject);
  uklad->addWidget(bb);
  resize(760, 480);
}

Trcw_new_serwer_dlg::Trcw_new_serwer_dlg(std::filesystem::path opcje_ini, licznik policz, rozmowa r, QWidget* parent,
                                         stan powiaty, const std::filesystem::path& teryt_dat)
    : QDialog(parent), m_ini(std::move(opcje_ini)), m_policz(std::move(policz)), m_powiaty(std::move(powiaty)),
      m_rozmowa(std::move(r)) {
  setObjectName("Trcw_new_serwer_dlg");
  setWindowTitle("Pobieranie danych z serwera");
  auto* uklad = new QVBoxLayout(this);

  auto* polozenie = new QGroupBox("Położenie:", this);
  auto* fp = new QFormLayout(polozenie);
  if (!teryt_dat.empty()) m_teryt = baza_teryt::otworz(teryt_dat);
  const auto lista = [&](const char* nazwa) {
    auto* c = new QComboBox(polozenie);
    c->setObjectName(nazwa);
    c->setMaxVisibleItems(16);
    c->setMinimumContentsLength(30);
    return c;
  };
  cx_woj = lista("cx_woj");
  cx_pow = lista("cx_pow");
  cx_gmi = lista("cx_gmi");
  cx_obr = lista("cx_obr");
  if (m_teryt) {
    // The national list names only the precincts: a voivodeship goes by its fixed name then.
    auto w = m_teryt->wojewodztwa();
    for (auto& p : w)
      if (p.nazwa == p.kod && !woj_nazwa(p.kod).empty()) p.nazwa = woj_nazwa(p.kod);
    // Sorted after the names are replaced, since an entry named by its code would otherwise keep
    // that code's place.
    sortuj_po_nazwie(w);
    wypelnij(cx_woj, w);
  } else {
    wypelnij(cx_woj, wojewodztwa_stale());
  }
  for (auto* c : {cx_pow, cx_gmi, cx_obr}) wypelnij(c, {});
  for (auto* c : {cx_woj, cx_pow, cx_gmi})
    connect(c, &QComboBox::currentIndexChanged, this, [this, c] { zawez(c); });
  fp->addRow("Woj.:", cx_woj);
  fp->addRow("Powiat:", cx_pow);
  fp->addRow("Gmina:", cx_gmi);
  fp->addRow("Obręb:", cx_obr);
  uklad->addWidget(polozenie);

  auto* daty = new QGroupBox("Zakres dat:", this);
  auto* fd = new QVBoxLayout(daty);
  auto* wiersz = new QHBoxLayout;
  cb_od = new QCheckBox("Od:", daty);
  cx_data_1 = new QDateEdit(QDate::currentDate().addYears(-1), daty);
  cb_do = new QCheckBox("do:", daty);
  cx_data_2 = new QDateEdit(QDate::currentDate(), daty);
  for (auto* d : {cx_data_1, cx_data_2}) {
    d->setCalendarPopup(true);
    d->setDisplayFormat("yyyy-MM-dd");
  }
  wiersz->addWidget(cb_od);
  wiersz->addWidget(cx_data_1);
  wiersz->addWidget(cb_do);
  wiersz->addWidget(cx_data_2);
  fd->addLayout(wiersz);
  auto* przyciski = new QHBoxLayout;
  // The number of years is captured by value because the loop's variables are gone when the button
  // is clicked.
  for (const auto& [tytul, lata] : {std::pair{"Ostatni rok", 1}, {"Dwa lata wstecz", 2}, {"Trzy lata wstecz", 3},
                                    {"Pięć lat wstecz", 5}}) {
    auto* b = new QPushButton(tytul, daty);
    connect(b, &QPushButton::clicked, this, [this, lata = lata] { lata_wstecz(lata); });
    przyciski->addWidget(b);
  }
  fd->addLayout(przyciski);
  uklad->addWidget(daty);

  auto* transakcja = new QGroupBox("Transakcja:", this);
  auto* ft = new QFormLayout(transakcja);
  cx_rr = lista_kodow(slownik_rcn::rodzaj_rynku, transakcja);
  cx_rt = lista_kodow(slownik_rcn::rodzaj_transakcji, transakcja);
  cx_sk = lista_kodow(slownik_rcn::strona, transakcja);
  cx_ss = lista_kodow(slownik_rcn::strona, transakcja);
  cx_ozn = new QLineEdit(transakcja);
  ft->addRow("Rodzaj rynku:", cx_rr);
  ft->addRow("Rodzaj transakcji:", cx_rt);
  ft->addRow("Strona kupująca:", cx_sk);
  ft->addRow("Strona sprzedająca:", cx_ss);
  ft->addRow("Ozn. transakcji:", cx_ozn);
  uklad->addWidget(transakcja);

  auto* bb = new QDialogButtonBox(this);
  // The action role emits neither accepted nor rejected, so this dialog stays open behind the
  // counties' window.
  auto* stan_danych = bb->addButton("Stan danych w bazie Dira.k5", QDialogButtonBox::ActionRole);
  stan_danych->setObjectName("cxButton1");
  connect(stan_danych, &QPushButton::clicked, this, &Trcw_new_serwer_dlg::pokaz_stan_danych);
  bb->addButton("OK", QDialogButtonBox::AcceptRole)->setObjectName("BitBtn1");
  bb->addButton("Anuluj", QDialogButtonBox::RejectRole)->setObjectName("BitBtn2");
  connect(bb, &QDialogButtonBox::accepted, this, [this] {
    if (zatwierdz()) accept();
  });
  connect(bb, &QDialogButtonBox::rejected, this, &QDialog::reject);
  uklad->addWidget(bb);
  // Must come last: restoring the location needs the filled voivodeship list and the connections
  // to zawez.
  wczytaj();
}

Trcw_new_serwer_dlg::~Trcw_new_serwer_dlg() = default;

// A new voivodeship refills the counties and empties communes and precincts; a new commune refills
// only the precincts. With no TERYT base or an empty choice the list below becomes empty and
// disabled.
void Trcw_new_serwer_dlg::zawez(QComboBox* c) {
  QComboBox* const nizej = c == cx_woj ? cx_pow : c == cx_pow ? cx_gmi : cx_obr;
  std::vector<pozycja_teryt> lista;
  if (const std::string k = kod(c); m_teryt && !k.empty()) {
    if (c == cx_woj) lista = m_teryt->powiaty(k);
    else if (c == cx_pow) lista = m_teryt->gminy(k);
    else {
      // The commune's precincts, whatever their cadastral unit.
      for (const auto& j : m_teryt->jednostki(k))
        for (auto& o : m_teryt->obreby(j.kod)) lista.push_back(std::move(o));
      // Each unit's precincts were appended in turn, so the joined list needs one order by name.
      sortuj_po_nazwie(lista);
    }
  }
  wypelnij(nizej, lista);
  if (nizej == cx_pow) wypelnij(cx_gmi, {});
  if (nizej != cx_obr) wypelnij(cx_obr, {});
}

void Trcw_new_serwer_dlg::pokaz_stan_danych() {
  // Starts as an error with no text, so without a source of counties the command ends silently.
  kit::result<std::vector<powiat_rcn>> p = std::unexpected(kit::error{"", 0});
  {
    // Scoped to the query, so that it is gone before a message or window opens.
    klepsydra k;
    if (m_powiaty) p = m_powiaty();
  }
  if (!p) {
    if (m_rozmowa.informacja && !p.error().text.empty()) m_rozmowa.informacja(QString::fromStdString(p.error().text));
    return;
  }
  Trcw_new_stan_danych_dlg d(*p, this);
  if (m_rozmowa.wykonaj) m_rozmowa.wykonaj(d);
  else d.exec();
}

// Ticks both boxes because filtr ignores the date of an unticked one. QDate moves a missing day
// back: one year before 2024-02-29 is 2023-02-28.
void Trcw_new_serwer_dlg::lata_wstecz(int lata) {
  cx_data_1->setDate(QDate::currentDate().addYears(-lata));
  cx_data_2->setDate(QDate::currentDate());
  cb_od->setChecked(true);
  cb_do->setChecked(true);
}

filtr_rcn Trcw_new_serwer_dlg::filtr() const {
  filtr_rcn f;
  f.woj = kod(cx_woj);
  f.pow = kod(cx_pow);
  f.gmi = kod(cx_gmi);
  f.obreb = kod(cx_obr);
  // The same format is parsed by wczytaj, as zapisz stores these strings unchanged.
  if (cb_od->isChecked()) f.data_od = cx_data_1->date().toString("yyyy-MM-dd").toStdString();
  if (cb_do->isChecked()) f.data_do = cx_data_2->date().toString("yyyy-MM-dd").toStdString();
  f.rr = kod(cx_rr);
  f.rt = kod(cx_rt);
  f.sk = kod(cx_sk);
  f.ss = kod(cx_ss);
  f.tid = cx_ozn->text().toStdString();
  return f;
}

bool Trcw_new_serwer_dlg::zatwierdz() {
  // Reset first, so that a refused attempt cannot leave true from an earlier one.
  ok = false;
  const auto f = filtr();
  // Checked as the server will check it, so that a mistyped code is told before a connection.
  if (const auto sprawdzony = filtr_z_json(filtr_do_json(f)); !sprawdzony) {
    if (m_rozmowa.informacja) m_rozmowa.informacja(QString::fromStdString(sprawdzony.error().text));
    return false;
  }
  kit::result<int64_t> n = std::unexpected(kit::error{"", 0});
  {
    klepsydra k;
    // Without a counter n stays an error, and the dialog refuses to close with OK.
    n = m_policz ? m_policz(f) : n;
  }
  if (!n) {
    if (m_rozmowa.informacja) m_rozmowa.informacja(QString::fromStdString(n.error().text));
    return false;
  }
  // A count equal to the limit passes; one more is refused.
  if (*n > limit_pobierania) {
    if (m_rozmowa.informacja) m_rozmowa.informacja(QString::fromStdString(msg_za_duzo_danych(*n)));
    return false;
  }
  // Saved only after every check, so a refused or cancelled choice leaves the ini file untouched.
  zapisz();
  ok = true;
  return true;
}

// The location is restored from the top down and stops at the first level that fails, since the
// lists below it are then empty.
void Trcw_new_serwer_dlg::wczytaj() {
  const auto ini = kit::io::ini_file::load(m_ini);
  // Each level restored when its list, narrowed by the one above, holds it; not the precinct.
  if (wybierz(cx_woj, ini.read(sekcja, "woj", "02")) && wybierz(cx_pow, ini.read(sekcja, "pow")))
    wybierz(cx_gmi, ini.read(sekcja, "gmi"));
  for (const auto& [klucz, cb, d] : {std::tuple{"data1", cb_od, cx_data_1}, {"data2", cb_do, cx_data_2}}) {
    // A missing or unreadable date unticks its box and leaves the constructor's default in the
    // field.
    const auto t = QDate::fromString(QString::fromStdString(ini.read(sekcja, klucz)), "yyyy-MM-dd");
    cb->setChecked(t.isValid());
    if (t.isValid()) d->setDate(t);
  }
  for (const auto& [klucz, c] : {std::pair{"rr1", cx_rr}, {"rt1", cx_rt}, {"sk1", cx_sk}, {"ss1", cx_ss}}) {
    const int i = ini.read_int(sekcja, klucz, 0);
    // An index outside the list falls back to no choice: with five items 0 to 4 are accepted, 5
    // and -1 give 0.
    c->setCurrentIndex(i >= 0 && i < c->count() ? i : 0);
  }
}

void Trcw_new_serwer_dlg::zapisz() const {
  // Starts from the file's present content, as the same section also keeps the server's settings.
  auto ini = kit::io::ini_file::load(m_ini);
  const auto f = filtr();
  ini.write(sekcja, "woj", f.woj);
  ini.write(sekcja, "pow", f.pow);
  ini.write(sekcja, "gmi", f.gmi);
  // An unticked date is written as an empty string, replacing the earlier one, so the box comes
  // back unticked.
  ini.write(sekcja, "data1", f.data_od);
  ini.write(sekcja, "data2", f.data_do);
  for (const auto& [klucz, c] : {std::pair{"rr1", cx_rr}, {"rt1", cx_rt}, {"sk1", cx_sk}, {"ss1", cx_ss}})
    ini.write(sekcja, klucz, c->currentIndex() > 0 ? std::to_string(c->currentIndex()) : std::string());
  ini.save(m_ini);
}

}  // namespace dira
