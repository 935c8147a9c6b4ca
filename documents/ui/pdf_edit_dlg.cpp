/*
 * Three modal dialogs put picture stamps on the pages of a PDF. The PDF dialog asks the stamp
 * library for a choice, loads the picture the library left in "tmp/pdf_img.jpg", hands it to the
 * stamp editor widget and at the end saves to "tmp/edit.pdf". The library reaches the text dialog,
 * the name prompt and the file picker through callbacks in kontekst_stempli, so these have to be
 * filled in before a dialog takes its copy of the context. Success is told by a dialog's ok field,
 * set just before accept(); after a cancel it is still false.
 */
#include "documents/ui/pdf_edit_dlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <system_error>

#include "common/ui/kontekst_panelu.h"
#include "documents/stemple.h"
#include "kit/io/ini.h"
#include "kit/pdf/ui/stamp_editor.h"
#include "kit/text/ui/rich_editor.h"

namespace dira {

namespace fs = std::filesystem;

namespace {

QToolButton* przycisk(QWidget* rodzic, QBoxLayout* l, const QString& tekst, const QString& podpowiedz, const char* nazwa) {
  auto* b = new QToolButton(rodzic);
  b->setText(tekst);
  b->setToolTip(podpowiedz);
  b->setObjectName(nazwa);
  l->addWidget(b);
  return b;
}

fs::path tmp(const kontekst_stempli& ks) { return ks.dir_user / "tmp"; }

constexpr const char* sekcja_pdf = "PDFEDIT";

}  // namespace

void domyslne_pytania(kontekst_stempli& ks, QWidget* okno) {
  ks.nazwa = [okno](const QString& tytul, const QString& etykieta, const QString& poczatek) -> std::optional<QString> {
    bool ok = false;
    const QString t = QInputDialog::getText(okno, tytul, etykieta, QLineEdit::Normal, poczatek, &ok);
    // An empty name confirmed with "OK" is an answer and is passed on; only the flag tells it from
    // a cancel, since getText gives an empty string for both.
    if (!ok) return std::nullopt;
    return t;
  };
  ks.plik_obrazu = [okno] {
    return QFileDialog::getOpenFileName(okno, "Dodaj obrazek z dysku", {},
                                        "Pliki grafiki JPG,PNG,TIFF (*.jpg *.jpeg *.png *.tif *.tiff)");
  };
  ks.edytor_tekstu = [okno, k = ks.k](const std::optional<QByteArray>& tekst) -> std::optional<std::pair<QImage, QByteArray>> {
    Tpdf_edit_rtf_dlg d(okno);
    // A stored text that cannot be read counts as cancelled before the editor opens, so "OK" on a
    // half-read document cannot replace the stamp.
    if (tekst && !d.wczytaj(*tekst)) return std::nullopt;
    k->wykonaj(d);
    if (!d.ok) return std::nullopt;
    return std::pair{d.obraz, d.dokument.save()};
  };
}

// ---------------------------------------------------------------- "Edycja tekstu"

Tpdf_edit_rtf_dlg::Tpdf_edit_rtf_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Edycja tekstu");
  // In twips, 1440 to the inch, this is an upright A4 sheet: 11906 / 1440 * 25.4 gives 210 mm. The
  // margins of 72 are a twentieth of an inch.
  dokument.page = kit::text::page_setup{.width_tw = 11906, .height_tw = 16838, .left_tw = 72, .right_tw = 72,
                                        .top_tw = 72, .bottom_tw = 72};
  wp = new kit::text::rich_editor(this);
  wp->setObjectName("wp");
  // The editor works on the dialog's own document through this pointer, so zatwierdz draws and the
  // callback saves what was typed, with no copying back.
  wp->set_document(&dokument);
  auto* b = new QDialogButtonBox(this);
  b->addButton("OK", QDialogButtonBox::AcceptRole)->setObjectName("btn_ok");
  b->addButton("Anuluj", QDialogButtonBox::RejectRole)->setObjectName("btn_anuluj");
  connect(b, &QDialogButtonBox::accepted, this, [this] { zatwierdz(); });
  connect(b, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* l = new QVBoxLayout(this);
  l->addWidget(wp, 1);
  l->addWidget(b);
  resize(900, 600);
}

// Members are destroyed before the QDialog base deletes its child widgets, so without this the
// editor would for a while point at a document already gone.
Tpdf_edit_rtf_dlg::~Tpdf_edit_rtf_dlg() { wp->set_document(nullptr); }

bool Tpdf_edit_rtf_dlg::wczytaj(const QByteArray& tekst) {
  // The page set in the constructor is put back after the load, so a stored text is edited on the
  // same page as a new one, whatever page it carries.
  const auto strona = dokument.page;
  const bool ok_ = dokument.load(tekst);
  dokument.page = strona;
  wp->set_document(&dokument);
  return ok_;
}

void Tpdf_edit_rtf_dlg::zatwierdz() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The picture is drawn before accept(), so it is ready once the dialog returns. It may be null,
  // which the library checks before it stores anything.
  obraz = obraz_tekstu(dokument);
  QApplication::restoreOverrideCursor();
  ok = true;
  accept();
}

