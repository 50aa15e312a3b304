// How the controls the editor draws itself appear to assistive technology:
// a speed button is a button, a toggle button in a group, that a screen
// reader can name, read as down or up, and press; the palette grid is a
// table of 16 cells named by their colours, each pressed with either button;
// a colour indicator says which colour it shows; the menu entries that run a
// command are pressed after the screen reader's call has returned; and an
// edit field's text is not changed while a modal dialog or box holds back
// its window.
#pragma once

// Registers the interfaces with Qt's accessibility; once, at start-up.
void InstallAccessibleControls();
