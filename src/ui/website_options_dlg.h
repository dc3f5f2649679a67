// Website Options: the options of one website that the main window's template has no room for,
// which files are listed and what a run writes besides the sitemap, with a preview of the list.
#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "sitemap/output_options.h"
#include "sitemap/selection_options.h"
#include "sitemap/sitemap_settings.h"
#include "ui/template_dialog.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class QThread;

namespace ui {

// The options as the form holds them between Load Website, Save Website and Generate.
struct WebsiteOptions {
    sitemap::SelectionOptions selection;
    sitemap::OutputOptions output;
    std::vector<std::string> rules;  // per-path rules "PATTERN=SETTINGS", in order

    bool operator==(const WebsiteOptions& other) const {
        const auto outputFields = [](const sitemap::OutputOptions& o) {
            return std::tie(o.gzip, o.robotsSitemapLine, o.sitemapAddress, o.lastmodFromFiles, o.lastmodFromContent,
                            o.lastmodFromPage, o.contentDatesPath, o.indexNowKey, o.plainText);
        };
        return selection == other.selection && outputFields(output) == outputFields(other.output) &&
               rules == other.rules;
    }
};

}  // namespace ui

// How to open it (the main window's OnMenuWebsiteOptions):
//     CWebsiteOptionsDlg dlg(options, settingsOf, this);
//     if (dlg.DoModal() == 1) options = dlg.Options();
// Preview runs the form's settings (made by `settingsOf` from the options shown) on a worker
// thread through the core's decisions without writing anything: one line per entry, "in" or
// "out", the rule and the location, the first kPreviewLines of them.
class CWebsiteOptionsDlg : public ui::TemplateDialog {
    Q_OBJECT

public:
    using SettingsOf = std::function<sitemap::SitemapSettings(const ui::WebsiteOptions&)>;
    static constexpr int kPreviewLines = 5000;

    CWebsiteOptionsDlg(const ui::WebsiteOptions& options, SettingsOf settingsOf, QWidget* parent = nullptr);
    ~CWebsiteOptionsDlg() override;

    // Runs the box until OK (result 1) or Cancel, Esc or the close box (result 0). While a show
    // hook is set (tests) the hook drives the built box instead of a modal run.
    int DoModal();
    using ShowHook = std::function<void(CWebsiteOptionsDlg&)>;
    static void SetShowHook(ShowHook hook);

    // The options as the controls show them.
    ui::WebsiteOptions Options() const;
    void SetOptions(const ui::WebsiteOptions& options);

    // True while a preview is being made; Stop (the Preview button meanwhile) or the box's end
    // stops it through the core's cancel flag.
    bool PreviewRunning() const;

    void done(int result) override;

private:
    void DoDataExchange();
    void OnRecommended();
    void OnLastmodFromFiles();
    void OnLastmodFromContent();
    void OnLastmodFromPage();
    void OnPreview();
    void StopPreview();
    void ShowPreview();
    void OnAddRule();
    void OnRemoveRule();
    void OnRuleUp();
    void OnRuleDown();
    void MoveRule(int by);
    std::vector<std::string> Rules() const;
    void SetRules(const std::vector<std::string>& rules);

    SettingsOf m_settingsOf;
    QCheckBox* m_chkIndexAsFolder = nullptr;
    QLineEdit* m_edtIndexNames = nullptr;
    QCheckBox* m_chkPagesOnly = nullptr;
    QLineEdit* m_edtPageTypes = nullptr;
    QCheckBox* m_chkSkipHidden = nullptr;
    QCheckBox* m_chkHonourRobots = nullptr;
    QCheckBox* m_chkSkipNoindex = nullptr;
    QCheckBox* m_chkSkipErrorPages = nullptr;
    QCheckBox* m_chkAsciiLocations = nullptr;
    QCheckBox* m_chkCleanUrls = nullptr;
    QCheckBox* m_chkAlternates = nullptr;
    QCheckBox* m_chkImages = nullptr;
    QCheckBox* m_chkSorted = nullptr;
    QCheckBox* m_chkGzip = nullptr;
    QCheckBox* m_chkRobotsSitemapLine = nullptr;
    QLineEdit* m_edtSitemapAddress = nullptr;
    QCheckBox* m_chkLastmodFromFiles = nullptr;
    QCheckBox* m_chkLastmodFromContent = nullptr;
    QCheckBox* m_chkLastmodFromPage = nullptr;
    QLineEdit* m_edtIndexNowKey = nullptr;
    QCheckBox* m_chkPlainText = nullptr;  // IndexNow after each run: its key, "" for none
    QPushButton* m_btnPreview = nullptr;
    QListWidget* m_lstPreview = nullptr;
    QTableWidget* m_tblRules = nullptr;
    sitemap::OutputOptions m_output;  // what the box does not show (the content-date record's path)

    std::unique_ptr<QThread> m_previewThread;
    std::atomic<bool> m_previewCancel{false};
    std::vector<QString> m_previewLines;  // the worker's, read once it has finished
    bool m_previewCut = false;            // more lines than kPreviewLines
};
