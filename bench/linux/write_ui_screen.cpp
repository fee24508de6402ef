// write-ui-screen WIDTH HEIGHT FILE.png: the capture benchmark's UI-like screen as a PNG, for
// showing on a real desktop (bench/linux/capture_bench.py).
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/common/png_encoder.h"
#include "ui_screen.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: write-ui-screen WIDTH HEIGHT FILE.png\n");
    return 2;
  }
  const auto png = quelt::encodePng(quelt::bench::uiScreen(std::atoi(argv[1]), std::atoi(argv[2])));
  if (!png) return 1;
  std::ofstream out(argv[3], std::ios::binary);
  out.write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
  return out ? 0 : 1;
}
