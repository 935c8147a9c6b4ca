// The object checks over the official schema table agree with a full schema validation by
// xmllint: a file xmllint accepts passes our checks object by object, and a file with a
// required member removed fails both.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/db/store.h"
#include "kit/io/process.h"
#include "kit/io/sax.h"
#include "kit/json/doc.h"
#include "model/kontrola_gml.h"
#include "model/project_model.h"
#include "official_schemas.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

std::string all_text(const kit::io::xml_node& n) {
  std::string out = n.text;
  for (const auto& c : n.children) out += all_text(c);
  const auto b = out.find_first_not_of(" \r\n\t");
  return b == std::string::npos ? std::string() : out.substr(b, out.find_last_not_of(" \r\n\t") - b + 1);
}

// A feature stored as the GML import stores it: simple members in Attr (repeated ones as
// name_1, name_2 ...; inline land-use classes as OFU_n, OZU_n, OZK_n, powierzchnia_n), links
// in Links as arrays of the targets' gml:id, the geometry and identity members left out.
kit::db::record stored_object(kit::db::store& db, const kit::io::xml_node& feature) {
  auto r = db.new_record("Obj");
  r["Typ"] = std::string(kit::io::local_name(feature.qname));
  if (const auto* id = feature.attr("gml:id")) r["GML_Id"] = *id;
  auto attr = kit::json::doc::object(), links = kit::json::doc::object();
  std::map<std::string, int> count, seen;
  for (const auto& c : feature.children) ++count[std::string(kit::io::local_name(c.qname))];
  for (const auto& c : feature.children) {
    const std::string name(kit::io::local_name(c.qname));
    if (c.qname.starts_with("gml:") || name == "geometria" || name == "idIIP") continue;
    const int n = ++seen[name];
    if (const auto* href = c.attr("xlink:href")) {
      if (!links.root().present(name)) links.root().set(name, kit::json::doc::array().root());
      links.root().find(name)->push_back_text(href->starts_with("#") ? href->substr(1) : *href);
    } else if (name == "klasouzytek") {
      for (const auto& part : c.children.at(0).children)
        attr.root().set_text(std::string(kit::io::local_name(part.qname)) + "_" + std::to_string(n), all_text(part));
    } else {
      attr.root().set_text(count[name] > 1 ? name + "_" + std::to_string(n) : name, all_text(c));
    }
  }
  r["Attr"] = attr.write();
  if (links.root().size() > 0) r["Links"] = links.write();
  return r;
}

struct checked_file {
  bool xmllint_ok = false;
  std::string xmllint_err;
  int objects = 0, failed = 0;
  std::vector<std::string> unknown_classes;
  std::string messages;
};

