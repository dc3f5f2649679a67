// The folder browser and the save dialog, and their test answers.
#include "ui/file_dialogs.h"

#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <deque>
#include <vector>

namespace ui {

namespace {

// Asks the user for a folder or a file and gives back the path, or nothing on cancel. Each Choose
// function first looks at one shared set of prepared answers: while that is active it takes the
// next answer and builds no dialog, otherwise it makes the dialog, waits for it and reads the path
// from it. The folder browser waits in an event loop of its own and is listed while open, so that
// CloseFolderBrowsers can end it from elsewhere. FileDialogAnswers holds no data itself; it fills,
// reads and resets the shared set.
struct Answers {
    bool active = false;
    std::deque<std::optional<std::string>> folders;
    std::deque<std::optional<std::string>> saveFileNames;
    std::deque<std::optional<std::string>> sitemapsToCheck;
    std::string lastProposedSitemap;
    int folderDialogsShown = 0;
    QPointer<QWidget> lastSaveDialogOwner;
};

// The browsers open now; each ends its own loop.
std::vector<QPointer<QFileDialog>>& OpenBrowsers() {
    static std::vector<QPointer<QFileDialog>> browsers;
    return browsers;
}

Answers& TheAnswers() {
    static Answers answers;
    return answers;
}

// An empty queue and a queued nullopt look the same to the caller: both mean cancelled.
std::optional<std::string> TakeFirst(std::deque<std::optional<std::string>>& answers) {
    if (answers.empty()) {
        return std::nullopt;
    }
    std::optional<std::string> answer = std::move(answers.front());
    answers.pop_front();
    return answer;
}

std::optional<std::string> ChosenPath(const QFileDialog& dialog) {
    if (dialog.result() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst().toStdString();
}

}  // namespace

std::unique_ptr<QFileDialog> MakeFolderDialog() {
    auto dialog = std::make_unique<QFileDialog>();
    dialog->setFileMode(QFileDialog::Directory);
    // Qt's own dialog, so that it really is modeless on every desktop.
    dialog->setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    dialog->setLabelText(QFileDialog::LookIn, QStringLiteral("Please select a folder:"));
    dialog->setWindowModality(Qt::NonModal);
    return dialog;
}

std::unique_ptr<QFileDialog> MakeSaveFileDialog(QWidget* owner) {
    auto dialog = std::make_unique<QFileDialog>(owner);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("Sitemap Files (*.xml)"));
    // A name typed without an extension gets this one: "map" becomes "map.xml".
    dialog->setDefaultSuffix(QStringLiteral("xml"));
    return dialog;  // the overwrite prompt is on unless switched off
}

std::optional<std::string> ChooseFolder() {
    Answers& answers = TheAnswers();
    if (answers.active) {
        ++answers.folderDialogsShown;
        return TakeFirst(answers.folders);
    }
    // A loop of its own rather than a modal run: every other window stays usable meanwhile.
    const auto dialog = MakeFolderDialog();
    QEventLoop loop;
    // OK, Cancel and reject() all emit finished, so each of them ends the wait. As other windows
    // stay usable, a second browser can open inside this loop; the outer exec then returns only
    // after the inner one has.
    QObject::connect(dialog.get(), &QDialog::finished, &loop, &QEventLoop::quit);
    OpenBrowsers().emplace_back(dialog.get());
    dialog->show();
    loop.exec();
    // The entry goes while the dialog still exists, because the list finds it by its pointer.
    std::erase(OpenBrowsers(), dialog.get());
    return ChosenPath(*dialog);
}

void CloseFolderBrowsers() {
    // Walks a copy, so that a change to the list during reject() cannot upset the iteration. The
    // QPointer is null for a dialog that has already been destroyed.
    for (const QPointer<QFileDialog>& browser : std::vector(OpenBrowsers())) {
        if (browser != nullptr) {
            browser->reject();
        }
    }
}

int BrowseForFolder(std::string& path) {
    std::optional<std::string> chosen = ChooseFolder();
    if (!chosen) {
        return 0;
    }
    path = std::move(*chosen);
    return 1;
}

std::optional<std::string> ChooseSaveFileName(QWidget* owner) {
    Answers& answers = TheAnswers();
    if (answers.active) {
        // Held as a QPointer, so it reads as null once the owner is destroyed.
        answers.lastSaveDialogOwner = owner;
        return TakeFirst(answers.saveFileNames);
    }
    const auto dialog = MakeSaveFileDialog(owner);
    dialog->exec();
    return ChosenPath(*dialog);
}

std::unique_ptr<QFileDialog> MakeOpenSitemapDialog(QWidget* owner, const std::string& proposed) {
    auto dialog = std::make_unique<QFileDialog>(owner, QStringLiteral("Check Sitemap"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters(
        {QStringLiteral("Sitemap Files (*.xml *.xml.gz *.txt *.txt.gz *.gz)"), QStringLiteral("All Files (*)")});
    const QString path = QString::fromStdString(proposed);
    if (QFileInfo::exists(path)) {
        dialog->selectFile(path);
    } else if (!path.isEmpty()) {
        // For a missing "/srv/site/map.xml" the dialog opens in "/srv/site". An empty proposal is
        // left out, since its absolute path would be the working directory.
        dialog->setDirectory(QFileInfo(path).absolutePath());
    }
    return dialog;
}

std::optional<std::string> ChooseSitemapToCheck(QWidget* owner, const std::string& proposed) {
    Answers& answers = TheAnswers();
    if (answers.active) {
        answers.lastProposedSitemap = proposed;
        return TakeFirst(answers.sitemapsToCheck);
    }
    const auto dialog = MakeOpenSitemapDialog(owner, proposed);
    dialog->exec();
    return ChosenPath(*dialog);
}

FileDialogAnswers::FileDialogAnswers() {
    // Starts from a fresh set, so that no answer or count from an earlier instance remains. The
    // destructor does the same, which also clears active and brings the real dialogs back.
    TheAnswers() = Answers{};
    TheAnswers().active = true;
}

FileDialogAnswers::~FileDialogAnswers() {
    TheAnswers() = Answers{};
}

void FileDialogAnswers::AddFolder(std::optional<std::string> answer) {
    TheAnswers().folders.push_back(std::move(answer));
}

void FileDialogAnswers::AddSaveFileName(std::optional<std::string> answer) {
    TheAnswers().saveFileNames.push_back(std::move(answer));
}

void FileDialogAnswers::AddSitemapToCheck(std::optional<std::string> answer) {
    TheAnswers().sitemapsToCheck.push_back(std::move(answer));
}

std::string FileDialogAnswers::LastProposedSitemap() const {
    return TheAnswers().lastProposedSitemap;
}

// Counts requests for a folder made while answers are active, including those that found the queue
// empty.
int FileDialogAnswers::FolderDialogsShown() const {
    return TheAnswers().folderDialogsShown;
}

QWidget* FileDialogAnswers::LastSaveDialogOwner() const {
    return TheAnswers().lastSaveDialogOwner;
}

}  // namespace ui