// ---------------------------------------------------------------- "Wstawianie grafiki"

Tpdf_edit_img_dlg::Tpdf_edit_img_dlg(kontekst_stempli ks, QWidget* parent) : QDialog(parent), m_ks(std::move(ks)) {
  setWindowTitle("Wstawianie grafiki");
  auto* l = new QVBoxLayout(this);
  auto* gora = new QHBoxLayout;
  sb_dod = przycisk(this, gora, "Dodaj", "Dodaj obrazek z dysku", "sb_dod");
  sb_del = przycisk(this, gora, "Usuń", "Usuń obrazek", "sb_del");
  btn_use = przycisk(this, gora, "Nazwa", "Edytuj nazwę", "btn_use");
  btn_dod_rtf = przycisk(this, gora, "Dodaj z treści", "Dodaj grafikę na podstawie wprowadzonej treści", "btn_dod_rtf");
  btn_edit_rtf = przycisk(this, gora, "Edytuj treść", "Edytuj treść grafiki", "btn_edit_rtf");
  gora->addStretch();
  l->addLayout(gora);
  auto* rb = new QHBoxLayout;
  rb_nad = new QRadioButton("wstaw nad tekstem", this);
  rb_nad->setObjectName("rb_nad");
  rb_pod = new QRadioButton("wstaw pod tekstem", this);
  rb_pod->setObjectName("rb_pod");
  rb->addWidget(rb_nad);
  rb->addWidget(rb_pod);
  rb->addStretch();
  l->addLayout(rb);
  cxGrid1 = new QListWidget(this);
  cxGrid1->setObjectName("cxGrid1");
  cxGrid1->setWordWrap(true);
  l->addWidget(new QLabel("Nazwa", this));
  l->addWidget(cxGrid1, 1);
  auto* b = new QDialogButtonBox(this);
  btn_ok = b->addButton("OK", QDialogButtonBox::AcceptRole);
  btn_ok->setObjectName("btn_ok");
  btn_anuluj = b->addButton("Anuluj", QDialogButtonBox::RejectRole);
  btn_anuluj->setObjectName("btn_anuluj");
  l->addWidget(b);
  connect(b, &QDialogButtonBox::accepted, this, [this] { zbazy(); });
  connect(b, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(sb_dod, &QToolButton::clicked, this, [this] { dodaj_z_pliku(); });
  connect(sb_del, &QToolButton::clicked, this, [this] { usun(); });
  connect(btn_use, &QToolButton::clicked, this, [this] { zmien_nazwe(); });
  connect(btn_dod_rtf, &QToolButton::clicked, this, [this] { dodaj_z_tresci(); });
  connect(btn_edit_rtf, &QToolButton::clicked, this, [this] { edytuj_tresc(); });
  resize(520, 480);

  std::error_code ec;
  // Errors are dropped on purpose: a folder already there and a file already missing are both
  // fine. Removing the old picture keeps one from an earlier choice from passing for the new one.
  fs::create_directories(tmp(m_ks), ec);
  fs::remove(tmp(m_ks) / "pdf_img.jpg", ec);
  zaladuj_img();
  const bool nad = kit::io::ini_file::load(m_ks.dir_user / "opcje.ini").read_bool(sekcja_pdf, "img_nad", true);
  rb_nad->setChecked(nad);
  rb_pod->setChecked(!nad);
}

// Reads the list again and focuses the stamp whose id is pokaz; with 0, or an id no longer listed,
// the first row gets the focus. With ids 5, 8, 9 and pokaz 8 the list holds two items when 8 is
// met, so biezacy becomes 1.
void Tpdf_edit_img_dlg::zaladuj_img(int64_t pokaz) {
  if (const auto r = lista_stempli(m_ks.srv, ti); !r && m_ks.k->toast)
    m_ks.k->toast(QString::fromStdString(komunikat(r.error())));
  cxGrid1->clear();
  if (!ti.active()) return;
  int biezacy = 0;
  for (bool ok_ = ti.first(); ok_ && !ti.eof(); ok_ = ti.next()) {
    auto* it = new QListWidgetItem(QString::fromStdString(ti.as_text("nazwa")), cxGrid1);
    it->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(ti.as_int("id")));
    // Kept beside the id so that edytuj_tresc can tell, without asking the server, whether the
    // stamp was made from text: it takes 1 as yes.
    it->setData(Qt::UserRole + 1, QVariant::fromValue<qlonglong>(ti.as_int("minver")));
    if (ti.as_int("id") == pokaz) biezacy = cxGrid1->count() - 1;
  }
  if (cxGrid1->count() > 0) cxGrid1->setCurrentRow(biezacy);
}

