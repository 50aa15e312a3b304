// Reading and writing bitmap files, beside a plain copy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <span>
#include <vector>

#include "bench/workers.h"
#include "formats/bmp_codec.h"
#include "raster/bitmap.h"
#include "bench/bench_pictures.h"

namespace {

// The span only views the array's bytes, so the array must outlive it and stay unmodified while
// the span is in use.
std::span<const std::uint8_t> AsBytes(const QByteArray& a) {
  return {reinterpret_cast<const std::uint8_t*>(a.constData()), static_cast<std::size_t>(a.size())};
}

// Entry i is the grey with all three channels at i, so a pixel's index is also its brightness:
// index 128 gives RGB(128, 128, 128).
std::vector<TColor> GreyTable() {
  std::vector<TColor> table(256);
  for (int i = 0; i < 256; ++i) table[i] = RGB(i, i, i);
  return table;
}

void Read(benchmark::State& state, const QByteArray& file) {
  const Workers workers(state, 1);
  for (auto _ : state) {
    // A new bitmap in each pass keeps the cost of getting and releasing its memory in the measured
    // time, instead of decoding into a store that is already there.
    TBitmap bitmap;
    ReadBmp(AsBytes(file), bitmap);
    benchmark::DoNotOptimize(bitmap.Row(0));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * file.size());
}

void BM_BmpRead24(benchmark::State& state) {
  const QByteArray file = PictureFile(static_cast<std::int32_t>(state.range(0)), PixelLayout::Rgb24());
  Read(state, file);
}
// Arguments: side, workers.
BENCHMARK(BM_BmpRead24)
    ->Apply([](benchmark::internal::Benchmark* b) {
      ForEachWorkerCount(b, {{4000}, {8192}});
    })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_BmpRead8(benchmark::State& state) {
  // Being static, the file is built on the first call and reused by later ones whatever their
  // side. That holds while one side, 8192, is registered; BM_BmpRead24 runs with two sides and so
  // builds its file per call.
  static const QByteArray file =
      PictureFile(static_cast<std::int32_t>(state.range(0)), PixelLayout::Indexed(8, GreyTable()));
  Read(state, file);
}
BENCHMARK(BM_BmpRead8)
    ->Apply([](benchmark::internal::Benchmark* b) { ForEachWorkerCount(b, {{8192}}); })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_BmpWrite24(benchmark::State& state) {
  const auto side = static_cast<std::int32_t>(state.range(0));
  TBitmap bitmap;
  // The picture is made and decoded before the loop, so only WriteBmp is timed.
  ReadBmp(PictureFile(side, PixelLayout::Rgb24()), bitmap);
  const Workers workers(state, 1);
  std::int64_t bytes = 0;
  for (auto _ : state) {
    const QByteArray file = WriteBmp(bitmap);
    bytes += file.size();
    benchmark::DoNotOptimize(file.constData());
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_BmpWrite24)
    ->Apply([](benchmark::internal::Benchmark* b) { ForEachWorkerCount(b, {{8192}}); })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// An 8-bit run-length file of side x side pixels: runs of 1 to 40 pixels
// with now and then a literal stretch, as a drawing compresses. Bytes
// processed are those of the picture it decodes to.
QByteArray RunLengthFile(std::int32_t side) {
  std::vector<std::uint8_t> stream;
  std::minstd_rand random(11);
  for (std::int32_t y = 0; y < side; ++y) {
    std::int32_t x = 0;
    while (x < side) {
      const std::int32_t left = side - x;
      // A literal stretch needs at least 3 pixels, because after a zero byte the counts 0, 1 and 2
      // are the format's codes for end of line, end of bitmap and a jump.
      if (random() % 5 == 0 && left >= 3) {
        // The length is 3 to 32, cut to what the row has left: a draw of 28 with 10 pixels left
        // gives 10.
        const int count = std::min<std::int32_t>(left, 3 + static_cast<int>(random() % 30));
        stream.push_back(0);
        stream.push_back(static_cast<std::uint8_t>(count));
        for (int i = 0; i < count; ++i) stream.push_back(static_cast<std::uint8_t>(random()));
        // Literal stretches are padded to an even number of bytes: 5 pixels take 2 + 5 + 1 = 8
        // bytes.
        if (count & 1) stream.push_back(0);
        x += count;
      } else {
        // At least 1 pixel, so the row always advances, and never past its end.
        const int count = std::min<std::int32_t>(left, 1 + static_cast<int>(random() % 40));
        stream.push_back(static_cast<std::uint8_t>(count));
        stream.push_back(static_cast<std::uint8_t>(random()));
        x += count;
      }
    }
    // Zero, zero ends the row; zero, one after the last row ends the bitmap.
    stream.push_back(0);
    stream.push_back(0);
  }
  stream.push_back(0);
  stream.push_back(1);

  QByteArray file = PictureFile(1, PixelLayout::Indexed(8, GreyTable()));  // headers and table to adapt
  // Rows are padded to 4 bytes, so the single pixel takes 4. What remains ends with the colour
  // table, where the stream is appended.
  file.chop(4);                                                            // its one row
  // Header fields are stored low byte first: 4096 (0x1000) becomes 00 10 00 00.
  auto put32 = [&](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>(v >> (8 * i));
  };
  // Width at 18, height at 22, compression at 30, and the size of the pixel data at 34.
  put32(18, static_cast<std::uint32_t>(side));
  put32(22, static_cast<std::uint32_t>(side));
  put32(30, 1);  // 8-bit run length
  put32(34, static_cast<std::uint32_t>(stream.size()));
  file.append(reinterpret_cast<const char*>(stream.data()), static_cast<qsizetype>(stream.size()));
  // Set last, since the total size includes the appended stream.
  put32(2, static_cast<std::uint32_t>(file.size()));
  return file;
}

void BM_BmpReadRle8(benchmark::State& state) {
  const auto side = static_cast<std::int32_t>(state.range(0));
  // Built once and kept, which relies on 4096 being the one side registered.
  static const QByteArray file = RunLengthFile(side);
  for (auto _ : state) {
    TBitmap bitmap;
    ReadBmp(AsBytes(file), bitmap);
    benchmark::DoNotOptimize(bitmap.Row(0));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * TBitmap::StrideFor(side, 8) * side);
  state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_BmpReadRle8)->Arg(4096)->Unit(benchmark::kMillisecond);

// The yardsticks: the bytes of a side x side 24-bit picture copied into a
// buffer that exists, and into a fresh one as a reader must.
void BM_Memcpy24(benchmark::State& state) {
  const std::size_t bytes = TBitmap::StrideFor(static_cast<std::int32_t>(state.range(0)), 24) * state.range(0);
  const std::vector<std::uint8_t> source(bytes, 1);
  // Creating the vector writes zeros to all of it, so its memory is already in place when timing
  // starts.
  std::vector<std::uint8_t> target(bytes);
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), bytes);
    benchmark::DoNotOptimize(target.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_Memcpy24)->Arg(8192)->Unit(benchmark::kMillisecond);

void BM_Memcpy24Fresh(benchmark::State& state) {
  const std::size_t bytes = TBitmap::StrideFor(static_cast<std::int32_t>(state.range(0)), 24) * state.range(0);
  const std::vector<std::uint8_t> source(bytes, 1);
  for (auto _ : state) {
    std::vector<std::uint8_t> target;
    target.reserve(bytes);
    // Inserting into reserved space writes each byte once; constructing the vector at full size
    // would zero it first and add a second pass over the memory.
    target.insert(target.end(), source.begin(), source.end());
    benchmark::DoNotOptimize(target.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_Memcpy24Fresh)->Arg(8192)->Unit(benchmark::kMillisecond);

}  // namespace
