// What a screen reader finds in the window: every control reached through
// the accessibility tree, each with a name to say.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QDialog>
#include <QHash>
#include <QTest>

#include "tests/support/window_fixture.h"
#include "widgets/color_grid.h"

namespace {

// Every object the tree reaches from `node`, with the name it gives.
void Walk(QAccessibleInterface* node, QHash<QObject*, QString>& names, int depth = 0) {
  ASSERT_LT(depth, 32) << "the tree has a cycle";
  if (QObject* object = node->object()) names.insert(object, node->text(QAccessible::Name));
  for (int i = 0; i < node->childCount(); ++i) {
    if (QAccessibleInterface* child = node->child(i)) Walk(child, names, depth + 1);
  }
}

TEST_F(WindowTest, EveryControlHasANameInTheAccessibilityTree) {
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form.get());
  ASSERT_NE(window, nullptr);
  QHash<QObject*, QString> names;
  Walk(window, names);

  const std::pair<const char*, QObject*> controls[] = {
      {"SBLine", form->SBLine},
      {"SBRectangle", form->SBRectangle},
      {"SBEllipse", form->SBEllipse},
      {"SBPen", form->SBPen},
      {"SBErase", form->SBErase},
      {"SBRect", form->SBRect},
      {"SBFillRec", form->SBFillRec},
      {"SBBrush", form->SBBrush},
      {"SBColor", form->SBColor},
      {"MainMenu1", form->MainMenu1},
      {"MOpen", form->MOpen},
      {"MSave", form->MSave},
      {"Undo", form->Undo},
      {"ColorGrid1", form->ColorGrid1},
      {"Zoom", form->Zoom},
      {"Image2", form->Image2},
      {"Image3", form->Image3},
      {"SBText", form->SBText},
      {"Edit1", form->Edit1},
      {"Button1", form->Button1},
      {"Label1", form->Label1},
      {"Edit2", form->Edit2},
      {"Edit3", form->Edit3},
      {"Button2", form->Button2},
      {"ScrollBox1", form->ScrollBox1},
      {"Image1", form->Image1},
      {"Edit4", form->Edit4},
  };
  for (const auto& [member, control] : controls) {
    QString name = names.value(control);
    if (!names.contains(control)) {
      // Menu entries are children of their menu, which opens only when asked.
      QAccessibleInterface* item = QAccessible::queryAccessibleInterface(control);
      ASSERT_NE(item, nullptr) << member;
      name = item->text(QAccessible::Name);
      EXPECT_TRUE(qobject_cast<QAction*>(control)) << member << " is not in the window's tree";
    }
    EXPECT_FALSE(name.trimmed().isEmpty()) << member;
  }
  // The two buttons without a caption, and the fields named by their use.
  EXPECT_EQ(names.value(form->SBLine), "Line");
  EXPECT_EQ(names.value(form->SBText), "Text");
  EXPECT_EQ(names.value(form->Edit4), "Angle");
  EXPECT_EQ(names.value(form->Image2), "Foreground colour");
  EXPECT_EQ(names.value(form->Image3), "Background colour");
  EXPECT_EQ(names.value(form->Label1), QString::fromUtf8("Шрифт"));
  // No caption changed with it.
  EXPECT_TRUE(form->SBLine->Caption.isEmpty());
  EXPECT_TRUE(form->SBText->Caption.isEmpty());
  EXPECT_TRUE(form->Zoom->text().isEmpty());
  EXPECT_EQ(form->Button1->text(), "povorot");
}

}  // namespace

