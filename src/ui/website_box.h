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
//   leaving the box after typing a listed address selects nothing;
// - a file of the settings folder that is no readable profile is listed by its name with a mark,
//   and carries why it cannot be read.
class WebsiteBox : public QComboBox {
    Q_OBJECT

public:
    explicit WebsiteBox(QWidget* parent = nullptr);

    // Inserts the address at its sorted place; its index. `path` is the profile it came from.
    int AddString(std::string_view address, std::string_view path = {});
    // Inserts the entry of a file that cannot be read as a profile: "⚠ name (cannot be read)".
    int AddUnreadable(std::string_view name, std::string_view path, std::string_view problem);
    // Removes every entry; the edit text stays.
    void RemoveEntries();

    // The selected list entry's text, "" when none is selected; the edit text plays no part.
    std::string SelectedEntry() const;
    // The profile the selected entry came from ("" when none or not known).
    std::string SelectedPath() const;
    // Why the selected entry's file cannot be read; "" for a profile or no selection.
    std::string SelectedProblem() const;
    // Undoes the choice of an entry: no selection, and the text as it was before.
    void RevertChoice();

signals:
    // The user chose an entry from the list.
    void SelChange();

private:
    void DropSelectionWhenTyping(const QString& text);

    QString m_textBeforeChoice;  // the edit text while no unreadable entry was chosen
};

}  // namespace ui
