// Building a dialog from its template, and the control classes the rows are made of.
#include "ui/template_dialog.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <algorithm>

#include "ui/dialog_units.h"
#include "ui/program_icon.h"
#include "ui/website_box.h"

namespace ui {

namespace {

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A multi-line box in which Enter breaks the line (a line break separates a list's entries)
// and Tab moves on to the next control.
class ExclusionEdit : public QPlainTextEdit {
public:
    explicit ExclusionEdit(QWidget* parent) : QPlainTextEdit(parent) {
        setLineWrapMode(QPlainTextEdit::NoWrap);
        setTabChangesFocus(true);
    }
};

// Check boxes and radio buttons answer a click anywhere in their rectangle, not only on the
// mark and caption, as their template size promises.
template <class Button>
class WholeAreaButton : public Button {
public:
    using Button::Button;

protected:
    bool hitButton(const QPoint& position) const override { return this->rect().contains(position); }
};

// A push button that is never the default one: Enter presses it only while it has the focus,
// and anywhere else Enter ends the window, so no button may look as if it took Enter.
class PushButton : public QPushButton {
public:
    PushButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) { setAutoDefault(false); }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

// A date or time picker that is one tab stop: Tab leaves it, the arrow keys move between its
// fields. A calendar drops down aligned to the picker's right edge.
template <class Edit>
class Picker : public Edit {
public:
    using Edit::Edit;

    void AlignCalendarRight() { this->calendarWidget()->window()->installEventFilter(this); }

protected:
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }

    void keyPressEvent(QKeyEvent* event) override {
        const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
        if (step != 0 && event->modifiers() == Qt::NoModifier) {
            this->setCurrentSectionIndex(std::clamp(this->currentSectionIndex() + step, 0, this->sectionCount() - 1));
            this->setSelectedSection(this->currentSection());
            return;
        }
        Edit::keyPressEvent(event);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QCalendarWidget* calendar = this->calendarWidget();
        if (event->type() == QEvent::Show && calendar != nullptr && watched == calendar->window()) {
            auto* popup = static_cast<QWidget*>(watched);
            const int rightEdge = this->mapToGlobal(QPoint(this->width(), 0)).x();
            popup->move(rightEdge - popup->frameGeometry().width(), popup->y());
        }
        return Edit::eventFilter(watched, event);
    }
};

}  // namespace

TemplateDialog::TemplateDialog(QWidget* parent) : QDialog(parent) {}

void TemplateDialog::CreateFromTemplate(const DialogTemplate& dialogTemplate, QMenuBar* menuBar) {
    setWindowTitle(FromUtf8(dialogTemplate.caption));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    const QSize baseUnits = DialogBaseUnits(font());
    const QRect clientRect = MapDialogRect(QRect(QPoint(0, 0), dialogTemplate.size), baseUnits);

    QWidget* client = this;
    int menuHeight = 0;
    if (menuBar != nullptr) {
        menuHeight = menuBar->sizeHint().height();
        menuBar->setGeometry(0, 0, clientRect.width(), menuHeight);
        client = new QWidget(this);
        client->setObjectName(QStringLiteral("client"));
        client->setGeometry(0, menuHeight, clientRect.width(), clientRect.height());
    }

    int row = 0;
    for (const DialogControl& control : dialogTemplate.controls) {
        ++row;
        QWidget* widget = CreateControl(control, client);
        widget->setObjectName(ControlObjectName(control, row));
        QRect place = MapDialogRect(control.rect, baseUnits);
        if (qobject_cast<QComboBox*>(widget) != nullptr) {
            place.setHeight(widget->sizeHint().height());  // the template's height is the dropped list's
        }
        if (control.kind == ControlKind::CheckBox || control.kind == ControlKind::RadioButton ||
            control.kind == ControlKind::Label) {
            // Our check marks and fonts are wider than the template's: keep every caption whole.
            place.setWidth(std::max(place.width(), widget->sizeHint().width()));
        }
        if (control.kind == ControlKind::Icon) {
            place.setSize(QSize(32, 32));  // an icon control takes the size of its icon
        }
        widget->setGeometry(place);
        widget->setEnabled((control.styles & kDisabled) == 0);
        if ((control.styles & kNoTabStop) != 0) {
            widget->setFocusPolicy(Qt::ClickFocus);
        }
        if (control.kind == ControlKind::GroupBox) {
            widget->lower();  // behind the controls it frames
        }
        if (control.id != kNoControlId) {
            m_controls.push_back({&control, widget});
        }
        if (auto* list = qobject_cast<QComboBox*>(widget); list != nullptr && !list->isEditable()) {
            for (std::string_view entry : control.entries) {
                if ((control.styles & kSorted) != 0) {
                    AddSortedString(*list, FromUtf8(entry));
                } else {
                    list->addItem(FromUtf8(entry));
                }
            }
            list->setCurrentIndex(-1);  // adding selects nothing
        }
    }
    setFixedSize(clientRect.width(), menuHeight + clientRect.height());
}

QWidget* TemplateDialog::CreateControl(const DialogControl& control, QWidget* parent) {
    const QString caption = FromUtf8(control.caption);
    switch (control.kind) {
        case ControlKind::EditableCombo:
            return new WebsiteBox(parent);
        case ControlKind::ListCombo:
            return new QComboBox(parent);
        case ControlKind::PushButton:
            return new PushButton(caption, parent);
        case ControlKind::DefaultPushButton: {
            auto* button = new QPushButton(caption, parent);
            button->setDefault(true);
            return button;
        }
        case ControlKind::CheckBox:
            return new WholeAreaButton<QCheckBox>(caption, parent);
        case ControlKind::RadioButton:
            return new WholeAreaButton<QRadioButton>(caption, parent);
        case ControlKind::DatePicker: {
            auto* picker = new Picker<QDateEdit>(QDate::currentDate(), parent);
            picker->setCalendarPopup(true);
            picker->AlignCalendarRight();
            picker->setLocale(QLocale::c());  // plain digits whatever the user's locale
            return picker;
        }
        case ControlKind::TimePicker: {
            auto* picker = new Picker<QTimeEdit>(QTime::currentTime(), parent);
            picker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
            picker->setLocale(QLocale::c());
            return picker;
        }
        case ControlKind::Label: {
            auto* label = new QLabel(parent);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setText(caption);
            return label;
        }
        case ControlKind::Icon: {
            auto* icon = new QLabel(parent);
            icon->setPixmap(ProgramIcon().pixmap(32, 32));
            return icon;
        }
        case ControlKind::Edit:
            return new QLineEdit(parent);
        case ControlKind::MultiLineEdit:
            return new ExclusionEdit(parent);
        case ControlKind::GroupBox:
            return new QGroupBox(caption, parent);
        case ControlKind::ListBox: {
            auto* list = new QListWidget(parent);
            list->setUniformItemSizes(true);  // thousands of lines stay quick to lay out
            return list;
        }
    }
    return nullptr;
}

const DialogControl* TemplateDialog::FindControl(int id) const {
    for (const BoundControl& bound : m_controls) {
        if (bound.control->id == id) {
            return bound.control;
        }
    }
    return nullptr;
}

QWidget* TemplateDialog::GetDlgItem(int id) const {
    for (const BoundControl& bound : m_controls) {
        if (bound.control->id == id) {
            return bound.widget;
        }
    }
    return nullptr;
}

int TemplateDialog::GetDlgCtrlID(const QObject* control) const {
    for (const BoundControl& bound : m_controls) {
        if (bound.widget == control) {
            return bound.control->id;
        }
    }
    return kNoControlId;
}

int AddSortedString(QComboBox& list, const QString& entry) {
    int index = 0;
    while (index < list.count() && QString::compare(list.itemText(index), entry, Qt::CaseInsensitive) <= 0) {
        ++index;
    }
    list.insertItem(index, entry);
    return index;
}

}  // namespace ui
