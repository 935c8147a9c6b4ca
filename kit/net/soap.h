#pragma once
// SOAP 1.1 calls (document/literal, UTF-8) with an optional WS-Security UsernameToken header:
// the envelope written with the prefix "SOAP-ENV", the Security header the first child of its
// Header, posted with SOAPAction "urn:<operation>", and the answer's Body read back (a Fault
// told apart from a result).

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "kit/io/sax.h"

namespace kit::net {

struct soap_call {
  std::string endpoint;
  std::string action;    ///< "urn:<operation>"
  std::string body_xml;  ///< the inside of SOAP-ENV:Body, namespaces declared by the caller
  /// Account name and password, sent as a UsernameToken with PasswordText (no nonce, no time).
  std::optional<std::pair<std::string, std::string>> username_token;
  std::chrono::milliseconds timeout{120'000};
  /// The same account offered as HTTP credentials - only to an https endpoint whose host is
  /// exactly this one (certificates verified as every request of the program); "" offers none.
  std::string credentials_host;
};

struct soap_result {
  int status = 0;       ///< HTTP status; 0 when no answer came
  bool ok = false;      ///< a well-formed answer with a Body and no Fault
  bool fault = false;   ///< the answer is a SOAP Fault
  std::string fault_string;
  std::string error;    ///< "" when ok; else transport, HTTP or XML trouble (never the password)
  std::optional<kit::io::xml_node> body;  ///< SOAP-ENV:Body of a well-formed answer
};

/// The request's envelope as it is posted.
std::string soap_envelope(const soap_call& c);
/// The host of an https URL in lower case ("" for another scheme or an authority that does not
/// read plainly as a host).
std::string https_host(std::string_view url);
/// Whether the call's account goes with its HTTP request as credentials.
bool soap_offers_credentials(const soap_call& c);
soap_result soap_send(const soap_call& c);

/// XML text with & < > " ' escaped.
std::string xml_text(std::string_view s);

}  // namespace kit::net
