// The per-user folders of the program and the sample profile written on a user's first run.
#include "profiles/program_folders.h"

#include "platform/file.h"
#include "platform/file_replace.h"
#include "platform/known_folders.h"
#include "platform/private_profile.h"

namespace profiles {

namespace {

// Worked out once per process; see ForgetProgramFolderPaths.
std::string& KeptProductFolderPath() {
    static std::string path;
    return path;
}

std::string& KeptSettingsFolderPath() {
    static std::string path;
    return path;
}

constexpr char kSampleProfile[] =
    "[Settings]\r\n"
    "URL=http://www.tessaly.example \r\n"
    " FOLDER=/var/www/html/corvexa\r\n"
    "LASTMODIFIED=\r\n"
    "CHNGFREQ=1\r\n"
    "PRIORITY=4\r\n"
    "EXCLUDEFOLDER=images,admin,.svn,css,js\r\n"
    "EXCLUDEFILES=*.php,SearchResults.html,.htaccess,Web.config,index.html,robots.txt,sitemap.xml\r\n"
    "EnableCHNGFREQ=1\r\n"
    "EnableLastmodified=1\r\n"
    "EnablePriority=1\r\n"
    "TimeZone=23\r\n"
    "EnableLastmodifiedTime=1\r\n"
    "Sitemap=/var/www/html/corvexa/sitemap.xml\r\n"
    "EnableFolderName=1";

void CreateFolderIfMissing(const std::string& path) {
    if (!PathExists(path)) {
        platform::CreateFolder(path);
    }
}

}  // namespace

const char* const kSampleProfileFileName = "tessaly_example.ini";

std::string_view SampleProfileText() {
    return kSampleProfile;
}

std::string GetProductFolderPath() {
    std::string& kept = KeptProductFolderPath();
    if (!kept.empty()) {
        return kept;
    }

    std::string appData = platform::GetLocalAppDataFolder();
    if (appData.empty()) {
        appData = ".";  // no home folder at all: keep the data beside the working folder
    }
    // A fresh account (a cron or service user) may have no ~/.local/share yet.
    platform::CreateFolders(appData, platform::GetHomeFolder());
    std::string path = appData + platform::kSeparator + "Tessaly" + platform::kSeparator;
    CreateFolderIfMissing(path);

    path += std::string("Vorlane") + platform::kSeparator;
    if (!PathExists(path)) {
        platform::CreateFolder(path);
        const std::string settingsFolder = path + "Settings";
        platform::CreateFolder(settingsFolder);
        // Whole or not at all, like every profile write.
        platform::WriteProfileText(settingsFolder + platform::kSeparator + kSampleProfileFileName, SampleProfileText());
    }

    kept = path;
    return kept;
}

std::string GetSettingsFolderPath() {
    std::string& kept = KeptSettingsFolderPath();
    if (!kept.empty()) {
        return kept;
    }
    kept = GetProductFolderPath() + "Settings" + platform::kSeparator;
    CreateFolderIfMissing(kept);
    return kept;
}

int WriteTextFile(std::string_view text, const std::string& path) {
    if (text.empty() || path.empty()) {
        return -1;
    }
    platform::File file;
    if (file.Open(path) != 1) {
        return 0;
    }
    const int written = file.Write(text);
    const int closed = file.Close();
    return written == 1 && closed == 1 ? 1 : -1;
}

void ForgetProgramFolderPaths() {
    KeptProductFolderPath().clear();
    KeptSettingsFolderPath().clear();
}

}  // namespace profiles
