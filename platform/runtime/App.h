// The running program as the runtime describes it (the App object).
//
// Path is the folder of the running executable, where the settings file, the language files,
// the error log and the resource library live; the environment variable LANTRIX_APP_PATH
// replaces it (tests point it at a temporary folder). The folder has no trailing "/" except
// for the root folder "/". EXEName is the executable's file name without its extension; the
// variable LANTRIX_APP_EXENAME replaces it, so a test binary can stand for the program whose
// settings and language files are named after it ("Lantrix.ini"). Title
// starts as EXEName and may be set by the program. The version numbers come from the build.
#pragma once

#include <string>

namespace platform {

class App {
public:
    static std::string Path();
    static std::string EXEName();
    static std::string Title();
    static void setTitle(std::string title);
    static int Major();
    static int Minor();
    static int Revision();
};

}  // namespace platform
