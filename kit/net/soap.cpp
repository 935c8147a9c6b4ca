/*
 * Wraps a caller's XML in a SOAP envelope, posts it through send() and sorts the answer. soap_send
 * adds HTTP credentials only when soap_offers_credentials finds the endpoint's https host equal to
 * the configured one. The answer is parsed whatever its HTTP status, so a Fault is recognised
 * before a transport or status error is reported.
 */
#include "kit/net/soap.h"

#include "kit/net/http.h"

namespace kit::net {

namespace {

constexpr std::string_view ns_env = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr std::string_view ns_wsse =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
constexpr std::string_view ns_wsu =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";
constexpr std::string_view password_text =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordText";

std::string lower(std::string s) {
  // The cast matters: std::tolower is undefined for negative values other than EOF, which a signed
  // char can hold.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::string https_host(std::string_view url) {
  const std::string u = lower(std::string(url));
  if (!u.starts_with("https://")) return {};
  std::string rest = u.substr(8);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  // A backslash or a blank is read differently by different URL parsers: no host at all.
  if (rest.find_first_of("\\ \t\r\n%") != std::string::npos) return {};
  if (const auto at = rest.rfind('@'); at != std::string::npos) rest = rest.substr(at + 1);
  // An IPv6 address keeps its brackets: "[::1]:443" gives "[::1]". Without a closing bracket npos
  // + 1 wraps to 0 and the result is empty.
  if (!rest.empty() && rest.front() == '[') return rest.substr(0, rest.find(']') + 1);
  return rest.substr(0, rest.find(':'));
}

std::string xml_text(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (const char c : s) switch (c) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      case '"': r += "&quot;"; break;
      case '\'': r += "&apos;"; break;
      default: r += c;
    }
  return r;
}

// The account name and password are escaped here, but body_xml goes in as it is and must already
// be well-formed.
std::string soap_envelope(const soap_call& c) {
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"";
  x += ns_env;
  x += "\">";
  if (c.username_token) {
    x += "<SOAP-ENV:Header><wsse:Security SOAP-ENV:mustUnderstand=\"1\" xmlns:wsse=\"";
    x += ns_wsse;
    x += "\"><wsse:UsernameToken xmlns:wsu=\"";
    x += ns_wsu;
    x += "\"><wsse:Username>" + xml_text(c.username_token->first) + "</wsse:Username><wsse:Password Type=\"";
    x += password_text;
    x += "\">" + xml_text(c.username_token->second) + "</wsse:Password></wsse:UsernameToken></wsse:Security>";
    x += "</SOAP-ENV:Header>";
  }
  x += "<SOAP-ENV:Body>" + c.body_xml + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
  return x;
}

bool soap_offers_credentials(const soap_call& c) {
  // An empty credentials_host must be ruled out first, since https_host returns an empty string
  // for a URL it refuses and the two would compare equal.
  return c.username_token && !c.credentials_host.empty() && https_host(c.endpoint) == lower(c.credentials_host);
}

soap_result soap_send(const soap_call& c) {
  request q;
  q.method = "POST";
  q.url = c.endpoint;
  q.body = soap_envelope(c);
  q.timeout = c.timeout;
  q.headers = {{"Content-Type", "text/xml; charset=utf-8"}, {"SOAPAction", "\"" + c.action + "\""}};
  // Redirects could carry the account elsewhere: none are followed.
  q.max_redirects = 0;
  if (soap_offers_credentials(c)) q.basic_auth = c.username_token;
  const response r = send(q);
  soap_result w;
  w.status = r.status;
  // Without an HTTP status there is nothing to parse.
  if (r.status == 0) {
    w.error = r.error.empty() ? "brak odpowiedzi serwera" : r.error;
    return w;
  }
  // SOAP 1.1 sends a Fault with HTTP status 500, so the body is read before r.ok() is consulted.
  auto doc = kit::io::xml_read_small(r.body);
  const kit::io::xml_node* body = doc && doc->child("Body") ? doc->child("Body") : nullptr;
  // The root may carry any prefix or none: without a colon, npos + 1 wraps to 0 and the whole name
  // is compared.
  if (!doc || doc->qname.substr(doc->qname.find(':') + 1) != "Envelope" || !body) {
    w.error = r.ok() ? "odpowiedź serwera nie jest kopertą SOAP" : r.error;
    return w;
  }
  // Copied, because the parsed document ends with this function. It stays set for a Fault and for
  // the error below, so callers must test ok, not the presence of a body.
  w.body = *body;
  if (const auto* f = body->child("Fault")) {
    w.fault = true;
    const auto* s = f->child("faultstring");
    w.fault_string = s ? s->text : std::string();
    w.error = "SOAP Fault: " + w.fault_string;
    return w;
  }
  if (!r.ok()) {
    w.error = r.error;
    return w;
  }
  w.ok = true;
  return w;
}

}  // namespace kit::net
