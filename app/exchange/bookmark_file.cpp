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

using repository::RootKind;

// A folder's or a bookmark's own fields, whatever the format.
struct EntryFields {
  QString title;
  QDateTime added;
  QDateTime changed;
};

struct BookmarkFields : EntryFields {
  QString address;
  QString description;
  QStringList tags;
  QString keyword;
};

// Builds the file's tree. A root folder is made only once something is put
// into it, so that a root that holds nothing is left out; an ordinary
// folder is made when it begins, so that it keeps its place even when
// empty. The menu root is no folder: its entries go where it stands.
class Collector {
 public:
  explicit Collector(BookmarkFile& file) : file_(file) {}

  void beginFolder(const EntryFields& fields, RootKind root = RootKind::kNone) {
    Frame frame{open_.empty() ? -1 : index(open_.size() - 1), -1, root, fields, false};
    frame.fields.title = root == RootKind::kNone ? oneLine(fields.title) : rootFolderName(root);
    open_.push_back(frame);
    if (root == RootKind::kNone) made(open_.size() - 1);
  }
  // The menu's entries belong to the level around it.
  void beginTransparent() {
    open_.push_back({open_.empty() ? -1 : index(open_.size() - 1), -1, RootKind::kNone, {}, true});
  }
  void endFolder() { open_.pop_back(); }

  void addSeparator() { ++file_.skipped.separators; }

  // Returns the index of the bookmark in the batch, or -1 when skipped.
  int addBookmark(const BookmarkFields& fields) {
    const QString trimmed = fields.address.trimmed();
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
    repository::ImportBookmark bookmark;
    bookmark.folder = open_.empty() ? -1 : made(open_.size() - 1);
    bookmark.title = oneLine(fields.title);
    bookmark.address = trimmed;
    bookmark.notes = fields.description;
    bookmark.tags = fields.tags;
    bookmark.keyword = fields.keyword.trimmed();
    bookmark.added = fields.added;
    bookmark.changed = fields.changed;
    file_.batch.addBookmark(std::move(bookmark));
    return static_cast<int>(file_.batch.bookmarks.size()) - 1;
  }
  void describe(int bookmark, const QString& description) {
    repository::ImportBookmark& entry = file_.batch.bookmarks[static_cast<std::size_t>(bookmark)];
    if (entry.notes.isEmpty()) entry.notes = description;
  }

 private:
  struct Frame {
    int parent;  // the enclosing frame, -1: the top level
    int folder;  // index in the batch, -1 until made (or for the menu: never)
    RootKind root;
    EntryFields fields;
    bool transparent;
  };

  static int index(std::size_t at) { return static_cast<int>(at); }

  // The batch index that entries of frame `at` go into, making the folders
  // down to it as needed; -1 for the top level.
  int made(std::size_t at) {
    Frame& frame = open_[at];
    if (frame.transparent)
      return frame.parent < 0 ? -1 : made(static_cast<std::size_t>(frame.parent));
    if (frame.folder >= 0) return frame.folder;
    repository::ImportFolder folder;
    folder.parent = frame.parent < 0 ? -1 : made(static_cast<std::size_t>(frame.parent));
    folder.name = frame.fields.title;
    folder.root = frame.root;
    folder.added = frame.fields.added;
    folder.changed = frame.fields.changed;
    frame.folder = file_.batch.addFolder(std::move(folder));
    return frame.folder;
  }

  BookmarkFile& file_;
  std::vector<Frame> open_;
};

// Dates as the formats write them: HTML in seconds since 1970 (some
// programs write milli- or microseconds), Firefox JSON in microseconds since
// 1970, Chromium in microseconds since 1601. 0 and nonsense: not known.
QDateTime fromUnixNumber(qint64 value) {
  if (value <= 0) return {};
  if (value > 100000000000000LL) return QDateTime::fromMSecsSinceEpoch(value / 1000, Qt::UTC);
  if (value > 100000000000LL) return QDateTime::fromMSecsSinceEpoch(value, Qt::UTC);
  return QDateTime::fromSecsSinceEpoch(value, Qt::UTC);
}

