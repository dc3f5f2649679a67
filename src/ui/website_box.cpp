// The website box's rules.
#include "ui/website_box.h"

#include <QLineEdit>

#include "ui/template_dialog.h"

namespace ui {

namespace {

constexpr int kPathRole = Qt::UserRole;
constexpr int kProblemRole = Qt::UserRole + 1;

}  // namespace

WebsiteBox::WebsiteBox(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);  // the text stays as typed
    // Qt's combo box selects the entry matching the text when editing finishes and reports it as
    // activated; here a typed address is no choice, so the box does not listen for that.
    QObject::disconnect(lineEdit(), &QLineEdit::editingFinished, this, nullptr);
    connect(lineEdit(), &QLineEdit::textEdited, this, &WebsiteBox::DropSelectionWhenTyping);
    // Emitted for a click in the drop-down and for the arrow keys, the two ways to choose.
    connect(this, &QComboBox::activated, this, &WebsiteBox::SelChange);
    connect(lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) {
        if (SelectedProblem().empty()) {
            m_textBeforeChoice = text;
        }
    });
}

int WebsiteBox::AddString(std::string_view address, std::string_view path) {
    const QString entry = QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size()));
    const bool hadSelection = currentIndex() != -1;
    const QString editText = currentText();
    const int index = AddSortedString(*this, entry);
    setItemData(index, QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())), kPathRole);
    if (!hadSelection) {
        setCurrentIndex(-1);
        lineEdit()->setText(editText);
    }
    return index;
}

int WebsiteBox::AddUnreadable(std::string_view name, std::string_view path, std::string_view problem) {
    const int index = AddString("\u26A0 " + std::string(name) + " (cannot be read)", path);
    setItemData(index, QString::fromUtf8(problem.data(), static_cast<qsizetype>(problem.size())), kProblemRole);
    return index;
}

void WebsiteBox::RemoveEntries() {
    const QString editText = lineEdit()->text();
    clear();
    setCurrentIndex(-1);
    lineEdit()->setText(editText);
}

std::string WebsiteBox::SelectedPath() const {
    const int selected = currentIndex();
    return selected < 0 ? std::string() : itemData(selected, kPathRole).toString().toStdString();
}

std::string WebsiteBox::SelectedProblem() const {
    const int selected = currentIndex();
    return selected < 0 ? std::string() : itemData(selected, kProblemRole).toString().toStdString();
}

void WebsiteBox::RevertChoice() {
    const QString before = m_textBeforeChoice;
    setCurrentIndex(-1);
    lineEdit()->setText(before);
}

std::string WebsiteBox::SelectedEntry() const {
    const int selected = currentIndex();
    return selected < 0 ? std::string() : itemText(selected).toStdString();
}

void WebsiteBox::DropSelectionWhenTyping(const QString& text) {
    if (currentIndex() == -1) {
        return;
    }
    QLineEdit* edit = lineEdit();
    const int cursor = edit->cursorPosition();
    setCurrentIndex(-1);
    edit->setText(text);
    edit->setCursorPosition(cursor);
}

}  // namespace ui
