// Driving the main window's controls as a user would.
#include "dialog_test_support.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

namespace ui_testing {

// A text without a newline is kept whole, since find then returns npos and substr runs to the end.
std::vector<std::string> FirstLines(const std::vector<std::string>& texts) {
    std::vector<std::string> lines;
    for (const std::string& text : texts) {
        lines.push_back(text.substr(0, text.find('\n')));
    }
    return lines;
}

void DialogTest::Type(int id, const QString& text) {
    QWidget* target = Control<QWidget>(id);
    // An editable box keeps its text in a child line edit, so focus and keys go there.
    if (auto* combo = qobject_cast<QComboBox*>(target); combo != nullptr && combo->isEditable()) {
        target = combo->lineEdit();
    }
    target->setFocus();
    QTest::keyClicks(target, text);
}

void DialogTest::SelectWebsite(const QString& entry, bool stays) {
    auto* website = Control<QComboBox>(ui::IDC_WEBSITE);
    const int wanted = website->findText(entry, Qt::MatchExactly);
    // A fatal check leaves only this function; the calling test runs on.
    ASSERT_NE(wanted, -1) << entry.toStdString();
    // Open the list and click the entry, as a user chooses a website.
    website->showPopup();
    QAbstractItemView* list = website->view();
    // The click needs the popup on screen, with its rows laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    const QModelIndex item = website->model()->index(wanted, 0);
    list->scrollTo(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
    // Waits up to about one second, in steps of 10 ms, and stops once the list has closed.
    for (int i = 0; i < 100 && list->window()->isVisible(); ++i) {
        QTest::qWait(10);
    }
    ASSERT_EQ(website->currentIndex(), stays ? wanted : -1);
}

}  // namespace ui_testing
