// Website Options driven as a user would: from the Options menu, through Save and Load Website,
// into Generate, and its preview.

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <functional>

#include "dialog_test_support.h"
#include "sitemap/sitemap_index.h"
#include "support/sitemap_checks.h"
#include "ui/generation_run.h"
#include "ui/website_options_dlg.h"

namespace {

using namespace ui;
using testing_support::Gunzip;
using testing_support::ReadWholeFile;
using ui_testing::DialogTest;

// These tests work the main dialog and its options box together, as one user session. Each fills
// in the form, opens the box from the menu with a callback that clicks its controls, and then
// checks the options, the saved profile, the messages or the files written. Changes in the box
// reach the form with IDOK, reach the profile with Save Website, and come back when the website is
// selected again. A preview is different: it runs inside the open box, on the options as they
// stand there.
class OptionsTest : public DialogTest {
protected:
    void SetUp() override { ShowActive(); }
    void TearDown() override {
        // The show hook and the split limits belong to the program and not to one dialog, so they
        // would carry over into the next test if left set.
        CWebsiteOptionsDlg::SetShowHook({});
        GenerationRun::SetSplitLimits(std::nullopt);
        Dialog().hide();
    }

    // Opens Website Options from the menu; `drive` works the real box in place of a user. The
    // number of times the box was shown.
    int OpenOptions(const std::function<void(CWebsiteOptionsDlg&)>& drive) {
        int shown = 0;
        // The hook holds `shown` and `drive` by reference, so it is valid only during this call
        // and is cleared before returning.
        CWebsiteOptionsDlg::SetShowHook([&](CWebsiteOptionsDlg& box) {
            ++shown;
            EXPECT_EQ(box.parentWidget(), &Dialog());
            drive(box);
        });
        // The count is read straight after this, so the box must have been shown and driven by the
        // time trigger() returns.
        Dialog().findChild<QAction*>("menu32773")->trigger();
        CWebsiteOptionsDlg::SetShowHook({});
        return shown;
    }
    // The options the box shows when it is opened next.
    WebsiteOptions ShownOptions() {
        WebsiteOptions shown;
        // The callback only reads: no button is clicked, so looking at the options does not change
        // what the form holds.
        OpenOptions([&](CWebsiteOptionsDlg& box) { shown = box.Options(); });
        return shown;
    }

    template <class T>
    static T* BoxControl(CWebsiteOptionsDlg& box, int id) {
        // The lookup needs both the object name made from the id and a matching class. A mismatch
        // gives null, which is recorded as a failure but still returned to the caller.
        T* control = box.findChild<T*>(ControlObjectName(id));
        EXPECT_NE(control, nullptr) << "control " << id;
        return control;
    }
    static void BoxClick(CWebsiteOptionsDlg& box, int id) {
        // QAbstractButton is the base of check boxes and push buttons alike, so one helper serves
        // both. On a check box a click toggles, so the result depends on its state before.
        QTest::mouseClick(BoxControl<QAbstractButton>(box, id), Qt::LeftButton);
    }

