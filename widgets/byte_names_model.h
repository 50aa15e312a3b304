// The file dialogs' list with every entry of its folder. Qt's file model
// reads names as UTF-8 and looks each one up by that text; a name that is
// not valid UTF-8 ("caf\xe9.bmp") is then not found, and Qt leaves it out.
// This model shows Qt's list and, after it, those left-out entries of the
// folder shown, each named as the messages name it ("caf\xE9.bmp") and
// keeping its bytes.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QIdentityProxyModel>
#include <QPersistentModelIndex>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QFileSystemModel;

class ByteNamesModel final : public QIdentityProxyModel {
 public:
  // The role of an entry's full path as bytes, for every row that is a file
  // or folder (Qt's rows too).
  static constexpr int PathBytesRole = Qt::UserRole + 0x4242;

  // shownName gives the text a name's bytes are shown as.
  explicit ByteNamesModel(std::function<QString(const QByteArray&)> shownName, QObject* parent = nullptr);

  // Reads the folder's entries again: those Qt's model leaves out are shown
  // under it, as far as they match patterns (none: every one). The folder is
  // Qt's text for it, which Qt could only show because it is valid UTF-8.
  // Read again, a folder keeps the rows of the entries still in it, and the
  // views their current and selected rows among them.
  void ShowFolder(const QString& folder, const QStringList& patterns);
  // Whether index is a row of an entry added here; folder tells whether
  // that entry is a folder.
  bool IsAdded(const QModelIndex& index, bool* folder = nullptr) const;
  // The added entry shown as name in the folder shown, if any.
  QModelIndex AddedNamed(const QString& name) const;

  void setSourceModel(QAbstractItemModel* source) override;
  QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  QModelIndex sibling(int row, int column, const QModelIndex& index) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QMap<int, QVariant> itemData(const QModelIndex& index) const override;
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
  // Searches the added rows too, as an item model does (Qt's proxy asks its
  // source alone).
  QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits = 1,
                        Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith | Qt::MatchWrap)) const override;

 private:
  struct Entry {
    QByteArray Bytes;  // the own name
    QString Shown;
    bool Folder = false;
    qint64 Size = 0;
    QDateTime Changed;
  };
  QFileSystemModel* Files() const;
  const Entry* AddedEntry(const QModelIndex& index) const;
  QModelIndex FolderRow() const;                     // the folder shown, as a row of this model
  bool HoldsAdded(const QModelIndex& parent) const;  // parent is the folder shown, with added rows
  // The entries of the folder shown that Qt's model leaves out.
  std::vector<std::unique_ptr<Entry>> ReadAdded(const QStringList& patterns) const;
  std::function<bool(const Entry&, const Entry&)> Order() const;  // whether one comes before the other
  void Reorder();
  void Clear();
  QList<QPersistentModelIndex> FromSource(const QList<QPersistentModelIndex>& sourceParents) const;
  void SourceLayoutAboutToChange(const QList<QPersistentModelIndex>& sourceParents, LayoutChangeHint hint);
  void SourceLayoutChanged(const QList<QPersistentModelIndex>& sourceParents, LayoutChangeHint hint);

  std::function<QString(const QByteArray&)> shownName_;
  QPersistentModelIndex folder_;  // in Qt's model
  QByteArray folderBytes_;
  // Each entry keeps its place in memory: a row's index points at it.
  std::vector<std::unique_ptr<Entry>> added_;
  // Qt's rows held by the views while its model orders them anew, and
  // where each is in that model.
  QModelIndexList movingRows_;
  QList<QPersistentModelIndex> movingSources_;
  int sortColumn_ = 0;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};