namespace {

// An edit field reads as the text it holds: its caret, its selection, and
// each character's box on the screen, which leads back to the character.
TEST_F(WindowTest, EditFieldsReadAsTheirTextCaretAndSelection) {
  QAccessibleInterface* field = QAccessible::queryAccessibleInterface(form->Edit2);
  ASSERT_NE(field, nullptr);
  QAccessibleTextInterface* text = field->textInterface();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(field->role(), QAccessible::EditableText);
  EXPECT_TRUE(field->state().editable);
  EXPECT_EQ(field->text(QAccessible::Name), "Text to stamp");
  EXPECT_EQ(field->text(QAccessible::Value), "Текст");
  EXPECT_EQ(text->characterCount(), 5);
  EXPECT_EQ(text->text(1, 3), "ек");
  int start = -1, end = -1;
  EXPECT_EQ(text->textAtOffset(2, QAccessible::WordBoundary, &start, &end), "Текст");
  text->setCursorPosition(2);
  EXPECT_EQ(form->Edit2->cursorPosition(), 2);
  EXPECT_EQ(text->cursorPosition(), 2);
  text->setSelection(0, 1, 4);
  ASSERT_EQ(text->selectionCount(), 1);
  text->selection(0, &start, &end);
  EXPECT_EQ(std::pair(start, end), std::pair(1, 4));
  EXPECT_EQ(form->Edit2->selectedText(), "екс");
  text->removeSelection(0);
  EXPECT_EQ(text->selectionCount(), 0);
  const QRect fieldOnScreen(form->Edit2->mapToGlobal(QPoint(0, 0)), form->Edit2->size());
  for (int offset = 0; offset < 5; ++offset) {
    const QRect box = text->characterRect(offset);
    EXPECT_TRUE(fieldOnScreen.contains(box)) << offset;
    EXPECT_EQ(text->offsetAtPoint(box.center() - QPoint(box.width() / 4, 0)), offset) << offset;
  }
  EXPECT_TRUE(text->characterRect(5).isNull());
  EXPECT_EQ(text->offsetAtPoint(fieldOnScreen.bottomRight() + QPoint(5, 5)), -1);
}

TEST_F(WindowTest, ToolButtonsAreToggleButtonsAScreenReaderCanPress) {
  QAccessibleInterface* line = QAccessible::queryAccessibleInterface(form->SBLine);
  QAccessibleInterface* pen = QAccessible::queryAccessibleInterface(form->SBPen);
  ASSERT_NE(line, nullptr);
  ASSERT_NE(pen, nullptr);
  EXPECT_EQ(line->role(), QAccessible::Button);
  EXPECT_TRUE(line->state().checkable);
  EXPECT_FALSE(line->state().checked);
  ASSERT_NE(line->actionInterface(), nullptr);
  EXPECT_EQ(line->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});

  line->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_FALSE(form->SBLine->Down()) << "the press runs once the call has returned";
  Settle();
  EXPECT_TRUE(form->SBLine->Down());
  EXPECT_TRUE(line->state().checked);
  pen->actionInterface()->doAction(QAccessibleActionInterface::pressAction());  // one of the group at a time
  Settle();
  EXPECT_FALSE(line->state().checked);
  EXPECT_TRUE(form->SBPen->Down());
  pen->actionInterface()->doAction(QAccessibleActionInterface::pressAction());  // and all may be up
  Settle();
  EXPECT_FALSE(form->SBPen->Down());

  // The colour button springs back: a plain button, named by its use.
  QAccessibleInterface* colour = QAccessible::queryAccessibleInterface(form->SBColor);
  EXPECT_EQ(colour->role(), QAccessible::Button);
  EXPECT_FALSE(colour->state().checkable);
  EXPECT_EQ(colour->text(QAccessible::Name), "Colour");
}

