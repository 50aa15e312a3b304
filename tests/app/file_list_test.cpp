// The file dialogs' list in the desktop's locale: names come first in the
// detail view, at any size of the dialog, and every entry of the folder is
// listed, also one whose name is not UTF-8, which is then opened or saved
// under exactly its bytes. Read as assistive technology reads the list.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTreeView>
#include <algorithm>
#include <optional>

#include "formats/bmp_codec.h"
#include "tests/support/byte_files.h"
#include "tests/support/own_process.h"
#include "tests/support/window_fixture.h"

namespace {

// A folder of the test's own, emptied of names that Qt could not remove.
class ByteNamedFolder {
 public:
  ~ByteNamedFolder() { byte_files::Empty(Bytes()); }
  bool IsValid() const { return folder_.isValid(); }
  QString Path() const { return folder_.path(); }
  QByteArray Bytes() const { return QFile::encodeName(folder_.path()) + '/'; }

 private:
  QTemporaryDir folder_;
};

QByteArray OneColourBitmap(TColor colour) {
  TBitmap bitmap;
  bitmap.SetSize(3, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) bitmap.SetPixel(x, y, colour);
  }
  return WriteBmp(bitmap);
}

// A Name cell of the detail view as assistive technology reads it.
struct NameCell {
  QString Name;
  QRect Extent;  // on the screen
};

QList<NameCell> NameCells(QTreeView* view) {
  QList<NameCell> cells;
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
  QAccessibleTableInterface* table = list ? list->tableInterface() : nullptr;
  if (!table) return cells;
  for (int row = 0; row < table->rowCount(); ++row) {
    if (QAccessibleInterface* cell = table->cellAt(row, 0))
      cells << NameCell{cell->text(QAccessible::Name), cell->rect()};
  }
  return cells;
}

// Why the cell of `name` does not show it whole in the view (empty when it
// does): it is missing, narrower than the name and its icon need, or not
// all inside the view.
QString NotWhole(QTreeView* view, const QString& name) {
  const QModelIndexList found =
      view->model()->match(view->model()->index(0, 0, view->rootIndex()), Qt::DisplayRole, name, 1, Qt::MatchExactly);
  for (const NameCell& cell : NameCells(view)) {
    if (cell.Name != name) continue;
    if (found.isEmpty()) return QStringLiteral("no row of the model shows it");
    const int needed = view->sizeHintForIndex(found.first()).width();
    const QRect shown(view->viewport()->mapToGlobal(QPoint(0, 0)), view->viewport()->size());
    if (cell.Extent.width() < needed)
      return QStringLiteral("%1 px wide, needs %2").arg(cell.Extent.width()).arg(needed);
    if (cell.Extent.left() < shown.left() || cell.Extent.right() > shown.right()) {
      return QStringLiteral("reaches past the view");
    }
    return {};
  }
  return QStringLiteral("not listed");
}

// Checks at three widths of the list that it shows each of names
// whole, then picks `picked`: with a double click, or a click (which shows
// it in the preview) and Return.
void CheckAndPick(QFileDialog* dialog, const QStringList& names, const QString& picked, bool doubleClick) {
  auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));  // takes the pointer's presses
  const auto allWhole = [&] {
    QCoreApplication::sendPostedEvents();  // what the change has set going, the columns' sizing among it
    (void)QTest::qWaitFor(                 // the list loads, then its columns are sized: checked below
        [&] {
          return std::all_of(names.begin(), names.end(),
                             [&](const QString& name) { return NotWhole(view, name).isEmpty(); });
        },
        10000);
    for (const QString& name : names) EXPECT_EQ(NotWhole(view, name).toStdString(), "") << name.toStdString();
  };
  {
    SCOPED_TRACE("as it opens");
    allWhole();
  }
  // Then with the list only a little wider than the longest name needs:
  // the dialog resized so, and where it cannot be that narrow the side
  // bar's divider dragged as far as the rest. Then wide.
  const QModelIndexList longest =
      view->model()->match(view->model()->index(0, 0, view->rootIndex()), Qt::DisplayRole, names.first(), 1);
  ASSERT_EQ(longest.size(), 1);
  const int wanted = view->sizeHintForIndex(longest.first()).width() + 8;
  auto* divider = dialog->findChild<QSplitter*>(QStringLiteral("splitter"));
  ASSERT_TRUE(divider && divider->count() == 2);
  for (const bool narrow : {true, false}) {
    SCOPED_TRACE(narrow ? "narrow" : "wide");
    const QSize size(narrow ? dialog->width() + wanted - view->viewport()->width() : 1000, narrow ? 380 : 500);
    dialog->resize(size);
    // A window system resizes in its own time.
    (void)QTest::qWaitFor([&] { return dialog->width() == size.width(); }, 5000);
    if (narrow) {
      const int excess = view->viewport()->width() - wanted;
      const QList<int> parts = divider->sizes();
      divider->setSizes({parts[0] + excess, parts[1] - excess});
      ASSERT_EQ(view->viewport()->width(), wanted) << "the list did not become so narrow";
    }
    allWhole();
  }
  const QModelIndexList row =
      view->model()->match(view->model()->index(0, 0, view->rootIndex()), Qt::DisplayRole, picked, 1);
  ASSERT_EQ(row.size(), 1);
  const QPoint at = view->visualRect(row.first()).center();
  if (doubleClick) {
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  } else {
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // The pick is previewed, found by its bytes.
    auto* preview = dialog->findChild<QLabel*>(QStringLiteral("picturePreview"));
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(preview->pixmap().isNull()) << preview->text().toStdString();
    // As on a slow machine or folder: the folder is read again, and Qt's
    // model orders its rows anew, after the click. Return takes the pick.
    auto* files = dialog->findChild<QFileSystemModel*>();
    ASSERT_NE(files, nullptr);
    emit files->directoryLoaded(dialog->directory().absolutePath());
    const int column = view->header()->sortIndicatorSection();
    const Qt::SortOrder order = view->header()->sortIndicatorOrder();
    files->sort(column, order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder);
    files->sort(column, order);
    QTest::keyClick(view, Qt::Key_Return);
  }
}

