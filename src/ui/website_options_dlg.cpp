// Website Options: its controls from the template, the rules among them, and the preview run.
#include "ui/website_options_dlg.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>

#include "sitemap/generate_command.h"
#include "sitemap/run_report.h"
#include "sitemap/sitemap_generator.h"

using namespace ui;

namespace {

// The hook is shared by all dialogs of this class. As a local static it is built on first use, so
// SetShowHook can be called without depending on the start-up order of other statics.
CWebsiteOptionsDlg::ShowHook& TheShowHook() {
    static CWebsiteOptionsDlg::ShowHook hook;
    return hook;
}

// The length is passed on because a string_view need not end in a zero byte.
QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToUtf8(const QString& text) {
    return text.toStdString();
}

}  // namespace

// The order matters: the controls must exist before DoDataExchange can bind the member pointers,
// and those must be bound before the connects and SetOptions use them. `button` is only a scratch
// pointer for buttons that need no member. The check boxes are connected by clicked, which
// setChecked does not emit, so filling the form or clearing a box from code runs none of the
// lastmod handlers.
CWebsiteOptionsDlg::CWebsiteOptionsDlg(const WebsiteOptions& options, SettingsOf settingsOf, QWidget* parent)
    : TemplateDialog(parent), m_settingsOf(std::move(settingsOf)) {
    CreateFromTemplate(WebsiteOptionsDialogTemplate());
    setWindowModality(Qt::ApplicationModal);
    DoDataExchange();
    QPushButton* button = nullptr;
    DDX_Control(IDOK, button);
    connect(button, &QPushButton::clicked, this, &QDialog::accept);
    DDX_Control(IDC_EXIT, button);
    connect(button, &QPushButton::clicked, this, &QDialog::reject);
    DDX_Control(IDC_RECOMMENDED, button);
    connect(button, &QPushButton::clicked, this, &CWebsiteOptionsDlg::OnRecommended);
    connect(m_btnPreview, &QPushButton::clicked, this, &CWebsiteOptionsDlg::OnPreview);
    connect(m_chkLastmodFromFiles, &QCheckBox::clicked, this, &CWebsiteOptionsDlg::OnLastmodFromFiles);
    connect(m_chkLastmodFromContent, &QCheckBox::clicked, this, &CWebsiteOptionsDlg::OnLastmodFromContent);
    connect(m_chkLastmodFromPage, &QCheckBox::clicked, this, &CWebsiteOptionsDlg::OnLastmodFromPage);
    DDX_Control(IDC_ADD_RULE, button);
    connect(button, &QPushButton::clicked, this, &CWebsiteOptionsDlg::OnAddRule);
    DDX_Control(IDC_REMOVE_RULE, button);
    connect(button, &QPushButton::clicked, this, &CWebsiteOptionsDlg::OnRemoveRule);
    DDX_Control(IDC_RULE_UP, button);
    connect(button, &QPushButton::clicked, this, &CWebsiteOptionsDlg::OnRuleUp);
    DDX_Control(IDC_RULE_DOWN, button);
    connect(button, &QPushButton::clicked, this, &CWebsiteOptionsDlg::OnRuleDown);
    SetOptions(options);
}

// The worker's lambda holds `this` and writes to members, so it must have ended before they are
// destroyed. The button that StopPreview relabels still exists here, as child widgets are deleted
// later, by the base class.
CWebsiteOptionsDlg::~CWebsiteOptionsDlg() {
    StopPreview();
}

