// What only the tests of replacing files choose: callers replace files
// through files/replace_file.h alone.
#pragma once

#include <QByteArray>

#include "files/file_path.h"

namespace for_tests {

// Which temporary file a replace by rename writes: an unnamed one (Linux's
// O_TMPFILE) where the filesystem has them, which a killed process cannot
// leave behind, as ReplaceFileContents always asks; or a named one, which
// is what every filesystem without unnamed ones gets.
enum class TemporaryFiles { UnnamedWhereSupported, NamedOnly };

// ReplaceFileContents, with the kind of temporary file asked for.
void ReplaceFileContents(const FilePath& fileName, const QByteArray& data, TemporaryFiles temporaries);

}  // namespace for_tests