int Tpdf_edit_img_dlg::wiersz_wybrany() const { return cxGrid1->currentRow(); }

// Gives 0 when no row is focused; callers take anything not above 0 as nothing to act on. An id
// above 0 also means that currentItem() is not null.
int64_t Tpdf_edit_img_dlg::wybrany_id() const {
  const auto* it = cxGrid1->currentItem();
  return it ? it->data(Qt::UserRole).toLongLong() : 0;
}

bool Tpdf_edit_img_dlg::nad_tekstem() const { return rb_nad->isChecked(); }

void Tpdf_edit_img_dlg::zbazy() {
  // Cleared first, so a failed fetch cannot leave the path of an earlier picture behind.
  imgpath.clear();
  const int64_t id = wybrany_id();
  if (id <= 0) return;
  const fs::path plik = tmp(m_ks) / "pdf_img.jpg";
  if (!pobierz_obraz_stempla(m_ks.srv, id, plik)) {
    if (m_ks.k->toast) m_ks.k->toast(msg_brak_obrazu_stempla);
    return;
  }
  imgpath = plik;
  // The file is loaded afresh, one key changed and the whole saved, so entries written elsewhere
  // since the dialog opened are kept. A choice that failed above never gets this far.
  auto ini = kit::io::ini_file::load(m_ks.dir_user / "opcje.ini");
  ini.write(sekcja_pdf, "img_nad", rb_nad->isChecked() ? "1" : "0");
  ini.save(m_ks.dir_user / "opcje.ini");
  ok = true;
  accept();
}

void Tpdf_edit_img_dlg::dodaj_z_pliku() {
  const QString plik = m_ks.plik_obrazu ? m_ks.plik_obrazu() : QString();
  if (plik.isEmpty()) return;
  fs::path nazwa = fs::path(plik.toStdString()).filename();
  // The stamp is named after the file but with the extension .jpg, so "podpis.png" is stored as
  // "podpis.jpg"; the picture itself is read from the path chosen.
  nazwa.replace_extension(".jpg");
  const auto id = dodaj_stempel_z_pliku(m_ks.srv, plik.toStdString(), nazwa.string(), m_ks.user);
  if (!id) {
    m_ks.k->informacja(id.error() == blad_stempla::obraz ? msg_nie_moge_zaladowac_obrazka : msg_blad_zapisu_stempla);
    // The focused id is read before the list is cleared, so the focus stays on the same stamp
    // after a failure.
    zaladuj_img(wybrany_id());
    return;
  }
  zaladuj_img(*id);
}