// Binds each member pointer to its control. The other methods use these pointers without a null
// check, so a control used through a member needs its line here.
void CWebsiteOptionsDlg::DoDataExchange() {
    DDX_Control(IDC_INDEX_AS_FOLDER, m_chkIndexAsFolder);
    DDX_Control(IDC_INDEX_NAMES, m_edtIndexNames);
    DDX_Control(IDC_PAGES_ONLY, m_chkPagesOnly);
    DDX_Control(IDC_PAGE_TYPES, m_edtPageTypes);
    DDX_Control(IDC_SKIP_HIDDEN, m_chkSkipHidden);
    DDX_Control(IDC_HONOUR_ROBOTS, m_chkHonourRobots);
    DDX_Control(IDC_SKIP_NOINDEX, m_chkSkipNoindex);
    DDX_Control(IDC_SORTED, m_chkSorted);
    DDX_Control(IDC_SKIP_ERROR_PAGES, m_chkSkipErrorPages);
    DDX_Control(IDC_ASCII_LOCATIONS, m_chkAsciiLocations);
    DDX_Control(IDC_CLEAN_URLS, m_chkCleanUrls);
    DDX_Control(IDC_ALTERNATES, m_chkAlternates);
    DDX_Control(IDC_IMAGES, m_chkImages);
    DDX_Control(IDC_GZIP, m_chkGzip);
    DDX_Control(IDC_ROBOTS_SITEMAP_LINE, m_chkRobotsSitemapLine);
    DDX_Control(IDC_SITEMAP_ADDRESS, m_edtSitemapAddress);
    DDX_Control(IDC_LASTMOD_FROM_FILES, m_chkLastmodFromFiles);
    DDX_Control(IDC_LASTMOD_FROM_CONTENT, m_chkLastmodFromContent);
    DDX_Control(IDC_LASTMOD_FROM_PAGE, m_chkLastmodFromPage);
    DDX_Control(IDC_INDEXNOW_KEY, m_edtIndexNowKey);
    DDX_Control(IDC_PLAIN_TEXT, m_chkPlainText);
    DDX_Control(IDC_PREVIEW, m_btnPreview);
    DDX_Control(IDC_PREVIEW_LIST, m_lstPreview);
    DDX_Control(IDC_RULES, m_tblRules);
}

// Gives 1 for OK and 0 for any other end. With a hook set, the hook runs in place of the modal
// loop, and the result is whatever it left through accept, reject or done; if it called none of
// them, that is Rejected, thus 0.
int CWebsiteOptionsDlg::DoModal() {
    if (const ShowHook& hook = TheShowHook()) {
        hook(*this);
        // The hook may return without ending the dialog, in which case done has not stopped a
        // running preview.
        StopPreview();
        return result() == QDialog::Accepted ? 1 : 0;
    }
    return exec() == QDialog::Accepted ? 1 : 0;
}

// An empty hook brings back the normal modal loop.
void CWebsiteOptionsDlg::SetShowHook(ShowHook hook) {
    TheShowHook() = std::move(hook);
}

// Reads the form as it stands, so the preview and OnRecommended see edits that have not been
// confirmed with OK. An option added here needs its counterpart in SetOptions, or it is lost on
// the way through the dialog.
WebsiteOptions CWebsiteOptionsDlg::Options() const {
    WebsiteOptions options;
    options.selection.indexAsFolder = m_chkIndexAsFolder->isChecked();
    options.selection.indexNames = ToUtf8(m_edtIndexNames->text());
    options.selection.pagesOnly = m_chkPagesOnly->isChecked();
    options.selection.pageTypes = ToUtf8(m_edtPageTypes->text());
    options.selection.skipHidden = m_chkSkipHidden->isChecked();
    options.selection.honourRobots = m_chkHonourRobots->isChecked();
    options.selection.skipNoindex = m_chkSkipNoindex->isChecked();
    options.selection.sorted = m_chkSorted->isChecked();
    options.selection.skipErrorPages = m_chkSkipErrorPages->isChecked();
    options.selection.asciiLocations = m_chkAsciiLocations->isChecked();
    options.selection.cleanUrls = m_chkCleanUrls->isChecked();
    options.selection.alternates = m_chkAlternates->isChecked();
    options.selection.images = m_chkImages->isChecked();
    // Starts from the output options last given to SetOptions, so a field without a control here
    // comes back unchanged. This copy has to precede the assignments below, which it would
    // otherwise overwrite.
    options.output = m_output;
    options.output.gzip = m_chkGzip->isChecked();
    options.output.robotsSitemapLine = m_chkRobotsSitemapLine->isChecked();
    options.output.sitemapAddress = ToUtf8(m_edtSitemapAddress->text());
    options.output.lastmodFromFiles = m_chkLastmodFromFiles->isChecked();
    options.output.lastmodFromContent = m_chkLastmodFromContent->isChecked();
    options.output.lastmodFromPage = m_chkLastmodFromPage->isChecked();
    options.output.indexNowKey = ToUtf8(m_edtIndexNowKey->text());
    options.rules = Rules();
    options.output.plainText = m_chkPlainText->isChecked();
    return options;
}

