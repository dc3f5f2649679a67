// File -> Check Sitemap...: the check of a sitemap against the website of the form, run on a
// worker thread, and the box that shows its lines.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "sitemap/sitemap_check.h"
#include "sitemap/sitemap_settings.h"

class QLabel;
class QPlainTextEdit;

namespace ui {

// What a check found: its result (sitemap::SitemapCheck's), its lines, and one summary line
// (for an unreadable sitemap, the line that says why).
struct SitemapCheckReport {
    int result = sitemap::SitemapCheck::kUnreadable;
    std::vector<std::string> lines;
    std::string summary;
};

// Runs the check on a worker thread; the window repaints meanwhile, and a check that takes
// longer than a moment shows a progress box (object name "checkProgress") whose Cancel stops it.
SitemapCheckReport RunSitemapCheck(QWidget* owner, const std::string& sitemapPath,
                                   const sitemap::SitemapSettings& settings);

// The lines in a read-only text (object name "checkLines", selectable and copyable), the summary
// above them ("checkSummary"), "Copy All" ("copyButton") and "Close" ("closeButton").
class CCheckSitemapDlg : public QDialog {
    Q_OBJECT

public:
    CCheckSitemapDlg(const SitemapCheckReport& report, QWidget* owner);

    // Shows the box until it is closed; with a show hook set, calls it instead (tests).
    int DoModal();
    using ShowHook = std::function<void(CCheckSitemapDlg&)>;
    static void SetShowHook(ShowHook hook);

    // The text the box shows, one line per problem.
    QString Text() const;

private:
    QLabel* m_summary = nullptr;
    QPlainTextEdit* m_lines = nullptr;
};

}  // namespace ui
