#include "widgets/byte_names_model.h"

#include <QCollator>
#include <QFile>
#include <QFileSystemModel>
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
    added_.clear();
    folder_ = QPersistentModelIndex();
  });
}

QFileSystemModel* ByteNamesModel::Files() const { return qobject_cast<QFileSystemModel*>(sourceModel()); }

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

void ByteNamesModel::ShowFolder(const QString& folder, const QStringList& patterns) {
  Clear();
  QFileSystemModel* files = Files();
  if (!files) return;
  const QModelIndex source = files->index(folder);
  if (!source.isValid()) return;
  std::vector<QRegularExpression> matchers;
  for (const QString& pattern : patterns) {
    matchers.emplace_back(QRegularExpression::wildcardToRegularExpression(pattern),
                          QRegularExpression::CaseInsensitiveOption);
  }
  folderBytes_ = QFile::encodeName(folder);
  std::vector<std::unique_ptr<Entry>> found;
  if (DIR* listing = ::opendir(folderBytes_.constData())) {
    while (const dirent* item = ::readdir(listing)) {
      const QByteArray name(item->d_name);
      // Hidden entries stay hidden, as Qt's list keeps them.
      if (name.startsWith('.') || QtFindsName(name)) continue;
      struct stat status {};
      if (::fstatat(::dirfd(listing), item->d_name, &status, 0) != 0) continue;
      auto entry = std::make_unique<Entry>();
      entry->Bytes = name;
      entry->Shown = shownName_ ? shownName_(name) : QString::fromLatin1(name);
      entry->Folder = S_ISDIR(status.st_mode);
      entry->Size = status.st_size;
      entry->Changed =
          QDateTime::fromMSecsSinceEpoch(qint64{status.st_mtim.tv_sec} * 1000 + status.st_mtim.tv_nsec / 1000000);
      const bool matches = entry->Folder || matchers.empty() ||
                           std::any_of(matchers.begin(), matchers.end(), [&](const QRegularExpression& matcher) {
                             return matcher.match(entry->Shown).hasMatch();
                           });
      if (matches) found.push_back(std::move(entry));
    }
    ::closedir(listing);
  }
  folder_ = source;
  if (found.empty()) return;
  const QModelIndex parent = FolderRow();
  const int first = QIdentityProxyModel::rowCount(parent);
  beginInsertRows(parent, first, first + static_cast<int>(found.size()) - 1);
  added_ = std::move(found);
  Sort();
  endInsertRows();
}

bool ByteNamesModel::IsAdded(const QModelIndex& index, bool* folder) const {
  const Entry* entry = AddedEntry(index);
  if (folder) *folder = entry && entry->Folder;
  return entry != nullptr;
}

QModelIndex ByteNamesModel::AddedNamed(const QString& name) const {
  for (std::size_t i = 0; i < added_.size(); ++i) {
    if (added_[i]->Shown == name) {
      return createIndex(QIdentityProxyModel::rowCount(FolderRow()) + static_cast<int>(i), NameColumn, added_[i].get());
    }
  }
  return {};
}

const ByteNamesModel::Entry* ByteNamesModel::AddedEntry(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this) return nullptr;
  for (const auto& entry : added_) {
    if (entry.get() == index.internalPointer()) return entry.get();
  }
  return nullptr;
}

QModelIndex ByteNamesModel::FolderRow() const {
  return folder_.isValid() ? QIdentityProxyModel::mapFromSource(folder_) : QModelIndex();
}

bool ByteNamesModel::HoldsAdded(const QModelIndex& parent) const {
  return !added_.empty() && folder_.isValid() && parent.isValid() && parent == FolderRow();
}

QModelIndex ByteNamesModel::mapToSource(const QModelIndex& proxyIndex) const {
  if (AddedEntry(proxyIndex)) return {};
  return QIdentityProxyModel::mapToSource(proxyIndex);
}

QModelIndex ByteNamesModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column < 0 || column >= columnCount(parent) || AddedEntry(parent)) return {};
  if (HoldsAdded(parent)) {
    const int own = QIdentityProxyModel::rowCount(parent);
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
    const QString path = QIdentityProxyModel::data(index, QFileSystemModel::FilePathRole).toString();
    return path.isEmpty() ? QVariant() : QVariant(QFile::encodeName(path));
  }
  switch (role) {
    case PathBytesRole: return QByteArray(folderBytes_ + (folderBytes_.endsWith('/') ? "" : "/") + entry->Bytes);
    case QFileSystemModel::FileNameRole: return entry->Shown;
    case QFileSystemModel::FilePathRole:  // as the name field shows it once picked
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
  sortColumn_ = column;
  sortOrder_ = order;
  QIdentityProxyModel::sort(column, order);
  if (added_.size() < 2) return;
  emit layoutAboutToBeChanged({QPersistentModelIndex(FolderRow())});
  const QModelIndexList before = persistentIndexList();
  std::vector<const Entry*> held;
  for (const QModelIndex& index : before) held.push_back(AddedEntry(index));
  Sort();
  for (qsizetype i = 0; i < before.size(); ++i) {
    const Entry* entry = held[static_cast<std::size_t>(i)];
    if (!entry) continue;
    const auto at = std::find_if(added_.begin(), added_.end(), [&](const auto& own) { return own.get() == entry; });
    const int row = QIdentityProxyModel::rowCount(FolderRow()) + static_cast<int>(at - added_.begin());
    changePersistentIndex(before[i], createIndex(row, before[i].column(), const_cast<Entry*>(entry)));
  }
  emit layoutChanged({QPersistentModelIndex(FolderRow())});
}

// Folders first, then by the sort column, as Qt orders its own rows.
void ByteNamesModel::Sort() {
  QCollator collator;
  collator.setNumericMode(true);
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  const auto key = [this](const Entry& entry) -> QVariant {
    switch (sortColumn_) {
      case SizeColumn: return entry.Size;
      case TypeColumn: return FileIcons().TypeOfName(entry.Shown, entry.Folder);
      case ChangedColumn: return entry.Changed;
      default: return entry.Shown;
    }
  };
  std::stable_sort(added_.begin(), added_.end(), [&](const auto& a, const auto& b) {
    if (a->Folder != b->Folder) return a->Folder;
    const QVariant ka = key(*a), kb = key(*b);
    int order = 0;
    if (ka.typeId() == QMetaType::QString) {
      order = collator.compare(ka.toString(), kb.toString());
    } else {
      order = QVariant::compare(ka, kb) == QPartialOrdering::Less ? -1 : (ka == kb ? 0 : 1);
    }
    if (order == 0) order = collator.compare(a->Shown, b->Shown);
    return sortOrder_ == Qt::AscendingOrder ? order < 0 : order > 0;
  });
}