// Shows the three lastmod boxes just as given: the rule that checking one clears the others is
// applied on a click, not here.
void CWebsiteOptionsDlg::SetOptions(const WebsiteOptions& options) {
    m_chkIndexAsFolder->setChecked(options.selection.indexAsFolder);
    m_edtIndexNames->setText(FromUtf8(options.selection.indexNames));
    m_chkPagesOnly->setChecked(options.selection.pagesOnly);
    m_edtPageTypes->setText(FromUtf8(options.selection.pageTypes));
    m_chkSkipHidden->setChecked(options.selection.skipHidden);
    m_chkHonourRobots->setChecked(options.selection.honourRobots);
    m_chkSkipNoindex->setChecked(options.selection.skipNoindex);
    m_chkSorted->setChecked(options.selection.sorted);
    m_chkSkipErrorPages->setChecked(options.selection.skipErrorPages);
    m_chkAsciiLocations->setChecked(options.selection.asciiLocations);
    m_chkCleanUrls->setChecked(options.selection.cleanUrls);
    m_chkAlternates->setChecked(options.selection.alternates);
    m_chkImages->setChecked(options.selection.images);
    // Kept whole as the base from which Options builds its output part.
    m_output = options.output;
    m_chkGzip->setChecked(options.output.gzip);
    m_chkRobotsSitemapLine->setChecked(options.output.robotsSitemapLine);
    m_edtSitemapAddress->setText(FromUtf8(options.output.sitemapAddress));
    m_chkLastmodFromFiles->setChecked(options.output.lastmodFromFiles);
    m_chkLastmodFromContent->setChecked(options.output.lastmodFromContent);
    m_chkLastmodFromPage->setChecked(options.output.lastmodFromPage);
    m_edtIndexNowKey->setText(FromUtf8(options.output.indexNowKey));
    m_chkPlainText->setChecked(options.output.plainText);
    SetRules(options.rules);
}

// A row is a rule: its pattern and its settings, joined by "=". A row left empty says nothing.
std::vector<std::string> CWebsiteOptionsDlg::Rules() const {
    std::vector<std::string> rules;
    for (int row = 0; row < m_tblRules->rowCount(); ++row) {
        // A cell that was never given an item yields null, which counts as empty text.
        const QTableWidgetItem* pattern = m_tblRules->item(row, 0);
        const QTableWidgetItem* settings = m_tblRules->item(row, 1);
        const QString patternText = pattern != nullptr ? pattern->text() : QString();
        const QString settingsText = settings != nullptr ? settings->text() : QString();
        // Blanks alone count as empty for this test, but a row that is kept is written untrimmed.
        // One filled cell is enough: the pattern "a" without settings gives "a=".
        if (!patternText.trimmed().isEmpty() || !settingsText.trimmed().isEmpty()) {
            rules.push_back(ToUtf8(patternText) + "=" + ToUtf8(settingsText));
        }
    }
    return rules;
}

// The settings hold no "=": a rule's last one ends its pattern.
void CWebsiteOptionsDlg::SetRules(const std::vector<std::string>& rules) {
    // Dropping all rows also deletes their items, so the rules replace the old ones instead of
    // being added to them.
    m_tblRules->setRowCount(0);
    for (const std::string& rule : rules) {
        // Searching from the end lets a pattern contain "=" itself: "a=b=c" gives the pattern
        // "a=b" and the settings "c". Without any "=", rfind gives npos, so substr(0, npos) puts
        // the whole text in the pattern column and the settings stay empty.
        const std::size_t equals = rule.rfind('=');
        const std::string_view text = rule;
        const int row = m_tblRules->rowCount();
        m_tblRules->insertRow(row);
        m_tblRules->setItem(row, 0, new QTableWidgetItem(FromUtf8(text.substr(0, equals))));
        m_tblRules->setItem(
            row, 1, new QTableWidgetItem(equals == std::string::npos ? QString() : FromUtf8(text.substr(equals + 1))));
    }
}

// A new rule goes below the others, its pattern ready to be typed.
void CWebsiteOptionsDlg::OnAddRule() {
    const int row = m_tblRules->rowCount();
    m_tblRules->insertRow(row);
    // insertRow leaves the cells without items, and editItem below needs one to open the editor
    // on.
    m_tblRules->setItem(row, 0, new QTableWidgetItem());
    m_tblRules->setItem(row, 1, new QTableWidgetItem());
    m_tblRules->setCurrentCell(row, 0);
    m_tblRules->setFocus();
    m_tblRules->editItem(m_tblRules->item(row, 0));
}

