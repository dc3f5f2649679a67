// The main window's commands driven as a user would: Generate, the profile commands, the path
// buttons, the check boxes and radio buttons, the hints and the menu.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <optional>

#include "dialog_test_support.h"
#include "profiles/website_profile.h"
#include "profiles/website_profile_values.h"
#include "sitemap/generate_command.h"
#include "ui/about_dlg.h"
#include "ui/generation_run.h"
#include "ui/local_clock.h"

namespace {

using namespace ui;
using testing_support::ReadWholeFile;
using ui_testing::DialogTest;
using ui_testing::FirstLines;

// Plays a user at the main window: the tests click, type and choose, then compare the messages,
// the fields and the files written. Answers to questions and file dialogs are queued before the
// click that needs them. Generate's click returns once its run has ended, so whatever must happen
// during a run, or inside DoModal, is set up beforehand with timers. The long-run tests also hold
// the worker at a known entry while they look at the progress dialog. The last tests open the real
// folder browser instead of scripted answers.
std::string Fixture(const std::string& name) {
    return ReadWholeFile(std::string(VORLANE_FIXTURE_DIR) + "/" + name);
}

// The system clock at a time of day, four hours behind UTC.
std::tm ClockAt(int hour, int minute, int second) {
    // The date fields stay zero: in these tests the date of a lastmod comes from the date picker,
    // and the clock gives just the time and the offset. tm_gmtoff counts seconds east of UTC, so
    // -4 * 3600 = -14400 reads as "-04:00".
    std::tm time{};
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    time.tm_gmtoff = -4 * 3600;
    return time;
}

// The one lastmod text of a sitemap, or nothing when it has none.
std::optional<std::string> Lastmod(const std::string& sitemap) {
    const std::size_t open = sitemap.find("<lastmod>");
    if (open == std::string::npos) {
        return std::nullopt;
    }
    // 9 is the length of "<lastmod>": a tag found at 100 has its text from 109 up to the closing
    // tag. It is the first lastmod of the file; later entries are not looked at.
    const std::size_t start = open + 9;
    return sitemap.substr(start, sitemap.find("</lastmod>", start) - start);
}

// Spelling and line breaks are part of the match: the program recognises this text when it stands
// in the box, so a change of one letter here turns the hint into an ordinary exclusion list.
const std::string kFoldersHint = "List of folders seperated by comma\r\n(Example: admin,etc,secret)";
const std::string kFilesHint =
    "List of files seperated by comma\r\n(Example: robots.txt,secret.html,*.jpg,*.gif,*.php)";

// Shows and activates the window for each test, since key presses and focus changes need an active
// window, and hides it afterwards so that no test leaves a window open.
class CommandTest : public DialogTest {
protected:
    void SetUp() override { ShowActive(); }
    void TearDown() override { Dialog().hide(); }

    // The file Generate writes when the form names no sitemap path. Reading throws when it does
    // not exist, so a run that wrote nothing fails the test here.
    std::string DefaultSitemap() const { return ReadWholeFile(ProductFolder() + "sitemap.xml"); }
    std::string ProfileOf(const std::string& fileName) { return ReadWholeFile(SettingsFolder() + fileName); }
};

// ---- Generate ----

// A profile with all five flags set: every check box checked, the controls they govern enabled,
// "Use System Time" chosen and the time picker disabled.
void ExpectEveryOptionOnWithSystemTime(CVorlaneDlg& dialog) {
    for (int id :
         {IDC_CHANGEFREQ_CHECK, IDC_PRIORITY_CHECK, IDC_DATE_CHECK, IDC_TIME_CHECK, IDC_INCLUDE_FOLDER_NAMES}) {
        EXPECT_EQ(dialog.IsDlgButtonChecked(id), 1) << id;
    }
    // The time zone list is enabled with the system time as well; the time picker alone depends on
    // which radio button is chosen.
    for (int id : {IDC_CHANGEFREQ_LIST, IDC_PRIORITY_LIST, IDC_DATE_PICKER, IDC_TIME_CHECK, IDC_SYSTEM_TIME_RADIO,
                   IDC_TIME_RADIO, IDC_TIME_ZONE_LIST}) {
        EXPECT_TRUE(dialog.IsWindowEnabled(id)) << id;
    }
    EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_SYSTEM_TIME_RADIO), 1);
    EXPECT_FALSE(dialog.IsWindowEnabled(IDC_TIME_PICKER));
}

TEST_F(CommandTest, GenerateWritesTheSitemapOfWhatTheWindowShows) {
    m_temp.AddFile("site/news/2012/a.html");
    m_temp.AddFile("site/news/2012/b.php");
    m_temp.AddFile("site/admin/secret.html");
    m_fileDialogs.AddSaveFileName(m_temp / "out/map");
    m_temp.AddFolder("out");

    Type(IDC_WEBSITE, "http://www.example.org");
    Type(IDC_LOCAL_FOLDER, QString::fromStdString(m_temp / "site"));
    // The scripted name "out/map" has no extension, so the field receives "out/map.xml". Choosing
    // also creates that file, which is why the folder "out" had to be made first.
    Click(IDC_CHOOSE_SITEMAP_PATH);
    Click(IDC_CHANGEFREQ_CHECK);
    Control<QComboBox>(IDC_CHANGEFREQ_LIST)->setCurrentIndex(1);  // "daily"
    Click(IDC_PRIORITY_CHECK);                                    // "0.5" from the start
    Click(IDC_DATE_CHECK);
    Control<QDateEdit>(IDC_DATE_PICKER)->setDate(QDate(2012, 5, 17));
    // The order of these clicks matters: "Time" is disabled until "Date" is checked, and the radio
    // buttons are disabled until "Time" is. A click on a disabled control is lost.
    Click(IDC_TIME_CHECK);
    Click(IDC_TIME_RADIO);
    Control<QTimeEdit>(IDC_TIME_PICKER)->setTime(QTime(14, 3, 9));
    Control<QComboBox>(IDC_TIME_ZONE_LIST)->setCurrentIndex(23);  // "UTC+05:30"
    Click(IDC_INCLUDE_FOLDER_NAMES);
    Type(IDC_EXCLUDE_FOLDERS, "admin");
    Type(IDC_EXCLUDE_FILES, "*.php");
    Click(IDC_GENERATE);

    // The first line alone is compared here; the detail after it has a test of its own,
    // SuccessSaysWhatWasWrittenWhereInOneMessage.
    EXPECT_EQ(ui_testing::FirstLines(m_messages.Texts()), std::vector<std::string>{"Sucessfully Generated!!!"});
    EXPECT_EQ(m_messages.LastOwner(), &Dialog());
    EXPECT_EQ(ReadWholeFile(m_temp / "out/map.xml"), Fixture("sitemap/chain_all_options.xml"));
}

TEST_F(CommandTest, HintsNeverBecomeExclusions) {
    // The hints are placeholders; a box that holds one as text (from an old profile) still
    // yields no list. Were the hints taken as lists, "admin" and "secret.html" would be left out.
    m_temp.AddFile("site/admin/secret.html");
    // The placeholder breaks its line with "\n" while kFoldersHint has "\r\n": the same words in
    // two forms, so the constant cannot be used for this comparison.
    EXPECT_EQ(Control<QPlainTextEdit>(IDC_EXCLUDE_FOLDERS)->placeholderText().toStdString(),
              "List of folders seperated by comma\n(Example: admin,etc,secret)");
    EXPECT_EQ(Dialog().GetDlgItemText(IDC_EXCLUDE_FOLDERS), "");
    // Put in directly and not typed, because entering the box with the focus would take the hint
    // out before Generate sees it.
    Dialog().SetDlgItemText(IDC_EXCLUDE_FOLDERS, kFoldersHint);
    Dialog().SetDlgItemText(IDC_EXCLUDE_FILES, kFilesHint);
    Type(IDC_WEBSITE, "http://www.example.org/");
    Type(IDC_LOCAL_FOLDER, QString::fromStdString(m_temp / "site/"));
    Click(IDC_GENERATE);
    // The fixture must list admin/secret.html, the page that both hints would exclude if they were
    // read as lists.
    EXPECT_EQ(DefaultSitemap(), Fixture("ui/hints_stay_out.xml"));
}

// What a user may type into the website box that is no website address: nothing is written and
// the message says what to type, in the words of vorlane-cli, which refuses the same addresses.
TEST_F(CommandTest, AnAddressThatIsNoWebsiteAddressWritesNothing) {
    m_temp.AddFile("site/a.html");
    // Known content at the chosen path, so that an unwanted write shows as a changed file and not
    // just as a missing message.
    const std::string old = m_temp.AddFile("out/sitemap.xml", "old sitemap");
    Dialog().SetDlgItemText(IDC_SITEMAP_PATH, old);
    Type(IDC_LOCAL_FOLDER, QString::fromStdString(m_temp / "site"));
    // Each address fails for a reason of its own: nothing typed, a blank in the host, no scheme, a
    // scheme other than http and https, and no host. The empty one has its own wording, as there
    // is no address to quote.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"", {"Please enter the website address"}},
        {"www.my site.org",
         {"\"www.my site.org\" is not a website address; use an absolute http or https address "
          "with a host, such as https://www.example.org/"}},
        {"www.example.org",
         {"\"www.example.org\" is not a website address; use an absolute http or https address "
          "with a host, such as https://www.example.org/"}},
        {"ftp://example.org",
         {"\"ftp://example.org\" is not a website address; use an absolute http or https "
          "address with a host, such as https://www.example.org/"}},
        {"https://",
         {"\"https://\" is not a website address; use an absolute http or https address with a host, "
          "such as https://www.example.org/"}},
    };
    for (const auto& [address, messages] : cases) {
        // SetDlgItemText replaces the field's text, where Type would add to the address of the
        // case before.
        Dialog().SetDlgItemText(IDC_WEBSITE, address);
        m_messages.Clear();
        Click(IDC_GENERATE);
        EXPECT_EQ(m_messages.Texts(), messages) << address;
        EXPECT_EQ(ReadWholeFile(old), "old sitemap") << address;
    }
    // Nothing may turn up in the default place either, should the run ignore the path in the form.
    EXPECT_FALSE(profiles::PathExists(ProductFolder() + "sitemap.xml"));
}

