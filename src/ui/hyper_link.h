// A static text that acts as a link: link colours, underlined font, hand cursor, opens its address.
#pragma once

#include <QFont>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <string>

// Option bits of a link.
inline constexpr std::uint32_t HLO_UNDERLINE = 0x01;        // the link's font is underlined
inline constexpr std::uint32_t HLO_HOVERCOLOUR = 0x02;      // red while the pointer is over it
inline constexpr std::uint32_t HLO_FITTEXT = 0x04;          // sized to its text at set-up
inline constexpr std::uint32_t HLO_OPENONPRESS = 0x08;      // opens on button-down, not button-up
inline constexpr std::uint32_t HLO_FOCUSONCLICK = 0x10;     // a button press takes the focus
inline constexpr std::uint32_t HLO_PLAINCURSOR = 0x20;      // no hand cursor
inline constexpr std::uint32_t HLO_NOENGAGEDCOLOUR = 0x40;  // no dark cyan while engaged

// A host places the link like any label (text, geometry, alignment, font), then calls
// PreSubclassWindow() once. The link opens its caption unless a target was given before set-up.
class CHyperLink : public QLabel {
    Q_OBJECT

public:
    static constexpr std::uint32_t kDefaultOptions = HLO_UNDERLINE | HLO_FITTEXT | HLO_FOCUSONCLICK;

    explicit CHyperLink(QWidget* parent = nullptr, std::uint32_t options = kDefaultOptions);
    ~CHyperLink() override;

    // The set-up: takes the caption as the address (or the address as the caption), gives the
    // link its underlined font, fits it to its text, sets the hand cursor and the tooltip.
    void PreSubclassWindow();

    // Resizes the control to its one-line text, keeping its left, right or horizontal centre as
    // its alignment says (and its vertical centre when vertically centred, else its top).
    // Does nothing without HLO_FITTEXT.
    void FitToText();

    // Opens the address; a failure only beeps.
    void ActivateLink();

    // The text colour that the link's state calls for now.
    QColor TextColour() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnLButtonDown();
    void OnLButtonUp(const QPoint& point);
    void OnMouseMove(const QPoint& point);
    void OnSetFocus();
    void OnKillFocus();
    // Applies the colour of the link's current state; stands in for repainting.
    void Invalidate();

    bool m_bEngaged = false;   // pressed, or holding the focus; cleared when the focus leaves
    bool m_bHot = false;       // the pointer is over the link, which then grabs the mouse
    bool m_bFollowed = false;  // opened successfully once; never reset
    std::uint32_t m_dwOptions;
    std::string m_strTarget;  // the address to open, shown in the tooltip
    QFont m_fontLink;
};

// The address as LaunchAddress opens it. An address with a scheme and "//" ("https://…") or
// starting with "mailto:" stays as it is, a bare e-mail address gets "mailto:", anything else
// (a host name such as www.example.org, perhaps with a port or path) gets "http://".
QString MakeOpenableAddress(const QString& address);

// The browser command of the fallback: run directly, never through a shell.
struct BrowserCommand {
    QString program;
    QStringList arguments;
};

// Splits the Exec value of a desktop entry into program and arguments, with the entry's quoting
// rules (double quotes; \" \` \$ \\ inside them). The value's own escapes must be undone already.
QStringList SplitDesktopExec(const QString& exec);

// The command that opens `address` in a browser whose command line is `exec` (program first):
// the line is cut at its first argument holding a file or URL field code (%u %U %f %F), which
// goes with everything after it, the other field codes are dropped, "%%" becomes "%", and the
// address is added as one last argument of its own. An empty `exec` gives an empty program.
BrowserCommand MakeBrowserCommand(const QStringList& exec, const QString& address);

// The desktop's default web browser as a split command line: the Exec of the desktop entry that
// the mimeapps.list files name for x-scheme-handler/http (searched the XDG way), else Debian's
// system-wide choice "x-www-browser".
QStringList FindDefaultBrowserExec();

// Opens `address`: first through the desktop's URL opener, then with the default browser.
// 1 on success, 0 when neither could open it.
int LaunchAddress(const std::string& address);

// The outside world that links talk to; tests replace it so that nothing real is opened.
struct LinkServices {
    std::function<bool(const QUrl&)> openUrl;                              // the desktop's opener
    std::function<bool(const QString&, const QStringList&)> startProgram;  // no shell involved
    std::function<void()> beep;                                            // the warning sound
};

// Installs `services` for every link and returns the ones it replaces.
LinkServices SetLinkServices(LinkServices services);
