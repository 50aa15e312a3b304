// Prints the worker count a process starts with, for the tests that start
// it under a narrowed processor affinity.
#include <cstdio>

#include "raster/parallel.h"

int main() {
  std::printf("%d\n", MachineWorkerCount());
  return 0;
}