TEST_F(CommandTest, AnEmptyFolderGivesItsWarningsAndStopsWithNothingWritten) {
    // Walking "" would walk the whole file system from its root.
    const std::string old = m_temp.AddFile("out/sitemap.xml", "old sitemap");
    Dialog().SetDlgItemText(IDC_SITEMAP_PATH, old);
    // Both fields are empty, so both warnings come, the folder's first. The second click below has
    // an address and gets the folder's warning alone.
    Click(IDC_GENERATE);
    EXPECT_EQ(m_messages.Texts(), (std::vector<std::string>{"Please select the local folder path of the website",
                                                            "Please enter the website address"}));
    m_messages.Clear();
    Type(IDC_WEBSITE, "http://www.example.org");
    Click(IDC_GENERATE);
    EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{"Please select the local folder path of the website"});
    EXPECT_EQ(ReadWholeFile(old), "old sitemap");
    EXPECT_FALSE(profiles::PathExists(ProductFolder() + "sitemap.xml"));
}

// A failed run says why, as vorlane-cli says it.
TEST_F(CommandTest, AFailedRunSaysWhy) {
    m_temp.AddFile("site/a.html");
    // A folder with the name of a sitemap: the target exists but is no file that a run could
    // replace.
    m_temp.AddFolder("out/taken.xml");
    // `folder` and `sitemap` are relative to the temporary folder; `reason` is the complete text
    // after the first line of the message.
    struct Case {
        const char* folder;
        const char* sitemap;
        std::string reason;
    };
    // Three places to fail: reading the local folder, opening the target in a folder that does not
    // exist, and a target that is itself a folder. The first reason shows the local folder with a
    // trailing slash that the form's text does not have.
    const Case cases[] = {
        {"missing", "out/sitemap.xml",
         "cannot read the local folder " + (m_temp / "missing/") + ": No such file or directory; nothing was written"},
        {"site", "missing folder/sitemap.xml",
         "could not write " + (m_temp / "missing folder/sitemap.xml") + ": No such file or directory"},
        {"site", "out/taken.xml",
         (m_temp / "out/taken.xml") + " is a folder, not a regular file; it was left as it is and nothing was written"},
    };
    Type(IDC_WEBSITE, "http://www.example.org");
    for (const Case& c : cases) {
        Dialog().SetDlgItemText(IDC_LOCAL_FOLDER, m_temp / c.folder);
        Dialog().SetDlgItemText(IDC_SITEMAP_PATH, m_temp / c.sitemap);
        m_messages.Clear();
        Click(IDC_GENERATE);
        // The vector has one element, so a second message box for the same failure would also fail
        // the test.
        EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{"Sitemap Generation Failed!!!\n" + c.reason});
    }
}

// One message after a run: what was written and where, the index's files, the address guessed.
TEST_F(CommandTest, SuccessSaysWhatWasWrittenWhereInOneMessage) {
    for (const char* name : {"a.html", "b.html", "c.html", "d.html"}) {
        m_temp.AddFile(std::string("site/") + name);
    }
    Type(IDC_WEBSITE, "http://www.example.org");
    Type(IDC_LOCAL_FOLDER, QString::fromStdString(m_temp / "site"));
    Click(IDC_GENERATE);  // to the data folder
    // Four pages and the website's root address make the 5 entries.
    EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{"Sucessfully Generated!!!\n5 entries written to " +
                                                           ProductFolder() + "sitemap.xml."});

    m_messages.Clear();
    // With at most 2 entries to a file, 5 entries are split 2 + 2 + 1 into three files, and the
    // chosen path takes the index instead.
    GenerationRun::SetSplitLimits(sitemap::SplitLimits{2, 52428800});  // three files and their index
    Click(IDC_GENERATE);
    // The limits are set on the class and not on one run, so they are reset before another test
    // generates a sitemap.
    GenerationRun::SetSplitLimits(std::nullopt);
    EXPECT_EQ(m_messages.Texts(),
              std::vector<std::string>{"Sucessfully Generated!!!\n5 entries written to 3 sitemap files; their index "
                                       "is " +
                                       ProductFolder() +
                                       "sitemap.xml.\n\nThe sitemap is not inside the local "
                                       "folder and no sitemap address is set: search engines are told to find it at "
                                       "the website address + its file name."});
    // ProductFolder() ends with a slash and the folder given with the report does not. Two runs
    // give two equal entries: the Clear() between them empties the texts but not this list.
    const std::string folder = ProductFolder().substr(0, ProductFolder().size() - 1);
    EXPECT_EQ(m_messages.ReportFolders(), (std::vector<std::string>{folder, folder}));
}

TEST_F(CommandTest, CheckedListsWithoutSelectionWriteNoElement) {
    m_temp.AddFile("site/a.html");
    Type(IDC_WEBSITE, "http://www.example.org");
    Type(IDC_LOCAL_FOLDER, QString::fromStdString(m_temp / "site"));
    Click(IDC_CHANGEFREQ_CHECK);  // enabled, nothing chosen
    Click(IDC_PRIORITY_CHECK);
    // The priority list starts with "0.5" chosen, unlike the change frequency list, so its choice
    // has to be taken away to reach the same state.
    Control<QComboBox>(IDC_PRIORITY_LIST)->setCurrentIndex(-1);
    Click(IDC_GENERATE);
    ASSERT_EQ(ui_testing::FirstLines(m_messages.Texts()), std::vector<std::string>{"Sucessfully Generated!!!"});
    EXPECT_EQ(DefaultSitemap().find("<changefreq>"), std::string::npos);
    EXPECT_EQ(DefaultSitemap().find("<priority>"), std::string::npos);
}

// `set` is a plain function pointer, so the lambdas in the table can capture nothing and receive
// the fixture and the window as arguments. A `lastmod` of nullopt means that the sitemap must hold
// no such element at all.
struct LastmodCase {
    const char* name;
    void (*set)(DialogTest&, CVorlaneDlg&);
    std::optional<std::string> lastmod;
};

void DateOnly(DialogTest&, CVorlaneDlg& d) {
    QTest::mouseClick(d.GetDlgItem(IDC_DATE_CHECK), Qt::LeftButton);
}
// Leaves "Use System Time" chosen, which is the state after "Time" is checked. DateOnly has to
// come first, as it enables the "Time" box.
void DateAndTime(DialogTest& t, CVorlaneDlg& d) {
    DateOnly(t, d);
    QTest::mouseClick(d.GetDlgItem(IDC_TIME_CHECK), Qt::LeftButton);
    // The zone differs on purpose from the fixed clock's -04:00, so the offset in the result shows
    // which of the two was used.
    qobject_cast<QComboBox*>(d.GetDlgItem(IDC_TIME_ZONE_LIST))->setCurrentIndex(8);  // "UTC-05:00"
}

// Picker rows combine 09:30 with the list's zone, giving "-05:00", or no offset when no zone is
// chosen. System rows give the fixed clock's 14:03:09 with its own "-04:00", with or without a
// zone in the list.
const LastmodCase kLastmodCases[] = {
    {"DateUnchecked", [](DialogTest&, CVorlaneDlg&) {}, std::nullopt},
    {"DateOnly", DateOnly, "2012-05-17"},
    {"PickerTime",
     [](DialogTest& t, CVorlaneDlg& d) {
         DateAndTime(t, d);
         QTest::mouseClick(d.GetDlgItem(IDC_TIME_RADIO), Qt::LeftButton);
         qobject_cast<QTimeEdit*>(d.GetDlgItem(IDC_TIME_PICKER))->setTime(QTime(9, 30, 0));
     },
     "2012-05-17T09:30:00-05:00"},
    // The system's time with the system's offset, whatever the list shows.
    {"SystemTime", DateAndTime, "2012-05-17T14:03:09-04:00"},
    {"SystemTimeNoZoneSelected",
     [](DialogTest& t, CVorlaneDlg& d) {
         DateAndTime(t, d);
         qobject_cast<QComboBox*>(d.GetDlgItem(IDC_TIME_ZONE_LIST))->setCurrentIndex(-1);
     },
     "2012-05-17T14:03:09-04:00"},
    {"PickerTimeNoZoneSelected",
     [](DialogTest& t, CVorlaneDlg& d) {
         DateAndTime(t, d);
         // Without this click the system time would stay chosen and the picker's 09:30 would not
         // be used.
         QTest::mouseClick(d.GetDlgItem(IDC_TIME_RADIO), Qt::LeftButton);
         qobject_cast<QTimeEdit*>(d.GetDlgItem(IDC_TIME_PICKER))->setTime(QTime(9, 30, 0));
         qobject_cast<QComboBox*>(d.GetDlgItem(IDC_TIME_ZONE_LIST))->setCurrentIndex(-1);
     },
     "2012-05-17T09:30:00"},
    {"TimeWithoutDate",
     [](DialogTest& t, CVorlaneDlg& d) {
         DateAndTime(t, d);
         // A second click on "Date": DateAndTime has already checked it, so this one takes the
         // mark away.
         QTest::mouseClick(d.GetDlgItem(IDC_DATE_CHECK), Qt::LeftButton);  // "Time" stays checked
     },
     std::nullopt},
};