// A press that opens a modal dialog returns to the screen reader first; the
// dialog opens after it, and the press has done what a click does.
TEST_F(WindowTest, PressesThroughAccessibilityReturnBeforeTheirDialogOpens) {
  struct Case {
    const char* name;
    QObject* control;
    QAccessible::Role role;
    const char* dialogClass;
  };
  const Case cases[] = {
      {"SBColor", form->SBColor, QAccessible::Button, "QColorDialog"},
      {"MOpen", form->MOpen, QAccessible::MenuItem, "QFileDialog"},
  };
  for (const Case& c : cases) {
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(c.control);
    ASSERT_NE(control, nullptr) << c.name;
    EXPECT_EQ(control->role(), c.role) << c.name;
    ASSERT_NE(control->actionInterface(), nullptr) << c.name;
    QString shown;
    AnswerNextDialog([&](QWidget* dialog) {
      shown = QString::fromLatin1(dialog->metaObject()->className());
      static_cast<QDialog*>(dialog)->reject();
    });
    control->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(shown.isEmpty()) << c.name << ": the call waited for the dialog";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 10000)) << c.name << ": no dialog opened";
    EXPECT_EQ(shown, QString::fromLatin1(c.dialogClass)) << c.name;
    Settle();
  }
  // The menu entry keeps its place and its name.
  QAccessibleInterface* open = QAccessible::queryAccessibleInterface(form->MOpen);
  EXPECT_EQ(open->text(QAccessible::Name), QString::fromUtf8("Открыть"));
  QAccessibleInterface* menu = open->parent();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->object(), form->N1);
  EXPECT_EQ(menu->indexOfChild(open), 0);
}

// The grid shows its 16 cells, named by their colours; a cell's two actions
// do what a left and a right press on it do, and the indicators then say
// which colours they show.
TEST_F(WindowTest, PaletteCellsAreNamedByColourAndPressedWithEitherButton) {
  QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(form->ColorGrid1);
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->childCount(), TColorGrid::kCells);
  const char* names[] = {"Black", "Maroon", "Green", "Olive",  "Navy", "Purple",  "Teal", "Silver",
                         "Grey",  "Red",    "Lime",  "Yellow", "Blue", "Fuchsia", "Aqua", "White"};
  for (int cell = 0; cell < TColorGrid::kCells; ++cell) {
    QAccessibleInterface* child = grid->child(cell);
    ASSERT_NE(child, nullptr) << cell;
    EXPECT_EQ(child->text(QAccessible::Name), QString::fromLatin1(names[cell])) << cell;
    EXPECT_EQ(child->role(), QAccessible::Cell) << cell;
    EXPECT_EQ(child->parent(), grid) << cell;
    EXPECT_EQ(grid->indexOfChild(child), cell);
    ASSERT_NE(child->actionInterface(), nullptr) << cell;
    EXPECT_EQ(child->actionInterface()->actionNames().size(), 2) << cell;
  }
  QAccessibleInterface* foreground = QAccessible::queryAccessibleInterface(form->Image2);
  QAccessibleInterface* background = QAccessible::queryAccessibleInterface(form->Image3);
  EXPECT_EQ(foreground->text(QAccessible::Description), "Black");
  EXPECT_EQ(background->text(QAccessible::Description), "White");

  QAccessibleInterface* red = grid->child(9);
  QAccessibleInterface* blue = grid->child(12);
  red->actionInterface()->doAction(red->actionInterface()->actionNames()[0]);
  blue->actionInterface()->doAction(blue->actionInterface()->actionNames()[1]);
  Settle();
  EXPECT_EQ(form->ColorGrid1->ForegroundIndex(), 9);
  EXPECT_EQ(form->ColorGrid1->BackgroundIndex(), 12);
  EXPECT_EQ(form->Image2->Canvas().Brush.Color, TColorGrid::CellColor(9));
  EXPECT_EQ(form->Image3->Canvas().Brush.Color, TColorGrid::CellColor(12));
  EXPECT_EQ(red->text(QAccessible::Description), "Foreground");
  EXPECT_EQ(blue->text(QAccessible::Description), "Background");
  EXPECT_EQ(foreground->text(QAccessible::Description), "Red");
  EXPECT_EQ(background->text(QAccessible::Description), "Blue");
  // A colour from the colour dialog, outside the palette, by its channels.
  EXPECT_EQ(TColorGrid::ColourName(0x123456), "Red 86, green 52, blue 18");
}

}  // namespace