    // A website typed into the form, its sitemap at out/map.xml.
    void TypeWebsite(const std::string& folder) {
        // Only the output folder is made here. The website folder is the caller's to fill, and
        // tests that generate add their files before this call.
        m_temp.AddFolder("out");
        Type(IDC_WEBSITE, "http://www.example.org");
        Type(IDC_LOCAL_FOLDER, QString::fromStdString(m_temp / folder));
        Dialog().SetDlgItemText(IDC_SITEMAP_PATH, m_temp / "out/map.xml");
    }
};

TEST_F(OptionsTest, OptionsGoThroughSaveAndLoadWebsiteAndOtherKeysStay) {
    const std::string profile = SettingsFolder() + "example_org.ini";
    // Mine and Jobs have no control in the form. They stand next to each other here because the
    // check after saving looks for both lines together, in this order.
    m_temp.AddFile("Tessaly/Vorlane/Settings/example_org.ini",
                   "[Settings]\r\nURL=http://www.example.org\r\nMine=kept\r\nJobs=2\r\n");
    // The profile is on disk before the dialog starts again, so the website can be selected from
    // it below.
    RestartDialog();
    ShowActive();
    SelectWebsite("http://www.example.org");
    EXPECT_EQ(ShownOptions(), WebsiteOptions{});  // no keys: every option off

    // The count of 1 proves that the menu opened the box and the clicks took place, before
    // anything is concluded from the options.
    ASSERT_EQ(OpenOptions([](CWebsiteOptionsDlg& box) {
                  BoxClick(box, IDC_PAGES_ONLY);
                  BoxControl<QLineEdit>(box, IDC_PAGE_TYPES)->setText(".html,.txt");
                  BoxClick(box, IDC_GZIP);
                  BoxControl<QLineEdit>(box, IDC_SITEMAP_ADDRESS)->setText("http://www.example.org/maps/map.xml");
                  BoxClick(box, IDC_LASTMOD_FROM_FILES);
                  BoxControl<QLineEdit>(box, IDC_INDEXNOW_KEY)->setText("a1b2c3d4-e5f6");
                  BoxClick(box, IDOK);
              }),
              1);
    WebsiteOptions expected;
    expected.selection.pagesOnly = true;
    expected.selection.pageTypes = ".html,.txt";
    expected.output.gzip = true;
    expected.output.sitemapAddress = "http://www.example.org/maps/map.xml";
    expected.output.lastmodFromFiles = true;
    expected.output.indexNowKey = "a1b2c3d4-e5f6";
    // Nothing has been saved yet, so this reads back what IDOK handed to the form.
    EXPECT_EQ(ShownOptions(), expected);

    Type(IDC_LOCAL_FOLDER, "/srv/www");
    Click(IDC_SAVE_WEBSITE);
    const std::string saved = ReadWholeFile(profile);
    // Keys the window does not show stay, the CLI's Jobs among them.
    EXPECT_NE(saved.find("\r\nMine=kept\r\nJobs=2\r\n"), std::string::npos) << saved;
    // The line breaks on both sides make each match a whole line: Gzip=1 cannot be found inside a
    // longer key or value.
    for (const char* line :
         {"\r\nPagesOnly=1\r\n", "\r\nPageTypes=.html,.txt\r\n", "\r\nGzip=1\r\n", "\r\nLastmodFromFiles=1\r\n",
          "\r\nSitemapAddress=http://www.example.org/maps/map.xml\r\n", "\r\nIndexNowKey=a1b2c3d4-e5f6\r\n"}) {
        EXPECT_NE(saved.find(line), std::string::npos) << line << " in " << saved;
    }
    // Options never turned on write no key.
    for (const char* key :
         {"IndexAsFolder=", "IndexNames=", "SkipHidden=", "Sorted=", "RobotsSitemapLine=", "LastmodFromContent="}) {
        EXPECT_EQ(saved.find(key), std::string::npos) << key << " in " << saved;
    }

    RestartDialog();
    ShowActive();
    // A restarted dialog has every option off until a website is selected, so the values checked
    // next can only have come from the profile.
    EXPECT_EQ(ShownOptions(), WebsiteOptions{});
    SelectWebsite("http://www.example.org");
    EXPECT_EQ(ShownOptions(), expected);

    // What the pages declare: alternates, images and their own dates, saved and loaded the same way.
    ASSERT_EQ(OpenOptions([](CWebsiteOptionsDlg& box) {
                  // The form already holds the first set of options from the profile, so these
                  // clicks add to it, and `expected` is changed in step rather than built anew.
                  BoxClick(box, IDC_ALTERNATES);
                  BoxClick(box, IDC_IMAGES);
                  BoxClick(box, IDC_LASTMOD_FROM_PAGE);
                  BoxClick(box, IDOK);
              }),
              1);
    expected.selection.alternates = expected.selection.images = true;
    expected.output.lastmodFromFiles = false;  // one source of dates at a time
    expected.output.lastmodFromPage = true;
    EXPECT_EQ(ShownOptions(), expected);
    Click(IDC_SAVE_WEBSITE);
    const std::string declared = ReadWholeFile(profile);
    // The page source is stored as LastmodFrom=page. LastmodFromFiles was on in the earlier save,
    // so its key now reads 0, unlike options never turned on, which have no key.
    for (const char* line :
         {"\r\nAlternates=1\r\n", "\r\nImages=1\r\n", "\r\nLastmodFrom=page\r\n", "\r\nLastmodFromFiles=0\r\n"}) {
        EXPECT_NE(declared.find(line), std::string::npos) << line << " in " << declared;
    }
    RestartDialog();
    ShowActive();
    SelectWebsite("http://www.example.org");
    EXPECT_EQ(ShownOptions(), expected);
}

TEST_F(OptionsTest, RecommendedSetsTheSelectionSetAndCancelKeepsTheForm) {
    WebsiteOptions seen;
    OpenOptions([&](CWebsiteOptionsDlg& box) {
        // Both are turned on before Recommended is clicked, to show what that button leaves alone.
        BoxClick(box, IDC_GZIP);
        BoxClick(box, IDC_CLEAN_URLS);
        BoxClick(box, IDC_RECOMMENDED);
        // Taken before IDOK, so that the state inside the box can be compared with what the form
        // keeps afterwards.
        seen = box.Options();
        BoxClick(box, IDOK);
    });
    sitemap::SelectionOptions expected = sitemap::SelectionOptions::Recommended();
    expected.cleanUrls = true;  // depends on the host: Recommended leaves it as it was
    EXPECT_EQ(seen.selection, expected);
    // The comparison above would also hold if Recommended() set nothing, so two of its members are
    // checked by name.
    EXPECT_TRUE(seen.selection.skipErrorPages && seen.selection.asciiLocations);
    EXPECT_TRUE(seen.output.gzip);  // the output options are no part of the set
    EXPECT_EQ(ShownOptions(), seen);

    // IDC_EXIT leaves the box without handing over its state: the two toggles are dropped and the
    // form still holds `seen`.
    OpenOptions([](CWebsiteOptionsDlg& box) {
        BoxClick(box, IDC_SORTED);
        BoxClick(box, IDC_GZIP);
        BoxClick(box, IDC_EXIT);
    });
    EXPECT_EQ(ShownOptions(), seen);
}

TEST_F(OptionsTest, OneLastmodSourceAtATime) {
    OpenOptions([](CWebsiteOptionsDlg& box) {
        // The clicks go files, content, files, page, content. After each change the check looks at
        // the source that was on just before, which must have been cleared by the click on the
        // other one.
        BoxClick(box, IDC_LASTMOD_FROM_FILES);
        BoxClick(box, IDC_LASTMOD_FROM_CONTENT);
        EXPECT_FALSE(BoxControl<QCheckBox>(box, IDC_LASTMOD_FROM_FILES)->isChecked());
        BoxClick(box, IDC_LASTMOD_FROM_FILES);
        EXPECT_FALSE(BoxControl<QCheckBox>(box, IDC_LASTMOD_FROM_CONTENT)->isChecked());
        BoxClick(box, IDC_LASTMOD_FROM_PAGE);
        EXPECT_FALSE(BoxControl<QCheckBox>(box, IDC_LASTMOD_FROM_FILES)->isChecked());
        BoxClick(box, IDC_LASTMOD_FROM_CONTENT);
        EXPECT_FALSE(BoxControl<QCheckBox>(box, IDC_LASTMOD_FROM_PAGE)->isChecked());
    });
}

TEST_F(OptionsTest, GenerateWritesTheSameSitemapGzipped) {
    m_temp.AddFile("site/a.html");
    m_temp.AddFile("site/news/b.html");
    TypeWebsite("site");
    Click(IDC_GENERATE);
    // The plain text is kept in memory as the yardstick for the compressed run.
    const std::string plain = ReadWholeFile(m_temp / "out/map.xml");
    ASSERT_NE(plain.find("<loc>http://www.example.org/news/b.html</loc>"), std::string::npos) << plain;

    OpenOptions([](CWebsiteOptionsDlg& box) {
        BoxClick(box, IDC_GZIP);
        BoxClick(box, IDOK);
    });
    Click(IDC_GENERATE);
    // Two messages, one for each Generate: compression changes nothing in how success is reported.
    EXPECT_EQ(ui_testing::FirstLines(m_messages.Texts()),
              (std::vector<std::string>{"Sucessfully Generated!!!", "Sucessfully Generated!!!"}));
    // The form still names map.xml; the compressed file gets .gz added to that name. Unpacked, it
    // must equal the plain sitemap exactly.
    EXPECT_EQ(Gunzip(m_temp / "out/map.xml.gz"), plain);
}

TEST_F(OptionsTest, GenerateWithPagesOnlyWritesWhatExcludingTheRestWould) {
    m_temp.AddFile("site/a.html");
    m_temp.AddFile("site/logo.png");
    // The capital extension checks that PDF counts as a page whatever its case.
    m_temp.AddFile("site/docs/b.PDF");
    m_temp.AddFile("site/docs/app.js");
    TypeWebsite("site");
    Type(IDC_EXCLUDE_FILES, "*.png,*.js");
    Click(IDC_GENERATE);
    // The first run, with the image and the script excluded by pattern, sets the expected text for
    // the second.
    const std::string excluded = ReadWholeFile(m_temp / "out/map.xml");
    ASSERT_NE(excluded.find("<loc>http://www.example.org/docs/b.PDF</loc>"), std::string::npos) << excluded;

    // The patterns are cleared so that in the second run only the pages-only option can keep
    // logo.png and app.js out.
    Dialog().SetDlgItemText(IDC_EXCLUDE_FILES, "");
    OpenOptions([](CWebsiteOptionsDlg& box) {
        BoxClick(box, IDC_PAGES_ONLY);
        BoxClick(box, IDOK);
    });
    Click(IDC_GENERATE);
    EXPECT_EQ(ReadWholeFile(m_temp / "out/map.xml"), excluded);
}

TEST_F(OptionsTest, AnIndexRunTellsHowManyFilesItHolds) {
    // Seven entries (the root and six files) at three to a file: three files.
    for (const char* name : {"a.html", "b.html", "c.html", "d.html", "e.html", "f.html"}) {
        m_temp.AddFile(std::string("site/") + name);
    }
    TypeWebsite("site");
    OpenOptions([](CWebsiteOptionsDlg& box) {
        // The index has to give full addresses for its parts. They are built in the folder of this
        // address, here the root of the site.
        BoxControl<QLineEdit>(box, IDC_SITEMAP_ADDRESS)->setText("http://www.example.org/map.xml");
        BoxClick(box, IDOK);
    });
    // The low limit makes a small site split: 7 entries at 3 to a file give 3 + 3 + 1. The setting
    // is shared by later runs until TearDown removes it.
    GenerationRun::SetSplitLimits(sitemap::SplitLimits{3, 52428800});
    Click(IDC_GENERATE);
    // One message: what was written and where, the folder to open with it.
    EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{"Sucessfully Generated!!!\n7 entries written to 3 sitemap "
                                                           "files; their index is " +
                                                           (m_temp / "out/map.xml") + "."});
    EXPECT_EQ(m_messages.ReportFolders(), std::vector<std::string>{m_temp / "out"});
    const std::string index = ReadWholeFile(m_temp / "out/map.xml");
    EXPECT_NE(index.find("<sitemapindex"), std::string::npos) << index;
    const std::vector<std::string> files = sitemap::IndexedFileNames(index);
    // An assertion that ends the test, because files[2] is read next.
    ASSERT_EQ(files.size(), 3u);
    // Numbering starts at 1, so the third name ends in -3.xml.
    EXPECT_TRUE(sitemap::IsNumberedFileName("map.xml", files[2]) && files[2].ends_with("-3.xml")) << files[2];
    EXPECT_NE(index.find("<loc>http://www.example.org/" + files[2] + "</loc>"), std::string::npos) << index;
    // The parts are ordinary sitemaps with a urlset; only map.xml itself is an index.
    EXPECT_NE(ReadWholeFile(m_temp / ("out/" + files[2])).find("<urlset"), std::string::npos);
}

