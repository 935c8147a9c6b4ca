#pragma once
// The check of a written GML file against the official 2021 schemas of the shared data folder,
// offline through its catalogue. Header-only: for the test binaries that link kit_io.

#include <chrono>
#include <filesystem>
#include <string>

#include "kit/io/process.h"
#include "support/test_support.h"

namespace dira::test {

struct walidacja {
  bool uruchomiona = false;  ///< xmllint was found and ran
  bool ok = false;
  std::string bledy;
};

/// xmllint with the offline catalogue against the three schema files of the data folder.
inline walidacja sprawdz_xmllint(const std::filesystem::path& gml) {
  walidacja w;
  const auto xmllint = kit::io::find_program("xmllint");
  if (!xmllint) return w;
  const std::filesystem::path xsd = shared_data("datafolder/xsd");
  const std::filesystem::path wrapper = gml.parent_path() / "schematy-2021.xsd";
  write_file(wrapper, R"(<?xml version="1.0" encoding="UTF-8"?>
<schema xmlns="http://www.w3.org/2001/XMLSchema" targetNamespace="urn:test:wrapper" elementFormDefault="qualified">
<import namespace="http://www.opengis.net/gml/3.2" schemaLocation="http://schemas.opengis.net/gml/3.2.1/gml.xsd"/>
<import namespace="ewidencjaGruntowIBudynkow:1.0" schemaLocation=")" +
                         (xsd / "egib.xsd").string() + R"("/>
<import namespace="geodezyjnaEwidencjaSieciUzbrojeniaTerenu:1.0" schemaLocation=")" +
                         (xsd / "gesut.xsd").string() + R"("/>
<import namespace="bazaDanychObiektowTopograficznych500:1.0" schemaLocation=")" +
                         (xsd / "bdot.xsd").string() + R"("/>
</schema>
)");
  const auto r = kit::io::run("env",
                              {"XML_CATALOG_FILES=" + shared_data("xsd/ogc/catalog.xml").string(), xmllint->string(),
                               "--nonet", "--noout", "--schema", wrapper.string(), gml.string()},
                              std::chrono::seconds(300), true);
  w.uruchomiona = r.started;
  w.ok = r.exit_code == 0;
  w.bledy = r.err.substr(0, 4000);
  return w;
}

}  // namespace dira::test