// CommandTest is no TestWithParam, so the parameter comes in through a second base class, and the
// rows keep the fixture's window and folders.
class LastmodRow : public CommandTest, public ::testing::WithParamInterface<LastmodCase> {};

TEST_P(LastmodRow, GivesItsLastmod) {
    m_temp.AddFile("site/a.html");
    // The fixed time holds while this object lives, so it is made before the clicks and stays
    // until the sitemap has been written.
    const FixedLocalTime clock(ClockAt(14, 3, 9));
    Type(IDC_WEBSITE, "http://www.example.org");
    Type(IDC_LOCAL_FOLDER, QString::fromStdString(m_temp / "site"));
    // The date is set while the picker is still disabled, which setDate allows, and before the
    // row's own clicks. The system time rows expect it too: the clock replaces the time of day,
    // not the date.
    Control<QDateEdit>(IDC_DATE_PICKER)->setDate(QDate(2012, 5, 17));
    GetParam().set(*this, Dialog());
    Click(IDC_GENERATE);
    ASSERT_EQ(ui_testing::FirstLines(m_messages.Texts()), std::vector<std::string>{"Sucessfully Generated!!!"});
    // Both sides are optionals: a missing element equals nullopt, and a row that expects none
    // fails if one was written.
    EXPECT_EQ(Lastmod(DefaultSitemap()), GetParam().lastmod);
}

INSTANTIATE_TEST_SUITE_P(Rows, LastmodRow, ::testing::ValuesIn(kLastmodCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A long run ----

// Holds the worker at one entry until the test lets it go, so that a run lasts as long as the
// test needs; a watchdog lets it go should the test never do so.
class WorkerGate {
public:
    // Make the gate before the click on Generate. The hook receives the number of entries so far
    // and waits at `heldAt`; other counts pass straight through.
    explicit WorkerGate(std::size_t heldAt) {
        GenerationRun::SetEntryHook([this, heldAt](std::size_t entries) {
            if (entries == heldAt) {
                // A promise gives out its future once, so a gate can hold one run, at one count.
                // If Release has come first, the value is already there and the wait ends at once.
                m_released.get_future().wait_for(std::chrono::seconds(10));
            }
        });
    }
    ~WorkerGate() {
        // Letting the worker go comes before taking the hook away: the hook uses this object's
        // members, and a worker still waiting in it would be left with a dead promise.
        Release();
        GenerationRun::SetEntryHook(nullptr);
    }
    void Release() {
        // Tests release the gate themselves and the destructor does so again. A second set_value
        // would throw, so exchange lets just the first call through.
        if (!m_done.exchange(true)) {
            m_released.set_value();
        }
    }

private:
    std::promise<void> m_released;
    std::atomic<bool> m_done{false};
};

QProgressDialog* VisibleProgress(QWidget& owner) {
    // The dialog can exist before it is shown, so being found is not enough; callers that want to
    // click in it need it visible.
    auto* progress = owner.findChild<QProgressDialog*>("progressDialog");
    return progress != nullptr && progress->isVisible() ? progress : nullptr;
}

// Calls `act` once the progress dialog is showing.
void WhenProgressShows(QWidget& owner, std::function<void(QProgressDialog&)> act) {
    auto* poll = new QTimer(&owner);
    // `act` is copied into the lambda because this function returns long before the timer fires.
    // The window is held by reference, which is sound because the timer is its child and goes with
    // it.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &owner, act] {
        if (QProgressDialog* progress = VisibleProgress(owner)) {
            // The timer cannot be deleted inside its own signal, so it is marked here and removed
            // later by the event loop.
            poll->deleteLater();
            act(*progress);
        }
    });
    // Polling works because a run keeps the event loop going: the timer fires while the click on
    // Generate has not yet returned.
    poll->start(20);
}

class LongRunTest : public CommandTest {
protected:
    // A generated mirror of 20 folders of 30 pages, and last time's sitemap at the chosen path.
    void SetUp() override {
        CommandTest::SetUp();
        // 20 folders of 30 pages make 600 pages, and the root address makes 601 entries, well
        // beyond the 100 and 250 at which the tests hold the worker.
        for (int folder = 0; folder < 20; ++folder) {
            for (int page = 0; page < 30; ++page) {
                m_temp.AddFile("site/section" + std::to_string(folder) + "/page" + std::to_string(page) + ".html");
            }
        }
        // The old sitemap has the content of a fixture, so a cancelled run can be checked for
        // having left it byte for byte.
        m_oldSitemap = m_temp.AddFile("out/sitemap.xml", Fixture("ui/hints_stay_out.xml"));
        Type(IDC_WEBSITE, "http://www.example.org");
        Type(IDC_LOCAL_FOLDER, QString::fromStdString(m_temp / "site"));
        Dialog().SetDlgItemText(IDC_SITEMAP_PATH, m_oldSitemap);
    }

    std::string m_oldSitemap;
};

// The progress dialog blocks no window (nothing is modal), so the window's close box and menu
// still answer; the form itself takes no input during the run.
TEST_F(LongRunTest, ShowsProgressAndCancelKeepsTheOldSitemap) {
    const std::pair<const char*, void (*)(QProgressDialog&)> ways[] = {
        {"Cancel", [](QProgressDialog& p) { QTest::mouseClick(p.findChild<QPushButton*>(), Qt::LeftButton); }},
        {"close box", [](QProgressDialog& p) { p.close(); }},
        {"Esc", [](QProgressDialog& p) { QTest::keyClick(&p, Qt::Key_Escape); }},
    };
    for (const auto& [name, cancel] : ways) {
        // Made anew for each way of cancelling, as a released gate cannot hold again. 250 of 601
        // entries leaves the run clearly unfinished.
        WorkerGate gate(250);
        QString shown;
        bool nothingModal = false;
        bool formOff = false;
        // What the dialog shows is stored here and checked after the run, when the dialog is gone.
        // The locals can be held by reference because Click does not return before the run ends.
        WhenProgressShows(Dialog(), [&, cancel = cancel](QProgressDialog& progress) {
            shown = progress.labelText();
            nothingModal = QApplication::activeModalWidget() == nullptr && progress.parentWidget() == &Dialog();
            formOff = !Dialog().findChild<QWidget*>("client")->isEnabled();
            // Cancel first, release second: with the worker let go first, the run might finish
            // before it learns that it was cancelled.
            cancel(progress);
            gate.Release();
        });
        m_messages.Clear();
        Click(IDC_GENERATE);

        // The text is compared up to "section", which leaves open which of the 20 folders the
        // 250th entry comes from.
        EXPECT_TRUE(shown.startsWith("Entries written: 250\n" + QString::fromStdString(m_temp / "site/section")))
            << shown.toStdString();
        EXPECT_TRUE(nothingModal) << name;
        EXPECT_TRUE(formOff) << name;
        EXPECT_TRUE(Dialog().findChild<QWidget*>("client")->isEnabled()) << name;
        EXPECT_EQ(m_messages.Texts(),
                  std::vector<std::string>{"Sitemap generation cancelled; the old sitemap was kept."})
            << name;
        // Compared with == inside EXPECT_TRUE, so a failure prints this one sentence and not two
        // whole sitemaps.
        EXPECT_TRUE(ReadWholeFile(m_oldSitemap) == Fixture("ui/hints_stay_out.xml")) << "the old sitemap was not kept";
        EXPECT_EQ(Dialog().findChild<QProgressDialog*>(), nullptr);
    }
}

TEST_F(LongRunTest, ALongRunLeftAloneEndsWithItsMessage) {
    WorkerGate gate(100);
    // The gate opens once the dialog has been seen, and nothing is cancelled, so the run goes on
    // to its end.
    WhenProgressShows(Dialog(), [&](QProgressDialog&) { gate.Release(); });
    Click(IDC_GENERATE);
    EXPECT_EQ(m_messages.Texts(),
              std::vector<std::string>{"Sucessfully Generated!!!\n601 entries written to " + m_oldSitemap + "."});
    const std::string sitemap = ReadWholeFile(m_oldSitemap);
    EXPECT_NE(sitemap.find("section19/page29.html"), std::string::npos);
    EXPECT_EQ(Dialog().findChild<QProgressDialog*>(), nullptr);
}

