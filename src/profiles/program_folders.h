// The program's per-user folders, the first-run sample profile and two small file helpers.
//
// Layout: <local application data>/Tessaly/Vorlane/ is the product folder (default place of the
// sitemap), and its Settings/ subfolder holds one profile per website. Every folder path handed
// out here ends with the separator.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace profiles {

using platform::PathExists;

// The product folder. The first call in a process works the path out and creates what is
// missing; when the product folder itself was missing (a user's first run) it also creates the
// settings folder and writes the sample profile. Later calls return the kept path.
std::string GetProductFolderPath();

// The settings folder: the product folder + "Settings/", created when missing (without a sample).
std::string GetSettingsFolderPath();

// Writes the text to a new or emptied file, with nothing added.
// 1 written; 0 the file could not be created or opened; -1 empty text or path, or a failed write.
int WriteTextFile(std::string_view text, const std::string& path);

// The first-run sample profile: its file name and its exact text.
extern const char* const kSampleProfileFileName;
std::string_view SampleProfileText();

// Forgets the kept folder paths, so that the next call works them out again. For tests only:
// the program itself keeps them for the life of the process.
void ForgetProgramFolderPaths();

}  // namespace profiles
