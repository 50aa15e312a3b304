#include "widgets/dialogs.h"

#include <QAbstractItemView>
#include <QColorDialog>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QShowEvent>
#include <QTreeView>

#include "raster/qt_colour.h"
#include "widgets/byte_names_model.h"
#include "widgets/file_icons.h"

namespace {
// Qt reads a label's parentheses as patterns; the labels keep their own
// text, so each entry is matched through its own pattern list.
QStringList NameFilters(const QList<FileType>& types) {
  QStringList filters;
  for (const FileType& type : types) filters << type.Label;
  return filters;
}

// Qt's own file dialog, with the behaviour a user of the editor expects.
class PictureFileDialog final : public QFileDialog {
 public:
  PictureFileDialog(QWidget* owner, std::function<QString(const QByteArray&)> shownName) : QFileDialog(owner) {
    setOption(QFileDialog::DontUseNativeDialog, true);
    setOption(QFileDialog::DontConfirmOverwrite, true);
    setIconProvider(&FileIcons());
    // An open dialog also accepts the name of a file that does not exist.
    setFileMode(QFileDialog::AnyFile);
    // The list shows every entry of its folder, also those whose names Qt
    // cannot read. Set before the views are looked at: it gives them a new
    // selection model.
    names_ = new ByteNamesModel(std::move(shownName), this);
    setProxyModel(names_);
    // The first dialog starts where the editor was started; Qt would take
    // the folder another dialog of the run showed last.
    setDirectory(QDir::currentPath());
    setViewMode(QFileDialog::Detail);
    nameField_ = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    list_ = findChild<QListView*>(QStringLiteral("listView"));
    details_ = findChild<QTreeView*>(QStringLiteral("treeView"));
    // The columns are sized here (FitColumns); the user may still drag them.
    if (details_) {
      QHeaderView* header = details_->header();
      header->setStretchLastSection(false);
      header->setSectionResizeMode(QHeaderView::Interactive);
      header->setMinimumSectionSize(kNarrowestColumn);
      details_->viewport()->installEventFilter(this);
    }
    for (QAbstractItemView* view : Views()) {
      view->installEventFilter(this);
      view->viewport()->installEventFilter(this);
    }
    if (auto* files = findChild<QFileSystemModel*>()) {
      connect(files, &QFileSystemModel::rootPathChanged, this, [this] { ShowAddedNames(); });
      connect(files, &QFileSystemModel::directoryLoaded, this, [this](const QString& folder) {
        if (QDir(folder) == directory()) ShowAddedNames();
      });
    }
    // Whatever changes what the columns hold sizes them again.
    connect(names_, &QAbstractItemModel::rowsInserted, this, [this] { FitColumnsSoon(); });
    connect(names_, &QAbstractItemModel::rowsRemoved, this, [this] { FitColumnsSoon(); });
    connect(names_, &QAbstractItemModel::modelReset, this, [this] { FitColumnsSoon(); });
    connect(names_, &QAbstractItemModel::layoutChanged, this, [this] { FitColumnsSoon(); });
    connect(names_, &QAbstractItemModel::dataChanged, this, [this] { FitColumnsSoon(); });
    // Picking an added entry names it in the field, as Qt does for its own.
    if (list_ && list_->selectionModel()) {
      connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { NamePickedEntry(); });
    }
    resize(760, 440);
    // Qt rewrites the extension of the typed name to match the chosen file
    // type; the name stays as the user typed it.
    if (auto* types = findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
      connect(types, &QComboBox::currentIndexChanged, this, [this] { nameBeforeTypeChange_ = TypedName(); });
      // Runs after Qt's own answer to the same signal, made earlier.
      connect(types, &QComboBox::activated, this, [this] { SetTypedName(nameBeforeTypeChange_); });
    }
  }

  // The patterns the list shows files by; the added entries follow them.
  void UsePatterns(const QStringList& patterns) {
    if (auto* files = findChild<QFileSystemModel*>()) files->setNameFilters(patterns);
    patterns_ = patterns;
    ShowAddedNames();
  }

  // After an accepted dialog: the bytes of the file picked in the list, when
  // its name is not text; empty otherwise.
  const QByteArray& ChosenBytes() const { return chosenBytes_; }

  // Offers the file types with the first one chosen, without touching the
  // typed name.
  void OfferTypes(const QStringList& labels) {
    const QString typed = TypedName();
    if (nameFilters() != labels) setNameFilters(labels);
    if (!labels.isEmpty()) selectNameFilter(labels.first());
    SetTypedName(typed);
  }