// Closing the window during a run asks whether to stop it; No lets the run go on.
TEST_F(LongRunTest, ClosingTheWindowDuringARunAsksToStopIt) {
    // SetUp has shown the window without a modal loop. It is hidden so that DoModal below can show
    // it and run it, as closing has to end that loop with a result.
    Dialog().hide();
    CVorlaneDlg& dialog = Dialog();
    for (const ui::Answer answer : {ui::Answer::kNo, ui::Answer::kYes}) {
        WorkerGate gate(100);
        m_messages.Clear();
        // The answers are used in the order of the questions: first whether to stop the run, then,
        // after a Yes, whether to save the form.
        m_messages.AddAnswer(answer);
        if (answer == ui::Answer::kYes) {
            m_messages.AddAnswer(ui::Answer::kDiscard);  // the form's changes, asked about once the run has stopped
        }
        // Read anew on each pass: the first one, answered No, lets the run finish and replaces the
        // file, so the second must compare with that newer sitemap.
        const std::string before = ReadWholeFile(m_oldSitemap);
        // Queued, because DoModal blocks; the click then happens inside its loop.
        QTimer::singleShot(0, &dialog, [this, &dialog, answer] {
            Click(IDC_GENERATE);  // returns once the run has ended
            // After a No the window stays open when the run has ended, so the test ends it with 7,
            // a number that neither a normal close nor the watchdog's 99 gives. After a Yes the
            // window closes by itself.
            if (answer == ui::Answer::kNo) {
                dialog.done(7);
            }
        });
        WhenProgressShows(dialog, [&](QProgressDialog&) {
            // close() returns after the question has been answered, so the worker is let go with
            // the decision already made.
            dialog.close();  // the run is still held at its 100th entry
            gate.Release();
        });
        QTimer::singleShot(5000, &dialog, [&dialog] { dialog.done(99); });
        const int result = dialog.DoModal();
        // An ASSERT, as front() on an empty list would be undefined.
        ASSERT_FALSE(m_messages.Texts().empty());
        EXPECT_EQ(m_messages.Texts().front(),
                  "A sitemap is being generated. Stop it and close the window? The old sitemap is kept.");
        if (answer == ui::Answer::kYes) {
            EXPECT_EQ(result, QDialog::Rejected);
            // No report of the stopped run; the unsaved form is asked about.
            EXPECT_EQ(m_messages.Texts(), (std::vector<std::string>{m_messages.Texts().front(),
                                                                    "Save the changes to http://www.example.org?"}));
            EXPECT_TRUE(ReadWholeFile(m_oldSitemap) == before) << "the old sitemap was not kept";
        } else {
            EXPECT_EQ(result, 7);
            EXPECT_EQ(FirstLines(m_messages.Texts()),
                      (std::vector<std::string>{m_messages.Texts().front(), "Sucessfully Generated!!!"}));
        }
        EXPECT_EQ(dialog.findChild<QProgressDialog*>(), nullptr);
    }
}

// ---- Save, load, delete ----

TEST_F(CommandTest, SavedWebsiteComesBackAfterARestart) {
    m_temp.AddFolder("out");
    m_fileDialogs.AddSaveFileName(m_temp / "out/sitemap.xml");
    Type(IDC_WEBSITE, "http://www.Example.org");
    Type(IDC_LOCAL_FOLDER, "/srv/www");
    Click(IDC_CHOOSE_SITEMAP_PATH);
    Click(IDC_CHANGEFREQ_CHECK);
    Control<QComboBox>(IDC_CHANGEFREQ_LIST)->setCurrentIndex(5);  // "weekly"
    Click(IDC_PRIORITY_CHECK);
    Control<QComboBox>(IDC_PRIORITY_LIST)->setCurrentIndex(7);  // "0.8"
    Click(IDC_DATE_CHECK);
    Click(IDC_TIME_CHECK);
    Control<QComboBox>(IDC_TIME_ZONE_LIST)->setCurrentIndex(30);  // "UTC+09:00"
    Click(IDC_INCLUDE_FOLDER_NAMES);
    Type(IDC_EXCLUDE_FOLDERS, "admin,tmp");
    Type(IDC_EXCLUDE_FILES, "*.bak");
    Click(IDC_SAVE_WEBSITE);
    EXPECT_TRUE(m_messages.Texts().empty());  // a status line says so; no box to close
    EXPECT_EQ(Dialog().StatusText().toStdString(),
              "Saved the settings of http://www.Example.org to " + SettingsFolder() + "example_org.ini");
    EXPECT_NE(Control<QComboBox>(IDC_WEBSITE)->findText("http://www.Example.org"), -1);  // listed at once
    EXPECT_FALSE(Dialog().FormChanged());
    const std::string sitemapPath = m_temp / "out/sitemap.xml";
    // Lists are saved as positions counted from 0: "0.8" is PRIORITY=7 and "weekly" is CHNGFREQ=5.
    // No key holds the date, the time or the radio button, so these do not come back with a
    // profile.
    EXPECT_EQ(ProfileOf("example_org.ini"),
              "[Settings]\r\nFOLDER=/srv/www\r\nURL=http://www.Example.org\r\nPRIORITY=7\r\nCHNGFREQ=5\r\n"
              "TimeZone=30\r\nEXCLUDEFILES=*.bak\r\nEXCLUDEFOLDER=admin,tmp\r\nSitemap=" +
                  sitemapPath +
                  "\r\nEnableCHNGFREQ=1\r\nEnableLastmodified=1\r\nEnableLastmodifiedTime=1\r\nEnablePriority=1\r\n"
                  "EnableFolderName=1\r\n");

    // A new window has nothing left from the old one, so what it shows after SelectWebsite must
    // come from the file. The empty frequency list shows that nothing is loaded before the choice.
    RestartDialog();
    ShowActive();
    EXPECT_EQ(Control<QComboBox>(IDC_CHANGEFREQ_LIST)->currentIndex(), -1);
    SelectWebsite("http://www.Example.org");
    CVorlaneDlg& dialog = Dialog();
    EXPECT_EQ(dialog.GetDlgItemText(IDC_LOCAL_FOLDER), "/srv/www");
    EXPECT_EQ(dialog.GetDlgItemText(IDC_SITEMAP_PATH), sitemapPath);
    EXPECT_EQ(dialog.GetDlgItemText(IDC_EXCLUDE_FOLDERS), "admin,tmp");
    EXPECT_EQ(dialog.GetDlgItemText(IDC_EXCLUDE_FILES), "*.bak");
    EXPECT_EQ(dialog.GetDlgItemText(IDC_CHANGEFREQ_LIST), "weekly");
    EXPECT_EQ(dialog.GetDlgItemText(IDC_PRIORITY_LIST), "0.8");
    EXPECT_EQ(dialog.GetDlgItemText(IDC_TIME_ZONE_LIST), "UTC+09:00");
    // The system time is chosen again, as the profile has no key that says otherwise.
    ExpectEveryOptionOnWithSystemTime(dialog);
}

TEST_F(CommandTest, TheSampleProfileLoadsAsWritten) {
    SelectWebsite("http://www.tessaly.example");
    CVorlaneDlg& dialog = Dialog();
    EXPECT_EQ(dialog.GetDlgItemText(IDC_LOCAL_FOLDER), "/var/www/html/corvexa");
    EXPECT_EQ(dialog.GetDlgItemText(IDC_SITEMAP_PATH), "/var/www/html/corvexa/sitemap.xml");
    EXPECT_EQ(dialog.GetDlgItemText(IDC_EXCLUDE_FOLDERS), "images,admin,.svn,css,js");
    EXPECT_EQ(dialog.GetDlgItemText(IDC_EXCLUDE_FILES),
              "*.php,SearchResults.html,.htaccess,Web.config,index.html,robots.txt,sitemap.xml");
    // These texts come from positions in the file: CHNGFREQ=1 is "daily", PRIORITY=4 is "0.5" and
    // TimeZone=23 is "UTC+05:30".
    EXPECT_EQ(dialog.GetDlgItemText(IDC_CHANGEFREQ_LIST), "daily");
    EXPECT_EQ(dialog.GetDlgItemText(IDC_PRIORITY_LIST), "0.5");
    EXPECT_EQ(dialog.GetDlgItemText(IDC_TIME_ZONE_LIST), "UTC+05:30");
    ExpectEveryOptionOnWithSystemTime(dialog);
}

