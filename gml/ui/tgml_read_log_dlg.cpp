#include "gml/ui/tgml_read_log_dlg.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "common/katalogi.h"
#include "common/session.h"

namespace dira {

Tgml_read_log_dlg::Tgml_read_log_dlg(QWidget* parent, const std::vector<wiersz_logu>& troz,
                                     const std::vector<wiersz_logu>& tdel)
    : QDialog(parent), m_wiersze(log_importu(troz, tdel)) {
  setWindowTitle("Import różnicowy - lista zaimportowanych obiektów");
  resize(774, 570);
  m_szukaj = new QLineEdit(this);
  m_szukaj->setPlaceholderText("Szukaj...");
  m_siatka = new QTableWidget(static_cast<int>(m_wiersze.size()), 3, this);
  m_siatka->setHorizontalHeaderLabels({"Id. GML", "Typ", "Status"});
  m_siatka->setColumnWidth(0, 300);
  m_siatka->setColumnWidth(1, 130);
  m_siatka->setColumnWidth(2, 200);
  m_siatka->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_siatka->setEditTriggers(QAbstractItemView::NoEditTriggers);
  const QColor konflikt(0xFC, 0xBE, 0xBE);
  for (int r = 0; r < static_cast<int>(m_wiersze.size()); ++r) {
    const auto& w = m_wiersze[static_cast<size_t>(r)];
    auto* status = new QTableWidgetItem(QString::fromUtf8(status_txt(w.status).data(),
                                                          static_cast<qsizetype>(status_txt(w.status).size())));
    status->setTextAlignment(Qt::AlignCenter);
    m_siatka->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(w.gml_id)));
    m_siatka->setItem(r, 1, new QTableWidgetItem(QString::fromStdString(w.typ)));
    m_siatka->setItem(r, 2, status);
    if (w.status > 7)
      for (int c = 0; c < 3; ++c) m_siatka->item(r, c)->setBackground(konflikt);
  }
  if (!m_wiersze.empty()) m_siatka->selectRow(0);

  auto* zapisz_btn = new QPushButton("Zapisz", this);
  auto* pomoc = new QPushButton("Pomoc", this);
  auto* zamknij = new QPushButton("Zamknij", this);
  auto* dol = new QHBoxLayout;
  dol->addWidget(zapisz_btn);
  dol->addWidget(pomoc);
  dol->addStretch();
  dol->addWidget(zamknij);
  auto* l = new QVBoxLayout(this);
  l->addWidget(m_szukaj);
  l->addWidget(m_siatka);
  l->addLayout(dol);
  connect(m_szukaj, &QLineEdit::textChanged, this, [this](const QString& t) { filtruj(t); });
  connect(zapisz_btn, &QPushButton::clicked, this, [this] { zapisz(); });
  connect(pomoc, &QPushButton::clicked, this, [] {
    QDesktopServices::openUrl(QUrl(QString::fromStdString(strona_pomocy) + "/opis-programu/import-eksport/import-roznicowy"));
  });
  connect(zamknij, &QPushButton::clicked, this, &QDialog::reject);
}

void Tgml_read_log_dlg::filtruj(const QString& tekst) {
  for (int r = 0; r < m_siatka->rowCount(); ++r) {
    bool pasuje = tekst.isEmpty();
    for (int c = 0; c < 3 && !pasuje; ++c) pasuje = m_siatka->item(r, c)->text().contains(tekst, Qt::CaseInsensitive);
    m_siatka->setRowHidden(r, !pasuje);
  }
}

void Tgml_read_log_dlg::zapisz() {
  const QString plik = QFileDialog::getSaveFileName(this, "Zapisz", QString::fromUtf8(k_plik_logu.data(), static_cast<qsizetype>(k_plik_logu.size())),
                                                    "Plik tekstowy (*.txt)");
  if (plik.isEmpty()) return;
  std::filesystem::path p = plik.toStdString();
  if (!p.has_extension()) p += ".txt";
  if (!plik_dostepny(p)) {
    toast(msg_brak_dostepu_do_pliku(p));
    return;
  }
  if (!zapisz_log(p, m_wiersze)) QMessageBox::warning(this, "Zapisz", "Nie można zapisać pliku " + plik);
}

}  // namespace dira
