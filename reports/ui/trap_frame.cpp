/*
 * Runs reports from templates and shows, exports and files the result. A menu choice goes to
 * start_rap, which loads the template, reads its options into m_stan and calls the handler
 * registered for the report kind. The handler fills the tables in m_stan and calls back, for
 * example to pokaz_raport, which prepares m_doc and shows it; the save commands then work on
 * m_doc, except the atlas one, which reads m_stan.tatlas. The run's context, state and template
 * are shared members, so one report runs at a time. dodaj_ramke_raportow builds the frame and ties
 * it to the map and the window.
 */
#include "reports/ui/trap_frame.h"
#include "reports/ui/trap_zmiany_dlg.h"

#include "common/ui/opcje_wzde_budynkow.h"
#include "common/ui/pasek_postepu.h"
#include "common/ui/rozmowa.h"
#include "common/ui/zarzadzanie_szablonami.h"
#include "reports/ui/analizy_ui.h"
#include "reports/ui/propozycje_laczenia_ui.h"
#include "reports/ui/protokol_kw_ui.h"
#include "reports/ui/protokol_przyj_ui.h"
#include "reports/ui/protokol_ust_ui.h"
#include "reports/ui/protokol_wzn_ui.h"
#include "reports/ui/trap_bud_dlg.h"
#include "reports/ui/trap_prot_wzn_pkt_dlg.h"
#include "reports/ui/trap_wzde_arch_dlg.h"
#include "reports/ui/traport_man_dlg.h"
#include "reports/ui/wniosek_kw_ui.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "common/katalogi.h"
#include "common/session.h"
#include "common/ui/dialog_zapisu.h"
#include "common/ui/operat_zastepczy.h"
#include "common/ui/panel_rejestru.h"
#include "common/ui/rejestr_ramek.h"
#include "common/ui/tatlas_pytaj_dlg.h"
#include "kit/gis/map.h"
#include "kit/report/export.h"
#include "kit/report/ui/preview.h"
#include "kit/ui/tool_bar.h"
#include "map_service/usluga_mapy.h"
#include "map_service/warstwy_pomoc.h"
#include "model/geometria_obj.h"
#include "model/opcje.h"
#include "model/operat_linki.h"
#include "model/rekordy.h"
#include "model/srv_rekordy.h"
#include "reports/atlas_raportu.h"
#include "reports/obraz_mapy.h"
#include "reports/skorowidz.h"
#include "reports/szablony.h"
#include "reports/ui/trap_wyk_dlg.h"
#include "reports/ui/wzde_archiwum_ui.h"
#include "reports/ui/wzde_laczenie_ui.h"
#include "reports/ui/wzde_podzial_ui.h"
#include "reports/zmienne_raportu.h"

