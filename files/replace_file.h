// Replacing a file's content safely. Where nothing is lost by it, the new
// content is written to a temporary file in the same folder and renamed over
// the old file only when it is complete, so a failure or a kill never leaves
// a damaged file. Where a rename would lose something (the file has other
// names, or its folder may not be written to, or the new file could not be
// given all the old one has: owner, group, mode, access list, extended
// attributes), the file is written in place, as careful editors do, once a
// synced copy of the old content is safe.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <span>
#include <sys/types.h>

#include "files/file_path.h"

// Writes data as the whole content of fileName. A symbolic link is followed,
// so the linked file is the one replaced. A new file that replaces an old
// one is given its owner, group, mode, access list and every other extended
// attribute (libacl's perm_copy_fd, libattr's attr_copy_fd), and is then
// checked to have them all; where it has not (the system would not give the
// file away, or set an attribute), the old file is written in place
// instead. A new file gets the mode the umask gives. A file with other hard
// links is written in place too, so every name of it gets the new content,
// as is a file in a folder that may not be written to. Before it is written
// in place, its old content is read into memory and copied into a synced
// backup, whose folder is synced too: beside the file (BackupFileName)
// where its folder takes one, else in the user's temporary folder,
// $TMPDIR or /tmp (TemporaryFolderBackupName); where neither takes it, the
// save is refused before anything is written. A write that fails puts the
// old content back, and the backup goes once the new content is synced or
// the old is back. A backup left by a kill, or by a put-back that failed, is
// never removed: it may be the only copy of the old content.
// Before a replace by rename, the temporaries of this host's saves that were
// killed are removed from the folder (see IsTemporaryFileName); the folder
// is synced after the rename. Only a regular file is replaced: a device, a
// named pipe or a socket under the name, or where its link leads, is left
// as it is, before anything is written. Throws EFCreateError "Cannot
// create file "%s". %s" with the absolute path and the system's reason
// (NotARegularFile's for what is not a file) when the file cannot be made
// or put in place, or no backup can be made; EWriteError "Stream write
// error" when writing stops part-way, with where the backup holds the old
// content when it could not be put back.
void ReplaceFileContents(const FilePath& fileName, const QByteArray& data);

// Content made piece by piece as it is written, so that a large file need
// not be held whole: it gives each piece to write in turn. Whatever it
// throws ends the replacement, leaving the old file as it was (written in
// place, with its old content put back).
using FileContent = std::function<void(const std::function<void(std::span<const std::uint8_t>)>& write)>;
void ReplaceFileContents(const FilePath& fileName, const FileContent& content);

// Makes a write past the file-size limit (RLIMIT_FSIZE) fail with EFBIG,
// which Save reports as a write that stopped, keeping the old file, rather
// than raise the signal that ends the process by default and loses the
// picture. The programs that save call it first thing.
void FailWritesPastTheFileSizeLimit();

// Six random letters and digits that make a temporary's or a backup's name
// one no entry has yet.
QByteArray UniqueNamePart();

// This machine's name as the temporaries carry it: the host name, with any
// byte but letters, digits, ".", "_" and "-" made "_", at most 64 bytes.
QByteArray TemporaryHostName();

// The name of a named temporary for the file called name, made by process
// pid on host: "pic.bmp.grafedit-save-myhost-1234-Ab3dE9" (name cut short
// where the whole would pass the filesystem's 255-byte limit).
QByteArray TemporaryFileName(const QByteArray& name, const QByteArray& host, pid_t pid, const QByteArray& unique);

// Whether a folder entry is such a temporary, and of which host and process.
// A temporary is removed only when it is this host's, its process no longer
// runs (or is this one, which saves one file at a time), and no one holds
// the lock that a save keeps on its temporary until the rename: a folder
// shared between machines holds others' saves in progress, which a process
// number cannot tell apart.
bool IsTemporaryFileName(const QByteArray& name, QByteArray* host, pid_t* pid);

// The name of the backup of a file written in place: "pic.bmp.grafedit-backup-Ab3dE9".
QByteArray BackupFileName(const QByteArray& name, const QByteArray& unique);

// The name of such a backup in the user's temporary folder, for a file in a
// folder that takes none: its full path with each "/" made "%" and each
// "%" doubled, "%srv%pics%pic.bmp.grafedit-backup-Ab3dE9" for
// /srv/pics/pic.bmp (the path's start cut off where the whole would pass
// the filesystem's 255-byte limit).
QByteArray TemporaryFolderBackupName(const QByteArray& path, const QByteArray& unique);
