// The preview widget: pages, zoom steps, caller buttons and the busy lock.
#include <QAction>
#include <QToolBar>

#include <gtest/gtest.h>

#include "kit/memtable/table.h"
#include "kit/report/ui/preview.h"

namespace {

using namespace kit::report;

prepared_document pages(int n) {
  auto t = report_template::parse(R"(<report format="report"><page paper="A5"/>
    <band kind="master-data" name="M" height="100" start-new-page="true"><text width="50" height="5">x</text></band></report>)");
  EXPECT_TRUE(t);
  kit::mem::table rows;
  rows.define({{"n", kit::mem::ftype::int32}});
  rows.create();
  for (int i = 0; i < n; ++i) {
    rows.append();
    rows.set("n", int64_t{i});
    rows.post();
  }
  t->bands[0].dataset = "d";
  auto ds = table_dataset(rows);
  engine e;
  e.set_dataset("d", ds.get());
  prepared_document doc;
  e.prepare(*t, doc, false);
  return doc;
}

TEST(report_preview, pages_zoom_and_caller_buttons) {
  auto doc = pages(3);
  ASSERT_EQ(doc.page_count(), 3);
  preview p;
  p.resize(600, 800);
  int changed = 0;
  QObject::connect(&p, &preview::page_changed, [&](int) { ++changed; });
  p.show_document(&doc);
  EXPECT_EQ(p.current_page(), 0);
  p.set_page(2);
  EXPECT_EQ(p.current_page(), 2);
  p.set_page(7);  // past the end stays on the last page
  EXPECT_EQ(p.current_page(), 2);
  EXPECT_EQ(changed, 2);
  const double z = p.zoom();
  p.zoom_in();
  EXPECT_NEAR(p.zoom(), z / 0.8, 1e-12);
  p.zoom_out();
  EXPECT_NEAR(p.zoom(), z, 1e-12);
  p.fit_whole_page();
  EXPECT_LT(p.zoom(), 2.0);
  // A new document keeps the zoom and shows its first page.
  const double kept = p.zoom();
  auto other = pages(1);
  p.show_document(&other);
  EXPECT_EQ(p.current_page(), 0);
  EXPECT_DOUBLE_EQ(p.zoom(), kept);
  int clicked = 0;
  QAction* a = p.add_toolbar_action("Zapisz do operatu");
  QObject::connect(a, &QAction::triggered, [&] { ++clicked; });
  ASSERT_TRUE(p.toolbar()->actions().contains(a));
  a->trigger();
  EXPECT_EQ(clicked, 1);
  p.lock();
  p.lock();
  p.unlock();
  p.unlock();
  p.show_document(nullptr);
  EXPECT_EQ(p.current_page(), 0);
}

}  // namespace