TEST_F(CommandTest, LoadingAppliesFlagsIndexesAndTheTimeRule) {
    const std::string settings = SettingsFolder();
    // Written straight into the settings folder, so that they can hold what the window would not
    // save: missing keys and positions beyond the end of a list.
    m_temp.AddFile("Tessaly/Vorlane/Settings/time-on.ini",
                   "[Settings]\r\nURL=http://time-on\r\nEnableLastmodified=1\r\nEnableLastmodifiedTime=1\r\n"
                   "TimeZone=2\r\nCHNGFREQ=6\r\nPRIORITY=0\r\n");
    m_temp.AddFile("Tessaly/Vorlane/Settings/time-off.ini",
                   "[Settings]\r\nURL=http://time-off\r\nEnableLastmodified=1\r\nEnableLastmodifiedTime=0\r\n"
                   "CHNGFREQ=-1\r\nPRIORITY=99\r\n");
    m_temp.AddFile("Tessaly/Vorlane/Settings/date-off.ini",
                   "[Settings]\r\nURL=http://date-off\r\nEnableLastmodified=0\r\nEnableLastmodifiedTime=1\r\n"
                   "TimeZone=77\r\n");
    // The new window reads the settings folder and lists the three files added above.
    RestartDialog();
    ShowActive();
    CVorlaneDlg& dialog = Dialog();

    SelectWebsite("http://time-on");
    EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_TIME_CHECK), 1);
    EXPECT_TRUE(dialog.IsWindowEnabled(IDC_TIME_ZONE_LIST));
    // TimeZone=2, CHNGFREQ=6 and PRIORITY=0 are positions from 0, so the last one gives the first
    // entry, "0.1", and is not taken for a missing value.
    EXPECT_EQ(dialog.GetDlgItemText(IDC_TIME_ZONE_LIST), "UTC-10:00");
    EXPECT_EQ(dialog.GetDlgItemText(IDC_CHANGEFREQ_LIST), "yearly");
    EXPECT_EQ(dialog.GetDlgItemText(IDC_PRIORITY_LIST), "0.1");
    EXPECT_FALSE(dialog.IsWindowEnabled(IDC_CHANGEFREQ_LIST));  // EnableCHNGFREQ missing: off

    EXPECT_TRUE(m_messages.Texts().empty());

    // A missing zone: the system's; -1 (saved with none): none; 99 is no priority: said, and 0.5.
    SelectWebsite("http://time-off");
    EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_TIME_CHECK), 0);
    EXPECT_TRUE(dialog.IsWindowEnabled(IDC_TIME_CHECK));
    for (int id : {IDC_TIME_PICKER, IDC_SYSTEM_TIME_RADIO, IDC_TIME_RADIO, IDC_TIME_ZONE_LIST}) {
        EXPECT_FALSE(dialog.IsWindowEnabled(id)) << id;
    }
    EXPECT_EQ(Control<QComboBox>(IDC_TIME_ZONE_LIST)->currentIndex(), sitemap::SystemTimeZoneIndex());
    EXPECT_EQ(Control<QComboBox>(IDC_CHANGEFREQ_LIST)->currentIndex(), -1);
    EXPECT_EQ(dialog.GetDlgItemText(IDC_PRIORITY_LIST), "0.5");
    // The unusable 99 is reported with its file, while the missing zone and the frequency of -1
    // are accepted without a word.
    EXPECT_EQ(m_messages.Texts(),
              std::vector<std::string>{settings + "time-off.ini:\nPRIORITY=99 is not a priority; 0.5 used"});
    m_messages.Clear();

    SelectWebsite("http://date-off");  // the time section stays off whatever the time flag says
    // The mark is loaded as the file has it, although the date is off; the loop below checks that
    // it enables nothing.
    EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_TIME_CHECK), 1);
    for (int id : {IDC_DATE_PICKER, IDC_TIME_CHECK, IDC_TIME_PICKER, IDC_SYSTEM_TIME_RADIO, IDC_TIME_RADIO,
                   IDC_TIME_ZONE_LIST}) {
        EXPECT_FALSE(dialog.IsWindowEnabled(id)) << id;
    }
    EXPECT_EQ(Control<QComboBox>(IDC_TIME_ZONE_LIST)->currentIndex(), sitemap::SystemTimeZoneIndex());
    // The message names the system's own zone, so this text takes the tests to run with UTC as the
    // system's zone.
    EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{settings + "date-off.ini:\nTimeZone=77 is not a time zone; "
                                                                      "the system's UTC+00:00 used"});
}

TEST_F(CommandTest, SaveWarnsInOrderAndWritesNothingWithoutAnAddress) {
    // No warning holds back the next: all three empty fields are named in one go. The missing
    // address is what stops the saving, as the next test shows, where the other two are still
    // missing and the profile is written.
    Click(IDC_SAVE_WEBSITE);
    EXPECT_EQ(m_messages.Texts(), (std::vector<std::string>{"Please select the local folder path of the website",
                                                            "Please enter the website address",
                                                            "Please select the path to save sitemap file"}));
    EXPECT_EQ(Control<QComboBox>(IDC_WEBSITE)->count(), 1);
    std::vector<std::string> files;
    // The whole tree is collected, so a profile that landed in a subfolder or under an odd name
    // would be found too.
    profiles::CollectFolderTree(SettingsFolder(), files);
    EXPECT_EQ(files, std::vector<std::string>{SettingsFolder() + "tessaly_example.ini"});
}

TEST_F(CommandTest, SaveWithAnAddressAloneStillWritesTheProfile) {
    // An address without a scheme is enough for saving, though Generate refuses one.
    Type(IDC_WEBSITE, "site.example");
    Click(IDC_SAVE_WEBSITE);
    EXPECT_EQ(m_messages.Texts(), (std::vector<std::string>{"Please select the local folder path of the website",
                                                            "Please select the path to save sitemap file"}));
    // The start-up states: no change frequency chosen, the hints not saved.
    EXPECT_EQ(ProfileOf("site_example.ini"),
              "[Settings]\r\nFOLDER=\r\nURL=site.example\r\nPRIORITY=4\r\nCHNGFREQ=-1\r\nTimeZone=15\r\n"
              "EXCLUDEFILES=\r\nEXCLUDEFOLDER=\r\nSitemap=\r\nEnableCHNGFREQ=0\r\nEnableLastmodified=0\r\n"
              "EnableLastmodifiedTime=0\r\nEnablePriority=0\r\nEnableFolderName=0\r\n");
}

TEST_F(CommandTest, SavingTheSampleRewritesItsKeysInPlace) {
    SelectWebsite("http://www.tessaly.example");
    Click(IDC_PRIORITY_CHECK);  // off
    // The hint is cut out of the text and the rest is kept as it stands, so "x.txt " is saved with
    // its trailing blank.
    Dialog().SetDlgItemText(IDC_EXCLUDE_FILES, "x.txt " + kFilesHint);
    Click(IDC_SAVE_WEBSITE);
    EXPECT_TRUE(m_messages.Texts().empty());
    // Values change where they stand: the order of the keys, the blank before FOLDER, the unused
    // LASTMODIFIED and the missing line end after the last key all stay as the sample has them.
    EXPECT_EQ(ProfileOf("tessaly_example.ini"),
              "[Settings]\r\nURL=http://www.tessaly.example\r\n FOLDER=/var/www/html/corvexa\r\nLASTMODIFIED=\r\n"
              "CHNGFREQ=1\r\nPRIORITY=4\r\nEXCLUDEFOLDER=images,admin,.svn,css,js\r\nEXCLUDEFILES=x.txt \r\n"
              "EnableCHNGFREQ=1\r\nEnableLastmodified=1\r\nEnablePriority=0\r\nTimeZone=23\r\n"
              "EnableLastmodifiedTime=1\r\nSitemap=/var/www/html/corvexa/sitemap.xml\r\nEnableFolderName=1");
}

TEST_F(CommandTest, DeleteAsksFirstAndTheListFollowsAtOnce) {
    const std::string sample = SettingsFolder() + "tessaly_example.ini";
    SelectWebsite("http://www.tessaly.example");
    // Answered No, the question must leave the file alone; the same click with a Yes follows.
    m_messages.AddAnswer(ui::Answer::kNo);
    Click(IDC_DELETE_WEBSITE);
    EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{"Delete the saved settings of http://www.tessaly.example?"});
    EXPECT_TRUE(profiles::PathExists(sample));

    m_messages.Clear();
    m_messages.AddAnswer(ui::Answer::kYes);
    Click(IDC_DELETE_WEBSITE);
    EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{"Delete the saved settings of http://www.tessaly.example?"});
    EXPECT_FALSE(profiles::PathExists(sample));
    EXPECT_EQ(Dialog().StatusText(),
              "Sucessfully deleted!!! The saved settings of http://www.tessaly.example were deleted.");
    EXPECT_EQ(Control<QComboBox>(IDC_WEBSITE)->count(), 0);                         // gone from the list at once
    EXPECT_EQ(Dialog().GetDlgItemText(IDC_LOCAL_FOLDER), "/var/www/html/corvexa");  // the form stays
    EXPECT_FALSE(Dialog().FormChanged());  // nothing to ask about on the way out

    m_messages.Clear();
    // No answer is queued, for there must be no question: with no profile to delete, the command
    // says so and names the file it looked for.
    Click(IDC_DELETE_WEBSITE);  // nothing saved under it any more
    EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{"Nothing is saved under http://www.tessaly.example (there "
                                                           "is no " +
                                                           sample + ")."});
}

TEST_F(CommandTest, ATypedAddressThatIsNotSavedIsSaidSo) {
    const std::string sample = SettingsFolder() + "tessaly_example.ini";
    SelectWebsite("http://www.tessaly.example");
    // Type adds to the text in the box. The sample stays loaded in the form, so a command that
    // went by the last choice and not by the text would delete the wrong profile.
    Type(IDC_WEBSITE, "x");  // now "http://www.tessaly.examplex", which has no profile
    Click(IDC_DELETE_WEBSITE);
    EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{"Nothing is saved under http://www.tessaly.examplex (there "
                                                           "is no " +
                                                           SettingsFolder() + "tessaly_examplex.ini)."});
    EXPECT_TRUE(profiles::PathExists(sample));
    EXPECT_EQ(Dialog().GetDlgItemText(IDC_WEBSITE), "http://www.tessaly.examplex");
}