  // Nothing of the dialog may outlast it: Qt's name completion starts again
  // by itself when the file list has finished loading a folder, also after
  // the dialog has closed, and would put its popup, with the pointer and
  // keyboard grabbed, over the window beneath. While the dialog is hidden
  // the completer has no field to complete.
  void showEvent(QShowEvent* event) override {
    if (QCompleter* completer = Completer()) completer->setWidget(nameField_);
    ForgetCompletion();
    QFileDialog::showEvent(event);
    FitColumnsSoon();
  }
  void hideEvent(QHideEvent* event) override {
    if (QCompleter* completer = Completer()) completer->setWidget(nullptr);  // hides its popup too
    QFileDialog::hideEvent(event);
  }

  void accept() override {
    const QString typed = TypedName().trimmed();
    chosenBytes_.clear();
    // The field names an added entry of the folder shown by its shown name,
    // picked in the list or completed or typed: that entry's bytes are
    // chosen, unless a file has that text for its name and the name was not
    // picked.
    if (!typed.isEmpty()) {
      const QFileInfo named(QDir(directory()).absoluteFilePath(QDir::fromNativeSeparators(typed)));
      bool folder = false;
      const QModelIndex entry =
          named.absolutePath() == directory().absolutePath() ? names_->AddedNamed(named.fileName()) : QModelIndex();
      if (names_->IsAdded(entry, &folder) && (typed == pickedName_ || !named.exists())) {
        if (folder) return;  // Qt's list cannot show what it holds
        chosenBytes_ = entry.data(ByteNamesModel::PathBytesRole).toByteArray();
        QFileDialog::accept();
        return;
      }
    }
    if (!typed.isEmpty()) {
      // The name field is what the user sees. The list's selection follows
      // the typing and can hold every folder of a typed path: unless it is
      // the one entry the field names, it may not stand in for the field.
      if (auto* list = findChild<QListView*>(QStringLiteral("listView"))) {
        const QStringList selected = selectedFiles();
        const bool named =
            selected.size() == 1 && QFileInfo(selected.first()).fileName() == QFileInfo(typed).fileName();
        if (!named) list->clearSelection();
      }
      // A folder's path typed in the name field opens that folder, and the
      // field is cleared for the name to be typed next.
      const QFileInfo info(QDir(directory()).absoluteFilePath(QDir::fromNativeSeparators(typed)));
      if (info.isDir()) {
        setDirectory(info.absoluteFilePath());
        SetTypedName(QString());
        ForgetCompletion();
        return;
      }
    }
    QFileDialog::accept();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (details_ && watched == details_->viewport() && event->type() == QEvent::Resize) FitColumnsSoon();
    // Qt's answer to activating a row looks the entry up in its own model,
    // which has no row for an added one: such a row is answered here.
    for (QAbstractItemView* view : Views()) {
      QModelIndex row;
      if (watched == view->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        row = view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
      } else if (watched == view && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) row = view->currentIndex();
      }
      if (!row.isValid() || !names_->IsAdded(row)) continue;
      bool folder = false;
      names_->IsAdded(row, &folder);
      if (!folder) {
        SetTypedName(row.sibling(row.row(), 0).data().toString());
        pickedName_ = TypedName();
        accept();
      }
      return true;
    }
    return QFileDialog::eventFilter(watched, event);
  }

 private:
  // The narrowest a column of the list becomes when the names need the room.
  static constexpr int kNarrowestColumn = 24;

  QList<QAbstractItemView*> Views() const {
    QList<QAbstractItemView*> views;
    if (list_) views << list_;
    if (details_) views << details_;
    return views;
  }

  // The entries of the folder shown that Qt's list leaves out.
  void ShowAddedNames() { names_->ShowFolder(directory().absolutePath(), patterns_); }

  // One sizing for any number of changes: once the events of the moment are
  // handled.
  void FitColumnsSoon() {
    if (fitPending_) return;
    fitPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          fitPending_ = false;
          FitColumns();
        },
        Qt::QueuedConnection);
  }

  // Names come first: the name column takes what the names need, up to the
  // list's width; the other columns share what is left, each in proportion
  // to what it needs, and take all of it when the names need less.
  void FitColumns() {
    if (!details_ || !details_->isVisible()) return;
    QHeaderView* header = details_->header();
    const int available = details_->viewport()->width();
    QList<int> shown, need;
    for (int column = 0; column < header->count(); ++column) {
      if (header->isSectionHidden(column)) continue;
      shown << column;
      need << std::max(header->sectionSizeHint(column),
                       static_cast<const QAbstractItemView*>(details_)->sizeHintForColumn(column));
    }
    if (shown.isEmpty() || available <= 0) return;
    const int others = static_cast<int>(shown.size()) - 1;
    // Where the names take the whole width, the other columns keep their
    // narrowest and the list scrolls sideways to them.
    const int name = std::max(kNarrowestColumn, std::min(need[0], available));
    const int left = std::max(0, available - name);
    int othersNeed = 0;
    for (int i = 1; i <= others; ++i) othersNeed += need[i];
    QList<int> widths{othersNeed <= left ? available - othersNeed : name};
    for (int i = 1; i <= others; ++i) {
      const int share = othersNeed <= left ? need[i] : static_cast<int>(qint64{need[i]} * left / othersNeed);
      widths << std::max(kNarrowestColumn, share);
    }
    for (qsizetype i = 0; i < shown.size(); ++i) {
      if (header->sectionSize(shown[i]) != widths[i]) header->resizeSection(shown[i], widths[i]);
    }
  }

  // A pick of one added file in the list names it in the field, unless the
  // user is typing there.
  void NamePickedEntry() {
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    bool folder = false;
    if (rows.size() != 1 || !names_->IsAdded(rows.first(), &folder) || folder) return;
    if (nameField_ && nameField_->hasFocus()) return;
    SetTypedName(rows.first().data().toString());
    pickedName_ = TypedName();
  }

  QCompleter* Completer() const { return nameField_ ? nameField_->completer() : nullptr; }
  // Completion comes back by itself for the last text it was given, when the
  // folder it names has been read; with nothing given it waits for typing.
  // Qt gives it the folder shown each time the folder changes.
  void ForgetCompletion() {
    if (QCompleter* completer = Completer()) {
      completer->popup()->hide();
      completer->setCompletionPrefix(QString());
    }
  }
  QString TypedName() const { return nameField_ ? nameField_->text() : QString(); }
  void SetTypedName(const QString& name) {
    if (nameField_ && nameField_->text() != name) nameField_->setText(name);
  }

  QLineEdit* nameField_ = nullptr;
  QListView* list_ = nullptr;
  QTreeView* details_ = nullptr;
  ByteNamesModel* names_ = nullptr;
  QStringList patterns_;
  QString nameBeforeTypeChange_;
  QString pickedName_;  // the last added entry a pick named in the field
  QByteArray chosenBytes_;
  bool fitPending_ = false;
};
}  // namespace

