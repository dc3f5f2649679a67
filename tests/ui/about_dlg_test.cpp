// The About box: what it shows, its links, and the ways it closes.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "ui/about_dlg.h"
#include "ui/hyper_link.h"

namespace {

// Runs the box and, from inside its modal loop, hands it to `inside`; a watchdog closes it
// should `inside` fail to.
int RunModal(CAboutDlg& dlg, const std::function<void(CAboutDlg&)>& inside) {
    // DoModal blocks until the box closes, so the steps are queued beforehand. A timer of 0 ms
    // fires once the modal loop runs, when the box is already on the screen.
    QTimer::singleShot(0, &dlg, [&] {
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_TRUE(dlg.isModal());
        inside(dlg);
    });
    QTimer::singleShot(5000, &dlg, [&] {
        ADD_FAILURE() << "the About box did not close";
        // -1 is none of the results the tests expect (0 or 1), so a box closed by the watchdog
        // fails the result check as well.
        dlg.done(-1);
    });
    return dlg.DoModal();
}

QString TextOf(const CAboutDlg& dlg, const char* name) {
    const auto* label = dlg.findChild<QLabel*>(name);
    // A missing label gives a text of its own, so the comparison fails with a readable message
    // instead of a null pointer being followed.
    return label != nullptr ? label->text() : "(missing)";
}

TEST(CAboutDlg, ShowsItsTenControlsInTemplateOrder) {
    CAboutDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "About Vorlane");

    QStringList names;
    // children() lists the controls in the order they were added to the box. Objects that are no
    // widgets, such as a layout, are passed over.
    for (const QObject* child : dlg.children()) {
        if (child->isWidgetType()) {
            names << child->objectName();
        }
    }
    EXPECT_EQ(names, (QStringList{"icon", "productName", "copyright", "okButton", "m_lnkEmail", "m_lnkWebsite",
                                  "versionCaption", "m_stcVersion", "websiteCaption", "emailCaption"}));

    EXPECT_EQ(TextOf(dlg, "productName"), "Vorlane");
    EXPECT_TRUE(TextOf(dlg, "copyright").startsWith("Copyright"));
    EXPECT_EQ(TextOf(dlg, "versionCaption"), "Freeware, Version ");
    EXPECT_EQ(TextOf(dlg, "m_stcVersion"), "1.1");  // this executable carries 1.1.0.1
    EXPECT_EQ(TextOf(dlg, "websiteCaption"), "Website:");
    EXPECT_EQ(TextOf(dlg, "emailCaption"), "E-Mail:");
    EXPECT_FALSE(dlg.findChild<QLabel*>("icon")->pixmap().isNull());

    const auto* website = dlg.findChild<CHyperLink*>("m_lnkWebsite");
    const auto* email = dlg.findChild<CHyperLink*>("m_lnkEmail");
    ASSERT_NE(website, nullptr);
    ASSERT_NE(email, nullptr);
    EXPECT_EQ(website->text(), "www.tessaly.example");
    EXPECT_EQ(website->toolTip(), "www.tessaly.example");
    EXPECT_EQ(email->text(), "support@tessaly.example");
    EXPECT_EQ(email->toolTip(), "support@tessaly.example");
    EXPECT_TRUE(email->font().underline());

    // The version number stands right after its caption, which ends with a blank.
    const auto* caption = dlg.findChild<QLabel*>("versionCaption");
    EXPECT_GT(dlg.findChild<QLabel*>("m_stcVersion")->x(), caption->x());
}

TEST(CAboutDlg, EMailLinkOpensAMailAddress) {
    QStringList opened;
    // The replacement holds a reference to `opened`, so the previous services must be put back
    // before this test ends; a later click on a link would otherwise write to a dead list.
    const LinkServices previous = SetLinkServices({[&](const QUrl& url) {
                                                       opened << url.toString();
                                                       return true;
                                                   },
                                                   [](const QString&, const QStringList&) { return false; }, [] {}});
    CAboutDlg dlg;
    RunModal(dlg, [&](CAboutDlg& box) {
        auto* email = box.findChild<CHyperLink*>("m_lnkEmail");
        QTest::mouseClick(email, Qt::LeftButton, {}, email->rect().center());
        // Following the link does not end the modal run here, so the box is accepted by hand
        // before the watchdog steps in.
        box.accept();
    });
    SetLinkServices(previous);
    EXPECT_EQ(opened, QStringList{"mailto:support@tessaly.example"});
}

// One way of closing the box and the result DoModal must then return: 1 for accepted, 0 for
// rejected. `name` becomes part of the test's name, so it may hold letters, digits and
// underscores.
struct CloseCase {
    const char* name;
    std::function<void(CAboutDlg&)> close;
    int result;
};

// GoogleTest finds this overload by its name and prints the case with it; without it a failure
// would show the struct as raw bytes.
void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}

class CAboutDlgClose : public ::testing::TestWithParam<CloseCase> {};

TEST_P(CAboutDlgClose, EndsTheModalRunWithItsResult) {
    CAboutDlg dlg;
    bool okHadFocus = false;
    const int result = RunModal(dlg, [&](CAboutDlg& box) {
        // A widget has the focus only while its window is active, so the test waits for that
        // before it asks the OK button. The answer is kept in a variable because the box is closed
        // when the checks run.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
        okHadFocus = box.findChild<QPushButton*>("okButton")->hasFocus();
        GetParam().close(box);
    });
    EXPECT_EQ(result, GetParam().result);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(okHadFocus);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, CAboutDlgClose,
    ::testing::Values(CloseCase{"ok_button",
                                [](CAboutDlg& box) {
                                    QTest::mouseClick(box.findChild<QPushButton*>("okButton"), Qt::LeftButton);
                                },
                                1},
                      CloseCase{"enter", [](CAboutDlg& box) { QTest::keyClick(&box, Qt::Key_Return); }, 1},
                      CloseCase{"escape", [](CAboutDlg& box) { QTest::keyClick(&box, Qt::Key_Escape); }, 0},
                      CloseCase{"close_box", [](CAboutDlg& box) { box.close(); }, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
