/*
 * Appends rows to a folder of Qt's file model for the entries whose names do not survive the trip
 * to text and back, and passes everything else through to that model. ShowFolder picks the folder,
 * reads it from disk and brings the added rows up to date. The view functions then first ask
 * whether an index points at an added entry, and hand it to the base class if not. In the folder
 * shown, Qt's rows come first and the added ones follow, so an added row's number is Qt's row
 * count plus its place in added_.
 */
#include "widgets/byte_names_model.h"

#include <QCollator>
#include <QFile>
#include <QFileSystemModel>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "widgets/file_icons.h"

namespace {
// The columns of Qt's file model.
enum Column { NameColumn, SizeColumn, TypeColumn, ChangedColumn };

// Qt's text for the name gives the bytes back only when they are UTF-8.
bool QtFindsName(const QByteArray& name) { return QFile::encodeName(QFile::decodeName(name)) == name; }
}  // namespace

ByteNamesModel::ByteNamesModel(std::function<QString(const QByteArray&)> shownName, QObject* parent)
    : QIdentityProxyModel(parent), shownName_(std::move(shownName)) {
  // A new or reset model of Qt's: the added rows go with the old one.
  connect(this, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
    // No row removal is announced here: the reset already makes every index of the views invalid.
    added_.clear();
    folder_ = QPersistentModelIndex();
  });
}

QFileSystemModel* ByteNamesModel::Files() const { return qobject_cast<QFileSystemModel*>(sourceModel()); }

// Takes the added rows away and forgets the folder. The removal can be announced only while the
// folder still has a row to serve as parent. With 5 rows of Qt's and 2 added ones, rows 5 to 6 are
// removed.
void ByteNamesModel::Clear() {
  const QModelIndex folder = FolderRow();
  if (!added_.empty() && folder.isValid()) {
    const int first = QIdentityProxyModel::rowCount(folder);
    beginRemoveRows(folder, first, first + static_cast<int>(added_.size()) - 1);
    added_.clear();
    endRemoveRows();
  }
  added_.clear();
  folder_ = QPersistentModelIndex();
  folderBytes_.clear();
}

void ByteNamesModel::setSourceModel(QAbstractItemModel* source) {
  QIdentityProxyModel::setSourceModel(source);
  if (!source) return;
  // Qt's proxy carries its persistent indexes over a new order of its
  // source's rows through the source, where an added row has none: the
  // views' current and selected added entry would be dropped each time Qt's
  // model sorts its rows anew, as it does while a folder is being read.
  disconnect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, nullptr);
  disconnect(source, &QAbstractItemModel::layoutChanged, this, nullptr);
  connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, &ByteNamesModel::SourceLayoutAboutToChange);
  connect(source, &QAbstractItemModel::layoutChanged, this, &ByteNamesModel::SourceLayoutChanged);
}

QList<QPersistentModelIndex> ByteNamesModel::FromSource(const QList<QPersistentModelIndex>& sourceParents) const {
  QList<QPersistentModelIndex> parents;
  for (const QPersistentModelIndex& parent : sourceParents) {
    // An invalid parent stands for the top level and is passed on as one. An empty list stays
    // empty, which tells the views that the whole model may change.
    parents << (parent.isValid() ? QPersistentModelIndex(mapFromSource(parent)) : QPersistentModelIndex());
  }
  return parents;
}

void ByteNamesModel::SourceLayoutAboutToChange(const QList<QPersistentModelIndex>& sourceParents,
                                               LayoutChangeHint hint) {
  // The signal goes out before the indexes are collected, because views may create the persistent
  // indexes they want kept while answering it.
  emit layoutAboutToBeChanged(FromSource(sourceParents), hint);
  movingRows_.clear();
  movingSources_.clear();
  for (const QModelIndex& index : persistentIndexList()) {
    // An added row keeps its place: a new order leaves the number of Qt's
    // rows before it as it was.
    if (AddedEntry(index)) continue;
    movingRows_ << index;
    // The source index is persistent so that Qt's model moves it along while sorting. The index in
    // movingRows_ is a plain one and keeps the old position, which changePersistentIndex needs to
    // find what to replace.
    movingSources_ << QPersistentModelIndex(mapToSource(index));
  }
}

