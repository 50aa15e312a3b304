// The file list's added entries, those whose names Qt's file model leaves
// out: the entry picked in the list stays picked, on its row, whatever the
// folder's listing does meanwhile (read again, sorted anew, entries coming
// and going), as a slow folder does between a click and Return.
#include <gtest/gtest.h>

#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <unistd.h>

#include "tests/support/byte_files.h"
#include "widgets/byte_names_model.h"

namespace {

// The bytes that are not ASCII as "\xE9", as the messages name them.
QString Escaped(const QByteArray& name) {
  QString shown;
  for (const char byte : name) {
    const auto value = static_cast<unsigned char>(byte);
    shown += value < 0x80 ? QString(QLatin1Char(byte)) : QStringLiteral("\\x") + QString::number(value, 16).toUpper();
  }
  return shown;
}

class AddedPick : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    for (const QByteArray name : {"a.bmp", "caf\xe9.bmp", "x\xff.bmp", "y\xfe.bmp"}) Write(name);
    files.setRootPath(folder.path());
    names.setSourceModel(&files);
    WaitForQtRows(1);
    names.ShowFolder(folder.path(), {});
    ASSERT_EQ(Listed(), (QStringList{"a.bmp", "caf\\xE9.bmp", "x\\xFF.bmp", "y\\xFE.bmp"}));
    const QModelIndex picked = names.AddedNamed(QStringLiteral("x\\xFF.bmp"));
    ASSERT_TRUE(picked.isValid());
    selection.setCurrentIndex(picked, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  void TearDown() override { byte_files::Empty(Bytes() + '/'); }

  QByteArray Bytes() const { return QFile::encodeName(folder.path()); }
  void Write(const QByteArray& name) const { ASSERT_TRUE(byte_files::Write(Bytes() + '/' + name, "BM")); }
  QModelIndex Folder() const { return names.mapFromSource(files.index(folder.path())); }
  // Qt's model reads the folder in a thread of its own.
  void WaitForQtRows(int rows) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return files.rowCount(files.index(folder.path())) == rows; }, 10000));
  }
  // The names of the folder's rows, in the list's order.
  QStringList Listed() const {
    QStringList listed;
    for (int row = 0; row < names.rowCount(Folder()); ++row) listed << names.index(row, 0, Folder()).data().toString();
    return listed;
  }

  QTemporaryDir folder;
  QFileSystemModel files;
  ByteNamesModel names{Escaped};
  QItemSelectionModel selection{&names};
};

struct Change {
  const char* label;
  std::function<void(AddedPick&)> make;
  QStringList listed;  // afterwards
};

void PrintTo(const Change& change, std::ostream* out) { *out << change.label; }

class AddedPickKept : public AddedPick, public ::testing::WithParamInterface<Change> {};

TEST_P(AddedPickKept, ThroughAChangeOfTheListing) {
  GetParam().make(*this);
  EXPECT_EQ(Listed(), GetParam().listed);
  const QModelIndex current = selection.currentIndex();
  ASSERT_TRUE(current.isValid()) << "the pick was lost";
  EXPECT_EQ(current.data(ByteNamesModel::PathBytesRole).toByteArray(), Bytes() + "/x\xff.bmp");
  EXPECT_EQ(current.data().toString(), QStringLiteral("x\\xFF.bmp"));
  EXPECT_TRUE(names.IsAdded(current));
  EXPECT_EQ(selection.selectedRows(), QModelIndexList{current});
}

const QStringList kAsBefore = {"a.bmp", "caf\\xE9.bmp", "x\\xFF.bmp", "y\\xFE.bmp"};

INSTANTIATE_TEST_SUITE_P(
    Table, AddedPickKept,
    ::testing::Values(Change{"ReadAgain", [](AddedPick& t) { t.names.ShowFolder(t.folder.path(), {}); }, kAsBefore},
                      Change{"ReadAgainByPatterns",
                             [](AddedPick& t) { t.names.ShowFolder(t.folder.path(), {QStringLiteral("*.BMP")}); },
                             kAsBefore},
                      // Qt's model orders its rows again as it reads a folder; it is made
                      // to here by a sort to the other side and back.
                      Change{"QtRowsSortedAgain",
                             [](AddedPick& t) {
                               t.files.sort(0, Qt::DescendingOrder);
                               t.files.sort(0, Qt::AscendingOrder);
                             },
                             kAsBefore},
                      Change{"ListSortedDown",
                             [](AddedPick& t) { t.names.sort(0, Qt::DescendingOrder); },
                             {"a.bmp", "y\\xFE.bmp", "x\\xFF.bmp", "caf\\xE9.bmp"}},
                      Change{"QtRowAppears",
                             [](AddedPick& t) {
                               t.Write("b.bmp");
                               t.WaitForQtRows(2);
                               t.names.ShowFolder(t.folder.path(), {});
                             },
                             {"a.bmp", "b.bmp", "caf\\xE9.bmp", "x\\xFF.bmp", "y\\xFE.bmp"}},
                      Change{"AddedEntriesComeAndGo",
                             [](AddedPick& t) {
                               t.Write("b\xe9.bmp");
                               ASSERT_EQ(::unlink(t.Bytes() + "/caf\xe9.bmp"), 0);
                               t.names.ShowFolder(t.folder.path(), {});
                             },
                             {"a.bmp", "b\\xE9.bmp", "x\\xFF.bmp", "y\\xFE.bmp"}},
                      Change{"PatternsLeaveOthersOut",
                             [](AddedPick& t) { t.names.ShowFolder(t.folder.path(), {QStringLiteral("x*")}); },
                             {"a.bmp", "x\\xFF.bmp"}}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
