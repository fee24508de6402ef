// Writing a capture record of a 4K screen's PNG size: the Base64 encoded straight into the
// response text, against Base64 into a string of its own that is then escaped into the text.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "observation/record_json.h"
#include "observation/record_writer.h"

namespace quelt {
namespace {

// Compressed data looks random; 5 MiB is what a 4K screen of dense text and a photo gives.
CaptureRecord largeCapture() {
  CaptureRecord record;
  record.width = 3840;
  record.height = 2160;
  record.png.resize(5 << 20);
  std::mt19937 random(13);
  for (uint8_t& byte : record.png) byte = static_cast<uint8_t>(random());
  return record;
}

const CaptureRecord& capture() {
  static const CaptureRecord record = largeCapture();
  return record;
}

void BM_WriteCaptureRecordFused(benchmark::State& state) {
  for (auto _ : state) {
    std::string out;
    JsonWriter writer(out);
    writeRecord(writer, capture());
    writer.finish();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(capture().png.size()));
}
BENCHMARK(BM_WriteCaptureRecordFused)->Unit(benchmark::kMillisecond);

void BM_WriteCaptureRecordByDocument(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(serializeJson(toJson(capture())));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(capture().png.size()));
}
BENCHMARK(BM_WriteCaptureRecordByDocument)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quelt
