// The link control: set-up, colours, clicks and keys, fitting, and how addresses are opened.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

#include "support/temp_folder.h"
#include "ui/hyper_link.h"

namespace {

using testing_support::ScopedEnvironment;
using testing_support::TempFolder;

// The colours the tests expect of a link: blue before it is followed, purple afterwards, dark cyan
// while engaged and red under the mouse. They must agree with the control's own colours.
const QColor kBlue(0, 0, 255);
const QColor kPurple(128, 0, 128);
const QColor kDarkCyan(0, 128, 128);
const QColor kRed(255, 0, 0);

// Compares what the control has put into its palette, so no painting or screen capture is
// involved.
QColor Colour(const CHyperLink& link) {
    return link.palette().color(QPalette::WindowText);
}

// Stands in for the desktop: records what the links open and start, and counts the beeps.
class FakeDesktop {
public:
    FakeDesktop() {
        // The call hands back the services in force before, which the destructor reinstates. The
        // lambdas hold this object's address, so it can't be copied and must not be destroyed
        // while they are installed.
        m_previous = SetLinkServices({[this](const QUrl& url) {
                                          opened.push_back(url.toString());
                                          // Read at the time of the call, so a test may change the
                                          // answer at any point before the click.
                                          return opens;
                                      },
                                      [this](const QString& program, const QStringList& arguments) {
                                          started.push_back(QStringList{program} + arguments);
                                          return starts;
                                      },
                                      [this] { ++beeps; }});
    }
    FakeDesktop(const FakeDesktop&) = delete;
    FakeDesktop& operator=(const FakeDesktop&) = delete;
    // Puts the earlier services back before the members used by the lambdas are destroyed.
    ~FakeDesktop() { SetLinkServices(m_previous); }

