// The templates of the program's windows.
#include "ui/dialog_template.h"

#include <array>

#include "sitemap/option_lists.h"

namespace ui {

namespace {

using K = ControlKind;

// Every button and label carries its own mnemonic, none twice in the window and none of the
// menu's (F, O, H). The two lists have labels of their own, which name them for a screen reader.
constexpr std::array kControls = {
    DialogControl{IDC_WEBSITE, K::EditableCombo, "", {85, 15, 247, 49}, kSorted},
    DialogControl{IDC_OPEN_FOLDER, K::PushButton, "O&pen", {336, 34, 27, 14}},
    DialogControl{IDC_CHOOSE_SITEMAP_PATH, K::PushButton, "Sa&ve", {336, 52, 27, 14}},
    DialogControl{IDC_CHANGEFREQ_CHECK, K::CheckBox, "&Change Frequency", {83, 77, 77, 10}},
    DialogControl{IDC_PRIORITY_CHECK, K::CheckBox, "P&riority", {185, 77, 39, 10}},
    DialogControl{IDC_DATE_CHECK, K::CheckBox, "&Date", {259, 77, 31, 10}},
    DialogControl{IDC_CHANGEFREQ_LIST, K::ListCombo, "", {125, 93, 50, 80}, kSorted, sitemap::kChangefreqWords},
    DialogControl{IDC_PRIORITY_LIST, K::ListCombo, "", {217, 93, 36, 70}, kSorted, sitemap::kPriorities},
    DialogControl{IDC_DATE_PICKER, K::DatePicker, "", {259, 92, 63, 15}, kNoStyle, {}, {}, IDC_DATE_CHECK},
    DialogControl{IDC_TIME_CHECK, K::CheckBox, "&Time", {94, 135, 27, 10}},
    DialogControl{IDC_SYSTEM_TIME_RADIO, K::RadioButton, "&Use System Time", {135, 135, 66, 10}},
    DialogControl{IDC_TIME_RADIO, K::RadioButton, "Ti&me", {135, 154, 34, 10}},
    DialogControl{IDC_TIME_PICKER, K::TimePicker, "", {179, 152, 63, 15}, kNoStyle, {}, {}, IDC_TIME_RADIO},
    DialogControl{kNoControlId, K::Label, "Time &zone:", {258, 137, 36, 8}},
    DialogControl{IDC_TIME_ZONE_LIST, K::ListCombo, "", {257, 152, 65, 70}},
    DialogControl{IDC_INCLUDE_FOLDER_NAMES, K::CheckBox, "Include Folder(s) &Name", {90, 178, 210, 12}},
    DialogControl{IDC_EXCLUDE_FOLDERS, K::MultiLineEdit, "", {85, 194, 245, 42}},
    DialogControl{IDC_EXCLUDE_FILES, K::MultiLineEdit, "", {85, 253, 245, 42}},
    DialogControl{IDC_GENERATE, K::PushButton, "&Generate SiteMap", {66, 304, 65, 19}},
    DialogControl{IDC_SAVE_WEBSITE, K::PushButton, "&Save Website", {137, 304, 65, 19}},
    DialogControl{IDC_DELETE_WEBSITE, K::PushButton, "Delete We&bsite", {208, 304, 65, 19}},
    DialogControl{IDC_EXIT, K::PushButton, "E&xit", {279, 304, 65, 19}},
    DialogControl{kNoControlId, K::Label, "&Website(URL):", {16, 17, 64, 8}},
    DialogControl{kNoControlId, K::Label, "&Local folder Path:", {16, 34, 62, 8}},
    DialogControl{IDC_LOCAL_FOLDER, K::Edit, "", {85, 34, 247, 12}},
    DialogControl{kNoControlId, K::Label, "Exclude F&iles:", {16, 258, 62, 8}},
    DialogControl{kNoControlId, K::Label, "&Exclude Folders:", {16, 196, 62, 8}},
    DialogControl{IDC_TIME_GROUP, K::GroupBox, "Last Modified Time Settings", {87, 117, 245, 54}},
    DialogControl{kNoControlId, K::Label, "Sitemap P&ath:", {19, 55, 62, 12}},
    DialogControl{IDC_SITEMAP_PATH, K::Edit, "", {85, 54, 247, 12}, kDisabled},
    DialogControl{kNoControlId, K::Label, "Fre&quency:", {84, 95, 40, 8}},
    DialogControl{kNoControlId, K::Label, "Priorit&y:", {185, 95, 31, 8}},
};

// The template only points at kControls, which therefore needs static storage. The place of a row
// matters twice: it sets the tab order, and it names the labels that have no number. The
// "&Website(URL):" label is row 23 and so becomes "label23"; a row inserted above it makes it
// "label24". Rectangles of combo boxes may overlap others, since their height counts the
// dropped-down list: the time zone list spans 152 to 222, across the check box at 178.
constexpr DialogTemplate kVorlaneDialog{"Vorlane", {379, 342}, kControls};

// The maker's addresses stay bare (a host name, an e-mail address): the links open their text.
constexpr std::array kAboutControls = {
    DialogControl{kNoControlId, K::Icon, "", {14, 14, 20, 20}, kNoStyle, {}, "icon"},
    DialogControl{kNoControlId, K::Label, "Vorlane", {42, 14, 114, 8}, kNoStyle, {}, "productName"},
    DialogControl{kNoControlId, K::Label, "Copyright (C) 2026 Tessaly", {17, 80, 168, 8}, kNoStyle, {}, "copyright"},
    DialogControl{IDOK, K::DefaultPushButton, "&OK", {75, 96, 50, 14}, kNoStyle, {}, "okButton"},
    DialogControl{IDC_EMAIL_LINK, K::Label, "support@tessaly.example", {73, 42, 105, 12}, kNoStyle, {}, "m_lnkEmail"},
    DialogControl{IDC_WEBSITE_LINK, K::Label, "www.tessaly.example", {73, 62, 100, 13}, kNoStyle, {}, "m_lnkWebsite"},
    DialogControl{kNoControlId, K::Label, "Freeware, Version ", {47, 29, 64, 9}, kNoStyle, {}, "versionCaption"},
    DialogControl{IDC_VERSION, K::Label, "", {114, 28, 17, 8}, kNoStyle, {}, "m_stcVersion"},
    DialogControl{kNoControlId, K::Label, "Website:", {22, 62, 30, 13}, kNoStyle, {}, "websiteCaption"},
    DialogControl{kNoControlId, K::Label, "E-Mail:", {22, 42, 22, 12}, kNoStyle, {}, "emailCaption"},
};

// Each row here has a name of its own, so rows can be moved without changing an object name,
// though the tab order moves with them. CAboutDlg depends on three of the numbers: it turns
// IDC_EMAIL_LINK and IDC_WEBSITE_LINK into link controls, although their kind is Label, and it
// writes the version into IDC_VERSION, whose caption is empty for that reason.
constexpr DialogTemplate kAboutDialog{"About Vorlane", {212, 126}, kAboutControls};

// The headings of the rules table, handed over as the entries of its row. They need a named array
// because the row keeps only a span, which owns nothing.
constexpr std::array<std::string_view, 2> kRuleColumns = {"Pattern", "Settings"};

// The selection options above, the output options below, the preview and the rules at the right.
constexpr std::array kWebsiteOptionsControls = {
    DialogControl{IDC_INDEX_AS_FOLDER, K::CheckBox, "Index pages as folder addresses", {10, 10, 140, 10}},
    DialogControl{kNoControlId, K::Label, "Index names:", {22, 24, 50, 8}},
    DialogControl{IDC_INDEX_NAMES, K::Edit, "", {75, 22, 115, 12}},
    DialogControl{IDC_PAGES_ONLY, K::CheckBox, "Pages only", {10, 40, 140, 10}},
    DialogControl{kNoControlId, K::Label, "Page types:", {22, 54, 50, 8}},
    DialogControl{IDC_PAGE_TYPES, K::Edit, "", {75, 52, 115, 12}},
    DialogControl{IDC_SKIP_HIDDEN, K::CheckBox, "Leave out hidden names (.name)", {10, 70, 180, 10}},
    DialogControl{IDC_HONOUR_ROBOTS, K::CheckBox, "Honour robots.txt", {10, 84, 180, 10}},
    DialogControl{IDC_SKIP_NOINDEX, K::CheckBox, "Honour noindex, redirects and canonicals", {10, 98, 180, 10}},
    DialogControl{IDC_SORTED, K::CheckBox, "Sorted entries", {10, 112, 180, 10}},
    DialogControl{IDC_SKIP_ERROR_PAGES, K::CheckBox, "Leave out error and verification pages", {10, 126, 180, 10}},
    DialogControl{IDC_ASCII_LOCATIONS, K::CheckBox, "Percent-encode names beyond ASCII", {10, 140, 180, 10}},
    DialogControl{IDC_CLEAN_URLS, K::CheckBox, "List pages without their extension", {10, 154, 180, 10}},
    DialogControl{IDC_ALTERNATES, K::CheckBox, "Language alternates of each page", {10, 168, 180, 10}},
    DialogControl{IDC_IMAGES, K::CheckBox, "Images of each page (1,000 at most)", {10, 182, 180, 10}},
    DialogControl{IDC_RECOMMENDED, K::PushButton, "Recommended", {10, 198, 60, 14}},
    DialogControl{IDC_GZIP, K::CheckBox, "Compress with gzip (.gz)", {10, 222, 180, 10}},
    DialogControl{IDC_ROBOTS_SITEMAP_LINE, K::CheckBox, "Add the Sitemap line to robots.txt", {10, 236, 180, 10}},
    DialogControl{kNoControlId, K::Label, "Sitemap address:", {10, 252, 62, 8}},
    DialogControl{IDC_SITEMAP_ADDRESS, K::Edit, "", {75, 250, 115, 12}},
    DialogControl{IDC_LASTMOD_FROM_FILES, K::CheckBox, "Lastmod from each file's time", {10, 268, 180, 10}},
    DialogControl{IDC_LASTMOD_FROM_CONTENT, K::CheckBox, "Lastmod from content", {10, 282, 180, 10}},
    DialogControl{IDC_LASTMOD_FROM_PAGE, K::CheckBox, "Lastmod the page declares", {10, 296, 180, 10}},
    DialogControl{kNoControlId, K::Label, "IndexNow key:", {10, 312, 62, 8}},
    DialogControl{IDC_INDEXNOW_KEY, K::Edit, "", {75, 310, 115, 12}},
    DialogControl{IDC_PLAIN_TEXT, K::CheckBox, "Plain text (&.txt): locations only", {10, 328, 180, 10}},
    DialogControl{IDC_PREVIEW, K::PushButton, "Preview", {200, 10, 60, 14}},
    DialogControl{IDC_PREVIEW_LIST, K::ListBox, "", {200, 28, 250, 150}},
    // The window has more buttons and boxes than letters: the table's heading names it without
    // taking a mnemonic of its own (a label with a number is no input's label), and the rule
    // buttons take the number pad's keys: + adds, - removes, 8 moves up and 2 down.
    DialogControl{
        IDC_RULES_HEADING, K::Label, "Rules, tried from the top (the first that matches decides):", {200, 184, 250, 8}},
    DialogControl{IDC_RULES, K::Table, "", {200, 194, 250, 94}, kNoStyle, kRuleColumns, {}, IDC_RULES_HEADING},
    DialogControl{IDC_ADD_RULE, K::PushButton, "Add (&+)", {200, 292, 45, 14}},
    DialogControl{IDC_REMOVE_RULE, K::PushButton, "Remove (&-)", {249, 292, 45, 14}},
    DialogControl{IDC_RULE_UP, K::PushButton, "Up (&8)", {298, 292, 45, 14}},
    DialogControl{IDC_RULE_DOWN, K::PushButton, "Down (&2)", {347, 292, 45, 14}},
    DialogControl{IDOK, K::DefaultPushButton, "&OK", {346, 314, 50, 14}},
    DialogControl{IDC_EXIT, K::PushButton, "&Cancel", {400, 314, 50, 14}},
    DialogControl{kNoControlId, K::Label, "What Generate would do:", {265, 13, 120, 8}},
};

// The options fill the left column from 10 to 190 and the preview and rules the right one from 200
// to 450, which leaves a margin of 10 in the width of 460. The lowest row, the plain text box,
// ends at 328 + 10 = 338 of 344, so another option below it needs a taller window. The Cancel
// button shares the number 2 with the main window's Exit, so both are named "ctl2"; a search by
// object name has to start from the right window. The rules heading has a number and is "ctl1151",
// whatever its row.
constexpr DialogTemplate kWebsiteOptionsDialog{"Website Options", {460, 344}, kWebsiteOptionsControls};

}  // namespace

// This and the two functions below return references to constants that live as long as the
// program, as do the rows and literals they point at. A caller may keep the reference, or views of
// its captions, without copying.
const DialogTemplate& WebsiteOptionsDialogTemplate() {
    return kWebsiteOptionsDialog;
}

const DialogTemplate& VorlaneDialogTemplate() {
    return kVorlaneDialog;
}

const DialogTemplate& AboutDialogTemplate() {
    return kAboutDialog;
}

// Tries three sources in turn: the row's own name, its number, its position. The About box's OK
// button has the number 1 but is "okButton", because its own name comes first; IDC_GENERATE has no
// such name and is "ctl1010"; the time zone label has neither and, as row 14, is "label14". Only
// the last case uses `row`, so the caller must count from 1 and count every row of the template,
// not just the labels.
QString ControlObjectName(const DialogControl& control, int row) {
    if (!control.name.empty()) {
        // Each byte becomes one character here, so a name has to stay plain ASCII: a letter that
        // UTF-8 stores in two bytes would come out as two characters. The length is passed because
        // the view promises no terminator.
        return QString::fromLatin1(control.name.data(), static_cast<qsizetype>(control.name.size()));
    }
    // The inner call takes a plain number and so picks the overload in the header; it does not
    // recurse. Without the test for kNoControlId, which is -1, every unnumbered row without a name
    // would be called "ctl-1" and they could not be told apart.
    return control.id == kNoControlId ? QStringLiteral("label%1").arg(row) : ControlObjectName(control.id);
}

}  // namespace ui
