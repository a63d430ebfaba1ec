#include "app/exchange/bookmark_file.h"

#include <fcntl.h>
#include <gumbo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "app/exchange/html_reading_limits.h"
#include "platform/desktop/ansi_text.h"

namespace vellico::app {
namespace {

// Everything that decides what happens to an entry's address.
enum class AddressKind { kKept, kPlace, kScript, kData, kNone };

AddressKind kindOf(const QString& address) {
  if (address.isEmpty()) return AddressKind::kNone;
  if (address.startsWith(QLatin1String("place:"), Qt::CaseInsensitive)) return AddressKind::kPlace;
  if (address.startsWith(QLatin1String("javascript:"), Qt::CaseInsensitive)) {
    return AddressKind::kScript;
  }
  if (address.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) return AddressKind::kData;
  return AddressKind::kKept;
}

// A title or folder name is one line; blanks after it are layout (and a
// field's padding); a tab is kept, as the field keeps it.
QString oneLine(QString text) {
  for (QChar& c : text) {
    if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
      c = QLatin1Char(' ');
    }
  }
  qsizetype end = text.size();
  while (end > 0 && text[end - 1] == QLatin1Char(' ')) --end;
  text.truncate(end);
  return text;
}

// HTML's white space only: a title may well end in a no-break space.
QString withoutTrailingSpace(QString text) {
  const auto layout = [](QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r') || c == QLatin1Char('\f');
  };
  qsizetype end = text.size();
  while (end > 0 && layout(text[end - 1])) --end;
  text.truncate(end);
  return text;
}

QStringList tagsOf(const QString& list) {
  QStringList tags;
  for (const QString& tag : list.split(QLatin1Char(','))) {
    if (!tag.trimmed().isEmpty()) tags << tag.trimmed();
  }
  return tags;
}

// Collects bookmarks and the folders they belong to, whatever the format.
class Collector {
 public:
  explicit Collector(BookmarkFile& file) : file_(file) {}

  // A folder begins; bookmarks added until endFolder belong to it.
  void beginFolder(const QString& name) {
    folders_.push_back({oneLine(name), false, false, open_});
    open_ = static_cast<int>(folders_.size()) - 1;
  }
  void endFolder() {
    const FolderEntry& folder = folders_[static_cast<std::size_t>(open_)];
    open_ = folder.parent;
  }
  void addSeparator() {
    ++file_.skipped.separators;
    markHolding(false);
  }
  // Returns the index of the bookmark in the file, or -1 when skipped.
  int addBookmark(const QString& title, const QString& address, const QString& description,
                  const QStringList& tags) {
    const QString trimmed = address.trimmed();
    markHolding(false);
    switch (kindOf(trimmed)) {
      case AddressKind::kPlace:
        ++file_.skipped.placeQueries;
        return -1;
      case AddressKind::kScript:
        ++file_.skipped.scripts;
        return -1;
      case AddressKind::kData:
        ++file_.skipped.dataAddresses;
        return -1;
      case AddressKind::kNone:
        ++file_.skipped.withoutAddress;
        return -1;
      case AddressKind::kKept:
        break;
    }
    markHolding(true);
    file_.bookmarks.push_back(
        {open_ < 0 ? QString() : folders_[static_cast<std::size_t>(open_)].name, oneLine(title),
         trimmed, description, tags});
    return static_cast<int>(file_.bookmarks.size()) - 1;
  }
  void describe(int bookmark, const QString& description) {
    ReadBookmark& entry = file_.bookmarks[static_cast<std::size_t>(bookmark)];
    if (entry.description.isEmpty()) entry.description = description;
  }

  // Lists the folders that hold bookmarks directly or hold nothing at all.
  void finish() {
    for (const FolderEntry& folder : folders_) {
      if (folder.holdsBookmarks || !folder.holdsAnything) file_.folders << folder.name;
    }
  }

 private:
  struct FolderEntry {
    QString name;
    bool holdsBookmarks;
    bool holdsAnything;
    int parent;
  };

