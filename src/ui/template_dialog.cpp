// Building a dialog from its template, and the control classes the rows are made of.
#include "ui/template_dialog.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimeEdit>
#include <algorithm>
#include <climits>
#include <map>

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
    // Past the date-time edit's own override, which moves between the fields: Tab leaves.
    bool focusNextPrevChild(bool next) override {
        return QWidget::focusNextPrevChild(next);  // NOLINT(bugprone-parent-virtual-call)
    }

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

// The control where the template puts it, with its state and styles.
void PlaceControl(const DialogControl& control, QWidget& widget, QSize baseUnits) {
    QRect place = MapDialogRect(control.rect, baseUnits);
    if (qobject_cast<QComboBox*>(&widget) != nullptr) {
        place.setHeight(widget.sizeHint().height());  // the template's height is the dropped list's
    }
    if (control.kind == ControlKind::CheckBox || control.kind == ControlKind::RadioButton ||
        control.kind == ControlKind::Label) {
        // Our check marks and fonts are wider than the template's: keep every caption whole.
        place.setWidth(std::max(place.width(), widget.sizeHint().width()));
    }
    if (control.kind == ControlKind::Icon) {
        place.setSize(QSize(32, 32));  // an icon control takes the size of its icon
    }
    widget.setGeometry(place);
    widget.setEnabled((control.styles & kDisabled) == 0);
    if ((control.styles & kNoTabStop) != 0) {
        widget.setFocusPolicy(Qt::ClickFocus);
    }
    if (control.kind == ControlKind::GroupBox) {
        widget.lower();  // behind the controls it frames
    }
}

// A drop-down list's entries from the template, sorted when its style says so; none selected.
void FillList(const DialogControl& control, QComboBox& list) {
    for (std::string_view entry : control.entries) {
        if ((control.styles & kSorted) != 0) {
            AddSortedString(list, FromUtf8(entry));
        } else {
            list.addItem(FromUtf8(entry));
        }
    }
    list.setCurrentIndex(-1);  // adding selects nothing
}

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
    std::vector<QWidget*> widgets;  // one per row
    for (const DialogControl& control : dialogTemplate.controls) {
        ++row;
        QWidget* widget = CreateControl(control, client);
        widgets.push_back(widget);
        widget->setObjectName(ControlObjectName(control, row));
        PlaceControl(control, *widget, baseUnits);
        if (control.id != kNoControlId) {
            m_controls.push_back({&control, widget});
        }
        if (auto* list = qobject_cast<QComboBox*>(widget); list != nullptr && !list->isEditable()) {
            FillList(control, *list);
        }
    }
    setFixedSize(clientRect.width(), menuHeight + clientRect.height());
    ConnectLabels(dialogTemplate, widgets);
    GiveMnemonics(dialogTemplate, widgets, menuBar);
    SetTabOrderToVisualOrder(widgets);
}