void ByteNamesModel::SourceLayoutChanged(const QList<QPersistentModelIndex>& sourceParents, LayoutChangeHint hint) {
  for (qsizetype i = 0; i < movingRows_.size(); ++i) {
    // A source row that has gone meanwhile maps to an invalid index, so the view's index becomes
    // invalid too. All of this must be done before layoutChanged lets the views use their indexes
    // again.
    changePersistentIndex(movingRows_[i], mapFromSource(movingSources_[i]));
  }
  movingRows_.clear();
  movingSources_.clear();
  emit layoutChanged(FromSource(sourceParents), hint);
}

std::vector<std::unique_ptr<ByteNamesModel::Entry>> ByteNamesModel::ReadAdded(const QStringList& patterns) const {
  std::vector<QRegularExpression> matchers;
  for (const QString& pattern : patterns) {
    matchers.emplace_back(QRegularExpression::wildcardToRegularExpression(pattern),
                          QRegularExpression::CaseInsensitiveOption);
  }
  std::vector<std::unique_ptr<Entry>> found;
  DIR* listing = ::opendir(folderBytes_.constData());
  // A folder that cannot be opened gives an empty list, and ShowFolder then removes the rows it
  // had added for it.
  if (!listing) return found;
  while (const dirent* item = ::readdir(listing)) {
    const QByteArray name(item->d_name);
    // Hidden entries stay hidden, as Qt's list keeps them.
    if (name.startsWith('.') || QtFindsName(name)) continue;
    struct stat status {};
    // Without flags the call follows symbolic links: a link to a folder counts as a folder, and a
    // link whose target is gone fails here and is left out.
    if (::fstatat(::dirfd(listing), item->d_name, &status, 0) != 0) continue;
    auto entry = std::make_unique<Entry>();
    entry->Bytes = name;
    // Latin-1 gives every byte a character of its own, so the fallback text loses nothing of the
    // name.
    entry->Shown = shownName_ ? shownName_(name) : QString::fromLatin1(name);
    entry->Folder = S_ISDIR(status.st_mode);
    entry->Size = status.st_size;
    entry->Changed =
        QDateTime::fromMSecsSinceEpoch(qint64{status.st_mtim.tv_sec} * 1000 + status.st_mtim.tv_nsec / 1000000);
    // Folders pass whatever the patterns are. Files are matched by their shown text, not their
    // bytes, and without regard to case: "*.bmp" accepts "caf\xE9.BMP".
    const bool matches = entry->Folder || matchers.empty() ||
                         std::any_of(matchers.begin(), matchers.end(), [&](const QRegularExpression& matcher) {
                           return matcher.match(entry->Shown).hasMatch();
                         });
    if (matches) found.push_back(std::move(entry));
  }
  ::closedir(listing);
  return found;
}