  // The open folder holds one more entry; its parent then holds a folder.
  void markHolding(bool bookmark) {
    if (open_ < 0) return;
    FolderEntry& folder = folders_[static_cast<std::size_t>(open_)];
    folder.holdsAnything = true;
    if (bookmark) folder.holdsBookmarks = true;
    if (folder.parent >= 0) folders_[static_cast<std::size_t>(folder.parent)].holdsAnything = true;
  }

  BookmarkFile& file_;
  std::vector<FolderEntry> folders_;
  int open_ = -1;
};

// ----- Netscape bookmark HTML ---------------------------------------------

struct GumboDeleter {
  void operator()(GumboOutput* output) const {
    gumbo_destroy_output(&kGumboDefaultOptions, output);
  }
};

QString attribute(const GumboNode* node, const char* name) {
  const GumboAttribute* found = gumbo_get_attribute(&node->v.element.attributes, name);
  return found == nullptr ? QString() : QString::fromUtf8(found->value);
}

// After a missing </A> the parser opens copies of the link around the text
// that follows (as browsers do for formatting); they are no bookmarks.
bool isParserCopy(const GumboNode* node) {
  constexpr unsigned kCopy = GUMBO_INSERTION_BY_PARSER |
                             GUMBO_INSERTION_RECONSTRUCTED_FORMATTING_ELEMENT |
                             GUMBO_INSERTION_ADOPTION_AGENCY_CLONED;
  return (node->parse_flags & kCopy) != 0;
}

// Elements whose text belongs to another entry than the one around them
// (after a missing end tag the parser nests them inside it).
bool startsAnotherEntry(const GumboNode* node) {
  if (node->type != GUMBO_NODE_ELEMENT) return false;
  switch (node->v.element.tag) {
    case GUMBO_TAG_DL:
    case GUMBO_TAG_DT:
    case GUMBO_TAG_DD:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_HR:
      return true;
    case GUMBO_TAG_A:
      return !isParserCopy(node);
    default:
      return false;
  }
}

void appendOwnText(const GumboNode* node, QString& out) {
  const GumboVector& children = node->v.element.children;
  for (unsigned i = 0; i < children.length; ++i) {
    const auto* child = static_cast<const GumboNode*>(children.data[i]);
    switch (child->type) {
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_WHITESPACE:
      case GUMBO_NODE_CDATA:
        out += QString::fromUtf8(child->v.text.text);
        break;
      case GUMBO_NODE_ELEMENT:
        if (!startsAnotherEntry(child)) appendOwnText(child, out);
        break;
      default:
        break;
    }
  }
}

QString ownText(const GumboNode* node) {
  QString text;
  appendOwnText(node, text);
  return text;
}

// Walks the document: an H3 names the folder whose list is the next DL, an
// A is a bookmark of the folder whose list holds it, a DD right after a
// bookmark is its description, an HR a separator.
class HtmlWalker {
 public:
  explicit HtmlWalker(Collector& collector) : collector_(collector) {}

  void walk(const GumboNode* node) {
    Frame top;
    walkChildren(node, top);
    closePending(top);
  }

 private:
  struct Frame {
    bool pendingFolder = false;  // an H3 was seen and its list not yet
    QString pendingName;
    int lastBookmark = -1;  // the bookmark a DD describes
  };

  // A heading without a list of its own is an empty folder.
  void closePending(Frame& frame) {
    if (!frame.pendingFolder) return;
    frame.pendingFolder = false;
    collector_.beginFolder(frame.pendingName);
    collector_.endFolder();
  }

  void walkChildren(const GumboNode* node, Frame& frame) {
    const GumboVector& children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
      const auto* child = static_cast<const GumboNode*>(children.data[i]);
      if (child->type == GUMBO_NODE_ELEMENT) walkElement(child, frame);
    }
  }