void CWebsiteOptionsDlg::OnRemoveRule() {
    const int row = m_tblRules->currentRow();
    if (row < 0) {
        return;
    }
    m_tblRules->removeRow(row);
    // The row that moved up into the gap becomes current, or the new last one: removing row 2 of
    // three gives min(2, 1) = 1. When the only row goes, the result is -1, which leaves no current
    // cell, and a further Remove does nothing.
    m_tblRules->setCurrentCell(std::min(row, m_tblRules->rowCount() - 1), 0);
}

void CWebsiteOptionsDlg::OnRuleUp() {
    MoveRule(-1);
}

void CWebsiteOptionsDlg::OnRuleDown() {
    MoveRule(1);
}

// The current rule changes places with the one above (-1) or below (1); it stays the current one.
void CWebsiteOptionsDlg::MoveRule(int by) {
    const int row = m_tblRules->currentRow();
    const int other = row + by;
    // The test of `row` is needed besides that of `other`: with no current row, moving down gives
    // -1 + 1 = 0, which looks like a valid target. At the first or last row a move beyond the edge
    // does nothing.
    if (row < 0 || other < 0 || other >= m_tblRules->rowCount()) {
        return;
    }
    const int column = m_tblRules->currentColumn();
    for (int cell = 0; cell < m_tblRules->columnCount(); ++cell) {
        // takeItem hands over the item without deleting it, whereas setItem deletes an item it
        // replaces. Both cells are therefore emptied before either is filled.
        QTableWidgetItem* mine = m_tblRules->takeItem(row, cell);
        QTableWidgetItem* theirs = m_tblRules->takeItem(other, cell);
        m_tblRules->setItem(row, cell, theirs);
        m_tblRules->setItem(other, cell, mine);
    }
    // The selection follows the moved rule, so repeated clicks on Up or Down carry the same rule
    // further.
    m_tblRules->setCurrentCell(other, std::max(column, 0));
}

// The recommended selection; the output options are no part of it and stay as they are, and so
// do the choice of clean URLs, which depends on the host, and that of images.
void CWebsiteOptionsDlg::OnRecommended() {
    // Goes through the whole form, so the rules are kept too, since they lie outside `selection`.
    // SetOptions then rebuilds the rule table, and rows that were left empty disappear.
    WebsiteOptions options = Options();
    const bool cleanUrls = options.selection.cleanUrls;
    const bool images = options.selection.images;
    options.selection = sitemap::SelectionOptions::Recommended();
    options.selection.cleanUrls = cleanUrls;
    options.selection.images = images;
    SetOptions(options);
}

// An entry has one lastmod: from its file's time, from its content or from what its page
// declares; checking one clears the others.
void CWebsiteOptionsDlg::OnLastmodFromFiles() {
    // Acts only on checking. Unchecking leaves the other two alone, so all three may be off.
    if (m_chkLastmodFromFiles->isChecked()) {
        m_chkLastmodFromContent->setChecked(false);
        m_chkLastmodFromPage->setChecked(false);
    }
}

void CWebsiteOptionsDlg::OnLastmodFromContent() {
    if (m_chkLastmodFromContent->isChecked()) {
        m_chkLastmodFromFiles->setChecked(false);
        m_chkLastmodFromPage->setChecked(false);
    }
}

void CWebsiteOptionsDlg::OnLastmodFromPage() {
    if (m_chkLastmodFromPage->isChecked()) {
        m_chkLastmodFromFiles->setChecked(false);
        m_chkLastmodFromContent->setChecked(false);
    }
}

// The thread object exists from the start of a preview until StopPreview or ShowPreview releases
// it, so this stays true for a worker that has finished but whose lines are not shown yet.
bool CWebsiteOptionsDlg::PreviewRunning() const {
    return m_previewThread != nullptr;
}

// accept and reject both end here, so OK and Exit alike stop the worker before the dialog closes.
void CWebsiteOptionsDlg::done(int result) {
    StopPreview();
    TemplateDialog::done(result);
}