class XmllintAgreement : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    xmllint = kit::io::find_program("xmllint");
    python = kit::io::find_program("python3");
    if (!xmllint || !python) return;
    dir = new dira::test::temp_dir;
    // A wrapper importing the three schema files the program reads.
    const fs::path xsd = dira::test::shared_data("datafolder/xsd");
    dira::test::write_file(*dir / "wrapper.xsd", R"(<?xml version="1.0" encoding="UTF-8"?>
<schema xmlns="http://www.w3.org/2001/XMLSchema" targetNamespace="urn:test:wrapper" elementFormDefault="qualified">
<import namespace="http://www.opengis.net/gml/3.2" schemaLocation="http://schemas.opengis.net/gml/3.2.1/gml.xsd"/>
<import namespace="ewidencjaGruntowIBudynkow:1.0" schemaLocation=")" + (xsd / "egib.xsd").string() + R"("/>
<import namespace="geodezyjnaEwidencjaSieciUzbrojeniaTerenu:1.0" schemaLocation=")" + (xsd / "gesut.xsd").string() + R"("/>
<import namespace="bazaDanychObiektowTopograficznych500:1.0" schemaLocation=")" + (xsd / "bdot.xsd").string() + R"("/>
</schema>
)");
    // A schema-valid file of all three models (deterministic for its seed).
    const auto gen = kit::io::run(*python,
                                  {(dira::test::shared_dir() / "tools/gen_gml.py").string(), "--model", "mixed2021",
                                   "--parcels", "50", "--seed", "1", "--href-style", "local", "--quiet", "--out",
                                   (*dir / "mixed.gml").string()},
                                  std::chrono::seconds(120), true);
    if (gen.exit_code == 0) gml = dira::test::read_file(*dir / "mixed.gml");
    generator_err = gen.err;
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  void SetUp() override {
    if (!xmllint || !python) GTEST_SKIP() << "xmllint or python3 not installed";
    ASSERT_FALSE(gml.empty()) << "gen_gml.py failed: " << generator_err;
  }

  checked_file check(const std::string& text) {
    checked_file out;
    const fs::path file = *dir / "checked.gml";
    dira::test::write_file(file, text);
    const auto v = kit::io::run(
        "env",
        {"XML_CATALOG_FILES=" + dira::test::shared_data("xsd/ogc/catalog.xml").string(), xmllint->string(), "--nonet",
         "--noout", "--schema", (*dir / "wrapper.xsd").string(), file.string()},
        std::chrono::seconds(120), true);
    out.xmllint_ok = v.exit_code == 0;
    out.xmllint_err = v.err;

    const auto doc = kit::io::xml_read_small(text);
    EXPECT_TRUE(doc.has_value());
    if (!doc) return out;
    auto project = kit::db::store::open(*dir / ("p" + std::to_string(++projects) + ".kk5"), dira::model_projektu());
    EXPECT_TRUE(project.has_value());
    if (!project) return out;
    auto& db = **project;
    std::vector<kit::db::record> objects;
    {
      kit::db::sync_guard fast(db);
      auto batch = db.start_batch("Obj", 100000);
      for (const auto& member : doc->children) {
        for (const auto& feature : member.children) {
          objects.push_back(stored_object(db, feature));
          batch.add(objects.back());
        }
      }
      EXPECT_TRUE(batch.send().has_value());
    }
    std::map<std::string, std::vector<dira::czlonek_klasy>> members;
    for (const auto& obj : objects) {
      const std::string typ = kit::to_text(obj["Typ"]);
      if (!members.contains(typ)) {
        members[typ] = dira::czlonki_klasy(official_txsd(), typ);
        if (members[typ].empty()) out.unknown_classes.push_back(typ);
      }
      ++out.objects;
      if (!dira::sprawdz_obj_xsd(members[typ], obj, out.messages, &db)) ++out.failed;
    }
    return out;
  }

  static inline dira::test::temp_dir* dir = nullptr;
  static inline std::optional<fs::path> xmllint, python;
  static inline std::string gml, generator_err;
  int projects = 0;
};

TEST_F(XmllintAgreement, ValidFilePassesBoth) {
  const auto r = check(gml);
  EXPECT_TRUE(r.xmllint_ok) << r.xmllint_err;
  EXPECT_GT(r.objects, 1000);
  EXPECT_TRUE(r.unknown_classes.empty()) << r.unknown_classes.front();
  EXPECT_EQ(r.failed, 0);
  EXPECT_EQ(r.messages, "");
}

TEST_F(XmllintAgreement, FileWithoutRequiredMembersFailsBoth) {
  // The first parcel loses its number and its registration unit.
  std::string text = gml;
  for (const auto& [open, close] : {std::pair{"<egb:idDzialki>", "</egb:idDzialki>"}, std::pair{"<egb:JRG2 ", "/>"}}) {
    const auto b = text.find(open);
    ASSERT_NE(b, std::string::npos);
    text.erase(b, text.find(close, b) + std::string_view(close).size() - b);
  }
  const auto r = check(text);
  EXPECT_FALSE(r.xmllint_ok);
  EXPECT_EQ(r.failed, 1);
  EXPECT_EQ(r.messages, "Brak wymaganego atrybutu \"idDzialki\"|Brak wymaganego powiązania \"JRG2\"|");
}

}  // namespace