  void walkElement(const GumboNode* node, Frame& frame) {
    switch (node->v.element.tag) {
      case GUMBO_TAG_H3:
        closePending(frame);
        frame.pendingFolder = true;
        frame.pendingName = ownText(node);
        frame.lastBookmark = -1;
        walkChildren(node, frame);  // a list nested by a missing </H3>
        return;
      case GUMBO_TAG_DL:
        if (frame.pendingFolder) {
          frame.pendingFolder = false;
          collector_.beginFolder(frame.pendingName);
          Frame inner;
          walkChildren(node, inner);
          closePending(inner);
          collector_.endFolder();
        } else {
          walkChildren(node, frame);  // a list of no heading belongs to the one around it
        }
        frame.lastBookmark = -1;
        return;
      case GUMBO_TAG_A: {
        if (isParserCopy(node)) {
          walkChildren(node, frame);
          return;
        }
        closePending(frame);
        frame.lastBookmark = collector_.addBookmark(ownText(node), attribute(node, "href"),
                                                    QString(), tagsOf(attribute(node, "tags")));
        walkChildren(node, frame);  // a description nested by a missing </A>
        return;
      }
      case GUMBO_TAG_DD:
        if (frame.lastBookmark >= 0) {
          collector_.describe(frame.lastBookmark, withoutTrailingSpace(ownText(node)));
        }
        frame.lastBookmark = -1;
        walkChildren(node, frame);
        return;
      case GUMBO_TAG_HR:
        closePending(frame);
        collector_.addSeparator();
        frame.lastBookmark = -1;
        return;
      default:
        walkChildren(node, frame);
        return;
    }
  }

  Collector& collector_;
};

// Facts about the parsed document that tell a bookmark file from another
// page and a whole file from one cut short.
struct HtmlShape {
  bool tooDeep = false;            // elements nest deeper than any browser writes them
  bool hasList = false;            // some DL
  bool hasEntries = false;         // a DT inside a DL holding an A or an H3
  std::size_t lastListEnd = 0;     // where the last written </DL> ends, 0 if none
  std::size_t lastContent = 0;     // where the last entry or text starts
  bool outermostListOpen = false;  // some outermost DL has no end tag of its own
};

void measure(const GumboNode* node, bool insideList, HtmlShape& shape, std::size_t maxDepth,
             std::size_t depth = 0) {
  if (depth > maxDepth) {
    shape.tooDeep = true;
    return;
  }
  if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_CDATA) {
    shape.lastContent = std::max<std::size_t>(shape.lastContent, node->v.text.start_pos.offset + 1);
    return;
  }
  if (node->type != GUMBO_NODE_ELEMENT) return;
  const GumboElement& element = node->v.element;
  if (startsAnotherEntry(node)) {
    shape.lastContent = std::max<std::size_t>(shape.lastContent, element.start_pos.offset + 1);
  }
  if (element.tag == GUMBO_TAG_DL) {
    shape.hasList = true;
    // The parser closes what the end of the file leaves open; a browser
    // always writes the outermost list's end tag.
    if (!insideList && element.original_end_tag.length == 0) shape.outermostListOpen = true;
    if (element.original_end_tag.length > 0) {
      shape.lastListEnd = std::max<std::size_t>(
          shape.lastListEnd, element.end_pos.offset + element.original_end_tag.length);
    }
  }
  if (insideList && (element.tag == GUMBO_TAG_A || element.tag == GUMBO_TAG_H3)) {
    shape.hasEntries = true;
  }
  for (unsigned i = 0; i < element.children.length; ++i) {
    measure(static_cast<const GumboNode*>(element.children.data[i]),
            insideList || element.tag == GUMBO_TAG_DL, shape, maxDepth, depth + 1);
    if (shape.tooDeep) return;
  }
}

