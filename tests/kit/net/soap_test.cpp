// SOAP 1.1 calls against a server on 127.0.0.1: the envelope as xmllint reads it (the Security
// header first, the password as PasswordText), the request's SOAPAction and type, the answers
// a service gives (a result, one without data, nothing, broken XML, a Fault, too late) told
// apart, and the account offered as HTTP credentials to the configured https host only.
#include "kit/net/soap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>

#include "kit/net/http.h"
#include "kit/net/local_server.h"
#include "support/czekanie.h"
#include "support/test_support.h"

namespace {

using dira::test::local_server;

std::string xpath(const std::filesystem::path& f, const std::string& wyrazenie) {
  std::string r;
  if (FILE* p = popen(("xmllint --xpath \"" + wyrazenie + "\" '" + f.string() + "' 2>&1").c_str(), "r")) {
    char b[4096];
    size_t n;
    while ((n = fread(b, 1, sizeof b, p)) > 0) r.append(b, n);
    pclose(p);
  }
  return r;
}

const std::string cialo =
    "<ns:sprawdzPrzesylkePl xmlns:ns=\"http://sledzenie.pocztapolska.pl\"><ns:numer>RR1</ns:numer>"
    "</ns:sprawdzPrzesylkePl>";

TEST(Soap, TheEnvelopeCarriesTheTokenFirst) {
  dira::test::temp_dir dir;
  const struct {
    std::string konto, haslo;
  } konta[] = {{"geodeta", "tajne<&>\"hasło\""}, {"", ""}};
  for (const auto& k : konta) {
    const kit::net::soap_call c{.endpoint = "https://e.example/",
                                .action = "urn:sprawdzPrzesylkePl",
                                .body_xml = cialo,
                                .username_token = std::pair(k.konto, k.haslo)};
    dira::test::write_file(dir / "k.xml", kit::net::soap_envelope(c));
    const std::string env = "/*[local-name()='Envelope']";
    EXPECT_EQ(xpath(dir / "k.xml", "name(" + env + "/*[1])"), "SOAP-ENV:Header\n");
    EXPECT_EQ(xpath(dir / "k.xml", "name(" + env + "/*[2])"), "SOAP-ENV:Body\n");
    EXPECT_EQ(xpath(dir / "k.xml", "count(" + env + "/*)"), "2\n");
    const std::string tok = env + "/*[1]/*[local-name()='Security']/*[local-name()='UsernameToken']";
    EXPECT_EQ(xpath(dir / "k.xml", "string(" + tok + "/*[local-name()='Username'])"), k.konto + "\n");
    EXPECT_EQ(xpath(dir / "k.xml", "string(" + tok + "/*[local-name()='Password'])"), k.haslo + "\n");
    EXPECT_EQ(xpath(dir / "k.xml", "substring-after(string(" + tok + "/*[local-name()='Password']/@Type), '#')"),
              "PasswordText\n");
    EXPECT_EQ(xpath(dir / "k.xml", "string(" + env + "/*[1]/*[1]/@*[local-name()='mustUnderstand'])"), "1\n");
    EXPECT_EQ(xpath(dir / "k.xml", "count(" + tok + "/*)"), "2\n");  // no nonce, no time
    EXPECT_EQ(xpath(dir / "k.xml", "string(" + env + "/*[2]/*[1]/*[1])"), "RR1\n");
  }
  // Without an account the envelope has its body alone.
  dira::test::write_file(dir / "b.xml", kit::net::soap_envelope({.endpoint = "x", .action = "urn:w", .body_xml = cialo}));
  EXPECT_EQ(xpath(dir / "b.xml", "name(/*[local-name()='Envelope']/*[1])"), "SOAP-ENV:Body\n");
}

TEST(Soap, TheAccountGoesAsCredentialsToTheConfiguredHttpsHostOnly) {
  const struct {
    const char* endpoint;
    const char* host;
    bool oferuje;
  } przypadki[] = {
      {"https://tt.poczta-polska.pl/Sledzenie/services/Sledzenie", "tt.poczta-polska.pl", true},
      {"https://TT.poczta-polska.pl:443/x", "tt.poczta-polska.pl", true},
      {"http://tt.poczta-polska.pl/x", "tt.poczta-polska.pl", false},
      {"https://tt.poczta-polska.pl.zly.example/x", "tt.poczta-polska.pl", false},
      {"https://uzytkownik@zly.example/x", "tt.poczta-polska.pl", false},
      {"https://tt.poczta-polska.pl/x", "", false},
      // A backslash ends the host for some parsers (then zly.example), not for others: no host.
      {"https://zly.example\\@tt.poczta-polska.pl/x", "tt.poczta-polska.pl", false},
  };
  for (const auto& c : przypadki)
    EXPECT_EQ(kit::net::soap_offers_credentials({.endpoint = c.endpoint,
                                                 .action = "urn:a",
                                                 .body_xml = "",
                                                 .username_token = std::pair("u", "p"),
                                                 .credentials_host = c.host}),
              c.oferuje)
        << c.endpoint;
}

TEST(Soap, AnswersOfTheServiceAreToldApart) {
  kit::net::set_defaults({});
  local_server srv;
  std::mutex m;
  std::vector<std::string> akcje, typy, autoryzacje;
  const std::string koperta = "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">";
  // The slow operation answers only once its caller has given up, however long that takes.
  std::atomic<bool> odpuszczono{false};
  auto odpowiedz = [&](const std::string& sciezka, int status, std::string tresc, bool wolna = false) {
    srv.server().Post(sciezka, [&, status, tresc, wolna](const httplib::Request& q, httplib::Response& r) {
      {
        std::lock_guard l(m);
        akcje.push_back(q.get_header_value("SOAPAction"));
        typy.push_back(q.get_header_value("Content-Type"));
        autoryzacje.push_back(q.get_header_value("Authorization"));
      }
      if (wolna) dira::test::czekaj_na([&] { return odpuszczono.load(); });
      r.status = status;
      r.set_content(tresc, "text/xml; charset=utf-8");
    });
  };
  odpowiedz("/pelna", 200,
            koperta + "<SOAP-ENV:Body><ns:sprawdzPrzesylkePlResponse xmlns:ns=\"urn:s\"><ns:return><ax:numer "
                      "xmlns:ax=\"urn:t\">RR1</ax:numer></ns:return></ns:sprawdzPrzesylkePlResponse></SOAP-ENV:Body>"
                      "</SOAP-ENV:Envelope>");
  odpowiedz("/bez_danych", 200,
            koperta + "<SOAP-ENV:Body><ns:sprawdzPrzesylkePlResponse xmlns:ns=\"urn:s\"/></SOAP-ENV:Body></SOAP-ENV:Envelope>");
  odpowiedz("/pusta", 200, "");
  odpowiedz("/zepsuta", 200, koperta + "<SOAP-ENV:Body><ns:return>");
  odpowiedz("/blad", 500,
            koperta + "<SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>SOAP-ENV:Client</faultcode><faultstring>Brak "
                      "uprawnień</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>");
  odpowiedz("/wolna", 200, koperta + "<SOAP-ENV:Body/></SOAP-ENV:Envelope>", true);
  srv.start();
  const struct {
    const char* sciezka;
    int status;
    bool ok, fault, odpowiedz;
    const char* blad;  // a part of the error; "" for none
  } przypadki[] = {
      {"/pelna", 200, true, false, true, ""},
      {"/bez_danych", 200, true, false, true, ""},
      {"/pusta", 200, false, false, false, "SOAP"},
      {"/zepsuta", 200, false, false, false, "SOAP"},
      {"/blad", 500, false, true, true, "Brak uprawnień"},
      {"/wolna", 0, false, false, false, ""},
  };
  for (const auto& c : przypadki) {
    SCOPED_TRACE(c.sciezka);
    // The time-out leaves the answers that come at once room on a loaded machine; the slow one
    // comes after the call has returned, so the call ends by the time-out or not at all.
    const auto w = kit::net::soap_send({.endpoint = srv.url(c.sciezka),
                                        .action = "urn:sprawdzPrzesylkePl",
                                        .body_xml = cialo,
                                        .username_token = std::pair("geodeta", "tajne"),
                                        .timeout = std::chrono::seconds(3),
                                        .credentials_host = "127.0.0.1"});
    if (std::string_view(c.sciezka) == "/wolna") odpuszczono = true;
    EXPECT_EQ(w.status, c.status);
    EXPECT_EQ(w.ok, c.ok);
    EXPECT_EQ(w.fault, c.fault);
    EXPECT_EQ(w.body.has_value(), c.odpowiedz);
    EXPECT_EQ(w.error.empty(), c.ok) << w.error;
    EXPECT_NE(w.error.find(c.blad), std::string::npos) << w.error;
    // The password is never in what a failure says.
    EXPECT_EQ(w.error.find("tajne"), std::string::npos);
  }
  const auto pelna = kit::net::soap_send({.endpoint = srv.url("/pelna"), .action = "urn:sprawdzPrzesylkePl", .body_xml = cialo});
  ASSERT_TRUE(pelna.body);
  const auto* ret = pelna.body->child("sprawdzPrzesylkePlResponse")->child("return");
  ASSERT_TRUE(ret);
  EXPECT_EQ(ret->child("numer")->text, "RR1");
  std::lock_guard l(m);
  ASSERT_FALSE(akcje.empty());
  EXPECT_EQ(akcje[0], "\"urn:sprawdzPrzesylkePl\"");
  EXPECT_EQ(typy[0], "text/xml; charset=utf-8");
  // Plain http: the account never goes as credentials, whatever the host.
  for (const auto& a : autoryzacje) EXPECT_EQ(a, "");
}

}  // namespace