namespace dira {

namespace {

constexpr const char* tytul = "DIRA.k5";

QString q(const std::string& s) { return QString::fromStdString(s); }

// Clears the flag on every way out of the scope, exceptions included; a flag left set would make
// start_rap refuse all later reports.
struct flaga_biegu {
  bool& f;
  explicit flaga_biegu(bool& x) : f(x) { f = true; }
  ~flaga_biegu() { f = false; }
};

/// The program's own templates: data/raporty/zestawienia/*.rpt.xml, by their names.
std::vector<std::pair<QString, std::filesystem::path>> szablony_programu() {
  std::vector<std::pair<QString, std::filesystem::path>> out;
  const QDir dir(q(dir_dane + "raporty/zestawienia"));
  for (const QString& f : dir.entryList({"*.rpt.xml"}, QDir::Files, QDir::Name)) {
    const std::filesystem::path p = dir.filePath(f).toStdString();
    // A template file that cannot be loaded is left out of the menu without a message. One without
    // a name of its own is listed under its file name.
    auto t = kit::report::report_template::load(p);
    if (t) out.emplace_back(t->name.isEmpty() ? f : t->name, p);
  }
  return out;
}

/// The parcel's extent: the project's object of that identifier, else its archived version.
std::optional<kit::gis::extent> zasieg_dzialki(kit::db::store* db, std::string idd) {
  if (!db || idd.empty()) return std::nullopt;
  // The identifier is searched without a final P: one ending in "12P" is looked up as the one
  // ending in "12".
  if (idd.back() == 'P') idd.pop_back();
  // The project's objects come first. The archive is also tried when the project has the row but
  // no shape can be made from it, since only a shape ends the search.
  for (const char* tabela : {"Obj", "ArchObj"}) {
    auto r = db->retrieve(tabela,
                          "(typ='EGB_DzialkaEwidencyjna') and (attr is not null) and (" +
                              kodek_obj::schemat_2021().sql(czlon_rej::id_dzialki) + "=?)",
                          {idd});
    if (!r) continue;
    if (auto s = obj_to_shp(*r)) return s->bounds();
  }
  return std::nullopt;
}

/// The parcel index: its scope asked, the parcels read, the report shown.
void rap_skorowidz_dz(Trap_frame& f) {
  Trap_wyk_dlg dlg(&f);
  f.zaladuj_obr(dlg.cx_obr);
  dlg.exec();
  if (!dlg.ok) return;
  kontekst& k = f.kontekst_biegu();
  k.opcje_usera.rap_adr_os = dlg.cx_adr->isChecked();
  zakres_skorowidza z;
  // Item 0 is the "-wszystkie-" entry that zaladuj_obr puts first, so only an index above 0
  // narrows the scope; otherwise z.obreb keeps its default.
  if (dlg.cx_obr->currentIndex() > 0) z.obreb = dlg.cx_obr->currentText().toStdString();
  z.tylko_zaznaczone = dlg.cx_zaz->isChecked();
  z.grupa_rej = f.get_rap_opcja("gruparej") == "1";
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool ok = skorowidz_dzialek(k, f.stan(), z);
  QApplication::restoreOverrideCursor();
  if (!ok) {
    QMessageBox::warning(&f, tytul, "Nie mogę odczytać działek projektu.");
    return;
  }
  f.pokaz_raport(false);
}

}  // namespace

Trap_frame::Trap_frame(QWidget* parent) : QWidget(parent) {
  setObjectName("frap");
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  m_bar = new QToolBar(this);
  m_bar->setObjectName("barm");
  m_bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  lay->addWidget(m_bar);

  pop_rap1 = new QMenu(this);
  pop_rap1->setObjectName("pop_rap1");
  // The menu is filled when it opens, not here, because its contents depend on the session's
  // server, which may change after the frame is built.
  connect(pop_rap1, &QMenu::aboutToShow, this, [this] { pop_rap1Popup(); });
  auto* mnu_rap = kit::ui::add_menu_button(m_bar, "Raporty", pop_rap1);
  mnu_rap->setObjectName("mnu_rap");
  mnu_rap->setToolTip("Raporty");
  m_bar->addSeparator();
  m_bar->addAction("Drukuj", this, [this] { m_preview->print_document(); })->setObjectName("mnu_druk");

  auto* exp = new QMenu(m_bar);
  const std::pair<format_zapisu, const char*> formaty[] = {
      {format_zapisu::pdf, "mnu_pdf"},      {format_zapisu::rtf, "mnu_rtf"},   {format_zapisu::docx, "mnu_eks_docx"},
      {format_zapisu::xls, "mnu_xls"},      {format_zapisu::xlsx, "mnu_XLSX"}, {format_zapisu::odt, "mnu_odt"},
      {format_zapisu::csv, "mnu_exp_csv"},  {format_zapisu::png, "mnu_save_png"}, {format_zapisu::jpg, "mnu_save_jpg"},
      {format_zapisu::tif, "mnu_save_tiff"}};
  // The init-capture f = f copies the format into each lambda, so every action keeps its own value
  // after the loop has moved on.
  for (auto [f, nazwa] : formaty) {
    QAction* a = exp->addAction(opis(f).podpis, this, [this, f = f] { zapisz_jako(f); });
    a->setObjectName(nazwa);
    if (f == format_zapisu::pdf) a->setShortcut(QKeySequence("Ctrl+P"));
  }
  exp->addSeparator();
  exp->addAction("Zapisz do operatu", QKeySequence("Ctrl+O"), this, [this] { mnu_operatClick(); })
      ->setObjectName("mnu_operat");
  exp->addSeparator();
  exp->addAction("Zapisz do atlasu", this, [this] { mnu_atlasClick(); })->setObjectName("mnu_atlas");
  kit::ui::add_menu_button(m_bar, "Zapisz jako ...", exp)->setObjectName("mnu_exp");
  m_bar->addSeparator();
  QAction* edytuj = m_bar->addAction("Edytuj raport");
  edytuj->setObjectName("mnu_edit_rap");
  edytuj->setToolTip("Edytuj raport: dwuklik na tekście strony zmienia go");
  edytuj->setCheckable(true);
  connect(edytuj, &QAction::toggled, this, [this](bool on) { m_preview->set_editable(on); });
  m_bar->addAction("Wstaw na mapę", this, [this] { mnu_wstaw_na_mapeClick(); })->setObjectName("mnu_wstaw_na_mape");
  m_bar->addSeparator();
  m_bar->addAction("Powiększ", this, [this] { m_preview->zoom_in(); })->setObjectName("mnu_zoomin");
  m_bar->addAction("Pomniejsz", this, [this] { m_preview->zoom_out(); })->setObjectName("mnu_zoomout");
  m_bar->addAction("Cała strona", this, [this] { m_preview->fit_whole_page(); })->setObjectName("mnu_zoompage");

  pnl1 = new QWidget(this);
  pnl1->setObjectName("pnl1");
  auto* pl = new QHBoxLayout(pnl1);
  lb_p = new QLabel(pnl1);
  pb = new QProgressBar(pnl1);
  btn_stop = new QPushButton("Przerwij", pnl1);
  btn_stop->setObjectName("btn_stop");
  // The button only raises a flag. The running report learns of it from the next postep_krok or
  // przerwano and has to end its work itself.
  connect(btn_stop, &QPushButton::clicked, this, [this] { m_stop = true; });
  pl->addWidget(lb_p);
  pl->addWidget(pb, 1);
  pl->addWidget(btn_stop);
  pnl1->hide();
  lay->addWidget(pnl1);

  m_preview = new kit::report::preview(this);
  m_preview->setObjectName("frxPreview1");
  m_preview->set_background(palette().color(QPalette::Window));
  // The frame's bar prints and saves; the preview keeps its page buttons.
  QToolBar* pasek = m_preview->toolbar();
  // The preview's own buttons are recognised by object name or by caption, so a changed caption
  // there would bring a second zoom button back into view.
  for (QAction* a : pasek->actions())
    if (a->objectName() == "btn_drukuj" || a->text() == "Powiększ" || a->text() == "Pomniejsz" ||
        a->objectName() == "btn_zapisz_jako")
      a->setVisible(false);
  lay->addWidget(m_preview, 1);

  // start_rap finds handlers by report kind. A template whose kind is not registered ends there
  // with a message instead of a report.
  dodaj_rodzaj(rodzaj_raportu::skorowidz_dz, [](Trap_frame& f, const wywolanie_raportu&) { rap_skorowidz_dz(f); });
  dodaj_wzde_archiwum(*this);
  dodaj_wzde_podzial(*this);
  dodaj_wzde_laczenie(*this);
  dodaj_analizy(*this);
  dodaj_protokol_ust(*this);
  dodaj_protokol_przyj(*this);
  dodaj_protokol_wzn(*this);
  dodaj_protokol_kw(*this);
  dodaj_raport_zmian(*this);
  dodaj_propozycje_laczenia(*this);
}

Trap_frame::~Trap_frame() = default;

// Called with the project when it opens and with nullptr when it closes. The preview is detached
// from m_doc and the atlas rows are closed, so nothing of the previous project can be shown or
// saved; dropping the menu flag makes the next opening rebuild the list.
void Trap_frame::init2(kit::db::store* projekt) {
  m_db = projekt;
  m_doc.clear();
  m_preview->show_document(nullptr);
  m_stan.tatlas.close();
  m_menu_gotowe = false;
}

// Works on a copy of the session: the frame's own project replaces the database, and changes made
// for a run do not reach the session.
kontekst Trap_frame::kontekst_raportu() const {
  kontekst k = session();
  k.Database = m_db;
  return k;
}

// Builds the menu once and keeps it until m_menu_gotowe is cleared, so the server is not asked at
// each opening. Without a server only the program's templates and the fixed items appear.
void Trap_frame::pop_rap1Popup() {
  if (m_menu_gotowe) return;
  pop_rap1->clear();
  // A server template comes with its id and an empty path, a program template with id 0 and its
  // file. start_rap tells them apart by id > 0.
  auto dodaj = [this](QMenu* m, const QString& nazwa, int64_t id, const std::filesystem::path& plik) {
    m->addAction(nazwa, this, [this, nazwa, id, plik] { start_rap(id, nazwa, plik); });
  };
  if (session().db_srv) {
    const auto menu = menu_wzorow(session().db_srv, opcje_sesji(), "raport", true);
    for (const auto& g : menu.grupy) {
      // Templates of a group without a name go straight into the main menu; the others get a
      // submenu.
      QMenu* m = g.nazwa.empty() ? pop_rap1 : pop_rap1->addMenu(q(g.nazwa));
      for (const auto& w : g.wzory) dodaj(m, q(w.nazwa), w.id, {});
    }
  }
  const auto wlasne = szablony_programu();
  if (!wlasne.empty()) {
    QMenu* m = pop_rap1->addMenu("Szablony programu");
    m->setObjectName("mnu_szablony_programu");
    for (const auto& [nazwa, plik] : wlasne) dodaj(m, nazwa, 0, plik);
  }
  // This item has no template from the menu and bypasses start_rap, so it checks for the project
  // and sets up the run's context itself.
  QAction* kw = pop_rap1->addAction("Wniosek o wpis w księdze wieczystej", this, [this] {
    if (!m_db) {
      QMessageBox::information(this, tytul, msg_brak_projektu);
      return;
    }
    m_k_run = kontekst_raportu();
    rap_kwwpis(*this);
  });
  kw->setObjectName("mnu_kwwpis");
  pop_rap1->addSeparator();
  // The dialog may change the set of templates, so the menu is refreshed once it closes.
  QAction* man = pop_rap1->addAction("Zarządzanie szablonami", this, [this] {
    Traport_man_dlg d(this, "raport");
    d.exec();
    odswiez_menu();
  });
  man->setObjectName("mnu_rap_man");
  man->setEnabled(session().db_srv != nullptr);
  m_menu_gotowe = true;
}

void Trap_frame::zaladuj_obr(QComboBox* cx) const {
  cx->clear();
  cx->addItem("-wszystkie-");
  // Reading the rows moves the table's cursor, hence the const_cast in a const method. The cursor
  // is left at the end, so a caller that relies on its position must set it again.
  auto& t = const_cast<kit::mem::table&>(m_stan.tobr);
  if (t.active())
    for (t.first(); !t.eof() && t.record_count() > 0; t.next()) cx->addItem(q(t.as_text("nazwa")));
  cx->setCurrentIndex(0);
}

// Goes from a menu choice to a running report: context and districts, template file, options, then
// the handler for the kind. Every failure on the way returns before the handler is called. By then
// the name and context, and later the template, already belong to the new choice, while m_doc
// still holds the previous report.
void Trap_frame::start_rap(int64_t id, const QString& nazwa, const std::filesystem::path& plik) {
  if (!m_db) {
    QMessageBox::information(this, tytul, msg_brak_projektu);
    return;
  }
  // Progress calls process events, so another start can arrive while a report is still running. It
  // is dropped before it can overwrite the context, state and template the running one uses.
  if (m_w_biegu) return;
  m_stan.nazwa_raportu = nazwa_z_podpisu(nazwa.toStdString());
  m_k_run = kontekst_raportu();
  zaladuj_obreby(m_k_run, m_stan);
  std::filesystem::path f = plik;
  if (id > 0) {
    f = wzor_fr3_pobierz(session().db_srv, id, std::filesystem::path(dir_user) / "tmp");
    // A template that cannot be fetched runs nothing: the previous template's report kind
    // would otherwise run again under this caption.
    if (f.empty()) {
      QMessageBox::warning(this, tytul, msg_brak_dokumentu);
      return;
    }
  }
  auto t = kit::report::report_template::load(f);
  if (!t) {
    QMessageBox::warning(this, tytul, q("Nie mogę wczytać szablonu raportu: " + t.error().text));
    return;
  }
  // The template is kept in the member because pokaz_raport prepares from it later, after the
  // handler has filled the data.
  m_szablon = std::move(*t);
  m_linie = linie_opcji(m_szablon);
  const auto o = czytaj_opcje_raportu(m_linie);
  // The options say which data the handlers should load, so they are set before any handler runs.
  // The tables are then reset to keep rows of the previous run out of this one.
  m_stan.laduj_osoby = o.oso;
  m_stan.laduj_klu = o.klu;
  m_stan.imiona_r = o.oso_imiona_r;
  m_stan.ui = o.ui;
  m_stan.resetuj_tabele();
  // Parents' names for this run only: the run's own context, so nothing is left to restore
  // when a report kind fails.
  if (o.oso_imiona_r) m_k_run.imiona_r = true;
  const auto w = rozdziel_raport(o);
  // Options that match no report kind end the run silently.
  if (!w) return;
  const auto rodzaj = m_rodzaje.find(w->rodzaj);
  if (rodzaj == m_rodzaje.end()) {
    QMessageBox::information(this, tytul,
                             QString("Raport rodzaju „%1” nie jest dostępny w tej wersji programu.")
                                 .arg(nazwa_rodzaju(w->rodzaj)));
    return;
  }
  flaga_biegu bieg(m_w_biegu);
  // Releases the preview and any remaining input lock however the handler ends. Locals are
  // destroyed in reverse order, so this runs before bieg clears m_w_biegu: the locks are gone
  // before a new start is accepted.
  struct blokada {
    Trap_frame* f;
    ~blokada() {
      f->m_preview->unlock();
      f->m_blokada.reset();  // a kind that ended without its progress's end
    }
  } b{this};
  m_preview->lock();
  rodzaj->second(*this, *w);
}

// The document is shown even when preparing failed; the caller learns of the failure only from the
// result.
bool Trap_frame::pokaz_raport(bool append) {
  const bool ok = przygotuj(m_doc, append);
  pokaz_dokument();
  return ok;
}

void Trap_frame::pokaz_dokument() {
  m_preview->set_export_name(q(m_stan.nazwa_raportu));
  m_preview->show_document(&m_doc);
}

bool Trap_frame::przygotuj(kit::report::prepared_document& doc, bool append) { return przygotuj(m_szablon, doc, append); }

bool Trap_frame::przygotuj_szablon(const kit::report::report_template& t, bool append) { return przygotuj(t, m_doc, append); }

// Each call uses a fresh engine. The data sets and the variable sources are locals that the
// engine's callbacks refer to, so they have to stay alive until prepare returns; moving them into
// a narrower scope would leave dangling references.
bool Trap_frame::przygotuj(const kit::report::report_template& szablon, kit::report::prepared_document& doc, bool append) {
  kit::report::engine e;
  zbiory_raportu zbiory(m_k_run, m_stan, e);
  const zrodla_zmiennych zr{dz_sas, nullptr};
  e.set_values([this, &zr](QStringView v) -> std::optional<QString> {
    return QString::fromStdString(wartosc_zmiennej(m_k_run, m_stan, v.toString().toStdString(), zr));
  });
  e.add_picture_hook("dodi", [this](const kit::report::picture_request& r) -> std::optional<QImage> {
    // The map is asked for when the picture is needed. Without one the hook returns no image and
    // the rest of the report is still prepared.
    usluga_mapy* m = mapa ? mapa() : nullptr;
    if (!m) return std::nullopt;
    // The parcel is the current row of trap2. If the table is closed, empty or has no idd column,
    // the identifier stays empty and zasieg_dzialki gives no extent.
    const std::string idd = m_stan.trap2.active() && m_stan.trap2.find_field("idd") >= 0 && m_stan.trap2.record_count() > 0
                                ? m_stan.trap2.as_text("idd")
                                : std::string();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    double skala = 0;
    std::optional<QImage> img;
    {
      // The inner block limits how long the guard hides the selections: it ends as soon as the
      // picture has been taken, before the cursor is restored.
      bez_zaznaczen_na_obrazie ukryte(*m, blokada_mapy);
      img = obraz_dodi(*m, zasieg_dzialki(m_db, idd), m->widok(), r.width_mm, r.height_mm, &skala);
    }
    QApplication::restoreOverrideCursor();
    // The scale is recorded only with a real picture, so a failed drawing does not overwrite it
    // with 0. Variables are evaluated from the same m_stan.
    if (img) m_stan.skala_wyr = skala;
    return img;
  });
  return e.prepare(szablon, doc, append);
}

// Writes the current document without any dialog, so other commands can use it too;
// mnu_operatClick takes its PDF from here. An empty document gives false and leaves the disk
// untouched.
bool Trap_frame::zapisz(format_zapisu f, const std::filesystem::path& plik) {
  if (m_doc.page_count() == 0) return false;
  using namespace kit::report;
  // The image export returns the files it wrote, so an empty list counts as failure.
  auto obrazy = [&](image_format x) { return !export_images(m_doc, plik, {.format = x, .dpi = 300}).empty(); };
  switch (f) {
    case format_zapisu::pdf: return export_pdf(m_doc, plik, {.title = q(m_stan.nazwa_raportu)});
    case format_zapisu::docx: return export_office(m_doc, plik, office_format::docx);
    case format_zapisu::rtf: return export_office(m_doc, plik, office_format::rtf);
    case format_zapisu::xls: return export_office(m_doc, plik, office_format::xls);
    case format_zapisu::xlsx: return export_xlsx(m_doc, plik);
    case format_zapisu::odt: return export_odt(m_doc, plik);
    case format_zapisu::csv: return export_csv(m_doc, plik);
    case format_zapisu::png: return obrazy(image_format::png);
    case format_zapisu::jpg: return obrazy(image_format::jpeg);
    case format_zapisu::tif: return obrazy(image_format::tiff);
  }
  return false;
}

void Trap_frame::zapisz_jako(format_zapisu f) {
  if (m_doc.page_count() == 0) return;
  const auto& o = opis(f);
  // These three formats go through LibreOffice, and its absence is reported before the user is
  // asked for a file name. The xlsx and odt exports have their own writers and are not held back.
  const bool office = f == format_zapisu::docx || f == format_zapisu::rtf || f == format_zapisu::xls;
  if (office && !kit::report::office_available()) {
    QMessageBox::warning(this, tytul,
                         QString("Zapis w formacie %1 wymaga programu LibreOffice, którego nie znaleziono.")
                             .arg(QString(o.rozszerzenie).toUpper()));
    return;
  }
  const std::string nazwa = nazwa_do_zapisu(m_stan.nazwa_raportu, f);
  // A report without a usable name gets an empty proposal rather than a bare extension.
  const QString plik =
      plik_do_zapisu(this, "Zapisz jako", nazwa.empty() ? QString() : q(nazwa) + "." + o.rozszerzenie, o.filtr);
  if (plik.isEmpty()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool ok = zapisz(f, plik.toStdString());
  QApplication::restoreOverrideCursor();
  if (!ok) QMessageBox::warning(this, tytul, "Nie mogę zapisać pliku " + plik);
}

void Trap_frame::mnu_operatClick() {
  if (m_doc.page_count() == 0 || !m_db) return;
  const auto plik = std::filesystem::path(dir_user) / "rap.pdf";
  std::error_code ec;
  // The file name is fixed, so the PDF of an earlier report is removed first. The error_code
  // overload keeps a failed removal from throwing.
  std::filesystem::remove(plik, ec);
  if (!zapisz(format_zapisu::pdf, plik)) {
    QMessageBox::warning(this, tytul, q("Nie mogę zapisać pliku " + plik.string()));
    return;
  }
  // The services are set up before plik_do_operatu is called, and success is announced only when
  // that returns a value above 0.
  zapewnij_uslugi_operatu(this, m_db);
  const std::string nazwa = m_stan.nazwa_raportu.empty() ? "Raport" : m_stan.nazwa_raportu;
  if (plik_do_operatu(session(), plik.string(), nazwa) > 0) toast("Raport zapisano w operacie.");
}

void Trap_frame::mnu_atlasClick() {
  auto& t = m_stan.tatlas;
  // The atlas takes the separate sheets collected in tatlas, not the document in the preview. A
  // report that filled no such rows has nothing to give here, even if it is on screen.
  if (!t.active() || t.record_count() == 0) {
    QMessageBox::information(this, tytul,
                             "Brak raportu do zapisania do atlasu. Wykonaj najpierw raport WZDE (w wersji każda "
                             "działka na oddzielnej kartce).");
    return;
  }
  usluga_mapy* m = mapa ? mapa() : nullptr;
  Tatlas_pytaj_dlg dlg(m ? atlasy_lista(*m) : std::vector<QString>{}, {}, this);
  dlg.exec();
  // Cancelling gives the same empty name as choosing no atlas, so one test covers both.
  const QString atlas = dlg.ok ? dlg.atlas : QString();
  if (atlas.isEmpty() || !m_db) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto png = std::filesystem::path(dir_user) / "tmp" / "rap_tmp.png";
  std::error_code ec;
  std::filesystem::create_directories(png.parent_path(), ec);
  bool nie_zapisane = false;
  // Each row carries a parcel's identifier and its prepared sheet. The sheet is loaded, its first
  // page exported to the temporary picture, and that picture stored for every map mapy_atlasu
  // returns for the parcel.
  for (t.first(); !t.eof(); t.next()) {
    const std::string raport = t.as_text("raport");
    auto doc = kit::report::prepared_document::load(raport);
    // All rows share one picture file. Removing it first keeps the previous parcel's picture from
    // being stored under the next one.
    std::filesystem::remove(png, ec);
    if (!doc || kit::report::export_images(*doc, png, {.pages = "1", .dpi = 300, .crop_to_content = true,
                                                       .separate_files = false})
                    .empty())
      continue;
    const std::string idd = t.as_text("idd");
    // A served project keeps the sheets' pictures in its database (Dir 1), a file project in the file.
    for (int64_t mapa_id : mapy_atlasu(*m_db, atlas.toStdString(), idd))
      if (zapisz_arkusz_atlasu(*m_db, mapa_id, png, idd, raport, !session().lokalnie) == 0) nie_zapisane = true;
  }
  QApplication::restoreOverrideCursor();
  // Failures are gathered in one flag, so a large atlas ends with a single warning and one failed
  // sheet does not stop the others.
  if (nie_zapisane) QMessageBox::warning(this, tytul, msg_nie_zapisano);
}

void Trap_frame::mnu_wstaw_na_mapeClick() {
  if (m_doc.page_count() == 0) return;
  bool ok = false;
  const QString s = QInputDialog::getText(this, "Podaj numer strony", "Strona", QLineEdit::Normal, "1", &ok);
  if (!ok) return;
  // toInt gives 0 for text that is not a number, so "abc" and "-3" both become page 1. The upper
  // end is cut at export: 12 in a document of 5 pages gives page 5.
  int strona = s.trimmed().toInt();
  if (strona <= 0) strona = 1;
  const auto plik = std::filesystem::path(dir_user) / "rap_tmp.png";
  std::error_code ec;
  std::filesystem::remove(plik, ec);
  const auto pliki = kit::report::export_images(
      m_doc, plik, {.pages = QString::number(std::min(strona, m_doc.page_count())), .dpi = 300,
                    .crop_to_content = true, .separate_files = false});
  // The picture is handed over only if the export reported a file, that file exists and a receiver
  // is set; calling an empty std::function would throw.
  if (!pliki.empty() && std::filesystem::exists(plik, ec) && wstaw_na_mape) wstaw_na_mape(plik);
}

// Opens the progress panel for a new stage and forgets an earlier Przerwij. With max 0,
// QProgressBar shows a busy indicator instead of a percentage.
void Trap_frame::postep_start(const QString& tekst, int max, bool przerwij) {
  lb_p->setText(tekst);
  pb->setRange(0, max);
  pb->setValue(0);
  m_stop = false;
  btn_stop->setVisible(przerwij);
  pnl1->show();
  // A report may start several stages in a row. The lock already held is kept, and btn_stop is
  // passed so that it can still be clicked.
  if (!m_blokada) m_blokada = blokuj_wejscie(btn_stop);
  QApplication::processEvents();
}

// Moves the bar by one and lets events through, which is how a click on Przerwij gets in. Returns
// false once the user has asked to stop; the caller should then leave its loop.
bool Trap_frame::postep_krok() {
  pb->setValue(pb->value() + 1);
  QApplication::processEvents();
  return !m_stop;
}

// repaint draws the label at once without running the event loop, so no click is handled here,
// unlike in postep_krok.
void Trap_frame::postep_opis(const QString& tekst) {
  lb_p->setText(tekst);
  lb_p->repaint();
}

void Trap_frame::postep_pozycja(int pozycja) {
  pb->setValue(pozycja);
  pb->repaint();
}

int Trap_frame::postep_pozycja() const { return pb->value(); }

// For loops that do not move the bar: processes waiting events, then tells whether Przerwij was
// clicked.
bool Trap_frame::przerwano() {
  QApplication::processEvents();
  return m_stop;
}

void Trap_frame::postep_koniec() {
  m_blokada.reset();
  btn_stop->hide();
  pnl1->hide();
}

// Registers the tabs and panels first, then the frame with its callbacks. The result is nullptr
// when the window runs without frames or the registry refuses this one.
Trap_frame* dodaj_ramke_raportow(rejestr_ramek& ramki, uslugi_raportow u) {
  ramki.dodaj(zakladka_okna{.nazwa = "dock_rap", .tytul = "Raporty", .kolejnosc = 30, .tylko_pelna = true});
  ramki.dodaj(panel_okna{.nazwa = "pnl_rap", .tytul = "Raporty", .zakladka = "dock_rap"});
  ramki.dodaj(zakladka_okna{.nazwa = "dock_atlas", .tytul = "Atlas", .kolejnosc = 40, .tylko_pelna = true});
  ramki.dodaj(panel_okna{.nazwa = "pnl_atlas", .tytul = "Atlas map", .zakladka = "dock_atlas"});
  if (ramki.bez_ramek()) return nullptr;
  zarzadzaj_szablonami = [](QWidget* okno, const std::string& typ) {
    Traport_man_dlg d(okno, typ);
    d.exec();
  };
  // The map is looked up at each call, so these questions follow the registry's current state.
  // ramki is captured by reference and must outlive the callbacks.
  pytaj_opcje_wzde_budynkow = [&ramki](QWidget* okno) {
    auto* m = ramki.znajdz<usluga_mapy>("fgis");
    Trap_bud21_dlg d(okno, m);
    d.exec();
    return d.ok;
  };
  pytaj_warstwe_nowych_dzialek = [&ramki](QWidget* okno) {
    auto* m = ramki.znajdz<usluga_mapy>("fgis");
    Trap_bud_wzde_nowe_dz_dlg d(okno, m);
    d.exec();
    return d.ok ? d.war : std::string();
  };
  // Only a full web address replaces the default help page. Trailing slashes are dropped because
  // the dialogs append paths that begin with one; two at the end are both removed.
  if (std::string s = u.strona; s.starts_with("https://") || s.starts_with("http://")) {
    while (s.ends_with('/')) s.pop_back();
    Traport_man_dlg::strona_pomocy = s;
    Trap_bud21_dlg::strona_pomocy = s;
    Trap_wzde_arch_dlg::strona_pomocy = s;
    Trap_prot_wzn_pkt_dlg::strona_pomocy = s;
  }
  auto* f = new Trap_frame(nullptr);
  f->lista_dzialek = [&ramki] { return ramki.znajdz<panel_rejestru>("fdzialki"); };
  f->udostepnij = u.udostepnij;
  // Unlike the dialogs above, the frame takes the map once. It has to be registered before this
  // call, or the map callbacks stay empty, and it must outlive the frame's use of them.
  auto* m = ramki.znajdz<usluga_mapy>("fgis");
  if (m) {
    f->mapa = [m] { return m; };
    f->dz_sas = [m](int64_t id) { return m->sasiedzi_dzialki(id).toStdString(); };
    f->wstaw_na_mape = [&ramki, m](const std::filesystem::path& plik) {
      ramki.pokaz_panel("pnl_map");
      m->umiesc_obraz(QString::fromStdString(plik.string()));
    };
    f->blokada_mapy = [m](bool b) { b ? m->zablokuj() : m->odblokuj(); };
    // Gives the clicked shape only while it is still selected, and only for lines and polygons.
    // The points are copied part by part, so the result does not depend on the map's shape
    // afterwards.
    f->zaznaczony_obiekt = [m]() -> std::optional<ksztalt_mapy> {
      const kit::gis::shape* s = m->ksztalt_klikniety();
      if (!s || !s->selected()) return std::nullopt;
      ksztalt_mapy k;
      k.linia = s->type() == kit::gis::shape_type::line;
      if (s->type() != kit::gis::shape_type::line && s->type() != kit::gis::shape_type::polygon) return std::nullopt;
      for (int c = 0; c < s->part_count(); ++c) {
        auto& czesc = k.czesci.emplace_back();
        for (int i = 0; i < s->part_size(c); ++i) czesc.push_back({s->get_point(c, i).x, s->get_point(c, i).y});
      }
      return k;
    };
  }
  // Placing a page on the map needs the map's picture tool.
  for (QAction* a : f->findChildren<QAction*>())
    if (a->objectName() == "mnu_wstaw_na_mape") a->setVisible(static_cast<bool>(f->wstaw_na_mape));
  // The same init2 serves opening and closing; nullptr on closing makes the later commands see
  // that there is no project.
  const bool dodana = ramki.dodaj({.nazwa = "frap",
                                   .panel = "pnl_rap",
                                   .widget = f,
                                   .init = [f](kit::db::store& projekt) { f->init2(&projekt); },
                                   .ustaw_dane = {},
                                   .zamykanie = [f] { f->init2(nullptr); }});
  // A refused frame has no parent to delete it, so it is deleted here. The archive test is
  // registered with the map only afterwards, so the map gets no pointer to a deleted frame.
  if (!dodana) {
    delete f;
    return nullptr;
  }
  if (m)
    m->test_wzde_arch().zarejestruj(f, [&ramki, f] {
      ramki.pokaz_panel("pnl_rap");
      test_wzde_archiwum(*f);
    });
  return f;
}

}  // namespace dira
