// Every message the program shows goes through here: a warning box with one OK button, owned by
// the main window and captioned with the program's name. Tests record the texts instead.
#pragma once

#include <QString>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QMessageBox;
class QWidget;

namespace ui {

// Shows the text and waits until the box is closed. While recording, only notes the text.
void AfxMessageBox(QWidget* owner, std::string_view text);

// The box that AfxMessageBox runs: warning icon, one OK button, owned by `owner`, captioned
// with the executable's file name without its extension.
std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* owner, const QString& text);

// For tests: from now on AfxMessageBox records its texts and shows nothing.
class MessageBoxRecorder {
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    // The texts shown so far, in order.
    const std::vector<std::string>& Texts() const;
    // The owner of the last box shown.
    QWidget* LastOwner() const;
    void Clear();
};

}  // namespace ui
