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

// The answers a question may offer.
enum class Answer { kYes, kNo, kSave, kDiscard, kCancel };

// Asks the text with the given buttons (the last one is what Esc and the close box answer) and
// waits for the answer. While recording, notes the text and hands out the next answer given to
// the recorder, or the last choice when none is left.
Answer AskQuestion(QWidget* owner, std::string_view text, std::vector<Answer> choices);

// The box that AskQuestion runs: question icon, captioned as every message box.
std::unique_ptr<QMessageBox> MakeQuestionBox(QWidget* owner, const QString& text, const std::vector<Answer>& choices);

// A run's report: information icon, OK and, with a folder, "Open Folder", which opens it in the
// desktop's file manager. While recording, only notes the text.
void ShowRunReport(QWidget* owner, std::string_view text, const std::string& folder);
std::unique_ptr<QMessageBox> MakeRunReportBox(QWidget* owner, const QString& text, bool withOpenFolder);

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
    // The answer to the next question asked.
    void AddAnswer(Answer answer);
    // The folders "Open Folder" would have opened, had it been clicked: one per report.
    const std::vector<std::string>& ReportFolders() const;
};

}  // namespace ui
