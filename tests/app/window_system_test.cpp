// The one line the editor prints where Qt cannot start on the window
// system: what it names for each set of options and variables.
#include <gtest/gtest.h>

#include <QProcessEnvironment>

#include "app/window_system.h"

namespace {

TEST(WindowSystemMissing, NamesWhatIsMissing) {
  const struct {
    QStringList qtArguments;
    QStringList variables;  // NAME=value; every other variable is unset
    const char* missingPlugin;
    const char* line;
  } cases[] = {
      {{}, {}, "", "There is no display to connect to: neither DISPLAY nor WAYLAND_DISPLAY is set."},
      {{"-platform", "xcb", "-title", "T"},
       {"XDG_RUNTIME_DIR=/run/user/1"},
       "",
       "There is no display to connect to: neither DISPLAY nor WAYLAND_DISPLAY is set."},
      {{}, {"DISPLAY=:5"}, "", "Cannot connect to the display (DISPLAY is ':5', WAYLAND_DISPLAY is not set)."},
      {{"--platform", "wayland"},
       {"WAYLAND_DISPLAY=w"},
       "",
       "Qt's platform 'wayland' cannot connect to the display (DISPLAY is not set, WAYLAND_DISPLAY is 'w')."},
      {{},
       {"QT_QPA_PLATFORM=wayland;xcb", "DISPLAY=:5", "WAYLAND_DISPLAY=w"},
       "",
       "Qt's platform 'wayland;xcb' cannot connect to the display (DISPLAY is ':5', WAYLAND_DISPLAY is 'w')."},
      {{"-display", ":7"},
       {},
       "",
       "Cannot connect to the display (-display is ':7', DISPLAY is not set, WAYLAND_DISPLAY is not set)."},
      // Qt's option comes before its variable; a platform without a display.
      {{"-platform", "eglfs"}, {"QT_QPA_PLATFORM=xcb", "DISPLAY=:5"}, "", "Qt's platform 'eglfs' could not start."},
      {{}, {"QT_QPA_PLATFORM=vnc:size=640x480"}, "", "Qt's platform 'vnc:size=640x480' could not start."},
      {{"-platform", "wayland"}, {"WAYLAND_DISPLAY=w"}, "wayland", "Qt's platform 'wayland' is not installed."},
  };
  for (const auto& c : cases) {
    QProcessEnvironment environment;
    for (const QString& variable : c.variables)
      environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    EXPECT_EQ(WindowSystemMissing(c.qtArguments, environment, QString::fromLatin1(c.missingPlugin)).toStdString(),
              std::string("grafedit: ") + c.line + "\n")
        << c.qtArguments.join(u' ').toStdString() << " " << c.variables.join(u' ').toStdString();
  }
}

}  // namespace