QDateTime fromHtmlDate(const QString& text) {
  bool ok = false;
  const qint64 value = text.trimmed().toLongLong(&ok);
  return ok ? fromUnixNumber(value) : QDateTime();
}

QDateTime fromMozDate(const QJsonValue& value) {
  const double micro = value.toDouble(0);
  if (!(micro > 0) || micro > 1e18) return {};
  return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(micro / 1000), Qt::UTC);
}

QDateTime fromChromiumDate(const QJsonValue& value) {
  constexpr qint64 kFrom1601To1970 = 11644473600000000LL;  // microseconds
  bool ok = false;
  const qint64 micro = value.toString().toLongLong(&ok);
  if (!ok || micro <= kFrom1601To1970) return {};
  return QDateTime::fromMSecsSinceEpoch((micro - kFrom1601To1970) / 1000, Qt::UTC);
}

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

bool isTrue(const QString& value) {
  return value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// Walks the document: an H3 names the folder whose list is the next DL, an
// A is a bookmark of the folder whose list holds it, a DD right after a
// bookmark is its description, an HR a separator. At the top, the headings
// the browsers mark are their toolbar and their other bookmarks.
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
    EntryFields pending;
    RootKind pendingRoot = RootKind::kNone;
    int lastBookmark = -1;  // the bookmark a DD describes
  };

  // A heading without a list of its own is an empty folder (an empty root
  // is not made at all).
  void closePending(Frame& frame) {
    if (!frame.pendingFolder) return;
    frame.pendingFolder = false;
    if (frame.pendingRoot != RootKind::kNone) return;
    collector_.beginFolder(frame.pending);
    collector_.endFolder();
  }

  void walkChildren(const GumboNode* node, Frame& frame) {
    const GumboVector& children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
      const auto* child = static_cast<const GumboNode*>(children.data[i]);
      if (child->type == GUMBO_NODE_ELEMENT) walkElement(child, frame);
    }
  }

  RootKind rootOf(const GumboNode* heading) const {
    if (depth_ != 0) return RootKind::kNone;
    if (isTrue(attribute(heading, "personal_toolbar_folder"))) return RootKind::kToolbar;
    if (isTrue(attribute(heading, "unfiled_bookmarks_folder"))) return RootKind::kOther;
    return RootKind::kNone;
  }

  void walkElement(const GumboNode* node, Frame& frame) {
    switch (node->v.element.tag) {
      case GUMBO_TAG_H3:
        closePending(frame);
        frame.pendingFolder = true;
        frame.pending = {ownText(node), fromHtmlDate(attribute(node, "add_date")),
                         fromHtmlDate(attribute(node, "last_modified"))};
        frame.pendingRoot = rootOf(node);
        frame.lastBookmark = -1;
        walkChildren(node, frame);  // a list nested by a missing </H3>
        return;
      case GUMBO_TAG_DL:
        if (frame.pendingFolder) {
          frame.pendingFolder = false;
          collector_.beginFolder(frame.pending, frame.pendingRoot);
          Frame inner;
          ++depth_;
          walkChildren(node, inner);
          closePending(inner);
          --depth_;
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
        BookmarkFields fields;
        fields.title = ownText(node);
        fields.added = fromHtmlDate(attribute(node, "add_date"));
        fields.changed = fromHtmlDate(attribute(node, "last_modified"));
        fields.address = attribute(node, "href");
        // Our own export writes an address without a scheme with "http://"
        // for the browsers, and the address as kept beside it.
        if (const QString kept = attribute(node, "vellico_address");
            !kept.isEmpty() && fields.address == QLatin1String("http://") + kept) {
          fields.address = kept;
        }
        fields.tags = tagsOf(attribute(node, "tags"));
        fields.keyword = attribute(node, "shortcuturl");
        frame.lastBookmark = collector_.addBookmark(fields);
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
  int depth_ = 0;  // folders open around the walk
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
  return {std::move(file), QString()};
}

// ----- Firefox JSON backup ------------------------------------------------

constexpr char kMozContainer[] = "text/x-moz-place-container";
constexpr char kMozPlace[] = "text/x-moz-place";
constexpr char kMozSeparator[] = "text/x-moz-place-separator";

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
      BookmarkFields fields;
      fields.title = node.value(QLatin1String("title")).toString();
      fields.added = fromMozDate(node.value(QLatin1String("dateAdded")));
      fields.changed = fromMozDate(node.value(QLatin1String("lastModified")));
      fields.address = node.value(QLatin1String("uri")).toString();
      fields.description = mozDescription(node);
      fields.tags = tagsOf(node.value(QLatin1String("tags")).toString());
      fields.keyword = node.value(QLatin1String("keyword")).toString();
      collector_.addBookmark(fields);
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
      const EntryFields fields{node.value(QLatin1String("title")).toString(),
                               fromMozDate(node.value(QLatin1String("dateAdded"))),
                               fromMozDate(node.value(QLatin1String("lastModified")))};
      if (!asFolder || root == QLatin1String("bookmarksMenuFolder")) {
        collector_.beginTransparent();
      } else if (root == QLatin1String("toolbarFolder")) {
        collector_.beginFolder(fields, RootKind::kToolbar);
      } else if (root == QLatin1String("unfiledBookmarksFolder")) {
        collector_.beginFolder(fields, RootKind::kOther);
      } else if (root == QLatin1String("mobileFolder")) {
        collector_.beginFolder(fields, RootKind::kMobile);
      } else {
        collector_.beginFolder(fields);
      }
      for (const QJsonValue& child : list) {
        if (!child.isObject()) {
          return bounds_.fail(
              QStringLiteral("is damaged: a folder holds something that is not an entry"));
        }
        if (!walk(child.toObject(), true, depth + 1)) return false;
      }
      collector_.endFolder();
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

  bool walk(const QJsonObject& node, std::size_t depth, RootKind root = RootKind::kNone) {
    if (!bounds_.object(node, depth)) return false;
    const QString type = node.value(QLatin1String("type")).toString();
    if (type == QLatin1String("url")) {
      BookmarkFields fields;
      fields.title = node.value(QLatin1String("name")).toString();
      fields.added = fromChromiumDate(node.value(QLatin1String("date_added")));
      fields.changed = fromChromiumDate(node.value(QLatin1String("date_modified")));
      fields.address = node.value(QLatin1String("url")).toString();
      collector_.addBookmark(fields);
      return true;
    }
    if (type != QLatin1String("folder")) return true;
    const QJsonValue children = node.value(QLatin1String("children"));
    if (!children.isArray()) {
      return bounds_.fail(QStringLiteral("is damaged: a folder has no \"children\" list"));
    }
    const QJsonArray list = children.toArray();
    if (!bounds_.list(list)) return false;
    collector_.beginFolder({node.value(QLatin1String("name")).toString(),
                            fromChromiumDate(node.value(QLatin1String("date_added"))),
                            fromChromiumDate(node.value(QLatin1String("date_modified")))},
                           root);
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
    const RootKind kinds[] = {RootKind::kToolbar, RootKind::kOther, RootKind::kMobile};
    for (std::size_t i = 0; i < std::size(first); ++i) {
      const QJsonValue node = roots.value(first[i]);
      if (node.isObject() && !walker.walk(node.toObject(), 2, kinds[i])) {
        return {std::nullopt, bounds.error};
      }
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

QString rootFolderName(repository::RootKind root) {
  switch (root) {
    case RootKind::kToolbar:
      return QStringLiteral("Bookmarks Toolbar");
    case RootKind::kOther:
      return QStringLiteral("Other Bookmarks");
    case RootKind::kMobile:
      return QStringLiteral("Mobile Bookmarks");
    case RootKind::kMenu:
    case RootKind::kNone:
      break;
  }
  return QString();
}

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
