// Pieces of the main window's shell offscreen: the GML open dialog's hint.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <string>
#include <vector>

#include "../konto_testowe.h"
#include "app/ui/otworz_gml.h"

namespace dira {
namespace {

class Powloka : public KontoTestowe {
 protected:
  void SetUp() override {
    KontoTestowe::SetUp();
    session().toast = [this](std::string_view t) { toasty.emplace_back(t); };
  }
  std::vector<std::string> toasty;
};

TEST_F(Powloka, TheGmlDialogAnnouncesTheSelectedFilesVersion) {
  dira::test::write_file(dir / "nowy.gml", "<x>\n<gml:featureMember>\n");
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setDirectory(QString::fromStdString(dir.path().string()));
  podlacz_podpowiedz_gml(dialog);
  Q_EMIT dialog.currentChanged(QString::fromStdString((dir / "nowy.gml").string()));
  EXPECT_TRUE(toasty.empty()) << "the hint is off until the user switches it on";
  ASSERT_TRUE(opc_set_bool(opc_serwer, "hint_wer_gml" + id(), true));
  Q_EMIT dialog.currentChanged(QString::fromStdString((dir / "nowy.gml").string()));
  EXPECT_EQ(toasty, std::vector<std::string>{"Wersja GML: 2021 - nowy.gml"});
}

}  // namespace
}  // namespace dira