void Tpdf_edit_img_dlg::usun() {
  const int64_t id = wybrany_id();
  if (id <= 0) return;
  const QString nazwa = cxGrid1->currentItem()->text();
  if (!m_ks.k->pytanie("Na pewno usunąć: " + nazwa + "?")) return;
  if (!usun_stempel(m_ks.srv, id)) m_ks.k->informacja(msg_blad_usuniecia_stempla);
  // Read again whether or not the deletion worked, so the list shows what the server holds; the
  // focus goes to the first row.
  zaladuj_img();
}

void Tpdf_edit_img_dlg::zmien_nazwe() {
  const int64_t id = wybrany_id();
  if (id <= 0 || !m_ks.nazwa) return;
  const auto nowa = m_ks.nazwa("Zmiana nazwy", "Nazwa", cxGrid1->currentItem()->text());
  if (!nowa) return;
  if (const auto r = zmien_nazwe_stempla(m_ks.srv, id, nowa->toStdString()); !r) {
    if (m_ks.k->toast) m_ks.k->toast(QString::fromStdString(komunikat(r.error())));
    return;
  }
  zaladuj_img(id);
}

void Tpdf_edit_img_dlg::dodaj_z_tresci() {
  // Both callbacks are checked up front, so nobody writes a text that could then not be named.
  // Nothing is sent to the server until both the picture and the name are there.
  if (!m_ks.edytor_tekstu || !m_ks.nazwa) return;
  const auto z = m_ks.edytor_tekstu(std::nullopt);
  if (!z || z->first.isNull()) return;
  const auto nazwa = m_ks.nazwa("Podaj nazwę", "Nazwa", {});
  if (!nazwa) return;
  // The text goes along with its picture; edytuj_tresc later fetches it to open the stamp in the
  // editor again.
  const auto id = dodaj_stempel(m_ks.srv, z->first, "rtf.jpg", nazwa->toStdString(), m_ks.user, z->second);
  if (!id) {
    m_ks.k->informacja(msg_blad_zapisu_stempla);
    zaladuj_img(wybrany_id());
    return;
  }
  zaladuj_img(*id);
}

void Tpdf_edit_img_dlg::edytuj_tresc() {
  const auto* it = cxGrid1->currentItem();
  if (!it) return;
  if (it->data(Qt::UserRole + 1).toLongLong() != 1) {
    m_ks.k->informacja(msg_stempel_nie_z_tresci);
    return;
  }
  const int64_t id = wybrany_id();
  const auto tekst = tekst_stempla(m_ks.srv, id);
  if (!tekst) {
    if (m_ks.k->toast) m_ks.k->toast(QString::fromStdString(komunikat(tekst.error())));
    return;
  }
  // There are three outcomes: an error, handled above; success with no text, which ends here; and
  // a text, reached by the second dereference below.
  if (!*tekst || !m_ks.edytor_tekstu) return;
  const auto z = m_ks.edytor_tekstu(**tekst);
  if (!z || z->first.isNull()) return;
  if (!zmien_stempel_tekstowy(m_ks.srv, id, z->first, z->second)) m_ks.k->informacja(msg_blad_zapisu_stempla);
  zaladuj_img(id);
}

// ---------------------------------------------------------------- "Edycja PDF"

