// The link control and the opening of its address.
#include "ui/hyper_link.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextStream>
#include <utility>

namespace {

// Shows a label that behaves like a web link and opens its address on a click or a key. Mouse,
// focus and key events set a few state flags, from which the text colour is worked out, and lead
// to ActivateLink when the link is to open. The address is then completed with a scheme and given
// to the desktop; if that declines, the default browser is looked up in the desktop's
// configuration files and started directly. The calls that reach outside the program go through
// one replaceable set of functions. PreSubclassWindow must run once the host has set up the label.
LinkServices MakeDesktopServices() {
    return {[](const QUrl& url) { return QDesktopServices::openUrl(url); },
            [](const QString& program, const QStringList& arguments) {
                return QProcess::startDetached(program, arguments);
            },
            [] { QApplication::beep(); }};
}

// Built on first use and handed out by reference, so that SetLinkServices can swap the whole set.
LinkServices& Services() {
    static LinkServices services = MakeDesktopServices();
    return services;
}

// A desktop entry value with the format's escapes (\s \n \t \r \\) undone.
QString UnescapeDesktopValue(const QString& raw) {
    QString value;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        // A backslash at the very end has nothing to escape and stays as it is. After any other
        // letter than the four below, the letter itself is kept, which also turns a double
        // backslash into one.
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            value += raw[i];
            continue;
        }
        const QChar next = raw[++i];
        value += next == 's'   ? QChar(' ')
                 : next == 'n' ? QChar('\n')
                 : next == 't' ? QChar('\t')
                 : next == 'r' ? QChar('\r')
                               : next;
    }
    return value;
}

// One value of a desktop entry or mimeapps.list file, with the format's escapes undone; empty
// when the file, the group or the key is missing.
QString ReadDesktopFileValue(const QString& path, const QString& group, const QString& key) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    QTextStream stream(&file);
    bool inGroup = false;
    while (!stream.atEnd()) {
        const QString line = stream.readLine().trimmed();
        if (line.startsWith('[')) {
            inGroup = line == '[' + group + ']';
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        // The key must match whole, so a translated key such as "Name[de]" is not taken for
        // "Name". The first match in the group wins.
        if (inGroup && !line.startsWith('#') && equals >= 0 && line.left(equals).trimmed() == key) {
            return UnescapeDesktopValue(line.mid(equals + 1).trimmed());
        }
    }
    return {};
}

}  // namespace

CHyperLink::CHyperLink(QWidget* parent, std::uint32_t options) : QLabel(parent), m_dwOptions(options) {
    // A static text control: plain text, left and top unless the host says otherwise.
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Without tracking, moves arrive only while a button is held, and a mere pass of the mouse
    // would not start the hover.
    setMouseTracking(true);
    // A link is reached with Tab like a button, and named by its text for a screen reader.
    setFocusPolicy(Qt::TabFocus);  // a click takes it only with HLO_FOCUSONCLICK
    Invalidate();
}

CHyperLink::~CHyperLink() = default;

// Text and target fill in for each other when one is missing. This must come before the fitting,
// which measures the text, and the link font must be set by then too. The host's text, font,
// position and alignment therefore have to be in place before the call.
void CHyperLink::PreSubclassWindow() {
    if (m_strTarget.empty()) {
        m_strTarget = text().toStdString();
    }
    if (text().isEmpty()) {
        setText(QString::fromStdString(m_strTarget));
    }
    // A widget always has a font, so the link always gets its own copy and is always fitted.
    m_fontLink = font();
    m_fontLink.setUnderline((m_dwOptions & HLO_UNDERLINE) != 0);
    setFont(m_fontLink);
    FitToText();
    if ((m_dwOptions & HLO_PLAINCURSOR) == 0) {
        setCursor(Qt::PointingHandCursor);
    }
    setToolTip(QString::fromStdString(m_strTarget));
}

// Shrinks or widens the control to its text, keeping the edge or centre that the alignment fixes.
// With x 10, width 200, text 80 wide, centred and no border, shrink is 60, so left becomes 70 and
// right 150: 80 wide around the same middle. Right-aligned, left would become 130 and right stay
// at 210.
void CHyperLink::FitToText() {
    if ((m_dwOptions & HLO_FITTEXT) == 0) {
        return;
    }
    const int margin = QLabel::margin();
    const QRect client = contentsRect().adjusted(margin, margin, -margin, -margin);
    // What frame and margin take from the widget; added back at the end, as the text must fit
    // inside them.
    const int borderX = width() - client.width();
    const int borderY = height() - client.height();

    const QFontMetrics metrics(m_fontLink);
    const int textWidth = metrics.horizontalAdvance(text());
    const int textHeight = metrics.height();

    // Edges as in a window rectangle: right and bottom lie just outside.
    int left = x();
    int top = y();
    int right = left + width();
    int bottom = top + height();
    const Qt::Alignment align = alignment();
    if (align & Qt::AlignVCenter) {
        const int shrink = (bottom - top - textHeight) / 2;
        top += shrink;
        bottom -= shrink;
    } else {
        bottom = top + textHeight;
    }
    if (align & Qt::AlignHCenter) {
        const int shrink = (right - left - textWidth) / 2;
        left += shrink;
        right -= shrink;
    } else if (align & Qt::AlignRight) {
        left = right - textWidth;
    } else {
        right = left + textWidth;
    }
    setGeometry(left, top, right - left + borderX, bottom - top + borderY);
}

