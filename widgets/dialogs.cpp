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
#include <QMimeDatabase>
#include <QMimeType>
#include <QPixmap>
#include <QShowEvent>
#include <QTreeView>

#include "raster/qt_colour.h"

namespace {
// Qt reads a label's parentheses as patterns; the labels keep their own
// text, so each entry is matched through its own pattern list.
QStringList NameFilters(const QList<FileType>& types) {
  QStringList filters;
  for (const FileType& type : types) filters << type.Label;
  return filters;
}

// Tells a file's type and icon from its name alone. Qt's own provider reads
// the start of every file the list shows to judge its type, and does so on
// the thread that runs the window: a file whose read never returns, such as
// /proc/kmsg, would stop the window for good. Nothing here opens a file.
class NameOnlyIconProvider final : public QFileIconProvider {
 public:
  NameOnlyIconProvider() { setOptions(DontUseCustomDirectoryIcons); }

  using QFileIconProvider::icon;  // the icons by kind, used below
  QIcon icon(const QFileInfo& info) const override {
    if (info.isRoot()) return icon(Drive);
    if (info.isDir()) return icon(Folder);
    const QMimeType mime = ByName(info);
    QIcon themed = QIcon::fromTheme(mime.iconName());
    if (themed.isNull()) themed = QIcon::fromTheme(mime.genericIconName());
    return themed.isNull() ? icon(File) : themed;
  }
  QString type(const QFileInfo& info) const override {
    if (info.isDir() && !info.isRoot()) return FolderType(info);
    // Qt names links and the rest without reading them.
    if (!info.isFile()) return QFileIconProvider::type(info);
    const QMimeType mime = ByName(info);
    return mime.comment().isEmpty() ? mime.name() : mime.comment();
  }

 private:
  // Qt's catalogues of some languages lack its word for a folder; the MIME
  // database has one in the desktop's language.
  QString FolderType(const QFileInfo& info) const {
    const QString word = QFileIconProvider::type(info);
    const QLocale::Language language = QLocale().language();
    if (word != QLatin1String("Folder") || language == QLocale::C || language == QLocale::English) return word;
    const QString comment = QMimeDatabase().mimeTypeForName(QStringLiteral("inode/directory")).comment();
    return comment.isEmpty() ? word : comment;
  }
  static QMimeType ByName(const QFileInfo& info) {
    return QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
  }
};

// One for every dialog, living as long as the program: a dialog's file list
// uses it until the dialog is gone.
NameOnlyIconProvider& FileIcons() {
  static NameOnlyIconProvider provider;
  return provider;
}

// Qt's own file dialog, with the behaviour a user of the editor expects.
class PictureFileDialog final : public QFileDialog {
 public:
  explicit PictureFileDialog(QWidget* owner) : QFileDialog(owner) {
    setOption(QFileDialog::DontUseNativeDialog, true);
    setOption(QFileDialog::DontConfirmOverwrite, true);
    setIconProvider(&FileIcons());
    // An open dialog also accepts the name of a file that does not exist.
    setFileMode(QFileDialog::AnyFile);
    // The first dialog starts where the editor was started; Qt would take
    // the folder another dialog of the run showed last.
    setDirectory(QDir::currentPath());
    setViewMode(QFileDialog::Detail);
    nameField_ = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // Every column of the file list shows its whole text; the name column
    // takes the rest of the width.
    if (auto* details = findChild<QTreeView*>(QStringLiteral("treeView"))) {
      QHeaderView* header = details->header();
      header->setStretchLastSection(false);
      header->setSectionResizeMode(QHeaderView::ResizeToContents);
      header->setSectionResizeMode(0, QHeaderView::Stretch);
      header->setMinimumSectionSize(40);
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
  }
  void hideEvent(QHideEvent* event) override {
    if (QCompleter* completer = Completer()) completer->setWidget(nullptr);  // hides its popup too
    QFileDialog::hideEvent(event);
  }

  void accept() override {
    const QString typed = TypedName().trimmed();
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

 private:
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
  QString nameBeforeTypeChange_;
};
}  // namespace

TOpenPictureDialog::~TOpenPictureDialog() { delete dialog_.data(); }

QFileDialog* TOpenPictureDialog::Dialog() {
  if (dialog_) return dialog_;
  auto* dialog = new PictureFileDialog(owner_);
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

QString TOpenPictureDialog::SelectedFile() const {
  auto* list = dialog_ ? dialog_->findChild<QListView*>(QStringLiteral("listView")) : nullptr;
  if (!list || !list->selectionModel()) return {};
  const QModelIndexList rows = list->selectionModel()->selectedRows();
  if (rows.size() != 1) return {};
  const QString path = rows.first().data(QFileSystemModel::FilePathRole).toString();
  return QFileInfo(path).isFile() ? path : QString();
}

void TOpenPictureDialog::ShowPreview() {
  auto* preview = dialog_ ? dialog_->findChild<QLabel*>(QStringLiteral("picturePreview")) : nullptr;
  if (!preview) return;
  const QString path = SelectedFile();
  const QImage image = Preview && !path.isEmpty() ? Preview(path, preview->size() - QSize(4, 4)) : QImage();
  preview->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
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
  auto* model = dialog.findChild<QFileSystemModel*>();
  for (const FileType& type : FileTypes) {
    if (type.Label == label && model) model->setNameFilters(type.Patterns);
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
