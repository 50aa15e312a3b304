// How the controls the editor draws itself appear to assistive technology:
// a speed button is a button, a toggle button in a group, that a screen
// reader can name, read as down or up, and press.
#pragma once

// Registers the interfaces with Qt's accessibility; once, at start-up.
void InstallAccessibleControls();
