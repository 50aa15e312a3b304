// While a modal dialog or box of the editor is open, what assistive
// technology presses in the window beneath runs nothing, as the pointer's
// presses do: no tool goes down, no colour changes, no command runs and no
// menu opens over the dialog, and no edit field's text changes. Each press
// and change goes through the control's accessibility interface, as a
// screen reader's does.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <ostream>
#include <vector>

#include "picture/snapshot.h"
#include "tests/support/window_fixture.h"
#include "widgets/color_grid.h"

namespace {

enum class Modal { Open, Save, Colour, ErrorBox };

struct ModalCase {
  const char* label;
  Modal modal;
  const char* dialogClass;
};

void PrintTo(const ModalCase& c, std::ostream* out) { *out << c.label; }

// One control pressed through its interface, with every action it offers.
struct Pressed {
  QString name;
  QAccessibleInterface* control;
  QPushButton* animated;  // Qt's own button shows its press for a moment, then clicks
};

class ModalPressTest : public WindowTest, public ::testing::WithParamInterface<ModalCase> {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Every command would show that it ran: a turn changes the picture's
    // size, a scale the area's; the foreground is the colour that a
    // cancelled colour dialog leaves it.
    form->Edit4->setText("90");
    form->Edit3->setText("50");
    form->ColorGrid1->PressCell(15, Qt::LeftButton);
    Settle();
  }

  // What a press that ran would have changed, as text.
  QString WindowState() const {
    QString state;
    for (TSpeedButton* b : {form->SBLine, form->SBRectangle, form->SBEllipse, form->SBPen, form->SBErase, form->SBRect,
                            form->SBFillRec, form->SBBrush, form->SBColor, form->SBText}) {
      state += b->Down() ? '1' : '0';
    }
    const TBitmap* picture = form->Image1->Picture().BitmapOrNull();
    state += QStringLiteral(" marks %1 %2 colours %3 %4 picture %5x%6 area %7x%8 snapshot %9x%10")
                 .arg(form->ColorGrid1->ForegroundIndex())
                 .arg(form->ColorGrid1->BackgroundIndex())
                 .arg(form->Image2->Canvas().Brush.Color, 6, 16, QLatin1Char('0'))
                 .arg(form->Image3->Canvas().Brush.Color, 6, 16, QLatin1Char('0'))
                 .arg(picture ? picture->Width() : -1)
                 .arg(picture ? picture->Height() : -1)
                 .arg(form->Image1->Width())
                 .arg(form->Image1->Height())
                 .arg(UndoBitmap->Width())
                 .arg(UndoBitmap->Height());
    for (const TEdit* edit : {form->Edit1, form->Edit2, form->Edit3, form->Edit4}) state += " [" + edit->Text() + "]";
    if (QWidget* popup = QApplication::activePopupWidget()) state += " popup " + popup->windowTitle();
    return state;
  }

  // Every speed button, palette cell, menu title and entry and push button.
  std::vector<Pressed> Controls() const {
    std::vector<Pressed> controls;
    const std::pair<const char*, QObject*> named[] = {
        {"SBLine", form->SBLine},       {"SBRectangle", form->SBRectangle}, {"SBEllipse", form->SBEllipse},
        {"SBPen", form->SBPen},         {"SBErase", form->SBErase},         {"SBRect", form->SBRect},
        {"SBFillRec", form->SBFillRec}, {"SBBrush", form->SBBrush},         {"SBColor", form->SBColor},
        {"SBText", form->SBText},       {"N1", form->N1->menuAction()},     {"MOpen", form->MOpen},
        {"MSave", form->MSave},         {"N2", form->N2->menuAction()},     {"Undo", form->Undo},
        {"Button1", form->Button1},     {"Button2", form->Button2},         {"Zoom", form->Zoom},
    };
    for (const auto& [name, object] : named) {
      controls.push_back({QString::fromLatin1(name), QAccessible::queryAccessibleInterface(object),
                          qobject_cast<QPushButton*>(object)});
    }
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(form->ColorGrid1);
    for (int cell = 0; cell < TColorGrid::kCells; ++cell) {
      controls.push_back({QStringLiteral("cell %1").arg(cell), grid->child(cell), nullptr});
    }
    return controls;
  }

  // Every way assistive technology changes a field's text, and what it
  // makes of "Текст": each changes the text when the field takes it.
  struct TextChange {
    const char* name;
    std::function<void(QAccessibleInterface*)> change;
    const char* result;
  };
  static std::vector<TextChange> TextChanges() {
    return {
        {"insert", [](QAccessibleInterface* a) { a->editableTextInterface()->insertText(0, "7"); }, "7Текст"},
        {"delete", [](QAccessibleInterface* a) { a->editableTextInterface()->deleteText(0, 2); }, "кст"},
        {"replace", [](QAccessibleInterface* a) { a->editableTextInterface()->replaceText(1, 3, "45"); }, "Т45ст"},
        {"set the value", [](QAccessibleInterface* a) { a->setText(QAccessible::Value, "12"); }, "12"},
    };
  }
  // Each change on a field that holds "Текст": what it then holds, as text.
  static QString ChangedTexts(TEdit* edit) {
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(edit);
    QString texts;
    for (const TextChange& c : TextChanges()) {
      edit->setText("Текст");
      c.change(field);
      texts += QString::fromUtf8(c.name) + ": " + edit->Text() + "; ";
    }
    return texts;
  }
  static QString ChangedTextsWanted() {
    QString texts;
    for (const TextChange& c : TextChanges())
      texts += QString::fromUtf8(c.name) + ": " + QString::fromUtf8(c.result) + "; ";
    return texts;
  }