TOpenPictureDialog::~TOpenPictureDialog() { delete dialog_.data(); }

QFileDialog* TOpenPictureDialog::Dialog() {
  if (dialog_) return dialog_;
  auto* dialog = new PictureFileDialog(
      owner_, [this](const QByteArray& name) { return ShownName ? ShownName(name) : QString::fromUtf8(name); });
  dialog_ = dialog;
  // Qt takes the text in a label's parentheses as the patterns, split at
  // blanks only: "(*.bmp;*.ico)" would match nothing. So the file list is
  // given each entry's own patterns once the dialog has applied the label.
  QObject::connect(dialog, &QFileDialog::filterSelected, dialog,
                   [this, dialog](const QString& label) { UsePatterns(*dialog, label); });
  // The preview of the selected picture, beside the file list.
  auto* preview = new QLabel(dialog);
  preview->setObjectName(QStringLiteral("picturePreview"));
  preview->setFixedSize(160, 160);
  preview->setAlignment(Qt::AlignCenter);
  preview->setWordWrap(true);  // a note of why there is no picture
  preview->setFrameShape(QFrame::StyledPanel);
  if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
    grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
  }
  // It shows the file selected in the list, and follows the selection, which
  // Qt also clears when another folder is shown.
  if (auto* list = dialog->findChild<QListView*>(QStringLiteral("listView")); list && list->selectionModel()) {
    QObject::connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, preview,
                     [this] { ShowPreview(); });
  }
  QObject::connect(dialog, &QFileDialog::directoryEntered, preview, [this] { ShowPreview(); });
  return dialog;
}

QByteArray TOpenPictureDialog::SelectedFile() const {
  auto* list = dialog_ ? dialog_->findChild<QListView*>(QStringLiteral("listView")) : nullptr;
  if (!list || !list->selectionModel()) return {};
  const QModelIndexList rows = list->selectionModel()->selectedRows();
  if (rows.size() != 1) return {};
  return rows.first().data(ByteNamesModel::PathBytesRole).toByteArray();
}

