// A list pasted one pattern per line into an exclusion box: generating, saving and loading the
// website all read it as the same list.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QPlainTextEdit>

#include "dialog_test_support.h"

namespace {

using namespace ui;
using testing_support::ReadWholeFile;
using ui_testing::DialogTest;

class PastedListTest : public DialogTest {
protected:
    void SetUp() override { ShowActive(); }
    void TearDown() override { Dialog().hide(); }

    // Clicks into the box (which takes its hint away) and pastes the text, as a user would.
    void Paste(int id, const QString& text) {
        Click(id);
        QApplication::clipboard()->setText(text);
        Control<QPlainTextEdit>(id)->paste();
    }
};

TEST_F(PastedListTest, GenerateSaveAndLoadReadTheSameList) {
    for (const char* file :
         {"site/a.html", "site/b.php", "site/robots.txt", "site/admin/x.html", "site/css/y.html", "site/news/c.html"}) {
        m_temp.AddFile(file);
    }
    const std::string sitemapPath = m_temp / "out.xml";
    Type(IDC_WEBSITE, "http://www.example.org");
    Type(IDC_LOCAL_FOLDER, QString::fromStdString(m_temp / "site"));
    Dialog().SetDlgItemText(IDC_SITEMAP_PATH, sitemapPath);
    Paste(IDC_EXCLUDE_FILES, "*.php,\r\nrobots.txt");
    Paste(IDC_EXCLUDE_FOLDERS, "admin\ncss");

    Click(IDC_GENERATE);
    const std::string generated = ReadWholeFile(sitemapPath);
    for (const char* excluded : {"b.php", "robots.txt", "admin", "css"}) {
        EXPECT_EQ(generated.find(excluded), std::string::npos) << excluded;
    }
    EXPECT_NE(generated.find("http://www.example.org/news/c.html"), std::string::npos);

    Click(IDC_SAVE_WEBSITE);
    const std::string profile = ReadWholeFile(SettingsFolder() + "example_org.ini");
    EXPECT_NE(profile.find("\r\nEXCLUDEFILES=*.php,,robots.txt\r\nEXCLUDEFOLDER=admin,css\r\n"), std::string::npos)
        << profile;

    // The next start loads the saved lists, and generating from them gives the same file.
    RestartDialog();
    ShowActive();
    SelectWebsite("http://www.example.org");
    EXPECT_EQ(Dialog().GetDlgItemText(IDC_EXCLUDE_FILES), "*.php,,robots.txt");
    EXPECT_EQ(Dialog().GetDlgItemText(IDC_EXCLUDE_FOLDERS), "admin,css");
    std::remove(sitemapPath.c_str());
    Click(IDC_GENERATE);
    EXPECT_EQ(ReadWholeFile(sitemapPath), generated);
    EXPECT_EQ(ui_testing::FirstLines(m_messages.Texts()), std::vector<std::string>(2, "Sucessfully Generated!!!"));
}

}  // namespace
