// The website box's rules.
#include "ui/website_box.h"

#include <QLineEdit>

#include "ui/template_dialog.h"

namespace ui {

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
}

int WebsiteBox::AddString(std::string_view address) {
    const QString entry = QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size()));
    const bool hadSelection = currentIndex() != -1;
    const QString editText = currentText();
    const int index = AddSortedString(*this, entry);
    if (!hadSelection) {
        setCurrentIndex(-1);
        lineEdit()->setText(editText);
    }
    return index;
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