// An address with a path names a profile in a subfolder: it is made, saved, listed and loaded
// again; deleting the profile removes the subfolder with it.
TEST_F(CommandTest, AnAddressWithAPathIsSavedListedAndLoaded) {
    for (const char* address : {"http://example.org/", "https://example.org/shop/en"}) {
        RestartDialog();
        ShowActive();
        Type(IDC_WEBSITE, address);
        Type(IDC_LOCAL_FOLDER, "/srv/shop");
        Click(IDC_PRIORITY_CHECK);
        Control<QComboBox>(IDC_PRIORITY_LIST)->setCurrentIndex(8);
        // Drops the messages of the pass before, whose deletion asked a question, so that the
        // saving is judged alone.
        m_messages.Clear();
        Click(IDC_SAVE_WEBSITE);
        // The program's own function gives the name, since this test is about the way from saving
        // to deletion and not about how names are formed.
        const std::string path = SettingsFolder() + profiles::MakeProfileFileName(address);
        // The sitemap path is left empty, so this one warning is expected, and the profile is
        // saved all the same.
        EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{"Please select the path to save sitemap file"});
        EXPECT_EQ(profiles::LoadWebsiteProfileValues(path).url, address);
        EXPECT_NE(Control<QComboBox>(IDC_WEBSITE)->findText(address), -1) << address;

        RestartDialog();
        ShowActive();
        // Chosen in a new window, which proves that the list also finds profiles in subfolders.
        SelectWebsite(address);
        EXPECT_EQ(Dialog().GetDlgItemText(IDC_LOCAL_FOLDER), "/srv/shop");
        EXPECT_EQ(Dialog().GetDlgItemText(IDC_PRIORITY_LIST), "0.9");

        m_messages.AddAnswer(ui::Answer::kYes);
        Click(IDC_DELETE_WEBSITE);
        EXPECT_FALSE(profiles::PathExists(path));
        EXPECT_FALSE(profiles::PathExists(SettingsFolder() + "example_org"));
    }
}

TEST_F(CommandTest, ASaveThatFailsSaysWhichFileAndWhy) {
    // A file where the subfolder of the address's path would go.
    m_temp.AddFile("Tessaly/Vorlane/Settings/example_org", "in the way");
    Type(IDC_WEBSITE, "http://example.org/shop");
    Type(IDC_LOCAL_FOLDER, "/srv/shop");
    Dialog().SetDlgItemText(IDC_SITEMAP_PATH, "/srv/shop/sitemap.xml");
    Click(IDC_SAVE_WEBSITE);
    ASSERT_EQ(m_messages.Texts().size(), 1u);
    // The comparison stops after the file's name and the colon; the system's own wording of the
    // error follows and is not fixed here.
    EXPECT_TRUE(m_messages.Texts()[0].starts_with(
        "The settings of http://example.org/shop were not saved: " + SettingsFolder() + "example_org/shop.ini: "))
        << m_messages.Texts()[0];
    // A failed save must leave the form marked as changed, or the window could later close without
    // asking about the lost input.
    EXPECT_TRUE(Dialog().FormChanged());
    EXPECT_EQ(Dialog().StatusText(), "");
}

// Typing an address that the list holds is no choice from it: leaving the box loads nothing,
// and the commands act on what the form shows.
struct TypedAddressCase {
    const char* name;
    // `act` is the one step done after typing the address; `check` tests what that step alone
    // should cause, with `site` being the local folder typed into the form.
    void (*act)(DialogTest&);
    void (*check)(DialogTest&, const std::string& site);
};

const TypedAddressCase kTypedAddressCases[] = {
    {"TabAway", [](DialogTest&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); },
     [](DialogTest& t, const std::string&) {
         // -1 means that the box holds typed text and no entry of the list, even though the text
         // equals one.
         EXPECT_EQ(t.Control<QComboBox>(IDC_WEBSITE)->currentIndex(), -1);
         EXPECT_TRUE(t.m_messages.Texts().empty());
     }},
    {"SaveWebsite", [](DialogTest& t) { t.Click(IDC_SAVE_WEBSITE); },
     [](DialogTest& t, const std::string& site) {
         // The sample's file now holds the form's values. Its sitemap path is empty because the
         // form's was, which a merge with the old profile would not give.
         const profiles::WebsiteProfileValues saved =
             profiles::LoadWebsiteProfileValues(t.SettingsFolder() + "tessaly_example.ini");
         EXPECT_EQ(saved.folder, site);
         EXPECT_EQ(saved.excludeFolders, "tmp");
         EXPECT_EQ(saved.sitemapPath, "");
     }},
    {"Generate", [](DialogTest& t) { t.Click(IDC_GENERATE); },
     [](DialogTest& t, const std::string&) {
         EXPECT_EQ(ui_testing::FirstLines(t.m_messages.Texts()), std::vector<std::string>{"Sucessfully Generated!!!"});
         EXPECT_NE(ReadWholeFile(t.ProductFolder() + "sitemap.xml").find("a.html"), std::string::npos);
     }},
    {"DeleteWebsite", [](DialogTest& t) { t.Click(IDC_DELETE_WEBSITE); },
     [](DialogTest& t, const std::string&) {
         // It acts on the address shown: asked, and not deleted without a Yes.
         EXPECT_EQ(t.m_messages.Texts(),
                   std::vector<std::string>{"Delete the saved settings of http://www.tessaly.example?"});
         EXPECT_TRUE(profiles::PathExists(t.SettingsFolder() + "tessaly_example.ini"));
     }},
};

class TypedListedAddress : public CommandTest, public ::testing::WithParamInterface<TypedAddressCase> {};

TEST_P(TypedListedAddress, LoadsNothingAndTheFormCounts) {
    const std::string site = m_temp.AddFolder("site");
    m_temp.AddFile("site/a.html");
    Type(IDC_LOCAL_FOLDER, QString::fromStdString(site));
    Type(IDC_EXCLUDE_FOLDERS, "tmp");
    // Typed last, after the fields that loading the sample would overwrite; typed first, a wrong
    // load would be covered up by the later input.
    Type(IDC_WEBSITE, "http://www.tessaly.example");  // the sample's address, typed
    GetParam().act(*this);
    EXPECT_EQ(Dialog().GetDlgItemText(IDC_LOCAL_FOLDER), site);  // the sample was not loaded over it
    EXPECT_EQ(Dialog().GetDlgItemText(IDC_EXCLUDE_FOLDERS), "tmp");
    EXPECT_EQ(Dialog().GetDlgItemText(IDC_WEBSITE), "http://www.tessaly.example");
    GetParam().check(*this, site);
}