BookmarkFileReading readNetscapeHtml(const QByteArray& utf8, const ReadingLimits& limits) {
  // The parser is given only what passed the look at its cost.
  // A bookmark takes two elements (DT and A), three with its description.
  const HtmlLimits htmlLimits{limits.maxDepth, limits.maxAttributes, limits.maxListEntries,
                              limits.maxEntries, 4 * limits.maxEntries};
  if (const std::optional<std::string> exceeded = exceededHtmlLimit(
          std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), htmlLimits)) {
    return {std::nullopt, QString::fromStdString(*exceeded)};
  }
  std::unique_ptr<GumboOutput, GumboDeleter> output(gumbo_parse_with_options(
      &kGumboDefaultOptions, utf8.constData(), static_cast<std::size_t>(utf8.size())));
  if (!output) return {std::nullopt, QStringLiteral("could not be read as HTML")};
  const GumboDocument& document = output->document->v.document;
  const bool netscapeDoctype =
      document.has_doctype && qstricmp(document.name, "netscape-bookmark-file-1") == 0;
  // The parser adds elements of its own (a table's body, say); the walk's
  // recursion stays bounded all the same.
  HtmlShape shape;
  const std::size_t treeDepth = 4 * limits.maxDepth + 16;
  measure(output->root, false, shape, treeDepth);
  if (shape.tooDeep) {
    return {std::nullopt,
            QStringLiteral("is refused: its elements nest deeper than %1 levels").arg(treeDepth)};
  }
  if (!netscapeDoctype && !shape.hasEntries) {
    return {std::nullopt,
            QStringLiteral("is an HTML page, not a bookmark file (it holds no bookmark list)")};
  }
  if (!shape.hasList) {
    return {std::nullopt, QStringLiteral("is damaged: it holds no bookmark list")};
  }
  // Browsers end the file with the bookmark list's end tag; anything of the
  // list after the last one written means the file stops short.
  if (shape.lastListEnd == 0 || shape.lastContent > shape.lastListEnd || shape.outermostListOpen) {
    return {std::nullopt,
            QStringLiteral("is cut short: its bookmark list does not end (the file may be "
                           "truncated)")};
  }
  BookmarkFile file;
  file.format = BookmarkFileFormat::kNetscapeHtml;
  Collector collector(file);
  HtmlWalker(collector).walk(output->root);
  collector.finish();
  return {std::move(file), QString()};
}

// ----- Firefox JSON backup ------------------------------------------------

constexpr char kMozContainer[] = "text/x-moz-place-container";
constexpr char kMozPlace[] = "text/x-moz-place";
constexpr char kMozSeparator[] = "text/x-moz-place-separator";

// The names Firefox shows for its own root folders.
QString mozRootName(const QString& root, const QString& title) {
  if (root == QLatin1String("bookmarksMenuFolder")) return QStringLiteral("Bookmarks Menu");
  if (root == QLatin1String("toolbarFolder")) return QStringLiteral("Bookmarks Toolbar");
  if (root == QLatin1String("unfiledBookmarksFolder")) return QStringLiteral("Other Bookmarks");
  if (root == QLatin1String("mobileFolder")) return QStringLiteral("Mobile Bookmarks");
  return title;
}

QString mozDescription(const QJsonObject& node) {
  for (const QJsonValue& anno : node.value(QLatin1String("annos")).toArray()) {
    const QJsonObject object = anno.toObject();
    if (object.value(QLatin1String("name")).toString() ==
        QLatin1String("bookmarkProperties/description")) {
      return object.value(QLatin1String("value")).toString();
    }
  }
  return QString();
}

// What every JSON walk checks before it looks inside a value: how deep it
// is, how many keys an object holds and how many entries a folder lists.
class JsonBounds {
 public:
  explicit JsonBounds(const ReadingLimits& limits) : limits_(limits) {}
  QString error;

