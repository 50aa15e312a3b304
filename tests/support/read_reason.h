// The check a reader's failure names, for tables of failing files that
// print the reason they expected and the one they got.
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <string>

#include "formats/read_failure.h"

// The reason's name ("DibDepth"), or "none" for an exception that carries none.
inline std::string ReasonNameOf(const std::exception& failure) {
  const std::optional<ReadReason> reason = ReasonOf(failure);
  return reason ? ReasonName(*reason) : "none";
}

inline void ExpectReason(const std::exception& failure, ReadReason expected) {
  EXPECT_EQ(ReasonNameOf(failure), ReasonName(expected));
}