INSTANTIATE_TEST_SUITE_P(Then, TypedListedAddress, ::testing::ValuesIn(kTypedAddressCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandTest, TheArrowKeysChooseFromTheList) {
    auto* website = Control<QComboBox>(IDC_WEBSITE);
    website->lineEdit()->setFocus();
    // Moving with the arrow keys is a choice, unlike typing, so here the profile is loaded.
    QTest::keyClick(website->lineEdit(), Qt::Key_Down);  // the first entry, the sample
    EXPECT_EQ(website->currentIndex(), 0);
    EXPECT_EQ(Dialog().GetDlgItemText(IDC_LOCAL_FOLDER), "/var/www/html/corvexa");
}

// Files of the settings folder that are no readable profile are listed by name with a mark;
// choosing one says why and changes nothing.
TEST_F(CommandTest, AnUnreadableProfileIsListedAndSaysWhyWhenChosen) {
    m_temp.AddFile("Tessaly/Vorlane/Settings/readme.txt", "no profile");
    // The length is given because the text holds zero bytes, at the first of which a plain C
    // string would end: 11 counts both zeros and the last byte.
    m_temp.AddFile("Tessaly/Vorlane/Settings/noise.ini", std::string("\x89PNG\r\n\x1a\n\0\0\xff", 11));
    // A well-formed file that lacks the address, so it has nothing to be listed under but its
    // name.
    m_temp.AddFile("Tessaly/Vorlane/Settings/old/nourl.ini", "[Settings]\r\nFOLDER=/srv\r\n");
    RestartDialog();
    ShowActive();
    QStringList entries;
    for (int i = 0; i < Control<QComboBox>(IDC_WEBSITE)->count(); ++i) {
        entries << Control<QComboBox>(IDC_WEBSITE)->itemText(i);
    }
    // Readable profiles come under their address and the others under their path below the
    // settings folder, so the one in the subfolder shows as "old/nourl.ini".
    EXPECT_EQ(entries,
              (QStringList{"http://www.tessaly.example", QString::fromUtf8("\u26A0 noise.ini (cannot be read)"),
                           QString::fromUtf8("\u26A0 old/nourl.ini (cannot be read)"),
                           QString::fromUtf8("\u26A0 readme.txt (cannot be read)")}));
    // Input that must survive the failed choice: both fields are checked below, and the box goes
    // back to typed text with no entry chosen.
    Type(IDC_WEBSITE, "http://typed.example");
    Type(IDC_LOCAL_FOLDER, "/kept");
    SelectWebsite(QString::fromUtf8("\u26A0 old/nourl.ini (cannot be read)"), false);
    EXPECT_EQ(m_messages.Texts(),
              std::vector<std::string>{SettingsFolder() + "old/nourl.ini cannot be read as a "
                                                          "website's settings: it holds no website address (URL= in "
                                                          "[Settings])."});
    EXPECT_EQ(Dialog().GetDlgItemText(IDC_LOCAL_FOLDER), "/kept");
    EXPECT_EQ(Dialog().GetDlgItemText(IDC_WEBSITE), "http://typed.example");
    EXPECT_EQ(Control<QComboBox>(IDC_WEBSITE)->currentIndex(), -1);
    EXPECT_TRUE(profiles::PathExists(SettingsFolder() + "old/nourl.ini"));
}

// ---- Hints ----

// The hints are placeholders; a hint held as text (an old profile's) leaves on entry.
TEST_F(CommandTest, HintsArePlaceholdersAndOldHintTextLeavesOnEntry) {
    CVorlaneDlg& dialog = Dialog();
    auto* folders = Control<QPlainTextEdit>(IDC_EXCLUDE_FOLDERS);
    auto* files = Control<QPlainTextEdit>(IDC_EXCLUDE_FILES);
    EXPECT_EQ(files->placeholderText(),
              "List of files seperated by comma\n(Example: robots.txt,secret.html,*.jpg,*.gif,*.php)");
    folders->setFocus();
    files->setFocus();
    EXPECT_EQ(dialog.GetDlgItemText(IDC_EXCLUDE_FOLDERS), "");  // left empty: no hint put in
    // Three blanks are the user's own text, so leaving the box must neither clear them nor treat
    // them as an empty field.
    QTest::keyClicks(files, "   ");
    folders->setFocus();
    EXPECT_EQ(dialog.GetDlgItemText(IDC_EXCLUDE_FILES), "   ");

    // Set while the focus is in the other box, so that the setFocus below really enters this one.
    // The hint goes and the text around it stays with both commas, giving "tmp,,old".
    dialog.SetDlgItemText(IDC_EXCLUDE_FILES, "tmp," + kFilesHint + ",old");
    files->setFocus();
    EXPECT_EQ(dialog.GetDlgItemText(IDC_EXCLUDE_FILES), "tmp,,old");
}

// ---- Check boxes and radio buttons ----

TEST_F(CommandTest, OptionCheckBoxesEnableTheirLists) {
    CVorlaneDlg& dialog = Dialog();
    Click(IDC_CHANGEFREQ_CHECK);
    EXPECT_TRUE(dialog.IsWindowEnabled(IDC_CHANGEFREQ_LIST));
    // Enabling the list chooses nothing by itself; an unchosen frequency writes no element, as
    // CheckedListsWithoutSelectionWriteNoElement shows.
    EXPECT_EQ(dialog.GetDlgItemText(IDC_CHANGEFREQ_LIST), "");  // no entry picked yet
    Click(IDC_PRIORITY_CHECK);
    EXPECT_TRUE(dialog.IsWindowEnabled(IDC_PRIORITY_LIST));
    Click(IDC_DATE_CHECK);
    EXPECT_TRUE(dialog.IsWindowEnabled(IDC_DATE_PICKER));
    EXPECT_TRUE(dialog.IsWindowEnabled(IDC_TIME_CHECK));
    EXPECT_FALSE(dialog.IsWindowEnabled(IDC_TIME_ZONE_LIST));  // "Time" still unchecked

    Click(IDC_CHANGEFREQ_CHECK);
    Click(IDC_PRIORITY_CHECK);
    Click(IDC_DATE_CHECK);
    for (int id : {IDC_CHANGEFREQ_LIST, IDC_PRIORITY_LIST, IDC_DATE_PICKER, IDC_TIME_CHECK}) {
        EXPECT_FALSE(dialog.IsWindowEnabled(id)) << id;
    }
    // Disabling a list keeps its choice, so checking the box again brings back the same priority.
    EXPECT_EQ(dialog.GetDlgItemText(IDC_PRIORITY_LIST), "0.5");
}

TEST_F(CommandTest, RecheckingDateReturnsTheTimeSectionToSystemTime) {
    CVorlaneDlg& dialog = Dialog();
    Click(IDC_DATE_CHECK);
    Click(IDC_TIME_CHECK);
    // Moves away from the default, so that the return to the system time further down can be told
    // from a state that was never changed.
    Click(IDC_TIME_RADIO);
    EXPECT_TRUE(dialog.IsWindowEnabled(IDC_TIME_PICKER));

    Click(IDC_DATE_CHECK);  // off: "Time" keeps its mark but everything below is off
    EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_TIME_CHECK), 1);
    for (int id : {IDC_TIME_CHECK, IDC_TIME_PICKER, IDC_SYSTEM_TIME_RADIO, IDC_TIME_RADIO, IDC_TIME_ZONE_LIST}) {
        EXPECT_FALSE(dialog.IsWindowEnabled(id)) << id;
    }
    Click(IDC_TIME_CHECK);  // disabled: no click gets through
    EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_TIME_CHECK), 1);

    Click(IDC_DATE_CHECK);  // on again
    for (int id : {IDC_TIME_CHECK, IDC_SYSTEM_TIME_RADIO, IDC_TIME_RADIO, IDC_TIME_ZONE_LIST}) {
        EXPECT_TRUE(dialog.IsWindowEnabled(id)) << id;
    }
    // Checking the date again resets the radio buttons but not the "Time" mark, which is why the
    // zone list is enabled and the picker is not.
    EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_SYSTEM_TIME_RADIO), 1);
    EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_TIME_RADIO), 0);
    EXPECT_FALSE(dialog.IsWindowEnabled(IDC_TIME_PICKER));
}

TEST_F(CommandTest, RadioButtonsSwitchTheTimePicker) {
    CVorlaneDlg& dialog = Dialog();
    Click(IDC_DATE_CHECK);
    Click(IDC_TIME_CHECK);
    Click(IDC_TIME_RADIO);
    EXPECT_TRUE(dialog.IsWindowEnabled(IDC_TIME_PICKER));
    EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_SYSTEM_TIME_RADIO), 0);
    Control<QTimeEdit>(IDC_TIME_PICKER)->setTime(QTime(7, 8, 9));
    Click(IDC_SYSTEM_TIME_RADIO);
    EXPECT_FALSE(dialog.IsWindowEnabled(IDC_TIME_PICKER));
    EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_TIME_RADIO), 0);
    // Switching to the system time disables the picker without touching its value, so the user
    // finds the same time on switching back.
    EXPECT_EQ(Control<QTimeEdit>(IDC_TIME_PICKER)->time(), QTime(7, 8, 9));
}

// ---- Open and Save ----

TEST_F(CommandTest, OpenPutsTheChosenFolderIntoTheField) {
    m_fileDialogs.AddFolder("/srv/www/site one");
    // nullopt stands for a cancelled dialog, the second one shown. The count at the end proves
    // that both clicks opened a dialog.
    m_fileDialogs.AddFolder(std::nullopt);
    Click(IDC_OPEN_FOLDER);
    EXPECT_EQ(Dialog().GetDlgItemText(IDC_LOCAL_FOLDER), "/srv/www/site one");
    Click(IDC_OPEN_FOLDER);  // cancelled
    EXPECT_EQ(Dialog().GetDlgItemText(IDC_LOCAL_FOLDER), "/srv/www/site one");
    EXPECT_EQ(m_fileDialogs.FolderDialogsShown(), 2);
}

TEST_F(CommandTest, EnterOnAPushButtonPressesIt) {
    m_fileDialogs.AddFolder("/srv/chosen");
    Control<QPushButton>(IDC_OPEN_FOLDER)->setFocus();
    // Return goes to the focused button and not to a default button of the window; the window must
    // also still be open afterwards.
    QTest::keyClick(Control<QPushButton>(IDC_OPEN_FOLDER), Qt::Key_Return);
    EXPECT_EQ(Dialog().GetDlgItemText(IDC_LOCAL_FOLDER), "/srv/chosen");
    EXPECT_TRUE(Dialog().isVisible());
}

struct SavePathCase {
    const char* name;
    const char* chosen;  // below the temporary folder
    // The path expected in the field and on the disk, also below the temporary folder.
    const char* used;
};

// The first three rows give the rule for the file name: ".xml" is kept, and another extension or
// none gets ".xml" added, so "sitemap.txt" becomes "sitemap.txt.xml" and is not cut.
const SavePathCase kSavePathCases[] = {
    {"XmlKept", "sitemap.xml", "sitemap.xml"},
    {"OtherExtensionGetsXml", "sitemap.txt", "sitemap.txt.xml"},
    {"NoExtensionGetsXml", "sitemap", "sitemap.xml"},
    {"UpperCaseInFolderNameKept", "Site.XML.d/map", "Site.XML.d/map"},
};

class SavePath : public CommandTest, public ::testing::WithParamInterface<SavePathCase> {};