// The preview: what Generate would do with the form as it stands, in walk order, nothing written.
QStringList PreviewLines(CWebsiteOptionsDlg& box) {
    QStringList lines;
    QTest::mouseClick(box.findChild<QPushButton*>(ControlObjectName(IDC_PREVIEW)), Qt::LeftButton);
    // The preview ends through the event loop, so the wait has to keep that loop turning. If the
    // wait times out, the failure is recorded and the lines present so far are returned.
    EXPECT_TRUE(QTest::qWaitFor([&box] { return !box.PreviewRunning(); }));
    const auto* list = box.findChild<QListWidget*>(ControlObjectName(IDC_PREVIEW_LIST));
    for (int row = 0; row < list->count(); ++row) {
        lines.append(list->item(row)->text());
    }
    return lines;
}

TEST_F(OptionsTest, PreviewShowsWhatIsInAndWhatIsOutWithItsRuleAndWritesNothing) {
    m_temp.AddFile("site/b.html");
    m_temp.AddFile("site/a.png");
    m_temp.AddFile("site/about/index.html");
    TypeWebsite("site");
    QStringList lines;
    OpenOptions([&](CWebsiteOptionsDlg& box) {
        BoxClick(box, IDC_PAGES_ONLY);
        BoxClick(box, IDC_SORTED);
        BoxClick(box, IDC_INDEX_AS_FOLDER);
        // IDOK has not been clicked, so the preview must be using the options as they stand in the
        // open box.
        lines = PreviewLines(box);
    });
    // Each line holds the verdict, the reason and the address, with four spaces between them. An
    // entry that is in without a special reason has an empty middle part, hence the eight spaces
    // after "in".
    EXPECT_EQ(lines,
              (QStringList{"in        http://www.example.org/", "out    not a page    http://www.example.org/a.png",
                           "in    index page listed as /about/    http://www.example.org/about/",
                           "in        http://www.example.org/b.html"}));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(m_temp / "out/map.xml")));
}

