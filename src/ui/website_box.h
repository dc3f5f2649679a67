// The website box: an edit field for the address over the sorted list of saved websites.
#pragma once

#include <QComboBox>
#include <string>
#include <string_view>

namespace ui {

// What makes the box behave as the profile commands expect, in one place:
// - the list is sorted without regard to case, and keeps empty entries;
// - adding an entry never selects one and leaves the typed text alone;
// - typing leaves no entry selected, so a command never acts on an entry the text does not show;
// - only a choice from the list (mouse or keyboard in the drop-down) is a selection change:
//   leaving the box after typing a listed address selects nothing.
class WebsiteBox : public QComboBox {
    Q_OBJECT

public:
    explicit WebsiteBox(QWidget* parent = nullptr);

    // Inserts the address at its sorted place; its index.
    int AddString(std::string_view address);

    // The selected list entry's text, "" when none is selected; the edit text plays no part.
    std::string SelectedEntry() const;

signals:
    // The user chose an entry from the list.
    void SelChange();

private:
    void DropSelectionWhenTyping(const QString& text);
};

}  // namespace ui
