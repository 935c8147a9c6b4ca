// multipart/form-data bodies: a file part names its bare file whatever path it is given, the
// boundary occurs in no part, and the body is what RFC 7578 lays out.

#include "kit/net/multipart.h"

#include <gtest/gtest.h>

namespace {

TEST(Multipart, AFilePartNamesTheBareFileAndTheBoundaryStaysOutOfTheParts) {
  const struct {
    const char* sciezka;
    const char* nazwa;
  } przypadki[] = {
      {"/home/geodeta/.dira/Obiekt.pnar", "Obiekt.pnar"},
      {"C:\\Users\\geodeta\\Obiekt.pnar", "Obiekt.pnar"},
      {"../x.pnar", "x.pnar"},
      {"Działki \"nowe\".pnar", "Działki nowe.pnar"},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.sciezka);
    const auto m = kit::net::build_multipart({{"uploadfile", p.sciezka, {}, "abc"}});
    const std::string boundary = m.content_type.substr(m.content_type.find("boundary=") + 9);
    ASSERT_EQ(m.content_type, "multipart/form-data; boundary=" + boundary);
    EXPECT_EQ(m.body, "--" + boundary + "\r\nContent-Disposition: form-data; name=\"uploadfile\"; filename=\"" +
                          p.nazwa + "\"\r\nContent-Type: application/octet-stream\r\n\r\nabc\r\n--" + boundary +
                          "--\r\n");
  }
  // a plain field and a typed file part, one holding the boundaries' prefix
  const auto m = kit::net::build_multipart({{"a", {}, {}, "----dira"}, {"b", "f.bin", "text/plain", "x"}});
  const std::string boundary = m.content_type.substr(m.content_type.find("boundary=") + 9);
  EXPECT_EQ(m.body.find("--" + boundary + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n----dira\r\n"), 0u);
  EXPECT_NE(m.body.find("filename=\"f.bin\"\r\nContent-Type: text/plain\r\n\r\nx\r\n--" + boundary + "--\r\n"),
            std::string::npos);
}

}  // namespace
