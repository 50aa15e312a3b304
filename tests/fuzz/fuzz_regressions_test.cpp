// Every input a fuzz target ever stopped on (a crash, a hang, a failed
// check), kept in fuzz/regressions/<target>/ and checked again here.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>
#include <map>

#include "fuzz/bmp_checks.h"
#include "fuzz/open_checks.h"
#include "fuzz/reader_checks.h"

namespace {

using Check = std::function<std::string(std::span<const std::uint8_t>)>;

// Keys are the folder names under the regressions directory, so a folder needs an entry here
// before inputs can be kept in it. The map is built on the first call and the same one is returned
// afterwards, which lets the test compare an iterator from one call with end() from another.
const std::map<QString, Check>& ChecksByTarget() {
  static const std::map<QString, Check> checks = {
      {QStringLiteral("fuzz-bmp"), CheckBmpRoundTrip},
      {QStringLiteral("fuzz-bmp-open"), [](auto bytes) { return CheckReadsWhatItNeeds(QStringLiteral("bmp"), bytes); }},
      {QStringLiteral("fuzz-ico-open"), [](auto bytes) { return CheckReadsWhatItNeeds(QStringLiteral("ico"), bytes); }},
      {QStringLiteral("fuzz-ico"), CheckIconReadsAndDraws},
      {QStringLiteral("fuzz-emf"), [](auto bytes) { return CheckMetafileReadsAndPlays(bytes, true); }},
      {QStringLiteral("fuzz-wmf"), [](auto bytes) { return CheckMetafileReadsAndPlays(bytes, false); }},
      {QStringLiteral("fuzz-emf-long"), [](auto bytes) { return CheckMetafileReadsAndPlays(bytes, true, kAreaPlay); }},
      {QStringLiteral("fuzz-wmf-long"), [](auto bytes) { return CheckMetafileReadsAndPlays(bytes, false, kAreaPlay); }},
  };
  return checks;
}

TEST(FuzzRegressions, EveryKeptInputPassesItsTargetsCheck) {
  const QDir regressions(QStringLiteral(GRAFEDIT_FUZZ_REGRESSIONS));
  int checked = 0;
  for (const QString& target : regressions.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const auto check = ChecksByTarget().find(target);
    // An unknown folder ends the whole test here, leaving the folders listed after it unchecked.
    ASSERT_NE(check, ChecksByTarget().end()) << "inputs kept for an unknown target " << target.toStdString();
    const QDir inputs(regressions.filePath(target));
    // Without QDir::Hidden, inputs whose names begin with a dot would be passed over silently.
    // Only files directly in the target's folder are listed, not those in deeper folders.
    for (const QString& name : inputs.entryList(QDir::Files | QDir::Hidden)) {
      QFile file(inputs.filePath(name));
      ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
      const QByteArray bytes = file.readAll();
      // A check returns an empty text when the input passes; any other text is printed as the
      // failure, and the loop goes on to the next input.
      EXPECT_EQ(check->second(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                        static_cast<std::size_t>(bytes.size()))),
                "")
          << target.toStdString() << "/" << name.toStdString();
      ++checked;
    }
  }
  // A missing or empty directory lists nothing, so the loops would pass without running a check.
  // The count covers all targets together: folders with 3 and 0 inputs give 3 and pass.
  EXPECT_GT(checked, 0) << "no kept inputs found in " << regressions.path().toStdString();
}

}  // namespace