Tpdf_edit_dlg::Tpdf_edit_dlg(kontekst_stempli ks, QWidget* parent) : QDialog(parent), m_ks(std::move(ks)) {
  setWindowTitle("Edycja PDF");
  auto* l = new QVBoxLayout(this);
  auto* pnl2 = new QHBoxLayout;
  btn_select = przycisk(this, pnl2, "Zaznaczanie", "Zaznaczanie/przesuwanie", "btn_select");
  btn_img = przycisk(this, pnl2, "Wstaw rysunek", "Wstaw rysunek", "btn_img");
  for (auto* b : {btn_select, btn_img}) b->setCheckable(true);
  auto* grupa = new QButtonGroup(this);
  // A click on btn_img checks it before wstaw_rysunek runs, so each way out without a picture has
  // to check btn_select again, or the button would show a mode the editor is not in.
  grupa->setExclusive(true);
  grupa->addButton(btn_select);
  grupa->addButton(btn_img);
  btn_select->setChecked(true);
  btn_ok = new QPushButton("Zapisz", this);
  btn_ok->setObjectName("btn_ok");
  cxButton7 = new QPushButton("Anuluj", this);
  cxButton7->setObjectName("cxButton7");
  pnl2->addWidget(btn_ok);
  pnl2->addWidget(cxButton7);
  pnl2->addSpacing(20);
  pnl2->addWidget(new QLabel("Tryb wstawiania:", this));
  cx_tryb = new QComboBox(this);
  cx_tryb->setObjectName("cx_tryb");
  // The order matters: wstaw_rysunek takes index 1 as drawing a rectangle and any other as placing
  // by double click.
  cx_tryb->addItems({"podwójne kliknięcie", "narysowanie zakresu"});
  pnl2->addWidget(cx_tryb);
  pnl2->addStretch();
  l->addLayout(pnl2);
  WPViewPDF1 = new kit::pdf::stamp_editor(this);
  WPViewPDF1->setObjectName("WPViewPDF1");
  l->addWidget(WPViewPDF1, 1);
  connect(btn_select, &QToolButton::clicked, this, [this] { WPViewPDF1->select_tool(); });
  connect(btn_img, &QToolButton::clicked, this, [this] { wstaw_rysunek(); });
  connect(btn_ok, &QPushButton::clicked, this, [this] { zapisz(); });
  connect(cxButton7, &QPushButton::clicked, this, &QDialog::reject);
  // The answers are copied out because the dialog lives only for this call. The picture stays in
  // the tmp file until the next library dialog removes it, so wstaw_rysunek loads it at once.
  wybierz_stempel = [this]() -> std::optional<wybor> {
    Tpdf_edit_img_dlg d(m_ks, this);
    m_ks.k->wykonaj(d);
    if (!d.ok || d.imgpath.empty()) return std::nullopt;
    return wybor{d.imgpath, d.wybrany_id(), d.nad_tekstem()};
  };
  resize(1000, 900);
}

bool Tpdf_edit_dlg::wczytaj(const fs::path& plik) {
  file_name = plik;
  return WPViewPDF1->load(plik);
}

fs::path Tpdf_edit_dlg::wynik() const { return tmp(m_ks) / "edit.pdf"; }

void Tpdf_edit_dlg::wstaw_rysunek() {
  const auto w = wybierz_stempel ? wybierz_stempel() : std::nullopt;
  if (!w) {
    btn_select->setChecked(true);
    WPViewPDF1->select_tool();
    return;
  }
  QImage img;
  if (!img.load(QString::fromStdString(w->obraz.string()))) {
    m_ks.k->informacja(msg_nie_moge_zaladowac_obrazka);
    btn_select->setChecked(true);
    WPViewPDF1->select_tool();
    return;
  }
  // The stamp's own size in points; 72 by 72 when its record says none or cannot be had.
  rozmiar_stempla r;
  if (const auto z = rozmiar_z_rekordu(m_ks.srv, w->id)) r = *z;
  btn_img->setChecked(true);
  // With a rectangle the user sets the size and r is not used; with a click the stamp's own size
  // applies. The last argument means under the text, hence the negated nad.
  if (cx_tryb->currentIndex() == 1) {
    if (m_ks.k->toast) m_ks.k->toast("Narysuj prostokąt w miejscu wstawienia");
    WPViewPDF1->draw_picture(img, !w->nad);
  } else {
    WPViewPDF1->arm_picture(img, QSizeF(r.sze, r.wys), !w->nad);
  }
}

void Tpdf_edit_dlg::zapisz() {
  std::error_code ec;
  fs::create_directories(tmp(m_ks), ec);
  // The old result goes first, so the check for the file after saving cannot take one from an
  // earlier save for this one.
  fs::remove(wynik(), ec);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool zapisany = WPViewPDF1->save(wynik());
  QApplication::restoreOverrideCursor();
  // A save that wrote nothing is said, and the dialog stays, so nothing is taken for done.
  if (!zapisany || !fs::exists(wynik(), ec)) {
    m_ks.k->informacja("Nie udało się zapisać pliku PDF ze wstawionymi rysunkami.");
    return;
  }
  ok = true;
  accept();
}

}  // namespace dira
