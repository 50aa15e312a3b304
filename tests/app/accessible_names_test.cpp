// What a screen reader finds in the window: every control reached through
// the accessibility tree, each with a name to say.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QHash>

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
      {"SBLine", form->SBLine},       {"SBRectangle", form->SBRectangle}, {"SBEllipse", form->SBEllipse},
      {"SBPen", form->SBPen},         {"SBErase", form->SBErase},         {"SBRect", form->SBRect},
      {"SBFillRec", form->SBFillRec}, {"SBBrush", form->SBBrush},         {"SBColor", form->SBColor},
      {"MainMenu1", form->MainMenu1}, {"MOpen", form->MOpen},             {"MSave", form->MSave},
      {"Undo", form->Undo},           {"ColorGrid1", form->ColorGrid1},   {"Zoom", form->Zoom},
      {"Image2", form->Image2},       {"Image3", form->Image3},           {"SBText", form->SBText},
      {"Edit1", form->Edit1},         {"Button1", form->Button1},         {"Label1", form->Label1},
      {"Edit2", form->Edit2},         {"Edit3", form->Edit3},             {"Button2", form->Button2},
      {"ScrollBox1", form->ScrollBox1}, {"Image1", form->Image1},         {"Edit4", form->Edit4},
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
  EXPECT_TRUE(form->SBLine->Down());
  EXPECT_TRUE(line->state().checked);
  pen->actionInterface()->doAction(QAccessibleActionInterface::pressAction());  // one of the group at a time
  EXPECT_FALSE(line->state().checked);
  EXPECT_TRUE(form->SBPen->Down());
  pen->actionInterface()->doAction(QAccessibleActionInterface::pressAction());  // and all may be up
  EXPECT_FALSE(form->SBPen->Down());

  // The colour button springs back: a plain button, named by its use.
  QAccessibleInterface* colour = QAccessible::queryAccessibleInterface(form->SBColor);
  EXPECT_EQ(colour->role(), QAccessible::Button);
  EXPECT_FALSE(colour->state().checkable);
  EXPECT_EQ(colour->text(QAccessible::Name), "Colour");
}

}  // namespace
