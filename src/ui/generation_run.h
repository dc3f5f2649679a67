// One generation run on a worker thread, so that the window stays alive on a big site and the
// user can stop the run.
#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sitemap/run_result.h"
#include "sitemap/sitemap_index.h"
#include "sitemap/sitemap_settings.h"

class QProgressDialog;
class QWidget;

namespace ui {

// The settings are read from the controls before the run, on the GUI thread; the worker only
// calls SitemapGenerator::Generate. A run that has not ended after kProgressDelay shows a
// progress dialog (owned by the window, object name "progressDialog"): the entries written so
// far, the folder being walked, and Cancel, which its close box and Esc also press. It blocks
// no window: the owner keeps its controls out of use during the run, while its close box and
// menu still answer. Until then the window repaints but takes no input.
class GenerationRun {
public:
    static constexpr std::chrono::milliseconds kProgressDelay{500};

    explicit GenerationRun(QWidget* owner);
    ~GenerationRun();
    GenerationRun(const GenerationRun&) = delete;
    GenerationRun& operator=(const GenerationRun&) = delete;

    // Runs the generation to its end: 1 when the sitemap was written, 0 when it failed or was
    // cancelled.
    int Run(const sitemap::SitemapSettings& settings);

    // Stops the run at its next entry; the run then fails. Safe from any thread, and before or
    // after the run.
    void Cancel();
    bool Cancelled() const;

    // After a successful run, what else the user is to be told: its warnings and what IndexNow did
    // (sitemap::RunNotes).
    const std::vector<std::string>& Notes() const { return m_notes; }
    // After a successful run what it wrote and where (sitemap::RunSummary); after a failed one
    // why (sitemap::RunFailureReason).
    const std::string& Report() const { return m_report; }
    // The sitemap's full path as the run resolved it.
    const std::string& OutputPath() const { return m_outputPath; }
    // True when the run ended because it was cancelled.
    bool WasCancelled() const { return m_wasCancelled; }

    // The progress dialog's text for a count and a folder.
    static QString ProgressText(std::size_t entries, const QString& folder);

    // For tests: called on the worker after each entry, once its progress is noted.
    using EntryHook = std::function<void(std::size_t entries)>;
    static void SetEntryHook(EntryHook hook);
    // For tests: the limits of one sitemap file for the runs that follow; none: the protocol's.
    static void SetSplitLimits(std::optional<sitemap::SplitLimits> limits);

private:
    void TakeResult(int done, const sitemap::RunResult& result, const sitemap::SitemapSettings& settings);
    void NoteEntry(std::size_t entries, std::string_view folder);
    void CreateProgress();
    void RefreshProgress();

    QWidget* m_owner;
    std::atomic<bool> m_cancel{false};
    std::atomic<std::size_t> m_entries{0};
    std::mutex m_folderMutex;
    std::string m_folder;      // the folder being walked, shared with the GUI thread
    std::string m_lastFolder;  // the worker's own copy, so that the lock is taken once per folder
    QProgressDialog* m_progress = nullptr;
    std::string m_report;
    std::string m_outputPath;
    bool m_wasCancelled = false;
    std::vector<std::string> m_notes;
};

}  // namespace ui
