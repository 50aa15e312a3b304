// What only tests, benchmarks and the fuzz build's checks ask of the large
// pixel stores (raster/pixel_memory.h).
#pragma once

namespace for_tests {

// Gives the kept store back to the system now, so that what follows starts
// with none kept: the next store is a fresh mapping, and the memory a
// reading takes is all its picture's.
void ReleaseKeptStore() noexcept;

// Whether new stores get huge pages: the system gives them to aligned
// mappings by itself, or on request without compacting memory at a fault.
bool LargeStoresUseHugePages();

}  // namespace for_tests
