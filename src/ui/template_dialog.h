// The one way a window of the program is built: from its template (dialog_template.h), each
// control made, named, placed in dialog units and numbered, and the numbered ones reachable.
#pragma once

#include <QDialog>
#include <vector>

#include "ui/dialog_template.h"

class QComboBox;
class QMenuBar;
class QString;

namespace ui {

// A fixed-size dialog with a title bar and a close box, no minimise or maximise box, built from
// a template. A derived dialog calls CreateFromTemplate in its constructor, then binds its member
// controls with DDX_Control. Each control's object name is ControlObjectName of its row.
class TemplateDialog : public QDialog {
    Q_OBJECT

public:
    // The controls by number, as handlers reach them; nullptr when there is no such control.
    QWidget* GetDlgItem(int id) const;
    // kNoControlId when `control` is not a numbered control of this dialog.
    int GetDlgCtrlID(const QObject* control) const;

protected:
    explicit TemplateDialog(QWidget* parent);

    // Makes the window and its controls, in template order. With a menu bar, the controls go
    // into a client area below it (object name "client"), as on a window whose menu lies
    // outside its client area; without one, straight into the dialog. Then: each label becomes
    // the buddy of the input beside or just below it (its name for a screen reader), every
    // button and such label gets a mnemonic of its own, and the tab order follows the visual
    // order, line by line from the top, left to right.
    void CreateFromTemplate(const DialogTemplate& dialogTemplate, QMenuBar* menuBar = nullptr);

    // Makes the widget of one template row. A dialog overrides it to put a control class of
    // its own in place of a row's usual one, as binding a link to a static text does.
    virtual QWidget* CreateControl(const DialogControl& control, QWidget* parent);

    const DialogControl* FindControl(int id) const;

    // Binds a member to its control; the control must be of the member's class.
    template <class T>
    void DDX_Control(int id, T*& member) const {
        member = qobject_cast<T*>(GetDlgItem(id));
        Q_ASSERT_X(member != nullptr, "DDX_Control", "no control of this number and class");
    }

private:
    void ConnectLabels(const DialogTemplate& dialogTemplate, const std::vector<QWidget*>& widgets);
    void GiveMnemonics(const DialogTemplate& dialogTemplate, const std::vector<QWidget*>& widgets, QMenuBar* menuBar);
    static void SetTabOrderToVisualOrder(const std::vector<QWidget*>& widgets);

    struct BoundControl {
        const DialogControl* control;
        QWidget* widget;
    };
    std::vector<BoundControl> m_controls;  // the numbered controls, in template order
};

// Inserts an entry into a list at its sorted place, compared without regard to case, as a sorted
// list box does; its index. Into an empty list Qt selects the entry: a caller that wants no
// selection clears it.
int AddSortedString(QComboBox& list, const QString& entry);

}  // namespace ui