// A folder that is missing or empty: the pane says why there is nothing to see.
TEST_F(OptionsTest, PreviewOfAMissingOrEmptyFolderSaysWhy) {
    m_temp.AddFolder("empty");
    // Only "empty" is created; "missing" never exists on disk. Both messages name the folder with
    // a slash at its end, although the form is given the path without one.
    for (const auto& [folder, said] :
         {std::pair<std::string, std::string>{"missing", "Nothing to preview: cannot read the local folder " +
                                                             (m_temp / "missing/") +
                                                             ": No such file or directory; nothing was written"},
          {"empty", "The local folder " + (m_temp / "empty/") +
                        " holds no files or folders: the sitemap would list its root only"}}) {
        Dialog().SetDlgItemText(IDC_LOCAL_FOLDER, m_temp / folder);
        Dialog().SetDlgItemText(IDC_WEBSITE, "http://www.example.org");
        QStringList lines;
        OpenOptions([&](CWebsiteOptionsDlg& box) { lines = PreviewLines(box); });
        // Ends the test before back() is called on an empty list.
        ASSERT_FALSE(lines.isEmpty()) << folder;
        EXPECT_EQ(lines.back().toStdString(), said);
    }
}

TEST_F(OptionsTest, PreviewStopsAtItsBound) {
    // Ten files more than the bound, and the root entry besides, so the walk is certain to pass
    // it.
    for (int file = 0; file < CWebsiteOptionsDlg::kPreviewLines + 10; ++file) {
        m_temp.AddFile("site/" + std::to_string(file) + ".html");
    }
    TypeWebsite("site");
    QStringList lines;
    OpenOptions([&](CWebsiteOptionsDlg& box) { lines = PreviewLines(box); });
    // The extra line is the closing note, which comes on top of the bound.
    ASSERT_EQ(lines.size(), CWebsiteOptionsDlg::kPreviewLines + 1);
    // The number is written out here, so this text has to change together with kPreviewLines.
    EXPECT_EQ(lines.back(), "(only the first 5000 lines are shown)");
    EXPECT_EQ(lines.front(), "in        http://www.example.org/");
}

