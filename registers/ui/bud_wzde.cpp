// "WZDE dla budynków" of the panel "Budynki i lokale": its options asked, its records gathered,
// the new parcels of the chosen layer of the map taken in, the report shown; and the building
// report over the buildings standing on a layer of new parcels.
#include <QDate>
#include <map>

#include "common/katalogi.h"
#include "common/session.h"
#include "common/ui/klepsydra.h"
#include "common/ui/opcje_wzde_budynkow.h"
#include "kit/gis/topology.h"
#include "kit/report/ui/preview.h"
#include "kit/ui/grid_view.h"
#include "model/opcje.h"
#include "model/opcje_wpisy.h"
#include "model/opcje_wzde.h"
#include "registers/budynki_wzde.h"
#include "registers/ui/bud_frame.h"
#include "registers/ui/budlok_frame.h"
#include "registers/ui/dzialki_kontekst.h"

namespace dira {

namespace {
// The map is asked for the parcel shapes under this name, so it must agree with the layer name
// used in bud_frame.cpp.
constexpr std::string_view warstwa_dzialek = "EGB_DzialkaEwidencyjna";
}  // namespace

// The dialog only answers yes or no; the choices themselves are read back from the stored options
// afterwards. Hence the order: ask, read the options, gather the records, correct their new
// parcels, fill m_trap21, and print from it.
void Tbud_frame::raport21(const kit::report::report_template& t, const QString& nazwa) {
  m_doc_raportu.clear();
  if (!m_k->db || !pytaj_opcje_wzde_budynkow || !pytaj_opcje_wzde_budynkow(this)) return;
  const opcje_wzde z = czytaj_opcje_wzde(opcje_sesji(), session().akt_user_id);
  // Only the value 2 of dane means comparing two layers; any other value takes the records from
  // the archive, and the range and map steps below are then skipped.
  const opcje_wzde_budynkow o{.archiwum = z.dane != 2,
                              .klasa_nowa = z.war2,
                              .tylko_zmienione_budynki = z.zmiany,
                              .tylko_zmienione_wartosci = z.tylko_zmiany,
                              .kst_cyfra = m_kst_cyfra->isChecked()};
  // Two layers: the buildings of the chosen range of the list.
  std::vector<int64_t> ids;
  auto* s = m_bud->siatka();
  if (!o.archiwum && jest_lista()) {
    // The range is 0 for the focused building, 1 for the list in its display order and 2 for the
    // marks in the order they were set. In archive mode ids stays empty.
    if (z.zakres == 0 && s->focused_key() > 0) ids.push_back(s->focused_key());
    if (z.zakres == 1)
      for (const int row : s->display_order_rows()) ids.push_back(s->key_of(row));
    if (z.zakres == 2) ids = m_bud->zaznaczone(kit::ui::selection_order::selection);
  }
  klepsydra kl;
  const kontekst k = kont();
  auto rekordy = rekordy_wzde_budynkow(k, o, ids);
  if (!o.archiwum && z.zakres == 1)
    for (auto& r : rekordy) r.nowy_tvex = false;
  // The new parcels of a layer of the map replace the new state's parcels where they lie.
  if (!o.archiwum && !z.war_nowe.empty() && m_k->mapa.ma_warstwe(z.war_nowe) &&
      m_k->mapa.ma_warstwe(klasa_budynku)) {
    kit::gis::topology topo;
    const auto nowe = budynki_na_nowych_dzialkach(k, topo, m_k->mapa.ksztalty(klasa_budynku),
                                                  m_k->mapa.ksztalty(z.war_nowe), m_k->mapa.ksztalty(warstwa_dzialek));
    // Only records whose building was found on a new parcel are changed. If nowe holds building 12
    // alone, the records of 12 get its new parcels and overlap areas, and the rest keep what
    // rekordy_wzde_budynkow gave them.
    for (auto& r : rekordy)
      if (const auto it = nowe.find(r.id); it != nowe.end())
        ustaw_nowe_dzialki(r, it->second.nowa_dz, it->second.pow_przec);
  }
  wypelnij_wzde_budynkow(m_trap21, rekordy);
  m_nazwa_raportu = "raport_bud";
  const opcje_raportu_budynku w{.kst_cyfra = o.kst_cyfra,
                                .opcja = [](std::string_view n) { return opcje_sesji().czytaj(opc::informacja_projektu, n); },
                                .pole_uzytkownika = {},
                                .data = QDate::currentDate().toString("dd.MM.yyyy").toStdString()};
  przygotuj_wzde_budynkow(k, m_trap21, t, w, o.archiwum, m_doc_raportu);
  // The records and the document are complete by now, so trap21 and dokument_raportu serve a
  // caller even when the panel is hidden and no preview opens.
  if (!isVisible()) return;
  Tbudlok_podglad_dlg d(nazwa, m_doc_raportu, m_k->db, this);
  if (auto* p = d.findChild<kit::report::preview*>()) p->set_export_name(QString::fromStdString(m_nazwa_raportu));
  d.exec();
}

// Gathers the buildings first and prints after, keeping two results: ids for the order of the
// pages and nowe for the text of new parcels on each.
void Tbud_frame::raport_nowe_dz(const kit::report::report_template& t, const QString& nazwa) {
  m_doc_raportu.clear();
  if (!m_k->db || !pytaj_warstwe_nowych_dzialek) return;
  const std::string warstwa = pytaj_warstwe_nowych_dzialek(this);
  if (warstwa.empty()) return;
  const kontekst k = kont();
  std::vector<int64_t> ids;
  std::map<int64_t, std::string> nowe;
  {
    // Lives in its own block so that it ends before the message below can open.
    klepsydra kl;
    if (m_k->mapa.ma_warstwe(warstwa) && m_k->mapa.ma_warstwe(klasa_budynku)) {
      kit::gis::topology topo;
      const auto budynki = m_k->mapa.ksztalty(klasa_budynku);
      const auto w = budynki_na_nowych_dzialkach(k, topo, budynki, m_k->mapa.ksztalty(warstwa),
                                                 m_k->mapa.ksztalty(warstwa_dzialek), false);
      // In the layer's order, each building once.
      for (const auto& b : budynki)
        if (const auto it = w.find(b.id); it != w.end() && !nowe.contains(b.id)) {
          // The map nowe also guards against repeats: shapes of buildings 7, 9, 7 give the ids 7,
          // 9, because the second 7 is already in it.
          ids.push_back(b.id);
          nowe[b.id] = it->second.nowa_dz;
        }
    }
  }
  // Reached with no ids also when the map lacks one of the two layers, so the user gets the same
  // message in that case.
  if (ids.empty()) {
    if (m_k->informacja)
      m_k->informacja("Brak budynków położonych na obiektach z warstwy \"" + QString::fromStdString(warstwa) + "\".");
    return;
  }
  m_nazwa_raportu = "raport_bud";
  opcje_raportu_budynku o{.kst_cyfra = m_kst_cyfra->isChecked(),
                          .opcja = [](std::string_view n) { return opcje_sesji().czytaj(opc::informacja_projektu, n); },
                          .pole_uzytkownika = {},
                          .data = QDate::currentDate().toString("dd.MM.yyyy").toStdString(),
                          .nowe_dzialki = [&nowe](int64_t id) {
                            // The lambda refers to the local nowe, so the options must not be kept
                            // beyond this call. A building without an entry gets an empty text.
                            const auto it = nowe.find(id);
                            return it == nowe.end() ? std::string() : it->second;
                          }};
  {
    klepsydra kl;
    przygotuj_raport_budynkow(k, ids, t, o, m_doc_raportu);
  }
  if (!isVisible()) return;
  Tbudlok_podglad_dlg d(nazwa, m_doc_raportu, m_k->db, this);
  if (auto* p = d.findChild<kit::report::preview*>()) p->set_export_name(QString::fromStdString(m_nazwa_raportu));
  d.exec();
}

}  // namespace dira
