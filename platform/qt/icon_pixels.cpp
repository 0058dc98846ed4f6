// A build step of the Qt window: writes a PNG's pixels as Qt holds them in memory (32-bit
// premultiplied ARGB, row after row), so that the program gives its window the icon without
// decoding a PNG at start-up.
// Usage: korl-icon-pixels PNG OUTPUT
#include <QImage>
#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: korl-icon-pixels PNG OUTPUT\n");
    return 2;
  }
  QImage Image(QString::fromLocal8Bit(argv[1]), "PNG");
  if (Image.isNull()) {
    std::fprintf(stderr, "korl-icon-pixels: cannot read %s\n", argv[1]);
    return 1;
  }
  Image.convertTo(QImage::Format_ARGB32_Premultiplied);
  std::ofstream Out(argv[2], std::ios::binary | std::ios::trunc);
  for (int Row = 0; Row < Image.height(); ++Row) {
    Out.write(reinterpret_cast<const char*>(Image.constScanLine(Row)), Image.width() * 4);
  }
  Out.close();
  if (!Out) {
    std::fprintf(stderr, "korl-icon-pixels: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
