#include "app/ui/projekt_z_pliku.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <filesystem>
#include <iostream>

#include "app/import_gml.h"
#include "app/ostatnie_pliki.h"
#include "app/ui/mapa_glowna.h"
#include "app/ui/otworz_gml.h"
#include "app/ui/mpzp_ui.h"
#include "app/ui/tmainfrm.h"
#include "app/wiersz_polecen.h"
#include "app/wsad.h"
#include "common/filtry_plikow.h"
#include "common/session.h"
#include "gml/ui/tgml_read_dlg.h"
#include "gml/ui/tgml_read_log_dlg.h"
#include "kit/db/rest.h"
#include "common/ui/dialog_zapisu.h"
#include "model/opcje.h"
#include "price_register/ui/panele_rejestru_cen.h"

namespace dira {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

void otworz_i_zapamietaj(Tmainfrm& okno, const std::filesystem::path& plik, bool komunikat) {
  if (okno.db_open(plik, komunikat)) zapisz_last(okno.dir_user(), plik.string());
}

/// A GML import's questions in message boxes and its map and frames reloaded after it.
interfejs_importu interfejs(Tmainfrm& okno) {
  interfejs_importu ui;
  ui.potwierdz = [&okno](const std::string& pytanie) {
    return QMessageBox::question(&okno, q(okno.tytul()), q(pytanie)) == QMessageBox::Yes;
  };
  ui.po_imporcie = [&okno] {
    mapa_po_imporcie(okno.fgis(), okno.proj().Database(), false);
    okno.init_framy();
  };
  ui.po_imporcie_planu = [&okno](int64_t a, int64_t b) { pobierz_mpzp(okno, false, a, b); };
  return ui;
}

/// The GML file read into a project of its own.
bool gml_bez_projektu(Tmainfrm& okno, const przelaczniki& p, const std::filesystem::path& plik) {
  // A price-register file is read as one, so that its objects' links find their targets.
  const bool ok = wczytaj_gml_bezposrednio(okno.proj(), okno.dir_user(),
                                           {plik, plik_rejestru_cen(plik), false, p.xy == "1", p.rcn == "1"},
                                           interfejs(okno))
                      .ok;
  if (okno.proj().otwarty()) okno.po_otwarciu();
  okno.ustaw_caption_programu();
  return ok;
}

void odbuduj_ostatnie(Tmainfrm& okno, QMenu* ostatnie) {
  ostatnie->clear();
  int poz = 0;
  for (const auto& plik : czytaj_last(okno.dir_user())) {
    auto* a = ostatnie->addAction(q(std::filesystem::path(plik).filename().string()));
    a->setToolTip(q(plik));
    a->setData(++poz);
    QObject::connect(a, &QAction::triggered, &okno, [&okno, plik] {
      std::error_code ec;
      if (!std::filesystem::exists(plik, ec)) {
        toast("Brak pliku \"" + plik + "\" na dysku!");
        return;
      }
      otworz_i_zapamietaj(okno, plik, true);
    });
  }
}

}  // namespace

void dodaj_polecenia_projektu(Tmainfrm& okno, QMenu* plik, const przelaczniki& p) {
  plik->addAction("Nowy", &okno, [&okno] {
    const QString wybrany = plik_do_zapisu(&okno, "Nowy", {}, filtr_projektu, QFileDialog::DontConfirmOverwrite);
    if (wybrany.isEmpty()) return;
    std::filesystem::path cel = wybrany.toStdString();
    if (cel.extension() != ".kk5") cel += ".kk5";
    otworz_i_zapamietaj(okno, cel, false);
  });
  plik->addAction("Otwórz", &okno, [&okno] {
    const QString wybrany = QFileDialog::getOpenFileName(&okno, "Otwórz", {}, filtr_projektu_i_szkicu);
    if (!wybrany.isEmpty()) otworz_i_zapamietaj(okno, wybrany.toStdString(), true);
  });
  auto* ostatnie = plik->addMenu("Ostatnio otwierane");
  ostatnie->setObjectName("mnu_open_last2");
  QObject::connect(ostatnie, &QMenu::aboutToShow, &okno, [&okno, ostatnie] { odbuduj_ostatnie(okno, ostatnie); });
  plik->addAction("Otwórz plik GML (EGiB, BDOT, GESUT, PZP) bez zakładania projektu", QKeySequence("Ctrl+G"), &okno,
                  [&okno, p] {
                    const QString wybrany = wybierz_plik_gml(&okno);
                    if (wybrany.isEmpty()) return;
                    const std::filesystem::path plik = wybrany.toStdString();
                    std::error_code ec;
                    if (!std::filesystem::exists(plik, ec)) {
                      toast("BRAK pliku: " + plik.filename().string());
                      return;
                    }
                    gml_bez_projektu(okno, p, plik);
                  });
}

bool otworz_gml_jako_projekt(Tmainfrm& okno, const std::filesystem::path& plik) {
  return gml_bez_projektu(okno, przelaczniki{}, plik);
}

bool otworz_projekt_z_pliku(Tmainfrm& okno, const std::filesystem::path& plik) {
  if (!okno.db_open(plik, true)) return false;
  zapisz_last(okno.dir_user(), plik.string());
  return true;
}

bool otworz_z_wiersza(Tmainfrm& okno, const przelaczniki& p, const std::string& parametry) {
  const auto plan = plan_z_wiersza(parametry);
  switch (plan.co) {
    case plan_otwarcia::rodzaj::nic: return false;
    case plan_otwarcia::rodzaj::projekt_o: return okno.db_open(plan.plik, true);
    case plan_otwarcia::rodzaj::projekt_kk5:
      if (!okno.db_open(plan.plik, true)) return false;
      zapisz_last(okno.dir_user(), plan.plik.string());
      return true;
    case plan_otwarcia::rodzaj::gml_bez_projektu: return gml_bez_projektu(okno, p, plan.plik) || okno.proj().otwarty();
    // The price register's file goes into the register's own working file: no project is
    // opened for it and the last one is not reopened over it.
    case plan_otwarcia::rodzaj::rejestr_cen: importuj_do_rejestru_cen(okno.ramki(), plan.plik); return true;
    case plan_otwarcia::rodzaj::import_gml:
      if (!okno.db_open(plan.plik, false)) return false;
      wczytaj_gml(okno.proj(), {plan.zrodlo, plik_rejestru_cen(plan.zrodlo), false, p.xy == "1", p.rcn == "1"},
                  interfejs(okno));
      okno.ustaw_caption_programu();
      return true;
  }
  return false;
}

wynik_importu importuj_w_oknie(QWidget* okno, kit::db::store& db, const std::filesystem::path& plik,
                               const ustawienia_importu& u, std::optional<std::vector<wynik_pliku_importu>>& seria) {
  // The window's worker writes through its own connection to the project file.
  udostepniony_projekt udostepniony(db);
  Tgml_read_dlg dlg(okno, 0);
  dlg.file_name = plik;
  dlg.projekt = db.db().file();
  dlg.ustawienia = u;
  dlg.admin = session().db_srv && session().db_srv->user().logon == "Admin";
  dlg.w_serii = seria.has_value();
  dlg.exec();
  wynik_importu w = dlg.wynik();
  if (seria) seria->push_back({plik, w.ok, w.ok ? w.tekst_konca : w.komunikat});
  if (w.ok && u.roznicowy) {
    Tgml_read_log_dlg log(okno, w.troz, w.tdel);
    log.exec();
  }
  return w;
}

}  // namespace dira
