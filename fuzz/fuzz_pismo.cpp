// Letters and their templates: any bytes as a template (the first byte picks the form: the
// template store's own, HTML or plain text) are read, their fields merged, laid out and saved,
// never crashing; what is saved reads back, and no picture the template does not carry is left.
#include <QGuiApplication>

#include <cstdlib>

#include "fuzz/wejscie.h"
#include "kit/text/rich_document.h"

int main(int argc, char* argv[]) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  std::string bajty = dira::fuzz::wejscie();
  if (bajty.empty()) return 0;
  using kit::text::text_format;
  static constexpr text_format formy[] = {text_format::native, text_format::html, text_format::plain};
  const text_format forma = formy[static_cast<unsigned char>(bajty[0]) % std::size(formy)];
  bajty.erase(0, 1);
  kit::text::rich_document d;
  if (!d.load(QByteArray(bajty.data(), static_cast<qsizetype>(bajty.size())), forma)) return 0;
  d.merge([](QStringView n) -> std::optional<kit::text::rich_document::merge_value> {
    if (n.startsWith(u"h")) return kit::text::rich_document::merge_value{.kind = kit::text::rich_document::merge_value::kinds::html, .text = QStringLiteral("<b>wartość</b> <i>pola</i>")};
    if (n.startsWith(u"x")) return std::nullopt;
    return kit::text::rich_document::merge_value{.text = QStringLiteral("Jan Kowalski\nul. Długa 5")};
  });
  (void)d.page_count();
  const QByteArray zapis = d.save();
  kit::text::rich_document znow;
  if (!znow.load(zapis)) std::abort();
  if (!znow.dropped_pictures().empty()) std::abort();  // only carried pictures were saved
  (void)d.save(text_format::rtf);
  (void)d.render_page(0, 30);
  return 0;
}