TEST_P(SavePath, ChosenFileIsCreatedWithOneSpace) {
    // Must exist before the click, since choosing a path creates the file there and does not make
    // missing folders.
    m_temp.AddFolder("Site.XML.d");
    m_fileDialogs.AddSaveFileName(m_temp / GetParam().chosen);
    Click(IDC_CHOOSE_SITEMAP_PATH);
    EXPECT_EQ(m_fileDialogs.LastSaveDialogOwner(), &Dialog());
    EXPECT_EQ(Dialog().GetDlgItemText(IDC_SITEMAP_PATH), m_temp / GetParam().used);
    // The single blank is what the program writes to try the path; a file that already exists is
    // not treated this way, as ChoosingAnExistingSitemapLeavesItByteForByte shows.
    EXPECT_EQ(ReadWholeFile(m_temp / GetParam().used), " ");
    EXPECT_TRUE(m_messages.Texts().empty());
}

INSTANTIATE_TEST_SUITE_P(Rule, SavePath, ::testing::ValuesIn(kSavePathCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandTest, SaveCancelledOrUnwritableKeepsTheField) {
    Dialog().SetDlgItemText(IDC_SITEMAP_PATH, "/before.xml");
    m_fileDialogs.AddSaveFileName(std::nullopt);
    // The second answer lies in a folder that does not exist, so the file cannot be created. The
    // first click cancels and must stay silent.
    m_fileDialogs.AddSaveFileName(m_temp / "no such folder/sitemap.xml");
    Click(IDC_CHOOSE_SITEMAP_PATH);
    EXPECT_TRUE(m_messages.Texts().empty());
    Click(IDC_CHOOSE_SITEMAP_PATH);
    EXPECT_EQ(m_messages.Texts(),
              std::vector<std::string>{"Error! in writing the file!!!\n" + (m_temp / "no such folder/sitemap.xml") +
                                       ": No such file or directory"});
    // Holds after both clicks: a path that could not be written does not replace the one that
    // stood there.
    EXPECT_EQ(Dialog().GetDlgItemText(IDC_SITEMAP_PATH), "/before.xml");
}

// Choosing the live sitemap leaves it as it is: only a run replaces it.
TEST_F(CommandTest, ChoosingAnExistingSitemapLeavesItByteForByte) {
    const std::string live = m_temp.AddFile("www/sitemap.xml", Fixture("ui/hints_stay_out.xml"));
    m_fileDialogs.AddSaveFileName(live);
    Click(IDC_CHOOSE_SITEMAP_PATH);
    EXPECT_EQ(Dialog().GetDlgItemText(IDC_SITEMAP_PATH), live);
    EXPECT_TRUE(ReadWholeFile(live) == Fixture("ui/hints_stay_out.xml"));
    EXPECT_TRUE(m_messages.Texts().empty());
}

// ---- The menu ----

TEST_F(DialogTest, FileExitAsksAboutUnsavedChangesThenEnds) {
    CVorlaneDlg& dialog = Dialog();
    // Changes the form without an address, so the question speaks of "the new website" instead of
    // naming one.
    Type(IDC_LOCAL_FOLDER, "/unsaved");
    m_messages.AddAnswer(ui::Answer::kDiscard);
    // Both timers are set before DoModal, which blocks until the window ends. 99 from the second
    // would tell a window that hung from one that was left.
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.findChild<QAction*>("menu32771")->trigger(); });
    QTimer::singleShot(5000, &dialog, [&dialog] { dialog.done(99); });
    EXPECT_EQ(dialog.DoModal(), QDialog::Rejected);
    EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{"Save the changes to the new website?"});
}

TEST_F(CommandTest, HelpAboutOpensTheAboutBox) {
    AboutBoxRecorder about;
    Dialog().findChild<QAction*>("menu32772")->trigger();
    EXPECT_EQ(about.Opened(), 1);
    EXPECT_EQ(about.LastOwner(), &Dialog());
}

}  // namespace

// ---- The real file dialogs ----

namespace real_dialogs {

TEST(FileDialogs, TheFolderBrowserHasNoOwnerAndTheSaveDialogAsksBeforeOverwriting) {
    // Declared before the dialogs, so it is destroyed after `save`, which has it as its parent.
    QWidget owner;
    const auto folders = MakeFolderDialog();
    EXPECT_EQ(folders->parentWidget(), nullptr);
    // Having no owner and not being modal is what leaves the main window usable while the browser
    // is open; the test after this one tries it with real clicks.
    EXPECT_EQ(folders->windowModality(), Qt::NonModal);
    EXPECT_EQ(folders->fileMode(), QFileDialog::Directory);
    EXPECT_EQ(folders->labelText(QFileDialog::LookIn), "Please select a folder:");

    const auto save = MakeSaveFileDialog(&owner);
    EXPECT_EQ(save->parentWidget(), &owner);
    EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(save->nameFilters(), QStringList{"Sitemap Files (*.xml)"});
    EXPECT_EQ(save->defaultSuffix(), "xml");
    EXPECT_FALSE(save->testOption(QFileDialog::DontConfirmOverwrite));
}

// Clicks through the window system, where a window that a modal one blocks gets nothing.
void ClickThroughWindow(QWidget* widget) {
    QWidget* window = widget->window();
    // The window needs a handle, which it has once it has been shown, and the point must be in the
    // window's coordinates, so the middle of the widget is mapped there.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, widget->rect().center()));
}

QFileDialog* OpenFolderBrowser() {
    // The browser has no parent, so a search among the main window's children would miss it.
    // Hidden dialogs are passed over, which lets a null result mean that none is open.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog != nullptr && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

TEST(FileDialogs, TheFolderBrowserLeavesTheMainWindowUsable) {
    testing_support::TempFolder temp;
    // Set before the paths are forgotten, so that the window looks up its folders again and finds
    // the temporary one, not the user's own data.
    testing_support::ScopedEnvironment dataHome("XDG_DATA_HOME", temp.Path());
    profiles::ForgetProgramFolderPaths();
    const std::string site = temp.AddFolder("site");
    // Both flags start with the value that fails, so the test cannot pass if the step at 300 ms is
    // left early or does not run.
    bool browserHadOwner = true;
    bool dateClicked = false;
    {
        CVorlaneDlg dialog;
        QTimer::singleShot(0, &dialog,
                           [&dialog] { QTest::mouseClick(dialog.GetDlgItem(IDC_OPEN_FOLDER), Qt::LeftButton); });
        QTimer::singleShot(300, &dialog, [&] {
            QFileDialog* browser = OpenFolderBrowser();
            // An ASSERT leaves the lambda and not the test; the timers below still end the window.
            ASSERT_NE(browser, nullptr);
            browserHadOwner = browser->parentWidget() != nullptr;
            // Clicked through the window system, so the mark shows that the open browser does not
            // block the main window.
            ClickThroughWindow(dialog.GetDlgItem(IDC_DATE_CHECK));
            dateClicked = dialog.IsDlgButtonChecked(IDC_DATE_CHECK) == 1;
            browser->setDirectory(QString::fromStdString(site));
            ClickThroughWindow(browser->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open));
        });
        QTimer::singleShot(600, &dialog, [&dialog] { dialog.done(0); });
        QTimer::singleShot(5000, &dialog, [&dialog] {
            // The browser is closed before the window is ended, so that the command that opened it
            // is not left waiting for a choice.
            if (QFileDialog* browser = OpenFolderBrowser()) {
                browser->reject();
            }
            dialog.done(99);
        });
        EXPECT_EQ(dialog.DoModal(), 0);
        EXPECT_FALSE(browserHadOwner);
        EXPECT_TRUE(dateClicked);
        EXPECT_EQ(dialog.GetDlgItemText(IDC_LOCAL_FOLDER), site);
    }
    // The window is gone by now, and the temporary folder and the variable soon follow, so later
    // tests must not go on using the paths found here.
    profiles::ForgetProgramFolderPaths();
}

TEST(FileDialogs, FileExitWithTheFolderBrowserOpenEndsAtOnceAndClosesTheBrowser) {
    testing_support::TempFolder temp;
    testing_support::ScopedEnvironment dataHome("XDG_DATA_HOME", temp.Path());
    profiles::ForgetProgramFolderPaths();
    bool browserWasOpen = false;
    {
        CVorlaneDlg dialog;
        QTimer::singleShot(0, &dialog,
                           [&dialog] { QTest::mouseClick(dialog.GetDlgItem(IDC_OPEN_FOLDER), Qt::LeftButton); });
        QTimer::singleShot(300, &dialog, [&] {
            browserWasOpen = OpenFolderBrowser() != nullptr;
            // The form has not been changed, so no question comes between the menu and the end of
            // the window.
            dialog.findChild<QAction*>("menu32771")->trigger();
        });
        QTimer::singleShot(5000, &dialog, [&dialog] {
            if (QFileDialog* browser = OpenFolderBrowser()) {
                browser->reject();
            }
            dialog.done(99);
        });
        // The normal result of leaving; 99 would mean that the open browser had kept the window
        // from ending until the watchdog came.
        EXPECT_EQ(dialog.DoModal(), QDialog::Rejected);
        EXPECT_TRUE(browserWasOpen);
        EXPECT_EQ(OpenFolderBrowser(), nullptr);
        // A browser closed by the exit counts as cancelled, so the field stays empty.
        EXPECT_EQ(dialog.GetDlgItemText(IDC_LOCAL_FOLDER), "");
    }
    profiles::ForgetProgramFolderPaths();
}

}  // namespace real_dialogs
