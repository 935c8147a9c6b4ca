/*
 * Takes the land-register application from the menu item to the preview: the parcel choice is
 * checked first, then the dialog opens, and after OK the forms are loaded and one application per
 * KW number goes into the frame's document. The form files are looked up again when the forms are
 * loaded, so an edit made in the dialog already counts for the same run. The frame's stan_raportu
 * carries the data between the steps: its parcel table is filled once, then filtered for one KW
 * number after another while the pages are made.
 */
#include "reports/ui/wniosek_kw_ui.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/katalogi.h"
#include "common/ui/panel_rejestru.h"
#include "kit/report/ui/template_editor.h"
#include "reports/dane_raportu.h"
#include "reports/ui/trap_frame.h"
#include "reports/wniosek_kw.h"

namespace dira {

namespace fs = std::filesystem;

namespace {

constexpr const char* plik_wpis = "kw_wpis.rpt.xml";
constexpr const char* plik_wu = "kw_wu.rpt.xml";

fs::path wspolny(const char* plik) { return fs::path(dir_docs) / plik; }
fs::path wlasny(const char* plik) { return fs::path(dir_user) / plik; }

/// The user's copy, made from the one in use when there is none yet.
fs::path kopia_uzytkownika(const char* plik) {
  std::error_code ec;
  const fs::path w = wlasny(plik);
  // Errors go into ec instead of being thrown, and the path is returned whether or not the copy
  // came about.
  fs::create_directories(w.parent_path(), ec);
  // A copy that exists is left alone, so earlier edits survive. Otherwise the source is the shared
  // file, or the program's default when that is missing too.
  if (!fs::exists(w, ec)) fs::copy_file(fs::exists(wspolny(plik), ec) ? wspolny(plik) : fs::path(dir_dane) / "raporty" / plik, w, ec);
  return w;
}

}  // namespace

szablony_wniosku_kw pliki_wniosku_kw() {
  std::error_code ec;
  auto plik = [&ec](const char* p) {
    const fs::path domyslny = fs::path(dir_dane) / "raporty" / p;
    // Only a missing shared file is written, so one that was changed there is not overwritten.
    if (!dir_docs.empty() && !fs::exists(wspolny(p), ec)) fs::copy_file(domyslny, wspolny(p), ec);
    if (fs::exists(wlasny(p), ec)) return wlasny(p);
    // Reached when the user has no copy; if the copying above failed, the default itself is used.
    return fs::exists(wspolny(p), ec) ? wspolny(p) : domyslny;
  };
  return {plik(plik_wpis), plik(plik_wu)};
}

Trap_kwwpis_dlg::Trap_kwwpis_dlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("Wniosek o wpis w księdze wieczystej"));
  setObjectName("Trap_kwwpis_dlg");
  // Called for its side effect alone: the shared files are put in place before a button can need
  // them as a source.
  pliki_wniosku_kw();
  auto* lay = new QVBoxLayout(this);
  const std::pair<const char*, const char*> przyciski[] = {{"btn_2", "Edytuj szablon formularza KW-WPIS"},
                                                           {"btn_3", "Edytuj szablon formularza KW-WU"},
                                                           {"btn_4", "Przywróć domyślne wersje formularzy"}};
  for (const auto& [nazwa, tekst] : przyciski) {
    auto* b = new QPushButton(QString::fromUtf8(tekst), this);
    b->setObjectName(nazwa);
    lay->addWidget(b);
    // The lambda outlives the loop, so it holds its own copy of the name.
    connect(b, &QPushButton::clicked, this, [this, n = std::string(nazwa)] {
      if (n == "btn_2") btn_2Click();
      else if (n == "btn_3") btn_3Click();
      else btn_4Click();
    });
  }
  auto* box = new QDialogButtonBox(this);
  box->addButton("OK", QDialogButtonBox::AcceptRole)->setObjectName("BitBtn1");
  box->addButton("Anuluj", QDialogButtonBox::RejectRole)->setObjectName("BitBtn2");
  connect(box, &QDialogButtonBox::accepted, this, [this] {
    // rap_kwwpis reads ok and not the result of exec(), so leaving the window in another way
    // counts as a refusal.
    ok = true;
    accept();
  });
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  lay->addWidget(box);
  pytaj = [this] {
    return QMessageBox::question(this, windowTitle(), QString::fromUtf8("Na pewno chcesz przywrócić domyślne wersje formularzy?"),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
}

void Trap_kwwpis_dlg::edytuj(const char* plik) {
  kit::report::template_editor ed(this);
  // The editor gets the user's file, so the shared form and the default stay as they are.
  ed.design(kopia_uzytkownika(plik));
}

void Trap_kwwpis_dlg::btn_2Click() { edytuj(plik_wpis); }

void Trap_kwwpis_dlg::btn_3Click() { edytuj(plik_wu); }

void Trap_kwwpis_dlg::btn_4Click() {
  if (!pytaj || !pytaj()) return;
  std::error_code ec;
  // Each form is handled on its own: one without a shared file keeps the user's version. Without
  // overwrite_existing an existing user's file would make copy_file fail and nothing would be put
  // back.
  for (const char* p : {plik_wpis, plik_wu})
    if (fs::exists(wspolny(p), ec)) fs::copy_file(wspolny(p), wlasny(p), fs::copy_options::overwrite_existing, ec);
}

void rap_kwwpis(Trap_frame& f) {
  // A frame without a parcel list ends the same way as an empty choice, with the message.
  panel_rejestru* lista = f.lista_dzialek ? f.lista_dzialek() : nullptr;
  const std::vector<int64_t> wybrane = lista ? lista->zaznaczone() : std::vector<int64_t>{};
  if (wybrane.empty()) {
    QMessageBox::information(&f, "DIRA.k5", QString::fromUtf8(msg_brak_dzialek_wniosku));
    return;
  }
  {
    Trap_kwwpis_dlg dlg(&f);
    dlg.exec();
    if (!dlg.ok) return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto d = przygotuj_wnioski_kw(f, wybrane);
  QApplication::restoreOverrideCursor();
  if (!d) {
    QMessageBox::warning(&f, "DIRA.k5", QString::fromUtf8("Nie mogę wczytać szablonu formularza."));
    return;
  }
  // Both lines can apply in one run: parcels without a KW number are named while the others still
  // get their applications. With no number at all the preview is not opened.
  if (!d->bez_kw.empty()) QMessageBox::information(&f, "DIRA.k5", QString::fromStdString(msg_dzialki_bez_kw(d->bez_kw)));
  if (!d->numery.empty()) f.pokaz_dokument();
}

std::optional<dzialki_wniosku> przygotuj_wnioski_kw(Trap_frame& f, const std::vector<int64_t>& wybrane) {
  const auto pliki = pliki_wniosku_kw();
  auto wpis = kit::report::report_template::load(pliki.wpis);
  auto wu = kit::report::report_template::load(pliki.wu);
  // Both forms are read before the frame's data or document is touched, so an unreadable one
  // leaves the previous report standing.
  if (!wpis || !wu) return std::nullopt;
  stan_raportu& s = f.stan();
  kontekst& k = f.kontekst_biegu();
  const auto d = dzialki_wniosku_kw(k, s, wybrane);
  s.nazwa_raportu = d.numery.empty() ? std::string() : d.numery.front();
  f.dokument_raportu().clear();
  bool pierwszy = true;
  for (const auto& kw : d.numery) {
    // Must come before the form is prepared: it narrows s.trap to this number and fills s.t_wl,
    // and n is the count of rows there.
    const int n = wniosek_kw(k, s, kw);
    f.przygotuj_szablon(*wpis, !pierwszy);
    pierwszy = false;
    // One KW-WU page for each applicant after the first two.
    for (int i = 2; i < n; ++i) {
      // With n = 5 the loop sets records 3, 4 and 5 and adds three pages; with n of 2 or less it
      // adds none.
      s.t_wl.set_rec_no(i + 1);
      f.przygotuj_szablon(*wu, true);
    }
  }
  // wniosek_kw leaves its filter on; without this line later readers of the table would see only
  // the parcels of the last number.
  s.trap.set_filtered(false);
  return d;
}

}  // namespace dira