void ByteNamesModel::ShowFolder(const QString& folder, const QStringList& patterns) {
  QFileSystemModel* files = Files();
  const QModelIndex source = files ? files->index(folder) : QModelIndex();
  // Another folder, or one Qt's model does not know, drops the old rows first. The same folder
  // goes on to the comparison below with its rows in place.
  if (!source.isValid() || folder_ != source) {
    Clear();
    if (!source.isValid()) return;
    folder_ = source;
    folderBytes_ = QFile::encodeName(folder);
  }
  // The same folder read again keeps the rows of the entries still there,
  // and with them the entry picked in the list: only what changed is told.
  std::vector<std::unique_ptr<Entry>> found = ReadAdded(patterns);
  // Maps names to the entries just read, which found owns. The loop below takes out each name that
  // already has a row, so what remains afterwards is new.
  QHash<QByteArray, Entry*> byName;
  for (const auto& entry : found) byName.insert(entry->Bytes, entry.get());
  const QModelIndex parent = FolderRow();
  const int own = QIdentityProxyModel::rowCount(parent);
  // Runs from the last row to the first, so that erasing one does not shift those still to be
  // visited.
  for (int i = static_cast<int>(added_.size()) - 1; i >= 0; --i) {
    Entry& entry = *added_[static_cast<std::size_t>(i)];
    Entry* now = byName.take(entry.Bytes);
    if (!now) {
      beginRemoveRows(parent, own + i, own + i);
      added_.erase(added_.begin() + i);
      endRemoveRows();
      continue;
    }
    // The new values are copied into the existing entry instead of replacing it, because the
    // indexes of its row hold its address.
    if (entry.Shown != now->Shown || entry.Folder != now->Folder || entry.Size != now->Size ||
        entry.Changed != now->Changed) {
      entry.Shown = now->Shown;
      entry.Folder = now->Folder;
      entry.Size = now->Size;
      entry.Changed = now->Changed;
      emit dataChanged(createIndex(own + i, 0, &entry), createIndex(own + i, columnCount(parent) - 1, &entry));
    }
  }
  std::vector<std::unique_ptr<Entry>> fresh;
  for (auto& entry : found) {
    if (byName.contains(entry->Bytes)) fresh.push_back(std::move(entry));
  }
  if (!fresh.empty()) {
    // Sorting the new rows before they are inserted means that on the first reading of a folder
    // Reorder finds them in order and has nothing to move.
    std::stable_sort(fresh.begin(), fresh.end(),
                     [order = Order()](const auto& a, const auto& b) { return order(*a, *b); });
    const int first = own + static_cast<int>(added_.size());
    beginInsertRows(parent, first, first + static_cast<int>(fresh.size()) - 1);
    for (auto& entry : fresh) added_.push_back(std::move(entry));
    endInsertRows();
  }
  // Needed even when nothing was inserted: a kept entry whose size or date changed may now belong
  // elsewhere.
  Reorder();
}

bool ByteNamesModel::IsAdded(const QModelIndex& index, bool* folder) const {
  const Entry* entry = AddedEntry(index);
  if (folder) *folder = entry && entry->Folder;
  return entry != nullptr;
}

// Compares the shown text, not the bytes. If several entries are shown alike, the first row wins.
QModelIndex ByteNamesModel::AddedNamed(const QString& name) const {
  for (std::size_t i = 0; i < added_.size(); ++i) {
    if (added_[i]->Shown == name) {
      return createIndex(QIdentityProxyModel::rowCount(FolderRow()) + static_cast<int>(i), NameColumn, added_[i].get());
    }
  }
  return {};
}

// Looks the index's pointer up among the living entries instead of casting it, since the rows of
// Qt's model carry pointers of another kind. The pointer is never followed unless it is found.
const ByteNamesModel::Entry* ByteNamesModel::AddedEntry(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this) return nullptr;
  for (const auto& entry : added_) {
    if (entry.get() == index.internalPointer()) return entry.get();
  }
  return nullptr;
}

// Mapped anew at each call, because the folder's row may move or vanish in Qt's model. Once it has
// vanished, the result is invalid.
QModelIndex ByteNamesModel::FolderRow() const {
  return folder_.isValid() ? QIdentityProxyModel::mapFromSource(folder_) : QModelIndex();
}

bool ByteNamesModel::HoldsAdded(const QModelIndex& parent) const {
  return !added_.empty() && folder_.isValid() && parent.isValid() && parent == FolderRow();
}

// Callers get an invalid index for an added row, which has no counterpart in Qt's model. Base
// class functions that go through the source therefore cannot serve such rows and are overridden
// here.
QModelIndex ByteNamesModel::mapToSource(const QModelIndex& proxyIndex) const {
  if (AddedEntry(proxyIndex)) return {};
  return QIdentityProxyModel::mapToSource(proxyIndex);
}

QModelIndex ByteNamesModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column < 0 || column >= columnCount(parent) || AddedEntry(parent)) return {};
  if (HoldsAdded(parent)) {
    const int own = QIdentityProxyModel::rowCount(parent);
    // With 5 rows of Qt's and 2 added ones, row 6 is added_[1] and row 7 gives an invalid index.
    // The entry's address goes into the index, and AddedEntry recognises the row by it.
    if (row >= own) {
      const auto at = static_cast<std::size_t>(row - own);
      return at < added_.size() ? createIndex(row, column, added_[at].get()) : QModelIndex();
    }
  }
  return QIdentityProxyModel::index(row, column, parent);
}

