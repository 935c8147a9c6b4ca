#pragma once
// The text document of a report's HTML texts.

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>
#include <QVariant>

#include <utility>
#include <vector>

namespace kit::report {

/// Takes no picture and no resource: an <img> in an HTML text - the template's own or a
/// printed data value's - would otherwise read any local file into the page (Qt's image
/// handler loads a file by its name when the document gives it nothing). A report's pictures
/// are its picture objects: the template's own or the program's map pictures.
class safe_text_document : public QTextDocument {
 public:
  /// The HTML without its pictures.
  void set_html(const QString& html) {
    setHtml(html);
    std::vector<std::pair<int, int>> obrazy;
    for (QTextBlock b = begin(); b.isValid(); b = b.next())
      for (auto it = b.begin(); !it.atEnd(); ++it)
        if (const QTextFragment f = it.fragment(); f.isValid() && f.charFormat().isImageFormat())
          obrazy.emplace_back(f.position(), f.length());
    for (auto it = obrazy.rbegin(); it != obrazy.rend(); ++it) {
      QTextCursor c(this);
      c.setPosition(it->first);
      c.setPosition(it->first + it->second, QTextCursor::KeepAnchor);
      c.removeSelectedText();
    }
  }

  /// The HTML as the document holds it, inside a <body>: what a report's HTML export writes,
  /// so that no <img>, background or style sheet of the text names a file a browser would load.
  static QString clean_html(const QString& html) {
    safe_text_document d;
    d.set_html(html);
    const QString all = d.toHtml();
    const qsizetype body = all.indexOf(QLatin1String("<body"));
    const qsizetype start = body < 0 ? -1 : all.indexOf('>', body);
    const qsizetype end = all.lastIndexOf(QLatin1String("</body>"));
    if (start < 0 || end < start) return d.toPlainText().toHtmlEscaped();
    // A background picture stays a name in the document; the browser would load it.
    static const QRegularExpression background(QStringLiteral(R"( background="[^"]*"|background-image:[^;"]*;?)"));
    return all.mid(start + 1, end - start - 1).remove(background);
  }

 protected:
  QVariant loadResource(int, const QUrl&) override { return {}; }
};

}  // namespace kit::report
