// An access list and an extended attribute on a test file, as a shared
// folder and a browser leave them, given and read through Debian's setfacl,
// getfacl (package acl) and setfattr (package attr), by their full paths,
// with numeric ids and in the C locale, so that every machine prints the
// same text.
#pragma once

#include <QProcess>
#include <QString>
#include <string>
#include <sys/xattr.h>

#include <QFile>

// Named user 65534 may read and write; the owning group may only read,
// while the mask, which the mode's group bits show (-rw-rw----+), lets
// named entries write.
inline constexpr char kSharedAccessList[] = "u::rw-,u:65534:rw-,g::r--,m::rw-,o::---";
inline constexpr char kSharedAccessListText[] = "user::rw-\nuser:65534:rw-\ngroup::r--\nmask::rw-\nother::---\n\n";
// What browsers and file managers record of a downloaded file.
inline constexpr char kOriginAttribute[] = "user.xdg.origin.url";
inline constexpr char kOrigin[] = "https://example.org/pictures/shared.bmp";

// Runs one of the tools; its standard output, and its error where it fails.
inline bool RunAclTool(const QString& tool, const QStringList& arguments, QByteArray& output) {
  QProcess process;
  QProcessEnvironment environment;
  environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
  process.setProcessEnvironment(environment);
  process.start(tool, arguments);
  if (!process.waitForFinished(60000)) {
    output = (tool + QStringLiteral(" did not run: ") + process.errorString()).toUtf8();
    return false;
  }
  const bool ran = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  output = ran ? process.readAllStandardOutput() : process.readAllStandardError().trimmed();
  return ran;
}

// Gives the file the shared access list, and the origin attribute where
// origin is set: empty when done, else why not (a filesystem without them).
inline std::string ShareFile(const QString& path, bool accessList = true, bool origin = true) {
  QByteArray said;
  if (accessList && !RunAclTool(QStringLiteral("/usr/bin/setfacl"), {"-m", kSharedAccessList, path}, said)) {
    return "no access list here: " + said.toStdString();
  }
  if (origin && !RunAclTool(QStringLiteral("/usr/bin/setfattr"), {"-n", kOriginAttribute, "-v", kOrigin, path}, said)) {
    return "no user attributes here: " + said.toStdString();
  }
  return {};
}

// The file's access list as getfacl prints it, without its header.
inline std::string AccessListOf(const QString& path) {
  QByteArray text;
  RunAclTool(QStringLiteral("/usr/bin/getfacl"), {"-c", "-n", "-E", path}, text);
  return text.toStdString();
}

// The file's origin attribute; empty where it has none.
inline std::string OriginOf(const QString& path) {
  char value[1024];
  const ssize_t got = ::getxattr(QFile::encodeName(path).constData(), kOriginAttribute, value, sizeof value);
  return got < 0 ? std::string() : std::string(value, static_cast<std::size_t>(got));
}
