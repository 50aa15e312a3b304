/*
 * Turns an errno or a file's mode into message text, a folder's mode going through the errno path.
 */
#include "files/system_reason.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "raster/messages.h"

QString SystemReason(int error) {
  // strerror answers in the locale's encoding, not always UTF-8.
  QString text = QString::fromLocal8Bit(std::strerror(error));
  while (!text.isEmpty() && (text.back() == u'.' || text.back().isSpace())) text.chop(1);
  return text;
}

QString NotARegularFile(mode_t mode) {
  if (S_ISDIR(mode)) return SystemReason(EISDIR);
  if (S_ISFIFO(mode)) return message::IsNamedPipe();
  if (S_ISSOCK(mode)) return message::IsSocket();
  if (S_ISCHR(mode) || S_ISBLK(mode)) return message::IsDevice();
  // A regular file's mode would also end here, as nothing above tests for it.
  return message::IsNotRegularFile();
}