  // Opens the case's dialog or box through the editor; `answer` gets it.
  void OpenModal(Modal modal) {
    switch (modal) {
      case Modal::Open: form->MOpen->trigger(); break;
      case Modal::Save: form->MSave->trigger(); break;
      case Modal::Colour: form->SBColor->Click(); break;
      case Modal::ErrorBox:
        TApplication::SetErrorPresenter({});  // the real box
        TApplication::Instance()->HandleException(QStringLiteral("A failure"));
        break;
    }
  }
};

TEST_P(ModalPressTest, PressesInTheWindowBeneathRunNothing) {
  const ModalCase& c = GetParam();
  const QString before = WindowState();
  const std::vector<Pressed> controls = Controls();
  QStringList unexpected;  // dialogs that a press opened over the case's
  bool answered = false;
  AnswerNextDialog([&](QWidget* dialog) {
    EXPECT_STREQ(dialog->metaObject()->className(), c.dialogClass);
    // A command that ran would open its dialog inside this one: it is
    // recorded and closed, so that the test goes on.
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || modal == dialog) return;
      unexpected << QString::fromLatin1(modal->metaObject()->className());
      if (auto* other = qobject_cast<QDialog*>(modal)) other->reject();
    });
    guard.start(5);
    for (const Pressed& p : controls) {
      ASSERT_NE(p.control, nullptr) << p.name.toStdString();
      QAccessibleActionInterface* actions = p.control->actionInterface();
      ASSERT_NE(actions, nullptr) << p.name.toStdString();
      ASSERT_FALSE(actions->actionNames().isEmpty()) << p.name.toStdString();
      for (const QString& action : actions->actionNames()) {
        actions->doAction(action);
        if (p.animated) {
          ASSERT_TRUE(QTest::qWaitFor([&] { return !p.animated->isDown(); }, 10000));
        }
        Settle();
        EXPECT_EQ(WindowState().toStdString(), before.toStdString())
            << p.name.toStdString() << ": " << action.toStdString();
      }
    }
    EXPECT_EQ(unexpected.join(' ').toStdString(), "") << "opened inside the " << c.label;
    EXPECT_EQ(QApplication::activeModalWidget(), dialog);
    // The fields beneath keep their text, whatever is asked of them.
    for (TEdit* edit : {form->Edit1, form->Edit2, form->Edit3, form->Edit4}) {
      QAccessibleInterface* field = QAccessible::queryAccessibleInterface(edit);
      ASSERT_NE(field->editableTextInterface(), nullptr) << edit->accessibleName().toStdString();
      for (const TextChange& change : TextChanges()) {
        change.change(field);
        Settle();
        EXPECT_EQ(WindowState().toStdString(), before.toStdString())
            << edit->accessibleName().toStdString() << ": " << change.name;
      }
    }
    // A field of the dialog's own still takes them.
    TEdit ownField(dialog);
    EXPECT_EQ(ChangedTexts(&ownField).toStdString(), ChangedTextsWanted().toStdString());
    // A menu of the dialog's own still takes its presses.
    QMenu own(dialog);
    bool ownRan = false;
    QObject::connect(own.addAction("Entry"), &QAction::triggered, [&] { ownRan = true; });
    own.popup(dialog->mapToGlobal(QPoint(10, 10)));
    QAccessible::queryAccessibleInterface(own.actions().first())
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(QTest::qWaitFor([&] { return ownRan; }, 10000)) << "the dialog's own menu refused the press";
    answered = true;
    static_cast<QDialog*>(dialog)->reject();
  });
  OpenModal(c.modal);
  ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 30000)) << "no " << c.label << " opened";
  Settle();
  // Nothing was left to run once the dialog had closed.
  EXPECT_EQ(WindowState().toStdString(), before.toStdString());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

  // With the dialog gone, a press runs again, and a field takes changes.
  QAccessible::queryAccessibleInterface(form->SBPen)
      ->actionInterface()
      ->doAction(QAccessibleActionInterface::pressAction());
  Settle();
  EXPECT_TRUE(form->SBPen->Down());
  EXPECT_EQ(ChangedTexts(form->Edit2).toStdString(), ChangedTextsWanted().toStdString());
}

INSTANTIATE_TEST_SUITE_P(Table, ModalPressTest,
                         ::testing::Values(ModalCase{"Open dialog", Modal::Open, "QFileDialog"},
                                           ModalCase{"Save dialog", Modal::Save, "QFileDialog"},
                                           ModalCase{"colour dialog", Modal::Colour, "QColorDialog"},
                                           ModalCase{"error box", Modal::ErrorBox, "QMessageBox"}),
                         [](const ::testing::TestParamInfo<ModalCase>& info) {
                           switch (info.param.modal) {
                             case Modal::Open: return std::string("Open");
                             case Modal::Save: return std::string("Save");
                             case Modal::Colour: return std::string("Colour");
                             case Modal::ErrorBox: return std::string("ErrorBox");
                           }
                           return std::string();
                         });

}  // namespace