QModelIndex ByteNamesModel::parent(const QModelIndex& child) const {
  if (AddedEntry(child)) return FolderRow();
  return QIdentityProxyModel::parent(child);
}

// Goes through parent() and index() of this model, so that a step from one of Qt's rows to an
// added one, or back, works.
QModelIndex ByteNamesModel::sibling(int row, int column, const QModelIndex& index) const {
  if (!index.isValid()) return {};
  if (row == index.row() && column == index.column()) return index;
  return this->index(row, column, parent(index));
}

int ByteNamesModel::rowCount(const QModelIndex& parent) const {
  if (AddedEntry(parent)) return 0;
  const int own = QIdentityProxyModel::rowCount(parent);
  return HoldsAdded(parent) ? own + static_cast<int>(added_.size()) : own;
}

bool ByteNamesModel::hasChildren(const QModelIndex& parent) const {
  if (AddedEntry(parent)) return false;
  // A folder that holds nothing but added entries still counts as having children.
  return QIdentityProxyModel::hasChildren(parent) || HoldsAdded(parent);
}

bool ByteNamesModel::canFetchMore(const QModelIndex& parent) const {
  return !AddedEntry(parent) && QIdentityProxyModel::canFetchMore(parent);
}

void ByteNamesModel::fetchMore(const QModelIndex& parent) {
  if (!AddedEntry(parent)) QIdentityProxyModel::fetchMore(parent);
}

QVariant ByteNamesModel::data(const QModelIndex& index, int role) const {
  const Entry* entry = AddedEntry(index);
  if (!entry) {
    if (role != PathBytesRole) return QIdentityProxyModel::data(index, role);
    // Qt's rows have names that convert back exactly, so their path as text yields the right
    // bytes. A row without a path gives an empty value.
    const QString path = QIdentityProxyModel::data(index, QFileSystemModel::FilePathRole).toString();
    return path.isEmpty() ? QVariant() : QVariant(QFile::encodeName(path));
  }
  switch (role) {
    // The separator is left out when the folder already ends in one, as "/" does; otherwise the
    // path would begin with "//".
    case PathBytesRole: return QByteArray(folderBytes_ + (folderBytes_.endsWith('/') ? "" : "/") + entry->Bytes);
    case QFileSystemModel::FileNameRole: return entry->Shown;
    case QFileSystemModel::FilePathRole:  // as the name field shows it once picked
      // This path is text for display. Where the shown name differs from the bytes it does not
      // lead to the file; PathBytesRole does.
      return QFile::decodeName(folderBytes_) + (folderBytes_.endsWith('/') ? "" : "/") + entry->Shown;
    case Qt::DecorationRole:
      return index.column() == NameColumn ? QVariant(FileIcons().IconOfName(entry->Shown, entry->Folder)) : QVariant();
    case Qt::TextAlignmentRole:
      return index.column() == SizeColumn ? QVariant(Qt::AlignTrailing | Qt::AlignVCenter) : QVariant();
    case Qt::DisplayRole:
    case Qt::EditRole: break;
    default: return {};
  }
  switch (index.column()) {
    case NameColumn: return entry->Shown;
    case SizeColumn: return entry->Folder ? QString() : QLocale::system().formattedDataSize(entry->Size);
    case TypeColumn: return FileIcons().TypeOfName(entry->Shown, entry->Folder);
    case ChangedColumn: return QLocale::system().toString(entry->Changed, QLocale::ShortFormat);
    default: return {};
  }
}

Qt::ItemFlags ByteNamesModel::flags(const QModelIndex& index) const {
  // Added rows cannot be edited or dragged. Even an added folder has no children in this model, in
  // line with rowCount and hasChildren.
  if (AddedEntry(index)) return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
  return QIdentityProxyModel::flags(index);
}

QMap<int, QVariant> ByteNamesModel::itemData(const QModelIndex& index) const {
  if (!AddedEntry(index)) return QIdentityProxyModel::itemData(index);
  QMap<int, QVariant> roles;
  for (int role : {Qt::DisplayRole, Qt::DecorationRole}) roles.insert(role, data(index, role));
  return roles;
}

