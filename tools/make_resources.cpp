// Draws Vellico's pictures and icons and synthesises its drop sound into the
// resources folder. The results are committed, so a build never runs this;
// run it after changing a picture:
//
//   ninja -C build make_resources
//   QT_QPA_PLATFORM=offscreen build/resources/make_resources resources
//
// Pixel sizes are chosen for the places the windows give the pictures, in
// dialog units of a 9-point interface font (about 1.5 px across and 1.75 px
// down per unit).
//
// Formats written here:
//   BMP  BITMAPFILEHEADER (14 bytes: "BM", file size u32, 0 u32, pixel
//        offset u32), BITMAPV5HEADER (124 bytes: size, width, height > 0 so
//        rows run bottom-up, 1 plane, 32 bits, BI_BITFIELDS, image size,
//        2835 px/m twice, 0 colours twice, masks R 00FF0000 G 0000FF00
//        B 000000FF A FF000000, colour space 'sRGB', the rest 0), then
//        B,G,R,A per pixel. Transparent pixels keep the window colour, so a
//        reader that ignores alpha still shows a clean picture.
//   ICO  ICONDIR (reserved 0, type 1, count u16), one 16-byte ICONDIRENTRY
//        per image (width, height, 0 colours, 0, 1 plane, 32 bits, data
//        size u32, data offset u32), then per image a BITMAPINFOHEADER
//        (40 bytes, height doubled for the mask), 32-bit B,G,R,A rows
//        bottom-up and the 1-bit AND mask, rows padded to 4 bytes.
//   WAV  RIFF/WAVE with a 16-byte "fmt " chunk (PCM 1, mono, 22050 Hz,
//        16 bits) and one "data" chunk of little-endian samples.
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <numbers>
#include <vector>

#include "runtime/byte_order.h"