namespace {

bool IsInput(ControlKind kind) {
    switch (kind) {
        case ControlKind::EditableCombo:
        case ControlKind::ListCombo:
        case ControlKind::DatePicker:
        case ControlKind::TimePicker:
        case ControlKind::Edit:
        case ControlKind::MultiLineEdit:
        case ControlKind::ListBox:
        case ControlKind::Table:
            return true;
        default:
            return false;
    }
}

// The height of an input as it shows: a combo box's template height includes its dropped list.
int ShownHeight(const DialogControl& control) {
    const bool combo = control.kind == ControlKind::EditableCombo || control.kind == ControlKind::ListCombo;
    return combo ? std::min(control.rect.height(), 14) : control.rect.height();
}

QString WithoutMnemonic(QString caption) {
    for (qsizetype at = caption.indexOf(QLatin1Char('&')); at != -1 && at + 1 < caption.size();
         at = caption.indexOf(QLatin1Char('&'), at + 1)) {
        caption.remove(at, 1);  // "&&" leaves one "&", skipped by the next search
    }
    return caption;
}

// The letter after the caption's "&", lower-cased; none when it has no mnemonic.
QChar MnemonicOf(const QString& caption) {
    for (qsizetype at = caption.indexOf(QLatin1Char('&')); at != -1 && at + 1 < caption.size();
         at = caption.indexOf(QLatin1Char('&'), at + 2)) {
        if (caption[at + 1] != QLatin1Char('&')) {
            return caption[at + 1].toLower();
        }
    }
    return {};
}

// A button, check box or radio button, or the label of an input.
bool TakesMnemonic(const QWidget& widget) {
    const auto* label = qobject_cast<const QLabel*>(&widget);
    return qobject_cast<const QAbstractButton*>(&widget) != nullptr || (label != nullptr && label->buddy() != nullptr);
}

// Where a caption's mnemonic may go, by preference: the words' first letters, then the others.
std::vector<qsizetype> MnemonicCandidates(const QString& caption) {
    std::vector<qsizetype> candidates;
    for (qsizetype at = 0; at < caption.size(); ++at) {
        if (caption[at].isLetterOrNumber() && (at == 0 || !caption[at - 1].isLetterOrNumber())) {
            candidates.push_back(at);
        }
    }
    for (qsizetype at = 0; at < caption.size(); ++at) {
        if (caption[at].isLetterOrNumber()) {
            candidates.push_back(at);
        }
    }
    return candidates;
}

// Shares the letters not in use out among the captions that want one, so that as many as
// possible get one (an augmenting-path matching), earlier rows keeping their first choice where
// they can.
class MnemonicShare {
public:
    explicit MnemonicShare(const std::vector<QString>& captions) : captions(captions), candidates(captions.size()) {}

    void Use(QChar letter) { used.push_back(letter); }

    // Row -> where its "&" goes, for the rows that got a letter.
    const std::map<std::size_t, qsizetype>& Give(const std::vector<std::size_t>& wanting) {
        for (const std::size_t i : wanting) {
            candidates[i] = MnemonicCandidates(captions[i]);
        }
        for (const std::size_t i : wanting) {
            std::vector<QChar> seen;
            Take(i, seen);
        }
        return position;
    }

private:
    bool IsFree(QChar letter, const std::vector<QChar>& seen) const {
        return std::find(used.begin(), used.end(), letter) == used.end() &&
               std::find(seen.begin(), seen.end(), letter) == seen.end();
    }

    // Finds row i a letter, moving the row that holds one to another of its own where needed.
    bool Take(std::size_t i, std::vector<QChar>& seen) {
        for (const qsizetype at : candidates[i]) {
            const QChar letter = captions[i][at].toLower();
            if (!IsFree(letter, seen)) {
                continue;
            }
            seen.push_back(letter);
            const auto held = holder.find(letter);
            if (held == holder.end() || Take(held->second, seen)) {
                holder[letter] = i;
                position[i] = at;
                return true;
            }
        }
        return false;
    }

    const std::vector<QString>& captions;
    std::vector<std::vector<qsizetype>> candidates;
    std::vector<QChar> used;
    std::map<QChar, std::size_t> holder;        // letter -> the row that has it
    std::map<std::size_t, qsizetype> position;  // row -> where its "&" goes
};

}  // namespace

// Each label names the input beside it on its line (the nearest to its right), or else the one
// just below it: the label's mnemonic then moves there, and a screen reader reads the label as
// the input's name. An input whose caption is a check box's or radio button's takes that caption
// as its name.
void TemplateDialog::ConnectLabels(const DialogTemplate& dialogTemplate, const std::vector<QWidget*>& widgets) {
    const auto& controls = dialogTemplate.controls;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        auto* label = qobject_cast<QLabel*>(widgets[i]);
        if (controls[i].kind != ControlKind::Label || label == nullptr || controls[i].id != kNoControlId) {
            continue;
        }
        const QRect at = controls[i].rect;
        const int middle = at.top() + at.height() / 2;
        QWidget* beside = nullptr;
        QWidget* below = nullptr;
        int besideGap = INT_MAX;
        int belowGap = INT_MAX;
        for (std::size_t j = 0; j < controls.size(); ++j) {
            const DialogControl& input = controls[j];
            if (!IsInput(input.kind)) {
                continue;
            }
            const QRect shown(input.rect.topLeft(), QSize(input.rect.width(), ShownHeight(input)));
            if (middle >= shown.top() && middle <= shown.bottom() && shown.left() >= at.right() &&
                shown.left() - at.right() < besideGap) {
                besideGap = shown.left() - at.right();
                beside = widgets[j];
            }
            const int gap = shown.top() - at.bottom();
            if (gap >= 0 && gap <= 12 && shown.left() <= at.right() && shown.right() >= at.left() && gap < belowGap) {
                belowGap = gap;
                below = widgets[j];
            }
        }
        if (QWidget* input = beside != nullptr ? beside : below) {
            label->setBuddy(input);
            // Also the name itself, for the inputs whose accessible interface reads no relation
            // (lists of lines); a combo box announces the relation.
            input->setAccessibleName(WithoutMnemonic(label->text()));
        }
    }
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (controls[i].namedBy == 0) {
            continue;
        }
        if (const DialogControl* namer = FindControl(controls[i].namedBy)) {
            widgets[i]->setAccessibleName(WithoutMnemonic(FromUtf8(namer->caption)));
        }
    }
}

