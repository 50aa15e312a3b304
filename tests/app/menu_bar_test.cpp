// The menu bar as a desktop user meets it: F10 opens the first menu and the
// keys walk on from there, and the menus' entries are drawn in the bar's
// own font. The keys come through the window system.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QMenu>
#include <QTest>

#include "tests/support/window_fixture.h"

namespace {

class MenuBarTest : public WindowTest {
 protected:
  // Gives the window the keyboard, which without a window manager nothing
  // gives a new window; a headless compositor may keep it.
  void TakeKeyboard() {
    form->activateWindow();
    if (!QTest::qWaitFor([this] { return form->isActiveWindow(); }, 5000)) {
      SKIP_ON_WAYLAND("the compositor gave the window no keyboard");
      FAIL() << "the window did not get the keyboard";
    }
  }

  // A key as the keyboard sends it: while a menu is open, the menu takes it.
  void Key(Qt::Key key) { QTest::keyClick(form->windowHandle(), key); }

  // The menu that is open, or none.
  static QMenu* OpenMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }
  // Whether `menu` is open, or no menu when it is null, within a while.
  static bool Opens(QMenu* menu) {
    return QTest::qWaitFor([menu] { return OpenMenu() == menu && (!menu || menu->isVisible()); }, 10000);
  }
};

TEST_F(MenuBarTest, F10OpensTheFirstMenuAndTheArrowsWalkOn) {
  TakeKeyboard();
  if (IsSkipped() || HasFatalFailure()) return;
  Key(Qt::Key_F10);
  ASSERT_TRUE(Opens(form->N1)) << OpenMenu();
  EXPECT_EQ(form->MainMenu1->activeAction(), form->N1->menuAction());
  Key(Qt::Key_Right);
  ASSERT_TRUE(Opens(form->N2)) << OpenMenu();
  Key(Qt::Key_Left);
  ASSERT_TRUE(Opens(form->N1)) << OpenMenu();
  Key(Qt::Key_F10);  // F10 again closes it, and the bar lets go of the keys
  ASSERT_TRUE(Opens(nullptr)) << OpenMenu();
  EXPECT_EQ(form->MainMenu1->activeAction(), nullptr);
  Key(Qt::Key_F10);
  ASSERT_TRUE(Opens(form->N1)) << OpenMenu();
  Key(Qt::Key_Escape);
  ASSERT_TRUE(Opens(nullptr)) << OpenMenu();
  Key(Qt::Key_Escape);  // the bar lets go of the keys too

  // F10, Down, Enter: the first entry's command, "Открыть".
  QString shown;
  AnswerNextDialog([&](QWidget* dialog) {
    shown = QString::fromLatin1(dialog->metaObject()->className());
    static_cast<QDialog*>(dialog)->reject();
  });
  Key(Qt::Key_F10);
  ASSERT_TRUE(Opens(form->N1)) << OpenMenu();
  Key(Qt::Key_Down);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->N1->activeAction() == form->MOpen; }, 10000));
  Key(Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 10000)) << "no dialog opened";
  EXPECT_EQ(shown.toStdString(), "QFileDialog");
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(MenuBarTest, MenuEntriesAreDrawnInTheMenuBarsFont) {
  const QFontInfo bar(form->MainMenu1->font());
  // The bar's captions are in the window's font.
  EXPECT_EQ(bar.family(), QFontInfo(form->font()).family());
  EXPECT_EQ(bar.pixelSize(), 11);
  // Each menu opened from the bar as a press on its title opens it, which
  // needs no keyboard: a headless compositor shows the menus too.
  for (QMenu* menu : {form->N1, form->N2}) {
    SCOPED_TRACE(menu->title().toStdString());
    form->MainMenu1->setActiveAction(menu->menuAction());
    ASSERT_TRUE(Opens(menu)) << OpenMenu();
    // An entry is drawn in its own font, resolved against the menu's.
    for (QAction* entry : menu->actions()) {
      const QFontInfo drawn(entry->font().resolve(menu->font()));
      EXPECT_EQ(drawn.family(), bar.family()) << entry->text().toStdString();
      EXPECT_EQ(drawn.pixelSize(), bar.pixelSize()) << entry->text().toStdString();
    }
    menu->close();
    ASSERT_TRUE(Opens(nullptr)) << OpenMenu();
  }
}

}  // namespace
