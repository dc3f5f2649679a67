// The folder browser and the save dialog of the main window, behind one seam so that tests can
// answer them in advance.
#pragma once

#include <memory>
#include <optional>
#include <string>

class QFileDialog;
class QWidget;

namespace ui {

// The folder browser: no owner, so the main window stays usable while it is open. The chosen
// folder's full path, or nothing when the user cancelled.
std::optional<std::string> ChooseFolder();

// Nonzero when a folder was chosen, its path then in `path`; 0 otherwise, `path` unchanged.
int BrowseForFolder(std::string& path);

// Closes every open folder browser as cancelled, so that its loop ends.
void CloseFolderBrowsers();

// The save dialog for the sitemap file, owned by `owner`, which it disables while open. The
// chosen full path, or nothing when the dialog did not end with OK.
std::optional<std::string> ChooseSaveFileName(QWidget* owner);

// The open dialog for a sitemap to check, owned by `owner`: sitemaps plain or compressed,
// `proposed` chosen at the start (its folder shown when it does not exist). The chosen full
// path, or nothing when the dialog did not end with Open.
std::optional<std::string> ChooseSitemapToCheck(QWidget* owner, const std::string& proposed);
std::unique_ptr<QFileDialog> MakeOpenSitemapDialog(QWidget* owner, const std::string& proposed);

// The dialogs that the two functions run, for a look at their form.
std::unique_ptr<QFileDialog> MakeFolderDialog();
std::unique_ptr<QFileDialog> MakeSaveFileDialog(QWidget* owner);

// For tests: while one exists, the two functions show nothing and hand out the answers given
// here in order; with no answer left they answer "cancelled".
class FileDialogAnswers {
public:
    FileDialogAnswers();
    ~FileDialogAnswers();
    FileDialogAnswers(const FileDialogAnswers&) = delete;
    FileDialogAnswers& operator=(const FileDialogAnswers&) = delete;

    void AddFolder(std::optional<std::string> answer);
    void AddSaveFileName(std::optional<std::string> answer);
    void AddSitemapToCheck(std::optional<std::string> answer);
    // The path the last sitemap-to-check dialog proposed.
    std::string LastProposedSitemap() const;

    int FolderDialogsShown() const;
    QWidget* LastSaveDialogOwner() const;
};

}  // namespace ui
