// The operat frame's commands on PDFs: the whole operat as one numbered PDF with its options,
// and the joining, turning, opening and printing of single documents.
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QUrl>

#include <system_error>

#include "common/katalogi.h"
#include "common/session.h"
#include "common/ui/edycja_pdf.h"
#include "common/ui/kontekst_panelu.h"
#include "correspondence/operat.h"
#include "correspondence/operat_dokumenty.h"
#include "correspondence/operat_pdf.h"
#include "correspondence/szablony_pism.h"
#include "correspondence/ui/edit_pismo_dlg.h"
#include "correspondence/ui/operat_dialogi.h"
#include "correspondence/ui/operat_frame.h"
#include "correspondence/ui/szablony_pism_dlg.h"
#include "kit/db/store.h"
#include "kit/io/process.h"
#include "kit/memtable/table.h"
#include "kit/pdf/ui/pdf_view.h"
#include "kit/report/template.h"
#include "kit/report/ui/template_editor.h"
#include "kit/text/rich_document.h"
#include "kit/ui/grid_view.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"
#include "model/slowniki_uzytkownika.h"
#include "model/srv_rekordy.h"

namespace dira {

namespace fs = std::filesystem;

namespace {

// Stands for every failure to prepare the editing copy other than nie_pdf, which has a text of its
// own in mnu_operat_editClick.
constexpr const char* msg_nie_zapisano_pliku =
    "Wystąpił problem z zapisem pliku. Być może plik o podanej nazwie jest otwarty.";

// The government portal's page where a file is signed with the trusted profile.
constexpr const char* strona_podpisu = "https://moj.gov.pl/nforms/signer/upload?xFormsAppName=SIGNER";

// The content of a template the server wrote to a file (the file removed after reading);
// empty for a template without content, which the server answers as a missing record.
std::optional<QByteArray> tresc_pobranego(const std::string& plik) {
  // Three outcomes the callers tell apart: nullopt when there is no path or the file cannot be
  // opened, an empty array for a template without content, otherwise the bytes. add_dok, for one,
  // has a different message for each of the first two.
  if (plik.empty()) return std::nullopt;
  QFile f(QString::fromStdString(plik));
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray b = f.readAll();
  f.close();
  f.remove();
  // Only the first 50 bytes are searched, so a real template that holds the same text further on
  // is not taken for the server's answer. The file is already removed by then, so an error answer
  // does not stay in the working folder either.
  if (b.left(50).contains("\"errorCode\":404,")) return QByteArray();
  return b;
}

}  // namespace

fs::path Toperat_frame::folder_roboczy() const { return m_k->dir_user / "tmp"; }

// An unreadable file and an empty one give the same empty array. edycja_strony_tytulowej then
// stores nothing in the new template.
QByteArray Toperat_frame::domyslna_strona_tytulowa() const {
  QFile f(QString::fromStdString(szablon_strony_tytulowej(dir_dane).string()));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Fills the replaceable functions with the program's own versions, overwriting whatever was set
// before, so a replacement has to be assigned after this call. scal_pola and slownik are not set
// here; the commands that use them test them first.
void Toperat_frame::domyslne_polecenia_pdf() {
  plik_operatu = [this](const QString& proponowana) {
    QFileDialog d(this, {}, {}, "Pliki PDF (*.pdf);;Wszystkie pliki (*.*)");
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setOption(QFileDialog::DontConfirmOverwrite);
    // Adds the extension to a typed name that has none: "praca" comes back as "praca.pdf". The
    // check for an existing file in mnu_pokazClick therefore sees the final name.
    d.setDefaultSuffix("pdf");
    d.selectFile(proponowana);
    return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().front() : QString();
  };
  nazwa_polaczonego_pdf = [this](const QString& proponowana) -> std::optional<QString> {
    // The flag separates cancelling from an empty name: getText returns an empty string on cancel
    // too, while here an accepted empty name comes back as a value and cancel as nullopt.
    bool ok = false;
    const QString n = QInputDialog::getText(this, "Nazwa połączonego PDF-a", "Nazwa", QLineEdit::Normal, proponowana, &ok);
    if (!ok) return std::nullopt;
    return n;
  };
  szablon_uzytkownika = [this](const QString& rodzaj) -> std::optional<QByteArray> {
    auto* srv = session().db_srv;
    // Without a server connection the answer is "no template kept", so callers fall back to the
    // program's own. A list that fails to load gives nullopt instead, and mnu_pokazClick treats
    // the two differently for the title page.
    if (!srv) return QByteArray();
    kit::mem::table tt;
    if (!dok_srv_lista(srv, tt, rodzaj.toStdString(), "3", "", "nazwa", "", "id#i,nazwa")) return std::nullopt;
    if (!tt.active() || !tt.first() || tt.eof()) return QByteArray();
    return tresc_pobranego(wzor_fr3_pobierz(srv, tt.as_int("id"), folder_roboczy()));
  };
  szablony_dokumentow = []() {
    std::vector<std::pair<int64_t, QString>> w;
    kit::mem::table tt;
    // A failed query gives the same empty list as a store without templates, so "Dodaj" then shows
    // just its heading.
    if (!dok_srv_lista(session().db_srv, tt, "operat_pismo", "3", "", "nazwa", "", "id#i,nazwa")) return w;
    for (bool r = tt.active() && tt.first(); r && !tt.eof(); r = tt.next())
      w.emplace_back(tt.as_int("id"), QString::fromStdString(tt.as_text("nazwa")));
    return w;
  };
  tresc_szablonu = [this](int64_t id) -> std::optional<QByteArray> {
    return tresc_pobranego(wzor_fr3_pobierz(session().db_srv, id, folder_roboczy()));
  };
  edytuj_tresc = [this](int64_t id) {
    if (!m_k->db) return false;
    Tedit_pismo_dlg d(*m_k, *m_k->db, id, this);
    d.exec();
    // The result of exec() is not used: what counts is whether the text was saved while the dialog
    // was open, since a saved text needs its PDF made again however the dialog was closed.
    return d.byl_zapis;
  };
  ghostscript = [] { return kit::io::find_program("gs"); };
  projektuj_spis = [](QWidget* okno, const fs::path& plik) {
    kit::report::template_editor e(okno);
    return e.design(plik);
  };
  otworz = [](const QString& p) {
    // A path must not go through QUrl directly: "C:/tmp/a.pdf" would be read as an address with
    // the scheme "c". fromLocalFile makes a file address of it.
    return QDesktopServices::openUrl(p.startsWith("http") ? QUrl(p) : QUrl::fromLocalFile(p));
  };
}

// The separator and the heading are added here once and stay; only the template entries change on
// each opening. A second call would add another heading and another handler.
void Toperat_frame::zaladuj_menu_dod() {
  QMenu* m = menu("Dodaj");
  m->addSeparator();
  m->addAction("Dokument z szablonu:")->setEnabled(false);
  // The templates are asked for each time the menu opens: one added in the template store
  // shows at once.
  connect(m, &QMenu::aboutToShow, this, [this, m] {
    // actions() returns the list by value, so taking actions out of the menu does not disturb the
    // loop. The "szablon" property marks the entries made here, so the fixed commands of the menu
    // stay.
    for (QAction* a : m->actions())
      if (a->property("szablon").isValid()) {
        m->removeAction(a);
        // removeAction only detaches the action, which the menu still owns; without this the old
        // entries would pile up with every opening.
        a->deleteLater();
      }
    if (!szablony_dokumentow) return;
    for (const auto& [id, nazwa] : szablony_dokumentow()) {
      // The id and the name are copied into the handler, because it runs when the entry is
      // clicked, long after the loop and the list it walks are gone.
      QAction* a = m->addAction(nazwa, this, [this, id = id, nazwa = nazwa] { add_dok(id, nazwa); });
      a->setProperty("szablon", QVariant::fromValue<qlonglong>(id));
    }
  });
}

void Toperat_frame::add_dok(int64_t id, const QString& nazwa) {
  if (!m_k->db) return;
  const auto b = tresc_szablonu ? tresc_szablonu(id) : std::nullopt;
  if (!b) {
    m_k->informacja("Nie mogę pobrać szablonu dokumentu!");
    return;
  }
  if (b->isEmpty()) {
    m_k->informacja("Brak treści dokumentu w wybranym szablonie!");
    return;
  }
  kit::text::rich_document d;
  if (!d.load(*b)) {
    m_k->informacja("Nie mogę pobrać szablonu dokumentu!");
    return;
  }
  // Without scal_pola the merge still runs, with no value for any field, so the document does not
  // keep raw merge fields.
  if (scal_pola) scal_pola(d);
  else d.merge([](QStringView) { return std::nullopt; });
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto nowy = dokument_z_szablonu(*m_k->db, d, nazwa.toStdString(), folder_roboczy());
  QApplication::restoreOverrideCursor();
  if (!nowy) {
    m_k->informacja(QString::fromStdString(komunikat(nowy.error())));
    return;
  }
  zaladuj_operat(*nowy);
}

void Toperat_frame::mnu_trescClick() {
  if (!m_k->db || !toperat.active() || toperat.record_count() == 0) return;
  const int64_t id = view_operat->focused_key();
  if (id <= 0) return;
  // A non-empty tag is the sign that the document has a text to edit; edycja_dokumentu uses the
  // same test.
  const auto r = m_k->db->execute_list("select tag from dok where id=?", {id});
  if (!r || r->rows.empty() || kit::to_text(r->rows[0][0]).empty()) {
    m_k->toast("Dokument nie został utworzony z szablonu - nie ma treści do edycji.");
    return;
  }
  if (!edytuj_tresc || !edytuj_tresc(id)) return;
  odswiez_pdf(id);
}

// Called after the text has been saved, so a failure here loses no text, only the new PDF. The
// preview is reloaded in both cases.
void Toperat_frame::odswiez_pdf(int64_t id) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto w = odswiez_z_tresci(*m_k->db, id, folder_roboczy());
  QApplication::restoreOverrideCursor();
  if (!w)
    m_k->informacja("Treść dokumentu została zapisana, ale nie udało się utworzyć z niej pliku PDF (" +
                    QString::fromStdString(komunikat(w.error())) + ") - podgląd pokazuje poprzednią wersję.");
  zaladuj_pdf();
}

std::optional<QString> Toperat_frame::edycja_dokumentu(const QString& opis) {
  const int64_t id = view_operat->focused_key();
  bool ma_tresc = false;
  if (m_k->db && id > 0)
    if (const auto r = m_k->db->execute_list("select tag from dok where id=?", {id}); r && !r->rows.empty())
      ma_tresc = !kit::to_text(r->rows[0][0]).empty();
  // Stays empty when the program gives no dictionary dialog. Otherwise it returns the list read
  // again after a change, or nullopt when the dictionary was left as it was.
  std::function<std::optional<std::vector<std::string>>()> edycja_slownika;
  if (slownik)
    edycja_slownika = [this]() -> std::optional<std::vector<std::string>> {
      if (!slownik(this, QStringLiteral("Operat opis "), "operat_opis")) return std::nullopt;
      return slownik_lista(opcje_sesji(), "operat_opis");
    };
  Toperat_edit_dlg d(opis, slownik_lista(opcje_sesji(), "operat_opis"), ma_tresc,
                     [this, id] { return edytuj_tresc && edytuj_tresc(id); }, edycja_slownika, this);
  m_k->wykonaj(d);
  // Comes before the test of ok: a text saved from inside the dialog is already stored, so its PDF
  // has to follow even when the description is then cancelled.
  if (d.byl_zapis) odswiez_pdf(id);
  if (!d.ok) return std::nullopt;
  return d.memo1->toPlainText();
}

void Toperat_frame::mnu_opcjeClick() {
  auto& m = opcje_sesji();
  Toperat_opc_dlg d(czytaj_opcje_operatu_pdf(m), this);
  // The header and the footer are stored by their own OK, as the surveyor pressed it.
  d.zapisz_czesc = [this, &m](const opcje_operatu_pdf& o) {
    // Starts from the stored options and takes over only the header and footer fields. If the
    // surveyor switches the contents off, changes nag_size and presses the header's OK, only
    // nag_size is stored; cancelling the main dialog then leaves the contents as they were.
    auto zapisane = czytaj_opcje_operatu_pdf(m);
    zapisane.nag_tekst = o.nag_tekst;
    zapisane.nag_st = o.nag_st;
    zapisane.nag_toc = o.nag_toc;
    zapisane.nag_size = o.nag_size;
    zapisane.nag_przes = o.nag_przes;
    zapisane.nag_color = o.nag_color;
    zapisane.toc_stopka = o.toc_stopka;
    if (auto w = zapisz_opcje_operatu_pdf(m, zapisane); !w) m_k->informacja(QString::fromStdString(blad_zapisu_opcji(w)));
  };
  d.edytuj_tytulowa = [this, &d] { edycja_strony_tytulowej(&d); };
  d.edytuj_spis = [this, &d] { edycja_spisu_tresci(&d); };
  m_k->wykonaj(d);
  if (!d.ok) return;
  if (auto w = zapisz_opcje_operatu_pdf(m, d.wynik()); !w) m_k->informacja(QString::fromStdString(blad_zapisu_opcji(w)));
}

// The free function is called as dira::tresc_szablonu because the frame's member of the same name
// would hide it.
void Toperat_frame::edycja_strony_tytulowej(QWidget* okno) {
  auto* srv = session().db_srv;
  const auto id = szablon_rodzaju(srv, "operat_tyt", "Strona tytułowa operatu", session().main_user_id);
  if (!id) {
    m_k->toast(QString::fromStdString(komunikat(id.error())));
    return;
  }
  // A title page made now starts from the program's, the project's fields in it.
  if (const auto t = dira::tresc_szablonu(srv, *id); t && t->isEmpty())
    if (const QByteArray b = domyslna_strona_tytulowa(); !b.isEmpty()) (void)zapisz_tresc_szablonu(srv, *id, b);
  Tedit_wzor_dlg d(*m_k, srv, *id, 1, okno);
  m_k->wykonaj(d);
}

void Toperat_frame::edycja_spisu_tresci(QWidget* okno) {
  auto* srv = session().db_srv;
  // The user's contents as the operat would print it, else the program's, designed in a file.
  QByteArray wzor;
  // Here nullopt and an empty template lead to the same place, the program's contents.
  if (auto b = szablon_uzytkownika ? szablon_uzytkownika("toc") : std::nullopt; b && !b->isEmpty()) wzor = *b;
  if (wzor.isEmpty()) {
    QFile f(QString::fromStdString(szablon_spisu_tresci(dir_dane).string()));
    if (f.open(QIODevice::ReadOnly)) wzor = f.readAll();
  }
  std::error_code ec;
  fs::create_directories(folder_roboczy(), ec);
  const fs::path plik = folder_roboczy() / "spis_tresci.rpt.xml";
  {
    // The inner block closes the file, and so flushes it, before the designer opens it by its
    // path.
    QFile f(QString::fromStdString(plik.string()));
    if (!f.open(QIODevice::WriteOnly) || f.write(wzor) != wzor.size()) {
      m_k->informacja(QString::fromStdString("Nie mogę zapisać pliku " + plik.string()));
      return;
    }
  }
  if (!projektuj_spis || !projektuj_spis(okno, plik)) return;
  QFile f(QString::fromStdString(plik.string()));
  if (!f.open(QIODevice::ReadOnly)) return;
  const QByteArray zaprojektowany = f.readAll();
  // The user's template is looked up or made only after the designer has saved, so leaving the
  // designer without saving adds no record to the store.
  const auto id = szablon_rodzaju(srv, "toc", "Spis treści", session().main_user_id);
  if (!id) {
    m_k->toast(QString::fromStdString(komunikat(id.error())));
    return;
  }
  if (!zapisz_tresc_szablonu(srv, *id, zaprojektowany))
    m_k->informacja("Nie mogę połączyć się z serwerem!");
}

void Toperat_frame::mnu_pokazClick() {
  if (!m_k->db || !toperat.active() || toperat.record_count() == 0) return;
  auto& m = opcje_sesji();
  const QString proponowana =
      QString::fromStdString(plik_nazwa_czysta(m.czytaj(opc::id_pracy), false) + "_operat.pdf");
  const QString plik = plik_operatu(proponowana);
  if (plik.isEmpty()) return;
  const fs::path wynik = plik.toStdString();
  // The old file is removed before the assembly, so one held open by another program is reported
  // before the long work starts. Once the question is answered yes, the old PDF is gone even if
  // the assembly then fails.
  if (fs::exists(wynik)) {
    if (!m_k->pytanie("Plik już istnieje. Chcesz go nadpisać?")) return;
    std::error_code ec;
    if (!fs::remove(wynik, ec) || ec) {
      m_k->informacja("Nie mogę nadpisać pliku - być może jest on otwarty w innym programie.");
      return;
    }
  }
  const opcje_operatu_pdf o = czytaj_opcje_operatu_pdf(m);
  zrodla_operatu z;
  z.wybrane = view_operat->selected_keys();
  // The user's own contents template when the store has one, else the program's.
  std::optional<kit::report::report_template> spis;
  // A user's template that cannot be parsed also gives way to the program's. When neither loads,
  // szablon_spisu is left unset.
  if (o.spis) {
    if (auto b = szablon_uzytkownika("toc"); b && !b->isEmpty())
      if (auto t = kit::report::report_template::parse(b->toStdString())) spis = std::move(*t);
    if (!spis)
      if (auto t = kit::report::report_template::load(szablon_spisu_tresci(dir_dane))) spis = std::move(*t);
    // A pointer into the local spis, which therefore has to stay declared outside this block and
    // unchanged until zloz_operat returns.
    if (spis) z.szablon_spisu = &*spis;
  }
  if (o.str_tyt) {
    // Only an empty answer is replaced by the program's page. When the server could not be asked
    // the value stays nullopt and zloz_operat receives it so.
    z.szablon_tytulowej = szablon_uzytkownika("operat_tyt");
    // A user without a title page of their own gets the program's, with the project's names.
    if (z.szablon_tytulowej && z.szablon_tytulowej->isEmpty()) z.szablon_tytulowej = domyslna_strona_tytulowa();
  }
  z.ghostscript = ghostscript();
  z.informacje = informacje_operatu(m, session().akt_user_id);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto w = zloz_operat(*m_k->db, m, o, z, folder_roboczy(), wynik);
  QApplication::restoreOverrideCursor();
  if (!w.zapisany) {
    m_k->informacja(QString::fromStdString(w.blad));
    return;
  }
  // Left-out documents do not make the assembly fail: the PDF is written, and the surveyor is told
  // which ones it lacks.
  if (!w.pominiete.empty()) {
    QString t = "Zbiorczy plik PDF utworzony bez:\n";
    for (const auto& p : w.pominiete) t += "\n" + QString::fromStdString(p);
    m_k->informacja(t);
  }
  m_k->toast("Generowanie zbiorczego pliku PDF zakończone");
  if (o.profil && !otworz(strona_podpisu))
    m_k->informacja(QStringLiteral("Nie mogę otworzyć strony do podpisu - system nie ma przeglądarki stron WWW."));
  if (o.open && !otworz(plik))
    m_k->informacja("Zbiorczy plik PDF jest zapisany w " + QDir::toNativeSeparators(plik) +
                    ", ale system nie ma programu do przeglądania plików PDF, więc nie mogę go otworzyć.");
}

void Toperat_frame::mnu_mergeClick() {
  if (!m_k->db || !toperat.active() || toperat.record_count() == 0) return;
  // Display order, so the pages are joined as the list shows them, not in the order of marking.
  // The first of these documents also lends its name to the proposal.
  const auto ids = view_operat->selected_keys(kit::ui::selection_order::display);
  if (ids.size() < 2) {
    m_k->toast(QString::fromStdString(komunikat(blad_dokumentu::za_malo)));
    return;
  }
  const auto nazwa = nazwa_polaczonego_pdf(view_operat->display_text(view_operat->row_of(ids.front()), "nazwa"));
  if (!nazwa) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto id = polacz_dokumenty(*m_k->db, ids, plik_nazwa_czysta(nazwa->toStdString(), false), folder_roboczy());
  QApplication::restoreOverrideCursor();
  if (!id) {
    m_k->informacja(QString::fromStdString(komunikat(id.error())) + "\nDokumenty nie zostały połączone.");
    return;
  }
  // The marks go before the reload, so the next command does not act on the documents just joined;
  // the list is then positioned on the new one.
  view_operat->clear_marks();
  zaladuj_operat(*id);
}

void Toperat_frame::mnu_rotateClick() {
  if (!m_k->db || !toperat.active() || toperat.record_count() == 0) return;
  const int64_t id = view_operat->focused_key();
  if (id <= 0) return;
  Tpdf_rotate_dlg d(this);
  m_k->wykonaj(d);
  if (!d.ok) return;
  // One false answer covers both a missing page and a content that is not a PDF, hence the message
  // naming both.
  if (!obroc_strone(*m_k->db, id, d.ed_nr->value(), d.rbp->isChecked(), folder_roboczy()))
    m_k->toast(QString("Dokument nie ma strony %1 albo nie jest plikiem PDF.").arg(d.ed_nr->value()));
  zaladuj_pdf();
}

void Toperat_frame::mnu_previewClick() {
  if (!m_k->db || !toperat.active() || toperat.record_count() == 0) return;
  const int64_t id = view_operat->focused_key();
  // The row is needed besides the key: the name for the opened file is taken from the displayed
  // list, the content from the database.
  const int r = view_operat->focused_row();
  if (id <= 0 || r < 0) return;
  const auto f = plik_do_otwarcia(*m_k->db, id, view_operat->display_text(r, "nazwa").toStdString(), folder_roboczy());
  if (!f) {
    m_k->informacja("Dokument nie jest plikiem PDF - nie zostanie otwarty.");
    return;
  }
  if (!otworz(QString::fromStdString(f->string())))
    m_k->informacja("System nie ma programu do przeglądania plików PDF - dokument nie zostanie otwarty.");
}

void Toperat_frame::mnu_pdf_drukClick() {
  if (!m_k->db || !toperat.active() || toperat.record_count() == 0) return;
  // Prints what the preview holds, not the documents marked in the list.
  cxpdf_1()->print(this);
}

void Toperat_frame::mnu_operat_editClick() {
  if (!m_k->db || !toperat.active() || toperat.record_count() == 0 || !edytuj_pdf) return;
  const int64_t id = view_operat->focused_key();
  if (id <= 0) return;
  const auto plik = plik_do_edycji(*m_k->db, id, folder_roboczy());
  if (!plik) {
    m_k->informacja(plik.error() == blad_dokumentu::nie_pdf ? "Dokument nie jest plikiem PDF - nie zostanie otwarty."
                                                             : msg_nie_zapisano_pliku);
    return;
  }
  const auto wynik = edytuj_pdf(this, *plik);
  std::error_code ec;
  // The working copy is removed whether or not the editor saved, and before the result is stored,
  // so the result has to be a different file from *plik. The error_code form keeps a failed
  // removal from throwing.
  fs::remove(*plik, ec);
  if (!wynik) return;
  const auto z = zapisz_edytowany(*m_k->db, id, *wynik);
  // The edited file is removed even when storing it failed; the preview is then reloaded from what
  // the operat holds.
  fs::remove(*wynik, ec);
  if (!z) m_k->informacja(QString::fromStdString(komunikat(z.error())));
  zaladuj_pdf();
}

}  // namespace dira
