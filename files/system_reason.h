// The reasons the file messages give for what the system refused, shared by
// reading and replacing files.
#pragma once

#include <QString>
#include <sys/types.h>

// The system's reason for an errno as the messages show it: no trailing
// period or blank.
QString SystemReason(int error);

// Why what is not a regular file is neither read nor replaced, as the
// messages show it: "Is a named pipe, not a file", "Is a socket, not a
// file", "Is a device, not a file", the system's reason for a folder.
QString NotARegularFile(mode_t mode);