// The link counts as followed only after a successful launch; an empty target fails in
// LaunchAddress and beeps.
void CHyperLink::ActivateLink() {
    if (LaunchAddress(m_strTarget) == 0) {
        Services().beep();
        return;
    }
    m_bFollowed = true;
    Invalidate();
}

// The order of the tests is the priority: hover, engaged, followed, plain. A followed link that
// still has the focus thus shows the engaged colour, unless HLO_NOENGAGEDCOLOUR is set.
QColor CHyperLink::TextColour() const {
    if (m_bHot && (m_dwOptions & HLO_HOVERCOLOUR) != 0) {
        return QColor(255, 0, 0);
    }
    if (m_bEngaged && (m_dwOptions & HLO_NOENGAGEDCOLOUR) == 0) {
        return QColor(0, 128, 128);
    }
    if (m_bFollowed) {
        return QColor(128, 0, 128);
    }
    return QColor(0, 0, 255);
}

// The colour lives in the palette, not in a paint routine, so a changed flag shows only after this
// has run.
void CHyperLink::Invalidate() {
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, TextColour());
    setPalette(colours);
    update();
}

void CHyperLink::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        OnLButtonDown();
        return;
    }
    QLabel::mousePressEvent(event);
}

void CHyperLink::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        OnLButtonUp(event->position().toPoint());
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

void CHyperLink::mouseMoveEvent(QMouseEvent* event) {
    OnMouseMove(event->position().toPoint());
}

void CHyperLink::focusInEvent(QFocusEvent* event) {
    QLabel::focusInEvent(event);
    OnSetFocus();
}

void CHyperLink::focusOutEvent(QFocusEvent* event) {
    QLabel::focusOutEvent(event);
    OnKillFocus();
}

void CHyperLink::keyPressEvent(QKeyEvent* event) {
    // Space or Enter opens the link that has the focus, as on a web page.
    const int key = event->key();
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
        ActivateLink();
        return;
    }
    QLabel::keyPressEvent(event);
}

void CHyperLink::OnLButtonDown() {
    if ((m_dwOptions & HLO_FOCUSONCLICK) != 0) {
        setFocus(Qt::MouseFocusReason);
    }
    if ((m_dwOptions & HLO_OPENONPRESS) != 0) {
        ActivateLink();
    }
    m_bEngaged = true;
}

// With HLO_OPENONPRESS the press has already opened the link, so the release must not open it a
// second time.
void CHyperLink::OnLButtonUp(const QPoint& point) {
    // The toolkit sends the release to the pressed widget wherever it happens; only a release
    // over the link completes a click.
    if (m_bEngaged && (m_dwOptions & HLO_OPENONPRESS) == 0 && rect().contains(point)) {
        ActivateLink();
    }
}

// The first move starts the hover, later moves inside change nothing, and a move outside ends it.
// That last one arrives only because the mouse is grabbed; without the grab the moves would stop
// at the edge.
void CHyperLink::OnMouseMove(const QPoint& point) {
    if (!m_bHot) {
        m_bHot = true;
        Invalidate();
        // Holding the mouse makes sure the first move outside reaches the link and ends the hover.
        if (isVisible()) {
            grabMouse();
        }
        return;
    }
    if (rect().contains(point)) {
        return;
    }
    m_bHot = false;
    // The link may hold no grab, for instance when it was not visible as the hover began.
    if (mouseGrabber() == this) {
        releaseMouse();
    }
    Invalidate();
}

void CHyperLink::OnSetFocus() {
    m_bEngaged = true;
    Invalidate();
}

void CHyperLink::OnKillFocus() {
    // The mouse stays grabbed; the next move outside the link lets it go.
    m_bHot = false;
    m_bEngaged = false;
    Invalidate();
}