QModelIndexList ByteNamesModel::match(const QModelIndex& start, int role, const QVariant& value, int hits,
                                      Qt::MatchFlags flags) const {
  return QAbstractItemModel::match(start, role, value, hits, flags);
}

void ByteNamesModel::sort(int column, Qt::SortOrder order) {
  // Stored before anything is sorted, because Order reads both, here and at later readings of the
  // folder.
  sortColumn_ = column;
  sortOrder_ = order;
  QIdentityProxyModel::sort(column, order);
  Reorder();
}

// Puts the added rows in the order of the sort, moving the views' current
// and selected rows with their entries.
void ByteNamesModel::Reorder() {
  // Sorts plain pointers first, so that an order that is already right ends the function without a
  // layout change for the views.
  std::vector<Entry*> ordered;
  for (const auto& entry : added_) ordered.push_back(entry.get());
  std::stable_sort(ordered.begin(), ordered.end(),
                   [order = Order()](const Entry* a, const Entry* b) { return order(*a, *b); });
  if (std::equal(ordered.begin(), ordered.end(), added_.begin(),
                 [](const Entry* a, const std::unique_ptr<Entry>& b) { return a == b.get(); })) {
    return;
  }
  const QPersistentModelIndex parent(FolderRow());
  emit layoutAboutToBeChanged({parent}, QAbstractItemModel::VerticalSortHint);
  QHash<const Entry*, int> place;
  for (std::size_t i = 0; i < ordered.size(); ++i) place.insert(ordered[i], static_cast<int>(i));
  // Moves the owning pointers only; the entries stay where they are in memory, so the pointers
  // held in indexes remain good.
  std::sort(added_.begin(), added_.end(),
            [&](const auto& a, const auto& b) { return place.value(a.get()) < place.value(b.get()); });
  const int own = QIdentityProxyModel::rowCount(parent);
  for (const QModelIndex& index : persistentIndexList()) {
    const auto at = place.constFind(static_cast<const Entry*>(index.internalPointer()));
    if (at == place.constEnd()) continue;  // a row of Qt's
    // Only the row number changes; column and entry stay the same, so a selection follows its
    // entry.
    changePersistentIndex(index, createIndex(own + *at, index.column(), index.internalPointer()));
  }
  emit layoutChanged({parent}, QAbstractItemModel::VerticalSortHint);
}

// Folders first, then by the sort column, as Qt orders its own rows.
std::function<bool(const ByteNamesModel::Entry&, const ByteNamesModel::Entry&)> ByteNamesModel::Order() const {
  QCollator collator;
  // Digits compare as numbers: "img2" comes before "img10".
  collator.setNumericMode(true);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  const int column = sortColumn_;
  const Qt::SortOrder direction = sortOrder_;
  return [collator, column, direction](const Entry& a, const Entry& b) {
    // Decided before the direction is looked at, so folders stay on top in descending order too.
    if (a.Folder != b.Folder) return a.Folder;
    const auto key = [column](const Entry& entry) -> QVariant {
      switch (column) {
        case SizeColumn: return entry.Size;
        case TypeColumn: return FileIcons().TypeOfName(entry.Shown, entry.Folder);
        case ChangedColumn: return entry.Changed;
        default: return entry.Shown;
      }
    };
    const QVariant ka = key(a), kb = key(b);
    int order = 0;
    // Names and types are text and go through the collator. Sizes and dates compare by value: 200
    // comes before 1000, which as plain text would be the other way round.
    if (ka.typeId() == QMetaType::QString) {
      order = collator.compare(ka.toString(), kb.toString());
    } else {
      order = QVariant::compare(ka, kb) == QPartialOrdering::Less ? -1 : (ka == kb ? 0 : 1);
    }
    // Entries with equal keys, such as files of one type, fall back to their names, and these
    // follow the sort direction as well.
    if (order == 0) order = collator.compare(a.Shown, b.Shown);
    // Equal entries give false in both directions, as the standard sorting functions require of a
    // comparison.
    return direction == Qt::AscendingOrder ? order < 0 : order > 0;
  };
}