namespace {

// One palette for every picture.
const QColor kNavy(0x1d, 0x3f, 0x72);
const QColor kBlue(0x2f, 0x6f, 0xb5);
const QColor kSky(0x8c, 0xbc, 0xea);
const QColor kAmber(0xf2, 0xa9, 0x3b);
const QColor kDeepAmber(0xc2, 0x74, 0x0c);
const QColor kPaleAmber(0xfb, 0xd6, 0x8a);
const QColor kWindow(0xef, 0xef, 0xef);

using Bytes = std::vector<std::uint8_t>;

void putText(Bytes& out, const char* text) {
  for (const char* c = text; *c; ++c) out.push_back(static_cast<std::uint8_t>(*c));
}

bool writeFile(const QString& path, const Bytes& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const auto size = static_cast<qint64>(bytes.size());
  return file.write(reinterpret_cast<const char*>(bytes.data()), size) == size;
}

QImage canvas(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

void prepare(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
}

// Pixels as straight (not premultiplied) B,G,R,A; fully transparent ones
// carry `background` instead of black.
void appendPixelRows(Bytes& out, const QImage& picture, const QColor& background) {
  const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
  for (int y = image.height() - 1; y >= 0; --y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      QRgb pixel = row[x];
      if (qAlpha(pixel) == 0)
        pixel = qRgba(background.red(), background.green(), background.blue(), 0);
      out.push_back(static_cast<std::uint8_t>(qBlue(pixel)));
      out.push_back(static_cast<std::uint8_t>(qGreen(pixel)));
      out.push_back(static_cast<std::uint8_t>(qRed(pixel)));
      out.push_back(static_cast<std::uint8_t>(qAlpha(pixel)));
    }
  }
}

Bytes bmpBytes(const QImage& image) {
  constexpr std::uint32_t kHeaders = 14 + 124;
  const auto width = static_cast<std::uint32_t>(image.width());
  const auto height = static_cast<std::uint32_t>(image.height());
  const std::uint32_t pixels = width * height * 4;
  Bytes out;
  putText(out, "BM");
  runtime::appendLittle32(out, kHeaders + pixels);
  runtime::appendLittle32(out, 0);
  runtime::appendLittle32(out, kHeaders);
  runtime::appendLittle32(out, 124);
  runtime::appendLittle32(out, width);
  runtime::appendLittle32(out, height);
  runtime::appendLittle16(out, 1);
  runtime::appendLittle16(out, 32);
  runtime::appendLittle32(out, 3);  // BI_BITFIELDS
  runtime::appendLittle32(out, pixels);
  runtime::appendLittle32(out, 2835);
  runtime::appendLittle32(out, 2835);
  runtime::appendLittle32(out, 0);
  runtime::appendLittle32(out, 0);
  runtime::appendLittle32(out, 0x00FF0000);
  runtime::appendLittle32(out, 0x0000FF00);
  runtime::appendLittle32(out, 0x000000FF);
  runtime::appendLittle32(out, 0xFF000000);
  putText(out, "BGRs");  // LCS_sRGB, stored little-endian
  for (int i = 0; i < 9 + 3; ++i) runtime::appendLittle32(out, 0);  // end points, gamma
  runtime::appendLittle32(out, 4);                                  // LCS_GM_IMAGES
  runtime::appendLittle32(out, 0);
  runtime::appendLittle32(out, 0);
  runtime::appendLittle32(out, 0);
  appendPixelRows(out, image, kWindow);
  return out;
}

Bytes icoBytes(const std::vector<QImage>& images) {
  std::vector<Bytes> entries;
  for (const QImage& image : images) {
    const auto size = static_cast<std::uint32_t>(image.width());
    Bytes dib;
    runtime::appendLittle32(dib, 40);
    runtime::appendLittle32(dib, size);
    runtime::appendLittle32(dib, size * 2);
    runtime::appendLittle16(dib, 1);
    runtime::appendLittle16(dib, 32);
    for (int i = 0; i < 6; ++i) runtime::appendLittle32(dib, 0);
    appendPixelRows(dib, image, QColor(0, 0, 0));
    // The AND mask marks transparent pixels for readers without alpha.
    const QImage straight = image.convertToFormat(QImage::Format_ARGB32);
    const std::uint32_t rowBytes = ((size + 31) / 32) * 4;
    for (int y = straight.height() - 1; y >= 0; --y) {
      Bytes row(rowBytes, 0);
      for (int x = 0; x < straight.width(); ++x) {
        if (qAlpha(straight.pixel(x, y)) == 0)
          row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      }
      dib.insert(dib.end(), row.begin(), row.end());
    }
    entries.push_back(std::move(dib));
  }
  Bytes out;
  runtime::appendLittle16(out, 0);
  runtime::appendLittle16(out, 1);
  runtime::appendLittle16(out, static_cast<std::uint16_t>(images.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const int size = images[i].width();
    out.push_back(static_cast<std::uint8_t>(size >= 256 ? 0 : size));
    out.push_back(static_cast<std::uint8_t>(size >= 256 ? 0 : size));
    out.push_back(0);
    out.push_back(0);
    runtime::appendLittle16(out, 1);
    runtime::appendLittle16(out, 32);
    runtime::appendLittle32(out, static_cast<std::uint32_t>(entries[i].size()));
    runtime::appendLittle32(out, offset);
    offset += static_cast<std::uint32_t>(entries[i].size());
  }
  for (const Bytes& entry : entries) out.insert(out.end(), entry.begin(), entry.end());
  return out;
}

QFont font(double pixels, int weight, bool italic = false) {
  QFont face(QStringLiteral("DejaVu Sans"));
  face.setPixelSize(static_cast<int>(std::lround(pixels)));
  face.setWeight(static_cast<QFont::Weight>(weight));
  face.setItalic(italic);
  face.setHintingPreference(QFont::PreferFullHinting);
  return face;
}

// The bookmark ribbon of the program's mark, in a box of `width` by
// `height` at the origin: a band with a notch cut into its foot.
QPainterPath ribbon(double width, double height) {
  QPainterPath path;
  const double notch = height * 0.26;
  path.moveTo(0, 0);
  path.lineTo(width, 0);
  path.lineTo(width, height);
  path.lineTo(width / 2, height - notch);
  path.lineTo(0, height);
  path.closeSubpath();
  return path;
}

// The program's icon: a blue rounded tile holding a white bookmark ribbon
// with an amber fold, drawn for `size` pixels.
QImage programIcon(int size) {
  QImage image = canvas(size, size);
  QPainter painter(&image);
  prepare(painter);
  const double s = size;
  const double inset = size <= 16 ? 0.5 : s / 32.0;
  const QRectF tile(inset, inset, s - 2 * inset, s - 2 * inset);
  QLinearGradient fill(0, 0, 0, s);
  fill.setColorAt(0, kBlue);
  fill.setColorAt(1, kNavy);
  painter.setPen(size <= 16 ? Qt::NoPen : QPen(kNavy.darker(130), s / 32.0));
  painter.setBrush(fill);
  painter.drawRoundedRect(tile, s * 0.2, s * 0.2);

  // Ribbon, snapped to whole pixels at the small sizes so it stays sharp.
  const double ribbonWidth = size <= 16 ? 6 : std::round(s * 0.38);
  const double left = std::round((s - ribbonWidth) / 2);
  const double top = size <= 16 ? 2 : std::round(s * 0.14);
  const double height = size <= 16 ? 12 : std::round(s * 0.74);
  painter.translate(left, top);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(Qt::white));
  painter.drawPath(ribbon(ribbonWidth, height));
  // The amber fold across the top of the ribbon.
  painter.setBrush(kAmber);
  painter.drawRect(QRectF(0, 0, ribbonWidth, size <= 16 ? 3 : std::round(s * 0.16)));
  painter.setBrush(kDeepAmber);
  painter.drawRect(QRectF(0, size <= 16 ? 3 : std::round(s * 0.16), ribbonWidth,
                          size <= 16 ? 1 : std::max(1.0, std::round(s * 0.04))));
  return image;
}

// A folder for the tree, closed or opened, drawn for `size` pixels.
QImage folderIcon(int size, bool opened) {
  QImage image = canvas(size, size);
  QPainter painter(&image);
  prepare(painter);
  const double u = size / 16.0;  // design grid of 16 steps
  painter.scale(u, u);
  const QPen outline(kDeepAmber, size <= 16 ? 1.0 : 0.75);
  painter.setPen(outline);

  // Back with its tab.
  QPainterPath back;
  back.moveTo(1.5, 3.5);
  back.lineTo(6.0, 3.5);
  back.lineTo(7.5, 5.0);
  back.lineTo(14.5, 5.0);
  back.lineTo(14.5, 13.5);
  back.lineTo(1.5, 13.5);
  back.closeSubpath();
  QLinearGradient backFill(0, 3, 0, 14);
  backFill.setColorAt(0, kAmber);
  backFill.setColorAt(1, kDeepAmber.lighter(115));
  painter.setBrush(backFill);
  painter.drawPath(back);

  if (opened) {
    // A sheet inside, then the front leaning open towards the viewer.
    painter.setPen(QPen(QColor(0xb8, 0xc4, 0xd0), size <= 16 ? 1.0 : 0.6));
    painter.setBrush(QColor(Qt::white));
    painter.drawRect(QRectF(3.5, 5.5, 9.0, 6.0));
    QPainterPath front;
    front.moveTo(3.5, 7.5);
    front.lineTo(15.5, 7.5);
    front.lineTo(13.5, 13.5);
    front.lineTo(1.5, 13.5);
    front.closeSubpath();
    QLinearGradient frontFill(0, 7, 0, 14);
    frontFill.setColorAt(0, kPaleAmber);
    frontFill.setColorAt(1, kAmber);
    painter.setPen(outline);
    painter.setBrush(frontFill);
    painter.drawPath(front);
  } else {
    QLinearGradient frontFill(0, 6, 0, 14);
    frontFill.setColorAt(0, kPaleAmber);
    frontFill.setColorAt(1, kAmber);
    painter.setBrush(frontFill);
    painter.drawRect(QRectF(1.5, 6.5, 13.0, 7.0));
  }
  return image;
}

// Text with a soft shadow, its left end at `x` and its baseline at `y`.
void shadowedText(QPainter& painter, double x, double y, const QString& text, const QFont& face,
                  const QBrush& brush, double shadow) {
  QPainterPath path;
  path.addText(x, y, face, text);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 45));
  painter.drawPath(path.translated(shadow, shadow));
  painter.setBrush(brush);
  painter.drawPath(path);
}