// While a preview is being made the button reads "Stop" and stops it; else it starts one.
void CWebsiteOptionsDlg::OnPreview() {
    if (PreviewRunning()) {
        StopPreview();
        return;
    }
    // The worker shares these members without a lock. They are reset before it starts, and the
    // window's thread reads the lines and the cut mark only after waiting for its end. Only the
    // cancel flag is touched by both sides during the run.
    m_lstPreview->clear();
    m_previewLines.clear();
    m_previewCut = false;
    m_previewCancel.store(false);
    // Taken here, in the window's thread, and copied into the worker's lambda: the worker must not
    // read the controls, and edits made during the run do not affect it.
    const sitemap::SitemapSettings settings = m_settingsOf(Options());
    if (settings.localFolder.empty()) {
        // An empty folder would mean the whole file system, as Generate knows too.
        m_lstPreview->addItem(FromUtf8(sitemap::kMessageSelectLocalFolder));
        return;
    }
    // The worker only decides: the generator writes no file in this mode, whatever the settings name.
    m_previewThread.reset(QThread::create([this, settings] {
        sitemap::SitemapGenerator generator;
        generator.SetCancelFlag(&m_previewCancel);
        generator.SetDecideOnly(true);
        generator.SetDecisionObserver([this](const sitemap::Decision& decision, std::string_view location) {
            // The check comes before the push, so exactly kPreviewLines decisions are shown whole
            // without the notice; only one more marks the list as cut.
            if (m_previewLines.size() == static_cast<std::size_t>(kPreviewLines)) {
                m_previewCut = true;
                m_previewCancel.store(true);  // the list is full: the rest of the walk is not needed
                return;
            }
            m_previewLines.push_back(FromUtf8(sitemap::ExplainLine(decision, location)));
        });
        // A folder that is missing or cannot be read, or holds nothing: the pane says so.
        if (generator.Generate(settings) != 1) {
            // A cancelled run is no failure to report: either the user stopped it or the list was
            // full, and then the lines gathered so far are the preview.
            if (generator.Result().failure != sitemap::RunFailure::kCancelled) {
                m_previewLines.push_back(
                    FromUtf8("Nothing to preview: " + sitemap::RunFailureReason(generator.Result(), settings, "")));
            }
        } else if (m_previewLines.size() <= 1) {
            m_previewLines.push_back(FromUtf8("The local folder " + settings.localFolder +
                                              " holds no files or folders: the sitemap would list its root only"));
        }
    }));
    // Connected before the start, so that even a very short run is noticed. The signal comes from
    // the worker's thread and the dialog lives in the window's, so Qt queues the call and
    // ShowPreview runs from the event loop, after the caption below has been stored.
    connect(m_previewThread.get(), &QThread::finished, this, &CWebsiteOptionsDlg::ShowPreview);
    m_previewThread->start();
    m_btnPreview->setProperty("caption", m_btnPreview->text());  // with its mnemonic
    m_btnPreview->setText(QStringLiteral("Stop"));
}

// Stops a preview in progress and waits for its worker; its lines are dropped.
void CWebsiteOptionsDlg::StopPreview() {
    if (m_previewThread == nullptr) {
        return;
    }
    // The flag is raised before the wait, which would otherwise last for the rest of the walk. The
    // window is blocked until the generator heeds it. The thread must have ended before reset, as
    // destroying a running QThread aborts the program.
    m_previewCancel.store(true);
    // Keeps the end of a stopped run from calling ShowPreview; a call that was already queued is
    // caught by the null check there.
    m_previewThread->disconnect(this);
    m_previewThread->wait();
    m_previewThread.reset();
    m_btnPreview->setText(m_btnPreview->property("caption").toString());
}

void CWebsiteOptionsDlg::ShowPreview() {
    if (m_previewThread == nullptr) {
        return;  // stopped after its end was announced: its lines were dropped
    }
    // finished is emitted shortly before the thread has really ended, so the wait is still needed
    // before the object is destroyed and the lines are read.
    m_previewThread->wait();
    m_previewThread.reset();
    m_btnPreview->setText(m_btnPreview->property("caption").toString());
    QStringList lines;
    // The extra place is for the notice that the list was cut.
    lines.reserve(static_cast<qsizetype>(m_previewLines.size()) + 1);
    for (QString& line : m_previewLines) {
        lines.append(line.replace(QLatin1Char('\t'), QStringLiteral("    ")));
    }
    if (m_previewCut) {
        lines.append(QStringLiteral("(only the first %1 lines are shown)").arg(kPreviewLines));
    }
    m_previewLines.clear();
    m_lstPreview->addItems(lines);
}
