// The template editor: a template opened and saved unchanged stays the same, its commands
// build bands, texts with fields, pictures and lines that the saved file holds, and a run
// that saved nothing reports so and leaves the file alone.
#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include "kit/io/files.h"
#include "kit/report/ui/template_editor.h"
#include "support/test_support.h"

namespace {

using namespace kit::report;
namespace fs = std::filesystem;

const fs::path programu = fs::path(DIRA_SOURCE_DIR) / "data/raporty";

TEST(TemplateEditor, TheProgramsTemplatesComeBackUnchanged) {
  dira::test::temp_dir dir;
  for (const char* n : {"wypis_dzialki_2021.rpt.xml", "mapa_a4.rpt.xml", "zestawienia/skorowidz_dzialek.rpt.xml"}) {
    SCOPED_TRACE(n);
    const auto przed = report_template::load(programu / n);
    ASSERT_TRUE(przed);
    const fs::path plik = dir.path() / "t.fr3";
    ASSERT_TRUE(przed->save(plik));
    template_editor ed;
    ASSERT_TRUE(ed.open_file(plik));
    ed.select(0, 0);  // showing an object's properties changes nothing
    EXPECT_FALSE(ed.modified());
    ASSERT_TRUE(ed.save_file());
    EXPECT_EQ(kit::io::read_file_bytes(plik), przed->save());
  }
}

TEST(TemplateEditor, CommandsBuildWhatTheSavedFileHolds) {
  dira::test::temp_dir dir;
  const fs::path plik = dir.path() / "nowy.fr3";
  template_editor ed;
  ed.set_fields({"nazwa", "raport.\"idd\""});
  ASSERT_TRUE(ed.open_file(plik));  // a missing file starts an empty template
  ASSERT_EQ(ed.current().bands.size(), 1u);

  ed.select(0);
  ed.add_object(object_kind::text);
  auto* tekst = ed.findChild<QPlainTextEdit*>("o_text");
  ASSERT_TRUE(tekst);
  tekst->setPlainText("Zestawienie: ");
  tekst->moveCursor(QTextCursor::End);
  ed.insert_field("nazwa");
  ed.add_band(band_kind::master_data);
  ASSERT_EQ(ed.selected_band(), 1);
  ed.add_object(object_kind::text);
  ed.findChild<QPlainTextEdit*>("o_text")->setPlainText("");
  ed.insert_field("raport.\"idd\"");
  ed.add_object(object_kind::line);
  ed.add_object(object_kind::picture);
  ed.move_selected(60.3, 0.74);
  QApplication::processEvents();
  EXPECT_TRUE(ed.modified());
  ASSERT_TRUE(ed.save_file());
  EXPECT_FALSE(ed.modified());

  const auto t = report_template::load(plik);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->bands.size(), 2u);
  EXPECT_EQ(t->bands[1].kind, band_kind::master_data);
  EXPECT_EQ(t->bands[1].name, "MasterData1");
  ASSERT_EQ(t->bands[0].objects.size(), 1u);
  EXPECT_EQ(t->bands[0].objects[0].text, "Zestawienie: [nazwa]");
  ASSERT_EQ(t->bands[1].objects.size(), 3u);
  EXPECT_EQ(t->bands[1].objects[0].text, "[raport.\"idd\"]");
  EXPECT_EQ(t->bands[1].objects[1].kind, object_kind::line);
  EXPECT_EQ(t->bands[1].objects[2].kind, object_kind::picture);
  EXPECT_EQ(t->bands[1].objects[2].rect_mm.topLeft(), QPointF(60.3, 0.74)) << "moved where it was dropped";
  EXPECT_FALSE(t->contains_text(u"script"));

  // Deleting the picture, then the band with the title.
  ed.select(1, 2);
  ed.delete_selected();
  EXPECT_EQ(ed.current().bands[1].objects.size(), 2u);
}

TEST(TemplateEditor, ADesignRunSaysWhetherItSaved) {
  dira::test::temp_dir dir;
  const fs::path plik = dir.path() / "t.fr3";
  auto t = report_template::load(programu / "mapa_a4.rpt.xml");
  ASSERT_TRUE(t);
  ASSERT_TRUE(t->save(plik));
  const auto przed = kit::io::read_file_bytes(plik);

  template_editor ed;
  QTimer::singleShot(0, &ed, [&ed] { ed.reject(); });
  EXPECT_FALSE(ed.design(plik)) << "closed without saving";
  EXPECT_EQ(kit::io::read_file_bytes(plik), przed);

  QTimer::singleShot(0, &ed, [&ed] {
    ed.select(0);
    ed.add_object(object_kind::rect);
    ed.save_file();
    ed.reject();
  });
  EXPECT_TRUE(ed.design(plik));
  EXPECT_NE(kit::io::read_file_bytes(plik), przed);

  // A file that is no template is said, and the designer does not open.
  dira::test::write_file(plik, "<html/>");
  template_editor zly;
  QTimer::singleShot(0, [] {
    for (auto* w : QApplication::topLevelWidgets())
      if (w->inherits("QMessageBox")) w->close();
  });
  EXPECT_FALSE(zly.design(plik));
}

}  // namespace
