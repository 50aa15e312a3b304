// The session bus: the desktop's, or none.
#pragma once

// Where no session bus is named, names one that libdbus cannot connect to,
// before Qt starts. Otherwise Qt's first look for the session bus (its
// accessibility bridge's) would make libdbus autolaunch one for the X
// display: dbus-launch and a dbus-daemon that outlive the editor until the
// X server ends, and their address written into ~/.dbus. A named bus, the
// desktop's, is left alone: screen readers reach the editor through it.
void NameNoSessionBusWhereNoneIsNamed();
