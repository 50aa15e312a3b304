// Replacing a file's content safely: the new content is written to a
// temporary file in the same folder and renamed over the old file only when
// it is complete, so a failure or a kill never leaves a damaged file.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <span>
#include <sys/types.h>

// Whether the temporary file may be an unnamed one (Linux's O_TMPFILE), which
// a killed process cannot leave behind. Named temporaries are what every
// filesystem without unnamed ones gets; tests ask for them directly.
enum class TemporaryFiles { UnnamedWhereSupported, NamedOnly };

// Writes data as the whole content of fileName. A symbolic link is followed,
// so the linked file is the one replaced. A replaced file keeps its mode and,
// where this process may set them, its owner and group; a new file gets the
// mode the umask gives. Hard links to the old file are not followed: the
// name written gets the new content, other names keep the old one.
// Before writing, temporaries that killed saves left in the folder are
// removed. Only a regular file is replaced: a device, a named pipe or a
// socket under the name, or where its link leads, is left as it is, before
// anything is written. Throws EFCreateError "Cannot create file "%s". %s"
// with the absolute path and the system's reason (NotARegularFile's for
// what is not a file) when the file cannot be made or put in place,
// EWriteError "Stream write error" when writing stops part-way.
void ReplaceFileContents(const QString& fileName, const QByteArray& data,
                         TemporaryFiles temporaries = TemporaryFiles::UnnamedWhereSupported);

// Content made piece by piece as it is written, so that a large file need
// not be held whole: it gives each piece to write in turn. Whatever it
// throws ends the replacement, leaving the old file as it was.
using FileContent = std::function<void(const std::function<void(std::span<const std::uint8_t>)>& write)>;
void ReplaceFileContents(const QString& fileName, const FileContent& content,
                         TemporaryFiles temporaries = TemporaryFiles::UnnamedWhereSupported);

// The system's reason for an errno as the messages show it: no trailing
// period or blank.
QString SystemReason(int error);

// Why what is not a regular file is neither read nor replaced, as the
// messages show it: "Is a named pipe, not a file", "Is a socket, not a
// file", "Is a device, not a file", the system's reason for a folder.
QString NotARegularFile(mode_t mode);

// The name of a named temporary for the file called name, made by process
// pid: "pic.bmp.grafedit-save-1234-Ab3dE9" (name cut short where the whole
// would pass the filesystem's 255-byte limit).
QByteArray TemporaryFileName(const QByteArray& name, pid_t pid, const QByteArray& unique);

// Whether a folder entry is such a temporary, and of which process.
bool IsTemporaryFileName(const QByteArray& name, pid_t* pid);