// The product's name beside its ribbon mark, centred in `width` by `height`.
QImage titlePicture(int width, int height) {
  QImage image = canvas(width, height);
  QPainter painter(&image);
  prepare(painter);
  const double markWidth = std::round(height * 0.46);
  const double markHeight = height - 2.0;
  const double gap = std::round(height * 0.25);

  // The largest bold face whose "Vellico" fits beside the mark.
  const QString name = QStringLiteral("Vellico");
  double pixels = height;
  QFont face = font(pixels, QFont::Bold);
  while (pixels > 6) {
    face = font(pixels, QFont::Bold);
    const QRectF bounds = QFontMetricsF(face).tightBoundingRect(name);
    if (markWidth + gap + bounds.width() <= width - 4 && bounds.height() <= height - 3) break;
    pixels -= 1;
  }
  const QRectF bounds = QFontMetricsF(face).tightBoundingRect(name);
  const double left = std::round((width - (markWidth + gap + bounds.width())) / 2);

  painter.save();
  painter.translate(left, 0);
  painter.setPen(Qt::NoPen);
  QLinearGradient markFill(0, 0, 0, markHeight);
  markFill.setColorAt(0, kBlue);
  markFill.setColorAt(1, kNavy);
  painter.setBrush(markFill);
  painter.drawPath(ribbon(markWidth, markHeight));
  painter.setBrush(kAmber);
  painter.drawRect(QRectF(0, 0, markWidth, std::round(markHeight * 0.18)));
  painter.restore();

  const double baseline = std::round((height - bounds.height()) / 2 - bounds.top()) - 1;
  QLinearGradient textFill(0, baseline + bounds.top(), 0, baseline);
  textFill.setColorAt(0, kBlue);
  textFill.setColorAt(1, kNavy);
  shadowedText(painter, left + markWidth + gap - bounds.left(), baseline, name, face, textFill,
               std::max(1.0, height / 28.0));
  return image;
}