void TOpenPictureDialog::ShowPreview() {
  auto* preview = dialog_ ? dialog_->findChild<QLabel*>(QStringLiteral("picturePreview")) : nullptr;
  if (!preview) return;
  const QByteArray path = SelectedFile();
  const FilePreview shown = Preview && !path.isEmpty() ? Preview(path, preview->size() - QSize(4, 4)) : FilePreview();
  if (shown.Picture.isNull()) {
    preview->clear();  // setText keeps a picture while the text stays the same
    preview->setText(shown.Note);
  } else {
    preview->setPixmap(QPixmap::fromImage(shown.Picture));
  }
}

namespace {
// Where the last Open or Save through the picture dialogs of one window was
// made, for the rest of the run: both dialogs start there.
class PictureFolder final : public QObject {
 public:
  explicit PictureFolder(QObject* owner) : QObject(owner) { setObjectName(QStringLiteral("pictureFolder")); }
  QString path;
};

PictureFolder* SharedFolder(QWidget* owner) {
  if (!owner) return nullptr;
  auto* folder = owner->findChild<PictureFolder*>(QStringLiteral("pictureFolder"), Qt::FindDirectChildrenOnly);
  return folder ? folder : new PictureFolder(owner);
}
}  // namespace

void TOpenPictureDialog::UsePatterns(QFileDialog& dialog, const QString& label) const {
  for (const FileType& type : FileTypes) {
    if (type.Label == label) static_cast<PictureFileDialog&>(dialog).UsePatterns(type.Patterns);
  }
}

void TOpenPictureDialog::StartInFolderOf(const QString& fileName) {
  const QString folder = QFileInfo(fileName).absolutePath();
  PictureFolder* shared = SharedFolder(owner_);
  if (shared && QFileInfo(folder).isDir()) shared->path = folder;
}

bool TOpenPictureDialog::Execute() {
  auto* dialog = static_cast<PictureFileDialog*>(Dialog());
  dialog->setAcceptMode(save_ ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Each time the dialog opens, the first file type is chosen.
  dialog->OfferTypes(NameFilters(FileTypes));
  if (!FileTypes.isEmpty()) UsePatterns(*dialog, FileTypes.first().Label);
  PictureFolder* folder = SharedFolder(owner_);
  if (folder && !folder->path.isEmpty()) dialog->setDirectory(folder->path);
  ShowPreview();  // a file still selected from the last time
  const KeyboardBack keyboardBack(owner_);
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return false;
  FileName = dialog->selectedFiles().first();
  FileBytes = dialog->ChosenBytes();
  // The next dialog, of either kind, starts in the folder of the file chosen,
  // also when its path was typed in full.
  const QString chosenFolder = QFileInfo(FileName).absolutePath();
  if (folder) folder->path = chosenFolder;
  dialog->setDirectory(chosenFolder);
  return true;
}

TColorDialog::TColorDialog(QWidget* owner) : owner_(owner), customColours_(kCustomColours, clWhite) {}

namespace {
// Qt keeps custom colours for the whole process, and its dialog adds one at
// once, also when the user then cancels. A loan puts this dialog's own list
// in their place for the time it is open and gives Qt's back before the
// dialog goes, so the dialog takes over only what the user confirmed.
class CustomColoursLoan {
 public:
  explicit CustomColoursLoan(const QList<TColor>& own) {
    for (int i = 0; i < TColorDialog::kCustomColours; ++i) {
      saved_[i] = QColorDialog::customColor(i);
      QColorDialog::setCustomColor(i, ToQColor(own[i]));
    }
  }
  ~CustomColoursLoan() {
    for (int i = 0; i < TColorDialog::kCustomColours; ++i) QColorDialog::setCustomColor(i, saved_[i]);
  }
  CustomColoursLoan(const CustomColoursLoan&) = delete;
  CustomColoursLoan& operator=(const CustomColoursLoan&) = delete;

  static QList<TColor> Current() {
    QList<TColor> colours;
    for (int i = 0; i < TColorDialog::kCustomColours; ++i) colours << FromQColor(QColorDialog::customColor(i));
    return colours;
  }

 private:
  QColor saved_[TColorDialog::kCustomColours];
};
}  // namespace

bool TColorDialog::Execute() {
  QColorDialog dialog(owner_);
  const CustomColoursLoan loan(customColours_);  // ends first, while the dialog still exists
  dialog.setOption(QColorDialog::DontUseNativeDialog, true);
  dialog.setCurrentColor(ToQColor(Color));
  const KeyboardBack keyboardBack(owner_);
  if (dialog.exec() != QDialog::Accepted) return false;
  Color = FromQColor(dialog.selectedColor());
  customColours_ = CustomColoursLoan::Current();
  return true;
}
