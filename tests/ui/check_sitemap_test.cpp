// File -> Check Sitemap...: the form's website and options, the sitemap chosen (the form's own
// by default), and the check's lines in a box of their own.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <functional>

#include "dialog_test_support.h"
#include "ui/check_sitemap_dlg.h"

namespace {

using namespace ui;
using ui_testing::DialogTest;

class CheckSitemapTest : public DialogTest {
protected:
    void SetUp() override {
        ShowActive();
        m_temp.AddFile("site/index.html", "<html><head><title>t</title></head></html>");
        m_temp.AddFile("site/a.html", "<html><head><meta name=\"robots\" content=\"noindex\"></head></html>");
        Type(IDC_WEBSITE, "http://www.example.org");
        Type(IDC_LOCAL_FOLDER, QString::fromStdString(m_temp / "site"));
        Dialog().SetDlgItemText(IDC_SITEMAP_PATH, m_temp / "site/sitemap.xml");
    }
    void TearDown() override {
        CCheckSitemapDlg::SetShowHook({});
        Dialog().hide();
    }

    // Runs File -> Check Sitemap...; `drive` works the box that shows the lines. The boxes shown.
    int CheckFromMenu(const std::function<void(CCheckSitemapDlg&)>& drive) {
        int shown = 0;
        CCheckSitemapDlg::SetShowHook([&](CCheckSitemapDlg& box) {
            ++shown;
            EXPECT_EQ(box.parentWidget(), &Dialog());
            drive(box);
        });
        Dialog().findChild<QAction*>("menu32774")->trigger();
        CCheckSitemapDlg::SetShowHook({});
        return shown;
    }
};

TEST_F(CheckSitemapTest, ShowsTheLinesOfTheCheckForTheFormsSitemap) {
    // Generate writes the form's sitemap without options: every file of the folder is listed,
    // the noindex page and the root's index page beside the root too.
    Click(IDC_GENERATE);
    m_messages.Clear();
    m_fileDialogs.AddSitemapToCheck(m_temp / "site/sitemap.xml");
    const int shown = CheckFromMenu([&](CCheckSitemapDlg& box) {
        const std::string sitemap = m_temp / "site/sitemap.xml";
        EXPECT_EQ(box.Text().toStdString(), sitemap + ":7\tthe page says noindex\thttp://www.example.org/a.html\n" +
                                                sitemap + ":10\tthe same page as http://www.example.org/ (" + sitemap +
                                                ":4)\thttp://www.example.org/index.html\n");
        EXPECT_EQ(box.findChild<QLabel*>("checkSummary")->text().toStdString(),
                  "2 problems in 3 locations of 1 sitemap file: " + sitemap);
        auto* lines = box.findChild<QPlainTextEdit*>("checkLines");
        EXPECT_TRUE(lines->isReadOnly());
        QTest::mouseClick(box.findChild<QPushButton*>("copyButton"), Qt::LeftButton);
        EXPECT_EQ(QApplication::clipboard()->text(), box.Text());
    });
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(m_fileDialogs.LastProposedSitemap(), m_temp / "site/sitemap.xml");
    EXPECT_TRUE(m_messages.Texts().empty());
}

TEST_F(CheckSitemapTest, AnUnreadableSitemapIsOneMessageAndACancelledChoiceNothing) {
    m_temp.AddFile("site/page.xml", "<html/>");
    m_fileDialogs.AddSitemapToCheck(m_temp / "site/page.xml");
    m_fileDialogs.AddSitemapToCheck(std::nullopt);
    EXPECT_EQ(CheckFromMenu([](CCheckSitemapDlg&) {}), 0);
    EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{
                                      m_temp / "site/page.xml" +
                                      " is not a sitemap: its root element is <html>, not <urlset> or <sitemapindex>"});
    EXPECT_EQ(CheckFromMenu([](CCheckSitemapDlg&) {}), 0);
    EXPECT_EQ(m_messages.Texts().size(), 1U);
}

}  // namespace