// Every button, check box, radio button and label of an input without a mnemonic of its own gets
// one: the first letter of one of its words, else any letter, that no other control of the
// window and no menu uses. So a row added to a template has one without being given one.
void TemplateDialog::GiveMnemonics(const DialogTemplate& dialogTemplate, const std::vector<QWidget*>& widgets,
                                   QMenuBar* menuBar) {
    const auto& controls = dialogTemplate.controls;
    std::vector<QString> captions;
    captions.reserve(controls.size());
    for (const DialogControl& control : controls) {
        captions.push_back(FromUtf8(control.caption));
    }
    MnemonicShare share(captions);
    if (menuBar != nullptr) {
        for (const QAction* menu : menuBar->actions()) {
            share.Use(MnemonicOf(menu->text()));
        }
    }
    std::vector<std::size_t> wanting;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (!TakesMnemonic(*widgets[i])) {
            continue;
        }
        if (const QChar mnemonic = MnemonicOf(captions[i]); !mnemonic.isNull()) {
            share.Use(mnemonic);
        } else {
            wanting.push_back(i);
        }
    }
    for (const auto& [i, at] : share.Give(wanting)) {
        const QString marked = QString(captions[i]).insert(at, QLatin1Char('&'));
        if (auto* button = qobject_cast<QAbstractButton*>(widgets[i])) {
            button->setText(marked);
        } else if (auto* label = qobject_cast<QLabel*>(widgets[i])) {
            label->setText(marked);
        }
    }
}

// Tab goes as the eye reads: line by line from the top, left to right within a line. Controls
// whose middles lie within the first control's height of a line share that line.
void TemplateDialog::SetTabOrderToVisualOrder(const std::vector<QWidget*>& widgets) {
    std::vector<QWidget*> stops;
    for (QWidget* widget : widgets) {
        if ((widget->focusPolicy() & Qt::TabFocus) != 0) {
            stops.push_back(widget);  // a link of the About box too
        }
    }
    std::stable_sort(stops.begin(), stops.end(),
                     [](const QWidget* a, const QWidget* b) { return a->geometry().top() < b->geometry().top(); });
    std::vector<std::pair<int, QWidget*>> keyed;  // line number, widget
    int line = -1;
    int lineTop = 0;
    int lineBottom = -1;
    for (QWidget* widget : stops) {
        const int middle = widget->geometry().center().y();
        if (line == -1 || middle > lineBottom) {
            ++line;
            lineTop = widget->geometry().top();
            lineBottom = lineTop + widget->geometry().height();
        }
        keyed.emplace_back(line, widget);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second->geometry().left() < b.second->geometry().left();
    });
    for (std::size_t i = 1; i < keyed.size(); ++i) {
        QWidget::setTabOrder(keyed[i - 1].second, keyed[i].second);
    }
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
        case ControlKind::Table: {
            auto* table = new QTableWidget(0, static_cast<int>(control.entries.size()), parent);
            QStringList headings;
            for (const std::string_view heading : control.entries) {
                headings.append(FromUtf8(heading));
            }
            table->setHorizontalHeaderLabels(headings);
            table->horizontalHeader()->setStretchLastSection(true);
            table->setSelectionMode(QAbstractItemView::SingleSelection);
            table->setTabKeyNavigation(false);  // Tab leaves the table, as it leaves every other input
            return table;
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
