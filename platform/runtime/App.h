// The running program as the runtime describes it (the App object).
//
// Path is the folder of the running executable, where the settings file, the language files
// and the error log live; the environment variable LANTRIX_APP_PATH replaces it (tests point it
// at a temporary folder). LibraryPath is where what ships with the program lies: the component
// libraries and the icon library "Resources.dll". It is the executable's folder whatever
// LANTRIX_APP_PATH says, so settings moved elsewhere keep their program's libraries; a test may
// point it at a folder of its own (setLibraryPath, empty: the executable's folder again).
// Neither folder has a trailing "/" except for the root folder "/". EXEName is the executable's file name without its extension; the
// variable LANTRIX_APP_EXENAME replaces it, so a test binary can stand for the program whose
// settings and language files are named after it ("Lantrix.ini"). Title
// starts as EXEName and may be set by the program. The version numbers come from the build.
#pragma once

#include <string>

namespace platform {

class App {
public:
    static std::string Path();
    static std::string LibraryPath();
    static void setLibraryPath(std::string folder);
    static std::string EXEName();
    static std::string Title();
    static void setTitle(std::string title);
    static int Major();
    static int Minor();
    static int Revision();
};

}  // namespace platform
