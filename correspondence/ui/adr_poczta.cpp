/*
 * Prepares envelopes, receipts and reports from the address list, shows them in a preview and
 * prints or exports them. Topc_adr_dlg keeps the sender, envelope and template settings in the
 * options, and the two panels read them from there on each run, so a change needs no signal
 * between them. A run checks the project and the list, picks a template, takes the row ids from
 * the list's sort_order and has przygotuj_adresatow fill the panel's m_doc, which the preview then
 * shows. Printing and exporting use that same m_doc and do nothing while it has no pages.
 */
#include "correspondence/ui/adr_poczta.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "common/katalogi.h"
#include "common/session.h"
#include "common/ui/kontekst_panelu.h"
#include "correspondence/ui/adr_osoby_frame.h"
#include "kit/json/iso8601.h"
#include "kit/report/export.h"
#include "kit/report/ui/preview.h"
#include "kit/ui/tool_bar.h"
#include "model/opcje_wpisy.h"
#include "model/operat_linki.h"
#include "model/srv_rekordy.h"

namespace dira {

namespace fs = std::filesystem;

namespace {

// Passes the length explicitly, because a string_view need not end with a zero.
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string s8(const QString& s) { return s.toStdString(); }

const QString msg_brak_proj = "Brak projektu - załóż projekt (Plik->Nowy) lub otwórz projekt istniejący.";
// Always the entry at index 0 of the envelope list. It stands for no template, which is why the
// code below treats only indexes above 0 as template names.
const QString pierwsza_koperta = "- twórz z ww. ustawień -";

// The first ten characters of an ISO 8601 time are its date: "2024-05-17T08:30:00" gives
// "2024-05-17".
std::string dzis_iso() { return kit::json::format_iso8601(kit::json::now_local()).substr(0, 10); }

// "Zakres": "Wszystkie osoby" (at start) or "Zaznaczone osoby"; the second's action.
QAction* menu_zakresu(QToolBar* bar, QWidget* owner) {
  // The action group is exclusive, so exactly one of the two entries is ticked. Returning the
  // second is therefore enough: its isChecked() tells the whole choice.
  auto* m = new QMenu("Zakres", owner);
  auto* g = new QActionGroup(m);
  auto* all = m->addAction("Wszystkie osoby");
  auto* zaz = m->addAction("Zaznaczone osoby");
  for (auto* a : {all, zaz}) {
    a->setCheckable(true);
    g->addAction(a);
  }
  all->setChecked(true);
  kit::ui::add_menu_button(bar, "Zakres", m);
  return zaz;
}

kit::report::preview* nowy_podglad(QWidget* owner, QVBoxLayout* l) {
  auto* p = new kit::report::preview(owner);
  p->set_background(owner->palette().color(QPalette::Window));
  l->addWidget(p, 1);
  return p;
}

void pokaz_w_podgladzie(kit::report::preview* p, kit::report::prepared_document* doc) {
  p->lock();
  p->show_document(doc);
  p->fit_whole_page();
  p->unlock();
}

}  // namespace

// Adds a "Zapisz" menu with one entry per format. The entries keep references to `k` and `doc`, so
// both must live as long as the bar can be clicked. In return the document is looked at on each
// click, and one menu serves every report later prepared into it. The menu is returned so that a
// caller can append its own entries.
QMenu* menu_eksportu(QToolBar* bar, kontekst_panelu& k, const kit::report::prepared_document& doc,
                     const std::function<QString()>& nazwa) {
  auto* m = new QMenu("Zapisz", bar);
  struct rodzaj {
    const char* tytul;
    const char* filtr;
    const char* rozszerzenie;
  };
  const rodzaj rodzaje[] = {{"Eksportuj do PDF", "Plik PDF|*.pdf", "pdf"},
                            {"Eksportuj do RTF", "Plik RTF|*.rtf", "rtf"},
                            {"Eksportuj do XLSX", "Plik XLSX|*.xlsx", "xlsx"}};
  for (const auto& r : rodzaje) {
    // `r` is captured by value because the table is local to this function. Its pointers lead to
    // string literals, which stay valid.
    m->addAction(QString::fromUtf8(r.tytul), bar, [&k, &doc, r, nazwa] {
      if (doc.page_count() == 0) return;
      (void)nazwa;
      const QString f = k.plik_zapisu(QString::fromUtf8(r.filtr), QString::fromUtf8(r.rozszerzenie));
      if (f.isEmpty()) return;
      const fs::path p = f.toStdString();
      // A string_view makes the comparisons below compare text; comparing the char pointers would
      // compare addresses.
      const std::string_view e = r.rozszerzenie;
      const bool ok = e == "pdf"    ? kit::report::export_pdf(doc, p)
                      : e == "rtf"  ? kit::report::export_office(doc, p, kit::report::office_format::rtf)
                                    : kit::report::export_xlsx(doc, p);
      if (!ok) k.informacja("Nie mogę zapisać pliku " + f);
    });
  }
  kit::ui::add_menu_button(bar, "Zapisz", m);
  return m;
}

// ---------------------------------------------------------------- Topc_adr_dlg

Topc_adr_dlg::Topc_adr_dlg(std::shared_ptr<kontekst_panelu> k, zrodla_poczty z, QWidget* parent)
    : QDialog(parent), m_k(std::move(k)), m_z(std::move(z)) {
  setWindowTitle("Ustawienia adresowania");
  auto* l = new QGridLayout(this);

  auto* g_nad = new QGroupBox("Oznaczenie nadawcy:", this);
  auto* f_nad = new QFormLayout(g_nad);
  // Takes the member pointer by reference, so one call creates the field, assigns it to the member
  // and adds its labelled row.
  auto linia = [&](QLineEdit*& e, const char* c) {
    e = new QLineEdit(g_nad);
    e->setMinimumWidth(260);
    f_nad->addRow(QString::fromUtf8(c), e);
  };
  linia(nad1, "Nazwa");
  linia(nad2, "Nazwa c.d.");
  linia(nad3, "Ulica Nr");
  linia(kod, "Kod");
  linia(nad4, "Miejscowość");
  linia(nad5, "tel., fax itp");
  l->addWidget(g_nad, 0, 0);

  auto* g_inf = new QGroupBox("Informacje umieszczane na kopercie:", this);
  auto* v_inf = new QVBoxLayout(g_inf);
  cb_nad = new QCheckBox("oznaczenie nadawcy", g_inf);
  cb_data = new QCheckBox("data", g_inf);
  auto* h_syg = new QHBoxLayout;
  cb_sygn = new QCheckBox("sygnatura akt:", g_inf);
  ed_syg_akt = new QLineEdit(g_inf);
  h_syg->addWidget(cb_sygn);
  h_syg->addWidget(ed_syg_akt, 1);
  cb_pol = new QCheckBox("tekst \"POLECONY\"", g_inf);
  cb_pol2 = new QCheckBox("tekst \"ZA ZWROTNYM POTWIERDZENIEM ODBIORU\"", g_inf);
  cb_zna = new QCheckBox("tekst umieszczany w polu znaczka:", g_inf);
  mem_znaczek = new QPlainTextEdit(g_inf);
  mem_znaczek->setLineWrapMode(QPlainTextEdit::NoWrap);
  mem_znaczek->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  mem_znaczek->setFixedHeight(70);
  v_inf->addWidget(cb_nad);
  v_inf->addWidget(cb_data);
  v_inf->addLayout(h_syg);
  v_inf->addWidget(cb_pol);
  v_inf->addWidget(cb_pol2);
  v_inf->addWidget(cb_zna);
  v_inf->addWidget(mem_znaczek);
  l->addWidget(g_inf, 0, 1);

  auto* g_roz = new QGroupBox("Rozmiar koperty:", this);
  auto* f_roz = new QFormLayout(g_roz);
  // One decimal and a step of 0.1 match the single decimal that ustawienia() writes, so a size
  // survives saving and reading unchanged.
  for (auto** s : {&sf_szer, &sf_wys}) {
    *s = new QDoubleSpinBox(g_roz);
    (*s)->setRange(1, 100);
    (*s)->setDecimals(1);
    (*s)->setSingleStep(0.1);
  }
  f_roz->addRow("Szerokość [cm]: ", sf_szer);
  f_roz->addRow("Wysokość [cm]: ", sf_wys);
  cb_pion = new QCheckBox("koperta pionowo", g_roz);
  f_roz->addRow(cb_pion);
  l->addWidget(g_roz, 1, 0);

  auto* g_adr = new QGroupBox("Adresat:", this);
  auto* gl = new QGridLayout(g_adr);
  const char* wiersze[] = {"Nazwa (nazwisko):", "Ulica nr:", "Kod miejscowość:"};
  for (int i = 0; i < 3; ++i) {
    gl->addWidget(new QLabel(QString::fromUtf8(wiersze[i]), g_adr), i, 0);
    gl->addWidget(new QLabel("czcionka", g_adr), i, 1);
    cb_adr[i] = new QComboBox(g_adr);
    // The settings hold the index in this list and not the point size: 8 is index 0, 10 is index 2
    // and 14 is index 6. Changing the range would shift the meaning of the values already stored.
    for (int p = 8; p <= 14; ++p) cb_adr[i]->addItem(QString::number(p));
    gl->addWidget(cb_adr[i], i, 2);
    cb_bold_adr[i] = new QCheckBox("pogrubienie", g_adr);
    gl->addWidget(cb_bold_adr[i], i, 3);
  }
  l->addWidget(g_adr, 1, 1);

  auto* g_kop = new QGroupBox("Szablon koperty:", this);
  auto* h_kop = new QHBoxLayout(g_kop);
  cb_kop = new QComboBox(g_kop);
  cb_kop->setMinimumWidth(220);
  auto* cx_ras_save = new QPushButton("+", g_kop);
  cx_ras_save->setToolTip("Dodaj szablon koperty");
  auto* sb_ust_kop = new QPushButton("Edytuj szablon koperty", g_kop);
  h_kop->addWidget(cb_kop, 1);
  h_kop->addWidget(cx_ras_save);
  h_kop->addWidget(sb_ust_kop);
  l->addWidget(g_kop, 2, 0);

  auto* g_zwr = new QGroupBox("Szablon zwrotki:", this);
  auto* f_zwr = new QGridLayout(g_zwr);
  cb_szablon = new QComboBox(g_zwr);
  cb_szablon->setMinimumWidth(220);
  auto* sb_kop_ust = new QPushButton("Edytuj szablon zwrotki", g_zwr);
  f_zwr->addWidget(new QLabel("Szablon:", g_zwr), 0, 0);
  f_zwr->addWidget(cb_szablon, 0, 1);
  f_zwr->addWidget(sb_kop_ust, 0, 2);
  f_zwr->addWidget(new QLabel("Data w polu \"z dnia\":", g_zwr), 1, 0);
  // The date is optional: without the box ticked the field "z dnia" stays empty.
  auto* h_data = new QHBoxLayout;
  cx_DataAkt = new QCheckBox(g_zwr);
  ed_DataAkt = new QDateEdit(g_zwr);
  ed_DataAkt->setCalendarPopup(true);
  ed_DataAkt->setDisplayFormat("yyyy-MM-dd");
  ed_DataAkt->setDate(QDate::currentDate());
  h_data->addWidget(cx_DataAkt);
  h_data->addWidget(ed_DataAkt, 1);
  f_zwr->addLayout(h_data, 1, 1);
  connect(cx_DataAkt, &QCheckBox::toggled, ed_DataAkt, &QWidget::setEnabled);
  l->addWidget(g_zwr, 2, 1);

  auto* przyciski = new QDialogButtonBox(this);
  auto* ok = przyciski->addButton("OK", QDialogButtonBox::AcceptRole);
  przyciski->addButton("Anuluj", QDialogButtonBox::RejectRole);
  l->addWidget(przyciski, 3, 0, 1, 2);
  // The dialog closes even if the options could not be written; zapisz_ust then shows a toast.
  connect(ok, &QPushButton::clicked, this, [this] {
    zapisz_ust();
    accept();
  });
  connect(przyciski, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(cx_ras_save, &QPushButton::clicked, this, [this] { cx_ras_saveClick(); });
  connect(sb_ust_kop, &QPushButton::clicked, this, [this] { sb_ust_kopClick(); });
  connect(sb_kop_ust, &QPushButton::clicked, this, [this] { sb_kop_ustClick(); });

  // A replaceable function, so the name can come from elsewhere than a dialog. Cancelling gives no
  // value, while OK on an empty field gives an empty name, which cx_ras_saveClick handles itself.
  podaj_nazwe = [this]() -> std::optional<QString> {
    bool ok = false;
    const QString n = QInputDialog::getText(this, "Podaj nazwę szablonu", "Nazwa", QLineEdit::Normal, {}, &ok);
    if (!ok) return std::nullopt;
    return n;
  };

  // Both template lists have to be filled before ustaw, which selects the stored templates by
  // looking for their names among the entries.
  for (const auto& n : szablony_adresowania(m_z.dir_docs, m_z.dir_dane, rodzaj_szablonu_adr::zwrotka))
    cb_szablon->addItem(q(n));
  zaladuj_koperty();
  ustaw(czytaj_adresowanie(m_z.opcje(), m_z.akt_user_id()));
}

// Rebuilds the envelope list and falls back to the first entry, so a caller that wants another
// template selected has to choose it afterwards.
void Topc_adr_dlg::zaladuj_koperty() {
  cb_kop->clear();
  cb_kop->addItem(pierwsza_koperta);
  for (const auto& n : szablony_adresowania(m_z.dir_docs, m_z.dir_dane, rodzaj_szablonu_adr::koperta))
    cb_kop->addItem(q(n));
  cb_kop->setCurrentIndex(0);
}

// Puts stored settings into the fields; ustawienia() is its counterpart and reads them back. A new
// setting has to be added to both, or it is lost on the next save.
void Topc_adr_dlg::ustaw(const ustawienia_adresowania& u) {
  QStringList linie;
  // When all the stamp lines are empty the text box is left blank; joining them would fill it with
  // bare line breaks. As soon as one line has text, the empty ones are kept, so each line stays in
  // its place.
  bool puste = true;
  for (const auto& z : u.znaczek) {
    linie << q(z);
    puste = puste && z.empty();
  }
  mem_znaczek->setPlainText(puste ? QString() : linie.join('\n'));
  const std::pair<QLineEdit*, const std::string*> teksty[] = {{nad1, &u.nad1}, {nad2, &u.nad2}, {nad3, &u.nad3},
                                                              {kod, &u.kod},   {nad4, &u.nad4}, {nad5, &u.nad5},
                                                              {ed_syg_akt, &u.syg_akt}};
  for (const auto& [e, v] : teksty) e->setText(q(*v));
  const std::pair<QCheckBox*, bool> pola[] = {{cb_nad, u.nad}, {cb_data, u.data}, {cb_sygn, u.sygn},
                                              {cb_pol, u.pol}, {cb_pol2, u.pol2}, {cb_zna, u.zna},
                                              {cb_pion, u.pion}};
  for (const auto& [c, v] : pola) c->setChecked(v);
  // The selection is cleared first, so a stored receipt template that is no longer in the list
  // leaves nothing selected. Names are compared without regard to case.
  cb_szablon->setCurrentIndex(-1);
  for (int i = 0; i < cb_szablon->count(); ++i)
    if (cb_szablon->itemText(i).toUpper() == q(u.zwr_szablon).toUpper()) cb_szablon->setCurrentIndex(i);
  // Starts at 1 so that the label of the first entry is never taken for a template's name.
  if (!u.koperta.empty())
    for (int i = 1; i < cb_kop->count(); ++i)
      if (cb_kop->itemText(i).toUpper() == q(u.koperta).toUpper()) cb_kop->setCurrentIndex(i);
  // An empty or malformed date is invalid, which unticks the box and leaves the date field at the
  // value it had.
  const QDate d = QDate::fromString(q(u.zwr_data), "yyyy-MM-dd");
  cx_DataAkt->setChecked(d.isValid());
  // Set directly as well, because toggled fires only on a change: a box that was already unticked
  // and stays so would leave the date field enabled.
  ed_DataAkt->setEnabled(d.isValid());
  if (d.isValid()) ed_DataAkt->setDate(d);
  sf_szer->setValue(QString::fromStdString(u.szer).toDouble());
  sf_wys->setValue(QString::fromStdString(u.wys).toDouble());
  for (int i = 0; i < 3; ++i) {
    cb_adr[i]->setCurrentIndex(u.czcionka[i]);
    cb_bold_adr[i]->setChecked(u.pogrubienie[i]);
  }
}

ustawienia_adresowania Topc_adr_dlg::ustawienia() const {
  ustawienia_adresowania u;
  const QStringList linie = mem_znaczek->toPlainText().split('\n');
  // Exactly ten lines are stored: missing ones become empty strings, and from a text of twelve
  // lines the last two are dropped.
  for (int i = 0; i < 10; ++i)
    u.znaczek[i] = mem_znaczek->toPlainText().isEmpty() || i >= linie.size() ? std::string() : s8(linie[i]);
  u.nad1 = s8(nad1->text());
  u.nad2 = s8(nad2->text());
  u.nad3 = s8(nad3->text());
  u.kod = s8(kod->text());
  u.nad4 = s8(nad4->text());
  u.nad5 = s8(nad5->text());
  u.syg_akt = s8(ed_syg_akt->text());
  u.nad = cb_nad->isChecked();
  u.data = cb_data->isChecked();
  u.sygn = cb_sygn->isChecked();
  u.pol = cb_pol->isChecked();
  u.pol2 = cb_pol2->isChecked();
  u.zna = cb_zna->isChecked();
  u.pion = cb_pion->isChecked();
  // Written with a decimal point and one decimal, so 22 becomes "22.0", the form that ustaw can
  // read.
  u.szer = s8(QString::number(sf_szer->value(), 'f', 1));
  u.wys = s8(QString::number(sf_wys->value(), 'f', 1));
  for (int i = 0; i < 3; ++i) {
    // A list with nothing selected has index -1, which is stored as 0, the smallest size.
    u.czcionka[i] = std::max(0, cb_adr[i]->currentIndex());
    u.pogrubienie[i] = cb_bold_adr[i]->isChecked();
  }
  u.zwr_szablon = s8(cb_szablon->currentText());
  // The first entry is stored as an empty name, so its label never reaches the options as a
  // template.
  u.koperta = cb_kop->currentIndex() > 0 ? s8(cb_kop->currentText()) : std::string();
  u.zwr_data = cx_DataAkt->isChecked() ? s8(ed_DataAkt->date().toString("yyyy-MM-dd")) : std::string();
  return u;
}

// Stores all the fields of the dialog for the current user. A failure is only shown as a toast,
// and callers carry on.
void Topc_adr_dlg::zapisz_ust() {
  const auto w = zapisz_adresowanie(m_z.opcje(), m_z.akt_user_id(), ustawienia());
  if (!w) m_k->toast(q(blad_zapisu_opcji(w)));
}

// Saves the envelope built from the present fields as a named template. The fields go to the
// options first, because the layout is made from the settings read back from there. They therefore
// stay stored even if the dialog is cancelled later.
void Topc_adr_dlg::cx_ras_saveClick() {
  const auto n = podaj_nazwe();
  if (!n) return;
  zapisz_ust();
  const std::string nazwa = plik_nazwa_popraw(s8(*n));
  // Checked after the name has been corrected for use as a file name, since that result is what
  // the path is made of.
  if (nazwa.empty()) return;
  const fs::path plik = plik_wlasny_szablonu_adr(m_z.dir_docs, rodzaj_szablonu_adr::koperta, nazwa);
  // The result of creating the folder is not examined, because a folder that could not be made
  // shows up as a failed save just below.
  std::error_code ec;
  fs::create_directories(plik.parent_path(), ec);
  if (!uklad_koperty(czytaj_adresowanie(m_z.opcje(), m_z.akt_user_id())).save(plik)) {
    m_k->informacja("Nie mogę zapisać pliku " + QString::fromStdString(plik.string()));
    return;
  }
  zaladuj_koperty();
  // Selects the template just saved. The choice itself gets into the options only with the next
  // zapisz_ust, for example on OK.
  for (int i = 1; i < cb_kop->count(); ++i)
    if (cb_kop->itemText(i).toUpper() == q(nazwa).toUpper()) cb_kop->setCurrentIndex(i);
}

namespace {

// The user edits an own copy: a program's template is copied into the user's folder first.
void edytuj(kontekst_panelu& k, const zrodla_poczty& z, QWidget* okno, rodzaj_szablonu_adr r, const QString& nazwa,
            const QString& brak) {
  const auto plik = plik_szablonu_adr(z.dir_docs, z.dir_dane, r, s8(nazwa));
  if (!plik) {
    k.informacja(brak);
    return;
  }
  const fs::path wlasny = plik_wlasny_szablonu_adr(z.dir_docs, r, s8(nazwa));
  std::error_code ec;
  // The paths differ when the template found is not the user's own file. In that case it is
  // copied; otherwise the user's file is opened as it stands and keeps earlier edits.
  if (*plik != wlasny) {
    fs::create_directories(wlasny.parent_path(), ec);
    // copy_file sets `ec` anew, so the test below tells about the copy alone. If copying failed,
    // the template that was found is opened instead.
    fs::copy_file(*plik, wlasny, fs::copy_options::overwrite_existing, ec);
  }
  if (z.edytuj_szablon) z.edytuj_szablon(okno, ec ? *plik : wlasny);
}

}  // namespace

void Topc_adr_dlg::sb_ust_kopClick() {
  // Index 0 is the entry without a template and -1 means no selection; neither has a file to edit.
  if (cb_kop->currentIndex() <= 0) return;
  edytuj(*m_k, m_z, this, rodzaj_szablonu_adr::koperta, cb_kop->currentText(), "Brak szablonu koperty!");
}

void Topc_adr_dlg::sb_kop_ustClick() {
  edytuj(*m_k, m_z, this, rodzaj_szablonu_adr::zwrotka, cb_szablon->currentText(), "Brak szablonu zwrotki!");
}

// ---------------------------------------------------------------- Tadr_poczta_frame

Tadr_poczta_frame::Tadr_poczta_frame(std::shared_ptr<kontekst_panelu> k, Tadr_osoby_frame* adresy, zrodla_poczty z,
                                     QWidget* parent)
    : QWidget(parent), m_k(std::move(k)), m_adresy(adresy), m_z(std::move(z)) {
  setObjectName("fadr_poc");
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QToolBar(this);
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  mnu_koperty = bar->addAction("Koperty", this, [this] { mnu_kopertyClick(); });
  mnu_koperty->setToolTip("Generowanie kopert");
  mnu_zwrotki = bar->addAction("Zwrotki", this, [this] { mnu_zwrotkiClick(); });
  mnu_poczta_zaz = menu_zakresu(bar, this);
  bar->addAction("Drukuj", this, [this] {
    if (m_doc.page_count() > 0) m_preview->print_document();
  });
  menu_eksportu(bar, *m_k, m_doc, [] { return QString("Adresowanie"); });
  mnu_ustawienia = bar->addAction("Ustawienia", this, [this] { mnu_ustawieniaClick(); });
  l->addWidget(bar);
  m_preview = nowy_podglad(this, l);
  m_preview->set_export_name("Adresowanie");
}

Tadr_poczta_frame::~Tadr_poczta_frame() = default;

// Tells whether there is anything to address. A missing project is announced, while a missing,
// inactive or empty list simply gives false. pokaz uses m_adresy without a check of its own, so
// the commands call this first.
bool Tadr_poczta_frame::jest_lista() {
  if (!m_k->db) {
    m_k->informacja(msg_brak_proj);
    return false;
  }
  return m_adresy && m_adresy->tadr.active() && m_adresy->tadr.record_count() > 0;
}

// Gives the template file named in the settings or, when it is not found or cannot be loaded, a
// layout built from the settings. A template without the expected data band is still returned,
// after a message to the user.
kit::report::report_template Tadr_poczta_frame::ustaw_szablon() {
  const auto u = czytaj_adresowanie(m_z.opcje(), m_z.akt_user_id());
  if (const auto plik = plik_szablonu_adr(m_z.dir_docs, m_z.dir_dane, rodzaj_szablonu_adr::koperta, u.koperta)) {
    if (auto t = kit::report::report_template::load(*plik)) {
      if (!przypisz_pasmo(*t, dane_kopert))
        m_k->informacja("Brak w szablonie koperty wstęgi danych MasterData1. Szablon nie będzie działał poprawnie.");
      return std::move(*t);
    }
  }
  return uklad_koperty(u);
}

// Fills `t` with the rows in scope and shows the result; envelopes and receipts share it.
// Settings, work id and date are read once before the rows, so every item of a run carries the
// same values, even if midnight passes meanwhile.
void Tadr_poczta_frame::pokaz(const kit::report::report_template& t, bool wroc) {
  const auto z = zakres_kopert(mnu_poczta_zaz->isChecked());
  const auto ids = m_adresy->sort_order(z.typ, z.koresp);
  const auto u = czytaj_adresowanie(m_z.opcje(), m_z.akt_user_id());
  kontekst k = session();
  const std::string id_pracy = opcje_albo_brak(k.opcje).czytaj(opc::id_pracy);
  const std::string dzis = dzis_iso();
  auto& tadr = m_adresy->tadr;
  przygotuj_adresatow(
      t, dane_kopert, tadr, ids,
      [&](QStringView n, const adresaci_raportu&) {
        return std::optional<QString>(q(zmienna_koperty(s8(n.toString()), u, tadr, id_pracy, dzis)));
      },
      m_doc, wroc);
  pokaz_w_podgladzie(m_preview, &m_doc);
}

void Tadr_poczta_frame::mnu_kopertyClick() {
  if (!jest_lista()) return;
  pokaz(ustaw_szablon(), true);
}

// Unlike envelopes, receipts have no built-in layout to fall back on, so a template that is
// missing or does not load ends with a message and the preview keeps what it showed.
void Tadr_poczta_frame::mnu_zwrotkiClick() {
  if (!jest_lista()) return;
  const auto u = czytaj_adresowanie(m_z.opcje(), m_z.akt_user_id());
  const auto plik = plik_szablonu_adr(m_z.dir_docs, m_z.dir_dane, rodzaj_szablonu_adr::zwrotka, u.zwr_szablon);
  if (!plik) {
    m_k->informacja("Brak szablonu zwrotki!");
    return;
  }
  // A second click while receipts are being prepared does nothing.
  if (m_zwrotki_w_toku) return;
  // Raised only after the checks that return early, and lowered on the common path after both
  // branches, so a failed load does not block the next click.
  m_zwrotki_w_toku = true;
  auto t = kit::report::report_template::load(*plik);
  if (t) {
    przypisz_pasmo(*t, dane_kopert);
    pokaz(*t, false);
  } else {
    m_k->informacja("Nie mogę wczytać szablonu zwrotki: " + q(t.error().text));
  }
  m_zwrotki_w_toku = false;
}

// Nothing is prepared again here: a preview already shown keeps the old settings until envelopes
// or receipts are generated anew.
void Tadr_poczta_frame::mnu_ustawieniaClick() {
  Topc_adr_dlg d(m_k, m_z, this);
  m_k->wykonaj(d);
}

// ---------------------------------------------------------------- Tadr_raport_frame

Tadr_raport_frame::Tadr_raport_frame(std::shared_ptr<kontekst_panelu> k, Tadr_osoby_frame* adresy, zrodla_poczty z,
                                     uslugi u, QWidget* parent)
    : QWidget(parent), m_k(std::move(k)), m_adresy(adresy), m_z(std::move(z)), m_u(std::move(u)) {
  setObjectName("fadr_rap");
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QToolBar(this);
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  mnu_raport = new QMenu("Raport", this);
  // The menu is filled each time it opens, so it follows the templates available at that moment.
  connect(mnu_raport, &QMenu::aboutToShow, this, [this] { pop_raportPopup(); });
  kit::ui::add_menu_button(bar, "Raport", mnu_raport);
  mnu_adr_rap_zaz = menu_zakresu(bar, this);
  bar->addAction("Drukuj", this, [this] {
    if (m_doc.page_count() > 0) m_preview->print_document();
  });
  auto* zapisz = menu_eksportu(bar, *m_k, m_doc, [this] { return m_eksport_nazwa.isEmpty() ? "Raport" : m_eksport_nazwa; });
  zapisz->setToolTip("Eksport raportu do pliku");
  zapisz->addSeparator();
  zapisz->addAction("Zapisz do operatu", this, [this] { zapisz_do_operatu(); });
  bar->addAction("+", this, [this] { m_preview->zoom_in(); })->setToolTip("Powiększ");
  bar->addAction("-", this, [this] { m_preview->zoom_out(); })->setToolTip("Pomniejsz");
  if (m_u.edycja_szablonow) bar->addAction("Edycja szablonów", this, [this] { m_u.edycja_szablonow(this); });
  l->addWidget(bar);
  m_preview = nowy_podglad(this, l);
  m_preview->set_export_name("Raport");
}

Tadr_raport_frame::~Tadr_raport_frame() = default;

// Builds the menu from the templates the service gives, followed by the files in the program's
// folder. A group without a name puts its templates straight into the main menu; the others become
// submenus.
void Tadr_raport_frame::pop_raportPopup() {
  mnu_raport->clear();
  if (m_u.szablony)
    for (const auto& [grupa, wzory] : m_u.szablony()) {
      QMenu* m = grupa.isEmpty() ? mnu_raport : mnu_raport->addMenu(grupa);
      for (const auto& [nazwa, id] : wzory) m->addAction(nazwa, this, [this, nazwa, id] { raportClick(nazwa, id); });
    }
  // The program's own reports follow the server's.
  const fs::path folder = m_z.dir_dane / "raporty" / "adresy";
  std::vector<fs::path> pliki;
  std::error_code ec;
  // With an error code, a folder that is missing or unreadable ends the loop and raises no
  // exception, so the menu then just has no entries of its own.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().ends_with(rozszerzenie_szablonu_adr)) pliki.push_back(it->path());
  // A directory is listed in no particular order; sorting keeps the entries in the same places
  // each time.
  std::sort(pliki.begin(), pliki.end());
  if (!pliki.empty() && !mnu_raport->isEmpty()) mnu_raport->addSeparator();
  for (const auto& p : pliki) {
    std::string n = p.filename().string();
    // Cuts the extension off for display. The length cannot go below zero, because only names that
    // end with the extension were collected.
    n.resize(n.size() - rozszerzenie_szablonu_adr.size());
    // Id 0 tells raportClick to use the path given here and not to download anything.
    mnu_raport->addAction(q(n), this, [this, n, p] { raportClick(q(n), 0, p); });
  }
}

// Prepares one report. A positive `id` names a template to fetch through the service, and
// otherwise `plik` is loaded directly. From there both kinds take the same way: load, choose the
// rows, fill m_doc and show it.
void Tadr_raport_frame::raportClick(const QString& nazwa, int64_t id, const fs::path& plik) {
  if (!m_k->db) {
    m_k->informacja(msg_brak_proj);
    return;
  }
  if (!m_adresy || !m_adresy->tadr.active() || m_adresy->tadr.record_count() == 0) return;
  m_eksport_nazwa = nazwa;
  m_preview->set_export_name(nazwa);
  fs::path f = plik;
  if (id > 0) {
    // A service that was not supplied counts as a failed download and gives the same message.
    const auto p = m_u.pobierz ? m_u.pobierz(id) : std::nullopt;
    // A failed download runs nothing: the report shown stays the last one made.
    if (!p) {
      m_k->informacja(msg_brak_dokumentu);
      return;
    }
    f = *p;
  }
  auto t = kit::report::report_template::load(f);
  if (!t) {
    m_k->informacja("Nie mogę wczytać szablonu raportu: " + q(t.error().text));
    return;
  }
  // The rows depend on two things: the option read from the template's description and the choice
  // in the "Zakres" menu. sort_order then gives the ids in the order shown.
  const auto z = zakres_raportu(opcja_ui_raportu(s8(t->description)), mnu_adr_rap_zaz->isChecked());
  const auto ids = m_adresy->sort_order(z.typ, z.koresp);
  kontekst k = session();
  // Only this copy of the session is pointed at the project's database, so the report's variables
  // are read from the open project.
  k.Database = m_k->db;
  const std::string nadawca = czytaj_adresowanie(m_z.opcje(), m_z.akt_user_id()).nad1;
  auto& tadr = m_adresy->tadr;
  przygotuj_adresatow(
      *t, dane_raportu_adr, tadr, ids,
      [&](QStringView n, const adresaci_raportu& a) -> std::optional<QString> {
        // The running number comes from the report being prepared, not from the table. A name
        // without a value is passed on as no value, which is different from an empty text.
        const auto v = zmienna_raportu_adr(k, tadr, s8(n.toString()), {.nadawca = nadawca, .lp = a.lp()});
        if (!v) return std::nullopt;
        return q(*v);
      },
      m_doc, true);
  pokaz_w_podgladzie(m_preview, &m_doc);
}

// Files the report now in the preview, as a PDF under the name of the last chosen report, or
// "Raport" when there is none.
void Tadr_raport_frame::zapisz_do_operatu() {
  if (m_doc.page_count() == 0) return;
  const fs::path plik = m_k->dir_user / "rap.pdf";
  std::error_code ec;
  // The working file is removed beforehand, and a failed export returns before the filing, so a
  // PDF from an earlier report is not filed in its place.
  fs::remove(plik, ec);
  if (!kit::report::export_pdf(m_doc, plik)) {
    m_k->informacja("Nie mogę zapisać pliku " + QString::fromStdString(plik.string()));
    return;
  }
  plik_do_operatu(session(), plik.string(), s8(m_eksport_nazwa.isEmpty() ? QString("Raport") : m_eksport_nazwa));
}

}  // namespace dira