TEST_F(OptionsTest, StopDropsThePreview) {
    m_temp.AddFile("site/a.html");
    TypeWebsite("site");
    OpenOptions([&](CWebsiteOptionsDlg& box) {
        auto* preview = BoxControl<QPushButton>(box, IDC_PREVIEW);
        BoxClick(box, IDC_PREVIEW);
        EXPECT_TRUE(box.PreviewRunning());
        EXPECT_EQ(preview->text(), "Stop");
        // The same button starts and stops. No events are processed between the two clicks, so
        // even a run that has already finished still counts as running here.
        BoxClick(box, IDC_PREVIEW);  // before the end of the run is taken in, however quick it was
        EXPECT_FALSE(box.PreviewRunning());
        // A button's text includes the ampersand that marks its shortcut key; it is taken out
        // before comparing.
        EXPECT_EQ(preview->text().remove(QLatin1Char('&')), "Preview");
        // Gives anything the stopped run had queued its chance to arrive; the list must stay empty
        // all the same.
        QCoreApplication::processEvents();
        EXPECT_EQ(BoxControl<QListWidget>(box, IDC_PREVIEW_LIST)->count(), 0);
        // Two lines: the root and a.html.
        EXPECT_EQ(PreviewLines(box).size(), 2);  // a new Preview starts afresh
    });
}