  bool object(const QJsonObject& node, std::size_t depth) {
    if (depth > limits_.maxDepth) {
      return fail(QStringLiteral("is refused: its folders nest deeper than %1 levels")
                      .arg(limits_.maxDepth));
    }
    if (static_cast<std::size_t>(node.size()) > limits_.maxAttributes) {
      return fail(QStringLiteral("is refused: one of its entries has more than %1 keys")
                      .arg(limits_.maxAttributes));
    }
    return true;
  }
  bool list(const QJsonArray& children) {
    if (static_cast<std::size_t>(children.size()) > limits_.maxListEntries) {
      return fail(QStringLiteral("is refused: one of its folders holds more than %1 entries")
                      .arg(limits_.maxListEntries));
    }
    return true;
  }
  bool fail(const QString& why) {
    if (error.isEmpty()) error = why;
    return false;
  }

 private:
  const ReadingLimits& limits_;
};

class MozWalker {
 public:
  MozWalker(Collector& collector, JsonBounds& bounds) : collector_(collector), bounds_(bounds) {}

  // `asFolder` false for the outermost root, which is no folder of its own.
  bool walk(const QJsonObject& node, bool asFolder, std::size_t depth) {
    if (!bounds_.object(node, depth)) return false;
    const QString type = node.value(QLatin1String("type")).toString();
    if (type == QLatin1String(kMozSeparator)) {
      collector_.addSeparator();
    } else if (type == QLatin1String(kMozPlace)) {
      collector_.addBookmark(node.value(QLatin1String("title")).toString(),
                             node.value(QLatin1String("uri")).toString(), mozDescription(node),
                             tagsOf(node.value(QLatin1String("tags")).toString()));
    } else if (type == QLatin1String(kMozContainer)) {
      const QString root = node.value(QLatin1String("root")).toString();
      // The tag folders repeat bookmarks that already carry their tags.
      if (root == QLatin1String("tagsFolder")) return true;
      const QJsonValue children = node.value(QLatin1String("children"));
      if (!children.isUndefined() && !children.isArray()) {
        return bounds_.fail(QStringLiteral("is damaged: a folder's \"children\" is not a list"));
      }
      const QJsonArray list = children.toArray();
      if (!bounds_.list(list)) return false;
      if (asFolder) {
        collector_.beginFolder(mozRootName(root, node.value(QLatin1String("title")).toString()));
      }
      for (const QJsonValue& child : list) {
        if (!child.isObject()) {
          return bounds_.fail(
              QStringLiteral("is damaged: a folder holds something that is not an entry"));
        }
        if (!walk(child.toObject(), true, depth + 1)) return false;
      }
      if (asFolder) collector_.endFolder();
    }
    // Other entry types (livemarks of old versions, say) carry no address.
    return true;
  }

 private:
  Collector& collector_;
  JsonBounds& bounds_;
};

// ----- Chromium Bookmarks -------------------------------------------------

class ChromiumWalker {
 public:
  ChromiumWalker(Collector& collector, JsonBounds& bounds)
      : collector_(collector), bounds_(bounds) {}

  bool walk(const QJsonObject& node, std::size_t depth) {
    if (!bounds_.object(node, depth)) return false;
    const QString type = node.value(QLatin1String("type")).toString();
    if (type == QLatin1String("url")) {
      collector_.addBookmark(node.value(QLatin1String("name")).toString(),
                             node.value(QLatin1String("url")).toString(), QString(), {});
      return true;
    }
    if (type != QLatin1String("folder")) return true;
    const QJsonValue children = node.value(QLatin1String("children"));
    if (!children.isArray()) {
      return bounds_.fail(QStringLiteral("is damaged: a folder has no \"children\" list"));
    }
    const QJsonArray list = children.toArray();
    if (!bounds_.list(list)) return false;
    collector_.beginFolder(node.value(QLatin1String("name")).toString());
    for (const QJsonValue& child : list) {
      if (!child.isObject()) {
        return bounds_.fail(
            QStringLiteral("is damaged: a folder holds something that is not an entry"));
      }
      if (!walk(child.toObject(), depth + 1)) return false;
    }
    collector_.endFolder();
    return true;
  }

 private:
  Collector& collector_;
  JsonBounds& bounds_;
};

