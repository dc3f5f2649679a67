// The program's windows as data: every control with its number, kind, caption, place and size in
// dialog units (see dialog_units.h for their conversion to pixels). template_dialog.h builds a
// window from this.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>
#include <span>
#include <string_view>

#include "ui/dialog_units.h"

namespace ui {

// Control numbers. Labels have none (kNoControlId).
inline constexpr int kNoControlId = -1;
inline constexpr int IDC_EXIT = 2;  // the Cancel command number: the base dialog's Cancel ends the window
inline constexpr int IDC_WEBSITE = 1000;
inline constexpr int IDC_LOCAL_FOLDER = 1001;
inline constexpr int IDC_OPEN_FOLDER = 1002;
inline constexpr int IDC_SITEMAP_PATH = 1003;
inline constexpr int IDC_DATE_PICKER = 1004;
inline constexpr int IDC_CHANGEFREQ_LIST = 1005;
inline constexpr int IDC_PRIORITY_LIST = 1006;
inline constexpr int IDC_DATE_CHECK = 1007;
inline constexpr int IDC_CHANGEFREQ_CHECK = 1008;
inline constexpr int IDC_PRIORITY_CHECK = 1009;
inline constexpr int IDC_GENERATE = 1010;
inline constexpr int IDC_SAVE_WEBSITE = 1011;
inline constexpr int IDC_EXCLUDE_FOLDERS = 1012;
inline constexpr int IDC_EXCLUDE_FILES = 1013;
inline constexpr int IDC_TIME_CHECK = 1014;
inline constexpr int IDC_DELETE_WEBSITE = 1015;
inline constexpr int IDC_TIME_ZONE_LIST = 1016;
inline constexpr int IDC_CHOOSE_SITEMAP_PATH = 1017;
inline constexpr int IDC_TIME_PICKER = 1019;
inline constexpr int IDC_SYSTEM_TIME_RADIO = 1021;
inline constexpr int IDC_TIME_RADIO = 1022;
inline constexpr int IDC_TIME_GROUP = 1023;
inline constexpr int IDC_INCLUDE_FOLDER_NAMES = 1028;

// The About box.
inline constexpr int IDOK = 1;
inline constexpr int IDC_EMAIL_LINK = 1025;
inline constexpr int IDC_WEBSITE_LINK = 1026;
inline constexpr int IDC_VERSION = 1029;

// Website Options. OK and Cancel carry the commands IDOK and IDC_EXIT (the Cancel command).
inline constexpr int IDC_INDEX_AS_FOLDER = 1100;
inline constexpr int IDC_INDEX_NAMES = 1101;
inline constexpr int IDC_PAGES_ONLY = 1102;
inline constexpr int IDC_PAGE_TYPES = 1103;
inline constexpr int IDC_SKIP_HIDDEN = 1104;
inline constexpr int IDC_HONOUR_ROBOTS = 1105;
inline constexpr int IDC_SKIP_NOINDEX = 1106;
inline constexpr int IDC_SORTED = 1107;
inline constexpr int IDC_RECOMMENDED = 1108;
inline constexpr int IDC_GZIP = 1109;
inline constexpr int IDC_ROBOTS_SITEMAP_LINE = 1110;
inline constexpr int IDC_SITEMAP_ADDRESS = 1111;
inline constexpr int IDC_LASTMOD_FROM_FILES = 1112;
inline constexpr int IDC_LASTMOD_FROM_CONTENT = 1113;
inline constexpr int IDC_PREVIEW = 1114;
inline constexpr int IDC_PREVIEW_LIST = 1115;
inline constexpr int IDC_SKIP_ERROR_PAGES = 1130;
inline constexpr int IDC_ASCII_LOCATIONS = 1131;
inline constexpr int IDC_CLEAN_URLS = 1132;
inline constexpr int IDC_ALTERNATES = 1133;
inline constexpr int IDC_IMAGES = 1134;
inline constexpr int IDC_LASTMOD_FROM_PAGE = 1135;
inline constexpr int IDC_INDEXNOW_KEY = 1140;
inline constexpr int IDC_RULES = 1150;
inline constexpr int IDC_RULES_HEADING = 1151;
inline constexpr int IDC_ADD_RULE = 1152;
inline constexpr int IDC_REMOVE_RULE = 1153;
inline constexpr int IDC_RULE_UP = 1154;
inline constexpr int IDC_RULE_DOWN = 1155;
inline constexpr int IDC_PLAIN_TEXT = 1141;

// Menu commands.
inline constexpr int ID_MENU_EXIT = 32771;
inline constexpr int ID_MENU_ABOUT = 32772;
inline constexpr int ID_MENU_WEBSITE_OPTIONS = 32773;
inline constexpr int ID_MENU_CHECK_SITEMAP = 32774;

enum class ControlKind {
    EditableCombo,      // drop-down combo box: an edit field over a list
    ListCombo,          // drop-down list: a choice from the list only
    PushButton,         // never the default button: Enter presses it only while it has the focus
    DefaultPushButton,  // the button that Enter presses wherever the focus is
    CheckBox,
    RadioButton,
    DatePicker,
    TimePicker,
    Label,  // a static text, left-aligned; the label of the input beside or just below it
    Icon,   // the program icon
    Edit,
    MultiLineEdit,  // Enter breaks the line
    GroupBox,
    ListBox,  // a list of lines to read, one selected at a time
    Table,    // rows of editable cells; the entries are the columns' headings
};

enum ControlStyle : unsigned {
    kNoStyle = 0,
    kSorted = 1u << 0,     // each added entry goes to its place, compared without regard to case
    kDisabled = 1u << 1,   // starts disabled
    kNoTabStop = 1u << 2,  // Tab passes it by
};

struct DialogControl {
    int id;
    ControlKind kind;
    std::string_view caption;
    QRect rect;  // dialog units; for combo boxes the height includes the dropped-down list
    unsigned styles = kNoStyle;
    std::span<const std::string_view> entries = {};  // the list entries the template adds
    std::string_view name = {};                      // an object name of its own, if any
    // An input whose label is a check box or radio button (no label can be its buddy): the
    // control whose caption names it for a screen reader.
    int namedBy = 0;
};

struct DialogTemplate {
    std::string_view caption;
    QSize size;  // dialog units, client area
    std::span<const DialogControl> controls;
};

// The main window, the About box and Website Options, each in tab order.
const DialogTemplate& VorlaneDialogTemplate();
const DialogTemplate& AboutDialogTemplate();
const DialogTemplate& WebsiteOptionsDialogTemplate();

// Object names: the row's own name when it has one; else "ctl" + control number for numbered
// controls ("ctl1010", "ctl2"), "label" + row (1-based, in template order) for the others
// ("label23").
QString ControlObjectName(const DialogControl& control, int row);
inline QString ControlObjectName(int id) {
    return QStringLiteral("ctl%1").arg(id);
}

}  // namespace ui
