/*
 * Stamps a short text at the press point, cut by whole characters rather than UTF-16 units.
 */
#include "tools/text_tool.h"

#include "widgets/numbers.h"

QString FirstCharacters(const QString& text, qsizetype count) {
  qsizetype end = 0;
  for (qsizetype taken = 0; taken < count && end < text.size(); ++taken) {
    // An unpaired surrogate counts as one character. For "a", a pair and "b", a count of 2 ends at
    // unit 3.
    const bool pair = text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate();
    end += pair ? 2 : 1;
  }
  return text.left(end);
}

void TextPress(TCanvas& canvas, const ToolControls& controls, std::int32_t X, std::int32_t Y) {
  const std::int32_t n = StrToInt(controls.Edit1->Text());
  const QString s = FirstCharacters(controls.Edit2->Text(), 15);
  canvas.Font.Size = n;
  canvas.TextOut(X, Y, s);
}
