// The message box seam.
#include "ui/message_box.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <deque>

namespace ui {

namespace {

// Builds and runs the program's modal boxes, or stands in for them while a recorder is active.
// AfxMessageBox, AskQuestion and ShowRunReport each look at one shared Recording first: when it is
// active they note the text and owner and return without building a box. Otherwise a Make function
// builds the box and exec() blocks until it closes. MessageBoxRecorder switches the recording on
// and off and reads it.
struct Recording {
    bool active = false;
    std::vector<std::string> texts;
    QPointer<QWidget> lastOwner;
    std::deque<Answer> answers;
    std::vector<std::string> reportFolders;
};

QString ProgramName() {
    // The application's name is the executable's file name without its extension.
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

QMessageBox::StandardButton ButtonOf(Answer answer) {
    switch (answer) {
        case Answer::kYes:
            return QMessageBox::Yes;
        case Answer::kNo:
            return QMessageBox::No;
        case Answer::kSave:
            return QMessageBox::Save;
        case Answer::kDiscard:
            return QMessageBox::Discard;
        case Answer::kCancel:
            return QMessageBox::Cancel;
    }
    // Reached only for a value that is none of the enumerators.
    return QMessageBox::Cancel;
}

Recording& TheRecording() {
    static Recording recording;
    return recording;
}

}  // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* owner, const QString& text) {
    return std::make_unique<QMessageBox>(QMessageBox::Warning, ProgramName(), text, QMessageBox::Ok, owner);
}

std::unique_ptr<QMessageBox> MakeQuestionBox(QWidget* owner, const QString& text, const std::vector<Answer>& choices) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question, ProgramName(), text, QMessageBox::NoButton, owner);
    for (const Answer choice : choices) {
        box->addButton(ButtonOf(choice));
    }
    // With {kSave, kDiscard, kCancel}, Save becomes the default button, and Esc or the close box
    // answers Cancel.
    if (!choices.empty()) {
        box->setDefaultButton(ButtonOf(choices.front()));
        box->setEscapeButton(ButtonOf(choices.back()));
    }
    return box;
}

// The choices must not be empty, because the last one is the fallback whether recording or not.
Answer AskQuestion(QWidget* owner, std::string_view text, std::vector<Answer> choices) {
    Recording& recording = TheRecording();
    if (recording.active) {
        recording.texts.emplace_back(text);
        recording.lastOwner = owner;
        if (recording.answers.empty()) {
            return choices.back();
        }
        // A queued answer is handed out as it is, even when it is not among the choices.
        const Answer answer = recording.answers.front();
        recording.answers.pop_front();
        return answer;
    }
    const auto box =
        MakeQuestionBox(owner, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), choices);
    box->exec();
    // The clicked button is turned back into an Answer by running the choices through the same
    // mapping that made the buttons.
    const auto clicked = box->standardButton(box->clickedButton());
    for (const Answer choice : choices) {
        if (ButtonOf(choice) == clicked) {
            return choice;
        }
    }
    return choices.back();
}

std::unique_ptr<QMessageBox> MakeRunReportBox(QWidget* owner, const QString& text, bool withOpenFolder) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Information, ProgramName(), text, QMessageBox::Ok, owner);
    if (withOpenFolder) {
        QPushButton* open = box->addButton(QStringLiteral("Open &Folder"), QMessageBox::ActionRole);
        // ShowRunReport finds the button by this name, so the two must change together.
        open->setObjectName(QStringLiteral("openFolderButton"));
    }
    // The default stays on OK, so that Enter closes the report without opening the folder.
    box->setDefaultButton(QMessageBox::Ok);
    return box;
}

void ShowRunReport(QWidget* owner, std::string_view text, const std::string& folder) {
    Recording& recording = TheRecording();
    if (recording.active) {
        recording.texts.emplace_back(text);
        recording.lastOwner = owner;
        recording.reportFolders.push_back(folder);
        return;
    }
    const auto box =
        MakeRunReportBox(owner, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), !folder.empty());
    box->exec();
    // The search gives null when the folder was empty, as the box then has no such button.
    const QAbstractButton* open = box->findChild<QPushButton*>(QStringLiteral("openFolderButton"));
    if (open != nullptr && box->clickedButton() == open) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
    }
}

void AfxMessageBox(QWidget* owner, std::string_view text) {
    Recording& recording = TheRecording();
    if (recording.active) {
        recording.texts.emplace_back(text);
        recording.lastOwner = owner;
        return;
    }
    // The temporary box lives until the end of this statement, so it is destroyed only after
    // exec() returns.
    MakeMessageBox(owner, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())))->exec();
}

MessageBoxRecorder::MessageBoxRecorder() {
    // The recorder keeps no state of its own: a second one would wipe what the first has noted,
    // and the end of either stops recording.
    TheRecording() = Recording{};
    TheRecording().active = true;
}

MessageBoxRecorder::~MessageBoxRecorder() {
    TheRecording() = Recording{};
}

const std::vector<std::string>& MessageBoxRecorder::Texts() const {
    return TheRecording().texts;
}

QWidget* MessageBoxRecorder::LastOwner() const {
    // Null once the owner has been destroyed, since the recording holds it in a QPointer.
    return TheRecording().lastOwner;
}

void MessageBoxRecorder::Clear() {
    // Only the texts go; the last owner, the queued answers and the report folders stay.
    TheRecording().texts.clear();
}

void MessageBoxRecorder::AddAnswer(Answer answer) {
    TheRecording().answers.push_back(answer);
}

const std::vector<std::string>& MessageBoxRecorder::ReportFolders() const {
    return TheRecording().reportFolders;
}

}  // namespace ui