// "Version 1.5", centred in `width` by `height`.
QImage versionPicture(int width, int height) {
  QImage image = canvas(width, height);
  QPainter painter(&image);
  prepare(painter);
  const QString text = QStringLiteral("Version 1.5");
  const QFont face = font(height * 0.62, QFont::DemiBold, true);
  const QRectF bounds = QFontMetricsF(face).tightBoundingRect(text);
  const double x = std::round((width - bounds.width()) / 2 - bounds.left());
  const double baseline = std::round((height - bounds.height()) / 2 - bounds.top()) - 1;
  shadowedText(painter, x, baseline, text, face, QBrush(kBlue), 1.0);
  // Two short amber rules frame the text.
  painter.setPen(QPen(kAmber, 2, Qt::SolidLine, Qt::RoundCap));
  const double middle = std::round(baseline - bounds.height() * 0.4);
  const double gap = 8;
  painter.drawLine(QPointF(6, middle), QPointF(x + bounds.left() - gap, middle));
  painter.drawLine(QPointF(x + bounds.right() + gap, middle), QPointF(width - 6, middle));
  return image;
}

// The decorative triangle: an amber point over a blue base.
QImage trianglePicture(int width, int height) {
  QImage image = canvas(width, height);
  QPainter painter(&image);
  prepare(painter);
  QPainterPath outer;
  outer.moveTo(width / 2.0, 1.0);
  outer.lineTo(width - 1.0, height - 1.0);
  outer.lineTo(1.0, height - 1.0);
  outer.closeSubpath();
  QLinearGradient fill(0, 0, 0, height);
  fill.setColorAt(0, kAmber);
  fill.setColorAt(0.55, kAmber);
  fill.setColorAt(0.56, kBlue);
  fill.setColorAt(1, kNavy);
  painter.setPen(QPen(kNavy, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(fill);
  painter.drawPath(outer);
  return image;
}

// The maker's small logo: "Quorvex" with an amber Q, and an amber swoosh.
QImage makerLogo(int width, int height) {
  QImage image = canvas(width, height);
  QPainter painter(&image);
  prepare(painter);
  const QString rest = QStringLiteral("uorvex");
  double pixels = height;
  QFont face = font(pixels, QFont::Bold);
  while (pixels > 6) {
    face = font(pixels, QFont::Bold);
    if (QFontMetricsF(face).horizontalAdvance(QStringLiteral("Q") + rest) <= width - 2 &&
        QFontMetricsF(face).tightBoundingRect(QStringLiteral("Qd")).height() <= height - 6)
      break;
    pixels -= 1;
  }
  const QFontMetricsF metrics(face);
  const double total = metrics.horizontalAdvance(QStringLiteral("Q") + rest);
  const QRectF ink = metrics.tightBoundingRect(QStringLiteral("Q") + rest);
  // The name and the swoosh just under it, centred as one block.
  constexpr double kSwooshHeight = 4.0;
  const double block = ink.height() + 1.0 + kSwooshHeight;
  const double x = std::round((width - total) / 2);
  const double baseline = std::round((height - block) / 2 - ink.top());
  QPainterPath q;
  q.addText(x, baseline, face, QStringLiteral("Q"));
  QPainterPath letters;
  letters.addText(x + metrics.horizontalAdvance(QStringLiteral("Q")), baseline, face, rest);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kDeepAmber);
  painter.drawPath(q);
  painter.setBrush(kNavy);
  painter.drawPath(letters);
  // The swoosh, thin at both ends, rising to the right.
  QPainterPath swoosh;
  const double top = baseline + ink.bottom() + 1.0;
  swoosh.moveTo(x, top + 1.0);
  swoosh.cubicTo(x + total * 0.35, top + kSwooshHeight + 0.5, x + total * 0.7, top + 3.0, x + total,
                 top - 0.5);
  swoosh.cubicTo(x + total * 0.7, top + 1.8, x + total * 0.35, top + 2.4, x, top + 1.0);
  painter.setBrush(kAmber);
  painter.drawPath(swoosh);
  return image;
}

// A water drop: a sine whose pitch rises quickly while it dies away, and a
// softer second drop, all under half a second.
Bytes dropSound() {
  constexpr int kRate = 22050;
  constexpr double kSeconds = 0.36;
  const int count = static_cast<int>(kRate * kSeconds);
  std::vector<double> samples(static_cast<std::size_t>(count), 0.0);
  auto addDrop = [&](double start, double low, double high, double level) {
    double phase = 0;
    for (int i = static_cast<int>(start * kRate); i < count; ++i) {
      const double t = i / static_cast<double>(kRate) - start;
      const double pitch = low + (high - low) * (1 - std::exp(-t / 0.018));
      phase += 2 * std::numbers::pi * pitch / kRate;
      const double attack = std::min(1.0, t / 0.002);
      const double envelope = attack * std::exp(-t / 0.045);
      samples[static_cast<std::size_t>(i)] += level * envelope * std::sin(phase);
    }
  };
  addDrop(0.0, 520, 1480, 0.62);
  addDrop(0.13, 700, 1750, 0.18);
  Bytes data;
  for (int i = 0; i < count; ++i) {
    // Fade the last 30 ms so the sound ends without a click.
    const double tail = std::min(1.0, (count - i) / (0.03 * kRate));
    const double value = std::clamp(samples[static_cast<std::size_t>(i)] * tail, -1.0, 1.0);
    runtime::appendLittle16(
        data, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value * 32767))));
  }
  Bytes out;
  putText(out, "RIFF");
  runtime::appendLittle32(out, 36 + static_cast<std::uint32_t>(data.size()));
  putText(out, "WAVEfmt ");
  runtime::appendLittle32(out, 16);
  runtime::appendLittle16(out, 1);
  runtime::appendLittle16(out, 1);
  runtime::appendLittle32(out, kRate);
  runtime::appendLittle32(out, kRate * 2);
  runtime::appendLittle16(out, 2);
  runtime::appendLittle16(out, 16);
  putText(out, "data");
  runtime::appendLittle32(out, static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s RESOURCES_FOLDER\n", argv[0]);
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  if (!out.mkpath(QStringLiteral("pictures")) || !out.mkpath(QStringLiteral("icons"))) {
    std::fprintf(stderr, "%s: cannot make the folders in %s\n", argv[0], argv[1]);
    return 1;
  }
  struct Output {
    const char* name;
    std::function<Bytes()> make;
  };
  const std::vector<Output> outputs = {
      {"pictures/TITLE.BMP", [] { return bmpBytes(titlePicture(144, 26)); }},
      {"pictures/VELLIC.BMP", [] { return bmpBytes(titlePicture(260, 40)); }},
      {"pictures/VERSION.BMP", [] { return bmpBytes(versionPicture(184, 28)); }},
      {"pictures/TRIANGLE.BMP", [] { return bmpBytes(trianglePicture(24, 18)); }},
      {"pictures/LOGO.BMP", [] { return bmpBytes(makerLogo(54, 22)); }},
      {"pictures/VELLIC.ICO",
       [] {
         return icoBytes({programIcon(16), programIcon(24), programIcon(32), programIcon(48)});
       }},
      {"closed.ico",
       [] {
         return icoBytes({folderIcon(16, false), folderIcon(32, false)});
       }},
      {"opened.ico",
       [] {
         return icoBytes({folderIcon(16, true), folderIcon(32, true)});
       }},
      {"drop.wav", [] { return dropSound(); }},
  };
  for (const Output& output : outputs) {
    if (!writeFile(out.filePath(QString::fromLatin1(output.name)), output.make())) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], output.name);
      return 1;
    }
  }
  for (int size : {48, 128}) {
    const QString name = QStringLiteral("icons/vellico-%1.png").arg(size);
    if (!programIcon(size).save(out.filePath(name), "PNG")) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(name));
      return 1;
    }
  }
  return 0;
}