// How many objects the JSON text holds, counted without parsing it (every
// entry is one): the parsed document takes memory in proportion to them.
std::size_t objectsIn(const QByteArray& utf8) {
  std::size_t objects = 0;
  bool inString = false;
  for (qsizetype i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '{') {
      ++objects;
    }
  }
  return objects;
}

BookmarkFileReading readJson(const QByteArray& utf8, const ReadingLimits& limits) {
  // An entry is one object, two with Firefox's annotations; the roots come
  // on top.
  const std::size_t maxObjects = 2 * limits.maxEntries + 16;
  if (objectsIn(utf8) > maxObjects) {
    return {std::nullopt, QStringLiteral("is refused: it holds more than %1 objects, more than "
                                         "%2 entries")
                              .arg(maxObjects)
                              .arg(limits.maxEntries)};
  }
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(utf8, &parseError);
  if (parseError.error == QJsonParseError::DeepNesting) {
    return {std::nullopt, QStringLiteral("is refused: its values nest too deeply")};
  }
  if (parseError.error != QJsonParseError::NoError) {
    return {std::nullopt, QStringLiteral("is damaged or cut short: %1 at byte %2")
                              .arg(parseError.errorString())
                              .arg(parseError.offset)};
  }
  const QJsonObject root = document.object();
  BookmarkFile file;
  Collector collector(file);
  JsonBounds bounds(limits);
  if (root.value(QLatin1String("type")).toString() == QLatin1String(kMozContainer)) {
    file.format = BookmarkFileFormat::kFirefoxJson;
    MozWalker walker(collector, bounds);
    if (!walker.walk(root, false, 0)) return {std::nullopt, bounds.error};
  } else if (root.value(QLatin1String("roots")).isObject()) {
    file.format = BookmarkFileFormat::kChromiumJson;
    const QJsonObject roots = root.value(QLatin1String("roots")).toObject();
    if (!bounds.object(roots, 1)) return {std::nullopt, bounds.error};
    ChromiumWalker walker(collector, bounds);
    // The bar first, as the browser shows it; then the others in file order.
    const QLatin1String first[] = {QLatin1String("bookmark_bar"), QLatin1String("other"),
                                   QLatin1String("synced")};
    for (const QLatin1String key : first) {
      const QJsonValue node = roots.value(key);
      if (node.isObject() && !walker.walk(node.toObject(), 2)) return {std::nullopt, bounds.error};
    }
    for (auto it = roots.begin(); it != roots.end(); ++it) {
      if (std::find(std::begin(first), std::end(first), it.key()) != std::end(first)) continue;
      if (it.value().isObject() && !walker.walk(it.value().toObject(), 2)) {
        return {std::nullopt, bounds.error};
      }
    }
  } else {
    return {std::nullopt, QStringLiteral("is a JSON file but neither a Firefox bookmark backup "
                                         "nor a Chromium bookmarks file")};
  }
  collector.finish();
  return {std::move(file), QString()};
}

// The content as UTF-8: a byte-order mark names UTF-16 or UTF-32; text that
// is not valid UTF-8 is taken as Windows-1252, the code page of old exports.
QByteArray asUtf8(const QByteArray& content) {
  const std::optional<QStringConverter::Encoding> marked =
      QStringConverter::encodingForData(content);
  if (marked && *marked != QStringConverter::Utf8) {
    QStringDecoder decoder(*marked);
    return QString(decoder(content)).toUtf8();
  }
  QByteArray text = content.startsWith("\xEF\xBB\xBF") ? content.mid(3) : content;
  if (!text.isValidUtf8()) {
    return QByteArray::fromStdString(platform::ansiToUtf8(text.toStdString()));
  }
  return text;
}

QString tooBig(const ReadingLimits& limits) {
  const QString size = limits.maxBytes >= (std::size_t{1} << 20)
                           ? QStringLiteral("%1 MB").arg(limits.maxBytes >> 20)
                           : QStringLiteral("%1 bytes").arg(limits.maxBytes);
  return QStringLiteral("is refused: it is larger than %1, more than any browser's bookmarks")
      .arg(size);
}