// The cell editor that is open, if any (a closed one is hidden until it is deleted).
QLineEdit* OpenEditor(QTableWidget& table) {
    for (QLineEdit* editor : table.findChildren<QLineEdit*>()) {
        // isHidden() looks at the editor's own state, so it does not depend on whether the window
        // around it is on screen.
        if (!editor->isHidden()) {
            return editor;
        }
    }
    return nullptr;
}

// Types into the cell as a user does: F2 opens its editor (unless Add has opened it), Enter closes it.
void TypeIntoCell(QTableWidget& table, int row, int column, const QString& text) {
    // An editor that is already open on this cell is used as it is. Otherwise the cell is made
    // current first, because F2 edits the current cell.
    if (table.currentRow() != row || table.currentColumn() != column || OpenEditor(table) == nullptr) {
        table.setCurrentCell(row, column);
        QTest::keyClick(&table, Qt::Key_F2);
    }
    QLineEdit* editor = OpenEditor(table);
    // This ends only the helper; the calling test goes on with the failure recorded.
    ASSERT_NE(editor, nullptr) << row << "," << column;
    // With the old text selected, typing replaces it instead of adding to it.
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the delegate commits and closes its editor when it gets to it
    EXPECT_EQ(table.item(row, column)->text(), text);
}

TEST_F(OptionsTest, RulesAreAddedEditedMovedAndRemovedAndGoThroughSaveAndLoad) {
    const std::string profile = SettingsFolder() + "example_org.ini";
    // Rule2 is left out on purpose: numbered rules are read from 1 up to the first missing number,
    // so Rule3 is not loaded.
    m_temp.AddFile("Tessaly/Vorlane/Settings/example_org.ini",
                   "[Settings]\r\nURL=http://www.example.org\r\nRule1=old/=exclude\r\nRule3=stale/=exclude\r\n");
    RestartDialog();
    ShowActive();
    SelectWebsite("http://www.example.org");
    EXPECT_EQ(ShownOptions().rules, std::vector<std::string>{"old/=exclude"});  // the gap ends them

    std::vector<std::string> shown;
    ASSERT_EQ(OpenOptions([&](CWebsiteOptionsDlg& box) {
                  auto& table = *BoxControl<QTableWidget>(box, IDC_RULES);
                  ASSERT_EQ(table.rowCount(), 1);
                  // Remove, Up and Down work on the row of the current cell, so one is set before
                  // them.
                  table.setCurrentCell(0, 0);
                  BoxClick(box, IDC_REMOVE_RULE);
                  // Each new rule goes in as the last row, which gives blog, tmp, x before the
                  // moves.
                  for (const auto& [pattern, settings] : std::vector<std::pair<QString, QString>>{
                           {"blog/**", "changefreq:daily"}, {"tmp/", "exclude"}, {"x", "priority:0.1"}}) {
                      BoxClick(box, IDC_ADD_RULE);  // its pattern's editor opens at once
                      const int row = table.rowCount() - 1;
                      TypeIntoCell(table, row, 0, pattern);
                      TypeIntoCell(table, row, 1, settings);
                  }
                  table.setCurrentCell(2, 0);
                  BoxClick(box, IDC_RULE_UP);  // blog, x, tmp
                  table.setCurrentCell(0, 1);
                  BoxClick(box, IDC_RULE_DOWN);  // x, blog, tmp
                  // The moved rule stays current, so clicking Down again carries the same rule
                  // further.
                  EXPECT_EQ(table.currentRow(), 1);
                  BoxClick(box, IDC_RULE_DOWN);  // x, tmp, blog
                  BoxClick(box, IDC_RULE_DOWN);  // the last one stays
                  table.setCurrentCell(1, 0);
                  BoxClick(box, IDC_REMOVE_RULE);  // x, blog
                  BoxClick(box, IDC_ADD_RULE);     // left empty: no rule
                  shown = box.Options().rules;
                  BoxClick(box, IDOK);
              }),
              1);
    // Pattern and settings are joined with "=". In the profile the rule follows the key's own "=",
    // which gives Rule1=x=priority:0.1.
    const std::vector<std::string> expected = {"x=priority:0.1", "blog/**=changefreq:daily"};
    EXPECT_EQ(shown, expected);

    Click(IDC_SAVE_WEBSITE);
    const std::string saved = ReadWholeFile(profile);
    for (const char* line : {"\r\nRule1=x=priority:0.1\r\n", "\r\nRule2=blog/**=changefreq:daily\r\n"}) {
        EXPECT_NE(saved.find(line), std::string::npos) << line << " in " << saved;
    }
    // Saving must remove the stale key. With Rule1 and Rule2 now present there is no gap before
    // it, so it would be loaded as a third rule.
    EXPECT_EQ(saved.find("Rule3"), std::string::npos) << saved;
    RestartDialog();
    ShowActive();
    SelectWebsite("http://www.example.org");
    EXPECT_EQ(ShownOptions().rules, expected);
}