// In the locale the parent test gives: both dialogs list a 35-character name
// whole, and the names that are not UTF-8, at three sizes; Save then writes
// the one picked with Return, Open opens the one picked with a double click,
// and then the one whose shown name is typed.
TEST_F(WindowTest, DISABLED_FileListShowsEveryNameWhole) {
  const ByteNamedFolder folder;
  ASSERT_TRUE(folder.IsValid());
  const QByteArray base = folder.Bytes();
  const QString longName = QStringLiteral("holiday-by-the-sea-in-august-01.bmp");
  ASSERT_EQ(longName.size(), 35);
  ASSERT_TRUE(byte_files::Write(base + longName.toUtf8(), OneColourBitmap(RGB(0, 0, 255))));
  // Two names that read alike as Qt's text, and differ as bytes.
  const QByteArray opened = "caf\xe9-\xff.bmp", saved = "caf\xe8-\xfe.bmp";
  const QByteArray green = OneColourBitmap(RGB(0, 255, 0)), red = OneColourBitmap(RGB(255, 0, 0));
  ASSERT_TRUE(byte_files::Write(base + opened, green));
  ASSERT_TRUE(byte_files::Write(base + saved, red));
  const QStringList names = {longName, QStringLiteral("caf\\xE9-\\xFF.bmp"), QStringLiteral("caf\\xE8-\\xFE.bmp")};
  form->OpenPictureDialog1->StartInFolderOf(folder.Path() + '/' + longName);

  for (QAction* command : {form->MSave, form->MOpen}) {
    SCOPED_TRACE(command->text().toStdString());
    const bool open = command == form->MOpen;
    AnswerNextDialog([&](QWidget* widget) {
      auto* dialog = qobject_cast<QFileDialog*>(widget);
      ASSERT_NE(dialog, nullptr);
      CheckAndPick(dialog, names, open ? names[1] : names[2], open);
      if (dialog->isVisible()) dialog->reject();
    });
    command->trigger();
    Settle();
  }
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  // Save wrote the picture over exactly the file picked, and nothing else.
  EXPECT_NE(byte_files::Read(base + saved), red);
  EXPECT_EQ(byte_files::Read(base + saved).left(2), "BM");
  EXPECT_EQ(byte_files::Read(base + opened), green);
  EXPECT_EQ(byte_files::Contents(base).size(), 3);
  // Open took exactly the file picked.
  EXPECT_EQ(Picture().Width(), 3);
  EXPECT_EQ(Pixel(0, 0), RGB(0, 255, 0));

  // A name typed as the list shows it opens that entry: the one Save wrote.
  AnswerNextDialog([&](QWidget* widget) {
    auto* dialog = qobject_cast<QFileDialog*>(widget);
    ASSERT_NE(dialog, nullptr);
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    QCoreApplication::sendPostedEvents();  // the list's own answers to being shown come first
    // Set whole: key by key, each prefix would be completed, on Wayland
    // into an unfocused field.
    field->setText(names[2]);
    ASSERT_EQ(field->text(), names[2]);
    QTest::keyClick(field, Qt::Key_Return);
    if (dialog->isVisible()) dialog->reject();
  });
  form->MOpen->trigger();
  Settle();
  EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  EXPECT_EQ(Picture().Width(), 722);
}

struct ListLocale {
  const char* label;
  const char* locale;
};

class FileListLocaleTest : public ::testing::TestWithParam<ListLocale> {};

TEST_P(FileListLocaleTest, NamesComeFirstAndEveryNameIsListed) {
  QTemporaryDir locales;
  const std::optional<QProcessEnvironment> environment = LocaleEnvironment(GetParam().locale, locales);
  if (!environment) {
    GTEST_SKIP() << "the system has no " << GetParam().locale << " locale, and localedef cannot make one";
  }
  const QString output = RunInOwnProcess("WindowTest.DISABLED_FileListShowsEveryNameWhole", *environment);
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, FileListLocaleTest,
                         ::testing::Values(ListLocale{"Russian", "ru_RU.UTF-8"}, ListLocale{"C", "C.UTF-8"}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