// The whole of `fd` into `content`, refused as soon as it grows beyond the
// limit (a device like /dev/zero never ends); false with `error` set to
// what follows the file's name (": No such file", " is refused: ...").
bool readWhole(int fd, const ReadingLimits& limits, QByteArray& content, QString& error) {
  struct stat status {};
  if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    error = QStringLiteral(" is a folder, not a file");
    return false;
  }
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
      static_cast<std::size_t>(status.st_size) > limits.maxBytes) {
    error = QLatin1Char(' ') + tooBig(limits);
    return false;
  }
  constexpr std::size_t kChunk = 1 << 20;
  for (;;) {
    const std::size_t had = static_cast<std::size_t>(content.size());
    if (had > limits.maxBytes) {
      error = QLatin1Char(' ') + tooBig(limits);
      content.clear();
      return false;
    }
    // Room grows by doubling, never far beyond the limit.
    const std::size_t wanted = had + kChunk;
    if (static_cast<std::size_t>(content.capacity()) < wanted) {
      content.reserve(static_cast<qsizetype>(
          std::min(std::max(wanted, 2 * static_cast<std::size_t>(content.capacity())),
                   limits.maxBytes + kChunk)));
    }
    content.resize(static_cast<qsizetype>(wanted));
    const ssize_t got = ::read(fd, content.data() + had, kChunk);
    if (got < 0 && errno == EINTR) {
      content.resize(static_cast<qsizetype>(had));
      continue;
    }
    if (got < 0) {
      error = QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
      content.clear();
      return false;
    }
    content.resize(static_cast<qsizetype>(had + static_cast<std::size_t>(got)));
    if (got == 0) return true;
  }
}

}  // namespace

QString formatName(BookmarkFileFormat format) {
  switch (format) {
    case BookmarkFileFormat::kNetscapeHtml:
      return QStringLiteral("Netscape bookmark HTML");
    case BookmarkFileFormat::kFirefoxJson:
      return QStringLiteral("Firefox JSON backup");
    case BookmarkFileFormat::kChromiumJson:
      return QStringLiteral("Chromium bookmarks");
  }
  return QString();
}

BookmarkFileReading parseBookmarkFile(const QByteArray& content, const ReadingLimits& limits) {
  if (static_cast<std::size_t>(content.size()) > limits.maxBytes)
    return {std::nullopt, tooBig(limits)};
  if (content.startsWith("mozLz40")) {
    return {std::nullopt,
            QStringLiteral("is a compressed Firefox backup (.jsonlz4); export the bookmarks "
                           "from Firefox as HTML or as a JSON backup instead")};
  }
  const QByteArray text = asUtf8(content);
  const QByteArray start = text.trimmed().left(1);
  if (start.isEmpty()) return {std::nullopt, QStringLiteral("is empty")};
  if (start == "{") return readJson(text, limits);
  if (start == "<") return readNetscapeHtml(text, limits);
  return {std::nullopt, QStringLiteral("is not a bookmark file (neither bookmark HTML nor a "
                                       "Firefox or Chromium JSON file)")};
}

BookmarkFileReading readBookmarkInput(int fd, const QString& name, const ReadingLimits& limits) {
  QByteArray content;
  QString error;
  if (!readWhole(fd, limits, content, error)) return {std::nullopt, name + error};
  BookmarkFileReading reading = parseBookmarkFile(content, limits);
  if (!reading.file) reading.error = QStringLiteral("%1 %2").arg(name, reading.error);
  return reading;
}

BookmarkFileReading readBookmarkFile(const QString& path, const ReadingLimits& limits) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return {std::nullopt,
            QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)))};
  }
  BookmarkFileReading reading = readBookmarkInput(fd, path, limits);
  ::close(fd);
  return reading;
}

}  // namespace vellico::app
