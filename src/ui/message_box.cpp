// The message box seam.
#include "ui/message_box.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>

namespace ui {

namespace {

struct Recording {
    bool active = false;
    std::vector<std::string> texts;
    QPointer<QWidget> lastOwner;
};

Recording& TheRecording() {
    static Recording recording;
    return recording;
}

}  // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* owner, const QString& text) {
    // The application's name is the executable's file name without its extension.
    const QString caption = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return std::make_unique<QMessageBox>(QMessageBox::Warning, caption, text, QMessageBox::Ok, owner);
}

void AfxMessageBox(QWidget* owner, std::string_view text) {
    Recording& recording = TheRecording();
    if (recording.active) {
        recording.texts.emplace_back(text);
        recording.lastOwner = owner;
        return;
    }
    MakeMessageBox(owner, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())))->exec();
}

MessageBoxRecorder::MessageBoxRecorder() {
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
    return TheRecording().lastOwner;
}

void MessageBoxRecorder::Clear() {
    TheRecording().texts.clear();
}

}  // namespace ui