QString MakeOpenableAddress(const QString& address) {
    static const QRegularExpression schemeWithSlashes("^[A-Za-z][A-Za-z0-9+.-]*://");
    static const QRegularExpression bareEmail("^[^@\\s/:]+@[^@\\s/:]+$");
    if (schemeWithSlashes.match(address).hasMatch() || address.startsWith("mailto:", Qt::CaseInsensitive)) {
        return address;
    }
    if (bareEmail.match(address).hasMatch()) {
        return "mailto:" + address;
    }
    return "http://" + address;
}

// Splits at spaces and tabs outside double quotes: app "a b" %u gives the three words app, a b and
// %u. The entry file's own escapes are already undone by ReadDesktopFileValue, so a backslash seen
// here belongs to the quoting and counts only inside quotes.
QStringList SplitDesktopExec(const QString& exec) {
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < exec.size() && QStringLiteral("\"`$\\").contains(exec[i + 1])) {
                word += exec[++i];
            } else {
                word += c;
            }
        } else if (c == ' ' || c == '\t') {
            if (inWord) {
                words << word;
                word.clear();
                inWord = false;
            }
        } else {
            // Set by an opening quote as well, so that "" yields an empty word instead of
            // vanishing.
            inWord = true;
            if (c == '"') {
                quoted = true;
            } else {
                word += c;
            }
        }
    }
    if (inWord) {
        words << word;
    }
    return words;
}

// Builds the command up to the first file or address code and puts the address there. From
// "browser --new %u --last" it makes the program browser with the arguments --new and the address;
// the word with the code and those after it are dropped. Without such a code the address simply
// goes last.
BrowserCommand MakeBrowserCommand(const QStringList& exec, const QString& address) {
    QStringList words;
    for (const QString& argument : exec) {
        QString word;
        bool hadFieldCode = false;
        bool cut = false;
        for (qsizetype i = 0; i < argument.size() && !cut; ++i) {
            if (argument[i] != '%' || i + 1 == argument.size()) {
                word += argument[i];
                continue;
            }
            const QChar code = argument[++i];
            if (code == '%') {
                word += '%';
            } else if (QStringLiteral("fFuU").contains(code)) {
                cut = true;
            } else {
                hadFieldCode = true;  // %i, %c, %k and the deprecated codes stand for nothing here
            }
        }
        if (cut) {
            break;
        }
        // A word made up of dropped codes, such as %i, disappears, but an argument that was empty
        // from the start is kept.
        if (!(word.isEmpty() && hadFieldCode)) {
            words << word;
        }
    }
    // Happens when exec is empty or its first word holds an address code; LaunchAddress recognises
    // it by the empty program.
    if (words.isEmpty()) {
        return {};
    }
    BrowserCommand command;
    command.program = words.takeFirst();
    command.arguments = words;
    command.arguments << address;
    return command;
}

// The lists are searched in order, configuration folders before data folders, and the first
// handler with a usable Exec wins. Qt names the user's own folder first, so the user's choice
// comes before the system's. A handler whose entry file is not found gives an empty value and is
// passed over.
QStringList FindDefaultBrowserExec() {
    const QStringList configFolders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    const QStringList dataFolders = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    QStringList lists;
    for (const QString& folder : configFolders) {
        lists << folder + "/mimeapps.list";
    }
    for (const QString& folder : dataFolders) {
        lists << folder + "/applications/mimeapps.list";
    }
    for (const QString& list : lists) {
        const QString handlers = ReadDesktopFileValue(list, "Default Applications", "x-scheme-handler/http");
        for (const QString& id : handlers.split(';', Qt::SkipEmptyParts)) {
            for (const QString& folder : dataFolders) {
                const QString exec = ReadDesktopFileValue(folder + "/applications/" + id, "Desktop Entry", "Exec");
                if (!exec.isEmpty()) {
                    return SplitDesktopExec(exec);
                }
            }
        }
    }
    // It has no field code, so MakeBrowserCommand appends the address as its only argument.
    return {"x-www-browser"};
}

// Gives 1 as soon as the desktop or a started program has taken the address; that does not mean a
// page was shown. Both attempts use the same completed address.
int LaunchAddress(const std::string& address) {
    if (address.empty()) {
        return 0;
    }
    const QString openable = MakeOpenableAddress(QString::fromStdString(address));
    if (Services().openUrl(QUrl(openable, QUrl::TolerantMode))) {
        return 1;
    }
    const BrowserCommand command = MakeBrowserCommand(FindDefaultBrowserExec(), openable);
    if (!command.program.isEmpty() && Services().startProgram(command.program, command.arguments)) {
        return 1;
    }
    return 0;
}

// Gives back the previous set so that the caller can restore it later. All three functions must be
// filled in, because calling an empty std::function throws.
LinkServices SetLinkServices(LinkServices services) {
    return std::exchange(Services(), std::move(services));
}
