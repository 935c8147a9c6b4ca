// Sending mail over SMTP to a fake server on 127.0.0.1: the message's MIME form, the TLS
// requirement, refusals, and the secret file of the SMTP password.
#include "kit/net/mail.h"

#include <gtest/gtest.h>

#include <regex>

#include "falszywy_smtp.h"
#include "kit/io/base64.h"
#include "support/test_support.h"

namespace kit::net {
namespace {

// Line breaks are taken out first, since base64 in a mail is split into lines. Bad input gives a
// marker text, so the comparison in the test fails with something readable.
std::string z_base64(std::string_view b64) {
  std::string czyste;
  for (char c : b64)
    if (c != '\r' && c != '\n') czyste += c;
  const auto bajty = kit::io::base64_decode(czyste);
  if (!bajty) return "<not base64>";
  return std::string(reinterpret_cast<const char*>(bajty->data()), bajty->size());
}

/// The Subject header's encoded words decoded back into text.
std::string temat(const std::string& wiadomosc) {
  static const std::regex slowo(R"(=\?UTF-8\?B\?([A-Za-z0-9+/=]*)\?=)");
  const auto pocz = wiadomosc.find("Subject: ");
  // Relies on Message-ID coming right after Subject; the part between them holds the folded
  // continuation lines as well.
  const auto kon = wiadomosc.find("\r\nMessage-ID:");
  if (pocz == std::string::npos || kon == std::string::npos) return "<no subject>";
  const std::string naglowek = wiadomosc.substr(pocz, kon - pocz);
  std::string out;
  // Joins only the matched words, so the line break and space between two encoded words do not get
  // into the text, as a mail reader would also have it.
  for (std::sregex_iterator it(naglowek.begin(), naglowek.end(), slowo), end; it != end; ++it) {
    EXPECT_LE(it->length(), 75) << "an encoded word longer than RFC 2047 allows";
    out += z_base64((*it)[1].str());
  }
  return out;
}

// Settings for a server without TLS. The tests start from these and change one thing, so a refusal
// has a single cause.
mail_settings bez_tls(std::string url) {
  mail_settings s;
  s.url = std::move(url);
  s.sender = "dira@biuro.pl";
  s.allow_plain = true;
  s.timeout = std::chrono::milliseconds(10'000);
  return s;
}

TEST(Poczta, OneMessageWithMimeHeadersAndAUtf8BodyInBase64) {
  dira::test::falszywy_smtp serwer;
  // The body has a line with a lone dot, which in SMTP would end the message if it were sent as it
  // stands.
  const mail_message m{"jan.kowalski@firma.pl", "Nowe hasło do programu", "Hasło: Zażółć-gęślą\n.\nKoniec\n"};
  ASSERT_TRUE(send_mail(bez_tls(serwer.url()), m).has_value());

  const auto listy = serwer.listy();
  ASSERT_EQ(listy.size(), 1u);
  EXPECT_EQ(listy[0].od, "<dira@biuro.pl>");
  EXPECT_EQ(listy[0].do_kogo, std::vector<std::string>{"<jan.kowalski@firma.pl>"});
  const std::string& t = listy[0].tresc;
  EXPECT_TRUE(std::regex_search(t, std::regex(R"(^Date: [A-Z][a-z]{2}, \d{2} [A-Z][a-z]{2} \d{4} \d{2}:\d{2}:\d{2} \+0000\r\n)")))
      << t;
  for (const char* naglowek : {"\r\nFrom: <dira@biuro.pl>\r\n", "\r\nTo: <jan.kowalski@firma.pl>\r\n",
                               "\r\nMessage-ID: <", "@biuro.pl>\r\n", "\r\nMIME-Version: 1.0\r\n",
                               "\r\nContent-Type: text/plain; charset=UTF-8\r\n",
                               "\r\nContent-Transfer-Encoding: base64\r\n"})
    EXPECT_NE(t.find(naglowek), std::string::npos) << naglowek;
  EXPECT_EQ(temat(t), m.subject);
  // The first empty line ends the headers; the 4 added below skips its two CRLFs.
  const auto cialo = t.find("\r\n\r\n");
  ASSERT_NE(cialo, std::string::npos);
  // Line ends arrive as CRLF although the message was given with bare LF, and the lone dot has
  // survived.
  EXPECT_EQ(z_base64(t.substr(cialo + 4)), "Hasło: Zażółć-gęślą\r\n.\r\nKoniec\r\n");
}

TEST(Poczta, ALongSubjectIsCutIntoEncodedWordsBetweenCharacters) {
  std::string dlugi;
  // An encoded word has 75 characters, 12 of them its frame, which leaves 60 of base64, or 45
  // bytes: 22 of these letters. Fifty letters thus need at least three words.
  for (int i = 0; i < 50; ++i) dlugi += "ż";  // 100 bytes, two each
  const auto t = mail_text(bez_tls("smtp://127.0.0.1:25"), {"a@b.pl", dlugi, "x"});
  EXPECT_EQ(temat(t), dlugi);
  EXPECT_NE(t.find("?=\r\n =?UTF-8?B?"), std::string::npos) << "folded onto continuation lines";
}

TEST(Poczta, RefusalsSendNothing) {
  dira::test::falszywy_smtp serwer;
  dira::test::falszywy_smtp odmawia(true);
  // A copy that differs only in demanding TLS, so the same server that takes mail in the other
  // test must now get none.
  auto tls_wymagany = bez_tls(serwer.url());
  tls_wymagany.allow_plain = false;
  struct przypadek {
    const char* nazwa;
    mail_settings ustawienia;
    std::string do_kogo;
  };
  const przypadek przypadki[] = {
      {"plain SMTP is not allowed and the server offers no STARTTLS", tls_wymagany, "jan@firma.pl"},
      {"the recipient is refused", bez_tls(odmawia.url()), "jan@firma.pl"},
      {"not an SMTP address", bez_tls("http://127.0.0.1:" + std::to_string(serwer.port())), "jan@firma.pl"},
      {"a header hidden in the recipient", bez_tls(serwer.url()), "jan@firma.pl\r\nBcc: x@y.pl"},
      {"a second address in the recipient", bez_tls(serwer.url()), "jan@firma.pl,x@y.pl"},
      {"no sender", [&] { auto s = bez_tls(serwer.url()); s.sender.clear(); return s; }(), "jan@firma.pl"},
  };
  for (const auto& p : przypadki) {
    SCOPED_TRACE(p.nazwa);
    // The subject and text are the same in each case; only the settings and the recipient vary.
    const auto r = send_mail(p.ustawienia, {p.do_kogo, "Temat", "Treść"});
    EXPECT_FALSE(r.has_value());
    if (!r) EXPECT_FALSE(r.error().text.empty());
  }
  // Checked after all the cases: an error returned to the caller is not enough, neither server may
  // have taken a message.
  EXPECT_TRUE(serwer.listy().empty());
  EXPECT_TRUE(odmawia.listy().empty());
}

TEST(Poczta, TheSecretFileGivesItsFirstLineOnly) {
  dira::test::temp_dir dir;
  dira::test::write_file(dir / "haslo.txt", "tajne haslo\r\ndruga linia\n");
  // The CR before the line feed goes too; left in, it would become part of the password.
  EXPECT_EQ(read_secret_file(dir / "haslo.txt").value_or("?"), "tajne haslo");
  EXPECT_FALSE(read_secret_file(dir / "brak.txt").has_value());
}

}  // namespace
}  // namespace kit::net