TEST_F(OptionsTest, ABadRuleIsNamedAndNothingIsWritten) {
    m_temp.AddFile("site/a.html");
    TypeWebsite("site");
    OpenOptions([](CWebsiteOptionsDlg& box) {
        auto& table = *BoxControl<QTableWidget>(box, IDC_RULES);
        BoxClick(box, IDC_ADD_RULE);
        TypeIntoCell(table, 0, 0, "a.html");
        TypeIntoCell(table, 0, 1, "priority:2");
        // The box accepts the rule as typed; the priority is checked when Generate runs.
        BoxClick(box, IDOK);
    });
    Click(IDC_GENERATE);
    // The message counts rules from 1, so table row 0 is rule 1, and it quotes both the whole rule
    // and the value that was refused.
    EXPECT_EQ(m_messages.Texts(),
              std::vector<std::string>{"Website Options: rule 1 (a.html=priority:2): \"2\" is not a priority; use 0.1, "
                                       "0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9 or 1.0."});
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(m_temp / "out/map.xml")));
}

TEST_F(OptionsTest, PreviewWithoutALocalFolderWalksNothing) {
    Type(IDC_WEBSITE, "http://www.example.org");
    QStringList lines;
    OpenOptions([&](CWebsiteOptionsDlg& box) { lines = PreviewLines(box); });
    // The request to choose a folder is the only line: without a local folder not even the root
    // entry is listed.
    EXPECT_EQ(lines, QStringList{"Please select the local folder path of the website"});
}

}  // namespace
