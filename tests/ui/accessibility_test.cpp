// Every window as a screen reader and a keyboard user meet it: each input named by its label,
// each button and label with a mnemonic of its own, the About box's links reachable.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <functional>
#include <map>

#include "dialog_test_support.h"
#include "ui/about_dlg.h"
#include "ui/website_options_dlg.h"

namespace {

using namespace ui;
using ui_testing::DialogTest;

// The controls of a window: the children of its client area, or of the dialog itself.
QList<QWidget*> ControlsOf(QWidget& window) {
    QWidget* client = window.findChild<QWidget*>("client", Qt::FindDirectChildrenOnly);
    // Direct children are enough and needed: a spin box or combo box has inner widgets, such as
    // its line edit, that would otherwise count as controls without a name.
    return (client != nullptr ? client : &window)->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
}

bool IsInput(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) != nullptr || qobject_cast<const QComboBox*>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(widget) != nullptr ||
           qobject_cast<const QAbstractItemView*>(widget) != nullptr;
}

// "&Time zone:" becomes "Time zone:", so the expected names can be written without their
// mnemonics.
QString Stripped(QString text) {
    return text.remove(QLatin1Char('&'));
}

// The name a screen reader announces: the label related to it, else its accessible name.
QString AnnouncedName(QWidget* input) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(input);
    if (accessible == nullptr) {
        return {};
    }
    for (const auto& [other, relation] : accessible->relations(QAccessible::Label)) {
        // A related label with an empty name would be announced as silence, so the search goes on
        // to the next relation.
        if (other != nullptr && !other->text(QAccessible::Name).isEmpty()) {
            return other->text(QAccessible::Name);
        }
    }
    // A combo box's own name is its current entry: only a label names it.
    return qobject_cast<QComboBox*>(input) != nullptr ? QString() : accessible->text(QAccessible::Name);
}

// Checks that each input has a name, and compares it with `names` where the control is listed
// there. An input missing from the map must still be named, but its wording is left open.
void ExpectEveryInputNamed(QWidget& window, const std::map<QString, QString>& names) {
    int inputs = 0;
    for (QWidget* control : ControlsOf(window)) {
        if (!IsInput(control)) {
            continue;
        }
        ++inputs;
        const QString name = AnnouncedName(control);
        EXPECT_FALSE(name.isEmpty()) << window.windowTitle().toStdString() << ": "
                                     << control->objectName().toStdString() << " has no name";
        if (const auto it = names.find(control->objectName()); it != names.end()) {
            EXPECT_EQ(Stripped(name), it->second) << control->objectName().toStdString();
        }
    }
    // Guards against passing on nothing, should ControlsOf find no inputs because the window is
    // built differently.
    EXPECT_GT(inputs, 0);
}

// Every button and every label of an input has a mnemonic, and no two share one (the menu's
// included).
void ExpectMnemonicsOwnAndUnique(QWidget& window) {
    // Maps a lower-case mnemonic letter to the control that took it first, so a clash can name
    // both sides.
    std::map<QChar, QString> seen;
    const auto note = [&](const QString& text, const QString& who) {
        const QKeySequence mnemonic = QKeySequence::mnemonic(text);
        EXPECT_FALSE(mnemonic.isEmpty()) << window.windowTitle().toStdString() << ": " << who.toStdString() << " \""
                                         << text.toStdString() << "\" has no mnemonic";
        // Stop here, since without a '&' indexOf gives -1 and the letter below would be text[0],
        // noted as a mnemonic that does not exist.
        if (mnemonic.isEmpty()) {
            return;
        }
        // For "&Save" the '&' is at 0 and the letter is text[1], 'S', noted as 's': Alt+S is the
        // same key for either case.
        const QChar letter = text[text.indexOf(QLatin1Char('&')) + 1].toLower();
        EXPECT_FALSE(seen.contains(letter)) << window.windowTitle().toStdString() << ": " << who.toStdString()
                                            << " and " << seen[letter].toStdString() << " share " << letter.toLatin1();
        seen[letter] = who;
    };
    if (auto* bar = window.findChild<QMenuBar*>()) {
        for (QAction* menu : bar->actions()) {
            note(menu->text(), menu->text());
        }
    }
    for (QWidget* control : ControlsOf(window)) {
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            note(button->text(), button->objectName());
        } else if (auto* label = qobject_cast<QLabel*>(control); label != nullptr && label->buddy() != nullptr) {
            // Labels without a buddy are plain captions: a mnemonic on them would have no control
            // to move the focus to.
            note(label->text(), label->objectName());
        }
    }
}

TEST_F(DialogTest, EveryInputOfTheMainWindowIsNamedByItsLabel) {
    ExpectEveryInputNamed(Dialog(), {{"ctl1000", "Website(URL):"},
                                     {"ctl1001", "Local folder Path:"},
                                     {"ctl1003", "Sitemap Path:"},
                                     {"ctl1005", "Frequency:"},
                                     {"ctl1006", "Priority:"},
                                     {"ctl1004", "Date"},
                                     {"ctl1019", "Time"},
                                     {"ctl1016", "Time zone:"},
                                     {"ctl1012", "Exclude Folders:"},
                                     {"ctl1013", "Exclude Files:"}});
    ExpectMnemonicsOwnAndUnique(Dialog());
}

TEST_F(DialogTest, EveryInputOfWebsiteOptionsIsNamedByItsLabel) {
    // The second argument is the callback that supplies the settings; empty ones will do, as this
    // test reads names and mnemonics and not the preview's content.
    CWebsiteOptionsDlg box(WebsiteOptions{}, [](const WebsiteOptions&) { return sitemap::SitemapSettings{}; });
    ExpectEveryInputNamed(box, {{"ctl1101", "Index names:"},
                                {"ctl1103", "Page types:"},
                                {"ctl1111", "Sitemap address:"},
                                {"ctl1115", "What Generate would do:"}});
    ExpectMnemonicsOwnAndUnique(box);
}

TEST_F(DialogTest, TheAboutBoxLinksTakeTheFocusFromTab) {
    CAboutDlg about;
    about.show();
    // Tab moves the focus within the active window, and focusWidget() may be null while no window
    // is active; hence the wait that follows.
    QApplication::setActiveWindow(&about);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&about));
    ExpectMnemonicsOwnAndUnique(about);
    QStringList visited;
    for (int i = 0; i < 3; ++i) {
        // The control is noted before Tab is pressed, so the one that has the focus at the start
        // counts as the first of the three.
        visited << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // Sorted, so the test does not depend on where the focus starts. Three visits must give three
    // different controls; a link that Tab skips would leave a gap or a repeat.
    visited.sort();
    EXPECT_EQ(visited, (QStringList{"m_lnkEmail", "m_lnkWebsite", "okButton"}));
    about.hide();
}

}  // namespace
