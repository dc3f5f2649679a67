// The check's worker thread and its box.
#include "ui/check_sitemap_dlg.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <chrono>
#include <memory>

#include "sitemap/run_report.h"

namespace ui {

namespace {

// Runs a sitemap check on a worker thread while the calling thread keeps an event loop going, then
// shows the lines it found in a box. RunSitemapCheck holds the check, the cancel flag and the
// report on its own stack and the worker uses them by reference, so the thread must have ended
// before they are read or go out of scope. WaitForCheck fills the time between: first a wait
// without a box, at most kProgressDelay long, then a progress box. CCheckSitemapDlg copies the
// finished report into its widgets and keeps no reference to it.
constexpr std::chrono::milliseconds kProgressDelay{500};

// A default-constructed hook is empty and tests as false, so DoModal runs the real box until
// SetShowHook stores one; storing an empty function brings the real box back.
CCheckSitemapDlg::ShowHook& TheShowHook() {
    static CCheckSitemapDlg::ShowHook hook;
    return hook;
}

// Only a count of exactly 1 takes the singular: "0 problems", "1 problem", "2 problems".
std::string Counted(std::size_t count, const char* one, const char* many) {
    return sitemap::WithThousands(count) + " " + (count == 1 ? one : many);
}

// Waits for the worker; after a moment with a progress box whose Cancel raises `cancel`.
void WaitForCheck(QWidget* owner, QThread& worker, std::atomic<bool>& cancel) {
    QEventLoop loop;
    // The worker is already running, so a very short check may have finished before this
    // connection exists. Its signal is then missed, and the timer ends the loop instead.
    QObject::connect(&worker, &QThread::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kProgressDelay, &loop, &QEventLoop::quit);
    // No modal box guards the owner yet, so clicks and keys are held back here; otherwise the user
    // could start another command in the middle of the check. Qt delivers them later.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (worker.isFinished()) {
        return;
    }
    QProgressDialog progress(QStringLiteral("Checking the sitemap against the website\u2026"), QStringLiteral("Cancel"),
                             0, 0, owner);
    progress.setObjectName(QStringLiteral("checkProgress"));
    progress.setWindowModality(Qt::WindowModal);
    // The first loop has already done the waiting, so the box adds no delay of its own.
    progress.setMinimumDuration(0);
    // Cancel only raises the flag. The loop below still runs until the worker has noticed it and
    // finished.
    QObject::connect(&progress, &QProgressDialog::canceled, [&cancel] { cancel.store(true); });
    QEventLoop running;
    QObject::connect(&worker, &QThread::finished, &running, &QEventLoop::quit);
    progress.show();
    // Tested after connecting: had the worker finished before the connection, no signal would come
    // any more and exec would never return. If it finishes after this test, the queued quit waits
    // for the loop.
    if (!worker.isFinished()) {
        running.exec();
    }
}

}  // namespace

SitemapCheckReport RunSitemapCheck(QWidget* owner, const std::string& sitemapPath,
                                   const sitemap::SitemapSettings& settings) {
    sitemap::SitemapCheck check;
    std::atomic<bool> cancel{false};
    check.SetCancelFlag(&cancel);
    SitemapCheckReport report;
    const std::unique_ptr<QThread> worker(QThread::create([&] {
        report.result =
            check.Run(sitemapPath, settings, [&report](std::string_view line) { report.lines.emplace_back(line); });
    }));
    worker->start();
    WaitForCheck(owner, *worker, cancel);
    // The finished signal comes shortly before the thread really ends. Waiting here makes it valid
    // to destroy the QThread and to read the report, which the worker filled without a lock.
    worker->wait();
    if (report.result == sitemap::SitemapCheck::kUnreadable) {
        report.summary = check.UnreadableLine();
    } else {
        // Reads for example "Cancelled after 1 problem in 40 locations of 2 sitemap files: " and
        // the path; without a cancel it starts at the count.
        report.summary = (check.Cancelled() ? "Cancelled after " : "") +
                         Counted(check.ProblemCount(), "problem", "problems") + " in " +
                         Counted(check.EntryCount(), "location", "locations") + " of " +
                         Counted(check.FileCount(), "sitemap file", "sitemap files") + ": " + sitemapPath;
    }
    return report;
}

CCheckSitemapDlg::CCheckSitemapDlg(const SitemapCheckReport& report, QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("checkSitemapDialog"));
    setWindowTitle(QStringLiteral("Check Sitemap"));
    auto* layout = new QVBoxLayout(this);
    m_summary = new QLabel(QString::fromStdString(report.summary), this);
    m_summary->setObjectName(QStringLiteral("checkSummary"));
    m_summary->setWordWrap(true);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_summary);
    m_lines = new QPlainTextEdit(this);
    m_lines->setObjectName(QStringLiteral("checkLines"));
    m_lines->setReadOnly(true);
    m_lines->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_lines->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QString text;
    for (const std::string& line : report.lines) {
        text += QString::fromStdString(line) + QLatin1Char('\n');
    }
    m_lines->setPlainText(text);
    layout->addWidget(m_lines);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* copy = buttons->addButton(QStringLiteral("&Copy All"), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("copyButton"));
    copy->setEnabled(!report.lines.empty());
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(Text()); });
    // The standard Close button has the reject role, so its click arrives as rejected, while Copy
    // All, an action button, leaves the box open.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(760, 420);
}

int CCheckSitemapDlg::DoModal() {
    if (const ShowHook& hook = TheShowHook()) {
        hook(*this);
        // The hook stands in for the user: this is whatever result it set on the box, or 0 if it
        // set none.
        return result();
    }
    return exec();
}

void CCheckSitemapDlg::SetShowHook(ShowHook hook) {
    TheShowHook() = std::move(hook);
}

QString CCheckSitemapDlg::Text() const {
    return m_lines->toPlainText();
}

}  // namespace ui
