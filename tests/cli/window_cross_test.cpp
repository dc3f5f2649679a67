// The same saved website generated through the window and through vorlane-cli: the files must
// be the same, byte for byte.
#include <QComboBox>
#include <ctime>
#include <string>
#include <vector>

#include "run_program.h"
#include "ui/dialog_test_support.h"
#include "ui/local_clock.h"

namespace {

using testing_support::ReadWholeFile;
using testing_support::WriteWholeFile;

constexpr const char* kAddress = "http://www.example.org";

class WindowCrossTest : public ui_testing::DialogTest {
protected:
    void TearDown() override {
        if (m_dialog) {
            Dialog().hide();
        }
    }

    // What the window writes when the website is chosen from its list and "Generate SiteMap" is
    // clicked, with its clock at `second`.
    std::string GenerateThroughTheWindow(std::time_t second, const std::string& output) {
        std::tm local{};
        ::localtime_r(&second, &local);
        const ui::FixedLocalTime clock(local);
        RestartDialog();
        ShowActive();
        m_messages.Clear();
        SelectWebsite(QString::fromUtf8(kAddress));
        Click(ui::IDC_GENERATE);
        // A profile with values outside the lists says so on loading, as vorlane-cli warns.
        EXPECT_FALSE(m_messages.Texts().empty());
        if (m_messages.Texts().empty()) {
            return {};
        }
        EXPECT_EQ(ui_testing::FirstLines(m_messages.Texts()).back(), "Sucessfully Generated!!!");
        Dialog().hide();
        return ReadWholeFile(output);
    }
};

TEST_F(WindowCrossTest, SavedWebsiteGivesTheSameFileThroughBoth) {
    m_temp.AddFile("site/index.html");
    m_temp.AddFile("site/news/2012/a.html");
    m_temp.AddFile("site/news/b.php");
    m_temp.AddFile("site/admin/secret.html");
    m_temp.AddFile("site/Tom & Jerry's.html");
    const std::string output = m_temp / "sitemap.xml";
    const std::string common =
        "[Settings]\r\nURL=http://www.example.org\r\nFOLDER=" + (m_temp / "site") + "\r\nSitemap=" + output + "\r\n";
    // Profiles as the window saves them, and as hands edit them.
    const std::vector<std::pair<const char*, std::string>> profiles = {
        {"all on",
         "PRIORITY=7\r\nCHNGFREQ=5\r\nTimeZone=3\r\nEXCLUDEFILES=*.php\r\nEXCLUDEFOLDER=admin\r\n"
         "EnableCHNGFREQ=1\r\nEnableLastmodified=1\r\nEnableLastmodifiedTime=1\r\nEnablePriority=1\r\n"
         "EnableFolderName=1\r\n"},
        {"indexes missing or outside the lists",
         "CHNGFREQ=9\r\nTimeZone=77\r\nEnableCHNGFREQ=1\r\n"
         "EnableLastmodified=1\r\nEnableLastmodifiedTime=1\r\n"
         "EnablePriority=1\r\n"},
        {"date alone", "TimeZone=23\r\nEnableLastmodified=1\r\nEnableLastmodifiedTime=0\r\n"},
        {"time without date", "EnableLastmodified=0\r\nEnableLastmodifiedTime=1\r\nEnableFolderName=0\r\n"},
    };
    for (const auto& [name, keys] : profiles) {
        WriteWholeFile(SettingsFolder() + "example_org.ini", common + keys);

        const std::time_t before = std::time(nullptr);
        const cli_testing::Outcome cli =
            cli_testing::RunProgram(VORLANE_CLI_PATH, {"generate", kAddress}, cli_testing::EnvironmentWith({}), m_temp);
        const std::time_t after = std::time(nullptr);
        ASSERT_EQ(cli.status, 0) << name << ": " << cli.err;
        const std::string written = ReadWholeFile(output);

        // The CLI read the clock somewhere within its run; one of those seconds is the window's.
        bool matched = false;
        std::string window;
        for (std::time_t second = before; second <= after && !matched; ++second) {
            window = GenerateThroughTheWindow(second, output);
            matched = window == written;
        }
        EXPECT_TRUE(matched) << name << "\nvorlane-cli:\n" << written << "\nwindow:\n" << window;
    }
}

}  // namespace
