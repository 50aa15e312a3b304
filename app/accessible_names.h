// The names a screen reader says for the window's controls.
#pragma once

class TForm1;

// Gives every control an accessible name (and the font-size field its label),
// leaving captions, texts and layout as they are.
void NameControlsForScreenReaders(TForm1& window);