    bool opens = true;
    bool starts = true;
    QStringList opened;
    std::vector<QStringList> started;  // program first
    int beeps = 0;

private:
    LinkServices m_previous;
};

// The XDG folders of a test, so that no mimeapps.list or desktop entry of the machine counts.
class FakeXdgFolders {
public:
    std::string AddFile(const std::string& relative, const std::string& text) { return m_root.AddFile(relative, text); }

private:
    // Declared first because the members below build their values from it. Members are destroyed
    // in reverse order, so the folder also outlives them.
    TempFolder m_root;
    ScopedEnvironment m_configHome{"XDG_CONFIG_HOME", m_root / "config"};
    ScopedEnvironment m_configDirs{"XDG_CONFIG_DIRS", m_root / "etc"};
    ScopedEnvironment m_dataHome{"XDG_DATA_HOME", m_root / "data"};
    ScopedEnvironment m_dataDirs{"XDG_DATA_DIRS", m_root / "share"};
};

// A dialog with a default button, an edit box to take the focus away, and one link.
class LinkTest : public ::testing::Test {
protected:
    // Tests call this first; until then the three widget pointers are null. It isn't done in the
    // constructor because each test chooses its own options.
    void Show(std::uint32_t options = CHyperLink::kDefaultOptions) {
        m_window.resize(400, 150);
        m_okButton = new QPushButton("OK", &m_window);
        m_okButton->setGeometry(300, 100, 80, 30);
        // In a dialog, an Enter key that the focused widget leaves unhandled clicks the default
        // button, which lets a test see whether the link kept the key.
        m_okButton->setDefault(true);
        m_other = new QLineEdit(&m_window);
        m_other->setGeometry(10, 100, 100, 30);
        m_link = new CHyperLink(&m_window, options);
        m_link->setText("www.tessaly.example");
        m_link->setGeometry(10, 10, 250, 40);
        // Comes after the text and geometry, because set-up takes the caption as the address and
        // fits the control starting from its present rectangle.
        m_link->PreSubclassWindow();
        m_window.show();
        // Focus changes take effect only in an active window, and many tests check colours that
        // depend on focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    }

    // Both points are worked out when asked for, since set-up may have resized the link. They are
    // in the link's own coordinates, and Outside lies 20 pixels beyond its right edge.
    QPoint Inside() const { return m_link->rect().center(); }
    QPoint Outside() const { return QPoint(m_link->width() + 20, m_link->height() / 2); }

    void MoveTo(const QPoint& point) { QTest::mouseMove(m_link, point); }

    FakeXdgFolders m_xdg;
    // Declared before the window, so the window and its link are destroyed while the fake services
    // are still in place.
    FakeDesktop m_desktop;
    QDialog m_window;
    // The window owns these three as its children and deletes them.
    QPushButton* m_okButton = nullptr;
    QLineEdit* m_other = nullptr;
    CHyperLink* m_link = nullptr;
};

TEST_F(LinkTest, SetUpTakesTheCaptionAsAddressWithHandCursorAndUnderline) {
    Show();
    // The tip shows the caption as written; the scheme is added only when the address is opened.
    EXPECT_EQ(m_link->toolTip(), "www.tessaly.example");
    EXPECT_TRUE(m_link->font().underline());
    EXPECT_TRUE(m_link->testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(m_link->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(Colour(*m_link), kBlue);
}

TEST_F(LinkTest, OptionsCanLeaveOutUnderlineAndHandCursor) {
    // The options replace the defaults as a whole, so leaving out HLO_UNDERLINE is enough to drop
    // the underline, while the hand cursor has to be switched off by its own flag.
    Show(HLO_FITTEXT | HLO_PLAINCURSOR);
    EXPECT_FALSE(m_link->font().underline());
    EXPECT_FALSE(m_link->testAttribute(Qt::WA_SetCursor));
}

TEST_F(LinkTest, ClickOpensTheAddressAndLeavesItDarkCyanThenPurple) {
    Show();
    QTest::mouseClick(m_link, Qt::LeftButton, {}, Inside());
    EXPECT_EQ(m_desktop.opened, QStringList{"http://www.tessaly.example"});
    EXPECT_TRUE(m_link->hasFocus());
    // The click gave the link the focus, and the engaged colour hides the followed one until the
    // focus moves away.
    EXPECT_EQ(Colour(*m_link), kDarkCyan);

    m_other->setFocus();
    EXPECT_EQ(Colour(*m_link), kPurple);
    EXPECT_EQ(m_desktop.beeps, 0);
}

TEST_F(LinkTest, FailedOpeningBeepsAndChangesNoColour) {
    // Both ways of opening must fail before the link beeps; refusing only the first leads to the
    // browser command.
    m_desktop.opens = false;
    m_desktop.starts = false;
    Show();
    QTest::mouseClick(m_link, Qt::LeftButton, {}, Inside());
    // One beep for the whole click, although two attempts failed.
    EXPECT_EQ(m_desktop.beeps, 1);
    EXPECT_EQ(Colour(*m_link), kDarkCyan);  // engaged by the press, as after any click

    // The browser was tried too: with no desktop default, the system's browser command.
    ASSERT_EQ(m_desktop.started.size(), 1u);
    EXPECT_EQ(m_desktop.started[0], (QStringList{"x-www-browser", "http://www.tessaly.example"}));

    m_other->setFocus();
    EXPECT_EQ(Colour(*m_link), kBlue);  // not followed
}

TEST_F(LinkTest, FallsBackToTheDefaultBrowserWithTheAddressAsOneArgument) {
    m_xdg.AddFile("config/mimeapps.list", "[Default Applications]\nx-scheme-handler/http=web.desktop\n");
    // The quotes keep a program path with a blank in one piece, and %u marks the place of the
    // address.
    m_xdg.AddFile("share/applications/web.desktop", "[Desktop Entry]\nExec=\"/opt/Web Browser/web\" --new %u\n");
    // Only the first way fails. The browser start still succeeds, so the link counts as followed:
    // no beep, and purple once the focus has gone.
    m_desktop.opens = false;
    Show();
    QTest::mouseClick(m_link, Qt::LeftButton, {}, Inside());
    ASSERT_EQ(m_desktop.started.size(), 1u);
    EXPECT_EQ(m_desktop.started[0], (QStringList{"/opt/Web Browser/web", "--new", "http://www.tessaly.example"}));
    EXPECT_EQ(m_desktop.beeps, 0);
    m_other->setFocus();
    EXPECT_EQ(Colour(*m_link), kPurple);
}

TEST_F(LinkTest, PressOnTheLinkAndReleaseOutsideOpensNothing) {
    Show();
    // Press and release are sent separately because a click opens on the release, and only if that
    // falls inside the link.
    QTest::mousePress(m_link, Qt::LeftButton, {}, Inside());
    QTest::mouseRelease(m_link, Qt::LeftButton, {}, Outside());
    EXPECT_TRUE(m_desktop.opened.isEmpty());
    EXPECT_EQ(m_desktop.beeps, 0);

    // A normal click afterwards must still work, so the abandoned press leaves nothing behind. The
    // count of 1 covers both attempts.
    QTest::mouseClick(m_link, Qt::LeftButton, {}, Inside());
    EXPECT_EQ(m_desktop.opened.size(), 1);
}

// A link takes the focus from Tab; Enter or Space then opens it, not the default button.
TEST_F(LinkTest, EnterAndSpaceOpenTheLinkThatHasTheFocus) {
    Show();
    QSignalSpy okClicks(m_okButton, &QPushButton::clicked);
    // The policy is a set of bits, so this also holds for policies that accept the mouse or wheel
    // besides Tab.
    EXPECT_TRUE(m_link->focusPolicy() & Qt::TabFocus);
    m_link->setFocus();
    ASSERT_TRUE(m_link->hasFocus());

    // Sent straight to the link. Had the link ignored it, the key would pass up to the dialog and
    // click OK.
    QTest::keyClick(m_link, Qt::Key_Return);
    EXPECT_EQ(okClicks.count(), 0);
    EXPECT_EQ(m_desktop.opened, QStringList{"http://www.tessaly.example"});

    QTest::keyClick(m_link, Qt::Key_Space);
    // The list keeps growing, so 2 means one opening from Enter and one from Space.
    EXPECT_EQ(m_desktop.opened.size(), 2);
}

TEST_F(LinkTest, OpenOnPressOpensOnButtonDownWithoutTakingTheFocus) {
    Show(HLO_UNDERLINE | HLO_FITTEXT | HLO_OPENONPRESS);
    QTest::mousePress(m_link, Qt::LeftButton, {}, Inside());
    // Checked before the release, which must then add no second opening.
    EXPECT_EQ(m_desktop.opened.size(), 1);
    EXPECT_FALSE(m_link->hasFocus());
    QTest::mouseRelease(m_link, Qt::LeftButton, {}, Inside());
    EXPECT_EQ(m_desktop.opened.size(), 1);
}

struct HoverCase {
    const char* name;
    std::uint32_t options;
    // The colour expected while the mouse is over a link that has neither been followed nor has
    // the focus.
    QColor overColour;
};

void PrintTo(const HoverCase& c, std::ostream* os) {
    *os << c.name;
}

// LinkTest is a plain fixture, so the parameter comes in through the separate interface; deriving
// from TestWithParam as well would bring in the Test base twice.
class LinkHoverTest : public LinkTest, public ::testing::WithParamInterface<HoverCase> {};

TEST_P(LinkHoverTest, HoldsTheMouseWhileOverItAndLetsGoOnTheFirstMoveOutside) {
    Show(GetParam().options);
    MoveTo(Inside());
    // Holding the mouse lets the link receive moves beyond its own edge, which is how it learns
    // that the pointer has left.
    EXPECT_EQ(QWidget::mouseGrabber(), m_link);
    EXPECT_EQ(Colour(*m_link), GetParam().overColour);

    // A second move inside must not drop the grab; only leaving does.
    MoveTo(Inside() + QPoint(3, 0));
    EXPECT_EQ(QWidget::mouseGrabber(), m_link);

    MoveTo(Outside());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(Colour(*m_link), kBlue);
}

// Without HLO_HOVERCOLOUR the link still holds the mouse but stays blue, so the first case
// separates the grab from the colour.
INSTANTIATE_TEST_SUITE_P(Options, LinkHoverTest,
                         ::testing::Values(HoverCase{"constructed_options", CHyperLink::kDefaultOptions, kBlue},
                                           HoverCase{"hover_colour", CHyperLink::kDefaultOptions | HLO_HOVERCOLOUR,
                                                     kRed}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkTest, LosingTheFocusEndsTheHoverColour) {
    Show(CHyperLink::kDefaultOptions | HLO_HOVERCOLOUR);
    m_link->setFocus();
    MoveTo(Inside());
    // The hover colour wins over the engaged one that the focus would otherwise give.
    ASSERT_EQ(Colour(*m_link), kRed);
    m_other->setFocus();
    // Blue although the pointer is still inside, because losing the focus ends the hover state
    // without waiting for a move.
    EXPECT_EQ(Colour(*m_link), kBlue);
    MoveTo(Outside());  // hot again for one move, as the mouse is still held
    MoveTo(Outside() + QPoint(5, 0));
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST_F(LinkTest, WithoutEngagedColourAFocusedLinkIsNeverDarkCyan) {
    Show(CHyperLink::kDefaultOptions | HLO_NOENGAGEDCOLOUR);
    m_link->setFocus();
    ASSERT_TRUE(m_link->hasFocus());
    EXPECT_EQ(Colour(*m_link), kBlue);  // engaged by the focus, but not followed yet

    // Following changes the result while the focus stays put: with the engaged colour switched
    // off, the followed colour is no longer hidden.
    QTest::mouseClick(m_link, Qt::LeftButton, {}, Inside());
    EXPECT_TRUE(m_link->hasFocus());
    EXPECT_EQ(Colour(*m_link), kPurple);  // followed, still engaged: the followed colour at once
}

// --- Fitting to the text -------------------------------------------------------------------------

struct FitCase {
    const char* name;
    Qt::Alignment alignment;
    // Zero leaves the link without a frame.
    int frameWidth;
    QRect start;
    std::uint32_t options;
    // A function, since the text's size depends on the font of the machine and is known only
    // during the test.
    std::function<QRect(int textWidth, int textHeight)> expected;
};

void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.name;
}

class FitToTextTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitToTextTest, KeepsTheEdgeItsAlignmentNames) {
    QWidget host;
    host.resize(600, 200);
    auto* link = new CHyperLink(&host, GetParam().options);
    link->setText("support@tessaly.example");
    link->setAlignment(GetParam().alignment);
    if (GetParam().frameWidth > 0) {
        link->setFrameStyle(QFrame::Box | QFrame::Plain);
        link->setLineWidth(GetParam().frameWidth);
    }
    // The starting rectangle must be set before set-up, as fitting decides from it which edge or
    // centre to keep.
    link->setGeometry(GetParam().start);
    link->PreSubclassWindow();

    // Measured after set-up with the font the link ended up with, so both sides of the comparison
    // rest on the same font.
    const QFontMetrics metrics(link->font());
    const int textWidth = metrics.horizontalAdvance(link->text());
    // These limits keep the cases true to their names: the text must be wider than the 4-pixel
    // boxes that grow and narrower than the 250-pixel ones that shrink.
    ASSERT_GT(textWidth, 10);
    ASSERT_LT(textWidth, 250);
    EXPECT_EQ(link->geometry(), GetParam().expected(textWidth, metrics.height()));
}

constexpr std::uint32_t kFit = CHyperLink::kDefaultOptions;

// Right-aligned cases hold the right edge: 10 + 250 = 260, so a text 150 wide starts at 110; the
// small box holds 300 + 4 = 304. A frame of 2 adds 4 to width and height, one border on each side.
// Without HLO_FITTEXT the rectangle stays as set.
INSTANTIATE_TEST_SUITE_P(
    Alignments, FitToTextTest,
    ::testing::Values(FitCase{"left_shrinks_keeping_left_top", Qt::AlignLeft | Qt::AlignTop, 0, QRect(10, 10, 250, 40),
                              kFit, [](int w, int h) { return QRect(10, 10, w, h); }},
                      FitCase{"left_grows", Qt::AlignLeft | Qt::AlignTop, 0, QRect(10, 10, 4, 4), kFit,
                              [](int w, int h) { return QRect(10, 10, w, h); }},
                      FitCase{"right_keeps_right_top", Qt::AlignRight | Qt::AlignTop, 0, QRect(10, 10, 250, 40), kFit,
                              [](int w, int h) { return QRect(260 - w, 10, w, h); }},
                      FitCase{"right_grows_leftwards", Qt::AlignRight | Qt::AlignTop, 0, QRect(300, 10, 4, 4), kFit,
                              [](int w, int h) { return QRect(304 - w, 10, w, h); }},
                      FitCase{"centred_keeps_horizontal_centre", Qt::AlignHCenter | Qt::AlignTop, 0,
                              QRect(10, 10, 251, 40), kFit,
                              [](int w, int h) {
                                  // The same whole number comes off both sides, so an odd
                                  // remainder stays in the width. With a text 150 wide, 101 / 2
                                  // gives 50: the link starts at 60 and is 151 wide, one pixel
                                  // more than the text.
                                  const int shrink = (251 - w) / 2;
                                  return QRect(10 + shrink, 10, 251 - 2 * shrink, h);
                              }},
                      FitCase{"vertically_centred_keeps_vertical_centre", Qt::AlignLeft | Qt::AlignVCenter, 0,
                              QRect(10, 10, 250, 41), kFit,
                              [](int w, int h) {
                                  // The same rule for the height: a text 16 high gives 25 / 2 =
                                  // 12, so the top moves to 22 and the height becomes 17.
                                  const int shrink = (41 - h) / 2;
                                  return QRect(10, 10 + shrink, w, 41 - 2 * shrink);
                              }},
                      FitCase{"frame_kept_around_the_text", Qt::AlignLeft | Qt::AlignTop, 2, QRect(10, 10, 250, 40),
                              kFit, [](int w, int h) { return QRect(10, 10, w + 4, h + 4); }},
                      FitCase{"no_fitting_without_the_option", Qt::AlignLeft | Qt::AlignTop, 0, QRect(10, 10, 250, 40),
                              HLO_UNDERLINE, [](int, int) { return QRect(10, 10, 250, 40); }}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Addresses and browser commands --------------------------------------------------------------

TEST(MakeOpenableAddress, GivesBareHostsAndMailAddressesTheirScheme) {
    const std::vector<std::pair<QString, QString>> cases = {
        {"www.tessaly.example", "http://www.tessaly.example"},
        {"support@tessaly.example", "mailto:support@tessaly.example"},
        {"www.tessaly.example:8080/a b", "http://www.tessaly.example:8080/a b"},
        {"user@www.tessaly.example/page", "http://user@www.tessaly.example/page"},
        {"https://www.tessaly.example/?a=b", "https://www.tessaly.example/?a=b"},
        {"ftp://files.tessaly.example", "ftp://files.tessaly.example"},
        {"MAILTO:support@tessaly.example", "MAILTO:support@tessaly.example"},
    };
    for (const auto& [address, expected] : cases) {
        EXPECT_EQ(MakeOpenableAddress(address), expected) << address.toStdString();
    }
}

// Whatever an address holds, it must reach the browser as one argument, untouched.
const QString kHostileAddress = "http://x.example/\"; rm -rf ~ #' $(id) `id` %u a b";

struct CommandCase {
    const char* name;
    // The value as it stands in a desktop entry, before quotes, escapes and field codes are dealt
    // with.
    QString exec;
    QString program;
    QStringList arguments;
};

void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

class BrowserCommandTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(BrowserCommandTest, CutsAtTheUrlFieldCodeAndAppendsTheAddressAsOneArgument) {
    // Splitting comes first and the address joins afterwards as a finished argument, so its
    // quotes, blanks and its own %u are not interpreted.
    const BrowserCommand command = MakeBrowserCommand(SplitDesktopExec(GetParam().exec), kHostileAddress);
    EXPECT_EQ(command.program, GetParam().program);
    EXPECT_EQ(command.arguments, GetParam().arguments);
}

// The argument holding the URL or file code is replaced by the address and everything after it is
// dropped, so --url=%u tail leaves only the address. Other codes vanish: %i alone disappears,
// --class=%c keeps --class=, and %% becomes one percent sign. Inside quotes a backslash escapes a
// quote, dollar or backslash but stays before an x. With no program in front of the code, the
// command is empty and has no arguments.
INSTANTIATE_TEST_SUITE_P(
    Execs, BrowserCommandTest,
    ::testing::Values(CommandCase{"url_code_last", "firefox-esr %u", "firefox-esr", {kHostileAddress}},
                      CommandCase{"url_code_in_the_middle",
                                  "chromium --new-window %U --incognito",
                                  "chromium",
                                  {"--new-window", kHostileAddress}},
                      CommandCase{"no_field_code", "x-www-browser", "x-www-browser", {kHostileAddress}},
                      CommandCase{"quoted_program_with_blank",
                                  "\"/opt/Web Browser/web\"  --private %f",
                                  "/opt/Web Browser/web",
                                  {"--private", kHostileAddress}},
                      CommandCase{"escapes_inside_quotes",
                                  "web \"--title=say \\\"hi\\\" \\$HOME \\\\ \\x\" %u",
                                  "web",
                                  {"--title=say \"hi\" $HOME \\ \\x", kHostileAddress}},
                      CommandCase{"other_field_codes_dropped",
                                  "web %i --class=%c --zoom=100%% --url=%u tail",
                                  "web",
                                  {"--class=", "--zoom=100%", kHostileAddress}},
                      CommandCase{"empty_quoted_argument_kept", "web \"\" %u", "web", {"", kHostileAddress}},
                      CommandCase{"nothing_before_the_code", "%u", "", {}}, CommandCase{"empty", "", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FindDefaultBrowserExec, TakesTheFirstInstalledDefaultOfTheFirstListThatNamesOne) {
    FakeXdgFolders xdg;
    // The user's list is searched before the system's. Added associations don't count as defaults,
    // missing.desktop is passed over because no such file exists, and web.desktop is next. Blanks
    // around the equals sign and the closing semicolon do no harm.
    xdg.AddFile("config/mimeapps.list",
                "[Added Associations]\nx-scheme-handler/http=added.desktop\n"
                "[Default Applications]\nx-scheme-handler/http = missing.desktop;web.desktop;\n");
    // This entry is installed too, so a search in the wrong order would return it instead of
    // failing to find one.
    xdg.AddFile("etc/mimeapps.list", "[Default Applications]\nx-scheme-handler/http=system.desktop\n");
    xdg.AddFile("share/applications/added.desktop", "[Desktop Entry]\nExec=added %u\n");
    xdg.AddFile("share/applications/system.desktop", "[Desktop Entry]\nExec=system %u\n");
    // Only the Exec of the [Desktop Entry] group counts, not the commented line or the one under
    // the action. The \s stands for a blank.
    xdg.AddFile("share/applications/web.desktop",
                "[Desktop Entry]\nName=Web\n# Exec=commented\nExec=\"/opt/Web\\sBrowser/web\" --new %u\n"
                "[Desktop Action private]\nExec=web --private\n");
    // The field code is still there; cutting it out is left to MakeBrowserCommand.
    EXPECT_EQ(FindDefaultBrowserExec(), (QStringList{"/opt/Web Browser/web", "--new", "%u"}));
}

TEST(FindDefaultBrowserExec, FallsBackToTheSystemBrowserCommand) {
    FakeXdgFolders xdg;
    // The list is found but the entry it names has no file, so the search goes on and ends at the
    // fixed command. That has no field code, so the address would simply be added at its end.
    xdg.AddFile("data/applications/mimeapps.list", "[Default Applications]\nx-scheme-handler/http=gone.desktop\n");
    EXPECT_EQ(FindDefaultBrowserExec(), QStringList{"x-www-browser"});
}

TEST(LaunchAddress, FailsOnAnEmptyAddressWithoutAsking) {
    FakeXdgFolders xdg;
    FakeDesktop desktop;
    // Zero means failure. Both lists staying empty shows that neither the desktop nor a browser
    // was tried.
    EXPECT_EQ(LaunchAddress(""), 0);
    EXPECT_TRUE(desktop.opened.isEmpty());
    EXPECT_TRUE(desktop.started.empty());
}

}  // namespace
