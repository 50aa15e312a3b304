#include "app/session_bus.h"

#include <QByteArray>
#include <QtGlobal>

void NameNoSessionBusWhereNoneIsNamed() {
  // libdbus autolaunches for an empty address as for none. It takes
  // "disabled:" for an address of no kind it knows (libdbus 1.14: "Unknown
  // address type"), so every connection to the session bus fails at once,
  // without launching or writing anything.
  if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray("disabled:"));
}
