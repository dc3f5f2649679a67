// The worker thread of a generation run and its progress dialog.
#include "ui/generation_run.h"

#include <QEventLoop>
#include <QFontMetrics>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "sitemap/run_report.h"
#include "sitemap/sitemap_generator.h"

namespace ui {

namespace {

constexpr std::chrono::milliseconds kRefreshInterval{100};
constexpr int kFolderTextChars = 60;  // wide enough for a path, narrow enough for any screen

GenerationRun::EntryHook& TheEntryHook() {
    static GenerationRun::EntryHook hook;
    return hook;
}

std::optional<sitemap::SplitLimits>& TheSplitLimits() {
    static std::optional<sitemap::SplitLimits> limits;
    return limits;
}

}  // namespace

GenerationRun::GenerationRun(QWidget* owner) : m_owner(owner) {}

GenerationRun::~GenerationRun() = default;

int GenerationRun::Run(const sitemap::SitemapSettings& settings) {
    sitemap::SitemapGenerator generator;
    generator.SetCancelFlag(&m_cancel);
    generator.SetEntryObserver([this](std::size_t entries, std::string_view folder) { NoteEntry(entries, folder); });
    if (TheSplitLimits()) {
        generator.SetSplitLimits(*TheSplitLimits());
    }

    int result = 0;
    const std::unique_ptr<QThread> worker(QThread::create([&] { result = generator.Generate(settings); }));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();

    // A short run ends here: the window repaints, but clicks and keys wait until the run is over.
    QTimer::singleShot(kProgressDelay, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!worker->isFinished()) {
        // A long run: the progress dialog shows until the worker ends; Cancel stops the worker.
        CreateProgress();
        QEventLoop running;
        QObject::connect(worker.get(), &QThread::finished, &running, &QEventLoop::quit);
        QTimer refresh;
        QObject::connect(&refresh, &QTimer::timeout, [this, &worker, &running] {
            if (worker->isFinished()) {
                running.quit();  // should it have ended before the loop listened
                return;
            }
            RefreshProgress();
        });
        refresh.start(kRefreshInterval);
        running.exec();
        delete m_progress;
        m_progress = nullptr;
    }
    worker->wait();
    TakeResult(result, generator.Result(), settings);
    return result;
}

// What the window shows of a run: why it failed, or what it wrote and every warning (the
// summary already says how many files an index lists).
void GenerationRun::TakeResult(int done, const sitemap::RunResult& result, const sitemap::SitemapSettings& settings) {
    m_outputPath = result.outputPath;
    m_wasCancelled = done != 1 && result.failure == sitemap::RunFailure::kCancelled;
    m_report = done == 1 ? sitemap::RunSummary(result.entryCount, result.fileCount, m_outputPath)
                         : sitemap::RunFailureReason(result, settings, "");
    m_notes.clear();
    if (done != 1) {
        return;
    }
    // IndexNow's outcome is shown whatever it was: the user asked for it.
    using Topic = sitemap::RunNote::Topic;
    for (const sitemap::RunNote& note : sitemap::RunNotes(result)) {
        if (note.kind != sitemap::RunNote::Kind::kInformation || note.topic == Topic::kIndexNow ||
            note.topic == Topic::kIndexNowKeyFile) {
            m_notes.push_back(note.text);
        }
    }
}

void GenerationRun::Cancel() {
    m_cancel.store(true);
}

bool GenerationRun::Cancelled() const {
    return m_cancel.load();
}

QString GenerationRun::ProgressText(std::size_t entries, const QString& folder) {
    return QStringLiteral("Entries written: %1\n%2").arg(entries).arg(folder);
}

void GenerationRun::SetEntryHook(EntryHook hook) {
    TheEntryHook() = std::move(hook);
}

void GenerationRun::SetSplitLimits(std::optional<sitemap::SplitLimits> limits) {
    TheSplitLimits() = limits;
}

// On the worker: the count always, the folder only when it changes.
void GenerationRun::NoteEntry(std::size_t entries, std::string_view folder) {
    m_entries.store(entries, std::memory_order_relaxed);
    if (folder != m_lastFolder) {
        m_lastFolder = folder;
        const std::lock_guard lock(m_folderMutex);
        m_folder = m_lastFolder;
    }
    if (const EntryHook& hook = TheEntryHook()) {
        hook(entries);
    }
}

void GenerationRun::CreateProgress() {
    m_progress = new QProgressDialog(m_owner);
    m_progress->setObjectName(QStringLiteral("progressDialog"));
    m_progress->setWindowTitle(m_owner->windowTitle());
    m_progress->setWindowModality(Qt::NonModal);
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setRange(0, 0);  // the number of entries to come is unknown: a busy bar
    m_progress->setMinimumDuration(0);
    m_progress->setMinimumWidth(QFontMetrics(m_progress->font()).averageCharWidth() * kFolderTextChars);
    // Cancel, Esc and the close box hide the dialog at once; the worker stops at its next entry.
    QObject::connect(m_progress, &QProgressDialog::canceled, [this] { Cancel(); });
    QObject::connect(m_progress, &QDialog::rejected, [this] { Cancel(); });
    m_progress->show();
    RefreshProgress();
}

void GenerationRun::RefreshProgress() {
    if (m_progress == nullptr) {
        return;
    }
    std::string folder;
    {
        const std::lock_guard lock(m_folderMutex);
        folder = m_folder;
    }
    const QFontMetrics metrics(m_progress->font());
    const QString shown = metrics.elidedText(QString::fromStdString(folder), Qt::ElideMiddle,
                                             metrics.averageCharWidth() * kFolderTextChars);
    m_progress->setLabelText(ProgressText(m_entries.load(std::memory_order_relaxed), shown));
}

}  // namespace ui
